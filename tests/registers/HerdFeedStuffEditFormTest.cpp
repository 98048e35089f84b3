// The feedstuff detail editor on the data module wired to our component:
// prices per kg and per kg DM, storage, the hooks it takes and gives back,
// and the parameter values' limits.
#include "FeedStuffEnv.h"
#include "tests/app/QStringPrint.h"
#include "tests/support/TypeKeys.h"

#include "CommonSql/ExtData.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataSetModel.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"
#include "tests/norfor/ModuleHooks.h"
#include "platform/sql/Sqlite.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QSqlQuery>
#include <QTest>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

// "12x" typed in "Opt pris", as its refusal names it
const QString kNotANumber = u"'12x' är inte ett giltigt flyttalsvärde för fältet 'Opt pris, öre/kg foder'"_s;
// the sentence a close held by a text adds to the box that tells it
const QString kCloseHeld = u"\r\rFönstret stängs inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;
const QString kLeaveHeld = u"\r\rFönstret lämnas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;

class Editor : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        // the program tells a data control's refusal with its message box
        shell::InstallDataErrorHandler();
        herd->g().IdPnr = 202612;
        barley = add({u"010-0001"_s});
        water = add({u"012-0005"_s});
        table = new THerdFeedStuffForm(frame(), *data);
        ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
        table->EditFormClick();
        ASSERT_TRUE(HerdFeedStuffEditForm);
        editor = HerdFeedStuffEditForm.data();
    }
    void TearDown() override
    {
        delete HerdFeedStuffEditForm.data();
        delete table.data();
        platform::ds::SetDataErrorHandler(nullptr);
        FeedStuffEnv::TearDown();
    }
    // A value as the NorFor database holds it (not as the module has it in memory).
    QVariant inDatabase(qint64 feedStuffId, const QString &param)
    {
        QSqlQuery q(data->NorForConnection());
        q.prepare(u"SELECT Value FROM HerdParameterValue WHERE FeedStuffID = ? AND FSTParameterID = ?"_s);
        q.addBindValue(feedStuffId);
        q.addBindValue(param);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    qint64 barley = 0, water = 0;
    QPointer<THerdFeedStuffForm> table;
    THerdFeedStuffEditForm *editor = nullptr;
};

TEST_F(Editor, APricePerKgDMIsStoredPerKgOfFeed)
{
    ASSERT_TRUE(data->SetHerdParameterValue(350, barley, u"DM"_s, u"010-0001-001"_s));
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    ASSERT_NEAR(storedValue(barley, u"DM_pct"_s).toDouble(), 35, 1e-9);
    EXPECT_NO_THROW(editor->StorePrice(TPriceEdit::PriceKgDM, u"300"_s));
    EXPECT_NEAR(storedValue(barley, u"Price_Kg"_s).toDouble(), 105, 1e-9);
    EXPECT_EQ(storedOrigin(barley, u"Price_Kg"_s), u"ENT"_s);
    EXPECT_EQ(storedOrigin(barley, u"Price_KgDM"_s), u"CAL"_s);
    EXPECT_NEAR(editor->PriceValue(TPriceEdit::PriceKgDM).toDouble(), 300, 1e-6);
    EXPECT_EQ(editor->dbePrice[1]->text(), u"300,0"_s);
}

TEST_F(Editor, WithoutDryMatterAPricePerKgDMIsRefusedAndThePriceStays)
{
    ASSERT_TRUE(gotoFeed(u"012-0005-001"_s));
    ASSERT_NO_THROW(editor->StorePrice(TPriceEdit::PriceActualKg, u"50"_s));
    ASSERT_NEAR(storedValue(water, u"PriceActual_Kg"_s).toDouble(), 50, 1e-9);
    QString told;
    try {
        editor->StorePrice(TPriceEdit::PriceActualKgDM, u"300"_s);
    } catch (const platform::Exception &e) {
        told = e.message();
    }
    EXPECT_EQ(told, u"Torrsubstanshalt saknas för fodermedel: 12-5-1, priset kan inte anges per kg TS!"_s);
    EXPECT_NEAR(storedValue(water, u"PriceActual_Kg"_s).toDouble(), 50, 1e-9);
    EXPECT_EQ(editor->dbePrice[3]->text(), QString());
    // the rule itself
    QVariant store;
    QString id, refusal;
    EXPECT_TRUE(PriceToStore(TPriceEdit::PriceKgDM, 300.0, 35.0, store, id, refusal, u"1-1-1"_s));
    EXPECT_EQ(id, u"Price_Kg"_s);
    EXPECT_DOUBLE_EQ(store.toDouble(), 105);
    EXPECT_FALSE(PriceToStore(TPriceEdit::PriceActualKgDM, 300.0, 0.0, store, id, refusal, u"1-1-1"_s));
    EXPECT_EQ(id, u"PriceActual_Kg"_s);
    EXPECT_TRUE(PriceToStore(TPriceEdit::PriceKgDM, QVariant(), QVariant(), store, id, refusal, u"1-1-1"_s));
    EXPECT_TRUE(store.isNull());
}

TEST_F(Editor, AFirstPriceLandsOnItsOwnFeedStuff)
{
    ASSERT_NO_THROW(editor->StorePrice(TPriceEdit::PriceKg, u"185"_s));
    ASSERT_TRUE(gotoFeed(u"012-0005-001"_s));
    // the water has no price: the edit shows none, not the barley's
    EXPECT_FALSE(editor->PriceValue(TPriceEdit::PriceKg).isValid());
    EXPECT_EQ(editor->dbePrice[0]->text(), QString());
    ASSERT_NO_THROW(editor->StorePrice(TPriceEdit::PriceKg, u"2"_s));
    EXPECT_NEAR(storedValue(water, u"Price_Kg"_s).toDouble(), 2, 1e-9);
    EXPECT_NEAR(storedValue(barley, u"Price_Kg"_s).toDouble(), 185, 1e-9);
}

