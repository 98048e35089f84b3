/*
 * Sets up the shared tables of TDbGlobals and answers questions about database names, indexes and
 * sort orders from them. The constructor loads the index definitions into SqlIndexes, which the
 * look-ups then scan from the start. They upper-case the caller's names and compare exactly, so a
 * slot is found only if its own names are held in upper case. The sort setters build on this: an
 * index name becomes a field list, UseSortFields adapts it to the data set, and the result is
 * applied if it differs from the current order.
 */
#include "CommonSql/DbDef.h"

#include "CommonSql/ExtUtils.h"
#include "CommonSql/IndexDefs.h"
#include "platform/core/Paths.h"

// Starts as null, so it must be assigned before anything goes through it.
TDbGlobals *DbGlobals = nullptr;

// The kind has no influence on the result: BESREG gives rv_besreg whatever is passed.
QString DbTableName(int kind, const QString &name)
{
    Q_UNUSED(kind);
    return (QStringLiteral("RV_") + name).toLower();
}

namespace {
// Gives two names per base, in order: BESREG becomes BESREG.DBF and BESREG.MDX. Tables with
// another set of files are written out by hand in the constructor.
QStringList dbfPairs(const QStringList &bases)
{
    QStringList files;
    for (const QString &b : bases)
        files << b + QStringLiteral(".DBF") << b + QStringLiteral(".MDX");
    return files;
}
} // namespace

TDbGlobals::TDbGlobals()
{
    InitIndexDefs();
    // the data sets over the program's databases keep the data model's small integers
    platform::ds::SetSmallIntegerColumns(IsSmallIntegerColumn);
    // One entry holds the view's name, a bar, and its key columns parted by semicolons.
    ViewKeyColumns << QStringLiteral("rv_view_indpm2|idfodid;idpnr1;idpnr2");

    CommonDbfFiles << dbfPairs({QStringLiteral("BESREG"), QStringLiteral("FODTAB"), QStringLiteral("RASINS")})
                   << QStringLiteral("KTOVAR.DBF") << QStringLiteral("KTOVAR.DBT") << QStringLiteral("KTOVAR.MDX")
                   << dbfPairs({QStringLiteral("SRAPPDEF"), QStringLiteral("SRAPPDEFNF"), QStringLiteral("SRAPPDHUV"),
                                QStringLiteral("SRAPPDHUNF"), QStringLiteral("SRASINSDEF"), QStringLiteral("SRASINSHUV"),
                                QStringLiteral("SQNSTDEF"), QStringLiteral("SQNSTHUV"), QStringLiteral("SQNSTKDEF"),
                                QStringLiteral("SUDFDEF"), QStringLiteral("SUDFHUV"), QStringLiteral("SUDFKDEF")});
    // BESUPP is listed with a DBT but no MDX, so it cannot go through dbfPairs; BESVAR below is
    // the same.
    HerdDbfFiles << QStringLiteral("BESUPP.DBF") << QStringLiteral("BESUPP.DBT")
                 << dbfPairs({QStringLiteral("BESTYP"), QStringLiteral("BESTYPK"), QStringLiteral("BESQLM"),
                              QStringLiteral("BESQLMK"), QStringLiteral("BESQNFSM"), QStringLiteral("BESEFK"),
                              QStringLiteral("BESEFKK"), QStringLiteral("BESEFKF"), QStringLiteral("BESEFKFK"),
                              QStringLiteral("BESUDF"), QStringLiteral("BESUDFK"), QStringLiteral("BESUDFF"),
                              QStringLiteral("BESUDFFK")});
    HerdSubDbfFiles << dbfPairs({QStringLiteral("BESDJGRP"), QStringLiteral("BESFFOD"), QStringLiteral("BESFGRP"),
                                 QStringLiteral("BESRASINS")})
                    << QStringLiteral("BESVAR.DBF") << QStringLiteral("BESVAR.DBT")
                    << dbfPairs({QStringLiteral("BESSEND"), QStringLiteral("RAPPDEF"), QStringLiteral("RAPPDEFNF"),
                                 QStringLiteral("RAPPINS"), QStringLiteral("RAPPINSFB")});
}

TDbGlobals::~TDbGlobals() = default;

void TDbGlobals::InitIndexDefs()
{
    for (const TIndexDef &d : IndexDefs())
        AddSqlIndex(SqlIndexes, QString::fromUtf8(d.TableName), QString::fromUtf8(d.IndexName), QString::fromUtf8(d.Fields));
}

// The pointer is tested first, so this is also valid before a current herd has been connected.
bool TDbGlobals::CurBesConnected() const { return CurBesConnection && CurBesConnection->isOpen(); }

// Ends in a slash, which ScriptFile relies on when it appends its relative path.
QString TDbGlobals::ExeDir() const { return platform::paths::programDir() + QLatin1Char('/'); }

QString TDbGlobals::ScriptFile(const QString &name) const { return ExeDir() + QStringLiteral("sql/") + name; }

