#pragma once

// Step numbers of the scan engine's two step machines, shared by the files
// that hold the engine's parts (start and datagram exchange, wired steps,
// wireless steps). Internal to the engine.

#include <cstdint>

namespace tessera::mbus::scan_step {

// The wired step machine.
inline constexpr int kStart = 0;
inline constexpr int kPrimary = 2;
inline constexpr int kNextAddress = 4;
inline constexpr int kProbe = 11; // 11 sends the SND_NKE probe, 12 awaits its answer
inline constexpr int kSecondary = 100;
inline constexpr int kReadSelected = 124;
inline constexpr int kReadout = 300; // 300..307 the readout of chosen meters
inline constexpr int kReadoutLast = 307;
inline constexpr int kEnding = 200;
inline constexpr int kClose = 203;
inline constexpr int kDone = -1;

// The wireless step machine.
inline constexpr int kDetect = 0;
inline constexpr int kSetup = 100;  // 100 + 2 i sends set-up command i, 101 + 2 i awaits its answer
inline constexpr int kReceive = 134;
inline constexpr int kKey = 200;  // 200 prepares, 201 sends, 202 awaits
inline constexpr int kRadioCrafts = 300;
inline constexpr int kWirelessEnd = 500;
inline constexpr int kWirelessClose = 503;

}  // namespace tessera::mbus::scan_step