TEST_F(Editor, StorageVolumeFromItsDimensionsAndTheTotalDryMatter)
{
    platform::ds::ClientDataSet &r = data->cdsHerdFeedStuff;
    r.Edit();
    r.FieldByName(u"StorageLength"_s).SetAsFloat(10);
    r.FieldByName(u"StorageWidth"_s).SetAsFloat(5);
    r.FieldByName(u"StorageHeight"_s).SetAsFloat(2);
    editor->ComputeStorageVolume();
    EXPECT_DOUBLE_EQ(r.FieldByName(u"StorageVolume"_s).AsFloat(), 100);
    EXPECT_NE(r.State(), platform::ds::DataSetState::Browse);   // back in edit as it was
    r.FieldByName(u"StorageVolume"_s).SetAsFloat(80);
    editor->ClearStorageDimensions();
    for (const QString &name : {u"StorageLength"_s, u"StorageWidth"_s, u"StorageHeight"_s})
        EXPECT_TRUE(r.FieldByName(name).IsNull()) << name.toStdString();
    r.FieldByName(u"KgDryMatterPerM3"_s).SetAsFloat(200);
    r.Post();
    EXPECT_DOUBLE_EQ(r.FieldByName(u"StorageKgDMTotal"_s).AsFloat(), 16000);
    // sent to NorFor when the feedstuff is left
    ASSERT_TRUE(gotoFeed(u"012-0005-001"_s));
    QSqlQuery q(data->NorForConnection());
    ASSERT_TRUE(q.exec(u"SELECT StorageVolume FROM HerdFeedStuff WHERE FormattedFeedStuffID = '010-0001-001'"_s));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 80);
}

TEST_F(Editor, ABadValueNamesTheParameterInSwedish)
{
    platform::ds::ClientDataSet &values = data->cdsHerdParameterValues;
    ASSERT_TRUE(values.Locate(u"FSTParameterID"_s, u"NDF"_s));
    editor->dbgHerdParameterValuesCellChanged();
    values.Edit();
    QString text;
    try {
        values.FieldByName(u"Value"_s).SetAsFloat(5000);
    } catch (const platform::Exception &e) {
        text = TranslateDbErrorText(e.message());
    }
    values.Cancel();
    EXPECT_TRUE(text.startsWith(u"5000 är inte ett giltigt värde för fältet '"_s + values.FieldByName(u"FSTParameterName"_s).AsString() + u"'"_s))
        << text.toStdString();
}

TEST_F(Editor, AParameterValueIsStoredAndRecalculated)
{
    platform::ds::ClientDataSet &values = data->cdsHerdParameterValues;
    ASSERT_TRUE(values.Locate(u"FSTParameterID"_s, u"NDF"_s));
    values.Edit();
    values.FieldByName(u"Value"_s).SetAsFloat(222);
    editor->dbgHerdParameterValuesFieldChanged();
    EXPECT_DOUBLE_EQ(storedValue(barley, u"NDF"_s).toDouble(), 222);
    EXPECT_EQ(storedOrigin(barley, u"NDF"_s), u"ENT"_s);
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"010-0001-001"_s);
    EXPECT_FALSE(EditorStoring);
}

// Mode 1 over a mixture window's handlers: the editor's before-scroll and
// data-change run in their place, its after-scroll after the window's; a
// second mode 1 changes nothing, and the editor's end leaves the window's
// handlers alone on the slots and the herd list's as they were.
TEST_F(Editor, ModeOneRunsOverTheListsHandlersAndLeavesThemAsFound)
{
    delete HerdFeedStuffEditForm.data();
    const QObject window;
    int before = 0, after = 0, change = 0;
    data->OnFeedMixturesBeforeScroll.Set(&window, [&](platform::ds::DataSet &) { ++before; });
    data->OnFeedMixturesAfterScroll.Set(&window, [&](platform::ds::DataSet &) { ++after; });
    data->OnFeedMixturesDataChange.Set(&window, [&](platform::ds::DataSource &, platform::ds::Field *) { ++change; });
    const QStringList herdHooks = nfdtest::HookedSlots(*data);
    platform::ds::DataSet &mixtures = data->cdsFeedMixtures;
    const auto fire = [&] {
        data->OnFeedMixturesBeforeScroll(mixtures);
        data->OnFeedMixturesAfterScroll(mixtures);
        data->OnFeedMixturesDataChange(data->dsrFeedMixtures, nullptr);
    };
    auto *first = new THerdFeedStuffEditForm(nullptr, *data);
    first->SetDataMode(1);
    first->SetDataMode(1);   // opened again from the mixture window
    first->SetShowSelection(false);
    fire();
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(change, 0);
    delete first;
    fire();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(change, 1);
    EXPECT_EQ(nfdtest::HookedSlots(*data), herdHooks);
}

TEST_F(Editor, ShowSelectionListsOnlyTheChosenParameters)
{
    ASSERT_TRUE(herd->g().SaveReportParams(0, {u"NDF"_s, u"DM"_s}));
    editor->SetShowSelection(true);
    platform::ds::ClientDataSet &values = data->cdsHerdParameterValues;
    ASSERT_EQ(values.RecordCount(), 2);
    values.First();
    EXPECT_EQ(values.FieldByName(u"FSTParameterID"_s).AsString(), u"NDF"_s);   // in the chosen order
    editor->SetShowSelection(false);
    EXPECT_GT(values.RecordCount(), 10);
}

} // namespace

