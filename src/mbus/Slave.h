#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "mbus/Record.h"

namespace tessera::mbus {

// A meter found by a wired scan, with the records of every telegram read
// from it.
struct TSlave_MBus {
    std::uint16_t Primary_Addresss = 0; // A field of the answer
    std::string Secondary_Addresss;     // identification number text
    std::uint32_t Manufacture = 0;      // raw 16-bit manufacturer code
    std::uint32_t Version = 0;
    std::uint32_t Medium = 0;
    std::uint32_t Status = 0;
    std::string descManufacture; // three letters
    std::string descmedium;      // medium name
    std::string description;     // left empty by the scan
    std::vector<TVariable_MBus> List_Var;
    bool Enable = true;   // the scan window's check mark
    void* Node = nullptr; // the scan window's tree item; opaque here
};

// A meter heard by wireless reception.
struct TSlave_wMBus {
    std::uint8_t Message_Type = 0; // C field
    std::uint16_t LLA_Manufacturer = 0;
    std::string LLA_Manu_str;
    std::uint32_t LLA_Address = 0;
    std::uint8_t LLA_Version = 0;
    std::uint8_t LLA_DeviceType = 0;
    std::uint16_t ALA_Manufacturer = 0;
    std::string ALA_Manu_str;
    std::uint32_t ALA_Address = 0;
    std::uint8_t ALA_Version = 0;
    std::uint8_t ALA_DeviceType = 0;
    std::int8_t RSSI = 0;
    std::string DateTime; // reception of the telegram the records came from
    bool Cripted = false;
    bool Enable = true;
    bool Enable_Key = false;
    std::array<std::uint8_t, 16> Key{};
    std::vector<TVariable_MBus> List_Var;
    void* Node = nullptr;
    // The last encrypted telegram heard (L to the end, without the module's
    // trailing bytes), for a key typed on the desk to be tried on.
    std::vector<std::uint8_t> Last_Encrypted;
    // The records came from decrypting Last_Encrypted with a key known on the
    // desk: a further encrypted telegram leaves them until it is decrypted too.
    bool Decrypted_Here = false;
};

// Most meters the wireless list holds. The converter's image takes 32; the
// bound keeps a peer that sends a new identity in every telegram from growing
// the list (and the window's grid) without end.
inline constexpr std::size_t kMaxWirelessSlaves = 2000;

// The meters heard. One lock guards the list and every slave's records; the
// receiving engine, key loading and the window take it for each access.
class WirelessSlaves {
public:
    std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }
    // Only with the lock held.
    std::vector<TSlave_wMBus>& list() { return slaves_; }
    const std::vector<TSlave_wMBus>& list() const { return slaves_; }
    // Telegrams of new meters not taken because the list was full (lock held).
    std::uint64_t dropped() const { return dropped_; }
    void note_dropped() { ++dropped_; }
    void clear()
    {
        auto guard = lock();
        slaves_.clear();
        dropped_ = 0;
    }
    std::vector<TSlave_wMBus> snapshot() const
    {
        auto guard = lock();
        return slaves_;
    }
    std::uint64_t dropped_count() const
    {
        auto guard = lock();
        return dropped_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<TSlave_wMBus> slaves_;
    std::uint64_t dropped_ = 0;
};

// The two lists of scanned meters the program keeps from start-up on. The
// wired list is written only by a running scan and read by others only once
// the scan has ended.
struct ScanLists {
    std::vector<TSlave_MBus> wired;
    WirelessSlaves wireless;
};

// Name of a medium code of the fixed header.
std::string medium_name(std::uint32_t medium);

struct LongFrameHeader;

// A meter as its answer's fixed header names it: addresses, manufacturer,
// version, medium and status; no records yet.
TSlave_MBus slave_from_header(const LongFrameHeader& header);

} // namespace tessera::mbus
