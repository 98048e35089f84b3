// The program's end and a herd switch with the feedstuff editor open over the
// herd table, in the main window as the program has it: what the editor holds
// typed is written by its own close handling before anything closes, or told
// once with the program (or the switch) held and the text kept.
#include "FeedStuffEnv.h"
#include "tests/app/QStringPrint.h"
#include "tests/support/TypeKeys.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/HerdDlg.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataSetModel.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/FeedMixtureForm.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/Install.h"
#include "norfor/xml/DNDataSet.h"
#include "tests/norfor/ModuleHooks.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/QtWarnings.h"
#include "tests/support/GridCells.h"
#include "tests/support/TestSupport.h"
#include "platform/sql/Connection.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QPushButton>

#include <functional>
#include <optional>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

// "12x" typed in "Opt pris", as its refusal names it
const QString kNotANumber = u"'12x' är inte ett giltigt flyttalsvärde för fältet 'Opt pris, öre/kg foder'"_s;
// the sentence a quit held by a text adds to the box that tells it
const QString kQuitHeld = u"\r\rQuelmira avslutas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;
// and the one a close held by a text adds
const QString kCloseHeld = u"\r\rFönstret stängs inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;

class QuitOverTheEditor : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        // refusals of the editor's fields are told as the program tells them
        shell::InstallDataErrorHandler();
        addFeeds();
        if (!HasFatalFailure())
            start();
    }
    virtual void addFeeds() { barley = add({u"010-0001"_s}); }
    void TearDown() override
    {
        main.reset();
        platform::ds::SetDataErrorHandler(nullptr);
        shell::ClearWindowRegistry();
        FeedStuffEnv::TearDown();
    }
    // The main window shown with the herd table and the editor on barley.
    virtual void start()
    {
        main = std::make_unique<shell::TMainForm>();
        main->resize(1100, 700);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        main->RegHerdFeedItemClick();
        table = qobject_cast<THerdFeedStuffForm *>(main->FindChild(shell::wnd::HerdFeed));
        ASSERT_TRUE(table);
        ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
        table->EditFormClick();
        editor = HerdFeedStuffEditForm.data();
        ASSERT_TRUE(editor);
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
    // Arkiv > Avsluta, the question answered `answer` (when it comes).
    void quit(int answer = platform::ui::mrYes)
    {
        herd->messages.answer(answer);
        main->Action(shell::TCmd::FileExit)->trigger();
        settle();
    }
    QString storedName()
    {
        platform::ds::ClientDataSet all;
        all.CloneCursor(data->cdsHerdFeedStuffs, true);
        return all.Lookup(u"FeedStuffID"_s, barley, u"Name"_s).toString();
    }
    double storedPrice() { return storedValue(barley, u"Price_Kg"_s).toDouble(); }

    std::unique_ptr<shell::TMainForm> main;
    qint64 barley = 0;
    QPointer<THerdFeedStuffForm> table;
    QPointer<THerdFeedStuffEditForm> editor;
};

const QString kQuestion = u" Avsluta Quelmira ? "_s;

// "74" typed in "Opt pris", or a name in "Namn", without Tab, or a name Tabbed
// (in the feed's record, written when the editor closes): Arkiv > Avsluta, Ja
// writes it and the program ends, leaving none of its windows hooked into the
// data module.
TEST_F(QuitOverTheEditor, ATypedPriceOrNameIsWrittenAndTheProgramEnds)
{
    const struct {
        const char *what;
        QLineEdit *(*edit)(THerdFeedStuffEditForm &);
        QString typed;
        bool tab;
    } cases[] = {
        {"Opt pris", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.dbePrice[0]; }, u"74"_s, false},
        {"Namn", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.edtName; }, u"Korn egen"_s, false},
        {"Namn, Tab", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.edtName; }, u"Korn tabbad"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!main)
            start();
        herd->messages.clear();
        QLineEdit *edit = c.edit(*editor);
        typeOver(edit, c.typed);
        if (c.tab) {
            QTest::keyClick(edit, Qt::Key_Tab);
            settle();
        }
        quit();
        EXPECT_EQ(herd->messages.texts(), QStringList{kQuestion});
        EXPECT_FALSE(main->isVisible());
        EXPECT_FALSE(editor);
        main.reset();
        EXPECT_EQ(nfdtest::HookedSlots(*data), QStringList());
        if (c.typed == u"74"_s)
            EXPECT_NEAR(storedPrice(), 74, 1e-9);
        else
            EXPECT_EQ(storedName(), c.typed);
        // the databases were closed with the program: open them again for the next case
        ASSERT_TRUE(herd->db.OpenCommon(false));
        ASSERT_TRUE(herd->g().OpenHerd(herdtest::HerdEnv::kAssociation, herdtest::HerdEnv::kHerd, false));
    }
}

