// The animal groups: group 0 and the herd facts, numbering, the checks,
// deleting with the moves to group 0, and the undo transaction.
#include "registers/GrpEdit.h"

#include "../app/HerdEnv.h"
#include "../platform/dataset/CellTyping.h"

#include "app/DBGridNew.h"
#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"
#include "tests/support/CloseButton.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using herdtest::HerdEnv;
using namespace Qt::Literals::StringLiterals;

namespace {

// The common start of these tests: a herd database with known herd facts and an empty group table.
// The helpers below reach the groups both ways, by plain SQL past the editor and through the
// editor's own dataset.
struct GroupHerd : HerdEnv {
    GroupHerd()
    {
        // A second row in rv_besupp would make the single-value reads of STALLTYP and KOPLATSER
        // ambiguous, so one is inserted only when the table has none.
        if (!herdScalar(u"SELECT 1 FROM rv_besupp"_s).isValid())
            herdExec(u"INSERT INTO rv_besupp (IDFORNR, IDBESNR) VALUES (7, 123)"_s);
        // The tests lean on these values: 80 places come back as ANPLATSER of group 0, and stall
        // type 11 is shown there as "Lösdrift - varm".
        herdExec(u"UPDATE rv_besupp SET KOPLATSER = 80, STALLTYP = 11, BETESGANG = 20"_s);
        herdExec(u"DELETE FROM rv_besdjgrp"_s);
    }
    // Writes rows straight to the table, so none of the editor's checks run. ANPLATSER is left out
    // and stays null, which the last test relies on for group 1. The tests call this before they
    // create the editor.
    void addGroups(std::initializer_list<int> numbers)
    {
        for (int n : numbers)
            herdExec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN, KDSTALLTYP, KDBETE, KDBETEAKT) VALUES (?, ?, 0, 0, 0)"_s,
                     {n, n == 0 ? u"Besättning"_s : u"Grupp "_s + QString::number(n)});
    }
    // Reads over the same connection the editor is given, so rows of a still open transaction are
    // seen too. To prove what was kept, call it after Close.
    QList<int> groups()
    {
        QList<int> list;
        QSqlQuery q = herdDb().query(u"SELECT IDDJGRP FROM rv_besdjgrp ORDER BY IDDJGRP"_s);
        while (q.next())
            list << q.value(0).toInt();
        return list;
    }
    // Adds a group the way a user would and returns the number the editor proposed. The number is
    // read after Post, which works because the posted row is still the current one.
    static int add(TGrpEditor &e, const QString &name)
    {
        e.NewGroup();
        e.Groups().FieldByName(u"BENAMN"_s).SetAsString(name);
        e.Groups().Post();
        return e.Groups().FieldByName(u"IDDJGRP"_s).AsInteger();
    }
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the
    // calling test is marked as failed but runs on.
    static void go(TGrpEditor &e, int group) { ASSERT_TRUE(e.Groups().Locate(u"IDDJGRP"_s, group)); }
};

} // namespace

TEST(GrpEdit, GroupZeroFollowsTheHerdFactsAndStaysAfterCancel)
{
    GroupHerd h;
    {
        TGrpEditor e(&h.herdDb());
        ASSERT_TRUE(e.Activate());
        // The constructor emptied the table, so this single row was made by Activate.
        EXPECT_EQ(e.Groups().RecordCount(), 1);
        EXPECT_EQ(e.Groups().FieldByName(u"BENAMN"_s).AsString(), u"Besättning"_s);
        EXPECT_EQ(e.Groups().FieldByName(u"IDDJGRP"_s).DisplayText(), u"0"_s);
        EXPECT_EQ(e.Groups().FieldByName(u"KDSTALLTYP"_s).DisplayText(), u"Lösdrift - varm"_s);
        EXPECT_EQ(e.Groups().FieldByName(u"KDBETE"_s).DisplayText(), u"Dispens"_s);
        EXPECT_FALSE(e.CanDelete());   // group 0 cannot be deleted
        GroupHerd::add(e, u"Kvigor"_s);
        EXPECT_TRUE(e.Close(false));
    }
    // "Kvigor" is undone by the cancel, but group 0 is not: what Activate writes for it outlasts a
    // Close(false).
    EXPECT_EQ(h.groups(), QList<int>{0});
    EXPECT_EQ(h.herdScalar(u"SELECT ANPLATSER FROM rv_besdjgrp WHERE IDDJGRP = 0"_s).toInt(), 80);
}

