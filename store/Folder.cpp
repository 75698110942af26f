/*
 * Builds a vector of a list's entry keys by reading each entry with At, from index 0 to Count() -
 * 1, in the list's order.
 */
#include "Folder.h"

std::vector<std::string> KeysOf(const TInfos& list) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) keys.emplace_back(list.At(i).Key());
    return keys;
}
