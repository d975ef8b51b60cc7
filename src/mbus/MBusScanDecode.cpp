#include "mbus/MBusScanDecode.h"

#include <ctime>

#include "mbus/LinkLayer.h"
#include "mbus/LongFrame.h"
#include "mbus/RecordDecoder.h"

namespace tessera::mbus {

namespace {

// Step numbers of the wired step machine.
constexpr int kStepStart = 0;
constexpr int kStepPrimary = 2;
constexpr int kStepNextAddress = 4;
constexpr int kStepSecondary = 100;
constexpr int kStepReadSelected = 124;
constexpr int kStepEnding = 200;
constexpr int kStepClose = 203;
constexpr int kStepDone = -1;

// Datagrams dropped before a send: whatever is still queued belongs to an
// earlier request. Bounded so that a flood cannot hold the engine here.
constexpr int kMaxStaleDatagrams = 64;

} // namespace

TMBusScanDecode::TMBusScanDecode(const Clock& clock, UdpTransport& transport)
    : clock_(clock), transport_(transport)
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
    wake_.notify_all();
    thread_.join();
}

TMBusScanDecode::StartResult TMBusScanDecode::Start_Scan(const ScanSettings& settings,
                                                         std::vector<TSlave_MBus>& slaves, ScanListener& listener)
{
    std::lock_guard lock(mutex_);
    start_error_.clear();
    if (FInScan.load(std::memory_order_acquire) || job_)
        return StartResult::Busy;
    // Only the converter over UDP is built; the serial transport is never offered.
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

    settings_ = settings;
    slaves_ = &slaves;
    listener_ = &listener;
    converter_ = {*address, settings.converter_port};
    MBusType = mtWired;
    Step_Scan = kStepStart;
    FStopScan.store(false, std::memory_order_release);
    FAbortScan.store(false, std::memory_order_release);
    FInScan.store(true, std::memory_order_release);
    job_ = true;
    wake_.notify_all();
    return StartResult::Started;
}

std::string TMBusScanDecode::start_error() const
{
    std::lock_guard lock(mutex_);
    return start_error_;
}

void TMBusScanDecode::Stop_Scan() { FStopScan.store(true, std::memory_order_release); }

void TMBusScanDecode::Abort_Scan()
{
    FAbortScan.store(true, std::memory_order_release);
    transport_.wake();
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
        // A second mode (wireless reception) gets its own step machine here.
        run_wired();
        ScanListener* listener = listener_;
        FInScan.store(false, std::memory_order_release);
        listener->Scan_Ended();
    }
}

void TMBusScanDecode::run_wired()
{
    while (Step_Scan != kStepDone)
        step_wired();
}

