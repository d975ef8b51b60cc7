// Feeds arbitrary datagrams to the wireless telegram handling as the
// receiving thread does (into one list that lives across inputs), and the
// same bytes to the keys-file reader and the key text check.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mbus/WirelessTelegram.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessera::mbus;
    static std::vector<TSlave_wMBus> slaves;
    if (slaves.size() > 64)
        slaves.clear();
    const std::span<const std::uint8_t> input(data, size);
    const WirelessContext context{size % 2 ? rmTelit : rmRadioCrafts, "01/01/2026", "00:00:00", "."};
    const std::size_t before = slaves.size();
    const std::optional<std::size_t> index = take_wireless_telegram(input, slaves, context);
    if (index.has_value() != is_wireless_telegram(input))
        __builtin_trap();
    if (index && (*index >= slaves.size() || slaves.size() > before + 1))
        __builtin_trap();
    for (const TSlave_wMBus& s : slaves)
        for (const TVariable_MBus& r : s.List_Var)
            if (r.nbyte < 0 || static_cast<std::size_t>(r.nbyte) > 255 || r.totdati.size() != 2u * r.nbyte)
                __builtin_trap();

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const KeyFile keys = parse_key_file(text);
    if (!keys.error.empty() && !keys.keys.empty())
        __builtin_trap();
    if (check_key_text(text) == KeyTextFault::None && size != 32)
        __builtin_trap();
    return 0;
}
