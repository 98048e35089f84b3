/*
 * Copies old dBase tables into SQL databases, first the common data and then herd by herd, and
 * removes the databases it made if the run fails. Run drives it: it lists the herds, sums the
 * expected work, and sends each table through ConvertTable, which switches TargetConnection when
 * the database changes. Failures travel upwards as false, while failed() keeps the first cause for
 * the message at the end. HerdList, CurrentTargetDb, createdDbs_ and the global SqlDbFlds are
 * shared by these steps, so their order matters and two conversions cannot be interleaved.
 */
#include "rebuild/Conversion.h"

#include "rebuild/RowCopier.h"

#include "rebuild/Startup.h"

#include "app/MessageDlg.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/DbErrors.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/core/Paths.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sql/Faults.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace rebuild {
namespace {

const QString kCommon = QStringLiteral("Common");
const QString kRestart = QStringLiteral("Starta om rekonstruktion!");

// The saved-template tables keep only their rows numbered above 0.
TRowFilter rowFilterOf(const QString &base, const platform::dbf::DbfTable &source)
{
    if (!TDbConversion::IsTemplateTable(base))
        return {};
    // The field index is looked up once and captured by value, so the filter can outlive this
    // function. Rows whose number is null, 0 or negative are left out.
    const int idlopnr = source.fieldIndex(QStringLiteral("IDLOPNR"));
    return [idlopnr](const platform::dbf::DbfTable &t) {
        const QVariant v = t.value(idlopnr);
        return !v.isNull() && v.toDouble() > 0;
    };
}

// What converted rows need beyond the old columns. The old one-day checks are
// all cow checks and have neither the kind of intervals nor the animal type:
// a cow check counts by weight (0) and its animals are dairy cows (1). A blank
// row without name and start date stays as it is.
void completeConvertedRows(TSqlConnection &target, const QString &base)
{
    if (base.compare(QLatin1String("BESEFK"), Qt::CaseInsensitive) == 0)
        target.exec(QStringLiteral("UPDATE rv_besefk SET KDUDFTYP = ?, KDDJTYP = COALESCE(KDDJTYP, ?) "
                                   "WHERE KDEFKTYP = ? AND KDUDFTYP IS NULL "
                                   "AND (COALESCE(BENAMN, '') <> '' OR DAEFKFOM IS NOT NULL)"),
                    {0, 1, 0});
}

} // namespace

bool ConvertOldTable(TSqlConnection &target, const QString &base, const QString &path)
{
    // The map has to be in SqlDbFlds before the copy, which reads the columns from there. No
    // transaction is opened in this function, so convertRows can commit the copied rows and the
    // completing update together.
    if (!BuildColumnMap(base, SqlDbFlds))
        return false;
    platform::dbf::DbfTable source(path);
    CopyTableToSql(target, TDbConversion::SqlTableName(base), source, SqlDbFlds, QFileInfo(path).path(),
                   rowFilterOf(base, source));
    completeConvertedRows(target, base);
    return true;
}

int RemoveCutRowLogs(const QString &ktoDataPath, const TDbGlobals &db)
{
    // An empty path must stop here, because QDir takes an empty path as the current directory and
    // the search would go on there.
    if (ktoDataPath.isEmpty())
        return 0;
    QStringList logs;
    for (const QStringList *files : {&db.OldCommonFiles, &db.OldHerdFiles, &db.OldHerdSubFiles})
        for (const QString &file : *files)
            if (file.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
                logs << RowLogName(TDbConversion::SqlTableName(file.left(file.size() - 4)));
    // The names are the logs' own, made from the SQL table: BESUPP.DBF loses its last four
    // characters and gives the log of rv_besupp. The same list is tried in each folder, whichever
    // list of files a table came from.
    int removed = platform::RemoveLeftReplacements(ktoDataPath, logs);
    static const QRegularExpression herdId(QStringLiteral("^[0-9]{8}$"));
    const QDir old(ktoDataPath);
    for (const QString &name : old.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!herdId.match(name).hasMatch())
            continue;
        const QString herd = old.filePath(name);
        removed += platform::RemoveLeftReplacements(herd, logs);
        removed += platform::RemoveLeftReplacements(MoskelFolder(herd), logs);
    }
    return removed;
}

TDbConversion::TDbConversion(TDbGlobals &db, const TRebuildSettings &settings, TConversionView &view)
    : db_(db), settings_(settings), view_(view)
{
    // The dialog's own connection to Common; no message on failure.
    OpenDatabaseConnection(BesRegConnection, server(), kCommon);
}

