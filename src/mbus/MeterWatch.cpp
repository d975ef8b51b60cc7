#include "mbus/MeterWatch.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <functional>

#include "editors/Csv.h"
#include "mbus/LinkLayer.h"
#include "mbus/LongFrame.h"
#include "mbus/ScanEndWait.h"
#include "mbus/SerialFrames.h"

namespace tessera::mbus {

namespace {

// Characters of the telegrams a readout puts on the bus.
constexpr std::uint64_t kShortFrameChars = 5;  // SND_NKE, REQ_UD2
constexpr std::uint64_t kSelectionChars = 17;  // 68 0B 0B 68 ... 16
constexpr std::uint64_t kAcknowledgeChars = 1; // E5
constexpr std::uint64_t kLongestAnswerChars = 255 + 6;

// Longest real-time wait between looks at the clock, so a scaled clock is
// followed closely and a stop is seen at once.
constexpr auto kWaitSlice = std::chrono::milliseconds(20);

std::string two(int v)
{
    return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
}

const char* const kNoAnswer = "no answer";
const char* const kNoConverter = "the converter did not enter analyzer mode";

// A reading as far as the choice of the meter tells it, without records.
WatchReading chosen_meter(std::uint64_t round, std::chrono::system_clock::time_point at, TScanType type,
                          std::uint32_t meter)
{
    WatchReading r;
    r.round = round;
    r.at = at;
    r.time = iso8601_local(at);
    r.type = type;
    r.meter = meter;
    if (type == saPrimaryAddress)
        r.primary = static_cast<std::uint16_t>(meter);
    else
        r.identification = identification_text(meter);
    return r;
}

} // namespace

MeterList parse_meter_list(std::string_view text, TScanType type)
{
    MeterList list;
    const bool primary = type == saPrimaryAddress;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        std::string_view item = text.substr(from, comma == std::string_view::npos ? text.npos : comma - from);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        const bool digits =
            !item.empty() && std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
        std::uint32_t value = 0;
        if (primary) {
            if (!digits || item.size() > 3 ||
                std::from_chars(item.data(), item.data() + item.size(), value).ec != std::errc() ||
                value > static_cast<std::uint32_t>(kLastPrimaryAddress)) {
                list.error = "\"" + std::string(item) + "\" is not a primary address (0..250)";
                break;
            }
        } else {
            if (!digits || item.size() != 8) {
                list.error = "\"" + std::string(item) + "\" is not an identification number (eight digits)";
                break;
            }
            for (const char c : item)
                value = value << 4 | static_cast<std::uint32_t>(c - '0');
        }
        if (std::find(list.meters.begin(), list.meters.end(), value) != list.meters.end()) {
            list.error = meter_name(type, value) + " is named twice";
            break;
        }
        list.meters.push_back(value);
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
    if (!list.error.empty())
        list.meters.clear();
    return list;
}

std::uint64_t round_bus_time_ms(const ScanSettings& settings)
{
    const std::uint64_t telegrams = static_cast<std::uint64_t>(std::max(1, settings.Cut_After));
    const std::uint64_t opening =
        (settings.ScanType == saPrimaryAddress ? kShortFrameChars : kSelectionChars) + kAcknowledgeChars;
    const std::uint64_t per_meter = opening + telegrams * (kShortFrameChars + kLongestAnswerChars);
    return serial_transfer_ms(settings.Baudrate, per_meter * settings.Readout_Meters.size());
}

std::uint32_t minimum_period_s(const ScanSettings& settings)
{
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (round_bus_time_ms(settings) + 999) / 1000));
}

std::string iso8601_local(std::chrono::system_clock::time_point t)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    const long offset = tm.tm_gmtoff / 60;
    const long magnitude = offset < 0 ? -offset : offset;
    return std::to_string(tm.tm_year + 1900) + '-' + two(tm.tm_mon + 1) + '-' + two(tm.tm_mday) + 'T' +
           two(tm.tm_hour) + ':' + two(tm.tm_min) + ':' + two(tm.tm_sec) + (offset < 0 ? '-' : '+') +
           two(static_cast<int>(magnitude / 60)) + ':' + two(static_cast<int>(magnitude % 60));
}

std::string meter_name(TScanType type, std::uint32_t meter)
{
    if (type == saPrimaryAddress)
        return std::to_string(meter);
    std::string text(8, '0');
    for (std::size_t i = 0; i < 8; ++i)
        text[i] = static_cast<char>('0' + ((meter >> (4 * (7 - i))) & 0xF));
    return text;
}

std::string watch_csv_header()
{
    return "time,primary,identification,record,description,value,unit,storage,tariff,function,error\n";
}

std::string watch_csv_rows(const WatchReading& r)
{
    const std::string primary = r.primary ? std::to_string(*r.primary) : std::string();
    std::string out;
    if (!r.error.empty()) {
        out += delimited_line({r.time, primary, r.identification, "", "", "", "", "", "", "", r.error}, ',');
        out += '\n';
        return out;
    }
    for (std::size_t i = 0; i < r.records.size(); ++i) {
        const TVariable_MBus& v = r.records[i];
        const std::string value = v.value_kind == kValueNumber ? v.NumberStr
                                  : v.value_kind == kValueText ? v.TextStr
                                                               : v.ValueStr;
        out += delimited_line({r.time, primary, r.identification, std::to_string(i + 1), v.Desc_Type_Data, value,
                               v.UnitStr, std::to_string(v.storage_number), std::to_string(v.tarif),
                               v.FunctionFieldStr, ""},
                              ',');
        out += '\n';
    }
    return out;
}

