#include "shell/Settings.h"

#include <charconv>
#include <string>

#include <pugixml.hpp>

#include "shell/AtomicFile.h"
#include "shell/Xml.h"

namespace tessera {

namespace {

// Each value is looked up on its own, so one missing wrapper or value leaves
// the others as read.
void read_value(const pugi::xml_node& root, const char* wrapper, const char* value,
                std::string& out)
{
    const pugi::xml_node node = root.child(wrapper).child(value);
    if (node)
        out = node.child_value();
}

void read_flag(const pugi::xml_node& root, const char* wrapper, const char* value, bool& out)
{
    const pugi::xml_node node = root.child(wrapper).child(value);
    if (node)
        out = std::string_view(node.child_value()) == "1";
}

void read_port(const pugi::xml_node& root, const char* value, std::uint16_t lowest, std::uint16_t& out)
{
    const pugi::xml_node node = root.child("lastmbusscan").child(value);
    if (!node)
        return;
    const std::string_view text = node.child_value();
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec == std::errc() && end == text.data() + text.size() && port >= lowest && port <= 65535)
        out = static_cast<std::uint16_t>(port);
}

Settings from_document(const LoadedDocument& loaded)
{
    Settings settings;
    if (!loaded.ok())
        return settings;
    const pugi::xml_node root = loaded.root();
    read_value(root, "lastproj", "projectname", settings.ProjectName);
    read_value(root, "lastipadd", "ipaddress", settings.LastIPAddress);
    read_value(root, "lastlang", "language", settings.LanguageName);
    read_flag(root, "lastinternet", "enable_internet", settings.InternetEnabled);
    read_flag(root, "lastinternet", "enable_update", settings.UpdateCheckEnabled);
    read_port(root, "converter_port", 1, settings.MBusConverterPort);
    read_port(root, "local_port", 0, settings.MBusLocalPort);
    return settings;
}

void build_document(const Settings& settings, pugi::xml_document& doc)
{
    pugi::xml_node root = doc.append_child("Conf_Settings");
    auto add = [&root](const char* wrapper, const char* value, const std::string& text) {
        root.append_child(wrapper).append_child(value).text().set(text.c_str());
    };
    add("lastproj", "projectname", settings.ProjectName);
    add("lastipadd", "ipaddress", settings.LastIPAddress);
    add("lastlang", "language", settings.LanguageName);
    pugi::xml_node internet = root.append_child("lastinternet");
    internet.append_child("enable_internet").text().set(settings.InternetEnabled ? "1" : "0");
    internet.append_child("enable_update").text().set(settings.UpdateCheckEnabled ? "1" : "0");
    const Settings defaults;
    if (settings.MBusConverterPort != defaults.MBusConverterPort || settings.MBusLocalPort != defaults.MBusLocalPort) {
        pugi::xml_node scan = root.append_child("lastmbusscan");
        scan.append_child("converter_port").text().set(std::to_string(settings.MBusConverterPort).c_str());
        scan.append_child("local_port").text().set(std::to_string(settings.MBusLocalPort).c_str());
    }
}

}  // namespace

Settings read_settings(const std::filesystem::path& file)
{
    try {
        return from_document(load_document(file));
    } catch (const std::exception&) {
        return Settings{};
    }
}

Settings parse_settings(std::string_view text) { return from_document(parse_document(text)); }

std::string settings_text(const Settings& settings)
{
    pugi::xml_document doc;
    build_document(settings, doc);
    return document_text(doc);
}

void Save_Setting(const Settings& settings, const std::filesystem::path& file)
{
    write_file_atomic(file, settings_text(settings));
}

}  // namespace tessera
