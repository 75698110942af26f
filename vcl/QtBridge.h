// Private to the widget layer: the meeting point with Qt.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QValidator>
#include <functional>
#include <string>
#include <string_view>

#include "Core.h"

class QWidget;

namespace vcl {

inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) { return text.toStdString(); }

// The one translation of colour values to the screen.
QColor ToQColor(TColor color);
// A colour of the desktop's palette (clBtnFace, clWindow, ...), which the
// widgets take from the palette themselves, so that they follow it.
inline bool IsSystemColor(TColor color) { return (color & 0xFF000000u) == 0xFF000000u; }

// The contrast ratio of two colours as WCAG 2 defines it, from 1 to 21.
double Contrast(const QColor& a, const QColor& b);
// Black or white, whichever reads better on `background` (at least 4.58:1).
QColor TextOn(const QColor& background);
// `wanted` itself where it reads at 4.5:1 on `background`; else the same hue
// made lighter or darker, as little as needed for that.
QColor ReadableOn(const QColor& wanted, const QColor& background);

// The program's font at the forms' scale. Each form sets it whole, so its
// controls inherit it and no desktop or application font replaces it.
const QFont& ProgramFont();
// How much larger than designed the forms are laid out: 1, or more where the
// desktop's platform theme asks for a font larger than the design's.
double FormScale();
// A designed length or place at the forms' scale.
inline int Scaled(int designed) { return qRound(designed * FormScale()); }

// True for a code point that has a Windows-1252 byte.
bool InCp1252(char32_t codePoint);

// Replaces each character Windows-1252 cannot hold (a surrogate pair counts as
// one) with "?". `pos`, a place in `text`, follows the replacement.
QString ToCp1252Repertoire(const QString& text, int* pos = nullptr);

// What the user types or pastes into an edit passes here: characters outside
// Windows-1252 become "?", and an insertion is cut so that the text keeps to
// the limit. Texts the program sets are only mapped, never cut.
class EditFilter final : public QValidator {
public:
    explicit EditFilter(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;

    int limit = 0;  // 0: none
    bool programmatic = false;
    QString last;  // the text before the change being validated
};

// Runs `hook` on every key press `watched` receives; a true result consumes it.
class KeyHook final : public QObject {
public:
    KeyHook(QObject* parent, std::function<bool(QEvent*)> hook)
        : QObject(parent), hook_(std::move(hook)) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(QEvent*)> hook_;
};

// Runs `hook` on each event of one type that `watched` receives, which then goes on.
class EventHook final : public QObject {
public:
    EventHook(QObject* watched, int type, std::function<void()> hook)
        : QObject(watched), type_(type), hook_(std::move(hook)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int type_;
    std::function<void()> hook_;
};

// The window of the form that is modal now, else the main form's; message
// boxes sit on it.
QWidget* ActiveFormWindow();

}  // namespace vcl
