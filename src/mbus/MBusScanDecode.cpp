#include "mbus/MBusScanDecode.h"

#include <algorithm>
#include <ctime>

#include "mbus/LinkLayer.h"
#include "mbus/LongFrame.h"
#include "mbus/RecordDecoder.h"
#include "mbus/ScanSteps.h"

// The engine's start and end, its thread, and the datagram exchange both
// step machines use; the wired steps are in MBusScanWired.cpp, the wireless
// ones in MBusScanWireless.cpp.

namespace tessera::mbus {

namespace {

// Datagrams dropped before a send: whatever is still queued belongs to an
// earlier request. Bounded so that a flood cannot hold the engine here.
constexpr int kMaxStaleDatagrams = 64;

// Some meter to read, each a primary address or eight BCD digits.
bool readout_meters_valid(const ScanSettings& settings)
{
    if (settings.Readout_Meters.empty())
        return false;
    for (const std::uint32_t m : settings.Readout_Meters) {
        if (settings.ScanType == saPrimaryAddress) {
            if (m > static_cast<std::uint32_t>(kLastPrimaryAddress))
                return false;
        } else {
            for (int shift = 0; shift < 32; shift += 4)
                if (((m >> shift) & 0xF) > 9)
                    return false;
        }
    }
    return true;
}

} // namespace

TMBusScanDecode::TMBusScanDecode(const Clock& clock, UdpTransport& transport)
    : TMBusScanDecode(clock, transport, std::make_unique<SerialPort>())
{
}

TMBusScanDecode::TMBusScanDecode(const Clock& clock, UdpTransport& transport, SerialLine& line)
    : clock_(clock), transport_(transport), line_(line)
{
    thread_ = std::thread([this] { thread_main(); });
}

TMBusScanDecode::TMBusScanDecode(const Clock& clock, UdpTransport& transport,
                                 std::unique_ptr<SerialLine> line)
    : clock_(clock), transport_(transport), own_line_(std::move(line)), line_(*own_line_)
{
    thread_ = std::thread([this] { thread_main(); });
}

TMBusScanDecode::~TMBusScanDecode()
{
    {
        std::lock_guard lock(mutex_);
        exit_ = true;
    }
    FAbortScan.store(true, std::memory_order_release);
    transport_.wake();
    line_.wake();
    wake_.notify_all();
    thread_.join();
}

TMBusScanDecode::StartResult TMBusScanDecode::Start_Scan(const ScanSettings& settings,
                                                         std::vector<TSlave_MBus>& slaves,
                                                         ScanListener& listener)
{
    std::lock_guard lock(mutex_);
    start_error_.clear();
    if (FInScan.load(std::memory_order_acquire) || job_)
        return StartResult::Busy;
    // Checked before the transport opens: nothing is sent for a bad readout.
    if (settings.Readout && !readout_meters_valid(settings))
        return StartResult::BadSettings;
    if (settings.Select_Hardware == shSerial) {
        if (!is_serial_baud(settings.Baudrate) || settings.ComPort.empty())
            return StartResult::BadSettings;
        start_error_ = line_.open(settings.ComPort, settings.Baudrate);
        if (!start_error_.empty())
            return StartResult::TransportFailed;
        frames_.reset(settings.Baudrate);
        bound_port_.store(0, std::memory_order_release);
        serial_ = true;
    } else {
        if (settings.Select_Hardware != shEthernet || settings.Baudrate <= 0 || settings.converter_port == 0)
            return StartResult::BadSettings;
        const std::optional<std::uint32_t> address = parse_ipv4(settings.IP_Address);
        if (!address)
            return StartResult::BadAddress;
        // A converter on this machine is talked to over the loopback interface only.
        start_error_ = transport_.open(settings.local_port, is_loopback(*address));
        if (!start_error_.empty())
            return StartResult::TransportFailed;
        bound_port_.store(transport_.local_port(), std::memory_order_release);
        converter_ = {*address, settings.converter_port};
        serial_ = false;
    }

    settings_ = settings;
    slaves_ = &slaves;
    listener_ = &listener;
    lost_ = false;
    MBusType = mtWired;
    return start_job(scan_step::kStart);
}

TMBusScanDecode::StartResult TMBusScanDecode::start_job(int step)
{
    Step_Scan = step;
    FStopScan.store(false, std::memory_order_release);
    FAbortScan.store(false, std::memory_order_release);
    FInScan.store(true, std::memory_order_release);
    job_ = true;
    wake_.notify_all();
    return StartResult::Started;
}

std::string TMBusScanDecode::secondary_mask() const
{
    if (!mask_shown_.load(std::memory_order_acquire))
        return {};
    const std::uint32_t nibbles = mask_sent_.load(std::memory_order_acquire);
    std::string text(8, 'F');
    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint32_t d = (nibbles >> (4 * (7 - i))) & 0xF;
        text[i] = static_cast<char>(d < 10 ? '0' + d : 'F');
    }
    return text;
}

