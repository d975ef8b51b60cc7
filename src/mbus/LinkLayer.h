#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tessera::mbus {

// Addresses with a meaning of their own on the wired bus.
inline constexpr std::uint8_t kAddressSelected = 0xFD; // the meter chosen by secondary selection
inline constexpr std::uint8_t kAddressBroadcast = 0xFF;
inline constexpr int kLastPrimaryAddress = 250;

inline constexpr std::uint8_t kAcknowledge = 0xE5;

// The converter's texts in analyzer mode.
inline constexpr std::string_view kEnableAnalyzer = "Velmora_Enable_Analyzer_Mode";
inline constexpr std::string_view kDisableAnalyzer = "Velmora_Disable_Analyzer_Mode";
inline constexpr std::string_view kAnalyzerEnabled = "\n\rAnalyzer_Mode Enabled!\n\r";
inline constexpr std::string_view kAnalyzerDisabled = "\n\rAnalyzer_Mode Disabled!\n\r";
// The converter's report that no meter answered a selection.
inline constexpr std::string_view kNoSlave = "NO_SLAVE\n\r";

// Time-outs in milliseconds. Telegram answers are sized in M-Bus characters
// of 11 bits at `baud` (30 characters for a short answer, 295 for user data)
// plus 250 ms for the converter.
inline constexpr std::uint32_t kTextTimeoutMs = 1000;
std::uint32_t short_answer_timeout_ms(int baud);
std::uint32_t user_data_timeout_ms(int baud);

// Telegrams the master sends.
std::array<std::uint8_t, 5> snd_nke(std::uint8_t address);
std::array<std::uint8_t, 9> application_reset(std::uint8_t address);
// `frames_read` telegrams were read from the meter before: an even count
// sends C field 7B, an odd one 5B (the frame count bit toggles).
std::array<std::uint8_t, 5> req_ud2(std::uint8_t address, int frames_read);
// Selection by identification number; each of the eight digits (most
// significant first) is 0..9, or -1 for "any". Manufacturer, version and
// medium are always "any".
std::array<std::uint8_t, 17> secondary_selection(const std::array<int, 8>& digits);
// Whether a meter of that identification number (the eight BCD digits read as
// a hexadecimal number) takes a selection by `digits`.
bool selection_takes(const std::array<int, 8>& digits, std::uint32_t identification);

// Answers.
bool is_acknowledge(std::span<const std::uint8_t> answer);
bool is_no_slave(std::span<const std::uint8_t> answer);
bool equals_text(std::span<const std::uint8_t> answer, std::string_view text);

} // namespace tessera::mbus
