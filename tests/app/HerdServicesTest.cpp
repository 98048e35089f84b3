// The settings object's herd and period services on a real Common and herd
// database: herd numbers, opening and loading, the menu questions, feedstuff
// usage over the 16-month window and its rules, the import-state chain, the
// last synchronisation, the dominant breed and the herd settings.
#include "HerdEnv.h"

#include "app/MessageDlg.h"
#include "platform/core/Exceptions.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using herdtest::HerdEnv;

namespace {

// The bits of a feedstuff action set.
constexpr TFeedStuffActions faDelete = 1, faChange = 2, faRemove = 4;

// Each TEST_F gets its own fixture object from GoogleTest, so a test builds a new HerdEnv and
// cannot lean on rows, memory fields or queued answers left by another. The plain TESTs in this
// document call functions that need neither database.
class HerdServices : public ::testing::Test {
protected:
    HerdEnv env;
    // Members are initialised in declaration order, and g is bound to the object that env hands
    // out. env must therefore stay declared before g, or the reference would be taken from an
    // environment that is not yet constructed.
    TGlobals &g = env.g();
};

} // namespace

// ParseHerdNumber has two ways to refuse. A number whose parts are empty, zero, too long or not
// divided by a dash returns false, while text that is not a number throws EConvertError. Callers
// that take typed input must handle both.
TEST(HerdNumbers, TypedNumbersAndTheirForms)
{
    struct Case {
        QString text;
        bool ok;
        int association, herd;
    };
    // Leading zeros do not matter as long as the part fits, so "7-123" and "07-000123" are the
    // same herd. "07-0001234" is refused although its value, 1234, would be a valid herd number:
    // the length of the text decides, not the value.
    const Case cases[] = {
        {u"7-123"_s, true, 7, 123},      {u"07-000123"_s, true, 7, 123}, {u"12-345678"_s, true, 12, 345678},
        {u"123-4"_s, false, 0, 0},       {u"-5"_s, false, 0, 0},         {u"1-0"_s, false, 0, 0},
        {u"0-5"_s, false, 0, 0},         {u"5"_s, false, 0, 0},
        // a herd part longer than six characters is refused, not cut to another herd
        {u"7-1234567"_s, false, 0, 0},   {u"07-0001234"_s, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // -1 is a value that no accepted number gives, so the checks below show that a refused
        // text leaves both outputs as they were.
        int a = -1, h = -1;
        EXPECT_EQ(ParseHerdNumber(c.text, a, h), c.ok);
        EXPECT_EQ(a, c.ok ? c.association : -1);
        EXPECT_EQ(h, c.ok ? c.herd : -1);
    }
    int a = 0, h = 0;
    EXPECT_THROW(ParseHerdNumber(u"7-12-3"_s, a, h), platform::EConvertError);
    EXPECT_THROW(ParseHerdNumber(u"x-12"_s, a, h), platform::EConvertError);
}

// The two conversions are not inverses. "001-0000-002" is shown as "1-2", but "1-2" typed back
// becomes "001-0002", since the second of two parts is padded to four digits. A shown form must
// therefore not be used as a key.
TEST(FeedStuffIds, StoredAndDisplayForms)
{
    struct Case {
        QString stored, shown;
    };
    // Parts that are zero are left out and leading zeros are dropped, so an id of only zeros is
    // shown as an empty text, just like a blank one. Text without a dash passes through unchanged,
    // and a fourth part is ignored.
    const Case shortCases[] = {{u"001-0012-001"_s, u"1-12-1"_s}, {u"001-0000-002"_s, u"1-2"_s},
                               {u"000-0000-000"_s, u""_s},       {u"   "_s, u""_s},
                               {u"ABC"_s, u"ABC"_s},             {u"012-0345-006-9"_s, u"12-345-6"_s}};
    for (const Case &c : shortCases)
        EXPECT_EQ(ShortFeedStuffId(c.stored), c.shown) << c.stored.toStdString();
    // Parts are padded to three, four and three digits, and longer ones are cut to those widths:
    // 12345-123456-1234 gives 123-1234-123. Different long inputs can thus end in the same id.
    const Case fullCases[] = {{u"001-0012-001"_s, u"1-12-1"_s}, {u"001-0002"_s, u"1-2"_s},
                              {u"001-002"_s, u"1-0-2"_s},       {u"123-1234-123"_s, u"12345-123456-1234"_s}};
    for (const Case &c : fullCases)
        EXPECT_EQ(FullFeedStuffId(c.shown), c.stored) << c.shown.toStdString();
    EXPECT_THROW(ShortFeedStuffId(u"1-x-2"_s), platform::EConvertError);
}

// Follows one herd through its states: open, another number selected in memory only, reopened with
// changed rows, period loaded, closed. The steps build on each other, so their order matters.
TEST_F(HerdServices, OpenSelectAndLoadTheHerd)
{
    EXPECT_EQ(g.IDFORNR, 7);
    EXPECT_EQ(g.IDBESNR, 123);
    EXPECT_EQ(g.CurrentHerdName, u"Testgården"_s);
    // The key is association x 1,000,000 + herd: 7 x 1,000,000 + 123 = 7000123. The herd part has
    // at most six digits, so two herds cannot share a key. The import tables use the same key in
    // IDBFORBES.
    EXPECT_EQ(g.HerdKey(), 7000123);
    EXPECT_EQ(g.CurrentHerdNumberText(), u"7-123"_s);
    // The database name holds the herd number padded to six digits; the association 7 does not
    // show in it.
    EXPECT_EQ(g.HerdDatabaseName(), u"SE000123"_s);
    EXPECT_EQ(g.CountHerds(), 1);
    EXPECT_TRUE(g.HerdExists(7, 123));
    EXPECT_FALSE(g.HerdExists(8, 123));
    EXPECT_FALSE(g.OpenHerd(8, 123, false));

    // A typed number selects without opening; a refused one changes nothing.
    EXPECT_FALSE(g.SelectHerdByNumber(u"7-1234567"_s, u"Annan"_s, {}));
    EXPECT_EQ(g.IDBESNR, 123);
    EXPECT_TRUE(g.SelectHerdByNumber(u"9-55"_s, u"Ett mycket långt besättningsnamn som kortas"_s, {}));
    EXPECT_EQ(g.HerdKey(), 9000055);
    // Longer names are cut to 28 characters when a herd is selected.
    EXPECT_EQ(g.CurrentHerdName.size(), 28);
    // Selecting by number leaves the connection open, so here memory says herd 9-55 while the herd
    // database is still the one opened before. Code that reads herd data after such a selection
    // must open the herd first.
    EXPECT_TRUE(env.db.CurBesConnected());

    env.commonExec(u"UPDATE rv_besreg SET BEBESNAMN = ?, DAPROV = ?, KDIMPORT = 1"_s, {u"Nya gården"_s, u"2024-05-06"_s});
    env.herdExec(u"UPDATE rv_besupp SET KOPLATSER = 64"_s);
    env.herdExec(u"UPDATE rv_besvar SET KDSKVIPML = 1, KDSAMISJK = 1"_s);
    // Memory still holds 9-55, so 7-123 has to be opened again before loading. LoadCurrentHerd
    // then takes its fields from both places: name, test date and import flag from rv_besreg in
    // the common database, cow places and the KDSK flags from the herd database.
    ASSERT_TRUE(g.OpenHerd(7, 123, false));
    EXPECT_TRUE(g.LoadCurrentHerd());
    EXPECT_EQ(g.CurrentHerdName, u"Nya gården"_s);
    EXPECT_EQ(g.DAPROV.date(), QDate(2024, 5, 6));
    EXPECT_TRUE(g.KDIMPORT);
    EXPECT_EQ(g.CowPlaces, 64);
    EXPECT_TRUE(g.KDSKVIPML && g.KDSAMISJK);
    EXPECT_FALSE(g.KDSKVIFST);

    EXPECT_FALSE(g.LoadCurrentPeriod());
    // The current period is the row with the highest IDPNR, here 202406. 202405 has the lower
    // number, so its date must not show up in DAPROVMJK.
    env.herdExec(u"INSERT INTO rv_bespm (IDPNR, DAPROVMJK, DAPERSTART) VALUES (202405, '2024-05-10', NULL), "
                 u"(202406, '2024-06-12', '2024-06-01')"_s);
    EXPECT_TRUE(g.LoadCurrentPeriod());
    EXPECT_EQ(g.IdPnr, 202406);
    EXPECT_EQ(g.DAPROVMJK.date(), QDate(2024, 6, 12));

    // Closing: association or herd 0 closes the herd database.
    EXPECT_TRUE(g.SelectHerd(0, 0, QString(), {}, true, false));
    EXPECT_FALSE(env.db.CurBesConnected());
    EXPECT_FALSE(g.LoadCurrentHerd());
    EXPECT_FALSE(g.LoadCurrentPeriod());
    // A failed load also resets the period to 0, so no period of the closed herd stays in memory.
    EXPECT_EQ(g.IdPnr, 0);
}

// Asks each question first on empty tables and then again after rows are added. On empty tables
// the answers are false, 0 or an invalid date, not an error.
TEST_F(HerdServices, QuestionsAboutTheHerdsData)
{
    EXPECT_FALSE(g.HasCurrentPeriod());
    EXPECT_FALSE(g.LatestPeriodCalculated());
    EXPECT_FALSE(g.HasMonthData());
    EXPECT_FALSE(g.HasAnimals());
    EXPECT_FALSE(g.HasCalculatedPeriods());
    EXPECT_FALSE(g.HasLactationCurves());
    EXPECT_FALSE(g.HasMilkPriceDate());
    EXPECT_EQ(g.FirstStartedPeriod(), 0);
    EXPECT_FALSE(g.PreviousTestMilkingDate().isValid());

    // The three rows pull the answers apart. 202401 is the latest and not calculated, while 202312
    // is, so HasCalculatedPeriods and LatestPeriodCalculated differ. 202311 is the oldest but has
    // no DAPERSTART, so the first started period is 202312.
    env.herdExec(u"INSERT INTO rv_bespm (IDPNR, PERBER, DAPROVMJK, DAPERSTART) VALUES "
                 u"(202312, 1, '2023-12-05', '2023-12-01'), (202401, 0, NULL, '2024-01-01'), (202311, 0, '2023-11-07', NULL)"_s);
    env.herdExec(u"INSERT INTO rv_besman (IDMANAD) VALUES (1)"_s);
    env.herdExec(u"INSERT INTO rv_induu (IDFODID) VALUES (5)"_s);
    env.herdExec(u"UPDATE rv_mjkprvar SET DASENPROV = '2024-01-02'"_s);
    // The period must be loaded before the questions below, because the previous period and the
    // history limit are counted from IdPnr.
    ASSERT_TRUE(g.LoadCurrentPeriod());
    EXPECT_EQ(g.IdPnr, 202401);
    EXPECT_TRUE(g.HasCurrentPeriod());
    EXPECT_FALSE(g.LatestPeriodCalculated());
    EXPECT_TRUE(g.HasCalculatedPeriods());
    EXPECT_TRUE(g.HasMonthData());
    EXPECT_TRUE(g.HasAnimals());
    EXPECT_TRUE(g.HasMilkPriceDate());
    EXPECT_EQ(g.FirstStartedPeriod(), 202312);
    EXPECT_EQ(g.PreviousPeriod(), 202312);
    EXPECT_EQ(g.PreviousTestMilkingDate().date(), QDate(2023, 12, 5));

    // Feed history counts above the period 15 months back.
    env.herdExec(u"INSERT INTO rv_bestabhnf (IDPNR, IDFODNR) VALUES (202210, '001-0001-001')"_s);
    // Counted from 202401, 15 months back is 202210, and that period itself is still too old.
    // 202211 is the first that counts.
    EXPECT_FALSE(g.HasRecentFeedHistory());
    env.herdExec(u"INSERT INTO rv_bestabhnf (IDPNR, IDFODNR) VALUES (202211, '001-0001-001')"_s);
    EXPECT_TRUE(g.HasRecentFeedHistory());

    // The period is not loaded again after this update, so LatestPeriodCalculated reads PERBER
    // from the database and not from a value kept in memory.
    env.herdExec(u"UPDATE rv_bespm SET PERBER = 1 WHERE IDPNR = 202401"_s);
    EXPECT_TRUE(g.LatestPeriodCalculated());
}

// FeedStuffUsage packs its answer into one integer. Bits 0 to 13 stand for alternatives 1 to 14,
// 0x4000 for history inside the window, 0x8000 for older history and 0x10000 for a mixture.
// History comes from rv_bestabhnf and alternatives from rv_besffod; the caller passes in whether
// the feedstuff is in a mixture.
TEST_F(HerdServices, FeedStuffUsageOverTheSixteenMonthWindow)
{
    env.herdExec(u"INSERT INTO rv_bespm (IDPNR) VALUES (202406)"_s);
    ASSERT_TRUE(g.LoadCurrentPeriod());
    const QString id = u"001-0012-001"_s;
    struct Case {
        const char *name;
        QList<int> historyPeriods;
        QList<int> alternatives;   // of the next period
        bool inMixture;
        int usage;
        QString text;
    };
    // With 202406 as the current period the window starts 16 months earlier, at 202302, and 202301
    // is the first locked one. Alternatives 1 and 3 give 1 + 4 = 5. Alternative 15 must give
    // nothing: its bit would be 0x4000, which already means history inside the window.
    const Case cases[] = {
        {"unused", {}, {}, false, 0, u"Används inte och kan tas bort"_s},
        {"current period", {202406}, {}, false, 0x4000, u"Ingår i ett eller flera historiska periodavslut som kan korrigeras"_s},
        {"first month of the window", {202302}, {}, false, 0x4000,
         u"Ingår i ett eller flera historiska periodavslut som kan korrigeras"_s},
        {"before the window", {202301}, {}, false, 0x8000,
         u"Ingår i ett eller flera historiska periodavslut som är låsta och kan tas bort"_s},
        {"both", {202301, 202312}, {}, false, 0xC000, u"Ingår i ett eller flera historiska periodavslut"_s},
        {"after the current period", {202407}, {}, false, 0, u"Används inte och kan tas bort"_s},
        {"alternatives and mixture", {}, {1, 3, 15}, true, 0x10005, u"Ingår i foderstatsalternativ och foderblandning"_s},
        {"alternative 14", {}, {14}, false, 0x2000, u"Ingår i foderstatsalternativ"_s},
        {"all", {202301, 202405}, {2}, true, 0x1C002,
         u"Ingår i foderstatsalternativ, foderblandning och ett eller flera historiska periodavslut"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied for each case, since usage is the sum of all matching rows and a
        // leftover from the case before would add its bits.
        env.herdExec(u"DELETE FROM rv_bestabhnf"_s);
        env.herdExec(u"DELETE FROM rv_besffod"_s);
        for (int p : c.historyPeriods)
            env.herdExec(u"INSERT INTO rv_bestabhnf (IDPNR, IDFODNR) VALUES (?, ?)"_s, {p, id});
        // another feedstuff in every period counts for nothing
        env.herdExec(u"INSERT INTO rv_bestabhnf (IDPNR, IDFODNR) VALUES (202406, '001-0013-001')"_s);
        int row = 1;
        for (int a : c.alternatives) {
            // Alternatives are looked up in the period after the current one, 202407. The row for
            // 202406 uses alternative 5, so if it were counted by mistake, 0x10 would appear in
            // the result. row gives each line its own IDRADNR.
            env.herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202407, ?, ?, ?)"_s, {a, row++, id});
            // the same alternative in the current period does not count
            env.herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202406, 5, ?, ?)"_s, {row++, id});
        }
        const int usage = g.FeedStuffUsage(id, c.inMixture);
        EXPECT_EQ(usage, c.usage);
        EXPECT_EQ(TGlobals::FeedStuffUsageText(usage), c.text);
    }
}

