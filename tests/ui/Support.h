// A main window started in a fresh working directory of its own, with every
// message box recorded, and the user's ways of acting on it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Permissions.h"
#include "ScratchDir.h"
#include "Recorder.h"
#include "ui/Unit1.h"

struct Record {
    std::string key, term1, term2, comment, extra;
    bool operator==(const Record&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Record& r) {
    return out << '{' << r.key << '|' << r.term1 << '|' << r.term2 << '|' << r.comment << '|'
               << r.extra << '}';
}

inline Record RecordOf(const TInfo& r) {
    return {std::string(r.Key()), std::string(r.Term1()), std::string(r.Term2()), std::string(r.Comment()),
            std::string(r.Extra())};
}

// A store's records in order; its cursor is left where it was.
inline std::vector<Record> RecordsOf(TInfos& store) {
    const int position = store.Position();
    std::vector<Record> records;
    store.Rewind();
    while (store.Next()) records.push_back(RecordOf(*store.Current()));
    store.Rewind();
    for (int i = 0; i < position; ++i) store.Next();
    return records;
}

class MainWindowTest : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        dir_.emplace("mnemova-ui");
    }
    void TearDown() override {
        if (Form1 != nullptr) Shutdown();
        dir_.reset();
        RecordingTest::TearDown();
    }

    // The program's start: Form1 is created (FormCreate runs) and shown, and
    // the desktop gives it the activation.
    void Start() {
        Application->CreateForm(Form1);
        Form1->Show();
        Form1->Handle()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Handle()));
        // The list is read on a thread once the window is up; the tests then
        // change files behind the program, so they wait for that reading, as
        // a user who has seen the list's entries has.
        if (Form1->CurrentList) Form1->CurrentList->Exists("");
    }
    // The program's end, as after "Quitter": the forms go, FormDestroy runs.
    void Shutdown() {
        Application->Terminate();
        Application->Run();
    }

    // The user's actions.
    void Press(Qt::Key key) { QTest::keyClick(Form1->Handle(), key); }
    void Choose(TMenuItem& item) {
        auto* bar = static_cast<QMenuBar*>(Form1->MainMenu1.Handle());
        QAction* top = item.Parent()->Action();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu* drop = top->menu();
        ASSERT_TRUE(drop->isVisible());
        QTest::mouseClick(drop, Qt::LeftButton, {}, drop->actionGeometry(item.Action()).center());
    }
    QComboBox* Selector() { return static_cast<QComboBox*>(Form1->ComboBox1.Handle()); }
    void Pick(int index) {
        Selector()->showPopup();
        QAbstractItemView* view = Selector()->view();
        const QRect row = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    }
    // Types over the whole text of the selector, as after Ctrl+A.
    void TypeInSelector(const QString& text) {
        QTest::keyClick(Selector(), Qt::Key_A, Qt::ControlModifier);
        TypeText(Selector(), text);
    }
    void BackspaceInSelector() { QTest::keyClick(Selector(), Qt::Key_Backspace); }
    // A click on a button the user can see.
    static void Click(TButton& button) {
        ASSERT_TRUE(button.Handle()->isVisible()) << button.Caption();
        QTest::mouseClick(button.Handle(), Qt::LeftButton);
    }
    // Types over the whole text of an edit, as after Ctrl+A; an empty text clears it.
    static void TypeInto(TEdit& edit, const QString& text) {
        QTest::keyClick(edit.Handle(), Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty()) QTest::keyClick(edit.Handle(), Qt::Key_Delete);
        TypeText(edit.Handle(), text);
    }
    std::vector<std::string> MessageTexts() {
        std::vector<std::string> texts;
        for (const TMessageBoxInfo& box : boxes) texts.push_back(box.Text);
        boxes.clear();
        return texts;
    }

    std::vector<std::string> SelectorItems() {
        std::vector<std::string> items;
        for (int i = 0; i < Form1->ComboBox1.Items().Count(); ++i) items.push_back(Form1->ComboBox1.Items()[i]);
        return items;
    }
    std::vector<std::string> ErrorTexts() {
        std::vector<std::string> texts;
        for (const TMessageBoxInfo& box : boxes) {
            EXPECT_EQ(box.Icon, TMsgIcon::Error) << box.Text;
            EXPECT_EQ(box.Caption, "Mnemova");
            texts.push_back(box.Text);
        }
        return texts;
    }

    // Files of the working directory.
    static void WriteStore(const std::string& file, const std::vector<Record>& records) {
        std::filesystem::remove(file);
        TInfos store(file);
        for (const Record& r : records) store.Add(r.key, r.term1, r.term2, r.comment, r.extra);
        store.SaveToFile();
    }
    static std::vector<Record> ReadStore(const std::string& file) {
        TInfos store(file);
        return RecordsOf(store);
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The database of answers and the files SQLite keeps beside it while it is open.
    static bool IsMemoryFile(const std::string& name) {
        const std::string db = kMemoryDbFileName;
        return name == db || name == db + "-wal" || name == db + "-shm" || name == db + "-journal";
    }
    // Each name in the working directory with its size in bytes, sorted; the
    // empty lock file that every start holds, and the database of answers,
    // aside.
    static std::vector<std::pair<std::string, std::uintmax_t>> Listing() {
        std::vector<std::pair<std::string, std::uintmax_t>> names;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            if (e.path().filename() == kLockFileName || IsMemoryFile(e.path().filename().string())) continue;
            names.emplace_back(e.path().filename().string(), e.is_regular_file() ? e.file_size() : 0);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every file of the working directory with its bytes.
    static std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            if (e.is_regular_file()) files[e.path().filename().string()] = Bytes(e.path().string());
        }
        return files;
    }
    // The program ends as a kill ends it: its files stay exactly as they are
    // at this moment, since every change was on the disk before its handler
    // returned. Here the program still ends normally, and its folder is then
    // put back as the kill left it: the record files themselves, by hard
    // links, since a save replaces a file rather than writing into it and
    // recovery tells a file from its replacement; the journal and the
    // database, which the end writes into, by their bytes.
    void Kill() {
        const std::filesystem::path aside = dir_->Path().string() + "-killed";
        std::filesystem::create_directory(aside);
        std::map<std::string, std::string> inPlace;
        for (const auto& [name, bytes] : Files()) {
            if (name == kJournalFileName || IsMemoryFile(name)) {
                inPlace[name] = bytes;
            } else {
                std::filesystem::create_hard_link(name, aside / name);
            }
        }
        const std::size_t shown = boxes.size();
        Shutdown();
        boxes.resize(shown);  // what the normal end showed, the killed program never did
        EmptyFolder();
        for (const auto& e : std::filesystem::directory_iterator(aside)) {
            std::filesystem::create_hard_link(e.path(), e.path().filename());
        }
        std::filesystem::remove_all(aside);
        for (const auto& [name, bytes] : inPlace) {
            if (name != kJournalFileName || !bytes.empty()) WriteBytes(name, bytes);
        }
    }
    static void EmptyFolder() {
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
    }
    static Record List(const std::string& name, const std::string& description) {
        return {name, name, description, "", ""};
    }
    static Record Pair(const std::string& first, const std::string& second) {
        return {first, first, second, "", ""};
    }

    std::optional<ScratchDir> dir_;
};

inline const std::string kBaseItem = "Base(Fichier de base ne peut-être supprimé)";
