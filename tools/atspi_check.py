#!/usr/bin/python3
"""Checks what a screen reader finds in Mnemova's windows and dialogs.

Run by tools/atspi_check.sh, which starts the program on an X server with the
desktop's accessibility bus. Walks the program's AT-SPI tree and checks that
every control has a name and that the controls are named after their labels
or captions. Then works through a quiz and a revision as a screen reader user
would, through the bus alone, and checks that the answer field tells its
verdict (right, wrong, and near in the revision); opens the progress window
and checks that its controls and charts are named; opens the list's table and
reads its titles and cells; opens the revision's settings, the list manager,
the quiz length dialog, the About box and,
through the open dialog and a small file, the import dialog, checks that each
control is announced by its label or caption, and closes each again. Exits 1
and lists what is wrong when a check fails.
"""
import os
import sys
import threading
import time

import pyatspi
from gi.repository import GLib

# Roles of the things a user acts on or is told about; each needs a name.
CONTROL_ROLES = {
    "push button", "text", "combo box", "menu item", "check menu item",
    "radio menu item", "radio button", "check box", "panel",
}

# (role, name) of controls of the main window at first start, each named by
# its label or caption. The combo box itself is named by its text, as Qt does
# on Linux; its edit, where the focus goes, carries the label.
EXPECTED = [
    ("text", "Libellé du premier :"),
    ("text", "Libellé du deuxieme :"),
    ("text", "Liste actuelle :"),
    ("text", "Mot (Français) :"),
    ("text", "Mot (Autre langue....) :"),
    ("text", "Commentaire :"),
    ("panel", "Données"),
    ("push button", "Enregistrer"),
    ("push button", "Suivant->"),
    ("push button", "<-Précédent"),
    ("push button", "Supprimer"),
    ("push button", "Modifier"),
    ("menu item", "Fichier"),
    ("menu item", "Gestion  des listes..."),
    ("menu item", "Nombre de mots par interrogation..."),
    ("menu item", "Afficher Réponses Bonnes/Fausses"),
    ("menu item", "Tableau de la liste..."),
    ("menu item", "Progrès..."),
    ("menu item", "Réglages de la révision..."),
    ("menu item", "Quitter"),
    ("menu item", "Mode"),
    ("menu item", "Enregistrement"),
    ("menu item", "Lecture"),
    ("menu item", "Interrogation sur 2ième mot"),
    ("menu item", "Interrogation sur 1ier mot"),
    ("menu item", "Révision"),
    ("menu item", "Compter ma réponse juste"),
    ("menu item", "Prononciation"),
    ("menu item", "Écouter le premier mot"),
    ("menu item", "Écouter le deuxième mot"),
    ("menu item", "Lire automatiquement"),
    ("menu item", "A propos de..."),
    ("menu item", "Mnemova "),
]


def find_application(name, seconds=90):
    """The application once its main window is in the tree; a program built
    with the sanitizers may take long to start on a busy machine."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.1)
    sys.exit(f"{name} did not appear on the accessibility bus within {seconds} s")


def nodes(root):
    """Every node under root, depth first, as (role, name, description, path)."""
    found = []

    def walk(node, path):
        role = node.getRoleName()
        here = f"{path}/{role}"
        found.append((role, node.name, node.description, here))
        for child in node:
            if child is not None:
                walk(child, here)

    walk(root, "")
    return found


def find(root, role, name):
    """The first node under root with this role and name, or None."""
    if root.getRoleName() == role and root.name == name:
        return root
    for child in root:
        if child is not None:
            found = find(child, role, name)
            if found is not None:
                return found
    return None


def wait_for(what, check, seconds=10):
    """Polls until check() holds; the program answers the bus from its own loop."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if check():
                return True
        except GLib.GError:
            # A window closing or opening while its tree was walked: an
            # object went from under the walk. Look again.
            pass
        time.sleep(0.05)
    print(f"timed out waiting for {what}")
    return False


