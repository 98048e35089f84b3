// The herd feedstuff table on the data module wired to our component: the
// column sets, the filters, edit permissions, storing cells, batch entry, the
// delete and insert hooks, include/exclude and the feedstuff check.
#include "FeedStuffEnv.h"
#include "tests/app/QStringPrint.h"

#include "app/StrlistShdlg.h"
#include "registers/AddFeedStuffDlg.h"
#include "registers/HerdFeedStuffCheck.h"
#include "registers/HerdFeedStuffForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

class HerdTable : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        barley = add({u"010-0001"_s});
        silage = add({u"001-0001"_s});
    }
    THerdFeedStuffForm &open()
    {
        if (!form)
            form = new THerdFeedStuffForm(frame(), *data);
        return *form;
    }
    QStringList columnFields() const
    {
        QStringList names;
        for (const QString &line : form->Grid()->Selected())
            names << line.section(u'\t', 0, 0);
        return names;
    }
    qint64 barley = 0, silage = 0;
    THerdFeedStuffForm *form = nullptr;
};

TEST_F(HerdTable, OpensWithFixedColumnsParameterColumnsAndTheFilter)
{
    ASSERT_GT(barley, 0);
    THerdFeedStuffForm &f = open();
    ASSERT_TRUE(f.Opened()) << messages().join(u'|').toStdString();
    const QStringList fields = columnFields();
    ASSERT_GE(fields.size(), 10);
    EXPECT_EQ(fields.mid(0, 7), (QStringList{u"FeedGroupID"_s, u"FeedCode"_s, u"SequenceNumber"_s, u"Name"_s,
                                             u"FeedTypeID"_s, u"RegionID"_s, u"ProcessingName"_s}));
    EXPECT_TRUE(fields.contains(u"DM"_s));
    EXPECT_EQ(f.FilterText, u"InUse<>16384 AND InUse<>32768"_s);
    EXPECT_EQ(f.lblRecordCount->text(), u"2 foder i urval"_s);
    EXPECT_EQ(f.windowTitle(), u"Besättningens fodermedelstabell"_s);
    EXPECT_EQ(f.Tag(), 1);
    // the parameter column's title is ShortName~Unit under its type's name
    const QString dm = f.ColumnList().filter(QRegularExpression(u"^DM\t"_s)).value(0);
    EXPECT_TRUE(dm.section(u'\t', 2, 2).contains(u'~')) << dm.toStdString();
    EXPECT_FALSE(dm.section(u'\t', 4, 4).isEmpty());
}

TEST_F(HerdTable, VisaUrvalBothWaysStoresTheViewThatWasShown)
{
    THerdFeedStuffForm &f = open();
    frame().Button(shell::TBtn::HideBtn)->setChecked(true);
    f.FormActivate(nullptr);   // the first activation stores nothing
    const auto stored = [&](int report) {
        return herd->herdScalar(u"SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 1 AND IDREPORT = ?"_s, {report})
            .toInt();
    };
    EXPECT_EQ(stored(53) + stored(54), 0);
    EXPECT_TRUE(f.ShowSelection());
    // the selection view of a new herd shows the fixed columns only; the user
    // puts DM into it (as after the parameter picker)
    ASSERT_TRUE(herd->g().SaveReportParams(0, {u"DM"_s, u"NDF"_s}));
    f.ApplySelection();
    EXPECT_EQ(columnFields().mid(6), (QStringList{u"DM"_s, u"NDF"_s}));
    QStringList lines = f.Grid()->Selected();
    lines.swapItemsAt(6, 7);   // the user moves NDF before DM
    f.Grid()->SetSelected(lines);
    f.SetShowSelection(false);   // stores the selection view, shows the full one
    EXPECT_EQ(herd->g().ReportParams(0).value(), (QStringList{u"NDF"_s, u"DM"_s}));
    EXPECT_GT(columnFields().size(), 20);
    EXPECT_EQ(stored(54), 0);
    f.SetShowSelection(true);    // stores the full view, shows the selection again
    EXPECT_GT(stored(54), 20);
    EXPECT_EQ(columnFields().mid(6), (QStringList{u"NDF"_s, u"DM"_s}));
    // a parameter never placed in the full view joins it right after its type's last column
    QStringList full = herd->g().ReportParams(1).value();
    const QString moved = full.takeAt(full.indexOf(u"NDF"_s));
    ASSERT_TRUE(herd->g().SaveReportParams(1, full));
    f.SetShowSelection(false);
    EXPECT_TRUE(columnFields().contains(moved));
}