// "12x" typed in "Opt pris" (no Tab): each Arkiv > Avsluta tells the refusal
// once and the program stays without its question, the editor in front with the
// text kept in its field, on its feed and page. Escape there drops the text at
// once; Avsluta then asks its question alone, and Ja ends the program with the
// stored price.
TEST_F(QuitOverTheEditor, ARefusedPriceIsToldAtEachQuitAndKeptUntilEscape)
{
    testsupport::FocusTakingMessages box;
    const QVariant before = storedValue(barley, u"Price_Kg"_s);
    const QString shown = editor->dbePrice[0]->text();
    QLineEdit *price = editor->dbePrice[0];
    typeOver(price, u"12x"_s);
    for (int tries = 1; tries <= 2; ++tries) {
        SCOPED_TRACE(tries);
        herd->messages.clear();
        herd->messages.pressEnter();
        main->Action(shell::TCmd::FileExit)->trigger();
        settle();
        EXPECT_EQ(herd->messages.texts(), QStringList{kNotANumber + kQuitHeld});
        EXPECT_TRUE(main->isVisible());
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), editor.data());
        EXPECT_EQ(QApplication::focusWidget(), price);
        EXPECT_EQ(price->text(), u"12x"_s);
        EXPECT_EQ(editor->lblId->text(), data->cdsHerdFeedStuff.FieldByName(u"BvlFeedStuffID"_s).DisplayText());
        EXPECT_EQ(editor->tbsView->currentIndex(), 0);
        EXPECT_TRUE(table);
    }
    QTest::keyClick(price, Qt::Key_Escape);
    EXPECT_EQ(price->text(), shown);

    herd->messages.clear();
    quit();
    EXPECT_EQ(herd->messages.texts(), QStringList{kQuestion});
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(storedValue(barley, u"Price_Kg"_s), before);
}

// The herd table closed (Arkiv > Stäng) with the editor open over it: the
// editor goes through its own close first, so a name Tabbed into the feed's
// record is written; a refused price is told once by it and keeps the table
// and the editor, the text in its field.
TEST_F(QuitOverTheEditor, TheTableClosesItsEditorThroughTheEditorsOwnClose)
{
    testsupport::FocusTakingMessages box;
    typeOver(editor->edtName, u"Korn egen"_s);
    QTest::keyClick(editor->edtName, Qt::Key_Tab);
    settle();
    main->CloseChild(table);
    shell::ProcessPendingMessages();
    EXPECT_FALSE(table);
    EXPECT_FALSE(editor);
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
    EXPECT_EQ(storedName(), u"Korn egen"_s);

    main->RegHerdFeedItemClick();
    table = qobject_cast<THerdFeedStuffForm *>(main->FindChild(shell::wnd::HerdFeed));
    ASSERT_TRUE(table);
    ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
    table->EditFormClick();
    editor = HerdFeedStuffEditForm.data();
    ASSERT_TRUE(editor);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    typeOver(editor->dbePrice[0], u"12x"_s);
    herd->messages.pressEnter();
    main->CloseChild(table);
    shell::ProcessPendingMessages();
    EXPECT_EQ(herd->messages.texts(), QStringList{kNotANumber + kCloseHeld});
    EXPECT_TRUE(table);
    ASSERT_TRUE(editor);
    EXPECT_EQ(QApplication::activeWindow(), editor.data());
    EXPECT_EQ(QApplication::focusWidget(), editor->dbePrice[0]);
    EXPECT_EQ(editor->dbePrice[0]->text(), u"12x"_s);
}

