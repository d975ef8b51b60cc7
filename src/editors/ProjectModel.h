#pragma once

#include <string>
#include <vector>

#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera {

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

} // namespace tessera
