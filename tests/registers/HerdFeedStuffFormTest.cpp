// The herd feedstuff table on the data module wired to our component: the
// column sets, the filters, edit permissions, storing cells, batch entry, the
// delete and insert hooks, include/exclude and the feedstuff check; the
// current cell beside the frozen columns.
#include "FeedStuffEnv.h"
#include "../platform/dataset/CurrentCellShown.h"
#include "tests/app/QStringPrint.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/GridCells.h"

#include "app/StrlistShdlg.h"
#include "registers/AddFeedStuffDlg.h"
#include "registers/AddFeedMixtureDlg.h"
#include "registers/EditPsDlg.h"
#include "registers/FeedMixtureForm.h"
#include "registers/HerdFeedStuffCheck.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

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
    void TearDown() override
    {
        // a window the frame never took is the test's own
        if (form && !form->SubWindow())
            delete form.data();
        FeedStuffEnv::TearDown();
    }
    THerdFeedStuffForm &open()
    {
        if (!form)
            form = new THerdFeedStuffForm(frame(), *data);
        return *form;
    }
    // The table as a child of the shown, active main window.
    bool showInFrame(THerdFeedStuffForm &f)
    {
        frame().AddChild(&f);
        frame().resize(1340, 720);
        frame().show();
        frame().activateWindow();
        return QTest::qWaitForWindowActive(&frame());
    }
    // A mixture made in the mixture window: its name and its recipe (stored id, kg dry matter).
    void addMixture(const QString &name, const QList<QPair<QString, double>> &recipe)
    {
        std::unique_ptr<TFeedMixtureForm> mixtures(new TFeedMixtureForm(frame(), *data));
        steps.push_back([name](QDialog &d) {
            auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
            dlg.edtFeedNameNew->setText(name);
            dlg.btnOkClick();
            return dlg.result();
        });
        steps.push_back([recipe](QDialog &d) { return ComposeRecipe(d, recipe); });
        EXPECT_THROW(data->cdsFeedMixtures.Append(), platform::EAbort);
    }
    // A mixture made in the mixture window, then the table shown in the frame with every
    // column; the mixture's key, or 0 when it was not made or the table not shown.
    qint64 mixtureInFullTable(const QString &name, const QList<QPair<QString, double>> &recipe)
    {
        addMixture(name, recipe);
        if (!data->cdsHerdFeedStuffs.Locate(u"IsMixture"_s, true))
            return 0;
        const qint64 mixture = data->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).AsLargeInt();
        if (!showInFrame(open()))
            return 0;
        form->SetShowSelection(false);
        return mixture;
    }
    // A click on a cell of the shown table, as the adviser makes it: a row of the list, a field's column.
    void clickCell(int row, const QString &field)
    {
        platform::ds::DataGrid &g = *form->Grid();
        const int column = g.Model()->ColumnOfField(field);
        static_cast<QAbstractItemView &>(g).scrollTo(g.Model()->index(row, column));
        const QRect cell = g.CellRect(column + (g.ShowIndicator() ? 1 : 0), row + g.TitleRowCount());
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.viewport()->mapFrom(&g, cell.center()));
    }
    // Keys where the focus is, one at a time, as from a keyboard.
    static void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    // A click on a column's title as the pointer finds it (the frozen columns' title row lies
    // over the grid's), which sorts by the column.
    void clickTitle(const QString &field)
    {
        platform::ds::DataGrid &g = *form->Grid();
        const QPoint at = g.CellRect(g.Model()->ColumnOfField(field) + (g.ShowIndicator() ? 1 : 0), 0).center();
        QWidget *title = g.childAt(at);
        ASSERT_TRUE(title);
        QTest::mouseClick(title, Qt::LeftButton, {}, title->mapFrom(&g, at));
        QApplication::processEvents();
    }
    // The table shown in the frame with every column (the parameters scroll sideways); its grid,
    // or nullptr when the frame could not show it.
    platform::ds::DataGrid *showFullTable()
    {
        THerdFeedStuffForm &f = open();
        if (!showInFrame(f))
            return nullptr;
        f.SetShowSelection(false);
        QApplication::processEvents();
        return f.Grid();
    }
    QStringList columnFields() const
    {
        QStringList names;
        for (const QString &line : form->Grid()->Selected())
            names << line.section(u'\t', 0, 0);
        return names;
    }
    qint64 barley = 0, silage = 0;
    QPointer<THerdFeedStuffForm> form;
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

