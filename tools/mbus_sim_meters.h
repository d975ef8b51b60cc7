#pragma once

// The simulator's meters file: the wired meters with their telegrams and
// drifting records, and the radio module's telegrams (see mbus_sim.cpp for
// the file's keys); with what both front ends share: bus time, the file that
// tells a test the simulator is ready, the bytes of the log.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mbus_sim_meters {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// A record whose value moves by `amount` each time its telegram is read anew.
struct Drift {
    std::size_t offset = 0; // of the data in the telegram's records area
    std::size_t length = 0;
    enum Kind { Binary, Bcd, Real } kind = Binary;
    double amount = 0;
};

struct Meter {
    int primary = 0;
    std::string id = "00000000"; // eight decimal digits
    std::uint16_t manufacturer = 0;
    int version = 0;
    int medium = 0;
    int status = 0;
    double delay_ms = 0;
    std::vector<Bytes> telegrams;
    std::vector<std::vector<Drift>> drifts; // per telegram
    std::vector<int> silent;                // REQ_UD2 requests (from 1) left unanswered
    int requests = 0;
    // Link state.
    bool selected = false;
    int next = 0;       // telegram sent on the next new request
    int last_fcb = -1;  // frame count bit of the last REQ_UD2, -1 after a reset
    int last_sent = -1; // telegram sent last
    std::uint8_t access = 0;
};

struct RadioTelegram {
    Bytes datagram;
    Bytes identity; // link-layer manufacturer, address, version, device type
    Bytes key;      // empty: no key opens it
    Bytes decrypted;
};

struct Config {
    int baud = 2400;
    double speed = 1;
    bool no_slave_report = true;
    bool analyzer = true;
    std::vector<Meter> meters;
    bool configuration = true;
    std::string radio_module = "TELIT";
    bool disable_answer = true;
    std::vector<std::string> refuse;
    double period_ms = 200;
    bool repeat = false;
    std::vector<RadioTelegram> telegrams;
};

// Milliseconds one character of 11 bits takes at `baud`, the bus running
// `speed` times faster than real time.
inline double char_ms(int baud, double speed)
{
    return 11.0 * 1000.0 / baud / speed;
}

// The moment `ms` milliseconds after `t`.
inline Clock::time_point after(Clock::time_point t, double ms)
{
    return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// `text` and a line end into `path`, written aside and renamed into place so
// that whoever waits for the file never reads it half written.
inline void write_ready_file(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    std::ofstream(temporary) << text << '\n';
    std::filesystem::rename(temporary, path);
}

// Bytes in hexadecimal, two capital digits each, no blanks (the log's lines).
inline std::string hex_text(std::span<const std::uint8_t> b)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (const std::uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 0x0F];
    }
    return s;
}

inline Bytes radio_datagram(const Bytes& body, int rssi)
{
    Bytes d{static_cast<std::uint8_t>(body.size())};
    d.insert(d.end(), body.begin(), body.end());
    d.push_back(0);
    d.push_back(static_cast<std::uint8_t>(rssi));
    return d;
}

inline std::optional<Bytes> parse_hex(const std::string& text)
{
    Bytes out;
    int high = -1;
    for (const char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        else
            return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return out;
}

inline std::uint16_t manufacturer_code(const std::string& letters)
{
    if (letters.size() != 3)
        throw std::runtime_error("manufacturer must be three letters A..Z");
    unsigned code = 0;
    for (const char c : letters) {
        if (c < 'A' || c > 'Z')
            throw std::runtime_error("manufacturer must be three letters A..Z");
        code = code << 5 | static_cast<unsigned>(c - 'A' + 1);
    }
    return static_cast<std::uint16_t>(code);
}

// Where the data of one record (DIF, DIFEs, VIF, VIFEs, data) lies, for a
// drift: numbers of fixed length only.
inline Drift drift_of(const Bytes& record, double amount)
{
    if (record.empty())
        throw std::runtime_error("a drifting record is empty");
    std::size_t i = 1;
    while (i < record.size() && (record[i - 1] & 0x80) != 0)
        ++i; // DIFEs
    if (i >= record.size())
        throw std::runtime_error("a drifting record has no VIF");
    const std::uint8_t vif = record[i];
    ++i;
    if ((vif & 0x7F) == 0x7C)
        throw std::runtime_error("a drifting record cannot have a plain-text VIF");
    bool more = (vif & 0x80) != 0;
    while (more && i < record.size())
        more = (record[i++] & 0x80) != 0; // VIFEs
    static const int lengths[16] = {0, 1, 2, 3, 4, 4, 6, 8, 0, 1, 2, 3, 4, -1, 6, -1};
    const int field = record[0] & 0x0F;
    if (lengths[field] <= 0)
        throw std::runtime_error("a drifting record needs a number of fixed length (data field 1..7, 9..C, E)");
    Drift d;
    d.offset = i;
    d.length = static_cast<std::size_t>(lengths[field]);
    d.kind = field == 5 ? Drift::Real : field >= 9 ? Drift::Bcd : Drift::Binary;
    d.amount = amount;
    if (record.size() != d.offset + d.length)
        throw std::runtime_error("a drifting record holds " + std::to_string(record.size()) +
                                 " bytes, not its header and " + std::to_string(d.length) + " data bytes");
    return d;
}

// Adds a drift's amount to the number in `records` (two's complement and
// BCD wrap around at their width).
inline void apply_drift(Bytes& records, const Drift& d)
{
    std::uint8_t* p = records.data() + d.offset;
    if (d.kind == Drift::Real) {
        float f;
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i)
            bits |= std::uint32_t{p[i]} << (8 * i);
        std::memcpy(&f, &bits, 4);
        f = static_cast<float>(f + d.amount);
        std::memcpy(&bits, &f, 4);
        for (std::size_t i = 0; i < 4; ++i)
            p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        return;
    }
    const auto step = static_cast<long long>(std::llround(d.amount));
    if (d.kind == Drift::Binary) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < d.length; ++i)
            v |= std::uint64_t{p[i]} << (8 * i);
        v += static_cast<std::uint64_t>(step);
        for (std::size_t i = 0; i < d.length; ++i)
            p[i] = static_cast<std::uint8_t>(v >> (8 * i));
        return;
    }
    long long v = 0, scale = 1;
    for (std::size_t i = 0; i < d.length; ++i, scale *= 100)
        v += ((p[i] >> 4) * 10 + (p[i] & 0x0F)) * scale;
    v = ((v + step) % scale + scale) % scale;
    for (std::size_t i = 0; i < d.length; ++i, v /= 100)
        p[i] = static_cast<std::uint8_t>((v % 100 / 10) << 4 | v % 10);
}

