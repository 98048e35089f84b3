// Checks of the database scripts: the creation scripts give every column of the old-table column maps,
// every table and column the program names and the former indexes it keeps; the default rows; the
// budget functions; and the update scripts bring an older database to the current version.

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QFile>
#include <QSet>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace schematest;

namespace {

// The stamp expected after creation and after an update alike; it has to move together with the
// version the scripts write.
const QString kCurrentVersion = QStringLiteral("6.40");

QString script(const char *name)
{
    return sqlDir() + QLatin1Char('/') + QLatin1String(name);
}

// A fresh Common and herd database in a temporary instance folder.
class Schema : public ::testing::Test {
protected:
    // Runs anew before each test, so a test may drop tables or restamp the version without
    // affecting the next one. A script error is a fatal failure here, and GoogleTest then skips
    // the test body.
    void SetUp() override
    {
        common = std::make_unique<Db>(dir.path(), QStringLiteral("Common"));
        herd = std::make_unique<Db>(dir.path(), QStringLiteral("SE001234"));
        ASSERT_EQ(runScript(*common, script("CreateCommonDbDefaultItems.sql")), QString());
        ASSERT_EQ(runScript(*herd, script("CreateSeDbDefaultItems.sql")), QString());
    }
    // Any name other than "common" selects the herd database, so a misspelt database in a data
    // file shows up as a missing table there.
    Db &dbOf(const QString &which) { return which == QLatin1String("common") ? *common : *herd; }

    // Declared before the databases because members are destroyed in reverse order: both
    // connections are gone before the folder object is.
    testsupport::TempDir dir;
    std::unique_ptr<Db> common, herd;
};

// Expects the declared type in upper case, as tableColumns delivers it. Text types need just the
// prefix, so TEXT(30) would fit, while numbers must match exactly: N with 0 decimals wants
// INTEGER, N with 2 wants REAL. An unknown letter fits nothing, so a new kind in the maps fails
// the test instead of slipping through.
bool typeFits(const QString &letter, int decimals, const QString &declared)
{
    if (letter == QLatin1String("C") || letter == QLatin1String("M"))
        return declared.startsWith(QLatin1String("TEXT"));
    if (letter == QLatin1String("N"))
        return declared == (decimals > 0 ? QLatin1String("REAL") : QLatin1String("INTEGER"));
    if (letter == QLatin1String("L"))
        return declared == QLatin1String("BOOLEAN");
    if (letter == QLatin1String("D"))
        return declared == QLatin1String("DATE") || declared == QLatin1String("DATETIME");
    return false;
}

// Key flags of the maps that the tables' own use overrides: (table, column) no longer in the key ...
const QSet<QString> kKeyDropped = {
    QStringLiteral("rv_srappdefnf.PARAMID"), QStringLiteral("rv_rappdefnf.PARAMID"),
    QStringLiteral("rv_sudfdef.KDUDFTYP"), QStringLiteral("rv_sudfdef.BENAMN"), QStringLiteral("rv_sudfhuv.KDUDFTYP"),
    QStringLiteral("rv_besqlmk.PARAMID"), QStringLiteral("rv_besudffk.PARAMID")};
// ... and columns that join it.
const QSet<QString> kKeyAdded = {QStringLiteral("rv_srappdefnf.SORTORDER"), QStringLiteral("rv_besqlmk.IDRADNR"),
                                 QStringLiteral("rv_besudffk.IDRADNR")};

} // namespace

TEST_F(Schema, CreationStampsTheCurrentVersion)
{
    EXPECT_EQ(dbVersion(*common), kCurrentVersion);
    EXPECT_EQ(dbVersion(*herd), kCurrentVersion);
}

