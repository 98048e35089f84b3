// The one-day check editor without its window: the placeholder, new and copy,
// delete with its renumbering, archive, validation on leaving a check, the
// choice of alternative, the milk figures, the interval chains and OK/Cancel.

#include "EfkHerd.h"

#include "EFK/EfkEditCore.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace efktest;
using namespace efk;

namespace {

// Drives the editor core against a real herd database, with hooks in place of the window. Editor
// opens the core on a chosen check, answers its new-check question from a queue and records what
// the core asks of the window. The tests edit through the core's data sets or call its commands,
// then read the tables back through the herd. Close(true) compares with snapshots from the
// opening, so rows meant as the starting state have to be written before Editor is built;
// Close(false) brings back the state at opening. The herd must outlive Editor, which holds a
// reference to it.
struct Editor {
    EfkHerd &h;
    std::unique_ptr<TEfkEditCore> core = std::make_unique<TEfkEditCore>();
    std::deque<TNewCheckAnswer> answers;
    QStringList focused;
    QVector<bool> copyAllowed;

    explicit Editor(EfkHerd &herd, int startCheck = 0, int command = 0) : h(herd)
    {
        // Answers leave the queue in order. The copy flag is noted first, so it is kept even when
        // the queue is empty and the hook returns false.
        core->Hooks.AskNewCheck = [this](TNewCheckAnswer &a, bool copy) {
            copyAllowed << copy;
            if (answers.empty())
                return false;
            a = answers.front();
            answers.pop_front();
            return true;
        };
        core->Hooks.FocusField = [this](const QString &f) { focused << f; };
        // Set before Create and Activate, since opening already places the core on the start
        // check: Editor e(h, 2) stands on check 2.
        core->StartCheck = startCheck;
        core->StartCommand = command;
        core->Create();
        core->Activate();
    }
    ~Editor()
    {
        // an answer left over was meant for a question that never came
        if (!answers.empty())
            ADD_FAILURE() << answers.size() << " scripted new-check answer(s) never used";
    }
    // Gives the visible checks as number:name, such as "2:Ny", or "1:" for a nameless placeholder.
    // Rows are read by buffer index because moving with Next validates the current check and can
    // abort.
    QString list()
    {
        QStringList out;
        auto &ds = core->BesEfk;
        for (int r = 0; r < ds.BufferRowCount(); ++r)
            out << ds.BufferText(r, ds.FieldByName(u"IDEFK"_s)) + u':' + ds.BufferText(r, ds.FieldByName(u"BENAMN"_s));
        return out.join(u' ');
    }
};

// Gives the row count per check, such as "1x5 2x5" for two checks with five rows each. A gap in
// the numbers or rows left under an old number show up at once in the text.
QString ids(EfkHerd &h, const QString &table)
{
    QStringList out;
    QSqlQuery q = h.db.CurBesConnection->query(u"SELECT IDEFK, COUNT(*) FROM "_s + table + u" GROUP BY IDEFK ORDER BY IDEFK"_s);
    while (q.next())
        out << q.value(0).toString() + u'x' + q.value(1).toString();
    return out.join(u' ');
}

} // namespace