// Barley in a correctable closing, its frozen name typed over: Enter tells the refusal once, and
// every arrow or page key after it, pressed twice, tells nothing more, moves nothing and keeps
// the name typed in its editor; Escape drops it.
TEST_F(HerdTable, ARefusedFrozenNameHoldsTheArrowAndPageKeys)
{
    inRecentHistory(u"010-0001-001"_s);
    data->UpdateInUse(data->cdsHerdFeedStuffs);
    platform::ds::DataGrid *g = showFullTable();
    ASSERT_TRUE(g);
    form->chkHistorical->setChecked(true);
    form->FilterClick(nullptr);
    ASSERT_GE(data->cdsHerdFeedStuffs.RecordCount(), 2);
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    const int row = data->cdsHerdFeedStuffs.RecNo() - 1;
    const QModelIndex name = g->Model()->index(row, g->Model()->ColumnOfField(u"Name"_s));
    ASSERT_TRUE(g->IsFrozenColumn(name.column()));
    testsupport::FocusTakingMessages boxes;
    QWidget *editor = celltyping::TypeIntoCell(g, row, u"Name"_s, u"Korn A"_s);
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    const QStringList refusal{u"Detta fodermedel ingår i ett eller flera periodavslut och kan inte ändras!"_s};
    ASSERT_EQ(messages(), refusal);
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown})
        for (int press = 1; press <= 2; ++press) {
            SCOPED_TRACE(testing::Message() << "key " << key << ", press " << press);
            QTest::keyClick(QApplication::focusWidget(), key);
            QApplication::processEvents();
            EXPECT_EQ(messages(), refusal);
            EXPECT_EQ(g->currentIndex(), name);
            EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"010-0001-001"_s);
            ASSERT_EQ(g->CellEditor(name), editor);
            EXPECT_EQ(celltyping::EditorText(editor), u"Korn A"_s);
        }
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(g->HoldsEditInProgress());
    EXPECT_EQ(messages(), refusal);
    EXPECT_NE(data->cdsHerdFeedStuffs.FieldByName(u"Name"_s).AsString(), u"Korn A"_s);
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

TEST_F(HerdTable, ANewProcessingAsksForTheParticleSize)
{
    THerdFeedStuffForm &f = open();
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    ASSERT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"ProcessingName"_s).AsString(), u"Krossad"_s);
    // the method's particle size and limits; Cancel keeps the processing
    steps.push_back([&](QDialog &d) {
        auto &dlg = static_cast<TEditPsDlg &>(d);
        EXPECT_DOUBLE_EQ(dlg.ParticleSize(), 3);
        EXPECT_EQ(dlg.MinParticleSize, 2);
        EXPECT_EQ(dlg.MaxParticleSize, 5);
        d.reject();
        return int(QDialog::Rejected);
    });
    f.dcbProcessingCloseUp(u"Valsad"_s);
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"ProcessingName"_s).AsString(), u"Krossad"_s);
    // OK stores the method and the size, also for a feedstuff that had no size yet
    QSqlQuery q(data->NorForConnection());
    ASSERT_TRUE(q.exec(u"DELETE FROM HerdParameterValue WHERE FeedStuffID = "_s + QString::number(barley) +
                       u" AND FSTParameterID = 'PS'"_s));
    steps.push_back([&](QDialog &d) {
        static_cast<TEditPsDlg &>(d).SetParticleSize(4.5);
        d.accept();
        return int(QDialog::Accepted);
    });
    f.dcbProcessingCloseUp(u"Valsad"_s);
    EXPECT_EQ(dialogs, (QStringList{u"Behandling"_s, u"Behandling"_s}));
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"ProcessingName"_s).AsString(), u"Valsad"_s);
    EXPECT_DOUBLE_EQ(storedValue(barley, u"PS"_s).toDouble(), 4.5);
    EXPECT_EQ(storedOrigin(barley, u"PS"_s), u"ENT"_s);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

