#pragma once

// Answers of many kinds of wired meters, as long frames: heat, water, gas,
// electricity, heat cost allocators, cooling and warm water meters, pulse
// counters with subunits, smoke detectors, a bus converter with plain-text
// units, meters with history (storage numbers), error VIFEs, every time point
// type, reals, variable-length data. Used by the decoder's tests and by its
// benchmark. Every telegram's records decode to the end: nothing is cut short.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mbus/FrameText.h"

namespace tessera::test {

struct CorpusMeter {
    std::string_view kind;
    std::string_view header;  // C A CI, identification, manufacturer, version, medium, access, status, signature
    std::string_view records; // the records area
};

inline constexpr CorpusMeter kCorpusMeters[] = {
    {"heat meter, binary",
     "08 05 72 78 56 34 12 42 04 02 04 1A 00 00 00",
     "04 06 3F 4E 00 00 04 14 2D 01 00 00 02 3B 1F 00 02 59 B8 1A 02 5D 3C 11 02 61 2C 09 2F"
     "44 6D 2D 08 0F 36 0C 78 21 43 65 87 01 FD 0C 03 02 FB 1A 5E 01 02 7C 03 72 61 62 31 32"
     "0D FD 11 06 41 42 43 44 45 46 84 50 13 40 E2 01 00 0B 13 12 34 F5 0F 01 02 03"},
    {"heat meter, BCD with history",
     "08 01 72 11 47 20 67 B3 50 14 04 31 00 00 00",
     "0C 78 78 56 34 12 0C 06 27 04 85 02 0C 14 46 38 07 00 0B 2D 00 05 00 0B 3B 20 01 00"
     "0A 5B 42 00 0A 5F 31 00 0A 62 11 01 0C 22 70 21 00 00 04 6D 19 0B 6B 21"
     "4C 06 00 12 34 00 4C 14 12 31 04 00 42 6C BF 2C 8C 01 06 12 34 56 00 82 01 6C 9F 2C"
     "02 FD 17 00 00 1F"},
    {"water meter",
     "08 02 72 05 00 21 43 E5 4C 21 07 12 00 00 00",
     "0C 13 48 19 00 00 4C 13 20 15 00 00 42 6C 9F 2C 02 FD 17 00 00 04 6D 0A 0E 6F 21"
     "02 FD 74 3C 0F 0D FD 0E 05 32 2E 30 2E 31 04 3B 1A 00 00 00 02 5A 12 01"},
    {"water meter, twelve months",
     "08 03 72 06 00 21 43 E5 4C 21 07 13 00 00 00",
     "04 13 35 A2 00 00 04 6D 1E 0C 71 2C 44 13 10 98 00 00 42 6C 9F 2C 84 01 13 01 8E 00 00"
     "82 01 6C 9E 2B C4 01 13 12 84 00 00 C2 01 6C 9F 2A 84 02 13 55 7A 00 00 82 02 6C 9E 29"
     "C4 02 13 70 70 00 00 C2 02 6C 9F 28 84 03 13 00 66 00 00 82 03 6C 9F 27 C4 03 13 98 5C 00 00"
     "C2 03 6C 9E 26 84 04 13 40 53 00 00 82 04 6C 9F 25 C4 04 13 AA 49 00 00 C2 04 6C 9E 24"
     "84 05 13 02 40 00 00 82 05 6C 9F 23 C4 05 13 66 36 00 00 C2 05 6C 9D 22 02 FD 17 00 00"},
    {"electricity meter, three phases",
     "08 07 72 90 78 56 34 33 12 05 02 44 00 00 00",
     "0E 03 25 36 78 12 00 00 8E 10 03 11 22 33 44 00 00 8E 20 03 55 66 77 08 00 00"
     "04 2B 10 27 00 00 04 AB FC 01 E8 03 00 00 04 AB FC 02 D0 07 00 00 04 AB FC 03 B8 0B 00 00"
     "02 FD C8 FC 01 FA 08 02 FD C8 FC 02 F5 08 02 FD C8 FC 03 01 09 02 FD DA FC 01 88 13"
     "02 FB 2D 88 13 04 FB 02 10 27 00 00 04 FB 14 E8 03 00 00 0C 78 11 22 33 44 01 FD 0C 05"},
    {"electricity meter, wide integers and reals",
     "08 08 72 91 78 56 34 33 12 06 02 45 00 00 00",
     "07 03 40 E2 01 00 00 00 00 00 06 83 3C 10 27 00 00 00 00 05 2B 00 40 1C 46"
     "05 FD 48 00 00 66 43 05 FD 5A 00 00 20 41 03 FD 1A 01 00 00 05 FB 35 CD CC 4C 3F"
     "04 FB 82 3C 00 10 00 00"},
    {"gas meter",
     "08 09 72 33 22 11 00 A7 32 31 03 20 00 00 00",
     "0C 13 99 57 03 00 0C 93 3A 12 50 03 00 0B 3B 50 01 00 02 65 DC 05 02 6A 0A 00"
     "04 6D 1E 0A 91 2C 0D 78 08 38 37 36 35 34 33 32 31 02 FD 17 00 00 C4 01 13 11 22 00 00"},
    {"heat cost allocator",
     "08 0A 72 44 33 22 11 C5 14 34 08 51 00 00 00",
     "0B 6E 56 01 00 4B 6E 23 01 00 42 6C 1F 2C 02 59 14 09 02 65 D0 07 02 FD 17 00 00"
     "32 6C FF FF 04 6D 2C 0C 71 2C"},
    {"cooling meter",
     "08 0B 72 55 44 33 22 B3 50 15 0A 60 00 00 00",
     "04 0E 00 10 00 00 04 13 E8 03 00 00 44 13 D0 07 00 00 42 6C 7F 2C 02 5B 07 00 02 5F 0C 00"
     "04 FD 17 00 00 00 00 14 2B 64 00 00 00 24 2B 00 00 00 00"},
    {"warm water meter",
     "08 0C 72 66 55 44 33 E5 4C 22 06 70 00 00 00",
     "04 13 E8 03 00 00 44 13 D0 07 00 00 42 6C 7F 2C 02 5B 2D 00 04 FD 17 00 00 00 00"
     "04 93 BB 00 01 00 00 00 02 93 6A 81 3C"},
    {"pulse counter with subunits",
     "08 0D 72 77 66 55 44 C5 14 01 00 81 00 00 00",
     "84 40 13 10 00 00 00 84 80 40 13 20 00 00 00 C4 40 13 05 00 00 00 82 40 6C 1F 2C"
     "01 FD 1B 03 0D FD 11 0A 72 65 74 65 6D 20 74 73 65 74 84 40 FD 28 01 00 00 00"},
    {"smoke detector",
     "08 0E 72 88 77 66 55 A7 32 10 1A 90 00 00 00",
     "02 FD 17 00 00 04 6D 32 0D 8E 2C 01 FD 3A 01 44 FD 3A 05 00 00 00 82 40 FD 3A 00 00"
     "02 FD 74 10 0E 04 FD 70 2C 0C 71 2C"},
    {"bus converter with plain-text units",
     "08 0F 72 99 88 77 66 B3 50 03 0E A0 00 00 00",
     "02 7C 03 72 61 62 31 32 04 FC 04 6D 2F 6C 62 3B 10 00 00 00 02 7C 01 56 E6 31"
     "02 FD 3B 01 00 02 FD 1F 60 09"},
    {"meter reporting errors",
     "08 10 72 10 99 88 77 C5 14 05 07 B0 00 04 00",
     "04 93 15 00 00 00 00 02 DB 16 FF 7F 02 93 18 00 00 04 13 FF FF FF FF 02 FD 97 01 00 00"
     "01 FD 0C 02"},
    {"time points",
     "08 11 72 20 99 88 77 B3 50 02 04 C0 00 00 00",
     "03 6D 0C 1E 11 06 6D 05 1E 2D 81 3C 00 02 6C 81 3C 04 6D 2D 08 0F 36 04 FD 30 00 0C 71 2C"
     "02 FD 2B 1E 00"},
    {"variable-length data",
     "08 12 72 30 99 88 77 B3 50 02 00 D0 00 00 00",
     "0D 13 C2 34 12 0D 13 D2 34 12 0D FD 3A E4 01 02 03 04 0D FD 3A F4 00 00 80 3F"
     "0D 13 C6 12 34 56 78 90 12 0D FD 11 00"},
    {"heat meter, large units",
     "08 13 72 40 99 88 77 42 04 03 04 E0 00 00 00",
     "0C FB 01 12 34 00 00 0C FB 09 45 67 00 00 0C FB 0D 98 76 00 00 04 FB 31 10 00 00 00"
     "02 FB 60 64 00 02 FB 5A 2C 01 02 FB 77 0A 00 04 FB 7B E8 03 00 00 02 FB 21 05 00"},
};

// The meter's answer as a long frame: 68 L L 68, header, records, checksum, 16.
inline std::vector<std::uint8_t> corpus_frame(const CorpusMeter& meter)
{
    std::vector<std::uint8_t> body = hex(meter.header);
    const std::vector<std::uint8_t> records = hex(meter.records);
    body.insert(body.end(), records.begin(), records.end());
    return long_frame_of(body);
}

} // namespace tessera::test
