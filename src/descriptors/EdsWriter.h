#pragma once

// The CANopen model's Electronic Data Sheet: the converter described as a
// CANopen slave for the engineering tools of CANopen masters. Fixed device
// information and communication objects, one receive or transmit PDO per row
// of the project's PDO tables ("PDO_CANopen.xml"), and one "App Vars" object
// per index of the SDO server tables ("SDO_Server_CANopen.xml").

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/ProjectStore.h"

namespace tessera::descriptors {

// The local date and time the creation and modification lines carry.
struct EdsDateTime {
    int year = 2000;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
};
// The current local date and time.
EdsDateTime local_date_time();

// "MM-DD-YYYY".
std::string eds_date_text(const EdsDateTime& when);
// "hh:mmAM" / "hh:mmPM" on the 12-hour clock (12:05AM is five past midnight).
std::string eds_time_text(int hour, int minute);

// At most this many PDOs of each direction are described (one variable name each).
inline constexpr std::size_t kEdsMaxPdos = 30;

struct EdsPdo {
    std::uint32_t cob_id = 0;
    int size = 8;  // data bytes, 0..8
};

// One SDO server entry of an index: sub-index, size in bytes, read or write.
struct SDO_Sub_Type {
    std::uint8_t sub_index = 0;
    std::uint8_t size = 0;
    bool read = true;
};

// One object index with its entries, sorted by sub-index.
struct SDO_Index {
    std::uint16_t index = 0;
    std::vector<SDO_Sub_Type> subs;
};

// What the data sheet describes of the project.
struct EdsContent {
    std::vector<EdsPdo> receive;
    std::vector<EdsPdo> transmit;
    std::vector<SDO_Index> indexes;
};

// Reads the PDO and SDO server documents (a missing one describes nothing).
// Throws ParseError (file, row, attribute) for a document that cannot be
// parsed, an SDO row whose Index, SubIndex or NByte is missing or not an
// integer, a PDO Dimension outside 0..8, or more than 30 PDOs in a direction.
EdsContent read_eds_content(const Project& project);

// The lines of the data sheet, without line ends.
std::vector<std::string> eds_lines(const EdsContent& content, const EdsDateTime& when);
// The lines joined, each ended by CR LF.
std::string eds_text(const std::vector<std::string>& lines);

// Reads the documents, builds the data sheet and replaces `path` in one
// atomic write. Nothing is written when a document cannot be read
// (ParseError); a failed write (IoError) leaves the old file as it was.
void write_eds_file(const Project& project, const std::filesystem::path& path, const EdsDateTime& when);

}  // namespace tessera::descriptors
