/*
 * Writes the GSDML file of a PROFINET project into an existing folder under a name made of fixed
 * parts, a user part and the date. run() goes from the cheap tests to the costly ones: arguments,
 * model, project, folder, user part, existing file. The name parts are computed once and serve
 * both the check of the user part and the final name. write_gsdml_file comes last, so a refusal in
 * an earlier step leaves the folder as it was.
 */
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "cli/Command.h"
#include "cli/SectionChecks.h"
#include "descriptors/Gsdml.h"
#include "descriptors/ProfinetFileName.h"
#include "lang/LangStrings.h"
#include "shell/Errors.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera::cli {

namespace {

namespace fs = std::filesystem;

// Writes the PROFINET GSDML file of a project into OUT_DIR, named as the
// window names it (fixed parts, the user part, today's date), and prints its
// path. An existing file is replaced only with --force.
class GsdmlCommand final : public Command {
public:
    std::string_view name() const override { return "gsdml"; }
    std::string_view usage() const override { return "PROJECT OUT_DIR [--user-part TEXT] [--force]"; }
    std::string_view summary() const override
    {
        return "writes the PROFINET model's GSDML file into a folder";
    }
    std::string_view help() const override
    {
        return "Writes the GSDML file of the PROFINET models (12, 1012) for PROJECT into OUT_DIR,\n"
               "named as the \"PROFINET XML\" step names it (fixed parts, the user part and\n"
               "today's date), and prints its path. The lengths come from the project's ParGen.xml.\n\n"
               "--user-part TEXT  the part of the file name the user chooses (a plain file name part)\n"
               "--force           replace a file of that name; without it an existing file is kept\n\n"
               "Exit codes: 2 bad arguments, a user part that is no valid file name, an existing\n"
               "file without --force, or PROJECT is not a project; 3 a read or write failure (OUT_DIR\n"
               "missing included).\n\n"
               "Example:\n  tessera-cli --model 12 gsdml \"Plant A\" out --user-part plantA\n";
    }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        std::vector<std::string> positional;
        std::string user_part;
        bool force = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--force") {
                force = true;
            } else if (args[i] == "--user-part" && i + 1 < args.size()) {
                // Takes the next argument whatever it looks like: "--user-part --force" makes
                // "--force" the user part and leaves force off. When the option is given twice,
                // the later text wins.
                user_part = args[++i];
            } else if (args[i].starts_with("--")) {
                // Also reached by --user-part as the last argument, since it then has no value to
                // take.
                return usage_error(io);
            } else {
                positional.push_back(args[i]);
            }
        }
        if (positional.size() != 2 || positional[0].empty() || positional[1].empty())
            return usage_error(io);
        // Asked before gsdml_applies, so a mistyped number is told apart from a known model that
        // has no GSDML file.
        if (!is_known_model(context.model)) {
            io.err << "tessera-cli gsdml: unknown model type " << context.model << '\n';
            return kBadInput;
        }
        if (!gsdml_applies(context.model)) {
            io.err << "tessera-cli gsdml: model " << context.model << " has no PROFINET GSDML file\n";
            return kBadInput;
        }
        int exit = kOk;
        const std::optional<Project> opened = open_project(positional[0], context, io, name(), exit);
        if (!opened)
            return exit;
        const fs::path out_dir(positional[1]);
        std::error_code ec;
        // The folder is not created here. When ec holds an error, its text is printed; otherwise
        // the message tells a path that is no folder from one that does not exist.
        if (!fs::is_directory(out_dir, ec)) {
            // A folder that cannot be written to is an I/O failure, as for every command.
            io.err << "tessera-cli gsdml: " << out_dir.string() << ": cannot be written: "
                   << (ec                        ? ec.message()
                       : fs::exists(out_dir, ec) ? std::string("not a folder")
                                                 : std::string("No such file or directory"))
                   << '\n';
            return kIoFailure;
        }

        const LocalWallClock local;
        // local is declared outside the expression so that the reference stays valid until run()
        // returns. A clock from the context fixes the date, and with it the file name.
        const WallClock& clock = context.wall_clock ? *context.wall_clock : local;
        // The time is read once; a run around midnight therefore checks and writes the same name.
        const GsdmlNameParts parts = gsdml_name_parts(context.model, clock.now_local());
        // A result that holds a value is a refusal with its reason. Without --user-part the empty
        // text goes through the same check.
        if (const CheckResult refused = check_gsdml_user_part(parts, user_part)) {
            io.err << "tessera-cli gsdml: --user-part: " << refused->text(LangStrings()) << '\n';
            return kBadInput;
        }
        const fs::path target = out_dir / gsdml_file_name(parts, user_part);
        // symlink_status looks at the link itself, so a link whose target is gone counts as an
        // existing file as well and is kept without --force. With --force the test is skipped
        // altogether.
        if (!force && fs::exists(fs::symlink_status(target, ec))) {
            io.err << "tessera-cli gsdml: " << target.string() << ": the file exists; --force replaces it\n";
            return kBadInput;
        }

        try {
            write_gsdml_file(context.model, *opened, target);
        } catch (const ParseError& error) {
            io.err << error.what() << '\n';
            return kBadInput;
        } catch (const IoError& error) {
            io.err << error.what() << '\n';
            return kIoFailure;
        }
        // Printed only after the write has succeeded, so a script can take this line as the path
        // of a finished file.
        io.out << target.string() << '\n';
        return kOk;
    }

private:
    // The synopsis is spelled out here instead of taken from usage(), because a static function
    // cannot call that virtual member; a new option has to be added to both.
    static int usage_error(Io& io)
    {
        io.err << "usage: tessera-cli gsdml PROJECT OUT_DIR [--user-part TEXT] [--force]\n";
        return kBadInput;
    }
};

const Registrar<GsdmlCommand> reg;

} // namespace

} // namespace tessera::cli
