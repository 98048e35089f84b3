// What OK brings in line: one fixture per case of the comparison against the
// snapshots, and the mends of OK's failure handling.
#include "QlmstHerd.h"

#include <gtest/gtest.h>

using namespace qlmsttest;
using namespace qlmst;

namespace {

// Opens ration 1 in a core, whose snapshots then hold the state at that moment. Tests change the
// tables directly with SQL, behind the core's back, and call propagate to compare the tables with
// those snapshots.
struct Propagation : QlmstHerd {
    Propagation()
    {
        addRation(1, u"Ett"_s);
        core = makeCore(true, 1);
    }
    // A new propagator is built from the core's snapshots on each call, so core must not be null
    // here.
    void propagate() { TQlmstPropagate(&herdDb(), kPlan, core->HeaderSnapshot, core->ColumnSnapshot).PropagateChanges(); }
    // VIGIVA<level> of the feed rows of a column, by row number
    QString amounts(int level, int column = 1, int ration = 1)
    {
        QStringList out;
        // The level is part of the column name and cannot be bound. A null amount is shown as "-",
        // which keeps the row count visible: three emptied rows read "- - -", while missing rows
        // give an empty string.
        QSqlQuery q = herdDb().query(u"SELECT VIGIVA"_s + QString::number(level) +
                                         u" FROM rv_besqlm WHERE IDQLMST = ? AND IDQLMSTK = ? ORDER BY IDRADNR"_s,
                                     {ration, column});
        while (q.next())
            out << (q.value(0).isNull() ? u"-"_s : q.value(0).toString());
        return out.join(u' ');
    }
    QVariant control(const QString &field, int column = 1, int ration = 1)
    {
        // No parameter is named, since addRation writes one control row per column. With more rows
        // the result would depend on which one came first.
        return herdScalar(u"SELECT "_s + field + u" FROM rv_besqlmk WHERE IDQLMST = ? AND IDQLMSTK = ?"_s,
                          {ration, column});
    }
    // Being a member of the derived struct, the core is destroyed before the herd it points into.
    std::unique_ptr<TQlmstEditCore> core;
};

} // namespace

// The header fields changed here, and ANDJUR in the column, do not count as changes to the ration,
// so amounts, controls and optimisation results stay as stored.
TEST(QlmstPropagate, UnchangedAndIgnoredHeaderFieldsPropagateNothing)
{
    Propagation p;
    p.herdExec(u"UPDATE rv_bestyp SET BENAMN = 'Nytt', ANTDEKLVKO = 14, VITAVKKO = 30, VILVIKTFK = 500"_s);
    p.herdExec(u"UPDATE rv_bestypk SET ANDJUR = 99 WHERE IDQLMSTK = 1"_s);
    p.propagate();
    EXPECT_EQ(p.amounts(1), u"1.5 1.5 1.5"_s);
    EXPECT_EQ(p.amounts(2), u"2.5 2.5 2.5"_s);
    EXPECT_EQ(p.control(u"FKVARDE2"_s).toInt(), 20);
    EXPECT_EQ(p.col(1, 1, u"KDOPTTYP1"_s).toInt(), 1);
}

// A header change reaches each level, but amounts locked by the user stay. The control's lock at
// level 2 gives no such protection, and its lower limit 5 goes too. The optimisation type and the
// minimum amounts are kept.
TEST(QlmstPropagate, AHeaderChangeEmptiesUnlockedAmountsAndControlsButKeepsResults)
{
    Propagation p;
    p.herdExec(u"UPDATE rv_bestyp SET IDDJGRP = 0"_s);
    // A fourth feed is added to the alternative, and the same run gives the ration a row for it.
    // That is why four amounts are listed below.
    p.herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR, ANUTFDAG, ANUTFDAGQN, ANUTFDAGUD) "
               u"VALUES (?, 1, 4, '001-0004-001', 1, 1, 1)"_s,
               {kPlan});
    p.propagate();
    EXPECT_EQ(p.amounts(1), u"- - - -"_s);
    EXPECT_EQ(p.amounts(2), u"2.5 - - -"_s);   // locked on the first feed
    EXPECT_TRUE(p.control(u"FKVARDE2"_s).isNull());
    EXPECT_TRUE(p.control(u"MINVARDE2"_s).isNull());
    EXPECT_EQ(p.col(1, 1, u"KDOPTTYP2"_s).toInt(), 2);
    EXPECT_EQ(p.herdScalar(u"SELECT VIMINGIV3 FROM rv_besqlm WHERE IDRADNR = 1 AND IDQLMSTK = 1"_s).toDouble(), 0.5);
}

