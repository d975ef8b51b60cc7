#include "cli/Command.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "platform/ProgramDir.h"
#include "shell/AtomicFile.h"
#include "shell/ModelCatalogue.h"

#ifndef TESSERA_VERSION
#define TESSERA_VERSION "0"
#endif

namespace tessera::cli {

int usage_error(const Command& command, std::ostream& err, std::string_view why)
{
    if (!why.empty())
        err << "tessera-cli " << command.name() << ": " << why << '\n';
    err << "usage: tessera-cli " << command.name() << ' ' << command.usage() << '\n';
    return kBadInput;
}

bool take_flags(const std::vector<std::string>& args, std::initializer_list<Flag> flags,
                std::vector<std::string>& plain)
{
    for (const std::string& arg : args) {
        const auto flag = std::find_if(flags.begin(), flags.end(), [&](const Flag& f) { return f.option == arg; });
        if (flag != flags.end())
            *flag->set = true;
        else if (arg.starts_with("--") || arg.empty())
            return false;
        else
            plain.push_back(arg);
    }
    return true;
}

std::optional<std::string> read_options(const std::vector<std::string>& args,
                                        std::initializer_list<Flag> flags,
                                        const std::function<bool(std::string_view)>& takes_value,
                                        const TakeValue& take)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto flag =
            std::find_if(flags.begin(), flags.end(), [&](const Flag& f) { return f.option == arg; });
        if (flag != flags.end()) {
            *flag->set = true;
            continue;
        }
        if (!takes_value(arg))
            return "unknown argument " + arg;
        if (i + 1 >= args.size())
            return arg + " needs a value";
        if (std::optional<std::string> why = take(arg, args[++i]))
            return why;
    }
    return std::nullopt;
}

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
    out << "usage: tessera-cli [--model N] COMMAND [ARGS]\n"
           "       tessera-cli COMMAND --help | help COMMAND\n\n"
           "Creates, checks and compiles converter projects, and decodes M-Bus telegrams,\n"
           "without a display.\n\ncommands:\n";
    std::size_t width = 0;
    for (const Command* command : Registry::instance().all())
        width = std::max(width, command->name().size());
    for (const Command* command : Registry::instance().all())
        out << "  " << command->name() << std::string(width - command->name().size() + 2, ' ')
            << command->summary() << '\n';
    out << "\nglobal options:\n"
           "  --model N    act as model type N (default: the built-in one; see 'tessera-cli models')\n"
           "  --version    the program version, the built-in model type and the program folder in use\n"
           "  --help, -h   this text; 'tessera-cli COMMAND --help' describes one command\n"
           "\nexit codes:\n"
           "  0 success, 1 a check failed (the message is on standard error),\n"
           "  2 bad input (arguments, an unreadable document or telegram), 3 a file could not be read or written\n";
}

void print_command_help(std::ostream& out, const Command& command)
{
    out << "usage: tessera-cli [--model N] " << command.name();
    if (!command.usage().empty())
        out << ' ' << command.usage();
    out << "\n\n" << command.summary() << '\n';
    if (!command.help().empty())
        out << '\n' << command.help();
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

bool is_help(const std::string& arg) { return arg == "--help" || arg == "-h"; }

int run_parsed(const std::vector<std::string>& argv, const Context& defaults, Io& io)
{
    Context context = defaults;
    std::size_t i = 0;
    while (i < argv.size() && argv[i].starts_with("-")) {
        if (is_help(argv[i])) {
            print_usage(io.out);
            return kOk;
        }
        if (argv[i] == "--version") {
            print_version(io.out, context);
            return kOk;
        }
        if (argv[i] == "--model") {
            if (i + 1 >= argv.size()) {
                io.err << "tessera-cli: --model needs a model number (see 'tessera-cli models')\n";
                return kBadInput;
            }
            const std::string& text = argv[i + 1];
            int model = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), model);
            if (ec != std::errc() || end != text.data() + text.size()) {
                io.err << "tessera-cli: --model needs a model number, not \"" << text << "\"\n";
                return kBadInput;
            }
            if (!is_known_model(model)) {
                io.err << "tessera-cli: unknown model type " << model << " (see 'tessera-cli models')\n";
                return kBadInput;
            }
            context.model = model;
            i += 2;
            continue;
        }
        io.err << "tessera-cli: unknown option " << argv[i] << " (see 'tessera-cli --help')\n";
        return kBadInput;
    }
    if (i >= argv.size()) {
        print_usage(io.err);
        return kBadInput;
    }
    if (argv[i] == "help") {
        if (i + 1 >= argv.size()) {
            print_usage(io.out);
            return kOk;
        }
        const Command* command = Registry::instance().find(argv[i + 1]);
        if (!command) {
            io.err << "tessera-cli: unknown command \"" << argv[i + 1] << "\" (see 'tessera-cli --help')\n";
            return kBadInput;
        }
        print_command_help(io.out, *command);
        return kOk;
    }
    if (!is_known_model(context.model)) {
        io.err << "tessera-cli: unknown model type " << context.model << " (see 'tessera-cli models')\n";
        return kBadInput;
    }
    Command* command = Registry::instance().find(argv[i]);
    if (!command) {
        io.err << "tessera-cli: unknown command \"" << argv[i] << "\" (see 'tessera-cli --help')\n";
        return kBadInput;
    }
    const std::vector<std::string> args(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
    // Help is asked for wherever it stands, so no command ever takes "--help"
    // or "-h" for a project, a name or a file.
    if (std::any_of(args.begin(), args.end(), is_help)) {
        print_command_help(io.out, *command);
        return kOk;
    }
    return command->run(args, context, io);
}

}  // namespace

int run_cli(const std::vector<std::string>& argv, const Context& defaults, Io& io)
{
    // A save that succeeded in a lesser way (in place, not atomically) says so.
    const WriteNoticeScope notices([&io](const std::filesystem::path& target, const std::string& text) {
        io.err << "tessera-cli: warning: " << target.string() << ": " << text << '\n';
    });
    int result = run_parsed(argv, defaults, io);
    // A full disk or a closed pipe must not look like success to a script,
    // and the user is told why the output is missing. When standard error
    // fails too, the exit code is all that is left.
    const bool out_failed_before = !io.out;
    errno = 0;
    io.out.flush();
    const int flush_errno = errno;
    if (!io.out) {
        io.err << "tessera-cli: standard output could not be written";
        if (!out_failed_before && flush_errno != 0)
            io.err << ": " << std::strerror(flush_errno);
        else
            io.err << " (a closed pipe or a full disk); the output is incomplete";
        io.err << '\n';
    }
    io.err.flush();
    if (!io.out || !io.err)
        result = std::max(result, static_cast<int>(kIoFailure));
    return result;
}

}  // namespace tessera::cli
