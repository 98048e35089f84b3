// "Fodermedelsuppgifter" over a herd table that shows part of the herd: a value
// stored from the editor re-applies the table's filter, which may take the
// edited feed out of the list and leave the list on another row. The editor
// stays on its feed (every control shows it, every value typed afterwards is
// stored on it) until the user chooses a row of the table.
#include "FeedStuffEnv.h"
#include "tests/app/QStringPrint.h"

#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSetModel.h"
#include "registers/EditPsDlg.h"
#include "registers/FeedInventory.h"
#include "registers/FeedMixtureForm.h"
#include "registers/FeedStuffGridSupport.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/Install.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/GridCells.h"
#include "tests/support/ListChoice.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>

#include <functional>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace editorunderfilter {

// The herd's feeds: two grains and a complete concentrate (concentrates, particle size
// at most 6), straw and whole-crop silage (roughage).
struct Feeds {
    qint64 korn = 0, komplett = 0, valsat = 0, halm = 0, silage = 0;
};

class EditorOverTheFilteredTable : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        shell::InstallDataErrorHandler();
        herd->g().IdPnr = 202612;
        feeds.korn = add({u"008-0015"_s});
        feeds.komplett = add({u"013-0001"_s});
        feeds.valsat = add({u"008-0001"_s});
        feeds.halm = add({u"006-0001"_s});
        feeds.silage = add({u"004-0001"_s});
        table = new THerdFeedStuffForm(frame(), *data);
        frame().AddChild(table);
        frame().resize(1340, 720);
        frame().show();
        frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
        ASSERT_TRUE(table->Opened());
    }
    void TearDown() override
    {
        delete HerdFeedStuffEditForm.data();
        if (table && !table->SubWindow())
            delete table.data();
        platform::ds::SetDataErrorHandler(nullptr);
        FeedStuffEnv::TearDown();
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // The editor opened from the table on a feed, active, its first page shown.
    void openOn(qint64 feed)
    {
        ASSERT_TRUE(data->cdsHerdFeedStuffs.Locate(u"FeedStuffID"_s, feed));
        table->EditFormClick();
        editor = HerdFeedStuffEditForm.data();
        ASSERT_TRUE(editor);
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        settle();
        shownId = editor->lblId->text();
        shownName = editor->edtName->text();
        ASSERT_FALSE(shownId.isEmpty());
    }
    qint64 listed() const { return data->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).AsLargeInt(); }

    // A choice in "Behandling" as the user makes it, its particle size answered OK.
    void chooseProcessing(const QString &method, double size)
    {
        steps.push_back([size](QDialog &d) {
            static_cast<TEditPsDlg &>(d).SetParticleSize(size);
            d.accept();
            return int(QDialog::Accepted);
        });
        testsupport::ChooseInList(editor->dlcProcessing, method);
    }
    // A text typed over a field's and Tab.
    void typeAndTab(QWidget *field, const QString &text)
    {
        ASSERT_TRUE(field && field->isVisible());
        testsupport::TypeOver(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
        settle();
    }
    // "Värde" of a parameter typed in the editor's grid and Enter.
    void typeValue(const QString &parameter, const QString &text)
    {
        platform::ds::ClientDataSet &values = data->cdsHerdParameterValues;
        int row = -1;
        for (int r = 0; r < values.BufferRowCount(); ++r)
            if (values.BufferValue(r, values.FieldByName(u"FSTParameterID"_s)).toString() == parameter)
                row = r;
        ASSERT_GE(row, 0) << parameter.toStdString();
        QWidget *cell = celltyping::OpenCellEditor(editor->dbgHerdParameterValues, row, u"Value"_s);
        ASSERT_TRUE(cell);
        testsupport::TypeOver(cell, text);
        QTest::keyClick(cell, Qt::Key_Return);
        settle();
    }
    // An inventory line: "Lägg till", its date, "Mängd kg" typed, the grid left for the name.
    void typeInventoryLine(const QDate &day, const QString &kg)
    {
        QPushButton *add = nullptr;
        for (QPushButton *b : editor->grpInventory->findChildren<QPushButton *>())
            if (b->text() == u"Lägg till"_s)
                add = b;
        ASSERT_TRUE(add && add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        settle();
        platform::ds::SqlTable &rows = editor->Inventory().Table();
        ASSERT_NE(rows.State(), platform::ds::DataSetState::Browse);
        rows.FieldByName(u"DAINV"_s).SetAsDate(day);
        QWidget *cell = celltyping::TypeIntoCell(editor->dbgBesFodInv, editor->dbgBesFodInv->Model()->CurrentRow(),
                                                 u"VIFOD"_s, kg);
        ASSERT_TRUE(cell);
        QTest::keyClick(cell, Qt::Key_Return);
        QTest::mouseClick(editor->edtName, Qt::LeftButton);
        settle();
    }

    QVariant norFor(const QString &sql, const QVariantList &values) const
    {
        QSqlQuery q(data->NorForConnection());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    QVariant parameter(qint64 feed, const QString &id) const
    {
        return norFor(u"SELECT Value FROM HerdParameterValue WHERE FeedStuffID = ? AND FSTParameterID = ?"_s, {feed, id});
    }
    QVariant recordField(qint64 feed, const QString &column) const
    {
        return norFor(u"SELECT %1 FROM HerdFeedStuff WHERE FeedStuffID = ?"_s.arg(column), {feed});
    }
    QString formatted(qint64 feed) const { return recordField(feed, u"FormattedFeedStuffID"_s).toString(); }
    QVariant processingOf(const QString &method) const
    {
        return data->cdsProcessing.Lookup(u"Name"_s, method, u"ProcessingID"_s);
    }
    // What the editor's values could have changed on every feed but one.
    QStringList othersHold(qint64 feed) const
    {
        QStringList out;
        QSqlQuery q(data->NorForConnection());
        q.prepare(u"SELECT FeedStuffID, Name, ProcessingID, LotNumber FROM HerdFeedStuff WHERE FeedStuffID <> ? "
                  "ORDER BY FeedStuffID"_s);
        q.addBindValue(feed);
        q.exec();
        while (q.next())
            out << u"%1 %2 %3 %4"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                        q.value(3).toString());
        q.prepare(u"SELECT FeedStuffID, FSTParameterID, Value FROM HerdParameterValue WHERE FeedStuffID <> ? AND "
                  "FSTParameterID IN ('Price_Kg', 'PriceActual_Kg', 'CP', 'PS') ORDER BY FeedStuffID, FSTParameterID"_s);
        q.addBindValue(feed);
        q.exec();
        while (q.next())
            out << u"%1 %2 %3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        out << u"inventory lines of others: "_s +
                   herd->herdScalar(u"SELECT COUNT(*) FROM rv_besfodinv WHERE IDFODNR <> ?"_s, {formatted(feed)})
                       .toString();
        return out;
    }

    // Every control of the editor shows the feed: its identity, its name, its parameter
    // rows, its inventory.
    void expectShows(qint64 feed)
    {
        EXPECT_EQ(editor->lblId->text(), shownId);
        EXPECT_EQ(editor->edtName->text(), recordField(feed, u"Name"_s).toString());
        platform::ds::ClientDataSet &values = data->cdsHerdParameterValues;
        ASSERT_GT(values.BufferRowCount(), 0);
        for (int r = 0; r < values.BufferRowCount(); ++r)
            ASSERT_EQ(values.BufferValue(r, values.FieldByName(u"FeedStuffID"_s)).toLongLong(), feed) << r;
        platform::ds::SqlTable &inventory = editor->Inventory().Table();
        for (int r = 0; r < inventory.BufferRowCount(); ++r)
            EXPECT_EQ(inventory.BufferValue(r, inventory.FieldByName(u"IDFODNR"_s)).toString(), formatted(feed));
    }

    Feeds feeds;
    QPointer<THerdFeedStuffForm> table;
    THerdFeedStuffEditForm *editor = nullptr;
    QString shownId, shownName;
};

// ---- a table of filters and saves, the values typed after them ---------------------------

// The edited feed is Korn (a concentrate, shown with "Kraftfoder" only) or the straw (a
// roughage, "Grovfoder" only); each case sets more of the panel or none.
struct FilterCase {
    const char *what;
    bool roughage;
    std::function<void(THerdFeedStuffForm &)> panel;
};

void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.what; }