// 29 is not among the old levels 24, 26 and 28, so there is no data to move and level 3 is simply
// emptied. Bounds, dry matter and the optimisation type go with the amounts.
TEST(QlmstPropagate, ATypedOverLevelLosesItsDataOnly)
{
    Propagation p;
    p.herdExec(u"UPDATE rv_bestypk SET VIAVK3 = 29 WHERE IDQLMSTK = 1"_s);
    p.propagate();
    EXPECT_EQ(p.amounts(3), u"- - -"_s);
    EXPECT_TRUE(p.herdScalar(u"SELECT MAX(VIMINGIV3) FROM rv_besqlm WHERE IDQLMSTK = 1"_s).isNull());
    EXPECT_TRUE(p.herdScalar(u"SELECT MAX(VIGIVAKGTS3) FROM rv_besqlm WHERE IDQLMSTK = 1"_s).isNull());
    EXPECT_TRUE(p.control(u"FKVARDE3"_s).isNull());
    EXPECT_TRUE(p.col(1, 1, u"KDOPTTYP3"_s).isNull());
    EXPECT_EQ(p.amounts(2), u"2.5 2.5 2.5"_s);
    EXPECT_EQ(p.control(u"FKVARDE2"_s).toInt(), 20);
    EXPECT_EQ(p.col(1, 1, u"KDOPTTYP2"_s).toInt(), 2);
    EXPECT_EQ(p.amounts(1, 10), u"1.5 1.5 1.5"_s);   // other columns untouched
}

// The new level 2 is 28, which was level 3 before, so level 3's data moves down and level 3 is
// left empty. The first feed's lock at level 2 does not hold its old 2.5 back, as the whole level
// is replaced.
TEST(QlmstPropagate, AnEmptiedLevelTakesTheNextLevelsData)
{
    Propagation p;
    p.herdExec(u"UPDATE rv_bestypk SET VIAVK2 = 28, VIAVK3 = NULL WHERE IDQLMSTK = 1"_s);   // 24, 26, 28 -> 24, 28
    p.propagate();
    EXPECT_EQ(p.amounts(2), u"3.5 3.5 3.5"_s);
    // Three feeds with a minimum of 0.5 each, moved from level 3, make 1.5.
    EXPECT_EQ(p.herdScalar(u"SELECT SUM(VIMINGIV2) FROM rv_besqlm WHERE IDQLMSTK = 1"_s).toDouble(), 1.5);
    // the kg of dry matter go with the amounts
    EXPECT_EQ(p.herdScalar(u"SELECT SUM(VIGIVAKGTS2) FROM rv_besqlm WHERE IDQLMSTK = 1"_s).toDouble(), 9.0);
    EXPECT_TRUE(p.herdScalar(u"SELECT MAX(VIGIVAKGTS3) FROM rv_besqlm WHERE IDQLMSTK = 1"_s).isNull());
    EXPECT_EQ(p.control(u"FKVARDE2"_s).toInt(), 30);
    EXPECT_EQ(p.col(1, 1, u"KDOPTTYP2"_s).toInt(), 1);
    // Old level 3 had no status, and this null must overwrite the 1 of level 2, or the moved
    // result would carry a status that was never its own.
    EXPECT_TRUE(p.col(1, 1, u"KDOPTSTA2"_s).isNull());
    EXPECT_EQ(p.amounts(3), u"- - -"_s);
    EXPECT_TRUE(p.control(u"FKVARDE3"_s).isNull());
    EXPECT_TRUE(p.col(1, 1, u"KDOPTTYP3"_s).isNull());
    EXPECT_EQ(p.amounts(1), u"1.5 1.5 1.5"_s);
}

// Rations 2 and 3 are added after the core took its snapshots, so the comparison finds no earlier
// state for them.
TEST(QlmstPropagate, NewRationsGetFeedRowsWithoutAmountsArchivedOnesAreLeftAlone)
{
    Propagation p;
    p.addRation(2, u"Ny"_s);
    p.addRation(3, u"Arkiv"_s, QVariant(), true);
    p.herdExec(u"DELETE FROM rv_besqlm WHERE IDQLMST = 2"_s);   // as a new ration has none
    p.propagate();
    // Feed rows are made for all eleven columns, 11 x 3 = 33, and not just the two that addRation
    // fills.
    EXPECT_EQ(p.count(u"rv_besqlm"_s, u"IDQLMST = 2"_s), 33);
    EXPECT_EQ(p.amounts(1, 1, 2), u"- - -"_s);
    // addRation had written two control rows for ration 2, and the run removes them.
    EXPECT_EQ(p.count(u"rv_besqlmk"_s, u"IDQLMST = 2"_s), 0);
    EXPECT_EQ(p.amounts(1, 1, 3), u"1.5 1.5 1.5"_s);
    EXPECT_EQ(p.count(u"rv_besqlmk"_s, u"IDQLMST = 3"_s), 2);
}