// A price (beside the frozen columns) or a name (in them) typed in the herd
// table's grid and left open there as the editor over it is chosen: Arkiv >
// Avsluta, Ja writes it, and no cell editor is closed through a view it does
// not belong to.
TEST_F(QuitOverTheEditor, ATextTypedInTheTablesGridIsWrittenAsTheProgramEnds)
{
    const struct {
        const char *field;
        QString typed;
    } cases[] = {{"Price_Kg", u"63"_s}, {"Name", u"Korn x"_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        if (!main)
            start();
        table->SetShowSelection(false);
        settle();
        platform::ds::DataGrid *grid = table->Grid();
        ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
        const QPointer<QWidget> cell = celltyping::TypeIntoCell(grid, grid->currentIndex().row(),
                                                                QString::fromLatin1(c.field), c.typed);
        ASSERT_TRUE(cell);
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        settle();
        ASSERT_TRUE(cell);
        herd->messages.clear();
        testsupport::QtWarnings warnings;
        quit();
        EXPECT_EQ(herd->messages.texts(), QStringList{kQuestion});
        EXPECT_FALSE(main->isVisible());
        main.reset();
        EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.texts().join(u'|').toStdString();
        ASSERT_TRUE(herd->db.OpenCommon(false));
        ASSERT_TRUE(herd->g().OpenHerd(herdtest::HerdEnv::kAssociation, herdtest::HerdEnv::kHerd, false));
    }
    EXPECT_NEAR(storedPrice(), 63, 1e-9);
    EXPECT_EQ(storedName(), u"Korn x"_s);
}

// A second herd in the register, the first one open.
class QuitOverTheEditorTwoHerds : public QuitOverTheEditor {
protected:
    void addFeeds() override
    {
        QuitOverTheEditor::addFeeds();
        ASSERT_TRUE(herd->db.AddBesSQLDatabase(herd->db.CommonConnection, herd->db.CurBesConnection, 7, 456,
                                               u"Andra"_s, true));
        ASSERT_TRUE(herd->g().OpenHerd(herdtest::HerdEnv::kAssociation, herdtest::HerdEnv::kHerd, false));
    }
};

// "-5" typed in the herd table's "Opt pris", the editor over it with a name
// typed or not: Besättningsval and the other herd (by Alt+A, B in the cell, or
// by the menu with the editor in front), or Avsluta by Alt+A, A, writes the
// editor's name and tells the table's refusal once, in the box that says the
// herd (or the program) stays; the herd stays, the keys in the table's cell,
// and Escape there drops "-5" at once.
TEST_F(QuitOverTheEditorTwoHerds, AMenuCommandOverARefusedCellWritesTheEditorAndHoldsInTheCell)
{
    const QString switchHeld =
        u"\r\rBesättningen byts inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;
    const struct {
        const char *what;
        QString name;      // typed in the editor after the cell, or none
        Qt::Key item;      // the item of Arkiv chosen by its key; none: Besättningsval's own action
        QString held;
    } cases[] = {
        {"Alt+A, B in the cell", QString(), Qt::Key_B, switchHeld},
        {"Besättningsval with a name typed in the editor", u"Korn byte"_s, Qt::Key_unknown, switchHeld},
        {"Alt+A, A in the cell", QString(), Qt::Key_A, kQuitHeld},
    };
    testsupport::FocusTakingMessages box;
    table->SetShowSelection(false);
    settle();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.held == switchHeld)
            steps.push_back([](QDialog &d) {
                auto *chooser = qobject_cast<shell::TKlientDlg *>(&d);
                EXPECT_TRUE(chooser && chooser->GotoHerd(7, 456)) << d.windowTitle().toStdString();
                if (chooser)
                    d.accept();
                else
                    d.reject();
                return d.result();
            });
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        platform::ds::DataGrid *grid = table->Grid();
        ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
        const QPointer<QWidget> cell = celltyping::TypeIntoCell(grid, grid->currentIndex().row(), u"Price_Kg"_s, u"-5"_s);
        ASSERT_TRUE(cell);
        if (!c.name.isEmpty()) {
            editor->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
            typeOver(editor->edtName, c.name);
        }
        herd->messages.clear();
        herd->messages.pressEnter();
        if (c.item == Qt::Key_unknown) {
            main->Action(shell::TCmd::FileBesVal)->trigger();
        } else {
            QTest::keyClick(cell, Qt::Key_A, Qt::AltModifier);
            QWidget *menu = QApplication::activePopupWidget();
            ASSERT_TRUE(menu);
            QTest::keyClick(menu, c.item);
        }
        settle();
        EXPECT_EQ(herd->messages.texts(),
                  QStringList{u"-5 är inte ett giltigt värde för fältet 'Opt pris'. Tillåtna värden är mellan 0 och 100000"_s
                              + c.held});
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(herd->g().IDBESNR, herdtest::HerdEnv::kHerd);
        ASSERT_TRUE(editor);
        if (!c.name.isEmpty())
            EXPECT_EQ(storedName(), c.name);
        ASSERT_TRUE(cell);
        EXPECT_EQ(QApplication::focusWidget(), cell.data());
        EXPECT_EQ(celltyping::EditorText(cell), u"-5"_s);
        QTest::keyClick(cell, Qt::Key_Escape);
        EXPECT_FALSE(grid->HoldsEditInProgress());
    }
    EXPECT_TRUE(steps.empty());
}

