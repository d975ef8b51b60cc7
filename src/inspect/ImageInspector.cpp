#include "inspect/ImageInspector.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>

#include "compiler/ImageLayout.h"
#include "inspect/InspectText.h"

namespace tessera::inspect {

using namespace tessera::compiler;
using namespace detail;

std::size_t Structure::records_in_use() const
{
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [](const Record& r) { return !r.empty; }));
}

std::string record_key(const Record& record)
{
    // In order of preference: a record holding several of these is known by the first.
    static constexpr std::string_view kKeys[] = {"destination", "COB-ID", "slave ID",
                                                 "identification number", "index"};
    const auto value_of = [&](std::string_view name) -> const std::string* {
        for (const Field& field : record.fields)
            if (field.name == name)
                return &field.value;
        return nullptr;
    };
    for (const std::string_view key : kKeys) {
        if (const std::string* value = value_of(key)) {
            std::string text = std::string(key) + " " + *value;
            // An object of the dictionary is its index and its sub-index together.
            if (const std::string* sub_index = key == "index" ? value_of("sub-index") : nullptr)
                text += ", sub-index " + *sub_index;
            return text;
        }
    }
    return {};
}

bool Inspection::has(Problem::Kind kind) const
{
    return std::any_of(problems.begin(), problems.end(), [&](const Problem& p) { return p.kind == kind; });
}

