#include "cli/MbusOutput.h"

#include <ostream>

#include "mbus/ScanTexts.h"

namespace tessera::cli {

namespace {

// The byte 0x1B becomes "$1B": the upper four bits pick the first digit, the lower four the
// second. Small values keep two digits, so 5 gives "$05".
std::string dollar_hex(std::uint8_t byte)
{
    constexpr char hex[] = "0123456789ABCDEF";
    return {'$', hex[byte >> 4], hex[byte & 0x0F]};
}

} // namespace

// The numeric fields are unsigned integers and not bytes, so the stream prints them as decimal
// numbers instead of characters.
void write_header_json(std::ostream& out, const JsonHeader& h)
{
    out << "{\"address\":" << h.address << ",\"id\":";
    write_json_string(out, h.id);
    out << ",\"manufacturer\":";
    write_json_string(out, h.manufacturer);
    out << ",\"manufacturerCode\":" << h.manufacturer_code << ",\"version\":" << h.version
        << ",\"medium\":" << h.medium << ",\"status\":" << h.status << '}';
}

void write_records_json(std::ostream& out, const std::vector<mbus::TVariable_MBus>& records)
{
    out << '[';
    bool first = true;
    for (const mbus::TVariable_MBus& r : records) {
        // The comma goes before each record except the first, so there is no trailing comma and an
        // empty list gives "[]".
        if (!first)
            out << ',';
        first = false;
        out << "{\"dif\":";
        write_json_string(out, r.DIF);
        out << ",\"dife\":";
        write_json_string(out, r.DIFE);
        out << ",\"vif\":";
        // The VIF is held as a byte, unlike its neighbours, which are already texts, so it is
        // formatted first.
        write_json_string(out, dollar_hex(r.VIF));
        out << ",\"vife\":";
        write_json_string(out, r.VIFE);
        out << ",\"dataField\":";
        write_json_string(out, r.DataFieldStr);
        out << ",\"function\":";
        write_json_string(out, r.FunctionFieldStr);
        out << ",\"storage\":" << r.storage_number << ",\"tariff\":" << r.tarif << ",\"subunit\":" << r.device
            << ",\"typeOfData\":" << r.type_data << ",\"vifeIndex\":" << r.Type_Data_Vife
            << ",\"description\":";
        write_json_string(out, r.Desc_Type_Data);
        out << ",\"value\":";
        write_json_string(out, r.ValueStr);
        // The number is written as the decoder gives it: a JSON number text.
        out << ",\"number\":";
        // NumberStr goes out without quotes or escaping, so it must already be valid JSON. The
        // test for empty matters: without it the key would have no value and the whole document
        // would not parse.
        if (r.value_kind == mbus::kValueNumber && !r.NumberStr.empty())
            out << r.NumberStr;
        else
            out << "null";
        out << ",\"unit\":";
        write_json_string(out, r.UnitStr);
        out << ",\"text\":";
        // Null means the record is not a text; a text record that is empty gives "" instead.
        if (r.value_kind == mbus::kValueText)
            write_json_string(out, r.TextStr);
        else
            out << "null";
        out << ",\"data\":";
        write_json_string(out, r.totdati);
        out << '}';
    }
    out << ']';
}

void write_records_listing(std::ostream& out, const std::string& slave_line,
                           const std::vector<mbus::TVariable_MBus>& records)
{
    out << slave_line << '\n';
    for (const mbus::TVariable_MBus& r : records) {
        out << "  " << mbus::record_line(r) << '\n';
        for (const std::string& detail : mbus::record_details(r))
            out << "    " << detail << '\n';
    }
}

mbus::TSaveConfXML scan_save_target(const Project& project, bool append)
{
    mbus::TSaveConfXML p;
    p.File_Name = project.file(SectionFile::MBus);
    p.Append = append && std::filesystem::exists(p.File_Name);
    return p;
}

// The result is false for Failed alone. A scan with nothing to save counts as success, but it gets
// a line saying the file was left alone.
bool report_scan_save(std::ostream& err, std::string_view command, const mbus::SaveResult& saved,
                      const std::filesystem::path& file, std::size_t meters, bool appended,
                      std::string_view nothing_heard)
{
    switch (saved.outcome) {
    case mbus::SaveOutcome::Failed:
        err << "tessera-cli " << command << ": " << saved.error << '\n';
        return false;
    case mbus::SaveOutcome::Written:
        err << file.string() << ": " << meters << " meter(s) " << (appended ? "appended" : "saved") << '\n';
        return true;
    // The one case that leaves the switch; the message after it is meant for this outcome.
    case mbus::SaveOutcome::NothingToSave:
        break;
    }
    err << nothing_heard << ": " << file.string() << " left as it was\n";
    return true;
}

} // namespace tessera::cli
