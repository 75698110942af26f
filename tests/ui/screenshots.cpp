// Renders the main window in each of its modes and each dialog into PNG files,
// on Qt's offscreen platform, from a small vocabulary made in a scratch folder.
// Usage: screenshots <output folder> [<picture> <file name>]
// With a picture named, only that one is written, under the file name given:
// tools/screenshot.sh so renders the window again under a themed desktop.
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "ui/Unit1.h"
#include "vcl/Forms.h"

namespace {

std::filesystem::path outFolder;
std::string onlyPicture, onlyAs;  // empty: every picture, under its own name
bool failed = false;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    qt_message_output(type, context, message);
}

void Save(TForm& form, const char* name) {
    if (!onlyPicture.empty() && onlyPicture != name) return;
    QApplication::processEvents();
    const std::filesystem::path path = outFolder / (onlyAs.empty() ? std::string(name) : onlyAs);
    if (!form.Handle()->grab().toImage().save(QString::fromStdString(path.string()))) {
        std::fprintf(stderr, "could not write %s\n", path.string().c_str());
        failed = true;
        return;
    }
    std::printf("Wrote %s\n", path.string().c_str());
}

void MakeVocabulary() {
    TInfos info("info.vqz");
    info.Add("info1251616112", "Français", "Anglais", "", "");
    info.SaveToFile();
    TInfos lists("listes.vqz");
    lists.Add("animaux", "animaux", "Les animaux de la ferme", "", "");
    lists.Add("Base", "Base", "Fichier de base ne peut-être supprimé", "", "");
    lists.Add("Verbes", "Verbes", "Verbes irréguliers", "", "");
    lists.SaveToFile();
    TInfos animals("animaux.vqz");
    const char* const pairs[][3] = {
        {"le chat", "the cat", "félin domestique"}, {"le chien", "the dog", ""},
        {"la vache", "the cow", "elle donne du lait"}, {"le cheval", "the horse", ""},
        {"la poule", "the hen", "et le coq : the rooster"}, {"le mouton", "the sheep", "pluriel : sheep"},
        {"le cochon", "the pig", ""},
    };
    for (const auto& p : pairs) animals.Add(p[0], p[0], p[1], p[2], "");
    animals.SaveToFile();
}

// Six weeks of learning the list Verbes: each evening the due cards, answered
// right about five times in six, then eight new words in both directions.
void MakeHistory() {
    TInfos verbs("Verbes.vqz");
    std::vector<std::string> keys;
    for (int i = 1; i <= 150; ++i) {
        keys.push_back("verbe " + std::to_string(i));
        verbs.Add(keys.back(), keys.back(), "verb " + std::to_string(i), "", "");
    }
    verbs.SaveToFile();
    TOpenOutcome outcome = TMemoryDb::Open(kMemoryDbFileName);
    TMemoryDb& db = *outcome.db;
    std::mt19937 rng(17);
    constexpr std::int64_t kDay = 86400000;
    const std::int64_t tonight = LocalMidnightMs(LocalDayNumber(NowMs())) - kDay / 4;
    std::size_t introduced = 0;
    for (int day = 42; day >= 1; --day) {
        const std::int64_t evening = tonight - day * kDay;
        std::int64_t at = evening;
        auto answer = [&](const std::string& key, int direction) {
            const bool right = rng() % 6 != 0;
            at += 4000 + static_cast<std::int64_t>(rng() % 6000);
            db.RecordAnswer({at, "Verbes", key, direction, right, RatingFor(right), at - evening, kModeRevision});
        };
        for (const Card& card : db.Cards("Verbes")) {
            if (card.due_ms <= evening) answer(card.key, card.direction);
        }
        for (int i = 0; i < 8 && introduced < keys.size(); ++i, ++introduced) {
            answer(keys[introduced], kAskSecond);
            answer(keys[introduced], kAskFirst);
        }
    }
}