TEST(EfkEditor, EmptyHerdGetsAPlaceholderThatNewReplaces)
{
    EfkHerd h;
    Editor e(h);
    EXPECT_EQ(e.list(), u"1:"_s);
    EXPECT_TRUE(e.core->OnlyPlaceholder());
    EXPECT_TRUE(e.core->ReadOnly);
    // Even the placeholder has its five category rows, already filled with defaults such as those
    // read below.
    EXPECT_EQ(ids(h, u"rv_besefkk"_s), u"1x5"_s);
    EXPECT_EQ(h.scalar(u"SELECT ANDAGEKLV FROM rv_besefkk WHERE IDEFK = 1 AND IDEFKTYP = 3"_s).toInt(), 150);
    EXPECT_DOUBLE_EQ(h.scalar(u"SELECT VIVIKTOKN FROM rv_besefkk WHERE IDEFK = 1 AND IDEFKTYP = 4"_s).toDouble(), 0.15);
    e.answers.push_back({0, 0, u"Första"_s, 0});
    EXPECT_TRUE(e.core->NewCheck(true));
    EXPECT_EQ(e.copyAllowed, QVector<bool>{false});   // no copying from the placeholder
    // The new check takes over number 1, and the category count further down stays at five: the
    // placeholder is replaced, not joined by a second check.
    EXPECT_EQ(e.list(), u"1:Första"_s);
    EXPECT_EQ(h.head(1, u"DAEFKFOM"_s).toDate(), kToday);
    EXPECT_EQ(h.head(1, u"KDDJTYP"_s).toInt(), 1);
    EXPECT_EQ(ids(h, u"rv_besefkk"_s), u"1x5"_s);
    EXPECT_FALSE(e.core->ReadOnly);
    // Cancel of the editor undoes it all
    e.core->Close(false);
    // The placeholder goes too, because the table was empty when the editor opened.
    EXPECT_EQ(h.count(u"rv_besefk"_s), 0);
    EXPECT_EQ(h.count(u"rv_besefkk"_s), 0);
}

TEST(EfkEditor, NewNumberCountsArchivedChecks)
{
    EfkHerd h;
    for (int id = 1; id <= 4; ++id)
        h.addCowCheck(id, u"K"_s + QString::number(id));
    // Archived checks are outside the visible list, where the highest number is now 3. A number
    // taken from that list would be 4 and collide with the archived check, so the new one has to
    // be 5.
    h.exec(u"UPDATE rv_besefk SET KDARKIV = 1, IDFSTGRP = NULL WHERE IDEFK = 4"_s);
    Editor e(h, 2);
    EXPECT_EQ(e.core->CurrentId(), 2);
    e.answers.push_back({0, 0, u"Ny"_s, 0});
    ASSERT_TRUE(e.core->NewCheck(false));
    EXPECT_EQ(e.core->CurrentId(), 5);
    EXPECT_EQ(e.copyAllowed, QVector<bool>{true});
}

TEST(EfkEditor, CopyTakesIntervalsButNoFedAmounts)
{
    EfkHerd h;
    h.exec(u"INSERT INTO rv_besefk (IDEFK, BENAMN, KDEFKTYP, KDUDFTYP, DAEFKFOM, DAEFKTOM, IDFSTGRP, IDDJGRP, KDRAS, "
           u"KDDJTYP, KDLIV, VISLVIKT, ANMANSL, ANDAGST) VALUES (1, 'Kvigor', 1, 1, '2027-01-01', '2027-01-01', 1, 0, 1, 2, 1, 550, 24, 200)"_s);
    // Interval n runs from 100n to 100n + 99, so the third is 300 to 399. Only the first has a
    // start date.
    for (int n = 1; n <= 5; ++n)
        h.exec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, FOM, TOM, ANDJUR, DASTART) VALUES (1, ?, ?, ?, 4, ?)"_s,
               {n, 100 * n, 100 * n + 99, n == 1 ? QVariant(u"2027-01-01"_s) : QVariant()});
    h.exec(u"INSERT INTO rv_besefkf (IDEFK, IDRADNR, IDFODNR, VIUTF, ANDAG) VALUES (1, 1, '001-0001-001', 55, 1)"_s);
    Editor e(h, 1);
    e.answers.push_back({1, 1, u"Kopia"_s, 1});
    ASSERT_TRUE(e.core->NewCheck(false));
    EXPECT_EQ(h.head(2, u"VISLVIKT"_s).toInt(), 550);
    EXPECT_EQ(h.head(2, u"KDUDFTYP"_s).toInt(), 1);
    EXPECT_EQ(h.scalar(u"SELECT TOM FROM rv_besefkk WHERE IDEFK = 2 AND IDEFKTYP = 3"_s).toInt(), 399);
    EXPECT_EQ(h.scalar(u"SELECT DASTART FROM rv_besefkk WHERE IDEFK = 2 AND IDEFKTYP = 1"_s).toString(), u"2027-01-01"_s);
    // The source was given a single feed row with 55 fed. The copy has both feeds of the
    // alternative, without amounts.
    EXPECT_EQ(h.feedsOf(2), u"1:001-0001-001::1 2:001-0002-001::1"_s);
    // the copy list offers age-based young-stock checks with an alternative
    EXPECT_EQ(CopyCandidates(1, 1).size(), 2);
    EXPECT_TRUE(CopyCandidates(1, 0).isEmpty());
    EXPECT_TRUE(CopyCandidates(0, 0).isEmpty());
    EXPECT_TRUE(NameTaken(u"Kopia"_s));
    // Names are compared with letter case, so "kopia" is free although "Kopia" is taken.
    EXPECT_FALSE(NameTaken(u"kopia"_s));
}