// Each data row describes one column and is checked at once. Key columns are gathered per table on
// the way and compared after the loop, because a key can be judged only when the table's last row
// has been read.
TEST_F(Schema, EveryMappedColumnExistsWithAFittingType)
{
    const auto rows = readTsv(QStringLiteral("rebuild/columnmaps.tsv"));
    // The exact count also catches a file that is missing or cut short, which readTsv would
    // otherwise deliver as fewer rows and the loop would pass without complaint.
    ASSERT_EQ(rows.size(), 1131u);   // 37 maps
    std::map<QString, QString> mapped;   // table -> database
    std::map<QString, QStringList> keyOfMap;
    for (const QStringList &r : rows) {
        // Guards the indexes used below, up to r[11], the default, which may be empty but must
        // still be present as a field.
        ASSERT_EQ(r.size(), 12) << r.join(QLatin1Char('|')).toStdString();
        const QString table = r[0], db = r[2], column = r[3], letter = r[5];
        const int decimals = r[7].toInt();
        mapped[table] = db;
        const auto cols = tableColumns(dbOf(db), table);
        const auto it = cols.find(column.toUpper());
        ASSERT_NE(it, cols.end()) << (table + QLatin1Char('.') + column).toStdString();
        EXPECT_TRUE(typeFits(letter, decimals, it->second.type))
            << (table + QLatin1Char('.') + column + QLatin1Char(' ') + it->second.type).toStdString();
        const bool key = r[9] == QLatin1String("1");
        const QString qualified = table + QLatin1Char('.') + column;
        if (key && !kKeyDropped.contains(qualified))
            keyOfMap[table] << column.toUpper();
        // A column dropped from the key is also excused from NOT NULL, since the map's flag was
        // written for its former role in the key.
        if (r[8] == QLatin1String("0") && !kKeyDropped.contains(qualified)) {
            EXPECT_TRUE(it->second.notNull) << qualified.toStdString();
        }
        if (!r[11].isEmpty()) {   // a map default is also the column default of a new row
            EXPECT_EQ(it->second.defaultValue, r[11]) << qualified.toStdString();
        }
    }
    EXPECT_EQ(mapped.size(), 37u);
    // Tables without a remaining key column in the maps have no entry here, so their primary key
    // is not compared.
    for (const auto &[table, keys] : keyOfMap) {
        const QString db = mapped[table];
        QStringList expected = keys;
        // The dot in the prefix keeps a table from matching a longer name that starts the same
        // way. For rv_besqlmk, "rv_besqlmk.IDRADNR" matches, and mid(11) leaves IDRADNR.
        for (const QString &added : kKeyAdded)
            if (added.startsWith(table + QLatin1Char('.')))
                expected << added.mid(table.size() + 1).toUpper();
        QStringList actual = primaryKey(dbOf(db), table);
        // Both lists are sorted, so this compares which columns form the key and not their order
        // within it.
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected) << table.toStdString();
    }
}

TEST_F(Schema, MapDefaultsApplyToRowsTheCopierLeavesOpen)
{
    // An old one-day check without KDEFKTYP gets 0.
    ASSERT_EQ(herd->exec(QStringLiteral("INSERT INTO rv_besefk (IDEFK, BENAMN) VALUES (1, 'a')")), QString());
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT KDEFKTYP FROM rv_besefk WHERE IDEFK = 1")).toInt(), 0);
    // toInt() turns NULL into 0 as well, so the check above would pass without a default; this one
    // proves that a real 0 was stored.
    EXPECT_FALSE(herd->scalar(QStringLiteral("SELECT KDEFKTYP FROM rv_besefk WHERE IDEFK = 1")).isNull());
}

