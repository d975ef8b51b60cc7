#pragma once

// The meter a long frame's fixed header names, for the header tests.

#include <cstdint>

#include <gtest/gtest.h>

#include "mbus/LongFrame.h"

namespace tessera::test {

// The meter a fixed header names, worked out by hand from its bytes.
struct MeterIdentity {
    std::uint32_t identification;
    const char* secondary;
    std::uint16_t manufacturer;
    const char* letters;
    int version;
    int medium;
};

inline void expect_identity(const mbus::LongFrameHeader& h, const MeterIdentity& e)
{
    EXPECT_EQ(h.identification, e.identification);
    EXPECT_EQ(h.Secondary_Addresss, e.secondary);
    EXPECT_EQ(h.manufacturer, e.manufacturer);
    EXPECT_EQ(h.manufacturer_letters, e.letters);
    EXPECT_EQ(h.version, e.version);
    EXPECT_EQ(h.medium, e.medium);
}

}  // namespace tessera::test
