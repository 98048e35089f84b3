// The add and select dialogs on the shipped NorFor table: region modes,
// groups, the search, include and exclude, ">>" and the drags between lists.
#include "FeedStuffEnv.h"
#include "tests/app/QStringPrint.h"

#include "registers/AddFeedStuffDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

class FeedDialogs : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        ASSERT_TRUE(data->LoadNorForFeedStuffs(true));
    }
    // The regions a list shows, and whether any is incomplete.
    QSet<int> regions(platform::ds::ClientDataSet &list, bool *incomplete = nullptr)
    {
        QSet<int> out;
        for (list.First(); !list.Eof(); list.Next()) {
            const QString r = list.FieldByName(u"RegionID"_s).AsString();
            out << r.toInt();
            if (incomplete && data->IncompleteRegions.contains(r))
                *incomplete = true;
        }
        return out;
    }
    int norForCount(const QString &condition)
    {
        QSqlQuery q(data->NorForConnection());
        q.exec(u"SELECT COUNT(*) FROM NorForFeedStuff WHERE "_s + condition);
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_F(FeedDialogs, RegionModesOnTheShippedTable)
{
    TAddHerdFeedStuffDlg dlg(nullptr, *data);
    EXPECT_EQ(dlg.windowTitle(), u"Lägg till fodermedel"_s);
    EXPECT_EQ(dlg.grpNorFor->title(), u"NorFor svenska &fodermedel"_s);
    bool incomplete = false;
    EXPECT_EQ(regions(dlg.NorForList(), &incomplete), (QSet<int>{4, 7}));
    EXPECT_FALSE(incomplete);
    EXPECT_EQ(dlg.NorForList().RecordCount(), norForCount(u"RegionID IN (4, 7)"_s));
    EXPECT_GT(dlg.NorForList().RecordCount(), 140) << "Svenska lists the Swedish feeds";
    dlg.btnMode[1]->click();
    EXPECT_EQ(dlg.Mode(), 2);
    EXPECT_EQ(dlg.grpNorFor->title(), u"NorFor kompletta &fodermedel"_s);
    EXPECT_TRUE(regions(dlg.NorForList(), &incomplete).subtract({3, 4, 6, 7}).isEmpty());
    EXPECT_FALSE(incomplete);
    dlg.btnMode[2]->click();
    EXPECT_EQ(dlg.NorForList().RecordCount(), norForCount(u"1"_s));
    // group 5 in mode 2: only group 5; the number field takes 4 digits and finds by code
    dlg.SetMode(2);
    dlg.cboFeedGroup->setCurrentIndex(dlg.cboFeedGroup->findData(5));
    dlg.cboFeedGroupClick(true);
    EXPECT_EQ(dlg.edtFindNumber->maxLength(), 4);
    for (dlg.NorForList().First(); !dlg.NorForList().Eof(); dlg.NorForList().Next())
        EXPECT_EQ(dlg.NorForList().FieldByName(u"FeedGroupID"_s).AsInteger(), 5);
    dlg.edtFindNumber->setText(u"3"_s);
    dlg.edtFindNumberChange();
    EXPECT_EQ(dlg.SelectedFeedStuffId(), u"005-0003"_s);
    EXPECT_TRUE(dlg.edtFindName->text().isEmpty());
}

TEST_F(FeedDialogs, SearchByIdentityAndName)
{
    TAddHerdFeedStuffDlg dlg(nullptr, *data);
    dlg.edtFindNumber->setText(u"1-12"_s);
    dlg.edtFindNumberChange();
    EXPECT_EQ(dlg.SelectedFeedStuffId(), u"001-0012"_s);
    dlg.edtFindNumber->setText(u"1-13"_s);   // none: the next one after it
    dlg.edtFindNumberChange();
    EXPECT_EQ(dlg.SelectedFeedStuffId(), u"001-0020"_s);
    dlg.edtFindName->setText(u"Majsensilage, m"_s);
    dlg.edtFindNameChange();
    EXPECT_EQ(dlg.SelectedFeedStuffName(), u"Majsensilage, medel"_s);
    EXPECT_TRUE(dlg.edtFindNumber->text().isEmpty());
    // a changed mode repeats the search
    dlg.edtFindNumber->setText(u"1-12"_s);
    dlg.SetMode(3);
    EXPECT_EQ(dlg.SelectedFeedStuffId(), u"001-0012"_s);
}

TEST_F(FeedDialogs, IncludeThenExcludeLeavesBothListsEmpty)
{
    add({u"010-0001"_s});
    TSelectHerdFeedStuffDlg dlg(nullptr, *data);
    EXPECT_EQ(dlg.windowTitle(), u"Besättningens fodermedel "_s);
    dlg.FormActivate();
    ASSERT_TRUE(dlg.NorForList().Locate(u"FormattedFeedStuffID"_s, u"001-0002"_s));
    const int before = dlg.HerdList().RecordCount();
    dlg.sbnIncludeClick();
    dlg.sbnIncludeClick();   // at most once per dialog
    EXPECT_EQ(dlg.IncludeList, QStringList{u"001-0002"_s});
    EXPECT_EQ(dlg.HerdList().RecordCount(), before + 1);
    ASSERT_TRUE(dlg.HerdList().Locate(u"FullFormattedFeedStuffID"_s, u"001-0002"_s));
    herd->messages.answer(platform::ui::mrYes);   // "Radera fodermedel?"
    dlg.sbnExcludeClick();
    EXPECT_TRUE(dlg.IncludeList.isEmpty());
    EXPECT_TRUE(dlg.ExcludeList.isEmpty());
    EXPECT_EQ(dlg.HerdList().RecordCount(), before);
    // a NorFor feedstuff the herd has under a batch is included again as a new batch
    ASSERT_TRUE(dlg.NorForList().Locate(u"FormattedFeedStuffID"_s, u"010-0001"_s));
    dlg.sbnIncludeClick();
    EXPECT_EQ(dlg.IncludeList, QStringList{u"010-0001"_s});
}

TEST_F(FeedDialogs, ExcludeAllOnlyWhenEveryShownFeedStuffIsRemovable)
{
    add({u"010-0001"_s, u"001-0001"_s});
    herd->herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN) VALUES (202701, 2, 'Vinter')"_s);
    herd->herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 2, 1, '010-0001-001')"_s);
    data->UpdateInUse(data->cdsHerdFeedStuffs);
    TSelectHerdFeedStuffDlg dlg(nullptr, *data);
    EXPECT_FALSE(dlg.sbnExcludeAll->isEnabled());   // disabled until the first activation
    dlg.FormActivate();
    EXPECT_TRUE(dlg.rdgSelected->isChecked());
    EXPECT_FALSE(dlg.sbnExcludeAll->isEnabled());   // barley is in an alternative
    // excluding it is refused with the usage message, and the row stays
    ASSERT_TRUE(dlg.HerdList().Locate(u"FullFormattedFeedStuffID"_s, u"010-0001-001"_s));
    dlg.sbnExcludeClick();
    EXPECT_EQ(messages(), QStringList{u"Fodermedlet ingår i foderstatalternativ 2 och kan inte raderas!"_s});
    EXPECT_TRUE(dlg.ExcludeList.isEmpty());
    EXPECT_TRUE(dlg.HerdList().Locate(u"FullFormattedFeedStuffID"_s, u"010-0001-001"_s));
    // with only removable feedstuffs shown, ">>" takes them all without a question
    dlg.SetListFilter(u"FeedGroupID=1"_s, u"Grupp 1"_s);
    EXPECT_TRUE(dlg.sbnExcludeAll->isEnabled());
    herd->messages.clear();
    dlg.sbnExcludeAllClick();
    EXPECT_EQ(dlg.ExcludeList, QStringList{u"001-0001-001"_s});
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(dlg.sbnExclude->isEnabled());
}