// Turns the engine's reports of one round into readings.
class MeterWatch::RoundListener final : public ScanEndWait {
public:
    RoundListener(WatchListener& out, const std::vector<TSlave_MBus>& slaves, TScanType type,
                  std::function<std::chrono::system_clock::time_point()> wall)
        : out_(out), slaves_(slaves), type_(type), wall_(std::move(wall))
    {
    }
    // Before the round's scan starts (which hands `round` to the engine's thread).
    void begin(std::uint64_t round)
    {
        round_ = round;
        rearm();
    }
    void Proc_Slave_List(int kind, std::uint32_t value, int found, int scan) override
    {
        (void)scan;
        if (kind != kSlave)
            return;
        WatchReading r = chosen_meter(round_, wall_(), type_, value);
        // A meter that answered was appended just before its report.
        if (found != 0 && !slaves_.empty()) {
            const TSlave_MBus& s = slaves_.back();
            r.primary = s.Primary_Addresss;
            r.identification = s.Secondary_Addresss;
            r.records = s.List_Var;
        } else {
            r.error = kNoAnswer;
        }
        out_.reading(r);
    }

private:
    WatchListener& out_;
    const std::vector<TSlave_MBus>& slaves_;
    TScanType type_;
    std::function<std::chrono::system_clock::time_point()> wall_;
    std::uint64_t round_ = 0;
};

MeterWatch::MeterWatch(const Clock& clock, UdpTransport& transport) : clock_(clock), engine_(clock, transport) {}

void MeterWatch::stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    engine_.Abort_Scan();
    wake_.notify_all();
}

std::string MeterWatch::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

MeterWatch::Outcome MeterWatch::run(const WatchSettings& settings, WatchListener& listener)
{
    ScanSettings scan = settings.scan;
    scan.Readout = true;
    if (scan.Readout_Meters.empty() || settings.every_s < minimum_period_s(scan))
        return Outcome::BadSettings;

    const std::uint64_t tick0 = clock_.now_ms();
    const auto wall0 = std::chrono::system_clock::now();
    auto wall = [this, tick0, wall0] {
        return wall0 + std::chrono::milliseconds(clock_.now_ms() - tick0);
    };
    auto stopped = [this] {
        std::lock_guard lock(mutex_);
        return stop_;
    };
    const std::uint64_t period_ms = std::uint64_t{settings.every_s} * 1000;
    std::vector<TSlave_MBus> slaves;
    RoundListener round_listener(listener, slaves, scan.ScanType, wall);
    std::uint64_t due = tick0;
    for (std::uint64_t round = 1; settings.count == 0 || round <= settings.count; ++round) {
        // Waits for the round's time, telling the seconds left.
        std::uint64_t told = ~std::uint64_t{0};
        for (;;) {
            const std::uint64_t now = clock_.now_ms();
            if (now >= due)
                break;
            const std::uint64_t left_s = (due - now + 999) / 1000;
            if (left_s != told) {
                told = left_s;
                listener.waiting(round, left_s);
            }
            std::unique_lock lock(mutex_);
            if (stop_)
                break;
            wake_.wait_for(lock, std::min<std::chrono::milliseconds>(kWaitSlice,
                                                                     std::chrono::milliseconds(due - now)));
        }
        if (stopped())
            return Outcome::Stopped;

        listener.round_started(round);
        slaves.clear();
        round_listener.begin(round);
        switch (engine_.Start_Scan(scan, slaves, round_listener)) {
        case TMBusScanDecode::StartResult::Started:
            break;
        case TMBusScanDecode::StartResult::TransportFailed: {
            std::lock_guard lock(mutex_);
            error_ = engine_.start_error();
            return Outcome::StartFailed;
        }
        default:
            return Outcome::BadSettings;
        }
        // A stop that came before the start above would be lost to it.
        if (stopped())
            engine_.Abort_Scan();
        round_listener.wait_ended();
        if (stopped())
            return Outcome::Stopped;
        if (engine_.Result() == TMBusScanDecode::kResultPortLost) {
            std::lock_guard lock(mutex_);
            error_ = engine_.lost_reason();
            return Outcome::PortLost;
        }
        if (engine_.Result() == 2) {
            if (round == 1)
                return Outcome::NoConverter;
            // Later on the converter may be restarting: every meter is
            // reported and tried again next round.
            for (const std::uint32_t m : scan.Readout_Meters) {
                WatchReading r = chosen_meter(round, wall(), scan.ScanType, m);
                r.error = kNoConverter;
                listener.reading(r);
            }
        }
        due += period_ms;
        // A round that ran over its period is followed at once.
        due = std::max(due, clock_.now_ms());
    }
    return Outcome::Finished;
}

} // namespace tessera::mbus