TEST_F(HerdTable, OriginFontsAndTheHiddenSecretValue)
{
    const qint64 concentrate = add({u"013-0001"_s});
    THerdFeedStuffForm &f = open();
    f.SetShowSelection(false);
    platform::ds::DataGrid &g = *f.Grid();
    const int me = g.Model()->ColumnOfField(u"ME"_s);
    const int dm = g.Model()->ColumnOfField(u"DM"_s);
    ASSERT_GE(me, 0);
    ASSERT_GE(dm, 0);
    const auto rowOf = [&](const QString &formatted) {
        platform::ds::ClientDataSet &l = data->cdsHerdFeedStuffs;
        for (int r = 0; r < l.BufferRowCount(); ++r)
            if (l.BufferValue(r, l.FieldByName(u"FormattedFeedStuffID"_s)).toString() == formatted)
                return r;
        return -1;
    };
    const int secretRow = rowOf(u"013-0001-001"_s);
    ASSERT_GE(secretRow, 0);
    ASSERT_TRUE(data->cdsHerdFeedStuffs.Lookup(u"FeedStuffID"_s, concentrate, u"SecretAnalysis"_s).toBool());
    for (bool highlight : {false, true}) {
        platform::ds::CellAttributes a;
        a.Font = g.font();
        g.calcCellAttributes(secretRow, me, highlight, a);
        const QColor expected = a.Background.isValid() ? a.Background
                                : highlight              ? g.palette().color(QPalette::Highlight)
                                                         : g.palette().color(QPalette::Base);
        EXPECT_EQ(a.Text, expected) << "the secret value is drawn in its background, highlight " << highlight;
        EXPECT_EQ(g.IsAlternateRow(secretRow), a.Background.isValid());
    }
    // an entered value is blue, a calculated one italic
    ASSERT_TRUE(data->SetHerdParameterValue(880, barley, u"DM"_s, u"010-0001-001"_s));
    const int barleyRow = rowOf(u"010-0001-001"_s);
    platform::ds::CellAttributes entered;
    entered.Font = g.font();
    g.calcCellAttributes(barleyRow, dm, false, entered);
    EXPECT_EQ(entered.Text, QColor(Qt::blue));
    platform::ds::CellAttributes calculated;
    calculated.Font = g.font();
    g.calcCellAttributes(barleyRow, g.Model()->ColumnOfField(u"DM_pct"_s), false, calculated);
    EXPECT_TRUE(calculated.Font.italic());
    EXPECT_EQ(calculated.Font.pointSize(), 9);
    // the secret cell cannot be edited; a mixture row neither
    ASSERT_TRUE(gotoFeed(u"013-0001-001"_s));
    g.SetSelectedField(u"ME"_s);
    f.dbgHerdFeedStuffCellChanged();
    EXPECT_TRUE(g.ReadOnly());
    g.SetSelectedField(u"DM"_s);
    f.dbgHerdFeedStuffCellChanged();
    EXPECT_FALSE(g.ReadOnly());
}

TEST_F(HerdTable, HintsNameTheGroupTheUsageAndTheOrigin)
{
    THerdFeedStuffForm &f = open();
    f.show();
    f.resize(1000, 600);   // wider than the test screen: every column of the hints in view
    platform::ds::DataGrid &g = *f.Grid();
    const auto hintOf = [&](const QString &field, int row) {
        const int column = g.Model()->ColumnOfField(field) + (g.ShowIndicator() ? 1 : 0);
        const QRect cell = g.CellRect(column, row + g.TitleRowCount());
        return f.HintAt(cell.center().x(), cell.center().y());
    };
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    const int row = data->cdsHerdFeedStuffs.RecNo() - 1;
    EXPECT_EQ(hintOf(u"Name"_s, row), TGlobals::FeedStuffUsageText(0));
    EXPECT_EQ(hintOf(u"FeedCode"_s, row), data->cdsHerdFeedStuffs.FieldByName(u"Name"_s).AsString());
    EXPECT_EQ(hintOf(u"FeedGroupID"_s, row),
              data->cdsFeedGroup.Lookup(u"FeedGroupID"_s, 10, u"Name"_s).toString());
    EXPECT_EQ(hintOf(u"Price_Kg"_s, row), u"*** Saknas ***"_s);
    EXPECT_FALSE(hintOf(u"DM"_s, row).isEmpty());
}

TEST_F(HerdTable, IncludeAndExcludeThroughTheSelectDialog)
{
    THerdFeedStuffForm &f = open();
    f.cboFeedStuff->setCurrentIndex(uiRemovable);
    steps.push_back([&](QDialog &d) {
        auto &dlg = static_cast<TSelectHerdFeedStuffDlg &>(d);
        EXPECT_EQ(dlg.SelectionCaption, u"Alla som kan tas bort"_s);
        EXPECT_EQ(dlg.SelectionFilter, f.FilterText);
        dlg.FormActivate();
        EXPECT_TRUE(dlg.NorForList().Locate(u"FormattedFeedStuffID"_s, u"005-0001"_s));
        dlg.sbnIncludeClick();
        EXPECT_TRUE(dlg.HerdList().Locate(u"FullFormattedFeedStuffID"_s, u"001-0001-001"_s));
        herd->messages.answer(platform::ui::mrYes);
        dlg.sbnExcludeClick();
        d.accept();
        return int(QDialog::Accepted);
    });
    f.AddRemoveFeedStuffs();
    EXPECT_EQ(dialogs, QStringList{u"Besättningens fodermedel "_s});
    EXPECT_EQ(f.cboFeedStuff->currentIndex(), 0) << "back to Alla so that the new feedstuff shows";
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"005-0001-001"_s);
    EXPECT_FALSE(gotoFeed(u"001-0001-001"_s));
    EXPECT_EQ(f.lblRecordCount->text(), u"2 foder i urval"_s);
    EXPECT_FALSE(HerdFeedStuffBusy);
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

