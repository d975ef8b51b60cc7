#pragma once

// One captured wireless M-Bus telegram decoded on the desk: the CRCs of frame
// format A or B, the link layer, the extended link layer (CI 8C, 8D), the
// authentication and fragmentation layer (CI 90), the transport layer (CI 7A,
// 72, 78), security modes 5 and 7 with a key from a KeyRing, and the records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mbus/Record.h"
#include "mbus/RecordDecoder.h"
#include "mbus/Slave.h"
#include "mbus/WirelessTelegram.h"

namespace tessera::mbus {

// The CRC of wireless frames: polynomial 0x3D65, starting at 0, complemented;
// sent most significant byte first.
std::uint16_t wmbus_crc(std::span<const std::uint8_t> bytes);

enum class FrameFormat { NoCrc, A, B };
// Detect: the telegram's length tells whether it carries frame format A's
// CRCs, format B's or none. Absent: the telegram has none (the converter's
// radio module removes them before it relays a telegram).
enum class CrcHandling { Detect, Absent };

enum class KeyState { NotEncrypted, Fits, NoKey, Wrong, Unsupported };
// The message authentication code of mode 7 (AFL MAC), when the telegram has one.
enum class MacState { Absent, Matches, Differs };

struct WirelessAddress {
    std::uint16_t manufacturer = 0;
    std::string letters;
    std::uint32_t id = 0; // identification number, its BCD digits read as hexadecimal
    std::uint8_t version = 0;
    std::uint8_t device_type = 0;
};

struct WirelessDecoded {
    std::string error; // empty when the records were decoded; never holds a key
    FrameFormat format = FrameFormat::NoCrc;
    bool have_link = false;
    std::uint8_t c = 0;
    WirelessAddress link;
    std::optional<std::uint8_t> ell_ci;
    std::uint8_t ell_cc = 0;
    std::uint8_t ell_access = 0;
    std::optional<std::uint32_t> ell_session;
    std::optional<std::uint32_t> message_counter; // AFL.MCR
    std::uint8_t ci = 0;                          // of the transport layer; 0 before it is read
    bool long_header = false;
    WirelessAddress meter; // the long header's address, else the link layer's
    std::uint8_t access_number = 0;
    std::uint8_t status = 0;
    std::uint16_t configuration = 0;
    int mode = 0; // security mode from the configuration field
    int encrypted_blocks = 0;
    KeyState key = KeyState::NotEncrypted;
    MacState mac = MacState::Absent;
    DecodeResult result = DecodeResult::Complete;
    std::vector<TVariable_MBus> records;
    // Offset, in the telegram without its CRCs, of the record where decoding
    // stopped; none when every record was decoded.
    std::optional<std::size_t> stopped_at;
};

// Decodes one telegram (its first byte the L field). Never reads outside
// `telegram`; every failure is a text in `error`, with what was read before it.
WirelessDecoded decode_wireless(std::span<const std::uint8_t> telegram, const KeyRing& keys,
                                const DecodeContext& context, CrcHandling crc = CrcHandling::Detect);

// A key typed on the desk tried on a telegram as the radio module relays it
// (without CRCs): whether it fits, and how many records it then gives.
struct KeyTrial {
    KeyState key = KeyState::NoKey;
    int mode = 0;
    std::size_t records = 0;
};
KeyTrial try_key(std::span<const std::uint8_t> telegram, const std::array<std::uint8_t, 16>& key);

// Decrypts the slave's last encrypted telegram with its key from `keys` and
// takes the records in place of the slave's, each keeping the tick of the
// record it repeats; the slave stays marked encrypted (the converter still
// needs the key). False, and the slave unchanged, when there is no such
// telegram or key, or the key does not fit. The caller holds the list's lock.
bool take_records_decrypted(TSlave_wMBus& slave, const KeyRing& keys, const DecodeContext& context);

// Words for the listing and the JSON form.
const char* frame_format_name(FrameFormat format); // "none", "A", "B"
const char* key_state_name(KeyState key);         // "not encrypted", "fits", "no key", "wrong", "unsupported"

} // namespace tessera::mbus
