#pragma once

#include <cstdint>

#include "mbus/ScanEndWait.h"

namespace tessera::test {

// Waits for a scan's end and passes its reports over: for benchmarks and fuzz
// harnesses that read the results from the engine afterwards.
class EndListener final : public mbus::ScanEndWait {
public:
    void Proc_Slave_List(int, std::uint32_t, int, int) override {}
};

} // namespace tessera::test
