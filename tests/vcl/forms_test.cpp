/*
 * Checks message boxes, the error box, failing form creation, steps queued from other threads and
 * modal forms, using RecordingTest's modal receiver so no box or dialog waits for a person. Each
 * box is answered with boxAnswer and recorded, and onDialog lets a test inspect and close a modal
 * form while it is up. MainAndDialog makes a main form through Application->CreateForm and, in
 * TearDown, terminates and runs the application before the receiver is removed. QtOwnTexts uses
 * plain Qt classes only and checks that their texts are in French.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <thread>

#include "Recorder.h"
#include "vcl/Vcl.h"

namespace {

using FormsTest = RecordingTest;

TEST_F(FormsTest, MessageBoxesAreModalCaptionedWithTheTitleWithOneOkButton) {
    ShowMessage("Liste ajoutée");
    ASSERT_EQ(boxes.size(), 1u);
    // Every box takes the application's title as its caption.
    EXPECT_EQ(boxes[0].Caption, "Mnemova");
    EXPECT_EQ(boxes[0].Text, "Liste ajoutée");
    EXPECT_EQ(boxes[0].Icon, TMsgIcon::None);
    EXPECT_EQ(boxes[0].Buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(boxes[0].Modal);
    // The box is answered inside ShowMessage, so no modal widget is left once it returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box is gone once answered";
}

// Qt's own dialogs, as the open and save dialogs show them, speak French
// once the application has started; their buttons too.
TEST(QtOwnTexts, TheFileDialogAndStandardButtonsSpeakFrench) {
    QFileDialog dialog(nullptr, QStringLiteral("Importer une liste"));
    // Qt's own dialog is used so its buttons and labels exist as child widgets whose texts can be
    // read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList buttons, labels;
    for (const QPushButton* b : dialog.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
        buttons << b->text();
    for (const QLabel* l : dialog.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Ouvrir"))) << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Annuler"))) << buttons.join('|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Voir dans :"))) << labels.join('|').toStdString();

    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Close);
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Oui"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), QStringLiteral("&Non"));
    EXPECT_EQ(box.button(QDialogButtonBox::Close)->text(), QStringLiteral("Fermer"));
}

TEST_F(FormsTest, ErrorBoxAddsAFullStopAfterALastCharacterThatSortsAfterIt) {
    struct Case {
        const char* message;
        const char* shown;
    };
    // A full stop is added only when the last character sorts after ".": "!" and "," sort before
    // it, "/" right after it, and a letter beyond ASCII after all of them. "Fini." already ends in
    // "." and stays; an empty message stays empty.
    const Case cases[] = {
        {"Accès au fichier refusé", "Accès au fichier refusé."},
        {"Erreur E/S 32", "Erreur E/S 32."},
        {"Fini.", "Fini."},
        {"Vide!!!", "Vide!!!"},      // "!" sorts before "."
        {"liste,", "liste,"},        // so does ","
        {"chemin/", "chemin/."},     // "/" sorts after
        {"supprimé", "supprimé."},  // a letter beyond ASCII sorts after
        {"", ""},
    };
    for (const Case& c : cases) {
        boxes.clear();
        Application->ShowException(std::runtime_error(c.message));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, c.shown) << c.message;
        EXPECT_EQ(boxes[0].Caption, "Mnemova");
        EXPECT_EQ(boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(boxes[0].Buttons, std::vector<std::string>{"OK"});
    }
}

// A form whose creation handler fails halfway.
class FailingForm : public TForm {
public:
    explicit FailingForm(TComponent* owner) : TForm(owner) {
        OnCreate = [this](TObject*) {
            stepsDone = 1;
            throw std::runtime_error("Fichier introuvable");
        };
        // DoCreate runs inside the constructor, so OnCreate's throw happens during construction;
        // the constructor is expected to finish with `constructed` set and the error shown.
        DoCreate();
        constructed = true;
    }
    int stepsDone = 0;
    bool constructed = false;
};

TEST_F(FormsTest, FailureInFormCreateIsShownAndTheFormStillComesUp) {
    FailingForm form(nullptr);
    EXPECT_TRUE(form.constructed);
    EXPECT_EQ(form.stepsDone, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Fichier introuvable.");
}

TEST_F(FormsTest, AStepQueuedFromAnotherThreadRunsOnTheWindowThreadAsAHandlerDoes) {
    std::thread::id ranOn;
    bool ran = false;
    {
        auto form = std::make_unique<TForm>(nullptr);
        // The thread is joined before the checks, so Queue has returned but the step is expected
        // to wait for the event loop.
        std::thread([&form, &ranOn, &ran] {
            form->Queue([&ranOn, &ran] {
                ranOn = std::this_thread::get_id();
                ran = true;
                throw std::runtime_error("Echec de l'étape");
            });
        }).join();
        EXPECT_FALSE(ran) << "only at the loop's next turn";
        // qWaitFor turns the event loop on this thread, where the step must run.
        ASSERT_TRUE(QTest::qWaitFor([&ran] { return ran; }, 5000));
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        // Its failure shows in the error box, as a handler's does.
        ASSERT_EQ(boxes.size(), 1u);
        // The exception thrown by the step ends as an error box with a full stop, like a
        // handler's.
        EXPECT_EQ(boxes[0].Text, "Echec de l'étape.");
        // A step still waiting when its form goes is dropped.
        ran = false;
        // Queued just before the form is destroyed at the closing brace; processing events
        // afterwards must not run it.
        form->Queue([&ran] { ran = true; });
    }
    QApplication::processEvents();
    EXPECT_FALSE(ran);
}

class MainAndDialog : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        // CreateForm fills `main`, which the rest of the fixture dereferences.
        Application->CreateForm(main);
        main->SetClientSize(435, 416);
        main->SetPosition(TPosition::poScreenCenter);
        main->Show();
    }
    void TearDown() override {
        // Run is called after Terminate, so the loop it enters has already been told to end.
        Application->Terminate();
        Application->Run();
        FormsTest::TearDown();
    }
    TForm* main = nullptr;
};

TEST_F(MainAndDialog, ModalFormsAreCentredOnTheMainWindowInTheirFrames) {
    struct Case {
        TFormBorderStyle style;
        int width, height;
        Qt::WindowType kind;
        bool resizable;
    };
    // The two tool-window styles become Qt::Tool and the dialog style Qt::Dialog; only
    // bsSizeToolWin may be resized.
    const Case cases[] = {
        {TFormBorderStyle::bsToolWindow, 444, 178, Qt::Tool, false},
        {TFormBorderStyle::bsDialog, 323, 190, Qt::Dialog, false},
        {TFormBorderStyle::bsSizeToolWin, 149, 194, Qt::Tool, true},
    };
    for (const Case& c : cases) {
        TForm dialog(main);
        dialog.SetCaption("Gestion des listes");
        dialog.SetBorderStyle(c.style);
        dialog.SetPosition(TPosition::poMainFormCenter);
        dialog.SetClientSize(c.width, c.height);
        bool seen = false;
        // Runs while the modal form is up; its checks see the form on screen, and Close ends
        // ShowModal.
        onDialog = [&](TForm& shown) {
            seen = true;
            EXPECT_EQ(&shown, &dialog);
            QWidget* window = dialog.Handle();
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), window);
            EXPECT_EQ(window->windowType(), c.kind);
            EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
            EXPECT_EQ(dialog.ClientWidth(), c.width);
            EXPECT_EQ(dialog.ClientHeight(), c.height);
            EXPECT_EQ(window->minimumSize() == window->maximumSize(), !c.resizable);
            // The two frame centres may differ by at most 4 pixels in x plus y.
            const QPoint offset = window->frameGeometry().center() - main->Handle()->frameGeometry().center();
            EXPECT_LE(offset.manhattanLength(), 4) << "centred but for rounding and frame margins";
            dialog.Close();
        };
        dialog.ShowModal();
        EXPECT_TRUE(seen);
        EXPECT_FALSE(dialog.Handle()->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(MainAndDialog, ModalFormLeftOpenIsClosedAsByItsCloseBox) {
    TForm dialog(main);
    dialog.SetClientSize(100, 100);
    // No onDialog is set, so nothing closes the form; ShowModal is still expected to return with
    // the form hidden, and the dialog count rises to 1.
    dialog.ShowModal();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(dialog.Handle()->isVisible());
    EXPECT_FALSE(Application->Terminated()) << "only the main form ends the program";
}

TEST_F(MainAndDialog, ClientAreaLiesBelowTheMenuBarAtItsDesignedSize) {
    TMainMenu menu(main);
    TMenuItem file(&menu);
    file.SetCaption("Fichier");
    main->SetClientSize(435, 416);
    QApplication::processEvents();
    auto* bar = static_cast<QMenuBar*>(menu.Handle());
    EXPECT_EQ(main->ClientWidth(), 435);
    EXPECT_EQ(main->ClientHeight(), 416);
    // The client area starts right under the menu bar, and the window is 416 plus the bar's height
    // tall, so SetClientSize leaves the menu out.
    EXPECT_EQ(main->ClientWidget()->y(), bar->height());
    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(main->Handle()->height(), 416 + bar->height());
    EXPECT_EQ(main->Handle()->minimumSize(), main->Handle()->maximumSize()) << "not resizable";
}

TEST_F(MainAndDialog, ClosingTheMainFormEndsTheProgram) {
    // Closing the main form sets Terminated at once, without running the loop.
    main->Close();
    EXPECT_TRUE(Application->Terminated());
}

}  // namespace
