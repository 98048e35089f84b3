// The feedstuff editor over the herd table and the mixture window, in the main
// window as the program has it: the prices it shows, the feed its name and record
// are written for while another list moved last, and how often it tells a
// refusal that holds it on its feed.
#include "FeedStuffEnv.h"
#include "tests/app/QStringPrint.h"

#include "app/shell/ChildWindow.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataGrid.h"
#include "registers/FeedMixtureForm.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/Install.h"
#include "registers/FeedStuffGridSupport.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/GridCells.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace editoronitsfeed {

// "12x" typed in "Opt pris", as its refusal names it
const QString kPriceNotANumber = u"'12x' är inte ett giltigt flyttalsvärde för fältet 'Opt pris, öre/kg foder'"_s;

// Barley, a protein feed and a mixture of barley; the main window with the herd
// table and the mixture window, the editor opened from the mixture window.
class EditorBesideTheLists : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        shell::InstallDataErrorHandler();
        barley = add({u"010-0001"_s});
        protein = add({u"012-0005"_s});
        mixture = addMixture(barley, u"010-0001-001"_s);
        ASSERT_NE(mixture, 0);
        main = std::make_unique<shell::TMainForm>();
        main->resize(1100, 700);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        main->RegHerdFeedItemClick();
        table = qobject_cast<THerdFeedStuffForm *>(main->FindChild(shell::wnd::HerdFeed));
        ASSERT_TRUE(table);
        ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
        mixtures = qobject_cast<TFeedMixtureForm *>(main->OpenChildWindow(shell::wnd::Mix));
        ASSERT_TRUE(mixtures);
        settle();
        mixtures->EditFormClick();
        editor = HerdFeedStuffEditForm.data();
        ASSERT_TRUE(editor);
        ASSERT_EQ(editor->DataMode(), 1);
        settle();
    }
    void TearDown() override
    {
        main.reset();
        platform::ds::SetDataErrorHandler(nullptr);
        shell::ClearWindowRegistry();
        FeedStuffEnv::TearDown();
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    QString mixtureId() const
    {
        return data->cdsFeedMixtures.Lookup(u"FeedStuffID"_s, mixture, u"FormattedFeedStuffID"_s).toString();
    }
    // A field of a feed's record as the NorFor database holds it.
    QVariant inDatabase(qint64 feedStuffId, const QString &field)
    {
        QSqlQuery q(data->NorForConnection());
        q.prepare(u"SELECT %1 FROM HerdFeedStuff WHERE FeedStuffID = ?"_s.arg(field));
        q.addBindValue(feedStuffId);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }

    std::unique_ptr<shell::TMainForm> main;
    qint64 barley = 0, protein = 0, mixture = 0;
    QPointer<THerdFeedStuffForm> table;
    QPointer<TFeedMixtureForm> mixtures;
    QPointer<THerdFeedStuffEditForm> editor;
};

// The prices are shown with the decimals of their parameters, for a mixture as for
// a feed: per kg in whole öre, per kg DM with one decimal; the price as stored
// comes back to be typed over in the field that has the focus.
TEST_F(EditorBesideTheLists, PricesShowTheirParametersDecimalsForAMixtureAsForAFeed)
{
    ASSERT_TRUE(data->SetHerdParameterValue(249.236641221, barley, u"Price_Kg"_s, u"010-0001-001"_s));
    ASSERT_TRUE(data->SetHerdParameterValue(249.236641221, mixture, u"Price_Kg"_s, mixtureId()));
    const struct {
        const char *what;
        int mode;
    } cases[] = {{"a mixture", 1}, {"a feed", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mode == 0) {
            ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
            editor->SetDataMode(0);
        }
        editor->ShowPrices();
        ASSERT_NEAR(editor->PriceValue(TPriceEdit::PriceKg).toDouble(), 249.236641221, 1e-9);
        EXPECT_EQ(editor->dbePrice[0]->text(), u"249"_s);
        const double perDm = editor->PriceValue(TPriceEdit::PriceKgDM).toDouble();
        ASSERT_GT(perDm, 0);
        EXPECT_EQ(editor->dbePrice[1]->text(), QString::number(perDm, 'f', 1).replace(u'.', u','));
    }
    // typed over in full: the focus brings the stored price, unrounded
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    editor->dbePrice[0]->setFocus();
    settle();
    EXPECT_EQ(editor->dbePrice[0]->text(), u"249,236641221"_s);
}

