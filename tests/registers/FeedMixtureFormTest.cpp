// The feed-mixture window on the data module wired to our component: a
// mixture composed through the window's operations, batches, deletes, recipe
// edits and reorders stored through the component, the usage filter, and the
// recipe editor's refusals.
#include "FeedStuffEnv.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/platform/dataset/CurrentCellShown.h"
#include "tests/app/QStringPrint.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/ScreenShows.h"

#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSetModel.h"
#include "registers/AddFeedMixtureDlg.h"
#include "registers/FeedMixtureForm.h"
#include "registers/SelectIngredientDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QTableView>
#include <QTest>

#include <gtest/gtest-spi.h>

using namespace registers;
using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the mixture window and its two dialogs end to end, then compares what the window shows,
// what the data module holds and what the offline database stored. Dialogs opened by the window
// are played by functions queued in steps, which must be queued before the call that opens them
// and run in that order. Shown messages are collected and compared as text, so many tests clear
// them just before the action of interest. Other tests build a dialog directly and call its
// handlers. A second fixture writes mixtures straight into the database to test the code proposal.
class MixtureWindow : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since herd and add() are used right after it. The feeds are
        // added without a sequence number and are found by the tests as batch 001, for example
        // "001-0001-001".
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        add({u"001-0001"_s, u"001-0002"_s, u"001-0003"_s, u"001-0004"_s, u"001-0005"_s, u"001-0006"_s,
             u"010-0001"_s});
    }
    TFeedMixtureForm &open()
    {
        // Created on the first call and handed out again afterwards, so a test has one window
        // however often it asks. Tests that must destroy the window themselves create their own
        // instead.
        if (!form)
            form = new TFeedMixtureForm(frame(), *data);
        return *form;
    }
    // A new mixture through the window: the add dialog, then the recipe editor.
    void newMixture(const QString &name, const QList<QPair<QString, double>> &feeds, const QString &code = QString())
    {
        // Both steps are queued before Append, which opens the two dialogs from inside the call.
        // The texts are captured by value because the functions are stored and run later. An empty
        // code keeps the number the dialog proposes.
        steps.push_back([name, code](QDialog &d) {
            auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
            dlg.edtFeedNameNew->setText(name);
            if (!code.isEmpty())
                dlg.edtFeedCode->setText(code);
            dlg.btnOkClick();
            return dlg.result();
        });
        // An amount of 0 for the first feed leaves it the 1 kg that a first ingredient gets by
        // itself, so {0, 2} makes a mixture of 1 + 2 = 3 kg dry matter.
        steps.push_back([feeds](QDialog &d) { return ComposeRecipe(d, feeds); });
        // The abort is the normal outcome, also when the mixture was created: the window does the
        // adding through its dialogs, and the data set's own append is given up so that no empty
        // row is left in insert state.
        EXPECT_THROW(data->cdsFeedMixtures.Append(), platform::EAbort);
    }
    QStringList ingredientOrder()
    {
        QStringList ids;
        ClientDataSet rows;
        // Read through a clone, so that sorting and walking the rows moves neither the cursor nor
        // the order of the data set the grid shows.
        rows.CloneCursor(data->cdsIngredientFeedStuffs, true);
        rows.SetIndexFieldNames(u"MixOrder"_s);
        for (rows.First(); !rows.Eof(); rows.Next())
            ids << rows.FieldByName(u"FormattedFeedStuffID"_s).AsString().mid(4, 4);
        // Keeps the four digits of the feed code: "001-0002-001" gives "0002". The group is lost,
        // so "001-0001-001" and "010-0001-001" both give "0001".
        return ids;
    }
    // Returns the first column of the first row, read from the offline database and not from the
    // module's data sets, so a test can tell what was stored from what is merely shown.
    QVariant offline(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(data->NorForConnection());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        // A failed query and an empty result both give an invalid QVariant, which converts to 0 or
        // to an empty string.
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }
    // The numeric key of the current row. It is taken before an action that deletes the row or may
    // move the cursor, so that the database can still be asked about that mixture.
    qint64 currentMixture() { return data->cdsFeedMixtures.FieldByName(u"FeedStuffID"_s).AsLargeInt(); }
    // The recipe dialog of a new mixture, shown, with two of the herd's
    // feedstuffs as its ingredients; no message shown yet.
    void showTwoIngredients(TSelectIngredientDlg &dlg)
    {
        dlg.SetMixtureName(u"Ny blandning"_s);
        dlg.show();
        dlg.FormActivate();
        ClientDataSet &herdList = dlg.HerdList();
        // AddIngredient takes the herd list's current row, so the cursor has to move on between
        // the two calls: adding a feed that is already in the recipe does nothing.
        herdList.First();
        dlg.AddIngredient();
        herdList.Next();
        dlg.AddIngredient();
        herd->messages.clear();
    }

    // The dialog active and `text` typed over the total kg dry matter, the box not left: the box.
    static QLineEdit *typeTotal(TSelectIngredientDlg &dlg, const QString &text)
    {
        // Keyboard focus reaches a widget only in the active window, so activation is awaited
        // before the box is focused; otherwise its later loss of focus, which the tests are about,
        // would not happen.
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QLineEdit *total = dlg.edtGivaTsKo;
        total->setFocus();
        // Selects the formatted total already in the box, so the typed text replaces it and is not
        // added to it.
        QTest::keyClick(total, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(total, text);
        return total;
    }

    TFeedMixtureForm *form = nullptr;
};

TEST_F(MixtureWindow, ANewUserComposesAMixtureOfThreeFeedsAndSeesItListed)
{
    TFeedMixtureForm &f = open();
    ASSERT_TRUE(f.Opened()) << messages().join(u'|').toStdString();
    EXPECT_EQ(f.windowTitle(), u"Foderblandningar"_s);
    EXPECT_EQ(f.Tag(), 1);
    EXPECT_EQ(f.lblRecordCount->text(), u"0 foder i urval"_s);
    // With no mixture in the list there is nothing to make a batch of, so the copy choice is
    // disabled, and the first code proposed is 1.
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
        EXPECT_EQ(dlg.windowTitle(), u"Lägg till foderblandning"_s);
        EXPECT_FALSE(dlg.rbnCopy->isEnabled());
        EXPECT_EQ(dlg.edtFeedCode->text(), u"1"_s);
        dlg.edtFeedNameNew->setText(u"Fullfoder"_s);
        dlg.btnOkClick();
        return dlg.result();
    });
    steps.push_back([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Ny foderblandning"_s);
        // The last argument is the total for the recipe. The amounts 1, 3 and 4 make 8 kg, and a
        // total of 16 scales them by 16 / 8 = 2.
        return ComposeRecipe(d, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 3}, {u"010-0001-001"_s, 4}}, u"16"_s);
    });
    EXPECT_THROW(data->cdsFeedMixtures.Append(), platform::EAbort);
    // The list of dialog titles proves both the order and that no third dialog came up.
    EXPECT_EQ(dialogs, (QStringList{u"Lägg till foderblandning"_s, u"Ny foderblandning"_s}));
    EXPECT_EQ(messages(), QStringList());
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 1);
    EXPECT_EQ(data->cdsFeedMixtures.State(), DataSetState::Browse);
    EXPECT_EQ(data->cdsFeedMixtures.FieldByName(u"Name"_s).AsString(), u"Fullfoder"_s);
    // Mixtures get feed group 99; code 1 and the first batch make "099-0001-001".
    EXPECT_EQ(data->cdsFeedMixtures.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"099-0001-001"_s);
    EXPECT_EQ(f.lblRecordCount->text(), u"1 foder i urval"_s);
    // 1 + 3 + 4 kg dry matter at 16 kg in all: every amount doubled (shares 12,5 / 37,5 / 50)
    EXPECT_EQ(ingredientOrder(), (QStringList{u"0001"_s, u"0002"_s, u"0001"_s}));
    EXPECT_NEAR(offline(u"SELECT SUM(Amount) FROM Ingredient WHERE FeedMixtureID = ?"_s, {currentMixture()}).toDouble(),
                16, 1e-9);
    // The third ingredient was composed with 4 kg and is stored as 8, so the database has the
    // scaled amount and not the one typed.
    EXPECT_NEAR(offline(u"SELECT Amount FROM Ingredient WHERE FeedMixtureID = ? AND MixOrder = 3"_s,
                        {currentMixture()}).toDouble(),
                8, 1e-9);
    EXPECT_EQ(data->cdsIngredientFeedStuffs.RecordCount(), 3);
    // both lists scrolled sideways: every key move shows the current cell beside the frozen columns
    f.resize(851, 600);
    f.show();
    QApplication::processEvents();
    for (TDBGridNew *g : {f.Grid(), f.IngredientGrid()}) {
        // Without a scroll range no column could be hidden and the walk below would pass without
        // testing anything, so the window is made narrow enough and that is asserted first.
        ASSERT_GT(g->horizontalScrollBar()->maximum(), 0) << g->objectName().toStdString();
        EXPECT_EQ(gridview::ColumnsHiddenWalkingAcross(*g, 0), QStringList()) << g->objectName().toStdString();
    }
}

