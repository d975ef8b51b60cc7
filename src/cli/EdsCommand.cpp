#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "cli/Command.h"
#include "cli/SectionChecks.h"
#include "descriptors/EdsWriter.h"
#include "shell/Errors.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera::cli {

namespace {

namespace fs = std::filesystem;

constexpr ModelType kCanOpenModel = 6;

// Writes the CANopen model's Electronic Data Sheet of a project, as the
// "EDS File" step does, and prints the path written.
class EdsCommand final : public Command {
public:
    std::string_view name() const override { return "eds"; }
    std::string_view usage() const override { return "PROJECT OUT.eds|-"; }
    std::string_view summary() const override
    {
        return "writes the CANopen model's EDS file for the CANopen engineering tools";
    }
    std::string_view help() const override
    {
        return "Writes the Electronic Data Sheet of the CANopen model (6) for PROJECT to OUT.eds,\n"
               "as the \"EDS File\" step does, from the SDO and PDO tables, and prints its path.\n"
               "An existing OUT.eds is replaced whole; nothing is written when a document cannot\n"
               "be read. OUT.eds \"-\" writes the data sheet to standard output instead.\n\n"
               "Exit codes: 2 a document cannot be parsed or PROJECT is not a project, 3 a\n"
               "document cannot be read or OUT.eds cannot be written.\n\n"
               "Example:\n  tessera-cli --model 6 eds \"Plant A\" plant-a.eds\n";
    }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        if (args.size() != 2 || args[0].empty() || args[1].empty())
            return usage_error(*this, io.err);
        if (base_model(context.model) != kCanOpenModel) {
            io.err << "tessera-cli eds: the EDS file belongs to the CANopen model; run it with --model "
                   << kCanOpenModel << '\n';
            return kBadInput;
        }
        int exit = kOk;
        const std::optional<Project> opened = open_project(args[0], context, io, name(), exit);
        if (!opened)
            return exit;
        const Project& project = *opened;
        if (args[1] == "-") {
            // As most tools take "-": the data sheet itself on standard output.
            try {
                const descriptors::EdsContent content = descriptors::read_eds_content(project);
                io.out << descriptors::eds_text(
                    descriptors::eds_lines(content, descriptors::local_date_time()));
            } catch (const ParseError& e) {
                io.err << e.what() << '\n';
                return kBadInput;
            }
            return kOk;
        }
        std::error_code ec;
        fs::path out = fs::absolute(args[1], ec);
        if (ec)
            out = args[1];
        try {
            descriptors::write_eds_file(project, out, descriptors::local_date_time());
        } catch (const ParseError& e) {
            io.err << e.what() << '\n';
            return kBadInput;
        } catch (const IoError& e) {
            io.err << "tessera-cli eds: the EDS file was not written: " << e.what() << '\n';
            return kIoFailure;
        }
        io.out << out.string() << '\n';
        return kOk;
    }
};

const Registrar<EdsCommand> reg;

} // namespace

} // namespace tessera::cli
