#include <ostream>

#include "cli/Command.h"
#include "cli/Json.h"
#include "shell/ModelCatalogue.h"

namespace tessera::cli {

namespace {

// Lists every model type the program knows: number, code, description and
// version, separated by tabs so scripts can cut the columns.
class ModelsCommand final : public Command {
public:
    std::string_view name() const override { return "models"; }
    std::string_view usage() const override { return "[--json]"; }
    std::string_view summary() const override
    {
        return "lists the model types: number, code, description, version";
    }
    std::string_view help() const override
    {
        return "One line per model type after a header line, the columns separated by tabs.\n"
               "Models 1001 to 1014 are partner editions: they behave like the base model with\n"
               "the same last digits (1010 like 10) under the partner's name and codes.\n\n"
               "--json  one array of objects {\"model\", \"code\", \"description\", \"version\"}\n\n"
               "Exit codes: 2 bad arguments, 3 standard output cannot be written.\n\n"
               "Example:\n  tessera-cli models\n  tessera-cli --model 10 check \"Plant A\"\n";
    }
    int run(const std::vector<std::string>& args, const Context&, Io& io) override
    {
        const bool json = args.size() == 1 && args[0] == "--json";
        if (!args.empty() && !json)
            return usage_error(*this, io.err);
        if (json) {
            io.out << '[';
            bool first = true;
            for (ModelType model : all_model_types()) {
                io.out << (first ? "" : ",") << "{\"model\":" << model << ",\"code\":";
                write_json_string(io.out, model_code(model));
                io.out << ",\"description\":";
                write_json_string(io.out, model_description(model));
                io.out << ",\"version\":";
                write_json_string(io.out, model_version(model));
                io.out << '}';
                first = false;
            }
            io.out << "]\n";
            return kOk;
        }
        io.out << "model\tcode\tdescription\tversion\n";
        for (ModelType model : all_model_types())
            io.out << model << '\t' << model_code(model) << '\t' << model_description(model) << '\t'
                   << model_version(model) << '\n';
        return kOk;
    }
};

const Registrar<ModelsCommand> reg;

} // namespace

} // namespace tessera::cli
