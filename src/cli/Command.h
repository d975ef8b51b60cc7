#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace tessera::cli {

enum ExitCode : int { kOk = 0, kCheckFailed = 1, kBadInput = 2, kIoFailure = 3 };

// Streams a command reads and writes; tests swap them for string streams.
struct Io {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// What every command may rely on besides its own arguments.
struct Context {
    int model = 5;                        // --model N, else the built-in model type
    std::filesystem::path program_dir;    // the program's folder (beside it, or the user's data folder)
    bool installed = false;               // program_dir is the user's data folder
    const WallClock* wall_clock = nullptr; // dates in file names; null: the local time
};

class Command {
public:
    virtual ~Command() = default;
    virtual std::string_view name() const = 0;
    virtual std::string_view usage() const = 0;  // argument synopsis, for the help text
    // One line for the command list of --help.
    virtual std::string_view summary() const { return {}; }
    // The rest of `COMMAND --help`: arguments, options, what it writes where,
    // and an example. Every command gives one; a test holds them to it.
    virtual std::string_view help() const { return {}; }
    virtual int run(const std::vector<std::string>& args, const Context& context, Io& io) = 0;
};

// Commands register themselves at static-initialisation time (the command
// objects are linked as an object library, so none is dropped).
class Registry {
public:
    static Registry& instance();
    void add(std::unique_ptr<Command> command);
    Command* find(std::string_view name) const;
    std::vector<const Command*> all() const;  // sorted by name

private:
    std::vector<std::unique_ptr<Command>> commands_;
};

// Writes the usage line of `command` to `err` ("usage: tessera-cli NAME
// USAGE"), after "tessera-cli NAME: WHY" when a reason is given; kBadInput.
int usage_error(const Command& command, std::ostream& err, std::string_view why = {});

// A flag a command takes, and the setting it sets.
struct Flag {
    std::string_view option;
    bool* set;
};
// Sorts `args` into the given flags and the plain arguments (into `plain`, in
// order); false on an option not among them or an empty argument.
bool take_flags(const std::vector<std::string>& args, std::initializer_list<Flag> flags,
                std::vector<std::string>& plain);

// Takes the value of an option: the reason when the value is not one it takes.
using TakeValue =
    std::function<std::optional<std::string>(const std::string& option, const std::string& value)>;
// Reads `args` made of flags (each sets its bool) and options followed by
// their value: `takes_value(option)` tells which options those are, `take`
// takes each value. The first reason found: "unknown argument A", "A needs a
// value", or the one `take` gives.
std::optional<std::string> read_options(const std::vector<std::string>& args,
                                        std::initializer_list<Flag> flags,
                                        const std::function<bool(std::string_view)>& takes_value,
                                        const TakeValue& take);

template <class T>
struct Registrar {
    Registrar() { Registry::instance().add(std::make_unique<T>()); }
};

// Parses the global options (--model N, --help, --version), finds the command
// and runs it. `COMMAND --help` (or -h anywhere among its arguments) prints
// the command's help instead of running it. A failed write to io.out or
// io.err turns the result into kIoFailure.
int run_cli(const std::vector<std::string>& argv, const Context& defaults, Io& io);

}  // namespace tessera::cli
