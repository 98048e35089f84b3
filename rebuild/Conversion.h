#pragma once
// The conversion run: which herds are converted, the walk over the fixed
// lists of old table files (the common tables into "Common", then each herd's
// tables into its own database), one table at a time, the version stamps and,
// after a run in which every table converted, the finishing steps (Finish.h).
//
// The run needs no window: what it shows goes to a TConversionView (the
// dialog, or a test's recorder) and its messages go through ShowMessageDlg.
//
// Transactions: the rows of one old table are written in one transaction on
// `TargetConnection`; after its commit the database's write-ahead log is
// emptied into the file, so that the space a run needs is its databases and
// the log of one table (SpaceNeed.h). Every database the run writes into is
// one it created. A run that fails leaves the instance as it found it: once
// every connection is closed it drops each database it created (also the
// herds finished before), so that the next start of the main program hands
// over again; then one message tells where and why, a full disk with the
// space to free.
//
// The old files are only read (platform/dbf): nothing is written into the old
// folders but the row logs and, at the very end, the renamed herd register.
//
// A run cut off before its end (the process killed) is told by its mark
// (CommonSql/RebuildRun.h), which the program entry writes before anything
// else and the finishing steps remove: the next start undoes it.

#include "rebuild/ColumnMaps.h"
#include "rebuild/Finish.h"
#include "rebuild/SpaceNeed.h"

#include "CommonSql/SqlUtils.h"

#include <QList>
#include <QString>

#include <optional>

class TDbGlobals;

namespace rebuild {

class TConversionView {
public:
    virtual ~TConversionView() = default;
    virtual void SetInfo(const QString &text) = 0;    // lblInfo
    virtual void SetGauge(const QString &text) = 0;   // lblGauge
    virtual void HideGauge() = 0;
    virtual void SetProgressMax(int max) = 0;
    virtual void StepProgress() = 0;
    // Lets the window repaint (pending events run).
    virtual void Repaint() = 0;
};

struct THerdRow {
    int IDFORNR = 0;
    int IDBESNR = 0;
    bool KDFROMDBF = false;   // the herd's database did not exist: read the old files
};

// One old table file into its SQL table over the connection: its column map,
// its rows (the saved-template tables only those numbered above 0, a row log
// beside the file when rows fail) and what converted rows need beyond the old
// columns. False when the table has no map. Raises platform::Exception when
// the file or the SQL table cannot be read.
bool ConvertOldTable(TSqlConnection &target, const QString &base, const QString &path);

// The row logs whose writing a killed run cut short: their hidden new files
// (platform/core/FileReplace.h) in the old data folder, in every herd folder
// there (eight digits) and in its moskel folder are removed; no other file is
// touched. Returns how many were removed.
int RemoveCutRowLogs(const QString &ktoDataPath, const TDbGlobals &db);

class TDbConversion {
public:
    TDbConversion(TDbGlobals &db, const TRebuildSettings &settings, TConversionView &view);
    ~TDbConversion();

    // The whole run (the dialog's first activation); true when every table
    // converted and the finishing steps ran.
    bool Run();

    bool BuildHerdList();
    bool ConvertCommonData(bool fromDbf);
    bool ConvertHerd(int association, int herd, bool fromDbf);
    bool ConvertTable(int association, int herd, const QString &fileName, const QString &folder, bool fromDbf);

    // A later herd of the list with the number of an earlier one would go
    // into the earlier one's database ("SE" + herd number): it is refused
    // with a message and its row logs, and leaves the herds in use.
    const THerdRow *OwnerOfDatabase(const THerdRow &row) const;
    void RefuseHerd(const THerdRow &row, const THerdRow &owner);
    // lblInfo at the end of a run that went through.
    static QString FinishedText(int refused);
    // The text of a failed run: where it failed and why, and for a full disk
    // the space the conversion needs on the databases' disk and what is free.
    static QString FailureText(const QString &where, const QString &cause, bool diskFull, qint64 needKb, qint64 freeKb,
                               const QString &disk);

    int ProgressMax() const;
    static QString HerdFolder(const QString &root, int association, int herd);
    static QString SqlTableName(const QString &base);
    // The twelve tables of saved templates whose rows are read with "idlopnr > 0".
    static bool IsTemplateTable(const QString &base);

    QList<THerdRow> HerdList;
    QList<THerdRow> RefusedHerds;   // of the last run
    TConversionWork Work;           // what the last run set out to do
    TSqlConnectionPtr BesRegConnection;
    TSqlConnectionPtr TargetConnection;
    QString CurrentTargetDb;

private:
    bool readHerdsFromCommon();
    bool readHerdsFromDbf();
    void addHerd(int association, int herd);
    bool switchTarget(int association, int herd, bool fromDbf);
    void convertRows(const QString &base, const QString &path);
    void rollbackTarget();
    qint64 createdBytes() const;
    void dropCreated();
    // Notes the run's first failure: where (a table or a database), the
    // database it concerns, the error met; `onTarget`: met on TargetConnection,
    // which keeps the system's cause of a write it refused.
    void failed(const QString &where, const QString &database, const QString &message, bool onTarget);
    void tellFailure(qint64 usedKb);
    QString server() const;

    struct TFailure {
        QString Where;           // the SQL table or database
        QString Cause;           // in Swedish
        bool DiskFull = false;
    };

    TDbGlobals &db_;
    TRebuildSettings settings_;
    TConversionView &view_;
    QStringList createdDbs_;     // the databases this run made
    qint64 convertedBytes_ = 0;  // old bytes read so far
    std::optional<TFailure> failure_;   // the first failure of the run
};

} // namespace rebuild
