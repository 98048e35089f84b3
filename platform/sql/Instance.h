#pragma once
// The SQL Server stand-in: an instance is a folder, a database is the file
// "<name>.sqlite" in it. The instance setting of the program ("(local)\QUELMIRA")
// names a folder under paths::databasesRoot(); an absolute path is used as is.

#include <QString>
#include <QStringList>

namespace platform::sql {

// The instance part of a server text: what follows the first "\" ("QUELMIRA"
// for "(local)\QUELMIRA"), empty without "\". For an absolute path, the name of
// its last folder.
QString instanceName(const QString &server);

// The folder of a server text: <databasesRoot>/<INSTANCE> (instance names are
// case-insensitive, the folder is named in upper case); an absolute path is used
// as it is. Empty when the text names no usable instance (no "\", an instance
// part with path characters).
QString instanceFolder(const QString &server);

// True when a database name can become a file name in the folder: 1-128
// characters of letters, digits, "_", "-" and ".", not beginning with ".".
bool isValidDatabaseName(const QString &name);

class Instance {
public:
    // An empty server text stands for the default "(local)\QUELMIRA".
    explicit Instance(const QString &server = QString());

    static QString defaultServer();

    QString server() const { return server_; }
    QString name() const { return name_; }
    QString folder() const { return folder_; }

    // Checks that the folder exists (creating it with its parents when missing)
    // and that files can be created in it. On failure *error holds why.
    bool ensureUsable(QString *error = nullptr) const;

    // "<folder>/<name>.sqlite"; throws EDatabaseError for an invalid name.
    QString databaseFile(const QString &database) const;

    // The database's file exists; the name is compared exactly (case-sensitive).
    bool exists(const QString &database) const;
    // What a creation cut off (a kill, a power cut) leaves of a database.
    // WithoutHeader: the file is there but shorter than the header that its
    // creation writes first, with or without the journal of that write (SQLite
    // takes such a journal for a leftover, so nothing can come back from it).
    // WithoutTables, for a database whose creation writes its tables in one
    // transaction: the same, or a header and no table of its own once SQLite
    // has rolled back what was not committed (a hot journal put back, the
    // uncommitted end of the log left out). That is looked at under the
    // file's write lock, taken without waiting (a file that may not be
    // written is read as it stands). A file that cannot be read for certain
    // (damaged, held by another connection or program, a journal that cannot
    // be rolled back, one this process has open) is not unmade: it may hold
    // data.
    enum class Unmade { WithoutHeader, WithoutTables };
    bool isUnmade(const QString &database, Unmade what = Unmade::WithoutHeader) const;
    // Drops the database when it is unmade (above), so that it can be made
    // anew as a missing one; true when it was dropped. A drop that fails
    // raises EDatabaseError with the cause and what to do.
    bool dropUnmade(const QString &database, Unmade what) const;
    // Creates an empty database in WAL mode. Throws EDatabaseError when a
    // database of that name exists (compared without regard to case, like the
    // server) or the file cannot be made.
    void create(const QString &database) const;
    // Removes the database with its -wal/-shm/-journal files; a database that
    // does not exist is no error. Throws EDatabaseError when a connection of this
    // process has it open or a file cannot be removed.
    void drop(const QString &database) const;
    // The databases of the instance, from the files in its folder, in name order
    // (without regard to case).
    QStringList databases() const;

    // Moving a database out of the way so that a deletion can be undone:
    // setAside renames its files to a hidden name and returns it (empty when the
    // database does not exist); putBack undoes that; discard removes the files.
    QString setAside(const QString &database) const;
    void putBack(const QString &database, const QString &asidePath) const;
    void discard(const QString &asidePath) const;

private:
    QString server_;
    QString name_;
    QString folder_;
};

// Companion files of a database file: -wal, -shm, -journal.
QStringList companionFiles(const QString &databaseFile);

} // namespace platform::sql
