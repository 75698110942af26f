#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "Ascii.h"
#include "Exchange.h"
#include "SysFile.h"

// The export: CSV and tab-separated text of a list. Its cost is the check
// and copy of every byte, which the fast path of AppendRow keeps low.
namespace exchange {

namespace {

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

// The bytes that make a field quoted wherever they are: a quote, a line
// break, or any separator the reader might take for its own. All lie below 64.
constexpr std::uint64_t kSpecial = (std::uint64_t{1} << '"') | (std::uint64_t{1} << '\r') |
                                   (std::uint64_t{1} << '\n') | (std::uint64_t{1} << '\t') |
                                   (std::uint64_t{1} << ';') | (std::uint64_t{1} << ',');

bool AnySpecialBytewise(const char* p, std::size_t n) {
    std::uint64_t hit = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        hit |= (kSpecial >> (c & 63)) & static_cast<std::uint64_t>(c < 64);
    }
    return hit != 0;
}

// True when a byte of [p, p + n) is special: sixteen at a time where the
// processor can, since the export's cost is this check over every byte.
bool AnySpecial(const char* p, std::size_t n) {
#if defined(__SSE2__) || defined(_M_X64)
    if (n >= 16) {
        const __m128i quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r'),
                      lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'),
                      semicolon = _mm_set1_epi8(';'), comma = _mm_set1_epi8(',');
        auto test = [&](const char* at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i m = _mm_or_si128(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, cr)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, tab))),
                _mm_or_si128(_mm_cmpeq_epi8(v, semicolon), _mm_cmpeq_epi8(v, comma)));
            return _mm_movemask_epi8(m) != 0;
        };
        for (std::size_t i = 0; i + 16 <= n; i += 16) {
            if (test(p + i)) return true;
        }
        // The last sixteen bytes, overlapping what was checked: no read
        // goes past the text.
        return test(p + n - 16);
    }
#endif
    return AnySpecialBytewise(p, n);
}

// A blank at either end, which some programs trim from bare fields, or a
// "#" first (Anki's header lines).
bool EndsNeedQuotes(std::string_view f) {
    return !f.empty() && (f.front() == '#' || f.front() == ' ' || f.back() == ' ');
}

// Copies a field of a few bytes without a call: two fixed-size copies that
// overlap in the middle, never reading past the field.
void CopyField(char* out, const char* in, std::size_t n) {
    if (n >= 16) {
        std::memcpy(out, in, n);
    } else if (n >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
    }
}

// The field, quoted when it holds a special byte or EndsNeedQuotes.
// Writes at most 2 x size + 2 bytes.
char* PutField(char* out, std::string_view f, bool special) {
    if (!special && !EndsNeedQuotes(f)) {
        CopyField(out, f.data(), f.size());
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

// Copies n bytes of a text readable up to `end` in moves of sixteen bytes,
// which may write up to fifteen bytes past the field: AppendRow reserves the
// room, and what follows overwrites them.
char* MoveField(char* out, const char* in, std::size_t n, const char* end) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(out + i, in + i, 16);
    if (i < n) {
        if (end - (in + i) >= 16) {
            std::memcpy(out + i, in + i, 16);
        } else {
            CopyField(out + i, in + i, n - i);
        }
    }
    return out + n;
}

void AppendRow(TOutput& out, std::string_view a, std::string_view b, std::string_view c, char sep,
               bool crlf) {
    const std::size_t total = a.size() + b.size() + c.size();
    char* p = out.Reserve(2 * total + 24);
    // A record's texts lie one after the other in memory: the three fields
    // are checked in one span, and copied from it in moves of sixteen bytes.
    // Only a row that holds a special byte, rare in a word list, is checked
    // field by field.
    const bool together = b.data() == a.data() + a.size() && c.data() == b.data() + b.size();
    const bool any = !together || AnySpecial(a.data(), total);
    if (!any && !EndsNeedQuotes(a) && !EndsNeedQuotes(b) && !EndsNeedQuotes(c)) {
        const char* end = a.data() + total;
        p = MoveField(p, a.data(), a.size(), end);
        *p++ = sep;
        p = MoveField(p, b.data(), b.size(), end);
        *p++ = sep;
        p = MoveField(p, c.data(), c.size(), end);
    } else {
        p = PutField(p, a, any && AnySpecial(a.data(), a.size()));
        *p++ = sep;
        p = PutField(p, b, any && AnySpecial(b.data(), b.size()));
        *p++ = sep;
        p = PutField(p, c, any && AnySpecial(c.data(), c.size()));
    }
    if (crlf) *p++ = '\r';
    *p++ = '\n';
    out.Commit(p);
}

void Build(TInfos& list, TExportFormat format, std::string_view label1, std::string_view label2,
           TOutput::TSink sink) {
    const bool csv = format == TExportFormat::Csv;
    const char sep = csv ? ';' : '\t';
    TOutput out(static_cast<std::size_t>(list.Count()) * 48 + 4096, std::move(sink));
    if (csv) {
        constexpr std::string_view kBom = "\xEF\xBB\xBF";
        out.Commit(std::copy(kBom.begin(), kBom.end(), out.Reserve(kBom.size())));
    }
    AppendRow(out, label1, label2, kCommentHeader, sep, csv);
    for (int i = 0, n = list.Count(); i < n; ++i) {
        const TInfo& rec = list.At(i);
        AppendRow(out, rec.Term1(), rec.Term2(), rec.Comment(), sep, csv);
    }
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

}  // namespace exchange
