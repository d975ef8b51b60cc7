// Feeds arbitrary bytes to the long-frame acceptance test and to the record
// decoder, both as a whole frame and as a bare records area.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "mbus/LongFrame.h"
#include "mbus/RecordDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessera::mbus;
    const std::span<const std::uint8_t> input(data, size);
    std::vector<TVariable_MBus> records;

    if (check_long_frame(input) == FrameFault::None) {
        const LongFrameHeader header = read_long_frame_header(input);
        (void)header;
        const DecodeContext context{"01/01/2026", "00:00:00", "."};
        decode_records(long_frame_records(input), records, context);
    }

    records.clear();
    const DecodeContext comma{"", "", ","};
    decode_records(input, records, comma);
    for (const TVariable_MBus& r : records) {
        // Every record's data lies inside the area.
        if (r.nbyte < 0 || static_cast<std::size_t>(r.nbyte) > size || r.totdati.size() != 2u * r.nbyte)
            __builtin_trap();
    }

    // A list kept from input to input, its records reused: the same records.
    static RecordList reused;
    reused.clear();
    decode_records(input, reused, comma);
    if (reused.size() != records.size())
        __builtin_trap();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!(reused[i] == records[i]))
            __builtin_trap();
    return 0;
}