TEST_F(Schema, EveryNamedTableAndColumnExists)
{
    // Fields are the database, the table and a list of column names separated by spaces.
    const auto rows = readTsv(QStringLiteral("tests/rebuild/data/namedcolumns.tsv"));
    ASSERT_FALSE(rows.empty());
    for (const QStringList &r : rows) {
        ASSERT_EQ(r.size(), 3);
        const auto cols = tableColumns(dbOf(r[0]), r[1]);
        // An empty map means that the table itself is missing; stopping here gives one message
        // naming the table in place of one for each of its columns.
        ASSERT_FALSE(cols.empty()) << r[1].toStdString();
        for (const QString &c : r[2].split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_TRUE(cols.count(c.toUpper())) << (r[1] + QLatin1Char('.') + c).toStdString();
    }
    // Tables that live in the other database must not be created twice.
    const QStringList inCommon = objectNames(*common, QStringLiteral("table"));
    // Both databases carry their own version stamp, hence the exception for dbversion. objectNames
    // returns lower case, so names differing just in case count as the same table.
    for (const QString &t : objectNames(*herd, QStringLiteral("table")))
        if (t != QLatin1String("dbversion")) {
            EXPECT_FALSE(inCommon.contains(t)) << t.toStdString();
        }
}

// An index is matched by its structure, that is columns, direction and collation in order; its
// name serves only the exception list and the failure message.
TEST_F(Schema, FormerIndexesOfKeptTablesExist)
{
    const auto rows = readTsv(QStringLiteral("tests/rebuild/data/sqlindexes.tsv"));
    ASSERT_EQ(rows.size(), 254u);
    // Names are compared with the lower-cased table below, so legacytables.tsv has to list them in
    // lower case.
    QSet<QString> legacy;
    for (const QStringList &r : readTsv(QStringLiteral("tests/rebuild/data/legacytables.tsv")))
        legacy << r[0];
    // Former import tables keep only the key by which the herd key is looked up.
    const QSet<QString> leftOut = {QStringLiteral("rv_q47009|IDBONR"), QStringLiteral("rv_q47009|IDFODID"),
                                   QStringLiteral("rv_q47010|IDBONR")};
    const QStringList commonTables = objectNames(*common, QStringLiteral("table"));
    const QStringList herdTables = objectNames(*herd, QStringLiteral("table"));
    for (const QStringList &r : rows) {
        const QString table = r[0].toLower(), name = r[1];
        // A legacy table must be absent from both databases, and its indexes then need no further
        // check.
        if (legacy.contains(table)) {
            EXPECT_FALSE(commonTables.contains(table) || herdTables.contains(table)) << table.toStdString();
            continue;
        }
        if (leftOut.contains(table + QLatin1Char('|') + name))
            continue;
        const bool inCommon = commonTables.contains(table);
        ASSERT_TRUE(inCommon || herdTables.contains(table)) << table.toStdString();
        Db &db = inCommon ? *common : *herd;
        std::vector<IndexColumn> wanted;
        // Fields are separated by semicolons, with optional marks after the name. "BEBESNAMN CIS"
        // becomes BEBESNAMN, ascending, SV_CI; "IDBESNR DESC" becomes IDBESNR, descending, BINARY.
        // The upper case matches what tableIndexes returns.
        for (const QString &f : r[2].split(QLatin1Char(';'))) {
            const QStringList parts = f.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            wanted.push_back({parts[0].toUpper(), parts.contains(QLatin1String("DESC")),
                              parts.contains(QLatin1String("CIS")) ? QStringLiteral("SV_CI") : QStringLiteral("BINARY")});
        }
        bool found = false;
        for (const auto &ix : tableIndexes(db, table)) {
            // An index with extra columns is no match even if it starts with the wanted ones. The
            // size check also keeps wanted[i] below within range.
            if (ix.size() != wanted.size())
                continue;
            bool same = true;
            for (size_t i = 0; i < ix.size(); ++i)
                same = same && ix[i].name == wanted[i].name && ix[i].desc == wanted[i].desc
                       && ix[i].collation == wanted[i].collation;
            found = found || same;
        }
        if (!found) {   // a plain field list may be the table's primary key itself
            QStringList plain;
            bool simple = true;
            for (const auto &w : wanted) {
                plain << w.name;
                simple = simple && !w.desc && w.collation == QLatin1String("BINARY");
            }
            // Needed for an INTEGER PRIMARY KEY, which has no index of its own to find. primaryKey
            // returns key order, so the columns must agree in sequence too, and a descending or
            // SV_CI field rules this way out.
            found = simple && primaryKey(db, table) == plain;
        }
        EXPECT_TRUE(found) << (table + QLatin1Char(' ') + name + QLatin1String(" (") + r[2] + QLatin1Char(')')).toStdString();
    }
}

// Swedish places å, ä and ö after z, in that order. Plain byte order would give Zeta, abbe, Åby,
// Östgård, ärlan, so the expected list differs from it both in case handling and in the place of
// ä.
TEST_F(Schema, CollatedIndexesOrderSwedishWithoutRegardToCase)
{
    int herdNumber = 0;
    // The names go in unsorted, so insertion order cannot pass for the right answer; the running
    // number gives each row its own IDBESNR.
    for (const char *name : {"Östgård", "abbe", "Åby", "ärlan", "Zeta"})
        ASSERT_EQ(common->exec(QStringLiteral("INSERT INTO rv_besreg (IDFORNR, IDBESNR, BEBESNAMN) VALUES (1, %1, '%2')")
                                   .arg(++herdNumber)
                                   .arg(QString::fromUtf8(name))),
                  QString());
    QStringList names;
    // INDEXED BY makes SQLite refuse the statement if it cannot use that index, and rows() then
    // returns nothing. The condition and the sort name the same collation as the index, without
    // which it would not serve them.
    for (const auto &r : common->rows(QStringLiteral("SELECT BEBESNAMN FROM rv_besreg INDEXED BY rv_besreg_besnamn "
                                                     "WHERE BEBESNAMN COLLATE SV_CI > '' ORDER BY BEBESNAMN COLLATE SV_CI")))
        names << r[0].toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("abbe"), QStringLiteral("Zeta"), QString::fromUtf8("Åby"),
                                  QString::fromUtf8("ärlan"), QString::fromUtf8("Östgård")}));
}

