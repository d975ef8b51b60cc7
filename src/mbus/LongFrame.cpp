/*
 * Checks a wired long frame, reads its header and turns its application data into records. The CI
 * field steers everything: frame_format maps it to a layout, a byte order and the start of the
 * records, and the header reader, the records area and both decoders start from that result.
 * Frames with ordinary records go on to decode_records, while the two counters of the fixed data
 * structure are built here. Callers run check_long_frame first, since the other functions test
 * lengths but not start bytes, stop byte or checksum.
 */
#include "mbus/LongFrame.h"

#include <array>

#include "mbus/RecordCoding.h"

namespace tessera::mbus {

namespace {

// The shortest sound frame for the CI field at its place (the CI is read
// only where the frame reaches it).
std::size_t min_frame_length(std::span<const std::uint8_t> frame)
{
    if (frame.size() > kLongFrameCi) {
        if (frame[kLongFrameCi] == kCiNoHeader)
            return kNoHeaderMinLength;
        if (frame[kLongFrameCi] == kCiWithShortHeader)
            return kShortHeaderMinLength;
    }
    return kLongFrameMinLength;
}

// The caller must have made sure that four bytes follow from `at`. Whatever the order, the most
// significant byte is shifted in first: 78 56 34 12 read with LsbFirst gives 0x12345678.
std::uint32_t read_u32(std::span<const std::uint8_t> frame, std::size_t at, ByteOrder order)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t k = order == ByteOrder::MsbFirst ? i : 3 - i;
        v = (v << 8) | frame[at + k];
    }
    return v;
}

std::uint16_t read_u16(std::span<const std::uint8_t> frame, std::size_t at, ByteOrder order)
{
    return order == ByteOrder::MsbFirst ? static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1])
                                        : static_cast<std::uint16_t>(frame[at] | frame[at + 1] << 8);
}

// --- Fixed data structure -------------------------------------------------------------

// Status bits of the fixed data structure.
constexpr std::uint8_t kFixedStatusBinary = 0x01; // counters signed binary, else BCD

// The counters' units (the low six bits of each medium/unit byte): what they
// count, the unit, the power of ten of the counter's step, the Type of Data index.
struct FixedUnit {
    std::string_view text;
    std::string_view unit;
    int exponent;
    int type_data;
};

constexpr std::array<FixedUnit, 64> make_fixed_units()
{
    // Six runs of nine codes fill 0x02 to 0x37 without a gap, each step ten times the one before.
    // Code 0x05 is i = 3 of the energy run, so its counter steps in 10^3 Wh, or kWh.
    std::array<FixedUnit, 64> t{};
    t[0x00] = {"Time h,m,s", "h,m,s", 0, -1};
    t[0x01] = {"Date D,M,Y", "D,M,Y", 0, -1};
    for (int i = 0; i < 9; ++i) {
        t[static_cast<std::size_t>(0x02 + i)] = {"Energy Wh", "Wh", i, 0};              // Wh .. 100 MWh
        t[static_cast<std::size_t>(0x0B + i)] = {"Energy J", "J", 3 + i, 1};            // kJ .. 100 GJ
        t[static_cast<std::size_t>(0x14 + i)] = {"Power W", "W", i, 6};                 // W .. 100 MW
        t[static_cast<std::size_t>(0x1D + i)] = {"Power J/h", "J/h", 3 + i, 7};         // kJ/h .. 100 GJ/h
        t[static_cast<std::size_t>(0x26 + i)] = {"Volume m3", "m3", i - 6, 2};          // ml .. 100 m3
        t[static_cast<std::size_t>(0x2F + i)] = {"Volume Flow m3/h", "m3/h", i - 6, 8}; // ml/h .. 100 m3/h
    }
    t[0x38] = {"Temperature \u00b0C", "\u00b0C", -3, -1};
    t[0x39] = {"Units for H.C.A.", "", 0, 22};
    for (std::size_t i = 0x3A; i <= 0x3D; ++i)
        t[i] = {"Reserved", "", 0, -1};
    t[0x3E] = {"Reserved", "", 0, -1}; // counter 2: counter 1's unit, historic value
    t[0x3F] = {"Without Units", "", 0, -1};
    return t;
}
constexpr std::array<FixedUnit, 64> kFixedUnits = make_fixed_units();
constexpr std::uint8_t kFixedSameButHistoric = 0x3E;

// The fixed structure's 4-bit medium as the device type of the fixed header
// (its mode 2 codes A..E name gas, heat, hot water, water and H.C.A.).
constexpr std::uint8_t kFixedMedium[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                           0x08, 0x09, 0x03, 0x04, 0x06, 0x07, 0x08, 0x0F};

