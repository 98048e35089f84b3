/*
 * Puts a thin file system (a SQLite VFS) in front of the default one and kills the process at a
 * chosen disk operation. Each call is passed on to the real file system; writes, truncations,
 * syncs and deletions first go through operation(), which counts those on the named databases once
 * armed. InstallSqliteCut() must run before the databases are opened, and ArmSqliteCut() after it,
 * where the counted work starts. The remaining functions report the count and the state a cut left
 * behind.
 */
#include "SqliteCut.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

namespace {

sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs cutVfs;
sqlite3_io_methods cutMethods;
// The leading slash makes the whole file name match: "/Common.sqlite" does not fit a path ending
// in "/OldCommon.sqlite".
std::vector<std::string> namedFiles;   // "/Common.sqlite"
// The count is raised before it is compared, so 0 is never met and such a run only counts.
int cutAt = 0;
// Atomic, like the count below, because connections may work in several threads.
std::atomic<bool> armed{false};
std::atomic<int> operations{0};

// The real file lies behind ours in the memory SQLite gives for a file.
struct CutFile {
    // Must stay the first member: SQLite hands back a pointer to it, which is cast to CutFile.
    sqlite3_file base;
    // Points into the same memory block, just behind this struct, so it is not freed on its own.
    sqlite3_file *real;
    bool counted;   // a file of the databases named
};

sqlite3_file *real(sqlite3_file *file) { return reinterpret_cast<CutFile *>(file)->real; }

// Tells whether a path ends in one of the named files or its journal or log, as
// "/data/Common.sqlite-wal" does for "/Common.sqlite". SQLite opens temporary files with a null
// name; these are not counted.
bool named(const char *path)
{
    if (!path)
        return false;
    const std::string p(path);
    for (const std::string &name : namedFiles)
        for (const char *suffix : {"", "-journal", "-wal"}) {
            const std::string end = name + suffix;
            if (p.size() >= end.size() && p.compare(p.size() - end.size(), end.size(), end) == 0)
                return true;
        }
    return false;
}

// Must be called before the real operation: with a cut at 3, two operations are passed on and the
// third is not. SIGKILL cannot be caught, so no destructor or SQLite clean-up runs that could tidy
// the files.
void operation(bool counted)
{
    if (!counted || !armed.load())
        return;
    if (++operations == cutAt)
        ::raise(SIGKILL);
}

int cutClose(sqlite3_file *f)
{
    sqlite3_file *r = real(f);
    // Without methods the real file was never opened, and there is nothing to close.
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int cutRead(sqlite3_file *f, void *buffer, int n, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), buffer, n, offset);
}
int cutWrite(sqlite3_file *f, const void *buffer, int n, sqlite3_int64 offset)
{
    operation(reinterpret_cast<CutFile *>(f)->counted);
    return real(f)->pMethods->xWrite(real(f), buffer, n, offset);
}
int cutTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    operation(reinterpret_cast<CutFile *>(f)->counted);
    return real(f)->pMethods->xTruncate(real(f), size);
}
int cutSync(sqlite3_file *f, int flags)
{
    operation(reinterpret_cast<CutFile *>(f)->counted);
    return real(f)->pMethods->xSync(real(f), flags);
}
int cutFileSize(sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); }
int cutLock(sqlite3_file *f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int cutUnlock(sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int cutCheckReservedLock(sqlite3_file *f, int *out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int cutFileControl(sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int cutSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int cutDeviceCharacteristics(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
// The shared-memory index of a log passes uncounted: SQLite can rebuild it from the log, so it is
// not part of the lasting state.
int cutShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
{
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int cutShmLock(sqlite3_file *f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
void cutShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int cutShmUnmap(sqlite3_file *f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
// Needs no count: SQLite only reads through fetched pages and changes the file through xWrite.
int cutFetch(sqlite3_file *f, sqlite3_int64 offset, int n, void **out)
{
    return real(f)->pMethods->xFetch(real(f), offset, n, out);
}
int cutUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *p) { return real(f)->pMethods->xUnfetch(real(f), offset, p); }

int cutOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags);

// Goes by name, as there is no open file to ask. In SQLite's delete journal mode, removing the
// journal is what commits, so a cut here leaves a journal to roll back.
int cutDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    operation(named(name));
    return realVfs->xDelete(realVfs, name, syncDir);
}
int cutAccess(sqlite3_vfs *, const char *name, int flags, int *out) { return realVfs->xAccess(realVfs, name, flags, out); }
int cutFullPathname(sqlite3_vfs *, const char *name, int n, char *out)
{
    return realVfs->xFullPathname(realVfs, name, n, out);
}
void *cutDlOpen(sqlite3_vfs *, const char *name) { return realVfs->xDlOpen(realVfs, name); }
void cutDlError(sqlite3_vfs *, int n, char *out) { realVfs->xDlError(realVfs, n, out); }
void (*cutDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void) { return realVfs->xDlSym(realVfs, handle, symbol); }
void cutDlClose(sqlite3_vfs *, void *handle) { realVfs->xDlClose(realVfs, handle); }
int cutRandomness(sqlite3_vfs *, int n, char *out) { return realVfs->xRandomness(realVfs, n, out); }
int cutSleep(sqlite3_vfs *, int microseconds) { return realVfs->xSleep(realVfs, microseconds); }
int cutCurrentTime(sqlite3_vfs *, double *out) { return realVfs->xCurrentTime(realVfs, out); }
int cutGetLastError(sqlite3_vfs *, int n, char *out) { return realVfs->xGetLastError(realVfs, n, out); }
int cutCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) { return realVfs->xCurrentTimeInt64(realVfs, out); }

} // namespace

// Cut 3 on two files gives "3:Common.sqlite,Other.sqlite". InstallSqliteCut() splits the names at
// commas, so a file name must not contain one.
QString SqliteCutValue(int at, const QStringList &databaseFiles)
{
    return QString::number(at) + QLatin1Char(':') + databaseFiles.join(QLatin1Char(','));
}

bool InstallSqliteCut()
{
    const QString value = qEnvironmentVariable(kSqliteCutVariable);
    // A second call changes nothing: our own file system would then be found as the default, and
    // each call would be passed on to itself without end.
    if (value.isEmpty() || realVfs)
        return !value.isEmpty();
    cutAt = value.section(QLatin1Char(':'), 0, 0).toInt();
    for (const QString &file : value.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        namedFiles.push_back('/' + file.toStdString());
    realVfs = sqlite3_vfs_find(nullptr);
    // Version 3 announces the shared-memory and fetch methods to SQLite, so the real file's
    // methods must have them too.
    cutMethods = sqlite3_io_methods{3,
                                    cutClose,
                                    cutRead,
                                    cutWrite,
                                    cutTruncate,
                                    cutSync,
                                    cutFileSize,
                                    cutLock,
                                    cutUnlock,
                                    cutCheckReservedLock,
                                    cutFileControl,
                                    cutSectorSize,
                                    cutDeviceCharacteristics,
                                    cutShmMap,
                                    cutShmLock,
                                    cutShmBarrier,
                                    cutShmUnmap,
                                    cutFetch,
                                    cutUnfetch};
    std::memset(&cutVfs, 0, sizeof cutVfs);
    // Version 2 covers xCurrentTimeInt64, the last member set below.
    cutVfs.iVersion = 2;
    // SQLite reserves this many bytes for each file, which must hold our struct and the real file
    // behind it.
    cutVfs.szOsFile = int(sizeof(CutFile)) + realVfs->szOsFile;
    cutVfs.mxPathname = realVfs->mxPathname;
    cutVfs.zName = "quelmira-test-cut";
    cutVfs.xOpen = cutOpen;
    cutVfs.xDelete = cutDelete;
    cutVfs.xAccess = cutAccess;
    cutVfs.xFullPathname = cutFullPathname;
    cutVfs.xDlOpen = cutDlOpen;
    cutVfs.xDlError = cutDlError;
    cutVfs.xDlSym = cutDlSym;
    cutVfs.xDlClose = cutDlClose;
    cutVfs.xRandomness = cutRandomness;
    cutVfs.xSleep = cutSleep;
    cutVfs.xCurrentTime = cutCurrentTime;
    cutVfs.xGetLastError = cutGetLastError;
    cutVfs.xCurrentTimeInt64 = cutCurrentTimeInt64;
    // The 1 makes it the default. SQLite keeps the pointer, which is why the struct is static.
    sqlite3_vfs_register(&cutVfs, 1);
    return true;
}

void ArmSqliteCut() { armed = true; }

QString CutFilesLeft(const QString &databaseFile)
{
    auto size = [](const QString &file) {
        return QFileInfo::exists(file) ? QString::number(QFileInfo(file).size()) : QStringLiteral("-");
    };
    return QStringLiteral("file %1, journal %2, log %3")
        .arg(size(databaseFile), size(databaseFile + QStringLiteral("-journal")), size(databaseFile + QStringLiteral("-wal")));
}

int CutTablesIn(const QString &databaseFile)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *count = nullptr;
    int tables = -1;
    // Opening alone does not read the file, so a damaged one shows only at the prepare or the
    // step. Without the create flag a missing file fails here instead of being made.
    if (sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &count, nullptr)
               == SQLITE_OK
        && sqlite3_step(count) == SQLITE_ROW)
        tables = sqlite3_column_int(count, 0);
    // Both calls accept null, and a handle must be closed even when opening failed. The statement
    // goes first.
    sqlite3_finalize(count);
    sqlite3_close_v2(db);
    return tables;
}

int SqliteCutOperations() { return operations.load(); }

namespace {

int cutOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *cut = reinterpret_cast<CutFile *>(file);
    // The first byte behind our struct, within the room szOsFile asked for.
    cut->real = reinterpret_cast<sqlite3_file *>(cut + 1);
    cut->counted = named(name);
    const int rc = realVfs->xOpen(realVfs, name, cut->real, flags, outFlags);
    // SQLite calls xClose after a failed open too if methods are set, so ours are set only when
    // the real file has its own.
    cut->base.pMethods = cut->real->pMethods ? &cutMethods : nullptr;
    return rc;
}

} // namespace

} // namespace testsupport
