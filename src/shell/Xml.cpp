#include "shell/Xml.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "shell/AtomicFile.h"
#include "shell/Errors.h"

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
    std::string text(kVersionCommentPrefix);
    text += version;
    doc.append_child(pugi::node_comment).set_value(text.c_str());
}

namespace {

LoadedDocument malformed(std::string error)
{
    LoadedDocument loaded;
    loaded.status = LoadedDocument::Status::Malformed;
    loaded.error = std::move(error);
    return loaded;
}

// Where a parse stopped, for people: the line and column (counted in bytes)
// when the document's bytes are the parser's own (UTF-8), else the offset.
std::string error_place(const pugi::xml_parse_result& result, std::string_view original)
{
    const auto offset = static_cast<std::size_t>(result.offset);
    if (result.encoding != pugi::encoding_utf8 || offset > original.size())
        return " at offset " + std::to_string(offset);
    const std::string_view before = original.substr(0, offset);
    const std::size_t line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column = offset - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    return " at line " + std::to_string(line) + ", column " + std::to_string(column) + " (offset " +
           std::to_string(offset) + ")";
}

LoadedDocument finish_parse(LoadedDocument loaded, const pugi::xml_parse_result& result,
                            std::string_view original)
{
    if (!result || !loaded.doc.first_child()) {
        loaded.status = LoadedDocument::Status::Malformed;
        loaded.error = result ? "the document has no root element" : result.description();
        if (!result)
            loaded.error += error_place(result, original);
        loaded.doc.reset();
        return loaded;
    }
    loaded.status = LoadedDocument::Status::Ok;
    return loaded;
}

}  // namespace

LoadedDocument parse_document(std::string_view text, unsigned options)
{
    LoadedDocument loaded;
    const pugi::xml_parse_result result =
        loaded.doc.load_buffer(text.data(), text.size(), options, pugi::encoding_auto);
    return finish_parse(std::move(loaded), result, text);
}

LoadedDocument load_document(const std::filesystem::path& path, unsigned options)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Only nothing at all is a missing document. A symbolic link to nothing,
    // or a loop of links, stands for a document that cannot be read: taking
    // it for missing would compile defaults over a good bank file.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return LoadedDocument{};
    const fs::file_status target = fs::status(path, ec);
    if (ec || !fs::exists(target))
        return malformed("cannot be read: " +
                         (ec ? ec.message() : std::string("the symbolic link leads to nothing")));
    if (!fs::is_regular_file(target))
        return malformed("not a regular file");
    errno = 0;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return malformed(std::string("cannot be read: ") + (errno ? std::strerror(errno) : "open failed"));
    // One sized read into a buffer the parser then owns and parses in place:
    // documents are read on every show and every compile, so no extra copies.
    const std::streamoff size = in.tellg();
    in.seekg(0);
    void* buffer = pugi::get_memory_allocation_function()(size > 0 ? static_cast<std::size_t>(size) : 1);
    if (!buffer)
        return malformed("out of memory");
    if (size > 0 && !in.read(static_cast<char*>(buffer), size)) {
        pugi::get_memory_deallocation_function()(buffer);
        return malformed("cannot be read");
    }
    LoadedDocument loaded;
    const pugi::xml_parse_result result = loaded.doc.load_buffer_inplace_own(
        buffer, static_cast<std::size_t>(size), options, pugi::encoding_auto);
    if (result)
        return finish_parse(std::move(loaded), result, {});
    // The buffer was parsed in place: the place of the error is counted in a
    // second reading of the file (this path is rare).
    std::ifstream again(path, std::ios::binary);
    const std::string original{std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()};
    return finish_parse(std::move(loaded), result, original);
}

std::optional<LoadedDocument> read_document(const std::filesystem::path& path, std::string_view reason_prefix)
{
    LoadedDocument loaded = load_document(path);
    if (loaded.status == LoadedDocument::Status::Missing)
        return std::nullopt;
    if (!loaded.ok())
        throw ParseError(path, std::string(reason_prefix) + loaded.error);
    return loaded;
}

}  // namespace tessera