TEST_F(HerdTable, KeysTypedOnAMixturesPriceChangeNoPriceAndKeepTheRow)
{
    // farm prices of 200 öre/kg and 60; a concentrate mixture of both, made in the mixture window
    ASSERT_TRUE(data->SetHerdParameterValue(200, barley, u"PriceActual_Kg"_s, u"010-0001-001"_s));
    ASSERT_TRUE(data->SetHerdParameterValue(60, silage, u"PriceActual_Kg"_s, u"001-0001-001"_s));
    addMixture(u"Kraftfoderblandning"_s, {{u"010-0001-001"_s, 3}, {u"001-0001-001"_s, 1}});
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 1) << messages().join(u'|').toStdString();
    THerdFeedStuffForm &f = open();
    ASSERT_TRUE(showInFrame(f));
    f.SetShowSelection(false);
    platform::ds::DataGrid &g = *f.Grid();
    ClientDataSet &l = data->cdsHerdFeedStuffs;
    const auto prices = [&] {
        QStringList all;
        for (int r = 0; r < l.BufferRowCount(); ++r)
            all << l.BufferText(r, l.FieldByName(u"FormattedFeedStuffID"_s), false) + u'='
                       + l.BufferText(r, l.FieldByName(u"Price_Kg"_s), false) + u'/'
                       + l.BufferText(r, l.FieldByName(u"PriceActual_Kg"_s), false);
        return all;
    };
    ASSERT_TRUE(l.Locate(u"IsMixture"_s, true));
    const QString mixture = l.FieldByName(u"FormattedFeedStuffID"_s).AsString();
    const QStringList before = prices();
    ASSERT_EQ(before.size(), 3);
    herd->messages.clear();
    // a click on the mixture's "Gårdspris" (its farm price), then 240 and Enter as the adviser types them
    const int row = l.RecNo() - 1;
    clickCell(row, u"PriceActual_Kg"_s);
    ASSERT_EQ(g.SelectedField()->FieldName(), u"PriceActual_Kg"_s);
    ASSERT_TRUE(g.ReadOnly());
    type(u"240"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(l.FieldByName(u"FormattedFeedStuffID"_s).AsString(), mixture);
    EXPECT_EQ(g.currentIndex().row(), row);
    EXPECT_EQ(prices(), before);
    EXPECT_DOUBLE_EQ(storedValue(barley, u"PriceActual_Kg"_s).toDouble(), 200);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// A click on the "Namn" title (one of the frozen columns) sorts the table, ascending and then
// descending, and barley stays the current feed: the row shown current and the one the
// toolbar's delete would take.
TEST_F(HerdTable, ATitleClickSortsAndKeepsTheCurrentFeed)
{
    add({u"008-0001"_s});   // barley, between the others by name in either order
    add({u"005-0001"_s});
    THerdFeedStuffForm &f = open();
    ASSERT_TRUE(showInFrame(f));
    platform::ds::DataGrid &g = *f.Grid();
    ClientDataSet &l = data->cdsHerdFeedStuffs;
    ASSERT_TRUE(gotoFeed(u"008-0001-001"_s));
    const QString barley = l.FieldByName(u"Name"_s).AsString();
    QApplication::processEvents();
    for (const QString &index : {u"Name__IdxA"_s, u"Name__IdxD"_s}) {
        clickTitle(u"Name"_s);
        EXPECT_EQ(l.IndexName(), index);
        EXPECT_EQ(l.FieldByName(u"Name"_s).AsString(), barley) << index.toStdString();
        EXPECT_EQ(g.currentIndex().row(), l.RecNo() - 1) << index.toStdString();
        EXPECT_EQ(f.CurrentValue(u"FormattedFeedStuffID"_s).toString(), u"008-0001-001"_s) << index.toStdString();
    }
}

// Scrolled sideways to the parameter columns, the frozen columns still mean themselves: a click
// on the "Namn" title sorts by name, a click on a frozen cell makes its feed current in that
// column without scrolling the parameter columns away, and the hint over a frozen cell is that
// cell's.
TEST_F(HerdTable, ScrolledSidewaysTheFrozenColumnsStillMeanThemselves)
{
    add({u"008-0001"_s});
    THerdFeedStuffForm &f = open();
    ASSERT_TRUE(showInFrame(f));
    platform::ds::DataGrid &g = *f.Grid();
    ClientDataSet &l = data->cdsHerdFeedStuffs;
    QApplication::processEvents();
    // where the frozen columns are shown, found before any scrolling
    const int ind = g.ShowIndicator() ? 1 : 0;
    const int name = g.Model()->ColumnOfField(u"Name"_s), code = g.Model()->ColumnOfField(u"FeedCode"_s);
    const int last = l.BufferRowCount() - 1;
    const QPoint title = g.CellRect(name + ind, 0).center();
    const QPoint nameCell = g.CellRect(name + ind, last + g.TitleRowCount()).center();
    const QPoint codeCell = g.CellRect(code + ind, last + g.TitleRowCount()).center();
    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(g.CellRect(name + ind, 0).center(), title);
    ASSERT_NE(g.columnAt(title.x() - g.viewport()->x()), name);   // a parameter column lies under "Namn"
    const auto click = [&g](QPoint at) {
        QWidget *w = g.childAt(at);
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFrom(&g, at));
        QApplication::processEvents();
    };
    click(title);
    EXPECT_EQ(l.IndexName(), u"Name__IdxA"_s);
    click(title);
    EXPECT_EQ(l.IndexName(), u"Name__IdxD"_s);
    // the last row by name descending is the silage ("Gräsensilage"); the parameter columns stay in view
    const int across = g.horizontalScrollBar()->value();
    ASSERT_GT(across, 0);
    click(nameCell);
    EXPECT_EQ(g.horizontalScrollBar()->value(), across);
    EXPECT_EQ(l.RecNo() - 1, last);
    EXPECT_EQ(l.FieldByName(u"FeedStuffID"_s).AsLargeInt(), silage);
    EXPECT_EQ(g.SelectedField()->FieldName(), u"Name"_s);
    EXPECT_EQ(f.HintAt(codeCell.x(), codeCell.y()), l.FieldByName(u"Name"_s).AsString());
}

