#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/ConverterOptions.h"
#include "cli/KeysFile.h"
#include "cli/MbusOutput.h"
#include "cli/PortHint.h"
#include "cli/SectionChecks.h"
#include "cli/StopSignals.h"
#include "lang/LangStrings.h"
#include "mbus/MBusScanDecode.h"
#include "mbus/ScanSave.h"
#include "mbus/ScanTexts.h"
#include "mbus/WirelessTelegram.h"
#include "platform/Clock.h"
#include "platform/Udp.h"
#include "shell/ProjectStore.h"

namespace tessera::cli {

namespace {

using namespace tessera::mbus;

constexpr int kEntryNoAnalyzer = 1229;
constexpr int kEntryModuleNotSupported = 1242;

// The window's mode names; "S1", "T1" and "C1" name the same modes.
std::optional<int> mode_code(std::string_view name)
{
    if (name == "S1" || name == "T1" || name == "C1")
        name = name.substr(0, 1);
    return wireless_mode_code(name);
}

// Wakes the command when telegrams arrived, the reception ended or a stop
// was asked for. Holds a count only, so that a flood of telegrams costs nothing.
class TelegramWaiter final : public ScanListener {
public:
    void Proc_Slave_List(int, std::uint32_t, int, int) override {}
    void UpdateListWirelessSlave(std::size_t) override
    {
        std::lock_guard lock(mutex_);
        ++heard_;
        cv_.notify_all();
    }
    void Scan_Ended() override
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        cv_.notify_all();
    }
    void interrupt()
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
        cv_.notify_all();
    }
    // Waits until a telegram, the end, an interruption or `until`.
    void wait(std::chrono::steady_clock::time_point until)
    {
        std::unique_lock lock(mutex_);
        cv_.wait_until(lock, until, [this] { return ended_ || interrupted_ || heard_ > 0; });
        heard_ = 0;
    }
    bool done()
    {
        std::lock_guard lock(mutex_);
        return ended_ || interrupted_;
    }
    void wait_ended()
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return ended_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::size_t heard_ = 0;
    bool ended_ = false;
    bool interrupted_ = false;
};

// The meter as the messages name it: manufacturer letters and address.
std::string meter_name(const TSlave_wMBus& s)
{
    return s.ALA_Manu_str + ' ' + hex8(s.ALA_Address);
}

void write_address_json(std::ostream& out, const std::string& letters, std::uint32_t address,
                        unsigned version, unsigned device_type)
{
    out << "{\"manufacturer\":";
    write_json_string(out, letters);
    out << ",\"address\":";
    write_json_string(out, hex8(address));
    out << ",\"version\":" << version << ",\"deviceType\":" << device_type << '}';
}

class WmbusCommand final : public Command {
public:
    std::string_view name() const override { return "wmbus"; }
    std::string_view usage() const override
    {
        return "--ip A.B.C.D [--port 502] [--local-port P] --mode T1 --channel N [--seconds 10] [--keys "
               "FILE] "
               "[--json] [--save PROJECT [--append]]";
    }
    std::string_view summary() const override
    {
        return "listens to wireless M-Bus meters through the converter's radio module";
    }
    std::string_view help() const override
    {
        return "Puts the converter at A.B.C.D in its configuration mode over UDP, sets its radio\n"
               "module up for the mode and channel, listens for the given time and prints one line\n"
               "per meter heard as the Scan & Decode window's grid shows it.\n\n"
               "--ip A.B.C.D        the converter (required)\n"
               "--port P            the converter's UDP port (default 502)\n"
               "--local-port P      this program's UDP port (default: the same as --port; 0 any free port)\n"
               "--mode M            S, T, N1, N2 or C (T1, S1, C1 name T, S, C) (required)\n"
               "--channel N         radio channel index 0..8 (required): 0 \"1a @ 4800 bps\", 1 \"1b\",\n"
               "                    2 \"2a @ 2400 bps\", 3 \"2b\", 4 \"3a @ 4800 bps\", 5 \"3b\",\n"
               "                    6 \"0 @ 19200 bps\", 7 \"2a @ 4800 bps\", 8 \"2b @ 4800 bps\"\n"
               "--seconds N         how long to listen (default 10)\n"
               "--keys FILE         keys of encrypted meters, one \"ID KEY\" per line (the meter's\n"
               "                    8-digit identification, or ANYID for every meter without a line of\n"
               "                    its own, and 32 hexadecimal key digits; wmbus-decode reads the same\n"
               "                    file); the radio module is given the key of each encrypted meter\n"
               "                    heard. Keys are never printed.\n"
               "--json              one object per meter: lla, ala, messageType, rssi, encrypted, records\n"
               "--save PROJECT      save the meters as the project's M_Bus.xml (--append adds to it)\n\n"
               "The list holds at most 2000 meters; telegrams of further meters are counted and\n"
               "dropped. When the radio module refuses a key, the reception ends there: the meters\n"
               "heard are printed (and saved with --save, that meter without its key), the meter is\n"
               "named, and the exit code is 3.\n"
               "Ctrl+C (SIGINT) or SIGTERM ends the listening early: the converter leaves its\n"
               "configuration mode, the meters heard are printed (and saved with --save), and the\n"
               "exit code is 130 (SIGINT) or 143 (SIGTERM). A second Ctrl+C ends the program at once.\n\n"
               "Exit codes: 2 bad arguments or keys file, 3 no converter answers, its radio module\n"
               "cannot receive or refused a key, or a file cannot be read or written; 130 and 143\n"
               "stopped by a signal.\n\n"
               "Example:\n  tessera-cli wmbus --ip 127.0.0.1 --port 10002 --mode T1 --channel 0 --seconds 30 "
               "--json\n";
    }