void TMBusScanDecode::send(std::span<const std::uint8_t> bytes, std::uint32_t timeout_ms)
{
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

TMBusScanDecode::Wait TMBusScanDecode::await_answer(bool abortable)
{
    for (;;) {
        if (abortable && FAbortScan.load(std::memory_order_acquire))
            return Wait::Aborted;
        const std::uint64_t now = clock_.now_ms();
        if (now < Start_Send) // the tick counter wrapped
            return Wait::Timeout;
        const std::uint64_t elapsed = now - Start_Send;
        if (elapsed > TimeOut_Calc)
            return Wait::Timeout;
        const UdpReceive r =
            transport_.receive(Ans_Array, static_cast<std::uint32_t>(TimeOut_Calc - elapsed + 1));
        if (r.status == UdpReceive::Status::Error)
            return Wait::Timeout; // the endpoint failed: nothing more can arrive
        if (r.status != UdpReceive::Status::Datagram || !(r.from == converter_))
            continue;
        Ans_Len = r.size;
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
        const LongFrameHeader h = read_long_frame_header(frame);
        TSlave_MBus slave;
        slave.Primary_Addresss = h.address;
        slave.Secondary_Addresss = h.Secondary_Addresss;
        slave.Manufacture = h.manufacturer;
        slave.Version = h.version;
        slave.Medium = h.medium;
        slave.Status = h.status;
        slave.descManufacture = h.manufacturer_letters;
        slave.descmedium = medium_name(h.medium);
        slaves_->push_back(std::move(slave));
    }
    // Date and time are taken once per telegram.
    const DecodeStamp stamp = decode_stamp(std::time(nullptr));
    const DecodeContext context{stamp.date, stamp.time, settings_.decimal_separator};
    const DecodeResult result = decode_records(long_frame_records(frame), slaves_->back().List_Var, context);
    ++Num_Frame_Read;
    return result == DecodeResult::Complete || Num_Frame_Read >= settings_.Cut_After;
}

void TMBusScanDecode::step_wired()
{
    const bool primary = settings_.ScanType == saPrimaryAddress;
    const std::uint32_t short_timeout = short_answer_timeout_ms(settings_.Baudrate);
    const std::uint32_t data_timeout = user_data_timeout_ms(settings_.Baudrate);
    if (Step_Scan < kStepEnding && FAbortScan.load(std::memory_order_acquire))
        Step_Scan = kStepEnding;

    // Waits until an acknowledge or the time-out; other answers are passed over.
    auto await_acknowledge = [this] {
        for (;;) {
            const Wait w = await_answer(true);
            if (w != Wait::Answer || is_acknowledge(answer()))
                return w;
        }
    };

    switch (Step_Scan) {
    // Analyzer mode on.
    case kStepStart:
        FResult.store(1, std::memory_order_release);
        expected_address_ = -1;
        send_text(kEnableAnalyzer, kTextTimeoutMs);
        Step_Scan = 1;
        break;
    case 1: {
        const Wait w = await_answer(true);
        if (w == Wait::Aborted) {
            Step_Scan = kStepEnding;
        } else if (w == Wait::Answer && equals_text(answer(), kAnalyzerEnabled)) {
            ID_Dev_Primary = -1;
            Step_Scan = primary ? kStepPrimary : kStepSecondary;
        } else {
            FResult.store(2, std::memory_order_release);
            Step_Scan = kStepEnding;
        }
        break;
    }

    // Primary scan.
    case kStepPrimary:
        ID_Dev_Primary = -1;
        report(ScanListener::kStarted, 0, 0, ScanListener::kPrimary);
        send(snd_nke(kAddressBroadcast), short_timeout);
        Step_Scan = 3;
        break;
    case 3:
        Step_Scan = await_answer(true) == Wait::Aborted ? kStepEnding : kStepNextAddress;
        break;
    case kStepNextAddress:
        Num_Frame_Read = 0;
        ++ID_Dev_Primary;
        if (ID_Dev_Primary > kLastPrimaryAddress || FStopScan.load(std::memory_order_acquire)) {
            report(ScanListener::kFinished, 0, 0, ScanListener::kPrimary);
            FResult.store(1, std::memory_order_release);
            Step_Scan = kStepEnding;
        } else {
            Step_Scan = settings_.App_Reset ? 5 : settings_.SND_NKE ? 7 : 9;
        }
        break;
    case 5:
        expected_address_ = -1;
        send(application_reset(static_cast<std::uint8_t>(ID_Dev_Primary)), short_timeout);
        Step_Scan = 6;
        break;
    case 6:
        Step_Scan = await_acknowledge() == Wait::Aborted ? kStepEnding : settings_.SND_NKE ? 7 : 9;
        break;
    case 7:
        expected_address_ = -1;
        send(snd_nke(static_cast<std::uint8_t>(ID_Dev_Primary)), short_timeout);
        Step_Scan = 8;
        break;
    case 8:
        Step_Scan = await_acknowledge() == Wait::Aborted ? kStepEnding : 9;
        break;
    case 9:
        expected_address_ = ID_Dev_Primary;
        send(req_ud2(static_cast<std::uint8_t>(ID_Dev_Primary), Num_Frame_Read), data_timeout);
        Step_Scan = 10;
        break;
    case 10: {
        ID_Dev_Found = false;
        const Wait w = await_user_data(false);
        const auto address = static_cast<std::uint32_t>(ID_Dev_Primary);
        if (w == Wait::Aborted) {
            Step_Scan = kStepEnding;
        } else if (w == Wait::Answer && check_long_frame(answer()) == FrameFault::None) {
            if (take_user_data(answer())) {
                Step_Scan = kStepNextAddress;
                ID_Dev_Found = true;
                report(ScanListener::kSlave, address, 1, ScanListener::kPrimary);
            } else {
                Step_Scan = 9;
            }
        } else {
            Step_Scan = kStepNextAddress;
            report(ScanListener::kSlave, address, 0, ScanListener::kPrimary);
        }
        break;
    }

    // Secondary search.
    case kStepSecondary:
        expected_address_ = -1;
        TimeOut_Calc = short_timeout;
        Phase_Scan_Sec_Add = 1;
        report(ScanListener::kStarted, 0, 0, ScanListener::kSecondary);
        Phase_Scan_Sec_Add = 2;
        Step_Scan = settings_.SND_NKE ? 101 : settings_.App_Reset ? 103 : 105;
        break;
    case 101:
        send(snd_nke(kAddressSelected), short_timeout);
        Step_Scan = 102;
        break;
    case 102:
        Step_Scan = await_acknowledge() == Wait::Aborted ? kStepEnding : settings_.App_Reset ? 103 : 105;
        break;
    case 103:
        send(application_reset(kAddressBroadcast), short_timeout);
        Step_Scan = 104;
        break;
    case 104:
        Step_Scan = await_acknowledge() == Wait::Aborted ? kStepEnding : 105;
        break;
    case 105:
        // Deselects every meter.
        send(snd_nke(kAddressBroadcast), short_timeout);
        Step_Scan = 106;
        break;
    case 106:
        Step_Scan = await_acknowledge() == Wait::Aborted ? kStepEnding : 107;
        break;
    case 107:
        Index.fill(-1);
        Step_Scan = level_step(1);
        break;
    case kStepReadSelected:
        send(req_ud2(kAddressSelected, Num_Frame_Read), data_timeout);
        Step_Scan = 125;
        break;
    case 125: {
        ID_Dev_Found = false;
        const Wait w = await_user_data(true);
        if (w == Wait::Aborted) {
            Step_Scan = kStepEnding;
        } else if (w == Wait::Answer && check_long_frame(answer()) == FrameFault::None) {
            const std::uint32_t identification = read_long_frame_header(answer()).identification;
            if (take_user_data(answer())) {
                TimeOut_Calc = short_timeout;
                ID_Dev_Found = true;
                report(ScanListener::kSlave, identification, 1, ScanListener::kSecondary);
                Step_Scan = Sec_Add_Next_Step;
            } else {
                Step_Scan = kStepReadSelected;
            }
        } else {
            TimeOut_Calc = short_timeout;
            Step_Scan = Sec_Add_Next_Step;
        }
        break;
    }

    // Analyzer mode off, up to three attempts.
    case kStepEnding:
        Count_Disable_Analyzer = 0;
        FAbortScan.store(false, std::memory_order_release);
        expected_address_ = -1;
        Step_Scan = 201;
        break;
    case 201:
        if (Count_Disable_Analyzer >= 3) {
            Step_Scan = kStepClose;
        } else {
            ++Count_Disable_Analyzer;
            send_text(kDisableAnalyzer, kTextTimeoutMs);
            Step_Scan = 202;
        }
        break;
    case 202: {
        const Wait w = await_answer(false);
        Step_Scan = w == Wait::Answer && equals_text(answer(), kAnalyzerDisabled) ? kStepClose : 201;
        break;
    }
    case kStepClose:
        transport_.close();
        Step_Scan = kStepDone;
        break;

    default:
        if (Step_Scan >= level_step(1) && Step_Scan <= level_step(8) + 1) {
            const int level = (Step_Scan - level_step(1)) / 2 + 1;
            const auto digit = static_cast<std::size_t>(level - 1);
            if ((Step_Scan - level_step(1)) % 2 == 0) {
                // Next value of this level's digit.
                if (FStopScan.load(std::memory_order_acquire)) {
                    Step_Scan = kStepEnding;
                    break;
                }
                ++Index[digit];
                for (std::size_t i = digit + 1; i < Index.size(); ++i)
                    Index[i] = -1;
                if (Index[digit] > 9) {
                    if (level == 1) {
                        Phase_Scan_Sec_Add = 3;
                        report(ScanListener::kFinished, 0, 0, ScanListener::kSecondary);
                        Step_Scan = kStepEnding;
                    } else {
                        Step_Scan = level_step(level - 1);
                    }
                } else {
                    send(secondary_selection(Index), short_timeout);
                    Step_Scan = level_step(level) + 1;
                }
            } else {
                // The answer to this level's selection.
                const Wait w = await_answer(true);
                if (w == Wait::Aborted) {
                    Step_Scan = kStepEnding;
                } else if (w == Wait::Timeout || is_no_slave(answer())) {
                    Step_Scan = level_step(level);
                } else if (is_acknowledge(answer())) {
                    Num_Frame_Read = 0;
                    Sec_Add_Next_Step = level_step(level);
                    Step_Scan = kStepReadSelected;
                } else {
                    // Several meters answered at once: narrow by the next digit.
                    Step_Scan = level_step(level < 8 ? level + 1 : 8);
                }
            }
            break;
        }
        Step_Scan = kStepEnding; // not a step of this machine
        break;
    }
}

} // namespace tessera::mbus
