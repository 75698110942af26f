/*
 * Reads a .kvtml file through expat's callbacks, which share one TState reached through the
 * parser's user data. Start tracks the open elements in path and points capture at the string that
 * should receive the next character data. End turns a finished entry's translations into a
 * TKvtmlEntry, and Stop records the first error and halts the parser. ParseKvtml sets up the
 * callbacks, feeds the bytes in chunks and returns the result, either complete or cut short with
 * error and errorLine set.
 */
#include "Kvtml.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "Cp1252.h"

namespace exchange {
namespace {

// One <translation> of the current entry: its id attribute, plus its text and comment gathered
// from character data.
struct TTranslation {
    std::string id, text, comment;
};

struct TState {
    XML_Parser parser = nullptr;
    TKvtml result;
    std::vector<std::string> path;  // names of the open elements
    // The id of each <identifier>, in file order; the first two decide which translations become
    // term1 and term2.
    std::vector<std::string> identifiers;
    bool inEntry = false;
    // The line of the entry's start tag, saved because End runs on its closing line.
    int entryLine = 0;
    std::vector<TTranslation> translations;
    // Reset to null at every start and end tag, so only text directly inside title, text or
    // comment is kept, and only up to their first child element. It points into translations but
    // is never held across a push_back there, since each push happens in Start after capture has
    // been reset.
    std::string* capture = nullptr;  // the text that character data goes to

    // Whether the element just opened, the last one in path, sits directly inside parent: a <text>
    // counts only as the child of a <translation>.
    bool Under(std::string_view parent) const {
        return path.size() >= 2 && path[path.size() - 2] == parent;
    }
    void Stop(std::string message) {
        result.error = std::move(message);
        result.errorLine = static_cast<int>(XML_GetCurrentLineNumber(parser));
        // A stop that cannot be resumed: XML_Parse then returns an error, and ParseKvtml keeps
        // this message rather than expat's.
        XML_StopParser(parser, XML_FALSE);
    }
};

const char* Attribute(const XML_Char** atts, const char* name) {
    // expat gives attributes as name, value pairs in one array that ends in null.
    for (int i = 0; atts[i] != nullptr; i += 2) {
        if (std::strcmp(atts[i], name) == 0) return atts[i + 1];
    }
    return nullptr;
}

void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& s = *static_cast<TState*>(data);
    s.path.emplace_back(name);
    s.capture = nullptr;
    const std::string_view n = name;
    if (s.path.size() == 1) {
        // Only the root is checked. A root other than kvtml, or a version that does not start with
        // '2', ends reading at once.
        if (n != "kvtml") return s.Stop("ce fichier XML n'est pas un fichier .kvtml");
        const char* version = Attribute(atts, "version");
        if (version == nullptr || version[0] != '2') {
            return s.Stop(std::string("fichier .kvtml de version ") +
                          (version ? version : "inconnue") + " : seule la version 2 est lue");
        }
    } else if (n == "identifier" && s.Under("identifiers")) {
        const char* id = Attribute(atts, "id");
        s.identifiers.emplace_back(id ? id : "");
    } else if (n == "title" && s.Under("information")) {
        s.capture = &s.result.title;
    } else if (n == "entry" && s.Under("entries")) {
        s.inEntry = true;
        s.entryLine = static_cast<int>(XML_GetCurrentLineNumber(s.parser));
        s.translations.clear();
    } else if (n == "translation" && s.inEntry && s.Under("entry")) {
        const char* id = Attribute(atts, "id");
        s.translations.push_back({id ? id : "", "", ""});
    } else if ((n == "text" || n == "comment") && s.inEntry && s.Under("translation") &&
               !s.translations.empty()) {
        s.capture = n == "text" ? &s.translations.back().text : &s.translations.back().comment;
    }
}

void XMLCALL End(void* data, const XML_Char* name) {
    auto& s = *static_cast<TState*>(data);
    s.capture = nullptr;
    if (std::string_view(name) == "entry" && s.inEntry && s.Under("entries")) {
        s.inEntry = false;
        // When the file names fewer than two identifiers, the ids "0" and "1" are looked for
        // instead.
        const std::string id0 = s.identifiers.size() > 0 ? s.identifiers[0] : "0";
        const std::string id1 = s.identifiers.size() > 1 ? s.identifiers[1] : "1";
        auto find = [&](const std::string& id) -> const TTranslation* {
            const auto it = std::find_if(s.translations.begin(), s.translations.end(),
                                         [&](const TTranslation& t) { return t.id == id; });
            return it == s.translations.end() ? nullptr : &*it;
        };
        // find takes the first translation with the given id. A missing one leaves its term empty:
        // an entry holding only ids "0" and "2" gets an empty term2.
        const TTranslation* t0 = find(id0);
        const TTranslation* t1 = find(id1);
        TKvtmlEntry e;
        e.line = s.entryLine;
        if (t0) e.term1 = t0->text;
        if (t1) e.term2 = t1->text;
        // The first translation's comment wins when it is not empty, otherwise the second's is
        // used: comments "" and "ex." give "ex.".
        e.comment = t0 && !t0->comment.empty() ? t0->comment : t1 ? t1->comment : "";
        s.result.entries.push_back(std::move(e));
    }
    // path shrinks on every end tag, matching the push in Start.
    s.path.pop_back();
}

void XMLCALL Characters(void* data, const XML_Char* text, int len) {
    auto& s = *static_cast<TState*>(data);
    // expat may split one text over several calls, so the pieces are appended, not assigned.
    if (s.capture) s.capture->append(text, static_cast<std::size_t>(len));
}

// Expat knows UTF-8, UTF-16, ISO-8859-1 and ASCII; files written on Windows
// may declare Windows-1252 as well.
int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    std::string n = name;
    // Encoding names are compared without regard to case, so "windows-1252" and "Cp1252" are both
    // accepted.
    for (char& c : n) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (n != "WINDOWS-1252" && n != "CP1252") return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        info->map[b] = static_cast<int>(cp1252::ByteToCodePoint(static_cast<unsigned char>(b)));
    }
    // A one-byte table needs no convert callback, so data, convert and release stay null.
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

}  // namespace

TKvtml ParseKvtml(std::string_view bytes) {
    // No encoding is given, so expat takes it from the document and asks UnknownEncoding about any
    // name it does not know.
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                   XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    TState state;
    state.parser = parser.get();
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), Start, End);
    XML_SetCharacterDataHandler(parser.get(), Characters);
    XML_SetUnknownEncodingHandler(parser.get(), UnknownEncoding, nullptr);
    // Chunks of 1 MiB keep each length within the int that XML_Parse takes.
    constexpr std::size_t kChunk = 1 << 20;
    std::size_t at = 0;
    // The do-while feeds even empty input once, as the final part, so expat reports its own error
    // for it.
    do {
        const std::size_t n = std::min(kChunk, bytes.size() - at);
        const bool last = at + n == bytes.size();
        if (XML_Parse(parser.get(), bytes.data() + at, static_cast<int>(n), last) ==
            XML_STATUS_ERROR) {
            // A message already set means Stop wrote the reason; expat's abort error must not
            // replace it.
            if (state.result.error.empty()) {
                state.result.error = std::string("XML mal formé, lecture arrêtée (") +
                                     XML_ErrorString(XML_GetErrorCode(parser.get())) + ")";
                state.result.errorLine = static_cast<int>(XML_GetCurrentLineNumber(parser.get()));
            }
            break;
        }
        at += n;
    } while (at < bytes.size());
    // Entries read before an error are kept in the result.
    return std::move(state.result);
}

}  // namespace exchange
