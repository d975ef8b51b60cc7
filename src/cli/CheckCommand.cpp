#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "cli/Command.h"
#include "editors/SectionCheck.h"
#include "lang/LangStrings.h"
#include "shell/Errors.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera::cli {

namespace {

namespace fs = std::filesystem;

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
        const std::optional<fs::path> folder = project_folder(args[0], context);
        if (!folder) {
            io.err << "tessera-cli check: " << args[0] << ": no such project folder\n";
            return kBadInput;
        }

        const Project project = Project::at(*folder);
        const LangStrings english;
        int result = kOk;
        for (const SectionCheck& check : section_checks()) {
            if (!check.applies(context.model))
                continue;
            try {
                if (const CheckResult failure = check.run(context.model, project)) {
                    io.err << check.section << ": " << failure->text(english) << '\n';
                    result = std::max(result, static_cast<int>(kCheckFailed));
                } else {
                    io.out << check.section << ": OK\n";
                }
            } catch (const ParseError& e) {
                io.err << check.section << ": " << e.what() << '\n';
                result = std::max(result, static_cast<int>(kBadInput));
            } catch (const IoError& e) {
                io.err << check.section << ": " << e.what() << '\n';
                result = std::max(result, static_cast<int>(kIoFailure));
            }
        }
        return result;
    }

private:
    // PROJECT is a folder path, or the name of a project in the program's
    // projects folder.
    static std::optional<fs::path> project_folder(const std::string& arg, const Context& context)
    {
        std::error_code ec;
        const fs::path given(arg);
        if (fs::is_directory(given, ec))
            return given;
        if (given.has_filename() && given.filename() == given && given != "." && given != "..") {
            const fs::path named = ProgramPaths::beside(context.program_dir).ProjectsRoot / given;
            if (fs::is_directory(named, ec))
                return named;
        }
        return std::nullopt;
    }
};

const Registrar<CheckCommand> reg;

}  // namespace

}  // namespace tessera::cli