def quiz_verdicts(app):
    """Stores a pair, then answers it wrongly and rightly: the field says which."""
    first = find(app, "text", "Mot (Français) :")
    second = find(app, "text", "Mot (Autre langue....) :")
    store = find(app, "push button", "Enregistrer")
    next_button = find(app, "push button", "Suivant->")
    quiz_second = find(app, "menu item", "Interrogation sur 2ième mot")
    quiz_first = find(app, "menu item", "Interrogation sur 1ier mot")
    if None in (first, second, store, next_button, quiz_second, quiz_first):
        return ["quiz: a control to work the quiz with is missing"]

    def text(node):
        return node.queryText().getText(0, -1)

    def press(node):
        node.queryAction().doAction(0)

    steps = []
    first.queryEditableText().setTextContents("chat")
    second.queryEditableText().setTextContents("cat")
    press(store)
    steps.append(wait_for("the pair to be stored",
                          lambda: find(app, "label", "Nbre enregistrements : 1") is not None))
    press(quiz_second)
    press(next_button)
    steps.append(wait_for("the question", lambda: text(first) == "chat"))
    second.queryEditableText().setTextContents("dog")
    press(next_button)
    steps.append(wait_for("a wrong answer told", lambda: second.description == "Mauvaise réponse"))
    press(quiz_first)
    press(next_button)
    steps.append(wait_for("the next question", lambda: text(second) == "cat" and second.description == ""))
    first.queryEditableText().setTextContents("chat")
    press(next_button)
    steps.append(wait_for("a right answer told", lambda: first.description == "Bonne réponse"))
    return [] if all(steps) else ["quiz: the answer field did not tell its verdict"]


def revision_verdict(app):
    """A revision of a new pair: a wrong answer is told as in the quiz."""
    first = find(app, "text", "Mot (Français) :")
    second = find(app, "text", "Mot (Autre langue....) :")
    store = find(app, "push button", "Enregistrer")
    next_button = find(app, "push button", "Suivant->")
    entry = find(app, "menu item", "Enregistrement")
    revision = find(app, "menu item", "Révision")
    if None in (first, second, store, next_button, entry, revision):
        return ["revision: a control to work the revision with is missing"]

    def text(node):
        return node.queryText().getText(0, -1)

    # A pair never asked, so that the revision has new words to ask.
    entry.queryAction().doAction(0)
    first.queryEditableText().setTextContents("chien")
    second.queryEditableText().setTextContents("dog")
    store.queryAction().doAction(0)
    if not wait_for("the pair to be stored", lambda: find(app, "label", "Nbre enregistrements : 2") is not None):
        return ["revision: the new pair was not stored"]
    revision.queryAction().doAction(0)
    next_button.queryAction().doAction(0)
    # The new word alone: the quiz's word, answered today, waits for tomorrow.
    if not wait_for("the revision's question", lambda: find(app, "label", "Révision : 1 sur 1") is not None):
        return ["revision: no question asked"]
    blank = first if text(first) == "" else second
    blank.queryEditableText().setTextContents("faux")
    next_button.queryAction().doAction(0)
    if not wait_for("a wrong answer told", lambda: blank.description == "Mauvaise réponse"):
        return ["revision: the answer field did not tell its verdict"]
    # The next question, answered with the case of its letters changed: near.
    next_button.queryAction().doAction(0)
    if not wait_for("the next question", lambda: first.description == "" and second.description == ""):
        return ["revision: no next question"]
    asked_first = text(first) == ""
    blank = first if asked_first else second
    blank.queryEditableText().setTextContents("CHIEN" if asked_first else "DOG")
    next_button.queryAction().doAction(0)
    if not wait_for("a near answer told", lambda: blank.description == "Presque juste"):
        return ["revision: a near answer was not told as such"]
    return []