// The herd with a second feed and a mixture listed after barley: the mixture is
// the table's last row.
class QuitOverTheEditorWithAMixture : public QuitOverTheEditor {
protected:
    void addFeeds() override
    {
        barley = add({u"010-0001"_s});
        protein = add({u"012-0005"_s});
        mixture = addMixture(barley, u"010-0001-001"_s);
        ASSERT_NE(mixture, 0);
    }
    QString nameOf(qint64 id)
    {
        platform::ds::ClientDataSet all;
        all.CloneCursor(data->cdsHerdFeedStuffs, true);
        return all.Lookup(u"FeedStuffID"_s, id, u"Name"_s).toString();
    }
    // barley's storage and notes, stored before the editor opens on it
    void start() override
    {
        platform::ds::ClientDataSet &r = data->cdsHerdFeedStuff;
        ASSERT_TRUE(r.Locate(u"FeedStuffID"_s, barley));
        r.Edit();
        r.FieldByName(u"StorageVolume"_s).SetAsFloat(120);
        r.FieldByName(u"StorageLength"_s).SetAsFloat(10);
        r.FieldByName(u"AdvisorComment"_s).SetAsString(u"Silo 2"_s);
        r.Post();
        ASSERT_TRUE(data->ApplyFieldChange(nullptr, false));
        QuitOverTheEditor::start();
    }
    void openEditorOnBarley()
    {
        ASSERT_TRUE(gotoFeed(u"010-0001-001"_s));
        table->EditFormClick();
        editor = HerdFeedStuffEditForm.data();
        ASSERT_TRUE(editor);
    }
    // The editor closed and the mixture window opened (the editor then opens from it, on the mixture).
    TFeedMixtureForm *mixtureWindowInstead()
    {
        editor->close();
        settle();
        if (editor)
            return nullptr;
        auto *mixtures = qobject_cast<TFeedMixtureForm *>(main->OpenChildWindow(shell::wnd::Mix));
        settle();
        return mixtures;
    }
    QLineEdit *storageEdit(const QString &field) const { return editor->findChild<QLineEdit *>(field); }
    // What the second page shows of barley's storage and notes (the page shown for it).
    QString secondPage()
    {
        editor->tbsView->setCurrentIndex(1);
        settle();
        return storageEdit(u"StorageVolume"_s)->text() + u'|' + storageEdit(u"StorageLength"_s)->text() + u'|'
               + editor->mmoNotes->toPlainText();
    }
    // A field of a feed's record as the NorFor database holds it.
    QVariant inDatabase(qint64 feedStuffId, const QString &field)
    {
        QSqlQuery q(data->NorForConnection());
        q.prepare(u"SELECT %1 FROM HerdFeedStuff WHERE FeedStuffID = ?"_s.arg(field));
        q.addBindValue(feedStuffId);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    qint64 protein = 0, mixture = 0;
};

// "Korn A" typed in "Namn" (no Tab) and a quit that does not end: answered Nej,
// or held by a refusal of the herd table's after the editor's record was
// written ("-5" in the table's "Opt pris"). The editor stays with barley: "Korn
// B" typed then and Stäng rename barley and no other feed, the second page shows
// barley's storage and notes as stored, and a height typed there is barley's.
TEST_F(QuitOverTheEditorWithAMixture, AQuitThatDoesNotEndLeavesTheEditorOnItsFeed)
{
    const struct {
        const char *way;
        bool heldByTheTable;
    } cases[] = {{"answered Nej", false}, {"held by the table's refusal", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        if (!editor)
            openEditorOnBarley();
        const QString proteinName = nameOf(protein);
        const QString pageTwo = secondPage();
        ASSERT_FALSE(pageTwo.isEmpty());
        herd->messages.clear();
        typeOver(editor->edtName, u"Korn A"_s);
        if (c.heldByTheTable) {
            testsupport::FocusTakingMessages box;
            table->SetShowSelection(false);
            settle();
            platform::ds::DataGrid *grid = table->Grid();
            const QPointer<QWidget> cell =
                celltyping::TypeIntoCell(grid, grid->currentIndex().row(), u"Price_Kg"_s, u"-5"_s);
            ASSERT_TRUE(cell);
            herd->messages.pressEnter();
            main->Action(shell::TCmd::FileExit)->trigger();
            settle();
            ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
            EXPECT_TRUE(herd->messages.texts().first().contains(u"-5"_s)) << herd->messages.texts().first().toStdString();
            ASSERT_TRUE(cell);
            QTest::keyClick(cell, Qt::Key_Escape);
            settle();
        } else {
            quit(platform::ui::mrNo);
            EXPECT_EQ(herd->messages.texts(), QStringList{kQuestion});
        }
        EXPECT_TRUE(main->isVisible());
        ASSERT_TRUE(editor);
        EXPECT_EQ(nameOf(barley), u"Korn A"_s);
        EXPECT_EQ(secondPage(), pageTwo);
        editor->tbsView->setCurrentIndex(0);
        typeOver(editor->edtName, u"Korn B"_s);
        editor->tbsView->setCurrentIndex(1);
        typeOver(storageEdit(u"StorageHeight"_s), u"2"_s);
        editor->close();
        settle();
        EXPECT_FALSE(editor);
        EXPECT_EQ(nameOf(barley), u"Korn B"_s);
        EXPECT_EQ(nameOf(protein), proteinName);
        EXPECT_EQ(nameOf(mixture), u"Blandning"_s);
        EXPECT_EQ(inDatabase(barley, u"StorageHeight"_s), QVariant(2.0));
        EXPECT_TRUE(inDatabase(mixture, u"StorageHeight"_s).isNull());
    }
}

// A name typed in "Namn" (no Tab) and the mixture window's "Redigera": the name
// is stored on barley before the editor shows the mixture. An emptied name is
// refused instead, told once, and the editor stays on barley with it.
TEST_F(QuitOverTheEditorWithAMixture, TheMixtureWindowsRedigeraSettlesTheNameForItsFeedFirst)
{
    const struct {
        const char *what;
        QString typed;
        bool refused;
    } cases[] = {{"a name", u"Korn A"_s, false}, {"an emptied name", QString(), true}};
    const QString barleyId = editor->lblId->text();
    auto *mixtures = qobject_cast<TFeedMixtureForm *>(main->OpenChildWindow(shell::wnd::Mix));
    ASSERT_TRUE(mixtures);
    settle();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!editor || editor->DataMode() != 0) {
            delete editor.data();
            table->EditFormClick();
            editor = HerdFeedStuffEditForm.data();
            ASSERT_TRUE(editor);
        }
        const QString before = nameOf(barley);
        herd->messages.clear();
        typeOver(editor->edtName, c.typed);
        mixtures->EditFormClick();
        settle();
        ASSERT_TRUE(editor);
        if (c.refused) {
            EXPECT_EQ(herd->messages.texts(), QStringList{u"Fältet 'Namn' måste ha ett värde"_s});
            EXPECT_EQ(editor->DataMode(), 0);
            EXPECT_EQ(editor->edtName->text(), c.typed);
            EXPECT_EQ(editor->lblId->text(), barleyId);
            EXPECT_EQ(nameOf(barley), before);
        } else {
            EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
            EXPECT_EQ(nameOf(barley), c.typed);
            EXPECT_EQ(editor->DataMode(), 1);
            EXPECT_EQ(editor->edtName->text(), u"Blandning"_s);
        }
        EXPECT_EQ(nameOf(mixture), u"Blandning"_s);
    }
}