TEST_F(Schema, DefaultRowsComeWithTheDatabase)
{
    // Breed register: every NorFor race is one of the names the component accepts.
    QSet<QString> races;
    for (const QStringList &r : readTsv(QStringLiteral("data/norfor/races.txt")))
        races << r[0];
    ASSERT_FALSE(races.isEmpty());
    const auto breeds = common->rows(QStringLiteral("SELECT KDRAS, BERASK, BENFFRCRAS, KDAKTIV, a1, b1, c1, d1 FROM rv_rasins"));
    ASSERT_GE(breeds.size(), 5u);
    QSet<QString> shortNames;
    for (const auto &b : breeds) {
        EXPECT_GE(b[0].toInt(), 1);
        EXPECT_LE(b[0].toInt(), 100);
        shortNames << b[1].toString();
        // A breed may lack a NorFor name; the checks inside apply to those that have one.
        if (!b[2].isNull()) {
            EXPECT_TRUE(races.contains(b[2].toString())) << b[2].toString().toStdString();
            EXPECT_FALSE(b[4].isNull());
        }
    }
    for (const char *s : {"SRB", "SLB", "SJB"})   // the dominant-breed groups
        EXPECT_TRUE(shortNames.contains(QLatin1String(s))) << s;
    EXPECT_EQ(common->scalar(QStringLiteral("SELECT BENFFRCRAS FROM rv_rasins WHERE BERASK = 'SJB'")).toString(),
              QStringLiteral("JER"));

    // Standard sets (number 0) of the NorFor uses and of the breed settings.
    for (const auto &[g, r] : std::vector<std::pair<int, int>>{{2, 51}, {2, 52}, {3, 1}, {3, 2}, {9, 51}, {9, 52}})
        EXPECT_TRUE(common->scalar(QStringLiteral("SELECT BENAMN FROM rv_srappdhunf WHERE IDLOPNR = 0 AND IDGROUP = %1 "
                                                  "AND IDREPORT = %2").arg(g).arg(r))
                        .toString().contains(QString::fromUtf8("Grundinställning")));
    EXPECT_TRUE(common->scalar(QStringLiteral("SELECT BENAMN FROM rv_srasinshuv WHERE IDLOPNR = 0"))
                    .toString().contains(QString::fromUtf8("Grundinställning")));
    // Two rows per breed, so five breeds mean ten rows. A breed added to rv_rasins needs its two
    // rows here and two more in the herd's rv_besrasins, which is counted against the same number
    // below.
    EXPECT_EQ(common->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_srasinsdef WHERE IDLOPNR = 0")).toInt(),
              2 * int(breeds.size()));

    // Herd: one settings row with no milk price, one curve-settings row, breed settings for every breed and sex.
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_besvar")).toInt(), 1);
    // A missing row would look null too; the row count just above rules that out.
    EXPECT_TRUE(herd->scalar(QStringLiteral("SELECT PROREECM FROM rv_besvar")).isNull());
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_mjkprvar")).toInt(), 1);
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_besrasins")).toInt(), 2 * int(breeds.size()));

    // Parameter selections that the calculations and windows need.
    for (const auto &[g, r] : std::vector<std::pair<int, int>>{{2, 51}, {2, 52}, {3, 1}, {3, 2}, {9, 51}, {9, 52}}) {
        const auto sel = herd->rows(QStringLiteral("SELECT SORTORDER, PARAMID, KDCALC FROM rv_rappdefnf WHERE IDGROUP = %1 "
                                                   "AND IDREPORT = %2 ORDER BY SORTORDER").arg(g).arg(r));
        ASSERT_FALSE(sel.empty()) << g << "/" << r;
        // KDCALC must be 1 throughout group 3 and 0 in groups 2 and 9.
        for (const auto &s : sel)
            EXPECT_EQ(s[2].toInt(), g == 3 ? 1 : 0) << g << "/" << r;   // limits from NorFor's recommendations
    }
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 9 AND PARAMID = 'NEL_bal'")).toInt(), 2);
}

