// Compiling the largest CAN project, and the largest Modbus TCP master
// project, against merely parsing their documents: a compile should cost
// little more than reading the XML.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "compiler/ImageBuilder.h"
#include "shell/ProjectStore.h"
#include "shell/Xml.h"

namespace {

namespace fs = std::filesystem;

// 512 KNX rows, 512 receive frames and 512 send frames, as the editors write them.
class MaximalCanProject {
public:
    // One fixture serves the CAN and the Modbus TCP benchmarks: all five documents go into a
    // single project directory, with ParGen.xml and KNX_SetAccess.xml common to both kinds.
    MaximalCanProject()
    {
        // The process id keeps two simultaneous runs apart; the removal drops whatever an earlier
        // process with the same id left behind.
        dir_ = fs::temp_directory_path() / ("tessera-compile-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        // Creates dir_ and bin in one call. It must come before the writes below, since an
        // ofstream does not create directories.
        fs::create_directories(dir_ / "bin");
        project_ = tessera::Project::at(dir_);

        write("ParGen.xml",
              "<Par_Gen><KNX_TYPE>0</KNX_TYPE><KNX_ID_DEV>1.1.200</KNX_ID_DEV>"
              "<Modbus_TCP_Slave_IP1>192</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>168</Modbus_TCP_Slave_IP2>"
              "<Modbus_TCP_Slave_IP3>0</Modbus_TCP_Slave_IP3><Modbus_TCP_Slave_IP4>5</Modbus_TCP_Slave_IP4>"
              "<Modbus_TCP_Slave_EN_GAT>0</Modbus_TCP_Slave_EN_GAT><CAN_BAUDRATE>9</CAN_BAUDRATE></Par_Gen>");
        std::string knx = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
        std::string receive = "<Receive_Frames>";
        std::string send = "<Transmit_Frames>";
        for (int i = 0; i < 512; ++i) {
            const std::string n = std::to_string(i);
            // The group address repeats after 256 rows: i = 300 gives 1/4/44, the same as i = 44.
            // Positions do not repeat; two apart with Length 2, they lie end to end from 0 to
            // 1022.
            knx += "<row Enable=\"Y\" Source_Address=\"1.1.200\" Destination_Address=\"1/" + std::to_string(i % 8) +
                   "/" + std::to_string(i % 256) +
                   "\" APCI=\"Write\" Priority=\"Low\" Format=\"Swap16\" Extended=\"N\" ReTest=\"N\" "
                   "On_Command=\"N\" On_Change=\"Y\" On_Timer=\"Y\" Poll_Time=\"1000\" Position=\"" +
                   std::to_string(i * 2) + "\" Bit_Mode=\"No\" Length=\"2\" Mnemonic=\"value " + n + "\"/>";
            // Shared by the receive and the send row of this i. Row 0 holds 1 to 8 and row 511
            // holds 512 to 519, so the remainder by 1439 would only start to matter at i = 1431.
            std::string bytes;
            for (int k = 1; k <= 8; ++k)
                bytes += " Byte" + std::to_string(k) + "=\"" + std::to_string((i + k) % 1439) + "\"";
            receive += "<row Enable=\"Y\" COBID=\"" + std::to_string(i) +
                       "\" CAN_Type=\"2.0A (11 bits)\" Dim=\"8\" TimeOut=\"1000\"" + bytes + " Mnemonic=\"rx " + n +
                       "\"/>";
            // The digits run from 100000 to 100511, beyond the 11 bits of the receive frames and
            // well inside the 29 bits of a 2.0B frame.
            send += "<row Enable=\"Y\" COBID=\"$" + std::to_string(100000 + i) +
                    "\" CAN_Type=\"2.0B (29 bits)\" Dim=\"8\" OnChange=\"Y\" OnCMD=\"N\" OnTimer=\"Y\" Time=\"500\"" +
                    bytes + " Mnemonic=\"tx " + n + "\"/>";
        }
        write("KNX_SetAccess.xml", knx + "</KNX_in_Write></BACnet_to_KNX>");
        write("CAN_Rec_Frames.xml", receive + "</Receive_Frames>");
        write("CAN_Send_Frames.xml", send + "</Transmit_Frames>");

        // The TCP master's largest table: 512 read and 512 write requests.
        std::string modbus = "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>";
        // Pass 0 fills Modbus_Read; pass 1 first closes that section and opens Modbus_Write, then
        // appends the same 512 rows with OnChange and OnCMD added.
        for (int write_section = 0; write_section <= 1; ++write_section) {
            if (write_section == 1)
                modbus += "</Modbus_Read><Modbus_Write>";
            for (int i = 0; i < 512; ++i) {
                modbus += "<row Enable=\"Y\" IP_Address=\"192.168." + std::to_string(i / 256) + "." +
                          std::to_string(i % 256) + "\" Port=\"502\" Slave_ID=\"" + std::to_string(1 + i % 247) +
                          "\" Type=\"Holding Register\" Address=\"" + std::to_string(i * 10) +
                          "\" NPoint=\"1\" PollTime=\"1000\" " +
                          (write_section ? "OnChange=\"Y\" OnCMD=\"N\" " : "") + "MaxError=\"3\" Position=\"" +
                          std::to_string(i * 2) + "\" Bit=\"\" Swap=\"N\" Mnemonic=\"value " + std::to_string(i) +
                          "\"/>";
            }
        }
        write("ModbusTCPM_SetAccess.xml", modbus + "</Modbus_Write></PROFINET_Master_to_Modbus_TCP_Master>");
    }
    // The only instance is a function-local static, so the directory lasts through the benchmarks
    // and goes at normal program exit.
    ~MaximalCanProject() { fs::remove_all(dir_); }

    const tessera::Project& project() const { return project_; }
    const fs::path& dir() const { return dir_; }

private:
    void write(const char* name, const std::string& text) const
    {
        // The temporary stream is closed at the end of this statement, so the text has left its
        // buffer before the next step.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    fs::path dir_;
    tessera::Project project_;
};

// The first caller builds the project and later calls get the same one. The benchmarks call this
// ahead of their timing loops, so writing the documents is not counted in the results.
const MaximalCanProject& maximal_project()
{
    static const MaximalCanProject project;
    return project;
}

void BM_CompileMaximalCanProject(benchmark::State& state)
{
    const auto& fixture = maximal_project();
    // The builder lives outside the loop, so iterations after the first compile into an object
    // already used.
    tessera::compiler::ImageBuilder builder;
    for (auto _ : state) {
        // The first argument picks the kind of project: 5 here for CAN, 3 below for the Modbus TCP
        // master, both from the same directory.
        builder.compile(5, fixture.project());
        benchmark::DoNotOptimize(builder.ImageBuffer.data());
    }
    // Read after the loop, these come from the last compile and show how many rows it took in.
    state.counters["frames"] = static_cast<double>(builder.can.count);
    state.counters["knx_rows"] = static_cast<double>(builder.knx.write_count);
}
BENCHMARK(BM_CompileMaximalCanProject)->Unit(benchmark::kMicrosecond);

// The reference: parse the same four documents with pugixml and nothing else.
void BM_ParseMaximalCanDocuments(benchmark::State& state)
{
    const auto& fixture = maximal_project();
    for (auto _ : state) {
        for (const char* name : {"ParGen.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml", "KNX_SetAccess.xml"}) {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_file((fixture.dir() / name).c_str()));
        }
    }
}
BENCHMARK(BM_ParseMaximalCanDocuments)->Unit(benchmark::kMicrosecond);

// Compile plus the atomic write of the bank file, as "Update Device" does it.
void BM_CompileAndWriteMaximalCanProject(benchmark::State& state)
{
    const auto& fixture = maximal_project();
    tessera::compiler::ImageBuilder builder;
    for (auto _ : state) {
        // The excess over BM_CompileMaximalCanProject is the price of writing the file.
        benchmark::DoNotOptimize(tessera::compiler::compile_project(builder, 5, fixture.project()).ImageLength);
    }
}
BENCHMARK(BM_CompileAndWriteMaximalCanProject)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The documents read through the program's XML layer alone, without compiling.
void BM_LoadMaximalCanDocuments(benchmark::State& state)
{
    const auto& fixture = maximal_project();
    for (auto _ : state) {
        // Same files and order as the pugixml reference, so the difference between the two is what
        // load_document adds.
        for (const char* name : {"ParGen.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml", "KNX_SetAccess.xml"})
            benchmark::DoNotOptimize(tessera::load_document(fixture.dir() / name).status);
    }
}
BENCHMARK(BM_LoadMaximalCanDocuments)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The largest Modbus TCP master project: 512 KNX rows and 1024 Modbus requests.
void BM_CompileMaximalModbusTcpProject(benchmark::State& state)
{
    const auto& fixture = maximal_project();
    tessera::compiler::ImageBuilder builder;
    for (auto _ : state) {
        builder.compile(3, fixture.project());
        benchmark::DoNotOptimize(builder.ImageBuffer.data());
    }
    state.counters["requests"] = static_cast<double>(builder.modbus.count);
}
BENCHMARK(BM_CompileMaximalModbusTcpProject)->Unit(benchmark::kMicrosecond);

// Its reference: the same three documents parsed by pugixml alone.
void BM_ParseMaximalModbusTcpDocuments(benchmark::State& state)
{
    const auto& fixture = maximal_project();
    for (auto _ : state) {
        for (const char* name : {"ParGen.xml", "KNX_SetAccess.xml", "ModbusTCPM_SetAccess.xml"}) {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_file((fixture.dir() / name).c_str()));
        }
    }
}
BENCHMARK(BM_ParseMaximalModbusTcpDocuments)->Unit(benchmark::kMicrosecond);

}  // namespace