TEST_F(MixtureWindow, ANewBatchShowsEverythingAndIsCurrent)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Bas"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 1);
    // the mixture is used by an alternative: the list shows it under that item
    data->HerdServices.FeedStuffUsage = [](const QString &, bool) { return 0x1; };
    // The usage word is a stored column and not looked up on reading: after the service is
    // replaced, UpdateInUse must run before a filter or a delete can see the new answer.
    data->UpdateInUse(data->cdsFeedMixtures);
    f.cboFeedStuff->setCurrentIndex(uiInAlternatives);
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 1);
    // From here the service gives no usage, so the new batch is not in any alternative and would
    // be hidden by the filter that is still set.
    data->HerdServices.FeedStuffUsage = nullptr;
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
        // The combo shows the number without leading zeros: "099-0001-001" is written "99-1-1".
        EXPECT_EQ(dlg.cboFeedMixture->currentText(), u"99-1-1"_s);
        dlg.rbnCopy->click();
        EXPECT_EQ(dlg.Mode, TMixtureCreation::NewBatch);
        // A batch takes over the code of its source, so the code box is emptied; the new row below
        // gets the same code 1 with the next sequence number, "099-0001-002".
        EXPECT_TRUE(dlg.edtFeedCode->text().isEmpty());
        dlg.edtFeedNameCopy->setText(u"Bas parti 2"_s);
        dlg.btnOkClick();
        return dlg.result();
    });
    EXPECT_THROW(data->cdsFeedMixtures.Append(), platform::EAbort);
    // The window goes back to the first item, which shows everything; otherwise the batch just
    // made would not be in the list and could not be current.
    EXPECT_EQ(f.cboFeedStuff->currentIndex(), 0);
    EXPECT_EQ(data->cdsFeedMixtures.RecordCount(), 2);
    EXPECT_EQ(data->cdsFeedMixtures.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"099-0001-002"_s);
    EXPECT_EQ(data->cdsFeedMixtures.FieldByName(u"Name"_s).AsString(), u"Bas parti 2"_s);
    EXPECT_EQ(data->cdsIngredientFeedStuffs.RecordCount(), 2);   // the batch's own recipe
}

TEST_F(MixtureWindow, DeleteIsRefusedWhileUsedAndAskedOtherwise)
{
    open();
    newMixture(u"Bas"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    // Kept now because the row is gone after the second delete, while its ingredients still have
    // to be counted by this key.
    const qint64 id = currentMixture();
    // the usage test reads the herd list's word
    data->HerdServices.FeedStuffUsage = [](const QString &, bool) { return 0x4; };
    data->UpdateInUse(data->cdsHerdFeedStuffs);
    // Both lists are refreshed: the refusal is decided from the herd list, while the mixture list
    // carries its own copy of the word. The bits count alternatives from 1, so 0x4, the third bit,
    // is reported as alternative 3.
    data->UpdateInUse(data->cdsFeedMixtures);
    herd->messages.clear();
    EXPECT_THROW(data->cdsFeedMixtures.Delete(), platform::EAbort);
    EXPECT_EQ(messages(), QStringList{u"Fodermedlet ingår i foderstatalternativ 3 och kan inte raderas!"_s});
    EXPECT_EQ(currentMixture(), id);

    data->HerdServices.FeedStuffUsage = [](const QString &, bool) { return 0; };
    data->UpdateInUse(data->cdsHerdFeedStuffs);
    data->UpdateInUse(data->cdsFeedMixtures);
    herd->messages.clear();
    // The answer is queued ahead of the delete, which asks its question from inside the call.
    herd->messages.answer(platform::ui::mrYes);
    // Aborts after a successful delete as well as after a refusal, since the window removes the
    // mixture itself. The empty list and the ingredient count below tell the two apart.
    EXPECT_THROW(data->cdsFeedMixtures.Delete(), platform::EAbort);
    EXPECT_EQ(messages(), QStringList{u"Radera fodermedel?"_s});
    EXPECT_TRUE(data->cdsFeedMixtures.IsEmpty());
    EXPECT_EQ(offline(u"SELECT COUNT(*) FROM Ingredient WHERE FeedMixtureID = ?"_s, {id}).toInt(), 0);
    // The busy flag has to be down again when the operation ends, even though it ended in an
    // exception.
    EXPECT_FALSE(FeedMixtureBusy);
}

TEST_F(MixtureWindow, ARecipeIsEditedAndItsIngredientsReordered)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Sex"_s, {{u"001-0001-001"_s, 0},
                          {u"001-0002-001"_s, 2},
                          {u"001-0003-001"_s, 3},
                          {u"001-0004-001"_s, 4},
                          {u"001-0005-001"_s, 5},
                          {u"001-0006-001"_s, 6}});
    ASSERT_EQ(ingredientOrder(), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0006"_s}));
    const qint64 id = currentMixture();
    // Reads the order from the database, where ingredientOrder reads the module's rows. Comparing
    // the two shows that a move reached storage and that the list was brought in line with it.
    const auto storedOrder = [&] {
        QStringList ids;
        QSqlQuery q(data->NorForConnection());
        q.prepare(u"SELECT h.FormattedFeedStuffID FROM Ingredient i JOIN HerdFeedStuff h ON h.FeedStuffID = "
                  u"i.FeedStuffID WHERE i.FeedMixtureID = ? ORDER BY i.MixOrder"_s);
        q.addBindValue(id);
        q.exec();
        while (q.next())
            ids << q.value(0).toString().mid(4, 4);
        return ids;
    };
    // 2 to 5: 3, 4, 5 move up one place
    EXPECT_TRUE(f.MoveIngredient(2, 5));
    EXPECT_EQ(ingredientOrder(), (QStringList{u"0001"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0002"_s, u"0006"_s}));
    // The rows between the two places shift by one and the moved row takes the target place: 1 2 3
    // 4 5 6 becomes 1 3 4 5 2 6.
    EXPECT_EQ(storedOrder(), ingredientOrder());
    // 5 to 2 puts it back
    EXPECT_TRUE(f.MoveIngredient(5, 2));
    EXPECT_EQ(storedOrder(), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0006"_s}));
    // onto its own place, or from a row that is not there: nothing is saved
    EXPECT_FALSE(f.MoveIngredient(3, 3));
    herd->messages.clear();
    // The recipe has six rows, so place 9 matches none: the user is told, and false means that
    // nothing was stored. The move onto its own place returns false too.
    EXPECT_FALSE(f.MoveIngredient(9, 1));
    EXPECT_EQ(messages(), QStringList{u"Hittade ej post"_s});

    // the recipe editor: the third removed, the first given 2 kg
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TSelectIngredientDlg &>(d);
        dlg.FormActivate();
        EXPECT_EQ(dlg.windowTitle(), u"Foderblandning"_s);
        EXPECT_EQ(dlg.edtNumber->text(), u"99-1-1"_s);
        // The six feeds were composed with 1 + 2 + 3 + 4 + 5 + 6 = 21 kg, shown with a decimal
        // comma and two decimals.
        EXPECT_EQ(dlg.edtGivaTsKo->text(), u"21,00"_s);
        ClientDataSet &t = dlg.TempIngredient();
        EXPECT_EQ(t.RecordCount(), 6);
        EXPECT_TRUE(t.Locate(u"MixOrder"_s, 3));
        // Removes the current row, which is why the third is located first. The rows after it are
        // renumbered without a gap and the follower becomes current: code 0004 moves from place 4
        // to 3.
        dlg.RemoveIngredient();
        EXPECT_EQ(t.FieldByName(u"MixOrder"_s).AsInteger(), 3);
        EXPECT_EQ(t.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"001-0004-001"_s);
        EXPECT_TRUE(t.Locate(u"MixOrder"_s, 1));
        t.Edit();
        t.FieldByName(u"MixtureDMRation"_s).SetValue(2);
        // The amount is set in code here, so the recalculation is started by hand; the tests make
        // this call after each such assignment to a dry matter amount in the open editor.
        dlg.Arithmetic().FieldChanged(t.FindField(u"MixtureDMRation"_s));
        dlg.btnOkClick();
        return dlg.result();
    });
    f.EditRecipe();
    EXPECT_EQ(storedOrder(), (QStringList{u"0001"_s, u"0002"_s, u"0004"_s, u"0005"_s, u"0006"_s}));
    // 21 kg less the removed 3, and the first feed raised from 1 to 2: 21 - 3 + 1 = 19.
    EXPECT_NEAR(offline(u"SELECT SUM(Amount) FROM Ingredient WHERE FeedMixtureID = ?"_s, {id}).toDouble(), 19, 1e-9);
    EXPECT_EQ(ingredientOrder(), storedOrder());
}

TEST_F(MixtureWindow, TheFilterFollowsTheUsageWord)
{
    herd->herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN) VALUES (202701, 13, 'Sommar'), "
                   u"(202701, 14, 'Vinter')"_s);
    TFeedMixtureForm &f = open();
    // One word for each mixture, M0 to M4. 0x1000 is bit 12 and stands for alternative 13, 0x2000
    // for alternative 14; the next two words lie above the alternatives, and the last mixture is
    // not used at all.
    const QList<int> usage{0x1000, 0x2000, 16384, 32768, 0};
    for (int i = 0; i < usage.size(); ++i)
        newMixture(u"M%1"_s.arg(i), {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 5);
    // The proposed codes run from 1 to 5 in the order of creation, so code minus 1 is the index:
    // "099-0003-001" gives 3 and so usage[2]. An id outside the list gets 0.
    data->HerdServices.FeedStuffUsage = [&](const QString &id, bool) { return usage.value(id.mid(4, 4).toInt() - 1); };
    data->UpdateInUse(data->cdsFeedMixtures);
    FillAlternativeCombo(*f.cboFeedStuff, 202701);
    f.FilterClick(nullptr);
    // Three fixed items and the two groups inserted above, so items 3 and 4 are the alternatives
    // 13 and 14.
    ASSERT_EQ(f.cboFeedStuff->count(), 5);
    const auto names = [&] {
        QStringList n;
        ClientDataSet rows;
        // Cloned with false, unlike the order helper, because here the filter in force on the list
        // is the thing under test and has to apply to the clone as well.
        rows.CloneCursor(data->cdsFeedMixtures, false);
        for (rows.First(); !rows.Eof(); rows.Next())
            n << rows.FieldByName(u"Name"_s).AsString();
        // Sorted by name, so the comparison does not depend on how the list is ordered.
        n.sort();
        return n;
    };
    // M2 is listed under none of the items. M3 appears only under the removable item, which also
    // ticks the historical box; the item for all leaves that box free to the user and shows
    // neither of them.
    const struct {
        int item;
        QStringList shown;
    } cases[] = {
        {uiAll, {u"M0"_s, u"M1"_s, u"M4"_s}},
        {uiInAlternatives, {u"M0"_s, u"M1"_s}},
        {uiRemovable, {u"M3"_s, u"M4"_s}},
        {3, {u"M0"_s}},   // "Foderstatsalt. 13 - Sommar"
        {4, {u"M1"_s}},
    };
    for (const auto &c : cases) {
        f.cboFeedStuff->setCurrentIndex(c.item);
        EXPECT_EQ(names(), c.shown) << c.item;
        EXPECT_EQ(f.lblRecordCount->text(), u"%1 foder i urval"_s.arg(c.shown.size()));
        // The box follows the item: ticked and locked for the removable ones, unticked and open
        // for all, unticked and locked for an alternative.
        EXPECT_EQ(f.chkHistorical->isChecked(), c.item == uiRemovable);
        EXPECT_EQ(f.chkHistorical->isEnabled(), c.item == uiAll);
    }
    EXPECT_EQ(f.cboFeedStuff->itemText(4), u"Foderstatsalt. 14 - Vinter"_s);
}

// Two mixtures, the second current; the filter set to an alternative that
// uses neither and back to "Alla": the recipe and "Senast ändrad" below are
// always those of the row current above, and nothing while the list is empty.
TEST_F(MixtureWindow, TheRecipeBelowIsTheCurrentMixturesThroughEveryFilterChange)
{
    herd->herdExec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN) VALUES (202701, 1, 'Alt 1')"_s);
    TFeedMixtureForm &f = open();
    // The two recipes have no feed in common, so the rows below tell by themselves which mixture
    // they belong to.
    newMixture(u"A"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    newMixture(u"B"_s, {{u"001-0003-001"_s, 0}, {u"001-0004-001"_s, 2}});
    ClientDataSet &mixtures = data->cdsFeedMixtures;
    ASSERT_EQ(mixtures.RecordCount(), 2);
    ASSERT_TRUE(mixtures.Locate(u"Name"_s, u"B"_s));
    const QMap<QString, QStringList> recipe{{u"A"_s, {u"0001"_s, u"0002"_s}}, {u"B"_s, {u"0003"_s, u"0004"_s}}};
    // the mixture current above, and what the lower grid and its label show
    const auto current = [&] { return mixtures.IsEmpty() ? QString() : mixtures.FieldByName(u"Name"_s).AsString(); };
    // Checks four things that must agree: the current row, the module's ingredient rows, the rows
    // in the lower grid and the label. For an empty name the map gives an empty list, so the same
    // checks demand an empty lower part.
    const auto expectBelow = [&](const QString &mixture) {
        EXPECT_EQ(current(), mixture);
        EXPECT_EQ(ingredientOrder(), recipe.value(mixture));
        EXPECT_EQ(f.IngredientGrid()->Model()->rowCount(), recipe.value(mixture).size());
        EXPECT_EQ(f.lblLastEdited->text(),
                  mixture.isEmpty() ? QString() : mixtures.FieldByName(u"LastEdited"_s).DisplayText());
    };
    expectBelow(u"B"_s);
    ASSERT_EQ(f.cboFeedStuff->itemText(uiFirstAlternative), u"Foderstatsalt. 1 - Alt 1"_s);
    f.cboFeedStuff->setCurrentIndex(uiFirstAlternative);
    EXPECT_EQ(f.lblRecordCount->text(), u"0 foder i urval"_s);
    // None of the mixtures is used by the alternative, so the list is empty and the recipe of B
    // must not stay behind in the lower grid.
    expectBelow(QString());
    f.cboFeedStuff->setCurrentIndex(uiAll);
    EXPECT_EQ(f.lblRecordCount->text(), u"2 foder i urval"_s);
    // Which of the two is current after the list fills again is left open; required is that there
    // is one, and that the lower part shows its recipe.
    ASSERT_FALSE(current().isEmpty());
    expectBelow(current());
    // and through a change that keeps the current mixture
    ASSERT_TRUE(mixtures.Locate(u"Name"_s, u"B"_s));
    f.cboFeedStuff->setCurrentIndex(uiRemovable);
    // An unused mixture counts as removable, so B is still in the list after the change and must
    // keep both its place as current row and its recipe.
    expectBelow(u"B"_s);
}

TEST_F(MixtureWindow, ARecipeThatCannotBeReadIsNeitherEditedNorStored)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Bas"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    const qint64 id = currentMixture();
    // An unusable login makes the component refuse from here on. The mixture was created before
    // that, so there is a recipe on disk that must survive.
    data->LoginId = u"not a login"_s;
    herd->messages.clear();
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TSelectIngredientDlg &>(d);
        dlg.FormActivate();
        EXPECT_TRUE(dlg.LoadFailed());
        EXPECT_FALSE(dlg.btnOk->isEnabled());
        // The handler is called although the button is disabled: it has to refuse by itself after
        // a failed load, because storing the empty working copy would wipe out the recipe.
        dlg.btnOkClick();
        return dlg.result();
    });
    f.EditRecipe();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().at(0).startsWith(u"Receptet för blandningen kunde inte läsas"_s));
    // Still the 1 + 2 kg it was created with.
    EXPECT_NEAR(offline(u"SELECT SUM(Amount) FROM Ingredient WHERE FeedMixtureID = ?"_s, {id}).toDouble(), 3, 1e-9);
}

