/*
 * Turns the records area of an M-Bus telegram into decoded records in one forward pass.
 * walk_records cuts one record at a time into a RawRecord whose spans point into the area or into
 * a local reversed copy, and asks its callback for a target record only when the cut has
 * succeeded. build_record fills what follows directly from the header bytes, then interpret
 * derives description, value and unit with the tables and writers of RecordCoding.h. The two
 * decode_records overloads differ only in where the target comes from: a growing vector or a
 * RecordList that reuses old records.
 */
#include "mbus/RecordDecoder.h"

#include <array>
#include <charconv>

#include "mbus/RecordCoding.h"

namespace tessera::mbus {

namespace {

using namespace coding;

void append_number(std::string& out, std::uint64_t value)
{
    // 24 characters hold any 64-bit value (at most 20 digits), so the conversion cannot run out of
    // room and its error code needs no check. to_chars writes no terminator; result.ptr marks the
    // end.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// Pads to at least two digits and never cuts: 7 gives "07", 123 stays "123".
void append_two_digits(std::string& out, unsigned value)
{
    if (value < 10)
        out.push_back('0');
    append_number(out, value);
}

// --- Building a record ------------------------------------------------------------

// What the value text of a record is made from.
enum class ValueForm { Number, DateG, DateF, TimeJ, DateTimeI };

// " $XX" for every byte: the texts of VIFEs that only the manufacturer knows.
constexpr std::array<std::array<char, 4>, 256> make_raw_bytes()
{
    std::array<std::array<char, 4>, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        t[b] = {' ', '$', kHexDigits[b >> 4], kHexDigits[b & 0x0F]};
    return t;
}
// Static storage matters here: interpret collects views of these entries and reads them only after
// its VIFE loop, so the text must outlive each pass.
constexpr std::array<std::array<char, 4>, 256> kRawBytes = make_raw_bytes();

std::string_view raw_byte_text(std::uint8_t byte)
{
    return {kRawBytes[byte].data(), 4};
}

// Needs rec.UnitStr already set for a plain-text VIF. Every path out sets or clears NumberStr,
// UnitStr and TextStr, or deliberately keeps that unit, because a reused record may still hold old
// texts.
void interpret(const RawRecord& r, TVariable_MBus& rec, const DecodeContext& context)
{
    const unsigned df = r.dif & 0x0Fu;
    const unsigned code = r.vif & 0x7Fu;
    // Looked up even for FB and FD, since type_data is taken from it in every case; its text and
    // exponent are used only in the last branch below.
    const PrimaryMeaning primary = primary_meaning(code);
    // The description: the VIF's (or first VIFE's) text, then one text per
    // combinable VIFE; written once at the end.
    std::string_view parts[1 + kMaxVifes]; // a raw VIFE gives one part, like a table row
    std::size_t part_count = 0;
    int exponent = 0;
    int vife_index = 0;
    int first_combinable = 0;
    std::string_view unit;
    // Additive corrections, each 10^a in the unit of the VIF.
    int offsets[kMaxVifes];
    std::size_t offset_count = 0;
    // After a manufacturer-specific VIF or VIFE 7F the VIFEs are the
    // manufacturer's: shown as bytes, no table meaning, no scaling.
    bool manufacturer_vifes = code == 0x7F;
    ValueForm form = ValueForm::Number;

    rec.type_data = static_cast<std::int16_t>(primary.type_data);
    if ((r.vif == 0xFB || r.vif == 0xFD) && r.numvife > 0) {
        const unsigned first = r.vifes[0] & 0x7Fu;
        const Meaning m = r.vif == 0xFD ? table_b(first) : table_c(first);
        parts[part_count++] = m.text;
        exponent = m.exponent;
        vife_index = m.index;
        unit = r.vif == 0xFD ? table_b_unit(first) : table_c_unit(first);
        first_combinable = 1;
    } else if (code == 0x6C || code == 0x6D) {
        switch (df) {
        case 2:
            parts[part_count++] = "Time Point Date (Type G)";
            form = ValueForm::DateG;
            break;
        case 4:
            parts[part_count++] = "Time Point Date and Time (Type F)";
            form = ValueForm::DateF;
            break;
        case 3:
            parts[part_count++] = "Time Point Extended Time Point (Type J)";
            form = ValueForm::TimeJ;
            break;
        case 6:
            parts[part_count++] = "Time Point Extended Date and Time Point (Type I)";
            form = ValueForm::DateTimeI;
            break;
        // A time point VIF with another data field gets no description text, unit or scaling, and
        // its data is written as a plain number.
        default:
            break;
        }
    } else {
        parts[part_count++] = primary.text;
        exponent = primary.exponent;
        unit = code == 0x7C ? std::string_view(rec.UnitStr) : primary_unit(code);
    }

    // Each pass adds at most one part and one offset per VIFE consumed, which keeps both arrays
    // within their bounds. With FB or FD the first VIFE has already been used as the table code,
    // so the loop starts at 1.
    for (int i = first_combinable; i < r.numvife; ++i) {
        const unsigned c = r.vifes[i] & 0x7Fu;
        if (manufacturer_vifes) {
            // The list index is kept as the combinable tables give it: it is
            // what a saved network holds.
            parts[part_count++] = raw_byte_text(r.vifes[i]);
            if (c == 0x7C) {
                // The byte after 7C belongs to it, so it is consumed here as well. Otherwise it
                // would be looked up in table D and could set the list index.
                if (i + 1 < r.numvife) {
                    ++i;
                    parts[part_count++] = raw_byte_text(r.vifes[i]);
                }
                continue;
            }
            // The first nonzero index wins, including one already set by the FB or FD table; later
            // VIFEs do not replace it.
            if (vife_index == 0)
                vife_index = table_d(c).index;
            continue;
        }
        if (c == 0x7C) {
            // Extension: the next VIFE of the chain names the phase or the count kind.
            if (i + 1 < r.numvife) {
                ++i;
                parts[part_count++] = table_e(r.vifes[i] & 0x7Fu);
            }
            continue;
        }
        const CombinableRow& row = table_d(c);
        parts[part_count++] = row.text;
        if (vife_index == 0)
            vife_index = row.index;
        // A date VIFE overrides the numeric form only when the data has 2 or 4 bytes' worth of
        // data field (codes 2 and 4). With other data fields the value keeps its current form.
        if (row.date && df == 2)
            form = ValueForm::DateG;
        else if (row.date && df == 4)
            form = ValueForm::DateF;
        // Multiplicative corrections add up in the exponent, while additive ones are kept apart
        // because they apply after scaling. For example 73 adds 3 - 6 = -3 to the exponent, and 79
        // records 1 - 3 = -2, so 0.01 is added to the scaled number.
        if (c >= 0x70 && c <= 0x77)
            exponent += static_cast<int>(c & 7u) - 6; // multiplicative correction 10^(nnn-6)
        else if (c >= 0x78 && c <= 0x7B)
            offsets[offset_count++] = static_cast<int>(c & 3u) - 3; // additive correction 10^(nn-3)
        else if (c == 0x7D)
            exponent += 3; // multiplicative correction 10^3
        else if (c == 0x7F)
            manufacturer_vifes = true;
    }

    // Summing the lengths first lets the description be sized once, and the writer below must put
    // down exactly that many characters.
    std::size_t length = 0;
    for (std::size_t i = 0; i < part_count; ++i)
        length += parts[i].size();
    set_text_of_size(rec.Desc_Type_Data, length, [&](char* p) {
        for (std::size_t i = 0; i < part_count; ++i)
            p = put_text(p, parts[i]);
    });

    rec.Type_Data_Vife = vife_index;
    switch (form) {
    case ValueForm::Number:
        break;
    case ValueForm::DateG:
        assign_date_g(rec.ValueStr, r.value);
        break;
    case ValueForm::DateF:
        assign_date_f(rec.ValueStr, r.value);
        break;
    case ValueForm::TimeJ:
        assign_time_j(rec.ValueStr, r.value);
        break;
    case ValueForm::DateTimeI:
        assign_date_time_i(rec.ValueStr, r.value);
        break;
    }
    if (form != ValueForm::Number) {
        rec.value_kind = kValueDate;
        rec.NumberStr.clear();
        rec.UnitStr.clear();
        rec.TextStr.clear();
        return;
    }

    if (df == 13 && r.length_byte <= 0xBF) {
        // Text, sent last character first.
        rec.value_kind = kValueText;
        // r.value is least significant byte first for both byte orders, so reversing it gives
        // reading order either way. For a most-significant-first telegram this undoes the reversal
        // made in walk_records.
        set_latin1(rec.TextStr, r.value, true);
        set_text(rec.ValueStr, rec.TextStr);
        rec.NumberStr.clear();
        rec.UnitStr.clear();
        return;
    }
    rec.TextStr.clear();
    const Numeric n = numeric_value(r);
    // The "0" is only for display; value_kind and the empty NumberStr tell a reader that there is
    // no number.
    if (n.kind == Numeric::Kind::None) {
        rec.value_kind = kValueNone;
        set_text(rec.ValueStr, "0");
        rec.NumberStr.clear();
        rec.UnitStr.clear();
        return;
    }
    const bool finite = assign_number(rec.ValueStr, rec.NumberStr, n, exponent,
                                      std::span<const int>(offsets, offset_count), context.decimal_separator);
    // assign_number has put "NAN", "INF" or "-INF" into both texts. ValueStr keeps it for display,
    // but NumberStr must hold only real numbers.
    if (!finite)
        rec.NumberStr.clear();
    rec.value_kind = finite ? kValueNumber : kValueNone;
    if (code == 0x7C && r.vif != 0xFB && r.vif != 0xFD) {
        // The plain-text unit is shown with the value: no description names it.
        if (!rec.UnitStr.empty()) {
            rec.ValueStr.push_back(' ');
            rec.ValueStr.append(rec.UnitStr);
        }
    } else {
        // Must stay out of the plain-text case: there `unit` is a view of rec.UnitStr itself, and
        // set_text clears its target before copying.
        set_text(rec.UnitStr, unit);
    }
}

// Writes every field of `rec`, those the decoder does not fill with their
// initial values: a reused record keeps nothing of its last use but the
// storage of its strings.
void build_record(const RawRecord& r, TVariable_MBus& rec, const DecodeContext& context)
{
    rec.scale = 0;
    rec.errata = false;
    rec.sterror.clear();
    rec.descdim.clear();
    rec.numvife = 0;
    rec.numdato = 0;
    rec.Description.clear();
    rec.icon.clear();
    rec.Enable = true;
    rec.Node = nullptr;

    const unsigned df = r.dif & 0x0Fu;
    assign_data_field_text(rec.DataFieldStr, df, r.length_byte);
    set_text(rec.datagiorno, context.date_text);
    set_text(rec.tempo, context.time_text);
    set_text_of_size(rec.DIF, 3, [&](char* p) {
        p[0] = '$';
        p[1] = kHexDigits[r.dif >> 4];
        p[2] = kHexDigits[r.dif & 0x0F];
    });
    rec.dimension = static_cast<std::uint8_t>(df);
    rec.nbyte = static_cast<std::int32_t>(r.data.size());
    rec.function_fild = static_cast<std::uint16_t>((r.dif >> 4) & 3u);

    // Each DIFE adds four storage bits, two tariff bits and one subunit bit, the first DIFE being
    // the least significant. The DIF's bit 6 is the lowest storage bit, hence the final shift. DIF
    // 44 with DIFE 52 gives storage (2 << 1) | 1 = 5, tariff 1 and subunit 1.
    std::uint64_t storage = 0;
    std::uint32_t tariff = 0;
    std::uint32_t subunit = 0;
    for (int i = 0; i < r.numdife; ++i) {
        const std::uint8_t d = r.difes[i];
        storage |= std::uint64_t{d & 0x0Fu} << (4 * i);
        tariff |= ((d >> 4) & 3u) << (2 * i);
        subunit |= ((d >> 6) & 1u) << i;
    }
    rec.storage_number = (storage << 1) | ((r.dif >> 6) & 1u);
    rec.tarif = tariff;
    rec.device = static_cast<std::uint16_t>(subunit);
    set_dollar_list(rec.DIFE, r.difes, r.numdife);
    rec.numdife = r.numdife;
    rec.VIF = r.vif;

    rec.casovif = kVifPrimary;
    rec.vifvalue = -1;
    if ((r.vif & 0x7F) == 0x7C) {
        rec.casovif = kVifPlainText;
        // Kept last character first as the network stores it; the unit shown
        // is in reading order, which a telegram sending the most significant
        // byte first carries as it is.
        set_latin1(rec.VIF_ASCII, r.unit_text, true);
        if (context.byte_order == ByteOrder::MsbFirst)
            set_latin1(rec.UnitStr, r.unit_text, false);
        else
            set_text(rec.UnitStr, rec.VIF_ASCII);
    } else {
        rec.VIF_ASCII.clear();
        // The stored value keeps bit 7, so 13 and 93 remain distinct here although the tables
        // treat them alike. Codes 7B and 7D match no branch and keep -1.
        if (r.vif < 0x7B || (r.vif >= 0x80 && r.vif <= 0xFA)) {
            rec.vifvalue = r.vif;
        } else if (r.vif == 0xFB || r.vif == 0xFD) {
            rec.casovif = r.vif == 0xFB ? kVifTableFB : kVifTableFD;
            // vifes[0] is present: FB and FD have bit 7 set, and walk_records drops a record whose
            // announced VIFE is missing.
            rec.vifvalue = r.vifes[0];
        } else if ((r.vif & 0x7F) == 0x7F) {
            rec.casovif = kVifManufacturer;
        }
    }

    set_dollar_list(rec.VIFE, r.vifes, r.numvife);
    rec.PrinVIFE = r.numvife > 0 ? r.vifes[0] : 0;

    set_hex(rec.totdati, r.data);
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    // Uses the bytes as transmitted, not r.value, so the telegram's byte order makes no
    // difference: 78 56 34 12 gives dato_A 12345678 in hexadecimal. Shorter data leaves the upper
    // bits zero, and bytes past the eighth appear only in totdati.
    for (std::size_t i = 0; i < r.data.size() && i < 8; ++i) {
        if (i < 4)
            a |= std::uint32_t{r.data[i]} << (8 * i);
        else
            b |= std::uint32_t{r.data[i]} << (8 * (i - 4));
    }
    rec.dato_A = a;
    rec.dato_B = b;

    // Comes after the unit text is in place, because interpret reads rec.UnitStr for a plain-text
    // VIF.
    interpret(r, rec, context);
    set_text(rec.FunctionFieldStr, function_text(rec.function_fild));
}

// Walks the records area and builds each decodable record into `next_record()`.
template <typename NextRecord>
DecodeResult walk_records(std::span<const std::uint8_t> area, const DecodeContext& context,
                          std::size_t* stopped_at, NextRecord next_record)
{
    const std::size_t size = area.size();
    std::size_t pos = 0;
    std::size_t record_start = 0;
    std::uint8_t reversed[256]; // the data of one record, for most-significant-first telegrams
    // Decoding ends at a record it cannot analyse: the records before it stay.
    const auto stop = [&] {
        // Points at the DIF of the record that ended decoding, not at the byte where the trouble
        // was found. On a normal end *stopped_at is left untouched, so the caller has to preset it
        // to tell the cases apart.
        if (stopped_at)
            *stopped_at = record_start;
        return DecodeResult::Complete;
    };
    while (pos < size) {
        RawRecord r;
        record_start = pos;
        r.dif = area[pos++];
        // These three are compared as whole bytes, before the data field is looked at, because
        // they stand alone without a VIF or data.
        if (r.dif == 0x0F)
            return DecodeResult::Complete; // manufacturer data follows
        if (r.dif == 0x1F)
            return DecodeResult::MoreFollows;
        if (r.dif == 0x2F)
            continue; // idle filler
        const unsigned df = r.dif & 0x0Fu;
        if (df == 15 && r.dif < 0x80)
            return stop(); // 3F..7F: nothing decodable follows
        if (df == 8)
            return stop(); // selection for readout

        bool more = (r.dif & 0x80) != 0;
        while (more) {
            // The count is tested before the read, so a chain that never clears bit 7 cannot write
            // past the array.
            if (r.numdife == kMaxDifes || pos >= size)
                return stop();
            const std::uint8_t d = area[pos++];
            r.difes[r.numdife++] = d;
            more = (d & 0x80) != 0;
        }

        if (pos >= size)
            return stop();
        r.vif = area[pos++];
        // The unit's length byte and characters stand between the VIF and its VIFEs, so they must
        // be taken before the VIFE loop. A length of 0 gives an empty unit.
        if ((r.vif & 0x7F) == 0x7C) {
            if (pos >= size)
                return stop();
            const std::size_t n = area[pos++];
            // pos never exceeds size, so this subtraction cannot wrap, whereas pos + n is avoided
            // altogether. The data length check further down works the same way.
            if (size - pos < n)
                return stop();
            r.unit_text = area.subspan(pos, n);
            pos += n;
        }
        more = (r.vif & 0x80) != 0;
        while (more) {
            if (r.numvife == kMaxVifes || pos >= size)
                return stop();
            const std::uint8_t v = area[pos++];
            r.vifes[r.numvife++] = v;
            more = (v & 0x80) != 0;
        }

        if (df == 15)
            continue; // 8F..FF: skipped, no data
        if ((r.vif & 0x7F) == 0x7E)
            return stop(); // "any VIF" selection

        std::size_t length = kFixedLength[df];
        if (df == 13) {
            if (pos >= size)
                return stop();
            r.length_byte = area[pos++];
            length = variable_length(r.length_byte);
        }
        if (size - pos < length)
            return stop(); // cut short: dropped
        r.data = area.subspan(pos, length);
        pos += length;
        if (context.byte_order == ByteOrder::MsbFirst && length > 1) {
            for (std::size_t i = 0; i < length; ++i)
                reversed[i] = r.data[length - 1 - i];
            // The buffer is overwritten by the next record, so r.value is valid only during the
            // build_record call below, which copies what it needs into the record's strings.
            r.value = std::span<const std::uint8_t>(reversed, length);
        } else {
            r.value = r.data;
        }

        // next_record() runs only after every check has passed, so a record that is cut short
        // leaves no half-filled entry in the caller's list.
        build_record(r, next_record(), context);
    }
    return DecodeResult::Complete;
}

} // namespace

// Slots from size_ up to the end of records_ are left from earlier use and are handed out again
// with their old contents, which keeps their string storage. A new record is created only when
// none is left.
TVariable_MBus& RecordList::append()
{
    // The decoder writes every field of the record it gets.
    if (size_ < records_.size())
        return records_[size_++];
    ++size_;
    return records_.emplace_back();
}

std::string manufacturer_letters(std::uint16_t code)
{
    // Three groups of five bits, highest first, with 1 to 26 standing for A to Z: 0443 in
    // hexadecimal splits into 1, 2, 3 and gives "ABC". A group of 0 or 27 to 31 keeps its '?', and
    // bit 15 is ignored.
    std::string out(3, '?');
    for (int i = 0; i < 3; ++i) {
        const unsigned group = (code >> (10 - 5 * i)) & 0x1Fu;
        const unsigned c = group + 64;
        if (c >= 'A' && c <= 'Z')
            out[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    return out;
}

std::string two_digit_text(unsigned value)
{
    std::string out;
    append_two_digits(out, value);
    return out;
}

DecodeStamp decode_stamp(std::time_t when)
{
    std::tm parts{};
    // Local time, not UTC; the result goes into the caller's own struct rather than a shared
    // buffer.
    localtime_r(&when, &parts);
    DecodeStamp stamp;
    append_two_digits(stamp.date, static_cast<unsigned>(parts.tm_mday));
    stamp.date.push_back('/');
    // tm_mon counts from 0 and tm_year from 1900, so 0 and 100 become "01" and "2000".
    append_two_digits(stamp.date, static_cast<unsigned>(parts.tm_mon + 1));
    stamp.date.push_back('/');
    append_number(stamp.date, static_cast<std::uint64_t>(parts.tm_year + 1900));
    append_two_digits(stamp.time, static_cast<unsigned>(parts.tm_hour));
    stamp.time.push_back(':');
    append_two_digits(stamp.time, static_cast<unsigned>(parts.tm_min));
    stamp.time.push_back(':');
    append_two_digits(stamp.time, static_cast<unsigned>(parts.tm_sec));
    return stamp;
}

DecodeResult decode_records(std::span<const std::uint8_t> area, std::vector<TVariable_MBus>& records,
                            const DecodeContext& context, std::size_t* stopped_at)
{
    // Adds behind whatever the vector already holds. The returned reference is used up before the
    // next emplace_back, which may move the elements.
    return walk_records(area, context, stopped_at,
                        [&records]() -> TVariable_MBus& { return records.emplace_back(); });
}

DecodeResult decode_records(std::span<const std::uint8_t> area, RecordList& records,
                            const DecodeContext& context, std::size_t* stopped_at)
{
    return walk_records(area, context, stopped_at,
                        [&records]() -> TVariable_MBus& { return records.append(); });
}

} // namespace tessera::mbus
