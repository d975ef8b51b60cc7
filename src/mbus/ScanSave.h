#pragma once

// Saving a wired scan or a wireless reception as the project's M-Bus network document: one "Nodo"
// per scanned meter with one "Variabile" per decoded record, replacing the
// document or added to it (meters the network holds already are not added
// twice).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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
    std::int32_t Cut_After = 3; // answer frames read at most, 1..250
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
    std::size_t added = 0;           // meters written as new nodes
    std::size_t already_present = 0; // meters left out: the network holds them already
};

// Meters of a scan that adding to a network would write (new) and leave out
// (already in the network, or twice in the scan).
struct ScanMerge {
    std::size_t added = 0;
    std::size_t already_present = 0;
};

// What adding `slaves` to the document `file` would do, for the question the
// window asks before it saves; a missing document holds no meter. nullopt when
// the document cannot be read or parsed. A wired meter is already present when
// a wired node addressed the way the save addresses it (`node_id_type`) has its
// ID: the primary address, or the identification number for secondary
// addressing. A wireless meter is when a wireless node has its manufacturer and
// address.
std::optional<ScanMerge> count_scan_merge(const std::vector<TSlave_MBus>& slaves, std::int32_t node_id_type,
                                          const std::filesystem::path& file);
std::optional<ScanMerge> count_scan_merge(const std::vector<TSlave_wMBus>& slaves,
                                          const std::filesystem::path& file);

// Writes the document. Nothing is written for an empty slave list, nor when
// the document to append to cannot be read. Appending adds only the meters
// the document does not hold yet (count_scan_merge's rule, a meter found twice
// counted once): a meter already in the network keeps its node as the user
// left it. Replacing writes every slave. Every node is written
// with "Enable_Node", and "Cut_After" as the index of the number of frames
// chosen (TSaveConfXML::Cut_After, 1..250).
SaveResult save_wired_scan(const std::vector<TSlave_MBus>& slaves, const TSaveConfXML& parameters);
// The same for meters heard by wireless reception: wireless nodes identified
// by their application-layer address, with the key entered for them.
SaveResult save_wireless_scan(const std::vector<TSlave_wMBus>& slaves, const TSaveConfXML& parameters);

} // namespace tessera::mbus