TDbConversion::~TDbConversion()
{
    // Ends an open transaction while the connection still exists. rollbackTarget lets no exception
    // out, which a destructor needs.
    rollbackTarget();
}

QString TDbConversion::server() const { return db_.DbHostName(); }

QString TDbConversion::HerdFolder(const QString &root, int association, int herd)
{
    const QString id = TDbGlobals::PaddedHerdId(association, herd);
    // An existing folder is found whatever the case of its name. Without one the plain path is
    // returned, so the caller always has a folder to search and to name in a message.
    const QString found = platform::paths::findNoCase(root, id);
    return found.isEmpty() ? platform::paths::join(root, id) : found;
}

QString TDbConversion::SqlTableName(const QString &base) { return DbTableName(2, base).toLower(); }

bool TDbConversion::IsTemplateTable(const QString &base)
{
    static const QStringList templates = {
        QStringLiteral("SRAPPDHUV"), QStringLiteral("SRAPPDHUNF"), QStringLiteral("SRAPPDEF"), QStringLiteral("SRAPPDEFNF"),
        QStringLiteral("SRASINSHUV"), QStringLiteral("SRASINSDEF"), QStringLiteral("SQNSTHUV"), QStringLiteral("SQNSTDEF"),
        QStringLiteral("SQNSTKDEF"), QStringLiteral("SUDFHUV"), QStringLiteral("SUDFDEF"), QStringLiteral("SUDFKDEF")};
    return templates.contains(base.toUpper());
}

int TDbConversion::ProgressMax() const
{
    // Counts list entries, not converted tables: memo and index files, missing files and refused
    // herds step the gauge too. With 10 common files, 25 files per herd and 3 herds the maximum is
    // 10 + 25 * 3 = 85.
    return int(db_.OldCommonFiles.size() + (db_.OldHerdFiles.size() + db_.OldHerdSubFiles.size()) * HerdList.size());
}

// ---- The herd list ---------------------------------------------------------------

void TDbConversion::addHerd(int association, int herd)
{
    for (const THerdRow &row : HerdList)
        if (row.IDFORNR == association && row.IDBESNR == herd)
            return;   // a herd enters the list once
    THerdRow row;
    row.IDFORNR = association;
    row.IDBESNR = herd;
    // Decided while the list is built, before the run creates any herd database. Two herds with
    // the same number therefore get the same value, and OwnerOfDatabase has to tell them apart
    // later.
    row.KDFROMDBF = !DatabaseExists(server(), TDbGlobals::DbNameOfHerd(herd));
    HerdList.append(row);
}

bool TDbConversion::readHerdsFromCommon()
{
    try {
        if (!BesRegConnection || !BesRegConnection->isOpen())
            return false;
        // The order puts herds with the same number next to each other, lowest association first;
        // that first one becomes the owner of the database.
        QSqlQuery query = BesRegConnection->query(
            QStringLiteral("SELECT IDFORNR, IDBESNR FROM rv_besreg WHERE KDAPPL1 = 1 ORDER BY IDBESNR, IDFORNR"));
        while (query.next())
            addHerd(query.value(0).toInt(), query.value(1).toInt());
        return true;
    } catch (const platform::Exception &) {
        // Herds read before the error are dropped, so that the old register that is read next
        // starts from an empty list.
        HerdList.clear();
        return false;
    }
}

bool TDbConversion::readHerdsFromDbf()
{
    const QString path = platform::paths::findNoCase(settings_.KtoDataPath, QStringLiteral("BESREG.DBF"));
    try {
        // A missing register is raised as an exception so that it is noted by the same handler as
        // an unreadable one.
        if (path.isEmpty())
            throw platform::Exception(QStringLiteral("Filen %1 saknas.")
                                          .arg(platform::paths::join(settings_.KtoDataPath, QStringLiteral("BESREG.DBF"))));
        for (const auto &h : ReadOldHerdRegister(path))
            addHerd(h.first, h.second);
        return true;
    } catch (const platform::Exception &e) {
        failed(SqlTableName(QStringLiteral("BESREG")), QString(), e.message(), false);
        return false;
    }
}

bool TDbConversion::BuildHerdList()
{
    HerdList.clear();
    // A Common created for this run has not had its old tables converted yet at this point, so the
    // herds must come from the old register. The register is also the way out when an existing
    // Common cannot be read.
    if (!db_.CommonCreated && readHerdsFromCommon())
        return true;
    return readHerdsFromDbf();
}

