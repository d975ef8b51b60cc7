#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera::cli {

// Opens PROJECT for a command that reads its documents. PROJECT is a folder
// path, or the name of a project in the program's projects folder; the folder must be a
// project (at least one section document or its "bin" folder; anything else
// is bad input, so no bank file lands in a random folder) and every section
// document that is there must be readable (a document that exists but cannot
// be read, a symbolic link to nothing or a loop of links is an I/O failure,
// not a missing document). On failure the message is on io.err and `exit`
// holds the exit code.
std::optional<Project> open_project(const std::string& arg, const Context& context, Io& io,
                                    std::string_view command, int& exit);

// open_project for --save PROJECT: the project into `project` when `save`
// names one, nothing to do otherwise. False, with the message on io.err and
// `exit` set, when it cannot be opened.
bool open_save_project(const std::optional<std::string>& save, const Context& context, Io& io,
                       std::string_view command, std::optional<Project>& project, int& exit);

struct SectionCheckOptions {
    bool print_ok = false;  // "SECTION: OK" on io.out for each passing section
    bool json = false;      // one JSON array on io.out, one object per section document
    bool strict = false;    // also fail on what the editors never write
};

// Runs every section check that applies to the model, in work-step order.
// Each failure goes to io.err as "SECTION: message" (English texts), unless
// JSON is asked for. Returns kOk, kCheckFailed, kBadInput (a document that
// cannot be parsed) or kIoFailure, the worst of all sections.
int run_section_checks(ModelType model, const Project& project, Io& io, const SectionCheckOptions& options);

}  // namespace tessera::cli
