// The animal groups: group 0 and the herd facts, numbering, the checks,
// deleting with the moves to group 0, and the undo transaction.
#include "registers/GrpEdit.h"

#include "../app/HerdEnv.h"
#include "../platform/dataset/CellTyping.h"

#include "app/DBGridNew.h"
#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"
#include "tests/support/CloseButton.h"

#include <QPushButton>
#include <QTest>

using herdtest::HerdEnv;
using namespace Qt::Literals::StringLiterals;

namespace {

struct GroupHerd : HerdEnv {
    GroupHerd()
    {
        if (!herdScalar(u"SELECT 1 FROM rv_besupp"_s).isValid())
            herdExec(u"INSERT INTO rv_besupp (IDFORNR, IDBESNR) VALUES (7, 123)"_s);
        herdExec(u"UPDATE rv_besupp SET KOPLATSER = 80, STALLTYP = 11, BETESGANG = 20"_s);
        herdExec(u"DELETE FROM rv_besdjgrp"_s);
    }
    void addGroups(std::initializer_list<int> numbers)
    {
        for (int n : numbers)
            herdExec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN, KDSTALLTYP, KDBETE, KDBETEAKT) VALUES (?, ?, 0, 0, 0)"_s,
                     {n, n == 0 ? u"Besättning"_s : u"Grupp "_s + QString::number(n)});
    }
    QList<int> groups()
    {
        QList<int> list;
        QSqlQuery q = herdDb().query(u"SELECT IDDJGRP FROM rv_besdjgrp ORDER BY IDDJGRP"_s);
        while (q.next())
            list << q.value(0).toInt();
        return list;
    }
    static int add(TGrpEditor &e, const QString &name)
    {
        e.NewGroup();
        e.Groups().FieldByName(u"BENAMN"_s).SetAsString(name);
        e.Groups().Post();
        return e.Groups().FieldByName(u"IDDJGRP"_s).AsInteger();
    }
    static void go(TGrpEditor &e, int group) { ASSERT_TRUE(e.Groups().Locate(u"IDDJGRP"_s, group)); }
};

void showActive(QDialog &dlg)
{
    dlg.show();
    dlg.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
}

} // namespace

TEST(GrpEdit, GroupZeroFollowsTheHerdFactsAndStaysAfterCancel)
{
    GroupHerd h;
    {
        TGrpEditor e(&h.herdDb());
        ASSERT_TRUE(e.Activate());
        EXPECT_EQ(e.Groups().RecordCount(), 1);
        EXPECT_EQ(e.Groups().FieldByName(u"BENAMN"_s).AsString(), u"Besättning"_s);
        EXPECT_EQ(e.Groups().FieldByName(u"IDDJGRP"_s).DisplayText(), u"0"_s);
        EXPECT_EQ(e.Groups().FieldByName(u"KDSTALLTYP"_s).DisplayText(), u"Lösdrift - varm"_s);
        EXPECT_EQ(e.Groups().FieldByName(u"KDBETE"_s).DisplayText(), u"Dispens"_s);
        EXPECT_FALSE(e.CanDelete());   // group 0 cannot be deleted
        GroupHerd::add(e, u"Kvigor"_s);
        EXPECT_TRUE(e.Close(false));
    }
    EXPECT_EQ(h.groups(), QList<int>{0});
    EXPECT_EQ(h.herdScalar(u"SELECT ANPLATSER FROM rv_besdjgrp WHERE IDDJGRP = 0"_s).toInt(), 80);
}

