// The data model's small integers on the databases the shipped scripts make:
// every column named is there (a name written wrong would leave its column
// without its range), and a data set over one keeps 16 bits, as the program's
// windows do over theirs.
#include "HerdEnv.h"

#include "CommonSql/SqlDataSets.h"
#include "platform/core/Exceptions.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

QSet<QString> columnsOf(platform::sql::Connection &db, const QString &table)
{
    QSet<QString> names;
    QSqlQuery q(db.database());
    if (q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table.toLower())))
        while (q.next())
            names.insert(q.value(1).toString().toUpper());
    return names;
}

} // namespace

TEST(SmallIntegerColumns, AreColumnsOfTheShippedDatabasesAndKeepTheirRange)
{
    herdtest::HerdEnv herd;
    for (auto it = DataModelSmallIntegers().cbegin(); it != DataModelSmallIntegers().cend(); ++it) {
        const bool common = it.key() == QStringLiteral("RV_RASINS");
        const QSet<QString> columns = columnsOf(common ? herd.commonDb() : herd.herdDb(), it.key());
        for (const QString &column : it.value())
            EXPECT_TRUE(columns.contains(column)) << it.key().toStdString() << "." << column.toStdString();
    }

    herd.herdExec(QStringLiteral("INSERT INTO rv_besudf (IDUDFST, BENAMN) VALUES (1, 'Kvigor')"));
    TUniTable rations(herd.herdDb().database(), QStringLiteral("rv_besudf"));
    rations.Open();
    rations.Edit();
    TField &startWeight = rations.FieldByName(QStringLiteral("VISTVIKT"));
    EXPECT_THROW(startWeight.SetAsInteger(40000), platform::ERangeError);
    EXPECT_THROW(startWeight.SetAsInteger(-32769), platform::ERangeError);
    startWeight.SetAsInteger(180);
    rations.Post();
    EXPECT_EQ(herd.herdScalar(QStringLiteral("SELECT VISTVIKT FROM rv_besudf")).toInt(), 180);
}