TEST_F(MixtureWindow, OkRefusesASingleFeedAndAShareOfNothing)
{
    open();
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
        dlg.edtFeedNameNew->setText(u"X"_s);
        dlg.btnOkClick();
        return dlg.result();
    });
    // Plays the recipe editor after the add dialog above was accepted. The message list is not
    // cleared in between, so the two refusals are found at positions 0 and 1.
    steps.push_back([this](QDialog &d) {
        auto &dlg = static_cast<TSelectIngredientDlg &>(d);
        dlg.FormActivate();
        dlg.HerdList().Locate(u"FormattedFeedStuffID"_s, u"001-0001-001"_s);
        dlg.AddIngredient();
        dlg.AddIngredient();   // already there: nothing
        ClientDataSet &t = dlg.TempIngredient();
        EXPECT_EQ(t.RecordCount(), 1);
        // The first ingredient makes up the whole mixture: it is given 1 kg and 100 %.
        EXPECT_DOUBLE_EQ(t.FieldByName(u"MixtureDMRation"_s).AsFloat(), 1);
        EXPECT_DOUBLE_EQ(t.FieldByName(u"MixturePct"_s).AsFloat(), 100);
        dlg.btnOkClick();
        EXPECT_EQ(messages().value(0), u"Minst två fodermedel måste ingå i en blandning!"_s);
        dlg.HerdList().Locate(u"FormattedFeedStuffID"_s, u"001-0002-001"_s);
        dlg.AddIngredient();
        // A second ingredient starts without an amount and so with a share of 0 %, which OK
        // refuses until an amount is entered.
        EXPECT_TRUE(t.FieldByName(u"MixtureDMRation"_s).IsNull());
        EXPECT_DOUBLE_EQ(t.FieldByName(u"MixturePct"_s).AsFloat(), 0);
        dlg.btnOkClick();
        EXPECT_EQ(messages().value(1), u"0 är inte ett giltigt värde för fältet 'Andel %'"_s);
        // Rejected is 0, the value a dialog has before it is closed, so this shows that neither OK
        // closed it with success. The reject that follows is what ends the step.
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        dlg.reject();
        return dlg.result();
    });
    EXPECT_THROW(data->cdsFeedMixtures.Append(), platform::EAbort);
    EXPECT_TRUE(data->cdsFeedMixtures.IsEmpty());
}

TEST_F(MixtureWindow, CodesThatAreNoFourDigitNumberCreateNothing)
{
    open();
    // One code above the four digits, one that is no number and one below the lowest code, 1.
    for (const QString &code : {u"10000"_s, u"1a"_s, u"0"_s}) {
        herd->messages.clear();
        steps.push_back([code](QDialog &d) {
            auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
            dlg.edtFeedNameNew->setText(u"X"_s);
            // setText cuts its text to the maximum length, so the limit is widened to let all of
            // "10000" reach the check made by OK.
            dlg.edtFeedCode->setMaxLength(10);
            dlg.edtFeedCode->setText(code);
            dlg.btnOkClick();
            EXPECT_EQ(dlg.result(), QDialog::Rejected);
            return dlg.result();
        });
        // Aborts as in the successful case; the unchanged, empty list shows that nothing was
        // created.
        EXPECT_THROW(data->cdsFeedMixtures.Append(), platform::EAbort);
        ASSERT_EQ(messages().size(), 1) << code.toStdString();
        EXPECT_TRUE(messages().at(0).startsWith(code + u" är inte ett giltigt värde för fältet 'Kod nr'"_s))
            << messages().at(0).toStdString();
        EXPECT_TRUE(data->cdsFeedMixtures.IsEmpty());
    }
    EXPECT_EQ(dialogs.size(), 3);   // the recipe editor never opened
}

