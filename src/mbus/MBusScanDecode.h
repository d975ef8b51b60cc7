#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "mbus/SerialFrames.h"
#include "mbus/Slave.h"
#include "mbus/WirelessTelegram.h"
#include "platform/Clock.h"
#include "platform/SerialLine.h"
#include "platform/Udp.h"

namespace tessera::mbus {

enum TScanType { saPrimaryAddress, saSecondaryAddress };
enum TSelectHard { shEthernet, shSerial };
enum TMBusType { mtWired, mtWireless };

// Ports of the converter's analyzer mode.
inline constexpr std::uint16_t kDefaultConverterPort = 10000;
inline constexpr std::uint16_t kDefaultLocalPort = 10000;
// Largest answer the engine takes; a longer datagram is dropped whole.
inline constexpr std::size_t kAnswerBufferBytes = 2051;

// Reports of a running scan, made on the engine thread in scan order.
class ScanListener {
public:
    enum Kind { kStarted = 1, kSlave = 2, kFinished = 3 };
    enum Method { kPrimary = 1, kSecondary = 2 };
    virtual ~ScanListener() = default;
    // `value`: the primary address (primary scan) or the identification
    // number read as a hexadecimal number (secondary search).
    virtual void Proc_Slave_List(int kind, std::uint32_t value, int found, int scan) = 0;
    // The scan is over (InScan already reads false); the last call for a scan.
    virtual void Scan_Ended() {}
    // Wireless reception: a telegram of the slave at `index` was taken into
    // the list. Made on the receiving thread with the list's lock released.
    virtual void UpdateListWirelessSlave(std::size_t index) { (void)index; }
};

// What one wired scan does.
struct ScanSettings {
    TScanType ScanType = saPrimaryAddress;
    TSelectHard Select_Hardware = shEthernet;
    std::string IP_Address; // the converter, dotted IPv4
    std::uint16_t converter_port = kDefaultConverterPort;
    std::uint16_t local_port = kDefaultLocalPort; // 0: any free port
    std::string ComPort;                          // the serial master's device (shSerial)
    // The bus speed: sizes the converter's time-outs; the serial line runs at
    // it (300 to 38400).
    int Baudrate = 2400;
    int Parity = 1; // kept, not used: the serial line is always 8E1
    bool App_Reset = false;
    bool SND_NKE = false;
    // A primary scan first probes each address with SND_NKE on the short
    // time-out and reads only the addresses where something answered.
    bool Probe_SND_NKE = false;
    int Cut_After = 0; // telegrams read per meter at most; 0 and 1 read one
    std::string decimal_separator = ".";
    // A readout instead of a scan: reads these meters once each, in order,
    // by ScanType: primary addresses (0..250), or identification numbers
    // (eight BCD digits read as a hexadecimal number) selected one by one.
    // Each meter gets one kSlave report; a meter that answered at least one
    // telegram was appended to the slave list just before its report.
    bool Readout = false;
    std::vector<std::uint32_t> Readout_Meters;
};

// What one wireless reception does.
struct WirelessSettings {
    TSelectHard Select_Hardware = shEthernet;
    std::string IP_Address;                             // the converter, dotted IPv4
    std::uint16_t Port_Wireless = kDefaultWirelessPort; // the converter's port
    std::optional<std::uint16_t> local_port;            // none: Port_Wireless; 0: any free port
    int wMBusMode = 1;                                  // mode code sent to the module
    int wMBusRadioChannel = 0;                          // channel index 0..8
    std::string decimal_separator = ".";
};

// The scan engine. Owns one thread, created with the object and idle (blocked,
// not polling) while no scan runs. A wired scan talks either to the converter
// in analyzer mode through `transport` (shEthernet) or to the meters
// themselves through a serial M-Bus master on `line` (shSerial); every step
// exchanges telegrams through send, await_answer and await_user_data, which
// hide the difference. The engine wakes when an answer arrives or a time-out
// measured on `clock` falls due.
class TMBusScanDecode {
public:
    // The serial transport is the operating system's serial port.
    TMBusScanDecode(const Clock& clock, UdpTransport& transport);
    TMBusScanDecode(const Clock& clock, UdpTransport& transport, SerialLine& line);
    ~TMBusScanDecode(); // aborts a running scan and waits for its ending steps
    TMBusScanDecode(const TMBusScanDecode&) = delete;
    TMBusScanDecode& operator=(const TMBusScanDecode&) = delete;