// "12x" refused in "Opt pris" and told; a press on another feed's row of the herd
// table: the table stays on barley and says why, once for the press, also when
// the press is dragged across rows; the editor keeps barley and the text, with
// the focus, so that Escape drops it. Nothing is written.
TEST_F(QuitOverTheEditorWithAMixture, ATableRowRefusedForTheEditorsTextSaysWhyOncePerPress)
{
    testsupport::FocusTakingMessages box;
    QApplication::setActiveWindow(editor);
    settle();
    const QString barleyId = editor->lblId->text();
    const QVariant before = storedValue(barley, u"Price_Kg"_s);
    QLineEdit *price = editor->dbePrice[0];
    typeOver(price, u"12x"_s);
    QTest::keyClick(price, Qt::Key_Tab);
    settle();
    ASSERT_EQ(herd->messages.texts(), QStringList{kNotANumber});
    platform::ds::DataGrid &grid = *table->Grid();
    const auto spotOf = [&](qint64 id) {
        platform::ds::ClientDataSet &l = data->cdsHerdFeedStuffs;
        for (int row = 0; row < l.BufferRowCount(); ++row)
            if (l.BufferValue(row, l.FieldByName(u"FeedStuffID"_s)).toLongLong() == id)
                return testsupport::CellShownAt(grid, grid.Model()->index(row, grid.Model()->ColumnOfField(u"Name"_s)));
        return testsupport::CellSpot();
    };
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press == 1 ? "a click" : "a press dragged to the mixture");
        const testsupport::CellSpot protein = spotOf(this->protein);
        ASSERT_TRUE(protein.viewport);
        QTest::mousePress(protein.viewport, Qt::LeftButton, {}, protein.center);
        settle();
        if (press == 2) {
            const testsupport::CellSpot last = spotOf(mixture);
            QTest::mouseMove(last.viewport, last.center);
            settle();
            QTest::mouseRelease(last.viewport, Qt::LeftButton, {}, last.center);
        } else {
            QTest::mouseRelease(protein.viewport, Qt::LeftButton, {}, protein.center);
        }
        settle();
        EXPECT_EQ(herd->messages.texts(), QStringList(press + 1, kNotANumber));
        EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).AsLargeInt(), barley);
        EXPECT_EQ(editor->lblId->text(), barleyId);
        EXPECT_EQ(QApplication::focusWidget(), price);
        EXPECT_EQ(price->text(), u"12x"_s);
    }
    QTest::keyClick(price, Qt::Key_Escape);
    EXPECT_EQ(storedValue(barley, u"Price_Kg"_s), before);
    const testsupport::CellSpot protein = spotOf(this->protein);
    QTest::mouseClick(protein.viewport, Qt::LeftButton, {}, protein.center);
    settle();
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).AsLargeInt(), this->protein);
    EXPECT_EQ(herd->messages.count(), 3) << herd->messages.texts().join(u'|').toStdString();
}

