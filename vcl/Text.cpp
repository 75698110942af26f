/*
 * Maps text onto the CP1252 repertoire and filters edits and events for Qt widgets.
 * ToCp1252Repertoire replaces each character outside CP1252 with '?', counting a surrogate pair as
 * one character, and moves a caret index to match. EditFilter::validate runs it on every edit,
 * then shortens user insertions that exceed the limit. The hooks run callbacks on matching events.
 */
#include <QEvent>
#include <algorithm>

#include "Cp1252.h"
#include "QtBridge.h"

namespace vcl {

bool InCp1252(char32_t codePoint) { return cp1252::CodePointToByte(codePoint) >= 0; }

QString ToCp1252Repertoire(const QString& text, int* pos) {
    QString out;
    out.reserve(text.size());
    qsizetype mappedPos = -1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        // The caret lands where the first input index at or past *pos maps. For "a😀b" with pos 3,
        // the result is "a?b" and the caret is 2.
        if (pos != nullptr && mappedPos < 0 && i >= *pos) mappedPos = out.size();
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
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
        // For limit 5, last "abcd" and mapped "abXYZcd": front 2, back 2, inserted 3, keep 1,
        // which gives "abXcd" with the caret at 3.
        const qsizetype keep = std::max<qsizetype>(0, inserted - (n - limit));
        mapped = mapped.left(front + keep) + mapped.right(back);
        mappedPos = static_cast<int>(front + keep);
    }
    input = mapped;
    pos = mappedPos;
    return Acceptable;
}

bool KeyHook::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the key press; otherwise default handling continues.
    if (event->type() == QEvent::KeyPress && hook_(event)) return true;
    return QObject::eventFilter(watched, event);
}

bool EventHook::eventFilter(QObject* watched, QEvent* event) {
    // The callback only observes; the event is never consumed.
    if (event->type() == type_) hook_();
    return QObject::eventFilter(watched, event);
}

}  // namespace vcl
