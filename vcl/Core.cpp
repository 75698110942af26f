#include <QApplication>
#include <QPalette>
#include <stdexcept>

#include "Forms.h"
#include "QtBridge.h"

bool Guard(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(std::runtime_error("Erreur inattendue"));
    }
    return false;
}

void Dispatch(const TNotifyEvent& handler, TObject* sender) {
    if (handler) Guard([&] { handler(sender); });
}

namespace vcl {

QColor ToQColor(TColor color) {
    if ((color & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QApplication::palette();
        switch (color & 0xFFu) {
            case 0x05: return palette.color(QPalette::Base);
            case 0x08: return palette.color(QPalette::Text);
            default: return palette.color(QPalette::Button);
        }
    }
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

}  // namespace vcl
