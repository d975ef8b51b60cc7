/*
 * Pins the catalogue's lookup functions to literal tables keyed by model type, covering texts, web
 * links, work steps and communication groups. The text table also fixes the order that
 * all_model_types() must return. The tables for steps and groups compare their row count with the
 * catalogue, so a model added there makes these tests fail until it gets its rows here. Types that
 * are not in the catalogue must give empty texts rather than an error.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/ModelCatalogue.h"

using namespace tessera;

namespace {

// One row of expected texts. The model type is the key handed to the lookups, and the other
// members are compared with what they return.
struct ModelTexts {
    ModelType model;
    const char* title;
    const char* code;
    const char* description;
    const char* version;
    const char* manual;
};

// Row order matters, because the first test collects the model column and compares it with
// all_model_types() element by element. Types above 1000 are partner editions, numbered 1000 above
// their base model. That range has gaps: 1001 and 1003 are present, 1002 is not.
const ModelTexts kTable[] = {
    {1, "Velmora - Configurator SW24101 - Modbus Master / KNX ", "SW24101", "Modbus Master / KNX - Converter", "1.200", "MN24101"},
    {2, "Velmora - Configurator SW24102 - Modbus Slave / KNX ", "SW24102", "Modbus Slave / KNX - Converter", "1.105", "MN24102"},
    {3, "Velmora - Configurator SW24103 - Modbus TCP Master / KNX ", "SW24103", "Modbus TCP Master / KNX - Converter", "1.101", "MN24103"},
    {4, "Velmora - Configurator SW24104 - Modbus TCP Slave / KNX ", "SW24104", "Modbus TCP Slave / KNX - Converter", "1.105", "MN24104"},
    {5, "Velmora - Configurator SW24105 - CAN / KNX ", "SW24105", "CAN / KNX - Converter", "1.101", "MN24105"},
    {6, "Velmora - Configurator SW24106 - CANopen / KNX ", "SW24106", "CANopen / KNX - Converter", "1.000", "MN24106"},
    {7, "Velmora - Configurator SW24107 - DeviceNet Master / KNX ", "SW24107", "DeviceNet Master / KNX - Converter", "1.000", "MN24107"},
    {8, "Velmora - Configurator SW24108 - DeviceNet Slave / KNX ", "SW24108", "DeviceNet Slave / KNX - Converter", "1.000", "MN24108"},
    {9, "Velmora - Configurator SW24109 - J1939 / KNX ", "SW24109", "J1939 / KNX - Converter", "1.000", "MN24109"},
    {10, "Velmora - Configurator SW24110 - M-Bus Master / KNX ", "SW24110", "M-Bus Master / KNX - Converter", "1.102", "MN24110"},
    {11, "Velmora - Configurator SW24111 - DMX / KNX ", "SW24111", "DMX / KNX - Converter", "1.104", "MN24111"},
    {12, "Velmora - Configurator SW24112 - PROFINET Slave / KNX ", "SW24112", "PROFINET Slave / KNX - Converter", "1.005", "MN24112"},
    {13, "Velmora - Configurator SW24113 - EtherNet/IP / KNX ", "SW24113", "EtherNet/IP / KNX - Converter", "1.002", "MN24113"},
    {14, "Velmora - Configurator SW24114 - Ethernet / KNX ", "SW24114", "Ethernet / KNX - Interface", "1.003", "MN24114"},
    {15, "Velmora - Configurator SW24115 - SNMP / KNX ", "SW24115", "SNMP / KNX - Converter", "1.002", "MN24115"},
    {1001, "Halvyra - Configurator HV-R01-485 - Modbus Master / KNX ", "HV-R01-485", "Gateway Modbus RS485 master RTU - KNX TP", "1.200", "MHVR01485"},
    {1003, "Halvyra - Configurator HV-R03-TCP - Modbus Master / KNX ", "HV-R03-TCP", "Gateway Modbus TCP/IP master - KNX TP", "1.101", "MHVR03TCP"},
    {1010, "Halvyra - Configurator HV-R10 - M-Bus Master / KNX ", "HV-R10", "Gateway M-Bus Master - KNX", "1.102", "MHVR10"},
    {1011, "Halvyra - Configurator HV-R11 - DMX / KNX ", "HV-R11", "Gateway DMX - KNX TP", "1.104", "MHVR11"},
    {1012, "Halvyra - Configurator HV-R12 - PROFINET Slave / KNX ", "HV-R12", "Gateway PROFINET - KNX TP", "1.005", "MHVR12"},
    {1014, "Halvyra - Configurator HV-R14 - Ethernet / KNX ", "HV-R14", "Interface Ethernet - KNX TP", "1.003", "MHVR14"},
};

TEST(ModelCatalogue, TextsOfEveryModelTypeInCatalogueOrder)
{
    std::vector<ModelType> expected_order;
    for (const auto& row : kTable) {
        // Adds the model type to any failure in this pass; the same lines run for each row, so a
        // message alone would not tell which row failed.
        SCOPED_TRACE(row.model);
        expected_order.push_back(row.model);
        EXPECT_TRUE(is_known_model(row.model));
        EXPECT_EQ(model_title(row.model), row.title);
        EXPECT_EQ(model_code(row.model), row.code);
        EXPECT_EQ(model_description(row.model), row.description);
        EXPECT_EQ(model_version(row.model), row.version);
        EXPECT_EQ(model_manual_code(row.model), row.manual);
        // The trailing blank is part of the title. Trimming it in both the table and the catalogue
        // would still pass the comparison above, but fails here.
        EXPECT_EQ(model_title(row.model).back(), ' ');
        EXPECT_EQ(is_partner_edition(row.model), row.model > 1000);
        // A partner type maps to its base by taking off 1000, so 1010 gives 10. A base model maps
        // to itself, so 10 also gives 10.
        EXPECT_EQ(base_model(row.model), row.model > 1000 ? row.model - 1000 : row.model);
        // Only 10 and its partner 1010 are M-Bus models. Both answer 15 as scan device code, and
        // the other rows must answer 0.
        const bool mbus = row.model == 10 || row.model == 1010;
        EXPECT_EQ(is_mbus_model(row.model), mbus);
        EXPECT_EQ(mbus_scan_device_code(row.model), mbus ? 15 : 0);
    }
    EXPECT_EQ(all_model_types(), expected_order);
}

TEST(ModelCatalogue, UnknownModelTypesHaveEmptyTexts)
{
    // The values sit at the edges and in the gaps: 0 and -1 below the first type, 16 just past the
    // last base model, 1000 just under the first partner. 1002 and 1015 have the base models 2 and
    // 15 but no partner edition, so a lookup that merely took off 1000 would wrongly call them
    // known.
    for (ModelType model : {0, -1, 16, 1000, 1002, 1015, 2001}) {
        SCOPED_TRACE(model);
        EXPECT_FALSE(is_known_model(model));
        EXPECT_TRUE(model_title(model).empty());
        EXPECT_TRUE(model_code(model).empty());
        EXPECT_TRUE(model_description(model).empty());
        EXPECT_TRUE(model_version(model).empty());
        EXPECT_TRUE(model_manual_code(model).empty());
        EXPECT_TRUE(model_web_query(model).empty());
        EXPECT_TRUE(model_comm_groups(model).empty());
    }
}

TEST(ModelCatalogue, DownloadAnchorAndWebQuery)
{
    // Partner editions get the anchor of model 1 and not that of their own base: 1010 gives
    // HD24101, although model 10 has HD24110. The unknown type 0 gets the same anchor, so this
    // lookup never signals an unknown model in these rows.
    const std::pair<ModelType, const char*> anchors[] = {
        {1, "HD24101"},  {5, "HD24105"},  {9, "HD24109"},    {10, "HD24110"},
        {15, "HD24115"}, {1001, "HD24101"}, {1010, "HD24101"}, {1014, "HD24101"}, {0, "HD24101"},
    };
    for (const auto& [model, anchor] : anchors)
        EXPECT_EQ(model_download_anchor(model), anchor) << model;

    // The query ends in the model code. Partner editions are known models and still have an empty
    // query, so an empty result does not prove that a type is unknown.
    EXPECT_EQ(model_web_query(1), "/HOME/default.asp?frompg=SW24101");
    EXPECT_EQ(model_web_query(15), "/HOME/default.asp?frompg=SW24115");
    for (ModelType partner : {1001, 1003, 1010, 1011, 1012, 1014})
        EXPECT_EQ(model_web_query(partner), "") << partner;
}

using B = SectionButton;
using Steps = std::vector<std::vector<B>>;

// Puts the two leading steps in front of the given ones. Each inner vector is one step, and the
// first of them holds two buttons; splitting it in two would change every expected list built
// here.
Steps with_common(std::initializer_list<std::vector<B>> rest)
{
    Steps steps{{B::NewConfiguration, B::OpenConfiguration}, {B::SetCommunication}};
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

TEST(ModelCatalogue, WorkStepsPerModel)
{
    const Steps modbus = with_common({{B::KnxAccess}, {B::SetAccessModbus}, {B::UpdateDevice}});
    const Steps modbus_tcp =
        with_common({{B::KnxAccess}, {B::SetAccessModbusTcp}, {B::UpdateDevice}});
    const Steps knx_only = with_common({{B::KnxAccess}, {B::UpdateDevice}});
    // The nested vectors are compared whole, so the order of the steps and of the buttons within a
    // step counts. Partner rows repeat the steps of their base model. Models 14 and 1014 go
    // straight from communication to update, without KnxAccess, and model 7 has two buttons in one
    // step.
    const std::pair<ModelType, Steps> table[] = {
        {1, modbus},
        {1001, modbus},
        {3, modbus_tcp},
        {1003, modbus_tcp},
        {2, knx_only},
        {4, knx_only},
        {8, knx_only},
        {13, knx_only},
        {15, knx_only},
        {5, with_common({{B::KnxAccess}, {B::ReceiveFramesCan}, {B::SendFramesCan}, {B::UpdateDevice}})},
        {6, with_common({{B::KnxAccess}, {B::SetSdoServer}, {B::SetSdoClient}, {B::SetPdoAccess},
                         {B::EdsFile}, {B::UpdateDevice}})},
        {7, with_common({{B::KnxAccess}, {B::DeviceNetNetwork, B::DeviceNetOffset}, {B::UpdateDevice}})},
        {9, with_common({{B::KnxAccess}, {B::ReceiveFramesJ1939}, {B::SendFramesJ1939}, {B::UpdateDevice}})},
        {10, with_common({{B::KnxAccess}, {B::MBus}, {B::UpdateDevice}})},
        {1010, with_common({{B::KnxAccess}, {B::MBus}, {B::UpdateDevice}})},
        {11, with_common({{B::KnxAccess}, {B::DmxDefaultValue}, {B::UpdateDevice}})},
        {1011, with_common({{B::KnxAccess}, {B::DmxDefaultValue}, {B::UpdateDevice}})},
        {12, with_common({{B::KnxAccess}, {B::ProfinetXml}, {B::UpdateDevice}})},
        {1012, with_common({{B::KnxAccess}, {B::ProfinetXml}, {B::UpdateDevice}})},
        {14, with_common({{B::UpdateDevice}})},
        {1014, with_common({{B::UpdateDevice}})},
    };
    for (const auto& [model, steps] : table)
        EXPECT_EQ(model_steps(model), steps) << model;
    // Every catalogue entry is covered above.
    EXPECT_EQ(std::size(table), all_model_types().size());
}

TEST(ModelCatalogue, CommunicationGroupsPerModel)
{
    using G = CommGroup;
    using Groups = std::vector<G>;
    // Order counts here too. Ethernet comes last wherever it is present, and 14 and 1014 begin
    // with KnxTunnel where the other models begin with Knx.
    const std::pair<ModelType, Groups> table[] = {
        {1, {G::Knx, G::ModbusMaster, G::Ethernet}},
        {1001, {G::Knx, G::ModbusMaster, G::Ethernet}},
        {2, {G::Knx, G::ModbusSlave, G::Ethernet}},
        {3, {G::Knx, G::ModbusTcpMaster}},
        {1003, {G::Knx, G::ModbusTcpMaster}},
        {4, {G::Knx, G::ModbusTcpSlave}},
        {5, {G::Knx, G::Can, G::Ethernet}},
        {6, {G::Knx, G::CanOpen, G::Ethernet}},
        {7, {G::Knx, G::DeviceNetMaster, G::Ethernet}},
        {8, {G::Knx, G::DeviceNetSlave, G::Ethernet}},
        {9, {G::Knx, G::J1939, G::Ethernet}},
        {10, {G::Knx, G::MBusOptions, G::MBus, G::WMBus, G::Ethernet}},
        {1010, {G::Knx, G::MBusOptions, G::MBus, G::WMBus, G::Ethernet}},
        {11, {G::Knx, G::Dmx, G::Ethernet}},
        {1011, {G::Knx, G::Dmx, G::Ethernet}},
        {12, {G::Knx, G::Profinet}},
        {1012, {G::Knx, G::Profinet}},
        {13, {G::Knx, G::EtherNetIp}},
        {14, {G::KnxTunnel, G::Ethernet}},
        {1014, {G::KnxTunnel, G::Ethernet}},
        {15, {G::Knx, G::Snmp}},
    };
    for (const auto& [model, groups] : table)
        EXPECT_EQ(model_comm_groups(model), groups) << model;
    // Equal counts show full coverage only while each model type appears once in the table. A type
    // unknown to the catalogue cannot fill a gap, since its groups come back empty and its own row
    // fails.
    EXPECT_EQ(std::size(table), all_model_types().size());
}

}  // namespace