// Unlike a header change of the kind above, a changed column field also clears the optimisation
// type, status and date. The lock at level 2 still keeps the first feed's 2.5.
TEST(QlmstPropagate, AChangedColumnFieldEmptiesTheWholeColumn)
{
    Propagation p;
    p.herdExec(u"UPDATE rv_bestypk SET PCFETT = 4.3 WHERE IDQLMSTK = 1"_s);
    p.propagate();
    EXPECT_EQ(p.amounts(2), u"2.5 - -"_s);
    EXPECT_TRUE(p.control(u"FKVARDE1"_s).isNull());
    for (const char *f : {"KDOPTTYP1", "KDOPTTYP2", "KDOPTSTA2", "DAOPT3"})
        EXPECT_TRUE(p.col(1, 1, QString::fromLatin1(f)).isNull()) << f;
    EXPECT_EQ(p.amounts(1, 10), u"1.5 1.5 1.5"_s);
}

// Changes the cows' weight in the header and looks at dry column 10. With separate first calvers,
// level 1 follows the cows' weight and level 2 the first calvers', so only level 1 is emptied.
// With first calvers included, level 2 is emptied as well, apart from its locked amount.
TEST(QlmstPropagate, DryWeightsByFirstCalverSetting)
{
    for (bool included : {false, true}) {
        Propagation p;
        if (included) {
            // The core is made anew after KDFKIKO is set, so the snapshots already hold the
            // setting and it does not itself count as a change.
            p.core.reset();
            p.herdExec(u"UPDATE rv_bestyp SET KDFKIKO = 1"_s);
            p.core = p.makeCore(true, 1);
        }
        // addRation leaves column 10 without optimisation types. They are set before the last
        // snapshots are taken, so only the weight differs when propagate runs.
        p.herdExec(u"UPDATE rv_bestypk SET KDOPTTYP1 = 1, KDOPTTYP2 = 1 WHERE IDQLMSTK = 10"_s);
        p.core.reset();
        p.core = p.makeCore(true, 1);
        p.herdExec(u"UPDATE rv_bestyp SET VILVIKTSKO = 700"_s);
        p.propagate();
        if (included) {
            EXPECT_EQ(p.amounts(2, 10), u"2.5 - -"_s);
            EXPECT_TRUE(p.col(1, 10, u"KDOPTTYP2"_s).isNull());
        } else {
            EXPECT_EQ(p.amounts(1, 10), u"- - -"_s);
            EXPECT_EQ(p.amounts(2, 10), u"2.5 2.5 2.5"_s);
            EXPECT_TRUE(p.col(1, 10, u"KDOPTTYP1"_s).isNull());
            EXPECT_EQ(p.col(1, 10, u"KDOPTTYP2"_s).toInt(), 1);
            EXPECT_TRUE(p.control(u"FKVARDE1"_s, 10).isNull());
            EXPECT_EQ(p.control(u"FKVARDE2"_s, 10).toInt(), 20);
        }
        EXPECT_EQ(p.amounts(1), u"1.5 1.5 1.5"_s);   // older cows' columns untouched
    }
}

// The current ration is archived and read-only, but OK must still bring ration 1 in line.
TEST(QlmstPropagate, OkWithAnArchivedCurrentRationStillPropagatesTheOthers)
{
    QlmstHerd h;
    h.addRation(1, u"Ett"_s);
    h.addRation(2, u"Arkiv"_s, QVariant(), true);
    auto core = h.makeCore(false, 2);
    // Archived rations have to be shown before Activate for ration 2 to become the current one,
    // hence makeCore(false, 2).
    core->SetShowArchived(true);
    core->Activate();
    ASSERT_EQ(core->CurrentId(), 2);
    ASSERT_TRUE(core->ReadOnly);
    h.herdExec(u"UPDATE rv_bestypk SET VIAVK3 = 29 WHERE IDQLMST = 1 AND IDQLMSTK = 1"_s);
    EXPECT_TRUE(core->CloseQuery(true));
    core->Close(true);
    // MAX is null only if each feed row of the column has lost its level 3 amount.
    EXPECT_TRUE(h.herdScalar(u"SELECT MAX(VIGIVA3) FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1"_s).isNull());
}