// Index 0 gives the byte with counter 1's unit and index 1 the byte with counter 2's, wherever the
// byte order puts them.
std::uint8_t fixed_medium_unit_byte(std::span<const std::uint8_t> frame, std::size_t i, ByteOrder order)
{
    // The two bytes form one 16-bit field: in mode 2 its high byte comes first.
    return frame[kFixedMediumUnit + (order == ByteOrder::MsbFirst ? 1 - i : i)];
}

// One counter of the fixed data structure as a record; writes every field.
void build_fixed_counter(std::span<const std::uint8_t> frame, std::size_t counter, ByteOrder order,
                         const DecodeContext& context, TVariable_MBus& rec)
{
    using namespace coding;
    // Starting from a default record keeps fields not set below from carrying over earlier
    // contents.
    rec = TVariable_MBus{};
    const std::size_t at = counter == 0 ? kFixedCounter1 : kFixedCounter2;
    const std::span<const std::uint8_t> data = frame.subspan(at, 4);
    // Holds the counter least significant byte first for the number below, while totdati and
    // dato_A take the bytes in the order they came.
    std::uint8_t value[4];
    for (std::size_t i = 0; i < 4; ++i)
        value[i] = order == ByteOrder::MsbFirst ? data[3 - i] : data[i];
    const bool binary = (frame[kFixedStatus] & kFixedStatusBinary) != 0;

    // The top two bits belong to the medium, which read_long_frame_header puts together.
    std::uint8_t unit_code = fixed_medium_unit_byte(frame, counter, order) & 0x3Fu;
    bool historic = false;
    // Counter 2 may borrow counter 1's unit to report an earlier reading of it, which then gets
    // storage number 1. In counter 1 the same code has nothing to refer to and stays "Reserved".
    if (counter == 1 && unit_code == kFixedSameButHistoric) {
        unit_code = fixed_medium_unit_byte(frame, 0, order) & 0x3Fu;
        historic = true;
    }
    const FixedUnit& u = kFixedUnits[unit_code];

    // These are data field codes as in a DIF: 4 reads "32 Bit Integer" and 12 reads "8 Digit BCD",
    // both four bytes long.
    rec.dimension = binary ? 4 : 12;
    rec.nbyte = 4;
    rec.storage_number = historic ? 1 : 0;
    rec.type_data = static_cast<std::int16_t>(u.type_data);
    rec.dato_A = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
                 std::uint32_t{data[3]} << 24;
    set_hex(rec.totdati, data);
    assign_data_field_text(rec.DataFieldStr, rec.dimension, 0);
    set_text(rec.FunctionFieldStr, function_text(0));
    set_text(rec.datagiorno, context.date_text);
    set_text(rec.tempo, context.time_text);
    rec.Desc_Type_Data = counter == 0 ? "Counter 1 - " : "Counter 2 - ";
    rec.Desc_Type_Data.append(u.text);
    if (historic)
        rec.Desc_Type_Data.append(" - Historic Value");

    Numeric n;
    n.kind = Numeric::Kind::Integer;
    if (binary) {
        // Put together unsigned, so that shifting the top byte cannot overflow, then read as
        // signed: FF FF FF FF becomes -1.
        n.integer = static_cast<std::int32_t>(std::uint32_t{value[0]} | std::uint32_t{value[1]} << 8 |
                                              std::uint32_t{value[2]} << 16 | std::uint32_t{value[3]} << 24);
    } else {
        n.integer = bcd_value(value);
    }
    // The exponent places the decimal point: a count of 1234 with unit code 0x2A has exponent -2
    // and stands for 12.34 m3.
    assign_number(rec.ValueStr, rec.NumberStr, n, u.exponent, {}, context.decimal_separator);
    rec.value_kind = kValueNumber;
    set_text(rec.UnitStr, u.unit);
}