TEST(GrpEdit, NumberingDeletingAndMovingRationsChecksAndAnimals)
{
    GroupHerd h;
    // The gap at 3 is deliberate: a new group must get 5, the highest number plus one, and not the
    // first free number.
    h.addGroups({0, 1, 2, 4});
    for (int q = 1; q <= 3; ++q)
        h.herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDDJGRP) VALUES (?, 'Typ', 2)"_s, {q});
    // Animal 11 is in the group that will be deleted; animal 12, in group 4, shows that others are
    // not moved.
    h.herdExec(u"INSERT INTO rv_indakt (IDFODID, IDDJGRP) VALUES (11, 2), (12, 4)"_s);
    TGrpEditor e(&h.herdDb());
    ASSERT_TRUE(e.Activate());
    // the highest number + 1, given again after it is deleted
    EXPECT_EQ(GroupHerd::add(e, u"Sinkor"_s), 5);
    // The two tables code the stall type differently: 11 in the herd facts arrives as 1 in the
    // group.
    EXPECT_EQ(e.Groups().FieldByName(u"KDSTALLTYP"_s).AsInteger(), 1);   // from the herd facts
    EXPECT_FALSE(e.Groups().FieldByName(u"KDBETEAKT"_s).AsBoolean());
    // The answer has to be queued before DeleteGroup, which asks its question during the call.
    h.messages.answer(platform::ui::mrYes);
    EXPECT_TRUE(e.DeleteGroup());
    // Nothing uses group 5, so the question has no second line about rations.
    EXPECT_EQ(h.messages.last().text, u"Radera grupp 5?"_s);
    EXPECT_EQ(GroupHerd::add(e, u"Sinkor 2"_s), 5);

    // group 2 with three type rations and its animals
    GroupHerd::go(e, 2);
    h.messages.answer(platform::ui::mrYes);
    EXPECT_TRUE(e.DeleteGroup());
    EXPECT_EQ(h.messages.last().text, u"Radera grupp 2\r som används för 3 quelmirastat?"_s);
    // The rations are kept and moved to group 0, not deleted with their group.
    EXPECT_EQ(h.herdScalar(u"SELECT COUNT(*) FROM rv_bestyp WHERE IDDJGRP = 0"_s).toInt(), 3);
    EXPECT_EQ(h.herdScalar(u"SELECT IDDJGRP FROM rv_indakt WHERE IDFODID = 11"_s).toInt(), 0);
    EXPECT_EQ(h.herdScalar(u"SELECT IDDJGRP FROM rv_indakt WHERE IDFODID = 12"_s).toInt(), 4);
    // No keeps the group; deleting 1 leaves the others
    GroupHerd::go(e, 1);
    h.messages.answer(platform::ui::mrNo);
    EXPECT_FALSE(e.DeleteGroup());
    // There is no new go() here: after a No the current row is still group 1, so this second call
    // deletes it.
    h.messages.answer(platform::ui::mrYes);
    EXPECT_TRUE(e.DeleteGroup());
    EXPECT_TRUE(e.Close(true));
    // From 0, 1, 2, 4: 5 was added, deleted and added again, then 2 and 1 were deleted, which
    // leaves 0, 4, 5.
    EXPECT_EQ(h.groups(), (QList<int>{0, 4, 5}));
    // A count of zero adds no words to the question; only the 2 is mentioned.
    EXPECT_EQ(TGrpEditor::DeleteQuestion(3, 0, 2), u"Radera grupp 3\r som används för 2 endagars utfodringskontroll?"_s);
}

TEST(GrpEdit, NumberAndNameChecksAndLimits)
{
    GroupHerd h;
    h.addGroups({0, 1});
    TGrpEditor e(&h.herdDb());
    ASSERT_TRUE(e.Activate());
    e.NewGroup();
    TField &nr = e.Groups().FieldByName(u"IDDJGRP"_s);
    EXPECT_FALSE(nr.ReadOnly());   // the number may change while inserting
    // The duplicate checks show their message themselves and then throw EAbort to stop the
    // assignment. The range checks below throw ERangeError instead.
    EXPECT_THROW(nr.SetAsInteger(1), platform::EAbort);
    EXPECT_EQ(h.messages.last().text, u"Grupp '1' finns redan!"_s);
    EXPECT_THROW(e.Groups().FieldByName(u"BENAMN"_s).SetAsString(u"Grupp 1"_s), platform::EAbort);
    EXPECT_EQ(h.messages.last().text, u"En grupp med namnet 'Grupp 1' finns redan!"_s);
    EXPECT_NO_THROW(e.Groups().FieldByName(u"BENAMN"_s).SetAsString(u"grupp 1"_s));   // names compare exactly
    EXPECT_THROW(nr.SetAsInteger(100), platform::ERangeError);
    EXPECT_THROW(e.Groups().FieldByName(u"ANPLATSER"_s).SetAsInteger(10000), platform::ERangeError);
    e.Groups().Post();
    // The same field object switches with the dataset's state: once the row is posted its number
    // is fixed.
    EXPECT_TRUE(nr.ReadOnly());
    EXPECT_TRUE(e.Close(false));
}

