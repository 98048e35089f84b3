// The column maps: the array's limits and the builders made from the
// compiled-in maps.

#include "rebuild/ColumnMaps.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace rebuild;

// Checks a fixed-size array of column descriptions from two sides: filled by hand until it
// overflows and then cleared, and filled by builders looked up by old table name. Unused slots are
// found by a search that gives the first free index, or -1 when the array is full.
TEST(ColumnMaps, ArrayLimitsAndNames)
{
    auto flds = std::make_unique<TSqlDbFlds>();
    ClearSqlDbFlds(*flds, kSqlDbFldHigh);
    EXPECT_EQ(FirstFreeSqlDbFld(*flds), 0);
    const QString longName = QStringLiteral("A").repeated(40);
    EXPECT_EQ(AddSqlDbFld(*flds, kSqlDbFldHigh, longName, QString(), u'C', 40, 0, true, false, false), 0);
    EXPECT_EQ((*flds)[0].TargetName.size(), 32);
    EXPECT_TRUE((*flds)[0].DefaultValue.isNull());
    // Slot 0 is already taken, so starting at 1 uses up exactly the slots that remain.
    for (int i = 1; i < kSqlDbFldCount; ++i)
        AddSqlDbFld(*flds, kSqlDbFldHigh, QStringLiteral("F%1").arg(i), QString(), u'N', 2, 0, true, false, false);
    EXPECT_EQ(FirstFreeSqlDbFld(*flds), -1);
    try {
        // The error must carry the rejected column's name; FAIL is reached only if nothing is
        // thrown.
        AddSqlDbFld(*flds, kSqlDbFldHigh, QStringLiteral("OVER"), QString(), u'N', 2, 0, true, false, false);
        FAIL() << "no range error";
    } catch (const platform::ERangeError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("SqlDbFlds out of range: OVER"));
    }
    ClearSqlDbFlds(*flds, kSqlDbFldHigh);
    EXPECT_EQ(FirstFreeSqlDbFld(*flds), 0);
    EXPECT_EQ((*flds)[5].FieldType, QChar(u'N'));
    EXPECT_TRUE((*flds)[5].AllowNull);
}

TEST(ColumnMaps, OneBuilderPerConvertedOldTable)
{
    EXPECT_EQ(MapBuilders().size(), 37u);   // 14 common, 14 herd and 9 moskel tables
    struct Case {
        const char *table;
        int columns;
    };
    for (const Case &c : {Case{"BESREG", 29}, Case{"besvar", 373}, Case{"SRAPPDHUNF", 4}, Case{"SRAPPDHUV", 4},
                          Case{"BESTYPK", 93}, Case{"BESSEND", 5}, Case{"RAPPINSFB", 32}}) {
        // A new array for each table keeps one map's columns out of the next count; "besvar" shows
        // that lower case finds its builder too.
        auto flds = std::make_unique<TSqlDbFlds>();
        ASSERT_TRUE(BuildColumnMap(QString::fromLatin1(c.table), *flds)) << c.table;
        EXPECT_EQ(SqlDbFldCount(*flds), c.columns) << c.table;
    }
    auto flds = std::make_unique<TSqlDbFlds>();
    // The name must match whole: "BESREG" has a builder, "BESREG.MDX" has none.
    for (const char *none : {"FODTAB", "RASINS", "BESRASINS", "BESREG.MDX", ""})
        EXPECT_FALSE(BuildColumnMap(QString::fromLatin1(none), *flds)) << none;

    ASSERT_TRUE(BuildColumnMap(QStringLiteral("RAPPDEFNF"), *flds));
    EXPECT_EQ((*flds)[3].TargetName, QStringLiteral("PARAMID"));
    EXPECT_EQ((*flds)[3].SourceName, QStringLiteral("PARAMETID"));
    EXPECT_TRUE((*flds)[3].PrimaryKey);
    EXPECT_FALSE((*flds)[3].AllowNull);
    // The array is not cleared here, so the count of 20 holds only if the builder itself drops
    // what RAPPDEFNF left.
    ASSERT_TRUE(BuildColumnMap(QStringLiteral("BESEFK"), *flds));
    EXPECT_EQ((*flds)[1].TargetName, QStringLiteral("KDEFKTYP"));
    EXPECT_EQ((*flds)[1].DefaultValue, QVariant(0));
    EXPECT_EQ(SqlDbFldCount(*flds), 20);   // a shorter map after a longer one
}
