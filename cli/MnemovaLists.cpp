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
#include "Learning.h"
#include "ListNames.h"
#include "SysFile.h"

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
    "  stats [NOM]                ce que l'on sait de la liste NOM (par défaut de\n"
    "                             chaque liste), dans chaque sens : entrées,\n"
    "                             nouveaux, en cours, connus, à revoir, retenus\n"
    "  reviews NOM FICHIER        les réponses données sur la liste NOM, en CSV ;\n"
    "                             - sur la sortie standard\n"
    "  rebuild                    recalcule chaque carte à partir des réponses\n"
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
    if (!named) name = std::filesystem::path(file).stem().string();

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
        std::filesystem::current_path(args[1], ec);
        if (ec) throw TFailure("dossier inaccessible : " + args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) throw TFailure("quelle commande ? (--help)");
    const std::string command = args[0];
    args.erase(args.begin());
    if (command != "list" && command != "import" && command != "export" && command != "stats" &&
        command != "reviews" && command != "rebuild") {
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
    if (command == "stats") return learning_commands::Stats(args);
    if (command == "reviews") return learning_commands::Reviews(args);
    if (command == "rebuild") return learning_commands::Rebuild(args);
    throw TFailure("commande inconnue : " + command + " (--help)");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "mnemova-lists : " << e.what() << '\n';
        return kNothingWritten;
    }
}
