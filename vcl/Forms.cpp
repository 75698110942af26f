#include "Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "QtBridge.h"

#ifndef _WIN32
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

using vcl::FromQt;
using vcl::ToQt;

namespace {

TApplication theApplication;
TModalReceiver theReceiver;

class FormWindow final : public QWidget {
public:
    explicit FormWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (onClose) onClose();
        event->accept();
    }
};

QWidget* OwnerWindow(TComponent* owner) {
    auto* form = dynamic_cast<TForm*>(owner);
    return form != nullptr ? form->Handle() : nullptr;
}

Qt::WindowFlags FlagsFor(TFormBorderStyle style) {
    const Qt::WindowFlags frame = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    switch (style) {
        case TFormBorderStyle::bsSingle:
            return Qt::Window | frame | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
        case TFormBorderStyle::bsDialog:
            return Qt::Dialog | frame | Qt::WindowSystemMenuHint;
        case TFormBorderStyle::bsToolWindow:
        case TFormBorderStyle::bsSizeToolWin:
            return Qt::Tool | frame;
        case TFormBorderStyle::bsSizeable:
            return Qt::Window | frame | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint;
    }
    return Qt::Window;
}

bool Sizeable(TFormBorderStyle style) {
    return style == TFormBorderStyle::bsSizeToolWin || style == TFormBorderStyle::bsSizeable;
}

constexpr int kDesignPixels = 11;  // Tahoma 8 pt at 96 dpi
// A larger desktop font is followed up to twice the design: the main window
// then takes 870 x 900 pixels with its frame, which still fits a screen of
// 1920 x 1080; at more it would run off the most common screens.
constexpr double kMaxFormScale = 2.0;

QFont programFont;
double formScale = 1.0;

// The size of the desktop's general font against the design's. Qt's own
// themes answer "Sans Serif" 9 pt when the desktop names no font (a bare X
// session, the offscreen platform); that is no one's choice, so the design stands.
double DesktopScale() {
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (desktop.family() == QLatin1String("Sans Serif") && desktop.pixelSize() <= 0 &&
        desktop.pointSizeF() == 9.0) {
        return 1.0;
    }
    double pixels = desktop.pixelSize();
    if (pixels <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        pixels = desktop.pointSizeF() * (screen != nullptr ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
    }
    // Whole pixels, so that the font and the layout grow by the same ratio.
    return std::clamp(std::round(pixels) / kDesignPixels, 1.0, kMaxFormScale);
}

// Tahoma 8 pt, that is 11 pixels at 96 dpi; Wine's metric twin where no Tahoma is installed.
void UseProgramFont() {
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        for (const char* path : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf",
                                 "/usr/share/fonts/truetype/wine/tahoma.ttf",
                                 "/usr/share/fonts/truetype/wine/tahomabd.ttf"}) {
            if (QFile::exists(QString::fromLatin1(path))) {
                QFontDatabase::addApplicationFont(QString::fromLatin1(path));
            }
        }
    }
    formScale = DesktopScale();
    QFont font(QFontDatabase::families().contains(QStringLiteral("Tahoma")) ? QStringLiteral("Tahoma")
                                                                             : QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(vcl::Scaled(kDesignPixels));
    // Every property is the program's own, so that none comes from the
    // desktop's font (its weight or slant, say) through the forms.
    font.setResolveMask(QFont::AllPropertiesResolved);
    programFont = font;
    QApplication::setFont(font);
}

// Shows a box with these buttons, the first the default and the last the
// one Escape presses; returns the index of the button pressed.
std::size_t ShowBox(const std::string& text, TMsgIcon icon,
                    const std::vector<const char*>& buttons) {
    const QMessageBox::Icon shown = icon == TMsgIcon::Error      ? QMessageBox::Critical
                                    : icon == TMsgIcon::Question ? QMessageBox::Question
                                                                 : QMessageBox::NoIcon;
    QMessageBox box(shown, ToQt(Application->Title()), ToQt(text), QMessageBox::NoButton,
                    vcl::ActiveFormWindow());
    box.setTextFormat(Qt::PlainText);
    box.setFont(vcl::ProgramFont());
    std::vector<QPushButton*> pushes;
    for (const char* caption : buttons) {
        pushes.push_back(box.addButton(QString::fromUtf8(caption), pushes.empty()
                                                                       ? QMessageBox::AcceptRole
                                                                       : QMessageBox::RejectRole));
    }
    box.setDefaultButton(pushes.front());
    box.setEscapeButton(pushes.back());
    box.setWindowModality(Qt::ApplicationModal);
    const auto indexOf = [&](const QAbstractButton* pressed) {
        const auto at = std::find(pushes.begin(), pushes.end(), pressed);
        return at == pushes.end() ? pushes.size() - 1
                                  : static_cast<std::size_t>(at - pushes.begin());
    };
    if (!theReceiver.Message) {
        box.exec();
        return indexOf(box.clickedButton());
    }
    box.show();
    TMessageBoxInfo info;
    info.Caption = FromQt(box.windowTitle());
    info.Text = FromQt(box.text());
    info.Icon = icon;
    for (QAbstractButton* button : box.buttons()) info.Buttons.push_back(FromQt(button->text()));
    info.Modal = box.isModal() && QApplication::activeModalWidget() == &box;
    theReceiver.Message(info);
    std::size_t pressed = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (info.Answer == buttons[i]) pressed = i;
    }
    pushes[pressed]->click();
    return pressed;
}

}  // namespace

