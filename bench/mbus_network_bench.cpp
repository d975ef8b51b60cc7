// The largest M-Bus network the byte limit allows, loaded, checked and
// compiled, against parsing its "M_Bus.xml" alone.

#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "compiler/ImageBuilder.h"
#include "editors/MeterBus.h"
#include "editors/ParGen.h"
#include "shell/ProjectStore.h"

namespace {

namespace fs = std::filesystem;
using namespace tessera;

// 1439 one-byte variables (the whole data array) spread over 256 wired meters
// (every primary address) and the 32 wireless meters the table holds, each
// field filled as the editor writes it.
class MaximalMBusProject {
public:
    MaximalMBusProject()
    {
        dir_ = fs::temp_directory_path() / ("tessera-mbus-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        project_ = Project::at(dir_);
        write_pargen(ParGenValues(10), project_.file(SectionFile::ParGen));

        constexpr int kWired = 256;
        constexpr int kWireless = 32;
        MBusNetwork network(kWired + kWireless);
        for (int n = 0; n < kWired + kWireless; ++n) {
            TNodo& node = network[static_cast<std::size_t>(n)];
            node.Description = "Meter " + std::to_string(n);
            node.Node_ID_Primary = n;
            node.Node_ID_Secondary = 10000000 + n;
            if (n >= kWired) {
                node.MBus_Type = kWirelessMBus;
                node.wMBus_ManID = "0x2C2D";
                node.wMBus_Add = std::to_string(20000000 + n);
                node.wMBus_Ver = "1";
                node.wMBus_DevType = "7";
                node.wMBus_En_Key = true;
                for (auto& key : node.wMBus_Key)
                    key = "$A5";
            }
        }
        for (int v = 0; v < kMBusMaxBytes; ++v) {
            TVariabile variable;
            variable.Description = "Value " + std::to_string(v);
            variable.Type_Of_Data = v % 26;
            variable.Function_Field = v % 4;
            variable.Storage_Number = static_cast<std::uint32_t>(v);
            variable.VIFE = static_cast<std::uint8_t>(v % 126);
            variable.Position = static_cast<std::uint8_t>(1 + v % 100);
            if (variable.Type_Of_Data == kTypeVifAscii)
                variable.VIF_ASCII = "kWh";
            network[static_cast<std::size_t>(v) % network.size()].Var_List.push_back(variable);
        }
        write_mbus_network(network, project_.file(SectionFile::MBus));
        variables_ = kMBusMaxBytes;
        nodes_ = static_cast<int>(network.size());
    }
    ~MaximalMBusProject() { fs::remove_all(dir_); }

    const Project& project() const { return project_; }
    int variables() const { return variables_; }
    int nodes() const { return nodes_; }

private:
    fs::path dir_;
    Project project_;
    int variables_ = 0;
    int nodes_ = 0;
};

const MaximalMBusProject& maximal_project()
{
    static const MaximalMBusProject project;
    return project;
}

// The reference: parse "M_Bus.xml" with pugixml and nothing else.
void BM_ParseMaximalMBusDocument(benchmark::State& state)
{
    const auto& fixture = maximal_project();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_file(fixture.project().file(SectionFile::MBus).c_str()));
    }
}
BENCHMARK(BM_ParseMaximalMBusDocument)->Unit(benchmark::kMicrosecond);

// What the editor does on every opening: read the network.
void BM_LoadMaximalMBusNetwork(benchmark::State& state)
{
    const auto& fixture = maximal_project();
    for (auto _ : state)
        benchmark::DoNotOptimize(read_mbus_network(fixture.project().file(SectionFile::MBus)).size());
}
BENCHMARK(BM_LoadMaximalMBusNetwork)->Unit(benchmark::kMicrosecond);

// The command line's check and compile: load and check the network, then
// build both banks (in memory).
void BM_LoadCheckCompileMaximalMBusProject(benchmark::State& state)
{
    const auto& fixture = maximal_project();
    compiler::ImageBuilder builder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(check_mbus_network(10, fixture.project()).has_value());
        builder.compile(10, fixture.project());
        benchmark::DoNotOptimize(builder.ImageBuffer2.data());
    }
    state.counters["nodes"] = fixture.nodes();
    state.counters["variables"] = fixture.variables();
    state.counters["bank2_bytes"] = static_cast<double>(builder.ImageLength2);
}
BENCHMARK(BM_LoadCheckCompileMaximalMBusProject)->Unit(benchmark::kMicrosecond);

}  // namespace
