#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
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

// The initializer is positional, so its order must follow the fields of JsonHeader. The
// manufacturer's letters come before its numeric code there.
JsonHeader json_header(const LongFrameHeader& h)
{
    return {h.address, h.Secondary_Addresss, h.manufacturer_letters, h.manufacturer, h.version, h.medium,
            h.status};
}

// "complete" is false for every result other than Complete. "stoppedAt" is left out altogether
// when there is no offset, so a reader must test for the key and not for null.
void write_json(std::ostream& out, const LongFrameHeader& h, DecodeResult result,
                const std::vector<TVariable_MBus>& records, std::optional<std::size_t> stopped_at)
{
    out << "{\"header\":";
    write_header_json(out, json_header(h));
    out << ",\"complete\":" << (result == DecodeResult::Complete ? "true" : "false");
    if (stopped_at)
        out << ",\"stoppedAt\":" << *stopped_at;
    out << ",\"records\":";
    write_records_json(out, records);
    out << "}\n";
}

// The same texts as the scan window's result tree.
void write_listing(std::ostream& out, const LongFrameHeader& h, DecodeResult result,
                   const std::vector<TVariable_MBus>& records, std::optional<std::size_t> stopped_at)
{
    write_records_listing(out, slave_line(slave_from_header(h)), records);
    if (result == DecodeResult::MoreFollows)
        out << "More records follow in the next telegram.\n";
    if (stopped_at)
        out << "Decoding stopped at byte " << *stopped_at
            << " of the frame: the records from there on were not decoded.\n";
}

// One long frame is at most 261 bytes, 522 hexadecimal digits; blanks, line
// breaks and a comment or two fit many times over in this. Reading stops
// there, so that endless input (a device, a wrong file) cannot exhaust memory.
constexpr std::size_t kInputCap = 64 * 1024;

// TooLong is kept apart from Failed because the caller answers them differently: the first is bad
// input, the second an I/O failure.
enum class ReadOutcome { Ok, TooLong, Failed };

// Reads `in` to its end into `text`, at most kInputCap bytes.
ReadOutcome read_capped(std::istream& in, std::string& text)
{
    char chunk[4096];
    // The last read usually comes up short and puts the stream in a failed state, yet gcount()
    // still tells how many bytes arrived. They are therefore appended before the loop tests the
    // stream again. An input of 5000 bytes arrives as 4096 and then 904.
    while (in) {
        in.read(chunk, sizeof chunk);
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Tested after each append, so `text` can pass the cap by up to one chunk before reading
        // stops. Exactly 65536 bytes are accepted; one more byte gives TooLong.
        if (text.size() > kInputCap)
            return ReadOutcome::TooLong;
    }
    // Reaching the end also sets the fail flag, so only bad() marks a real read error.
    return in.bad() ? ReadOutcome::Failed : ReadOutcome::Ok;
}

class MbusDecodeCommand final : public Command {
public:
    std::string_view name() const override { return "mbus-decode"; }
    std::string_view usage() const override { return "[--json] [FILE|-]"; }
    std::string_view summary() const override
    {
        return "decodes one long M-Bus frame given as hexadecimal text";
    }
    std::string_view help() const override
    {
        return "Reads one long M-Bus frame (68 L L 68 C A CI ... CS 16) as hexadecimal text from FILE,\n"
               "or from standard input when FILE is \"-\" or missing. Blanks, line breaks and a\n"
               "leading byte-order mark are ignored; \"68 15 15 68 ...\" and \"68151568...\" both work.\n"
               "The frame must pass the acceptance test (start and stop bytes, the length byte, the\n"
               "checksum). Prints the header and each data record as the scan window shows them.\n"
               "The CI field says how the data is read: 72 fixed header then records, 76 the same\n"
               "most significant byte first (mode 2), 7A short header, 78 no header (these two may\n"
               "be shorter than 22 bytes), 73 and 77 the fixed data structure (two counters).\n\n"
               "--json  one object: {\"header\", \"complete\", \"stoppedAt\" (the frame offset of the\n"
               "        record where decoding stopped, only when records were left undecoded),\n"
               "        \"records\"}. Each record holds its raw fields (\"dif\", \"dife\", \"vif\",\n"
               "        \"vife\", \"data\", ...), \"description\", and its value four ways:\n"
               "        \"value\"   the text the listing shows (a plain-text unit follows the number)\n"
               "        \"number\"  a JSON number after every scaling, null when the value is none\n"
               "                  (a date, a text, no data, a real that is not finite)\n"
               "        \"unit\"    the number's unit (\"m3\", \"Wh\", a plain-text unit), \"\" when none\n"
               "        \"text\"    the text of variable-length text data, otherwise null\n\n"
               "Exit codes: 2 the text or the frame is malformed, or the input is longer than 64 KiB,\n"
               "3 FILE cannot be read.\n\n"
               "Example:\n  tessera-cli mbus-decode --json telegram.hex\n";
    }

    int run(const std::vector<std::string>& args, const Context&, Io& io) override
    {
        bool json = false;
        std::optional<std::string> source;
        for (const std::string& arg : args) {
            if (arg == "--json") {
                json = true;
            } else if (arg.size() > 1 && arg[0] == '-') {
                return usage_error(*this, io.err, "unknown option " + arg);
            } else if (source) {
                return usage_error(*this, io.err);
            } else {
                source = arg;
            }
        }

        std::string text;
        ReadOutcome read = ReadOutcome::Ok;
        if (!source || *source == "-") {
            read = read_capped(io.in, text);
            if (read == ReadOutcome::Failed) {
                io.err << "tessera-cli mbus-decode: standard input: read error\n";
                return kIoFailure;
            }
        } else {
            std::error_code ec;
            if (std::filesystem::is_directory(*source, ec)) {
                io.err << "tessera-cli mbus-decode: " << *source << ": cannot be read: it is a folder\n";
                return kIoFailure;
            }
            errno = 0;
            std::ifstream file(*source, std::ios::binary);
            if (!file) {
                io.err << "tessera-cli mbus-decode: " << *source
                       << ": cannot be read: " << (errno ? std::strerror(errno) : "open failed") << '\n';
                return kIoFailure;
            }
            read = read_capped(file, text);
            if (read == ReadOutcome::Failed) {
                io.err << "tessera-cli mbus-decode: " << *source << ": read error\n";
                return kIoFailure;
            }
        }
        if (read == ReadOutcome::TooLong) {
            io.err << "tessera-cli mbus-decode: " << (source && *source != "-" ? *source : "standard input")
                   << ": more than 64 KiB of text; one frame is at most 261 bytes (522 hexadecimal "
                      "digits), so this is not one frame\n";
            return kBadInput;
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
        constexpr std::size_t kNotStopped = static_cast<std::size_t>(-1);
        std::size_t stop = kNotStopped;
        const DecodeResult result =
            decode_long_frame(*frame, records, decode_context, &stop);
        std::optional<std::size_t> stopped_at;
        if (stop != kNotStopped)
            stopped_at = stop; // a byte offset in the frame
        if (json)
            write_json(io.out, header, result, records, stopped_at);
        else
            write_listing(io.out, header, result, records, stopped_at);
        return kOk;
    }
};

const Registrar<MbusDecodeCommand> reg;

} // namespace

} // namespace tessera::cli
