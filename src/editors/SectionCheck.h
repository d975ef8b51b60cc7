#pragma once

#include <string_view>
#include <vector>

#include "editors/StrictCheck.h"
#include "lang/Message.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera {

// One section's check as the command line runs it: load the section's
// document from the project (a load failure throws ParseError) and return the
// first failure of the section's check routine.
struct SectionCheck {
    std::string_view section;  // document file name, for the report
    bool (*applies)(ModelType model);
    CheckResult (*run)(ModelType model, const Project& project);
    // What `check --strict` adds for the section; nullptr: nothing.
    std::vector<StrictFinding> (*strict)(ModelType model, const Project& project) = nullptr;
};

// Every section check, in the order of the main window's work steps.
std::vector<SectionCheck> section_checks();

}  // namespace tessera