TEST_F(Editor, TheSecondPageSetsAndStoresItsLookUpsHarvestDateVarietiesAndNotes)
{
    editor->tbsView->setCurrentIndex(1);
    editor->activateWindow();
    QApplication::setActiveWindow(editor);
    QApplication::processEvents();
    // the varieties come with the feedstuff (the sync); they are shown, not chosen
    platform::ds::ClientDataSet &r = data->cdsHerdFeedStuff;
    r.Edit();
    r.FieldByName(u"Variety1ID"_s).SetValue(2);
    r.FieldByName(u"Variety2ID"_s).SetValue(4);
    r.Post();
    EXPECT_EQ(editor->dlcVariety1->currentText(), u"Timotej, Switch"_s);
    EXPECT_EQ(editor->dlcVariety2->currentText(), u"Ängssvingel, Kasper"_s);
    EXPECT_FALSE(editor->dlcVariety1->isEnabled());
    EXPECT_FALSE(editor->dlcVariety2->isEnabled());

    // the user's choices: the second entry of each list, by the keyboard
    const struct {
        QComboBox *combo;
        const char *field;
        QString name;
    } lookups[] = {{editor->dlcStorageType, "StorageTypeID", u"Tornsilo"_s},
                   {editor->dlcSilageAdditive, "SilageAdditiveID", u"Myrsyrabaserat medel"_s},
                   {editor->dlcContractor, "ContractorID", u"Maskinring"_s}};
    for (const auto &l : lookups) {
        SCOPED_TRACE(l.field);
        ASSERT_TRUE(l.combo->isVisible());
        l.combo->setFocus();
        QTest::keyClick(l.combo, Qt::Key_Down);
        QTest::keyClick(l.combo, Qt::Key_Down);
        EXPECT_EQ(l.combo->currentText(), l.name);
        EXPECT_EQ(r.FieldByName(QString::fromLatin1(l.field)).AsInteger(), 2);
    }
    auto *date = static_cast<platform::ds::DBDateEdit *>(editor->dteHarvestDate);
    date->setFocus();
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(date, u"2026-06-15"_s);
    EXPECT_EQ(date->text(), u"2026-06-15"_s);
    editor->mmoNotes->setFocus();
    QTest::keyClicks(editor->mmoNotes, u"Vall i regn"_s);
    QTest::keyClick(editor->mmoNotes, Qt::Key_Return);
    QTest::keyClicks(editor->mmoNotes, u"andra vallen"_s);
    editor->edtName->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(r.FieldByName(u"AdvisorComment"_s).AsString(), u"Vall i regn\nandra vallen"_s);

    // stored when the feedstuff is left, and shown again on coming back
    ASSERT_TRUE(gotoFeed(u"012-0005-001"_s));
    EXPECT_EQ(editor->dlcStorageType->currentIndex(), -1);
    EXPECT_TRUE(editor->mmoNotes->toPlainText().isEmpty());
    QSqlQuery q(data->NorForConnection());
    ASSERT_TRUE(q.exec(u"SELECT StorageTypeID, SilageAdditiveID, HarvestDate, Variety1ID, Variety2ID, ContractorID, "
                       u"AdvisorComment FROM HerdFeedStuff WHERE FormattedFeedStuffID = '010-0001-001'"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 2);
    EXPECT_EQ(q.value(2).toString().left(10), u"2026-06-15"_s);
    EXPECT_EQ(q.value(3).toInt(), 2);
    EXPECT_EQ(q.value(4).toInt(), 4);
    EXPECT_EQ(q.value(5).toInt(), 2);
    EXPECT_EQ(q.value(6).toString(), u"Vall i regn\nandra vallen"_s);
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    EXPECT_EQ(editor->dlcContractor->currentText(), u"Maskinring"_s);
    EXPECT_EQ(date->text(), u"2026-06-15"_s);
    EXPECT_EQ(editor->mmoNotes->toPlainText(), u"Vall i regn\nandra vallen"_s);
    testsupport::SaveScreenshot(editor, u"HerdFeedStuffEditOwnCrop"_s);
}

// A text refused as its edit is left by Tab: told once, quoting the text as
// typed; the edit keeps the focus and the text, selected, and nothing is
// stored; what is typed over it then counts.
TEST_F(Editor, ARefusedPriceNameOrHarvestDateKeepsItsEdit)
{
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    testsupport::FocusTakingMessages boxes;
    struct Case {
        const char *what;
        QLineEdit *edit;
        QString typed, refusal, corrected;
    };
    const Case cases[] = {
        {"price", editor->dbePrice[0], u"12x"_s, kNotANumber, u"12"_s},
        {"name", editor->edtName, QString(), u"Fältet 'Namn' måste ha ett värde"_s, u"Korn egen"_s},
        {"harvest date", static_cast<QLineEdit *>(editor->dteHarvestDate), u"2026-13-45"_s,
         u"'2026-13-45' är inte ett giltigt datum för fältet 'Skördedatum'"_s, u"20260815"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        herd->messages.clear();
        if (!c.edit->isVisible())
            editor->tbsView->setCurrentIndex(1);   // the harvest on the second page
        c.edit->setFocus();
        QTest::keyClick(c.edit, Qt::Key_A, Qt::ControlModifier);
        if (c.typed.isEmpty())
            QTest::keyClick(c.edit, Qt::Key_Delete);
        else
            QTest::keyClicks(c.edit, c.typed);
        QTest::keyClick(c.edit, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(messages(), QStringList{c.refusal});
        EXPECT_EQ(QApplication::focusWidget(), c.edit);
        EXPECT_EQ(c.edit->text(), c.typed);
        EXPECT_EQ(c.edit->selectedText(), c.typed);
        QTest::keyClicks(QApplication::focusWidget(), c.corrected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
    }
    EXPECT_NEAR(storedValue(barley, u"Price_Kg"_s).toDouble(), 12, 1e-9);
    EXPECT_EQ(data->cdsHerdFeedStuff.FieldByName(u"Name"_s).AsString(), u"Korn egen"_s);
    EXPECT_EQ(data->cdsHerdFeedStuff.FieldByName(u"HarvestDate"_s).AsDate(), QDate(2026, 8, 15));
}

namespace {

// The editor shown and active, with messages that take the focus as the real box does.
class TypedEditor : public Editor {
protected:
    void SetUp() override
    {
        Editor::SetUp();
        if (!HasFatalFailure())
            showActive();
    }
    void showActive()
    {
        editor = HerdFeedStuffEditForm.data();
        ASSERT_TRUE(editor);
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The text typed over the edit's own, without leaving it.
    static void typeOver(QLineEdit *edit, const QString &text) { testsupport::TypeOver(edit, text); }
    QPushButton *closeButton() const
    {
        for (QPushButton *b : editor->findChildren<QPushButton *>())
            if (b->text() == u"Stäng"_s)
                return b;
        return nullptr;
    }
    // A click on "Stäng"; true when the editor went.
    bool clickClose()
    {
        const QPointer<THerdFeedStuffEditForm> open = editor;
        QTest::mouseClick(closeButton(), Qt::LeftButton);
        settle();
        return !open;
    }
    QString storedName() const { return data->cdsHerdFeedStuff.FieldByName(u"Name"_s).AsString(); }
    // Barley in a correctable period closing, listed (a feedstuff used only in history is
    // listed when asked for) and current.
    void barleyInAPeriodClosing()
    {
        inRecentHistory(u"010-0001-001"_s);
        data->UpdateInUse(data->cdsHerdFeedStuffs);
        table->chkHistorical->setChecked(true);
        table->FilterClick(nullptr);
        ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    }
    testsupport::FocusTakingMessages boxes;
};

// A price or a name typed (no Tab), another program clicked and the editor
// clicked again: the text is still there, the program's activation (its
// table back on its feedstuff) puts nothing over it, and "Stäng" stores it.
TEST_F(TypedEditor, ATextTypedBeforeAnotherProgramIsStoredByStang)
{
    const struct {
        const char *what;
        QLineEdit *(*edit)(THerdFeedStuffEditForm &);
        QString typed;
    } cases[] = {
        {"Opt pris", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.dbePrice[0]; }, u"55"_s},
        {"Namn", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.edtName; }, u"Korn egen"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!HerdFeedStuffEditForm) {
            table->EditFormClick();
            showActive();
        }
        QLineEdit *edit = c.edit(*editor);
        typeOver(edit, c.typed);
        // another program takes the focus, then the editor is clicked again
        QApplication::setActiveWindow(nullptr);
        settle();
        QApplication::setActiveWindow(editor);
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        table->FormActivate(&frame());
        settle();
        EXPECT_EQ(edit->text(), c.typed);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_TRUE(clickClose());
        EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    }
    EXPECT_NEAR(storedValue(barley, u"Price_Kg"_s).toDouble(), 55, 1e-9);
    EXPECT_EQ(storedName(), u"Korn egen"_s);
}

// "12" typed in "Opt pris" (no Tab) and a click on the second page's tab: the
// price is stored as leaving it stores it, and the page changes; "12x" then
// refused by the tab's click keeps the first page and its edit.
TEST_F(TypedEditor, APageSwitchedAwayStoresItsTypedPriceOrKeepsThePageOnARefusal)
{
    QTabBar *tabs = editor->tbsView;
    QLineEdit *price = editor->dbePrice[0];
    typeOver(price, u"12"_s);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    settle();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_NEAR(storedValue(barley, u"Price_Kg"_s).toDouble(), 12, 1e-9);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_FALSE(editor->grpPrice->isVisible());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    settle();
    EXPECT_EQ(price->text(), u"12"_s);

    typeOver(price, u"12x"_s);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    settle();
    EXPECT_EQ(messages(), QStringList{kNotANumber});
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(editor->grpPrice->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), price);
    EXPECT_EQ(price->text(), u"12x"_s);
    EXPECT_NEAR(storedValue(barley, u"Price_Kg"_s).toDouble(), 12, 1e-9);
}

// The pages switched back and forth: the window keeps the height it had, on a
// 1366 x 768 screen (it grew to the room both pages need together and stayed so,
// its "Stäng" below the screen's edge).
TEST_F(TypedEditor, SwitchingPagesKeepsTheWindowsHeight)
{
    QTabBar *tabs = editor->tbsView;
    settle();
    const int height = editor->height();
    ASSERT_LE(editor->frameGeometry().height(), 768);
    for (int page : {1, 0, 1, 0}) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        settle();
        EXPECT_EQ(editor->height(), height) << "page " << page;
    }
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// Closing with a text typed and not yet left: stored ("Stäng" or the window's
// own close); refused, told once and the editor stays.
TEST_F(TypedEditor, ClosingStoresTheTypedTextOrKeepsTheEditorOverARefusal)
{
    typeOver(editor->edtName, u"Korn egen"_s);
    editor->close();
    settle();
    EXPECT_FALSE(HerdFeedStuffEditForm);
    EXPECT_EQ(storedName(), u"Korn egen"_s);

    table->EditFormClick();
    showActive();
    typeOver(editor->dbePrice[0], u"12x"_s);
    EXPECT_FALSE(clickClose());
    EXPECT_EQ(messages(), QStringList{kNotANumber + kCloseHeld});
    EXPECT_EQ(QApplication::focusWidget(), editor->dbePrice[0]);
    EXPECT_EQ(editor->dbePrice[0]->text(), u"12x"_s);
}

// "Namn" emptied and Tab: the message names "Namn"; Escape gives the stored
// name back. "Stäng" over the refused text tells it again, once, and keeps the
// editor with it; Escape there and "Stäng" closes, the old name kept. Escape
// over a typed price shows the stored one.
TEST_F(TypedEditor, EscapeOrStangGetsOutOfARefusedNameWithTheOldNameKept)
{
    const QString old = storedName();
    ASSERT_FALSE(old.isEmpty());
    const QString refusal = u"Fältet 'Namn' måste ha ett värde"_s;
    QLineEdit *name = editor->edtName;
    typeOver(name, QString());
    QTest::keyClick(name, Qt::Key_Tab);
    settle();
    EXPECT_EQ(messages(), QStringList{refusal});
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClick(name, Qt::Key_Escape);
    settle();
    EXPECT_EQ(name->text(), old);
    QTest::keyClick(name, Qt::Key_Tab);
    settle();
    EXPECT_EQ(messages(), QStringList{refusal});

    QLineEdit *price = editor->dbePrice[0];
    const QString shown = price->text();
    typeOver(price, u"77"_s);
    QTest::keyClick(price, Qt::Key_Escape);
    settle();
    EXPECT_EQ(price->text(), shown);
    QTest::keyClick(price, Qt::Key_Tab);
    settle();
    EXPECT_FALSE(storedValue(barley, u"Price_Kg"_s).isValid() && storedValue(barley, u"Price_Kg"_s).toDouble() == 77);

    typeOver(name, QString());
    QTest::keyClick(name, Qt::Key_Tab);
    settle();
    EXPECT_EQ(messages(), (QStringList{refusal, refusal}));
    EXPECT_FALSE(clickClose());
    EXPECT_EQ(messages(), (QStringList{refusal, refusal, refusal + kCloseHeld}));
    ASSERT_EQ(QApplication::focusWidget(), name);
    EXPECT_TRUE(name->text().isEmpty());
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_TRUE(clickClose());
    EXPECT_EQ(messages().size(), 3) << messages().join(u'|').toStdString();
    EXPECT_EQ(storedName(), old);
}

// A price the calculation component refuses is told in its cleaned words,
// its limits written as the program writes numbers.
TEST_F(TypedEditor, TheComponentsRefusalOfAPriceIsToldCleaned)
{
    QLineEdit *price = editor->dbePrice[0];
    typeOver(price, u"-5"_s);
    QTest::keyClick(price, Qt::Key_Tab);
    settle();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first(), u"Optimeringspris per kg foder: värdet -5 ligger utanför gränserna 0 - 100"_s
                                      + QChar(0x00A0) + u"000"_s);
    EXPECT_EQ(QApplication::focusWidget(), price);
    EXPECT_EQ(price->text(), u"-5"_s);
}

// A refused price when the main window is chosen (activated, and a press in
// it): told once, naming the way, and the editor takes the activation back
// with the focus, so the next key goes there. The activation alone is no
// choice of the user's (the window manager gives it as a window goes).
TEST_F(TypedEditor, AnotherWindowOfTheProgramChosenChecksThePriceOnce)
{
    frame().show();
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    QLineEdit *price = editor->dbePrice[0];
    typeOver(price, u"12x"_s);
    frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
    settle();
    EXPECT_EQ(messages(), QStringList());
    QTest::mouseClick(&frame(), Qt::LeftButton, {}, QPoint(2, frame().height() - 2));
    settle();
    EXPECT_EQ(messages(), QStringList{kNotANumber + kLeaveHeld});
    EXPECT_EQ(QApplication::activeWindow(), editor);
    EXPECT_EQ(QApplication::focusWidget(), price);
    EXPECT_EQ(price->text(), u"12x"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
    EXPECT_EQ(price->text(), u"5"_s);
    EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
}

// "-5" in "Opt pris" and Tab: refused by the component, told; "Stäng" tells it
// again and keeps it, Escape drops it and "Stäng" closes. Nothing of it stays:
// the editor opened again shows the price stored, and a farm price typed then
// is stored by "Stäng" (no refused price sent along with it).
TEST_F(TypedEditor, ARefusedPriceDroppedByStangIsGoneAndBlocksNoOtherPrice)
{
    QLineEdit *price = editor->dbePrice[0];
    typeOver(price, u"12"_s);
    QTest::keyClick(price, Qt::Key_Tab);
    settle();
    ASSERT_DOUBLE_EQ(inDatabase(barley, u"Price_Kg"_s).toDouble(), 12);
    typeOver(price, u"-5"_s);
    QTest::keyClick(price, Qt::Key_Tab);
    settle();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith(u"Optimeringspris per kg foder: värdet -5"_s)) << messages().first().toStdString();
    EXPECT_FALSE(clickClose());
    ASSERT_EQ(messages().size(), 2) << messages().join(u'|').toStdString();
    EXPECT_EQ(messages().last(), messages().first() + kCloseHeld);
    ASSERT_EQ(QApplication::focusWidget(), price);
    QTest::keyClick(price, Qt::Key_Escape);
    EXPECT_TRUE(clickClose());
    EXPECT_EQ(messages().size(), 2) << messages().join(u'|').toStdString();

    table->EditFormClick();
    showActive();
    EXPECT_EQ(editor->dbePrice[0]->text(), u"12"_s);
    typeOver(editor->dbePrice[2], u"195"_s);
    EXPECT_TRUE(clickClose());
    EXPECT_EQ(messages().size(), 2) << messages().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(inDatabase(barley, u"PriceActual_Kg"_s).toDouble(), 195);
    EXPECT_DOUBLE_EQ(inDatabase(barley, u"Price_Kg"_s).toDouble(), 12);
}

// Escape over a refused price gives the stored price back, and so it does over
// a text typed after the refusal.
TEST_F(TypedEditor, EscapeOverARefusedPriceShowsTheStoredOne)
{
    QLineEdit *price = editor->dbePrice[0];
    typeOver(price, u"12"_s);
    QTest::keyClick(price, Qt::Key_Tab);
    settle();
    for (const QString &after : {QString(), u"7"_s}) {
        SCOPED_TRACE(after.isEmpty() ? "the refused text" : "a text typed over it");
        typeOver(price, u"-5"_s);
        QTest::keyClick(price, Qt::Key_Tab);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), price);
        QTest::keyClicks(price, after);
        QTest::keyClick(price, Qt::Key_Escape);
        settle();
        EXPECT_EQ(price->text(), u"12"_s);
    }
    QTest::keyClick(price, Qt::Key_Tab);
    settle();
    EXPECT_EQ(messages().size(), 2) << messages().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(inDatabase(barley, u"Price_Kg"_s).toDouble(), 12);
}

