#pragma once
// What a conversion needs on the file system of the databases, known before
// anything is written: each database the run creates (its creation script's
// tables and rows) and the old rows it copies, measured by the size of the
// old .DBF and .DBT files it reads. The rule holds the peak of the run: the
// finished databases, the one being filled and its write-ahead log, which is
// emptied after every table (Conversion.h).
//
//     need (KB) = max(10240, 1024 x new databases + 2 x old bytes / 1024)
//
// Measured on the tests' large old data, two herds of 50,000 old rows each
// (11.8 MB of .DBF and .DBT): the run peaks at 20.0 MB with the log emptied
// after every table (26 MB when one log held a whole database), 1.7 times
// the old bytes with the three new databases; the rule asks 25.6 MB. A new
// database as its creation script leaves it takes about 0.6 MB with its log.
// Tables grow unevenly: the send log's narrow dated rows with their key index
// to 3.9 times their .DBF, the wide ration rows to 0.9 times; old data made
// mostly of narrow tables can need more than the rule asks, and a run that
// meets a full disk tells what it needed then (Conversion.h).

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TDbGlobals;

namespace rebuild {

constexpr qint64 kMinimumFreeKb = 10240;    // never less: the old program's own demand
constexpr qint64 kNewDatabaseKb = 1024;     // a database as its creation script leaves it, with its log
constexpr int kOldBytesFactor = 2;          // database and log bytes per byte of old table read

struct TConversionWork {
    qint64 OldBytes = 0;    // the .DBF and .DBT files of the mapped old tables to be read
    int NewDatabases = 0;   // Common and the herd databases the run creates
};

// The space rule above, in KB.
qint64 SpaceNeedKb(const TConversionWork &work);
// The same without the least figure: what the work itself adds, in KB.
qint64 SpaceGrowthKb(const TConversionWork &work);

// The herds in use of the old herd register BESREG.DBF (association, herd),
// by association and then herd as its index "BESNR" orders them. Raises
// platform::Exception when the file cannot be read or lacks IDFORNR, IDBESNR
// or KDAPPL1.
QList<QPair<int, int>> ReadOldHerdRegister(const QString &besregPath);

// The folder of a herd's register tables, "moskel" in any case.
QString MoskelFolder(const QString &herdFolder);

// The bytes of the .DBF and .DBT files of the list in the folder (found in any
// case) whose tables have a column map.
qint64 OldTableBytes(const QStringList &files, const QString &folder);

// What a run of the old data into the database instance will do, told before
// it starts: the common tables when Common does not exist, and the tables of
// each herd in use in BESREG.DBF whose database does not exist. An old
// register that cannot be read adds no herd.
TConversionWork PlannedWork(const QString &ktoDataPath, const TDbGlobals &db);

// The work of one herd that is read from its old files.
void AddHerdWork(TConversionWork &work, const QString &ktoDataPath, int association, int herd, const TDbGlobals &db);

} // namespace rebuild
