#pragma once

// Text forms of image values and the small helpers every structure reader of
// the inspector shares. Internal to src/inspect.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/ImageInspector.h"

namespace tessera::inspect::detail {

std::string dec(std::uint64_t value);
std::string hex(std::uint64_t value, int digits);
std::string yes_no(bool value);
std::string dotted(std::span<const std::uint8_t> four);
std::string individual_address(std::uint32_t value);
std::string group_address(std::uint32_t value);
std::string data_position(std::uint32_t value);  // 0xFFFF: "none"

// Bounds-checked little-endian reads from the whole file; offsets are from
// its start.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> all) : all_(all) {}
    std::size_t size() const { return all_.size(); }
    bool holds(std::size_t offset, std::size_t count) const
    {
        return offset <= all_.size() && count <= all_.size() - offset;
    }
    std::uint32_t u8(std::size_t offset) const;
    std::uint32_t u16(std::size_t offset) const;
    std::uint32_t u32(std::size_t offset) const;
    std::span<const std::uint8_t> span(std::size_t offset, std::size_t count) const;

private:
    std::span<const std::uint8_t> all_;
};

// Reports each run of non-zero bytes inside [from, to) of the file (at most a
// few per structure, then how many more there are).
class ZeroCheck {
public:
    // Offsets in the reports count from `base`, the structure's first byte.
    ZeroCheck(const Bytes& bytes, std::string structure, std::size_t base, std::vector<Problem>& problems)
        : bytes_(bytes), structure_(std::move(structure)), problems_(problems), place_base_(base)
    {
    }
    ~ZeroCheck();
    ZeroCheck(const ZeroCheck&) = delete;
    ZeroCheck& operator=(const ZeroCheck&) = delete;

    // The record the next checks belong to: offsets then count from its start.
    void record(std::string name, std::size_t offset)
    {
        place_ = std::move(name);
        place_base_ = offset;
    }
    void range(std::size_t from, std::size_t to, std::string_view what = {});
    // Marks the bytes [offset, offset + count) as named: `unnamed` skips them.
    void name(std::size_t offset, std::size_t count);
    // Checks every byte in [from, to) that no name() covered.
    void unnamed(std::size_t from, std::size_t to);
    void bits(std::size_t offset, std::uint32_t value, std::uint32_t allowed, std::string_view what);

private:
    void report(std::size_t from, std::size_t to, std::string_view what);

    const Bytes& bytes_;
    std::string structure_;
    std::vector<Problem>& problems_;
    std::vector<std::pair<std::size_t, std::size_t>> named_;
    std::string place_;
    std::size_t place_base_;
    std::size_t reported_ = 0;
    std::size_t suppressed_ = 0;
};

// A structure of `size` bytes at `offset` of the file, its fields and records still to add.
Structure structure(std::string name, std::size_t offset, std::size_t size);

void add(std::vector<Field>& fields, std::string name, std::string value, std::size_t offset);
// A field of the number of one, two or four bytes at `offset`, in decimal.
void add_u8(std::vector<Field>& fields, const Bytes& bytes, std::string name, std::size_t offset);
void add_u16(std::vector<Field>& fields, const Bytes& bytes, std::string name, std::size_t offset);
void add_u32(std::vector<Field>& fields, const Bytes& bytes, std::string name, std::size_t offset);

// Structure readers, one per family. Each appends its structure(s) and the
// problems it finds; none reads outside `bytes`.
void read_general_block(const Bytes& bytes, std::size_t offset, Inspection& out);
void read_knx_tables(const Bytes& bytes, std::size_t offset, std::uint32_t read_count, std::uint32_t write_count,
                     Inspection& out);
void read_can_table(const Bytes& bytes, std::size_t offset, std::uint32_t count, Inspection& out);
void read_modbus_table(const Bytes& bytes, std::size_t offset, std::uint32_t count, ModelType model,
                       Inspection& out);
void read_canopen_tables(const Bytes& bytes, std::size_t offset, std::span<const std::uint32_t, 6> counts,
                         Inspection& out);
void read_dmx_values(const Bytes& bytes, std::size_t offset, Inspection& out);
void read_mbus_header(const Bytes& bytes, std::size_t offset, Inspection& out);
void read_wmbus_table(const Bytes& bytes, std::size_t offset, std::uint32_t count, Inspection& out);
void read_bank2(const Bytes& bytes, Inspection& out);

// Compares a count from a block with the records in use of a table.
void check_count(const Structure& table, std::uint32_t count, std::string_view counted_by, Inspection& out);

}  // namespace tessera::inspect::detail
