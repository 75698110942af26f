// Anki's "Notes in Plain Text": the "#key:value" lines it opens with, and
// the text of its fields.
#pragma once

#include <string_view>
#include <vector>

#include "DelimitedRecords.h"

namespace exchange {

bool IsAnkiHeaderLine(std::string_view line);

// What the header lines say, and where the notes begin.
struct TAnkiHeader {
    char separator = 0;            // 0 when none is named that can be used
    bool html = false;             // fields are HTML
    std::vector<int> skipColumns;  // 0-based columns that are not terms
    int line = 1;                  // the line the notes begin on
    std::string_view notes;        // the text after the header lines
};
TAnkiHeader ReadAnkiHeader(std::string_view text);

// Each field of `rec` as its text: HTML read when `html`, sounds left out.
// With `media`, marks the fields that held only an image or a sound.
void AnkiFieldsToText(TRecord& rec, bool html, std::vector<bool>* media);

}  // namespace exchange
