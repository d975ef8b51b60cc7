#include <ostream>
#include <system_error>

#include "cli/Command.h"
#include "lang/LangStrings.h"
#include "shell/Errors.h"
#include "shell/ProjectStore.h"

namespace tessera::cli {

namespace {

// Creates an empty project folder (with its "bin" sub-folder) as the
// new-configuration dialog does, under the program's projects folder or
// under --root DIR.
class NewCommand final : public Command {
public:
    std::string_view name() const override { return "new"; }
    std::string_view usage() const override { return "NAME [--root DIR]"; }
    std::string_view summary() const override { return "creates an empty project folder"; }
    std::string_view help() const override
    {
        return "Creates the folder NAME, with its \"bin\" sub-folder, in the program's PROJECTS\n"
               "folder (or in DIR with --root), as New Configuration does, and prints its path.\n"
               "The editors and the compiler then fill it.\n\n"
               "NAME        a single folder name: not empty, not \".\" or \"..\", no \"/\" or \"\\\"\n"
               "--root DIR  create the project in DIR instead\n\n"
               "Exit codes: 2 when NAME breaks a rule or the project exists, 3 when the folder\n"
               "cannot be created (the system's reason is given).\n\n"
               "Example:\n  tessera-cli new \"Plant A\"\n";
    }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        std::optional<std::string> project_name;
        std::optional<std::filesystem::path> root;
        bool options_done = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (!options_done && arg == "--") {
                options_done = true;
            } else if (!options_done && arg == "--root") {
                if (i + 1 >= args.size() || root)
                    return usage_error(*this, io.err);
                root = args[++i];
            } else if (!options_done && arg.starts_with("--")) {
                return usage_error(*this, io.err);
            } else if (!project_name) {
                project_name = arg;
            } else {
                return usage_error(*this, io.err);
            }
        }
        if (!project_name)
            return usage_error(*this, io.err);

        ProgramPaths paths = ProgramPaths::beside(context.program_dir);
        if (root) {
            std::error_code ec;
            if (!std::filesystem::is_directory(*root, ec)) {
                io.err << "tessera-cli new: " << root->string() << ": no such folder\n";
                return kIoFailure;
            }
            paths.ProjectsRoot = *root;
        } else {
            try {
                paths.create_folders(); // as at program start
            } catch (const IoError& e) {
                io.err << "tessera-cli new: " << e.what() << '\n';
                return kIoFailure;
            }
        }

        if (const std::string_view rule = project_name_rule(*project_name); !rule.empty()) {
            io.err << "tessera-cli new: \"" << *project_name << "\" is not a valid project name: " << rule
                   << '\n';
            return kBadInput;
        }
        Project project;
        std::error_code os_error;
        if (const CheckResult failure = create_project(paths, *project_name, project, &os_error)) {
            if (os_error) {
                io.err << "tessera-cli new: " << (paths.ProjectsRoot / *project_name).string()
                       << ": cannot be created: " << os_error.message() << '\n';
                return kIoFailure;
            }
            io.err << "tessera-cli new: " << (paths.ProjectsRoot / *project_name).string() << ": "
                   << failure->text(LangStrings{}) << '\n';
            return kBadInput;
        }
        io.out << project.ProjectDir.string() << '\n';
        return kOk;
    }
};

const Registrar<NewCommand> reg;

} // namespace

} // namespace tessera::cli
