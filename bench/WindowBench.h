// What the benchmarks of the windows share: the program started as its main
// starts it, on the offscreen platform, in a scratch folder of its own, with
// every box built and shown as for a user and then closed at once.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>
#include <filesystem>
#include <functional>
#include <string>

#include "Collector.h"
#include "ui/Unit1.h"
#include "vcl/Forms.h"

// Ends the run of the window on show, if any, as "Quitter" does.
inline void Quit() {
    if (Form1 == nullptr) return;
    Application->Terminate();
    Application->Run();
}

// A fresh main window on the folder's lists, in entry mode, as a user finds
// it once something has used the memory: with its list read, the database
// open, and the fit that its opening finds due (at most once a day) run to
// its end, so that the figures are of the window at rest; fitting_bench
// measures the window while a fit runs.
inline void Restart() {
    Quit();
    Application->CreateForm(Form1);
    // The window's first turn of the event loop starts the list's reading.
    QCoreApplication::processEvents();
    Form1->NeedMemory();
    while (Form1->FitRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Any use of the list waits for the reading's end.
    if (Form1->CurrentList) Form1->CurrentList->Exists("");
}

// The screenless platform says so for every window it cannot raise; that is noise here.
inline void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    qt_message_output(type, context, message);
}

// Runs the registered benchmarks into `collector` in a scratch folder that
// `fill` fills first, then removes the folder; false when there is none.
inline bool RunWindowBenchmarks(int* argc, char** argv, const std::function<void()>& fill, Collector& collector) {
    benchmark::Initialize(argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string pattern = (std::filesystem::temp_directory_path() / "mnemova-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return false;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);
    fill();
    qInstallMessageHandler(QuietHandler);
    Application->Initialize();
    Application->SetTitle("Mnemova");
    SetModalReceiver({[](const TMessageBoxInfo&) {}, [](TForm&) {}, [](TFileDialogInfo&) { return false; }});
    benchmark::RunSpecifiedBenchmarks(&collector);
    Quit();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
    return true;
}
