#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "cli/Command.h"
#include "cli/ProjectModelCheck.h"
#include "cli/SectionChecks.h"
#include "compiler/ImageBuilder.h"
#include "lang/Message.h"
#include "shell/Errors.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera::cli {

namespace {

namespace fs = std::filesystem;

// Checks every section of the model as its editor would on OK, then compiles
// the project and writes its bank file(s). Documents written by the editors
// always pass their checks; hand-written ones are held to the same rules, so a
// failing check stops the compile before anything is written.
class CompileCommand final : public Command {
public:
    std::string_view name() const override { return "compile"; }
    std::string_view usage() const override { return "[--no-check] PROJECT"; }
    std::string_view summary() const override
    {
        return "checks the project, compiles it and writes the bank file(s)";
    }
    std::string_view help() const override
    {
        return "Runs every section check (as the check command), then compiles the project into\n"
               "the converter's configuration image and writes it to PROJECT/bin/bank.bin (the\n"
               "M-Bus models 10 and 1010: bank1.bin and bank2.bin). Prints each bank file's path\n"
               "and length, then the image length. A failure writes no bank file. Each node of\n"
               "M_Bus.xml that the image leaves out is named on standard error with the reason.\n\n"
               "PROJECT     a project name in the PROJECTS folder, or the path of a project folder\n"
               "--no-check  compile exactly as the window's Update Device does, without the\n"
               "            editors' checks (for documents written by other tools)\n\n"
               "Exit codes: 1 a check failed, 2 a document cannot be parsed, PROJECT is not a\n"
               "project or its documents are of another model (--model N chooses it), 3 a document\n"
               "cannot be read or the bank file cannot be written.\n\n"
               "Example:\n  tessera-cli compile \"Plant A\"\n  tessera-cli --model 10 compile ~/plants/meters\n";
    }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        bool no_check = false;
        std::vector<std::string> plain;
        if (!take_flags(args, {{"--no-check", &no_check}}, plain) || plain.size() != 1)
            return usage_error(*this, io.err);
        const std::string& project_arg = plain[0];
        const bool check = !no_check;
        int exit = kOk;
        const std::optional<Project> opened = open_project(project_arg, context, io, name(), exit);
        if (!opened)
            return exit;
        const Project& project = *opened;
        if (!project_fits_model(project, project_arg, context, io, name()))
            return kBadInput;

        if (check) {
            if (const int checked = run_section_checks(context.model, project, io, {}); checked != kOk)
                return checked;
        }

        const compiler::CompileResult result = compiler::compile_project(context.model, project);
        using Status = compiler::CompileResult::Status;
        switch (result.status) {
        case Status::Ok:
            for (const fs::path& bank : result.bank_files) {
                std::error_code ec;
                const auto size = fs::file_size(bank, ec);
                io.out << bank.string() << ' ' << (ec ? 0 : size) << '\n';
            }
            io.out << "ImageLength " << result.ImageLength << '\n';
            if (compiler::image_kind(context.model) == compiler::ImageKind::TwoBanks)
                io.out << "ImageLength2 " << result.ImageLength2 << '\n';
            if (!result.warnings.empty()) {
                const LangStrings english;
                for (const Message& warning : result.warnings)
                    io.err << "warning: " << warning.text(english) << '\n';
            }
            for (const std::string& table : compiler::tables_left_empty(context.model))
                io.err << "note: the " << table << " of model " << context.model
                       << " is not compiled by this build and is left empty\n";
            return kOk;
        case Status::NoImage:
            io.out << "model " << context.model << " compiles no image; no bank file written\n";
            return kOk;
        case Status::NoProject:
        case Status::Unsupported:
            io.err << "tessera-cli compile: " << result.reason << '\n';
            return kBadInput;
        case Status::ParseFailed:
            io.err << result.error_text() << '\n';
            return kBadInput;
        case Status::WriteFailed:
            io.err << result.error_text() << '\n';
            return kIoFailure;
        }
        return kIoFailure;
    }

};

const Registrar<CompileCommand> reg;

}  // namespace

}  // namespace tessera::cli
