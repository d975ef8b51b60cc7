#pragma once

// The simulator's serial front end: the wired bus as a serial M-Bus master
// sees it, on a pseudo-terminal. The master writes telegrams to the line's
// far end (the path printed at start, or written to the path file) and reads the meters' answers from it,
// character by character at the bus speed, with the same timing model as
// the converter: the request's own transfer time, then each meter's
// reaction time, then the answer's characters. There is no analyzer mode.
// Meters answering at once put their answers on the line one after the
// other, which a master reads as characters that form no sound frame.
//
// Line faults for tests: `noise` characters go on the line before every
// answer, followed by a pause of two character times + 30 ms; with
// `vanish_after` the line disappears (as an unplugged USB adapter does) once
// that many requests have been received.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "mbus_sim_meters.h"

namespace mbus_sim_serial {

using mbus_sim_meters::after;
using mbus_sim_meters::Bytes;
using mbus_sim_meters::char_ms;
using mbus_sim_meters::Clock;
using mbus_sim_meters::hex_text;
using mbus_sim_meters::write_ready_file;

// What the bus answers to one request.
struct LineAnswer {
    Bytes bytes;
    double delay_ms = 0; // the slowest answering meter's own reaction time
    bool any = false;
};

struct LineOptions {
    int baud = 2400;
    double speed = 1;
    std::string path_file; // receives the line's path once it is ready
    Bytes noise;
    long vanish_after = -1;
};

// The length of the request at the start of `in` once it is complete, 0
// while it is not, -1 when the first character starts no request.
inline long request_length(const Bytes& in)
{
    if (in[0] == 0x10)
        return in.size() >= 5 ? 5 : 0;
    if (in[0] != 0x68)
        return -1;
    if (in.size() < 4)
        return 0;
    if (in[1] != in[2] || in[3] != 0x68)
        return -1;
    const long length = long{in[1]} + 6;
    return static_cast<long>(in.size()) >= length ? length : 0;
}

// Serves the bus on a new pseudo-terminal until killed. 3 when no
// pseudo-terminal can be made.
inline int serve(const LineOptions& options, const std::function<LineAnswer(const Bytes&)>& bus,
                 std::ofstream& log)
{
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::cerr << "mbus_sim: no pseudo-terminal: " << std::strerror(errno) << '\n';
        return 3;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    // Raw, so that no character is echoed or translated before the master
    // sets the line up itself. The simulator keeps its own end open so that
    // the line stays up while no master has it open.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);

    if (options.path_file.empty())
        std::cout << "mbus_sim: serial M-Bus master on " << name << std::endl;
    else
        write_ready_file(options.path_file, name);

    const double ms_per_char = char_ms(options.baud, options.speed);
    struct Due {
        Clock::time_point at;
        std::uint8_t byte;
    };
    std::deque<Due> out;
    Bytes in;
    Clock::time_point last_in = Clock::now();
    long requests = 0;
    std::uint8_t buffer[512];
    for (;;) {
        int wait = -1;
        if (!out.empty()) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(out.front().at - Clock::now()).count();
            wait = ms < 0 ? 0 : static_cast<int>(ms) + 1;
        }
        pollfd p{master, POLLIN, 0};
        ::poll(&p, 1, wait);

        // Characters that are due go on the line.
        const Clock::time_point now = Clock::now();
        Bytes chunk;
        while (!out.empty() && out.front().at <= now) {
            chunk.push_back(out.front().byte);
            out.pop_front();
        }
        if (!chunk.empty()) {
            [[maybe_unused]] const ssize_t written = ::write(master, chunk.data(), chunk.size());
        }
        if ((p.revents & POLLIN) == 0)
            continue;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        const Clock::time_point arrived = Clock::now();
        // A pause ends whatever came before: a request is sent in one go.
        if (arrived - last_in > std::chrono::milliseconds(100))
            in.clear();
        last_in = arrived;
        in.insert(in.end(), buffer, buffer + n);
        while (!in.empty()) {
            const long length = request_length(in);
            if (length < 0) {
                in.erase(in.begin());
                continue;
            }
            if (length == 0)
                break;
            const Bytes request(in.begin(), in.begin() + length);
            in.erase(in.begin(), in.begin() + length);
            if (log.is_open())
                log << "rx " << hex_text(request) << std::endl;
            if (++requests == options.vanish_after) {
                // The adapter is unplugged: the line goes away for good.
                ::close(master);
                ::close(slave);
                std::cout << "mbus_sim: serial line gone" << std::endl;
                for (;;)
                    ::pause();
            }
            const LineAnswer a = bus(request);
            // The request's transfer, then 11 bit times before any meter may answer.
            Clock::time_point t = after(arrived, ms_per_char * static_cast<double>(request.size() + 1));
            if (!a.any)
                continue;
            if (!options.noise.empty()) {
                for (const std::uint8_t b : options.noise) {
                    t = after(t, ms_per_char);
                    out.push_back({t, b});
                }
                t = after(t, 2 * ms_per_char + 30);
            }
            t = after(t, a.delay_ms / options.speed);
            for (const std::uint8_t b : a.bytes) {
                t = after(t, ms_per_char);
                out.push_back({t, b});
            }
        }
    }
}

} // namespace mbus_sim_serial