// The setting is read anew at each call, so a connection follows a changed setting only when it is
// passed in again. With a null connection just the monitor itself is updated.
void TDbGlobals::AttachMonitor(TSqlConnection *connection)
{
    Monitor.setActive(Settings().DbMonitor);
    // The log file is chosen once, at the first call with monitoring on; a name already set is
    // kept.
    if (Monitor.isActive() && Monitor.logFile().isEmpty())
        Monitor.setLogFile(platform::paths::join(platform::paths::cacheDir(), QStringLiteral("sqlmonitor.log")));
    if (connection)
        connection->setMonitor(Monitor.isActive() ? &Monitor : nullptr);
}

// ---- Naming -------------------------------------------------------------------

qint64 TDbGlobals::HerdKey(int association, int herd) { return qint64(association) * 1000000 + herd; }

// Association 7 and herd 1234 give 07001234. The fixed widths let the two numbers be joined
// without a separator, and backup file names and masks are built on this form.
QString TDbGlobals::PaddedHerdId(int association, int herd)
{
    return ZeroFillLeft(QString::number(association), 2) + ZeroFillLeft(QString::number(herd), 6);
}

// The form without padding, such as 7-1234.
QString TDbGlobals::HerdNumberText(int association, int herd)
{
    return QString::number(association) + QLatin1Char('-') + QString::number(herd);
}

QString TDbGlobals::HerdDbName(int herd) { return HerdDbNameFromText(QString::number(herd)); }

// Herd 1234 becomes SE001234. The backup code reads the number back from the six characters after
// the prefix, so a change of prefix or width must be made there too.
QString TDbGlobals::HerdDbNameFromText(const QString &herd) { return QStringLiteral("SE") + ZeroFillLeft(herd, 6); }

QString TDbGlobals::HerdDataFolder(const QString &folder, int herd)
{
    return platform::paths::join(folder, HerdDbName(herd));
}

// The number -1 stands for the Common database and does not reach the padding.
QString TDbGlobals::DbNameOfHerd(int number) { return number == -1 ? QStringLiteral("Common") : HerdDbName(number); }

// ---- Index look-up ------------------------------------------------------------

QString TDbGlobals::IndexFields(const QString &tableName, const QString &indexName) const
{
    const QString table = tableName.toUpper(), index = indexName.toUpper();
    // Slots without a table name are passed over, so an empty table name finds nothing. An unknown
    // index gives an empty string, which callers must be ready for.
    for (const TSqlIndex &slot : SqlIndexes)
        if (!slot.TableName.isEmpty() && slot.TableName == table && slot.IndexName == index)
            return slot.Fields;
    return QString();
}

void TDbGlobals::IndexFieldsList(QStringList &list, const QString &tableName, const QStringList &indexNames) const
{
    // Clearing comes first, so list must not be the same object as indexNames. Each name then adds
    // one entry, empty if unknown, which keeps both lists at matching positions.
    list.clear();
    for (const QString &name : indexNames)
        list << IndexFields(tableName, name);
}

void TDbGlobals::TableIndexNames(QStringList &list, const QString &tableName) const
{
    list.clear();
    const QString table = tableName.toUpper();
    for (const TSqlIndex &slot : SqlIndexes)
        if (!slot.TableName.isEmpty() && slot.TableName == table)
            list << slot.IndexName;
}

void TDbGlobals::SingleFieldIndexNames(QStringList &list, const QString &tableName) const
{
    list.clear();
    const QString table = tableName.toUpper();
    // A semicolon parts the fields of an index, so a field list without one has a single field.
    for (const TSqlIndex &slot : SqlIndexes)
        if (!slot.TableName.isEmpty() && slot.TableName == table && !slot.Fields.contains(QLatin1Char(';')))
            list << slot.IndexName;
}

QString TDbGlobals::IndexNameOfFields(const QString &tableName, const QString &fields) const
{
    const QString table = tableName.toUpper();
    // The whole list must match, order included: A;B does not find an index on B;A. Sort suffixes
    // are stripped first, and the first matching slot wins.
    const QString wanted = StripSortFieldSuffix(fields.toUpper());
    for (const TSqlIndex &slot : SqlIndexes)
        if (!slot.TableName.isEmpty() && slot.TableName == table && slot.Fields == wanted)
            return slot.IndexName;
    return QString();
}

// ---- Sort orders ----------------------------------------------------------------

void TDbGlobals::SetIndexFields(TDataSet &dataSet, const QString &fields) const
{
    const QString names = UseSortFields(dataSet, fields);
    // The comparison uses the adapted names, so asking for the order already in force leaves the
    // data set untouched.
    if (names != dataSet.IndexFieldNames())
        dataSet.SetIndexFieldNames(names);
}

void TDbGlobals::SetQueryIndex(TDataSet &dataSet, const QString &tableName, const QString &indexName) const
{
    // An unknown index passes on an empty field list without a message, unlike SetIndex.
    SetIndexFields(dataSet, IndexFields(tableName, indexName));
}

void TDbGlobals::SetIndex(TUniTable &table, const QString &indexName) const
{
    const QString names = UseSortFields(table, IndexFields(table.TableName(), indexName));
    // The message does not end the method: an empty result still replaces an order the table had.
    if (names.isEmpty())
        DbHost().PlainMessage(QStringLiteral("Index: ") + indexName + QStringLiteral(" not found for table ") + table.TableName(),
                              dmkInformation);
    if (names != table.IndexFieldNames())
        table.SetIndexFieldNames(names);
}
