#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tessera {

// A file could not be read, written or created.
class IoError : public std::runtime_error {
public:
    IoError(std::filesystem::path path, const std::string& what)
        : std::runtime_error(path.string() + ": " + what), path_(std::move(path))
    {
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A document could not be parsed, or lacks something it must have. Carries the
// file and, where known, the 1-based row and the attribute.
class ParseError : public std::runtime_error {
public:
    ParseError(std::filesystem::path file, const std::string& reason, int row = 0,
               std::string attribute = {})
        : std::runtime_error(describe(file, reason, row, attribute)),
          file_(std::move(file)), reason_(reason), row_(row), attribute_(std::move(attribute))
    {
    }
    const std::filesystem::path& file() const { return file_; }
    const std::string& reason() const { return reason_; }
    int row() const { return row_; }
    const std::string& attribute() const { return attribute_; }

private:
    static std::string describe(const std::filesystem::path& file, const std::string& reason,
                                int row, const std::string& attribute)
    {
        std::string text = file.string() + ": " + reason;
        if (row > 0)
            text += " (row " + std::to_string(row);
        if (!attribute.empty())
            text += std::string(row > 0 ? ", " : " (") + "attribute \"" + attribute + "\"";
        if (row > 0 || !attribute.empty())
            text += ")";
        return text;
    }

    std::filesystem::path file_;
    std::string reason_;
    int row_;
    std::string attribute_;
};

}  // namespace tessera
