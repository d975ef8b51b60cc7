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

// Step numbers of the wireless step machine.
constexpr int kStepDetect = 0;
constexpr int kStepSetup = 100; // 100 + 2 i sends set-up command i, 101 + 2 i awaits its answer
constexpr int kStepReceive = 134;
constexpr int kStepKey = 200; // 200 prepares, 201 sends, 202 awaits
constexpr int kStepRadioCrafts = 300;
constexpr int kStepWirelessEnd = 500;
constexpr int kStepWirelessClose = 503;

// Longest wait of the receiving step; a stop, abort or key request wakes it.
constexpr std::uint32_t kReceiveSliceMs = 1000;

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
                                                         std::vector<TSlave_MBus>& slaves,
                                                         ScanListener& listener)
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

TMBusScanDecode::StartResult TMBusScanDecode::Start_Scan_Wireless(const WirelessSettings& settings,
                                                                  WirelessSlaves& slaves,
                                                                  ScanListener& listener)
{
    std::lock_guard lock(mutex_);
    start_error_.clear();
    if (FInScan.load(std::memory_order_acquire) || job_)
        return StartResult::Busy;
    if (settings.Select_Hardware != shEthernet || settings.Port_Wireless == 0 || settings.wMBusMode < 0 ||
        settings.wMBusRadioChannel < 0)
        return StartResult::BadSettings;
    const std::optional<std::uint32_t> address = parse_ipv4(settings.IP_Address);
    if (!address)
        return StartResult::BadAddress;
    start_error_ =
        transport_.open(settings.local_port.value_or(settings.Port_Wireless), is_loopback(*address));
    if (!start_error_.empty())
        return StartResult::TransportFailed;
    bound_port_.store(transport_.local_port(), std::memory_order_release);

    wireless_settings_ = settings;
    wireless_ = &slaves;
    listener_ = &listener;
    converter_ = {*address, settings.Port_Wireless};
    MBusType = mtWireless;
    wireless_receive_.store(false, std::memory_order_release);
    receiving_ = false;
    key_request_ = false;
    refused_key_slave_.reset();
    wireless_dropped_.store(0, std::memory_order_release);
    Step_Scan = kStepDetect;
    FStopScan.store(false, std::memory_order_release);
    FAbortScan.store(false, std::memory_order_release);
    FInScan.store(true, std::memory_order_release);
    job_ = true;
    wake_.notify_all();
    return StartResult::Started;
}

bool TMBusScanDecode::Insert_Wireless_Key(std::size_t index, const std::array<std::uint8_t, 16>& key)
{
    std::lock_guard lock(mutex_);
    // A refused key changes nothing: the key waiting to be loaded stays.
    if (!receiving_ || wireless_ == nullptr)
        return false;
    {
        auto guard = wireless_->lock();
        if (index >= wireless_->list().size())
            return false;
        TSlave_wMBus& slave = wireless_->list()[index];
        slave.Enable_Key = true;
        slave.Key = key;
    }
    Wireless_Key = key;
    Wireless_Key_Index = index;
    // One key at a time: the next is taken once the module receives again.
    receiving_ = false;
    key_request_ = true;
    transport_.wake();
    return true;
}

std::optional<std::size_t> TMBusScanDecode::refused_key_slave() const
{
    std::lock_guard lock(mutex_);
    return refused_key_slave_;
}

