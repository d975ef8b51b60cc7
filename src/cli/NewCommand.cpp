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
                    return bad_arguments(io);
                root = args[++i];
            } else if (!options_done && arg.starts_with("--")) {
                return bad_arguments(io);
            } else if (!project_name) {
                project_name = arg;
            } else {
                return bad_arguments(io);
            }
        }
        if (!project_name)
            return bad_arguments(io);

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
                paths.create_folders();  // as at program start
            } catch (const IoError& e) {
                io.err << "tessera-cli new: " << e.what() << '\n';
                return kIoFailure;
            }
        }

        Project project;
        if (const CheckResult failure = create_project(paths, *project_name, project)) {
            io.err << failure->text(LangStrings{}) << '\n';
            return kCheckFailed;
        }
        io.out << project.ProjectDir.string() << '\n';
        return kOk;
    }

private:
    int bad_arguments(Io& io) const
    {
        io.err << "usage: tessera-cli new " << usage() << '\n';
        return kBadInput;
    }
};

const Registrar<NewCommand> reg;

}  // namespace

}  // namespace tessera::cli