TEST(EfkEditor, DeleteRenumbersEveryTableAndTheSnapshots)
{
    EfkHerd h;
    h.addCowCheck(1, u"Ett"_s);
    h.addCowCheck(2, u"Två"_s);
    h.addCowCheck(3, u"Tre"_s);
    // The 99 marks check 3 so that its feed row can be followed to its new number. It is written
    // before the editor opens, so it is part of the snapshots and does not count as an edit on OK.
    h.exec(u"UPDATE rv_besefkf SET VIUTF = 99 WHERE IDEFK = 3"_s);
    Editor e(h, 1);
    h.messages.answer(platform::ui::mrNo);
    e.core->DeleteCheck();
    EXPECT_EQ(h.count(u"rv_besefk"_s), 3);
    h.messages.answer(platform::ui::mrYes);
    e.core->DeleteCheck();
    EXPECT_EQ(h.messages.last().text, u"Radera endagars utfodringskontroll 'Ett' ?"_s);
    // Check 1 is gone, 2 has become 1 and 3 has become 2. Every table has to move alike, or
    // categories, feeds and results would end up under another check.
    EXPECT_EQ(ids(h, u"rv_besefk"_s), u"1x1 2x1"_s);
    EXPECT_EQ(ids(h, u"rv_besefkk"_s), u"1x5 2x5"_s);
    EXPECT_EQ(ids(h, u"rv_besefkf"_s), u"1x2 2x2"_s);
    EXPECT_EQ(ids(h, u"rv_besefkfk"_s), u"1x1 2x1"_s);
    EXPECT_EQ(h.head(2, u"BENAMN"_s).toString(), u"Tre"_s);
    EXPECT_DOUBLE_EQ(h.feedValue(2, 1, u"VIUTF"_s).toDouble(), 99);
    // OK refreshes none of them for the renumbering alone: the results stay
    EXPECT_TRUE(e.core->CloseQuery(true));
    e.core->Close(true);
    EXPECT_EQ(ids(h, u"rv_besefkfk"_s), u"1x1 2x1"_s);
}

TEST(EfkEditor, DeletingTheOnlyCheckLeavesAPlaceholder)
{
    EfkHerd h;
    h.addCowCheck(1, u"Ensam"_s);
    Editor e(h, 1);
    h.messages.answer(platform::ui::mrYes);
    e.core->DeleteCheck();
    EXPECT_EQ(e.list(), u"1:"_s);
    EXPECT_TRUE(e.core->OnlyPlaceholder());
}

TEST(EfkEditor, ArchivingTheLastVisibleCheckShowsTheArchivedOnes)
{
    EfkHerd h;
    h.addCowCheck(1, u"Gammal"_s);
    h.addCowCheck(2, u"Ny"_s);
    h.exec(u"UPDATE rv_besefk SET KDARKIV = 1, IDFSTGRP = NULL WHERE IDEFK = 1"_s);
    Editor e(h, 2);
    EXPECT_EQ(e.list(), u"2:Ny"_s);
    h.messages.answer(platform::ui::mrOk);
    e.core->ArchiveCheck(true);
    EXPECT_TRUE(e.core->ShowArchived());
    EXPECT_EQ(e.core->BesEfk.RecordCount(), 2);
    EXPECT_TRUE(h.head(2, u"KDARKIV"_s).toBool());
    EXPECT_TRUE(h.head(2, u"IDFSTGRP"_s).isNull());
    // Both checks still exist, only archived. The list is empty just until the archived ones are
    // shown, and that must not be taken for an empty herd.
    EXPECT_EQ(h.count(u"rv_besefk"_s), 2);   // no placeholder
    // The snapshot gets the same flag as the table, so the two agree when the editor is closed.
    EXPECT_TRUE(e.core->Snapshots.Checks.Lookup(u"IDEFK"_s, 2, u"KDARKIV"_s).toBool());
}

