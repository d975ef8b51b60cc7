/*
 * Stops a command when the project's documents belong to other models than the one in use, and
 * builds the message that names the right option. A project whose documents tell no model passes.
 */
#include "cli/ProjectModelCheck.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "editors/SectionCheck.h"
#include "shell/ModelCatalogue.h"

namespace tessera::cli {

bool project_fits_model(const Project& project, const std::string& project_arg, const Context& context,
                        Io& io, std::string_view command)
{
    const std::vector<ModelType> models = project_models(project);
    if (models.empty() || std::find(models.begin(), models.end(), context.model) != models.end())
        return true;
    io.err << "tessera-cli " << command << ": " << project_arg << ": the project's documents are of model ";
    // Joins the numbers as "1", "1 or 2" or "1, 2 or 3".
    for (std::size_t i = 0; i < models.size(); ++i)
        io.err << (i == 0 ? "" : i + 1 == models.size() ? " or " : ", ") << models[i];
    // Partner editions share their base model's description.
    const bool one_converter = std::all_of(models.begin(), models.end(), [&](ModelType model) {
        return base_model(model) == base_model(models.front());
    });
    // With models 10 and 1010 one description fits both and is added; with different base models
    // it would be wrong for some, so it is left out.
    if (one_converter)
        io.err << " (" << model_description(models.front()) << ')';
    io.err << ", not of model " << context.model << ": use 'tessera-cli --model " << models.front() << ' '
           << command << " ...'";
    if (models.size() > 1)
        io.err << " or another of those models";
    io.err << '\n';
    return false;
}

} // namespace tessera::cli
