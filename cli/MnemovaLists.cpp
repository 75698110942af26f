// mnemova-lists: the word lists of a Mnemova folder from a script: list them,
// import a file into one, export one. The same reading and checks as the
// window's "Importer une liste...".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "Exchange.h"
#include "FichierGest.h"
#include "Folder.h"
#include "Journal.h"
#ifdef MNEMOVA_LEARNING
#include "Learning.h"
#endif
#include "ListNames.h"
#include "SysFile.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace {

// Exit codes of main: 0 when everything was imported, 3 when some lines were refused and the rest
// imported, and 1 when an exception ended the run.
constexpr int kAllImported = 0;
constexpr int kNothingWritten = 1;
constexpr int kSomeRefused = 3;

// Lines of each reason written to standard error without --verbose.
constexpr int kLinesPerReason = 20;

// Printed for --help or -h when it is the first argument.
const char* const kUsage =
    "Usage : mnemova-lists [-C DOSSIER] COMMANDE ...\n"
    "\n"
    "Les listes de mots du dossier de Mnemova (par défaut, le dossier courant).\n"
    "\n"
    "Commandes :\n"
    "  list                       les listes : nom, description, nombre de paires\n"
    "  import FICHIER [--name NOM] [--description TEXTE] [--header | --no-header]\n"
    "         [--columns N,N[,N]] [--verbose]\n"
    "                             importe FICHIER (CSV, texte délimité, notes Anki,\n"
    "                             .kvtml ; - pour l'entrée standard, avec --name)\n"
    "                             dans la liste NOM (par défaut le nom du fichier) ;\n"
    "                             une liste existante reçoit les paires à la suite ;\n"
    "                             --columns : colonnes du premier mot, du deuxième\n"
    "                             et du commentaire, comptées depuis 1\n"
    "  export NOM FICHIER         exporte la liste NOM : .csv en CSV, .tsv ou .txt\n"
    "                             en texte séparé par des tabulations, - sur la\n"
    "                             sortie standard (tabulations)\n"
    "  stats [NOM]                ce que l'on sait de la liste NOM (par défaut de\n"
    "                             chaque liste), dans chaque sens : entrées,\n"
    "                             nouveaux, en cours, connus, à revoir, retenus\n"
    "  reviews NOM FICHIER        les réponses données sur la liste NOM, en CSV ;\n"
    "                             - sur la sortie standard\n"
    "  rebuild                    recalcule chaque carte à partir des réponses\n"
    "  fit                        ajuste la mémoire (les paramètres de FSRS-6) à\n"
    "                             toutes les réponses du dossier ; les nouveaux\n"
    "                             paramètres sont retenus s'ils les prédisent mieux\n"
    "\n"
    "Options :\n"
    "  -C DOSSIER                 les listes sont dans DOSSIER (les FICHIER restent\n"
    "                             relatifs au dossier courant)\n"
    "  --help                     affiche cette aide\n"
    "\n"
    "Les lignes refusées sont comptées par raison sur la sortie d'erreur, puis\n"
    "écrites avec leur numéro (20 par raison, toutes avec --verbose).\n"
    "Code de sortie : 0 tout a été importé, 3 des lignes ont été refusées et le\n"
    "reste importé, 1 rien n'a été écrit. Pour fit : 0 que les nouveaux\n"
    "paramètres soient retenus ou non, 1 si l'ajustement n'a pu se faire.\n";

// A failure that ends the command with nothing written.
struct TFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where a FILE argument is, from the folder the tool works in.
using TUserPath = std::function<std::string(const std::string&)>;

