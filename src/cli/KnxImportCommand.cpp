#include <optional>
#include <ostream>

#include "cli/Command.h"
#include "cli/SectionChecks.h"
#include "editors/Csv.h"
#include "editors/KnxGroupImport.h"
#include "lang/LangStrings.h"
#include "shell/Errors.h"

namespace tessera::cli {

namespace {

// Group addresses of the KNX engineering tool's export into the KNX table.
class KnxImportCommand final : public Command {
public:
    std::string_view name() const override { return "knx-import"; }
    std::string_view usage() const override { return "PROJECT FILE.csv [--preview]"; }
    std::string_view summary() const override
    {
        return "adds the group addresses of a KNX group-address CSV export to the KNX table";
    }
    std::string_view help() const override
    {
        return "Reads the group-address CSV export of the KNX engineering tool (one line per\n"
               "address, or three levels where the main and middle groups are skipped) and adds\n"
               "one row per address after the rows in use of KNX_SetAccess.xml: destination the\n"
               "address, mnemonic its name, length and format proposed from the datapoint type,\n"
               "positions one after another from the first free byte of the data array. Lists\n"
               "each row added (\"add ...\") and each line skipped with its reason (\"skip ...\").\n"
               "The document is written only when the table then passes its check.\n\n"
               "PROJECT    a project name in the PROJECTS folder, or the path of a project folder\n"
               "--preview  list what would be added and skipped; write nothing\n\n"
               "Exit codes: 1 the table fails its check, 2 bad arguments, a document or FILE.csv\n"
               "that cannot be taken, 3 a file cannot be read or written.\n\n"
               "Example:\n  tessera-cli knx-import \"Plant A\" group-addresses.csv --preview\n";
    }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        bool preview = false;
        std::vector<std::string> plain;
        for (const std::string& arg : args) {
            if (arg == "--preview")
                preview = true;
            else if (arg.starts_with("--") || arg.empty())
                return usage_error(io);
            else
                plain.push_back(arg);
        }
        if (plain.size() != 2)
            return usage_error(io);
        if (!knx_access_applies(context.model)) {
            io.err << "tessera-cli knx-import: model " << context.model << " has no KNX table\n";
            return kBadInput;
        }
        int exit = kOk;
        const std::optional<Project> project = open_project(plain[0], context, io, name(), exit);
        if (!project)
            return exit;
        RowClipboard clipboard;
        KNXAccess editor(context.model, clipboard);
        try {
            editor.show(*project);
        } catch (const ParseError& e) {
            io.err << e.what() << '\n';
            return kBadInput;
        }
        const LangStrings english;
        const FileText read = read_csv_file(plain[1]);
        if (read.error) {
            io.err << "tessera-cli knx-import: " << plain[1] << ": " << read.error->text(english) << '\n';
            return read.error->entries().front() == 1345 ? kBadInput : kIoFailure;
        }
        const GroupImportPlan plan = plan_group_import(editor, read.text);
        if (!plan.ok()) {
            io.err << "tessera-cli knx-import: " << plain[1] << ": " << plan.error->text(english)
                   << "\nNothing was imported.\n";
            return kBadInput;
        }
        io.out << group_import_listing(plan, english);
        io.out << plan.added.size() << " to add, " << plan.skipped.size() << " skipped\n";
        if (preview || plan.added.empty())
            return kOk;
        apply_group_import(editor.table(), plan);
        if (const CheckResult failure = editor.Controllo_dati()) {
            io.err << "KNX_SetAccess.xml: " << failure->text(english) << "\nThe document was not written.\n";
            return kCheckFailed;
        }
        try {
            editor.save();
        } catch (const IoError& e) {
            io.err << "tessera-cli knx-import: " << e.what() << '\n';
            return kIoFailure;
        }
        io.out << editor.file().string() << ": " << plan.added.size() << " rows added\n";
        return kOk;
    }

private:
    int usage_error(Io& io) const
    {
        io.err << "usage: tessera-cli knx-import " << usage() << '\n';
        return kBadInput;
    }
};

const Registrar<KnxImportCommand> reg;

}  // namespace

}  // namespace tessera::cli
