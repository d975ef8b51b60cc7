#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/ConverterOptions.h"
#include "cli/MbusOutput.h"
#include "cli/SectionChecks.h"
#include "cli/StopSignals.h"
#include "lang/LangStrings.h"
#include "mbus/MBusScanDecode.h"
#include "mbus/ScanEndWait.h"
#include "mbus/ScanSave.h"
#include "mbus/ScanTexts.h"
#include "platform/Clock.h"
#include "platform/Udp.h"
#include "shell/ProjectStore.h"

namespace tessera::cli {

namespace {

using namespace tessera::mbus;

// Baud rates the scan window offers, by list index.
constexpr int kBaudRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400};
// Goes into the saved file as its parity index; no option of this command changes it.
constexpr int kDefaultParityIndex = 1; // EVEN

// The longest a scan runs by default before it is stopped.
constexpr long kDefaultMaxSeconds = 30 * 60;

// Prints each report as the window's device list line, as it comes; the
// command waits on it for the scan's end. The window's start and end
// texts name the secondary search; a primary scan gets its own words here.
class ProgressPrinter final : public ScanEndWait {
public:
    ProgressPrinter(std::ostream& err, const LangStrings& lang) : err_(err), lang_(lang) {}

    void Proc_Slave_List(int kind, std::uint32_t value, int found, int scan) override
    {
        std::optional<std::string> line;
        if (scan == kPrimary && kind == kStarted)
            line = "Start Scan By Primary Address";
        else if (scan == kPrimary && kind == kFinished)
            line = "Finish Scan By Primary Address";
        else
            line = device_list_line(lang_, kind, value, found, scan);
        if (line) {
            std::lock_guard lock(mutex_);
            err_ << *line << '\n' << std::flush;
        }
    }
    // Writes a line between the reports.
    void note(const std::string& line)
    {
        std::lock_guard lock(mutex_);
        err_ << line << '\n' << std::flush;
    }

private:
    std::ostream& err_;
    const LangStrings& lang_;
    std::mutex mutex_;
};

class ScanCommand final : public Command {
public:
    std::string_view name() const override { return "scan"; }
    std::string_view usage() const override
    {
        return "(--ip A.B.C.D [--port 10000] [--local-port 10000] | --serial DEVICE) [--baud 2400] [--secondary] "
               "[--probe] [--cut-after N] [--app-reset] [--snd-nke] [--max-seconds 1800] [--json] "
               "[--save PROJECT [--append]]";
    }

    std::string_view summary() const override
    {
        return "scans a wired M-Bus through the converter or a serial M-Bus master and decodes what the meters "
               "answer";
    }
    std::string_view help() const override
    {
        return "Puts the converter at A.B.C.D in its analyzer mode over UDP, or opens the serial\n"
               "M-Bus master (a USB or RS-232 level converter) at DEVICE, scans the M-Bus by\n"
               "primary address (0 to 250) or by secondary address, reads every meter found, and\n"
               "prints the device list and each meter's records. Progress goes to standard error.\n\n"
               "--ip A.B.C.D        the converter\n"
               "--port P            the converter's UDP port (default 10000)\n"
               "--local-port P      this program's UDP port (default 10000)\n"
               "--serial DEVICE     a serial M-Bus master instead of the converter (--ip or\n"
               "                    --serial is required, not both)\n"
               "--secondary         search by secondary address instead of primary\n"
               "--baud B            the M-Bus baud rate: 300, 600, 1200, 2400 (default), 4800,\n"
               "                    9600, 19200 or 38400; the serial line runs at it, 8E1\n"
               "--probe             primary scan: probe each address with SND_NKE first and read\n"
               "                    only those where something answers (much quicker over the\n"
               "                    converter on an almost empty bus)\n"
               "--cut-after N       read at most N telegrams per meter\n"
               "--app-reset         send an application reset before reading\n"
               "--snd-nke           send SND_NKE before reading\n"
               "--max-seconds S     stop the scan after S seconds (default 1800) and keep what\n"
               "                    was found, as Ctrl+C does\n"
               "--json              one object per meter in the mbus-decode --json form\n"
               "--save PROJECT      save the meters as the project's M_Bus.xml (--append adds to it)\n\n"
               "Serial masters: a USB adapter appears as /dev/ttyUSB0 (or /dev/ttyACM0), an RS-232\n"
               "port as /dev/ttyS0; /dev/serial/by-id/ holds a name for each USB adapter that stays\n"
               "the same when it is plugged in again. `dmesg | tail` after plugging it in names the\n"
               "port. The user needs to be in the port's group, usually dialout (sudo usermod -aG\n"
               "dialout $USER, then log in again). The port is held for this program alone while\n"
               "the scan runs. A meter answers within 330 bit times + 50 ms, so every silent\n"
               "address costs that and no more.\n\n"
               "Ctrl+C (SIGINT) or SIGTERM stops the scan: the converter leaves analyzer mode, the\n"
               "meters found so far are printed (and saved with --save), and the exit code is 130\n"
               "(SIGINT) or 143 (SIGTERM). A second Ctrl+C ends the program at once.\n\n"
               "Exit codes: 2 bad arguments, 3 no converter answers, the serial port does not\n"
               "exist, is busy, is not a terminal or goes away during the scan (the meters found\n"
               "before are printed and saved), or a file cannot be written; 130 and 143 stopped by\n"
               "a signal.\n\n"
               "Example:\n  tessera-cli scan --ip 127.0.0.1 --port 10001 --json\n"
               "  tessera-cli scan --serial /dev/ttyUSB0 --baud 2400 --probe\n";
    }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        ScanSettings settings;
        settings.Cut_After = 3;
        bool json = false;
        bool append = false;
        std::optional<std::string> save;
        ConverterOptions converter;
        long max_seconds = kDefaultMaxSeconds;
        auto bad = [&](const std::string& why) { return usage_error(*this, io.err, why); };
        bool secondary = false;
        const std::optional<std::string> argument_error = read_options(
            args,
            {{"--secondary", &secondary},
             {"--app-reset", &settings.App_Reset},
             {"--snd-nke", &settings.SND_NKE},
             {"--probe", &settings.Probe_SND_NKE},
             {"--json", &json},
             {"--append", &append}},
            [](std::string_view arg) {
                return is_wired_bus_option(arg) || arg == "--cut-after" || arg == "--max-seconds" ||
                       arg == "--save";
            },
            [&](const std::string& arg, const std::string& v) -> std::optional<std::string> {
                if (is_wired_bus_option(arg))
                    return take_converter_option(arg, v, converter);
                if (arg == "--cut-after")
                    return take_cut_after(v, settings);
                if (arg == "--max-seconds") {
                    const std::optional<long> n = parse_number(v, 1, 7 * 86400);
                    if (!n)
                        return "--max-seconds must be 1..604800";
                    max_seconds = *n;
                } else {
                    save = v;
                }
                return std::nullopt;
            });
        if (argument_error)
            return bad(*argument_error);
        if (secondary)
            settings.ScanType = saSecondaryAddress;
        if (const std::optional<std::string> why = apply_wired_bus_options(converter, settings))
            return bad(*why);
        if (settings.Probe_SND_NKE && settings.ScanType == saSecondaryAddress)
            return bad("--probe goes with a primary scan, not with --secondary");
        if (append && !save)
            return bad("--append goes with --save");

