#include <optional>
#include <ostream>

#include "cli/Command.h"
#include "cli/SectionChecks.h"
#include "editors/KnxGroupImport.h"
#include "knx/GroupAddressSource.h"
#include "knx/Secret.h"
#include "lang/LangStrings.h"
#include "shell/Errors.h"

namespace tessera::cli {

namespace {

// Group addresses of the KNX engineering tool's export into the KNX table.
class KnxImportCommand final : public Command {
public:
    std::string_view name() const override { return "knx-import"; }
    std::string_view usage() const override
    {
        return "PROJECT FILE.knxproj|FILE.csv [--password-file FILE] [--preview]";
    }
    std::string_view summary() const override
    {
        return "adds the group addresses of a KNX project file or group-address CSV export to the KNX table";
    }
    std::string_view help() const override
    {
        return "Reads the group addresses of the KNX engineering tool and adds one row per\n"
               "address after the rows in use of KNX_SetAccess.xml: destination the address,\n"
               "mnemonic its name, length and format proposed from the datapoint type (DPT-9 or\n"
               "DPST-9-1), positions one after another from the first free byte of the data\n"
               "array. Lists each row added (\"add ...\") and each line or group skipped with its\n"
               "reason (\"skip ...\"). The document is written only when the table then passes\n"
               "its check; nothing is written when the file cannot be taken.\n\n"
               "The file is told by its content, whatever its name:\n"
               "  a project file (.knxproj) of ETS 4, 5 or 6: the group addresses of its 0.xml in\n"
               "    the project's address style (three levels 1/2/3, two levels 1/515, free 2563);\n"
               "    group ranges are skipped and listed. Entries are read into memory only, at\n"
               "    most 64 MiB each. A project protected by a password needs --password-file.\n"
               "  a group-address CSV export, one line per address (\"Group name\", Address, ...)\n"
               "    or three levels (Main, Middle, Sub, Address, ...), comma or semicolon, with or\n"
               "    without its header row; main and middle group lines (1/-/-, 1/2/-) are skipped.\n\n"
               "PROJECT               a project name in the PROJECTS folder, or the path of a project folder\n"
               "--password-file FILE  the project's password: the first line of FILE (never give it on\n"
               "                      the command line); it is not printed, kept or written anywhere\n"
               "--preview             list what would be added and skipped; write nothing\n\n"
               "Exit codes: 1 the table fails its check, 2 bad arguments, a document or FILE that\n"
               "cannot be taken (a damaged archive, a missing or wrong password), 3 a file cannot\n"
               "be read or written.\n\n"
               "Example:\n  tessera-cli knx-import \"Plant A\" group-addresses.csv --preview\n"
               "  tessera-cli knx-import \"Plant A\" plant.knxproj --password-file ~/.plant-password\n";
    }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        bool preview = false;
        std::optional<std::string> password_file;
        std::vector<std::string> plain;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (arg == "--preview")
                preview = true;
            else if (arg == "--password-file" && i + 1 < args.size() && !password_file && !args[i + 1].empty())
                password_file = args[++i];
            else if (arg.starts_with("--") || arg.empty())
                return usage_error(*this, io.err);
            else
                plain.push_back(arg);
        }
        if (plain.size() != 2)
            return usage_error(*this, io.err);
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
        std::optional<Secret> password;
        if (password_file) {
            SecretFile secret = read_secret_file(*password_file);
            if (!secret.secret) {
                io.err << "tessera-cli knx-import: " << *password_file << ": " << secret.error << '\n';
                return secret.io_failure ? kIoFailure : kBadInput;
            }
            password = std::move(secret.secret);
        }
        GroupSourceRead read = read_group_source(plain[1], password ? &*password : nullptr);
        password.reset();  // wiped here: nothing below needs it
        if (read.io_failure || read.too_large) {
            io.err << "tessera-cli knx-import: " << plain[1] << ": " << read.file.error->text(english) << '\n';
            return read.too_large ? kBadInput : kIoFailure;
        }
        if (read.file.error) {
            io.err << "tessera-cli knx-import: " << plain[1] << ": " << read.file.error->text(english)
                   << (read.needs_password && !password_file ? " Give it with --password-file FILE." : "")
                   << "\nNothing was imported.\n";
            return kBadInput;
        }
        const GroupImportPlan plan = plan_group_import(editor, std::move(read.file));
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
};

const Registrar<KnxImportCommand> reg;

}  // namespace

}  // namespace tessera::cli
