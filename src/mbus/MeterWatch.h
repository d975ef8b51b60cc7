#pragma once

// Watching meters: the chosen meters are read again and again on a period
// through the scan engine's readout, and every reading is handed on as it
// completes (the command line writes it as CSV or JSON, the watch panel plots
// it). Also the meter lists, the period check and the CSV rows both share.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mbus/MBusScanDecode.h"
#include "mbus/Slave.h"
#include "platform/Clock.h"
#include "platform/Udp.h"

namespace tessera::mbus {

// Meters as typed: "1,17,250" (primary addresses 0..250) or
// "11223344,00000017" (identification numbers of eight decimal digits).
// Blanks around the commas are allowed; a meter named twice is refused.
struct MeterList {
    std::vector<std::uint32_t> meters; // identification numbers as their BCD digits
    std::string error;                 // why the text was refused; empty when taken
};
MeterList parse_meter_list(std::string_view text, TScanType type);

// The bus time of one round: every character each meter's readout may put
// on the bus (reset or selection, acknowledge, and for each of up to
// Cut_After telegrams the request and the longest answer), each taking its
// transfer time at the baud rate (serial_transfer_ms).
std::uint64_t round_bus_time_ms(const ScanSettings& settings);
// The shortest period in whole seconds that one round's bus time allows.
std::uint32_t minimum_period_s(const ScanSettings& settings);

// ISO 8601 in local time with the offset, to the second:
// "2027-01-04T07:09:05+01:00".
std::string iso8601_local(std::chrono::system_clock::time_point t);

// One reading of one meter.
struct WatchReading {
    std::uint64_t round = 0; // from 1
    std::chrono::system_clock::time_point at;
    std::string time;                     // `at` as iso8601_local
    TScanType type = saPrimaryAddress;    // how the meter was chosen
    std::uint32_t meter = 0;              // as chosen
    std::optional<std::uint16_t> primary; // known when chosen by it or read
    std::string identification;           // identification number text; empty when unknown
    std::string error;                    // empty: read
    std::vector<TVariable_MBus> records;
};

// The meter as the chosen value names it: the primary address in decimal,
// or the identification number's eight digits.
std::string meter_name(TScanType type, std::uint32_t meter);

// The watch log's CSV: a header line, then per reading one line per record,
// or one line with the error for a meter that did not answer. Lines end in
// LF; values holding a comma, a quote or a line break are quoted.
std::string watch_csv_header();
std::string watch_csv_rows(const WatchReading& reading);

// Reports of a running watch, made on the watch's threads in order.
class WatchListener {
public:
    virtual ~WatchListener() = default;
    virtual void round_started(std::uint64_t round) { (void)round; }
    // A meter was read (or did not answer) in this round.
    virtual void reading(const WatchReading& reading) = 0;
    // Between rounds, whenever the whole seconds left change.
    virtual void waiting(std::uint64_t next_round, std::uint64_t seconds_left)
    {
        (void)next_round;
        (void)seconds_left;
    }
};

struct WatchSettings {
    ScanSettings scan; // converter, baud, Cut_After, ScanType and the meters (Readout_Meters)
    std::uint32_t every_s = 0;
    std::uint64_t count = 0; // rounds; 0 until stopped
};

// Runs a watch on the calling thread. The schedule runs on `clock`: round k
// starts k periods after the first (at once when the round before ran over).
// Time stamps are the wall-clock time at the start plus the time passed on
// `clock`.
class MeterWatch {
public:
    MeterWatch(const Clock& clock, UdpTransport& transport);
    MeterWatch(const MeterWatch&) = delete;
    MeterWatch& operator=(const MeterWatch&) = delete;

    enum class Outcome {
        Finished,     // `count` rounds
        Stopped,      // stop(): the reading in progress is not reported
        NoConverter,  // the converter did not enter analyzer mode in the first round
        BadSettings,  // no meter, a period below the minimum, settings the engine refuses
        StartFailed,  // the transport did not open (error())
        PortLost,     // the serial port went away (error()); the readings before it stand
    };
    Outcome run(const WatchSettings& settings, WatchListener& listener);
    // From any thread: ends the watch at once; the converter leaves analyzer mode.
    void stop();
    std::string error() const;

private:
    class RoundListener;

    const Clock& clock_;
    TMBusScanDecode engine_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::string error_;
};

} // namespace tessera::mbus