// ---- Databases and their transactions -----------------------------------------------

void TDbConversion::rollbackTarget()
{
    // Called from the destructor and during clean-up after a failure, where a second error must
    // not hide the first or stop the remaining steps.
    try {
        if (TargetConnection && TargetConnection->isOpen() && TargetConnection->inTransaction())
            TargetConnection->rollback();
    } catch (...) {
    }
}

bool TDbConversion::switchTarget(int association, int herd, bool fromDbf)
{
    const QString name = TDbGlobals::DbNameOfHerd(herd);
    // The tables of one herd come one after another, so creating and opening happen at the herd's
    // first table and later calls return here.
    if (name == CurrentTargetDb)
        return true;
    if (herd != -1 && fromDbf) {
        // Existence is checked before and after the call. A database left behind by a call that
        // failed is thereby still listed for dropping, while one that was there before the run
        // never enters the list.
        const bool existed = DatabaseExists(server(), name);
        QString why;
        const bool added = db_.AddBesSQLDatabase(BesRegConnection, TargetConnection, association, herd, QString(), false, &why);
        if (!existed && DatabaseExists(server(), name))
            createdDbs_.append(name);
        if (!added) {
            // the connection that failed is closed by now
            failed(name, name, why, false);
            return false;
        }
    }
    try {
        OpenDatabaseConnection(TargetConnection, server(), name, true);
    } catch (const platform::Exception &e) {
        failed(name, name, e.message(), true);
        return false;
    }
    // Set only after the open succeeded, because the test at the top takes this name as proof that
    // the connection is ready.
    CurrentTargetDb = name;
    return true;
}

qint64 TDbConversion::createdBytes() const
{
    // Must be read before dropCreated removes the files. A file that does not exist counts as 0,
    // and an error from the instance leaves the sum reached so far.
    qint64 bytes = 0;
    try {
        const platform::sql::Instance instance(server());
        for (const QString &name : createdDbs_) {
            const QString file = instance.databaseFile(name);
            bytes += QFileInfo(file).size();
            for (const QString &companion : platform::sql::companionFiles(file))
                bytes += QFileInfo(companion).size();
        }
    } catch (const platform::Exception &) {
    }
    return bytes;
}

void TDbConversion::dropCreated()
{
    // The order is roll back, close, then drop, so that no connection held here is still open on a
    // database being removed. Common has further connections, in BesRegConnection and db_, and
    // they are closed only when this run created it.
    rollbackTarget();
    TargetConnection.reset();
    CurrentTargetDb.clear();
    if (createdDbs_.contains(kCommon)) {
        BesRegConnection.reset();
        db_.CloseCommon();
        db_.CommonConnection.reset();
    }
    for (const QString &name : std::as_const(createdDbs_))
        DropDatabase(server(), name);
    createdDbs_.clear();
}

// ---- Tables ----------------------------------------------------------------------

void TDbConversion::failed(const QString &where, const QString &database, const QString &message, bool onTarget)
{
    if (failure_)
        return;   // the first failure is the one to tell
    // SQLite words the faults of the disk in English: the user reads them in Swedish.
    const platform::sql::StorageFault fault = platform::sql::faultOfFailure(
        message, onTarget && TargetConnection && TargetConnection->isOpen() ? TargetConnection->handle() : nullptr);
    // When there is no Swedish wording for the fault, the original message is kept. DiskFull is
    // stored separately because tellFailure uses it to decide whether to work out the space
    // needed.
    const QString swedish = SwedishDatabaseError(fault, database);
    failure_ = TFailure{where, swedish.isEmpty() ? message : swedish, fault == platform::sql::StorageFault::DiskFull};
}

void TDbConversion::convertRows(const QString &base, const QString &path)
{
    platform::sql::Transaction rows(*TargetConnection);
    ConvertOldTable(*TargetConnection, base, path);
    // The commit has to come before the checkpoint: SQLite refuses a checkpoint while the same
    // connection is inside a write transaction.
    rows.commit();
    // the table's rows go into the file and the log starts again from nothing
    TargetConnection->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (CurrentTargetDb != kCommon)
        RebuildCutPoint("herd");
}