// "-5" Tab (told), then "7" typed over it: the text is no longer the one told,
// and "Stäng" stores it instead of dropping it.
TEST_F(TypedEditor, APriceCorrectedAfterItsRefusalIsStoredByStang)
{
    QLineEdit *price = editor->dbePrice[0];
    typeOver(price, u"-5"_s);
    QTest::keyClick(price, Qt::Key_Tab);
    settle();
    ASSERT_EQ(messages().size(), 1);
    ASSERT_EQ(QApplication::focusWidget(), price);
    QTest::keyClicks(price, u"7"_s);
    EXPECT_TRUE(clickClose());
    EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(inDatabase(barley, u"Price_Kg"_s).toDouble(), 7);
}

// A price or a name typed (no Tab) on a full disk and "Stäng": the full disk
// told in its own words, the window stays with the text; tried again while the
// disk is still full: told again, still there; with room again "Stäng" stores
// it and closes without a word, and the editor opened again shows it.
TEST_F(TypedEditor, ATextStangCouldNotWriteOnAFullDiskIsWrittenByTheNextStang)
{
    // SQLite calls a write beyond the file-size limit a write error; the system's cause is a full disk
    const auto isDiskFault = [](const QString &told) { return told.startsWith(u"Disken är full."_s); };
    const struct {
        const char *what;
        QLineEdit *(*edit)(THerdFeedStuffEditForm &);
        QString typed;
    } cases[] = {
        {"Opt pris", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.dbePrice[0]; }, u"65"_s},
        {"Namn", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.edtName; }, u"Korn egen"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        herd->messages.clear();
        if (!HerdFeedStuffEditForm) {
            table->EditFormClick();
            showActive();
        }
        typeOver(c.edit(*editor), c.typed);
        {
            const testsupport::FileSizeLimit full(1);
            for (int tries = 1; tries <= 2; ++tries) {
                ASSERT_FALSE(clickClose());
                ASSERT_EQ(messages().size(), tries) << messages().join(u'|').toStdString();
                EXPECT_TRUE(isDiskFault(messages().last())) << messages().last().toStdString();
                EXPECT_EQ(c.edit(*editor)->text(), c.typed);
            }
        }
        EXPECT_TRUE(clickClose());
        EXPECT_EQ(messages().size(), 2) << messages().join(u'|').toStdString();
        table->EditFormClick();
        showActive();
        EXPECT_EQ(c.edit(*editor)->text(), c.typed);
    }
    EXPECT_DOUBLE_EQ(inDatabase(barley, u"Price_Kg"_s).toDouble(), 65);
    QSqlQuery q(data->NorForConnection());
    ASSERT_TRUE(q.exec(u"SELECT Name FROM HerdFeedStuff WHERE FormattedFeedStuffID = '010-0001-001'"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"Korn egen"_s);
}