TEST_F(Schema, TypeRationCountsAsCalculatedWhenEveryYieldLevelOfEveryActiveColumnIs)
{
    // Returns -1 when the view has no row for the ration, which keeps "unknown ration" apart from
    // "not calculated", 0.
    auto calc = [&](int id) {
        const QVariant v = herd->scalar(QStringLiteral("SELECT kdcalc FROM FbQlmstCalculated WHERE idqlmst = %1").arg(id));
        return v.isValid() ? v.toInt() : -1;
    };
    ASSERT_EQ(herd->exec(QStringLiteral("INSERT INTO rv_bestyp (IDQLMST, BENAMN) VALUES (1, 'Typ')")), QString());
    // A ration without columns must not pass as calculated merely because no column contradicts
    // it.
    EXPECT_EQ(calc(1), 0);   // no active column
    // Three yield levels are given, 30, 35 and the mean 32, but just the first has a calculation
    // time in DAOPT1.
    ASSERT_EQ(herd->exec(QStringLiteral("INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, VIAVK1, VIAVK2, VIAVK21, DAOPT1) "
                                        "VALUES (1, 1, 1, 30, 35, 32, '2024-01-01T10:00:00')")),
              QString());
    ASSERT_EQ(herd->exec(QStringLiteral("INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV) VALUES (1, 2, 0)")), QString());
    EXPECT_EQ(calc(1), 0);   // level 2 and the mean level not calculated
    ASSERT_EQ(herd->exec(QStringLiteral("UPDATE rv_bestypk SET DAOPT2 = '2024-01-01T10:00:00', DAOPT21 = '2024-01-01T10:00:00' "
                                        "WHERE IDQLMSTK = 1")),
              QString());
    EXPECT_EQ(calc(1), 1);   // the inactive column does not count
    ASSERT_EQ(herd->exec(QStringLiteral("INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV) VALUES (1, 10, 1)")), QString());
    EXPECT_EQ(calc(1), 0);   // an active dry-cow column never calculated
    // Column 10 has no yield levels, so DAOPT1 alone completes it, whereas column 1 needed DAOPT2
    // and DAOPT21 as well.
    ASSERT_EQ(herd->exec(QStringLiteral("UPDATE rv_bestypk SET DAOPT1 = '2024-01-02T10:00:00' WHERE IDQLMSTK = 10")), QString());
    EXPECT_EQ(calc(1), 1);
    EXPECT_EQ(calc(7), -1);  // no such ration: no row
}

