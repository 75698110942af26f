/*
 * Turns a file's bytes into checked word pairs, and supplies the helpers around that. ReadList
 * decodes the bytes and sends XML to the .kvtml reader. Other text is read as delimited text or
 * Anki's notes in three steps. ReadHeaderLines fixes the separator and where records start.
 * SampleRows looks at the first rows to suggest columns and spot a header. ReadRecords then offers
 * each record's chosen columns to a TChecker that fills the result. Lines read as Windows-1252
 * join the reports afterwards, ordered by line.
 */
#include "Exchange.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unordered_set>

#include "AnkiHeader.h"
#include "DelimitedRecords.h"
#include "HeaderWords.h"
#include "Kvtml.h"
#include "ListChecks.h"
#include "TextDecoding.h"

namespace exchange {
namespace {

// Leading blanks are skipped; text that is empty or only blanks is not XML.
bool LooksLikeXml(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    text.remove_prefix(first);
    return text.starts_with("<?xml") || text.starts_with("<kvtml") ||
           text.starts_with("<!DOCTYPE kvtml");
}

// ---- Columns ----

// Rows looked at to suggest the columns and shown as the file's first rows.
constexpr std::size_t kSampleRows = 50;
// Of the sampled rows, only this many are kept in TImport::firstRows.
constexpr std::size_t kShownRows = 8;

// Only spaces are trimmed, from both ends. "" and "  " are false, " 12 " is true, and "1.5" and
// "-3" are false.
bool IsWholeNumber(std::string_view s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return false;
    s = s.substr(a, s.find_last_not_of(' ') - a + 1);
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first two columns that are not Anki's own and the one after them, past
// a first column that holds only whole numbers (an id) or nothing.
TColumns SuggestColumns(const std::vector<TRow>& rows, std::size_t from, int columnCount,
                        const std::vector<int>& skip) {
    // Under a header, the column's title says whether it is an id: a list
    // exported with numbers as first terms comes back as it went.
    static const std::unordered_set<std::string_view> kIdTitles = {
        "",       "id",     "#",      "nr",    "no",      "n°",      "num",   "number", "numéro",
        "nummer", "número", "lesson", "leçon", "lektion", "lección", "index", "rang"};
    // Keeps every column below max(columnCount, 2) that is not skipped, and goes further until two
    // are found. For columnCount 4 and skip {0}, this gives 1, 2, 3. For columnCount 0, it gives
    // 0, 1.
    std::vector<int> candidates;
    for (int c = 0; c < std::max(columnCount, 2) || candidates.size() < 2; ++c) {
        if (std::find(skip.begin(), skip.end(), c) == skip.end()) candidates.push_back(c);
    }
    const int first = candidates.front();
    const auto k = static_cast<std::size_t>(first);
    // With no header row (from 0), the title check is passed. The title check is also passed when
    // the header row is too short to reach the column.
    const bool idTitle = from == 0 || k >= rows.front().fields.size() ||
                         kIdTitles.count(LowerLatin(rows.front().fields[k])) > 0;
    // Needs at least three columns from `first` on, so that two terms remain once the id is
    // dropped. Every data row must hold nothing or a whole number there. For rows like
    // "1;chien;dog" with 3 columns, this gives first 1, second 2 and comment -1.
    const bool idColumn = idTitle && from < rows.size() && columnCount - first >= 3 &&
                          std::all_of(rows.begin() + static_cast<std::ptrdiff_t>(from), rows.end(),
                                      [&](const TRow& row) {
                                          return k >= row.fields.size() || row.fields[k].empty() ||
                                                 IsWholeNumber(row.fields[k]);
                                      });
    if (idColumn) candidates.erase(candidates.begin());
    // The comment is the third remaining candidate, or -1 when only two remain.
    return {candidates[0], candidates[1], candidates.size() > 2 ? candidates[2] : -1};
}

// Moves the text out of the record, so a column can be taken only once. A column of -1 or beyond
// the record gives an empty string.
std::string FieldAt(std::vector<std::string>& fields, int column) {
    return column >= 0 && static_cast<std::size_t>(column) < fields.size()
               ? std::move(fields[static_cast<std::size_t>(column)])
               : std::string();
}

// ---- Delimited text and Anki's notes ----

// Where the records begin, and how Anki's header lines, if any, say to read
// them.
struct TRecordsAt {
    // The text where records begin, after any Anki header lines.
    std::string_view text;
    // Line number of the first line of `text`, so records report editor line numbers.
    int line = 1;
    bool anki = false;
    bool html = false;             // Anki's fields are HTML
    std::vector<int> skipColumns;  // 0-based columns that are not terms
};

// Reads Anki's header lines; the separator is the one they name, or else the
// one the first lines show.
TRecordsAt ReadHeaderLines(std::string_view text, TImport& r) {
    // For Anki, the header gives the separator, HTML flag, skipped columns, start line and notes
    // text.
    TRecordsAt at;
    at.text = text;
    at.anki = r.format == TSourceFormat::Anki;
    if (at.anki) {
        TAnkiHeader header = ReadAnkiHeader(text);
        r.separator = header.separator;
        at.html = header.html;
        at.skipColumns = std::move(header.skipColumns);
        at.line = header.line;
        at.text = header.notes;
    }
    // A separator still 0 after the header step is guessed from the records' text.
    if (r.separator == 0) r.separator = DetectSeparator(at.text);
    return at;
}

// Only Anki fields are converted; plain delimited fields stay as read. `media` is null while
// sampling.
void FieldsToText(const TRecordsAt& at, TRecord& rec, std::vector<bool>* media) {
    if (at.anki) AnkiFieldsToText(rec, at.html, media);
}

// Skip always drops the first row, and Keep never does. Detect drops it only when IsHeader judged
// it a header.
bool SkipsFirstRow(const TImport& r, const TImportOptions& o) {
    return o.header == THeaderRule::Skip || (o.header == THeaderRule::Detect && r.headerFound);
}

// The first rows: what the columns hold, to suggest which ones to read, and
// whether the first is a header.
void SampleRows(const TRecordsAt& at, TImport& r, const TImportOptions& o) {
    // A reader of its own, so ReadRecords later starts again from the first record.
    TRecordReader sample(at.text, r.separator, at.line);
    TRecord rec;
    std::vector<TRow> rows;
    while (rows.size() < kSampleRows && sample.Next(rec)) {
        // An unclosed quote swallows the rest of the file, so sampling stops there.
        if (rec.unterminated) break;
        // Blank records are not counted among the sample rows.
        if (AllEmpty(rec)) continue;
        FieldsToText(at, rec, nullptr);
        // columnCount is the widest sampled row.
        r.columnCount = std::max(r.columnCount, static_cast<int>(rec.fields.size()));
        rows.push_back({rec.line, rec.fields});
    }
    std::size_t from = 0;
    // Anki notes are never tested for a header row. headerLine is the first non-blank record's
    // line.
    if (!rows.empty() && !at.anki) {
        r.headerLine = rows.front().line;
        r.headerFound = IsHeader(rows.front().fields, o);
        // Keeps the header row out of the id-column test.
        from = SkipsFirstRow(r, o) ? 1 : 0;
    }
    r.suggested = SuggestColumns(rows, from, r.columnCount, at.skipColumns);
    rows.resize(std::min(rows.size(), kShownRows));
    r.firstRows = std::move(rows);
}

// Offers every record's pair, in the columns chosen, to the checks.
void ReadRecords(const TRecordsAt& at, TImport& r, const TImportOptions& o) {
    // Every record but the last ends a line: CRLF, LF or CR.
    const std::string_view text = at.text;
    // Counts line ends the way the reader does: LF, a lone CR (also at the very end), and CRLF
    // once. "a\r\nb\rc" gives 2, so the checker receives 3.
    std::size_t lineEnds = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        lineEnds +=
            text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    }
    TChecker checker(r, o, lineEnds + 1);
    // The highest chosen column; a comment of -1 does not lower it below the terms.
    const int lastColumn = std::max({r.columns.first, r.columns.second, r.columns.comment});
    const std::vector<int>& skipColumns = at.skipColumns;

    TRecordReader reader(text, r.separator, at.line);
    TRecord rec;
    bool first = true;
    std::vector<bool> media;
    while (reader.Next(rec)) {
        // The unclosed record is refused and nothing after it is read.
        if (rec.unterminated) {
            checker.Refuse(rec.line,
                           "guillemet ouvert et jamais fermé : le reste du fichier est ignoré",
                           TReason::Unclosed);
            break;
        }
        // Blank records are skipped before the header decision. The first non-blank record is then
        // the one SampleRows judged.
        if (AllEmpty(rec)) continue;
        if (first && !at.anki) {
            first = false;
            if (SkipsFirstRow(r, o)) {
                r.headerSkipped = true;
                continue;
            }
        }
        // Also clears the flag for Anki notes, which never skip a first row.
        first = false;
        media.clear();
        FieldsToText(at, rec, &media);
        // Counts a record once if any column past the chosen ones, and not skipped by Anki's
        // header, holds text.
        for (std::size_t c = static_cast<std::size_t>(lastColumn) + 1; c < rec.fields.size(); ++c) {
            if (!rec.fields[c].empty() && std::find(skipColumns.begin(), skipColumns.end(),
                                                    static_cast<int>(c)) == skipColumns.end()) {
                ++r.linesWithExtraColumns;
                break;
            }
        }
        TFields f;
        const int cols[3] = {r.columns.first, r.columns.second, r.columns.comment};
        for (int k = 0; k < 3; ++k) {
            // A column of -1, or one past the media flags, has no media.
            f.media[static_cast<std::size_t>(k)] =
                cols[k] >= 0 && static_cast<std::size_t>(cols[k]) < media.size() &&
                media[static_cast<std::size_t>(cols[k])];
            // The same column chosen twice gives its text twice.
            const int earlier = k > 0 && cols[k] == cols[0]   ? 0
                                : k > 1 && cols[k] == cols[1] ? 1
                                                              : -1;
            // FieldAt has already moved a repeated column's text out, so it is copied from the
            // earlier slot. For columns {0, 0, -1}, the second term copies the first.
            f.text[static_cast<std::size_t>(k)] = earlier >= 0
                                                      ? f.text[static_cast<std::size_t>(earlier)]
                                                      : FieldAt(rec.fields, cols[k]);
        }
        checker.Offer(rec.line, std::move(f));
    }
}

void ReadDelimited(std::string_view text, TImport& r, const TImportOptions& o) {
    // Order matters: the header step sets the separator that sampling and reading use. The
    // sample's suggestion is the default for columns the options leave unset.
    const TRecordsAt at = ReadHeaderLines(text, r);
    SampleRows(at, r, o);
    r.columns = o.columns.value_or(r.suggested);
    ReadRecords(at, r, o);
}

void ReadKvtml(std::string_view bytes, TImport& r, const TImportOptions& o) {
    // The parser receives the raw bytes, not the decoded text.
    const TKvtml doc = ParseKvtml(bytes);
    TChecker checker(r, o, doc.entries.size());
    r.title = doc.title;
    for (const auto& e : doc.entries) {
        checker.Offer(e.line, TFields{{e.term1, e.term2, e.comment}, {}});
    }
    // A parse error is refused after the entries read before it, at the line the parser gives.
    if (!doc.error.empty()) checker.Refuse(doc.errorLine, doc.error, TReason::Unreadable);
}

}  // namespace

TImport ReadList(std::string_view bytes, const TImportOptions& options) {
    TImport r;
    std::vector<int> windowsLines;
    // Sets r.encoding and collects the lines read as Windows-1252.
    const std::string text = DecodeText(bytes, r.encoding, windowsLines);
    if (LooksLikeXml(text)) {
        r.format = TSourceFormat::Kvtml;
        ReadKvtml(bytes, r, options);
        return r;
    }
    // The first line runs up to the first CR or LF, or is the whole text.
    const std::string_view firstLine = std::string_view(text).substr(0, text.find_first_of("\r\n"));
    // Anki's format needs a first line starting with "#" that IsAnkiHeaderLine accepts.
    r.format = !firstLine.empty() && firstLine[0] == '#' && IsAnkiHeaderLine(firstLine)
                   ? TSourceFormat::Anki
                   : TSourceFormat::Delimited;
    ReadDelimited(text, r, options);
    r.windows1252Lines = static_cast<int>(windowsLines.size());
    if (!windowsLines.empty()) {
        for (const int line : windowsLines)
            r.reports.push_back({line, "ligne lue en Windows-1252 : elle n'est pas en UTF-8",
                                 TReason::Windows1252Line});
        // stable_sort orders the reports by line. On the same line, a checker's note stays before
        // the Windows-1252 note.
        std::stable_sort(r.reports.begin(), r.reports.end(),
                         [](const TLineNote& a, const TLineNote& b) { return a.line < b.line; });
    }
    return r;
}

namespace {

// A switch with no default, so that the compiler names a reason left without
// a title.
std::string ReasonTitle(TReason kind) {
    switch (kind) {
        case TReason::EmptyFirst:
            return "premier mot vide";
        case TReason::EmptySecond:
            return "deuxième mot vide";
        case TReason::TooLong:
            // Uses the same wording that the static_assert ties to kMaxTermLength.
            return "texte de plus de " + std::string(kMaxTermLengthText);
        case TReason::OutsideCharset:
            return "caractère hors de Windows-1252";
        case TReason::MediaOnly:
            return "image ou son seul";
        case TReason::InList:
            return "premier mot déjà dans la liste";
        case TReason::Duplicate:
            return "premier mot en double dans le fichier";
        case TReason::Unclosed:
            return "guillemet jamais fermé";
        case TReason::Unreadable:
            return "fichier illisible";
        case TReason::CommentLeftOut:
            return "commentaire non importé";
        case TReason::BlankForBreak:
            return "saut de ligne ou tabulation remplacé par un blanc";
        case TReason::Windows1252Line:
            return "ligne lue en Windows-1252";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

}  // namespace

// `out` stays sorted by kind. lower_bound finds the slot, and a new kind is inserted there with
// count 1. Kinds Duplicate, EmptyFirst, Duplicate give [EmptyFirst 1, Duplicate 2].
std::vector<TReasonCount> CountByReason(const std::vector<TLineNote>& notes) {
    // In the reasons' order; a handful of kinds at most.
    std::vector<TReasonCount> out;
    for (const auto& n : notes) {
        const auto at =
            std::lower_bound(out.begin(), out.end(), n.kind,
                             [](const TReasonCount& c, TReason kind) { return c.kind < kind; });
        if (at != out.end() && at->kind == n.kind) {
            ++at->count;
        } else {
            out.insert(at, {n.kind, ReasonTitle(n.kind), 1});
        }
    }
    return out;
}

std::string ReadFileBytes(const std::string& path, std::string_view shownAs) {
    // Messages name the file as `shownAs`, or as the path when that is empty.
    const std::string shown(shownAs.empty() ? std::string_view(path) : shownAs);
    // A folder opens as a stream on some systems, and reports a size that is no size.
    std::error_code ec;
    // A UTF-8 name, as every name here; std::filesystem would read a plain
    // string in the ANSI code page on Windows.
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    // An error from is_directory is left in `ec` and counts as "not a folder"; opening then
    // decides.
    if (std::filesystem::is_directory(file, ec)) {
        throw std::runtime_error("Impossible de lire le fichier " + shown + " : c'est un dossier");
    }
    // Opening at the end lets tellg give the size.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("Impossible de lire le fichier " + shown);
    const std::streamoff size = in.tellg();
    std::string bytes;
    // A positive size is read in one call, after going back to the start.
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(bytes.data(), size);
    } else {
        // Not a regular file (a pipe, say): its size is known only at its end.
        in.clear();
        in.seekg(0);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A short read of a sized file is an error. An empty file gives an empty string.
    if (in.bad() || (size > 0 && in.gcount() != size)) {
        throw std::runtime_error("Impossible de lire le fichier " + shown);
    }
    return bytes;
}

int AddPairs(TInfos& list, const std::vector<TPair>& pairs) {
    // Term1 is passed twice, as key and as first term, with an empty last argument.
    for (const auto& p : pairs) list.Add(p.term1, p.term1, p.term2, p.comment, "");
    // Returns the count of pairs given, whatever Add does with them.
    return static_cast<int>(pairs.size());
}

std::string EncodingName(TEncoding encoding) {
    switch (encoding) {
        case TEncoding::Utf8:
            return "UTF-8";
        case TEncoding::Utf8Bom:
            return "UTF-8 (avec BOM)";
        case TEncoding::Utf16LE:
            return "UTF-16 LE";
        case TEncoding::Utf16BE:
            return "UTF-16 BE";
        case TEncoding::Windows1252:
            return "Windows-1252";
    }
    return {};
}

// A separator of 0 (a .kvtml file) shows as "aucun". Any other unnamed character is shown between
// French guillemets.
std::string SeparatorName(char separator) {
    switch (separator) {
        case '\t':
            return "tabulation";
        case ';':
            return "point-virgule";
        case ',':
            return "virgule";
        case '|':
            return "barre verticale";
        case ' ':
            return "espace";
        case 0:
            return "aucun";
        default:
            return std::string("« ") + separator + " »";
    }
}

std::string FormatName(TSourceFormat format) {
    switch (format) {
        case TSourceFormat::Delimited:
            return "texte délimité";
        case TSourceFormat::Anki:
            return "notes Anki en texte";
        case TSourceFormat::Kvtml:
            return "KDE .kvtml";
    }
    return {};
}

}  // namespace exchange
