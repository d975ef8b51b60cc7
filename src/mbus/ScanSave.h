#pragma once

// Saving a wired scan or a wireless reception as the project's M-Bus network document: one "Nodo"
// per scanned meter with one "Variabile" per decoded record, replacing the
// document or appended to it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mbus/Slave.h"

namespace tessera::mbus {

// What the scan window hands to the save.
struct TSaveConfXML {
    bool Append = false;
    std::int32_t XML_Code_Dev = 15;
    std::int32_t Mod_Start = 1; // first register number
    std::int32_t Index_Baud = 3;
    std::int32_t Index_Par = 1;
    std::int32_t Node_ID_Type = 0; // 0 by primary, 1 by secondary address
    bool SND_NKE = false;
    bool Reset_App = false;
    std::int32_t Cut_After = 3;
    std::filesystem::path File_Name;
};

// Dimension index and register count of a record, by its data field.
struct RecordRegisters {
    std::int32_t dim;
    std::int32_t step;
};
RecordRegisters record_registers(const TVariable_MBus& record);

// A slave is saved enabled only while it and every one of its records are
// ticked (a partly ticked slave counts as unticked).
bool slave_ticked(const TSlave_MBus& slave);

enum class SaveOutcome { Written, NothingToSave, Failed };
struct SaveResult {
    SaveOutcome outcome = SaveOutcome::NothingToSave;
    std::string error; // Failed: the reason, naming the file
};

// Writes the document. Nothing is written for an empty slave list, nor when
// the document to append to cannot be read.
SaveResult save_wired_scan(const std::vector<TSlave_MBus>& slaves, const TSaveConfXML& parameters);
// The same for meters heard by wireless reception: wireless nodes identified
// by their application-layer address, with the key entered for them.
SaveResult save_wireless_scan(const std::vector<TSlave_wMBus>& slaves, const TSaveConfXML& parameters);

} // namespace tessera::mbus
