#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "compiler/CanImage.h"
#include "compiler/CanOpenImage.h"
#include "compiler/DmxImage.h"
#include "compiler/GeneralBlock.h"
#include "compiler/KnxImage.h"
#include "compiler/MBusImage.h"
#include "compiler/ModbusImage.h"
#include "lang/Message.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera::compiler {

inline constexpr std::size_t kImageBufferSize = 131072;
inline constexpr std::size_t kImageBuffer2Size = 100001;

// What a model's image is made of, and its length.
enum class ImageKind {
    None,         // 7, 8, 9: nothing is compiled, no bank file
    SingleBank,   // bank.bin
    TwoBanks,     // 10, 1010: bank1.bin and bank2.bin
};
ImageKind image_kind(ModelType model);
// `ImageLength` of a complete compile of the model (0 for models without image).
std::size_t image_length_of(ModelType model);
// Whether this build compiles the model's image.
bool image_available(ModelType model);
// Tables of the model's own that this build leaves empty (zero) in the image.
std::vector<std::string> tables_left_empty(ModelType model);

// The compiler's buffers and working tables. One builder is reused by every
// compile: a compile overwrites what it writes and sets ImageLength.
class ImageBuilder {
public:
    ImageBuilder();

    // Runs the model's compile sequence on the project's documents.
    // Returns false when the model compiles nothing (buffers untouched).
    // Throws ParseError (file, reason, row, attribute) when a document cannot
    // be read; std::logic_error for a model whose image this build lacks.
    bool compile(ModelType model, const Project& project);

    // Writes the bank file(s) of the last compile into the project's "bin"
    // folder (made when missing), each atomically. Returns the paths written.
    // Throws IoError.
    std::vector<std::filesystem::path> write_bank(ModelType model, const Project& project) const;

    std::span<const std::uint8_t> image() const { return {ImageBuffer.data(), ImageLength}; }
    std::span<const std::uint8_t> image2() const { return {ImageBuffer2.data(), ImageLength2}; }

    std::vector<std::uint8_t> ImageBuffer;
    std::size_t ImageLength = 0;
    std::vector<std::uint8_t> ImageBuffer2;
    std::size_t ImageLength2 = 0;

    GeneralParams general;
    KnxTables knx;
    CanTable can;
    DmxValues dmx;
    CanOpenTables canopen;
    ModbusTable modbus;
    MBusHeader mbus_header;
    WMBusTable wmbus;
    // What the last compile left out of the image without failing (nodes of
    // the M-Bus network), one message each.
    std::vector<Message> warnings;

private:
    void pack_zero(std::size_t size);
    void pack_knx();
    void pack_general();
    void compile_mbus(ModelType model, const Project& project);
};

// The outcome of "compile and write the bank file(s)", for the main window's
// "Update Device" and for the command line.
struct CompileResult {
    enum class Status {
        Ok,           // compiled and written
        NoProject,    // no project is open; nothing compiled or written
        NoImage,      // the model compiles nothing (7, 8, 9); nothing written
        Unsupported,  // this build cannot compile the model's image; nothing written
        ParseFailed,  // a document could not be read; nothing written
        WriteFailed,  // a bank file could not be written
    };
    Status status = Status::Ok;
    std::size_t ImageLength = 0;
    std::size_t ImageLength2 = 0;
    std::vector<std::filesystem::path> bank_files;
    // Ok: what the image leaves out of the project's documents and why (the
    // M-Bus nodes that take no part), one message each, for the window's
    // result and the command line's standard error. Empty when nothing is.
    std::vector<Message> warnings;
    // Failures: the file concerned and why (row and attribute where known).
    std::filesystem::path file;
    std::string reason;
    int row = 0;
    std::string attribute;

    bool ok() const { return status == Status::Ok || status == Status::NoImage; }
    // "<file>: <reason> (row N, attribute "A")" for failures, empty otherwise.
    std::string error_text() const;
};

// Compiles the project for the model and writes its bank file(s). A compile
// that fails writes nothing. Never throws for document or file problems.
CompileResult compile_project(ModelType model, const Project& project);
CompileResult compile_project(ImageBuilder& builder, ModelType model, const Project& project);

}  // namespace tessera::compiler
