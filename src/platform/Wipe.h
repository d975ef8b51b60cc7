#pragma once

// Overwriting memory that held a secret (a key, a password, the text they
// were typed or read as), so that it does not linger once used.

#include <cstddef>

namespace tessera {

// Zeros `size` bytes at `data` (OPENSSL_cleanse: stores the optimiser keeps).
void wipe_memory(void* data, std::size_t size) noexcept;

} // namespace tessera
