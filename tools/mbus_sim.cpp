// A converter in analyzer mode with simulated wired M-Bus meters behind it,
// for tests, benchmarks and training. It listens on 127.0.0.1 only.
//
//   mbus_sim --config METERS.json [--port N] [--port-file FILE] [--log FILE]
//            [--baud N] [--speed F]
//   mbus_sim --config METERS.json --serial [--port-file FILE] [--log FILE]
//            [--baud N] [--speed F] [--noise HEX] [--vanish-after N]
//
// --serial serves the wired meters on a pseudo-terminal instead, as a serial
// M-Bus master sees them (mbus_sim_serial.h); the path to open is printed,
// or written to --port-file when one is given.
//
// --port 0 binds any free port; --port-file receives the bound port once the
// simulator is ready. --log gets one line per datagram received ("rx" and the
// bytes in hexadecimal). The meters file:
//
//   { "baud": 2400, "speed": 1, "no_slave_report": true, "analyzer": true,
//     "meters": [ { "primary": 1, "id": "12345678", "manufacturer": "ABC",
//                   "version": 1, "medium": 7, "status": 0, "delay_ms": 0,
//                   "telegrams": [ "0C13 78563412", "..." ] } ] }
//
// A telegram may also be a list of its records, each a text or an object
// with a "drift": [ "0C13 78563412", { "hex": "0413 E8030000", "drift": 5 } ].
// Each time the telegram is sent anew (not repeated) the drifting record's
// number grows by the amount (two's complement and BCD numbers wrap at their
// width; a 32-bit real takes fractions). A meter's "silent": [3, 4] leaves
// its 3rd and 4th REQ_UD2 (counted from 1, repeats included) unanswered, as a
// meter that drops off the bus and comes back.
//
// "telegrams" holds the records area of each answer of a meter in hexadecimal,
// at most 240 bytes (every one but the last normally ends with the
// more-records marker 1F); a REQ_UD2 with the frame count bit toggled gets
// the next one, the same bit again repeats the last. Bus time is 11 bits per
// character at "baud", divided by "speed"; "delay_ms" adds a meter's own reaction time (also divided by
// "speed"). "no_slave_report" makes the converter answer a selection that no
// meter takes with NO_SLAVE; "analyzer": false makes it ignore the command
// that switches analyzer mode on.
//
// Configuration mode relays to a wireless M-Bus radio module instead:
//
//   { "configuration": true, "radio_module": "TELIT", "disable_answer": true,
//     "refuse": [ "ATS422=3\r" ],
//     "wireless": { "period_ms": 200, "repeat": false, "telegrams": [
//        { "body": "44 2D2C 78563412 01 07 7A 01 00 0000 2F2F 0C13 ...", "rssi": 80,
//          "key": "000102...0F", "decrypted": "44 2D2C ... 2F2F 0C13 ..." },
//        { "raw": "0A 0102" } ] } }
//
// "configuration": false ignores the command that switches it on;
// "radio_module" is the answer to the module query; "disable_answer": false
// leaves the switch-off command unanswered. The module answers "+++" and
// every AT command after it with "OK\r" ("ERROR\r" for those in "refuse");
// after "ATO\r" it relays one telegram every "period_ms" (divided by
// "speed"), in list order, the list once or, with "repeat", over and over.
// A telegram "body" (C field to the end of the data) is sent as L, body and
// two bytes whose last is "rssi"; "raw" is sent as it stands. Once a key has
// been loaded for a meter (ATS461..468 its link-layer identity, ATS470..485
// the key, ATS460=5 to take it) that equals its "key", the module relays the
// meter's "decrypted" body instead.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "mbus_sim_meters.h"
#include "mbus_sim_serial.h"

namespace {

using namespace mbus_sim_meters;

// The radio module behind the converter's configuration mode.
struct RadioModule {
    bool command_mode = false;
    bool receiving = false;
    std::vector<int> registers = std::vector<int>(512, 0);
    std::vector<Bytes> loaded; // identity (8 bytes) followed by the key (16 bytes)
    std::size_t next = 0;

