// Opening the DeviceNet offsets of a full network (64 slaves of 65535 bytes
// each way), against parsing its network document alone. Beside the time,
// the memory the slaves hold once open (the peak of the whole dialog's open
// is measured in bench/ui/table_dialog_bench.cpp).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

#include "ScratchDir.h"
#include "editors/DefOffset.h"
#include "shell/Xml.h"

namespace {

using namespace tessera;

std::string full_network()
{
    std::string text = "<DNET_Net>";
    for (int id = 0; id < 64; ++id)
        text += "<row ID=\"" + std::to_string(id) + "\" NB_IN=\"65535\" NB_OUT=\"65535\" Mnemonic=\"Slave " +
                std::to_string(id) + "\"/>";
    return text + "</DNET_Net><!--SW_VERSION = 1.000-->";
}

// One slave's bytes placed and named, the rest of the network at None.
std::string offsets_of_first_slave()
{
    std::string text = "<Define_Offset><Nodo_DNET><ByteIN>";
    for (int i = 0; i < 1439; ++i)
        text += "<row Offset=\"" + std::to_string(i) + "\" Mnemonic=\"In " + std::to_string(i) + "\"/>";
    text += "</ByteIN><ByteOUT>";
    for (int i = 0; i < 1439; ++i)
        text += "<row Offset=\"" + std::to_string(i) + "\" Mnemonic=\"Out " + std::to_string(i) + "\"/>";
    return text + "</ByteOUT></Nodo_DNET></Define_Offset>";
}

double allocated_mb()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

class Network {
public:
    explicit Network(bool with_offsets)
    {
        std::ofstream(dir_ / "DNETM_Net.xml", std::ios::binary) << full_network();
        if (with_offsets)
            std::ofstream(dir_ / "DNETM_DefOff.xml", std::ios::binary) << offsets_of_first_slave();
    }
    Project project() const { return Project::at(dir_.path()); }

private:
    test::ScratchDir dir_{"defoffset-bench"};
};

void open_network(benchmark::State& state, bool with_offsets)
{
    const Network network(with_offsets);
    const Project project = network.project();
    const double before = allocated_mb();
    {
        DefOffset offsets(7);
        offsets.show(project);
        state.counters["held_MB"] = allocated_mb() - before;
        if (offsets.List_Slaves_DN().size() != 64)
            state.SkipWithError("the network did not load");
    }
    for (auto _ : state) {
        DefOffset offsets(7);
        offsets.show(project);
        benchmark::DoNotOptimize(offsets.List_Slaves_DN().data());
    }
}

void BM_DefOffsetOpenFullNetwork(benchmark::State& state)
{
    open_network(state, false);
}
BENCHMARK(BM_DefOffsetOpenFullNetwork)->Unit(benchmark::kMillisecond);

void BM_DefOffsetOpenFullNetworkWithOffsets(benchmark::State& state)
{
    open_network(state, true);
}
BENCHMARK(BM_DefOffsetOpenFullNetworkWithOffsets)->Unit(benchmark::kMillisecond);

// Reference: parsing the network document alone.
void BM_DefOffsetParseNetworkOnly(benchmark::State& state)
{
    const std::string text = full_network();
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_document(text));
}
BENCHMARK(BM_DefOffsetParseNetworkOnly)->Unit(benchmark::kMillisecond);

}  // namespace