// Here the calculation times lie in the ration's own row, one DAOPT column per interval, while
// rv_besudfk says which intervals are active. Interval 12 is therefore matched with DAOPT12 of
// rv_besudf.
TEST_F(Schema, YoungStockRationCountsAsCalculatedWhenEveryActiveIntervalIs)
{
    auto calc = [&](int id) {
        const QVariant v = herd->scalar(QStringLiteral("SELECT kdcalc FROM FbUdFstCalculated WHERE idudfst = %1").arg(id));
        return v.isValid() ? v.toInt() : -1;
    };
    ASSERT_EQ(herd->exec(QStringLiteral("INSERT INTO rv_besudf (IDUDFST, BENAMN, DAOPT1) VALUES (3, 'Kvigor', '2024-02-01T08:00:00')")),
              QString());
    // DAOPT1 is already set, yet the answer is 0 because no interval is active so far.
    EXPECT_EQ(calc(3), 0);
    ASSERT_EQ(herd->exec(QStringLiteral("INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV) VALUES (3, 1, 1), (3, 12, 1), (3, 5, 0)")),
              QString());
    EXPECT_EQ(calc(3), 0);   // interval 12 not calculated
    ASSERT_EQ(herd->exec(QStringLiteral("UPDATE rv_besudf SET DAOPT12 = '2024-02-01T08:00:00' WHERE IDUDFST = 3")), QString());
    // Interval 5 still has no time, but it is inactive and does not hold the ration back.
    EXPECT_EQ(calc(3), 1);
}

// The DELETE names only rv_besfb, so the database itself has to remove the dependent rows. The
// second budget is there to show that the removal stops at the deleted one.
TEST_F(Schema, DeletingABudgetRemovesItsPlanLinesAndResults)
{
    // Adjacent literals join into one statement, so the loop runs four: budgets, plan lines,
    // results and finally the delete. exec takes them one at a time, and a failure names the
    // statement.
    for (const char *sql :
         {"INSERT INTO rv_besfb (IDFB, BENAMN, DAFOM, DATOM) VALUES (1, 'A', '2024-01-01', '2024-12-31'), (2, 'B', '2024-01-01', '2024-06-30')",
          "INSERT INTO rv_besfbplan (IDFBPLAN, IDFB, IDQLMST, DAFOM, DATOM) VALUES (1, 1, 1, '2024-01-01', '2024-03-31'), "
          "(2, 2, 1, '2024-01-01', '2024-03-31')",
          "INSERT INTO rv_besfbf (IDFB, KDDJTYP, IDFODNR, VIGIVAKGTSTOTAL) VALUES (1, 0, '001-0001-001', 10), (2, 0, '001-0001-001', 5)",
          "DELETE FROM rv_besfb WHERE IDFB = 1"})
        ASSERT_EQ(herd->exec(QString::fromUtf8(sql)), QString()) << sql;
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfbplan")).toInt(), 1);
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfbf")).toInt(), 1);
    // The count alone could hide the wrong row being removed; the survivor must belong to budget
    // 2.
    EXPECT_EQ(herd->scalar(QStringLiteral("SELECT IDFB FROM rv_besfbf")).toInt(), 2);
}

TEST_F(Schema, KeysRefuseDuplicatesThatTheWindowsReport)
{
    // A second inventory of one feedstuff on one day is a key violation ("Felaktigt datum!").
    const QString inv = QStringLiteral("INSERT INTO rv_besfodinv (IDFODNR, DAINV, PCTS, VIFOD, VIFODKGTS, KDSKORD) "
                                       "VALUES ('001-0001-001', '2024-05-01', 35, 1000, 350, 0)");
    // The first insert has to succeed, or the refusal of the second would say nothing about
    // duplicates.
    EXPECT_EQ(herd->exec(inv), QString());
    EXPECT_NE(herd->exec(inv), QString());
    // Booleans hold 0 or 1 only.
    EXPECT_NE(herd->exec(QStringLiteral("UPDATE rv_besvar SET KDFSTFLAG = 'True'")), QString());
    // Accepting 1 on the same column shows that the refusal above came from the value. Both
    // updates depend on the settings row the creation script leaves, since a constraint is not
    // tested when no row is touched.
    EXPECT_EQ(herd->exec(QStringLiteral("UPDATE rv_besvar SET KDFSTFLAG = 1")), QString());
}

// ------------------------------------------------------------------------------------------- updates