TApplication* Application = &theApplication;

namespace vcl {

const QFont& ProgramFont() { return programFont; }
double FormScale() { return formScale; }

QWidget* ActiveFormWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    TForm* main = Application->MainForm();
    if (main != nullptr && main->Handle()->isVisible()) return main->Handle();
    return nullptr;
}

}  // namespace vcl

// Forms ----------------------------------------------------------------------

struct TForm::Impl {
    QWidget* client = nullptr;
    QVBoxLayout* layout = nullptr;
    QEventLoop* modalLoop = nullptr;
    int clientWidth = 0;
    int clientHeight = 0;
    bool tabOrderApplied = false;
};

TForm::TForm(TComponent* owner)
    : TWinControl(owner, nullptr, new FormWindow(OwnerWindow(owner))), impl_(std::make_unique<Impl>()) {
    auto* window = static_cast<FormWindow*>(Handle());
    window->onClose = [this] { CloseRequested(); };
    impl_->layout = new QVBoxLayout(window);
    impl_->layout->setContentsMargins(0, 0, 0, 0);
    impl_->layout->setSpacing(0);
    impl_->client = new QWidget(window);
    impl_->layout->addWidget(impl_->client);
    window->setFont(vcl::ProgramFont());
    window->setAutoFillBackground(true);
    SetBorderStyle(borderStyle_);
    SetColor(color_);
}

TForm::~TForm() = default;

QWidget* TForm::ClientWidget() const { return impl_->client; }

std::string TForm::Caption() const { return FromQt(Handle()->windowTitle()); }

void TForm::SetCaption(std::string_view caption) { Handle()->setWindowTitle(ToQt(caption)); }

int TForm::ClientWidth() const { return impl_->client->width(); }
int TForm::ClientHeight() const { return impl_->client->height(); }

