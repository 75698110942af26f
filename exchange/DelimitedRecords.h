// Records of delimited text (RFC 4180), and the separator a file uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exchange {

struct TRecord {
    int line = 0;
    std::vector<std::string> fields;
    bool unterminated = false;  // a quote opened and never closed
};

// Reads records one at a time, counting lines as a text editor does: CRLF,
// LF and CR each end one, also inside a quoted field.
class TRecordReader {
public:
    TRecordReader(std::string_view text, char separator, int firstLine)
        : text_(text), sep_(separator), line_(firstLine) {}

    int Line() const { return line_; }
    bool AtEnd() const { return pos_ >= text_.size(); }

    bool Next(TRecord& rec);

    // Skips one physical line (a header line of Anki's).
    std::string_view SkipLine();

    std::string_view Rest() const { return text_.substr(pos_); }

private:
    void EndLine();
    bool ReadQuoted(std::string& field);

    std::string_view text_;
    char sep_;
    std::size_t pos_ = 0;
    int line_;
};

// The separator that most of the first lines hold outside quotes; on a tie
// the earlier of tab, ";" and ",".
char DetectSeparator(std::string_view text);

bool AllEmpty(const TRecord& rec);

}  // namespace exchange