// Names are UTF-8 here on every system; std::filesystem would read a plain
// string in the ANSI code page on Windows.
std::filesystem::path PathOf(const std::string& utf8) {
    // Takes the bytes as UTF-8 whatever the system's code page.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

struct TLabels {
    std::string first = kDefaultLabel1, second = kDefaultLabel2;
};

// Starts from the default labels and takes both terms of the record under kLabelsKey when the info
// file holds one.
TLabels Labels() {
    TLabels labels;
    const TInfos info(kInfoFile);
    if (const TInfoPtr rec = info.Find(kLabelsKey)) {
        labels.first = rec->Term1();
        labels.second = rec->Term2();
    }
    return labels;
}

// Prints one line per list: its two terms and its pair count, or "?" when its file cannot be read.
int List() {
    TInfos lists(kListsFile);
    lists.Rewind();
    while (lists.Next()) {
        const TInfoPtr rec = lists.Current();
        std::string count = "?";
        try {
            // Opening and counting the list file is what may throw; the error is caught just
            // below.
            count = std::to_string(TInfos(ListFileName(rec->Key())).Count());
        } catch (const std::exception&) {
            // A list whose file cannot be read is still listed.
        }
        std::cout << rec->Term1() << '\t' << rec->Term2() << '\t' << count << '\n';
    }
    return kAllImported;
}

// "2,3" or "2,3,4", counted from 1.
exchange::TColumns ParseColumns(const std::string& text) {
    // Collects the 0-based column numbers; for example "2,3,4" gives 1,2,3 and "2,3" gives 1,2
    // with -1 for the comment column.
    std::vector<int> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // When no comma is left, comma - start runs past the end and substr returns the rest of
        // the text.
        const std::string part = text.substr(start, comma - start);
        // Refuses an empty part, a non-digit, or a zero. The limit of four digits keeps stoi from
        // overflowing.
        if (part.empty() || part.size() > 4 ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) < 1) {
            throw TFailure("import : --columns attend deux ou trois numéros de colonne, comme 2,3,4 : " +
                           text);
        }
        numbers.push_back(std::stoi(part) - 1);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // A single number, or more than three, is refused with the same message.
    if (numbers.size() < 2 || numbers.size() > 3) {
        throw TFailure("import : --columns attend deux ou trois numéros de colonne, comme 2,3,4 : " + text);
    }
    return {numbers[0], numbers[1], numbers.size() > 2 ? numbers[2] : -1};
}

// Standard input, whole, as bytes.
std::string ReadStandardInput() {
#ifdef _WIN32
    // Binary mode keeps CR bytes and a Ctrl-Z byte on Windows, so the bytes reach ReadList
    // unchanged.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    // Reads up to end of file; only bad() means a read error, since reaching the end sets eof and
    // fail.
    std::string bytes(std::istreambuf_iterator<char>(std::cin), {});
    if (std::cin.bad()) throw TFailure("lecture de l'entrée standard impossible");
    return bytes;
}

// The count of each reason, then the lines, at most kLinesPerReason of each
// unless `verbose`.
void PrintNotes(const std::string& file, const char* title,
                const std::vector<exchange::TLineNote>& notes, bool verbose) {
    // A kind of note with no entries prints nothing, not even its title.
    if (notes.empty()) return;
    const auto counts = exchange::CountByReason(notes);
    std::cerr << file << ": " << title << " : " << notes.size() << '\n';
    for (const auto& c : counts) std::cerr << "  " << c.title << " : " << c.count << '\n';
    // How many lines of each reason have been printed, indexed as counts is.
    std::vector<int> printed(counts.size());
    auto indexOf = [&](exchange::TReason kind) {
        return static_cast<std::size_t>(
            std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.kind == kind; }) -
            counts.begin());
    };
    for (const auto& n : notes) {
        const std::size_t k = indexOf(n.kind);
        // Without --verbose, a reason's lines past the first kLinesPerReason are skipped and only
        // counted in the summary below.
        if (!verbose && printed[k] >= kLinesPerReason) continue;
        ++printed[k];
        std::cerr << file << ':' << n.line << ": " << n.reason << '\n';
    }
    // A reason with 25 lines prints 20 of them and then "... et 5 autre(s) ligne(s)".
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (printed[k] < counts[k].count) {
            std::cerr << file << ": ... et " << counts[k].count - printed[k] << " autre(s) ligne(s) « "
                      << counts[k].title << " » (--verbose pour toutes)\n";
        }
    }
}

