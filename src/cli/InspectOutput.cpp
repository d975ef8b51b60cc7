/*
 * Holds what the inspect and diff commands have in common. take_model_option prepares their
 * arguments, check_bank_beside completes an inspection with a look at the other bank, and the
 * writers turn the result into text, JSON and problem lines. The inspection is the shared state:
 * check_bank_beside has to run before the writers and inspection_exit_code, which only read it.
 */
#include "cli/InspectOutput.h"

#include <charconv>
#include <filesystem>
#include <ostream>

#include "cli/Command.h"
#include "cli/Json.h"
#include "shell/ModelCatalogue.h"

namespace tessera::cli {

using inspect::Inspection;
using inspect::Problem;

// Removes each "--model N" pair and keeps the last number: "--model 5 a --model 10" leaves "a" and
// sets model to 10. Without the option, model stays as the caller set it. On false, error holds
// the reason without the command's name, and earlier pairs may already be gone from args.
bool take_model_option(std::vector<std::string>& args, std::optional<int>& model, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--model")
            continue;
        if (i + 1 >= args.size()) {
            error = "--model needs a model number (see 'tessera-cli models')";
            return false;
        }
        const std::string& text = args[i + 1];
        int value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The end test refuses "10x", which from_chars alone would read as 10; a number too large
        // for int fails through ec. Whether such a model exists is not asked here.
        if (ec != std::errc{} || end != text.data() + text.size()) {
            error = "--model needs a model number, not \"" + text + "\"";
            return false;
        }
        model = value;
        // Ends the life of what text refers to, so the number has to be parsed before this.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        // The next argument has moved to place i, so the index steps back before the loop's ++i.
        // At 0 the unsigned index wraps to its largest value and ++i brings it back to 0.
        --i;
    }
    return true;
}

namespace {

// These words are part of the JSON output, so programs that read it depend on them. They do not
// all follow the enumerators: ModelGuessed is written as "modelChosen".
const char* kind_name(Problem::Kind kind)
{
    switch (kind) {
    case Problem::Kind::UnknownModel: return "unknownModel";
    case Problem::Kind::WrongLength: return "wrongLength";
    case Problem::Kind::BadChecksum: return "badChecksum";
    case Problem::Kind::NonZero: return "nonZero";
    case Problem::Kind::Inconsistent: return "inconsistent";
    case Problem::Kind::ModelGuessed: return "modelChosen";
    }
    return "";
}

// Values are written as JSON strings even when they look like numbers; only the offset is a JSON
// number.
void write_fields_json(std::ostream& out, const std::vector<inspect::Field>& fields)
{
    out << '[';
    for (std::size_t i = 0; i < fields.size(); ++i) {
        out << (i ? "," : "") << "{\"name\":";
        write_json_string(out, fields[i].name);
        out << ",\"value\":";
        write_json_string(out, fields[i].value);
        out << ",\"offset\":" << fields[i].offset << '}';
    }
    out << ']';
}

// Builds a line such as "model 10 (CODE DESCRIPTION), bank 2, told by the image". An unknown model
// shows its number alone, and bank 0 leaves the bank part out.
std::string model_line(const Inspection& in)
{
    std::string text = "model " + std::to_string(in.model);
    if (is_known_model(in.model))
        text += " (" + std::string(model_code(in.model)) + ' ' + std::string(model_description(in.model)) + ")";
    if (in.bank)
        text += ", bank " + std::to_string(in.bank);
    text += in.model_from_image ? ", told by the image" : ", as asked";
    return text;
}

}  // namespace

// Finds the partner by file name, decodes it and lets check_bank_partner compare the two. A file
// without a partner name, or a partner that is absent or cannot be read, ends the check silently,
// so a single bank can be inspected alone.
void check_bank_beside(inspect::Inspection& in, const std::string& file, int model)
{
    const std::optional<std::filesystem::path> partner = inspect::partner_bank(file);
    std::error_code ec;
    if (!partner || !std::filesystem::is_regular_file(*partner, ec))
        return;
    const inspect::BankFile other = inspect::read_bank_file(*partner);
    if (!other.error.empty())
        return;
    // The partner is decoded with the model the caller passes, and only its file name, without the
    // folder, goes along.
    inspect::check_bank_partner(in, inspect::inspect_image(other.bytes, model), partner->filename().string());
}