namespace {

constexpr std::array<ModelType, 12> kImageFamilies = {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15};

std::size_t part_offset(ModelType model, ImagePartKind kind)
{
    for (const ImagePart& part : image_parts(model))
        if (part.kind == kind)
            return part.offset;
    return 0;
}

// The base models whose image the bytes fit. `layout`: by the length and the
// table addresses the general block always carries; `likely`: narrowed
// further by fields only some of them fill (which a model may leave at its
// initial value, so they only choose where the asked model does not fit).
struct Families {
    std::vector<ModelType> layout;
    std::vector<ModelType> likely;
};

Families families_of(const Bytes& b)
{
    std::vector<ModelType> fits;
    for (const ModelType m : kImageFamilies)
        if (image_parts_length(m) == b.size())
            fits.push_back(m);
    if (fits.size() <= 1)
        return {fits, fits};
    const std::size_t g = part_offset(fits.front(), ImagePartKind::GeneralBlock);
    std::vector<ModelType> likely;
    if (b.size() == image_parts_length(5)) {
        if (b.u32(g + gb::kCanTableAddr) == addr::kCanTable) {
            fits = {5};
        } else if (b.u32(g + gb::kModbusTableAddr) == addr::kModbusTable) {
            fits = {1, 3};
            // Every TCP request carries its slave's port; a serial one never does.
            const std::uint32_t count = std::min<std::uint32_t>(b.u32(g + gb::kModbusCount), kModbusRecords);
            for (std::size_t i = 0; i < count && likely.empty(); ++i)
                if (b.u16(i * kModbusRecordSize + modbus::kPort) != 0)
                    likely = {3};
            if (count > 0 && likely.empty())
                likely = {1};
        }
    } else if (b.size() == image_parts_length(2)) {
        if (b.u32(g + gb::kDmxValuesAddr) == addr::kDmxValues) {
            fits = {12, 13, 15};
            if (b.u16(g + gb::kTcpPort) == 44818)
                likely = {13};
            else if (b.u32(g + gb::kInputBytes) != 0 || b.u32(g + gb::kOutputBytes) != 0)
                likely = {12};
            else
                likely = {12, 15};
        } else {
            fits = {2, 4};
            if (b.u32(g + gb::kSerialBitRate) != 0)
                likely = {2};
            else if (b.u16(g + gb::kTcpPort) != 10001)
                likely = {4};
        }
    }
    if (likely.empty())
        likely = fits;
    return {fits, likely};
}

bool looks_like_bank2(const Bytes& b)
{
    return b.holds(0, b2::kHeadSize) && b.u8(b2::kMarker) == b2::kMarkerValue &&
           b.u32(b2::kWiredNodes) == b2::kHeadSize;
}

std::string model_list(const std::vector<ModelType>& models)
{
    std::string text;
    for (std::size_t i = 0; i < models.size(); ++i)
        text += (i == 0                   ? ""
                 : i + 1 == models.size() ? " or "
                                          : ", ") +
                dec(static_cast<std::uint64_t>(models[i]));
    return text;
}

void decode_parts(const Bytes& b, Inspection& out)
{
    const std::vector<ImagePart> parts = image_parts(out.model);
    std::size_t general = 0;
    std::size_t header = 0;
    for (const ImagePart& p : parts) {
        if (p.kind == ImagePartKind::GeneralBlock)
            general = p.offset;
        if (p.kind == ImagePartKind::MBusHeader)
            header = p.offset;
    }
    const bool has_general = std::any_of(
        parts.begin(), parts.end(), [](const ImagePart& p) { return p.kind == ImagePartKind::GeneralBlock; });
    const bool header_held = b.holds(header, kMBusHeaderSize);
    const bool general_held = has_general && b.holds(general, kGeneralBlockSize);
    // Counts live in the block behind the tables; a missing block counts 0.
    const auto count = [&](std::size_t field) { return general_held ? b.u32(general + field) : 0u; };

    std::vector<std::string> missing;
    for (const ImagePart& p : parts) {
        if (!b.holds(p.offset, p.size)) {
            missing.push_back(dec(p.offset) + " to " + dec(p.offset + p.size - 1));
            continue;
        }
        switch (p.kind) {
        case ImagePartKind::ModbusTable:
            read_modbus_table(b, p.offset, count(gb::kModbusCount), out.model, out);
            break;
        case ImagePartKind::CanTable:
            read_can_table(b, p.offset, count(gb::kCanFrameCount), out);
            break;
        case ImagePartKind::CanOpenTables: {
            std::array<std::uint32_t, 6> counts{};
            for (std::size_t t = 0; t < 6; ++t)
                counts[t] = count(gb::kCanOpenCounts + 4 * t);
            read_canopen_tables(b, p.offset, counts, out);
            break;
        }
        case ImagePartKind::KnxTables:
            if (base_model(out.model) == 10)
                read_knx_tables(b, p.offset, header_held ? b.u32(header + mh::kKnxReadCount) : 0,
                                header_held ? b.u32(header + mh::kKnxWriteCount) : 0, out);
            else
                read_knx_tables(b, p.offset, count(gb::kKnxReadCount), count(gb::kKnxWriteCount), out);
            break;
        case ImagePartKind::GeneralBlock:
            read_general_block(b, p.offset, out);
            break;
        case ImagePartKind::DmxValues:
            read_dmx_values(b, p.offset, out);
            break;
        case ImagePartKind::MBusHeader:
            read_mbus_header(b, p.offset, out);
            break;
        case ImagePartKind::WMBusTable:
            read_wmbus_table(b, p.offset, header_held ? b.u8(header + mh::kWirelessCount) : 0, out);
            break;
        }
    }
    if (!missing.empty()) {
        std::string text = "the file ends before bytes ";
        for (std::size_t i = 0; i < missing.size(); ++i)
            text += (i ? ", " : "") + missing[i];
        text += " of the image; those parts are not shown";
        out.problems.push_back({Problem::Kind::WrongLength, "", b.size(), text});
    }
}

} // namespace

std::optional<std::filesystem::path> partner_bank(const std::filesystem::path& bank)
{
    const std::string name = bank.filename().string();
    if (name == "bank1.bin")
        return bank.parent_path() / "bank2.bin";
    if (name == "bank2.bin")
        return bank.parent_path() / "bank1.bin";
    return std::nullopt;
}

