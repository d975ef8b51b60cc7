#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/ConverterOptions.h"
#include "cli/MbusOutput.h"
#include "cli/StopSignals.h"
#include "mbus/MeterWatch.h"
#include "platform/Clock.h"
#include "platform/Udp.h"

namespace tessera::cli {

namespace {

using namespace tessera::mbus;

constexpr long kMaxEverySeconds = 7 * 86400;

// Writes each reading as it comes: CSV rows (to the log file, or to standard
// output) and with --json one object per reading on standard output. A
// reading is written whole and flushed, so a stop or a kill leaves complete
// rows. A failed write stops the watch.
class ReadingWriter final : public WatchListener {
public:
    ReadingWriter(std::ostream& out, std::ostream& err, std::ostream* csv, bool json, MeterWatch& watch)
        : out_(out), err_(err), csv_(csv), json_(json), watch_(watch)
    {
    }

    void reading(const WatchReading& r) override
    {
        std::lock_guard lock(mutex_);
        if (!r.error.empty())
            err_ << "tessera-cli watch: round " << r.round << ": meter " << meter_name(r.type, r.meter) << ": "
                 << r.error << '\n'
                 << std::flush;
        if (csv_)
            *csv_ << watch_csv_rows(r) << std::flush;
        if (json_) {
            std::ostringstream line;
            line << "{\"round\":" << r.round << ",\"time\":\"" << r.time << "\",\"primary\":";
            if (r.primary)
                line << *r.primary;
            else
                line << "null";
            line << ",\"identification\":";
            write_json_string(line, r.identification);
            line << ",\"error\":";
            if (r.error.empty())
                line << "null";
            else
                write_json_string(line, r.error);
            line << ",\"records\":";
            write_records_json(line, r.records);
            line << '}';
            out_ << line.str() << '\n' << std::flush;
        }
        if ((csv_ && !*csv_) || !out_) {
            failed_ = true;
            watch_.stop();
        }
    }

    bool failed() const
    {
        std::lock_guard lock(mutex_);
        return failed_;
    }

private:
    std::ostream& out_;
    std::ostream& err_;
    std::ostream* csv_;
    bool json_;
    MeterWatch& watch_;
    mutable std::mutex mutex_;
    bool failed_ = false;
};

// The first line of an existing log, or nothing when the file is empty or absent.
std::optional<std::string> first_line(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line + '\n';
}

class WatchCommand final : public Command {
public:
    std::string_view name() const override { return "watch"; }
    std::string_view usage() const override
    {
        return "(--ip A.B.C.D [--port 10000] [--local-port 10000] | --serial DEVICE) [--baud 2400] (--primary LIST "
               "| --secondary LIST) --every SECONDS [--count N] [--cut-after 3] [--csv FILE] [--json]";
    }
    std::string_view summary() const override
    {
        return "re-reads chosen meters on a period through the converter or a serial M-Bus master and logs every "
               "reading";
    }
    std::string_view help() const override
    {
        return "Every period, reads each chosen meter through the converter at A.B.C.D in its\n"
               "analyzer mode, or through a serial M-Bus master on DEVICE (a primary address:\n"
               "SND_NKE, then REQ_UD2 for each telegram up to\n"
               "--cut-after; an identification number: selected, then read the same way) and\n"
               "writes one CSV row per record per reading:\n"
               "  time,primary,identification,record,description,value,unit,storage,tariff,function,error\n"
               "The time is ISO 8601 local time with its offset. A meter that does not answer gets\n"
               "one row with the error (and a line on standard error) and is tried again next round.\n"
               "Each reading is written and flushed whole, so the log can be followed with tail -f\n"
               "and a stop or a kill loses only the reading in progress.\n\n"
               "--ip A.B.C.D        the converter\n"
               "--port P            the converter's UDP port (default 10000)\n"
               "--local-port P      this program's UDP port (default 10000; 0 any free port)\n"
               "--serial DEVICE     a serial M-Bus master instead of the converter (--ip or\n"
               "                    --serial is required, not both)\n"
               "--baud B            the M-Bus baud rate: 300, 600, 1200, 2400 (default), 4800,\n"
               "                    9600, 19200 or 38400; the serial line runs at it, 8E1\n"
               "--primary LIST      meters by primary address: 1,17,250\n"
               "--secondary LIST    meters by identification number: 11223344,00000017\n"
               "--every S           seconds from the start of one round to the next (required);\n"
               "                    shorter than one round's bus time is refused with the minimum\n"
               "--count N           stop after N rounds (default: until Ctrl+C)\n"
               "--cut-after N       read at most N telegrams per meter (default 3)\n"
               "--csv FILE          write the rows to FILE (a new file gets the header line; an\n"
               "                    existing watch log is added to) instead of standard output\n"
               "--json              one object per reading on standard output instead of the rows\n"
               "                    (with --csv the rows still go to FILE)\n\n"
               "A round that runs over its period (meters that time out) is followed at once.\n"
               "Ctrl+C (SIGINT) or SIGTERM stops the watch at once: the converter leaves analyzer\n"
               "mode and the exit code is 130 (SIGINT) or 143 (SIGTERM). A second Ctrl+C ends the\n"
               "program at once.\n\n"
               "Exit codes: 0 --count rounds done, 2 bad arguments or a period too short, 3 no\n"
               "converter answers, the serial port does not open or goes away, or a file cannot\n"
               "be written, 130 and 143 stopped by a signal.\n\n"
               "Example:\n"
               "  tessera-cli watch --ip 127.0.0.1 --local-port 0 --primary 1,5 --every 10 --csv log.csv\n"
               "  tessera-cli watch --serial /dev/ttyUSB0 --secondary 12345678 --every 60\n";
    }