void write_inspection_text(std::ostream& out, const std::string& file, const Inspection& in)
{
    out << file << ": " << in.length << " bytes, " << model_line(in) << '\n';
    for (const inspect::Structure& s : in.structures) {
        out << '\n' << s.name << " (offset " << s.offset << ", " << s.size << " bytes)";
        if (!s.records.empty())
            out << ": " << s.records_in_use() << " records in use, " << s.records_empty() << " empty";
        out << '\n';
        for (const inspect::Field& f : s.fields)
            out << "  " << f.name << ": " << f.value << '\n';
        for (const inspect::Record& r : s.records) {
            if (r.empty)
                continue;
            // A record with a single field takes one line, with the record's name in front of the
            // value; the field's name and the offset are dropped.
            if (r.fields.size() == 1) {
                out << "  " << r.name << ": " << r.fields.front().value << '\n';
                continue;
            }
            out << "  " << r.name << " (offset " << r.offset << ")\n";
            for (const inspect::Field& f : r.fields)
                out << "    " << f.name << ": " << f.value << '\n';
        }
    }
}

// Writes one object without a line break after it, so it can also stand as a value inside another
// object. The problems are listed even when with_structures is false.
void write_inspection_json(std::ostream& out, const std::string& file, const Inspection& in, bool with_structures)
{
    out << "{\"file\":";
    write_json_string(out, file);
    out << ",\"model\":" << in.model << ",\"modelFromImage\":" << (in.model_from_image ? "true" : "false")
        << ",\"bank\":" << in.bank << ",\"length\":" << in.length << ",\"expectedLength\":" << in.expected_length;
    if (with_structures) {
        out << ",\"structures\":[";
        for (std::size_t i = 0; i < in.structures.size(); ++i) {
            const inspect::Structure& s = in.structures[i];
            out << (i ? "," : "") << "{\"name\":";
            write_json_string(out, s.name);
            out << ",\"offset\":" << s.offset << ",\"size\":" << s.size << ",\"fields\":";
            write_fields_json(out, s.fields);
            out << ",\"recordsInUse\":" << s.records_in_use() << ",\"recordsEmpty\":" << s.records_empty()
                << ",\"records\":[";
            // The index cannot decide on the comma here, because empty records are skipped: with
            // record 0 empty and record 1 in use, an index test would write "[,{".
            bool first = true;
            for (const inspect::Record& r : s.records) {
                if (r.empty)
                    continue;
                out << (first ? "" : ",") << "{\"name\":";
                first = false;
                write_json_string(out, r.name);
                out << ",\"offset\":" << r.offset << ",\"fields\":";
                write_fields_json(out, r.fields);
                out << '}';
            }
            out << "]}";
        }
        out << ']';
    }
    out << ",\"problems\":[";
    for (std::size_t i = 0; i < in.problems.size(); ++i) {
        const Problem& p = in.problems[i];
        // The kind needs no escaping, as kind_name returns plain fixed words; the other texts go
        // through write_json_string.
        out << (i ? "," : "") << "{\"kind\":\"" << kind_name(p.kind) << "\",\"structure\":";
        write_json_string(out, p.structure);
        out << ",\"offset\":" << p.offset << ",\"text\":";
        write_json_string(out, p.text);
        out << '}';
    }
    out << "]}";
}

void write_problems(std::ostream& err, const std::string& command, const std::string& file, const Inspection& in)
{
    for (const Problem& p : in.problems) {
        // A model that was chosen rather than told by the image is a note, in line with
        // inspection_exit_code, which does not count it as a failure.
        if (p.kind == Problem::Kind::ModelGuessed)
            err << "note: " << file << ": " << p.text << '\n';
        else
            err << "tessera-cli " << command << ": " << file << ": " << p.text << '\n';
    }
}

int inspection_exit_code(const Inspection& in)
{
    // Asked before the loop so that these two win wherever they stand in the list: a bad checksum
    // followed by a wrong length gives 2, not 1. A list with nothing but ModelGuessed gives 0.
    if (in.has(Problem::Kind::UnknownModel) || in.has(Problem::Kind::WrongLength))
        return kBadInput;
    for (const Problem& p : in.problems)
        if (p.kind != Problem::Kind::ModelGuessed)
            return kCheckFailed;
    return kOk;
}

}  // namespace tessera::cli
