#include "knx/KnxProject.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <vector>

#include "knx/ZipArchive.h"

namespace tessera {

namespace {

enum : int {
    kNotArchive = 1262,      // "The file is not a KNX project archive, or it is damaged: "
    kNoProject,              // "The archive holds no KNX project ..."
    kNeedsPassword,          // "The project is protected by a password."
    kWrongPassword,          // "The password is wrong for this project."
    kEntry,                  // "The archive entry "
    kTooLarge,               // " unpacks to more than 64 MiB; it is not read."
    kBomb,                   // " is packed far more tightly than ..."
    kBadXml,                 // "The project's 0.xml cannot be read: "
    kBadSchema,              // "The project's schema is not one of ETS 4, 5 or 6: "
    kEntryUnreadable = 1277, // " cannot be read: "
};

constexpr std::string_view kNamespace = "http://knx.org/xml/project/";

// The schema version a namespace such as "http://knx.org/xml/project/20"
// names, found in `text`; 0 when there is none.
int schema_in(std::string_view text)
{
    const std::size_t at = text.find(kNamespace);
    if (at == std::string_view::npos)
        return 0;
    const std::string_view rest = text.substr(at + kNamespace.size());
    int version = 0;
    const auto [end, ec] =
        std::from_chars(rest.data(), rest.data() + std::min<std::size_t>(rest.size(), 4), version);
    if (ec != std::errc() || end == rest.data())
        return 0;
    return version;
}

// A text from the file, safe to show on one line.
std::string shown(std::string_view text)
{
    std::string out;
    for (const char c : text.substr(0, 80))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return '"' + out + (text.size() > 80 ? "...\"" : "\"");
}

Message entry_failure(const std::string& name, const ZipRead& read)
{
    switch (read.failure) {
    case ZipFailure::NeedsPassword:
        return Message(kNeedsPassword);
    case ZipFailure::WrongPassword:
        return Message(kWrongPassword);
    case ZipFailure::TooLarge:
        return Message(kEntry).value(shown(name)).entry(kTooLarge);
    case ZipFailure::Bomb:
        return Message(kEntry).value(shown(name)).entry(kBomb);
    default:
        return Message(kEntry).value(shown(name)).entry(kEntryUnreadable).value(read.detail);
    }
}

std::optional<unsigned> number_of(std::string_view text)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value > 0xFFFF)
        return std::nullopt;
    return value;
}

// How a group range shows in the listing: as the export writes main and
// middle groups ("1/-/-", "1/2/-", "1/-"), else its first and last address.
std::string range_text(const pugi::xml_node& range, int depth, std::string_view style)
{
    const std::optional<unsigned> start = number_of(range.attribute("RangeStart").value());
    const std::optional<unsigned> end = number_of(range.attribute("RangeEnd").value());
    if (!start || !end)
        return std::string(range.attribute("RangeStart").value()) + ".." +
               range.attribute("RangeEnd").value();
    if (style == "ThreeLevel" && depth == 1 && (*start & 0x7FF) <= 1)
        return std::to_string(*start >> 11) + "/-/-";
    if (style == "ThreeLevel" && depth == 2 && (*start & 0xFF) <= 1)
        return std::to_string(*start >> 11) + "/" + std::to_string((*start >> 8) & 7) + "/-";
    if (style == "TwoLevel" && depth == 1 && (*start & 0x7FF) <= 1)
        return std::to_string(*start >> 11) + "/-";
    return group_address_text(*start, style) + ".." + group_address_text(*end, style);
}

// The ranges and addresses under GroupAddresses in document order. The walk
// keeps its own depth rather than recursing, whatever the nesting.
void collect_addresses(const pugi::xml_node& top, std::string_view style,
                       std::vector<GroupAddressLine>& lines)
{
    const auto named = [](const pugi::xml_node& n, const char* name) {
        return n.type() == pugi::node_element && std::string_view(n.name()) == name;
    };
    int depth = 0;
    pugi::xml_node node = top.first_child();
    while (node) {
        bool descend = false;
        if (named(node, "GroupRange")) {
            GroupAddressLine line;
            line.range = true;
            line.address = range_text(node, depth + 1, style);
            line.name = node.attribute("Name").value();
            lines.push_back(std::move(line));
            descend = true;
        } else if (named(node, "GroupAddress")) {
            GroupAddressLine line;
            const std::string_view address = node.attribute("Address").value();
            const std::optional<unsigned> number = number_of(address);
            line.address = number ? group_address_text(*number, style) : std::string(address);
            line.name = node.attribute("Name").value();
            line.dpt = node.attribute("DatapointType").value();
            lines.push_back(std::move(line));
        } else if (named(node, "GroupRanges")) {
            descend = true;
        }
        if (descend && node.first_child()) {
            if (named(node, "GroupRange"))
                ++depth;
            node = node.first_child();
            continue;
        }
        while (node != top && !node.next_sibling()) {
            node = node.parent();
            if (named(node, "GroupRange"))
                --depth;
        }
        if (node == top)
            break;
        node = node.next_sibling();
    }
}

