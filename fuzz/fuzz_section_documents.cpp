// Every section document comes from project folders that users edit by hand,
// copy between machines and restore from backups. Whatever one holds:
// - the section's command-line check and its strict reading either report a
//   ParseError or finish;
// - a table editor either refuses it with a ParseError or reads rows that it
//   writes back, and reading that text again gives the same text;
// - the compile of a model using the document either stops with a ParseError
//   or finishes;
// - every ParseError names a document of the project.
//
// The input: a line naming the section's document (another text chooses
// one by its bytes), one byte choosing the model among those the section
// belongs to, then the document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/ImageBuilder.h"
#include "editors/CANFrames.h"
#include "editors/CANopenTables.h"
#include "editors/DMXDefVal.h"
#include "editors/DNet.h"
#include "editors/J1939Frames.h"
#include "editors/KNXAccess.h"
#include "editors/ModbusAccess.h"
#include "editors/SectionCheck.h"
#include "shell/Errors.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

#include "ScratchProject.h"

namespace {

namespace fs = std::filesystem;
using namespace tessera;

// A table editor with nothing of its own but the table declarations.
class PlainEditor final : public TableEditor {
public:
    PlainEditor(const EditorSpec& spec, ModelType model, RowClipboard& clipboard)
        : TableEditor(spec, model, clipboard)
    {
    }
    CheckResult Controllo_dati() const override { return {}; }
};

const std::map<std::string_view, const EditorSpec& (*)()>& table_specs()
{
    static const std::map<std::string_view, const EditorSpec& (*)()> specs{
        {"KNX_SetAccess.xml", knx_access_spec},
        {"ModbusM_SetAccess.xml", set_access_spec},
        {"ModbusTCPM_SetAccess.xml", modbus_tcp_master_set_access_spec},
        {"CAN_Rec_Frames.xml", receive_can_spec},
        {"CAN_Send_Frames.xml", transmit_can_spec},
        {"SDO_Server_CANopen.xml", sdo_server_spec},
        {"SDO_Client_CANopen.xml", sdo_client_spec},
        {"PDO_CANopen.xml", pdo_spec},
        {"DNETM_Net.xml", dnet_spec},
        {"J1939_Rec_Frames.xml", receive_j1939_spec},
        {"J1939_Send_Frames.xml", transmit_j1939_spec},
        {"DMX_Default_Values.xml", dmx_defval_spec},
    };
    return specs;
}

void round_trip(const EditorSpec& spec, ModelType model, std::string_view text)
{
    RowClipboard clipboard;
    PlainEditor editor(spec, model, clipboard);
    try {
        editor.load_text(text, "fuzz.xml");
    } catch (const ParseError&) {
        return;
    }
    const std::string first = editor.text();
    editor.reset_tables();
    try {
        editor.load_text(first, "fuzz.xml");
    } catch (const ParseError&) {
        std::abort();  // the editor cannot read what it wrote
    }
    if (editor.text() != first)
        std::abort();
}

// A refusal names the document it refuses, so the user knows which file to mend.
void expect_project_file(const ParseError& error, const Project& project)
{
    if (error.file().parent_path() != project.ProjectDir || error.file().filename().empty())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchProject scratch("sections");
    static const std::vector<SectionCheck> checks = section_checks();
    static compiler::ImageBuilder builder;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = input.find('\n');
    if (line_end == std::string_view::npos || line_end + 1 >= size)
        return 0;
    const std::string_view name = input.substr(0, line_end);
    const SectionCheck* chosen = nullptr;
    unsigned sum = 0;
    for (const char c : name)
        sum += static_cast<unsigned char>(c);
    for (const SectionCheck& c : checks)
        if (c.section == name)
            chosen = &c;
    const SectionCheck& check = chosen ? *chosen : checks[sum % checks.size()];
    std::vector<ModelType> models;
    for (const ModelType m : all_model_types())
        if (check.applies(m))
            models.push_back(m);
    if (models.empty())
        return 0;
    const ModelType model = models[static_cast<unsigned char>(input[line_end + 1]) % models.size()];
    const std::string_view text = input.substr(line_end + 2);

    const Project& project = scratch.project;
    for (const auto& entry : fs::directory_iterator(project.ProjectDir))
        if (entry.is_regular_file())
            fs::remove(entry.path());
    const fs::path file = project.ProjectDir / std::string(check.section);
    std::ofstream(file, std::ios::binary) << text;

    try {
        (void)check.run(model, project);
    } catch (const ParseError& e) {
        expect_project_file(e, project);
    }
    if (check.strict)
        (void)check.strict(model, project);

    const auto spec = table_specs().find(check.section);
    if (spec != table_specs().end())
        round_trip(spec->second(), model, text);

    if (compiler::image_available(model)) {
        try {
            builder.compile(model, project);
        } catch (const ParseError& e) {
            expect_project_file(e, project);
        }
    }
    return 0;
}