TEST_F(MixtureWindow, TheAddDialogProposesTheNextCodeAndNamesTheBatchSource)
{
    open();
    newMixture(u"A"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}}, u"3"_s);
    newMixture(u"B"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}}, u"12"_s);
    TAddFeedMixtureDlg dlg(nullptr, *data);
    // The highest code plus one, 12 + 1, and not the gap after 3.
    EXPECT_EQ(dlg.edtFeedCode->text(), u"13"_s);
    // In the mode for a new mixture OK follows the name box with each change of its text, in both
    // directions.
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    dlg.edtFeedNameNew->setText(u"N"_s);
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    dlg.edtFeedNameNew->clear();
    EXPECT_FALSE(dlg.btnOk->isEnabled());
    // "-1" says that there is no source; an id is given back only in batch mode.
    EXPECT_EQ(dlg.GetSourceMixtureId(), u"-1"_s);
    dlg.SetMode(TMixtureCreation::NewBatch);
    EXPECT_TRUE(dlg.edtFeedCode->text().isEmpty());
    // The empty name box of the other mode no longer holds OK back.
    EXPECT_TRUE(dlg.btnOk->isEnabled());
    dlg.SelectMixture(u"099-0012-001"_s);
    EXPECT_EQ(dlg.cboFeedMixture->currentText(), u"99-12-1"_s);
    EXPECT_EQ(dlg.GetSourceMixtureId(), u"099-0012-001"_s);
    // A batch has neither a code nor a feed type of its own to give, so both are 0.
    EXPECT_EQ(dlg.GetFeedCode(), 0);
    EXPECT_EQ(dlg.GetFeedTypeId(), 0);
    dlg.SetMode(TMixtureCreation::NewMixture);
    // Going back to the new mixture brings the proposal back as well, so switching modes loses
    // nothing.
    EXPECT_EQ(dlg.edtFeedCode->text(), u"13"_s);
    EXPECT_EQ(dlg.GetFeedCode(), 13);
    EXPECT_GT(dlg.GetFeedTypeId(), 0);

    // the ration windows' new mixture: the batch controls stay off whatever is clicked
    steps.push_back([](QDialog &d) {
        auto &ask = static_cast<TAddFeedMixtureDlg &>(d);
        // Clicking the choice for a new mixture refreshes which controls are enabled, and that
        // must not turn the batch controls on when the caller has ruled batches out.
        ask.rbnNew->click();
        EXPECT_FALSE(ask.rbnCopy->isEnabled());
        EXPECT_FALSE(ask.cboFeedMixture->isEnabled());
        EXPECT_FALSE(ask.edtFeedNameCopy->isEnabled());
        ask.edtFeedNameNew->setText(u"Från nivå 2"_s);
        ask.btnOkClick();
        return ask.result();
    });
    TNewMixtureAnswer answer;
    // The false rules out a batch. The dialog only asks here: the answer comes back in the
    // structure, and nothing is created by the call.
    ASSERT_TRUE(AskNewFeedMixture(nullptr, *data, false, answer));
    EXPECT_EQ(answer.FeedCode, 13);
    EXPECT_EQ(answer.Name, u"Från nivå 2"_s);
    EXPECT_GT(answer.FeedTypeId, 0);
    EXPECT_FALSE(answer.NewBatch);
}

TEST_F(MixtureWindow, TheColumnListsHaveTheirFixedPartAndParameters)
{
    TFeedMixtureForm &f = open();
    // A column entry is a line of parts separated by tabs. Part 0 is the field name, and part 3
    // says whether the column is read-only, "T" or "F".
    const auto fields = [](const QStringList &lines) {
        QStringList names;
        for (const QString &line : lines)
            names << line.section(u'\t', 0, 0);
        return names;
    };
    const QStringList mix = fields(f.ColumnList()), ing = fields(f.IngredientColumnList());
    // The first ten columns are fixed in number and order; the columns for the feed parameters
    // come after them, and the next test relies on that when it skips ten entries.
    EXPECT_EQ(mix.mid(0, 10), (QStringList{u"FeedGroupID"_s, u"FeedCode"_s, u"SequenceNumber"_s, u"Name"_s,
                                          u"FeedTypeID"_s, u"MixturePctTotal"_s, u"MixtureDMRationTotal"_s,
                                          u"MixtureRationTotal"_s, u"ProcessingName"_s, u"PurchaseFeedPct"_s}));
    EXPECT_EQ(ing.mid(5, 3), (QStringList{u"MixturePct"_s, u"Amount"_s, u"MixtureRation"_s}));
    EXPECT_TRUE(mix.contains(u"DM"_s));
    EXPECT_TRUE(ing.contains(u"ME"_s));
    // A sort on a parameter is completed by group, code and sequence number, so mixtures with
    // equal values still have a definite order.
    EXPECT_TRUE(f.SortList().contains(u"DM;FeedGroupID;FeedCode;SequenceNumber"_s));
    EXPECT_EQ(f.ColumnList().value(3).section(u'\t', 3, 3), u"F"_s);   // the name can be edited
    EXPECT_EQ(f.IngredientColumnList().value(3).section(u'\t', 3, 3), u"T"_s);
}

// A mixture's parameter values are calculated from its recipe: every parameter column of both
// grids is read-only, and "25" typed on the mixture's "Egen odl % av TS" with Enter opens no
// editor, changes no value and stores nothing.
TEST_F(MixtureWindow, AMixturesParameterColumnsTakeNoTyping)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Bas"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    const qint64 id = currentMixture();
    f.resize(851, 600);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.SetShowSelection(false);
    for (const QStringList *list : {&f.ColumnList(), &f.IngredientColumnList()}) {
        int parameters = 0;
        // Skips the ten fixed columns. The count is checked afterwards, because a list without
        // parameters would pass the loop with nothing examined.
        for (const QString &entry : list->mid(10)) {
            EXPECT_EQ(entry.section(u'\t', 3, 3), u"T"_s) << entry.toStdString();
            ++parameters;
        }
        EXPECT_GT(parameters, 10);
    }
    for (TDBGridNew *g : {f.Grid(), f.IngredientGrid()}) {
        DataSetModel *model = g->Model();
        int parameters = 0;
        // The same rule seen from the grid: fields with Tag 1 are the parameter columns, and the
        // model must not report their cells as editable.
        for (int c = 0; c < model->columnCount(); ++c)
            if (Field *field = model->FieldAt(c); field && field->Tag == 1) {
                EXPECT_FALSE(model->flags(model->index(0, c)) & Qt::ItemIsEditable)
                    << g->objectName().toStdString() << " " << field->FieldName().toStdString();
                ++parameters;
            }
        EXPECT_GT(parameters, 10) << g->objectName().toStdString();
    }
    ClientDataSet &l = data->cdsFeedMixtures;
    const QString shown = l.FieldByName(u"OwnCrop_pct"_s).DisplayText();
    // The stored time of the last change is compared before and after, which would reveal a store
    // that wrote the same value again.
    const QVariant edited = offline(u"SELECT LastEdited FROM HerdFeedStuff WHERE FeedStuffID = ?"_s, {id});
    const auto ownCrop = [&] {
        // Value and origin in one text. ifnull is needed because joining a null with || gives
        // null, and a row without a value would then look the same as no row.
        return offline(u"SELECT ifnull(Value, '-') || OriginID FROM HerdParameterValue WHERE FeedStuffID = ? AND FSTParameterID = ?"_s,
                       {id, u"OwnCrop_pct"_s});
    };
    const QVariant ownCropBefore = ownCrop();
    herd->messages.clear();
    // RecNo counts from 1 and grid rows from 0. A null editor is the wanted result, and the
    // selected field checked next proves that the keys do go to this column.
    EXPECT_EQ(celltyping::OpenCellEditor(f.Grid(), l.RecNo() - 1, u"OwnCrop_pct"_s), nullptr);
    ASSERT_EQ(f.Grid()->SelectedField()->FieldName(), u"OwnCrop_pct"_s);
    QTest::keyClicks(f.Grid(), u"25"_s);
    QTest::keyClick(f.Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(l.State(), DataSetState::Browse);
    EXPECT_EQ(currentMixture(), id);
    EXPECT_EQ(l.FieldByName(u"OwnCrop_pct"_s).DisplayText(), shown);
    EXPECT_EQ(offline(u"SELECT LastEdited FROM HerdFeedStuff WHERE FeedStuffID = ?"_s, {id}), edited);
    EXPECT_EQ(ownCrop(), ownCropBefore);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

TEST_F(MixtureWindow, ASecretMeValueShowsNowhereAndCannotBeEdited)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Hemlig"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    ClientDataSet &mixtures = data->cdsFeedMixtures;
    ClientDataSet &ingredients = data->cdsIngredientFeedStuffs;
    ASSERT_NE(mixtures.FindField(u"SecretAnalysis"_s), nullptr);
    ASSERT_NE(mixtures.FindField(u"ME"_s), nullptr);
    // the mixture and its first ingredient with a secret analysis
    NorForEventsSuspended = true;
    // Both data sets get the same treatment, the mixture for the upper grid and its ingredient for
    // the lower one, while the module's events are suspended so that the posts are not taken for
    // edits by the user.
    for (ClientDataSet *ds : {&mixtures, &ingredients}) {
        ds->First();
        ds->Edit();
        ds->FieldByName(u"SecretAnalysis"_s).SetAsBoolean(true);
        // A value is put in where there is none; an empty cell would otherwise prove nothing about
        // hiding.
        if (ds->FieldByName(u"ME"_s).IsNull())
            ds->FieldByName(u"ME"_s).SetValue(11.5);
        ds->Post();
    }
    NorForEventsSuspended = false;
    for (TDBGridNew *g : {f.Grid(), f.IngredientGrid()}) {
        DataSetModel *model = g->Model();
        // Stays -1 if the grid has no such column, and the assertion after the loop stops the test
        // before an invalid cell is asked for.
        int column = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->FieldAt(c) && model->FieldAt(c)->FieldName() == u"ME"_s)
                column = c;
        ASSERT_GE(column, 0) << g->objectName().toStdString();
        const QModelIndex cell = model->index(0, column);
        EXPECT_TRUE(model->data(cell, Qt::DisplayRole).toString().isEmpty()) << g->objectName().toStdString();
        // The value is withheld for editing as well as for display, since an editor is filled from
        // the edit role and would give the secret away.
        EXPECT_TRUE(model->data(cell, Qt::EditRole).toString().isEmpty()) << g->objectName().toStdString();
        EXPECT_FALSE(model->flags(cell) & Qt::ItemIsEditable) << g->objectName().toStdString();
    }
}

} // namespace