// Where the project lies in the archive.
struct ProjectPlace {
    std::optional<std::size_t> installation; // P-xxxx/0.xml
    std::optional<std::size_t> information;  // P-xxxx/project.xml
    std::optional<std::size_t> inner;        // P-xxxx.zip
};

ProjectPlace find_project(const ZipArchive& archive, bool inner)
{
    ProjectPlace place;
    for (std::size_t i = 0; i < archive.size(); ++i) {
        const std::string_view name = archive.name(i);
        const std::size_t slash = name.find('/');
        const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
        const bool in_folder = slash != std::string_view::npos && last.find('/') == std::string_view::npos &&
                               (inner || (name.size() > 2 && same_entry_name(name.substr(0, 2), "p-")));
        const bool at_top = inner && slash == std::string_view::npos;
        if ((in_folder || at_top) && same_entry_name(last, "0.xml") && !place.installation)
            place.installation = i;
        else if ((in_folder || at_top) && same_entry_name(last, "project.xml") && !place.information)
            place.information = i;
        else if (!inner && slash == std::string_view::npos && name.size() > 6 &&
                 same_entry_name(name.substr(0, 2), "p-") &&
                 same_entry_name(name.substr(name.size() - 4), ".zip") && !place.inner)
            place.inner = i;
    }
    return place;
}

std::string style_of(std::string_view project_xml)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(project_xml.data(), project_xml.size()))
        return "ThreeLevel";
    const std::string_view style = doc.document_element()
                                       .child("Project")
                                       .child("ProjectInformation")
                                       .attribute("GroupAddressStyle")
                                       .value();
    return style == "TwoLevel" || style == "Free" ? std::string(style) : std::string("ThreeLevel");
}

// The UTF-8 text as UTF-16LE bytes (a byte that is no UTF-8 counts as U+FFFD).
std::vector<unsigned char> utf16le(std::string_view text)
{
    std::vector<unsigned char> out;
    out.reserve(text.size() * 2 + 4);
    const auto put = [&](unsigned unit) {
        out.push_back(static_cast<unsigned char>(unit & 0xFF));
        out.push_back(static_cast<unsigned char>(unit >> 8));
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char lead = byte(i);
        unsigned code = 0xFFFD;
        std::size_t length = 1;
        unsigned minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        } else {
            length = 0;
        }
        bool good = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; good && k < length; ++k) {
            good = (byte(i + k) & 0xC0) == 0x80;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        if (length > 1 &&
            (!good || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
            code = 0xFFFD;
            length = 1;
        }
        if (length == 0) {
            code = 0xFFFD;
            length = 1;
        }
        if (code >= 0x10000) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
        i += length;
    }
    return out;
}

} // namespace

bool known_project_schema(int version)
{
    return (version >= 10 && version <= 14) || (version >= 20 && version <= 23);
}

std::string group_address_text(unsigned number, std::string_view style)
{
    if (style == "Free")
        return std::to_string(number);
    if (style == "TwoLevel")
        return std::to_string(number >> 11) + "/" + std::to_string(number & 0x7FF);
    return std::to_string(number >> 11) + "/" + std::to_string((number >> 8) & 7) + "/" +
           std::to_string(number & 0xFF);
}

Secret ets6_zip_password(const Secret& password)
{
    static constexpr std::string_view kSalt = "21.project.ets.knx.org";
    std::vector<unsigned char> wide = utf16le(password.view());
    std::array<unsigned char, 32> key{};
    std::array<unsigned char, 48> text{}; // Base64 of 32 bytes: 44 characters and a NUL
    const int ok = PKCS5_PBKDF2_HMAC(
        reinterpret_cast<const char*>(wide.data()), static_cast<int>(wide.size()),
        reinterpret_cast<const unsigned char*>(kSalt.data()), static_cast<int>(kSalt.size()), 65536,
        EVP_sha256(), static_cast<int>(key.size()), key.data());
    const int length = ok == 1 ? EVP_EncodeBlock(text.data(), key.data(), static_cast<int>(key.size())) : 0;
    Secret out(
        std::string_view(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(length)));
    OPENSSL_cleanse(wide.data(), wide.size());
    OPENSSL_cleanse(key.data(), key.size());
    OPENSSL_cleanse(text.data(), text.size());
    return out;
}