void untick(QCheckBox *box)
{
    if (box->isChecked())
        box->click();
}
void onlyConcentrates(THerdFeedStuffForm &t) { untick(t.chkRoughage); }

const FilterCase kFilters[] = {
    {"Kraftfoder only", false, nullptr},
    {"Grovfoder only", true, nullptr},
    {"group number typed", false, [](THerdFeedStuffForm &t) { t.edtFeedGroup->setText(u"8"_s); }},
    {"group chosen", false, [](THerdFeedStuffForm &t) { t.cboFeedGroup->setCurrentIndex(t.cboFeedGroup->findData(8)); }},
    {"type chosen", false, [](THerdFeedStuffForm &t) { t.cboFeedType->setCurrentIndex(t.cboFeedType->findData(10)); }},
    // the feed is the only one of its code: the list is left empty
    {"identity code typed", false, [](THerdFeedStuffForm &t) { t.edtFeedCode->setText(u"15"_s); }},
    {"historical shown (Alla som kan tas bort)", false,
     [](THerdFeedStuffForm &t) { t.cboFeedStuff->setCurrentIndex(uiRemovable); }},
};

class AfterASave : public EditorOverTheFilteredTable,
                   public ::testing::WithParamInterface<std::tuple<FilterCase, bool>> {};

// The filter set, the editor opened on the feed, a save that takes the feed out of the
// list (its processing) or keeps it there (a price), then a price, a "Värde", a field of
// the second page, an inventory line and a processing: each is stored on the feed the
// editor shows, and nothing on any other feed.
TEST_P(AfterASave, EveryValueTypedIsStoredOnTheFeedTheEditorShows)
{
    const auto &[c, movesOut] = GetParam();
    const qint64 feed = c.roughage ? feeds.halm : feeds.korn;
    // the processing that takes the feed out of the list, and the one chosen last
    const auto [outOfTheList, outSize] = c.roughage ? std::pair(u"Malen"_s, 1.0) : std::pair(u"Hackad"_s, 30.0);
    const auto [chosenLast, lastSize] = c.roughage ? std::pair(u"Hackad"_s, 30.0) : std::pair(u"Krossad"_s, 2.0);
    if (c.panel)
        c.panel(*table);
    if (c.roughage)
        untick(table->chkConcentrates);
    else
        onlyConcentrates(*table);
    settle();
    openOn(feed);
    if (HasFatalFailure())
        return;
    if (movesOut)
        chooseProcessing(outOfTheList, outSize);
    else
        typeAndTab(editor->dbePrice[2], u"50"_s);
    ASSERT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    if (movesOut) {
        ASSERT_EQ(recordField(feed, u"ProcessingID"_s).toInt(), processingOf(outOfTheList).toInt());
        ASSERT_FALSE(data->cdsHerdFeedStuffs.Lookup(u"FeedStuffID"_s, feed, u"FeedStuffID"_s).isValid())
            << "the save takes the feed out of the list";
    } else {
        ASSERT_DOUBLE_EQ(parameter(feed, u"PriceActual_Kg"_s).toDouble(), 50);
        ASSERT_EQ(listed(), feed);
    }
    expectShows(feed);
    const QStringList others = othersHold(feed);

    typeAndTab(editor->dbePrice[0], u"77"_s);
    EXPECT_DOUBLE_EQ(parameter(feed, u"Price_Kg"_s).toDouble(), 77);
    typeValue(u"CP"_s, u"111"_s);
    EXPECT_DOUBLE_EQ(parameter(feed, u"CP"_s).toDouble(), 111);
    editor->tbsView->setCurrentIndex(1);
    settle();
    typeAndTab(editor->findChild<QLineEdit *>(u"LotNumber"_s), u"7"_s);
    EXPECT_EQ(recordField(feed, u"LotNumber"_s).toInt(), 7);
    typeInventoryLine(QDate(2026, 11, 2), u"1000"_s);
    EXPECT_DOUBLE_EQ(herd->herdScalar(u"SELECT VIFOD FROM rv_besfodinv WHERE IDFODNR = ?"_s, {formatted(feed)}).toDouble(),
                     1000);
    editor->tbsView->setCurrentIndex(0);
    settle();
    chooseProcessing(chosenLast, lastSize);
    EXPECT_EQ(recordField(feed, u"ProcessingID"_s).toInt(), processingOf(chosenLast).toInt());
    EXPECT_DOUBLE_EQ(parameter(feed, u"PS"_s).toDouble(), lastSize);

    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    expectShows(feed);
    EXPECT_EQ(othersHold(feed), others);
}