namespace {

TEST_F(MixtureWindow, AReorderThatCannotBeStoredIsShownAndUndone)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Tre"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}, {u"001-0003-001"_s, 3}});
    ASSERT_EQ(ingredientOrder(), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
    // Set only after the mixture exists; from now on the component refuses to store, so the move
    // fails at its last step.
    data->LoginId = u"not a login"_s;
    herd->messages.clear();
    EXPECT_FALSE(f.MoveIngredient(1, 3));
    EXPECT_EQ(messages().size(), 1);
    // The rows are back in the order they had: a failed store must not leave the list with an
    // order the database does not have. The busy flag is released on this path too.
    EXPECT_EQ(ingredientOrder(), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
    EXPECT_FALSE(FeedMixtureBusy);
}

TEST_F(MixtureWindow, ANameEditIsStoredOnlyWhenItChanges)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Bas"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    const qint64 id = currentMixture();
    ClientDataSet &l = data->cdsFeedMixtures;
    const QVariant edited = offline(u"SELECT LastEdited FROM HerdFeedStuff WHERE FeedStuffID = ?"_s, {id});
    l.Edit();
    l.FieldByName(u"Name"_s).SetValue(u"Bas"_s);
    // The same name entered again: no store takes place, so the time of the last change stays as
    // it was. The row is still in edit state and is cancelled before the next attempt.
    f.dbgFeedMixtureFieldChanged(l.FindField(u"Name"_s));
    l.Cancel();
    EXPECT_EQ(offline(u"SELECT LastEdited FROM HerdFeedStuff WHERE FeedStuffID = ?"_s, {id}), edited);
    l.Edit();
    l.FieldByName(u"Name"_s).SetValue(u"Bas vinter"_s);
    f.dbgFeedMixtureFieldChanged(l.FindField(u"Name"_s));
    // With a new text the handler does the storing itself; the test makes no post, yet the row is
    // back in browse state and remains current.
    EXPECT_EQ(l.State(), DataSetState::Browse);
    EXPECT_EQ(offline(u"SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = ?"_s, {id}).toString(), u"Bas vinter"_s);
    EXPECT_EQ(currentMixture(), id);
}

TEST_F(MixtureWindow, TheEditorFindsByNumberAndNameAndFiltersByGroup)
{
    add({u"012-0002"_s, u"012-0005"_s});
    TSelectIngredientDlg dlg(nullptr, *data);
    dlg.SetMixtureName(u"X"_s);
    dlg.FormActivate();
    ClientDataSet &herdList = dlg.HerdList();
    const auto current = [&] { return herdList.FieldByName(u"FormattedFeedStuffID"_s).AsString(); };
    // The short form is enough: "12-5" is read as group 12 and code 5 and finds "012-0005-001".
    dlg.edtFindNumber->setText(u"12-5"_s);
    EXPECT_EQ(current(), u"012-0005-001"_s);
    // Lookup fetches the name without moving the cursor, so the jump to this feed is the work of
    // the name box. Searching by one box empties the other.
    dlg.edtFindName->setText(herdList.Lookup(u"FormattedFeedStuffID"_s, u"010-0001-001"_s, u"Name"_s).toString());
    EXPECT_EQ(current(), u"010-0001-001"_s);
    EXPECT_TRUE(dlg.edtFindNumber->text().isEmpty());
    // a feed group: the list holds that group only, searched by code
    dlg.cboFeedGroup->setCurrentIndex(dlg.cboFeedGroup->findData(12));
    EXPECT_EQ(herdList.RecordCount(), 2);
    // The group has the codes 2 and 5. Typing 3 lands on 5, the next code upwards, although 2 is
    // closer by number.
    dlg.edtFindNumber->setText(u"3"_s);   // the nearest code
    EXPECT_EQ(current(), u"012-0005-001"_s);
    dlg.edtFindNumber->setText(u"2"_s);
    EXPECT_EQ(current(), u"012-0002-001"_s);
    EXPECT_TRUE(dlg.edtFindName->text().isEmpty());
    // the group 12 code 5 feed may have no share of the dry matter
    herdList.Locate(u"FormattedFeedStuffID"_s, u"012-0005-001"_s);
    dlg.AddIngredient();
    EXPECT_TRUE(dlg.Arithmetic().HasGroup12Code5Feed);
    // While the recipe holds this feed the total cannot be typed, since an ingredient without dry
    // matter does not follow a scaling of it. Removing the feed opens the box again.
    EXPECT_FALSE(dlg.edtGivaTsKo->isEnabled());
    dlg.RemoveIngredient();
    EXPECT_FALSE(dlg.Arithmetic().HasGroup12Code5Feed);
    EXPECT_TRUE(dlg.edtGivaTsKo->isEnabled());
}

TEST_F(MixtureWindow, ARefusedRecipeCellKeepsTheDialogAndItsRows)
{
    add({u"012-0002"_s, u"012-0005"_s});
    shell::InstallDataErrorHandler();
    // The handler is global, so it is taken down however the test ends, including an early return
    // from a failed assertion.
    const auto restore = qScopeGuard([] { SetDataErrorHandler(nullptr); });
    TSelectIngredientDlg dlg(nullptr, *data);
    showTwoIngredients(dlg);
    ASSERT_EQ(dlg.TempIngredient().RecordCount(), 2);
    QWidget *editor = celltyping::OpenCellEditor(dlg.dbgTempIngredient, 0, u"MixtureDMRation"_s);
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, u"abc"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(u"'abc' är inte ett giltigt flyttalsvärde för fältet 'Giva kg TS/ko'"_s))
        << messages()[0].toStdString();
    // The refused cell still holds the very same editor, so the user can correct the text in
    // place.
    EXPECT_EQ(dlg.dbgTempIngredient->indexWidget(dlg.dbgTempIngredient->currentIndex()), editor);
    // Escape cancels the cell; the dialog and the new mixture stay
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(dlg.dbgTempIngredient->HoldsEditInProgress());
    EXPECT_TRUE(dlg.isVisible());
    // 0 is the result of a dialog not yet closed: Escape was used up by the cell and did not reach
    // the dialog.
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(dlg.TempIngredient().RecordCount(), 2);
    EXPECT_EQ(dlg.MixtureName(), u"Ny blandning"_s);
}

// A total kg dry matter out of its range, and OK pressed with the mouse: the
// range told once, OK does nothing, the box keeps the focus and the text,
// selected; left again by Tab or Enter, it is told again, once each time;
// the total typed over it is taken as the box is left.
TEST_F(MixtureWindow, ARefusedTotalKeepsItsBoxAndOkDoesNothing)
{
    TSelectIngredientDlg dlg(nullptr, *data);
    showTwoIngredients(dlg);
    testsupport::FocusTakingMessages boxes;
    QLineEdit *total = typeTotal(dlg, u"150"_s);
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    QApplication::processEvents();
    // The click makes the box lose the focus and would also press OK, yet the range is told a
    // single time and the dialog is not accepted.
    EXPECT_EQ(messages(), QStringList{u"Giva kg TS/ko ska anges mellan 1 och 100"_s});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), total);
    EXPECT_EQ(total->selectedText(), u"150"_s);
    // left a second time, by Tab and by Enter: told again once each time, and kept
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
        // Counted relative to what was told before, so that each of the two keys has to add
        // exactly one message.
        const qsizetype told = messages().size();
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
        EXPECT_EQ(messages().size(), told + 1) << messages().join(u'|').toStdString();
        EXPECT_EQ(QApplication::focusWidget(), total);
        EXPECT_EQ(total->selectedText(), u"150"_s);
    }
    // The refused text is selected, so "18" replaces it; without the selection the box would hold
    // "15018" or the like.
    QTest::keyClicks(QApplication::focusWidget(), u"18"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    // One message from the mouse and one each from Tab and Enter; the accepted total adds none and
    // is formatted as "18,00".
    EXPECT_EQ(messages().size(), 3) << messages().join(u'|').toStdString();
    EXPECT_EQ(total->text(), u"18,00"_s);
}