TEST(EfkEditor, InvalidCheckCannotBeLeft)
{
    EfkHerd h;
    h.addCowCheck(1, u"Ett"_s);
    h.addCowCheck(2, u"Två"_s);
    // Counted with both end days, 12 January to 26 February is 46 days and over the limit. Ending
    // on 25 February gives 45, which is allowed.
    h.exec(u"UPDATE rv_besefk SET DAEFKFOM = '2027-01-12', DAEFKTOM = '2027-02-26' WHERE IDEFK = 2"_s);   // 45 days
    Editor e(h, 2);
    EXPECT_EQ(e.core->CurrentId(), 2);
    // Validation runs as the data set leaves the record. The abort keeps the editor on check 2,
    // after one message and a request to focus the end date.
    EXPECT_THROW(e.core->BesEfk.Next(), platform::EAbort);
    EXPECT_EQ(e.core->CurrentId(), 2);
    ASSERT_EQ(h.messages.count(), 1);
    EXPECT_EQ(h.messages.last().text, u"Perioden får inte vara längre än 45 dagar!"_s);
    ASSERT_FALSE(e.focused.isEmpty());
    EXPECT_EQ(e.focused.last(), u"DAEFKTOM"_s);
    EXPECT_FALSE(e.core->CloseQuery(true));
    e.core->BesEfk.Edit();
    // A typed date is read as year, month and day with two digits each: 270225 is 25 February
    // 2027.
    e.core->BesEfk.FieldByName(u"DAEFKTOM"_s).SetText(u"270225"_s);   // 44 days
    EXPECT_EQ(e.core->BesEfk.FieldByName(u"DAEFKTOM"_s).AsDateTime().date(), QDate(2027, 2, 25));
    e.core->BesEfk.Next();
    EXPECT_EQ(e.core->CurrentId(), 1);
    // a name another check has is refused
    e.core->BesEfk.Edit();
    // The name is refused when the field is set, not first at Post. The record is still being
    // edited afterwards, which is why Cancel follows.
    EXPECT_THROW(e.core->BesEfk.FieldByName(u"BENAMN"_s).SetValue(u"Två"_s), platform::EAbort);
    EXPECT_EQ(h.messages.last().text, u"Endagars utfodringskontroll måste ha ett unikt namn!"_s);
    e.core->BesEfk.Cancel();
}

TEST(EfkEditor, AnotherAlternativeReplacesTheFeedRowsUntilCancel)
{
    EfkHerd h;
    h.addAlternative(2, {u"001-0003-001"_s});
    h.addCowCheck(1, u"Ett"_s);
    {
        // The inner block ends the editor before the feed rows are read again, so the last check
        // sees only what Close(false) left in the database.
        Editor e(h, 1);
        e.core->BesEfk.Edit();
        e.core->BesEfk.FieldByName(u"IDFSTGRP"_s).SetValue(2);
        e.core->AlternativeChosen();
        // The feeds of alternative 1 go together with their recorded amounts, and the feed of
        // alternative 2 comes in empty.
        EXPECT_EQ(h.feedsOf(1), u"1:001-0003-001::1"_s);
        EXPECT_EQ(e.core->BesEfkF.RecordCount(), 1);
        EXPECT_EQ(h.head(1, u"KDUFSYSKRF"_s).toInt(), 1);
        e.core->Close(false);
    }
    EXPECT_EQ(h.feedsOf(1), u"1:001-0001-001:20:1 2:001-0002-001:10:1"_s);
}

