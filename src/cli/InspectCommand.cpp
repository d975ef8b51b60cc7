#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/InspectOutput.h"
#include "inspect/ImageInspector.h"

namespace tessera::cli {

namespace {

// Reads a bank file back: what each structure of the image holds, and what
// in it does not fit the model's layout.
class InspectCommand final : public Command {
public:
    std::string_view name() const override { return "inspect"; }
    std::string_view usage() const override { return "BANK [--json]"; }
    std::string_view summary() const override
    {
        return "reads a bank file back: every structure of the image";
    }
    std::string_view help() const override
    {
        return "Decodes the bank file BANK (bank.bin, or bank1.bin / bank2.bin of the M-Bus models):\n"
               "the general block's fields (or the M-Bus header's) with the checksum verified, and\n"
               "every table's records in use with their fields; empty records are counted, not\n"
               "listed. The model is told by the image where its layout says it (its length and\n"
               "the table addresses of its general block); otherwise, or to choose among the models\n"
               "an image fits, --model N (default: the built-in model type) names it.\n"
               "Problems go to standard error: a checksum that does not match, bytes where the\n"
               "layout has zeros, counts that contradict the tables, a wrong length, an unknown model,\n"
               "and for bank1.bin or bank2.bin, the other bank beside it when the two were not\n"
               "written by one compile.\n\n"
               "--model N  the model to read the image as where the image does not tell it (before\n"
               "           or after the command name)\n"
               "--json     one object: {\"file\", \"model\", \"modelFromImage\", \"bank\", \"length\",\n"
               "           \"expectedLength\", \"structures\": [{\"name\", \"offset\", \"size\", "
               "\"fields\",\n"
               "           \"recordsInUse\", \"recordsEmpty\", \"records\"}], \"problems\": [{\"kind\",\n"
               "           \"structure\", \"offset\", \"text\"}]}\n\n"
               "Exit codes: 1 the image fails a check (checksum, zero bytes, counts), 2 the file's\n"
               "length or the model does not fit any image, or bad arguments, 3 BANK cannot be read.\n\n"
               "Example:\n  tessera-cli inspect \"PROJECTS/Plant A/bin/bank.bin\"\n"
               "  tessera-cli inspect --model 10 bank2.bin --json\n";
    }

    int run(const std::vector<std::string>& arguments, const Context& context, Io& io) override
    {
        std::vector<std::string> args = arguments;
        std::optional<int> model;
        std::string error;
        if (!take_model_option(args, model, error)) {
            io.err << "tessera-cli inspect: " << error << '\n';
            return kBadInput;
        }
        bool json = false;
        std::vector<std::string> plain;
        if (!take_flags(args, {{"--json", &json}}, plain) || plain.size() != 1) {
            io.err << "usage: tessera-cli [--model N] inspect " << usage() << '\n';
            return kBadInput;
        }
        const std::string& bank = plain[0];
        const inspect::BankFile file = inspect::read_bank_file(bank);
        if (!file.error.empty()) {
            io.err << "tessera-cli inspect: " << file.error << '\n';
            return file.too_large ? kBadInput : kIoFailure;
        }
        inspect::Inspection in = inspect::inspect_image(file.bytes, model.value_or(context.model));
        check_bank_beside(in, bank, model.value_or(context.model));
        if (json) {
            write_inspection_json(io.out, bank, in, true);
            io.out << '\n';
        } else {
            write_inspection_text(io.out, bank, in);
        }
        write_problems(io.err, "inspect", bank, in);
        return inspection_exit_code(in);
    }
};

const Registrar<InspectCommand> reg;

} // namespace

} // namespace tessera::cli
