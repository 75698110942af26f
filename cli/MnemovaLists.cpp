// mnemova-lists: the word lists of a Mnemova folder from a script: list them,
// import a file into one, export one. The same reading and checks as the
// window's "Importer une liste...".
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "Exchange.h"
#include "FichierGest.h"
#include "Journal.h"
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

constexpr int kAllImported = 0;
constexpr int kNothingWritten = 1;
constexpr int kSomeRefused = 3;

constexpr std::string_view kLabelsKey = "info1251616112";
constexpr const char* kListsFile = "listes.vqz";

const char* const kUsage =
    "Usage : mnemova-lists [-C DOSSIER] COMMANDE ...\n"
    "\n"
    "Les listes de mots du dossier de Mnemova (par défaut, le dossier courant).\n"
    "\n"
    "Commandes :\n"
    "  list                       les listes : nom, description, nombre de paires\n"
    "  import FICHIER [--name NOM] [--description TEXTE] [--header | --no-header]\n"
    "                             importe FICHIER (CSV, texte délimité, notes Anki,\n"
    "                             .kvtml) dans la liste NOM (par défaut le nom du\n"
    "                             fichier) ; une liste existante reçoit les paires\n"
    "                             à la suite\n"
    "  export NOM FICHIER         exporte la liste NOM : .csv en CSV, .tsv ou .txt\n"
    "                             en texte séparé par des tabulations, - sur la\n"
    "                             sortie standard (tabulations)\n"
    "\n"
    "Options :\n"
    "  -C DOSSIER                 travaille dans DOSSIER\n"
    "  --help                     affiche cette aide\n"
    "\n"
    "Les lignes refusées sont écrites sur la sortie d'erreur avec leur numéro.\n"
    "Code de sortie : 0 tout a été importé, 3 des lignes ont été refusées et le\n"
    "reste importé, 1 rien n'a été écrit.\n";

// A failure that ends the command with nothing written.
struct TFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Names are UTF-8 here on every system; std::filesystem would read a plain
// string in the ANSI code page on Windows.
std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

struct TLabels {
    std::string first = "Français", second = "Autre langue....";
};

TLabels Labels() {
    TLabels labels;
    const TInfos info("info.vqz");
    if (const TInfoPtr rec = info.Find(kLabelsKey)) {
        labels.first = rec->Term1();
        labels.second = rec->Term2();
    }
    return labels;
}

int List() {
    TInfos lists(kListsFile);
    lists.Rewind();
    while (lists.Next()) {
        const TInfoPtr rec = lists.Current();
        std::string count = "?";
        try {
            count = std::to_string(TInfos(ListFileName(rec->Key())).Count());
        } catch (const std::exception&) {
            // A list whose file cannot be read is still listed.
        }
        std::cout << rec->Term1() << '\t' << rec->Term2() << '\t' << count << '\n';
    }
    return kAllImported;
}

