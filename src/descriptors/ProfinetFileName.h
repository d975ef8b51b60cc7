#pragma once

// The name of the PROFINET GSDML file: a fixed first part per model, the
// user's part and a fixed last part made of the date, e.g.
// "GSDML-V2.31-Velmora-HD24112_plant-20261214.xml".

#include <chrono>
#include <string>
#include <string_view>

#include "lang/Message.h"
#include "shell/ModelCatalogue.h"

namespace tessera {

// Whether the model writes a GSDML file (the PROFINET slave models).
bool gsdml_applies(ModelType model);

struct GsdmlNameParts {
    std::string first; // "GSDML-V2.31-<brand>-HD24112"
    std::string last;  // "-" + YYYYMMDD + ".xml"
};

// The fixed parts for the model and the local date of `when` (a time of day
// counts for its own date, midnight included). `first` is empty for models
// without a GSDML file.
GsdmlNameParts gsdml_name_parts(ModelType model, std::chrono::local_seconds when);

// Whether the user part can go into a file name in the chosen folder: no
// folder separators, none of the characters file systems refuse in a name,
// no control characters, and a whole name a file system takes (255 bytes).
// The first failure, or nothing.
CheckResult check_gsdml_user_part(const GsdmlNameParts& parts, std::string_view user_part);

// `Name_File_XML` as OK builds it: a user part that is empty after trimming
// is left out; one beginning with "_" is put in as typed; any other is put in
// after "_", untrimmed.
std::string gsdml_file_name(const GsdmlNameParts& parts, std::string_view user_part);

} // namespace tessera
