/*
 * Checks the table of former index names and the naming rules that lead from a herd number to its
 * database, first as plain look-ups and then against a real database. The first two tests need no
 * database: they build the globals or call static functions and compare exact texts. The last one
 * starts the server service, creates and fills a table, and lets a former index name pick the sort
 * order of a table and of a query. There the test host collects the messages shown, so a failed
 * look-up can be told from a silent one.
 */
#include "CommonSql/DbDef.h"
#include "DbTestHost.h"

#include <gtest/gtest.h>

TEST(DbGlobals, IndexTableAndLookUps)
{
    TDbGlobals db;
    // Entries fill the array from 0 without a gap, so the first free position equals the number in
    // use: 254 means that 253 is the last filled one.
    EXPECT_EQ(FirstFreeSqlIndex(db.SqlIndexes), 254);
    EXPECT_EQ(db.SqlIndexes[0].TableName, QStringLiteral("RV_BESREG"));
    EXPECT_EQ(db.SqlIndexes[253].IndexName, QStringLiteral("PRIMARY"));
    EXPECT_EQ(db.SqlIndexes[253].TableName, QStringLiteral("RV_TEMPMANNF"));

    // Table and index names match whatever their case, as the first row shows. The result keeps
    // the field order and any suffix such as DESC, and an unknown table or index gives an empty
    // text.
    struct Case {
        const char *table, *index, *fields;
    } cases[] = {
        {"rv_besreg", "besnr", "IDFORNR;IDBESNR"},   {"RV_DIVKOD", "KOD", "KDDIV"},
        {"RV_BESREG", "BESNAMN", "BEBESNAMN CIS"},   {"RV_INDAKT", "IDFODID^", "IDFODID"},
        {"RV_INDAKT", "LAKT.NR", "ANLAKT;DAKALV DESC;IDBONR"}, {"RV_INDAKT", "INS/BET", "DAINSBET;IDBONR"},
        {"RV_BESMLK", "IDMANAD", "IDMANAD DESC"},    {"RV_ISODEF", "IDDATA", "IDDATA"},
        {"RV_BESREG", "NOPE", ""},                   {"RV_NOPE", "PRIMARY", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(db.IndexFields(QString::fromUtf8(c.table), QString::fromUtf8(c.index)), QString::fromUtf8(c.fields))
            << c.table << "." << c.index;

    // The old entry must be gone afterwards: the look-ups replace the list's contents and do not
    // append to them.
    QStringList list{QStringLiteral("stale")};
    db.SingleFieldIndexNames(list, QStringLiteral("RV_BESMLK"));
    EXPECT_EQ(list, (QStringList{QStringLiteral("IDMANAD"), QStringLiteral("MANAD")}));
    db.TableIndexNames(list, QStringLiteral("rv_besffod"));
    EXPECT_EQ(list.join(QLatin1Char(',')), QStringLiteral("PNR,PNR-GRP,PNR-GRP-RN,GRP-FODNR,IDRADNR"));
    // The answer keeps one place per requested name, so the unknown X yields an empty text in the
    // middle and the third result still belongs to GRUPP.
    db.IndexFieldsList(list, QStringLiteral("RV_BESFGRP"), {QStringLiteral("PNR-GRP"), QStringLiteral("X"), QStringLiteral("GRUPP")});
    EXPECT_EQ(list, (QStringList{QStringLiteral("IDPNR;IDFSTGRP"), QString(), QStringLiteral("IDFSTGRP")}));
    // The reverse look-up takes the whole joined field list and gives an empty text when no index
    // matches.
    EXPECT_EQ(db.IndexNameOfFields(QStringLiteral("RV_INDPMFOD"), QStringLiteral("IDFODID;IDPNR")), QStringLiteral("FID-PROVMJ"));
    EXPECT_EQ(db.IndexNameOfFields(QStringLiteral("RV_INDAKT"), QStringLiteral("PTSNR_SF;IDBONR")), QStringLiteral("PLATS"));
    EXPECT_EQ(db.IndexNameOfFields(QStringLiteral("RV_INDAKT"), QStringLiteral("NOPE")), QString());

    EXPECT_EQ(db.ViewKeyColumns, QStringList{QStringLiteral("rv_view_indpm2|idfodid;idpnr1;idpnr2")});
    EXPECT_EQ(db.CommonDbfFiles.size(), 33);
    EXPECT_EQ(db.HerdDbfFiles.size(), 28);
    EXPECT_EQ(db.HerdSubDbfFiles.size(), 20);
    EXPECT_TRUE(db.ImportDbfFiles.isEmpty());
    EXPECT_EQ(db.OldCommonFiles.mid(6, 4).join(QLatin1Char(',')), QStringLiteral("KTOVAR.DBF,KTOVAR.DBT,KTOVAR.MDX,SRAPPDEF.DBF"));
    EXPECT_EQ(db.OldHerdFiles.last(), QStringLiteral("BESUDFFK.MDX"));
    EXPECT_EQ(db.OldHerdSubFiles.mid(8, 2).join(QLatin1Char(',')), QStringLiteral("BESVAR.DBF,BESVAR.DBT"));
}

TEST(DbGlobals, NamingRules)
{
    // The county-like prefix is multiplied by 1000000: 7 * 1000000 + 1234 = 7001234. The padded
    // text gives the same parts two and six digits.
    EXPECT_EQ(TDbGlobals::HerdKey(7, 1234), 7001234);
    EXPECT_EQ(TDbGlobals::PaddedHerdId(7, 1234), QStringLiteral("07001234"));
    EXPECT_EQ(TDbGlobals::HerdNumberText(7, 1234), QStringLiteral("7-1234"));
    EXPECT_EQ(TDbGlobals::HerdDbName(1234), QStringLiteral("SE001234"));
    EXPECT_EQ(TDbGlobals::HerdDbNameFromText(QStringLiteral("1234")), QStringLiteral("SE001234"));
    // -1 selects the shared database instead of a herd's.
    EXPECT_EQ(TDbGlobals::DbNameOfHerd(-1), QStringLiteral("Common"));
    EXPECT_EQ(TDbGlobals::DbNameOfHerd(99), QStringLiteral("SE000099"));
    EXPECT_EQ(TDbGlobals::HerdDataFolder(QStringLiteral("/data/"), 5), QStringLiteral("/data/SE000005"));
    EXPECT_EQ(DbTableName(2, QStringLiteral("BesReg")), QStringLiteral("rv_besreg"));
}

TEST(DbGlobals, SetIndexChoosesTheSortOrderByFormerIndexName)
{
    TestDbHost host;
    TDbGlobals db;
    ASSERT_TRUE(StartSqlServerService(host.instanceFolder()));
    ASSERT_TRUE(CreateDatabase(host.instanceFolder(), QStringLiteral("Common")));
    TSqlConnectionPtr c = NewSqlServerConnection(host.instanceFolder(), QStringLiteral("Common"));
    c->exec(QStringLiteral("CREATE TABLE rv_besreg (idfornr INTEGER, idbesnr INTEGER, bebesnamn TEXT, PRIMARY KEY (idfornr, idbesnr))"));
    // The rows go in out of key order, so neither expected order below can come from insertion
    // order alone.
    c->exec(QStringLiteral("INSERT INTO rv_besreg VALUES (7, 3, 'Östgården'), (8, 1, 'ågården'), (7, 2, 'Björkbacken')"));
    TUniTable table(c->database(), QStringLiteral("rv_besreg"));
    table.Open();
    auto names = [&] {
        QStringList n;
        for (table.First(); !table.Eof(); table.Next())
            n << table.FieldByName(QStringLiteral("bebesnamn")).AsString();
        return n.join(QLatin1Char(','));
    };
    db.SetIndex(table, QStringLiteral("besnamn"));
    EXPECT_EQ(table.IndexFieldNames(), QStringLiteral("BEBESNAMN CIS"));
    // A plain code point comparison would put Ö (U+00D6) before å (U+00E5); the expected order has
    // å first, as in the Swedish alphabet.
    EXPECT_EQ(names(), QStringLiteral("Björkbacken,ågården,Östgården"));
    db.SetIndex(table, QStringLiteral("BESNR"));
    // By key the rows run (7,2), (7,3), (8,1), which moves ågården last.
    EXPECT_EQ(names(), QStringLiteral("Björkbacken,Östgården,ågården"));
    EXPECT_TRUE(host.messages.isEmpty());
    db.SetIndex(table, QStringLiteral("NOPE"));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("plain 2: Index: NOPE not found for table rv_besreg")});
    // A failed look-up also clears the sort, so the earlier BESNR order does not linger.
    EXPECT_EQ(table.IndexFieldNames(), QString());

    TUniQuery query;
    query.SetConnection(c->database());
    db.SetQueryIndex(query, QStringLiteral("RV_BESREG"), QStringLiteral("BESNAMN"));
    EXPECT_EQ(query.IndexFieldNames(), QStringLiteral("BEBESNAMN CIS"));
    db.SetQueryIndex(query, QStringLiteral("RV_BESREG"), QStringLiteral("NOPE"));
    EXPECT_EQ(query.IndexFieldNames(), QString());
    // Still the one message from the table: an unknown index on a query clears its sort without
    // telling the user.
    EXPECT_EQ(host.messages.size(), 1);
}
