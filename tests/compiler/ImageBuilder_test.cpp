/*
 * Compiles scratch projects into bank images and checks their layout, their bytes and the way
 * failures are reported. ImageBuilder::compile builds an image in memory and returns whether the
 * model has one. compile_project runs the whole way to the files in the project's bin folder and
 * returns a CompileResult with the status, the files written and, on failure, the document, row
 * and attribute concerned. It can also take the caller's builder, which lets a test reuse one
 * buffer for several compiles. Expected bytes are written out by hand, so a change of record
 * layout has to be repeated here.
 */
#include "compiler/ImageBuilder.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageBytes.h"
#include "ProjectDir.h"
#include "shell/ModelCatalogue.h"

using namespace tessera;
using namespace tessera::compiler;
namespace fs = std::filesystem;

namespace {

using test::file_bytes;

using test::le;

using test::byte_sum;

// `ImageLength` of each model's image, from the image table.
std::size_t expected_length(ModelType model)
{
    // Two KNX tables of 10240 bytes and the 2048-byte general block make 22528. On model 5 the CAN
    // table adds 32768 to reach 55296, on model 11 the DMX values add 512 to reach 23040, and
    // model 14 has the block alone. The default, 0, is for models without an image.
    switch (model) {
    case 1: case 1001: case 3: case 1003: case 5: return 55296;
    case 2: case 4: case 12: case 1012: case 13: case 15: return 22528;
    case 6: return 79872;
    case 10: case 1010: return 23552;
    case 11: case 1011: return 23040;
    case 14: case 1014: return 2048;
    default: return 0;
    }
}

}  // namespace

TEST(ImageBuilder, EmptyProjectOfEveryModelHasTheImageLengthOfItsTable)
{
    for (ModelType model : all_model_types()) {
        // Made anew for each model, so a bank file left by the model before can't satisfy the
        // checks.
        test::ScratchProject scratch;
        const CompileResult result = compile_project(model, scratch.project());
        const fs::path bank = scratch.dir() / "bin" / "bank.bin";
        SCOPED_TRACE("model " + std::to_string(model));
        // For these models the status, the file list and the bin folder itself must all show that
        // nothing was written.
        if (model == 7 || model == 8 || model == 9) {
            EXPECT_EQ(result.status, CompileResult::Status::NoImage);
            EXPECT_TRUE(result.bank_files.empty());
            EXPECT_TRUE(fs::is_empty(scratch.dir() / "bin"));
            continue;
        }
        if (base_model(model) == 10) {
            // Two banks: the header block, wireless meters and KNX tables; and
            // the network, here only its 13-byte head.
            ASSERT_EQ(result.status, CompileResult::Status::Ok) << result.error_text();
            EXPECT_EQ(image_length_of(model), expected_length(model));
            const fs::path bank1 = scratch.dir() / "bin" / "bank1.bin";
            const fs::path bank2 = scratch.dir() / "bin" / "bank2.bin";
            ASSERT_EQ(result.bank_files, (std::vector<fs::path>{bank1, bank2}));
            const auto bytes = file_bytes(bank1);
            ASSERT_EQ(bytes.size(), expected_length(model));
            // Here the general block opens the bank, so its checksum is at 2044 from the start of
            // the file.
            EXPECT_EQ(le(bytes, 2044, 4), byte_sum(bytes, 0, 2044));
            // 0x40 and then the 32-bit value 13 three times: 1 + 3 * 4 = 13 bytes, the length of
            // the head itself.
            EXPECT_EQ(file_bytes(bank2), (std::vector<std::uint8_t>{0x40, 13, 0, 0, 0, 13, 0, 0, 0, 13, 0, 0, 0}));
            EXPECT_EQ(result.ImageLength2, 13u);
            continue;
        }
        ASSERT_EQ(result.status, CompileResult::Status::Ok) << result.error_text();
        EXPECT_EQ(result.ImageLength, expected_length(model));
        // The length looked up for a model must agree with the one its compile reports.
        EXPECT_EQ(image_length_of(model), expected_length(model));
        ASSERT_EQ(result.bank_files, std::vector<fs::path>{bank});
        const auto bytes = file_bytes(bank);
        ASSERT_EQ(bytes.size(), expected_length(model));
        // The general block ends the image (model 11: before its 512 DMX values).
        const std::size_t block = bytes.size() - 2048 - (base_model(model) == 11 ? 512 : 0);
        // `block` is 23040 - 2048 - 512 = 20480 for model 11 and 55296 - 2048 = 53248 for model 5.
        EXPECT_EQ(le(bytes, block + 2044, 4), byte_sum(bytes, block, 2044));
        EXPECT_EQ(le(bytes, block + 12, 4), 9600u);
        EXPECT_EQ(le(bytes, block + 460, 2), 0x0E57u);
        // Model 14 carries no KNX tables, so both of their addresses stay 0.
        EXPECT_EQ(le(bytes, block + 444, 4), base_model(model) == 14 ? 0u : 0x63000u);
        EXPECT_EQ(le(bytes, block + 448, 4), base_model(model) == 14 ? 0u : 0x65800u);
    }
}

