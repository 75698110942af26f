// Word lists in and out of other programs: delimited text (spreadsheets),
// Anki's plain-text notes, the KDE trainers' .kvtml; CSV and tab-separated
// export. Shared by the window and the command-line tool, so that both accept
// and refuse exactly the same lines.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FichierGest.h"
#include "Folder.h"

namespace exchange {

using ::kMaxTermLength;
// The limit as the reports word it: "texte de plus de 253 caractères".
inline constexpr std::string_view kMaxTermLengthText = "253 caractères";
static_assert(
    [] {
        int n = 0;
        for (std::size_t i = 0; kMaxTermLengthText[i] >= '0' && kMaxTermLengthText[i] <= '9'; ++i)
            n = n * 10 + (kMaxTermLengthText[i] - '0');
        return n;
    }() == kMaxTermLength,
    "the reports say the limit the edits keep");
// The third column of the header line that the export writes.
inline constexpr std::string_view kCommentHeader = "Commentaire";

enum class TEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };
enum class TSourceFormat { Delimited, Anki, Kvtml };
enum class TExportFormat { Csv, Tsv };
enum class THeaderRule { Detect, Skip, Keep };

// Why a line was refused, or what was changed in a line that was imported;
// in the order the summaries list them.
enum class TReason {
    EmptyFirst,
    EmptySecond,
    TooLong,
    OutsideCharset,
    MediaOnly,
    InList,
    Duplicate,
    Unclosed,
    Unreadable,
    CommentLeftOut,
    BlankForBreak,
    Windows1252Line,
};

// One pair as it will be stored: Key = Term1.
struct TPair {
    int line = 0;
    std::string term1, term2, comment;
    bool operator==(const TPair&) const = default;
};

// A line that the list cannot take, or that was taken with a change, with the
// line number a text editor shows and the reason in French.
struct TLineNote {
    int line = 0;
    std::string reason;
    TReason kind = TReason::Unreadable;
    // The reason's text already names its kind.
    bool operator==(const TLineNote& o) const { return line == o.line && reason == o.reason; }
};
using TRefusedLine = TLineNote;

// The file's columns that give a pair, counted from 0; comment -1 for none.
struct TColumns {
    int first = 0, second = 1, comment = 2;
    bool operator==(const TColumns&) const = default;
};

struct TImportOptions {
    // The two language labels: a first line holding them is a header.
    std::string label1 = kDefaultLabel1;
    std::string label2 = kDefaultLabel2;
    THeaderRule header = THeaderRule::Detect;
    // Unset: the suggested columns (TImport::suggested).
    std::optional<TColumns> columns;
    // True for a first term that the list to receive the pairs already holds.
    std::function<bool(std::string_view)> inList;
};

// A first line of the file as its fields, before any check.
struct TRow {
    int line = 0;
    std::vector<std::string> fields;
};

struct TImport {
    TSourceFormat format = TSourceFormat::Delimited;
    TEncoding encoding = TEncoding::Utf8;
    char separator = 0;          // 0 for .kvtml
    bool headerFound = false;    // the first line looks like a header
    bool headerSkipped = false;  // ... and was not taken as a pair
    int headerLine = 0;          // the line that was or could be a header
    // Lines not in UTF-8 in a UTF-8 file, read as Windows-1252.
    int windows1252Lines = 0;
    // Lines whose columns after the last one read held text.
    int linesWithExtraColumns = 0;
    // The columns read, the ones suggested, and how many the first rows have;
    // the first rows themselves (delimited text and Anki's notes).
    TColumns columns, suggested;
    int columnCount = 0;
    std::vector<TRow> firstRows;
    // The title a .kvtml file gives its list, else empty.
    std::string title;
    std::vector<TPair> pairs;
    std::vector<TLineNote> refused;
    // Lines imported with a change: a comment left out, a line break made a
    // blank, a line read as Windows-1252.
    std::vector<TLineNote> reports;
};

// Reads a whole file's bytes as a word list and checks every pair against
// what a list can hold. Never throws for bad content: whatever cannot be
// used is in `refused`.
TImport ReadList(std::string_view bytes, const TImportOptions& options = {});

// The summary of `notes`: each kind that occurs, with its title and count.
struct TReasonCount {
    TReason kind;
    std::string title;
    int count = 0;
    bool operator==(const TReasonCount&) const = default;
};
std::vector<TReasonCount> CountByReason(const std::vector<TLineNote>& notes);

// The file's bytes; throws std::runtime_error with a French message that
// names the file as `shownAs` (default: `path`).
std::string ReadFileBytes(const std::string& path, std::string_view shownAs = {});

// Appends the pairs to `list` (Key = Term1) and returns how many.
int AddPairs(TInfos& list, const std::vector<TPair>& pairs);

// The list in the given format, a header line first: the two labels and
// "Commentaire". CSV: UTF-8 with BOM, ";", CRLF; tab-separated: UTF-8, LF.
std::string WriteList(TInfos& list, TExportFormat format, std::string_view label1,
                      std::string_view label2);
// Writes the list to `path` atomically (a failed write leaves the old file).
void ExportList(TInfos& list, const std::string& path, TExportFormat format,
                std::string_view label1, std::string_view label2);

// The format a file name asks for: ".csv" CSV, ".tsv" and ".txt" tab-separated.
bool ExportFormatOf(std::string_view fileName, TExportFormat& format);

// Why `name` cannot be the name of a new list made by an import, in
// French; empty when it can: a character the list of lists cannot hold
// (named), then the checks of a new list's name (store/ListNames.h), and an
// empty name.
std::string NewListNameRefusal(std::string_view name);
// The name a new list takes from a file's path: its name without the
// extension, less the brackets and characters a list's name cannot take
// ("Vokabeln (1).csv" gives "Vokabeln 1"). Characters outside Windows-1252
// stay, to be refused by name.
std::string DefaultListName(std::string_view path);
// The description of a new list made from `fileName`.
std::string ImportedDescription(std::string_view fileName);
// A description as the list of lists will hold it, and what was changed on
// the way, in French (empty when nothing was): "coupée à 253 caractères", or
// the first character replaced by "?".
std::string StoredDescription(std::string_view description);
std::string DescriptionChange(std::string_view description);

// Names shown to the user.
std::string EncodingName(TEncoding encoding);
std::string SeparatorName(char separator);
std::string FormatName(TSourceFormat format);

}  // namespace exchange