// Shared by both public overloads. `append` is called in two ways: without arguments it adds one
// record and returns it, with arguments it runs decode_records into the same container.
template <typename Append>
DecodeResult decode_frame(std::span<const std::uint8_t> frame, const DecodeContext& context,
                          std::size_t* stopped_at, Append append)
{
    const FrameFormat f = frame_format(frame);
    if (f.layout == FrameLayout::FixedData) {
        // Both counters, the checksum and the stop byte need 25 bytes, more than check_long_frame
        // demands. A shorter frame adds no records and still returns Complete.
        if (frame.size() >= kFixedEnd + 2) {
            // The first counter must be finished before the second append, because a growing
            // vector invalidates references to its elements.
            build_fixed_counter(frame, 0, f.byte_order, context, append());
            build_fixed_counter(frame, 1, f.byte_order, context, append());
        }
        return DecodeResult::Complete;
    }
    // The frame's own byte order replaces the one in the caller's context, which stays unchanged.
    DecodeContext in_order = context;
    in_order.byte_order = f.byte_order;
    // This value cannot be a real offset, so the caller's variable is written only if decoding
    // stopped.
    constexpr std::size_t kNotStopped = static_cast<std::size_t>(-1);
    std::size_t stop = kNotStopped;
    const DecodeResult result = append(long_frame_records(frame), in_order, &stop);
    // The decoder counts from the start of the records area. A stop at 10 after a long header is
    // reported as 19 + 10 = 29.
    if (stopped_at && stop != kNotStopped)
        *stopped_at = f.records + stop;
    return result;
}

} // namespace

// The order of the tests matters: the length test guards the fixed indexes after it, and the first
// fault found is the one reported.
FrameFault check_long_frame(std::span<const std::uint8_t> frame)
{
    const std::size_t n = frame.size();
    if (n < min_frame_length(frame))
        return FrameFault::TooShort;
    if (frame[0] != 0x68)
        return FrameFault::NoStart;
    if (frame[3] != 0x68)
        return FrameFault::NoSecondStart;
    // The copies must agree first, as the next test reads only one of them. L = 0x13 (19) needs 25
    // bytes: the six extra are two start bytes, two length bytes, checksum and stop.
    if (frame[1] != frame[2])
        return FrameFault::LengthMismatch;
    // A frame cut or padded in transit must not be decoded as if whole.
    if (std::size_t{frame[1]} + 6 != n)
        return FrameFault::LengthField;
    if (frame[n - 1] != 0x16)
        return FrameFault::NoStop;
    std::uint8_t sum = 0;
    // Runs from the C field to the last byte before the checksum, keeping the sum modulo 256. The
    // length test ensures at least 9 bytes, so n - 3 cannot wrap.
    for (std::size_t i = 4; i <= n - 3; ++i)
        sum = static_cast<std::uint8_t>(sum + frame[i]);
    if (frame[n - 2] != sum)
        return FrameFault::BadChecksum;
    return FrameFault::None;
}

std::string_view frame_fault_text(FrameFault fault)
{
    switch (fault) {
    case FrameFault::None:
        return "accepted";
    case FrameFault::TooShort:
        return "frame too short for a long frame with records (at least 22 bytes; 9 with CI 78, 13 with CI "
               "7A)";
    case FrameFault::NoStart:
        return "first byte is not the start byte 68";
    case FrameFault::NoSecondStart:
        return "fourth byte is not the start byte 68";
    case FrameFault::LengthMismatch:
        return "the two length bytes differ";
    case FrameFault::LengthField:
        return "the length byte does not match the frame's length";
    case FrameFault::NoStop:
        return "last byte is not the stop byte 16";
    case FrameFault::BadChecksum:
        return "checksum mismatch";
    }
    // Reached only by a value that is none of the enumerators.
    return "unknown fault";
}

std::string identification_text(std::uint32_t identification)
{
    constexpr char hex[] = "0123456789ABCDEF";
    char buf[8];
    int count = 0;
    // Digits are collected from the lowest up and reversed at the end. The loop runs at least
    // once, so 0 yields one digit and is then padded to "00", as 5 is to "05". Eight digits fill
    // the buffer exactly, and padding never happens then.
    do {
        buf[count++] = hex[identification & 0x0Fu];
        identification >>= 4;
    } while (identification != 0);
    if (count < 2)
        buf[count++] = '0';
    std::string out;
    out.reserve(static_cast<std::size_t>(count));
    while (count > 0)
        out.push_back(buf[--count]);
    return out;
}

FrameFormat frame_format(std::span<const std::uint8_t> frame)
{
    FrameFormat f;
    // Without a CI field the defaults stand: long header, least significant byte first, records at
    // 19. Callers compare the frame's size with `records` before reading.
    if (frame.size() <= kLongFrameCi)
        return f;
    switch (frame[kLongFrameCi]) {
    case kCiVariableDataMode2:
        f.byte_order = ByteOrder::MsbFirst;
        break;
    case kCiWithShortHeader:
        f.layout = FrameLayout::ShortHeader;
        // One byte for the CI field itself and four for the short header, so records start at 11.
        f.records = kLongFrameCi + 5;
        break;
    case kCiNoHeader:
        f.layout = FrameLayout::NoHeader;
        f.records = kLongFrameCi + 1;
        break;
    // Mode 2 differs only in byte order, so it shares the layout set for the plain fixed
    // structure.
    case kCiFixedDataMode2:
        f.byte_order = ByteOrder::MsbFirst;
        [[fallthrough]];
    case kCiFixedData:
        f.layout = FrameLayout::FixedData;
        // Points at the checksum, which makes the records area empty: in a 25-byte frame it is 23,
        // leaving no bytes before the last two.
        f.records = frame.size() >= 2 ? frame.size() - 2 : frame.size();
        break;
    default:
        break;
    }
    return f;
}