bool TDbConversion::ConvertTable(int association, int herd, const QString &fileName, const QString &folder,
                                 bool fromDbf)
{
    // Comes before the skips below, so a herd without any old files still gets its database, and
    // TargetConnection is the right one when Run stamps the version. False from this method stops
    // the run; a skipped file returns true.
    if (!switchTarget(association, herd, fromDbf))
        return false;
    if (fileName.right(3).toUpper() != QLatin1String("DBF"))
        return true;   // memo and index entries of the lists
    // Takes off the dot and the three letters: BESUPP.DBF becomes BESUPP.
    const QString base = fileName.left(fileName.size() - 4);
    const QString sqlTable = SqlTableName(base);
    view_.SetGauge(QStringLiteral("Rekonstruerar: ") + sqlTable + QString(15, QLatin1Char(' ')));
    view_.Repaint();
    try {
        // This call only answers whether the table has a map; ConvertOldTable fills the array
        // again before copying.
        if (!BuildColumnMap(base, SqlDbFlds))
            return true;   // a table without a map is skipped
        if (!fromDbf)
            return true;   // the database existed: nothing is read
        const QString path = platform::paths::findNoCase(folder, fileName);
        if (path.isEmpty())
            return true;   // a missing file is skipped silently
        convertRows(base, path);
        // Added only after the rows are committed, with the memo file counted in, so that
        // tellFailure can subtract the finished part from Work.OldBytes.
        convertedBytes_ += OldTableBytes({fileName, base + QStringLiteral(".DBT")}, folder);
        return true;
    } catch (const platform::Exception &e) {
        failed(sqlTable, CurrentTargetDb, e.message(), true);
        return false;
    }
}

bool TDbConversion::ConvertCommonData(bool fromDbf)
{
    view_.SetInfo(QStringLiteral("Gemensam data"));
    view_.Repaint();
    for (const QString &file : db_.OldCommonFiles) {
        view_.StepProgress();
        // The pair -1, -1 stands for the common data; switchTarget opens that database but does
        // not create it.
        if (!ConvertTable(-1, -1, file, settings_.KtoDataPath, fromDbf))
            return false;
    }
    return true;
}

bool TDbConversion::ConvertHerd(int association, int herd, bool fromDbf)
{
    // Both lists go into the same database; they differ only in the folder their files are read
    // from. The first table that fails ends the herd.
    const QString folder = HerdFolder(settings_.KtoDataPath, association, herd);
    const QString moskel = MoskelFolder(folder);
    for (const QString &file : db_.OldHerdFiles) {
        view_.StepProgress();
        if (!ConvertTable(association, herd, file, folder, fromDbf))
            return false;
    }
    for (const QString &file : db_.OldHerdSubFiles) {
        view_.StepProgress();
        if (!ConvertTable(association, herd, file, moskel, fromDbf))
            return false;
    }
    return true;
}

// ---- A herd whose number another herd of the list has -------------------------------

const THerdRow *TDbConversion::OwnerOfDatabase(const THerdRow &row) const
{
    // The row is recognised by its address, so the argument must be an element of HerdList: a copy
    // of a first herd would find its original and seem to be owned by it. For three herds numbered
    // 500 the first gives null, and the second and third both give the first.
    for (const THerdRow &earlier : HerdList) {
        if (&earlier == &row)
            return nullptr;
        if (earlier.IDBESNR == row.IDBESNR)
            return &earlier;
    }
    return nullptr;
}