    enum class StartResult { Started, Busy, BadAddress, BadSettings, TransportFailed };
    // Starts a scan that appends every meter found to `slaves` and reports to
    // `listener`; both must outlive the scan. Nothing is sent unless Started.
    StartResult Start_Scan(const ScanSettings& settings, std::vector<TSlave_MBus>& slaves,
                           ScanListener& listener);
    // Why the last Start_Scan did not start (the transport's reason).
    std::string start_error() const;

    // Starts wireless reception: the converter's configuration mode, the radio
    // module's set-up, then every telegram heard goes into `slaves` (cleared
    // by the caller) until a stop or abort request. Both must outlive it.
    StartResult Start_Scan_Wireless(const WirelessSettings& settings, WirelessSlaves& slaves,
                                    ScanListener& listener);
    // Loads the key of the slave at `index` into the radio module. Taken only
    // while the module is receiving and no other key is being loaded; the
    // slave then keeps the key (Enable_Key). False: nothing changed (a key
    // already waiting to be loaded stays as it was).
    bool Insert_Wireless_Key(std::size_t index, const std::array<std::uint8_t, 16>& key);
    // The slave whose key the radio module refused (the reception then ended
    // with result 2 and the slave does not keep the key); none otherwise.
    std::optional<std::size_t> refused_key_slave() const;
    // Telegrams of new meters dropped because the list held kMaxWirelessSlaves.
    std::uint64_t wireless_dropped() const;
    // The module has been set up and datagrams are telegrams.
    bool Wireless_Receive_Message() const { return wireless_receive_.load(std::memory_order_acquire); }

    void Stop_Scan();  // honoured at the next address or digit
    void Abort_Scan(); // honoured at once: the scan goes to its ending steps

    bool InScan() const { return FInScan.load(std::memory_order_acquire); }
    // -1 before any scan, 1 normal, 2 the converter did not enter analyzer or
    // configuration mode (or the radio module refused its set-up), 3 the
    // converter's radio module is one this program cannot receive with, 4 the
    // serial port went away during the scan (the slaves read before stay).
    int Result() const { return FResult.load(std::memory_order_acquire); }
    static constexpr int kResultPortLost = 4;
    // Why the serial port was lost (Result 4); read after the scan ended.
    std::string lost_reason() const;
    // The secondary mask the search is at: eight hexadecimal digits, F where
    // any digit is taken ("12FFFFFF"); empty outside a secondary search.
    std::string secondary_mask() const;
    // The local port of the running (or last) scan.
    std::uint16_t local_port() const { return bound_port_.load(std::memory_order_acquire); }

private:
    TMBusScanDecode(const Clock& clock, UdpTransport& transport, std::unique_ptr<SerialLine> line);

    // How one wait for an answer ended.
    enum class Wait { Answer, Timeout, Aborted };
    // One answer taken off the transport.
    enum class Incoming { Answer, Other, Timeout, Woken, Failed, Lost };
    Incoming receive_answer(std::uint32_t timeout_ms);
    void lose_line();

    // Hands the worker a new job from `step`, under mutex_ once the job's
    // settings are in place.
    StartResult start_job(int step);
    void thread_main();
    void run_wired();
    void step_wired();
    void step_readout(); // MBusScanReadout.cpp
    void run_wireless();
    void step_wireless();
    void take_telegram(std::size_t size);
    // Drops what is queued, then sends and notes the time of sending. On the
    // serial line the time-out is the line's own: the answer's start limit
    // after the request's transfer, whatever the class of answer.
    void send(std::span<const std::uint8_t> bytes, std::uint32_t timeout_ms);
    void send_text(std::string_view text, std::uint32_t timeout_ms);
    // Waits for the converter's answer to the last request. Datagrams from
    // anyone else, oversized ones, user data of another primary address or of
    // a meter the selection does not name (answers to earlier requests), and,
    // while user data is awaited, anything that is not user data are ignored.
    // `abortable`: an abort request ends the wait.
    Wait await_answer(bool abortable);
    Wait await_user_data(bool match_selection);
    std::span<const std::uint8_t> answer() const { return {Ans_Array.data(), Ans_Len}; }
    bool take_user_data(std::span<const std::uint8_t> frame); // true: the slave is done
    void report(int kind, std::uint32_t value, int found, int scan);
    int level_step(int level) const { return 108 + 2 * (level - 1); }

