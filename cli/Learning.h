// mnemova-lists' commands on the answers and cards kept in mnemova.db: the
// counts of the progress window, a list's answers as CSV, the rebuild of the
// cards. Run in the folder, under its lock.
#pragma once

#include <string>
#include <vector>

namespace learning_commands {

// `stats [NAME]`: the counts of each direction, for NAME or every list.
int Stats(const std::vector<std::string>& args);
// `reviews NAME FILE`: the list's answers as CSV; FILE relative to the
// folder the tool was started in, "-" for standard output.
int Reviews(const std::vector<std::string>& args);
// `rebuild`: every card recomputed from the answers.
int Rebuild(const std::vector<std::string>& args);

}  // namespace learning_commands
