#include "cli/SectionChecks.h"

#include <algorithm>
#include <ostream>
#include <system_error>

#include "editors/SectionCheck.h"
#include "lang/LangStrings.h"
#include "shell/Errors.h"

namespace tessera::cli {

namespace fs = std::filesystem;

std::optional<fs::path> project_folder(const std::string& arg, const Context& context)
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

int run_section_checks(ModelType model, const Project& project, Io& io, bool print_ok)
{
    const LangStrings english;
    int result = kOk;
    const auto worsen = [&result](ExitCode code) { result = std::max(result, static_cast<int>(code)); };
    for (const SectionCheck& check : section_checks()) {
        if (!check.applies(model))
            continue;
        try {
            if (const CheckResult failure = check.run(model, project)) {
                io.err << check.section << ": " << failure->text(english) << '\n';
                worsen(kCheckFailed);
            } else if (print_ok) {
                io.out << check.section << ": OK\n";
            }
        } catch (const ParseError& e) {
            io.err << check.section << ": " << e.what() << '\n';
            worsen(kBadInput);
        } catch (const IoError& e) {
            io.err << check.section << ": " << e.what() << '\n';
            worsen(kIoFailure);
        }
    }
    return result;
}

}  // namespace tessera::cli