// A price typed (no Tab) while another program holds the NorFor database and
// "Stäng": told that another program uses the database, named, the window stays with
// the text, and so at the next "Stäng"; once the other program lets go,
// "Stäng" stores it and closes without a word.
TEST_F(TypedEditor, APriceStangMetWithAnotherProgramsLockIsStoredOnceTheLockIsGone)
{
    QSqlQuery shortWait(data->NorForConnection());
    ASSERT_TRUE(shortWait.exec(u"PRAGMA busy_timeout = 50"_s));
    auto lock = std::make_unique<platform::sql::RawDb>(data->NorForConnection().databaseName(),
                                                       platform::sql::RawDb::ReadWrite);
    platform::sql::execRaw(lock->handle(), u"BEGIN IMMEDIATE"_s);
    QLineEdit *price = editor->dbePrice[0];
    typeOver(price, u"65"_s);
    for (int tries = 1; tries <= 2; ++tries) {
        ASSERT_FALSE(clickClose());
        ASSERT_EQ(messages().size(), tries) << messages().join(u'|').toStdString();
        EXPECT_TRUE(messages().last().startsWith(u"Databasen NorForOffline används just nu av ett annat program."_s))
            << messages().last().toStdString();
        EXPECT_EQ(price->text(), u"65"_s);
    }
    lock.reset();
    EXPECT_TRUE(clickClose());
    EXPECT_EQ(messages().size(), 2) << messages().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(inDatabase(barley, u"Price_Kg"_s).toDouble(), 65);
}