LongFrameHeader read_long_frame_header(std::span<const std::uint8_t> frame)
{
    LongFrameHeader h;
    const FrameFormat f = frame_format(frame);
    // For the fixed data structure `records` marks the end of its data, so the header's end at 15
    // is used instead. Every index read below lies before this limit.
    const std::size_t header_end = f.layout == FrameLayout::FixedData ? kFixedMediumUnit + 2 : f.records;
    if (frame.size() < header_end)
        return h; // not a long frame: nothing to read
    h.address = frame[kLongFrameAddress];
    h.ci = frame[kLongFrameCi];
    switch (f.layout) {
    case FrameLayout::LongHeader:
        h.identification = read_u32(frame, kLongFrameIdentification, f.byte_order);
        h.Secondary_Addresss = identification_text(h.identification);
        h.manufacturer = read_u16(frame, kLongFrameManufacturer, f.byte_order);
        h.manufacturer_letters = manufacturer_letters(h.manufacturer);
        h.version = frame[kLongFrameVersion];
        h.medium = frame[kLongFrameMedium];
        h.access_number = frame[kLongFrameMedium + 1];
        h.status = frame[kLongFrameStatus];
        break;
    case FrameLayout::ShortHeader:
        h.access_number = frame[kLongFrameCi + 1];
        h.status = frame[kLongFrameCi + 2];
        break;
    case FrameLayout::NoHeader:
        break;
    case FrameLayout::FixedData: {
        h.identification = read_u32(frame, kFixedIdentification, f.byte_order);
        h.Secondary_Addresss = identification_text(h.identification);
        h.access_number = frame[kFixedAccess];
        h.status = frame[kFixedStatus];
        // The medium's four bits: the top two bits of the field's high byte,
        // then those of its low byte.
        const unsigned low = fixed_medium_unit_byte(frame, 0, f.byte_order) >> 6;
        // With a low byte of 0x85 and a high byte of 0xBE both parts are 2, giving medium code 10,
        // which the table turns into device type 0x03.
        const unsigned high = fixed_medium_unit_byte(frame, 1, f.byte_order) >> 6;
        h.medium = kFixedMedium[(high << 2) | low];
        break;
    }
    }
    return h;
}

std::span<const std::uint8_t> long_frame_records(std::span<const std::uint8_t> frame)
{
    const FrameFormat f = frame_format(frame);
    // Adding on this side keeps the unsigned subtraction below from wrapping. A frame with nothing
    // between header and checksum passes and gives an empty span.
    if (frame.size() < f.records + 2)
        return {};
    return frame.subspan(f.records, frame.size() - 2 - f.records);
}

// Adds to `records` without clearing it, so what the caller already holds there stays in front.
DecodeResult decode_long_frame(std::span<const std::uint8_t> frame, std::vector<TVariable_MBus>& records,
                               const DecodeContext& context, std::size_t* stopped_at)
{
    struct Append {
        std::vector<TVariable_MBus>& records;
        TVariable_MBus& operator()() { return records.emplace_back(); }
        DecodeResult operator()(std::span<const std::uint8_t> area, const DecodeContext& c, std::size_t* stop)
        {
            return decode_records(area, records, c, stop);
        }
    };
    return decode_frame(frame, context, stopped_at, Append{records});
}

DecodeResult decode_long_frame(std::span<const std::uint8_t> frame, RecordList& records,
                               const DecodeContext& context, std::size_t* stopped_at)
{
    // Same two calls as in the vector overload, with new records taken from the RecordList
    // instead.
    struct Append {
        RecordList& records;
        TVariable_MBus& operator()() { return records.append(); }
        DecodeResult operator()(std::span<const std::uint8_t> area, const DecodeContext& c, std::size_t* stop)
        {
            return decode_records(area, records, c, stop);
        }
    };
    return decode_frame(frame, context, stopped_at, Append{records});
}

} // namespace tessera::mbus
