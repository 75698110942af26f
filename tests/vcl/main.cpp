#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "vcl/Forms.h"

namespace {

// The screenless platform says so for every window it cannot raise or grab for; that is noise here.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    qt_message_output(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no windows, and Qt's start-up chatter would spoil the list.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // The widgets are real; only the screen is not.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    qInstallMessageHandler(QuietHandler);
    Application->Initialize();
    Application->SetTitle("Mnemova");
    return RUN_ALL_TESTS();
}