def progress_window(app):
    """Opens "Progrès...": its counts, setting and charts are named."""
    item = find(app, "menu item", "Progrès...")
    if item is None:
        return ["progress: no menu item"]
    # The window is modal: the program answers the action only once it is
    # closed, if at all before the bus gives up, so the action runs beside
    # the checks, which close the window when done.
    def open_window():
        try:
            item.queryAction().doAction(0)
        except Exception:  # the bus's timeout on a modal action; the window is what counts
            pass

    opener = threading.Thread(target=open_window, daemon=True)
    opener.start()
    window = {}

    def shown():
        for child in app:
            if child is not None and child.name == "Progrès":
                window["node"] = child
                return True
        return False

    if not wait_for("the progress window", shown):
        return ["progress: the window did not open"]
    problems = []
    tree = nodes(window["node"])
    for role, name, _, path in tree:
        if role in CONTROL_ROLES and not name.strip():
            problems.append(f"progress: no name: {path}")
    present = {name for _, name, _, _ in tree}
    for name in ("Interrogation sur 2ième mot", "Interrogation sur 1ier mot", "Nouveaux mots par jour : 20",
                 "Révisions prévues, 30 prochains jours", "Fermer"):
        if name not in present:
            problems.append(f"progress: nothing named {name!r}")
    close = find(window["node"], "push button", "Fermer")
    if close is not None:
        close.queryAction().doAction(0)
    opener.join(10)
    return problems


def run_modal(action):
    """Runs action beside the checks: a modal window's action returns only once
    the window is closed, if at all before the bus gives up."""
    def run():
        try:
            action()
        except Exception:  # the bus's timeout on a modal action; the window is what counts
            pass

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    return thread


def window_with(app, what, holds, seconds=10):
    """The top-level window of app for which holds(window) is true, or None."""
    found = {}

    def shown():
        for child in app:
            if child is not None and holds(child):
                found["node"] = child
                return True
        return False

    return found["node"] if wait_for(what, shown, seconds) else None


def closed(app, window):
    """Whether window has left the application's windows."""
    try:
        return not window.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:  # already gone from the tree
        return True


def announced(node):
    """The names a screen reader gives node: its own, its labels', and for a
    combo box its edit's, where the focus goes. On Linux Qt names a combo box
    by its text and ties the label to it by a relation."""
    names = {node.name} if node.name.strip() else set()
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names |= {relation.getTarget(i).name for i in range(relation.getNTargets())}
    if node.getRoleName() == "combo box":
        names |= {child.name for child in node if child is not None and child.getRoleName() == "text"}
    return {name for name in names if name.strip()}


def named_controls(label, window, expected):
    """Every control of window is announced by a name; each (role, name) of
    expected is announced so."""
    problems = []
    present = set()
    seen = []

    def walk(node, parent_role, path):
        role = node.getRoleName()
        here = f"{path}/{role}"
        names = announced(node)
        seen.append(f"{here} {sorted(names)}")
        present.update((role, name) for name in names)
        # A combo box's drop-down list and a table's viewport are containers
        # Qt adds, not controls.
        inner = (role == "list" and parent_role == "combo box") or (role == "panel" and parent_role == "table")
        if role in CONTROL_ROLES | {"list", "table"} and not inner and not names:
            problems.append(f"{label}: no name: {here}")
        for child in node:
            if child is not None:
                walk(child, role, here)

    walk(window, "", "")
    for role, name in expected:
        if (role, name) not in present:
            problems.append(f"{label}: missing: {role} named {name!r}")
    if problems:
        for line in seen:
            print(f"  {label}: {line}")
    return problems