TEST_F(HerdTable, ACorrectableClosingKeepsNameAndAnalysesButNotPricesAndDM)
{
    inRecentHistory(u"010-0001-001"_s);
    data->UpdateInUse(data->cdsHerdFeedStuffs);
    THerdFeedStuffForm &f = open();
    f.chkHistorical->setChecked(true);   // used only in history: hidden unless shown
    f.FilterClick(nullptr);
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    struct Case {
        const char *field;
        bool editable;
    };
    for (const Case &c : {Case{"Price_Kg", true}, Case{"PriceActual_Kg", true}, Case{"DM", true},
                          Case{"Name", false}, Case{"NDF", false}}) {
        herd->messages.clear();
        f.Grid()->SetSelectedField(QString::fromLatin1(c.field));
        ASSERT_EQ(f.Grid()->SelectedField()->FieldName(), QString::fromLatin1(c.field));
        bool refused = false;
        try {
            data->cdsHerdFeedStuffs.Edit();
        } catch (const platform::EAbort &) {
            refused = true;
        }
        EXPECT_EQ(refused, !c.editable) << c.field;
        EXPECT_EQ(messages(), c.editable ? QStringList()
                                         : QStringList{u"Detta fodermedel ingår i ett eller flera periodavslut och kan inte ändras!"_s})
            << c.field;
        if (data->cdsHerdFeedStuffs.State() != platform::ds::DataSetState::Browse)
            data->cdsHerdFeedStuffs.Cancel();
    }
}

TEST_F(HerdTable, DeleteMessagesFollowTheUsage)
{
    THerdFeedStuffForm &f = open();
    f.chkHistorical->setChecked(true);
    struct Case {
        int usage;
        QString message;
        int answer;
        bool deleted;
    };
    const Case cases[] = {
        {0x12 | 0x10000, u"Fodermedlet ingår i foderblandning, i foderstatsalternativ 2,5 och kan inte raderas!"_s, 0, false},
        {0x4, u"Fodermedlet ingår i foderstatalternativ 3 och kan inte raderas!"_s, 0, false},
        {0x10000, u"Fodermedlet ingår i foderblandning och kan inte raderas!"_s, 0, false},
        {0x4000, u"Detta fodermedel ingår i ett eller flera periodavslut och kan inte ändras!"_s, 0, false},
        {0, u"Radera fodermedel?"_s, platform::ui::mrNo, false},
        {0x8000, u"Radera fodermedel?"_s, platform::ui::mrYes, true},
    };
    for (const Case &c : cases) {
        data->HerdServices.FeedStuffUsage = [&](const QString &, bool) { return c.usage; };
        data->UpdateInUse(data->cdsHerdFeedStuffs);
        f.FilterClick(nullptr);
        ASSERT_TRUE(gotoFeed(u"001-0001-001"_s));
        const int before = data->cdsHerdFeedStuffs.RecordCount() + (c.usage == 0x8000 ? 0 : 0);
        herd->messages.clear();
        if (c.answer)
            herd->messages.answer(c.answer);
        EXPECT_THROW(data->cdsHerdFeedStuffs.Delete(), platform::EAbort) << c.usage;
        EXPECT_EQ(messages(), QStringList{c.message}) << c.usage;
        data->cdsHerdFeedStuffs.SetFiltered(false);
        const bool gone = !data->cdsHerdFeedStuffs.Locate(u"FormattedFeedStuffID"_s, u"001-0001-001"_s);
        EXPECT_EQ(gone, c.deleted) << c.usage << " of " << before;
        f.ApplyFilter();
    }
}

