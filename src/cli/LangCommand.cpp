#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include "cli/Command.h"
#include "lang/LanguageCheck.h"
#include "lang/LanguageFile.h"
#include "lang/LanguageList.h"
#include "shell/AtomicFile.h"
#include "shell/Errors.h"

namespace tessera::cli {

namespace {

namespace fs = std::filesystem;

// Returns the whole content, or nothing when the path is not a regular file, is larger than
// kMaxLanguageFileBytes or cannot be opened. The callers get no reason, so they report these cases
// with one message. An empty file is not a failure: it gives an empty string.
std::optional<std::string> read_bytes(const fs::path& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    // The size is tested before reading, so an oversized file is never loaded. `ec` has to be
    // looked at as well, because on failure the returned size is not a real one. A file of exactly
    // the limit is accepted.
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxLanguageFileBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Translator tools: a starting file with the whole English table, the checks
// a language file must pass, and how complete each shipped language is.
class LangCommand final : public Command {
public:
    std::string_view name() const override { return "lang"; }
    std::string_view usage() const override { return "export FILE.lng | check FILE.lng | stats [DIR]"; }
    std::string_view summary() const override
    {
        return "translator tools: a starting file, its checks, completeness";
    }
    std::string_view help() const override
    {
        return "export FILE.lng  writes the complete English table as a starting file for a translator\n"
               "check FILE.lng   lists entries missing, entries the table does not have, and texts whose\n"
               "                 edge blanks, \"!! \" marker, placeholders or pilcrow pairs differ from the\n"
               "                 English entry or that are much longer; exit 1 with the list\n"
               "stats [DIR]      translated / total per language file in DIR (default: the program's\n"
               "                 LANGUAGE folder)\n\n"
               "Exit codes: 1 check found problems, 2 bad arguments or DIR holds no language file,\n"
               "3 a file or folder cannot be read or written (the system's reason is given).\n\n"
               "Example:\n  tessera-cli lang export Nederlands.lng\n  tessera-cli lang check "
               "Nederlands.lng\n";
    }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        if (args.size() == 2 && args[0] == "export")
            return export_file(args[1], io);
        if (args.size() == 2 && args[0] == "check")
            return check_file(args[1], io);
        if ((args.size() == 1 || args.size() == 2) && args[0] == "stats")
            return stats(args.size() == 2 ? fs::path(args[1]) : context.program_dir / "LANGUAGE", io);
        return usage_error(*this, io.err);
    }

private:
    static int export_file(const std::string& file, Io& io)
    {
        // An empty name passes the argument count in run(), so it is refused here before anything
        // is generated or written.
        if (file.empty()) {
            io.err << "usage: tessera-cli lang export FILE.lng\n";
            return kBadInput;
        }
        const std::string text = export_language_file();
        try {
            write_file_atomic(file, text);
        } catch (const IoError& e) {
            io.err << "tessera-cli lang export: " << e.what() << '\n';
            return kIoFailure;
        }
        // The count is taken from the text just written, by the same function that serves stats,
        // so both report totals in the same way.
        io.out << file << ' ' << language_coverage(text).total << " entries\n";
        return kOk;
    }

    static int check_file(const std::string& file, Io& io)
    {
        const std::optional<std::string> bytes = read_bytes(file);
        if (!bytes) {
            io.err << "tessera-cli lang check: " << file << ": cannot read\n";
            return kIoFailure;
        }
        const std::vector<std::string> problems = check_language_bytes(*bytes);
        // The problems are the result of this subcommand, not a failure to run it, so they go to
        // the output stream. The exit code tells a script that the list is not empty.
        for (const std::string& problem : problems)
            io.out << file << ": " << problem << '\n';
        if (!problems.empty()) {
            io.out << file << ": " << problems.size()
                   << (problems.size() == 1 ? " problem\n" : " problems\n");
            return kCheckFailed;
        }
        io.out << file << ": OK\n";
        return kOk;
    }

    static int stats(const fs::path& dir, Io& io)
    {
        // A folder that is not there or cannot be read is an I/O failure, as
        // everywhere; one without language files is the wrong folder.
        std::error_code ec;
        // `ec` stays clear when the path exists but is something other than a folder, hence the
        // fallback text. Otherwise the system's own reason is shown.
        if (!fs::is_directory(dir, ec)) {
            io.err << "tessera-cli lang stats: " << dir.string()
                   << ": cannot be read: " << (ec ? ec.message() : std::string("not a folder")) << '\n';
            return kIoFailure;
        }
        // A folder can exist and still refuse to be listed, which the test above lets through.
        // Opening an iterator brings that out; the iterator itself is dropped at once and only
        // `ec` is used.
        if (fs::directory_iterator(dir, ec); ec) {
            io.err << "tessera-cli lang stats: " << dir.string() << ": cannot be read: " << ec.message()
                   << '\n';
            return kIoFailure;
        }
        const std::vector<std::string> languages = list_languages(dir);
        if (languages.empty()) {
            io.err << "tessera-cli lang stats: no language files in " << dir.string() << '\n';
            return kBadInput;
        }
        // One unreadable file ends the run with an I/O failure. The lines of the languages before
        // it have already been printed, so output followed by that exit code is a partial list.
        for (const std::string& language : languages) {
            const std::optional<std::string> bytes = read_bytes(language_file_path(dir, language));
            if (!bytes) {
                io.err << "tessera-cli lang stats: " << language << ": cannot read\n";
                return kIoFailure;
            }
            const LanguageCoverage coverage = language_coverage(*bytes);
            // With 950 of 1000 entries translated, the line reads like "Nederlands 950/1000".
            io.out << language << ' ' << coverage.translated << '/' << coverage.total << '\n';
        }
        return kOk;
    }
};

const Registrar<LangCommand> registered;

} // namespace

} // namespace tessera::cli
