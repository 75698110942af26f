/*
 * Reads the "#key:value" lines that open Anki's plain-text export and turns Anki's field contents
 * into text. ReadAnkiHeader walks the lines with a TRecordReader, stopping at the first one
 * IsAnkiHeaderLine rejects. It keeps the separator, the HTML flag and the columns to skip, and
 * returns where the notes begin. AnkiFieldsToText is applied to each record afterwards, using the
 * html flag read from the header.
 */
#include "AnkiHeader.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "Ascii.h"
#include "Html.h"

namespace exchange {

namespace {

// Takes a separator's name in any case or a single character; 0 means no usable separator was
// named.
char AnkiSeparator(std::string_view value) {
    const std::string v = Lower(value);
    if (v == "tab") return '\t';
    if (v == "comma") return ',';
    if (v == "semicolon") return ';';
    if (v == "pipe") return '|';
    if (v == "space") return ' ';
    // A quote or a line end cannot separate fields.
    if (v.size() == 1 && v.find_first_of("\"\r\n") == std::string::npos) return v[0];
    return 0;
}

}  // namespace

// Anki's export opens with lines "#key:value"; the keys it writes.
bool IsAnkiHeaderLine(std::string_view line) {
    // Each key ends in ':', so a matched line always holds a colon.
    static constexpr std::string_view kKeys[] = {
        "#separator:",       "#html:",        "#tags:",
        "#columns:",         "#notetype:",    "#deck:",
        "#notetype column:", "#deck column:", "#tags column:",
        "#guid column:"};
    // Twenty characters are enough for the longest key, "#notetype column:", which has seventeen.
    const std::string lower = Lower(line.substr(0, 20));
    return std::any_of(std::begin(kKeys), std::end(kKeys),
                       [&](std::string_view k) { return lower.starts_with(k); });
}

TAnkiHeader ReadAnkiHeader(std::string_view text) {
    TAnkiHeader h;
    TRecordReader header(text, ',', 1);
    for (;;) {
        const std::string_view rest = header.Rest();
        // Stops at the first line that is not a known header line, so the notes start right after
        // it.
        if (rest.empty() || rest[0] != '#' ||
            !IsAnkiHeaderLine(rest.substr(0, rest.find_first_of("\r\n"))))
            break;
        const std::string_view l = header.SkipLine();
        const std::size_t colon = l.find(':');
        // The key lies between the '#' and the first colon, in lower case.
        const std::string key = Lower(l.substr(1, colon - 1));
        const std::string_view value = l.substr(colon + 1);
        if (key == "separator") {
            h.separator = AnkiSeparator(value);
        } else if (key == "html") {
            h.html = Lower(value) == "true";
        } else if (key.size() > 7 && key.substr(key.size() - 7) == " column") {
            const int col = std::atoi(std::string(value).c_str());
            if (col > 0) h.skipColumns.push_back(col - 1);
        }
    }
    h.line = header.Line();
    h.notes = header.Rest();
    return h;
}

// Anki keeps fields as HTML; a sound is "[sound:...]" with HTML on or off.
void AnkiFieldsToText(TRecord& rec, bool html, std::vector<bool>* media) {
    for (std::size_t c = 0; c < rec.fields.size(); ++c) {
        THtmlText t = html ? HtmlToText(rec.fields[c]) : WithoutSounds(rec.fields[c]);
        // A field is marked only when it held a sound or an image and no text. The vector grows on
        // the first mark, so it stays empty when no field is marked.
        if (media && t.media && t.text.empty()) {
            media->resize(rec.fields.size());
            (*media)[c] = true;
        }
        rec.fields[c] = std::move(t.text);
    }
}

}  // namespace exchange