// A total typed (no Tab), another program chosen, and the editor chosen again by a press on its
// ingredient grid: the press, made while the program was inactive, is the box's leave, heard as
// the window is active again. A total in range is taken as when typed and left (the amounts
// scaled to it) and OK applies it; one out of range is told once and kept in its box.
TEST_F(MixtureWindow, ATotalLeftByAPressWhileAnotherProgramHadTheFocusIsTaken)
{
    enum class Back { EmptyPart, Ingredient, Title };
    const struct {
        const char *name;
        Back back;
        QString typed;
    } cases[] = {{"the grid's empty part", Back::EmptyPart, u"4,5"_s},
                 {"an ingredient's row", Back::Ingredient, u"4,5"_s},
                 {"a column title", Back::Title, u"4,5"_s},
                 {"the grid's empty part, out of range", Back::EmptyPart, u"150"_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSelectIngredientDlg dlg(nullptr, *data);
        showTwoIngredients(dlg);
        // 1 and 3 kg dry matter: 4 kg in all
        ClientDataSet &rows = dlg.TempIngredient();
        // Starts at 1 and grows by 2 for each row, which gives the two ingredients 1 and 3 kg.
        double kg = 1;
        for (rows.First(); !rows.Eof(); rows.Next(), kg += 2) {
            rows.Edit();
            rows.FieldByName(u"MixtureDMRation"_s).SetValue(kg);
            dlg.Arithmetic().FieldChanged(rows.FindField(u"MixtureDMRation"_s));
            rows.Post();
        }
        ASSERT_EQ(dlg.edtGivaTsKo->text(), u"4,00"_s);
        testsupport::FocusTakingMessages boxes;
        QLineEdit *total = typeTotal(dlg, c.typed);
        // another program takes the focus
        QApplication::setActiveWindow(nullptr);
        QApplication::processEvents();
        // the press comes before the window is active again, as the window system delivers it
        DataGrid *grid = dlg.dbgTempIngredient;
        // The titles are drawn by a header with a viewport of its own, and mouse events have to be
        // sent to the widget that would receive them.
        QWidget *target = c.back == Back::Title ? grid->horizontalHeader()->viewport() : grid->viewport();
        const QPoint at = c.back == Back::EmptyPart ? QPoint(grid->viewport()->width() / 2, grid->viewport()->height() - 4)
                          : c.back == Back::Ingredient ? grid->visualRect(grid->Model()->index(1, 1)).center()
                                                       : QPoint(grid->horizontalHeader()->sectionViewportPosition(1) + 4, 4);
        // Guards the test's own aim: the point 4 pixels above the bottom must lie below the last
        // row, or the case would repeat the one that presses an ingredient.
        ASSERT_TRUE(c.back != Back::EmptyPart || !grid->indexAt(at).isValid());
        // Pressed while no window is active and released after activation; swapping these steps
        // would test an ordinary click in an active window.
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QApplication::setActiveWindow(&dlg);
        QApplication::processEvents();
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        if (c.typed == u"150"_s) {
            EXPECT_EQ(messages(), QStringList{u"Giva kg TS/ko ska anges mellan 1 och 100"_s});
            EXPECT_EQ(QApplication::focusWidget(), total);
            EXPECT_EQ(total->text(), u"150"_s);
            // A refused total leaves OK and the amounts out of the question, so this case ends
            // here.
            continue;
        }
        EXPECT_EQ(messages(), QStringList());
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << messages().join(u'|').toStdString();
        EXPECT_EQ(total->text(), u"4,50"_s);
        // the amounts scaled to the total
        QList<double> amounts;
        for (rows.First(); !rows.Eof(); rows.Next())
            amounts << rows.FieldByName(u"MixtureDMRation"_s).AsFloat();
        ASSERT_EQ(amounts.size(), 2);
        // The total went from 4 to 4.5, a factor of 1.125: 1 kg becomes 1.125 and 3 kg becomes
        // 3.375, keeping the shares.
        EXPECT_NEAR(amounts[0], 1.125, 1e-6);
        EXPECT_NEAR(amounts[1], 3.375, 1e-6);
    }
}

TEST_F(MixtureWindow, WriteRecipeDeletesUpdatesAndAppends)
{
    ASSERT_TRUE(data->LoadRecipe(QString()));
    TDNDataSetTable *table = data->DotNetDataSetRecipe.GetTable(u"Ingredient"_s);
    ASSERT_NE(table, nullptr);
    if (!table->Active())
        table->Open();
    // The stored recipe of mixture 7: feeds 1, 2 and 3, and a row with feed id 0, which
    // WriteRecipe must leave alone although the working copy has no such row.
    for (const auto &[id, amount, order] : {std::tuple{1, 1.0, 1}, std::tuple{2, 2.0, 2}, std::tuple{3, 3.0, 3},
                                            std::tuple{0, 9.0, 9}}) {
        table->Append();
        table->FieldByName(u"FeedMixtureID"_s).SetValue(7);
        table->FieldByName(u"FeedStuffID"_s).SetValue(id);
        table->FieldByName(u"Amount"_s).SetValue(amount);
        table->FieldByName(u"MixOrder"_s).SetValue(order);
        table->Post();
    }
    ClientDataSet working;
    // Constructed for its effect on the data set, which has its fields afterwards and can take
    // rows; the object is not used again by name.
    TMixtureArithmetic arith(working);
    // Feed 3 comes back with a new amount and place, 2 is unchanged, 8 is new and 1 is missing, so
    // one call has to update, append and delete.
    for (const auto &[id, amount, order] : {std::tuple{3, 4.5, 1}, std::tuple{2, 2.0, 2}, std::tuple{8, 1.5, 3}}) {
        working.Append();
        working.FieldByName(u"FeedStuffID"_s).SetValue(id);
        working.FieldByName(u"FormattedFeedStuffID"_s).SetValue(u"001-%1-001"_s.arg(id, 4, 10, QLatin1Char('0')));
        working.FieldByName(u"MixtureDMRation"_s).SetValue(amount);
        working.FieldByName(u"MixOrder"_s).SetValue(order);
        working.Post();
    }
    const QString index = table->IndexFieldNames();
    WriteRecipe(working, *table, 7);
    // The table's own sort order is put back afterwards, whatever was needed for finding the rows.
    EXPECT_EQ(table->IndexFieldNames(), index);
    EXPECT_EQ(table->RecordCount(), 4);   // 1 gone, 0 kept, 8 new
    EXPECT_FALSE(table->Locate(u"FeedStuffID"_s, 1));
    EXPECT_TRUE(table->Locate(u"FeedStuffID"_s, 0));
    EXPECT_DOUBLE_EQ(table->Lookup(u"FeedStuffID"_s, 3, u"Amount"_s).toDouble(), 4.5);
    EXPECT_EQ(table->Lookup(u"FeedStuffID"_s, 3, u"MixOrder"_s).toInt(), 1);
    EXPECT_DOUBLE_EQ(table->Lookup(u"FeedStuffID"_s, 8, u"Amount"_s).toDouble(), 1.5);
    // The key of the mixture comes from the argument, not from the working rows, which do not
    // carry it.
    EXPECT_EQ(table->Lookup(u"FeedStuffID"_s, 8, u"FeedMixtureID"_s).toInt(), 7);
    EXPECT_EQ(table->Lookup(u"FeedStuffID"_s, 8, u"FormattedFeedStuffID"_s).toString(), u"001-0008-001"_s);
    EXPECT_EQ(working.IndexFieldNames(), u"MixOrder"_s);
}

} // namespace

namespace {

TEST_F(MixtureWindow, TheSplitterKeepsAUsableHeightAndIsRemembered)
{
    // Created directly and not through open(), because the test has to destroy the window and then
    // build a second one.
    auto *f = new TFeedMixtureForm(frame(), *data);
    f->resize(851, 600);
    f->show();
    QApplication::processEvents();
    const int first = f->MixtureGridHeight();
    EXPECT_GE(first, 71);   // 71 unless that shows no row at all
    f->SetMixtureGridHeight(40);
    f->Splitter1Moved();
    // A height of 40 is below what the window accepts: handling the move raises it to at least
    // 100.
    EXPECT_GE(f->MixtureGridHeight(), 100);
    f->SetMixtureGridHeight(180);
    f->Splitter1Moved();
    const int kept = f->MixtureGridHeight();
    // The position is read from the settings only after the window is gone, and compared with the
    // height it had at the end, not with the 180 asked for.
    delete f;
    EXPECT_EQ(herd->g().ReadIniString(u"Foderblandningar"_s, u"SplitY"_s, QString()).toInt(), kept);
    auto *again = new TFeedMixtureForm(frame(), *data);
    again->resize(851, 600);
    again->show();
    QApplication::processEvents();
    EXPECT_EQ(again->MixtureGridHeight(), kept);
    delete again;
}

} // namespace

