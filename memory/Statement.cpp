/*
 * Maps a SQLite failure to a French sentence for the message boxes. The operating system's error
 * recorded on the connection is tried first, then SQLite's primary result code.
 */
#include "Statement.h"

#include <cerrno>

namespace memdb {

// Why the database cannot be written or read, in French, for the boxes.
std::string ReasonOf(sqlite3* db, int code) {
    // Without a connection there is no system error to read. Checking it first lets an I/O error
    // caused by a full disk or a missing permission read as such.
    const int err = db ? sqlite3_system_errno(db) : 0;
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "le disque est plein";
        case EROFS:
            return "le disque est en lecture seule";
        case EACCES:
        case EPERM:
            return "le dossier ou le fichier mnemova.db n'est pas accessible en écriture";
        case EIO:
            return "erreur d'entrée-sortie du disque";
        default:
            break;
    }
    // The low byte turns an extended code, such as an I/O error of a write, into its primary one.
    switch (code & 0xff) {
        case SQLITE_FULL:
            return "le disque est plein";
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return "le dossier ou le fichier mnemova.db n'est pas accessible en écriture";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "la base mnemova.db est occupée par un autre programme";
        case SQLITE_IOERR:
            return "erreur d'entrée-sortie du disque";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return "la base mnemova.db est endommagée";
        case SQLITE_NOMEM:
            return "mémoire insuffisante";
        default:
            // Any other code is told with SQLite's own text for it, in parentheses.
            return std::string("erreur de la base de données (") + sqlite3_errstr(code) + ")";
    }
}

}  // namespace memdb