    int run(const std::vector<std::string>& args, const Context&, Io& io) override
    {
        WatchSettings settings;
        settings.scan.Cut_After = 3;
        ConverterOptions converter;
        std::optional<std::string> csv_path;
        std::optional<std::string> meters_text;
        bool json = false;
        bool every_given = false;
        auto bad = [&](const std::string& why) { return usage_error(*this, io.err, why); };
        const std::optional<std::string> argument_error = read_options(
            args, {{"--json", &json}},
            [](std::string_view arg) {
                return is_wired_bus_option(arg) || arg == "--primary" || arg == "--secondary" ||
                       arg == "--every" || arg == "--count" || arg == "--cut-after" || arg == "--csv";
            },
            [&](const std::string& arg, const std::string& v) -> std::optional<std::string> {
                if (is_wired_bus_option(arg))
                    return take_converter_option(arg, v, converter);
                if (arg == "--cut-after")
                    return take_cut_after(v, settings.scan);
                if (arg == "--primary" || arg == "--secondary") {
                    if (meters_text)
                        return "--primary and --secondary name the meters once, one way";
                    meters_text = v;
                    settings.scan.ScanType = arg == "--primary" ? saPrimaryAddress : saSecondaryAddress;
                } else if (arg == "--every") {
                    const std::optional<long> n = parse_number(v, 1, kMaxEverySeconds);
                    if (!n)
                        return "--every must be 1..604800 seconds";
                    settings.every_s = static_cast<std::uint32_t>(*n);
                    every_given = true;
                } else if (arg == "--count") {
                    const std::optional<long> n = parse_number(v, 1, 1'000'000'000);
                    if (!n)
                        return "--count must be 1..1000000000";
                    settings.count = static_cast<std::uint64_t>(*n);
                } else {
                    csv_path = v;
                }
                return std::nullopt;
            });
        if (argument_error)
            return bad(*argument_error);
        if (const std::optional<std::string> why = apply_wired_bus_options(converter, settings.scan))
            return bad(*why);
        if (!meters_text)
            return bad("--primary LIST or --secondary LIST is required");
        if (!every_given)
            return bad("--every SECONDS is required");
        const MeterList meters = parse_meter_list(*meters_text, settings.scan.ScanType);
        if (!meters.error.empty())
            return bad(meters.error);
        settings.scan.Readout_Meters = meters.meters;
        const std::uint32_t minimum = minimum_period_s(settings.scan);
        if (settings.every_s < minimum)
            return bad("--every " + std::to_string(settings.every_s) + " is shorter than one round's bus time: " +
                       std::to_string(meters.meters.size()) + " meter(s) at " +
                       std::to_string(settings.scan.Baudrate) + " baud, up to " +
                       std::to_string(std::max(1, settings.scan.Cut_After)) +
                       " telegram(s) each, need --every " + std::to_string(minimum) + " or more");

        // The log: a new file gets the header; a watch log is added to;
        // anything else is left alone.
        std::ofstream csv_file;
        std::ostream* csv = json ? nullptr : &io.out;
        if (csv_path) {
            const std::optional<std::string> first = first_line(*csv_path);
            if (first && *first != watch_csv_header()) {
                io.err << "tessera-cli watch: " << *csv_path
                       << ": holds something other than a watch log; it is left as it is\n";
                return kBadInput;
            }
            csv_file.open(*csv_path, std::ios::binary | std::ios::app);
            if (!csv_file) {
                io.err << "tessera-cli watch: " << *csv_path << ": cannot be written: " << std::strerror(errno)
                       << '\n';
                return kIoFailure;
            }
            if (!first)
                csv_file << watch_csv_header() << std::flush;
            csv = &csv_file;
        } else if (csv) {
            *csv << watch_csv_header() << std::flush;
        }

        SteadyClock clock;
        UdpSocket socket;
        MeterWatch watch(clock, socket);
        ReadingWriter writer(io.out, io.err, csv, json, watch);
        MeterWatch::Outcome outcome;
        int stopped_by = 0;
        {
            const StopSignals signals([&watch] { watch.stop(); });
            outcome = watch.run(settings, writer);
            stopped_by = signals.received();
        }
        if (writer.failed()) {
            io.err << "tessera-cli watch: " << (csv_path ? *csv_path : std::string("standard output"))
                   << ": cannot be written: " << std::strerror(errno) << '\n';
            return kIoFailure;
        }
        switch (outcome) {
        case MeterWatch::Outcome::Finished:
            return kOk;
        case MeterWatch::Outcome::Stopped:
            io.err << "tessera-cli watch: stopped by " << signal_name(stopped_by) << '\n';
            return 128 + stopped_by;
        case MeterWatch::Outcome::NoConverter:
            io.err << "tessera-cli watch: no converter in analyzer mode answered at " << settings.scan.IP_Address
                   << ':' << settings.scan.converter_port << '\n';
            return kIoFailure;
        case MeterWatch::Outcome::StartFailed:
            io.err << "tessera-cli watch: " << watch.error() << transport_hint(settings.scan, watch.error()) << '\n';
            return kIoFailure;
        case MeterWatch::Outcome::PortLost:
            io.err << "tessera-cli watch: the serial port went away (" << watch.error()
                   << "); the readings before it are written\n";
            return kIoFailure;
        case MeterWatch::Outcome::BadSettings:
            break;
        }
        return bad("the watch cannot start with these settings");
    }
};

const Registrar<WatchCommand> reg;

} // namespace

} // namespace tessera::cli
