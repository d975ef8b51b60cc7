#include <cstdint>
#include <ctime>
#include <fstream>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "mbus/HexText.h"
#include "mbus/LongFrame.h"
#include "mbus/RecordDecoder.h"

namespace tessera::cli {

namespace {

using namespace tessera::mbus;

void write_json_string(std::ostream& out, std::string_view text)
{
    constexpr char hex[] = "0123456789abcdef";
    out << '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\b':
            out << "\\b";
            break;
        case '\f':
            out << "\\f";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\t':
            out << "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
                out << "\\u00" << hex[c >> 4] << hex[c & 0x0F];
            else
                out << ch; // the decoder's texts are UTF-8
        }
    }
    out << '"';
}

std::string dollar_hex(std::uint8_t byte)
{
    constexpr char hex[] = "0123456789ABCDEF";
    return {'$', hex[byte >> 4], hex[byte & 0x0F]};
}

void write_json(std::ostream& out, const LongFrameHeader& h, DecodeResult result,
                const std::vector<TVariable_MBus>& records)
{
    out << "{\"header\":{\"address\":" << unsigned{h.address} << ",\"id\":";
    write_json_string(out, h.Secondary_Addresss);
    out << ",\"manufacturer\":";
    write_json_string(out, h.manufacturer_letters);
    out << ",\"manufacturerCode\":" << h.manufacturer << ",\"version\":" << unsigned{h.version}
        << ",\"medium\":" << unsigned{h.medium} << ",\"status\":" << unsigned{h.status}
        << "},\"complete\":" << (result == DecodeResult::Complete ? "true" : "false") << ",\"records\":[";
    bool first = true;
    for (const TVariable_MBus& r : records) {
        if (!first)
            out << ',';
        first = false;
        out << "{\"dif\":";
        write_json_string(out, r.DIF);
        out << ",\"dife\":";
        write_json_string(out, r.DIFE);
        out << ",\"vif\":";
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
        out << ",\"data\":";
        write_json_string(out, r.totdati);
        out << '}';
    }
    out << "]}\n";
}

// The same texts as the scan window's result tree: the slave line, then per
// record its summary line and twelve detail lines.
void write_listing(std::ostream& out, const LongFrameHeader& h, DecodeResult result,
                   const std::vector<TVariable_MBus>& records)
{
    out << "Primary Address = " << unsigned{h.address} << " - Secondary Address = " << h.Secondary_Addresss
        << " - Manufacturer = " << h.manufacturer_letters << '(' << h.manufacturer
        << ") - Version = " << unsigned{h.version} << " - Type = " << unsigned{h.medium} << '\n';
    for (const TVariable_MBus& r : records) {
        out << "  Value = " << r.ValueStr << " - Type = " << r.Desc_Type_Data << " (U" << r.device << 'S'
            << r.storage_number << 'T' << r.tarif << ")\n";
        out << "    Storage Number = " << r.storage_number << '\n'
            << "    Tariff = " << r.tarif << '\n'
            << "    Unit = " << r.device << '\n'
            << "    Data Field = " << r.DataFieldStr << '\n'
            << "    Function Field = " << r.FunctionFieldStr << '\n'
            << "    Type = " << r.Desc_Type_Data << '\n'
            << "    Value = " << r.ValueStr << '\n'
            << "    DIF = " << r.DIF << '\n'
            << "    VIF = " << dollar_hex(r.VIF) << '\n'
            << "    DIFE = " << r.DIFE << '\n'
            << "    VIFE = " << r.VIFE << '\n'
            << "    DATA = $" << r.totdati << '\n';
    }
    if (result == DecodeResult::MoreFollows)
        out << "More records follow in the next telegram.\n";
}

class MbusDecodeCommand final : public Command {
public:
    std::string_view name() const override { return "mbus-decode"; }
    std::string_view usage() const override { return "[--json] [FILE|-]"; }

    int run(const std::vector<std::string>& args, const Context&, Io& io) override
    {
        bool json = false;
        std::optional<std::string> source;
        for (const std::string& arg : args) {
            if (arg == "--json") {
                json = true;
            } else if (arg.size() > 1 && arg[0] == '-') {
                io.err << "tessera-cli mbus-decode: unknown option " << arg << '\n'
                       << "usage: tessera-cli mbus-decode " << usage() << '\n';
                return kBadInput;
            } else if (source) {
                io.err << "usage: tessera-cli mbus-decode " << usage() << '\n';
                return kBadInput;
            } else {
                source = arg;
            }
        }

        std::string text;
        if (!source || *source == "-") {
            text.assign(std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>());
        } else {
            std::ifstream file(*source, std::ios::binary);
            if (!file) {
                io.err << "tessera-cli mbus-decode: " << *source << ": cannot be read\n";
                return kIoFailure;
            }
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            if (file.bad()) {
                io.err << "tessera-cli mbus-decode: " << *source << ": read error\n";
                return kIoFailure;
            }
        }

        std::string error;
        const std::optional<std::vector<std::uint8_t>> frame = parse_hex_text(text, error);
        if (!frame) {
            io.err << "tessera-cli mbus-decode: " << error << '\n';
            return kBadInput;
        }
        if (frame->empty()) {
            io.err << "tessera-cli mbus-decode: no frame: the input holds no hexadecimal digits\n";
            return kBadInput;
        }
        if (const FrameFault fault = check_long_frame(*frame); fault != FrameFault::None) {
            io.err << "tessera-cli mbus-decode: frame rejected: " << frame_fault_text(fault) << '\n';
            return kBadInput;
        }

        const LongFrameHeader header = read_long_frame_header(*frame);
        const DecodeStamp stamp = decode_stamp(std::time(nullptr));
        const DecodeContext decode_context{stamp.date, stamp.time, "."};
        std::vector<TVariable_MBus> records;
        const DecodeResult result = decode_records(long_frame_records(*frame), records, decode_context);
        if (json)
            write_json(io.out, header, result, records);
        else
            write_listing(io.out, header, result, records);
        return kOk;
    }
};

const Registrar<MbusDecodeCommand> reg;

} // namespace

} // namespace tessera::cli