// The editor opened from the mixture window on its mixture, a name typed (no
// Tab), the mixture window closed: the editor goes through its own close, which
// stores the name on the mixture; an emptied name is refused there, told once,
// and keeps the editor and the mixture window open with it, both still serving
// the mixture list. Once both are closed only the herd table is on the lists.
TEST_F(QuitOverTheEditorWithAMixture, TheMixtureWindowClosesItsEditorThroughTheEditorsOwnClose)
{
    const struct {
        const char *what;
        QString typed;
        bool refused;
    } cases[] = {{"an emptied name", QString(), true}, {"a name", u"Blandning vinter"_s, false}};
    const QPointer<TFeedMixtureForm> mixtures = mixtureWindowInstead();
    ASSERT_TRUE(mixtures);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        herd->messages.clear();
        if (!editor) {
            mixtures->EditFormClick();
            editor = HerdFeedStuffEditForm.data();
            ASSERT_TRUE(editor);
        }
        ASSERT_EQ(editor->DataMode(), 1);
        typeOver(editor->edtName, c.typed);
        main->CloseChild(mixtures);
        shell::ProcessPendingMessages();
        if (c.refused) {
            EXPECT_EQ(herd->messages.texts(), QStringList{u"Fältet 'Namn' måste ha ett värde"_s + kCloseHeld});
            ASSERT_TRUE(mixtures);
            ASSERT_TRUE(editor);
            EXPECT_EQ(editor->edtName->text(), c.typed);
            EXPECT_EQ(nameOf(mixture), u"Blandning"_s);
            EXPECT_TRUE(mixtures->Opened());
            for (const QObject *window : {static_cast<const QObject *>(mixtures.data()),
                                          static_cast<const QObject *>(editor.data())})
                EXPECT_TRUE(data->OnFeedMixturesAfterScroll.Holds(window)) << window->objectName().toStdString();
            EXPECT_TRUE(data->OnFeedMixturesFilterRecord.Holds(mixtures));
        } else {
            EXPECT_FALSE(mixtures);
            EXPECT_FALSE(editor);
            EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
            EXPECT_EQ(nameOf(mixture), c.typed);
            EXPECT_EQ(nfdtest::HookedSlotsOutside(*data, {table.data()}), QStringList());
        }
    }
}

