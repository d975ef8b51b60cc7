// Feeds arbitrary bytes to the desk decoder of wireless telegrams, as
// wmbus-decode and the key check of the scan window do: without keys, with a
// key for every meter (so that every encrypted telegram is decrypted), with
// and without looking for frame CRCs.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mbus/WirelessDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessera::mbus;
    static const KeyRing none;
    static const KeyRing any = [] {
        KeyRing keys;
        MeterKey k;
        k.any_id = true;
        for (std::size_t i = 0; i < k.key.size(); ++i)
            k.key[i] = static_cast<std::uint8_t>(0x11 * i);
        keys.add(k);
        return keys;
    }();
    const DecodeContext context{"01/01/2026", "00:00:00", "."};
    const std::span<const std::uint8_t> input(data, size);
    for (const KeyRing* keys : {&none, &any}) {
        for (const CrcHandling crc : {CrcHandling::Detect, CrcHandling::Absent}) {
            const WirelessDecoded d = decode_wireless(input, *keys, context, crc);
            // Decoded means readable: clear, or decrypted with a key that fits.
            if (d.error.empty() && d.key != KeyState::NotEncrypted && d.key != KeyState::Fits)
                __builtin_trap();
            if (!d.error.empty() && !d.records.empty())
                __builtin_trap();
            if (keys == &none && d.key == KeyState::Fits)
                __builtin_trap();
            if (d.stopped_at && *d.stopped_at >= size + 2)
                __builtin_trap();
            for (const TVariable_MBus& r : d.records)
                if (r.nbyte < 0 || static_cast<std::size_t>(r.nbyte) > 255 || r.totdati.size() != 2u * r.nbyte)
                    __builtin_trap();
        }
    }
    return 0;
}
