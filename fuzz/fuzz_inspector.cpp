// Bank files reach the inspector from plants, mail and old disks: whatever
// they hold, inspecting one (and comparing it with itself) ends with a report
// and never reads outside the file.
//
// The first input byte picks the model asked for and how the rest is laid out:
// padded with zeros to the length of one of the images (so every table reader
// of every layout is reached), or taken as it is (bank 2, odd lengths).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "compiler/ImageLayout.h"
#include "inspect/ImageInspector.h"

namespace {

using namespace tessera;

constexpr ModelType kModels[] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 1001, 1010, 99};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t selector = data[0];
    const ModelType model = kModels[selector % std::size(kModels)];
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if ((selector & 0x80) != 0) {
        const std::size_t length = compiler::image_parts_length(kModels[(selector >> 4) % 8 + (selector & 1) * 8]);
        if (length > 0) {
            // The input becomes the image's start, or its end when bit 3 says so
            // (the general block and the DMX values sit at the end).
            if ((selector & 0x08) != 0 && bytes.size() < length)
                bytes.insert(bytes.begin(), length - bytes.size(), 0);
            bytes.resize(length, 0);
        }
    }
    const inspect::Inspection in = inspect::inspect_image(bytes, model);
    for (const inspect::Problem& p : in.problems)
        if (p.text.empty())
            std::abort();
    if (!inspect::diff_inspections(in, in).empty())
        std::abort();
    return 0;
}
