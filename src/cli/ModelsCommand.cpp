#include <ostream>

#include "cli/Command.h"
#include "shell/ModelCatalogue.h"

namespace tessera::cli {

namespace {

// Lists every model type the program knows: number, code, description and
// version, separated by tabs so scripts can cut the columns.
class ModelsCommand final : public Command {
public:
    std::string_view name() const override { return "models"; }
    std::string_view usage() const override { return ""; }
    int run(const std::vector<std::string>& args, const Context&, Io& io) override
    {
        if (!args.empty()) {
            io.err << "tessera-cli models: takes no arguments\n";
            return kBadInput;
        }
        for (ModelType model : all_model_types())
            io.out << model << '\t' << model_code(model) << '\t' << model_description(model)
                   << '\t' << model_version(model) << '\n';
        return kOk;
    }
};

const Registrar<ModelsCommand> reg;

}  // namespace

}  // namespace tessera::cli
