#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/Command.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera::cli {

// PROJECT as commands take it: a folder path, or the name of a project in the
// program's projects folder. Empty when neither is a folder.
std::optional<std::filesystem::path> project_folder(const std::string& arg, const Context& context);

// Runs every section check that applies to the model, in work-step order.
// Each failure goes to io.err as "SECTION: message" (English texts); with
// `print_ok`, each passing section prints "SECTION: OK" on io.out. Returns
// kOk, kCheckFailed, kBadInput (a document that cannot be read) or
// kIoFailure, the worst of all sections.
int run_section_checks(ModelType model, const Project& project, Io& io, bool print_ok);

}  // namespace tessera::cli
