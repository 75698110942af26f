#include "Exchange.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "Cp1252.h"
#include "Kvtml.h"
#include "ListNames.h"
#include "SysFile.h"
#include "Utf.h"

namespace exchange {
namespace {

constexpr std::array<char, 3> kSeparators = {'\t', ';', ','};

// ---- Records of delimited text (RFC 4180) ----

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

    bool Next(TRecord& rec) {
        if (AtEnd()) return false;
        rec.line = line_;
        rec.fields.clear();
        rec.unterminated = false;
        for (;;) {
            std::string field;
            if (pos_ < text_.size() && text_[pos_] == '"') {
                ++pos_;
                if (!ReadQuoted(field)) {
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
            field.append(text_.substr(start, pos_ - start));
            rec.fields.push_back(std::move(field));
            if (pos_ < text_.size() && text_[pos_] == sep_) {
                ++pos_;
                continue;
            }
            EndLine();
            return true;
        }
    }

    // Skips one physical line (a header line of Anki's).
    std::string_view SkipLine() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
        const std::string_view line = text_.substr(start, pos_ - start);
        EndLine();
        return line;
    }

    std::string_view Rest() const { return text_.substr(pos_); }

private:
    void EndLine() {
        if (pos_ >= text_.size()) return;
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    bool ReadQuoted(std::string& field) {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    field += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return true;
            }
            if (c == '\n' || (c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n'))) {
                ++line_;
            }
            field += c;
            ++pos_;
        }
        return false;
    }

    std::string_view text_;
    char sep_;
    std::size_t pos_ = 0;
    int line_;
};

// The separator that most of the first lines hold outside quotes; on a tie
// the earlier of tab, ";" and ",".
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
        if (lines[k] > lines[best]) best = k;
    }
    return kSeparators[best];
}

bool AllEmpty(const TRecord& rec) {
    return std::all_of(rec.fields.begin(), rec.fields.end(),
                       [](const std::string& f) { return f.empty(); });
}

// ---- Anki's "Notes in Plain Text" ----

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Anki's export opens with lines "#key:value"; the keys it writes.
bool IsAnkiHeaderLine(std::string_view line) {
    static constexpr std::string_view kKeys[] = {
        "#separator:",       "#html:",        "#tags:",
        "#columns:",         "#notetype:",    "#deck:",
        "#notetype column:", "#deck column:", "#tags column:",
        "#guid column:"};
    const std::string lower = Lower(line.substr(0, 20));
    return std::any_of(std::begin(kKeys), std::end(kKeys),
                       [&](std::string_view k) { return StartsWith(lower, k); });
}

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

void AppendCodePoint(std::string& out, char32_t cp) { utf::Append(out, cp); }