    // The answer to one command, empty for none.
    std::string command(const Config& config, const std::string& text)
    {
        if (text == "+++") {
            command_mode = true;
            receiving = false;
            return "OK\r";
        }
        if (!command_mode || text.size() < 3 || text.rfind("AT", 0) != 0 || text.back() != '\r')
            return {};
        if (std::find(config.refuse.begin(), config.refuse.end(), text) != config.refuse.end())
            return "ERROR\r";
        if (text == "ATO\r") {
            command_mode = false;
            receiving = true;
        } else if (text.rfind("ATS", 0) == 0) {
            const std::size_t equals = text.find('=');
            if (equals == std::string::npos)
                return "ERROR\r";
            int reg = -1, value = -1;
            try {
                reg = std::stoi(text.substr(3, equals - 3));
                value = std::stoi(text.substr(equals + 1));
            } catch (const std::exception&) {
                return "ERROR\r";
            }
            if (reg < 0 || reg >= static_cast<int>(registers.size()) || value < 0 || value > 255)
                return "ERROR\r";
            registers[static_cast<std::size_t>(reg)] = value;
            if (reg == 460 && value == 5) {
                Bytes entry;
                for (int r = 461; r <= 468; ++r)
                    entry.push_back(static_cast<std::uint8_t>(registers[static_cast<std::size_t>(r)]));
                for (int r = 470; r <= 485; ++r)
                    entry.push_back(static_cast<std::uint8_t>(registers[static_cast<std::size_t>(r)]));
                loaded.push_back(entry);
            }
        }
        return "OK\r";
    }