KnxProjectRead read_knx_project(const ZipArchive& outer, const Secret* password)
{
    KnxProjectRead out;
    const auto failed = [&](Message message) {
        out.file.lines.clear();
        out.file.error = std::move(message);
        return std::move(out);
    };

    ProjectPlace place = find_project(outer, false);
    const ZipArchive* archive = &outer;
    std::unique_ptr<ZipArchive> inner;
    if (!place.installation && place.inner) {
        ZipRead packed = outer.read(*place.inner);
        if (!packed.ok())
            return failed(entry_failure(outer.name(*place.inner), packed));
        std::string reason;
        inner = ZipArchive::open_bytes(std::move(packed.bytes), reason);
        if (!inner)
            return failed(
                Message(kEntry).value(shown(outer.name(*place.inner))).entry(kEntryUnreadable).value(reason));
        place = find_project(*inner, true);
        archive = inner.get();
    }
    if (!place.installation)
        return failed(Message(kNoProject));

    // The password: as typed or derived, the way the version that wrote the
    // archive uses first.
    std::vector<Secret> candidates;
    const Secret* key = nullptr;
    if (archive->encrypted(*place.installation)) {
        if (!password) {
            out.needs_password = true;
            return failed(Message(kNeedsPassword));
        }
        int master = 0;
        if (const std::optional<std::size_t> at = outer.find("knx_master.xml")) {
            const ZipRead head = outer.read_prefix(*at, 4096);
            master = head.ok() ? schema_in(head.bytes) : 0;
        }
        candidates.emplace_back(password->view());
        candidates.push_back(ets6_zip_password(*password));
        if (master >= 21)
            std::swap(candidates[0], candidates[1]);
    }

    ZipRead installation;
    if (candidates.empty())
        installation = archive->read(*place.installation);
    for (const Secret& candidate : candidates) {
        key = &candidate;
        installation = archive->read(*place.installation, key);
        if (installation.failure != ZipFailure::WrongPassword)
            break;
    }
    if (!installation.ok()) {
        out.needs_password = installation.failure == ZipFailure::WrongPassword ||
                             installation.failure == ZipFailure::NeedsPassword;
        return failed(entry_failure(archive->name(*place.installation), installation));
    }

    out.style = "ThreeLevel";
    if (place.information) {
        const ZipRead information = archive->read(*place.information, key);
        if (!information.ok())
            return failed(entry_failure(archive->name(*place.information), information));
        out.style = style_of(information.bytes);
    }

    KnxProjectRead parsed = read_installation(installation.bytes, out.style);
    parsed.needs_password = false;
    return parsed;
}

KnxProjectRead read_installation(std::string_view xml, std::string_view style)
{
    KnxProjectRead out;
    out.style = std::string(style);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        out.file.error = Message(kBadXml).value(std::string(parsed.description()) + " (byte " +
                                                std::to_string(parsed.offset) + ")");
        return out;
    }
    const pugi::xml_node root = doc.document_element();
    const std::string_view ns = root.attribute("xmlns").value();
    out.schema = ns.starts_with(kNamespace) ? schema_in(ns) : 0;
    if (std::string_view(root.name()) != "KNX" || !known_project_schema(out.schema)) {
        out.file.error = Message(kBadSchema).value(ns.empty() ? shown(root.name()) : shown(ns));
        return out;
    }
    for (const pugi::xml_node& installation :
         root.child("Project").child("Installations").children("Installation"))
        collect_addresses(installation.child("GroupAddresses"), out.style, out.file.lines);
    return out;
}

namespace {

// The project in an archive just opened, or why it is no archive.
KnxProjectRead read_opened(const std::unique_ptr<ZipArchive>& archive, const std::string& reason,
                           const Secret* password)
{
    if (!archive) {
        KnxProjectRead out;
        out.file.error = Message(kNotArchive).value(reason);
        return out;
    }
    return read_knx_project(*archive, password);
}

} // namespace

KnxProjectRead read_knx_project_file(const std::filesystem::path& path, const Secret* password)
{
    std::string reason;
    const std::unique_ptr<ZipArchive> archive = ZipArchive::open_file(path, reason);
    return read_opened(archive, reason, password);
}

KnxProjectRead read_knx_project_bytes(std::string bytes, const Secret* password)
{
    std::string reason;
    const std::unique_ptr<ZipArchive> archive = ZipArchive::open_bytes(std::move(bytes), reason);
    return read_opened(archive, reason, password);
}

} // namespace tessera