std::uint64_t TMBusScanDecode::wireless_dropped() const
{
    return wireless_dropped_.load(std::memory_order_acquire);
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
    const bool wireless = MBusType == mtWireless;
    for (;;) {
        if (abortable && (FAbortScan.load(std::memory_order_acquire) ||
                          (wireless && FStopScan.load(std::memory_order_acquire))))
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
        // A telegram the module relayed just before it took the command is
        // no answer; no answer of the converter or the module has that shape.
        if (wireless && r.size > 0 && r.size == std::size_t{Ans_Array[0]} + 3)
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

namespace tessera::mbus {

void TMBusScanDecode::run_wireless()
{
    while (Step_Scan != kStepDone)
        step_wireless();
    std::lock_guard lock(mutex_);
    receiving_ = false;
    key_request_ = false;
    wipe_key(Wireless_Key);
}

void TMBusScanDecode::take_telegram(std::size_t size)
{
    const DecodeStamp stamp = decode_stamp(std::time(nullptr));
    const WirelessContext context{RadioModule, stamp.date, stamp.time, wireless_settings_.decimal_separator};
    std::optional<std::size_t> index;
    WirelessTake how = WirelessTake::Taken;
    {
        auto guard = wireless_->lock();
        index = take_wireless_telegram(answer().first(size), wireless_->list(), context, kMaxWirelessSlaves,
                                       &how);
        if (how == WirelessTake::ListFull) {
            wireless_->note_dropped();
            wireless_dropped_.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    if (index)
        listener_->UpdateListWirelessSlave(*index);
}

void TMBusScanDecode::step_wireless()
{
    if (Step_Scan < kStepWirelessEnd &&
        (FStopScan.load(std::memory_order_acquire) || FAbortScan.load(std::memory_order_acquire)))
        Step_Scan = kStepWirelessEnd;

    // Awaits "OK\r" for the command just sent: true to go on; false when it
    // did not come (result 2 unless a stop or abort request ended the wait).
    auto module_ok = [this] {
        const Wait w = await_answer(true);
        if (w == Wait::Answer && equals_text(answer(), kModuleOk))
            return true;
        if (w != Wait::Aborted)
            FResult.store(2, std::memory_order_release);
        return false;
    };
    auto start_receiving = [this] {
        wireless_receive_.store(true, std::memory_order_release);
        std::lock_guard lock(mutex_);
        receiving_ = true;
        Step_Scan = kStepReceive;
    };

    switch (Step_Scan) {
    // The converter's configuration mode and its radio module.
    case kStepDetect:
        wireless_receive_.store(false, std::memory_order_release);
        FResult.store(1, std::memory_order_release);
        expected_address_ = -1;
        send_text(kEnableConfiguration, kTextTimeoutMs);
        Step_Scan = 1;
        break;
    case 1: {
        const Wait w = await_answer(true);
        if (w == Wait::Answer && equals_text(answer(), kConfigurationEnabled)) {
            Step_Scan = 2;
        } else {
            if (w != Wait::Aborted)
                FResult.store(2, std::memory_order_release);
            Step_Scan = kStepWirelessEnd;
        }
        break;
    }
    case 2:
        send_text(kRadioModuleQuery, kTextTimeoutMs);
        Step_Scan = 3;
        break;
    case 3: {
        const Wait w = await_answer(true);
        if (w == Wait::Answer && equals_text(answer(), kRadioTelit)) {
            RadioModule = rmTelit;
            commands_ = setup_commands(wireless_settings_.wMBusMode, wireless_settings_.wMBusRadioChannel);
            Index_Key_Send = 0;
            Step_Scan = kStepSetup;
        } else if (w == Wait::Answer && equals_text(answer(), kRadioCrafts)) {
            RadioModule = rmRadioCrafts;
            Step_Scan = kStepRadioCrafts;
        } else {
            if (w != Wait::Aborted)
                FResult.store(2, std::memory_order_release);
            Step_Scan = kStepWirelessEnd;
        }
        break;
    }

    // This module is recognised but not set up: nothing could be received,
    // so the reception ends at once and says why.
    case kStepRadioCrafts:
        FResult.store(3, std::memory_order_release);
        Step_Scan = kStepWirelessEnd;
        break;

    // Reception: telegrams are taken as they arrive.
    case kStepReceive: {
        {
            std::lock_guard lock(mutex_);
            if (key_request_) {
                key_request_ = false;
                Step_Scan = kStepKey;
                break;
            }
        }
        const UdpReceive r = transport_.receive(Ans_Array, kReceiveSliceMs);
        if (r.status == UdpReceive::Status::Datagram && r.from == converter_)
            take_telegram(r.size);
        else if (r.status == UdpReceive::Status::Error)
            Step_Scan = kStepWirelessEnd; // the endpoint failed: nothing more can arrive
        break;
    }

    // Key loading.
    case kStepKey: {
        wireless_receive_.store(false, std::memory_order_release);
        std::array<std::uint8_t, 16> key{};
        std::size_t index = 0;
        {
            std::lock_guard lock(mutex_);
            key = Wireless_Key;
            index = Wireless_Key_Index;
            wipe_key(Wireless_Key);
        }
        {
            auto guard = wireless_->lock();
            commands_ = index < wireless_->list().size() ? key_commands(wireless_->list()[index], key)
                                                         : std::vector<std::string>{};
        }
        wipe_key(key);
        Index_Key_Send = 0;
        if (commands_.empty())
            start_receiving();
        else
            Step_Scan = kStepKey + 1;
        break;
    }
    case kStepKey + 1:
        send_text(commands_[Index_Key_Send], kTextTimeoutMs);
        Step_Scan = kStepKey + 2;
        break;
    case kStepKey + 2:
        if (!module_ok()) {
            // The module did not take the key: the meter does not keep it.
            std::size_t index = 0;
            {
                std::lock_guard lock(mutex_);
                index = Wireless_Key_Index;
                refused_key_slave_ = index;
            }
            {
                auto guard = wireless_->lock();
                if (index < wireless_->list().size()) {
                    TSlave_wMBus& slave = wireless_->list()[index];
                    slave.Enable_Key = false;
                    wipe_key(slave.Key);
                }
            }
            Step_Scan = kStepWirelessEnd;
        } else if (++Index_Key_Send < commands_.size()) {
            Step_Scan = kStepKey + 1;
        } else {
            // The sent texts held the key; keep it no longer than needed.
            wipe_texts(commands_);
            start_receiving();
        }
        break;

    // Configuration mode off, up to three attempts.
    case kStepWirelessEnd:
        Count_Disable_Analyzer = 0;
        FStopScan.store(false, std::memory_order_release);
        FAbortScan.store(false, std::memory_order_release);
        wireless_receive_.store(false, std::memory_order_release);
        {
            std::lock_guard lock(mutex_);
            receiving_ = false;
        }
        wipe_texts(commands_);
        Step_Scan = kStepWirelessEnd + 1;
        break;
    case kStepWirelessEnd + 1:
        if (Count_Disable_Analyzer >= 3) {
            Step_Scan = kStepWirelessClose;
        } else {
            ++Count_Disable_Analyzer;
            send_text(kDisableConfiguration, kTextTimeoutMs);
            Step_Scan = kStepWirelessEnd + 2;
        }
        break;
    case kStepWirelessEnd + 2: {
        const Wait w = await_answer(false);
        Step_Scan = w == Wait::Answer && equals_text(answer(), kConfigurationDisabled) ? kStepWirelessClose
                                                                                       : kStepWirelessEnd + 1;
        break;
    }
    case kStepWirelessClose:
        transport_.close();
        Step_Scan = kStepDone;
        break;

    default:
        if (Step_Scan >= kStepSetup && Step_Scan < kStepReceive) {
            // commands_ holds only the commands of this mode; the step follows
            // the position in it.
            if ((Step_Scan - kStepSetup) % 2 == 0) {
                send_text(commands_[Index_Key_Send], kTextTimeoutMs);
                Step_Scan = kStepSetup + 2 * static_cast<int>(Index_Key_Send) + 1;
            } else if (!module_ok()) {
                Step_Scan = kStepWirelessEnd;
            } else if (++Index_Key_Send < commands_.size()) {
                Step_Scan = kStepSetup + 2 * static_cast<int>(Index_Key_Send);
            } else {
                commands_.clear();
                start_receiving();
            }
            break;
        }
        Step_Scan = kStepWirelessEnd; // not a step of this machine
        break;
    }
}

} // namespace tessera::mbus
