#include "cli/Command.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "platform/ProgramDir.h"
#include "shell/ModelCatalogue.h"

#ifndef TESSERA_VERSION
#define TESSERA_VERSION "0"
#endif

namespace tessera::cli {

Registry& Registry::instance()
{
    static Registry registry;
    return registry;
}

void Registry::add(std::unique_ptr<Command> command) { commands_.push_back(std::move(command)); }

Command* Registry::find(std::string_view name) const
{
    for (const auto& command : commands_)
        if (command->name() == name)
            return command.get();
    return nullptr;
}

std::vector<const Command*> Registry::all() const
{
    std::vector<const Command*> out;
    for (const auto& command : commands_)
        out.push_back(command.get());
    std::sort(out.begin(), out.end(),
              [](const Command* a, const Command* b) { return a->name() < b->name(); });
    return out;
}

namespace {

void print_usage(std::ostream& out)
{
    out << "usage: tessera-cli [--model N] COMMAND [ARGS]\n\ncommands:\n";
    for (const Command* command : Registry::instance().all())
        out << "  " << command->name() << ' ' << command->usage() << '\n';
}

void print_version(std::ostream& out, const Context& context)
{
    out << "tessera-cli " << TESSERA_VERSION << '\n'
        << "model type " << context.model;
    if (is_known_model(context.model))
        out << ": " << model_code(context.model) << ' ' << model_description(context.model) << ", version "
            << model_version(context.model);
    out << "\nprogram folder: " << describe_location({context.program_dir, {}, context.installed}) << '\n';
}

}  // namespace

int run_cli(const std::vector<std::string>& argv, const Context& defaults, Io& io)
{
    Context context = defaults;
    std::size_t i = 0;
    while (i < argv.size() && argv[i].starts_with("--")) {
        if (argv[i] == "--help") {
            print_usage(io.out);
            return kOk;
        }
        if (argv[i] == "--version") {
            print_version(io.out, context);
            return kOk;
        }
        if (argv[i] == "--model" && i + 1 < argv.size()) {
            const std::string& text = argv[i + 1];
            int model = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), model);
            if (ec != std::errc() || end != text.data() + text.size()) {
                io.err << "tessera-cli: --model needs a model number, not \"" << text << "\"\n";
                return kBadInput;
            }
            context.model = model;
            i += 2;
            continue;
        }
        io.err << "tessera-cli: unknown option " << argv[i] << '\n';
        print_usage(io.err);
        return kBadInput;
    }
    if (i >= argv.size()) {
        print_usage(io.err);
        return kBadInput;
    }
    Command* command = Registry::instance().find(argv[i]);
    if (!command) {
        io.err << "tessera-cli: unknown command \"" << argv[i] << "\"\n";
        print_usage(io.err);
        return kBadInput;
    }
    const std::vector<std::string> args(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
    return command->run(args, context, io);
}

}  // namespace tessera::cli