// The storage typed on the second page as the adviser types it, each field left
// by Tab: length 10, width 5 and height 2 store a volume of 100 with them; a
// volume of 80 typed afterwards clears the three dimensions; with 200 kg DM per
// m³ the total shows 16000.
TEST_F(TypedEditor, TheStorageTypedOnTheSecondPageStoresItsVolume)
{
    editor->tbsView->setCurrentIndex(1);
    settle();
    const auto edit = [this](const QString &field) { return editor->findChild<QLineEdit *>(field); };
    const auto stored = [this](const QString &field) {
        QSqlQuery q(data->NorForConnection());
        q.exec(u"SELECT %1 FROM HerdFeedStuff WHERE FormattedFeedStuffID = '010-0001-001'"_s.arg(field));
        return q.next() ? q.value(0) : QVariant();
    };
    const auto typeAndTab = [&](const QString &field, const QString &text) {
        typeOver(edit(field), text);
        QTest::keyClick(edit(field), Qt::Key_Tab);
        settle();
    };
    typeAndTab(u"StorageLength"_s, u"10"_s);
    typeAndTab(u"StorageWidth"_s, u"5"_s);
    typeAndTab(u"StorageHeight"_s, u"2"_s);
    EXPECT_EQ(edit(u"StorageVolume"_s)->text(), u"100"_s);
    EXPECT_DOUBLE_EQ(stored(u"StorageVolume"_s).toDouble(), 100);
    EXPECT_DOUBLE_EQ(stored(u"StorageHeight"_s).toDouble(), 2);
    typeAndTab(u"StorageVolume"_s, u"80"_s);
    for (const QString &dimension : {u"StorageLength"_s, u"StorageWidth"_s, u"StorageHeight"_s}) {
        EXPECT_TRUE(edit(dimension)->text().isEmpty()) << dimension.toStdString();
        EXPECT_TRUE(stored(dimension).isNull()) << dimension.toStdString();
    }
    typeAndTab(u"KgDryMatterPerM3"_s, u"200"_s);
    EXPECT_DOUBLE_EQ(data->cdsHerdFeedStuff.FieldByName(u"StorageKgDMTotal"_s).AsFloat(), 16000);
    EXPECT_DOUBLE_EQ(stored(u"StorageVolume"_s).toDouble(), 80);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// A name whose send fails on a full disk, typed over a feed's record that holds
// another change not sent yet (a volume): the record gets its stored name back
// and keeps that change, so that the next send, with room, stores the volume and
// not the name the user gave up with Escape.
TEST_F(TypedEditor, ANameThatCouldNotBeSentLeavesTheRecordsOtherChangeAndNotItself)
{
    const QString stored = storedName();
    platform::ds::ClientDataSet &r = data->cdsHerdFeedStuff;
    r.Edit();
    r.FieldByName(u"StorageVolume"_s).SetAsFloat(80);
    r.Post();
    typeOver(editor->edtName, u"Korn X"_s);
    {
        const testsupport::FileSizeLimit full(1);
        QTest::keyClick(editor->edtName, Qt::Key_Tab);
        settle();
        ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
        EXPECT_TRUE(messages().last().startsWith(u"Disken är full."_s)) << messages().last().toStdString();
        EXPECT_EQ(editor->edtName->text(), u"Korn X"_s);
        EXPECT_EQ(r.FieldByName(u"Name"_s).AsString(), stored);
        EXPECT_DOUBLE_EQ(r.FieldByName(u"StorageVolume"_s).AsFloat(), 80);
        QTest::keyClick(editor->edtName, Qt::Key_Escape);
        settle();
        EXPECT_EQ(editor->edtName->text(), stored);
    }
    EXPECT_TRUE(clickClose());
    EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
    QSqlQuery q(data->NorForConnection());
    ASSERT_TRUE(q.exec(u"SELECT Name, StorageVolume FROM HerdFeedStuff WHERE FormattedFeedStuffID = '010-0001-001'"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), stored);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 80);
}

