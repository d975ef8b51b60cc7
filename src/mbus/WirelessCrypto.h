#pragma once

// The ciphers of wireless M-Bus security, all through libcrypto: AES-128-CBC
// decryption of the encrypted blocks and AES-CMAC for the ephemeral keys.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tessera::mbus {

using AesKey = std::array<std::uint8_t, 16>;
using AesBlock = std::array<std::uint8_t, 16>;

// Decrypts whole 16-byte blocks with AES-128-CBC, no padding; `out` has the
// size of `in`. False when `in` is not whole blocks or libcrypto fails.
bool aes128_cbc_decrypt(const AesKey& key, const AesBlock& iv, std::span<const std::uint8_t> in,
                        std::span<std::uint8_t> out);

// AES-CMAC (NIST SP 800-38B) of `message` under `key`; false when libcrypto fails.
bool aes128_cmac(const AesKey& key, std::span<const std::uint8_t> message, AesBlock& mac);

} // namespace tessera::mbus