TEST(EfkEditor, MilkFiguresFollowWhileEditing)
{
    EfkHerd h;
    h.addCowCheck(1, u"Ett"_s);
    Editor e(h, 1);
    auto &ds = e.core->BesEfk;
    ds.Edit();
    ds.FieldByName(u"LEVINDEX"_s).SetValue(50.0);
    ds.FieldByName(u"VIMEJLEV"_s).SetValue(50);
    ds.FieldByName(u"ANDAGLEV"_s).SetValue(2);
    // 50 delivered over 2 days is 25 a day. At a delivery index of 50 percent that is half of what
    // is produced, so 50 is produced and 25 stays at home.
    EXPECT_EQ(ds.FieldByName(u"VIPRODMJK"_s).AsInteger(), 50);
    EXPECT_EQ(ds.FieldByName(u"VIMLKHEM"_s).AsInteger(), 25);
    ds.FieldByName(u"VIMLKHEM"_s).SetValue(5);
    // Typing the milk kept at home turns the calculation round: 25 delivered a day plus 5 gives 30
    // produced.
    EXPECT_EQ(ds.FieldByName(u"VIPRODMJK"_s).AsInteger(), 30);
    ds.Post();
    EXPECT_EQ(ds.FieldByName(u"VIMEJLEVD"_s).AsInteger(), 25);
}

TEST(EfkEditor, EndWeightLimitsAndTheLiveSwitch)
{
    EfkHerd h;
    h.exec(u"INSERT INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT, VIFVUXVIK2) VALUES (1, 2, 40, 500, 520)"_s);
    h.exec(u"INSERT INTO rv_besefk (IDEFK, BENAMN, KDEFKTYP, KDUDFTYP, DAEFKFOM, DAEFKTOM, IDFSTGRP, IDDJGRP, KDRAS, "
           u"KDDJTYP, KDLIV, VISLVIKT, ANMANSL) VALUES (1, 'Kvigor', 1, 0, '2027-01-01', '2027-01-01', 1, 0, 1, 2, 1, 450, 24)"_s);
    Editor e(h, 1);
    TField &end = e.core->BesEfk.FieldByName(u"VISLVIKT"_s);
    // The limit depends on the step: 600 while the check is only shown, 500 once an end weight has
    // been entered. The stored 450 fits under both.
    EXPECT_EQ(end.MaxValue(), 600);
    EXPECT_EQ(end.AsInteger(), 450);   // showing a check keeps the end weight
    e.core->EndWeightEntered();
    EXPECT_EQ(end.MaxValue(), 500);
    e.core->LiveSlaughterClick(false);
    EXPECT_EQ(end.MaxValue(), 318);
    // 450 is above the new limit of 318, and the switch away from live empties the stored weight.
    EXPECT_TRUE(h.head(1, u"VISLVIKT"_s).isNull());
    e.core->EndWeightEntered();
    EXPECT_EQ(end.MaxValue(), 258);
}