namespace {

TEST_F(MixtureWindow, TheEditorsDragsAddRemoveAndMoveWithTheSuppressionRule)
{
    TSelectIngredientDlg dlg(nullptr, *data);
    dlg.SetMixtureName(u"X"_s);
    dlg.FormActivate();
    ClientDataSet &t = dlg.TempIngredient();
    // The same reading as the window's order helper, but on the dialog's working rows, which are
    // not stored yet.
    const auto order = [&] {
        QStringList ids;
        ClientDataSet rows;
        rows.CloneCursor(t, true);
        rows.SetIndexFieldNames(u"MixOrder"_s);
        for (rows.First(); !rows.Eof(); rows.Next())
            ids << rows.FieldByName(u"FormattedFeedStuffID"_s).AsString().mid(4, 4);
        return ids;
    };
    // a drag over the recipe right after a double click is cancelled once
    dlg.DragSuppressed = true;
    EXPECT_FALSE(dlg.TempIngredientDragOver(dlg.dbgHerdFeedStuff));
    // Refusing one drag uses the suppression up, so the next one over the same grid is accepted.
    EXPECT_FALSE(dlg.DragSuppressed);
    EXPECT_TRUE(dlg.TempIngredientDragOver(dlg.dbgHerdFeedStuff));
    EXPECT_TRUE(dlg.TempIngredientDragOver(dlg.dbgTempIngredient));
    EXPECT_FALSE(dlg.HerdFeedStuffDragOver(dlg.dbgHerdFeedStuff));   // the herd list takes recipe rows only
    EXPECT_TRUE(dlg.HerdFeedStuffDragOver(dlg.dbgTempIngredient));
    // Sources other than the two grids are refused, here a text box.
    EXPECT_FALSE(dlg.TempIngredientDragOver(dlg.edtFindName));

    for (const QString &id : {u"001-0001-001"_s, u"001-0002-001"_s, u"001-0003-001"_s}) {
        dlg.HerdList().Locate(u"FormattedFeedStuffID"_s, id);
        // A drop takes the herd list's current row, hence the Locate before it. Each feed lands at
        // the end of the recipe, although the drop is reported at 0, 0.
        dlg.TempIngredientDrop(dlg.dbgHerdFeedStuff, 0, 0);
    }
    EXPECT_EQ(order(), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
    // From place 3 to place 1: the others move down by one, so 1 2 3 becomes 3 1 2.
    dlg.MoveIngredient(3, 1);
    EXPECT_EQ(order(), (QStringList{u"0003"_s, u"0001"_s, u"0002"_s}));
    EXPECT_TRUE(t.FieldByName(u"MixOrder"_s).ReadOnly());   // locked again
    herd->messages.clear();
    dlg.MoveIngredient(7, 1);
    EXPECT_EQ(messages(), QStringList{u"Hittade ej post"_s});
    t.Locate(u"MixOrder"_s, 2);
    dlg.HerdFeedStuffDrop(dlg.dbgTempIngredient);   // the recipe's row dropped on the herd list
    EXPECT_EQ(order(), (QStringList{u"0003"_s, u"0002"_s}));
    // Place 2 held 0001. With it gone, 0002 moves up from 3 to 2 and is the current row.
    EXPECT_EQ(t.FieldByName(u"MixOrder"_s).AsInteger(), 2);
}

} // namespace

namespace {

TEST_F(MixtureWindow, HintsNameUsageGroupsAndParameters)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Bas"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    f.resize(1000, 700);
    f.show();
    f.SetMixtureGridHeight(200);
    QApplication::processEvents();
    // Gives the column as CellRect counts it. An indicator column, when shown, takes place 0 and
    // shifts the data columns by one; -1 means that the field has no column.
    const auto columnOf = [](TDBGridNew *g, const QString &field) {
        for (int c = 0; c < g->ColumnCount(); ++c)
            if (g->ColumnField(c) && g->ColumnField(c)->FieldName() == field)
                return c + (g->ShowIndicator() ? 1 : 0);
        return -1;
    };
    const auto centre = [](TDBGridNew *g, int column, int row) { return g->CellRect(column, row).center(); };
    TDBGridNew *mix = f.Grid();
    const int name = columnOf(mix, u"Name"_s);
    ASSERT_GE(name, 0);
    // Row 0 is the title, so row 1 is the first mixture.
    const QPoint p = centre(mix, name, 1);
    EXPECT_EQ(f.HintAt(p.x(), p.y()),
              TGlobals::FeedStuffUsageText(int(data->cdsFeedMixtures.FieldByName(u"InUse"_s).AsLargeInt())));
    const int dm = columnOf(mix, u"DM"_s);
    ASSERT_GE(dm, 0);
    const QPoint title = centre(mix, dm, 0);
    EXPECT_EQ(f.HintAt(title.x(), mix->TitleHeight() - 3),
              data->cdsFSTParameter.Lookup(u"FSTParameterID"_s, u"DM"_s, u"Name"_s).toString());

    TDBGridNew *ing = f.IngredientGrid();
    const int group = columnOf(ing, u"FeedGroupID"_s);
    const QPoint g = centre(ing, group, 1);
    EXPECT_EQ(f.IngredientHintAt(g.x(), g.y()),
              data->cdsFeedGroup.Lookup(u"FeedGroupID"_s, 1, u"Name"_s).toString());
    const int code = columnOf(ing, u"FeedCode"_s);
    const QPoint c = centre(ing, code, 1);
    EXPECT_FALSE(f.IngredientHintAt(c.x(), c.y()).isEmpty());
    const int ingName = columnOf(ing, u"Name"_s);
    const QPoint n = centre(ing, ingName, 1);
    EXPECT_TRUE(f.IngredientHintAt(n.x(), n.y()).isEmpty());   // the usage hint is the mixture grid's
}

} // namespace

namespace {

// The herd's mixtures by code (one batch each), written into the offline
// database and loaded into the module as the component would list them.
class MixtureCodes : public regtest::FeedStuffEnv {
protected:
    // Fills the table directly, which allows codes such as 9999 without composing a recipe for
    // each. An assertion that fails in here ends this helper and is recorded against the test.
    void mixtures(const QList<int> &codes)
    {
        QSqlDatabase db = data->NorForConnection();
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        q.prepare(u"INSERT INTO HerdFeedStuff (FeedStuffID, FormattedFeedStuffID, FeedGroupID, FeedCode, "
                  u"SequenceNumber, CountryID, HerdID, Name, ProcessingID, IsMixture) "
                  u"VALUES (?, ?, 99, ?, 1, 'SE', ?, ?, 0, 1)"_s);
        for (int code : codes) {
            // The key is the code plus 900000, so it is different for each code; the formatted
            // number pads the code to four digits, giving "099-0003-001" for 3.
            q.addBindValue(900000 + code);
            q.addBindValue(u"099-%1-001"_s.arg(code, 4, 10, QLatin1Char('0')));
            q.addBindValue(code);
            q.addBindValue(herd->g().HerdKey());
            q.addBindValue(u"Blandning %1"_s.arg(code));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        ASSERT_TRUE(db.commit());
        // Loaded after the commit, so that the module's lists and the dialogs built on them
        // include the new rows.
        ASSERT_TRUE(data->LoadHerdFeedStuffs(herd->g().HerdKey()));
    }
};

} // namespace

TEST_F(MixtureCodes, PastCode9999TheLowestFreeCode)
{
    // 9999 + 1 no longer fits four digits, so the search turns to the gaps: 1 and 2 are taken and
    // 3 is free.
    mixtures({1, 2, 9999});
    TAddFeedMixtureDlg dlg(nullptr, *data);
    EXPECT_EQ(dlg.edtFeedCode->text(), u"3"_s);
    dlg.rbnCopy->click();
    EXPECT_TRUE(dlg.edtFeedCode->text().isEmpty());
    // The proposal is made anew when the choice returns to a new mixture, and gives the same code
    // as before.
    dlg.rbnNew->click();
    EXPECT_EQ(dlg.edtFeedCode->text(), u"3"_s);
    QTest::keyClicks(dlg.edtFeedNameNew, u"Ny"_s);
    dlg.btnOkClick();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.GetFeedCode(), 3);
    EXPECT_EQ(messages(), QStringList());
}

