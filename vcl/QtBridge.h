// Private to the widget layer: the meeting point with Qt.
#pragma once

#include <QColor>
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

// The window of the form that is modal now, else the main form's; message
// boxes sit on it.
QWidget* ActiveFormWindow();

}  // namespace vcl
