#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/Command.h"
#include "cli/SectionChecks.h"
#include "editors/Csv.h"
#include "editors/TableInterchange.h"
#include "editors/TableSections.h"
#include "lang/LangStrings.h"
#include "shell/AtomicFile.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"

namespace tessera::cli {

namespace {

// The project's section document that `file` names (through any spelling of
// its path, or a link), if it names one.
std::optional<std::filesystem::path> own_document(const Project& project, const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(fs::absolute(file, ec), ec);
    for (const fs::path& document : project.SectionFiles) {
        std::error_code doc_ec;
        const fs::path own = fs::weakly_canonical(fs::absolute(document, doc_ec), doc_ec);
        if ((!ec && !doc_ec && own == target) || fs::equivalent(file, document, doc_ec))
            return document;
    }
    return std::nullopt;
}

// Spreadsheet interchange of one table of a project: the whole table to or
// from a CSV file with a header row of the column captions.
class TableCommand final : public Command {
public:
    std::string_view name() const override { return "table"; }
    std::string_view usage() const override { return "export|import PROJECT SECTION [--page N] FILE.csv"; }
    std::string_view summary() const override
    {
        return "exports a table to a CSV file, or imports one into the table";
    }
    std::string_view help() const override
    {
        return "export  writes the rows in use of the table to FILE.csv: UTF-8 with a byte-order\n"
               "        mark, comma-separated, a header row of the column captions, values quoted\n"
               "        where they hold a comma, a quote or a line break; a value a spreadsheet\n"
               "        would run as a formula (=, +, - or @ first, not a number) gets a ' first.\n"
               "        Prints the rows written.\n"
               "import  reads FILE.csv (UTF-8 with or without byte-order mark, comma or semicolon,\n"
               "        lines ended by CR LF, LF or CR, a header row of the column captions) into\n"
               "        the table: row 1 onwards takes the file's rows, values as they stand (the\n"
               "        export's ' taken off again, list words in the list's case), the rows after\n"
               "        them are emptied: an unchanged export comes back as it was. The document\n"
               "        is written only when the table then passes the editor's check; otherwise\n"
               "        the first failure goes to standard error and nothing is written. A file\n"
               "        that cannot be taken names its first bad line and why.\n\n"
               "PROJECT   a project name in the PROJECTS folder, or the path of a project folder\n"
               "SECTION   the section document of the table, e.g. KNX_SetAccess.xml (\".xml\" may be\n"
               "          left out)\n"
               "--page N  the table of a two-table section: 1 (the first page, default) or 2\n"
               "FILE.csv  never one of the project's own documents (an export refuses to write over\n"
               "          one)\n\n"
               "Exit codes: 1 the imported table fails its check, 2 bad arguments, a document or\n"
               "FILE.csv that cannot be taken, FILE.csv naming a document of the project, 3 a file\n"
               "cannot be read or written.\n\n"
               "Example:\n  tessera-cli table export \"Plant A\" KNX_SetAccess.xml knx.csv\n";
    }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        std::vector<std::string> plain;
        int page = 1;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--page") {
                const auto number = i + 1 < args.size() ? cell_integer(args[i + 1]) : std::nullopt;
                if (!number || *number < 1 || *number > 2) {
                    io.err << "tessera-cli table: --page takes 1 or 2\n";
                    return kBadInput;
                }
                page = static_cast<int>(*number);
                ++i;
            } else if (args[i].starts_with("--") || args[i].empty()) {
                return usage_error(*this, io.err);
            } else {
                plain.push_back(args[i]);
            }
        }
        if (plain.size() != 4 || (plain[0] != "export" && plain[0] != "import"))
            return usage_error(*this, io.err);
        const bool exporting = plain[0] == "export";

        const TableSection* section = find_table_section(plain[2]);
        if (!section) {
            io.err << "tessera-cli table: " << plain[2] << ": not a table section; the table sections are:";
            for (const TableSection& s : table_sections())
                io.err << ' ' << section_file_name(s.file);
            io.err << '\n';
            return kBadInput;
        }
        if (!section->applies(context.model)) {
            io.err << "tessera-cli table: model " << context.model << " has no "
                   << section_file_name(section->file) << '\n';
            return kBadInput;
        }
        int exit = kOk;
        const std::optional<Project> project = open_project(plain[1], context, io, name(), exit);
        if (!project)
            return exit;

        RowClipboard clipboard;
        std::unique_ptr<TableEditor> editor = section->make(context.model, clipboard);
        if (page > editor->table_count()) {
            io.err << "tessera-cli table: " << section_file_name(section->file)
                   << " has one table; --page 2 is none\n";
            return kBadInput;
        }
        try {
            editor->show(*project);
        } catch (const ParseError& e) {
            io.err << e.what() << '\n';
            return kBadInput;
        }
        const LangStrings english;
        Table& table = editor->table(page - 1);
        const std::filesystem::path file = plain[3];

        if (exporting) {
            if (const std::optional<std::filesystem::path> own = own_document(*project, file)) {
                io.err << "tessera-cli table: " << file.string() << ": this is the project's own document "
                       << own->filename().string()
                       << ", not written over; give the CSV file last (usage: tessera-cli table " << usage()
                       << ")\n";
                return kBadInput;
            }
            try {
                write_file_atomic(file, export_table_csv(table, english));
            } catch (const IoError& e) {
                io.err << "tessera-cli table: " << e.what() << '\n';
                return kIoFailure;
            }
            io.out << file.string() << ": " << table.rows_in_use() << " rows\n";
            return kOk;
        }

        const FileText read = read_csv_file(file.string());
        if (read.error) {
            io.err << "tessera-cli table: " << file.string() << ": " << read.error->text(english) << '\n';
            // A file too large to take is bad input; one that cannot be read an I/O failure.
            return read.error->entries().front() == 1345 ? kBadInput : kIoFailure;
        }
        const TableImport import = import_table_csv(table, read.text, english);
        if (!import.ok()) {
            io.err << "tessera-cli table: " << file.string() << ": " << import.error->text(english)
                   << "\nNothing was imported.\n";
            return kBadInput;
        }
        apply_import(table, import);
        if (const CheckResult failure = editor->Controllo_dati()) {
            io.err << section_file_name(section->file) << ": " << failure->text(english)
                   << "\nThe document was not written.\n";
            return kCheckFailed;
        }
        try {
            editor->save();
        } catch (const IoError& e) {
            io.err << "tessera-cli table: " << e.what() << '\n';
            return kIoFailure;
        }
        io.out << editor->file().string() << ": " << import.imported << " rows imported\n";
        return kOk;
    }
};

const Registrar<TableCommand> reg;

} // namespace

} // namespace tessera::cli