TEST(GrpEdit, NumberingDeletingAndMovingRationsChecksAndAnimals)
{
    GroupHerd h;
    h.addGroups({0, 1, 2, 4});
    for (int q = 1; q <= 3; ++q)
        h.herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN, IDDJGRP) VALUES (?, 'Typ', 2)"_s, {q});
    h.herdExec(u"INSERT INTO rv_indakt (IDFODID, IDDJGRP) VALUES (11, 2), (12, 4)"_s);
    TGrpEditor e(&h.herdDb());
    ASSERT_TRUE(e.Activate());
    // the highest number + 1, given again after it is deleted
    EXPECT_EQ(GroupHerd::add(e, u"Sinkor"_s), 5);
    EXPECT_EQ(e.Groups().FieldByName(u"KDSTALLTYP"_s).AsInteger(), 1);   // from the herd facts
    EXPECT_FALSE(e.Groups().FieldByName(u"KDBETEAKT"_s).AsBoolean());
    h.messages.answer(platform::ui::mrYes);
    EXPECT_TRUE(e.DeleteGroup());
    EXPECT_EQ(h.messages.last().text, u"Radera grupp 5?"_s);
    EXPECT_EQ(GroupHerd::add(e, u"Sinkor 2"_s), 5);

    // group 2 with three type rations and its animals
    GroupHerd::go(e, 2);
    h.messages.answer(platform::ui::mrYes);
    EXPECT_TRUE(e.DeleteGroup());
    EXPECT_EQ(h.messages.last().text, u"Radera grupp 2\r som används för 3 quelmirastat?"_s);
    EXPECT_EQ(h.herdScalar(u"SELECT COUNT(*) FROM rv_bestyp WHERE IDDJGRP = 0"_s).toInt(), 3);
    EXPECT_EQ(h.herdScalar(u"SELECT IDDJGRP FROM rv_indakt WHERE IDFODID = 11"_s).toInt(), 0);
    EXPECT_EQ(h.herdScalar(u"SELECT IDDJGRP FROM rv_indakt WHERE IDFODID = 12"_s).toInt(), 4);
    // No keeps the group; deleting 1 leaves the others
    GroupHerd::go(e, 1);
    h.messages.answer(platform::ui::mrNo);
    EXPECT_FALSE(e.DeleteGroup());
    h.messages.answer(platform::ui::mrYes);
    EXPECT_TRUE(e.DeleteGroup());
    EXPECT_TRUE(e.Close(true));
    EXPECT_EQ(h.groups(), (QList<int>{0, 4, 5}));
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
    EXPECT_THROW(nr.SetAsInteger(1), platform::EAbort);
    EXPECT_EQ(h.messages.last().text, u"Grupp '1' finns redan!"_s);
    EXPECT_THROW(e.Groups().FieldByName(u"BENAMN"_s).SetAsString(u"Grupp 1"_s), platform::EAbort);
    EXPECT_EQ(h.messages.last().text, u"En grupp med namnet 'Grupp 1' finns redan!"_s);
    EXPECT_NO_THROW(e.Groups().FieldByName(u"BENAMN"_s).SetAsString(u"grupp 1"_s));   // names compare exactly
    EXPECT_THROW(nr.SetAsInteger(100), platform::ERangeError);
    EXPECT_THROW(e.Groups().FieldByName(u"ANPLATSER"_s).SetAsInteger(10000), platform::ERangeError);
    e.Groups().Post();
    EXPECT_TRUE(nr.ReadOnly());
    EXPECT_TRUE(e.Close(false));
}