std::string TMBusScanDecode::start_error() const
{
    std::lock_guard lock(mutex_);
    return start_error_;
}

std::string TMBusScanDecode::lost_reason() const
{
    std::lock_guard lock(mutex_);
    return lost_reason_;
}

void TMBusScanDecode::Stop_Scan()
{
    FStopScan.store(true, std::memory_order_release);
    // Reception waits for telegrams, not for an answer: wake it.
    transport_.wake();
}

void TMBusScanDecode::Abort_Scan()
{
    FAbortScan.store(true, std::memory_order_release);
    transport_.wake();
    line_.wake();
}

void TMBusScanDecode::thread_main()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return job_ || exit_; });
            if (!job_)
                return;
            job_ = false;
        }
        if (MBusType == mtWireless)
            run_wireless();
        else
            run_wired();
        ScanListener* listener = listener_;
        FInScan.store(false, std::memory_order_release);
        listener->Scan_Ended();
    }
}

void TMBusScanDecode::lose_line()
{
    if (lost_)
        return;
    lost_ = true;
    {
        std::lock_guard lock(mutex_);
        lost_reason_ = line_.lost_reason();
    }
    FResult.store(kResultPortLost, std::memory_order_release);
}

void TMBusScanDecode::send(std::span<const std::uint8_t> bytes, std::uint32_t timeout_ms)
{
    if (serial_) {
        frames_.discard();
        Ans_Len = 0;
        request_.assign(bytes.begin(), bytes.end());
        TimeOut_Calc = serial_answer_timeout_ms(settings_.Baudrate, bytes.size());
        if (!lost_ && !line_.write(bytes).empty())
            lose_line();
        Start_Send = clock_.now_ms();
        return;
    }
    for (int i = 0; i < kMaxStaleDatagrams; ++i) {
        const UdpReceive r = transport_.receive(Ans_Array, 0);
        if (r.status != UdpReceive::Status::Datagram && r.status != UdpReceive::Status::Oversized)
            break;
    }
    Ans_Len = 0;
    TimeOut_Calc = timeout_ms;
    // A failed send is left to the time-out, like a request nobody answered.
    transport_.send(converter_, bytes);
    Start_Send = clock_.now_ms();
}

void TMBusScanDecode::send_text(std::string_view text, std::uint32_t timeout_ms)
{
    send(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), timeout_ms);
}

TMBusScanDecode::Incoming TMBusScanDecode::receive_answer(std::uint32_t timeout_ms)
{
    if (serial_) {
        const SerialFrameReader::Result r = frames_.read_frame(Ans_Array, timeout_ms);
        switch (r.status) {
        case SerialFrameReader::Result::Status::Frame:
            Ans_Len = r.size;
            // Level converters that echo what they send give the request
            // back first; no meter answers with the master's own telegram.
            if (std::equal(request_.begin(), request_.end(), Ans_Array.begin(),
                           Ans_Array.begin() + Ans_Len)) {
                request_.clear();
                return Incoming::Other;
            }
            return Incoming::Answer;
        case SerialFrameReader::Result::Status::Timeout:
            return Incoming::Timeout;
        case SerialFrameReader::Result::Status::Woken:
            return Incoming::Woken;
        case SerialFrameReader::Result::Status::Lost:
            break;
        }
        return Incoming::Lost;
    }
    const UdpReceive r = transport_.receive(Ans_Array, timeout_ms);
    if (r.status == UdpReceive::Status::Error)
        return Incoming::Failed;
    if (r.status == UdpReceive::Status::Timeout)
        return Incoming::Timeout;
    if (r.status != UdpReceive::Status::Datagram || !(r.from == converter_))
        return Incoming::Other;
    Ans_Len = r.size;
    return Incoming::Answer;
}