    const Clock& clock_;
    UdpTransport& transport_;
    std::unique_ptr<SerialLine> own_line_;
    SerialLine& line_;
    SerialFrameReader frames_{line_};
    bool serial_ = false; // the running scan goes over line_
    bool lost_ = false;   // the serial port went away: every wait ends at once
    std::vector<std::uint8_t> request_; // the telegram last sent on the line, until its echo
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool job_ = false;
    bool exit_ = false;

    std::atomic<bool> FInScan{false};
    std::atomic<int> FResult{-1};
    std::atomic<bool> FStopScan{false};
    std::atomic<bool> FAbortScan{false};
    std::atomic<std::uint16_t> bound_port_{0};
    std::string start_error_; // guarded by mutex_
    std::string lost_reason_; // guarded by mutex_

    // Owned by the engine thread while a scan runs.
    ScanSettings settings_;
    std::vector<TSlave_MBus>* slaves_ = nullptr;
    ScanListener* listener_ = nullptr;
    Ipv4Endpoint converter_;
    TMBusType MBusType = mtWired;
    int Step_Scan = 0;
    std::array<std::uint8_t, kAnswerBufferBytes> Ans_Array{};
    std::size_t Ans_Len = 0;
    std::uint32_t TimeOut_Calc = 0;
    std::uint64_t Start_Send = 0;
    int expected_address_ = -1; // primary address a user-data answer must carry, -1 any
    // The wait is for user data: only a sound long frame ends it (an
    // acknowledge, a text or stray bytes meanwhile are passed over).
    bool user_data_only_ = false;
    // The user data must come from a meter the secondary mask (Index) selects.
    bool match_selection_ = false;
    int ID_Dev_Primary = -1;
    bool ID_Dev_Found = false;
    int Num_Frame_Read = 0;
    std::array<int, 8> Index{}; // digits of the secondary mask, -1 any
    // The mask last sent, one nibble per digit (0xF any), for other threads;
    // mask_shown_ is set while a secondary search runs.
    std::atomic<std::uint32_t> mask_sent_{0xFFFFFFFFu};
    std::atomic<bool> mask_shown_{false};
    int Sec_Add_Next_Step = 0;
    std::size_t readout_index_ = 0; // the meter of Readout_Meters being read
    // Telegrams read from each selected meter over the readouts so far: no
    // reset precedes a selected meter's requests, so its frame count bit goes
    // on toggling from one readout to the next (else it repeats its last
    // answer).
    std::vector<std::pair<std::uint32_t, int>> readout_frames_;
    int readout_frame_base_ = 0;
    int Phase_Scan_Sec_Add = 0;
    int Count_Disable_Analyzer = 0;

    // Wireless reception.
    std::atomic<bool> wireless_receive_{false}; // Wireless_Receive_Message
    WirelessSettings wireless_settings_;
    WirelessSlaves* wireless_ = nullptr;
    TRadioModule RadioModule = rmTelit;
    std::vector<std::string> commands_; // the command sequence being sent
    std::size_t Index_Key_Send = 0;     // next of commands_
    // Guarded by mutex_: the module receives and takes a key; a key waits.
    bool receiving_ = false;
    bool key_request_ = false;
    std::array<std::uint8_t, 16> Wireless_Key{};
    std::size_t Wireless_Key_Index = 0;
    std::optional<std::size_t> refused_key_slave_;
    std::atomic<std::uint64_t> wireless_dropped_{0};
};

} // namespace tessera::mbus
