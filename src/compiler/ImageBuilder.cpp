/*
 * Turns a project's documents into the binary image of a model and writes that image as one or two
 * bank files. compile_project checks that a compile makes sense, runs it and turns exceptions into
 * a status. compile reads the documents into working tables, puts the counts it found into the
 * general record or the M-Bus header, and then packs the tables one after the other. ImageLength
 * is both the write cursor during packing and the final length that write_bank uses, so write_bank
 * has to follow a compile that succeeded for the same model.
 */
#include "compiler/ImageBuilder.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "compiler/ByteOrder.h"
#include "compiler/ImageLayout.h"
#include "shell/AtomicFile.h"
#include "shell/Errors.h"

namespace tessera::compiler {

namespace {

// Sizes of the tables that precede the KNX tables or follow the general block.
inline constexpr std::size_t kMBusBank1HeadSize = kMBusHeaderSize + kWMBusTableSize;
// The fixed totals stop the build when a table changes size, instead of letting the blocks behind
// it move in the image. They also settle the small blocks: with 20480 bytes of KNX tables, 79872 -
// 57344 - 20480 leaves 2048 for the general block, and 23040 - 20480 - 2048 leaves 512 for the DMX
// values.
static_assert(kCanOpenTablesSize == 57344);
static_assert(kModbusTableSize + kKnxTablesSize + kGeneralBlockSize == 55296);
static_assert(kCanTableSize + kKnxTablesSize + kGeneralBlockSize == 55296);
static_assert(kCanOpenTablesSize + kKnxTablesSize + kGeneralBlockSize == 79872);
static_assert(kKnxTablesSize + kGeneralBlockSize + kDmxValuesSize == 23040);
static_assert(kMBusBank1HeadSize + kKnxTablesSize == 23552);
static_assert(kCanOpenTablesSize + kKnxTablesSize + kGeneralBlockSize <= kImageBufferSize);

}  // namespace

ImageKind image_kind(ModelType model)
{
    // Variants share the kind of their base model, so 1010 has two banks like 10. A number not
    // listed here counts as SingleBank, which is why the callers also ask image_available.
    switch (base_model(model)) {
    case 7:
    case 8:
    case 9:
        return ImageKind::None;
    case 10:
        return ImageKind::TwoBanks;
    default:
        return ImageKind::SingleBank;
    }
}

std::size_t image_length_of(ModelType model)
{
    // Comes from the part list and not from a compile, so the packing order and sizes in compile
    // must agree with image_parts. For model 11 both give 20480 + 2048 + 512 = 23040.
    return image_parts_length(model);
}

bool image_available(ModelType model) { return is_known_model(model); }

std::vector<std::string> tables_left_empty(ModelType /*model*/)
{
    // Every model's own tables are compiled.
    return {};
}

ImageBuilder::ImageBuilder() : ImageBuffer(kImageBufferSize, 0), ImageBuffer2(kImageBuffer2Size, 0) {}

void ImageBuilder::pack_zero(std::size_t size)
{
    std::fill_n(ImageBuffer.begin() + static_cast<std::ptrdiff_t>(ImageLength), size, std::uint8_t{0});
    ImageLength += size;
}

// Moves the cursor by the full table size however few records are in use, so the offsets behind
// the KNX tables do not depend on the project.
void ImageBuilder::pack_knx()
{
    knx.pack(std::span<std::uint8_t>(ImageBuffer).subspan(ImageLength, kKnxTablesSize));
    ImageLength += kKnxTablesSize;
}

// Takes the general record as it stands at this moment. A count put into the record after this
// call would not reach the image.
void ImageBuilder::pack_general()
{
    general.build_block(std::span<std::uint8_t>(ImageBuffer).subspan(ImageLength, kGeneralBlockSize));
    ImageLength += kGeneralBlockSize;
}

bool ImageBuilder::compile(ModelType model, const Project& project)
{
    // Cleared ahead of the early return, so messages from an earlier project do not survive a call
    // that compiles nothing.
    warnings.clear();
    if (image_kind(model) == ImageKind::None)
        return false;
    if (!image_available(model))
        throw std::logic_error("the image of model " + std::to_string(model) +
                               " cannot be compiled by this build");
    const ModelType base = base_model(model);
    const auto pargen = project.file(SectionFile::ParGen);
    // A view of the record inside `general`: the values put through it below are the ones
    // pack_general builds into the block.
    const std::span<std::uint8_t> r = general.record();

    // Branches off before the general record is touched, because these models carry their settings
    // in mbus_header.
    if (base == 10) {
        compile_mbus(model, project);
        return true;
    }
    general.reset();
    // The image is the general block alone, 2048 bytes. The other working tables may still hold an
    // earlier compile's data, but nothing packs them here.
    if (base == 14) {
        read_pargen(model, pargen, general);
        ImageLength = 0;
        pack_general();
        return true;
    }

    // The builder is reused, so rows and counts of the previous project would be packed again if a
    // document is missing this time.
    knx.clear();
    can.clear();
    dmx.clear();
    canopen.clear();
    modbus.clear();
    // Has to run first: dmx_in is taken from the record it fills, and read_knx_table needs dmx_in.
    // The first ParseError ends the compile, so the order of these reads also decides which of
    // several bad documents is reported.
    read_pargen(model, pargen, general);
    const auto dmx_in = static_cast<std::uint16_t>(get_u16le(r, gb::kDmxChannelsIn));
    // The CAN and CANopen models read their own documents before the KNX table.
    if (base == 5)
        read_can_tables(project.file(SectionFile::CanRecFrames), project.file(SectionFile::CanSendFrames),
                        can);
    if (base == 6)
        read_canopen_tables(project.file(SectionFile::SdoServerCanOpen), project.file(SectionFile::SdoClientCanOpen),
                            project.file(SectionFile::PdoCanOpen), canopen);
    read_knx_table(model, project.file(SectionFile::KnxSetAccess), dmx_in, knx);
    if (base == 11)
        read_dmx_values(project.file(SectionFile::DmxDefaultValues), dmx);
    // The Modbus masters read their own table after the KNX table.
    if (base == 1)
        read_modbus_table(ModbusMaster::Serial, project.file(SectionFile::ModbusMSetAccess), modbus);
    else if (base == 3)
        read_modbus_table(ModbusMaster::Tcp, project.file(SectionFile::ModbusTcpMSetAccess), modbus);

    // Must come after read_knx_table and before pack_general. The reader sets read_count to 0, so
    // the read half of the KNX tables goes out with a count of 0.
    put_u32le(r, gb::kKnxReadCount, knx.read_count);
    put_u32le(r, gb::kKnxWriteCount, knx.write_count);
    ImageLength = 0;
    // The model's own table goes to offset 0 and the KNX tables follow it. For base 1 the length
    // grows 32768, 53248, 55296. A base without a case starts directly with the KNX tables.
    switch (base) {
    case 1:
    case 3:
        put_u32le(r, gb::kModbusCount, modbus.count);
        modbus.pack(std::span<std::uint8_t>(ImageBuffer).subspan(0, kModbusTableSize));
        ImageLength += kModbusTableSize;
        break;
    case 5:
        put_u32le(r, gb::kCanFrameCount, can.count);
        can.pack(std::span<std::uint8_t>(ImageBuffer).subspan(0, kCanTableSize));
        ImageLength += kCanTableSize;
        break;
    case 6:
        // One 32-bit count for each CANopen table, four bytes apart.
        for (std::size_t t = 0; t < canopen.counts.size(); ++t)
            put_u32le(r, gb::kCanOpenCounts + 4 * t, canopen.counts[t]);
        canopen.pack(std::span<std::uint8_t>(ImageBuffer).subspan(0, kCanOpenTablesSize));
        ImageLength += kCanOpenTablesSize;
        break;
    default:
        break;
    }
    pack_knx();
    pack_general();
    if (base == 11) {
        // Behind the general block, outside its checksum.
        dmx.pack(std::span<std::uint8_t>(ImageBuffer).subspan(ImageLength, kDmxValuesSize));
        ImageLength += kDmxValuesSize;
    }
    return true;
}

// The M-Bus models: a header block of their own instead of the general
// block, and the network in a second bank.
void ImageBuilder::compile_mbus(ModelType model, const Project& project)
{
    // read_mbus_image adds meters behind wmbus.count and overwrites parts of the header, so both
    // have to start from their reset state.
    mbus_header.reset();
    knx.clear();
    wmbus.clear();
    ImageLength2 = read_mbus_image(project.file(SectionFile::MBus), project.file(SectionFile::ParGen), mbus_header,
                                   wmbus, ImageBuffer2, &warnings);
    // The DMX setting the KNX reader asks for belongs to the DMX models only.
    read_knx_table(model, project.file(SectionFile::KnxSetAccess), 0, knx);
    const std::span<std::uint8_t> h = mbus_header.record();
    // The header already holds the settings from read_mbus_image. The KNX counts must go in before
    // build_block, which copies the record and computes the checksum over it.
    put_u32le(h, mh::kKnxReadCount, knx.read_count);
    put_u32le(h, mh::kKnxWriteCount, knx.write_count);

    ImageLength = 0;
    mbus_header.build_block(std::span<std::uint8_t>(ImageBuffer).subspan(0, kMBusHeaderSize));
    ImageLength += kMBusHeaderSize;
    wmbus.pack(std::span<std::uint8_t>(ImageBuffer).subspan(ImageLength, kWMBusTableSize));
    ImageLength += kWMBusTableSize;
    pack_knx();
}

std::vector<std::filesystem::path> ImageBuilder::write_bank(ModelType model, const Project& project) const
{
    std::vector<std::filesystem::path> written;
    const ImageKind kind = image_kind(model);
    if (kind == ImageKind::None)
        return written;
    const std::filesystem::path bin = project.bin_dir();
    // With the error_code overload a failure becomes an IoError, the type compile_project catches.
    // A folder that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(bin, ec);
    if (ec)
        throw IoError(bin, ec.message());
    if (kind == ImageKind::TwoBanks) {
        // The two banks belong together: both are complete on disk before
        // either replaces its old file.
        const FileContent banks[] = {{bin / "bank1.bin", image()}, {bin / "bank2.bin", image2()}};
        write_files_atomic(banks);
        written.push_back(bin / "bank1.bin");
        written.push_back(bin / "bank2.bin");
    } else {
        write_file_atomic(bin / "bank.bin", image());
        written.push_back(bin / "bank.bin");
    }
    return written;
}

std::string CompileResult::error_text() const
{
    // ok() includes NoImage, so a model that compiles nothing gives no error text.
    if (ok())
        return {};
    // Builds the exception again from its stored parts, so its own wording of row and attribute is
    // used here too.
    if (status == Status::ParseFailed)
        return ParseError(file, reason, row, attribute).what();
    // I/O failures carry the path in their reason already.
    if (status == Status::WriteFailed || file.empty())
        return reason;
    return file.string() + ": " + reason;
}

// The buffers live only for this call and the result carries just their lengths. A caller that
// needs the image bytes passes its own builder to the other overload.
CompileResult compile_project(ModelType model, const Project& project)
{
    ImageBuilder builder;
    return compile_project(builder, model, project);
}

CompileResult compile_project(ImageBuilder& builder, ModelType model, const Project& project)
{
    CompileResult result;
    // Without a project folder the paths would be relative to wherever the
    // program runs: never compile or write there.
    if (!project.is_open()) {
        result.status = CompileResult::Status::NoProject;
        result.reason = "no project is open";
        return result;
    }
    if (image_kind(model) == ImageKind::None) {
        result.status = CompileResult::Status::NoImage;
        return result;
    }
    // Tested here so that an unknown model ends as a status; compile would throw std::logic_error,
    // which the handler below does not catch.
    if (!image_available(model)) {
        result.status = CompileResult::Status::Unsupported;
        result.reason = "this build cannot compile the image of model " + std::to_string(model);
        return result;
    }
    try {
        builder.compile(model, project);
    } catch (const ParseError& error) {
        result.status = CompileResult::Status::ParseFailed;
        result.file = error.file();
        result.reason = error.reason();
        result.row = error.row();
        result.attribute = error.attribute();
        return result;
    }
    // Copied before the write, so a WriteFailed result still carries the lengths and warnings of
    // the compile.
    result.ImageLength = builder.ImageLength;
    result.ImageLength2 = builder.ImageLength2;
    result.warnings = builder.warnings;
    // Starts only after the whole compile succeeded, so a document error leaves the bank files of
    // the last run in place.
    try {
        result.bank_files = builder.write_bank(model, project);
    } catch (const IoError& error) {
        result.status = CompileResult::Status::WriteFailed;
        result.file = error.path();
        result.reason = error.what();
        return result;
    }
    return result;
}

}  // namespace tessera::compiler