// "40" Tab stores the price; the same price changed to 45 in the herd table
// then shows in the editor, and "Stäng" writes nothing of the 40 back.
TEST_F(TypedEditor, APriceStoredFromTheEditorGivesWayToALaterChangeInTheTable)
{
    QLineEdit *price = editor->dbePrice[0];
    typeOver(price, u"40"_s);
    QTest::keyClick(price, Qt::Key_Tab);
    settle();
    ASSERT_DOUBLE_EQ(inDatabase(barley, u"Price_Kg"_s).toDouble(), 40);
    table->Grid()->SetSelectedField(u"Price_Kg"_s);
    data->cdsHerdFeedStuffs.Edit();
    platform::ds::Field &listed = data->cdsHerdFeedStuffs.FieldByName(u"Price_Kg"_s);
    listed.SetAsFloat(45);
    table->dbgHerdFeedStuffFieldChanged(&listed);
    settle();
    ASSERT_DOUBLE_EQ(inDatabase(barley, u"Price_Kg"_s).toDouble(), 45);
    EXPECT_EQ(price->text(), u"45"_s);
    EXPECT_TRUE(clickClose());
    EXPECT_DOUBLE_EQ(inDatabase(barley, u"Price_Kg"_s).toDouble(), 45);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// "77" typed in the barley's "Opt pris" (no Tab) and the table moved to the
// water: the 77 is stored on the barley, the editor shows the water's own
// price, and closing stores nothing on the water.
TEST_F(TypedEditor, APriceTypedForOneFeedStaysWithIt)
{
    typeOver(editor->dbePrice[0], u"77"_s);
    ASSERT_TRUE(gotoFeed(u"012-0005-001"_s));
    settle();
    EXPECT_DOUBLE_EQ(inDatabase(barley, u"Price_Kg"_s).toDouble(), 77);
    EXPECT_EQ(editor->dbePrice[0]->text(), QString());
    EXPECT_TRUE(clickClose());
    EXPECT_FALSE(inDatabase(water, u"Price_Kg"_s).isValid()) << inDatabase(water, u"Price_Kg"_s).toString().toStdString();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// Enter over a refused price or name: told once, the text stays with the
// focus, selected, so that the next key replaces it (the name of a feedstuff
// in a correctable period closing may not change).
TEST_F(TypedEditor, EnterOverARefusedPriceOrNameLeavesTheTextSelected)
{
    ASSERT_NO_FATAL_FAILURE(barleyInAPeriodClosing());
    settle();
    const struct {
        const char *what;
        QLineEdit *edit;
        QString typed, refusal;
    } cases[] = {
        {"Opt pris", editor->dbePrice[0], u"12x"_s, kNotANumber},
        {"Namn", editor->edtName, u"Korn egen"_s,
         u"Detta fodermedel ingår i ett eller flera periodavslut och kan inte ändras!"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        herd->messages.clear();
        typeOver(c.edit, c.typed);
        QTest::keyClick(c.edit, Qt::Key_Return);
        settle();
        EXPECT_EQ(messages(), QStringList{c.refusal});
        EXPECT_EQ(QApplication::focusWidget(), c.edit);
        EXPECT_EQ(c.edit->text(), c.typed);
        EXPECT_EQ(c.edit->selectedText(), c.typed);
        QTest::keyClick(c.edit, Qt::Key_Escape);
    }
}

// A feedstuff in a correctable period closing keeps its storage, harvest and
// notes editable: a volume left for the name (a field that may not change
// there) and notes written by "Stäng" are stored without a word.
TEST_F(TypedEditor, AFeedInAPeriodClosingStoresItsSecondPage)
{
    ASSERT_NO_FATAL_FAILURE(barleyInAPeriodClosing());
    editor->tbsView->setCurrentIndex(1);
    settle();
    typeOver(editor->findChild<QLineEdit *>(u"StorageVolume"_s), u"90"_s);
    QTest::mouseClick(editor->edtName, Qt::LeftButton);
    settle();
    editor->mmoNotes->setFocus();
    QTest::keyClicks(editor->mmoNotes, u"Silo 2"_s);
    EXPECT_TRUE(clickClose());
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    QSqlQuery q(data->NorForConnection());
    ASSERT_TRUE(q.exec(u"SELECT StorageVolume, AdvisorComment FROM HerdFeedStuff WHERE FormattedFeedStuffID = '010-0001-001'"_s));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 90);
    EXPECT_EQ(q.value(1).toString(), u"Silo 2"_s);
}

// A cell of the editor's own grids typed and left open (an analysis value on the
// first page, an inventory amount on the second), and another program chosen:
// "Stäng" and the window's close write it before the editor goes. A value the
// cell refuses is told once and keeps the editor with the cell and its text.
TEST_F(TypedEditor, TheWayOutWritesACellOfTheEditorsOwnGrids)
{
    const struct {
        const char *what;
        bool inventory;
        bool byStang;
        QString typed;
    } cases[] = {{"a refused analysis value, Stäng", false, true, u"-5"_s},
                 {"an analysis value, Stäng", false, true, u"123"_s},
                 {"an analysis value, the window's close", false, false, u"124"_s},
                 {"an inventory amount, Stäng", true, true, u"1000"_s},
                 {"an inventory amount, the window's close", true, false, u"2000"_s}};
    int day = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!HerdFeedStuffEditForm) {
            table->EditFormClick();
            showActive();
        }
        platform::ds::DataGrid *grid = nullptr;
        QString field;
        int row = 0;
        if (c.inventory) {
            editor->tbsView->setCurrentIndex(1);
            settle();
            platform::ds::SqlTable &rows = editor->Inventory().Table();
            editor->Inventory().NewRow();
            rows.FieldByName(u"DAINV"_s).SetAsDate(QDate(2026, 11, 1).addDays(++day));
            grid = editor->dbgBesFodInv;
            field = u"VIFOD"_s;
            row = grid->Model()->CurrentRow();
        } else {
            platform::ds::ClientDataSet &values = data->cdsHerdParameterValues;
            ASSERT_TRUE(values.Locate(u"FSTParameterID"_s, u"CP"_s));
            grid = editor->dbgHerdParameterValues;
            field = u"Value"_s;
            row = values.RecNo() - 1;
        }
        const QPointer<QWidget> cell = celltyping::TypeIntoCell(grid, row, field, c.typed);
        ASSERT_TRUE(cell);
        QApplication::setActiveWindow(nullptr);
        settle();
        ASSERT_TRUE(cell);
        if (c.typed.startsWith(u'-')) {
            EXPECT_FALSE(clickClose());
            EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
            ASSERT_TRUE(HerdFeedStuffEditForm);
            ASSERT_TRUE(cell);
            EXPECT_EQ(celltyping::EditorText(cell), c.typed);
            EXPECT_NE(inDatabase(barley, u"CP"_s).toDouble(), -5);
            QTest::keyClick(cell, Qt::Key_Escape);
            settle();
            herd->messages.clear();
            EXPECT_TRUE(clickClose());
            continue;
        }
        if (c.byStang)
            EXPECT_TRUE(clickClose());
        else
            editor->close();
        settle();
        EXPECT_FALSE(HerdFeedStuffEditForm);
        EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
        if (c.inventory)
            EXPECT_EQ(herd->herdScalar(u"SELECT VIFOD FROM rv_besfodinv WHERE IDFODNR = '010-0001-001' AND DAINV = ?"_s,
                                       {QDate(2026, 11, 1).addDays(day)})
                          .toDouble(),
                      c.typed.toDouble());
        else
            EXPECT_DOUBLE_EQ(inDatabase(barley, u"CP"_s).toDouble(), c.typed.toDouble());
    }
}