TEST(ImageBuilder, Model14BankIsTheGeneralBlockAlone)
{
    test::ScratchProject scratch;
    const CompileResult result = compile_project(14, scratch.project());
    ASSERT_TRUE(result.ok());
    const auto bytes = file_bytes(scratch.dir() / "bin" / "bank.bin");
    ASSERT_EQ(bytes.size(), 2048u);
    // The block starts at byte 0 of this bank, so its offsets need no base.
    EXPECT_EQ(le(bytes, 0, 4), 125000u);
    EXPECT_EQ(le(bytes, 2044, 4), 4316u);  // no document: the initial values alone
}

TEST(ImageBuilder, ModelsWithoutImageLeaveTheBuffersAlone)
{
    test::ScratchProject scratch;
    ImageBuilder builder;
    // A real image goes in first, so that a refused compile has something it could damage.
    ASSERT_TRUE(builder.compile(2, scratch.project()));
    const std::vector<std::uint8_t> before(builder.image().begin(), builder.image().end());
    for (ModelType model : {7, 8, 9}) {
        // A refused compile returns false and leaves both ImageLength and the bytes of the model 2
        // image as they were.
        EXPECT_FALSE(builder.compile(model, scratch.project()));
        EXPECT_EQ(builder.ImageLength, 22528u);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), builder.image().begin()));
        EXPECT_TRUE(builder.write_bank(model, scratch.project()).empty());
    }
    // compile works in memory only, so even the model 2 image never reached a file.
    EXPECT_FALSE(fs::exists(scratch.dir() / "bin" / "bank.bin"));
}

TEST(ImageBuilder, EmptyCanProjectLayout)
{
    test::ScratchProject scratch;
    ImageBuilder builder;
    // A leftover from an earlier compile must not leak into this one.
    std::fill(builder.ImageBuffer.begin(), builder.ImageBuffer.end(), std::uint8_t{0x77});
    ASSERT_TRUE(builder.compile(5, scratch.project()));
    ASSERT_EQ(builder.ImageLength, 55296u);
    const std::vector<std::uint8_t> image(builder.image().begin(), builder.image().end());
    // An empty CAN record is 16 zero bytes and then eight 16-bit position slots of 0xFFFF. Zeros
    // in the slots would mean position 0, which is a valid position.
    for (std::size_t i = 0; i < 32768; ++i)
        ASSERT_EQ(image[i], (i % 32) < 16 ? 0 : 0xFF) << i;
    // The read and write KNX tables, 10240 bytes each. Their empty records are all zeros.
    for (std::size_t i = 32768; i < 53248; ++i)
        ASSERT_EQ(image[i], 0) << i;
    // No frames are counted, yet the table address below is set: it comes from the model and not
    // from the rows.
    EXPECT_EQ(le(image, 53248 + 112, 4), 0u);
    EXPECT_EQ(le(image, 53248 + 200, 4), 0x5B000u);
    EXPECT_EQ(le(image, 53248 + 0, 4), 125000u);  // no ParGen.xml: initial bit rate
    EXPECT_EQ(builder.ImageBuffer[55296], 0x77);  // the rest of the buffer is not cleared
}