namespace {

// The text of field `field` of the first structure that has one.
std::optional<std::string> field_value(const Inspection& in, std::string_view field)
{
    for (const Structure& s : in.structures)
        for (const Field& f : s.fields)
            if (f.name == field)
                return f.value;
    return std::nullopt;
}

std::optional<long long> field_number(const Inspection& in, std::string_view field)
{
    const std::optional<std::string> text = field_value(in, field);
    if (!text)
        return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

}  // namespace

void check_bank_partner(Inspection& in, const Inspection& partner, const std::string& partner_name)
{
    if (!((in.bank == 1 && partner.bank == 2) || (in.bank == 2 && partner.bank == 1)))
        return;
    const Inspection& bank1 = in.bank == 1 ? in : partner;
    const Inspection& bank2 = in.bank == 2 ? in : partner;
    std::vector<std::string> differences;
    const auto compare = [&](const std::optional<long long>& header, const std::optional<long long>& held,
                             const std::string& what) {
        if (header && held && *header != *held)
            differences.push_back("bank 1 has " + what + " " + std::to_string(*header) + ", bank 2 " +
                                  std::to_string(*held));
    };
    // Bank 2 without its parameter section (a project without settings)
    // carries nothing to compare.
    compare(field_number(bank1, "wireless meters"), field_number(bank2, "wireless nodes"), "wireless meters");
    static constexpr long long kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
    if (const std::optional<long long> index = field_number(bank2, "M-Bus bit rate index"); index && *index >= 0 && *index < 8)
        compare(field_number(bank1, "M-Bus bit rate"), kRates[*index], "the M-Bus bit rate");
    if (const std::optional<long long> parity = field_number(bank2, "M-Bus parity index"))
        compare(field_number(bank1, "M-Bus parity (0 none, 2 even, 3 odd)"), *parity + (*parity > 0 ? 1 : 0),
                "the M-Bus parity code");
    for (const std::string& difference : differences)
        in.problems.push_back({Problem::Kind::Inconsistent, "", 0,
                               partner_name + " beside it does not belong with this bank: " + difference});
}

BankFile read_bank_file(const std::filesystem::path& path)
{
    BankFile file;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        file.error = path.string() + ": cannot be read: it is a folder";
        return file;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        file.error = path.string() + ": cannot be read: " + (errno ? std::strerror(errno) : "open failed");
        return file;
    }
    file.bytes.resize(kLargestBankFile + 1);
    in.read(reinterpret_cast<char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    if (in.bad()) {
        file.bytes.clear();
        file.error = path.string() + ": read error";
        return file;
    }
    file.bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (file.bytes.size() > kLargestBankFile) {
        file.too_large = true;
        file.error =
            path.string() + ": the file is larger than any bank file (" + dec(kLargestBankFile) + " bytes)";
    }
    return file;
}

Inspection inspect_image(std::span<const std::uint8_t> bytes, ModelType model)
{
    Inspection out;
    const Bytes b(bytes);
    out.length = bytes.size();

    const Families families = families_of(b);
    const std::vector<ModelType>& fits = families.likely;
    const ModelType requested_base = base_model(model);
    if (!fits.empty()) {
        out.model_from_image = true;
        const auto& layout = families.layout;
        if (std::find(layout.begin(), layout.end(), requested_base) != layout.end() &&
            is_known_model(model)) {
            out.model = model;
            out.model_from_image = layout.size() == 1;
        } else {
            out.model = fits.front();
            std::string text =
                fits.size() == 1
                    ? "the image has the layout of model " + dec(static_cast<std::uint64_t>(fits.front()))
                    : "the image fits models " + model_list(fits) + "; read as model " +
                          dec(static_cast<std::uint64_t>(fits.front()));
            // The model asked for (or built in) is named, so that a --model
            // the image does not fit is not taken for one that was ignored.
            if (is_known_model(model))
                text += (fits.size() == 1 ? ", not of model " : ", not as model ") + std::to_string(model);
            if (fits.size() > 1)
                text += " (--model N with one of those chooses another)";
            out.problems.push_back({Problem::Kind::ModelGuessed, "", 0, std::move(text)});
        }
        out.bank = base_model(out.model) == 10 ? 1 : 0;
        out.expected_length = image_parts_length(out.model);
        decode_parts(b, out);
        return out;
    }

    // Bank 2 of the M-Bus models carries a head of its own.
    if (looks_like_bank2(b) ||
        (requested_base == 10 && is_known_model(model) && b.size() != image_parts_length(10))) {
        out.model = requested_base == 10 && is_known_model(model) ? model : 10;
        out.model_from_image = looks_like_bank2(b);
        out.bank = 2;
        read_bank2(b, out);
        return out;
    }

    if (!is_known_model(model) || image_parts_length(model) == 0) {
        out.model = model;
        out.problems.push_back(
            {Problem::Kind::UnknownModel, "", 0,
             "the file's length (" + dec(bytes.size()) + " bytes) fits no model's image, and " +
                 (!is_known_model(model) ? "model " + std::to_string(model) + " is not a known model"
                                         : "model " + std::to_string(model) + " has no image")});
        return out;
    }
    out.model = model;
    out.expected_length = image_parts_length(model);
    out.bank = base_model(model) == 10 ? 1 : 0;
    out.problems.push_back({Problem::Kind::WrongLength, "", 0,
                            "the file holds " + dec(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes") +
                                "; the image of model " + std::to_string(model) + " holds " +
                                dec(out.expected_length)});
    decode_parts(b, out);
    return out;
}

namespace {

constexpr std::string_view kMatches = "(matches)";

void diff_fields(const std::string& structure, const std::string& record, const std::vector<Field>& before,
                 const std::vector<Field>& after, std::vector<Change>& changes)
{
    const auto compare = [&](const Field& f, const Field& g) {
        if (f.value == g.value)
            return;
        if (f.name == "checksum" && f.value.ends_with(kMatches) && g.value.ends_with(kMatches))
            return; // follows from the fields that changed
        changes.push_back({structure, record, f.name, f.value, g.value});
    };
    // The same layout on both sides gives the same fields in the same order.
    const bool same_names = before.size() == after.size() &&
                            std::equal(before.begin(), before.end(), after.begin(),
                                       [](const Field& f, const Field& g) { return f.name == g.name; });
    if (same_names) {
        for (std::size_t i = 0; i < before.size(); ++i)
            compare(before[i], after[i]);
        return;
    }
    std::map<std::string_view, const Field*> after_names;
    for (const Field& f : after)
        after_names.emplace(f.name, &f);
    std::map<std::string_view, const Field*> before_names;
    for (const Field& f : before) {
        before_names.emplace(f.name, &f);
        const auto it = after_names.find(f.name);
        if (it == after_names.end())
            changes.push_back({structure, record, f.name, f.value, ""});
        else
            compare(f, *it->second);
    }
    for (const Field& f : after)
        if (!before_names.contains(f.name))
            changes.push_back({structure, record, f.name, "", f.value});
}

} // namespace

std::vector<Change> diff_inspections(const Inspection& before, const Inspection& after)
{
    std::vector<Change> changes;
    if (before.model != after.model)
        changes.push_back({"image", "", "model", std::to_string(before.model), std::to_string(after.model)});
    if (before.length != after.length)
        changes.push_back({"image", "", "length", dec(before.length), dec(after.length)});
    std::map<std::string, const Structure*> after_structures;
    for (const Structure& s : after.structures)
        after_structures.emplace(s.name, &s);
    for (const Structure& s : before.structures) {
        const auto it = after_structures.find(s.name);
        if (it == after_structures.end()) {
            changes.push_back({s.name, "", "structure", "present", ""});
            continue;
        }
        const Structure& t = *it->second;
        diff_fields(s.name, "", s.fields, t.fields, changes);
        // Records are paired by name; fixed tables have the same names in the same order.
        std::size_t paired = 0;
        while (paired < s.records.size() && paired < t.records.size() &&
               s.records[paired].name == t.records[paired].name) {
            const Record& r = s.records[paired];
            const Record& q = t.records[paired];
            // Two unused records hold the same bytes.
            if (!(r.empty && q.empty))
                diff_fields(s.name, r.name, s.fields_of(r), t.fields_of(q), changes);
            ++paired;
        }
        std::map<std::string, const Record*> after_records;
        for (std::size_t i = paired; i < t.records.size(); ++i)
            after_records.emplace(t.records[i].name, &t.records[i]);
        for (std::size_t i = paired; i < s.records.size(); ++i) {
            const Record& r = s.records[i];
            const auto rt = after_records.find(r.name);
            diff_fields(s.name, r.name, s.fields_of(r),
                        rt == after_records.end() ? std::vector<Field>{} : t.fields_of(*rt->second), changes);
            if (rt != after_records.end())
                after_records.erase(rt);
        }
        // Records only the newer image has (bank 2 grows with the network), in its order.
        for (std::size_t i = paired; i < t.records.size(); ++i)
            if (after_records.contains(t.records[i].name))
                diff_fields(s.name, t.records[i].name, {}, t.fields_of(t.records[i]), changes);
    }
    std::map<std::string, bool> before_names;
    for (const Structure& s : before.structures)
        before_names.emplace(s.name, true);
    for (const Structure& s : after.structures)
        if (!before_names.contains(s.name))
            changes.push_back({s.name, "", "structure", "", "present"});
    return changes;
}

} // namespace tessera::inspect