void TForm::SetClientSize(int designedWidth, int designedHeight) {
    impl_->clientWidth = designedWidth;
    impl_->clientHeight = designedHeight;
    const int width = vcl::Scaled(designedWidth);
    const int height = vcl::Scaled(designedHeight);
    QWidget* client = impl_->client;
    if (Sizeable(borderStyle_)) {
        impl_->layout->setSizeConstraint(QLayout::SetDefaultConstraint);
        // Controls laid out for the designed size would overlap below it.
        if (borderStyle_ == TFormBorderStyle::bsSizeable) {
            client->setMinimumSize(width, height);
        } else {
            client->setMinimumSize(0, 0);
        }
        client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        client->resize(width, height);
        const int bar = impl_->layout->menuBar() != nullptr ? impl_->layout->menuBar()->sizeHint().height() : 0;
        Handle()->resize(width, height + bar);
    } else {
        client->setFixedSize(width, height);
        impl_->layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    impl_->layout->activate();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    Handle()->setWindowFlags(FlagsFor(style));
    if (impl_->clientWidth > 0) SetClientSize(impl_->clientWidth, impl_->clientHeight);
}

void TForm::SetColor(TColor color) {
    color_ = color;
    // A colour of the palette is left to it, so the window follows the
    // desktop's, light or dark; a colour of our own brings a text colour that reads on it.
    QPalette palette;
    if (!vcl::IsSystemColor(color)) {
        palette.setColor(QPalette::Window, vcl::ToQColor(color));
        palette.setColor(QPalette::WindowText, vcl::TextOn(vcl::ToQColor(color)));
    }
    Handle()->setPalette(palette);
}

void TForm::AttachMenu(TMainMenu* menu, QWidget* bar) {
    menu_ = menu;
    impl_->layout->setMenuBar(bar);
    if (impl_->clientWidth > 0) SetClientSize(impl_->clientWidth, impl_->clientHeight);
}

void TForm::PlaceForShow() {
    QWidget* window = Handle();
    impl_->layout->activate();
    if (!impl_->tabOrderApplied) {
        ApplyTabOrder();
        impl_->tabOrderApplied = true;
    }
    QRect around;
    if (position_ == TPosition::poScreenCenter && !placed_) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) around = screen->availableGeometry();
    } else if (position_ == TPosition::poMainFormCenter) {
        TForm* main = Application->MainForm();
        if (main != nullptr && main != this) around = main->Handle()->frameGeometry();
    }
    if (around.isValid()) {
        const QSize size = window->frameGeometry().size();
        window->move(around.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    placed_ = true;
}

void TForm::DoCreate() { Dispatch(OnCreate, this); }

void TForm::Queue(std::function<void()> step) {
    QMetaObject::invokeMethod(
        Handle(), [this, step = std::move(step)] { Dispatch([&step](TObject*) { step(); }, this); },
        Qt::QueuedConnection);
}
void TForm::DoDestroy() { Dispatch(OnDestroy, this); }

void TForm::Show() {
    PlaceForShow();
    QWidget* window = Handle();
    window->show();
    window->activateWindow();
    if (activeControl_ != nullptr) activeControl_->Handle()->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm::ShowModal() {
    if (modal_) return;
    modal_ = true;
    QWidget* window = Handle();
    // The window the keyboard was in takes it back when the form closes, as
    // a dialog's owner does, also where no window manager hands it back.
    const QPointer<QWidget> before = QApplication::activeWindow();
    window->setWindowModality(Qt::ApplicationModal);
    Show();
    if (theReceiver.Dialog) {
        theReceiver.Dialog(*this);
        if (window->isVisible()) Close();
    } else {
        QEventLoop loop;
        impl_->modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        impl_->modalLoop = nullptr;
    }
    window->setWindowModality(Qt::NonModal);
    modal_ = false;
    if (before && before != window && before->isVisible()) before->activateWindow();
}

void TForm::Close() { Handle()->close(); }

bool TForm::CloseRequested() {
    if (impl_->modalLoop != nullptr) impl_->modalLoop->quit();
    if (Application->MainForm() == this) Application->Terminate();
    return true;
}

// The application ------------------------------------------------------------

#ifndef _WIN32
namespace {

int quitSignalPipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(quitSignalPipe[1], &byte, 1);
}

// The end of the desktop session, or a plain `kill`, asks the program to
// quit: it then ends as by its own menu and writes its files, rather than
// losing what was typed since they were last written.
void QuitOnSignals() {
    if (quitSignalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitSignalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(quitSignalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(quitSignalPipe[0], &byte, 1);
        Application->Terminate();
    });
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

}  // namespace
#endif

namespace {

// Qt's own texts (the file dialogs, the standard buttons) in French, as the
// program's are. The one catalogue is named, not the locale, so that start-up
// looks for no other file; without it they stay in English.
void SpeakFrench() {
    static bool tried = false;
    if (tried) return;
    tried = true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_fr"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace

void TApplication::Initialize() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "mnemova";
        static char* argv[] = {name, nullptr};
        // Never destroyed: after main has returned, Qt's own globals are gone
        // and its teardown would crash; the process ends right after anyway.
        new QApplication(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    UseProgramFont();
    SpeakFrench();
#ifndef _WIN32
    QuitOnSignals();
#endif
}

void TApplication::Adopt(std::unique_ptr<TForm> form, std::function<void()> forget) {
    if (mainForm_ == nullptr) mainForm_ = form.get();
    forms_.push_back({std::move(form), std::move(forget)});
}

void TApplication::Run() {
    if (mainForm_ != nullptr && !terminated_) {
        mainForm_->Show();
        running_ = true;
        QApplication::exec();
        running_ = false;
    }
    if (mainForm_ != nullptr) mainForm_->Handle()->hide();
    while (!forms_.empty()) {
        Owned owned = std::move(forms_.back());
        forms_.pop_back();
        owned.form.reset();
        owned.forget();
    }
    mainForm_ = nullptr;
    terminated_ = false;
}

void TApplication::Terminate() {
    terminated_ = true;
    if (running_) QCoreApplication::quit();
}

void TApplication::ShowException(const std::exception& error) {
    std::string text = error.what();
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    ShowBox(text, TMsgIcon::Error, {"OK"});
}

void ShowMessage(std::string_view text) { ShowBox(std::string(text), TMsgIcon::None, {"OK"}); }

int MessageDlgYesNo(std::string_view text, TMsgDlgType) {
    return ShowBox(std::string(text), TMsgIcon::Question, {"Oui", "Non"}) == 0 ? mrYes : mrNo;
}

void SetModalReceiver(TModalReceiver receiver) { theReceiver = std::move(receiver); }
const TModalReceiver& ModalReceiver() { return theReceiver; }
