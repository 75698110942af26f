// Word lists in and out of other programs: delimited text (spreadsheets),
// Anki's plain-text notes, the KDE trainers' .kvtml; CSV and tab-separated
// export. Shared by the window and the command-line tool, so that both accept
// and refuse exactly the same lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FichierGest.h"

namespace exchange {

// The longest text an edit of the program accepts, so the longest a list is
// given by an import.
inline constexpr int kMaxTermLength = 253;
// The third column of the header line that the export writes.
inline constexpr std::string_view kCommentHeader = "Commentaire";

enum class TEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };
enum class TSourceFormat { Delimited, Anki, Kvtml };
enum class TExportFormat { Csv, Tsv };
enum class THeaderRule { Detect, Skip, Keep };

// One pair as it will be stored: Key = Term1.
struct TPair {
    int line = 0;
    std::string term1, term2, comment;
    bool operator==(const TPair&) const = default;
};

// A line that the list cannot take, with the line number a text editor shows
// and the reason in French.
struct TRefusedLine {
    int line = 0;
    std::string reason;
    bool operator==(const TRefusedLine&) const = default;
};

struct TImportOptions {
    // The two language labels: a first line holding them is a header.
    std::string label1 = "Français";
    std::string label2 = "Autre langue....";
    THeaderRule header = THeaderRule::Detect;
    // True for a first term that the list to receive the pairs already holds.
    std::function<bool(std::string_view)> inList;
};

struct TImport {
    TSourceFormat format = TSourceFormat::Delimited;
    TEncoding encoding = TEncoding::Utf8;
    char separator = 0;          // 0 for .kvtml
    bool headerFound = false;    // the first line looks like a header
    bool headerSkipped = false;  // ... and was not taken as a pair
    // Lines whose columns after the third held text, which a list has no room for.
    int linesWithExtraColumns = 0;
    // The title a .kvtml file gives its list, else empty.
    std::string title;
    std::vector<TPair> pairs;
    std::vector<TRefusedLine> refused;
};

// Reads a whole file's bytes as a word list and checks every pair against
// what a list can hold. Never throws for bad content: whatever cannot be
// used is in `refused`.
TImport ReadList(std::string_view bytes, const TImportOptions& options = {});

// The file's bytes; throws std::runtime_error with a French message.
std::string ReadFileBytes(const std::string& path);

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
// French; empty when it can: the checks of a new list's name
// (store/ListNames.h), and an empty name.
std::string NewListNameRefusal(std::string_view name);
// The description of a new list made from `fileName`.
std::string ImportedDescription(std::string_view fileName);

// Names shown to the user.
std::string EncodingName(TEncoding encoding);
std::string SeparatorName(char separator);
std::string FormatName(TSourceFormat format);

}  // namespace exchange
