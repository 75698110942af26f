// The floor of the start-up benchmark: a plain Qt program that shows a window
// of Mnemova's size with the same controls, and reads and writes nothing.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <initializer_list>
#include <type_traits>
#include <utility>

namespace {

// Makes a widget owned by `parent`, placed in the parent's coordinates, and sets its text
// according to the widget's kind. The rest of main relies on Qt's parent ownership, so nothing
// here is deleted by hand.
template <class W>
W* Place(QWidget* parent, int left, int top, int width, int height, const char* text = nullptr) {
    auto* widget = new W(parent);
    widget->setGeometry(left, top, width, height);
    if constexpr (std::is_same_v<W, QLineEdit>) {
        // Line edits take at most 253 characters; one given no text starts empty.
        widget->setMaxLength(253);
        if (text != nullptr) widget->setText(QString::fromUtf8(text));
    } else if constexpr (std::is_same_v<W, QGroupBox>) {
        widget->setTitle(QString::fromUtf8(text));
    } else if constexpr (requires { widget->setText(QString()); }) {
        if (text != nullptr) widget->setText(QString::fromUtf8(text));
    }
    return widget;
}

void AddMenu(QMenuBar* bar, const char* title,
             std::initializer_list<std::pair<const char*, int>> items) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(title));
    for (const auto& [caption, key] : items) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        // A key of 0 leaves the item without a shortcut.
        if (key != 0) action->setShortcut(QKeySequence(key));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Mnemova "));
    auto* layout = new QVBoxLayout(&window);
    // With no margins, the client area starts right under the menu bar.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(&window);
    AddMenu(bar, "Fichier",
            {{"Gestion  des listes...", Qt::Key_F2},
             {"Nombre de mots par interrogation...", Qt::Key_F5},
             {"Afficher Réponses Bonnes/Fausses", Qt::Key_F3},
             {"Quitter", Qt::Key_F4}});
    AddMenu(bar, "Mode",
            {{"Enregistrement", Qt::Key_F6},
             {"Lecture", Qt::Key_F7},
             {"Interrogation sur 2ième mot", Qt::Key_F8},
             {"Interrogation sur 1ier mot", Qt::Key_F9}});
    AddMenu(bar, "A propos de...", {{"Mnemova ", 0}});
    layout->setMenuBar(bar);
    auto* client = new QWidget(&window);
    client->setFixedSize(435, 416);
    layout->addWidget(client);
    // The fixed-size constraint sizes the window to the menu bar plus the 435 by 416 client and
    // stops the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Place<QLabel>(client, 17, 40, 90, 13, "Libellé du premier :");
    Place<QLabel>(client, 17, 67, 100, 13, "Libellé du deuxieme :");
    Place<QLabel>(client, 20, 101, 69, 13, "Liste actuelle :");
    Place<QLineEdit>(client, 131, 37, 287, 21, "Français");
    Place<QLineEdit>(client, 131, 64, 287, 21, "Autre langue....");
    auto* group = Place<QGroupBox>(client, 8, 120, 419, 217, "Données");
    Place<QLabel>(group, 8, 72, 25, 13, "Mot (Français) :");
    Place<QLabel>(group, 8, 112, 25, 13, "Mot (Autre langue....) :");
    Place<QLabel>(group, 8, 157, 111, 13, "Nbre enregistrements : 0");
    Place<QLabel>(group, 8, 131, 70, 13, "Commentaire :");
    // Hidden controls are still built, so their cost is part of the start-up being measured.
    Place<QLabel>(group, 3, 24, 310, 23, "Reponses Bonnes 0 , Fausses : 0")->hide();
    Place<QLineEdit>(group, 136, 72, 274, 21);
    Place<QLineEdit>(group, 136, 112, 274, 21);
    Place<QPushButton>(group, 332, 160, 75, 25, "Suivant->")->hide();
    Place<QLineEdit>(group, 136, 136, 274, 21);
    Place<QPushButton>(group, 251, 160, 75, 25, "<-Précédent")->hide();
    auto* lists = Place<QComboBox>(client, 131, 93, 287, 21);
    lists->setEditable(true);
    lists->addItem(QStringLiteral("Base(Fichier de base ne peut-être supprimé)"));
    Place<QPushButton>(client, 176, 343, 75, 25, "Enregistrer");
    Place<QPushButton>(client, 8, 343, 75, 25, "Supprimer")->hide();
    Place<QPushButton>(client, 352, 343, 75, 25, "Modifier")->hide();

    // adjustSize settles the window's size before the centring, which uses its rect.
    window.adjustSize();
    // Without a primary screen, the window is shown where it was made.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
    window.show();
    // exec returns once the window closes, and main returns the application's exit code.
    return QApplication::exec();
}
