// The settings document, the words and addresses typed in cells and the
// version service's answer come from outside: whatever their bytes, reading
// them must not crash, the settings read are written back unchanged, a
// version is -1 or four digits, and the address check must agree with the
// group-form test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/KnxAddress.h"
#include "shell/Settings.h"
#include "shell/ValueWords.h"
#include "shell/VersionCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tessera::Settings settings = tessera::parse_settings(bytes);
    // What is written is read back the same, so a save never changes a setting.
    if (!(tessera::parse_settings(tessera::settings_text(settings)) == settings))
        std::abort();

    // The version service's answer comes from the network.
    if (tessera::Conv_Version(bytes) < -1 || tessera::Conv_Version(bytes) > 9999)
        std::abort();
    (void)tessera::is_newer_version(bytes, "1.300");

    (void)tessera::apci_word_value(bytes);
    const int priority = tessera::priority_word_value(bytes);
    if (priority < 0 || priority > 3)
        std::abort();
    if (tessera::format_word_value(bytes) & 0x0FFF)
        std::abort();
    const bool group_valid = tessera::check_knx_address(bytes, true, false);
    if (group_valid && !tessera::is_group_form(bytes))
        std::abort();
    // allow_zero never matters for group addresses.
    if (group_valid != tessera::check_knx_address(bytes, true, true))
        std::abort();
    // Allowing zero only ever admits more individual addresses.
    if (tessera::check_knx_address(bytes, false, false) && !tessera::check_knx_address(bytes, false, true))
        std::abort();
    return 0;
}