void Click(TButton& button) { button.OnClick(&button); }
void Choose(TMenuItem& item) { item.OnClick(&item); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s <output folder> [<picture> <file name>]\n", argv[0]);
        return 2;
    }
    outFolder = std::filesystem::absolute(argv[1]);
    if (argc == 4) {
        onlyPicture = argv[2];
        onlyAs = argv[3];
    }
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string scratch = (std::filesystem::temp_directory_path() / "mnemova-shots-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) return 2;
    std::filesystem::current_path(scratch);
    MakeVocabulary();
    MakeHistory();

    qInstallMessageHandler(QuietHandler);
    Application->Initialize();
    Application->SetTitle("Mnemova");
    // Boxes close at once; each dialog is drawn as it comes up, as set below.
    std::function<void(TForm&)> onDialog;
    std::string pickedFile;
    SetModalReceiver({[](const TMessageBoxInfo&) {},
                      [&onDialog](TForm& form) {
                          if (onDialog) onDialog(form);
                      },
                      [&pickedFile](TFileDialogInfo& info) {
                          info.FileName = pickedFile;
                          return !pickedFile.empty();
                      }});
    Application->CreateForm(Form1);
    TForm1& f = *Form1;
    f.Show();
    f.SetQuizSeed(3);

    // Entry: a pair typed, about to be stored.
    f.Edit3.SetText("le lapin");
    f.Edit4.SetText("the rabbit");
    f.Edit5.SetText("et le lièvre : the hare");
    Save(f, "main-entry.png");
    Click(f.Button1);

    // Reading: the second entry on show.
    Choose(f.Lecture1);
    Click(f.Button2);
    Save(f, "main-reading.png");

    // Quiz on the second term: a wrong answer, shown beside the right one.
    Choose(f.Interrogationsur2imemot1);
    Click(f.Button2);
    f.Edit4.SetText("the cot");
    Click(f.Button2);
    Save(f, "main-quiz-second.png");

    // Quiz on the first term: a right answer.
    Choose(f.Interrogationsur1iermot1);
    Click(f.Button2);
    TInfoPtr asked = f.ShownRecord;
    f.Edit3.SetText(asked ? std::string(asked->Term1()) : std::string());
    Click(f.Button2);
    Save(f, "main-quiz-first.png");
    Choose(f.Enregistrement1);

    // The dialogs, as they come up.
    onDialog = [](TForm& form) {
        if (&form == Form1->Form2.get()) {
            Form1->Form2->ComboBox1.SetItemIndex(0);
            Form1->Form2->ComboBox1Change(&Form1->Form2->ComboBox1);
            Save(form, "dialog-lists.png");
        } else if (&form == Form1->Form4.get()) {
            Save(form, "dialog-questions.png");
        } else if (&form == Form1->Form6.get()) {
            // The memory's figures come from a thread of their own.
            const TLabel& success = Form1->Form6->Label5;
            for (int i = 0; i < 3000 && success.Caption().find("calcul") != std::string::npos; ++i)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            Save(form, "progress.png");
        } else if (&form == Form1->Form8.get()) {
            Save(form, "dialog-revision-settings.png");
        } else if (&form == Form1->Form7.get()) {
            // The words about to be forgotten first, one of them picked.
            TForm7& table = *Form1->Form7;
            table.GridTitleClick(TForm7::kColMemory + TForm7::kMemRecall);
            table.Grid.SetCurrent(TForm7::kColTerm2, 2);
            Save(form, "table.png");
        } else if (&form == Form1->Form5.get()) {
            Save(form, "dialog-import.png");
            Click(Form1->Form5->CancelButton);
        } else {
            Save(form, "dialog-about.png");
        }
    };
    Choose(f.Nouvelleliste1);
    Choose(f.Nombredequestions1);
    Choose(f.MnemovaV1001);
    // The progress of the list learnt for six weeks.
    f.ComboBox1.SetItemIndex(f.ComboBox1.Items().IndexOf("Verbes(Verbes irréguliers)"));
    f.ComboBox1Change(&f.ComboBox1);
    Choose(f.Progres1);
    Choose(f.Reglagesdelarevision1);
    Choose(f.Tableaudelaliste1);

    // The import dialog, for a spreadsheet saved by French Excel: Windows-1252,
    // ";", a header, a column of numbers, a quoted field, two lines it cannot
    // take.
    pickedFile = "Fruits.csv";
    {
        std::FILE* csv = std::fopen(pickedFile.c_str(), "wb");
        const char bytes[] =
            "Nr;Fran\xE7""ais;Anglais;Commentaire\r\n1;la pomme;the apple;\r\n2;la poire;the pear;\r\n"
            "3;\"la p\xEA""che; le brugnon\";\"the peach; the nectarine\";\"fruits \xE0 noyau\"\r\n"
            "4;;the plum;\r\n5;la cerise;the cherry;\"en \x93griotte\x94\"\r\n6;la pomme;the apple again;\r\n";
        std::fwrite(bytes, 1, sizeof bytes - 1, csv);
        std::fclose(csv);
    }
    Choose(f.Importeruneliste1);

    // A revision of the verbs: the first answer typed with a slip.
    Choose(f.Enregistrement1);
    f.ComboBox1.SetItemIndex(f.ComboBox1.Items().IndexOf("Verbes(Verbes irréguliers)"));
    f.ComboBox1Change(&f.ComboBox1);
    Choose(f.Revision1);
    Click(f.Button2);
    if (const TInfoPtr due = f.ShownRecord) {
        TEdit& blank = f.Edit3.Text().empty() ? f.Edit3 : f.Edit4;
        std::string typed(&blank == &f.Edit3 ? due->Term1() : due->Term2());
        typed.erase(2, 1);
        blank.SetText(typed);
        Click(f.Button2);
        Save(f, "main-revision-near.png");
    }

    Application->Terminate();
    Application->Run();
    std::filesystem::current_path(outFolder);
    std::filesystem::remove_all(scratch);
    return failed ? 1 : 0;
}
