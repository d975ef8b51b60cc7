#pragma once

// What the Scan & Decode window's files share: the text-table entries of the
// window and its small helpers. Internal to the window.

#include <QString>

#include <charconv>
#include <string>
#include <system_error>

namespace tessera::ui::scan_window {

// Texts of the window.
enum : int {
    kEntryCaption = 1200,
    kEntryTitle = 1202,
    kEntryScanBy,
    kEntryPrimary,
    kEntrySecondary,
    kEntryHardware,
    kEntryEthernet,
    kEntryIp = 1209,
    kEntryComPort,
    kEntryCommParams,
    kEntryBaud,
    kEntryParity,
    kEntryOptions,
    kEntryAppReset,
    kEntrySndNke,
    kEntryCutAfter,
    kEntryInProgress,
    kEntryNumSlaves,
    kEntryListDevice,
    kEntryStart,
    kEntryStop,
    kEntryAbort,
    kEntryNew,
    kEntrySave,
    kEntryBusy,
    kEntryNoAnalyzer = 1229,
    kEntrySaved,
    kEntryMethod,
    kEntryWired,
    kEntryWireless,
    kEntryMode,
    kEntryChannel,
    kEntryPort,
    kEntryBadPort = 1238,
    kEntryModuleNotSupported = 1242,
    kEntryKeyNotLoaded,
    kEntryBadAddress = 1239,
    kEntryNoPort,
    kEntryComRefresh,
    kEntrySerialMaster = 1280, // the hardware list's serial M-Bus master
    kEntryProbe,               // "Quick scan (SND_NKE probe)"
    kEntryProbeHint,
    kEntrySerialFailed, // the reason follows
    kEntrySerialLost,
    kEntryNoSerialPort,
    kEntryComPortHint,
    kEntrySaveAdd = 1177,  // "Yes: add the " new
    kEntrySaveAddKnown,    // " meters not yet in the network (" known
    kEntrySaveReplace,     // " already in it ...\nNo: replace the network's " nodes
    kEntrySaveWith = 1182, // " nodes with the " found
    kEntrySaveCancel,      // " meters found\nCancel: save nothing"
    kEntrySavedIn,         // N " meters in " file
    kEntryAddress,         // "Address " n
    kEntryOf250,
    kEntryFound,
    kEntryElapsed,
    kEntryMask = 1196,
    kEntryStopAbort = 1189,
    kEntryCloseRunning,
    kEntryReceiving,
    kEntryEnterKey,
    kEntryLocalPort,
    kEntryLeftOut, // "Reminder: ... while \"" setting
    kEntryLeftOutLast,
    kEntryWatch = 1290,          // "Watch..."
    kEntryWatchNothing = 1395,   // nothing ticked to watch
    kEntryWirePresent = 721,     // "M-Bus on Wire"
    kEntryWirelessPresent = 724, // "M-Bus Wireless"
};

enum : int {
    kPollMs = 1000,
    kDefaultBaud = 2400,
    kDefaultCutAfter = 3,
};

inline constexpr const char* kBaudRates[] = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"};
inline constexpr const char* kParities[] = {"NONE", "EVEN", "ODD"};

// A number typed in a field, or `fallback` when it is none.
inline int number_or(const QString& text, int fallback)
{
    const std::string s = text.trimmed().toStdString();
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() ? value : fallback;
}

// Elapsed time as mm:ss.
inline QString minutes_seconds(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace tessera::ui::scan_window
