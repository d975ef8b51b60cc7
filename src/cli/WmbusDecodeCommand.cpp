#include <cstdint>
#include <ctime>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/Json.h"
#include "cli/KeysFile.h"
#include "cli/MbusOutput.h"
#include "mbus/HexText.h"
#include "mbus/RecordDecoder.h"
#include "mbus/ScanTexts.h"
#include "mbus/Slave.h"
#include "mbus/WirelessDecode.h"
#include "mbus/WirelessTelegram.h"

namespace tessera::cli {

namespace {

using namespace tessera::mbus;

// A wireless telegram is at most 255 bytes after its L field, about 290 with
// frame format A's CRCs: 580 hexadecimal digits. A line longer than this is
// not one telegram.
constexpr std::size_t kLineCap = 4096;

void write_address_json(std::ostream& out, const WirelessAddress& a)
{
    out << "\"manufacturer\":";
    write_json_string(out, a.letters);
    out << ",\"manufacturerCode\":" << a.manufacturer << ",\"id\":";
    write_json_string(out, hex8(a.id));
    out << ",\"version\":" << static_cast<unsigned>(a.version)
        << ",\"deviceType\":" << static_cast<unsigned>(a.device_type);
}

const char* mac_name(MacState mac)
{
    switch (mac) {
    case MacState::Matches:
        return "\"matches\"";
    case MacState::Differs:
        return "\"differs\"";
    case MacState::Absent:
        break;
    }
    return "null";
}

void write_json(std::ostream& out, std::size_t number, const WirelessDecoded& d)
{
    out << "{\"telegram\":" << number << ",\"format\":";
    write_json_string(out, frame_format_name(d.format));
    if (d.have_link) {
        out << ",\"link\":{\"c\":" << static_cast<unsigned>(d.c) << ',';
        write_address_json(out, d.link);
        out << '}';
    }
    if (d.ell_ci) {
        out << ",\"ell\":{\"ci\":" << static_cast<unsigned>(*d.ell_ci)
            << ",\"cc\":" << static_cast<unsigned>(d.ell_cc)
            << ",\"accessNumber\":" << static_cast<unsigned>(d.ell_access);
        if (d.ell_session)
            out << ",\"sessionNumber\":" << *d.ell_session;
        out << '}';
    }
    if (d.ci != 0) {
        out << ",\"header\":{\"ci\":" << static_cast<unsigned>(d.ci) << ',';
        write_address_json(out, d.meter);
        out << ",\"accessNumber\":" << static_cast<unsigned>(d.access_number)
            << ",\"status\":" << static_cast<unsigned>(d.status) << ",\"configuration\":" << d.configuration
            << '}';
        out << ",\"security\":{\"mode\":" << d.mode << ",\"encryptedBlocks\":" << d.encrypted_blocks
            << ",\"key\":";
        write_json_string(out, key_state_name(d.key));
        out << ",\"keyFits\":"
            << (d.key == KeyState::Fits ? "true" : d.key == KeyState::Wrong ? "false" : "null");
        if (d.message_counter)
            out << ",\"messageCounter\":" << *d.message_counter;
        out << ",\"mac\":" << mac_name(d.mac) << '}';
    }
    if (!d.error.empty()) {
        out << ",\"error\":";
        write_json_string(out, d.error);
    } else {
        out << ",\"complete\":" << (d.result == DecodeResult::Complete ? "true" : "false");
        if (d.stopped_at)
            out << ",\"stoppedAt\":" << *d.stopped_at;
        out << ",\"records\":";
        write_records_json(out, d.records);
    }
    out << "}\n";
}

std::string security_line(const WirelessDecoded& d)
{
    std::string line = "Security: mode " + std::to_string(d.mode);
    if (d.mode == 0)
        return line + ", not encrypted";
    line += ", " + std::to_string(d.encrypted_blocks) + " encrypted block(s), key " + key_state_name(d.key);
    if (d.mac == MacState::Matches)
        line += ", MAC matches";
    else if (d.mac == MacState::Differs)
        line += ", MAC differs (the telegram was altered, or its MAC covers other bytes)";
    return line;
}

// The meter line of the scan window's wireless tree, then the records.
void write_listing(std::ostream& out, const WirelessDecoded& d)
{
    TSlave_wMBus slave;
    slave.ALA_Manu_str = d.meter.letters;
    slave.ALA_Address = d.meter.id;
    slave.ALA_Version = d.meter.version;
    slave.ALA_DeviceType = d.meter.device_type;
    slave.Cripted = d.key != KeyState::NotEncrypted && d.key != KeyState::Fits;
    write_records_listing(out, wireless_slave_line(slave), d.records);
    out << "  " << security_line(d) << '\n';
    if (d.result == DecodeResult::MoreFollows)
        out << "  More records follow in the next telegram.\n";
    if (d.stopped_at)
        out << "  Decoding stopped at byte " << *d.stopped_at
            << " of the telegram (its CRCs removed): the records from there on were not decoded.\n";
}

enum class LineRead { Line, TooLong, End, Failed };

// One line of at most kLineCap characters; the rest of a longer line is skipped.
LineRead read_line(std::istream& in, std::string& line)
{
    line.clear();
    if (in.peek() == std::char_traits<char>::eof())
        return in.bad() ? LineRead::Failed : LineRead::End;
    char c = 0;
    while (in.get(c) && c != '\n') {
        if (line.size() == kLineCap) {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            return in.bad() ? LineRead::Failed : LineRead::TooLong;
        }
        line.push_back(c);
    }
    return in.bad() ? LineRead::Failed : LineRead::Line;
}

bool is_blank_or_comment(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos || line[first] == '#';
}

class WmbusDecodeCommand final : public Command {
public:
    std::string_view name() const override { return "wmbus-decode"; }
    std::string_view usage() const override { return "[--keys FILE] [--json] [TELEGRAM|-]"; }
    std::string_view summary() const override
    {
        return "decodes and decrypts captured wireless M-Bus telegrams; checks keys";
    }
    std::string_view help() const override
    {
        return "Decodes one wireless M-Bus telegram given as hexadecimal text (its first byte the L\n"
               "field; blanks allowed), or, with \"-\" or no TELEGRAM, one telegram per line of standard\n"
               "input (blank lines and lines starting with \"#\" are skipped). A telegram may carry the\n"
               "CRCs of frame format A or B: they are checked and removed.\n"
               "Read are the link layer (C field, manufacturer, identification, version, device type),\n"
               "an extended link layer (CI 8C, 8D), an authentication and fragmentation layer (CI 90),\n"
               "the transport layer (CI 7A short header, 72 long header, 78 none) and the records, as\n"
               "mbus-decode prints them. Security mode 5 (AES-128-CBC) and mode 7 (AES-128-CBC with\n"
               "the ephemeral key derived by AES-CMAC from the message counter) are decrypted with the\n"
               "meter's key; the decrypted data must begin with 2F 2F, else the key does not fit.\n\n"
               "--keys FILE  one \"ID KEY\" per line: ID the meter's 8-digit identification (as the\n"
               "             Address column shows it) or ANYID for every meter without a line of\n"
               "             its own, KEY 32 hexadecimal digits; \"#\" starts a comment line. The\n"
               "             same file as wmbus --keys. Keys are never printed.\n"
               "--json       one object per telegram: \"telegram\" (its line), \"format\" (\"none\",\n"
               "             \"A\", \"B\"), \"link\", \"ell\", \"header\", \"security\" {\"mode\",\n"
               "             \"encryptedBlocks\", \"key\" (\"not encrypted\", \"fits\", \"no key\",\n"
               "             \"wrong\", \"unsupported\"), \"keyFits\" (true, false or null),\n"
               "             \"messageCounter\", \"mac\"}, then \"complete\", \"stoppedAt\" and\n"
               "             \"records\" as mbus-decode writes them, or \"error\".\n\n"
               "A telegram that cannot be decoded (cut short, a CRC that does not match, an unknown\n"
               "CI, no key, a wrong key, an unsupported security mode) gets its message on standard\n"
               "error (and its \"error\" member with --json); the other telegrams are decoded.\n\n"
               "Exit codes: 1 a telegram could not be decoded, 2 bad arguments, a bad keys file (the\n"
               "line is named, never the key) or no telegram at all, 3 FILE or standard input cannot\n"
               "be read.\n\n"
               "Example:\n  tessera-cli wmbus-decode --keys keys.txt --json - < telegrams.hex\n";
    }