void TDbConversion::RefuseHerd(const THerdRow &row, const THerdRow &owner)
{
    // Nothing is written into the database of the other herd: every old table
    // of this herd gets a row log with all its rows marked as not converted.
    const QString folder = HerdFolder(settings_.KtoDataPath, row.IDFORNR, row.IDBESNR);
    const QString moskel = MoskelFolder(folder);
    auto logTables = [&](const QStringList &files, const QString &in) {
        for (const QString &file : files) {
            // Stepped before any skip, as in ConvertHerd, because ProgressMax counts the files of
            // refused herds as well.
            view_.StepProgress();
            if (file.right(3).toUpper() != QLatin1String("DBF"))
                continue;
            const QString base = file.left(file.size() - 4);
            const QString path = platform::paths::findNoCase(in, file);
            // Caught inside the loop, so one bad file does not keep the following tables from
            // getting their logs.
            try {
                if (path.isEmpty() || !BuildColumnMap(base, SqlDbFlds))
                    continue;
                view_.SetGauge(QStringLiteral("Rekonstruerar: ") + SqlTableName(base) + QString(15, QLatin1Char(' ')));
                view_.Repaint();
                platform::dbf::DbfTable source(path);
                LogRefusedTable(SqlTableName(base), source, SqlDbFlds, QFileInfo(path).path(), rowFilterOf(base, source));
            } catch (const platform::Exception &) {
                // an unreadable old file has no rows to list
            }
        }
    };
    logTables(db_.OldHerdFiles, folder);
    logTables(db_.OldHerdSubFiles, moskel);
    // The herd leaves the list of herds in use: opened, it would show the other herd's data.
    if (BesRegConnection && BesRegConnection->isOpen())
        BesRegConnection->exec(QStringLiteral("UPDATE rv_besreg SET KDAPPL1 = ? WHERE IDFORNR = ? AND IDBESNR = ?"),
                               {false, row.IDFORNR, row.IDBESNR});
    RefusedHerds.append(row);
    ShowMessageDlg(QStringLiteral("Besättning %1 kan inte rekonstrueras: besättning %2 har samma besättningsnummer "
                                  "och dess data finns redan i databasen %3.\r\r"
                                  "Inga data i databasen har ändrats och besättning %1 visas inte i besättningslistan. "
                                  "Besättningens gamla data finns kvar i mappen %4; loggfilerna (.log) där listar "
                                  "raderna som inte rekonstruerades.")
                       .arg(TDbGlobals::HerdNumberText(row.IDFORNR, row.IDBESNR),
                            TDbGlobals::HerdNumberText(owner.IDFORNR, owner.IDBESNR),
                            TDbGlobals::DbNameOfHerd(row.IDBESNR), QDir::toNativeSeparators(folder)),
                   mtWarning, mbOKOnly);
}

QString TDbConversion::FinishedText(int refused)
{
    // Refused herds do not make a run fail, so their number shows only here: 0 gives the plain
    // text, 1 the singular, and 3 gives "Klar, 3 besättningar avvisade".
    if (refused == 0)
        return QStringLiteral("Rekonstruktion klar");
    if (refused == 1)
        return QStringLiteral("Klar, 1 besättning avvisad");
    return QStringLiteral("Klar, %1 besättningar avvisade").arg(refused);
}

// ---- The run ---------------------------------------------------------------------

QString TDbConversion::FailureText(const QString &where, const QString &cause, bool diskFull, qint64 needKb,
                                  qint64 freeKb, const QString &disk)
{
    QString text = QStringLiteral("Fel vid rekonstruktion:") + QLatin1Char('\r') + where + QLatin1Char('\r') + cause + QLatin1Char('\r');
    // A negative freeKb means the free space is unknown, and the whole paragraph about space is
    // left out. With 5000 kb needed and 3000 free the text asks for 2000 kb more; with enough
    // free, that last sentence is dropped.
    if (diskFull && freeKb >= 0) {
        text += QLatin1Char('\r') + QStringLiteral("Rekonstruktionen behöver minst ") + QString::number(needKb)
                + QStringLiteral(" kb ledigt på disk ") + disk + QStringLiteral(", där det nu finns ") + QString::number(freeKb)
                + QStringLiteral(" kb.") + QLatin1Char('\r');
        if (freeKb < needKb)
            text += QStringLiteral("Du bör frigöra minst ") + QString::number(needKb - freeKb)
                    + QStringLiteral(" kb innan du startar om.") + QLatin1Char('\r');
    }
    return text + kRestart;
}

void TDbConversion::tellFailure(qint64 usedKb)
{
    if (!failure_)
        return;   // an exception that carried no text: the dialog says "Starta om rekonstruktion!"
    // What the run needs: at least what it had written when the disk was full
    // and what the rest of the old data still asks for. The free space is read
    // now, after the run's databases were dropped: it holds what the run had
    // written, so the disk was full at that much, and the run needs what the
    // rest adds beyond it (never less than a new database's room).
    qint64 needKb = SpaceNeedKb(Work);
    qint64 freeKb = -1;
    QString disk;
    if (failure_->DiskFull) {
        TConversionWork rest;
        // The bound at 0 keeps a negative remainder out of the estimate if more bytes were read
        // than were counted beforehand.
        rest.OldBytes = std::max<qint64>(0, Work.OldBytes - convertedBytes_);
        const qint64 restKb = std::max(SpaceGrowthKb(rest), kNewDatabaseKb);
        // Raised in steps to the largest of the estimates. If 80000 kb were written and the rest
        // needs 20000, the need is at least 100000; if 90000 are free after the drop, it becomes
        // 110000. The amount to free is then never below restKb.
        needKb = std::max(needKb, usedKb + restKb);
        qint64 freeBytes = 0;
        QString folder;
        try {
            folder = platform::sql::Instance(server()).folder();
        } catch (const platform::Exception &) {
        }
        // If the folder or the disk cannot be read, freeKb stays -1 and FailureText says nothing
        // about space.
        if (StorageFreeSpace(folder, freeBytes, disk)) {
            freeKb = freeBytes / 1024;
            needKb = std::max(needKb, freeKb + restKb);
        }
    }
    ShowMessageDlg(FailureText(failure_->Where, failure_->Cause, failure_->DiskFull, needKb, freeKb, disk), mtError,
                   mbOKOnly);
}