int Import(const std::vector<std::string>& args, const TUserPath& userPath) {
    std::string file, name, description;
    bool named = false, described = false, verbose = false;
    exchange::TImportOptions options;
    // Options that take a value only match when a value follows. A trailing "--name" starts with
    // '-', so it ends up refused as an unexpected argument.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--name" || a == "--description") && i + 1 < args.size()) {
            (a == "--name" ? name : description) = args[++i];
            (a == "--name" ? named : described) = true;
        } else if (a == "--columns" && i + 1 < args.size()) {
            options.columns = ParseColumns(args[++i]);
        } else if (a == "--header") {
            options.header = exchange::THeaderRule::Skip;
        } else if (a == "--no-header") {
            options.header = exchange::THeaderRule::Keep;
        } else if (a == "--verbose") {
            verbose = true;
        } else if (file.empty() && (a == "-" || (!a.empty() && a[0] != '-'))) {
            file = a;
        } else {
            throw TFailure("import : argument inattendu " + a);
        }
    }
    if (file.empty()) throw TFailure("import : quel fichier ?");
    const bool standardInput = file == "-";
    if (standardInput && !named) {
        throw TFailure("import : --name NOM est nécessaire pour lire l'entrée standard");
    }
    // Without --name, the list is named after the file.
    if (!named) name = exchange::DefaultListName(file);

    TInfos lists(kListsFile);
    // Only a new list's name is checked: pairs can always be added to an existing list.
    const bool existing = lists.Exists(name);
    if (!existing) {
        const std::string refusal = exchange::NewListNameRefusal(name);
        if (!refusal.empty()) {
            throw TFailure("nom de liste « " + name + " » refusé : " + refusal +
                           (named ? "" : " (--name pour en donner un autre)"));
        }
    }
    TInfos list(ListFileName(name));
    const std::vector<std::string> listed = KeysOf(list);
    // The keys already in the list, so ReadList can tell which read pairs the list holds already.
    const std::unordered_set<std::string> keys(listed.begin(), listed.end());

    const TLabels labels = Labels();
    options.label1 = labels.first;
    options.label2 = labels.second;
    // Captures keys by reference; it is only called during the ReadList call below, while keys is
    // alive.
    options.inList = [&keys](std::string_view key) { return keys.count(std::string(key)) > 0; };
    const exchange::TImport r = exchange::ReadList(
        standardInput ? ReadStandardInput() : exchange::ReadFileBytes(userPath(file), file), options);

    // Column and header messages are given for delimited text and not for .kvtml.
    if (r.format != exchange::TSourceFormat::Kvtml) {
        // Reported only when the user chose no columns and the reader skipped column 1.
        if (!options.columns && r.format == exchange::TSourceFormat::Delimited &&
            r.columns.first > 0) {
            // The reader's 0-based columns are shown counted from 1.
            std::cerr << file << ": colonnes lues : " << r.columns.first + 1 << ", "
                      << r.columns.second + 1;
            if (r.columns.comment >= 0) std::cerr << ", " << r.columns.comment + 1;
            std::cerr << " (la colonne 1 ne tient que des numéros ; --columns pour choisir)\n";
        }
        if (r.headerSkipped) {
            std::cerr << file << ':' << r.headerLine << ": première ligne prise pour un en-tête, non importée"
                      << " (--no-header pour l'importer)\n";
        } else if (r.headerLine > 0) {
            std::cerr << file << ':' << r.headerLine << ": première ligne importée comme une paire"
                      << " (--header si c'est un en-tête)\n";
        }
    }
    PrintNotes(file, "lignes refusées", r.refused, verbose);
    PrintNotes(file, "lignes importées avec un changement", r.reports, verbose);
    if (r.linesWithExtraColumns > 0) {
        std::cerr << file << ": " << r.linesWithExtraColumns
                  << " ligne(s) avec des colonnes en plus : elles sont ignorées\n";
    }
    // Before anything is saved, so an import without pairs leaves both files as they were and
    // exits 1.
    if (r.pairs.empty()) throw TFailure("aucune paire à importer, rien n'a été écrit");

    // The entry in the list of lists is only written for a new list or when --description is
    // given.
    if (!existing || described) {
        if (description.empty()) {
            // An empty --description on an existing list keeps its current description. A new list
            // takes the file's title, then a fixed text for standard input, then one made from the
            // file name.
            description = existing           ? std::string(lists.Find(name)->Term2())
                          : !r.title.empty() ? r.title
                          : standardInput    ? std::string("Importée de l'entrée standard")
                                             : exchange::ImportedDescription(file);
        }
        // The description is never changed in silence.
        const std::string change = exchange::DescriptionChange(description);
        description = exchange::StoredDescription(description);
        if (!change.empty()) {
            std::cerr << file << ": description enregistrée comme « " << description << " » ("
                      << change << ")\n";
        }
    }
    exchange::AddPairs(list, r.pairs);
    // The word file first: the list of lists never names a list whose pairs
    // failed to be written.
    list.SaveToFile();
    if (!existing || described) {
        // Deleting first makes Add replace the entry instead of adding a second one under the same
        // key.
        lists.DeleteByKey(name);
        lists.Add(name, name, description, "", "");
        lists.SaveToFile();
    }
    std::cout << r.pairs.size() << " paire(s) importée(s) dans la liste " << name << ", "
              << r.refused.size() << " ligne(s) refusée(s)\n";
    // Exits 3 when some lines were refused, even though the pairs were written.
    return r.refused.empty() ? kAllImported : kSomeRefused;
}