TEST(MixtureCode, TheHighestPlusOneElseTheLowestFreeElseNone)
{
    QSet<int> all;
    for (int code = 1; code <= 9999; ++code)
        all.insert(code);
    // Every code but one: the highest is taken, so the search must find the only gap, however far
    // it has to go.
    QSet<int> but17 = all;
    but17.remove(17);
    // The gap search starts only when 9999 is taken: with 1 and 9998 the answer is 9999, not 2. An
    // empty set gives 1, and 0 means that no code is left.
    const struct {
        const char *name;
        QSet<int> codes;
        int proposed;
    } cases[] = {
        {"no mixtures", {}, 1},
        {"codes 3 and 12", {3, 12}, 13},
        {"up to 9998", {1, 9998}, 9999},
        {"9999 taken", {1, 2, 9999}, 3},
        {"only 17 free", but17, 17},
        {"every code taken", all, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProposeMixtureCode(c.codes), c.proposed) << c.name;
}

// A scripted step whose dialog never comes fails the test.
TEST_F(MixtureWindow, AScriptedStepThatNeverRanFailsTheTest)
{
    // The step is queued and no dialog is opened, so it is still waiting when the check is made;
    // the title is entered by hand to appear in the failure text.
    steps.push_back([](QDialog &d) { return d.exec(); });
    dialogs << u"Ny blandning"_s;
    // Expects the failure and absorbs it, so that this test passes exactly when the check reports
    // the leftover step.
    EXPECT_NONFATAL_FAILURE(expectStepsUsed(), "1 scripted dialog step(s) never ran; dialogs shown: [Ny blandning]");
    // Emptied, so that the deliberate leftover is not reported once more.
    steps.clear();
}

// A valid amount typed in the recipe's first row, then a refused one in the
// second and Escape meant for it: the second row gets its amount back, the
// first keeps what was typed, and the dialog stays.
TEST_F(MixtureWindow, EscapeMeantForOneRecipeRowKeepsTheOther)
{
    add({u"012-0002"_s, u"012-0005"_s});
    shell::InstallDataErrorHandler();
    const auto restore = qScopeGuard([] { SetDataErrorHandler(nullptr); });
    TSelectIngredientDlg dlg(nullptr, *data);
    showTwoIngredients(dlg);
    ClientDataSet &rows = dlg.TempIngredient();
    // Remembered as text before anything is typed; this is what Escape has to bring back in the
    // second row.
    const QString second = rows.BufferText(1, rows.FieldByName(u"MixtureDMRation"_s));
    QWidget *editor = celltyping::TypeIntoCell(dlg.dbgTempIngredient, 0, u"MixtureDMRation"_s, u"4,5"_s);
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    editor = celltyping::TypeIntoCell(dlg.dbgTempIngredient, 1, u"MixtureDMRation"_s, u"abc"_s);
    ASSERT_TRUE(editor);
    // The refused text keeps its editor open after the message, which is why the Escape below can
    // be sent to the same editor.
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(messages().size(), 1);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(messages().size(), 1);
    // Read by row index from the buffers, which shows both rows without moving the cursor that the
    // open dialog is using.
    EXPECT_DOUBLE_EQ(rows.BufferValue(0, rows.FieldByName(u"MixtureDMRation"_s)).toDouble(), 4.5);
    EXPECT_EQ(rows.BufferText(1, rows.FieldByName(u"MixtureDMRation"_s)), second);
}

// The recipe editor offers no mixture as its own ingredient; the component's
// refusal of a mixture holding itself through another is shown cleaned, and
// the editor stays with every change for the user to mend and store.
TEST_F(MixtureWindow, TheMixtureIsNoIngredientOfItselfAndARefusalKeepsTheEditor)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Bas"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    // Codes 1 and 2 are proposed in turn, so Bas is "099-0001-001" and Topp, which has Bas as its
    // second ingredient, is "099-0002-001".
    newMixture(u"Topp"_s, {{u"001-0003-001"_s, 0}, {u"099-0001-001"_s, 2}});
    ASSERT_TRUE(data->cdsFeedMixtures.Locate(u"FormattedFeedStuffID"_s, u"099-0001-001"_s));
    const qint64 base = currentMixture();
    herd->messages.clear();
    steps.push_back([this](QDialog &d) {
        auto &dlg = static_cast<TSelectIngredientDlg &>(d);
        dlg.show();
        dlg.FormActivate();
        ClientDataSet &herdList = dlg.HerdList();
        // Bas is the mixture being edited and is left out of the choice. Topp is still offered,
        // and that is the way to build the circle further down.
        EXPECT_FALSE(herdList.Locate(u"FormattedFeedStuffID"_s, u"099-0001-001"_s));
        for (herdList.First(); !herdList.Eof(); herdList.Next())
            EXPECT_NE(herdList.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"099-0001-001"_s);
        // a feed group chosen and given up again does not bring it back
        dlg.cboFeedGroup->setCurrentIndex(1);
        dlg.cboFeedGroup->setCurrentIndex(0);
        EXPECT_FALSE(herdList.Locate(u"FormattedFeedStuffID"_s, u"099-0001-001"_s));
        // 3 kg of the first feed, and "Topp", which holds this mixture
        ClientDataSet &t = dlg.TempIngredient();
        EXPECT_TRUE(t.Locate(u"MixOrder"_s, 1));
        t.Edit();
        t.FieldByName(u"MixtureDMRation"_s).SetValue(3);
        dlg.Arithmetic().FieldChanged(t.FindField(u"MixtureDMRation"_s));
        EXPECT_TRUE(herdList.Locate(u"FormattedFeedStuffID"_s, u"099-0002-001"_s));
        dlg.AddIngredient();
        t.Edit();
        t.FieldByName(u"MixtureDMRation"_s).SetValue(1);
        dlg.Arithmetic().FieldChanged(t.FindField(u"MixtureDMRation"_s));
        // Adding Topp to Bas closes the circle Bas, Topp, Bas. The editor lets it through and the
        // component refuses it when the recipe is stored.
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        EXPECT_EQ(messages(), QStringList{u"Blandningen kan inte ingå i sig själv (099-0002-001)"_s});
        EXPECT_EQ(herd->messages.last().kind, platform::ui::mtError);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), 0);
        // All three rows and the changed 3 kg are still there, so a refusal costs the user no
        // work.
        EXPECT_EQ(t.RecordCount(), 3);
        EXPECT_TRUE(t.Locate(u"MixOrder"_s, 1));
        EXPECT_EQ(t.FieldByName(u"MixtureDMRation"_s).AsFloat(), 3);
        // "Topp" taken out again: the 3 kg are stored
        EXPECT_TRUE(t.Locate(u"FormattedFeedStuffID"_s, u"099-0002-001"_s));
        dlg.RemoveIngredient();
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        // Still the one message from before, so the second OK went through without another
        // refusal.
        EXPECT_EQ(messages().size(), 1);
        EXPECT_FALSE(dlg.isVisible());
        return dlg.result();
    });
    f.EditRecipe();
    EXPECT_EQ(currentMixture(), base);
    // The first feed raised from 1 to 3 kg and the second unchanged at 2 make 5.
    EXPECT_NEAR(offline(u"SELECT SUM(Amount) FROM Ingredient WHERE FeedMixtureID = ?"_s, {base}).toDouble(), 5, 1e-9);
    EXPECT_EQ(ingredientOrder(), (QStringList{u"0001"_s, u"0002"_s}));
}

// A mixture's totals show on its own row while it is current. After the recipe
// of a mixture that another one holds was edited, a click on the other one
// shows its total as stored, and the edited one's row no longer shows one: on
// the screen, not only in the list's data.
TEST_F(MixtureWindow, AfterARecipeEditAClickedMixtureShowsItsOwnTotal)
{
    TFeedMixtureForm &f = open();
    newMixture(u"Bas"_s, {{u"001-0001-001"_s, 0}, {u"001-0002-001"_s, 2}});
    newMixture(u"Topp"_s, {{u"001-0003-001"_s, 0}, {u"099-0001-001"_s, 2}});
    f.resize(1000, 600);
    f.show();
    f.SetMixtureGridHeight(200);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    TDBGridNew *mix = f.Grid();
    // The columns that stay in place while scrolling are drawn by a second table view inside the
    // grid. Clicks and screen checks have to go to that view, not to the part that scrolls.
    auto *frozen = mix->findChild<QTableView *>();
    ASSERT_TRUE(frozen);
    const auto columnOf = [&](const QString &field) {
        for (int c = 0; c < mix->ColumnCount(); ++c)
            if (mix->ColumnField(c) && mix->ColumnField(c)->FieldName() == field)
                return c;
        return -1;
    };
    const int name = columnOf(u"Name"_s);
    const int kgDm = columnOf(u"MixtureDMRationTotal"_s), kg = columnOf(u"MixtureRationTotal"_s);
    ASSERT_GE(name, 0);
    ASSERT_GE(kgDm, 0);
    ASSERT_GE(kg, 0);
    // Looks the row up by name each time, since an edit may reload the list and change the
    // positions.
    const auto rowOf = [&](const QString &mixture) {
        for (int r = 0; r < mix->Model()->rowCount(); ++r)
            if (mix->Model()->index(r, name).data().toString() == mixture)
                return r;
        return -1;
    };
    // the total of kg dry matter of each row, and whether the screen shows the totals as painted now
    const auto totals = [&] {
        // Pending repaints are carried out first, so what is compared is the screen as the user
        // would be left with.
        QApplication::processEvents();
        QStringList shown;
        for (const QString &mixture : {u"Bas"_s, u"Topp"_s}) {
            const int row = rowOf(mixture);
            shown << mixture + u' ' + mix->Model()->index(row, kgDm).data().toString();
            // Both total columns are compared on the screen, in kg dry matter and in kg, while the
            // returned text has only the first of them.
            for (int column : {kgDm, kg}) {
                const QModelIndex cell = mix->Model()->index(row, column);
                EXPECT_TRUE(testsupport::ScreenShowsWhatIsPaintedNow(frozen->viewport(), frozen->visualRect(cell)))
                    << mixture.toStdString() << ' ' << column;
            }
        }
        return shown;
    };
    const auto click = [&](const QString &mixture) {
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {},
                          frozen->visualRect(mix->Model()->index(rowOf(mixture), name)).center());
    };
    click(u"Topp"_s);
    // Only the current row has a total: Topp shows its 1 + 2 = 3 kg and Bas nothing, and the next
    // click turns this round.
    EXPECT_EQ(totals(), (QStringList{u"Bas "_s, u"Topp 3,00"_s}));
    click(u"Bas"_s);
    EXPECT_EQ(totals(), (QStringList{u"Bas 3,00"_s, u"Topp "_s}));

    // Bas's first feed 1 -> 3 kg, stored from the editor's OK
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TSelectIngredientDlg &>(d);
        dlg.show();
        dlg.FormActivate();
        ClientDataSet &t = dlg.TempIngredient();
        EXPECT_TRUE(t.Locate(u"MixOrder"_s, 1));
        t.Edit();
        t.FieldByName(u"MixtureDMRation"_s).SetValue(3);
        dlg.Arithmetic().FieldChanged(t.FindField(u"MixtureDMRation"_s));
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        return dlg.result();
    });
    f.EditRecipe();
    EXPECT_EQ(messages(), QStringList());
    // The new total is 3 + 2 = 5, shown without another click, because Bas is still the current
    // mixture after the edit.
    EXPECT_EQ(totals(), (QStringList{u"Bas 5,00"_s, u"Topp "_s}));
    // Topp holds Bas with its amounts as they were
    ASSERT_TRUE(data->cdsFeedMixtures.Locate(u"FormattedFeedStuffID"_s, u"099-0002-001"_s));
    EXPECT_NEAR(offline(u"SELECT SUM(Amount) FROM Ingredient WHERE FeedMixtureID = ?"_s, {currentMixture()}).toDouble(),
                3, 1e-9);
    // Bas is clicked first, so that the click on Topp is a real change of row; the Locate above
    // had already made Topp current.
    click(u"Bas"_s);
    click(u"Topp"_s);
    EXPECT_EQ(totals(), (QStringList{u"Bas "_s, u"Topp 3,00"_s}));
    click(u"Bas"_s);
    EXPECT_EQ(totals(), (QStringList{u"Bas 5,00"_s, u"Topp "_s}));
}
