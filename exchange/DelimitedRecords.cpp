/*
 * Splits delimited text into records of fields using RFC 4180 quoting, and guesses the separator
 * from the first lines. TRecordReader walks one string_view with a position and a line counter.
 * Next reads fields up to a line end and hands quoted fields to ReadQuoted. EndLine consumes one
 * CRLF, LF or CR and advances the line; SkipLine uses it too, so both keep the same count. The
 * reader holds only a view, so the text must outlive it.
 */
#include "DelimitedRecords.h"

#include <algorithm>
#include <array>

namespace exchange {

namespace {

// Index order is the tie order in DetectSeparator: tab before ";", ";" before ",".
constexpr std::array<char, 3> kSeparators = {'\t', ';', ','};

}  // namespace

// rec.line is the line the record starts on; breaks inside a quoted field advance line_ in
// ReadQuoted, so the next record's number stays right. An empty line gives one empty field.
bool TRecordReader::Next(TRecord& rec) {
    if (AtEnd()) return false;
    rec.line = line_;
    rec.fields.clear();
    rec.unterminated = false;
    for (;;) {
        std::string field;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            ++pos_;
            if (!ReadQuoted(field)) {
                // An unclosed quote has consumed the rest of the text, so the record ends with
                // what was read.
                rec.unterminated = true;
                rec.fields.push_back(std::move(field));
                return true;
            }
        }
        // Unquoted text, or what follows a closing quote (kept, as
        // spreadsheets do).
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != sep_ && text_[pos_] != '\r' &&
               text_[pos_] != '\n') {
            ++pos_;
        }
        // After a closing quote, text up to the separator joins the field: "ab"cd gives abcd.
        field.append(text_.substr(start, pos_ - start));
        rec.fields.push_back(std::move(field));
        // A separator ending the text gives one more, empty field on the next turn: "a," gives a
        // and an empty field.
        if (pos_ < text_.size() && text_[pos_] == sep_) {
            ++pos_;
            continue;
        }
        EndLine();
        return true;
    }
}

std::string_view TRecordReader::SkipLine() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
    const std::string_view line = text_.substr(start, pos_ - start);
    EndLine();
    return line;
}

void TRecordReader::EndLine() {
    // At the end of the text no line is counted, so a last line without a break keeps its number.
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
}

bool TRecordReader::ReadQuoted(std::string& field) {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        // A doubled quote stands for one quote and leaves the field open.
        if (c == '"') {
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                field += '"';
                pos_ += 2;
                continue;
            }
            ++pos_;
            return true;
        }
        // A lone CR counts, and a CRLF counts once at its LF, the way EndLine counts them.
        if (c == '\n' || (c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n'))) {
            ++line_;
        }
        field += c;
        ++pos_;
    }
    return false;
}

// Counts, for each separator, the lines that hold it at least once, over at most 20 line ends. A
// quote flips the flag, so a doubled quote leaves it unchanged. For "a;b,c\nd;e", ";" is on 2
// lines and "," on 1, which gives ";". With none found, all counts are 0 and the result is tab.
char DetectSeparator(std::string_view text) {
    std::array<int, 3> lines{};
    std::array<bool, 3> onLine{};
    bool quoted = false;
    int seen = 0;
    auto endLine = [&] {
        for (std::size_t i = 0; i < 3; ++i) lines[i] += onLine[i] ? 1 : 0;
        onLine = {};
        ++seen;
    };
    for (std::size_t i = 0; i < text.size() && seen < 20; ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endLine();
        } else if (!quoted) {
            for (std::size_t k = 0; k < 3; ++k) onLine[k] = onLine[k] || c == kSeparators[k];
        }
    }
    endLine();
    std::size_t best = 0;
    for (std::size_t k = 1; k < 3; ++k) {
        // Strict ">" keeps the earlier separator on a tie.
        if (lines[k] > lines[best]) best = k;
    }
    return kSeparators[best];
}

// A record with no fields also counts as empty.
bool AllEmpty(const TRecord& rec) {
    return std::all_of(rec.fields.begin(), rec.fields.end(),
                       [](const std::string& f) { return f.empty(); });
}

}  // namespace exchange