int Export(const std::vector<std::string>& args, const TUserPath& userPath) {
    // Takes exactly a list name and a file.
    if (args.size() != 2) throw TFailure("export : il faut le nom de la liste et le fichier");
    const std::string& name = args[0];
    const std::string& file = args[1];
    if (!TInfos(kListsFile).Exists(name))
        throw TFailure("Cette liste n'existe pas! (" + name + ")");
    TInfos list(ListFileName(name));
    const TLabels labels = Labels();
    // Standard output is always tab-separated, whatever the file name says.
    if (file == "-") {
        const std::string bytes =
            exchange::WriteList(list, exchange::TExportFormat::Tsv, labels.first, labels.second);
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        if (std::fflush(stdout) != 0) throw TFailure("écriture sur la sortie standard impossible");
        return kAllImported;
    }
    exchange::TExportFormat format;
    // The format comes from the extension, and a name without one is refused before anything is
    // written.
    if (!exchange::ExportFormatOf(file, format)) {
        throw TFailure("export : extension inconnue (.csv, .tsv ou .txt) : " + file);
    }
    // The error_code form returns false on a missing path, which is the usual case for a new file.
    if (std::error_code ec; std::filesystem::is_directory(userPath(file), ec)) {
        throw TFailure("export : " + file + " est un dossier, pas un fichier");
    }
    exchange::ExportList(list, userPath(file), format, labels.first, labels.second);
    return kAllImported;
}