// ---- The run ---------------------------------------------------------------------

bool TDbConversion::Run()
{
    failure_.reset();
    convertedBytes_ = 0;
    createdDbs_.clear();
    // Common was created before Run started, but it belongs to this run and must be dropped with
    // the other databases if the run fails.
    if (db_.CommonCreated)
        createdDbs_.append(kCommon);
    // A failed list does not return at once: ok carries it past the conversion to the clean-up and
    // the message at the end.
    bool ok = BuildHerdList();
    RefusedHerds.clear();
    Work = {};
    if (db_.CommonCreated) {
        Work.OldBytes = OldTableBytes(db_.OldCommonFiles, settings_.KtoDataPath);
        Work.NewDatabases = 1;
    }
    // Only herds that will really be written count: those whose database already exists and those
    // that will be refused add no work.
    for (const THerdRow &row : HerdList)
        if (row.KDFROMDBF && !OwnerOfDatabase(row))
            AddHerdWork(Work, settings_.KtoDataPath, row.IDFORNR, row.IDBESNR, db_);
    // Has to follow BuildHerdList, since the maximum depends on the number of herds.
    view_.SetProgressMax(ProgressMax());
    try {
        ok = ok && ConvertCommonData(db_.CommonCreated);
    } catch (const platform::Exception &e) {
        failed(kCommon, kCommon, e.message(), true);
        ok = false;
    } catch (const std::exception &) {
        // No cause is noted for these exceptions, so tellFailure shows no message unless an
        // earlier failure was stored.
        ok = false;
    }
    // The version is stamped only after all common tables went through, and before the first herd
    // is started.
    if (ok)
        CreateDBVersionProc(db_.CommonConnection.get(), settings_.DatabaseVersion, false);
    if (ok) {
        for (const THerdRow &row : HerdList) {
            try {
                view_.SetInfo(QStringLiteral("Besättning: ") + TDbGlobals::HerdNumberText(row.IDFORNR, row.IDBESNR));
                view_.Repaint();
                if (const THerdRow *owner = OwnerOfDatabase(row)) {
                    RefuseHerd(row, *owner);
                    // Goes on to the next herd with ok still true; the refused herd gets no
                    // database and no version stamp.
                    continue;
                }
                ok = ConvertHerd(row.IDFORNR, row.IDBESNR, row.KDFROMDBF);
                if (!ok)
                    break;
                // ConvertHerd has left TargetConnection on this herd's database, so the stamp must
                // come before the next herd switches it.
                CreateDBVersionProc(TargetConnection.get(), settings_.DatabaseVersion, false);
            } catch (const platform::Exception &e) {
                failed(TDbGlobals::DbNameOfHerd(row.IDBESNR), TDbGlobals::DbNameOfHerd(row.IDBESNR), e.message(), true);
                ok = false;
                break;
            } catch (const std::exception &) {
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        // The last herd's database is closed before the finishing steps. The name is cleared along
        // with the connection, as switchTarget would otherwise take the database for open.
        TargetConnection.reset();
        CurrentTargetDb.clear();
        view_.SetInfo(QStringLiteral("Vänta..."));
        view_.HideGauge();
        view_.Repaint();
        try {
            RunFinishingSteps(settings_, server());
        } catch (const platform::Exception &e) {
            // A failure here still counts as a failed run, so the databases are dropped even
            // though every table was converted.
            failed(QDir::toNativeSeparators(RebuildMarkFile(server())), QString(), e.message(), false);
            ok = false;
        }
    }
    if (!ok) {
        // The order is fixed: the size is measured while the databases exist, and the message
        // comes after the drop because tellFailure reads the free space that the drop gives back.
        const qint64 usedKb = createdBytes() / 1024;
        dropCreated();
        view_.SetInfo(kRestart);
        tellFailure(usedKb);
        return false;
    }
    view_.SetInfo(FinishedText(int(RefusedHerds.size())));
    return true;
}

} // namespace rebuild