// The data module's record follows whichever list scrolled last. The editor on
// the mixture, the herd table scrolled to the protein feed and the focus outside
// the editor: a name stored by the editor and the record it sends are the
// mixture's, and the protein feed keeps its own.
TEST_F(EditorBesideTheLists, TheNameAndTheRecordStoredLandOnTheEditorsFeedWhateverListMovedLast)
{
    platform::ds::ClientDataSet &record = data->cdsHerdFeedStuff;
    ASSERT_EQ(record.FieldByName(u"FeedStuffID"_s).AsLargeInt(), mixture);
    record.Edit();
    record.FieldByName(u"AdvisorComment"_s).SetAsString(u"Blandas på morgonen"_s);
    record.Post();
    ASSERT_TRUE(data->cdsHerdFeedStuffs.Locate(u"FeedStuffID"_s, protein));
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    table->Grid()->setFocus();
    settle();
    ASSERT_EQ(record.FieldByName(u"FeedStuffID"_s).AsLargeInt(), protein);
    ASSERT_FALSE(editor->isAncestorOf(QApplication::focusWidget()));
    const QVariant proteinName = inDatabase(protein, u"Name"_s);

    ASSERT_NO_THROW(editor->StoreHeaderChanges());
    EXPECT_EQ(inDatabase(mixture, u"AdvisorComment"_s).toString(), u"Blandas på morgonen"_s);
    EXPECT_TRUE(inDatabase(protein, u"AdvisorComment"_s).isNull());

    ASSERT_TRUE(data->cdsHerdFeedStuffs.Locate(u"FeedStuffID"_s, barley));
    ASSERT_TRUE(data->cdsHerdFeedStuffs.Locate(u"FeedStuffID"_s, protein));
    ASSERT_EQ(record.FieldByName(u"FeedStuffID"_s).AsLargeInt(), protein);
    ASSERT_NO_THROW(editor->StoreName(u"Blandning vinter"_s));
    ASSERT_NO_THROW(editor->StoreHeaderChanges());
    EXPECT_EQ(inDatabase(mixture, u"Name"_s).toString(), u"Blandning vinter"_s);
    EXPECT_EQ(inDatabase(protein, u"Name"_s), proteinName);
}

// A refused text holds the editor on its feed; a move to another feed asked for
// by the user's key tells it again, once for the key however many moves the key
// asks for, wherever on its way up from the field the key asks (the field, the
// editor around it), and once more for the next key.
TEST_F(EditorBesideTheLists, ARefusalHoldingTheFeedIsToldOncePerKey)
{
    testsupport::FocusTakingMessages box;
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    editor->SetDataMode(0);
    QLineEdit *price = editor->dbePrice[0];
    price->setFocus();
    QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(price, u"12x"_s);
    QTest::keyClick(price, Qt::Key_Tab);
    settle();
    ASSERT_EQ(messages(), QStringList{kPriceNotANumber});
    ASSERT_EQ(QApplication::focusWidget(), price);
    // a page down of the user's that asks for another feed twice, as it moves
    // several rows: once where the field receives it, which lets it go on, and
    // once more where the editor receives it on its way up, which takes it
    struct MoveOnPageDown : QObject {
        THerdFeedStuffEditForm *editor = nullptr;
        int *held = nullptr;
        bool takes = false;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_PageDown)
                return false;
            *held += editor->SettleForAnotherFeed() ? 0 : 1;
            return takes;
        }
    };
    int held = 0;
    MoveOnPageDown atTheField, atTheEditor;
    atTheField.editor = atTheEditor.editor = editor;
    atTheField.held = atTheEditor.held = &held;
    atTheEditor.takes = true;
    price->installEventFilter(&atTheField);
    editor->installEventFilter(&atTheEditor);
    for (int key = 1; key <= 2; ++key) {
        SCOPED_TRACE(key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        settle();
        EXPECT_EQ(held, 2 * key) << "the key reached the field and the editor";
        EXPECT_EQ(messages(), QStringList(key + 1, kPriceNotANumber));
        EXPECT_EQ(QApplication::focusWidget(), price);
        EXPECT_EQ(price->text(), u"12x"_s);
    }
    price->removeEventFilter(&atTheField);
    editor->removeEventFilter(&atTheEditor);
    QTest::keyClick(price, Qt::Key_Escape);
    EXPECT_TRUE(editor->SettleForAnotherFeed());
}