    int run(const std::vector<std::string>& args, const Context& context, Io& io) override
    {
        WirelessSettings settings;
        bool json = false;
        bool append = false;
        ConverterOptions converter;
        bool have_mode = false, have_channel = false;
        long seconds = 10;
        std::optional<std::string> save, keys_path;
        auto bad = [&](const std::string& why) { return usage_error(*this, io.err, why); };
        const std::optional<std::string> argument_error = read_options(
            args, {{"--json", &json}, {"--append", &append}},
            [](std::string_view arg) {
                return is_converter_option(arg) || arg == "--mode" || arg == "--channel" ||
                       arg == "--seconds" || arg == "--keys" || arg == "--save";
            },
            [&](const std::string& arg, const std::string& v) -> std::optional<std::string> {
                if (is_converter_option(arg))
                    return take_converter_option(arg, v, converter);
                if (arg == "--mode") {
                    const std::optional<int> code = mode_code(v);
                    if (!code)
                        return "--mode must be S, T, N1, N2 or C";
                    settings.wMBusMode = *code;
                    have_mode = true;
                } else if (arg == "--channel") {
                    const std::optional<long> n =
                        parse_number(v, 0, static_cast<long>(kRadioChannelNames.size()) - 1);
                    if (!n)
                        return "--channel must be 0..8";
                    settings.wMBusRadioChannel = static_cast<int>(*n);
                    have_channel = true;
                } else if (arg == "--seconds") {
                    const std::optional<long> n = parse_number(v, 1, 86400);
                    if (!n)
                        return "--seconds must be 1..86400";
                    seconds = *n;
                } else if (arg == "--keys") {
                    keys_path = v;
                } else {
                    save = v;
                }
                return std::nullopt;
            });
        if (argument_error)
            return bad(*argument_error);
        if (converter.ip.empty())
            return bad("--ip is required");
        settings.IP_Address = converter.ip;
        settings.Port_Wireless = converter.port.value_or(settings.Port_Wireless);
        if (converter.local_port)
            settings.local_port = converter.local_port;
        if (!have_mode || !have_channel)
            return bad("--mode and --channel are required");
        if (append && !save)
            return bad("--append goes with --save");

        KeyRing keys;
        if (keys_path)
            if (const int read = read_keys_file(*keys_path, name(), keys, io.err); read != kOk)
                return read;

        std::optional<Project> project;
        if (int exit = kOk; !open_save_project(save, context, io, name(), project, exit))
            return exit;

        const LangStrings lang;
        SteadyClock clock;
        UdpSocket socket;
        TelegramWaiter waiter;
        WirelessSlaves slaves;
        TMBusScanDecode engine(clock, socket);
        switch (engine.Start_Scan_Wireless(settings, slaves, waiter)) {
        case TMBusScanDecode::StartResult::Started:
            break;
        case TMBusScanDecode::StartResult::TransportFailed:
            io.err << "tessera-cli wmbus: " << engine.start_error() << local_port_hint(engine.start_error())
                   << '\n';
            return kIoFailure;
        default:
            return bad("the reception cannot start with these settings");
        }

        // Listens; each encrypted meter with a key in the file gets it once.
        std::vector<bool> key_given;
        int stopped_by = 0;
        {
            const StopSignals signals([&waiter] { waiter.interrupt(); });
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            while (std::chrono::steady_clock::now() < until && !waiter.done()) {
                waiter.wait(until);
                if (keys.empty() || waiter.done())
                    continue;
                std::optional<std::pair<std::size_t, std::array<std::uint8_t, 16>>> wanted;
                {
                    auto guard = slaves.lock();
                    key_given.resize(slaves.list().size(), false);
                    for (std::size_t i = 0; i < slaves.list().size() && !wanted; ++i) {
                        const TSlave_wMBus& s = slaves.list()[i];
                        if (!s.Cripted || key_given[i])
                            continue;
                        if (const std::array<std::uint8_t, 16>* key = keys.find(s.ALA_Address))
                            wanted.emplace(i, *key);
                    }
                }
                // Refused while another key is being loaded: tried again at the next telegram.
                if (wanted && engine.Insert_Wireless_Key(wanted->first, wanted->second)) {
                    auto guard = slaves.lock();
                    key_given[wanted->first] = true;
                }
                if (wanted)
                    wipe_key(wanted->second);
            }
            engine.Stop_Scan();
            waiter.wait_ended();
            stopped_by = signals.received();
        }
        keys.clear();

        const std::optional<std::size_t> refused = engine.refused_key_slave();
        if (engine.Result() == 2 && !refused) {
            io.err << "tessera-cli wmbus: no converter in configuration mode with a radio module answered at "
                   << settings.IP_Address << ':' << settings.Port_Wireless << " (" << lang[kEntryNoAnalyzer]
                   << ")\n";
            return kIoFailure;
        }
        if (engine.Result() == 3) {
            io.err << "tessera-cli wmbus: " << lang[kEntryModuleNotSupported] << '\n';
            return kIoFailure;
        }
        if (stopped_by != 0)
            io.err << "tessera-cli wmbus: stopped by " << signal_name(stopped_by)
                   << "; the meters heard follow\n";

        const std::vector<TSlave_wMBus> heard = slaves.snapshot();
        if (json) {
            for (const TSlave_wMBus& s : heard) {
                io.out << "{\"lla\":";
                write_address_json(io.out, s.LLA_Manu_str, s.LLA_Address, s.LLA_Version, s.LLA_DeviceType);
                io.out << ",\"ala\":";
                write_address_json(io.out, s.ALA_Manu_str, s.ALA_Address, s.ALA_Version, s.ALA_DeviceType);
                io.out << ",\"messageType\":" << static_cast<unsigned>(s.Message_Type)
                       << ",\"rssi\":" << static_cast<int>(s.RSSI)
                       << ",\"encrypted\":" << (s.Cripted ? "true" : "false") << ",\"records\":";
                write_records_json(io.out, s.List_Var);
                io.out << "}\n";
            }
        } else {
            for (std::size_t c = 0; c < kWirelessGridHeaders.size(); ++c)
                io.out << (c ? "\t" : "") << kWirelessGridHeaders[c];
            io.out << '\n';
            for (std::size_t i = 0; i < heard.size(); ++i) {
                for (const std::string& cell : wireless_grid_cells(heard[i], i))
                    io.out << cell << '\t';
                io.out << (heard[i].Cripted ? "yes" : "no") << '\n';
            }
        }

        if (project) {
            TSaveConfXML p = scan_save_target(*project, append);
            p.Index_Baud = 0;
            p.Index_Par = 0;
            p.Cut_After = 3;
            const SaveResult saved = save_wireless_scan(heard, p);
            if (!report_scan_save(io.err, "wmbus", saved, p.File_Name, heard.size(), p.Append,
                                  "no meter heard"))
                return kIoFailure;
        }
        if (const std::uint64_t dropped = engine.wireless_dropped(); dropped > 0)
            io.err << "tessera-cli wmbus: " << dropped
                   << " telegram(s) of further meters dropped: the list holds at most " << kMaxWirelessSlaves
                   << " meters\n";
        if (refused) {
            io.err << "tessera-cli wmbus: the radio module refused the key of meter "
                   << (*refused < heard.size() ? meter_name(heard[*refused]) : std::string("?"))
                   << "; the reception ended there";
            if (project)
                io.err << " and the meter was saved without its key";
            io.err << '\n';
            return kIoFailure;
        }
        return stopped_by != 0 ? 128 + stopped_by : kOk;
    }
};

const Registrar<WmbusCommand> reg;

} // namespace

} // namespace tessera::cli