        std::optional<Project> project;
        if (int exit = kOk; !open_save_project(save, context, io, name(), project, exit))
            return exit;

        const LangStrings lang;
        SteadyClock clock;
        UdpSocket socket;
        ProgressPrinter progress(io.err, lang);
        std::vector<TSlave_MBus> slaves;
        int stopped_by = 0;
        TMBusScanDecode engine(clock, socket);
        switch (engine.Start_Scan(settings, slaves, progress)) {
        case TMBusScanDecode::StartResult::Started:
            break;
        case TMBusScanDecode::StartResult::TransportFailed:
            io.err << "tessera-cli scan: " << engine.start_error() << transport_hint(settings, engine.start_error())
                   << '\n';
            return kIoFailure;
        default:
            return bad("the scan cannot start with these settings");
        }
        {
            // A signal stops the scan as the window's Stop button does; the
            // scan then ends as it always does (analyzer mode off).
            const StopSignals signals([&engine] { engine.Stop_Scan(); });
            if (!progress.wait_ended_for(std::chrono::seconds(max_seconds))) {
                engine.Stop_Scan();
                progress.note("tessera-cli scan: stopped after " + std::to_string(max_seconds) +
                              " seconds (--max-seconds); the meters found so far follow");
            }
            progress.wait_ended();
            stopped_by = signals.received();
        }
        if (stopped_by != 0)
            progress.note(std::string("tessera-cli scan: stopped by ") + signal_name(stopped_by) +
                          "; the meters found so far follow");

        const bool port_lost = engine.Result() == TMBusScanDecode::kResultPortLost;
        if (port_lost)
            progress.note("tessera-cli scan: the serial port went away during the scan (" + engine.lost_reason() +
                          "); the scan ended there and the meters found so far follow");
        if (engine.Result() == 2) {
            io.err << "tessera-cli scan: no converter in analyzer mode answered at " << settings.IP_Address
                   << ':' << settings.converter_port << " (" << lang[1229] << ")\n";
            return kIoFailure;
        }

        if (json) {
            for (const TSlave_MBus& s : slaves) {
                io.out << "{\"primary\":" << s.Primary_Addresss << ",\"secondary\":";
                write_json_string(io.out, s.Secondary_Addresss);
                io.out << ",\"header\":";
                write_header_json(io.out, {s.Primary_Addresss, s.Secondary_Addresss, s.descManufacture,
                                           s.Manufacture, s.Version, s.Medium, s.Status});
                io.out << ",\"records\":";
                write_records_json(io.out, s.List_Var);
                io.out << "}\n";
            }
        } else {
            io.out << lang[1219] << ' ' << slaves.size() << '\n';
            for (const TSlave_MBus& s : slaves)
                write_records_listing(io.out, slave_line(s), s.List_Var);
        }

        if (project) {
            TSaveConfXML p = scan_save_target(*project, append);
            p.Index_Baud = static_cast<std::int32_t>(
                std::find(std::begin(kBaudRates), std::end(kBaudRates), settings.Baudrate) -
                std::begin(kBaudRates));
            p.Index_Par = kDefaultParityIndex;
            p.Node_ID_Type = settings.ScanType == saSecondaryAddress ? 1 : 0;
            p.SND_NKE = settings.SND_NKE;
            p.Reset_App = settings.App_Reset;
            p.Cut_After = settings.Cut_After;
            // Adding leaves out the meters the network holds already.
            const SaveResult saved = save_wired_scan(slaves, p);
            if (!report_scan_save(io.err, "scan", saved, p.File_Name, saved.added, p.Append,
                                  "no meter found"))
                return kIoFailure;
            if (saved.already_present > 0)
                io.err << p.File_Name.string() << ": " << saved.already_present
                       << " meter(s) already in the network, left as they were\n";
        }
        if (port_lost)
            return kIoFailure;
        return stopped_by != 0 ? 128 + stopped_by : kOk;
    }
};

const Registrar<ScanCommand> reg;

} // namespace

} // namespace tessera::cli