// "Namn" or "Opt pris" typed and left by Tab over a full disk, another
// program's lock of the NorFor database, a text the editor refuses and a valid
// one. A text not written is told once and kept with the focus; Escape shows
// what is stored at once. With the fault gone no later way writes what was
// dropped: the other field written by Tab, "Stäng", the program's end. The
// valid text is stored by its Tab.
TEST_F(QuitOverTheEditor, ATextDroppedAfterItsWriteFailedOrWasRefusedIsNeverWrittenLater)
{
    enum class Fault { FullDisk, Locked, Refused, None };
    enum class Later { OtherField, Stang, Quit };
    const QString norForFile = data->NorForConnection().databaseName();
    const auto inNorFor = [&](const QString &sql) {
        platform::sql::Connection c;
        c.open(norForFile, u"read"_s);
        return c.scalar(sql, {barley});
    };
    const auto name = [&] { return inNorFor(u"SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = ?"_s).toString(); };
    const auto price = [&] {
        const QVariant v =
            inNorFor(u"SELECT Value FROM HerdParameterValue WHERE FeedStuffID = ? AND FSTParameterID = 'Price_Kg'"_s);
        return v.isNull() ? QString() : QString::number(v.toDouble());
    };
    const struct {
        const char *what;
        QLineEdit *(*edit)(THerdFeedStuffEditForm &);
        QLineEdit *(*other)(THerdFeedStuffEditForm &);
        QString refused;
        QString (*valid)(int), (*otherValid)(int);   // texts no case typed before
        std::function<QString()> stored;
    } fields[] = {
        {"Namn", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.edtName; },
         [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.dbePrice[0]; }, QString(),
         [](int n) { return u"Korn %1"_s.arg(n); }, [](int n) { return QString::number(40 + n); }, name},
        {"Opt pris", [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.dbePrice[0]; },
         [](THerdFeedStuffEditForm &e) -> QLineEdit * { return e.edtName; }, u"12x"_s,
         [](int n) { return QString::number(40 + n); }, [](int n) { return u"Korn %1"_s.arg(n); }, price},
    };
    testsupport::FocusTakingMessages box;
    int typings = 0;
    for (const auto &field : fields)
        for (Later later : {Later::OtherField, Later::Stang, Later::Quit})
            for (Fault fault : {Fault::FullDisk, Fault::Locked, Fault::Refused, Fault::None}) {
                SCOPED_TRACE(testing::Message() << field.what << ", fault " << int(fault) << ", later way " << int(later));
                if (!main)
                    start();
                if (!editor) {
                    table->EditFormClick();
                    editor = HerdFeedStuffEditForm.data();
                    ASSERT_TRUE(editor);
                }
                // the editor in front (a tool window counts as active while the main window is)
                editor->activateWindow();
                QTRY_COMPARE(QApplication::activeWindow(), editor.data());
                // another program's lock is met at once instead of after the connection's wait
                QSqlQuery(data->NorForConnection()).exec(u"PRAGMA busy_timeout = 50"_s);
                herd->messages.clear();
                QLineEdit *edit = field.edit(*editor);
                const QString before = field.stored();
                const QString shown = edit->text();
                const QString typed = fault == Fault::Refused ? field.refused : field.valid(++typings);
                typeOver(edit, typed);
                {
                    std::optional<testsupport::FileSizeLimit> full;
                    std::optional<platform::sql::Connection> other;
                    if (fault == Fault::FullDisk) {
                        // the write-ahead log emptied, so that the write has to grow a file
                        QSqlQuery(data->NorForConnection()).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
                        full.emplace(16);
                    } else if (fault == Fault::Locked) {
                        other.emplace();
                        other->open(norForFile, u"lock"_s);
                        other->exec(u"BEGIN IMMEDIATE"_s);
                    }
                    QTest::keyClick(edit, Qt::Key_Tab);
                    settle();
                    if (fault == Fault::None) {
                        EXPECT_TRUE(herd->messages.texts().isEmpty()) << messages().join(u'|').toStdString();
                    } else {
                        ASSERT_EQ(herd->messages.count(), 1) << messages().join(u'|').toStdString();
                        EXPECT_EQ(QApplication::focusWidget(), edit);
                        EXPECT_EQ(edit->text(), typed);
                        // Escape while the fault lasts: what is stored, at once
                        QTest::keyClick(edit, Qt::Key_Escape);
                        EXPECT_EQ(edit->text(), shown);
                    }
                    if (other)
                        other->exec(u"ROLLBACK"_s);
                }
                EXPECT_EQ(field.stored(), fault == Fault::None ? typed : before);
                herd->messages.clear();
                switch (later) {
                case Later::OtherField: {
                    QLineEdit *next = field.other(*editor);
                    typeOver(next, field.otherValid(++typings));
                    QTest::keyClick(next, Qt::Key_Tab);
                    settle();
                    EXPECT_TRUE(herd->messages.texts().isEmpty()) << messages().join(u'|').toStdString();
                    break;
                }
                case Later::Stang:
                    for (QPushButton *b : editor->findChildren<QPushButton *>())
                        if (b->text() == u"Stäng"_s)
                            QTest::mouseClick(b, Qt::LeftButton);
                    settle();
                    EXPECT_FALSE(editor);
                    EXPECT_TRUE(herd->messages.texts().isEmpty()) << messages().join(u'|').toStdString();
                    break;
                case Later::Quit:
                    quit();
                    EXPECT_EQ(herd->messages.texts(), QStringList{kQuestion});
                    EXPECT_FALSE(editor);
                    main.reset();
                    ASSERT_TRUE(herd->db.OpenCommon(false));
                    ASSERT_TRUE(herd->g().OpenHerd(herdtest::HerdEnv::kAssociation, herdtest::HerdEnv::kHerd, false));
                    break;
                }
                EXPECT_EQ(field.stored(), fault == Fault::None ? typed : before);
            }
}