TEST_F(HerdTable, BatchEntrySendsThreeValuesInOneRecalculation)
{
    const qint64 oats = add({u"010-0002"_s});
    THerdFeedStuffForm &f = open();
    f.chkBatchEntry->setChecked(true);
    const auto offlineNdf = [&] {
        QSqlQuery q(data->NorForConnection());
        q.prepare(u"SELECT Value FROM HerdParameterValue WHERE FeedStuffID = ? AND FSTParameterID = 'NDF'"_s);
        q.addBindValue(oats);
        return q.exec() && q.next() ? q.value(0).toDouble() : -1.0;
    };
    const double before = offlineNdf();
    ASSERT_GT(before, 0);
    for (const QString &feed : {u"010-0001-001"_s, u"001-0001-001"_s, u"010-0002-001"_s}) {
        ASSERT_TRUE(gotoFeed(feed));
        f.Grid()->SetSelectedField(u"NDF"_s);
        data->cdsHerdFeedStuffs.Edit();
        platform::ds::Field &ndf = data->cdsHerdFeedStuffs.FieldByName(u"NDF"_s);
        ndf.SetAsFloat(ndf.AsFloat() + 10);
        f.dbgHerdFeedStuffFieldChanged(&ndf);
    }
    EXPECT_TRUE(f.BatchPending);
    EXPECT_TRUE(data->LastSentFeedStuffs.isEmpty());
    EXPECT_DOUBLE_EQ(offlineNdf(), before);
    // closing the window ends the batch instead of dropping it
    EXPECT_TRUE(f.FormCloseQuery());
    EXPECT_FALSE(f.BatchPending);
    EXPECT_EQ(data->LastSentFeedStuffs.size(), 3) << data->LastSentFeedStuffs.join(u',').toStdString();
    EXPECT_DOUBLE_EQ(offlineNdf(), before + 10);
    EXPECT_EQ(storedOrigin(oats, u"NDF"_s), u"ENT"_s);
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"010-0002-001"_s);
}

TEST_F(HerdTable, AStoredCellGoesToNorForAtOnceAndTheSameValueStoresNothing)
{
    THerdFeedStuffForm &f = open();
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    f.Grid()->SetSelectedField(u"Price_Kg"_s);
    data->cdsHerdFeedStuffs.Edit();
    platform::ds::Field &price = data->cdsHerdFeedStuffs.FieldByName(u"Price_Kg"_s);
    price.SetAsFloat(185);
    f.dbgHerdFeedStuffFieldChanged(&price);
    EXPECT_DOUBLE_EQ(storedValue(barley, u"Price_Kg"_s).toDouble(), 185);
    EXPECT_EQ(storedOrigin(barley, u"Price_Kg"_s), u"ENT"_s);
    EXPECT_EQ(data->cdsHerdFeedStuffs.State(), platform::ds::DataSetState::Browse);
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"010-0001-001"_s);
    // the per-kg-DM price follows, calculated by NorFor
    EXPECT_EQ(storedOrigin(barley, u"Price_KgDM"_s), u"CAL"_s);
    // the same value again: cancelled, nothing sent
    data->cdsHerdFeedStuffs.Edit();
    price.SetAsFloat(185);
    f.dbgHerdFeedStuffFieldChanged(&price);
    EXPECT_EQ(data->cdsHerdFeedStuffs.State(), platform::ds::DataSetState::Browse);
}

TEST_F(HerdTable, AFailedRecalculationReachesTheFrameWhichRollsBack)
{
    THerdFeedStuffForm &f = open();
    frame().AddChild(&f);
    f.chkBatchEntry->setChecked(true);
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    f.Grid()->SetSelectedField(u"NDF"_s);
    data->cdsHerdFeedStuffs.Edit();
    data->cdsHerdFeedStuffs.FieldByName(u"NDF"_s).SetAsFloat(300);
    f.dbgHerdFeedStuffFieldChanged(&data->cdsHerdFeedStuffs.FieldByName(u"NDF"_s));
    // the feedstuff vanished from NorFor behind the module's back
    QSqlQuery q(data->NorForConnection());
    ASSERT_TRUE(q.exec(u"DELETE FROM HerdFeedStuff WHERE FormattedFeedStuffID = '010-0001-001'"_s));
    herd->messages.clear();
    ASSERT_EQ(frame().ActiveChild(), &f);
    frame().EditCalcItemClick();
    EXPECT_FALSE(herd->herdDb().inTransaction());
    EXPECT_EQ(herd->messages.count(), 1) << messages().join(u'|').toStdString();
    EXPECT_FALSE(f.RecalculateFeedStuffsResult());
    // switched off by hand: the error is shown and the values stay pending
    herd->messages.clear();
    f.chkBatchEntry->click();
    EXPECT_TRUE(f.chkBatchEntry->isChecked());
    EXPECT_TRUE(f.BatchPending);
    EXPECT_EQ(herd->messages.count(), 1);
}