// CloseQuery does the propagation and returns false if it fails, so the window stays open. Its
// writes must be undone as a whole: if the move were kept, a second OK would move the now empty
// level 3 into level 2 and lose the data.
TEST(QlmstPropagate, AFailureOnOkIsShownAndUndoneSoThatOkCanBeRepeated)
{
    QlmstHerd h;
    h.addRation(1, u"Ett"_s);
    auto core = h.makeCore(true, 1);
    h.herdExec(u"UPDATE rv_bestypk SET VIAVK2 = 28, VIAVK3 = NULL WHERE IDQLMST = 1 AND IDQLMSTK = 1"_s);
    // A temporary trigger belongs to its database connection and fires for the core because the
    // core works on the herd's own. It lets feed rows be written and stops the run at the control
    // rows.
    h.herdExec(u"CREATE TEMP TRIGGER fail_controls BEFORE UPDATE ON rv_besqlmk BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    // Earlier messages are dropped so that the count below covers this OK alone.
    h.messages.clear();
    EXPECT_FALSE(core->CloseQuery(true));
    EXPECT_EQ(h.messages.count(), 1);
    EXPECT_TRUE(h.messages.last().text.contains(u"disk full"_s));
    // nothing half done: the feed rows still hold every level where it was
    EXPECT_EQ(h.herdScalar(u"SELECT VIGIVA2 FROM rv_besqlm WHERE IDQLMSTK = 1 AND IDRADNR = 2"_s).toDouble(), 2.5);
    h.herdExec(u"DROP TRIGGER fail_controls"_s);
    EXPECT_TRUE(core->CloseQuery(true));
    core->Close(true);
    // the data of old level 3 moved once into level 2
    EXPECT_EQ(h.herdScalar(u"SELECT VIGIVA2 FROM rv_besqlm WHERE IDQLMSTK = 1 AND IDRADNR = 2"_s).toDouble(), 3.5);
    EXPECT_EQ(h.herdScalar(u"SELECT FKVARDE2 FROM rv_besqlmk WHERE IDQLMSTK = 1"_s).toInt(), 30);
}

// Each operation is stopped by a trigger partway, after which headers and rows must be as before.
// The triggers hit different tables because deleting and moving update existing rows, while a new
// ration inserts columns.
TEST(QlmstPropagate, FailingDeleteMoveAndNewUndoAllTheirWrites)
{
    QlmstHerd h;
    for (int i = 1; i <= 3; ++i)
        h.addRation(i, u"R"_s + QString::number(i));
    auto core = h.makeCore(true, 2);
    h.herdExec(u"CREATE TEMP TRIGGER fail_presets BEFORE UPDATE ON rv_besqnfsm BEGIN SELECT RAISE(ABORT, 'locked'); END"_s);
    // The answer is queued before DeleteQlmst asks its question.
    h.messages.answer(platform::ui::mrYes);
    core->DeleteQlmst();
    EXPECT_EQ(h.numbers(u"rv_bestyp"_s), u"1,2,3"_s);
    EXPECT_EQ(h.count(u"rv_besqlm"_s, u"IDQLMST = 2"_s), 6);
    EXPECT_TRUE(h.messages.last().text.contains(u"locked"_s));
    // A half-done move would show as swapped or missing names, so both ends are checked.
    core->MoveQlmst(1, 3);
    EXPECT_EQ(h.head(1, u"BENAMN"_s).toString(), u"R1"_s);
    EXPECT_EQ(h.head(3, u"BENAMN"_s).toString(), u"R3"_s);
    h.herdExec(u"DROP TRIGGER fail_presets"_s);
    h.herdExec(u"CREATE TEMP TRIGGER fail_columns BEFORE INSERT ON rv_bestypk BEGIN SELECT RAISE(ABORT, 'full'); END"_s);
    // The queued answer must be used, or the herd's destructor reports it. This shows the failure
    // came after the question and not before it.
    h.newRationAnswers = {{u"Ny"_s, 0}};
    core->NewQlmst(false);
    // Still three headers, so the new ration's header row went when inserting its columns failed.
    EXPECT_EQ(h.count(u"rv_bestyp"_s), 3);
    h.herdExec(u"DROP TRIGGER fail_columns"_s);
    // the snapshots were left alone: OK finds nothing changed
    EXPECT_TRUE(core->CloseQuery(true));
    core->Close(true);
    // Three rations with two control rows each make 6. Snapshots renumbered by a failed delete or
    // move would not match the tables, and OK would have emptied some of these values.
    EXPECT_EQ(h.count(u"rv_besqlmk"_s, u"FKVARDE2 = 20"_s), 6);
}
