#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessera {

// The user settings remembered between runs, with their defaults.
struct Settings {
    std::string ProjectName;                    // last active configuration
    std::string LastIPAddress = "192.168.2.205";  // last device address of the update dialog
    std::string LanguageName = "English";
    bool InternetEnabled = false;
    bool UpdateCheckEnabled = false;
    // UDP ports of an M-Bus scan: the converter's analyzer port and the
    // program's own local port (0: any free port). Kept in the document only
    // when they differ from the defaults.
    std::uint16_t MBusConverterPort = 10000;
    std::uint16_t MBusLocalPort = 10000;

    // The update timer runs only while both flags are on.
    bool update_timer_enabled() const { return InternetEnabled && UpdateCheckEnabled; }

    bool operator==(const Settings&) const = default;
};

// The settings document beside the executable.
inline constexpr const char* kSettingsFileName = "Tessera.xml";
inline std::filesystem::path settings_file(const std::filesystem::path& program_dir)
{
    return program_dir / kSettingsFileName;
}

// Reads the settings leniently: every value that cannot be found keeps its
// default on its own; a missing, unreadable or damaged document gives all
// defaults. Never throws.
Settings read_settings(const std::filesystem::path& file);
Settings parse_settings(std::string_view text);

// The document as written: root Conf_Settings, the four wrappers in fixed
// order, flags "1"/"0", no declaration and no comment; a fifth wrapper
// "lastmbusscan" only for scan ports other than the defaults.
std::string settings_text(const Settings& settings);

// Rebuilds the document from scratch and replaces the file atomically.
// Throws IoError.
void Save_Setting(const Settings& settings, const std::filesystem::path& file);

}  // namespace tessera
