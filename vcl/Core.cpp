/*
 * Stops exceptions that leave event handlers and shows them in the application's error box, and
 * turns TColor values into Qt colours. Dispatch runs a handler through Guard, the one place where
 * such exceptions are caught. ToQColor resolves palette colours through the desktop palette.
 * Contrast, TextOn and ReadableOn use relative luminance to pick a text colour that reads on a
 * given background.
 */
#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Forms.h"
#include "QtBridge.h"

// Returns false only after the error has been shown; an exception of any other type is shown as a
// runtime_error with a fixed message.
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
    // A top byte of 0xFF marks a palette colour: low byte 0x05 (clWindow) gives Base, 0x08
    // (clWindowText) gives Text, and any other gives Button.
    if ((color & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QApplication::palette();
        switch (color & 0xFFu) {
            case 0x05: return palette.color(QPalette::Base);
            case 0x08: return palette.color(QPalette::Text);
            default: return palette.color(QPalette::Button);
        }
    }
    // Red is the low byte, then green, then blue: clRed 0x0000FF gives (255, 0, 0), and clAmber
    // 0x00C0FF gives (255, 192, 0).
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

namespace {

double Luminance(const QColor& c) {
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

constexpr double kReadable = 4.5;  // WCAG AA for text of any size

}  // namespace

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The ratio runs from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TextOn(const QColor& background) {
    const QColor black(Qt::black), white(Qt::white);
    return Contrast(black, background) >= Contrast(white, background) ? black : white;
}

QColor ReadableOn(const QColor& wanted, const QColor& background) {
    if (Contrast(wanted, background) >= kReadable) return wanted;
    // Towards black on a light background, towards white on a dark one; one
    // of the two always gets there.
    const int step = TextOn(background) == QColor(Qt::black) ? -1 : 1;
    const QColor hsl = wanted.toHsl();
    // Hue and saturation stay fixed while lightness moves one unit at a time, and the first colour
    // reaching 4.5 is returned; if lightness runs past 0 or 255, plain black or white is used.
    for (int lightness = hsl.lightness() + step; lightness >= 0 && lightness <= 255; lightness += step) {
        const QColor tried = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness);
        if (Contrast(tried, background) >= kReadable) return tried.toRgb();
    }
    return TextOn(background);
}

}  // namespace vcl
