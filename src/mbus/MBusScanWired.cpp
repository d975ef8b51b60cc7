// The wired step machine: primary scan, secondary search and the readout of
// the selected meters, through the converter's analyzer mode or a serial
// M-Bus master (which has no mode to enter or leave).

#include "mbus/LinkLayer.h"
#include "mbus/LongFrame.h"
#include "mbus/MBusScanDecode.h"
#include "mbus/ScanSteps.h"

namespace tessera::mbus {

void TMBusScanDecode::run_wired()
{
    while (Step_Scan != scan_step::kDone) {
        if (Step_Scan >= scan_step::kReadout && Step_Scan <= scan_step::kReadoutLast)
            step_readout();
        else
            step_wired();
    }
}

void TMBusScanDecode::step_wired()
{
    const bool primary = settings_.ScanType == saPrimaryAddress;
    const std::uint32_t short_timeout = short_answer_timeout_ms(settings_.Baudrate);
    const std::uint32_t data_timeout = user_data_timeout_ms(settings_.Baudrate);
    // Where the bus work starts once the bus is reached.
    const int first_step = settings_.Readout ? scan_step::kReadout
                           : primary         ? scan_step::kPrimary
                                             : scan_step::kSecondary;
    if (Step_Scan < scan_step::kEnding && FAbortScan.load(std::memory_order_acquire))
        Step_Scan = scan_step::kEnding;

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
    case scan_step::kStart:
        FResult.store(1, std::memory_order_release);
        expected_address_ = -1;
        if (serial_) {
            ID_Dev_Primary = -1;
            Step_Scan = first_step;
            break;
        }
        send_text(kEnableAnalyzer, kTextTimeoutMs);
        Step_Scan = 1;
        break;
    case 1: {
        const Wait w = await_answer(true);
        if (w == Wait::Aborted) {
            Step_Scan = scan_step::kEnding;
        } else if (w == Wait::Answer && equals_text(answer(), kAnalyzerEnabled)) {
            ID_Dev_Primary = -1;
            Step_Scan = first_step;
        } else {
            FResult.store(2, std::memory_order_release);
            Step_Scan = scan_step::kEnding;
        }
        break;
    }

    // Primary scan.
    case scan_step::kPrimary:
        ID_Dev_Primary = -1;
        report(ScanListener::kStarted, 0, 0, ScanListener::kPrimary);
        send(snd_nke(kAddressBroadcast), short_timeout);
        Step_Scan = 3;
        break;
    case 3:
        Step_Scan = await_answer(true) == Wait::Aborted ? scan_step::kEnding : scan_step::kNextAddress;
        break;
    case scan_step::kNextAddress:
        Num_Frame_Read = 0;
        ++ID_Dev_Primary;
        if (ID_Dev_Primary > kLastPrimaryAddress || FStopScan.load(std::memory_order_acquire)) {
            report(ScanListener::kFinished, 0, 0, ScanListener::kPrimary);
            FResult.store(1, std::memory_order_release);
            Step_Scan = scan_step::kEnding;
        } else if (settings_.Probe_SND_NKE) {
            Step_Scan = scan_step::kProbe;
        } else {
            Step_Scan = settings_.App_Reset ? 5 : settings_.SND_NKE ? 7 : 9;
        }
        break;
    case scan_step::kProbe:
        // User data of another address meanwhile answers an earlier request.
        expected_address_ = ID_Dev_Primary;
        send(snd_nke(static_cast<std::uint8_t>(ID_Dev_Primary)), short_timeout);
        Step_Scan = scan_step::kProbe + 1;
        break;
    case scan_step::kProbe + 1: {
        // Any answer counts: an acknowledge, and also noise or a collision,
        // which are meters too. The probe was the SND_NKE the option asks
        // for, unless an application reset comes after it.
        const Wait w = await_answer(true);
        if (w == Wait::Aborted) {
            Step_Scan = scan_step::kEnding;
        } else if (w == Wait::Answer) {
            Step_Scan = settings_.App_Reset ? 5 : 9;
        } else {
            Step_Scan = scan_step::kNextAddress;
            report(ScanListener::kSlave, static_cast<std::uint32_t>(ID_Dev_Primary), 0, ScanListener::kPrimary);
        }
        break;
    }
    case 5:
        expected_address_ = -1;
        send(application_reset(static_cast<std::uint8_t>(ID_Dev_Primary)), short_timeout);
        Step_Scan = 6;
        break;
    case 6:
        Step_Scan = await_acknowledge() == Wait::Aborted ? scan_step::kEnding : settings_.SND_NKE ? 7 : 9;
        break;
    case 7:
        expected_address_ = -1;
        send(snd_nke(static_cast<std::uint8_t>(ID_Dev_Primary)), short_timeout);
        Step_Scan = 8;
        break;
    case 8:
        Step_Scan = await_acknowledge() == Wait::Aborted ? scan_step::kEnding : 9;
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
            Step_Scan = scan_step::kEnding;
        } else if (w == Wait::Answer && check_long_frame(answer()) == FrameFault::None) {
            if (take_user_data(answer())) {
                Step_Scan = scan_step::kNextAddress;
                ID_Dev_Found = true;
                report(ScanListener::kSlave, address, 1, ScanListener::kPrimary);
            } else {
                Step_Scan = 9;
            }
        } else {
            Step_Scan = scan_step::kNextAddress;
            report(ScanListener::kSlave, address, 0, ScanListener::kPrimary);
        }
        break;
    }

    // Secondary search.
    case scan_step::kSecondary:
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
        Step_Scan = await_acknowledge() == Wait::Aborted ? scan_step::kEnding : settings_.App_Reset ? 103 : 105;
        break;
    case 103:
        send(application_reset(kAddressBroadcast), short_timeout);
        Step_Scan = 104;
        break;
    case 104:
        Step_Scan = await_acknowledge() == Wait::Aborted ? scan_step::kEnding : 105;
        break;
    case 105:
        // Deselects every meter.
        send(snd_nke(kAddressBroadcast), short_timeout);
        Step_Scan = 106;
        break;
    case 106:
        Step_Scan = await_acknowledge() == Wait::Aborted ? scan_step::kEnding : 107;
        break;
    case 107:
        Index.fill(-1);
        Step_Scan = level_step(1);
        break;
    case scan_step::kReadSelected:
        send(req_ud2(kAddressSelected, Num_Frame_Read), data_timeout);
        Step_Scan = 125;
        break;
    case 125: {
        ID_Dev_Found = false;
        const Wait w = await_user_data(true);
        if (w == Wait::Aborted) {
            Step_Scan = scan_step::kEnding;
        } else if (w == Wait::Answer && check_long_frame(answer()) == FrameFault::None) {
            const std::uint32_t identification = read_long_frame_header(answer()).identification;
            if (take_user_data(answer())) {
                TimeOut_Calc = short_timeout;
                ID_Dev_Found = true;
                report(ScanListener::kSlave, identification, 1, ScanListener::kSecondary);
                Step_Scan = Sec_Add_Next_Step;
            } else {
                Step_Scan = scan_step::kReadSelected;
            }
        } else {
            TimeOut_Calc = short_timeout;
            Step_Scan = Sec_Add_Next_Step;
        }
        break;
    }

    // Analyzer mode off, up to three attempts.
    case scan_step::kEnding:
        mask_shown_.store(false, std::memory_order_release);
        Count_Disable_Analyzer = 0;
        FAbortScan.store(false, std::memory_order_release);
        expected_address_ = -1;
        Step_Scan = 201;
        break;
    case 201:
        if (serial_ || Count_Disable_Analyzer >= 3) {
            Step_Scan = scan_step::kClose;
        } else {
            ++Count_Disable_Analyzer;
            send_text(kDisableAnalyzer, kTextTimeoutMs);
            Step_Scan = 202;
        }
        break;
    case 202: {
        const Wait w = await_answer(false);
        Step_Scan = w == Wait::Answer && equals_text(answer(), kAnalyzerDisabled) ? scan_step::kClose : 201;
        break;
    }
    case scan_step::kClose:
        if (serial_)
            line_.close();
        else
            transport_.close();
        Step_Scan = scan_step::kDone;
        break;

    default:
        if (Step_Scan >= level_step(1) && Step_Scan <= level_step(8) + 1) {
            const int level = (Step_Scan - level_step(1)) / 2 + 1;
            const auto digit = static_cast<std::size_t>(level - 1);
            if ((Step_Scan - level_step(1)) % 2 == 0) {
                // Next value of this level's digit.
                if (FStopScan.load(std::memory_order_acquire)) {
                    Step_Scan = scan_step::kEnding;
                    break;
                }
                ++Index[digit];
                for (std::size_t i = digit + 1; i < Index.size(); ++i)
                    Index[i] = -1;
                if (Index[digit] > 9) {
                    if (level == 1) {
                        Phase_Scan_Sec_Add = 3;
                        report(ScanListener::kFinished, 0, 0, ScanListener::kSecondary);
                        Step_Scan = scan_step::kEnding;
                    } else {
                        Step_Scan = level_step(level - 1);
                    }
                } else {
                    send(secondary_selection(Index), short_timeout);
                    std::uint32_t nibbles = 0;
                    for (const int d : Index)
                        nibbles = (nibbles << 4) | static_cast<std::uint32_t>(d < 0 ? 0xF : d);
                    mask_sent_.store(nibbles, std::memory_order_release);
                    mask_shown_.store(true, std::memory_order_release);
                    Step_Scan = level_step(level) + 1;
                }
            } else {
                // The answer to this level's selection.
                const Wait w = await_answer(true);
                if (w == Wait::Aborted) {
                    Step_Scan = scan_step::kEnding;
                } else if (w == Wait::Timeout || is_no_slave(answer())) {
                    Step_Scan = level_step(level);
                } else if (is_acknowledge(answer())) {
                    Num_Frame_Read = 0;
                    Sec_Add_Next_Step = level_step(level);
                    Step_Scan = scan_step::kReadSelected;
                } else {
                    // Several meters answered at once: narrow by the next digit.
                    Step_Scan = level_step(level < 8 ? level + 1 : 8);
                }
            }
            break;
        }
        Step_Scan = scan_step::kEnding; // not a step of this machine
        break;
    }
}

} // namespace tessera::mbus