// Anki keeps fields as HTML: tags go (a line break becomes a blank) and
// entities are decoded.
std::string HtmlToText(std::string_view html) {
    static const std::unordered_map<std::string_view, char32_t> kEntities = {
        {"amp", U'&'},     {"lt", U'<'},      {"gt", U'>'},      {"quot", U'"'},
        {"apos", U'\''},   {"nbsp", 0xA0},    {"eacute", 0xE9},  {"egrave", 0xE8},
        {"ecirc", 0xEA},   {"agrave", 0xE0},  {"acirc", 0xE2},   {"ccedil", 0xE7},
        {"ocirc", 0xF4},   {"ucirc", 0xFB},   {"ugrave", 0xF9},  {"icirc", 0xEE},
        {"iuml", 0xEF},    {"euml", 0xEB},    {"uuml", 0xFC},    {"ouml", 0xF6},
        {"auml", 0xE4},    {"szlig", 0xDF},   {"ntilde", 0xF1},  {"oelig", 0x153},
        {"laquo", 0xAB},   {"raquo", 0xBB},   {"euro", 0x20AC},  {"hellip", 0x2026},
        {"rsquo", 0x2019}, {"lsquo", 0x2018}, {"ndash", 0x2013}, {"mdash", 0x2014}};
    std::string out;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const std::size_t close = html.find('>', i);
            if (close == std::string_view::npos) {
                out.append(html.substr(i));
                break;
            }
            std::string tag = Lower(html.substr(i + 1, close - i - 1));
            tag.erase(std::remove(tag.begin(), tag.end(), ' '), tag.end());
            if (tag == "br" || tag == "br/") out += ' ';
            i = close + 1;
        } else if (c == '&') {
            const std::size_t semi = html.find(';', i);
            if (semi != std::string_view::npos && semi - i <= 10) {
                const std::string_view name = html.substr(i + 1, semi - i - 1);
                char32_t cp = 0;
                if (name.size() > 1 && name[0] == '#') {
                    const bool hex = name[1] == 'x' || name[1] == 'X';
                    const std::string digits(name.substr(hex ? 2 : 1));
                    if (!digits.empty() &&
                        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") ==
                            std::string::npos) {
                        const unsigned long v = std::stoul(digits, nullptr, hex ? 16 : 10);
                        cp = v > 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)
                                 ? static_cast<char32_t>(v)
                                 : 0xFFFD;
                    }
                } else if (const auto it = kEntities.find(name); it != kEntities.end()) {
                    cp = it->second;
                }
                if (cp != 0) {
                    AppendCodePoint(out, cp);
                    i = semi + 1;
                    continue;
                }
            }
            out += c;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---- What a list can hold ----

const char* const kFieldNames[3] = {"premier mot", "deuxième mot", "commentaire"};

std::string CodePointText(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    return buf;
}

// Why a field cannot go into a list as it is, or empty.
std::string FieldFault(int field, std::string_view text) {
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // ASCII, most of most lists, needs no decoding.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i, ++chars;
            continue;
        }
        const char32_t cp = utf::Decode(text, i);
        if (cp == utf::kInvalid || cp1252::CodePointToByte(cp) < 0) {
            std::string shown;
            if (cp != utf::kInvalid && cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) {
                shown = " « ";
                AppendCodePoint(shown, cp);
                shown += " »";
            }
            return std::string(kFieldNames[field]) + " : caractère " +
                   CodePointText(cp == utf::kInvalid ? 0xFFFD : cp) + shown +
                   " hors de Windows-1252, il serait enregistré comme « ? »";
        }
        ++chars;
    }
    if (chars > static_cast<std::size_t>(kMaxTermLength)) {
        return std::string(kFieldNames[field]) + " de plus de 253 caractères (" +
               std::to_string(chars) + ")";
    }
    return {};
}

class TChecker {
public:
    // At most `records` pairs will be offered.
    TChecker(TImport& result, const TImportOptions& options, std::size_t records)
        : r_(result), o_(options), slots_(std::bit_ceil(2 * records + 2)) {
        r_.pairs.reserve(records);
    }

    void Offer(int line, std::string term1, std::string term2, std::string comment) {
        if (term1.empty()) return Refuse(line, "premier mot vide");
        if (term2.empty()) return Refuse(line, "deuxième mot vide");
        const std::string* fields[3] = {&term1, &term2, &comment};
        for (int f = 0; f < 3; ++f) {
            std::string fault = FieldFault(f, *fields[f]);
            if (!fault.empty()) return Refuse(line, std::move(fault));
        }
        if (o_.inList && o_.inList(term1)) {
            return Refuse(line, term1 + " : existe déjà dans la liste");
        }
        // Open addressing over the pairs' own first terms: no allocation per pair.
        std::size_t slot = std::hash<std::string_view>()(term1) & (slots_.size() - 1);
        for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
            const TPair& earlier = r_.pairs[slots_[slot] - 1];
            if (earlier.term1 == term1) {
                return Refuse(line, term1 + " : déjà à la ligne " + std::to_string(earlier.line));
            }
        }
        r_.pairs.push_back({line, std::move(term1), std::move(term2), std::move(comment)});
        slots_[slot] = static_cast<std::uint32_t>(r_.pairs.size());
    }

    void Refuse(int line, std::string reason) { r_.refused.push_back({line, std::move(reason)}); }

