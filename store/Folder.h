// What a list folder holds besides the word lists: the program's own record
// files and the labels record, known alike to the windows, the command-line
// tool and the rules of list names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FichierGest.h"

// A list's word file is its name and this extension.
inline constexpr std::string_view kListExtension = ".vqz";

// The labels of the two languages, one record under kLabelsKey.
inline constexpr char kInfoFile[] = "info.vqz";
// The entries of the quiz that runs.
inline constexpr char kQuizFile[] = "random.vqz";
// The lists: the key and first term are a list's name, the second its description.
inline constexpr char kListsFile[] = "listes.vqz";

// The program's own files are named as a list's would be, so that the rules of
// list names can keep a list off them.
static_assert(std::string_view(kInfoFile).ends_with(kListExtension) &&
              std::string_view(kQuizFile).ends_with(kListExtension) &&
              std::string_view(kListsFile).ends_with(kListExtension));

// Key of the record in kInfoFile that holds the two language labels.
inline constexpr std::string_view kLabelsKey = "info1251616112";
// The labels until the user names the languages.
inline constexpr char kDefaultLabel1[] = "Français";
inline constexpr char kDefaultLabel2[] = "Autre langue....";

// The keys of a list's entries, in the list's order; its cursor stays where it is.
std::vector<std::string> KeysOf(const TInfos& list);
