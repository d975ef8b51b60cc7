/*
 * Works out which model types fit a project by starting from the full list and striking out those
 * that disagree with the evidence. The version in the settings document narrows the list first,
 * then each section document found in the project folder narrows it again through that section's
 * applies function.
 */
#include "editors/ProjectModel.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "editors/SectionCheck.h"
#include "shell/Xml.h"

namespace tessera {

namespace {

constexpr std::string_view kVersionPrefix = "SW_VERSION = ";

void keep_only(std::vector<ModelType>& models, auto&& keep)
{
    std::erase_if(models, [&](ModelType model) { return !keep(model); });
}

} // namespace

std::string settings_document_version(const Project& project)
{
    const LoadedDocument loaded =
        load_document(project.file(SectionFile::ParGen), pugi::parse_default | pugi::parse_comments);
    if (!loaded.ok())
        return {};
    for (const pugi::xml_node node : loaded.doc.children()) {
        if (node.type() != pugi::node_comment)
            continue;
        const std::string_view text = node.value();
        if (text.starts_with(kVersionPrefix))
            return std::string(text.substr(kVersionPrefix.size()));
    }
    return {};
}

std::vector<ModelType> project_models(const Project& project)
{
    std::vector<ModelType> models = all_model_types();

    const std::string version = settings_document_version(project);
    const auto carries_version = [&](ModelType model) { return model_version(model) == version; };
    // Without this test, an empty version or one that no model has would strike out every model.
    if (std::any_of(models.begin(), models.end(), carries_version))
        keep_only(models, carries_version);

    for (const SectionCheck& check : section_checks()) {
        std::error_code ec;
        // The error_code overload does not throw; a path that cannot be examined counts as absent.
        if (std::filesystem::exists(project.ProjectDir / std::filesystem::path(check.section), ec))
            keep_only(models, check.applies);
    }
    return models;
}

} // namespace tessera