// The editor over the mixture window: the mixture's "Namn" "Blandning Y" Tab on a
// full disk and under another program's lock of the NorFor database: told once,
// kept; Escape shows "Blandning" at once, and with the fault gone "Stäng" and the
// mixture window's close store nothing of it.
TEST_F(QuitOverTheEditorWithAMixture, AMixtureNameDroppedAfterAFailedWriteIsNeverWrittenLater)
{
    const QString norForFile = data->NorForConnection().databaseName();
    QSqlQuery(data->NorForConnection()).exec(u"PRAGMA busy_timeout = 50"_s);
    const QPointer<TFeedMixtureForm> mixtures = mixtureWindowInstead();
    ASSERT_TRUE(mixtures);
    testsupport::FocusTakingMessages box;
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "another program's lock" : "a full disk");
        mixtures->EditFormClick();
        editor = HerdFeedStuffEditForm.data();
        ASSERT_TRUE(editor);
        ASSERT_EQ(editor->DataMode(), 1);
        editor->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), editor.data());
        herd->messages.clear();
        QLineEdit *name = editor->edtName;
        typeOver(name, u"Blandning Y"_s);
        {
            std::optional<testsupport::FileSizeLimit> full;
            std::optional<platform::sql::Connection> other;
            if (locked) {
                other.emplace();
                other->open(norForFile, u"lock"_s);
                other->exec(u"BEGIN IMMEDIATE"_s);
            } else {
                QSqlQuery(data->NorForConnection()).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
                full.emplace(16);
            }
            QTest::keyClick(name, Qt::Key_Tab);
            settle();
            ASSERT_EQ(herd->messages.count(), 1) << messages().join(u'|').toStdString();
            EXPECT_EQ(QApplication::focusWidget(), name);
            EXPECT_EQ(name->text(), u"Blandning Y"_s);
            QTest::keyClick(name, Qt::Key_Escape);
            EXPECT_EQ(name->text(), u"Blandning"_s);
            if (other)
                other->exec(u"ROLLBACK"_s);
        }
        editor->close();
        settle();
        EXPECT_FALSE(editor);
        EXPECT_EQ(herd->messages.count(), 1) << messages().join(u'|').toStdString();
        EXPECT_EQ(inDatabase(mixture, u"Name"_s).toString(), u"Blandning"_s);
    }
    main->CloseChild(mixtures);
    shell::ProcessPendingMessages();
    EXPECT_FALSE(mixtures);
    EXPECT_EQ(inDatabase(mixture, u"Name"_s).toString(), u"Blandning"_s);
}

} // namespace