// Record bytes of the longest long frame (L = 255).
constexpr std::size_t kMaxRecordBytes = 255 - 3 - 12;

inline Config load_config(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    const nlohmann::json j = nlohmann::json::parse(in);
    Config config;
    config.baud = j.value("baud", 2400);
    config.speed = j.value("speed", 1.0);
    config.no_slave_report = j.value("no_slave_report", true);
    config.analyzer = j.value("analyzer", true);
    for (const nlohmann::json& m : j.value("meters", nlohmann::json::array())) {
        Meter meter;
        meter.primary = m.value("primary", 0);
        meter.id = m.value("id", std::string("00000000"));
        if (meter.id.size() != 8 ||
            !std::all_of(meter.id.begin(), meter.id.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw std::runtime_error("meter id must be eight decimal digits: " + meter.id);
        meter.manufacturer = manufacturer_code(m.value("manufacturer", std::string("AAA")));
        meter.version = m.value("version", 0);
        meter.medium = m.value("medium", 0);
        meter.status = m.value("status", 0);
        meter.delay_ms = m.value("delay_ms", 0.0);
        for (const nlohmann::json& t : m.value("telegrams", nlohmann::json::array())) {
            // A telegram is its records area in one text, or a list of its
            // records, each a text or {"hex": ..., "drift": amount}.
            std::optional<Bytes> records = Bytes{};
            std::vector<Drift> drifts;
            if (t.is_string()) {
                records = parse_hex(t.get<std::string>());
                if (!records)
                    throw std::runtime_error("telegram is not hexadecimal: " + t.get<std::string>());
            } else {
                for (const nlohmann::json& r : t) {
                    const std::string text = r.is_string() ? r.get<std::string>() : r.value("hex", std::string());
                    const std::optional<Bytes> record = parse_hex(text);
                    if (!record)
                        throw std::runtime_error("record is not hexadecimal: " + text);
                    if (r.is_object() && r.contains("drift")) {
                        Drift d = drift_of(*record, r.at("drift").get<double>());
                        d.offset += records->size();
                        drifts.push_back(d);
                    }
                    records->insert(records->end(), record->begin(), record->end());
                }
            }
            // The length field (one byte) counts C, A, CI, the 12-byte fixed
            // header and the records: at most 240 record bytes fit.
            if (records->size() > kMaxRecordBytes)
                throw std::runtime_error(
                    "meter " + meter.id + " (primary " + std::to_string(meter.primary) + "): telegram " +
                    std::to_string(meter.telegrams.size() + 1) + " holds " + std::to_string(records->size()) +
                    " record bytes; a long frame carries at most " + std::to_string(kMaxRecordBytes));
            meter.telegrams.push_back(*records);
            meter.drifts.push_back(std::move(drifts));
        }
        if (meter.telegrams.empty()) {
            meter.telegrams.emplace_back();
            meter.drifts.emplace_back();
        }
        meter.silent = m.value("silent", std::vector<int>{});
        config.meters.push_back(std::move(meter));
    }
    config.configuration = j.value("configuration", true);
    config.radio_module = j.value("radio_module", std::string("TELIT"));
    config.disable_answer = j.value("disable_answer", true);
    config.refuse = j.value("refuse", std::vector<std::string>{});
    const nlohmann::json radio = j.value("wireless", nlohmann::json::object());
    config.period_ms = radio.value("period_ms", 200.0);
    config.repeat = radio.value("repeat", false);
    auto hex_field = [](const nlohmann::json& t, const char* name) {
        const std::string text = t.value(name, std::string());
        const std::optional<Bytes> bytes = parse_hex(text);
        if (!bytes)
            throw std::runtime_error(std::string(name) + " is not hexadecimal: " + text);
        return *bytes;
    };
    for (const nlohmann::json& t : radio.value("telegrams", nlohmann::json::array())) {
        RadioTelegram telegram;
        const int rssi = t.value("rssi", 0);
        if (t.contains("raw")) {
            telegram.datagram = hex_field(t, "raw");
        } else {
            const Bytes body = hex_field(t, "body");
            if (body.size() < 9 || body.size() > 255)
                throw std::runtime_error("a telegram body holds 9 to 255 bytes");
            telegram.datagram = radio_datagram(body, rssi);
            telegram.identity.assign(body.begin() + 1, body.begin() + 9);
            telegram.key = hex_field(t, "key");
            const Bytes decrypted = hex_field(t, "decrypted");
            if (!decrypted.empty())
                telegram.decrypted = radio_datagram(decrypted, rssi);
        }
        config.telegrams.push_back(std::move(telegram));
    }
    if (config.baud <= 0 || config.speed <= 0 || config.period_ms <= 0)
        throw std::runtime_error("baud, speed and period_ms must be positive");
    return config;
}

} // namespace mbus_sim_meters
