#pragma once

// Wireless M-Bus reception through the converter's radio module: the module's
// AT command sequences, the telegrams it relays, and the list of meters heard.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mbus/Slave.h"

namespace tessera::mbus {

enum TRadioModule { rmTelit, rmRadioCrafts };

// The converter's texts in configuration mode.
inline constexpr std::string_view kEnableConfiguration = "Velmora_Enable_Configuration_Mode";
inline constexpr std::string_view kDisableConfiguration = "Velmora_Disable_Configuration_Mode";
inline constexpr std::string_view kConfigurationEnabled = "\n\rConfiguration_Mode Enabled!\n\r";
inline constexpr std::string_view kConfigurationDisabled = "\n\rConfiguration_Mode Disabled!\n\r";
inline constexpr std::string_view kRadioModuleQuery = "Velmora_Type_Radio_Module";
inline constexpr std::string_view kRadioTelit = "\n\rTELIT\n\r";
inline constexpr std::string_view kRadioCrafts = "\n\rRADIOCRAFTS\n\r";
inline constexpr std::string_view kModuleOk = "OK\r";

// The window's mode list ("S", "T", "N1", "N2", "C") and the code each sends.
inline constexpr std::array<std::string_view, 5> kWirelessModeNames = {"S", "T", "N1", "N2", "C"};
inline constexpr std::array<int, 5> kWirelessModeCodes = {1, 5, 15, 17, 11};
// The radio channel list; the module is sent the index.
inline constexpr std::array<std::string_view, 9> kRadioChannelNames = {
    "1a @ 4800 bps", "1b @ 4800 bps", "2a @ 2400 bps", "2b @ 2400 bps", "3a @ 4800 bps",
    "3b @ 4800 bps", "0 @ 19200 bps", "2a @ 4800 bps", "2b @ 4800 bps"};
// The converter's port in the window until the user types another.
inline constexpr std::uint16_t kDefaultWirelessPort = 502;

// Mode code of a mode name, none for an unknown name.
std::optional<int> wireless_mode_code(std::string_view name);

// The module's set-up, in order; the last command ("ATO\r") starts reception.
// Modes N1 and N2 leave out three registers.
std::vector<std::string> setup_commands(int mode_code, int channel_index);
// Loading a meter's key: its link-layer identity, the 16 key bytes, then back
// to reception. The returned texts hold the key: never print or log them.
std::vector<std::string> key_commands(const TSlave_wMBus& slave, const std::array<std::uint8_t, 16>& key);

// Signal level in dBm from the telegram's last byte.
std::int8_t telit_rssi(std::uint8_t last);
std::int8_t radiocrafts_rssi(std::uint8_t last);

// Offsets in a relayed telegram.
inline constexpr std::size_t kWmbusC = 1;
inline constexpr std::size_t kWmbusLlaManufacturer = 2;
inline constexpr std::size_t kWmbusLlaAddress = 4;
inline constexpr std::size_t kWmbusLlaVersion = 8;
inline constexpr std::size_t kWmbusLlaDeviceType = 9;
inline constexpr std::size_t kWmbusCi = 10;
inline constexpr std::size_t kWmbusAlaAddress = 11;
inline constexpr std::size_t kWmbusAlaManufacturer = 15;
inline constexpr std::size_t kWmbusAlaVersion = 17;
inline constexpr std::size_t kWmbusAlaDeviceType = 18;
inline constexpr std::uint8_t kCiShortHeader = 0x7A;
inline constexpr std::uint8_t kCiExtendedLink = 0x8D;
// Bytes the module appends after the telegram (the last carries the signal level).
inline constexpr std::size_t kWmbusTrailer = 2;

// A datagram is a telegram when its length is its first byte plus 3 and it
// holds the whole header its CI calls for.
bool is_wireless_telegram(std::span<const std::uint8_t> datagram);

// What a telegram's handling needs besides the telegram.
struct WirelessContext {
    TRadioModule module = rmTelit;
    std::string date_text; // reception stamp, taken once per telegram
    std::string time_text;
    std::string decimal_separator = ".";
};

// How a datagram offered to the list fared.
enum class WirelessTake { Taken, NotTelegram, ListFull };

// Takes one telegram into the list (the caller holds its lock): a new meter is
// appended, a known one (same application-layer identity) keeps its first C
// field, link-layer data and signal level and gets fresh records; each fresh
// record keeps the tick (Enable) of the record it repeats (same DIF, VIF,
// VIFEs, storage, tariff and subunit). A new meter past `limit` meters is not
// taken (ListFull). Returns the slave's index, none when nothing was taken;
// `how` (when given) tells why.
std::optional<std::size_t> take_wireless_telegram(std::span<const std::uint8_t> datagram,
                                                  std::vector<TSlave_wMBus>& slaves,
                                                  const WirelessContext& context,
                                                  std::size_t limit = kMaxWirelessSlaves,
                                                  WirelessTake* how = nullptr);

// Gives each record of `records` the tick (Enable) of the record of
// `old_records` it repeats (same DIF, VIF, VIFEs, storage, tariff and subunit;
// the n-th of a kind the n-th of that kind).
void carry_record_ticks(const std::vector<TVariable_MBus>& old_records, std::vector<TVariable_MBus>& records);

// Overwrites key material so that it does not linger in memory (wipe_memory).
void wipe_key(std::array<std::uint8_t, 16>& key);
void wipe_texts(std::vector<std::string>& texts); // and empties the list

// A key typed as 32 hexadecimal characters "0".."9", "A".."F".
enum class KeyTextFault { None, Length, Character };
KeyTextFault check_key_text(std::string_view text);
std::array<std::uint8_t, 16> key_bytes(std::string_view text); // after check_key_text gave None

// The keys of wireless meters, each for one identification number or, from
// an "ANYID" line, for every meter. The keys are wiped when the ring is
// cleared or ends; it cannot be copied, so that no stray copy stays behind.
struct MeterKey {
    std::uint32_t address = 0; // the identification number's 8 digits read as hexadecimal
    bool any_id = false;
    std::array<std::uint8_t, 16> key{};
};
class KeyRing {
public:
    KeyRing() = default;
    KeyRing(const KeyRing&) = delete;
    KeyRing& operator=(const KeyRing&) = delete;
    KeyRing(KeyRing&& other) noexcept;
    KeyRing& operator=(KeyRing&& other) noexcept;
    ~KeyRing();

    void add(const MeterKey& key) { keys_.push_back(key); }
    // Gives the meter `address` the key `key`: its own line's key is
    // overwritten in place, else a line is added for it.
    void set(std::uint32_t address, const std::array<std::uint8_t, 16>& key);
    // Wipes the keys and forgets them.
    void clear();
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    const MeterKey& operator[](std::size_t index) const { return keys_[index]; }
    // The key of the meter `address`: its own line first, else the first ANYID
    // line; none when neither is there.
    const std::array<std::uint8_t, 16>* find(std::uint32_t address) const;

private:
    std::vector<MeterKey> keys_;
};

// Reads a keys file: one "ID KEY" per line, ID the meter's identification
// number in 8 hexadecimal digits or "ANYID" (a key for every meter without a
// line of its own), KEY 32 hexadecimal digits, either case; blank lines and
// lines starting with "#" are skipped. The error text names the line number,
// never the key.
struct KeyFile {
    KeyRing keys;
    std::string error;
};
KeyFile parse_key_file(std::string_view text);

} // namespace tessera::mbus