private:
    TImport& r_;
    const TImportOptions& o_;
    // The first terms accepted so far: 1 + the index of their pair, 0 for a free slot.
    std::vector<std::uint32_t> slots_;
};

// ---- Encodings ----

// The text as UTF-8, with the encoding it was found in.
std::string DecodeText(std::string_view bytes, TEncoding& encoding) {
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        // A BOM before bytes that are not UTF-8 is a mislabelled file; its
        // bad bytes then show up as refused characters.
        encoding = TEncoding::Utf8Bom;
        return std::string(bytes);
    }
    if (StartsWith(bytes, "\xFF\xFE")) {
        encoding = TEncoding::Utf16LE;
        return utf::FromUtf16(bytes.substr(2), true);
    }
    if (StartsWith(bytes, "\xFE\xFF")) {
        encoding = TEncoding::Utf16BE;
        return utf::FromUtf16(bytes.substr(2), false);
    }
    if (utf::IsValidUtf8(bytes)) {
        encoding = TEncoding::Utf8;
        return std::string(bytes);
    }
    encoding = TEncoding::Windows1252;
    // Sized exactly from the table before decoding: a spreadsheet of some
    // megabytes would otherwise take three times its size in memory first.
    std::size_t size = 0;
    for (const char b : bytes) size += cp1252::kUtf8Forms[static_cast<unsigned char>(b)][0];
    std::string text(size, '\0');
    char* out = text.data();
    for (const char b : bytes) {
        const auto& form = cp1252::kUtf8Forms[static_cast<unsigned char>(b)];
        for (int k = 0; k < form[0]; ++k)
            *out++ = static_cast<char>(form[static_cast<std::size_t>(k) + 1]);
    }
    return text;
}

bool LooksLikeXml(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return false;
    text.remove_prefix(first);
    return StartsWith(text, "<?xml") || StartsWith(text, "<kvtml") ||
           StartsWith(text, "<!DOCTYPE kvtml");
}

bool IsHeader(const TRecord& rec, const TImportOptions& o) {
    const auto& f = rec.fields;
    if (f.size() >= 2 && f[0] == o.label1 && f[1] == o.label2) return true;
    return f.size() >= 3 && f[2] == kCommentHeader;
}

void ReadDelimited(std::string_view text, TImport& r, const TImportOptions& o) {
    // Every record but the last ends a line: CRLF, LF or CR.
    std::size_t lineEnds = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        lineEnds +=
            text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    }
    TChecker checker(r, o, lineEnds + 1);
    int line = 1;
    std::vector<int> skipColumns;  // 0-based columns that are not terms
    bool html = false;
    if (r.format == TSourceFormat::Anki) {
        TRecordReader header(text, ',', 1);
        for (;;) {
            const std::string_view rest = header.Rest();
            if (rest.empty() || rest[0] != '#' ||
                !IsAnkiHeaderLine(rest.substr(0, rest.find_first_of("\r\n"))))
                break;
            const std::string_view l = header.SkipLine();
            const std::size_t colon = l.find(':');
            const std::string key = Lower(l.substr(1, colon - 1));
            const std::string_view value = l.substr(colon + 1);
            if (key == "separator") {
                r.separator = AnkiSeparator(value);
            } else if (key == "html") {
                html = Lower(value) == "true";
            } else if (key.size() > 7 && key.substr(key.size() - 7) == " column") {
                const int col = std::atoi(std::string(value).c_str());
                if (col > 0) skipColumns.push_back(col - 1);
            }
        }
        line = header.Line();
        text = header.Rest();
    }
    if (r.separator == 0) r.separator = DetectSeparator(text);

    TRecordReader reader(text, r.separator, line);
    TRecord rec;
    bool first = true;
    while (reader.Next(rec)) {
        if (rec.unterminated) {
            checker.Refuse(rec.line,
                           "guillemet ouvert et jamais fermé : le reste du fichier est ignoré");
            break;
        }
        if (AllEmpty(rec)) continue;
        if (first && r.format == TSourceFormat::Delimited) {
            first = false;
            r.headerFound = IsHeader(rec, o);
            const bool skip =
                o.header == THeaderRule::Skip || (o.header == THeaderRule::Detect && r.headerFound);
            if (skip) {
                r.headerSkipped = true;
                continue;
            }
        }
        first = false;
        std::vector<std::string>& terms = rec.fields;
        if (!skipColumns.empty() || html) {
            std::vector<std::string> kept;
            for (std::size_t c = 0; c < rec.fields.size(); ++c) {
                if (std::find(skipColumns.begin(), skipColumns.end(), static_cast<int>(c)) ==
                    skipColumns.end()) {
                    kept.push_back(html ? HtmlToText(rec.fields[c]) : std::move(rec.fields[c]));
                }
            }
            terms = std::move(kept);
        }
        if (std::any_of(terms.begin() + std::min<std::size_t>(terms.size(), 3), terms.end(),
                        [](const std::string& t) { return !t.empty(); })) {
            ++r.linesWithExtraColumns;
        }
        terms.resize(std::max<std::size_t>(terms.size(), 3));
        checker.Offer(rec.line, std::move(terms[0]), std::move(terms[1]), std::move(terms[2]));
    }
}

