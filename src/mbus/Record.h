#pragma once

#include <cstdint>
#include <string>

namespace tessera::mbus {

// Kinds of VIF a decoded record can carry (`casovif`).
enum : std::uint8_t {
    kVifPrimary = 0,
    kVifTableFD = 1,
    kVifTableFB = 2,
    kVifManufacturer = 100,
    kVifPlainText = 101,
};

// What the value of a decoded record is (`value_kind`).
enum : std::uint8_t {
    kValueNone = 0,   // no number and no text (no data, reserved codings)
    kValueNumber = 1, // NumberStr holds the number
    kValueText = 2,   // TextStr holds the text
    kValueDate = 3,   // a date or time point, in ValueStr only
};

// One decoded data record of an M-Bus telegram. Texts are UTF-8. Fields that
// the decoder does not decode get their initial values; the scan window and
// the scan save fill some of them later. The decoder writes every field (it
// reuses records, see RecordList): a field added here is written there too.
struct TVariable_MBus {
    std::uint32_t dato_A = 0;        // data bytes 0..3, little-endian
    std::uint32_t dato_B = 0;        // data bytes 4..7, little-endian
    std::uint8_t dimension = 0;      // data field of the DIF
    std::uint16_t function_fild = 0; // DIF bits 5..4
    std::uint64_t storage_number = 0;
    std::uint32_t tarif = 0;     // up to 10 DIFEs give 20 tariff bits
    std::uint16_t device = 0;    // subunit
    std::int16_t type_data = -1; // Type of Data list index, -1 none
    std::int16_t scale = 0;
    bool errata = false;
    std::string sterror;
    std::int32_t nbyte = 0; // number of data bytes
    std::string descdim;
    std::int32_t numdife = 0;
    std::int32_t numvife = 0;
    std::int32_t vifvalue = -1; // primary VIF, or the first VIFE after FB/FD
    std::int32_t PrinVIFE = 0;  // first VIFE byte
    std::uint8_t casovif = kVifPrimary;
    std::int32_t numdato = 0;
    std::uint8_t VIF = 0;
    std::string VIFE;      // "$XX " per VIFE
    std::string DIF;       // "$XX"
    std::string DIFE;      // "$XX " per DIFE
    std::string totdati;   // data bytes as hex, transmission order
    std::string VIF_ASCII; // unit text of a plain-text VIF
    std::string Description;
    std::string datagiorno; // date of decoding
    std::string tempo;      // time of decoding
    std::string icon;
    std::int32_t Type_Data_Vife = 0; // VIFE list index, 0 none
    std::string Desc_Type_Data;      // description from the VIF and VIFEs
    std::string ValueStr;
    std::string FunctionFieldStr;
    std::string DataFieldStr;
    // The value as EN 13757-3 defines it, beside the texts above (the window,
    // the listing and the JSON output show these).
    std::uint8_t value_kind = kValueNone;
    std::string NumberStr; // the number after every scaling, "." and "E" notation; empty when none
    std::string UnitStr;   // the unit of the number ("m3", a plain-text VIF's unit); empty when none
    std::string TextStr;   // text data in reading order; empty when none
    bool Enable = true;    // the scan window's check mark
    void* Node = nullptr;  // the scan window's tree item; opaque here

    bool operator==(const TVariable_MBus&) const = default;
};

} // namespace tessera::mbus
