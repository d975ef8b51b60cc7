// The data field of a DIF: data lengths, the data field and function texts.
#include "mbus/RecordCoding.h"

namespace tessera::mbus::coding {

namespace {

// Indexed by the four-bit data field. The empty text at 13 is never shown, because
// assign_data_field_text handles that code before it looks here.
constexpr std::array<std::string_view, 16> kDataFieldText = {
    "",
    "8 Bit Integer",
    "16 Bit Integer",
    "24 Bit Integer",
    "32 Bit Integer",
    "32 Bit Real",
    "48 Bit Integer",
    "64 Bit Integer",
    "",
    "2 Digit BCD",
    "4 Digit BCD",
    "6 Digit BCD",
    "8 Digit BCD",
    "", // variable length: built from the length byte
    "12 Digit BCD",
    "Special Function",
};

constexpr std::array<std::string_view, 4> kFunctionText = {
    "Istantaneous value",
    "Maximum value",
    "Minimum value",
    "Value during error state",
};

// "<head><number><tail>" in one go.
void set_with_number(std::string& out, std::string_view head, unsigned number, std::string_view tail)
{
    // Twelve characters are ample: a 32-bit unsigned number has at most ten digits. The digits end
    // at `end`, so `first` marks the leading one.
    char digits[12];
    char* const end = digits + sizeof digits;
    const char* first = write_digits_backwards(end, number);
    const auto count = static_cast<std::size_t>(end - first);
    // The size is fixed before the callback runs, so it must equal what the three put_text calls
    // write together.
    set_text_of_size(out, head.size() + count + tail.size(), [&](char* p) {
        put_text(put_text(put_text(p, head), std::string_view(first, count)), tail);
    });
}

} // namespace

// Bytes of data that follow length byte `l`. Each range counts from its own base, so 197, 213 and
// 229 all mean 5 bytes.
std::size_t variable_length(std::uint8_t l)
{
    if (l <= 191)
        return l;
    if (l <= 207)
        return l - 192u;
    if (l <= 223)
        return l - 208u;
    if (l <= 239)
        return l - 224u;
    if (l <= kMaxVariableLength)
        return l - 240u;
    return 0; // reserved
}

// `l` matters only when the data field is 13. The ranges must match those of variable_length; BCD
// packs two digits in a byte, so 197 reads as 10 digits for 5 bytes.
void assign_data_field_text(std::string& out, unsigned data_field, std::uint8_t l)
{
    if (data_field != 13)
        set_text(out, kDataFieldText[data_field & 0x0Fu]);
    else if (l <= 191)
        set_with_number(out, "Variable Length - ASCII String with ", l, "characters");
    else if (l <= 207)
        set_with_number(out, "Variable Length - Positive BCD Number with ", 2u * (l - 192u), " digits");
    else if (l <= 223)
        set_with_number(out, "Variable Length - Negative BCD Number with ", 2u * (l - 208u), " digits");
    else if (l <= 239)
        set_with_number(out, "Variable Length - Binary Number with ", l - 224u, " Bytes");
    else if (l <= kMaxVariableLength)
        set_with_number(out, "Variable Length - Floating Point Number with ", l - 240u, " Bytes");
    else
        set_text(out, "Variable Length - Reserved");
}

// Only the low two bits select, so the index cannot leave the table.
std::string_view function_text(unsigned function) { return kFunctionText[function & 3u]; }

} // namespace tessera::mbus::coding
