#include <QEvent>
#include <algorithm>
#include <array>

#include "QtBridge.h"

namespace vcl {
namespace {

// The code points of bytes 0x80 to 0x9F. The five bytes Windows-1252 leaves
// unassigned stand for the C1 controls of the same value, as in the store.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

bool InCp1252(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return true;
    return std::find(kHighControls.begin(), kHighControls.end(), codePoint) != kHighControls.end();
}

QString ToCp1252Repertoire(const QString& text, int* pos) {
    QString out;
    out.reserve(text.size());
    qsizetype mappedPos = -1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (pos != nullptr && mappedPos < 0 && i >= *pos) mappedPos = out.size();
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += QLatin1Char('?');
            i += 2;
            continue;
        }
        out += InCp1252(c) ? QChar(c) : QLatin1Char('?');
        ++i;
    }
    if (pos != nullptr) *pos = static_cast<int>(mappedPos < 0 ? out.size() : mappedPos);
    return out;
}

QValidator::State EditFilter::validate(QString& input, int& pos) const {
    int mappedPos = pos;
    QString mapped = ToCp1252Repertoire(input, &mappedPos);
    const qsizetype n = mapped.size();
    const qsizetype m = last.size();
    if (!programmatic && limit > 0 && n > limit && n > m) {
        // The inserted part lies between what the text shares with the old
        // one at the front and at the back; its tail goes, as much as needed.
        qsizetype front = 0;
        while (front < n && front < m && mapped[front] == last[front]) ++front;
        qsizetype back = 0;
        while (back < n - front && back < m - front && mapped[n - 1 - back] == last[m - 1 - back]) {
            ++back;
        }
        const qsizetype inserted = n - front - back;
        const qsizetype keep = std::max<qsizetype>(0, inserted - (n - limit));
        mapped = mapped.left(front + keep) + mapped.right(back);
        mappedPos = static_cast<int>(front + keep);
    }
    input = mapped;
    pos = mappedPos;
    return Acceptable;
}

bool KeyHook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && hook_(event)) return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace vcl