TEST_F(Schema, UpdateLeavesACurrentDatabaseUntouched)
{
    // The script is chosen by comparing pointers, and the local name hides the script() helper
    // inside the loop. rv_besvar is counted for the herd alone.
    for (Db *db : {common.get(), herd.get()}) {
        const QStringList before = schemaSql(*db);
        const QString script = sqlDir() + (db == common.get() ? QStringLiteral("/UpdateCommonDbItems.sql")
                                                              : QStringLiteral("/UpdateSeDbItems.sql"));
        const int besvar = db == herd.get() ? db->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_besvar")).toInt() : 0;
        ASSERT_EQ(runScript(*db, script), QString());
        // Compares the stored SQL text, so an object that was dropped and created again with other
        // wording would show up too.
        EXPECT_EQ(schemaSql(*db), before);
        EXPECT_EQ(dbVersion(*db), kCurrentVersion);
        if (db == herd.get()) {
            EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_besvar")).toInt(), besvar);
        }
    }
}

TEST_F(Schema, UpdateOfAConvertedDatabaseKeepsItsStructureAndTheConvertedSettings)
{
    // The rebuild program creates the databases from the creation scripts, copies the old rows and
    // stamps its own version 6.00.
    ASSERT_EQ(herd->exec(QStringLiteral("INSERT INTO rv_besvar (KDFSTFLAG, KDPARAFLAG, PROREECM, MEMO) VALUES (1, 0, 350, 'gammal')")),
              QString());
    const int breeds = common->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_rasins")).toInt();
    // Taken before the version is set back; that changes a row and not the structure, so the lists
    // stay valid for comparison.
    const QStringList commonBefore = schemaSql(*common), herdBefore = schemaSql(*herd);
    // 6.00 is below the current 6.40, so the scripts have an update to carry out, although the
    // structure is already the newest.
    for (Db *db : {common.get(), herd.get()})
        ASSERT_EQ(db->exec(QStringLiteral("UPDATE dbversion SET version = '6.00'")), QString());
    ASSERT_EQ(runScript(*common, sqlDir() + QStringLiteral("/UpdateCommonDbItems.sql")), QString());
    ASSERT_EQ(runScript(*herd, sqlDir() + QStringLiteral("/UpdateSeDbItems.sql")), QString());
    EXPECT_EQ(dbVersion(*common), kCurrentVersion);
    EXPECT_EQ(dbVersion(*herd), kCurrentVersion);
    EXPECT_EQ(schemaSql(*common), commonBefore);
    EXPECT_EQ(schemaSql(*herd), herdBefore);
    EXPECT_EQ(common->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_rasins")).toInt(), breeds);
    const auto settings = herd->rows(QStringLiteral("SELECT PROREECM, MEMO FROM rv_besvar"));
    // The creation script had already left a default settings row with no milk price. After the
    // update exactly one row may remain, and it must be the converted one with 350 and its memo.
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0][0].toInt(), 350);
    EXPECT_EQ(settings[0][1].toString(), QStringLiteral("gammal"));
}