// A small CAN project whose bytes were worked out by hand from the record layouts.
TEST(ImageBuilder, GoldenCanProject)
{
    test::ScratchProject scratch;
    for (const char* name : {"ParGen.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml", "KNX_SetAccess.xml"})
        fs::copy_file(fs::path(TESSERA_TEST_DATA_DIR) / "compiler" / "can-small" / name, scratch.dir() / name);
    const CompileResult result = compile_project(5, scratch.project());
    ASSERT_EQ(result.status, CompileResult::Status::Ok) << result.error_text();
    EXPECT_EQ(result.ImageLength, 55296u);
    const auto image = file_bytes(scratch.dir() / "bin" / "bank.bin");
    ASSERT_EQ(image.size(), 55296u);

    // Expected CAN table and KNX tables, byte for byte.
    std::vector<std::uint8_t> expected(53248, 0);
    // Starts from the empty layout, so the comparison also shows that records without a row keep
    // their empty pattern.
    for (std::size_t i = 0; i < 32768; ++i)
        expected[i] = (i % 32) < 16 ? 0 : 0xFF;
    // Low byte first, 0xDC 0x05 is 0x05DC, a time-out of 1500. Positions 0 and 1 fill two slots
    // and the other six stay 0xFFFF.
    const std::vector<std::uint8_t> receive = {
        0x81, 0x01, 0, 0,  0, 0, 0, 0,  0xDC, 0x05, 0, 0,  0, 0x00, 2, 0,
        0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The identifier reads 0x98FF0010, which is 0x18FF0010 with bit 31 set for a 29-bit frame.
    // 0xFA is a timer of 250, and the positions are 100, 101 and 102.
    const std::vector<std::uint8_t> send = {
        0x10, 0x00, 0xFF, 0x98,  0xFA, 0, 0, 0,  0, 0, 0, 0,  0, 0x07, 3, 0,
        0x64, 0x00, 0x65, 0x00, 0x66, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(receive.begin(), receive.end(), expected.begin());
    // Sent frames follow the received ones in the same table, so this record is number 1, at byte
    // 32.
    std::copy(send.begin(), send.end(), expected.begin() + 32);
    // Two write records of 20 bytes. The second begins with 0xEA60, or 60000; its group 0x0802 is
    // 1/0/2 and its position 0x0322 is 802.
    const std::vector<std::uint8_t> knx = {
        0, 0, 0, 0,  0, 0, 0, 0,  3, 2,  0x21, 0x00,  0x80, 0x00,  0x0A, 0x11,  0x01, 0x08,  0x00, 0x00,
        0x60, 0xEA, 0, 0,  0, 0, 0, 0,  1, 1,  0x68, 0x10,  0x80, 0x00,  0x0A, 0x11,  0x02, 0x08,  0x22, 0x03};
    std::copy(knx.begin(), knx.end(), expected.begin() + 32768 + 10240);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(image[i], expected[i]) << "offset " << i;

    // Only chosen fields of the block are compared. The checksum at the end also catches a stray
    // value in the others, unless the byte sums happen to cancel out.
    const std::size_t g = 53248;
    EXPECT_EQ(le(image, g + 0, 4), 500000u);
    EXPECT_EQ(le(image, g + 40, 4), 0x0700000Au);
    EXPECT_EQ(le(image, g + 44, 4), 0x0000FFFFu);
    EXPECT_EQ(le(image, g + 48, 4), 0x0100000Au);
    EXPECT_EQ(le(image, g + 112, 4), 2u);
    EXPECT_EQ(le(image, g + 200, 4), 0x5B000u);
    EXPECT_EQ(le(image, g + 452, 4), 0u);
    EXPECT_EQ(le(image, g + 456, 4), 2u);
    EXPECT_EQ(le(image, g + 462, 2), 0x110Au);
    // 4316 with the changed fields: bit rate -105, address -550, mask -255,
    // gateway -1009, counts +2 +2, table addresses +181 +54 +94, KNX address +27.
    EXPECT_EQ(le(image, g + 2044, 4), 2757u);
}

TEST(ImageBuilder, TwoCompilesGiveIdenticalFiles)
{
    test::ScratchProject scratch;
    for (const char* name : {"ParGen.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml", "KNX_SetAccess.xml"})
        fs::copy_file(fs::path(TESSERA_TEST_DATA_DIR) / "compiler" / "can-small" / name, scratch.dir() / name);
    // One builder serves all three compiles. Model 2 puts a shorter image, 22528 bytes, over the
    // start of the buffer, so the last compile has to build its bytes again and can't pass on what
    // the first one left.
    ImageBuilder builder;
    ASSERT_TRUE(compile_project(builder, 5, scratch.project()).ok());
    const auto first = file_bytes(scratch.dir() / "bin" / "bank.bin");
    ASSERT_TRUE(compile_project(builder, 2, scratch.project()).ok());  // something else in between
    ASSERT_TRUE(compile_project(builder, 5, scratch.project()).ok());
    EXPECT_EQ(file_bytes(scratch.dir() / "bin" / "bank.bin"), first);
}

TEST(ImageBuilder, FailedCompileWritesNothingAndSaysWhy)
{
    test::ScratchProject scratch;
    // A good bank file comes first, because the failing compiles below must leave its bytes as
    // they are.
    ASSERT_TRUE(compile_project(5, scratch.project()).ok());
    const auto good = file_bytes(scratch.dir() / "bin" / "bank.bin");

    // Neither the row nor the root element is closed, so the document can't be parsed.
    scratch.write(SectionFile::CanRecFrames, "<Receive_Frames><row COBID=\"1\">");
    CompileResult result = compile_project(5, scratch.project());
    EXPECT_EQ(result.status, CompileResult::Status::ParseFailed);
    EXPECT_EQ(result.file, scratch.project().file(SectionFile::CanRecFrames));
    EXPECT_NE(result.error_text().find("CAN_Rec_Frames.xml"), std::string::npos);
    EXPECT_EQ(file_bytes(scratch.dir() / "bin" / "bank.bin"), good);

    // The broken CAN document has to go, or the next compile could fail on it and not on the KNX
    // row.
    fs::remove(scratch.project().file(SectionFile::CanRecFrames));
    // This one is well-formed XML, but its row is incomplete. Source_Address is absent too, yet
    // Priority is the attribute reported. The status is ParseFailed here as well, with the row and
    // attribute to tell the cases apart.
    scratch.write(SectionFile::KnxSetAccess,
                  "<KNX_SetAccess><KNX_in_Write><row Enable=\"Y\" APCI=\"READ\"/></KNX_in_Write></KNX_SetAccess>");
    result = compile_project(5, scratch.project());
    EXPECT_EQ(result.status, CompileResult::Status::ParseFailed);
    // Rows are counted from 1.
    EXPECT_EQ(result.row, 1);
    EXPECT_EQ(result.attribute, "Priority");
    EXPECT_EQ(result.error_text(),
              scratch.project().file(SectionFile::KnxSetAccess).string() +
                  ": required attribute missing (row 1, attribute \"Priority\")");
    EXPECT_EQ(file_bytes(scratch.dir() / "bin" / "bank.bin"), good);
}

TEST(ImageBuilder, BankFileThatCannotBeWrittenIsReported)
{
    test::ScratchProject scratch;
    fs::remove_all(scratch.dir() / "bin");
    {
        // The braces close the file before the compile runs.
        std::ofstream blocker(scratch.dir() / "bin");  // a file where the folder should be
    }
    // The failure has to come back as a status and a text; an exception leaving compile_project
    // would fail the test.
    const CompileResult result = compile_project(5, scratch.project());
    EXPECT_EQ(result.status, CompileResult::Status::WriteFailed);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error_text().empty());
}

TEST(ImageBuilder, MissingBinFolderIsMade)
{
    test::ScratchProject scratch;
    // With nothing in the way of the folder, compile_project makes it and the bank is written in
    // full.
    fs::remove_all(scratch.dir() / "bin");
    const CompileResult result = compile_project(2, scratch.project());
    ASSERT_EQ(result.status, CompileResult::Status::Ok) << result.error_text();
    EXPECT_EQ(fs::file_size(scratch.dir() / "bin" / "bank.bin"), 22528u);
}

TEST(ImageBuilder, DmxDirectionFromParGenReachesTheKnxTable)
{
    test::ScratchProject scratch;
    // The root element is BACnet_to_KNX here and KNX_SetAccess in the failure test; rows under
    // either name are read. The row asks for sending on command and on change, so a missing
    // trigger below can only come from the DMX direction.
    scratch.write(SectionFile::KnxSetAccess,
                  R"(<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write><row Enable="Y" Source_Address="1.1.1" )"
                  R"(Destination_Address="1/1/1" APCI="Write" Priority="Low" Format="None" Extended="N" ReTest="N" )"
                  R"(On_Command="Y" On_Change="Y" On_Timer="N" Poll_Time="" Position="3" Bit_Mode="No" )"
                  R"(Length="1"/></KNX_in_Write></BACnet_to_KNX>)");
    const std::size_t record = 10240;  // first write record, after the read table
    ImageBuilder builder;
    // OUT (the default direction): no service word and no send triggers.
    scratch.write(SectionFile::ParGen, "<Par_Gen><DMX_Num_Channels>100</DMX_Num_Channels></Par_Gen>");
    ASSERT_TRUE(builder.compile(11, scratch.project()));
    std::vector<std::uint8_t> image(builder.image().begin(), builder.image().end());
    ASSERT_EQ(image.size(), 23040u);
    EXPECT_EQ(le(image, record + 12, 2), 0u);
    // Only the group mark 0x20 is left, although On_Command and On_Change are both "Y".
    EXPECT_EQ(le(image, record + 10, 2), 0x0020u);
    EXPECT_EQ(le(image, 20480 + 478, 2), 100u);
    // The row still counts and keeps its record, even without a service word.
    EXPECT_EQ(le(image, 20480 + 456, 4), 1u);
    // IN with channels: the row is compiled in full.
    scratch.write(SectionFile::ParGen,
                  "<Par_Gen><DMX_DMX>0</DMX_DMX><DMX_Num_Channels>100</DMX_Num_Channels></Par_Gen>");
    // Model 1011 has the layout of model 11, so `record` and the block at 20480 still apply.
    ASSERT_TRUE(builder.compile(1011, scratch.project()));
    // The vector is a copy of the earlier image and has to be refilled after a compile.
    image.assign(builder.image().begin(), builder.image().end());
    EXPECT_EQ(le(image, record + 12, 2), 0x80u);
    // 0x29 is the group mark 0x20 plus 0x08 for command and 0x01 for change.
    EXPECT_EQ(le(image, record + 10, 2), 0x0029u);
    EXPECT_EQ(le(image, 20480 + 476, 2), 100u);
    EXPECT_EQ(le(image, 20480 + 480, 4), 0x68800u);
}

TEST(ImageBuilder, NothingIsCompiledWithoutAProject)
{
    // A default-made Project counts as no open project. It gets a status of its own, so a caller
    // can tell it from a failed parse or write.
    const CompileResult result = compile_project(5, Project{});
    EXPECT_EQ(result.status, CompileResult::Status::NoProject);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error_text(), "no project is open");
}