TEST_F(FeedDialogs, DragsGoFromOneListToTheOther)
{
    TSelectHerdFeedStuffDlg dlg(nullptr, *data);
    dlg.FormActivate();
    EXPECT_TRUE(dlg.DragAccepted(*dlg.dbgHerd, dlg.dbgNorFor));
    EXPECT_FALSE(dlg.DragAccepted(*dlg.dbgHerd, dlg.dbgHerd));
    EXPECT_FALSE(dlg.DragAccepted(*dlg.dbgNorFor, nullptr));
    ASSERT_TRUE(dlg.NorForList().Locate(u"FormattedFeedStuffID"_s, u"005-0001"_s));
    dlg.DragDropped(*dlg.dbgHerd, dlg.dbgNorFor);
    EXPECT_EQ(dlg.IncludeList, QStringList{u"005-0001"_s});
    // the included feedstuff shows in the selection view although it has no batch
    EXPECT_TRUE(dlg.HerdList().Locate(u"FullFormattedFeedStuffID"_s, u"005-0001"_s));
}

TEST_F(FeedDialogs, TheHerdTablesFilterAppliesToTheSelectionView)
{
    add({u"010-0001"_s, u"001-0001"_s});
    TSelectHerdFeedStuffDlg dlg(nullptr, *data);
    dlg.SelectionFilter = u"(PS<=6 OR PS=Null) AND InUse<>16384 AND InUse<>32768"_s;   // no roughage
    dlg.SelectionCaption = u"Alla"_s;
    dlg.SelectionRecordFilter = [](platform::ds::DataSet &, bool &accept) { accept = true; };
    dlg.FormActivate();
    EXPECT_EQ(dlg.grpHerd->title(), u"Alla"_s);
    ASSERT_EQ(dlg.HerdList().RecordCount(), 1);
    EXPECT_EQ(dlg.HerdList().FieldByName(u"FullFormattedFeedStuffID"_s).AsString(), u"010-0001-001"_s);
    dlg.rdgFilterClick(0);
    EXPECT_EQ(dlg.HerdList().RecordCount(), 2);
    EXPECT_EQ(dlg.grpHerd->title(), u"Besättningens aktuella fodermedel"_s);
}

} // namespace

