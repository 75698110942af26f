// mnemova-lists' commands on the answers and cards kept in mnemova.db: the
// counts of the progress window, a list's answers as CSV, the rebuild of the
// cards, the fit of the model to the answers. Run in the folder, under its lock.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace learning_commands {

// `stats [NAME]`: the counts of each direction, for NAME or every list.
int Stats(const std::vector<std::string>& args);
// `reviews NAME FILE`: the list's answers as CSV, "-" for standard output;
// `userPath` makes FILE relative to the folder the tool was started in.
int Reviews(const std::vector<std::string>& args, const std::function<std::string(const std::string&)>& userPath);
// `rebuild`: every card recomputed from the answers.
int Rebuild(const std::vector<std::string>& args);
// `fit`: the model fitted to every answer of the folder, the set kept when it
// predicts them better; prints the measures before and after and the set.
int Fit(const std::vector<std::string>& args);

}  // namespace learning_commands
