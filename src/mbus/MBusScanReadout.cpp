// The readout of chosen meters: each meter of ScanSettings::Readout_Meters
// once, in order, through the converter's analyzer mode. A primary address
// gets SND_NKE (its frame count bit starts afresh) and then REQ_UD2 for every
// telegram up to Cut_After; an identification number is selected and then
// read at address FD the same way.

#include <algorithm>

#include "mbus/LinkLayer.h"
#include "mbus/LongFrame.h"
#include "mbus/MBusScanDecode.h"
#include "mbus/ScanSteps.h"

namespace tessera::mbus {

namespace {

constexpr int kNextMeter = scan_step::kReadout + 1;
constexpr int kSendReset = scan_step::kReadout + 2;
constexpr int kAwaitReset = scan_step::kReadout + 3;
constexpr int kSendSelection = scan_step::kReadout + 4;
constexpr int kAwaitSelection = scan_step::kReadout + 5;
constexpr int kSendRequest = scan_step::kReadout + 6;
constexpr int kAwaitData = scan_step::kReadout + 7;
static_assert(kAwaitData == scan_step::kReadoutLast);

// The eight digits of an identification number, most significant first.
std::array<int, 8> digits_of(std::uint32_t identification)
{
    std::array<int, 8> digits{};
    for (std::size_t i = 0; i < digits.size(); ++i)
        digits[i] = static_cast<int>((identification >> (4 * (7 - i))) & 0xF);
    return digits;
}

} // namespace

void TMBusScanDecode::step_readout()
{
    const bool primary = settings_.ScanType == saPrimaryAddress;
    const int method = primary ? ScanListener::kPrimary : ScanListener::kSecondary;
    if (FAbortScan.load(std::memory_order_acquire)) {
        Step_Scan = scan_step::kEnding;
        return;
    }
    const std::uint32_t meter =
        readout_index_ < settings_.Readout_Meters.size() ? settings_.Readout_Meters[readout_index_] : 0;
    const auto address = static_cast<std::uint8_t>(primary ? meter : kAddressSelected);
    auto meter_done = [&](bool found) {
        if (!primary) {
            const int frames = readout_frame_base_ + Num_Frame_Read;
            auto it = std::find_if(readout_frames_.begin(), readout_frames_.end(),
                                   [&](const auto& e) { return e.first == meter; });
            if (it == readout_frames_.end())
                readout_frames_.emplace_back(meter, frames);
            else
                it->second = frames;
        }
        report(ScanListener::kSlave, meter, found ? 1 : 0, method);
        ++readout_index_;
        Step_Scan = kNextMeter;
    };

    switch (Step_Scan) {
    case scan_step::kReadout:
        readout_index_ = 0;
        report(ScanListener::kStarted, 0, 0, method);
        Step_Scan = kNextMeter;
        break;
    case kNextMeter:
        Num_Frame_Read = 0;
        if (readout_index_ >= settings_.Readout_Meters.size() || FStopScan.load(std::memory_order_acquire)) {
            report(ScanListener::kFinished, 0, 0, method);
            Step_Scan = scan_step::kEnding;
        } else {
            Step_Scan = primary ? kSendReset : kSendSelection;
            readout_frame_base_ = 0;
            for (const auto& [m, frames] : readout_frames_)
                if (!primary && m == meter)
                    readout_frame_base_ = frames % 2;
        }
        break;
    case kSendReset:
        expected_address_ = -1;
        send(snd_nke(address), short_answer_timeout_ms(settings_.Baudrate));
        Step_Scan = kAwaitReset;
        break;
    case kAwaitReset: {
        // A meter that missed the reset may still answer the request.
        Wait w = Wait::Answer;
        while (w == Wait::Answer && !is_acknowledge(answer()))
            w = await_answer(true);
        Step_Scan = w == Wait::Aborted ? scan_step::kEnding : kSendRequest;
        break;
    }
    case kSendSelection:
        expected_address_ = -1;
        Index = digits_of(meter);
        send(secondary_selection(Index), short_answer_timeout_ms(settings_.Baudrate));
        Step_Scan = kAwaitSelection;
        break;
    case kAwaitSelection: {
        const Wait w = await_answer(true);
        if (w == Wait::Aborted)
            Step_Scan = scan_step::kEnding;
        else if (w == Wait::Answer && is_acknowledge(answer()))
            Step_Scan = kSendRequest;
        else
            meter_done(false); // not selected: nothing at FD is this meter
        break;
    }
    case kSendRequest:
        expected_address_ = primary ? static_cast<int>(meter) : -1;
        send(req_ud2(address, readout_frame_base_ + Num_Frame_Read), user_data_timeout_ms(settings_.Baudrate));
        Step_Scan = kAwaitData;
        break;
    case kAwaitData: {
        const Wait w = await_user_data(!primary);
        if (w == Wait::Aborted) {
            Step_Scan = scan_step::kEnding;
        } else if (w == Wait::Answer) {
            if (take_user_data(answer()))
                meter_done(true);
            else
                Step_Scan = kSendRequest;
        } else {
            // The telegrams read before the silence still count as a reading.
            meter_done(Num_Frame_Read > 0);
        }
        break;
    }
    default:
        Step_Scan = scan_step::kEnding;
        break;
    }
}

} // namespace tessera::mbus