    int run(const std::vector<std::string>& args, const Context&, Io& io) override
    {
        bool json = false;
        std::optional<std::string> keys_path;
        std::optional<std::string> telegram;
        const auto bad = [&](const std::string& why) { return usage_error(*this, io.err, why); };
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (arg == "--json") {
                json = true;
            } else if (arg == "--keys") {
                if (i + 1 >= args.size())
                    return bad("--keys needs a file");
                keys_path = args[++i];
            } else if (arg.size() > 1 && arg[0] == '-') {
                return bad("unknown option " + arg);
            } else if (telegram) {
                return bad("one TELEGRAM at most; give several on standard input, one per line");
            } else {
                telegram = arg;
            }
        }

        KeyRing keys;
        if (keys_path) {
            const int read = read_keys_file(*keys_path, name(), keys, io.err);
            if (read != kOk)
                return read;
        }

        const DecodeStamp stamp = decode_stamp(std::time(nullptr));
        const DecodeContext decode_context{stamp.date, stamp.time, "."};
        std::size_t decoded = 0;
        bool failed = false;
        const auto report = [&](std::size_t number, const WirelessDecoded& d) {
            ++decoded;
            if (!d.error.empty()) {
                failed = true;
                io.err << "tessera-cli wmbus-decode: telegram " << number << ": " << d.error << '\n';
            }
            if (json)
                write_json(io.out, number, d);
            else if (d.error.empty())
                write_listing(io.out, d);
        };
        const auto one = [&](std::size_t number, std::string_view text) {
            std::string error;
            WirelessDecoded d;
            if (const std::optional<std::vector<std::uint8_t>> bytes = parse_hex_text(text, error))
                d = decode_wireless(*bytes, keys, decode_context);
            else
                d.error = error;
            report(number, d);
        };

        if (telegram && *telegram != "-") {
            one(1, *telegram);
        } else {
            std::string line;
            for (std::size_t number = 1;; ++number) {
                const LineRead r = read_line(io.in, line);
                if (r == LineRead::End)
                    break;
                if (r == LineRead::Failed) {
                    io.err << "tessera-cli wmbus-decode: standard input: read error\n";
                    return kIoFailure;
                }
                if (r == LineRead::TooLong) {
                    WirelessDecoded d;
                    d.error =
                        "a line longer than " + std::to_string(kLineCap) + " characters is not one telegram";
                    report(number, d);
                    continue;
                }
                if (!is_blank_or_comment(line))
                    one(number, line);
            }
        }
        if (decoded == 0) {
            io.err << "tessera-cli wmbus-decode: no telegram in the input\n";
            return kBadInput;
        }
        io.out.flush();
        if (!io.out) {
            io.err << "tessera-cli wmbus-decode: standard output: write error\n";
            return kIoFailure;
        }
        return failed ? kCheckFailed : kOk;
    }
};

const Registrar<WmbusDecodeCommand> reg;

} // namespace

} // namespace tessera::cli