// The text tells only whether there are alternatives, not which. When both history bits are set,
// 0xC000, the words about locked or correctable periods fall away, as neither holds for all of
// them.
TEST(FeedStuffUsage, TextsOfTheUsageValues)
{
    struct Case {
        int usage;
        const char16_t *text;
    };
    // A negative value reads as unused, like 0. In two's complement -1 has all bits set, so it
    // must not be taken for a feedstuff that is used everywhere.
    const Case cases[] = {
        {0x1C001, u"Ingår i foderstatsalternativ, foderblandning och ett eller flera historiska periodavslut"},
        {0x1C000, u"Ingår i foderblandning och ett eller flera historiska periodavslut"},
        {0x14000, u"Ingår i foderstatsalternativ och foderblandning"},
        {0x10000, u"Ingår i foderblandning"},
        {0xC001, u"Ingår i foderstatsalternativ och i ett eller flera historiska periodavslut"},
        {0xC000, u"Ingår i ett eller flera historiska periodavslut"},
        {0x8001, u"Ingår i foderstatsalternativ och i ett eller flera historiska periodavslut som är låsta"},
        {0x8000, u"Ingår i ett eller flera historiska periodavslut som är låsta och kan tas bort"},
        {0x4001, u"Ingår i foderstatsalternativ och i ett eller flera historiska periodavslut som kan korrigeras"},
        {0x4000, u"Ingår i ett eller flera historiska periodavslut som kan korrigeras"},
        {1, u"Ingår i foderstatsalternativ"},
        {0, u"Används inte och kan tas bort"},
        {-1, u"Används inte och kan tas bort"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TGlobals::FeedStuffUsageText(c.usage), QString::fromUtf16(c.text)) << c.usage;
}

// CheckFeedStuffChange takes the usage value as FeedStuffUsage builds it and the wanted actions.
// It returns true when the change may go on, and either stays silent, refuses with one message or
// asks one question.
TEST_F(HerdServices, CheckFeedStuffChangeMatrix)
{
    const QString locked = u"Detta fodermedel ingår i ett eller flera periodavslut och kan inte ändras!"_s;
    struct Case {
        const char *name;
        int usage;
        TFeedStuffActions actions;
        int answer;   // to a question, when one is asked
        bool result;
        QString message;
    };
    // Recent history, 0x4000, stops a change and a delete combined with remove, but a delete alone
    // is only asked about. Older history, 0x8000, stops none of the changes here. For a delete,
    // mixture and alternatives refuse outright, with the alternatives listed from their bits:
    // 0x8005 has bits 0 and 2, hence "1,3".
    const Case cases[] = {
        {"price change, recent history", 0x4000, faChange, 0, false, locked},
        {"remove, recent history", 0x4000, faDelete | faRemove, 0, false, locked},
        {"delete alone, recent history: asked", 0x4000, faDelete, mrYes, true, u"Radera fodermedel?"_s},
        {"delete answered no", 0, faDelete | faRemove, mrNo, false, u"Radera fodermedel?"_s},
        {"change, old history only", 0x8000, faChange, 0, true, QString()},
        {"change, alternatives", 0x5, faChange, 0, true, QString()},
        {"delete, mixture", 0x10000, faDelete | faRemove, 0, false,
         u"Fodermedlet ingår i foderblandning och kan inte raderas!"_s},
        {"delete, alternatives and mixture", 0x10005, faDelete | faRemove, 0, false,
         u"Fodermedlet ingår i foderblandning, i foderstatsalternativ 1,3 och kan inte raderas!"_s},
        {"delete, alternatives", 0x8005, faDelete, 0, false,
         u"Fodermedlet ingår i foderstatalternativ 1,3 och kan inte raderas!"_s},
        {"delete, alternative 14", 0x2000, faDelete, 0, false,
         u"Fodermedlet ingår i foderstatalternativ 14 och kan inte raderas!"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Messages collect in the environment, so they are cleared for each case to make the count
        // below belong to this call alone.
        env.messages.clear();
        // The answer has to be queued before the call, because the question is put while
        // CheckFeedStuffChange runs. 0 means that no question is expected.
        if (c.answer)
            env.messages.answer(c.answer);
        EXPECT_EQ(g.CheckFeedStuffChange(c.usage, c.actions), c.result);
        if (c.message.isEmpty()) {
            EXPECT_EQ(env.messages.count(), 0);
        } else {
            ASSERT_EQ(env.messages.count(), 1);
            EXPECT_EQ(env.messages.at(0).text, c.message);
        }
    }
}

// UpdateHerdImportState sets KDIMPORT when at least one of the four tables has a row with the
// herd's key, and writes the flag and both dates to rv_besreg as well as to memory. The download
// date is not a parameter: it comes from g.DAHAMTNING, set first.
TEST_F(HerdServices, ImportStateFollowsTheFormerImportTables)
{
    g.DAHAMTNING = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    const QDateTime test(QDate(2024, 4, 2), QTime(0, 0));
    struct Case {
        const char *table;
        bool imported;
    };
    // each table alone, then none
    const Case cases[] = {{"rv_q47009", true}, {"rv_q47002", true}, {"rv_q47010", true}, {"rv_q47012", true}, {nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table ? c.table : "none");
        // The four tables are emptied for each case, otherwise the row of an earlier case would
        // make the last one, "none", look imported.
        for (const char *t : {"rv_q47009", "rv_q47002", "rv_q47010", "rv_q47012"})
            env.commonExec(u"DELETE FROM "_s + QString::fromLatin1(t));
        // another herd's key does not count
        env.commonExec(u"INSERT INTO rv_q47010 (IDBFORBES, IDBONR) VALUES (8000123, 1)"_s);
        if (c.table) {
            const QString table = QString::fromLatin1(c.table);
            if (table == u"rv_q47009"_s)
                env.commonExec(u"INSERT INTO rv_q47009 (IDBFORBES, IDBONR, DAUTGANG) VALUES (7000123, 1, '2024-01-01')"_s);
            else if (table == u"rv_q47002"_s)
                env.commonExec(u"INSERT INTO rv_q47002 (IDBFORBES, IDBONR, IDPNR) VALUES (7000123, 1, 202401)"_s);
            else if (table == u"rv_q47012"_s)
                env.commonExec(u"INSERT INTO rv_q47012 (IDBFORBES, IDPNR) VALUES (7000123, 202401)"_s);
            else
                env.commonExec(u"INSERT INTO rv_q47010 (IDBFORBES, IDBONR) VALUES (7000123, 1)"_s);
        }
        // The flag starts as the opposite of the expected value, so the check fails if the call
        // leaves it alone.
        g.KDIMPORT = !c.imported;
        g.UpdateHerdImportState(7, 123, test);
        EXPECT_EQ(g.KDIMPORT, c.imported);
        EXPECT_EQ(g.DAPROV, test);
        EXPECT_EQ(env.commonScalar(u"SELECT KDIMPORT FROM rv_besreg WHERE IDFORNR = 7 AND IDBESNR = 123"_s).toInt(),
                  c.imported ? 1 : 0);
        EXPECT_EQ(env.commonScalar(u"SELECT DAHAMTNING FROM rv_besreg WHERE IDFORNR = 7 AND IDBESNR = 123"_s).toString(),
                  u"2024-03-01"_s);
        EXPECT_EQ(env.commonScalar(u"SELECT DAPROV FROM rv_besreg WHERE IDFORNR = 7 AND IDBESNR = 123"_s).toString(),
                  u"2024-04-02"_s);
    }
    // No dates give nulls; a herd that is not registered changes nothing in memory.
    g.SetHerdImportState(7, 123, QDateTime(), false, QDateTime());
    EXPECT_TRUE(env.commonScalar(u"SELECT DAHAMTNING FROM rv_besreg WHERE IDBESNR = 123"_s).isNull());
    EXPECT_FALSE(g.DAPROV.isValid());
    // The flag passed is true while memory holds false from the call before, so a false afterwards
    // shows that the unregistered herd did not touch it.
    g.SetHerdImportState(9, 999, QDateTime(), true, test);
    EXPECT_FALSE(g.KDIMPORT);
}

TEST_F(HerdServices, LastSyncIsBoundAndMemoryFollowsOnlySuccess)
{
    const QDateTime when(QDate(2024, 12, 24), QTime(15, 30, 5));
    EXPECT_TRUE(g.SetHerdLastSync(7, 123, when));
    EXPECT_EQ(g.DTLASTSYNC, when);
    EXPECT_EQ(env.commonScalar(u"SELECT DTLASTSYNC FROM rv_besreg WHERE IDBESNR = 123"_s).toString(),
              u"2024-12-24T15:30:05"_s);

    // The trigger makes SQLite abort each update of a row in rv_besreg, which forces the write to
    // fail. SetHerdLastSync then returns false instead of throwing, and DTLASTSYNC keeps the
    // earlier time, so memory and database still agree.
    env.commonExec(u"CREATE TRIGGER no_sync BEFORE UPDATE ON rv_besreg BEGIN SELECT RAISE(ABORT, 'låst'); END"_s);
    EXPECT_FALSE(g.SetHerdLastSync(7, 123, when.addDays(1)));
    EXPECT_EQ(g.DTLASTSYNC, when);
}

// Animals are counted per breed group, SRB, SLB and SJB, and the code of the largest group is
// returned. The group codes are looked up in rv_rasins by abbreviation, which is why the test
// first replaces that table with known rows.
TEST_F(HerdServices, DominantBreedOfTheActiveAnimals)
{
    env.commonExec(u"DELETE FROM rv_rasins"_s);
    env.commonExec(u"INSERT INTO rv_rasins (KDRAS, BERASK, BENFFRCRAS) VALUES (1, 'SRB', 'SRB'), (2, 'SLB', 'SLB'), "
                   u"(4, 'SJB', 'JER'), (5, 'RDM', 'RDM')"_s);
    // Adds one animal; by default it has calved once and is still in the herd, which is what makes
    // it count. own is the first breed code, and with 0 there the second one is used.
    auto animal = [&](int own, int second, int lactation = 1, const QVariant &gone = QVariant()) {
        env.herdExec(u"INSERT INTO rv_indakt (KDRAS1, KDRAS2, ANLAKT, DAUTG) VALUES (?, ?, ?, ?)"_s, {own, second, lactation, gone});
    };
    EXPECT_EQ(g.DominantBreed(), 1);   // no animals: every count 0, ties keep the order SRB, SLB, SJB
    animal(2, 0);
    animal(2, 0);
    animal(2, 0);
    animal(5, 0);   // RDM counts for SRB
    animal(1, 0);
    animal(0, 4);   // by the second breed
    animal(0, 4);
    animal(4, 0, 1, u"2024-01-01"_s);   // gone
    animal(4, 0, 0);                    // not calved
    animal(4, 0, 0);
    // SLB has 3, SRB 2 (one SRB and one RDM) and SJB 2. The three SJB animals that are gone or
    // have not calved would have made it 5 and changed the answer.
    EXPECT_EQ(g.DominantBreed(), 2);
    animal(0, 1);
    animal(0, 1);
    animal(0, 5, 2);
    // Two more SRB by the second breed and one RDM lift SRB from 2 to 5 against 3 for SLB.
    EXPECT_EQ(g.DominantBreed(), 1);
    // a filter on the counted rows
    EXPECT_EQ(g.DominantBreed(u"kdras <> 1"_s), 2);
    // kdras in the filter is the breed that the animal is counted by, not the KDRAS1 column: both
    // SJB animals that count have 0 there and 4 as second breed. A filter that matches nothing
    // ends in the tie of zeros, so the answer is 1.
    EXPECT_EQ(g.DominantBreed(u"kdras = 4"_s), 4);
    EXPECT_EQ(g.DominantBreed(u"kdras = 99"_s), 1);

    // A breed group whose abbreviation is missing counts most: its code is null, the answer 1.
    env.commonExec(u"UPDATE rv_rasins SET BERASK = 'XX' WHERE KDRAS = 2"_s);
    env.herdExec(u"DELETE FROM rv_indakt"_s);
    animal(2, 0);
    animal(2, 0);
    animal(4, 0);
    // SLB leads with 2 against 1, and its missing code does not pass the lead on to SJB, which
    // would have given 4.
    EXPECT_EQ(g.DominantBreed(), 1);
}

TEST_F(HerdServices, HerdSettingsAndNames)
{
    g.KDFSTFLAG = true;
    g.KDPARAFLAG = false;
    EXPECT_TRUE(g.WriteCalcFlags());
    // Both flags are turned round in memory, so only a read from storage can bring back the values
    // written.
    g.KDFSTFLAG = false;
    g.KDPARAFLAG = true;
    g.ReadCalcFlags();
    EXPECT_TRUE(g.KDFSTFLAG);
    EXPECT_FALSE(g.KDPARAFLAG);

    int proreecm = 0, days = 0;
    double forage = 0, concentrate = 0;
    bool forageOn = true, concentrateOn = true;
    // A null PROREECM is read as -1, so it can be told from a stored 0. The tillskott switches are
    // on for 1 only: KDAKTILL = 2 gives false, although the weight beside it is still read.
    env.herdExec(u"UPDATE rv_besvar SET PROREECM = NULL, ANBERDAGFR = 14, VIKGFKTILL = 1.5, KDFKTILL = 1, "
                 u"VIKGAKTILL = 2.5, KDAKTILL = 2"_s);
    g.ReadCalcSettings(proreecm, days, forage, forageOn, concentrate, concentrateOn);
    EXPECT_EQ(proreecm, -1);
    EXPECT_EQ(days, 14);
    EXPECT_DOUBLE_EQ(forage, 1.5);
    EXPECT_TRUE(forageOn);
    EXPECT_DOUBLE_EQ(concentrate, 2.5);
    EXPECT_FALSE(concentrateOn);

    // Animal group 0 follows the herd's own row.
    env.herdExec(u"DELETE FROM rv_besupp"_s);
    env.herdExec(u"DELETE FROM rv_besdjgrp"_s);
    // Without a row in rv_besupp there is nothing to copy, so no group 0 is made and its name is
    // empty.
    g.UpdateHerdAnimalGroup();
    EXPECT_EQ(g.AnimalGroupName(0), QString());
    env.herdExec(u"INSERT INTO rv_besupp (IDFORNR, IDBESNR, KOPLATSER, STALLTYP, BETESGANG) VALUES (7, 123, 80, 11, 20)"_s);
    g.UpdateHerdAnimalGroup();
    EXPECT_EQ(g.AnimalGroupName(0), u"Besättning"_s);
    QSqlQuery q = env.herdDb().query(u"SELECT ANPLATSER, KDSTALLTYP, KDBETE, KDBETEAKT FROM rv_besdjgrp WHERE IDDJGRP = 0"_s);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 80);
    // The herd's codes are translated, not copied: STALLTYP 11 becomes 1 and BETESGANG 20 becomes
    // 2. STALLTYP 30 further down has no counterpart and becomes 0.
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toInt(), 0);
    env.herdExec(u"UPDATE rv_besupp SET STALLTYP = 30, KOPLATSER = NULL"_s);
    g.UpdateHerdAnimalGroup();
    EXPECT_EQ(env.herdScalar(u"SELECT KDSTALLTYP FROM rv_besdjgrp WHERE IDDJGRP = 0"_s).toInt(), 0);
    // A null KOPLATSER keeps the 80 places stored earlier, while the stall type is overwritten.
    // The row is updated in place, so there is still one group 0.
    EXPECT_EQ(env.herdScalar(u"SELECT ANPLATSER FROM rv_besdjgrp WHERE IDDJGRP = 0"_s).toInt(), 80);
    EXPECT_EQ(env.herdScalar(u"SELECT COUNT(*) FROM rv_besdjgrp WHERE IDDJGRP = 0"_s).toInt(), 1);

    env.herdExec(u"INSERT INTO rv_bespm (IDPNR) VALUES (202412)"_s);
    ASSERT_TRUE(g.LoadCurrentPeriod());
    // Feed group names are read from the period after the current one. After 202412 comes 202501,
    // not 202413, so the year change is tested too; the row for 202412 must not be picked.
    env.herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN) VALUES (202412, 2, 'Fel period'), (202501, 2, 'Högmjölkande')"_s);
    EXPECT_EQ(g.FeedGroupName(2), u"Högmjölkande"_s);
    EXPECT_EQ(g.FeedGroupName(3), QString());
    env.commonExec(u"INSERT OR REPLACE INTO rv_rasins (KDRAS, BERASK) VALUES (42, 'SKB')"_s);
    EXPECT_EQ(g.BreedAbbreviation(42), u"SKB"_s);
    EXPECT_EQ(g.BreedAbbreviation(4242), QString());
}
