#pragma once

// Output shared by the inspect and diff commands: a bank file's decoded
// structures and its problems, as text and as JSON.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "inspect/ImageInspector.h"

namespace tessera::cli {

// `--model N` among a command's own arguments (any integer, so that an
// unknown model is reported by the inspector). Removes it from `args`;
// returns false with a message on `error` when N is missing or not a number.
bool take_model_option(std::vector<std::string>& args, std::optional<int>& model, std::string& error);

// Checks an M-Bus bank against the other bank written beside it, when there
// is one that can be read: a pair that does not belong together adds its
// problems to `in`.
void check_bank_beside(inspect::Inspection& in, const std::string& file, int model);

void write_inspection_text(std::ostream& out, const std::string& file, const inspect::Inspection& in);
void write_inspection_json(std::ostream& out, const std::string& file, const inspect::Inspection& in,
                           bool with_structures);
// One line per problem ("note: " for a model chosen among several).
void write_problems(std::ostream& err, const std::string& command, const std::string& file,
                    const inspect::Inspection& in);
// 0 nothing wrong, 1 a check of the image failed, 2 the image could not be read as the model's.
int inspection_exit_code(const inspect::Inspection& in);

}  // namespace tessera::cli