int Run(std::vector<std::string> args) {
    // --help is only recognized before -C and the command.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return kAllImported;
    }
    // -C names the folder of the lists; the files to import and export stay
    // relative to where the tool was started.
    std::filesystem::path started;
    // -C needs its folder argument. It changes the working directory, so every list file below is
    // read and written in that folder.
    if (args.size() >= 2 && args[0] == "-C") {
        std::error_code ec;
        started = std::filesystem::current_path(ec);
        if (ec) throw TFailure("dossier courant inaccessible");
        std::filesystem::current_path(PathOf(args[1]), ec);
        if (ec) throw TFailure("dossier inaccessible : " + args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    // A relative FILE is joined to the folder the tool was started in; an absolute path, or any
    // path when -C was not given, is used unchanged.
    const TUserPath userPath = [started](const std::string& file) {
        const std::filesystem::path path = PathOf(file);
        if (started.empty() || path.is_absolute()) return file;
        const std::u8string joined = (started / path).u8string();
        return std::string(joined.begin(), joined.end());
    };
    // The command is checked before the lock is taken, so a mistyped command touches nothing in
    // the folder.
    if (args.empty()) throw TFailure("quelle commande ? (--help)");
    const std::string command = args[0];
    args.erase(args.begin());
    if (command != "list" && command != "import" && command != "export" && command != "stats" &&
        command != "reviews" && command != "rebuild" && command != "fit") {
        throw TFailure("commande inconnue : " + command + " (--help)");
    }
    // Mnemova open in this folder would write its own copy of the list of
    // lists over ours: the tool takes the program's lock before reading
    // anything, and leaves when the program holds it. Where no lock can be
    // taken at all, it works as the program then does.
    const sysfile::FolderLock lock(kLockFileName);
    if (lock.Lock() == sysfile::FolderLock::State::HeldElsewhere) {
        throw TFailure("Mnemova est ouvert dans ce dossier : fermez-le d'abord");
    }
    // A run that ended unexpectedly left its changes in the journal; they are
    // applied as the program applies them at its start, before the files are read.
    if (lock.Lock() == sysfile::FolderLock::State::Taken && sysfile::IsFile(kJournalFileName)) {
        const TRecovery recovery = TJournal::Recover(kJournalFileName);
        // A journal that failed or was damaged stops the command before any file is read.
        if (!recovery.Failure.empty() || recovery.Damaged) {
            throw TFailure("le journal des modifications de Mnemova n'a pu être appliqué entièrement (" +
                           (recovery.Failure.empty() ? std::string("journal endommagé") : recovery.Failure) +
                           ") ; il est conservé sous le nom " + recovery.KeptAs +
                           ". Ouvrez Mnemova dans ce dossier pour en savoir plus.");
        }
        if (recovery.Found) {
            std::cerr << "Modifications récupérées après un arrêt inattendu de Mnemova : " << recovery.Changes
                      << '\n';
        }
    }
    // list accepts no arguments.
    if (command == "list" && args.empty()) return List();
    if (command == "import") return Import(args, userPath);
    if (command == "export") return Export(args, userPath);
#ifdef MNEMOVA_LEARNING
    if (command == "stats") return learning_commands::Stats(args);
    if (command == "reviews") return learning_commands::Reviews(args, userPath);
    if (command == "rebuild") return learning_commands::Rebuild(args);
    if (command == "fit") return learning_commands::Fit(args);
#else
    throw TFailure(command + " : commande non disponible dans cette version (sans base de réponses)");
#endif
    throw TFailure("commande inconnue : " + command + " (--help)");
}

#ifdef _WIN32
// Windows gives main its arguments in the ANSI code page, which lacks most
// characters a name may hold; the wide command line has them all.
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> args;
    int count = 0;
    // Argument 0, the program, is skipped so that args matches argv + 1.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i) {
        // The size returned includes the terminating zero.
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        // At least one byte, so pop_back below stays valid when the conversion fails and n is 0.
        std::string arg(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
        arg.pop_back();  // the terminating zero
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
}
#endif

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    try {
#ifdef _WIN32
        // The same bytes as on Linux: an export to standard output is the
        // .tsv file's, with no CR put before each LF, and the messages are
        // UTF-8, as a console set so shows them.
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        SetConsoleOutputCP(CP_UTF8);
        // The arguments come from the wide command line, converted to UTF-8.
        return Run(Utf8Arguments());
#else
        return Run(std::vector<std::string>(argv + 1, argv + argc));
#endif
    } catch (const std::exception& e) {
        // Every failure is reported with the tool's name and ends with code 1.
        std::cerr << "mnemova-lists : " << e.what() << '\n';
        return kNothingWritten;
    }
}
