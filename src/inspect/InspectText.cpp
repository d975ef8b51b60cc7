#include "inspect/InspectText.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tessera::inspect::detail {

std::string dec(std::uint64_t value) { return std::to_string(value); }

std::string hex(std::uint64_t value, int digits)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string yes_no(bool value) { return value ? "yes" : "no"; }

std::string dotted(std::span<const std::uint8_t> four)
{
    std::string text;
    for (std::size_t i = 0; i < four.size(); ++i) {
        if (i)
            text += '.';
        text += dec(four[i]);
    }
    return text;
}

std::string individual_address(std::uint32_t value)
{
    return dec((value >> 12) & 15) + '.' + dec((value >> 8) & 15) + '.' + dec(value & 255);
}

std::string group_address(std::uint32_t value)
{
    return dec((value >> 11) & 31) + '/' + dec((value >> 8) & 7) + '/' + dec(value & 255);
}

std::string data_position(std::uint32_t value) { return value == 0xFFFF ? "none" : dec(value); }

std::uint32_t Bytes::u8(std::size_t offset) const { return holds(offset, 1) ? all_[offset] : 0; }

std::uint32_t Bytes::u16(std::size_t offset) const
{
    return holds(offset, 2) ? all_[offset] | (static_cast<std::uint32_t>(all_[offset + 1]) << 8) : 0;
}

std::uint32_t Bytes::u32(std::size_t offset) const
{
    if (!holds(offset, 4))
        return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(all_[offset + i]) << (8 * i);
    return value;
}

std::span<const std::uint8_t> Bytes::span(std::size_t offset, std::size_t count) const
{
    return holds(offset, count) ? all_.subspan(offset, count) : std::span<const std::uint8_t>{};
}

namespace {
constexpr std::size_t kReportsPerStructure = 8;
}

ZeroCheck::~ZeroCheck()
{
    if (suppressed_ > 0)
        problems_.push_back({Problem::Kind::NonZero, structure_, 0,
                             structure_ + ": " + dec(suppressed_) + " more runs of non-zero bytes where zeros belong"});
}

void ZeroCheck::report(std::size_t from, std::size_t to, std::string_view what)
{
    if (reported_ >= kReportsPerStructure) {
        ++suppressed_;
        return;
    }
    ++reported_;
    std::string text = structure_ + (place_.empty() ? "" : ", " + place_) + ": ";
    const std::size_t a = from - place_base_;
    text += to - from == 1 ? "byte " + dec(a) : "bytes " + dec(a) + " to " + dec(a + (to - from) - 1);
    if (!what.empty())
        text += " (" + std::string(what) + ")";
    text += to - from == 1 ? " is not zero" : " are not zero";
    text += " (file offset " + dec(from) + ")";
    problems_.push_back({Problem::Kind::NonZero, structure_, from, std::move(text)});
}

void ZeroCheck::range(std::size_t from, std::size_t to, std::string_view what)
{
    to = std::min(to, bytes_.size());
    std::size_t i = from;
    while (i < to) {
        if (bytes_.u8(i) == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < to && bytes_.u8(end) != 0)
            ++end;
        report(i, end, what);
        i = end;
    }
}

void ZeroCheck::name(std::size_t offset, std::size_t count) { named_.emplace_back(offset, offset + count); }

void ZeroCheck::unnamed(std::size_t from, std::size_t to)
{
    std::sort(named_.begin(), named_.end());
    std::size_t at = from;
    for (const auto& [begin, end] : named_) {
        if (end <= at)
            continue;
        if (begin >= to)
            break;
        if (begin > at)
            range(at, begin);
        at = std::max(at, end);
    }
    if (at < to)
        range(at, to);
}

void ZeroCheck::bits(std::size_t offset, std::uint32_t value, std::uint32_t allowed, std::string_view what)
{
    if ((value & ~allowed) == 0)
        return;
    if (reported_ >= kReportsPerStructure) {
        ++suppressed_;
        return;
    }
    ++reported_;
    problems_.push_back({Problem::Kind::NonZero, structure_, offset,
                         structure_ + (place_.empty() ? "" : ", " + place_) + ": byte " + dec(offset - place_base_) +
                             " (" + std::string(what) + ") has bits " + hex(value & ~allowed, 4) +
                             " set that are always zero (file offset " + dec(offset) + ")"});
}

Structure structure(std::string name, std::size_t offset, std::size_t size)
{
    Structure s;
    s.name = std::move(name);
    s.offset = offset;
    s.size = size;
    return s;
}

void add(std::vector<Field>& fields, std::string name, std::string value, std::size_t offset)
{
    fields.push_back({std::move(name), std::move(value), offset});
}

void add_u8(std::vector<Field>& fields, const Bytes& bytes, std::string name, std::size_t offset)
{
    add(fields, std::move(name), dec(bytes.u8(offset)), offset);
}

void add_u16(std::vector<Field>& fields, const Bytes& bytes, std::string name, std::size_t offset)
{
    add(fields, std::move(name), dec(bytes.u16(offset)), offset);
}

void add_u32(std::vector<Field>& fields, const Bytes& bytes, std::string name, std::size_t offset)
{
    add(fields, std::move(name), dec(bytes.u32(offset)), offset);
}

void check_count(const Structure& table, std::uint32_t count, std::string_view counted_by, Inspection& out)
{
    // The compiled records come first; the count names how many.
    std::size_t last_used = 0;
    for (std::size_t i = 0; i < table.records.size(); ++i)
        if (!table.records[i].empty)
            last_used = i + 1;
    if (last_used > count || count > table.records.size()) {
        out.problems.push_back({Problem::Kind::Inconsistent, table.name, table.offset,
                                table.name + ": " + std::string(counted_by) + " counts " + dec(count) +
                                    " records in use, but the table holds " + dec(table.records_in_use()) +
                                    (last_used > count ? " (the last at record " + dec(last_used - 1) + ")" : "")});
    }
}

}  // namespace tessera::inspect::detail
