// Forms, the application object and the message boxes.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Controls.h"

class TMainMenu;

enum class TFormBorderStyle {
    bsSingle,       // fixed size, system menu, minimise button
    bsDialog,       // fixed size, close box only
    bsToolWindow,   // small caption, close box, fixed size
    bsSizeToolWin,  // small caption, close box, resizable
    bsSizeable,     // resizable, never below its designed size; minimise and maximise buttons
};

enum class TPosition {
    poDesigned,
    poScreenCenter,
    poMainFormCenter,
};

// A window. Its client area (below the menu bar, if any) has the designed
// size, at the forms' scale; it sets the program's font, which its controls
// inherit. Closing the application's main form ends the program; closing a
// form shown modally ends its modal display.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(std::string_view caption);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TMainMenu* Menu() const { return menu_; }
    // The control that has the keyboard each time the form is shown.
    TControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TControl* control) { activeControl_ = control; }

    void Show();
    // Shows the form and returns once it is closed; meanwhile no other window
    // of the program takes input.
    void ShowModal();
    bool Modal() const { return modal_; }
    void Close();
    // Runs `step` on the user-interface thread at its next turn, as an event
    // handler runs; callable from any thread. A step still waiting when the
    // form goes is dropped.
    void Queue(std::function<void()> step);

    QWidget* ClientWidget() const override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

protected:
    // A form class calls these at the end of its constructor and at the start
    // of its destructor, when its controls exist.
    void DoCreate();
    void DoDestroy();

private:
    friend class TMainMenu;
    void AttachMenu(TMainMenu* menu, QWidget* bar);
    void PlaceForShow();
    bool CloseRequested();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    TMainMenu* menu_ = nullptr;
    TControl* activeControl_ = nullptr;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSingle;
    TPosition position_ = TPosition::poDesigned;
    TColor color_ = clBtnFace;
    bool modal_ = false;
    bool placed_ = false;
};

class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}

    // Sets up the windowing system, the program's font and the forms' scale
    // (from the desktop's font); call once, first.
    void Initialize();
    // The caption of every message box.
    const std::string& Title() const { return title_; }
    void SetTitle(std::string_view title) { title_ = title; }

    // Creates a form that lives until Run ends; the first becomes the main form.
    template <class T>
    void CreateForm(T*& reference) {
        auto form = std::make_unique<T>(this);
        reference = form.get();
        Adopt(std::move(form), [&reference] { reference = nullptr; });
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the event loop until Terminate; then
    // destroys the forms, the last created first.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The error box: the message, with a full stop added when its last
    // character sorts after ".", an error icon and the title as caption.
    void ShowException(const std::exception& error);

private:
    void Adopt(std::unique_ptr<TForm> form, std::function<void()> forget);

    struct Owned {
        std::unique_ptr<TForm> form;
        std::function<void()> forget;
    };
    std::vector<Owned> forms_;
    std::string title_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
};

extern TApplication* Application;

// The simple message box: the title as caption, no icon, one "OK" button.
void ShowMessage(std::string_view text);

// A question: the title as caption, a question mark, the buttons "Oui" and
// "Non", "Oui" the default; Escape and the close box answer "Non".
enum class TMsgDlgType { mtConfirmation };
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
int MessageDlgYesNo(std::string_view text, TMsgDlgType type = TMsgDlgType::mtConfirmation);

// What a modal message box showed.
enum class TMsgIcon { None, Error, Question };
struct TMessageBoxInfo {
    std::string Caption;
    std::string Text;
    TMsgIcon Icon = TMsgIcon::None;
    std::vector<std::string> Buttons;
    bool Modal = false;
    // The button the receiver presses; left empty, the box's default one.
    std::string Answer;
};

// What a file dialog (Dialogs.h) asks; the answer goes back in FileName and
// FilterIndex.
struct TFileDialogInfo {
    bool Save = false;
    std::string Title;
    std::string Filter;    // "Description|*.ext;*.ext2|..."
    int FilterIndex = 1;   // counted from 1
    std::string FileName;
};

// The one seam for tests: while a receiver is installed, message boxes and
// modal forms go to it instead of waiting for a user. A message box is built
// and shown as usual, described to `Message`, then closed by the button that
// `Message` names in the description's Answer, or by its default one. A
// modal form is shown and handed to `Dialog`, which acts on its controls; a
// form still open afterwards is closed as if by its close box. A file dialog
// is described to `FileDialog`, which picks a file and returns true, or
// returns false for "Annuler"; without one it is cancelled.
struct TModalReceiver {
    std::function<void(TMessageBoxInfo&)> Message;
    std::function<void(TForm&)> Dialog;
    std::function<bool(TFileDialogInfo&)> FileDialog;
};
void SetModalReceiver(TModalReceiver receiver);
const TModalReceiver& ModalReceiver();