// Two feedstuffs picked into the herd's list, then a search typed and Escape
// meant to clear it: the search box gets back what it held when it was
// entered, the dialog stays with both picks, and OK takes them; a second
// Escape, with nothing typed any more, would leave.
TEST_F(FeedDialogs, EscapeMeantForTheSearchKeepsThePickedFeedStuffs)
{
    TSelectHerdFeedStuffDlg dlg(nullptr, *data);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.FormActivate();
    for (const QString &typed : {u"1-12"_s, u"1-20"_s}) {
        QTest::mouseClick(dlg.edtFindNumber, Qt::LeftButton);
        dlg.edtFindNumber->selectAll();
        QTest::keyClicks(dlg.edtFindNumber, typed);
        ASSERT_TRUE(dlg.sbnInclude->isEnabled()) << typed.toStdString();
        QTest::mouseClick(dlg.sbnInclude, Qt::LeftButton);
    }
    ASSERT_EQ(dlg.IncludeList, (QStringList{u"001-0012"_s, u"001-0020"_s}));
    QTest::mouseClick(dlg.edtFindName, Qt::LeftButton);
    const QString entered = dlg.edtFindName->text();
    QTest::keyClicks(dlg.edtFindName, u"Majs"_s);
    QTest::keyClick(dlg.edtFindName, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.edtFindName->text(), entered);
    EXPECT_EQ(dlg.IncludeList, (QStringList{u"001-0012"_s, u"001-0020"_s}));
    QTest::mouseClick(dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.IncludeList, (QStringList{u"001-0012"_s, u"001-0020"_s}));
}