// Batch entry down the "Gårdspris" column of the table sorted by name, a mixture between the
// silage and the barley, in both sort orders: each typed price lands on the next feed whose
// price takes input, none on the mixture and none dropped; on the last such feed Enter stays
// and adds no row. Shift+Tab passes the mixture's row too.
TEST_F(HerdTable, BatchEntryPassesAMixtureAndEachPriceLandsOnTheNextFeed)
{
    const qint64 korn = add({u"008-0001"_s});   // "Korn, valsat"; "Ärter" (010-0001) sorts last
    const qint64 mixture = mixtureInFullTable(u"Helfoderblandning"_s, {{u"008-0001-001"_s, 3}, {u"001-0001-001"_s, 1}});
    ASSERT_GT(mixture, 0) << messages().join(u'|').toStdString();
    THerdFeedStuffForm &f = *form;
    ClientDataSet &l = data->cdsHerdFeedStuffs;
    platform::ds::DataGrid &g = *f.Grid();
    const auto rowOf = [&](qint64 id) {
        for (int r = 0; r < l.BufferRowCount(); ++r)
            if (l.BufferValue(r, l.FieldByName(u"FeedStuffID"_s)).toLongLong() == id)
                return r;
        return -1;
    };
    const auto farmPrice = [&](qint64 id) { return storedValue(id, u"PriceActual_Kg"_s); };
    struct Case {
        QString index;
        qint64 first, second, last;
        QStringList typed;   // each followed by Enter
        double firstPrice, secondPrice;
    };
    const Case cases[] = {
        // Gräsensilage, Helfoderblandning, Korn, Ärter: the second Enter goes on to Ärter
        {u"Name__IdxA"_s, silage, korn, barley, {u"55"_s, u"70"_s}, 55, 70},
        // Ärter, Korn, Helfoderblandning, Gräsensilage: the silage is the last row, Enter stays
        // on it and the third value replaces the second
        {u"Name__IdxD"_s, korn, silage, silage, {u"56"_s, u"71"_s, u"72"_s}, 56, 72},
    };
    for (const Case &c : cases) {
        // a click on the "Namn" title sorts, ascending and then descending
        clickTitle(u"Name"_s);
        ASSERT_EQ(l.IndexName(), c.index);
        ASSERT_EQ(rowOf(mixture), rowOf(c.first) + 1) << c.index.toStdString();
        ASSERT_EQ(rowOf(c.second), rowOf(mixture) + 1) << c.index.toStdString();
        const int rows = l.RecordCount();

        // the recalculation's progress window of the round before has given the activation back
        frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
        f.chkBatchEntry->click();
        ASSERT_TRUE(f.chkBatchEntry->isChecked());
        herd->messages.clear();
        clickCell(rowOf(c.first), u"PriceActual_Kg"_s);
        ASSERT_EQ(g.SelectedField()->FieldName(), u"PriceActual_Kg"_s);
        for (const QString &value : c.typed) {
            type(value);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_NE(l.FieldByName(u"FeedStuffID"_s).AsLargeInt(), mixture) << c.index.toStdString();
        }
        EXPECT_EQ(l.FieldByName(u"FeedStuffID"_s).AsLargeInt(), c.last) << c.index.toStdString();
        EXPECT_EQ(l.RecordCount(), rows) << c.index.toStdString();
        EXPECT_EQ(g.Model()->rowCount(), rows) << c.index.toStdString();
        EXPECT_TRUE(f.BatchPending);
        // the batch ends: the typed prices are sent and stored
        f.chkBatchEntry->click();
        EXPECT_FALSE(f.BatchPending);
        EXPECT_DOUBLE_EQ(farmPrice(c.first).toDouble(), c.firstPrice) << c.index.toStdString();
        EXPECT_DOUBLE_EQ(farmPrice(c.second).toDouble(), c.secondPrice) << c.index.toStdString();
        EXPECT_NE(storedOrigin(mixture, u"PriceActual_Kg"_s), u"ENT"_s) << c.index.toStdString();
        EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    }

    // Shift+Tab from the first cell of the feed after the mixture (sorted descending: the
    // silage's name) goes back to the feed before it, past the mixture's row
    g.setCurrentIndex(g.Model()->index(rowOf(silage), g.Model()->ColumnOfField(u"Name"_s)));
    g.setFocus();
    ASSERT_EQ(g.SelectedField()->FieldName(), u"Name"_s);
    QTest::keyClick(&g, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(g.currentIndex().row(), rowOf(korn));
    EXPECT_EQ(l.FieldByName(u"FeedStuffID"_s).AsLargeInt(), korn);
    EXPECT_FALSE(g.ReadOnly());
}

// Scrolled sideways, every key move shows the current cell beside the frozen columns; a sort by
// the frozen "Namn" title that moves the current feed shows its current cell there too, also
// when the scroll bar had taken that cell out of view.
TEST_F(HerdTable, KeyMovesAndASortByNameShowTheCurrentCellBesideTheFrozenColumns)
{
    add({u"008-0001"_s});   // by name: Gräsensilage, Korn, Ärter
    platform::ds::DataGrid *shown = showFullTable();
    ASSERT_TRUE(shown);
    platform::ds::DataGrid &g = *shown;
    ClientDataSet &l = data->cdsHerdFeedStuffs;
    ASSERT_GT(g.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(gridview::ColumnsHiddenWalkingAcross(g, 0), QStringList());

    // the silage's farm price current, then ascending by name (the silage stays first)
    ASSERT_TRUE(gotoFeed(u"001-0001-001"_s));
    clickCell(l.RecNo() - 1, u"PriceActual_Kg"_s);
    ASSERT_EQ(g.SelectedField()->FieldName(), u"PriceActual_Kg"_s);
    clickTitle(u"Name"_s);
    ASSERT_EQ(l.IndexName(), u"Name__IdxA"_s);
    ASSERT_EQ(l.RecNo(), 1);
    // the price scrolled out of view by the scroll bar; descending by name moves
    // the silage last, its price shown beside the frozen columns
    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_FALSE(gridview::CurrentCellShown(g));
    clickTitle(u"Name"_s);
    ASSERT_EQ(l.IndexName(), u"Name__IdxD"_s);
    EXPECT_EQ(l.FieldByName(u"FeedStuffID"_s).AsLargeInt(), silage);
    EXPECT_EQ(g.currentIndex().row(), l.RecordCount() - 1);
    EXPECT_EQ(g.SelectedField()->FieldName(), u"PriceActual_Kg"_s);
    EXPECT_TRUE(gridview::CurrentCellShown(g));
}

// Batch entry down the "Gårdspris" column sorted by name, a mixture sorted last: on the feed
// above the mixture Enter stays, adds no row, and each price typed is stored where it was typed.
TEST_F(HerdTable, BatchEntryEnterAboveOnlyAMixtureStaysAndStoresWhereTyped)
{
    const qint64 mixture = mixtureInFullTable(u"Örtblandning"_s, {{u"010-0001-001"_s, 3}, {u"001-0001-001"_s, 1}});
    ASSERT_GT(mixture, 0) << messages().join(u'|').toStdString();
    THerdFeedStuffForm &f = *form;
    ClientDataSet &l = data->cdsHerdFeedStuffs;
    platform::ds::DataGrid &g = *f.Grid();
    // a click on the "Namn" title sorts by name: Gräsensilage, Ärter, Örtblandning
    clickTitle(u"Name"_s);
    ASSERT_EQ(l.IndexName(), u"Name__IdxA"_s);
    const int rows = l.RecordCount();
    ASSERT_EQ(l.BufferValue(rows - 1, l.FieldByName(u"FeedStuffID"_s)).toLongLong(), mixture);
    ASSERT_EQ(l.BufferValue(rows - 2, l.FieldByName(u"FeedStuffID"_s)).toLongLong(), barley);
    f.chkBatchEntry->click();
    ASSERT_TRUE(f.chkBatchEntry->isChecked());
    herd->messages.clear();
    clickCell(rows - 2, u"PriceActual_Kg"_s);
    ASSERT_EQ(g.SelectedField()->FieldName(), u"PriceActual_Kg"_s);
    for (const QString &price : {u"57"_s, u"58"_s}) {
        type(price);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(l.FieldByName(u"FeedStuffID"_s).AsLargeInt(), barley) << price.toStdString();
        EXPECT_EQ(g.currentIndex().row(), rows - 2) << price.toStdString();
        EXPECT_EQ(l.RecordCount(), rows) << price.toStdString();
        EXPECT_EQ(g.Model()->rowCount(), rows) << price.toStdString();
    }
    f.chkBatchEntry->click();
    EXPECT_FALSE(f.BatchPending);
    EXPECT_DOUBLE_EQ(storedValue(barley, u"PriceActual_Kg"_s).toDouble(), 58);
    EXPECT_NE(storedOrigin(mixture, u"PriceActual_Kg"_s), u"ENT"_s);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// Scrolled sideways, nothing of a scrolled column shows beside the frozen "Rgn nr" (no cut
// digit after its values, no cut title); "1" typed in the barley's crude fat, a sideways
// swipe, then "2" Enter: the swipe stores the 1 where it was seen and the 2 lands in the crude
// fat the user sees, nothing in a cell out of view.
TEST_F(HerdTable, AnOpenCellNeverSlidesOutOfSightAndNoCutColumnShowsBesideTheFrozenOnes)
{
    platform::ds::DataGrid *shown = showFullTable();
    ASSERT_TRUE(shown);
    platform::ds::DataGrid &g = *shown;
    ClientDataSet &l = data->cdsHerdFeedStuffs;
    ASSERT_GT(g.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(gridview::PositionsWithACutColumn(g), QList<int>());
    EXPECT_TRUE(g.IsFrozenColumn(g.Model()->ColumnOfField(u"RegionID"_s)));

    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    const QVariant protein = storedValue(barley, u"CP"_s);
    g.setCurrentIndex(g.Model()->index(l.RecNo() - 1, g.Model()->ColumnOfField(u"CFat"_s)));
    EXPECT_EQ(gridview::TypedAcrossASwipe(g, u"1"_s, u"2"_s), QString());
    EXPECT_DOUBLE_EQ(storedValue(barley, u"CFat"_s).toDouble(), 2);
    EXPECT_EQ(storedValue(barley, u"CP"_s), protein);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// A double-click on a feed's name opens "Fodermedelsuppgifter" and nothing else: no cell
// editor is left open under it, and the name was pressed for the window, not chosen for
// typing, so after "Stäng" a letter, an Alt+letter (to the identity box and Tab back to the
// grid, then a letter) and a click on another row leave the name as it was. A click on the
// name chooses it again: a letter then opens its editor.
TEST_F(HerdTable, ADoubleClickOnANameOpensOnlyItsWindow)
{
    THerdFeedStuffForm &f = open();
    ASSERT_TRUE(showInFrame(f));
    platform::ds::DataGrid &g = *f.Grid();
    ClientDataSet &l = data->cdsHerdFeedStuffs;
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    const QString name = l.FieldByName(u"Name"_s).AsString();
    const QModelIndex cell = g.Model()->index(l.RecNo() - 1, g.Model()->ColumnOfField(u"Name"_s));
    const testsupport::CellSpot spot = testsupport::CellShownAt(g, cell);
    QTest::mouseClick(spot.viewport, Qt::LeftButton, {}, spot.center);
    QTest::mouseDClick(spot.viewport, Qt::LeftButton, {}, spot.center);
    QApplication::processEvents();
    auto *details = f.findChild<THerdFeedStuffEditForm *>();
    ASSERT_TRUE(details && details->isVisible());
    EXPECT_EQ(details->windowTitle(), u"Fodermedelsuppgifter"_s);
    EXPECT_FALSE(g.HoldsEditInProgress()) << "a name editor under the window";
    QPushButton *close = nullptr;
    for (QPushButton *b : details->findChildren<QPushButton *>())
        if (b->text() == u"Stäng"_s)
            close = b;
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QApplication::processEvents();
    frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
    g.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &g);
    testsupport::TypeKeys(u"f"_s);
    EXPECT_FALSE(g.HoldsEditInProgress()) << "a letter after the window";
    // Alt+F goes to the feed identity box and types nothing in the grid; Tab back to the grid
    // leaves the name unchosen: a letter still opens no editor
    testsupport::PressKey(Qt::Key_F, Qt::AltModifier);
    EXPECT_FALSE(g.HoldsEditInProgress()) << "an Alt+letter after the window";
    EXPECT_NE(QApplication::focusWidget(), &g);
    for (int tabs = 0; tabs < 12 && QApplication::focusWidget() != &g; ++tabs)
        testsupport::PressKey(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &g);
    EXPECT_EQ(g.currentIndex(), cell);
    testsupport::TypeKeys(u"f"_s);
    EXPECT_FALSE(g.HoldsEditInProgress()) << "a letter after the Alt+letter and Tab back to the grid";
    ASSERT_TRUE(gotoFeed(u"001-0001-001"_s));
    testsupport::ClickCell(g, g.Model()->index(l.RecNo() - 1, g.Model()->ColumnOfField(u"Name"_s)));
    QApplication::processEvents();
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    EXPECT_EQ(l.FieldByName(u"Name"_s).AsString(), name);

    // a click on the name chooses it for typing again
    testsupport::ClickCell(g, cell);
    testsupport::PressKey(Qt::Key_X);
    EXPECT_TRUE(g.HoldsEditInProgress());
    testsupport::PressKey(Qt::Key_Escape);
    EXPECT_EQ(l.FieldByName(u"Name"_s).AsString(), name);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// A parameter's title dragged with the mouse over the frozen titles of the herd's table and
// released there lands to the left in the scrolling part (the first place beside the frozen
// columns when the table is at its start, as far as the drag reached when it was scrolled to
// show the title): the six frozen columns stay as they were, in their order, with nothing cut
// beside them; a title click on the frozen "Namn" still sorts by the name.
TEST_F(HerdTable, AColumnMovedToTheFrozenEdgeLeavesTheFrozenColumnsAsTheyWere)
{
    platform::ds::DataGrid *shown = showFullTable();
    ASSERT_TRUE(shown);
    platform::ds::DataGrid &g = *shown;
    QHeaderView *header = g.horizontalHeader();
    const QStringList frozen = gridview::FrozenFields(g);
    ASSERT_EQ(frozen, (QStringList{u"FeedGroupID"_s, u"FeedCode"_s, u"SequenceNumber"_s, u"Name"_s, u"FeedTypeID"_s,
                                   u"RegionID"_s}));
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "crude fat, scrolled into view" : "a parameter in view at the start");
        const int moved = scrolled ? g.Model()->ColumnOfField(u"CFat"_s) : header->logicalIndex(g.FixedCols() + 2);
        const int place = header->visualIndex(moved);
        gridview::DragTitleOverTheFrozenTitles(g, moved);
        if (scrolled) {
            EXPECT_LT(header->visualIndex(moved), place) << "the drag moved nothing";
            EXPECT_GE(header->visualIndex(moved), g.FixedCols());
        } else {
            EXPECT_EQ(header->visualIndex(moved), g.FixedCols());
        }
        EXPECT_EQ(gridview::FrozenFields(g), frozen);
        EXPECT_FALSE(g.IsFrozenColumn(moved));
        EXPECT_TRUE(g.ColumnShown(moved));
        EXPECT_EQ(gridview::PositionsWithACutColumn(g), QList<int>());
    }
    clickTitle(u"Name"_s);
    EXPECT_EQ(data->cdsHerdFeedStuffs.IndexName(), u"Name__IdxA"_s);
}