TEST(EfkEditor, IntervalChainsOnTheCategories)
{
    EfkHerd h;
    h.exec(u"INSERT INTO rv_besefk (IDEFK, BENAMN, KDEFKTYP, KDUDFTYP, DAEFKFOM, DAEFKTOM, IDFSTGRP, IDDJGRP, KDRAS, "
           u"KDDJTYP, KDLIV, VISLVIKT, ANMANSL, ANDAGST) VALUES (1, 'Kvigor', 1, 0, '2027-01-01', '2027-01-01', 1, 0, 1, 2, 1, 550, 24, 300)"_s);
    h.exec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, FOM, TOM, VITILLVXTD, ANDJUR, DASTART) VALUES "
           u"(1, 1, 200, 299, 800, 5, '2027-03-01'), (1, 2, NULL, 399, 1000, 5, NULL), (1, 3, 400, 499, 900, 5, NULL), "
           u"(1, 4, NULL, NULL, NULL, NULL, NULL), (1, 5, NULL, NULL, NULL, NULL, NULL)"_s);
    Editor e(h, 1);
    e.core->AnimalGridExit();
    // An interval starts one above the end of the one before: 299 + 1 = 300.
    EXPECT_EQ(h.scalar(u"SELECT FOM FROM rv_besefkk WHERE IDEFK = 1 AND IDEFKTYP = 2"_s).toInt(), 300);
    e.core->ChainStartDates();
    // Interval 1 covers 200 up to 300 at 800 a day, in thousandths: 100 x 1000 / 800 = 125 days.
    // Counted from 1 March 2027 that is 4 July.
    EXPECT_EQ(h.scalar(u"SELECT DASTART FROM rv_besefkk WHERE IDEFK = 1 AND IDEFKTYP = 2"_s).toString(), u"2027-07-04"_s);
    // The starting age of 300 days plus the 125 days of interval 1.
    EXPECT_EQ(h.scalar(u"SELECT ANSTAALDER FROM rv_besefkk WHERE IDEFK = 1 AND IDEFKTYP = 2"_s).toInt(), 425);
    e.core->BesEfkK.Locate(u"IDEFKTYP"_s, 2);
    // Interval 2 goes from 300 to 400 at 1000 a day, which takes 100 days: 425 + 100 = 525.
    EXPECT_EQ(e.core->BesEfkK.FieldByName(u"ANSLAALDER"_s).AsInteger(), 525);
    // An invalid value means that there is no interval before, as for number 1 and for number 7,
    // since only five exist. A valid but null value means that the interval before exists and has
    // no end yet, as for number 5. Callers have to keep the two apart.
    EXPECT_FALSE(e.core->PreviousIntervalEnd(1, 1).isValid());
    EXPECT_EQ(e.core->PreviousIntervalEnd(1, 2).toInt(), 299);
    EXPECT_TRUE(e.core->PreviousIntervalEnd(1, 5).isNull() && e.core->PreviousIntervalEnd(1, 5).isValid());
    EXPECT_FALSE(e.core->PreviousIntervalEnd(1, 7).isValid());
    // interval 2 loses its end: interval 3 loses its start and its head count
    h.exec(u"UPDATE rv_besefkk SET TOM = NULL WHERE IDEFK = 1 AND IDEFKTYP = 2"_s);
    // The end was removed straight in the table, so the chaining has to work from the stored rows.
    // Interval 3 had 400 and 5 animals, and neither may stay.
    e.core->ChainIntervals(2);
    EXPECT_TRUE(h.scalar(u"SELECT FOM FROM rv_besefkk WHERE IDEFK = 1 AND IDEFKTYP = 3"_s).isNull());
    EXPECT_TRUE(h.scalar(u"SELECT ANDJUR FROM rv_besefkk WHERE IDEFK = 1 AND IDEFKTYP = 3"_s).isNull());
}

TEST(EfkEditor, OkRefreshesChangedChecksAndRemovedFeedIsSpread)
{
    EfkHerd h;
    h.addCowCheck(1, u"Ett"_s, 60);
    Editor e(h, 1);
    const QVector<TFedRow> rows = FedRows(1);
    ASSERT_EQ(rows.size(), 2);
    QVector<TFedRow> spread = rows;
    QVector<TRemovedRow> plain;
    for (const TFedRow &r : spread)
        plain << r.Row;
    // The spread works on the plain rows inside the fed rows, so they are taken out and put back
    // by the same index. The 9 removed follows the amounts fed, 60 and 30: 9 x 60 / 90 = 6 for the
    // first row and 3 for the second.
    SpreadRemoved(plain, 9);
    for (int i = 0; i < spread.size(); ++i)
        spread[i].Row = plain[i];
    WriteRemoved(1, spread);
    EXPECT_DOUBLE_EQ(h.feedValue(1, 1, u"VIBORT"_s).toDouble(), 6.0);
    // The total stays at 60 + 30: removed feed is not subtracted from what was fed.
    EXPECT_DOUBLE_EQ(e.core->FedTotal(), 90);
    EXPECT_TRUE(e.core->CloseQuery(true));
    e.core->Close(true);
    // The removal was written past the core's data sets, yet OK finds it by comparing with the
    // snapshots, drops the old results and splits again.
    EXPECT_EQ(h.count(u"rv_besefkfk"_s), 0);
    EXPECT_DOUBLE_EQ(h.feedValue(1, 1, u"VIKONS1"_s).toDouble(), 36.0);   // (60 - 6) x 10 / 15
    EXPECT_EQ(h.head(1, u"DAEFKBER"_s).toString(), u"2027-01-11"_s);
}