def dialog(app, label, item_name, title, expected, close_name):
    """Opens a dialog from its menu item as a user would, checks its controls
    and closes it with its button."""
    item = find(app, "menu item", item_name)
    if item is None:
        return [f"{label}: no menu item {item_name!r}"]
    opener = run_modal(lambda: item.queryAction().doAction(0))
    window = window_with(app, f"the {label} window", lambda node: node.name == title)
    if window is None:
        return [f"{label}: the window did not open"]
    problems = named_controls(label, window, expected)
    close = find(window, "push button", close_name)
    if close is None:
        return problems + [f"{label}: no {close_name!r} button to close it"]
    close.queryAction().doAction(0)
    if not wait_for(f"the {label} window to close", lambda: closed(app, window)):
        problems.append(f"{label}: {close_name!r} did not close the window")
    opener.join(10)
    return problems


def revision_settings(app):
    return dialog(app, "revision settings", "Réglages de la révision...", "Réglages de la révision", [
        ("spin button", "Nouveaux mots par jour :"),
        ("panel", "Une réponse qui diffère par"),
        ("combo box", "Majuscules :"),
        ("combo box", "Accents :"),
        ("combo box", "Fautes de frappe :"),
        ("push button", "Ajuster à mes réponses"),
        ("push button", "Fermer"),
    ], "Fermer")


def entry_mode(app):
    """Switches to entry: lists are managed and imported only outside quizzes
    and revisions."""
    entry = find(app, "menu item", "Enregistrement")
    if entry is None:
        return False
    entry.queryAction().doAction(0)
    return True


def table_window(app):
    """Opens "Tableau de la liste...": its fields and table are named, the
    table's titles and cells are read, and "Fermer" closes it."""
    item = find(app, "menu item", "Tableau de la liste...")
    if item is None or not entry_mode(app):
        return ["table: no menu item to reach it"]
    opener = run_modal(lambda: item.queryAction().doAction(0))
    window = window_with(app, "the table window", lambda node: node.name.startswith("Tableau de la liste"))
    if window is None:
        return ["table: the window did not open"]
    problems = named_controls("table", window, [
        ("text", "Rechercher :"),
        ("check box", "Mots difficiles seulement"),
        ("combo box", "Trier par :"),
        ("check box", "Ordre décroissant"),
        ("table", "Entrées de la liste"),
        ("push button", "Fermer"),
    ])
    grid = find(window, "table", "Entrées de la liste")
    if grid is not None:
        cells = grid.queryTable()
        titles = [cells.getColumnDescription(c) for c in range(cells.nColumns)]
        first = cells.getAccessibleAt(0, 1)
        if titles[:4] != ["N°", "Français", "Autre langue....", "Commentaire"] or first is None or \
                first.name != "chat":
            problems.append(f"table: titles {titles[:4]}, first cell {first.name if first else None!r}")
    close = find(window, "push button", "Fermer")
    if close is not None:
        close.queryAction().doAction(0)
        if not wait_for("the table window to close", lambda: closed(app, window)):
            problems.append("table: 'Fermer' did not close the window")
    opener.join(10)
    return problems


def list_dialog(app):
    if not entry_mode(app):
        return ["lists: no menu item to switch to entry"]
    return dialog(app, "lists", "Gestion  des listes...", "Gestion des listes", [
        ("text", "Nouveau nom :"),
        ("text", "Commentaire :"),
        ("push button", "Ajouter nouvelle liste"),
        ("push button", "Modifier"),
        ("combo box", "Listes"),
        ("push button", "Supprimer"),
        ("push button", "OK"),
    ], "OK")


def quiz_length_dialog(app):
    return dialog(app, "quiz length", "Nombre de mots par interrogation...", " mots par interrogation", [
        ("panel", "Nombre de mots par interrogation"),
        ("radio button", "10"), ("radio button", "20"), ("radio button", "30"),
        ("radio button", "40"), ("radio button", "50"),
        ("push button", "OK"),
    ], "OK")


def about_box(app):
    return dialog(app, "about", "Mnemova ", "A propos de ", [
        ("panel", "A propos de Mnemova"),
        ("label", "Mnemova V 1.02"),
        ("push button", "OK"),
    ], "OK")