TEST_F(Schema, UpdateBringsAPreviousVersionToTheCurrentOne)
{
    // Version 6.36: no feed budget, no inventories, no budget functions; no standard sets yet.
    const QStringList herdCurrent = schemaSql(*herd), commonCurrent = schemaSql(*common);
    // Turns the new herd database into an older one by taking things away. SQLite removes a
    // table's triggers together with the table, so the trigger is dropped by name before any table
    // goes.
    for (const char *sql : {"DROP VIEW FbQlmstCalculated", "DROP VIEW FbUdFstCalculated", "DROP TRIGGER rv_besfb_delete",
                            "DROP TABLE rv_besfb", "DROP TABLE rv_besfbplan", "DROP TABLE rv_besfbf",
                            "DROP TABLE rv_besblandnf", "DROP TABLE rv_besfodinv", "DROP TABLE rv_besrasins",
                            "DELETE FROM rv_rappdefnf", "UPDATE dbversion SET version = '6.36'"})
        ASSERT_EQ(herd->exec(QString::fromUtf8(sql)), QString()) << sql;
    // Common keeps the emptied tables but loses rv_q47012, so its script has to restore both rows
    // and structure.
    for (const char *sql : {"DELETE FROM rv_srappdhunf", "DELETE FROM rv_srasinsdef", "DROP TABLE rv_q47012",
                            "UPDATE dbversion SET version = '6.36'"})
        ASSERT_EQ(common->exec(QString::fromUtf8(sql)), QString()) << sql;

    // The herd is updated first here and Common first in the converted-database test, so the
    // scripts must not depend on one order.
    ASSERT_EQ(runScript(*herd, sqlDir() + QStringLiteral("/UpdateSeDbItems.sql")), QString());
    ASSERT_EQ(runScript(*common, sqlDir() + QStringLiteral("/UpdateCommonDbItems.sql")), QString());
    // The update scripts must spell their CREATE statements like the creation scripts, since the
    // texts are compared as stored. A change to one has to be made in the other.
    EXPECT_EQ(schemaSql(*herd), herdCurrent);
    EXPECT_EQ(schemaSql(*common), commonCurrent);
    EXPECT_EQ(dbVersion(*herd), kCurrentVersion);
    EXPECT_GT(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 3")).toInt(), 0);
    EXPECT_GT(herd->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_besrasins")).toInt(), 0);
    // Six sets, one for each group and report pair of the default-row test: 2/51, 2/52, 3/1, 3/2,
    // 9/51 and 9/52.
    EXPECT_EQ(common->scalar(QStringLiteral("SELECT COUNT(*) FROM rv_srappdhunf WHERE IDLOPNR = 0")).toInt(), 6);
}

TEST_F(Schema, UpdateKeepsTheUsersOwnSelections)
{
    // A herd that already chose its own controls keeps them; the standard rows only fill gaps.
    ASSERT_EQ(herd->exec(QStringLiteral("DELETE FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = 51")), QString());
    // One row under a made-up parameter name cannot be mistaken for a standard row.
    ASSERT_EQ(herd->exec(QStringLiteral("INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (2, 51, 1, 'X')")),
              QString());
    ASSERT_EQ(herd->exec(QStringLiteral("UPDATE dbversion SET version = '6.00'")), QString());
    ASSERT_EQ(runScript(*herd, sqlDir() + QStringLiteral("/UpdateSeDbItems.sql")), QString());
    const auto rows = herd->rows(QStringLiteral("SELECT PARAMID FROM rv_rappdefnf WHERE IDGROUP = 2 AND IDREPORT = 51"));
    // A second row would mean that the script had added standard parameters to a selection that
    // was not empty.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("X"));
}

TEST_F(Schema, DefaultSelectionsAndBreedsUseTheComponentsReferenceData)
{
    const auto frc = readTsv(QStringLiteral("data/norfor/FRCParameter.tsv"));
    const auto ofc = readTsv(QStringLiteral("data/norfor/OFCParameter.tsv"));
    const auto animal = readTsv(QStringLiteral("data/norfor/AnimalParameter.tsv"));
    // readTsv returns nothing for a file that is absent, so the test is skipped, not failed, when
    // one of the three cannot be read.
    if (frc.empty() || ofc.empty() || animal.empty())
        GTEST_SKIP() << "NorFor reference data not in the source tree";
    QSet<QString> frcIds, ofcIds, races;
    for (const QStringList &r : frc)
        frcIds << r[0];
    for (const QStringList &r : ofc)
        ofcIds << r[0];
    // Race names are taken from fields that hold a list with semicolons, so a field "A;B" adds A
    // and B; other fields of the row are passed over.
    for (const QStringList &r : animal)
        if (r[0] == QLatin1String("Race"))
            for (const QString &f : r)
                if (f.contains(QLatin1Char(';')))
                    for (const QString &race : f.split(QLatin1Char(';')))
                        races << race;
    for (const auto &r : herd->rows(QStringLiteral("SELECT IDGROUP, PARAMID FROM rv_rappdefnf"))) {
        // Group 9 takes its parameters from the OFC list and the other groups from the FRC list.
        const QSet<QString> &ids = r[0].toInt() == 9 ? ofcIds : frcIds;
        EXPECT_TRUE(ids.contains(r[1].toString())) << r[0].toInt() << " " << r[1].toString().toStdString();
    }
    // Without this stop, a Race row that was not found would be reported as a failure of each
    // breed.
    ASSERT_FALSE(races.isEmpty());
    for (const auto &r : common->rows(QStringLiteral("SELECT BENFFRCRAS FROM rv_rasins WHERE BENFFRCRAS IS NOT NULL")))
        EXPECT_TRUE(races.contains(r[0].toString())) << r[0].toString().toStdString();
}
