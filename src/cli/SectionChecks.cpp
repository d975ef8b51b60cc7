#include "cli/SectionChecks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <system_error>
#include <vector>

#include "cli/Json.h"
#include "editors/SectionCheck.h"
#include "lang/LangStrings.h"
#include "shell/Errors.h"

namespace tessera::cli {

namespace fs = std::filesystem;

namespace {

// PROJECT as commands take it: a folder path, or the name of a project in the
// program's projects folder. Empty when neither is a folder.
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

// Why a document that is there cannot be read, or "" when it can (or is not there).
std::string unreadable_reason(const fs::path& file)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec)))
        return {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    if (!fs::is_regular_file(file, ec))
        return "not a regular file";
    return {};
}

}  // namespace

bool open_save_project(const std::optional<std::string>& save, const Context& context, Io& io,
                       std::string_view command, std::optional<Project>& project, int& exit)
{
    if (save)
        project = open_project(*save, context, io, command, exit);
    return !save || project;
}

std::optional<Project> open_project(const std::string& arg, const Context& context, Io& io,
                                    std::string_view command, int& exit)
{
    const std::optional<fs::path> folder = project_folder(arg, context);
    if (!folder) {
        io.err << "tessera-cli " << command << ": " << arg << ": no such project folder\n";
        exit = kBadInput;
        return std::nullopt;
    }
    const Project project = Project::at(*folder);
    std::error_code ec;
    bool any = fs::is_directory(project.bin_dir(), ec);
    for (const fs::path& file : project.SectionFiles)
        any = any || fs::exists(fs::symlink_status(file, ec));
    if (!any) {
        io.err << "tessera-cli " << command << ": " << folder->string()
               << ": not a project folder (it holds no section document and no \"bin\" folder)\n";
        exit = kBadInput;
        return std::nullopt;
    }
    for (const fs::path& file : project.SectionFiles) {
        if (const std::string reason = unreadable_reason(file); !reason.empty()) {
            io.err << "tessera-cli " << command << ": " << file.string() << ": cannot be read: " << reason << '\n';
            exit = kIoFailure;
            return std::nullopt;
        }
    }
    exit = kOk;
    return project;
}

namespace {

// One section's outcome, for the text and the JSON report alike.
struct SectionReport {
    std::string_view section;
    ExitCode code = kOk;
    std::string message;
    std::vector<int> entries;
    int row = 0;
    std::string attribute;
    std::vector<StrictFinding> strict;
};

void write_json(std::ostream& out, const std::vector<SectionReport>& reports)
{
    out << '[';
    bool first = true;
    for (const SectionReport& report : reports) {
        out << (first ? "" : ",") << "{\"file\":";
        first = false;
        write_json_string(out, report.section);
        out << ",\"ok\":" << (report.code == kOk ? "true" : "false");
        if (!report.message.empty()) {
            out << ",\"message\":";
            write_json_string(out, report.message);
            out << ",\"entries\":[";
            for (std::size_t i = 0; i < report.entries.size(); ++i)
                out << (i ? "," : "") << report.entries[i];
            out << ']';
            if (report.row > 0)
                out << ",\"row\":" << report.row;
            if (!report.attribute.empty()) {
                out << ",\"attribute\":";
                write_json_string(out, report.attribute);
            }
        }
        if (!report.strict.empty()) {
            out << ",\"strict\":[";
            for (std::size_t i = 0; i < report.strict.size(); ++i) {
                const StrictFinding& finding = report.strict[i];
                out << (i ? "," : "") << '{';
                if (finding.row > 0)
                    out << "\"row\":" << finding.row << ',';
                if (!finding.attribute.empty()) {
                    out << "\"attribute\":";
                    write_json_string(out, finding.attribute);
                    out << ',';
                }
                out << "\"problem\":";
                write_json_string(out, finding.problem);
                out << '}';
            }
            out << ']';
        }
        out << '}';
    }
    out << "]\n";
}

void write_finding(std::ostream& err, std::string_view section, const StrictFinding& finding)
{
    err << section << ": ";
    if (finding.row > 0)
        err << "row " << finding.row << ", ";
    if (!finding.attribute.empty())
        err << "\"" << finding.attribute << "\": ";
    err << finding.problem << '\n';
}

}  // namespace

int run_section_checks(ModelType model, const Project& project, Io& io, const SectionCheckOptions& options)
{
    const LangStrings english;
    std::vector<SectionReport> reports;
    for (const SectionCheck& check : section_checks()) {
        if (!check.applies(model))
            continue;
        SectionReport report;
        report.section = check.section;
        try {
            if (const CheckResult failure = check.run(model, project)) {
                report.code = kCheckFailed;
                report.message = failure->text(english);
                report.entries = failure->entries();
                if (const auto& place = failure->place()) {
                    report.row = place->row;
                    report.attribute = table_column_attribute(place->table, place->column);
                }
            }
        } catch (const ParseError& e) {
            report.code = kBadInput;
            report.message = e.what();
            report.row = e.row();
            report.attribute = e.attribute();
        } catch (const IoError& e) {
            report.code = kIoFailure;
            report.message = e.what();
        }
        if (options.strict && check.strict && report.code != kBadInput && report.code != kIoFailure) {
            report.strict = check.strict(model, project);
            if (!report.strict.empty())
                report.code = kCheckFailed;
        }
        reports.push_back(std::move(report));
    }

    int result = kOk;
    for (const SectionReport& report : reports) {
        result = std::max(result, static_cast<int>(report.code));
        if (options.json)
            continue;
        if (!report.message.empty())
            io.err << report.section << ": " << report.message << '\n';
        for (const StrictFinding& finding : report.strict)
            write_finding(io.err, report.section, finding);
        if (report.code == kOk && options.print_ok)
            io.out << report.section << ": OK\n";
    }
    if (options.json)
        write_json(io.out, reports);
    return result;
}

}  // namespace tessera::cli