// The editor on barley, its storage 80 m³ at 200 kg DM per m³, and the mixture
// window's list scrolled, which takes the data module's record along: the values
// the editor only shows ("Tot, kg TS") are still barley's.
TEST_F(EditorBesideTheLists, WhatTheEditorShowsStaysItsFeedsWhenAnotherListScrolls)
{
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    editor->SetDataMode(0);
    ASSERT_NO_THROW(editor->StoreRecordField(u"StorageVolume"_s, 80));
    ASSERT_NO_THROW(editor->StoreRecordField(u"KgDryMatterPerM3"_s, 200));
    editor->tbsView->setCurrentIndex(1);
    settle();
    const QList<platform::ds::DBText *> shown = editor->grpStorage->findChildren<platform::ds::DBText *>();
    ASSERT_EQ(shown.size(), 1);
    const QString total = shown.first()->text();
    ASSERT_TRUE(total.contains(u"16"_s)) << total.toStdString();
    ASSERT_TRUE(data->cdsFeedMixtures.Locate(u"FeedStuffID"_s, mixture));
    settle();
    ASSERT_EQ(data->cdsHerdFeedStuff.FieldByName(u"FeedStuffID"_s).AsLargeInt(), mixture);
    EXPECT_EQ(shown.first()->text(), total);
}

// The mixture window's filter hiding the mixture the editor shows ("Alla som kan tas
// bort", the mixture now an ingredient of another) moves the list to the other
// mixture without a scroll: the editor stays on its mixture and a name typed is
// stored on it; a press on the list's row then leaves it for that row.
TEST_F(EditorBesideTheLists, AMixtureTheFilterHidesKeepsTheEditorAndItsName)
{
    const qint64 outer = addMixture(mixture, mixtureId(), 11, u"Blandning 2"_s);
    ASSERT_NE(outer, 0);
    ASSERT_TRUE(data->cdsFeedMixtures.Locate(u"FeedStuffID"_s, mixture));
    settle();
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    const QString shownId = editor->lblId->text();
    mixtures->cboFeedStuff->setCurrentIndex(uiRemovable);
    settle();
    ASSERT_EQ(data->cdsFeedMixtures.FieldByName(u"FeedStuffID"_s).AsLargeInt(), outer);
    EXPECT_EQ(editor->lblId->text(), shownId);
    EXPECT_EQ(editor->edtName->text(), u"Blandning"_s);

    testsupport::TypeOver(editor->edtName, u"Blandning vår"_s);
    QTest::keyClick(editor->edtName, Qt::Key_Tab);
    settle();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(inDatabase(mixture, u"Name"_s).toString(), u"Blandning vår"_s);
    EXPECT_EQ(inDatabase(outer, u"Name"_s).toString(), u"Blandning 2"_s);

    platform::ds::DataGrid &grid = *mixtures->Grid();
    testsupport::ClickCell(grid, grid.Model()->index(grid.Model()->CurrentRow(), grid.Model()->ColumnOfField(u"Name"_s)));
    settle();
    EXPECT_EQ(editor->edtName->text(), u"Blandning 2"_s);
    EXPECT_NE(editor->lblId->text(), shownId);
}

} // namespace editoronitsfeed