// A name typed (no Tab) and the way out: the name goes into the feed's record
// before the record is sent to NorFor, so the NorFor database holds it ("Stäng",
// the window's close, and the settling of a quit, which keeps the editor open).
TEST_F(TypedEditor, TheWayOutWritesTheFieldsBeforeTheRecordIsSent)
{
    enum class Way { Stang, Close, Settle };
    const struct {
        const char *what;
        Way way;
        QString typed;
    } cases[] = {{"Stäng", Way::Stang, u"Korn ett"_s},
                 {"the window's close", Way::Close, u"Korn två"_s},
                 {"the quit's settling", Way::Settle, u"Korn tre"_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!HerdFeedStuffEditForm) {
            table->EditFormClick();
            showActive();
        }
        typeOver(editor->edtName, c.typed);
        if (c.way == Way::Stang)
            EXPECT_TRUE(clickClose());
        else if (c.way == Way::Close)
            editor->close();
        else
            EXPECT_TRUE(editor->SettleTypedInput());
        settle();
        EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
        QSqlQuery q(data->NorForConnection());
        ASSERT_TRUE(q.exec(u"SELECT Name FROM HerdFeedStuff WHERE FormattedFeedStuffID = '010-0001-001'"_s));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), c.typed);
    }
    // the settling left the editor as it was, on its feed
    ASSERT_TRUE(HerdFeedStuffEditForm);
    EXPECT_EQ(editor->edtName->text(), u"Korn tre"_s);
    EXPECT_EQ(data->cdsHerdFeedStuff.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"010-0001-001"_s);
}

// "Behandling" chosen anew on a feedstuff in a period closing of the last 16
// months: the refusal is told once, no particle size is asked, and the stored
// method shows again in the list; nothing is stored.
TEST_F(TypedEditor, AProcessingRefusedForAFeedInAPeriodClosingShowsTheStoredOne)
{
    ASSERT_NO_FATAL_FAILURE(barleyInAPeriodClosing());
    settle();
    const QVariant stored = data->cdsHerdFeedStuff.FieldByName(u"ProcessingID"_s).Value();
    const QString shown = editor->dlcProcessing->currentText();
    ASSERT_TRUE(editor->dlcProcessing->isEnabled());
    ASSERT_GT(editor->dlcProcessing->count(), 1);
    herd->messages.clear();
    editor->dlcProcessing->setFocus();
    QTest::keyClick(editor->dlcProcessing, editor->dlcProcessing->currentIndex() > 0 ? Qt::Key_Up : Qt::Key_Down);
    settle();
    EXPECT_EQ(messages(), QStringList{u"Detta fodermedel ingår i ett eller flera periodavslut och kan inte ändras!"_s});
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(u'|').toStdString();
    EXPECT_EQ(editor->dlcProcessing->currentText(), shown) << "the stored method shown again";
    EXPECT_EQ(data->cdsHerdFeedStuff.FieldByName(u"ProcessingID"_s).Value(), stored);
    EXPECT_TRUE(clickClose());
    EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
    QSqlQuery q(data->NorForConnection());
    ASSERT_TRUE(q.exec(u"SELECT ProcessingID FROM HerdFeedStuff WHERE FormattedFeedStuffID = '010-0001-001'"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0), stored);
}

// A mixture's processing and prices come from its recipe: on a mixture, from the
// herd table as from the mixture window, "Behandling" and the prices cannot be
// changed; on a feedstuff they can.
TEST_F(Editor, AMixturesProcessingAndPricesCannotBeChanged)
{
    const qint64 mixture = addMixture(barley, u"010-0001-001"_s);
    ASSERT_GT(mixture, 0);
    const auto changeable = [this] {
        bool prices = true;
        for (platform::ds::DBEdit *price : editor->dbePrice)
            prices = prices && price->isEnabled();
        return std::pair{editor->dlcProcessing->isEnabled(), prices};
    };
    ASSERT_TRUE(data->cdsHerdFeedStuffs.Locate(u"FeedStuffID"_s, mixture));
    EXPECT_EQ(changeable(), std::pair(false, false)) << "a mixture in the herd table";
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    EXPECT_EQ(changeable(), std::pair(true, true)) << "a feedstuff in the herd table";
    editor->SetDataMode(1);
    ASSERT_TRUE(data->cdsFeedMixtures.Locate(u"FeedStuffID"_s, mixture));
    EXPECT_EQ(changeable(), std::pair(false, false)) << "the mixture window's mixture";
}

} // namespace