TMBusScanDecode::Wait TMBusScanDecode::await_answer(bool abortable)
{
    const bool wireless = MBusType == mtWireless;
    int late = 0;
    for (;;) {
        if (lost_)
            return Wait::Aborted;
        if (abortable && (FAbortScan.load(std::memory_order_acquire) ||
                          (wireless && FStopScan.load(std::memory_order_acquire))))
            return Wait::Aborted;
        const std::uint64_t now = clock_.now_ms();
        if (now < Start_Send) // the tick counter wrapped
            return Wait::Timeout;
        const std::uint64_t elapsed = now - Start_Send;
        std::uint32_t remaining = 0;
        if (elapsed <= TimeOut_Calc)
            remaining = static_cast<std::uint32_t>(TimeOut_Calc - elapsed + 1);
        // An answer that started on the line within the limit is read to its
        // end (noise in front of it included); the converter's datagrams come
        // whole, so its time-out is final.
        else if (!serial_ || ++late > kMaxStaleDatagrams)
            return Wait::Timeout;
        const Incoming in = receive_answer(remaining);
        if (in == Incoming::Lost) {
            lose_line();
            return Wait::Aborted;
        }
        if (in == Incoming::Failed)
            return Wait::Timeout; // the endpoint failed: nothing more can arrive
        if (in == Incoming::Timeout && remaining == 0)
            return Wait::Timeout;
        if (in != Incoming::Answer)
            continue;
        // A telegram the module relayed just before it took the command is
        // no answer; no answer of the converter or the module has that shape.
        if (wireless && Ans_Len > 0 && Ans_Len == std::size_t{Ans_Array[0]} + 3)
            continue;
        const bool user_data = check_long_frame(answer()) == FrameFault::None;
        if (user_data_only_ && !user_data)
            continue;
        // User data naming another primary address answers an earlier request.
        if (expected_address_ >= 0 && user_data && Ans_Array[kLongFrameAddress] != expected_address_)
            continue;
        // So does user data of a meter the selection mask does not take.
        if (match_selection_ && user_data &&
            !selection_takes(Index, read_long_frame_header(answer()).identification))
            continue;
        return Wait::Answer;
    }
}

TMBusScanDecode::Wait TMBusScanDecode::await_user_data(bool match_selection)
{
    user_data_only_ = true;
    match_selection_ = match_selection;
    const Wait w = await_answer(true);
    user_data_only_ = false;
    match_selection_ = false;
    return w;
}

void TMBusScanDecode::report(int kind, std::uint32_t value, int found, int scan)
{
    listener_->Proc_Slave_List(kind, value, found, scan);
}

bool TMBusScanDecode::take_user_data(std::span<const std::uint8_t> frame)
{
    if (Num_Frame_Read == 0 || slaves_->empty()) {
        slaves_->push_back(slave_from_header(read_long_frame_header(frame)));
    }
    // Date and time are taken once per telegram.
    const DecodeStamp stamp = decode_stamp(std::time(nullptr));
    const DecodeContext context{stamp.date, stamp.time, settings_.decimal_separator};
    const DecodeResult result = decode_long_frame(frame, slaves_->back().List_Var, context);
    ++Num_Frame_Read;
    return result == DecodeResult::Complete || Num_Frame_Read >= settings_.Cut_After;
}

} // namespace tessera::mbus
