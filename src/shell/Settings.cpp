#include "shell/Settings.h"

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
