#include <ostream>

#include "cli/Command.h"
#include "cli/SectionChecks.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera::cli {

namespace {

// Runs the check of every section the model has, as the editors run them on
// OK, and reports each section's first failure in English.
class CheckCommand final : public Command {
public:
    std::string_view name() const override { return "check"; }
    std::string_view usage() const override { return "PROJECT"; }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        if (args.size() != 1 || args[0].empty()) {
            io.err << "usage: tessera-cli check PROJECT\n";
            return kBadInput;
        }
        if (!is_known_model(context.model)) {
            io.err << "tessera-cli check: unknown model type " << context.model << '\n';
            return kBadInput;
        }
        const auto folder = project_folder(args[0], context);
        if (!folder) {
            io.err << "tessera-cli check: " << args[0] << ": no such project folder\n";
            return kBadInput;
        }
        return run_section_checks(context.model, Project::at(*folder), io, /*print_ok=*/true);
    }
};

const Registrar<CheckCommand> reg;

}  // namespace

}  // namespace tessera::cli