INSTANTIATE_TEST_SUITE_P(FiltersAndSaves, AfterASave, ::testing::Combine(::testing::ValuesIn(kFilters), ::testing::Bool()));

// A feed added to the herd while the editor is open (as the table's insert and include add
// it) rebuilds the data module's parameter rows: the editor's rows stay on its feed and on
// "Visa urval"'s selection, also once its save has moved the list away.
TEST_F(EditorOverTheFilteredTable, AFeedAddedUnderTheEditorLeavesItsRowsOnItsFeed)
{
    ASSERT_TRUE(herd->g().SaveReportParams(0, {u"CP"_s, u"DM"_s}));
    onlyConcentrates(*table);
    settle();
    openOn(feeds.korn);
    if (HasFatalFailure())
        return;
    editor->SetShowSelection(true);
    ASSERT_EQ(data->cdsHerdParameterValues.RecordCount(), 2);
    add({u"013-0002"_s});
    chooseProcessing(u"Hackad"_s, 30);
    ASSERT_NE(listed(), feeds.korn);
    expectShows(feeds.korn);
    EXPECT_EQ(data->cdsHerdParameterValues.RecordCount(), 2);
    typeValue(u"CP"_s, u"111"_s);
    EXPECT_DOUBLE_EQ(parameter(feeds.korn, u"CP"_s).toDouble(), 111);
    EXPECT_DOUBLE_EQ(parameter(listed(), u"CP"_s).toDouble(), 170);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// ---- what moves the editor to another feed --------------------------------------------

enum class Choice { PressOnTheRow, EditorCommand };
void PrintTo(Choice c, std::ostream *os) { *os << (c == Choice::PressOnTheRow ? "a press on the row" : "the command"); }
class ChoosingTheRow : public EditorOverTheFilteredTable, public ::testing::WithParamInterface<Choice> {};

// Korn's processing takes it out of the "Kraftfoder" list, which moves to another row.
// Neither a recalculation (F11) nor the table becoming active takes the editor there;
// the user's choice of that row does (a press on it, the editor's command): a text
// refused holds the editor on Korn, told once; a name typed is written for Korn as the
// editor leaves it, and the editor then shows the row's feed.
TEST_P(ChoosingTheRow, OnlyTheUsersChoiceOfTheRowTakesTheEditorThere)
{
    testsupport::FocusTakingMessages boxes;
    onlyConcentrates(*table);
    settle();
    openOn(feeds.korn);
    if (HasFatalFailure())
        return;
    chooseProcessing(u"Hackad"_s, 30);
    const qint64 row = listed();
    ASSERT_NE(row, feeds.korn);
    table->RecalculateFeedStuffs();
    table->FormActivate(nullptr);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    settle();
    ASSERT_EQ(listed(), row);
    expectShows(feeds.korn);

    const auto choose = [&] {
        if (GetParam() == Choice::PressOnTheRow) {
            platform::ds::DataGrid &grid = *table->Grid();
            testsupport::ClickCell(grid, grid.Model()->index(grid.Model()->CurrentRow(),
                                                             grid.Model()->ColumnOfField(u"Name"_s)));
        } else {
            table->EditFormClick();
        }
        settle();
    };
    QLineEdit *price = editor->dbePrice[0];
    testsupport::TypeOver(price, u"12x"_s);
    choose();
    EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
    EXPECT_EQ(editor->lblId->text(), shownId);
    EXPECT_EQ(price->text(), u"12x"_s);
    price->setFocus();
    QTest::keyClick(price, Qt::Key_Escape);
    settle();
    herd->messages.clear();

    testsupport::TypeOver(editor->edtName, u"Korn ekologiskt, egen"_s);
    choose();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(recordField(feeds.korn, u"Name"_s).toString(), u"Korn ekologiskt, egen"_s);
    EXPECT_EQ(editor->edtName->text(), recordField(row, u"Name"_s).toString());
    EXPECT_NE(editor->lblId->text(), shownId);
    EXPECT_EQ(data->cdsHerdParameterValues.FieldByName(u"FeedStuffID"_s).AsLargeInt(), row);
}

INSTANTIATE_TEST_SUITE_P(Ways, ChoosingTheRow, ::testing::Values(Choice::PressOnTheRow, Choice::EditorCommand));

} // namespace editorunderfilter