TEST_F(HerdTable, FeedStuffCheckListsWhatIsMissing)
{
    THerdFeedStuffForm &f = open();
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    platform::ds::ClientDataSet &l = data->cdsHerdFeedStuffs;
    data->DisableEvents();
    l.Edit();
    l.FieldByName(u"RegionID"_s).SetAsInteger(data->IncompleteRegions.value(0).toInt());
    l.FieldByName(u"NDF"_s).SetAsFloat(250);
    l.FieldByName(u"kdNDF"_s).Clear();
    l.FieldByName(u"Sugar"_s).Clear();
    l.Post();
    ASSERT_TRUE(gotoFeed(u"001-0001-001"_s));
    l.Edit();
    l.FieldByName(u"NDF"_s).Clear();
    l.FieldByName(u"kdNDF"_s).Clear();
    l.FieldByName(u"DM"_s).Clear();
    l.Post();
    data->EnableEvents();
    const QStringList lines = FeedStuffCheckLines(*data);
    const QString kdNdf = MissingValueText(*data, u"kdNDF"_s, u"10-1-1"_s);
    EXPECT_TRUE(kdNdf.endsWith(u" saknas för fodermedel: 10-1-1"_s));
    for (const QString &line :
         {u"Fodermedel 10-1-1 har regionmarkeringen ''ej komplett'' och bör ej användas i optimeringar"_s,
          u"Optimeringspris saknas för fodermedel: 10-1-1"_s, u"Gårdspris saknas för fodermedel: 10-1-1"_s, kdNdf,
          u"Torrsubstanshalt saknas för fodermedel: 1-1-1"_s})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.contains(MissingValueText(*data, u"kdNDF"_s, u"1-1-1"_s)));
    EXPECT_TRUE(lines.contains(MissingValueText(*data, u"Sugar"_s, u"10-1-1"_s)));
    // the frame's leave check shows them in the list window, and never refuses
    steps.push_back([&](QDialog &d) {
        EXPECT_EQ(static_cast<TDlgShowStrlist &>(d).Lines(), lines);
        d.reject();
        return 0;
    });
    EXPECT_TRUE(f.CheckFeedStuffs());
    EXPECT_EQ(dialogs, QStringList{u"Kontroll av fodermedel"_s});
}

TEST_F(HerdTable, FiltersOfThePanel)
{
    THerdFeedStuffForm &f = open();
    // a typed group number disables the combo, and the combo the number
    f.edtFeedGroup->setText(u"10"_s);
    EXPECT_FALSE(f.cboFeedGroup->isEnabled());
    EXPECT_EQ(f.lblRecordCount->text(), u"1 foder i urval"_s);
    f.edtFeedGroup->clear();
    EXPECT_TRUE(f.cboFeedGroup->isEnabled());
    f.cboFeedGroup->setCurrentIndex(f.cboFeedGroup->findData(1));
    EXPECT_FALSE(f.edtFeedGroup->isEnabled());
    EXPECT_EQ(f.lblRecordCount->text(), u"1 foder i urval"_s);
    f.cboFeedGroup->setCurrentIndex(0);
    // alternatives: one used in alternative 13 only, one only in locked history
    herd->herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN) VALUES (202701, 13, 'Sommar')"_s);
    herd->herdExec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 13, 1, '010-0001-001')"_s);
    herd->herdExec(u"INSERT INTO rv_bestabhnf (IDPNR, IDFODNR) VALUES (201001, '001-0001-001')"_s);
    data->UpdateInUse(data->cdsHerdFeedStuffs);
    f.RefreshFilterList();
    EXPECT_EQ(f.lblRecordCount->text(), u"1 foder i urval"_s);   // the history-only one is hidden
    ASSERT_EQ(f.cboFeedStuff->count(), 4);
    EXPECT_EQ(f.cboFeedStuff->itemText(3), u"Foderstatsalt. 13 - Sommar"_s);
    f.cboFeedStuff->setCurrentIndex(uiInAlternatives);
    EXPECT_EQ(f.lblRecordCount->text(), u"1 foder i urval"_s);
    f.cboFeedStuff->setCurrentIndex(3);
    EXPECT_EQ(f.lblRecordCount->text(), u"1 foder i urval"_s);
    f.cboFeedStuff->setCurrentIndex(uiRemovable);   // shows the history-only one
    EXPECT_TRUE(f.chkHistorical->isChecked());
    EXPECT_EQ(f.lblRecordCount->text(), u"1 foder i urval"_s);
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"001-0001-001"_s);
    f.cboFeedStuff->setCurrentIndex(0);
    EXPECT_FALSE(f.chkHistorical->isChecked());
}

} // namespace
