#pragma once

// The converter simulator (tools/mbus_sim.cpp) as a test peer: started with a
// meters file on a free port of 127.0.0.1 (or, given --serial, on a new
// pseudo-terminal), stopped with the test.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ScratchDir.h"
#include "platform/Process.h"

namespace tessera::test {

class MbusSim {
public:
    // `config` is the meters file's JSON text; `extra` further arguments.
    explicit MbusSim(const std::string& config, const std::vector<std::string>& extra = {})
    {
        std::ofstream(dir_ / "meters.json") << config;
        std::vector<std::string> args{"--config", (dir_ / "meters.json").string(), "--port", "0", "--port-file",
                                      (dir_ / "port").string(), "--log", (dir_ / "log").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string error;
        process_ = Process::spawn(std::filesystem::path(TESSERA_TOOLS_DIR) / "mbus_sim", args, {}, &error);
        if (!process_)
            throw std::runtime_error("mbus_sim does not start: " + error);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(dir_ / "port")) {
            if (process_->poll() || std::chrono::steady_clock::now() > give_up)
                throw std::runtime_error("mbus_sim did not come up");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::ifstream(dir_ / "port") >> where_;
        if (!where_.empty() && where_.find_first_not_of("0123456789") == std::string::npos)
            port_ = static_cast<std::uint16_t>(std::stoul(where_));
    }
    ~MbusSim()
    {
        if (process_) {
            process_->kill();
            process_->wait();
        }
    }
    MbusSim(const MbusSim&) = delete;
    MbusSim& operator=(const MbusSim&) = delete;

    std::uint16_t port() const { return port_; }
    // With --serial: the pseudo-terminal a serial master opens.
    const std::string& serial_path() const { return where_; }

    // Every datagram the simulator received, as upper-case hexadecimal.
    std::vector<std::string> received() const
    {
        std::vector<std::string> lines;
        std::ifstream in(dir_ / "log");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("rx ", 0) == 0)
                lines.push_back(line.substr(3));
        return lines;
    }

private:
    ScratchDir dir_{"mbus-sim"};
    std::optional<Process> process_;
    std::uint16_t port_ = 0;
    std::string where_;
};

// Hexadecimal of a text as the simulator logs it.
inline std::string hex_of_text(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        s += digits[b >> 4];
        s += digits[b & 0x0F];
    }
    return s;
}

// The same for bytes: a frame as the simulator logs it.
inline std::string hex_of_bytes(std::span<const std::uint8_t> bytes)
{
    return hex_of_text({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace tessera::test
