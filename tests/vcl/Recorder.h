// Answers every message box and modal form of a test and keeps what it saw.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "vcl/Forms.h"

// Types `text` into `widget` one character at a time, as a keyboard does,
// beyond ASCII too.
inline void TypeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString character(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size()) character += text[++i];
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, character, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, character, Qt::NoModifier);
    }
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetModalReceiver({[this](TMessageBoxInfo& box) {
                              box.Answer = boxAnswer;
                              boxes.push_back(box);
                          },
                          [this](TForm& form) {
                              ++dialogs;
                              if (onDialog) onDialog(form);
                          },
                          [this](TFileDialogInfo& info) {
                              fileDialogs.push_back(info);
                              return onFileDialog ? onFileDialog(info) : false;
                          }});
    }
    void TearDown() override { SetModalReceiver({}); }

    std::vector<TMessageBoxInfo> boxes;
    // The button pressed in the boxes to come; empty: each box's default.
    std::string boxAnswer;
    int dialogs = 0;
    std::function<void(TForm&)> onDialog;
    // Answers a file dialog: sets the file and returns true, or false to cancel.
    std::vector<TFileDialogInfo> fileDialogs;
    std::function<bool(TFileDialogInfo&)> onFileDialog;
};