TEST(GrpEdit, OkWritesGroupZeroIntoTheHerdFactsCancelDoesNot)
{
    // Each pass builds its own herd, so both start from stall type 11 and 80 places.
    for (const bool ok : {true, false}) {
        GroupHerd h;
        h.addGroups({0});
        TGrpEditor e(&h.herdDb());
        ASSERT_TRUE(e.Activate());
        e.Groups().First();
        e.Groups().Edit();
        e.Groups().FieldByName(u"KDSTALLTYP"_s).SetText(u"Uppbundet"_s);
        e.Groups().FieldByName(u"ANPLATSER"_s).SetAsInteger(64);
        // No grid is attached here, so the test reports the change itself. The editor posts the
        // row and goes back to Edit, hence 64 is already in the table while the state is still
        // Edit.
        e.FieldChanged(&e.Groups().FieldByName(u"ANPLATSER"_s));   // places are posted at once
        EXPECT_EQ(e.Groups().State(), platform::ds::DataSetState::Edit);
        EXPECT_EQ(h.herdScalar(u"SELECT ANPLATSER FROM rv_besdjgrp WHERE IDDJGRP = 0"_s).toInt(), 64);
        EXPECT_TRUE(e.Close(ok));
        // The group's "Uppbundet" becomes 20 in the herd facts on OK; after a cancel the 11 from
        // the start remains.
        EXPECT_EQ(h.herdScalar(u"SELECT STALLTYP FROM rv_besupp"_s).toInt(), ok ? 20 : 11) << ok;
        EXPECT_EQ(h.herdScalar(u"SELECT KOPLATSER FROM rv_besupp"_s).toInt(), ok ? 64 : 80) << ok;
        if (ok)
            EXPECT_EQ(h.g().CowPlaces, 64);
        EXPECT_FALSE(h.herdDb().inTransaction());
    }
}

TEST(GrpEdit, AFailedDeleteLeavesTheGroupAndItsRations)
{
    GroupHerd h;
    h.addGroups({0, 2});
    h.herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDDJGRP) VALUES (1, 'Typ', 2)"_s);
    // SQLite's own words for a full disk, told in Swedish
    h.herdExec(u"CREATE TRIGGER fail_efk BEFORE UPDATE ON rv_besefk BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_s);
    h.herdExec(u"INSERT INTO rv_besefk (IDEFK, IDDJGRP) VALUES (1, 2)"_s);
    TGrpEditor e(&h.herdDb());
    ASSERT_TRUE(e.Activate());
    GroupHerd::go(e, 2);
    h.messages.answer(platform::ui::mrYes);
    // False is also the result of a No; here the message tells the two apart.
    EXPECT_FALSE(e.DeleteGroup());
    EXPECT_EQ(h.messages.last().text,
              u"Grupp 2 kunde inte raderas.\rDisken är full.\rFrigör utrymme på disken och försök igen."_s);
    EXPECT_TRUE(e.Groups().Locate(u"IDDJGRP"_s, 2));
    // The ration still belongs to group 2, so a failed delete leaves no half-done move behind.
    EXPECT_EQ(h.herdScalar(u"SELECT IDDJGRP FROM rv_bestyp"_s).toInt(), 2);
    EXPECT_TRUE(h.herdDb().inTransaction());   // the dialog's own transaction goes on
    EXPECT_TRUE(e.Close(true));
    EXPECT_EQ(h.groups(), (QList<int>{0, 2}));
}

