#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "cli/Command.h"
#include "cli/SectionChecks.h"
#include "compiler/ImageBuilder.h"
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
    std::string_view usage() const override { return "PROJECT"; }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        if (args.size() != 1 || args[0].empty()) {
            io.err << "usage: tessera-cli compile PROJECT\n";
            return kBadInput;
        }
        if (!is_known_model(context.model)) {
            io.err << "tessera-cli compile: unknown model type " << context.model << '\n';
            return kBadInput;
        }
        const std::optional<fs::path> folder = project_folder(args[0], context);
        if (!folder) {
            io.err << "tessera-cli compile: " << args[0] << ": no such project folder\n";
            return kBadInput;
        }
        const Project project = Project::at(*folder);

        if (const int checked = run_section_checks(context.model, project, io, false); checked != kOk)
            return checked;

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
