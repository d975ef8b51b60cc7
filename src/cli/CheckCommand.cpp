#include <ostream>

#include "cli/Command.h"
#include "cli/ProjectModelCheck.h"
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
    std::string_view usage() const override { return "[--json] [--strict] PROJECT"; }
    std::string_view summary() const override
    {
        return "runs every section check of the model, as the editors do on OK";
    }
    std::string_view help() const override
    {
        return "Reads each section document of PROJECT that the model has and runs its editor's\n"
               "check. Prints \"FILE: OK\" per passing section; each section's first failure goes\n"
               "to standard error. Writes nothing.\n\n"
               "PROJECT   a project name in the PROJECTS folder, or the path of a project folder\n"
               "--json    one array on standard output, one object per section document:\n"
               "          {\"file\", \"ok\", and for a failure \"message\", \"entries\" (text-table\n"
               "          entries of the message), \"row\" and \"attribute\" where known}\n"
               "--strict  also fail on what the editors never write but the compiler reads in its\n"
               "          own way: a word in the wrong case or with blanks (an Enable of \"y\"), a row\n"
               "          whose key is empty while other cells hold values, a choice index outside\n"
               "          its list in ParGen.xml or M_Bus.xml, a root element of another document\n\n"
               "Exit codes: 1 a check failed, 2 a document cannot be parsed, PROJECT is not a\n"
               "project or its documents are of another model (--model N chooses it), 3 a document\n"
               "cannot be read.\n\n"
               "Example:\n  tessera-cli check --strict \"Plant A\"\n";
    }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        SectionCheckOptions options;
        options.print_ok = true;
        std::vector<std::string> plain;
        if (!take_flags(args, {{"--json", &options.json}, {"--strict", &options.strict}}, plain) ||
            plain.size() != 1)
            return usage_error(*this, io.err);
        const std::string& project_arg = plain[0];
        int exit = kOk;
        const auto project = open_project(project_arg, context, io, name(), exit);
        if (!project)
            return exit;
        if (!project_fits_model(*project, project_arg, context, io, name()))
            return kBadInput;
        return run_section_checks(context.model, *project, io, options);
    }
};

const Registrar<CheckCommand> reg;

}  // namespace

}  // namespace tessera::cli
