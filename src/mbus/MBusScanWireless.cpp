// The wireless step machine: the radio module's detection and set-up,
// reception of telegrams, key loading, and the end of the configuration mode.

#include <ctime>

#include "mbus/LinkLayer.h"
#include "mbus/MBusScanDecode.h"
#include "mbus/RecordDecoder.h"
#include "mbus/ScanSteps.h"

namespace tessera::mbus {

namespace {

// Longest wait of the receiving step; a stop, abort or key request wakes it.
constexpr std::uint32_t kReceiveSliceMs = 1000;

} // namespace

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
    serial_ = false;
    lost_ = false;
    MBusType = mtWireless;
    wireless_receive_.store(false, std::memory_order_release);
    receiving_ = false;
    key_request_ = false;
    refused_key_slave_.reset();
    wireless_dropped_.store(0, std::memory_order_release);
    return start_job(scan_step::kDetect);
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

void TMBusScanDecode::run_wireless()
{
    while (Step_Scan != scan_step::kDone)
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
    if (Step_Scan < scan_step::kWirelessEnd &&
        (FStopScan.load(std::memory_order_acquire) || FAbortScan.load(std::memory_order_acquire)))
        Step_Scan = scan_step::kWirelessEnd;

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
        Step_Scan = scan_step::kReceive;
    };

    switch (Step_Scan) {
    // The converter's configuration mode and its radio module.
    case scan_step::kDetect:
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
            Step_Scan = scan_step::kWirelessEnd;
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
            Step_Scan = scan_step::kSetup;
        } else if (w == Wait::Answer && equals_text(answer(), kRadioCrafts)) {
            RadioModule = rmRadioCrafts;
            Step_Scan = scan_step::kRadioCrafts;
        } else {
            if (w != Wait::Aborted)
                FResult.store(2, std::memory_order_release);
            Step_Scan = scan_step::kWirelessEnd;
        }
        break;
    }

    // This module is recognised but not set up: nothing could be received,
    // so the reception ends at once and says why.
    case scan_step::kRadioCrafts:
        FResult.store(3, std::memory_order_release);
        Step_Scan = scan_step::kWirelessEnd;
        break;

    // Reception: telegrams are taken as they arrive.
    case scan_step::kReceive: {
        {
            std::lock_guard lock(mutex_);
            if (key_request_) {
                key_request_ = false;
                Step_Scan = scan_step::kKey;
                break;
            }
        }
        const UdpReceive r = transport_.receive(Ans_Array, kReceiveSliceMs);
        if (r.status == UdpReceive::Status::Datagram && r.from == converter_)
            take_telegram(r.size);
        else if (r.status == UdpReceive::Status::Error)
            Step_Scan = scan_step::kWirelessEnd; // the endpoint failed: nothing more can arrive
        break;
    }

    // Key loading.
    case scan_step::kKey: {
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
            Step_Scan = scan_step::kKey + 1;
        break;
    }
    case scan_step::kKey + 1:
        send_text(commands_[Index_Key_Send], kTextTimeoutMs);
        Step_Scan = scan_step::kKey + 2;
        break;
    case scan_step::kKey + 2:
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
            Step_Scan = scan_step::kWirelessEnd;
        } else if (++Index_Key_Send < commands_.size()) {
            Step_Scan = scan_step::kKey + 1;
        } else {
            // The sent texts held the key; keep it no longer than needed.
            wipe_texts(commands_);
            start_receiving();
        }
        break;

    // Configuration mode off, up to three attempts.
    case scan_step::kWirelessEnd:
        Count_Disable_Analyzer = 0;
        FStopScan.store(false, std::memory_order_release);
        FAbortScan.store(false, std::memory_order_release);
        wireless_receive_.store(false, std::memory_order_release);
        {
            std::lock_guard lock(mutex_);
            receiving_ = false;
        }
        wipe_texts(commands_);
        Step_Scan = scan_step::kWirelessEnd + 1;
        break;
    case scan_step::kWirelessEnd + 1:
        if (Count_Disable_Analyzer >= 3) {
            Step_Scan = scan_step::kWirelessClose;
        } else {
            ++Count_Disable_Analyzer;
            send_text(kDisableConfiguration, kTextTimeoutMs);
            Step_Scan = scan_step::kWirelessEnd + 2;
        }
        break;
    case scan_step::kWirelessEnd + 2: {
        const Wait w = await_answer(false);
        Step_Scan = w == Wait::Answer && equals_text(answer(), kConfigurationDisabled) ? scan_step::kWirelessClose
                                                                                       : scan_step::kWirelessEnd + 1;
        break;
    }
    case scan_step::kWirelessClose:
        transport_.close();
        Step_Scan = scan_step::kDone;
        break;

    default:
        if (Step_Scan >= scan_step::kSetup && Step_Scan < scan_step::kReceive) {
            // commands_ holds only the commands of this mode; the step follows
            // the position in it.
            if ((Step_Scan - scan_step::kSetup) % 2 == 0) {
                send_text(commands_[Index_Key_Send], kTextTimeoutMs);
                Step_Scan = scan_step::kSetup + 2 * static_cast<int>(Index_Key_Send) + 1;
            } else if (!module_ok()) {
                Step_Scan = scan_step::kWirelessEnd;
            } else if (++Index_Key_Send < commands_.size()) {
                Step_Scan = scan_step::kSetup + 2 * static_cast<int>(Index_Key_Send);
            } else {
                commands_.clear();
                start_receiving();
            }
            break;
        }
        Step_Scan = scan_step::kWirelessEnd; // not a step of this machine
        break;
    }
}

} // namespace tessera::mbus
