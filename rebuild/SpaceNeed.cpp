/*
 * Estimates how much disk a conversion will add, before it starts. PlannedWork compares the old
 * data with the databases that already exist and gathers a TConversionWork: a count of databases
 * to create and the bytes of old tables to read. SpaceGrowthKb turns those two figures into
 * kilobytes, and SpaceNeedKb raises the result to the fixed minimum when it falls below it.
 */
#include "rebuild/SpaceNeed.h"

#include "rebuild/ColumnMaps.h"
#include "rebuild/Conversion.h"

#include "CommonSql/DbDef.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Paths.h"
#include "platform/dbf/DbfTable.h"
#include "platform/sql/Instance.h"

#include <QFileInfo>

#include <algorithm>

namespace rebuild {

// The factor is applied before the division, so rounding down happens once. With 2 new databases
// and 3,000,000 old bytes this gives 2048 + 5859 = 7907 KB, which SpaceNeedKb then lifts to 10240.
qint64 SpaceGrowthKb(const TConversionWork &work)
{
    return kNewDatabaseKb * work.NewDatabases + kOldBytesFactor * work.OldBytes / 1024;
}

qint64 SpaceNeedKb(const TConversionWork &work) { return std::max(kMinimumFreeKb, SpaceGrowthKb(work)); }

QList<QPair<int, int>> ReadOldHerdRegister(const QString &besregPath)
{
    platform::dbf::DbfTable table(besregPath);
    const int fornr = table.fieldIndex(QStringLiteral("IDFORNR"));
    const int besnr = table.fieldIndex(QStringLiteral("IDBESNR"));
    const int appl = table.fieldIndex(QStringLiteral("KDAPPL1"));
    if (fornr < 0 || besnr < 0 || appl < 0)
        throw platform::Exception(QStringLiteral("Filen %1 saknar fälten IDFORNR, IDBESNR och KDAPPL1.").arg(besregPath));
    QList<QPair<int, int>> herds;
    for (table.First(); !table.Eof(); table.Next())
        if (table.value(appl).toBool())
            herds.append({table.value(fornr).toInt(), table.value(besnr).toInt()});
    std::stable_sort(herds.begin(), herds.end());
    return herds;
}

QString MoskelFolder(const QString &herdFolder)
{
    const QString found = platform::paths::findNoCase(herdFolder, QStringLiteral("moskel"));
    return found.isEmpty() ? platform::paths::join(herdFolder, QStringLiteral("moskel")) : found;
}

qint64 OldTableBytes(const QStringList &files, const QString &folder)
{
    qint64 bytes = 0;
    for (const QString &file : files) {
        const QString suffix = file.right(3).toUpper();
        if (suffix != QLatin1String("DBF") && suffix != QLatin1String("DBT"))
            continue;   // index files are not read
        // The name without its dot and three-letter suffix is the map key, so a .DBT memo file
        // counts exactly when its .DBF table has a map.
        if (MapBuilders().count(file.left(file.size() - 4).toUpper()) == 0)
            continue;   // a table without a map is skipped
        // A listed file that is absent adds nothing rather than failing.
        if (const QString path = platform::paths::findNoCase(folder, file); !path.isEmpty())
            bytes += QFileInfo(path).size();
    }
    return bytes;
}

void AddHerdWork(TConversionWork &work, const QString &ktoDataPath, int association, int herd, const TDbGlobals &db)
{
    const QString folder = TDbConversion::HerdFolder(ktoDataPath, association, herd);
    work.OldBytes += OldTableBytes(db.OldHerdFiles, folder) + OldTableBytes(db.OldHerdSubFiles, MoskelFolder(folder));
    ++work.NewDatabases;
}

TConversionWork PlannedWork(const QString &ktoDataPath, const TDbGlobals &db)
{
    TConversionWork work;
    // the instance folder may not exist yet: then no database does
    const platform::sql::Instance instance(db.DbHostName());
    if (!instance.exists(QStringLiteral("Common"))) {
        work.OldBytes += OldTableBytes(db.OldCommonFiles, ktoDataPath);
        ++work.NewDatabases;
    }
    QList<QPair<int, int>> herds;
    // A failed read leaves herds empty, so the figure for Common gathered above still stands.
    try {
        if (const QString path = platform::paths::findNoCase(ktoDataPath, QStringLiteral("BESREG.DBF")); !path.isEmpty())
            herds = ReadOldHerdRegister(path);
    } catch (const platform::Exception &) {
        // the start check refuses an unreadable register itself
    }
    // The register comes sorted by association, so the lowest association supplies the folder that
    // is measured: with (1, 7) and (2, 7) in use, herd 7 counts once, from association 1.
    QList<int> seen;
    for (const auto &[association, herd] : herds) {
        // a herd number goes into one database, however many associations have it
        if (seen.contains(herd) || instance.exists(TDbGlobals::DbNameOfHerd(herd)))
            continue;
        seen.append(herd);
        AddHerdWork(work, ktoDataPath, association, herd, db);
    }
    return work;
}

} // namespace rebuild
