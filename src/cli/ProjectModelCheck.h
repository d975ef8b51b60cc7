#pragma once

#include <string>
#include <string_view>

#include "cli/Command.h"
#include "shell/ProjectStore.h"

namespace tessera::cli {

// Whether PROJECT's documents allow the model in use (see project_models).
// When they tell another model, says on io.err which model the project
// belongs to and the option that chooses it, and returns false: checking or
// compiling a project as another model would read its documents by the wrong
// rules and write a bank file of the wrong kind.
bool project_fits_model(const Project& project, const std::string& project_arg, const Context& context,
                        Io& io, std::string_view command);

} // namespace tessera::cli
