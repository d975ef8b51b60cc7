#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera {

// An address that passed Valid_IP: the four trimmed texts as typed and the
// numbers they stand for.
struct ValidIp {
    std::array<std::string, 4> parts;
    std::array<int, 4> numbers{};

    // The address in plain dotted decimal ("192.168.2.205").
    std::string dotted() const;
};

// Trims `IP`; it must hold three "." separating four parts (each trimmed),
// each read as an integer that lies in 0..255. Empty when it does not.
std::optional<ValidIp> Valid_IP(std::string_view IP);

// The device code shown after the address prompt, with its leading blank
// (" HD24105"); empty for an unknown model.
std::string_view boot_device_code(ModelType model);

// The four choices of the options page; all ticked when the dialog is created.
struct UpdateOptions {
    bool Firmware = true;
    bool Read_Firm = true;
    bool Conf = true;
    bool Read_Conf = true;
};

// The boot loader's protection codes of the models updated through the
// Ethernet update program: "0x" and three hexadecimal digits each. Settings,
// since they belong to the converters' boot loaders rather than to this program.
struct ProtectionCodes {
    std::string model3 = "0x000";
    std::string model6 = "0x000";
    std::string model15 = "0x000";

    // The code of model 3, 6 or 15; empty for any other model.
    std::string for_model(ModelType model) const;
};

// Models 3, 6 and 15 are updated by the generic Ethernet update program, which
// reads its work from a parameter document instead of its command line.
bool uses_ethernet_update(ModelType model);

inline constexpr const char* kEthernetUpdateProgram = "Ethernet_Update.exe";
inline constexpr const char* kEthernetUpdateDocument = "Ethernet_Update.xml";

// The program that updates a converter and the arguments it gets, one string
// per argument (never joined into a command line for a shell).
struct UpdateCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;
};

// The update program of `model` and its arguments: the address, "2007", the
// four option words (FW/FR/PW/PR or NO), the firmware simulation file in
// MasterDir and the bank file (or, for the M-Bus models, the bin folder) of the
// project. For models 3, 6 and 15 the Ethernet update program with no
// arguments. Empty for an unknown model.
std::optional<UpdateCommand> update_command(ModelType model, const ProgramPaths& paths,
                                            const std::filesystem::path& ProjectDir, const std::string& address,
                                            const UpdateOptions& options);

// The parameter document of the Ethernet update program (models 3, 6, 15),
// as the text that is saved. Empty for any other model.
std::string ethernet_update_text(ModelType model, const ProgramPaths& paths,
                                 const std::filesystem::path& ProjectDir, const std::string& address,
                                 const UpdateOptions& options, const ProtectionCodes& codes);

// Writes that document as ProgramDir/Ethernet_Update.xml (atomically,
// replacing any earlier one). Throws IoError. Does nothing for other models.
void Compile_XML_Parameter(ModelType model, const ProgramPaths& paths, const std::filesystem::path& ProjectDir,
                           const std::string& address, const UpdateOptions& options,
                           const ProtectionCodes& codes);

}  // namespace tessera
