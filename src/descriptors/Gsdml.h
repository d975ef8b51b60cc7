#pragma once

// The PROFINET GSDML file: the device description that PROFINET engineering
// tools import. Its content is fixed except for the brand texts and the two
// data lengths of the module, taken from the communication settings.

#include <cstdint>
#include <filesystem>
#include <string>

#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera {

// The data lengths the file declares, seen from the controller: the
// controller's input is what the converter sends (`PROFINET_NB_OUT`), its
// output what the converter receives (`PROFINET_NB_IN`).
struct GsdmlLengths {
    static constexpr std::int64_t kDefault = 1438;
    // What the file's submodule may declare.
    static constexpr std::int64_t kMin = 1;
    static constexpr std::int64_t kMax = 1440;
    std::int64_t input = kDefault;
    std::int64_t output = kDefault;
};

// Reads the two lengths from "ParGen.xml": a missing document, a missing
// element or a text that is not a number gives 1438; a number outside 1 to
// 1440 throws ParseError naming the setting. A document that exists
// but cannot be parsed throws ParseError: the file would otherwise declare
// lengths the converter does not use.
GsdmlLengths read_gsdml_lengths(const std::filesystem::path& pargen);

// The whole file: UTF-8 byte-order mark, declaration, one element per line
// (tab indentation, CR LF line ends). Empty for models without a GSDML file.
std::string gsdml_document(ModelType model, const GsdmlLengths& lengths);

// Reads the lengths from the project's settings and writes the file to
// `target` atomically, replacing it. Throws ParseError (settings unreadable)
// or IoError (not written; an existing file is left as it was). Writes
// nothing for models without a GSDML file.
void write_gsdml_file(ModelType model, const Project& project, const std::filesystem::path& target);

} // namespace tessera
