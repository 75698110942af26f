#include "ListNames.h"

#include "Folder.h"

namespace {

// The longest file name a Linux folder holds, in bytes.
constexpr std::size_t kMaxFileNameBytes = 255;

// Where the last character of a UTF-8 text begins.
std::size_t LastCharacterStart(std::string_view text) {
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// "CON", "com7" and the like: Windows opens the device whatever follows a dot.
bool IsDeviceName(std::string_view name) {
    const std::string_view stem = name.substr(0, name.find('.'));
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
        if (EqualsIgnoringCase(stem, device)) return true;
    }
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9') {
        const std::string_view port = stem.substr(0, 3);
        return EqualsIgnoringCase(port, "COM") || EqualsIgnoringCase(port, "LPT");
    }
    return false;
}

}  // namespace

std::string ListDisplayText(const TInfo& list) {
    std::string text(list.Term1());
    text += '(';
    text += list.Term2();
    text += ')';
    return text;
}

std::string ListNameOf(std::string_view displayText) {
    const auto p = displayText.find('(');
    return p == std::string_view::npos ? std::string() : std::string(displayText.substr(0, p));
}

std::string ListDescriptionOf(std::string_view displayText) {
    if (displayText.empty()) return {};
    const auto bracket = displayText.find('(');
    const std::size_t start = bracket == std::string_view::npos ? 0 : bracket + 1;
    const std::size_t end = LastCharacterStart(displayText);
    return end > start ? std::string(displayText.substr(start, end - start)) : std::string();
}

std::string ListFileName(std::string_view name) {
    if (name.find_first_of("/\\") != std::string_view::npos || IsReservedListName(name)) {
        throw EInOutError(3);
    }
    return std::string(name) + std::string(kListExtension);
}

bool HasForbiddenFileNameCharacter(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (std::string_view(R"(\/:*?"<>|)").find(static_cast<char>(c)) != std::string_view::npos) {
            return true;
        }
        // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F.
        if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

bool IsReservedListName(std::string_view name) {
    // The files of the labels, of the lists and of a running quiz: a list of
    // that name would be overwritten by its store at shutdown.
    for (const std::string_view own : {kInfoFile, kListsFile, kQuizFile}) {
        if (EqualsIgnoringCase(name, own.substr(0, own.size() - kListExtension.size())))
            return true;
    }
    return IsDeviceName(name);
}

bool IsListNameTooLong(std::string_view name) {
    return name.size() + kListExtension.size() > kMaxFileNameBytes;
}

TListNameCheck CheckNewListName(std::string_view name) {
    // The selectors take a list's name back as the text before its first "(".
    if (name.find('(') != std::string_view::npos) return TListNameCheck::Bracket;
    if (HasForbiddenFileNameCharacter(name)) return TListNameCheck::ForbiddenCharacter;
    if (IsReservedListName(name)) return TListNameCheck::Reserved;
    if (IsListNameTooLong(name)) return TListNameCheck::TooLong;
    return TListNameCheck::Accepted;
}

std::string_view ListNameRefusal(TListNameCheck check) {
    switch (check) {
        case TListNameCheck::Accepted:
            return {};
        case TListNameCheck::Bracket:
            return "\"(\" caractère interdit";
        case TListNameCheck::ForbiddenCharacter:
            return R"(Caractères interdits dans le nom : \ / : * ? " < > |)";
        case TListNameCheck::Reserved:
            return "Nom réservé par le programme";
        case TListNameCheck::TooLong:
            return "Nom trop long";
    }
    return {};
}
