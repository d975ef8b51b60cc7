/*
 * Rows come back as bare XML text for a test to wrap in the document's own elements; the arguments
 * are pasted in unescaped, so they must already be valid attribute text.
 */
#pragma once

// What the data sheet tests share: the rows of the two CANopen documents, and
// reading the written file back line by line.

#include <string>
#include <vector>

#include "descriptors/EdsWriter.h"

namespace tessera::eds_test {

inline std::string pdo_row(const std::string& cob, const std::string& dimension)
{
    return R"(<row COB-ID=")" + cob + R"(" Dimension=")" + dimension +
           R"(" Address_B1="0" Address_B2="" Address_B3="" Address_B4="" Address_B5="" Address_B6="" )"
           R"(Address_B7="" Address_B8="" TimeOut="0" Mnemonic=""/>)";
}

inline std::string sdo_row(const std::string& index, const std::string& sub, const std::string& n_byte)
{
    return R"(<row Index=")" + index + R"(" SubIndex=")" + sub + R"(" NByte=")" + n_byte +
           R"(" Address_B1="0" Address_B2="1" Address_B3="2" Address_B4="3" Mnemonic=""/>)";
}

inline std::vector<std::string> split_crlf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text ending in CR LF yields no empty last element: "a\r\n" gives one line. A lone LF stays
    // inside its line.
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // An unterminated tail still becomes a line, so a caller must check the final CR LF
        // itself.
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The afternoon hour and the unequal day and month make the 12-hour clock and the month-first date
// visible.
inline const descriptors::EdsDateTime kMarch7At1545{2024, 3, 7, 15, 45};

}  // namespace tessera::eds_test