TEST(GrpEdit, AFailedOkIsShownAndRollsBack)
{
    GroupHerd h;
    h.addGroups({0});
    TGrpEditor e(&h.herdDb());
    ASSERT_TRUE(e.Activate());
    GroupHerd::add(e, u"Kvigor"_s);
    // Hits the step where OK writes group 0 into the herd facts, after "Kvigor" has already been
    // posted.
    h.herdExec(u"CREATE TRIGGER fail_upp BEFORE UPDATE ON rv_besupp BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_s);
    // True means that the dialog may close, not that the groups were saved.
    EXPECT_TRUE(e.Close(true));
    ASSERT_EQ(h.messages.count(), 1);
    EXPECT_EQ(h.messages.last().text,
              u"Grupperna kunde inte sparas.\rDisken är full.\rFrigör utrymme på disken och försök igen."_s);
    EXPECT_EQ(h.groups(), QList<int>{0});
    EXPECT_FALSE(h.herdDb().inTransaction());
}

// Avbryt, Escape or the close button over a refused "Stallplatser": one press
// of Avbryt or the close button closes the dialog, Escape does once it has
// undone the cell; the refusal is not shown again, and nothing typed is
// stored. In group 1 with the text still in the cell and after the cell
// refused it on Tab, and in a new row without a name yet (which is not
// posted either).
TEST(GrpEdit, AvbrytEscapeOrTheCloseButtonOverARefusedTextCloseAtTheFirstPress)
{
    enum class Way { Avbryt, Escape, CloseButton };
    // tabbed tells whether the cell has already refused the text before the dialog is closed; name
    // only labels a failing case.
    const struct {
        const char *name;
        bool newRow;
        bool tabbed;
        Way way;
    } cases[] = {
        {"Avbryt, group 1", false, false, Way::Avbryt},
        {"Avbryt after Tab, group 1", false, true, Way::Avbryt},
        {"Avbryt after Tab, new row", true, true, Way::Avbryt},
        {"Escape after Tab, new row", true, true, Way::Escape},
        {"the close button after Tab, new row", true, true, Way::CloseButton},
    };
    const QStringList refusal{
        u"-5 är inte ett giltigt värde för fältet 'Stallplatser'. Tillåtna värden är mellan 0 och 9999"_s};
    for (const auto &c : cases) {
        GroupHerd h;
        h.addGroups({0, 1});
        shell::InstallDataErrorHandler();
        {
            TGrpEditDlg dlg;
            dlg.show();
            dlg.activateWindow();
            // Key presses and focusWidget() depend on the window being active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            TGrpEditor &e = dlg.Editor();
            if (c.newRow) {
                QTest::mouseClick(dlg.btnNew, Qt::LeftButton);
                ASSERT_EQ(e.Groups().State(), platform::ds::DataSetState::Insert);
            } else
                ASSERT_TRUE(e.Groups().Locate(u"IDDJGRP"_s, 1));
            QWidget *editor = celltyping::TypeIntoCell(dlg.dbgBesDjGrp, dlg.dbgBesDjGrp->Model()->CurrentRow(),
                                                       u"ANPLATSER"_s, u"-5"_s);
            ASSERT_TRUE(editor) << c.name;
            if (c.tabbed) {
                QTest::keyClick(editor, Qt::Key_Tab);
                EXPECT_EQ(h.messages.texts(), refusal) << c.name;
            }
            if (c.way == Way::Avbryt)
                QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
            else if (c.way == Way::Escape) {
                // The first Escape belongs to the cell and only undoes its text. The second goes
                // to whatever has the focus by then and closes the dialog.
                QTest::keyClick(editor, Qt::Key_Escape);
                EXPECT_TRUE(dlg.isVisible()) << c.name;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else
                testsupport::PressCloseButton(&dlg);
            EXPECT_FALSE(dlg.isVisible()) << c.name;
            EXPECT_EQ(dlg.result(), int(QDialog::Rejected)) << c.name;
            // Without Tab the text is dropped unchecked and no message appears; after Tab the list
            // still holds just the one refusal.
            EXPECT_EQ(h.messages.texts(), c.tabbed ? refusal : QStringList()) << c.name;
        }
        // The handler is shared by the whole program, so it is removed once the dialog is gone and
        // before the next pass installs it again.
        platform::ds::SetDataErrorHandler(nullptr);
        EXPECT_EQ(h.groups(), QList<int>({0, 1})) << c.name;
        EXPECT_TRUE(h.herdScalar(u"SELECT ANPLATSER FROM rv_besdjgrp WHERE IDDJGRP = 1"_s).isNull()) << c.name;
        EXPECT_EQ(h.herdScalar(u"SELECT ANPLATSER FROM rv_besdjgrp WHERE IDDJGRP = 0"_s).toInt(), 80) << c.name;
        EXPECT_FALSE(h.herdDb().inTransaction()) << c.name;
    }
}
