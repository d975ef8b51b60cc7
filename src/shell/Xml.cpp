#include "shell/Xml.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "shell/AtomicFile.h"

namespace tessera {

std::string document_text(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

void save_document(const pugi::xml_document& doc, const std::filesystem::path& path)
{
    write_file_atomic(path, document_text(doc));
}

void append_version_comment(pugi::xml_document& doc, std::string_view version)
{
    std::string text = "SW_VERSION = ";
    text += version;
    doc.append_child(pugi::node_comment).set_value(text.c_str());
}

LoadedDocument parse_document(std::string_view text)
{
    LoadedDocument loaded;
    const pugi::xml_parse_result result =
        loaded.doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result || !loaded.doc.first_child()) {
        loaded.status = LoadedDocument::Status::Malformed;
        loaded.error = result ? "the document has no root element" : result.description();
        if (!result)
            loaded.error += " at offset " + std::to_string(result.offset);
        loaded.doc.reset();
        return loaded;
    }
    loaded.status = LoadedDocument::Status::Ok;
    return loaded;
}

LoadedDocument load_document(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        LoadedDocument missing;
        if (std::filesystem::exists(path, ec)) {
            missing.status = LoadedDocument::Status::Malformed;
            missing.error = "not a regular file";
        }
        return missing;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LoadedDocument unreadable;
        unreadable.status = LoadedDocument::Status::Malformed;
        unreadable.error = "cannot be read";
        return unreadable;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_document(text);
}

}  // namespace tessera
