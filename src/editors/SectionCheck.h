#pragma once

#include <string>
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

// The model types a project's documents allow, in catalogue order. Two things
// tell a project's model: the "SW_VERSION = " comment of its settings
// document (the version of the model that wrote it; several models share a
// version) and which section documents are there (each belongs to the models
// whose editors write it). A version no model carries tells nothing, so does
// a document every model has. Every model type when nothing narrows the
// choice (an empty project, a settings document alone); an empty list when the
// documents contradict each other (hand-assembled folders), so that callers
// refuse only on clear evidence.
std::vector<ModelType> project_models(const Project& project);

// The version the settings document's comment carries; empty when the
// document is missing, cannot be parsed or has no such comment.
std::string settings_document_version(const Project& project);

}  // namespace tessera
