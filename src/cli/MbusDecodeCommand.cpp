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
#include "cli/MbusOutput.h"
#include "mbus/HexText.h"
#include "mbus/LongFrame.h"
#include "mbus/RecordDecoder.h"
#include "mbus/ScanTexts.h"
#include "mbus/Slave.h"

namespace tessera::cli {

namespace {

using namespace tessera::mbus;

JsonHeader json_header(const LongFrameHeader& h)
{
    return {h.address, h.Secondary_Addresss, h.manufacturer_letters, h.manufacturer, h.version, h.medium, h.status};
}

void write_json(std::ostream& out, const LongFrameHeader& h, DecodeResult result,
                const std::vector<TVariable_MBus>& records)
{
    out << "{\"header\":";
    write_header_json(out, json_header(h));
    out << ",\"complete\":" << (result == DecodeResult::Complete ? "true" : "false") << ",\"records\":";
    write_records_json(out, records);
    out << "}\n";
}

// The same texts as the scan window's result tree.
void write_listing(std::ostream& out, const LongFrameHeader& h, DecodeResult result,
                   const std::vector<TVariable_MBus>& records)
{
    TSlave_MBus slave;
    slave.Primary_Addresss = h.address;
    slave.Secondary_Addresss = h.Secondary_Addresss;
    slave.descManufacture = h.manufacturer_letters;
    slave.Manufacture = h.manufacturer;
    slave.Version = h.version;
    slave.Medium = h.medium;
    write_records_listing(out, slave_line(slave), records);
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
