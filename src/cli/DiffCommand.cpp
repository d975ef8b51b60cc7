#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/InspectOutput.h"
#include "cli/Json.h"
#include "inspect/ImageInspector.h"

namespace tessera::cli {

namespace {

// Compares two bank files field by field: what an edit changed in the image.
class DiffCommand final : public Command {
public:
    std::string_view name() const override { return "diff"; }
    std::string_view usage() const override { return "OLD NEW [--json]"; }
    std::string_view summary() const override { return "compares two bank files field by field"; }
    std::string_view help() const override
    {
        return "Reads the bank files OLD and NEW back (as the inspect command does) and prints one\n"
               "line per field that differs: structure, record, field, old value -> new value,\n"
               "then how many fields differ. Records are paired by their place in the table; a\n"
               "record only one file holds (bank 2 grows with the network) shows with an empty side.\n"
               "A block's checksum is not listed when it matches in both files. Problems of either\n"
               "file go to standard error.\n\n"
               "--model N  the model to read the images as where an image does not tell it (before\n"
               "           or after the command name)\n"
               "--json     one object: {\"old\": {...}, \"new\": {...} (model, length and problems of\n"
               "           each file, as inspect --json without structures), \"changes\": [{\"structure\",\n"
               "           \"record\", \"field\", \"old\", \"new\"}]}\n\n"
               "Exit codes: 0 compared (whether or not fields differ), 1 a file fails a check of the\n"
               "image, 2 a file's length or the model does not fit any image, or bad arguments,\n"
               "3 a file cannot be read.\n\n"
               "Example:\n  tessera-cli diff bank-before.bin \"PROJECTS/Plant A/bin/bank.bin\"\n";
    }

    int run(const std::vector<std::string>& arguments, const Context& context, Io& io) override
    {
        std::vector<std::string> args = arguments;
        std::optional<int> model;
        std::string error;
        if (!take_model_option(args, model, error)) {
            io.err << "tessera-cli diff: " << error << '\n';
            return kBadInput;
        }
        bool json = false;
        std::vector<std::string> files;
        if (!take_flags(args, {{"--json", &json}}, files) || files.size() != 2) {
            io.err << "usage: tessera-cli [--model N] diff " << usage() << '\n';
            return kBadInput;
        }
        std::vector<inspect::Inspection> images;
        for (const std::string& path : files) {
            const inspect::BankFile file = inspect::read_bank_file(path);
            if (!file.error.empty()) {
                io.err << "tessera-cli diff: " << file.error << '\n';
                return file.too_large ? kBadInput : kIoFailure;
            }
            images.push_back(inspect::inspect_image(file.bytes, model.value_or(context.model)));
            check_bank_beside(images.back(), path, model.value_or(context.model));
        }
        const std::vector<inspect::Change> changes = inspect::diff_inspections(images[0], images[1]);
        if (json) {
            io.out << "{\"old\":";
            write_inspection_json(io.out, files[0], images[0], false);
            io.out << ",\"new\":";
            write_inspection_json(io.out, files[1], images[1], false);
            io.out << ",\"changes\":[";
            for (std::size_t i = 0; i < changes.size(); ++i) {
                const inspect::Change& c = changes[i];
                io.out << (i ? "," : "") << "{\"structure\":";
                write_json_string(io.out, c.structure);
                io.out << ",\"record\":";
                write_json_string(io.out, c.record);
                io.out << ",\"field\":";
                write_json_string(io.out, c.field);
                io.out << ",\"old\":";
                write_json_string(io.out, c.old_value);
                io.out << ",\"new\":";
                write_json_string(io.out, c.new_value);
                io.out << '}';
            }
            io.out << "]}\n";
        } else {
            for (const inspect::Change& c : changes) {
                io.out << c.structure;
                if (!c.record.empty())
                    io.out << ", " << c.record;
                io.out << ", " << c.field << ": " << (c.old_value.empty() ? "(none)" : c.old_value) << " -> "
                       << (c.new_value.empty() ? "(none)" : c.new_value) << '\n';
            }
            io.out << changes.size() << (changes.size() == 1 ? " field differs\n" : " fields differ\n");
        }
        write_problems(io.err, "diff", files[0], images[0]);
        write_problems(io.err, "diff", files[1], images[1]);
        const int a = inspection_exit_code(images[0]);
        const int b = inspection_exit_code(images[1]);
        return std::max(a, b);
    }
};

const Registrar<DiffCommand> reg;

} // namespace

} // namespace tessera::cli