int Import(const std::vector<std::string>& args) {
    std::string file, name, description;
    bool named = false, described = false;
    exchange::TImportOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--name" || a == "--description") && i + 1 < args.size()) {
            (a == "--name" ? name : description) = args[++i];
            (a == "--name" ? named : described) = true;
        } else if (a == "--header") {
            options.header = exchange::THeaderRule::Skip;
        } else if (a == "--no-header") {
            options.header = exchange::THeaderRule::Keep;
        } else if (file.empty() && (a == "-" || a.empty() || a[0] != '-')) {
            file = a;
        } else {
            throw TFailure("import : argument inattendu " + a);
        }
    }
    if (file.empty()) throw TFailure("import : quel fichier ?");
    if (!named) {
        const std::u8string stem = PathOf(file).stem().u8string();
        name.assign(stem.begin(), stem.end());
    }

    TInfos lists(kListsFile);
    const bool existing = lists.Exists(name);
    if (!existing) {
        const std::string refusal = exchange::NewListNameRefusal(name);
        if (!refusal.empty()) throw TFailure("nom de liste « " + name + " » refusé : " + refusal);
    }
    TInfos list(ListFileName(name));
    std::unordered_set<std::string> keys;
    list.Rewind();
    while (list.Next()) keys.emplace(list.Current()->Key());

    const TLabels labels = Labels();
    options.label1 = labels.first;
    options.label2 = labels.second;
    options.inList = [&keys](std::string_view key) { return keys.count(std::string(key)) > 0; };
    const exchange::TImport r = exchange::ReadList(exchange::ReadFileBytes(file), options);

    for (const auto& refused : r.refused) {
        std::cerr << file << ':' << refused.line << ": " << refused.reason << '\n';
    }
    if (r.headerSkipped) {
        std::cerr << file << ":1: première ligne prise pour un en-tête, non importée"
                  << " (--no-header pour l'importer)\n";
    }
    if (r.linesWithExtraColumns > 0) {
        std::cerr << file << ": " << r.linesWithExtraColumns
                  << " ligne(s) avec plus de trois colonnes : les colonnes en trop sont ignorées\n";
    }
    if (r.pairs.empty()) throw TFailure("aucune paire à importer, rien n'a été écrit");

    exchange::AddPairs(list, r.pairs);
    // The word file first: the list of lists never names a list whose pairs
    // failed to be written.
    list.SaveToFile();
    if (!existing || described) {
        if (description.empty()) {
            description = existing           ? std::string(lists.Find(name)->Term2())
                          : !r.title.empty() ? r.title
                                             : exchange::ImportedDescription(file);
        }
        lists.DeleteByKey(name);
        lists.Add(name, name, description, "", "");
        lists.SaveToFile();
    }
    std::cout << r.pairs.size() << " paire(s) importée(s) dans la liste " << name << ", "
              << r.refused.size() << " ligne(s) refusée(s)\n";
    return r.refused.empty() ? kAllImported : kSomeRefused;
}

int Export(const std::vector<std::string>& args) {
    if (args.size() != 2) throw TFailure("export : il faut le nom de la liste et le fichier");
    const std::string& name = args[0];
    const std::string& file = args[1];
    if (!TInfos(kListsFile).Exists(name))
        throw TFailure("Cette liste n'existe pas! (" + name + ")");
    TInfos list(ListFileName(name));
    const TLabels labels = Labels();
    if (file == "-") {
        const std::string bytes =
            exchange::WriteList(list, exchange::TExportFormat::Tsv, labels.first, labels.second);
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        if (std::fflush(stdout) != 0) throw TFailure("écriture sur la sortie standard impossible");
        return kAllImported;
    }
    exchange::TExportFormat format;
    if (!exchange::ExportFormatOf(file, format)) {
        throw TFailure("export : extension inconnue (.csv, .tsv ou .txt) : " + file);
    }
    exchange::ExportList(list, file, format, labels.first, labels.second);
    return kAllImported;
}

int Run(std::vector<std::string> args) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return kAllImported;
    }
    if (args.size() >= 2 && args[0] == "-C") {
        std::error_code ec;
        std::filesystem::current_path(PathOf(args[1]), ec);
        if (ec) throw TFailure("dossier inaccessible : " + args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) throw TFailure("quelle commande ? (--help)");
    const std::string command = args[0];
    args.erase(args.begin());
    if (command != "list" && command != "import" && command != "export") {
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
    if (command == "list" && args.empty()) return List();
    if (command == "import") return Import(args);
    if (command == "export") return Export(args);
    throw TFailure("commande inconnue : " + command + " (--help)");
}

#ifdef _WIN32
// Windows gives main its arguments in the ANSI code page, which lacks most
// characters a name may hold; the wide command line has them all.
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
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
        return Run(Utf8Arguments());
#else
        return Run(std::vector<std::string>(argv + 1, argv + argc));
#endif
    } catch (const std::exception& e) {
        std::cerr << "mnemova-lists : " << e.what() << '\n';
        return kNothingWritten;
    }
}