void ReadKvtml(std::string_view bytes, TImport& r, const TImportOptions& o) {
    const TKvtml doc = ParseKvtml(bytes);
    TChecker checker(r, o, doc.entries.size());
    r.title = doc.title;
    for (const auto& e : doc.entries) {
        checker.Offer(e.line, e.term1, e.term2, e.comment);
    }
    if (!doc.error.empty()) checker.Refuse(doc.errorLine, doc.error);
}

// ---- Export ----

// The export's text goes out in blocks of 1 MiB written through a pointer:
// the same memory, warm in the cache, serves a list of any size, and
// appending character by character to a string would cost more than the
// write itself.
class TOutput {
public:
    using TSink = std::function<void(std::string_view)>;
    // A short list needs no more than its own size.
    TOutput(std::size_t expected, TSink sink)
        : data_(new char[std::min(expected, kBlock)]),
          capacity_(std::min(expected, kBlock)),
          sink_(std::move(sink)) {}

    // Room for `n` more bytes; returns where they go.
    char* Reserve(std::size_t n) {
        if (size_ + n > capacity_) Flush();
        if (n > capacity_) {
            // Only a label longer than any list text can hold comes here.
            data_.reset(new char[n]);
            capacity_ = n;
        }
        return data_.get() + size_;
    }
    void Commit(char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void Flush() {
        if (size_ > 0) sink_({data_.get(), size_});
        size_ = 0;
    }

    static constexpr std::size_t kBlock = 1 << 20;

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_;
    TSink sink_;
    std::size_t size_ = 0;
};

constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    for (const unsigned char c : std::string_view("\"\r\n\t;,")) t[c] = true;
    return t;
}();