    // The next telegram to relay, none when the list is through.
    std::optional<Bytes> next_telegram(const Config& config)
    {
        if (config.telegrams.empty() || (!config.repeat && next >= config.telegrams.size()))
            return std::nullopt;
        const RadioTelegram& t = config.telegrams[next % config.telegrams.size()];
        ++next;
        if (!t.decrypted.empty() && !t.key.empty()) {
            Bytes wanted = t.identity;
            wanted.insert(wanted.end(), t.key.begin(), t.key.end());
            if (std::find(loaded.begin(), loaded.end(), wanted) != loaded.end())
                return t.decrypted;
        }
        return t.datagram;
    }
};

std::uint8_t sum8(const Bytes& b, std::size_t from, std::size_t to)
{
    unsigned s = 0;
    for (std::size_t i = from; i < to; ++i)
        s += b[i];
    return static_cast<std::uint8_t>(s);
}

// RSP_UD with the fixed header of the meter and one records area.
Bytes user_data(Meter& m, const Bytes& records)
{
    Bytes f{0x68, 0, 0, 0x68, 0x08, static_cast<std::uint8_t>(m.primary), 0x72};
    for (int i = 3; i >= 0; --i) // identification number, BCD, least significant byte first
        f.push_back(static_cast<std::uint8_t>((m.id[static_cast<std::size_t>(2 * i)] - '0') << 4 |
                                              (m.id[static_cast<std::size_t>(2 * i + 1)] - '0')));
    f.push_back(static_cast<std::uint8_t>(m.manufacturer & 0xFF));
    f.push_back(static_cast<std::uint8_t>(m.manufacturer >> 8));
    f.push_back(static_cast<std::uint8_t>(m.version));
    f.push_back(static_cast<std::uint8_t>(m.medium));
    f.push_back(m.access++);
    f.push_back(static_cast<std::uint8_t>(m.status));
    f.push_back(0);
    f.push_back(0);
    f.insert(f.end(), records.begin(), records.end());
    const std::size_t length = f.size() - 4;
    f[1] = f[2] = static_cast<std::uint8_t>(length);
    f.push_back(sum8(f, 4, f.size()));
    f.push_back(0x16);
    return f;
}

bool selection_matches(const Meter& m, const Bytes& t)
{
    // t: 68 0B 0B 68 C FD 52 id0 id1 id2 id3 man0 man1 ver med cs 16
    for (int digit = 0; digit < 8; ++digit) {
        const std::uint8_t byte = t[static_cast<std::size_t>(7 + 3 - digit / 2)];
        const int nibble = digit % 2 == 0 ? byte >> 4 : byte & 0x0F;
        if (nibble != 0x0F && nibble != m.id[static_cast<std::size_t>(digit)] - '0')
            return false;
    }
    const unsigned man = static_cast<unsigned>(t[11] | t[12] << 8);
    if (man != 0xFFFF && man != m.manufacturer)
        return false;
    if (t[13] != 0xFF && t[13] != m.version)
        return false;
    if (t[14] != 0xFF && t[14] != m.medium)
        return false;
    return true;
}

void reset_link(Meter& m)
{
    m.next = 0;
    m.last_fcb = -1;
    m.last_sent = -1;
}

// What the bus answers to one telegram, for either front end.
using Answer = mbus_sim_serial::LineAnswer;

void add_answer(Answer& a, const Bytes& bytes, const Meter& m)
{
    a.bytes.insert(a.bytes.end(), bytes.begin(), bytes.end()); // several meters at once garble the answer
    a.delay_ms = std::max(a.delay_ms, m.delay_ms);
    a.any = true;
}

bool addressed(const Meter& m, std::uint8_t a)
{
    return a == 0xFD ? m.selected : m.primary == a;
}

// What the bus answers to one telegram (nothing for a broadcast or an
// unknown telegram).
Answer bus_answer(Config& config, const Bytes& t)
{
    Answer a;
    const Bytes ack{0xE5};
    if (t.size() == 5 && t[0] == 0x10 && t[4] == 0x16 && sum8(t, 1, 3) == t[3]) {
        const std::uint8_t c = t[1];
        const std::uint8_t address = t[2];
        for (Meter& m : config.meters) {
            if (c == 0x40) { // SND_NKE
                if (address == 0xFF) {
                    reset_link(m);
                    m.selected = false;
                } else if (addressed(m, address)) {
                    reset_link(m);
                    if (address == 0xFD)
                        m.selected = false;
                    add_answer(a, ack, m);
                }
            } else if ((c & 0xCF) == 0x4B && address != 0xFF && addressed(m, address)) { // REQ_UD2
                if (std::find(m.silent.begin(), m.silent.end(), ++m.requests) != m.silent.end())
                    continue;
                const int fcb = c >> 5 & 1;
                int index = m.next;
                const bool repeat = m.last_fcb >= 0 && fcb == m.last_fcb && m.last_sent >= 0;
                if (repeat)
                    index = m.last_sent; // the same bit again: repeat
                m.last_fcb = fcb;
                m.last_sent = index;
                m.next = (index + 1) % static_cast<int>(m.telegrams.size());
                const auto i = static_cast<std::size_t>(index);
                add_answer(a, user_data(m, m.telegrams[i]), m);
                // A new readout moves the drifting values for the next one.
                if (!repeat)
                    for (const Drift& d : m.drifts[i])
                        apply_drift(m.telegrams[i], d);
            }
        }
        return a;
    }
    if (t.size() >= 9 && t[0] == 0x68 && t[3] == 0x68 && t[1] == t[2] && t.size() == t[1] + 6u &&
        t.back() == 0x16 && sum8(t, 4, t.size() - 2) == t[t.size() - 2]) {
        const std::uint8_t address = t[5];
        const std::uint8_t ci = t[6];
        if (ci == 0x50) { // application reset
            for (Meter& m : config.meters) {
                if (address == 0xFF) {
                    reset_link(m);
                } else if (addressed(m, address)) {
                    reset_link(m);
                    add_answer(a, ack, m);
                }
            }
        } else if (ci == 0x52 && address == 0xFD && t[1] == 0x0B) { // selection
            for (Meter& m : config.meters) {
                m.selected = selection_matches(m, t);
                if (m.selected)
                    add_answer(a, ack, m);
            }
            if (!a.any && config.no_slave_report) {
                const std::string text = "NO_SLAVE\n\r";
                a.bytes.assign(text.begin(), text.end());
                a.any = true;
            }
        }
    }
    return a;
}

struct Pending {
    Clock::time_point due;
    sockaddr_in to;
    Bytes bytes;
};

int usage()
{
    std::cerr << "usage: mbus_sim --config METERS.json [--port N] [--port-file FILE] [--log FILE] [--baud N] "
                 "[--speed F]\n"
                 "       mbus_sim --config METERS.json --serial [--port-file FILE] [--log FILE] [--baud N] "
                 "[--speed F] [--noise HEX] [--vanish-after N]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string config_path, port_file, log_path;
    long port = 10000;
    std::optional<int> baud;
    std::optional<double> speed;
    bool serial = false;
    mbus_sim_serial::LineOptions line;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--serial") {
                serial = true;
                continue;
            }
            if (i + 1 >= argc)
                return usage();
            const std::string value = argv[++i];
            if (arg == "--config")
                config_path = value;
            else if (arg == "--port")
                port = std::stol(value);
            else if (arg == "--port-file")
                port_file = value;
            else if (arg == "--log")
                log_path = value;
            else if (arg == "--baud")
                baud = std::stoi(value);
            else if (arg == "--speed")
                speed = std::stod(value);
            else if (arg == "--noise") {
                const std::optional<Bytes> noise = parse_hex(value);
                if (!noise)
                    return usage();
                line.noise = *noise;
            } else if (arg == "--vanish-after")
                line.vanish_after = std::stol(value);
            else
                return usage();
        }
    } catch (const std::exception&) {
        return usage();
    }
    if (config_path.empty() || port < 0 || port > 65535)
        return usage();

    Config config;
    try {
        config = load_config(config_path);
        if (baud)
            config.baud = *baud;
        if (speed)
            config.speed = *speed;
        if (config.baud <= 0 || config.speed <= 0)
            throw std::runtime_error("baud and speed must be positive");
    } catch (const std::exception& e) {
        std::cerr << "mbus_sim: " << config_path << ": " << e.what() << '\n';
        return 2;
    }
    std::ofstream log;
    if (!log_path.empty())
        log.open(log_path, std::ios::app);
    if (serial) {
        line.baud = config.baud;
        line.speed = config.speed;
        line.path_file = port_file;
        // The NO_SLAVE report is the converter's: on the bus itself a
        // selection no meter takes stays unanswered.
        config.no_slave_report = false;
        return mbus_sim_serial::serve(
            line, [&config](const Bytes& request) { return bus_answer(config, request); }, log);
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::cerr << "mbus_sim: cannot bind 127.0.0.1:" << port << ": " << std::strerror(errno) << '\n';
        return 3;
    }
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    if (!port_file.empty())
        write_ready_file(port_file, std::to_string(ntohs(local.sin_port)));

    bool analyzer = false;
    bool configuration = false;
    RadioModule radio;
    sockaddr_in radio_peer{};
    std::optional<Clock::time_point> next_radio;
    const double radio_period_ms = config.period_ms / config.speed;
    Clock::time_point bus_free = Clock::now();
    std::vector<Pending> pending;
    const double ms_per_char = char_ms(config.baud, config.speed);

    std::uint8_t buffer[4096];
    for (;;) {
        int wait = -1;
        const Clock::time_point now = Clock::now();
        for (const Pending& p : pending) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(p.due - now).count();
            const int w = ms < 0 ? 0 : static_cast<int>(ms) + 1;
            wait = wait < 0 ? w : std::min(wait, w);
        }
        if (next_radio) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*next_radio - now).count();
            const int w = ms < 0 ? 0 : static_cast<int>(ms) + 1;
            wait = wait < 0 ? w : std::min(wait, w);
        }
        pollfd pfd{fd, POLLIN, 0};
        ::poll(&pfd, 1, wait);

        // Answers that are due go out in the order they were made.
        const Clock::time_point t = Clock::now();
        std::stable_sort(pending.begin(), pending.end(),
                         [](const Pending& a, const Pending& b) { return a.due < b.due; });
        while (!pending.empty() && pending.front().due <= t) {
            const Pending& p = pending.front();
            ::sendto(fd, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&p.to),
                     sizeof p.to);
            pending.erase(pending.begin());
        }
        // The radio module relays what it hears while it receives.
        if (next_radio && *next_radio <= t) {
            if (configuration && radio.receiving) {
                if (const std::optional<Bytes> d = radio.next_telegram(config))
                    ::sendto(fd, d->data(), d->size(), 0, reinterpret_cast<const sockaddr*>(&radio_peer),
                             sizeof radio_peer);
                next_radio = after(t, radio_period_ms);
            } else {
                next_radio.reset();
            }
        }
        if (!(pfd.revents & POLLIN))
            continue;

        sockaddr_in from{};
        socklen_t from_length = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
        if (n <= 0)
            continue;
        const Clock::time_point arrived = Clock::now();
        if (log.is_open())
            log << "rx " << hex_text({buffer, static_cast<std::size_t>(n)}) << std::endl;
        const std::string text(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
        auto reply_now = [&](const std::string& s) {
            pending.push_back({arrived, from, Bytes(s.begin(), s.end())});
        };
        if (text == "Velmora_Enable_Analyzer_Mode") {
            if (config.analyzer) {
                analyzer = true;
                reply_now("\n\rAnalyzer_Mode Enabled!\n\r");
            }
            continue;
        }
        if (text == "Velmora_Disable_Analyzer_Mode") {
            analyzer = false;
            reply_now("\n\rAnalyzer_Mode Disabled!\n\r");
            continue;
        }
        if (text == "Velmora_Enable_Configuration_Mode") {
            if (config.configuration) {
                configuration = true;
                analyzer = false;
                reply_now("\n\rConfiguration_Mode Enabled!\n\r");
            }
            continue;
        }
        if (text == "Velmora_Disable_Configuration_Mode") {
            if (config.disable_answer) {
                configuration = false;
                radio.receiving = false;
                radio.command_mode = false;
                next_radio.reset();
                reply_now("\n\rConfiguration_Mode Disabled!\n\r");
            }
            continue;
        }
        if (configuration) {
            if (text == "Velmora_Type_Radio_Module") {
                reply_now("\n\r" + config.radio_module + "\n\r");
                continue;
            }
            const std::string answer = radio.command(config, text);
            if (!answer.empty())
                reply_now(answer);
            if (radio.receiving && !next_radio) {
                radio_peer = from;
                next_radio = after(arrived, radio_period_ms);
            }
            continue;
        }
        if (!analyzer)
            continue;
        const Bytes telegram(buffer, buffer + n);
        const Answer a = bus_answer(config, telegram);
        const Clock::time_point start = std::max(arrived, bus_free);
        const Clock::time_point sent = after(start, ms_per_char * static_cast<double>(telegram.size()));
        if (!a.any) {
            bus_free = sent;
            continue;
        }
        const Clock::time_point done =
            after(sent, ms_per_char * static_cast<double>(a.bytes.size()) + a.delay_ms / config.speed);
        bus_free = done;
        pending.push_back({done, from, a.bytes});
    }
}
