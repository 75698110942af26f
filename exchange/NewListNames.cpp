#include <string>
#include <string_view>

#include "Cp1252.h"
#include "Exchange.h"
#include "ListChecks.h"
#include "ListNames.h"

// The name and description of a list that an import makes.
namespace exchange {

std::string NewListNameRefusal(std::string_view name) {
    if (name.empty()) return "Le nom de la liste est vide";
    // The list of lists holds names in Windows-1252: a character outside it
    // would be stored as "?", and the list lost to its own file.
    if (const char32_t cp = FirstOutside(name)) {
        return "Caractère " + CharacterText(cp) +
               " hors de Windows-1252 : une liste ne peut pas porter ce nom";
    }
    return std::string(ListNameRefusal(CheckNewListName(name)));
}

std::string DefaultListName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
    // Browsers name a second download "Vokabeln (1).csv": the brackets and
    // whatever else a name cannot take go, and the blanks left close up.
    std::string name;
    bool blank = false;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || u < 0x20 || u == 0x7F ||
            std::string_view(R"(\/:*?"<>|)").find(c) != std::string_view::npos) {
            continue;
        }
        if (c == ' ') {
            blank = true;
            continue;
        }
        if (blank && !name.empty()) name += ' ';
        blank = false;
        name += c;
    }
    return name.empty() ? std::string(path) : name;
}

std::string ImportedDescription(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    return "Importée de " + std::string(fileName);
}

std::string StoredDescription(std::string_view description) {
    return FitText(description, static_cast<std::size_t>(kMaxTermLength));
}

std::string DescriptionChange(std::string_view description) {
    const std::string stored = StoredDescription(description);
    if (stored == description) return {};
    const char32_t cp = FirstOutside(description);
    return cp != 0 ? "caractère " + CharacterText(cp) + " hors de Windows-1252 remplacé par « ? »"
                   : "coupée à " + std::string(kMaxTermLengthText);
}

}  // namespace exchange
