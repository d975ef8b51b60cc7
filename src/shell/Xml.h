#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace tessera {

// Documents are written with no XML declaration, the root element first,
// attributes in the order they were added, UTF-8 and no indentation.
std::string document_text(const pugi::xml_document& doc);

// Writes the document atomically (see write_file_atomic). Throws IoError.
void save_document(const pugi::xml_document& doc, const std::filesystem::path& path);

// The text of the version comment opens with this, the version follows.
inline constexpr std::string_view kVersionCommentPrefix = "SW_VERSION = ";

// Appends the top-level "SW_VERSION = <version>" comment after the root, as
// the last node of the document.
void append_version_comment(pugi::xml_document& doc, std::string_view version);

// A document read leniently: the first element is the root, whatever it is
// called; comments and whitespace between elements are ignored.
struct LoadedDocument {
    enum class Status { Missing, Ok, Malformed };
    Status status = Status::Missing;
    std::string error;  // parser's description when Malformed
    pugi::xml_document doc;

    bool ok() const { return status == Status::Ok; }
    pugi::xml_node root() const { return doc.first_child(); }
};

// Missing file: Status::Missing. Unreadable or not well-formed: Status::Malformed.
// A missing file is not an error anywhere: readers then use their defaults.
// `options` are pugixml's parse options (a reader that must keep element
// text made only of blanks adds pugi::parse_ws_pcdata_single).
LoadedDocument load_document(const std::filesystem::path& path, unsigned options = pugi::parse_default);
LoadedDocument parse_document(std::string_view text, unsigned options = pugi::parse_default);

// The document a reader goes on with: nothing for a missing file; one that
// cannot be read or parsed throws ParseError naming the file, with the
// parser's description after `reason_prefix`.
std::optional<LoadedDocument> read_document(const std::filesystem::path& path, std::string_view reason_prefix = {});

}  // namespace tessera