def import_dialog(app):
    """Imports a small file from the scratch folder: answers the open dialog
    over the bus, checks the import dialog's controls, and cancels it."""
    with open("mots.csv", "w", encoding="utf-8") as out:
        out.write("chat;cat;animal\nchien;dog;animal\n")
    item = find(app, "menu item", "Importer une liste...")
    if item is None or not entry_mode(app):
        return ["import: no menu item to reach it"]
    opener = run_modal(lambda: item.queryAction().doAction(0))

    def file_dialog(node):
        return node.name == "Importer une liste" and find(node, "push button", "Importer") is None

    chooser = window_with(app, "the open dialog", file_dialog)
    if chooser is None:
        return ["import: the open dialog did not open"]
    edits = [n for n in walk_nodes(chooser) if n.getRoleName() == "text" and
             n.getState().contains(pyatspi.STATE_EDITABLE)]
    # Qt's own dialog speaks French, as the program does.
    open_button = find(chooser, "push button", "Ouvrir")
    if not edits or open_button is None or find(chooser, "push button", "Annuler") is None:
        names = [(r, n) for r, n, _, _ in nodes(chooser)]
        return [f"import: no file name field or no 'Ouvrir' and 'Annuler' in the open dialog: {names}"]
    # The file name field is the one that has the focus when the dialog opens.
    field = next((n for n in edits if n.getState().contains(pyatspi.STATE_FOCUSED)), edits[-1])
    field.queryEditableText().setTextContents(os.path.abspath("mots.csv"))
    chosen = run_modal(lambda: open_button.queryAction().doAction(0))
    window = window_with(app, "the import window",
                         lambda node: node.name == "Importer une liste" and
                         find(node, "push button", "Importer") is not None)
    if window is None:
        return ["import: the import window did not open"]
    problems = named_controls("import", window, [
        ("table", "Colonnes :"),
        ("combo box", "Premier mot :"),
        ("combo box", "Deuxième mot :"),
        ("combo box", "Commentaire :"),
        ("check box", "La première ligne est un en-tête (non importée)"),
        ("list", "Aperçu :"),
        ("list", "Refusées :"),
        ("list", "Modifiées :"),
        ("text", "Nom :"),
        ("text", "Description :"),
        ("push button", "Importer"),
        ("push button", "Annuler"),
    ])
    cancel = find(window, "push button", "Annuler")
    if cancel is None:
        return problems
    cancel.queryAction().doAction(0)
    if not wait_for("the import window to close", lambda: closed(app, window)):
        problems.append("import: 'Annuler' did not close the window")
    chosen.join(10)
    opener.join(10)
    return problems


def walk_nodes(root):
    """Every accessible under root, depth first."""
    yield root
    for child in root:
        if child is not None:
            yield from walk_nodes(child)


def main():
    app = find_application("mnemova")
    tree = nodes(app)
    problems = []
    for role, name, _, path in tree:
        # The drop-down list of the combo box is a container, not a control.
        if role in CONTROL_ROLES and not name.strip():
            problems.append(f"no name: {path}")
    present = {(role, name) for role, name, _, _ in tree}
    for role, name in EXPECTED:
        if (role, name) not in present:
            problems.append(f"missing: {role} named {name!r}")
    for problem in problems:
        print(problem)
    named = sum(1 for role, name, _, _ in tree if role in CONTROL_ROLES and name.strip())
    print(f"{named} controls named, {len(problems)} problems")
    verdicts = quiz_verdicts(app)
    for problem in verdicts:
        print(problem)
    if not verdicts:
        print("quiz verdicts told: Mauvaise réponse, Bonne réponse")
    problems += verdicts
    for check in (revision_verdict, progress_window, table_window, revision_settings, list_dialog,
                  quiz_length_dialog, about_box,
                  import_dialog):
        found = check(app)
        for problem in found:
            print(problem)
        problems += found
    if not problems:
        print("revision verdicts told; progress window, table, revision settings, lists, quiz length, about and "
              "import dialogs named")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