// Quoted when the field holds a quote, a line break or any separator the
// reader might take for its own, starts with "#" (Anki's header lines), or
// has a blank at either end, which some programs trim from bare fields.
// Writes at most 2 x size + 2 bytes.
char* PutField(char* out, std::string_view f) {
    bool quote = !f.empty() && (f.front() == '#' || f.front() == ' ' || f.back() == ' ');
    for (std::size_t i = 0; i < f.size() && !quote; ++i)
        quote = kSpecial[static_cast<unsigned char>(f[i])];
    if (!quote) {
        std::memcpy(out, f.data(), f.size());
        return out + f.size();
    }
    *out++ = '"';
    for (const char c : f) {
        if (c == '"') *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

void AppendRow(TOutput& out, std::string_view a, std::string_view b, std::string_view c, char sep,
               std::string_view eol) {
    char* p = out.Reserve(2 * (a.size() + b.size() + c.size()) + 8 + eol.size());
    p = PutField(p, a);
    *p++ = sep;
    p = PutField(p, b);
    *p++ = sep;
    p = PutField(p, c);
    std::memcpy(p, eol.data(), eol.size());
    out.Commit(p + eol.size());
}

}  // namespace

TImport ReadList(std::string_view bytes, const TImportOptions& options) {
    TImport r;
    const std::string text = DecodeText(bytes, r.encoding);
    if (LooksLikeXml(text)) {
        r.format = TSourceFormat::Kvtml;
        ReadKvtml(bytes, r, options);
        return r;
    }
    const std::string_view firstLine = std::string_view(text).substr(0, text.find_first_of("\r\n"));
    r.format = !firstLine.empty() && firstLine[0] == '#' && IsAnkiHeaderLine(firstLine)
                   ? TSourceFormat::Anki
                   : TSourceFormat::Delimited;
    ReadDelimited(text, r, options);
    return r;
}

std::string ReadFileBytes(const std::string& path) {
    // A UTF-8 name, as every name here; std::filesystem would read a plain
    // string in the ANSI code page on Windows.
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())),
                     std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("Impossible de lire le fichier " + path);
    const std::streamoff size = in.tellg();
    std::string bytes;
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
    if (in.bad() || (size > 0 && in.gcount() != size)) {
        throw std::runtime_error("Impossible de lire le fichier " + path);
    }
    return bytes;
}

int AddPairs(TInfos& list, const std::vector<TPair>& pairs) {
    for (const auto& p : pairs) list.Add(p.term1, p.term1, p.term2, p.comment, "");
    return static_cast<int>(pairs.size());
}

namespace {

void Build(TInfos& list, TExportFormat format, std::string_view label1, std::string_view label2,
           TOutput::TSink sink) {
    const bool csv = format == TExportFormat::Csv;
    const char sep = csv ? ';' : '\t';
    const std::string_view eol = csv ? "\r\n" : "\n";
    TOutput out(static_cast<std::size_t>(list.Count()) * 48 + 4096, std::move(sink));
    if (csv) {
        constexpr std::string_view kBom = "\xEF\xBB\xBF";
        out.Commit(std::copy(kBom.begin(), kBom.end(), out.Reserve(kBom.size())));
    }
    AppendRow(out, label1, label2, kCommentHeader, sep, eol);
    // The walk moves the list's cursor; it is put back where it was.
    const int position = list.Position();
    list.Rewind();
    while (list.Next()) {
        const TInfoPtr rec = list.Current();
        AppendRow(out, rec->Term1(), rec->Term2(), rec->Comment(), sep, eol);
    }
    list.Rewind();
    for (int i = 0; i < position; ++i) list.Next();
    out.Flush();
}

}  // namespace

std::string WriteList(TInfos& list, TExportFormat format, std::string_view label1,
                      std::string_view label2) {
    std::string text;
    text.reserve(static_cast<std::size_t>(list.Count()) * 48 + 256);
    Build(list, format, label1, label2, [&text](std::string_view block) { text.append(block); });
    return text;
}

void ExportList(TInfos& list, const std::string& path, TExportFormat format,
                std::string_view label1, std::string_view label2) {
    sysfile::Replacer out(path);
    Build(list, format, label1, label2,
          [&out](std::string_view block) { out.Write(block.data(), block.size()); });
    out.Commit();
}

bool ExportFormatOf(std::string_view fileName, TExportFormat& format) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string ext = Lower(fileName.substr(dot));
    if (ext == ".csv") {
        format = TExportFormat::Csv;
        return true;
    }
    if (ext == ".tsv" || ext == ".txt") {
        format = TExportFormat::Tsv;
        return true;
    }
    return false;
}

std::string NewListNameRefusal(std::string_view name) {
    if (name.empty()) return "Le nom de la liste est vide";
    return std::string(ListNameRefusal(CheckNewListName(name)));
}

std::string ImportedDescription(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    return "Importée de " + std::string(fileName);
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
