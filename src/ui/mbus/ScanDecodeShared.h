#pragma once

// What the Scan & Decode window's files share: the text-table entries of the
// window and its small helpers. Internal to the window.

#include <QString>

#include <charconv>
#include <string>
#include <system_error>

namespace tessera::ui::scan_window {

// Texts of the window.
inline constexpr int kEntryCaption = 1200;
inline constexpr int kEntryTitle = 1202;
inline constexpr int kEntryScanBy = 1203;
inline constexpr int kEntryPrimary = 1204;
inline constexpr int kEntrySecondary = 1205;
inline constexpr int kEntryHardware = 1206;
inline constexpr int kEntryEthernet = 1207;
inline constexpr int kEntryIp = 1209;
inline constexpr int kEntryComPort = 1210;
inline constexpr int kEntryCommParams = 1211;
inline constexpr int kEntryBaud = 1212;
inline constexpr int kEntryParity = 1213;
inline constexpr int kEntryOptions = 1214;
inline constexpr int kEntryAppReset = 1215;
inline constexpr int kEntrySndNke = 1216;
inline constexpr int kEntryCutAfter = 1217;
inline constexpr int kEntryInProgress = 1218;
inline constexpr int kEntryNumSlaves = 1219;
inline constexpr int kEntryListDevice = 1220;
inline constexpr int kEntryStart = 1221;
inline constexpr int kEntryStop = 1222;
inline constexpr int kEntryAbort = 1223;
inline constexpr int kEntryNew = 1224;
inline constexpr int kEntrySave = 1225;
inline constexpr int kEntryBusy = 1226;
inline constexpr int kEntryNoAnalyzer = 1229;
inline constexpr int kEntrySaved = 1230;
inline constexpr int kEntryMethod = 1231;
inline constexpr int kEntryWired = 1232;
inline constexpr int kEntryWireless = 1233;
inline constexpr int kEntryMode = 1234;
inline constexpr int kEntryChannel = 1235;
inline constexpr int kEntryPort = 1236;
inline constexpr int kEntryBadPort = 1238;
inline constexpr int kEntryModuleNotSupported = 1242;
inline constexpr int kEntryKeyNotLoaded = 1243;
inline constexpr int kEntryBadAddress = 1239;
inline constexpr int kEntryNoPort = 1240;
inline constexpr int kEntryComRefresh = 1241;
inline constexpr int kEntrySerialMaster = 1280;  // the hardware list's serial M-Bus master
inline constexpr int kEntryProbe = 1281;         // "Quick scan (SND_NKE probe)"
inline constexpr int kEntryProbeHint = 1282;
inline constexpr int kEntrySerialFailed = 1283;  // the reason follows
inline constexpr int kEntrySerialLost = 1284;
inline constexpr int kEntryNoSerialPort = 1285;
inline constexpr int kEntryComPortHint = 1286;
inline constexpr int kEntrySaveAdd = 1177;      // "Yes: add the " new
inline constexpr int kEntrySaveAddKnown = 1178; // " meters not yet in the network (" known
inline constexpr int kEntrySaveReplace = 1179;  // " already in it ...\nNo: replace the network's " nodes
inline constexpr int kEntrySaveWith = 1182;     // " nodes with the " found
inline constexpr int kEntrySaveCancel = 1183;   // " meters found\nCancel: save nothing"
inline constexpr int kEntrySavedIn = 1184;      // N " meters in " file
inline constexpr int kEntryAddress = 1185;      // "Address " n
inline constexpr int kEntryOf250 = 1186;
inline constexpr int kEntryFound = 1187;
inline constexpr int kEntryElapsed = 1188;
inline constexpr int kEntryMask = 1196;
inline constexpr int kEntryStopAbort = 1189;
inline constexpr int kEntryCloseRunning = 1190;
inline constexpr int kEntryReceiving = 1191;
inline constexpr int kEntryEnterKey = 1192;
inline constexpr int kEntryLocalPort = 1193;
inline constexpr int kEntryLeftOut = 1194; // "Reminder: ... while \"" setting
inline constexpr int kEntryLeftOutLast = 1195;
inline constexpr int kEntryWatch = 1290;        // "Watch..."
inline constexpr int kEntryWatchNothing = 1395; // nothing ticked to watch
inline constexpr int kEntryWirePresent = 721;     // "M-Bus on Wire"
inline constexpr int kEntryWirelessPresent = 724; // "M-Bus Wireless"

inline constexpr int kPollMs = 1000;
inline constexpr int kDefaultBaud = 2400;
inline constexpr int kDefaultCutAfter = 3;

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