TEST(GrpEdit, OkWritesGroupZeroIntoTheHerdFactsCancelDoesNot)
{
    for (const bool ok : {true, false}) {
        GroupHerd h;
        h.addGroups({0});
        TGrpEditor e(&h.herdDb());
        ASSERT_TRUE(e.Activate());
        e.Groups().First();
        e.Groups().Edit();
        e.Groups().FieldByName(u"KDSTALLTYP"_s).SetText(u"Uppbundet"_s);
        e.Groups().FieldByName(u"ANPLATSER"_s).SetAsInteger(64);
        e.FieldChanged(&e.Groups().FieldByName(u"ANPLATSER"_s));   // places are posted at once
        EXPECT_EQ(e.Groups().State(), platform::ds::DataSetState::Edit);
        EXPECT_EQ(h.herdScalar(u"SELECT ANPLATSER FROM rv_besdjgrp WHERE IDDJGRP = 0"_s).toInt(), 64);
        EXPECT_TRUE(e.Close(ok));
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
    h.herdExec(u"CREATE TRIGGER fail_efk BEFORE UPDATE ON rv_besefk BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    h.herdExec(u"INSERT INTO rv_besefk (IDEFK, IDDJGRP) VALUES (1, 2)"_s);
    TGrpEditor e(&h.herdDb());
    ASSERT_TRUE(e.Activate());
    GroupHerd::go(e, 2);
    h.messages.answer(platform::ui::mrYes);
    EXPECT_FALSE(e.DeleteGroup());
    EXPECT_TRUE(h.messages.last().text.startsWith(u"Grupp 2 kunde inte raderas."_s));
    EXPECT_TRUE(e.Groups().Locate(u"IDDJGRP"_s, 2));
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
    h.herdExec(u"CREATE TRIGGER fail_upp BEFORE UPDATE ON rv_besupp BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    EXPECT_TRUE(e.Close(true));
    ASSERT_EQ(h.messages.count(), 1);
    EXPECT_TRUE(h.messages.last().text.startsWith(u"Grupperna kunde inte sparas."_s));
    EXPECT_EQ(h.groups(), QList<int>{0});
    EXPECT_FALSE(h.herdDb().inTransaction());
}

// Avbryt over a refused "Stallplatser": one press closes the dialog, the
// refusal is not shown again, and nothing typed is stored. Pressed with the
// text still in the cell, and after the cell refused it on Tab.
TEST(GrpEdit, AvbrytWithARefusedTextClosesAtTheFirstPress)
{
    for (const bool tabbed : {false, true}) {
        GroupHerd h;
        h.addGroups({0, 1});
        shell::InstallDataErrorHandler();
        {
            TGrpEditDlg dlg;
            showActive(dlg);
            ASSERT_TRUE(dlg.isActiveWindow());
            TGrpEditor &e = dlg.Editor();
            ASSERT_TRUE(e.Groups().Locate(u"IDDJGRP"_s, 1));
            QWidget *editor = celltyping::TypeIntoCell(dlg.dbgBesDjGrp, 1, u"ANPLATSER"_s, u"-5"_s);
            ASSERT_TRUE(editor);
            const QStringList refusal{
                u"-5 är inte ett giltigt värde för fältet 'Stallplatser'. Tillåtna värden är mellan 0 och 9999"_s};
            if (tabbed) {
                QTest::keyClick(editor, Qt::Key_Tab);
                EXPECT_EQ(h.messages.texts(), refusal);
            }
            QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
            EXPECT_FALSE(dlg.isVisible()) << tabbed;
            EXPECT_EQ(dlg.result(), int(QDialog::Rejected)) << tabbed;
            EXPECT_EQ(h.messages.texts(), tabbed ? refusal : QStringList()) << tabbed;
        }
        platform::ds::SetDataErrorHandler(nullptr);
        EXPECT_TRUE(h.herdScalar(u"SELECT ANPLATSER FROM rv_besdjgrp WHERE IDDJGRP = 1"_s).isNull()) << tabbed;
        EXPECT_EQ(h.herdScalar(u"SELECT ANPLATSER FROM rv_besdjgrp WHERE IDDJGRP = 0"_s).toInt(), 80) << tabbed;
        EXPECT_FALSE(h.herdDb().inTransaction()) << tabbed;
    }
}

// Avbryt, Escape or the close button over a refused "Stallplatser" in a new
// row that has no name yet: the dialog closes at the first press without a
// word (the unnamed row is not posted) and no group is added.
TEST(GrpEdit, AvbrytOverARefusedTextInANewUnnamedRowClosesAtTheFirstPress)
{
    enum class Way { Avbryt, Escape, CloseButton };
    for (const Way way : {Way::Avbryt, Way::Escape, Way::CloseButton}) {
        GroupHerd h;
        h.addGroups({0, 1});
        shell::InstallDataErrorHandler();
        {
            TGrpEditDlg dlg;
            showActive(dlg);
            ASSERT_TRUE(dlg.isActiveWindow());
            QTest::mouseClick(dlg.btnNew, Qt::LeftButton);
            ASSERT_EQ(dlg.Editor().Groups().State(), platform::ds::DataSetState::Insert);
            const int row = dlg.dbgBesDjGrp->Model()->CurrentRow();
            QWidget *editor = celltyping::TypeIntoCell(dlg.dbgBesDjGrp, row, u"ANPLATSER"_s, u"-5"_s);
            ASSERT_TRUE(editor);
            QTest::keyClick(editor, Qt::Key_Tab);
            ASSERT_EQ(h.messages.count(), 1);
            if (way == Way::Avbryt)
                QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
            else if (way == Way::Escape)
                QTest::keyClick(editor, Qt::Key_Escape);
            else
                testsupport::PressCloseButton(&dlg);
            EXPECT_FALSE(dlg.isVisible()) << int(way);
            EXPECT_EQ(dlg.result(), int(QDialog::Rejected)) << int(way);
            EXPECT_EQ(h.messages.count(), 1) << int(way) << h.messages.texts().join(u" | "_s).toStdString();
        }
        platform::ds::SetDataErrorHandler(nullptr);
        EXPECT_EQ(h.groups(), QList<int>({0, 1})) << int(way);
        EXPECT_FALSE(h.herdDb().inTransaction()) << int(way);
    }
}
