// "Inventering" on the second page of "Fodermedelsuppgifter": a row added with
// "Lägg till", its date and amount typed in the grid, and then a way out (the
// editor's "Stäng", Enter and "Stäng", Arkiv > Avsluta, a click on another feed
// in the table) while the row cannot be written: the disk full, another
// program's lock of the herd's file, or no date given. The way out is held in
// one Swedish box that names the way, the editor stays with
// the row in its grid and the focus there; Escape gives the row up and the way
// out goes on, or the fault mended the way out stores it. Nothing given up is
// stored later, and a valid row is stored by the way out itself.
#include "ProgramWindows.h"

#include "app/NewCtrls.h"
#include "registers/FeedInventory.h"
#include "tests/support/FocusTakingMessages.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>

using namespace Qt::Literals::StringLiterals;
using namespace progtest;

// (a namespace of its own: the folder's files are compiled in batches)
namespace inventoryrow {

enum class Out { Stang, EnterThenStang, Quit, AnotherFeed };
enum class RowFault { FullDisk, Locked, NoDate, None };
// After the held box: Escape in the grid, or the fault mended (room made, the
// lock gone, the date typed).
enum class Then { Escape, Mended };

const char *outName(Out out)
{
    switch (out) {
    case Out::Stang: return "the editor's Stäng";
    case Out::EnterThenStang: return "Enter, then Stäng";
    case Out::Quit: return wayName(Way::Quit);
    case Out::AnotherFeed: return "a click on another feed";
    }
    return "";
}

const char *faultName(RowFault fault)
{
    switch (fault) {
    case RowFault::FullDisk: return "a full disk";
    case RowFault::Locked: return "another program's lock";
    case RowFault::NoDate: return "no date";
    case RowFault::None: return "a valid row";
    }
    return "";
}

// The words of SQLite and of the data layer that a box never shows.
const QRegularExpression kEnglish(u"\\bdatabase\\b|disk is|Field '|must have|constraint|locked|Key violation"_s);

const QDate kDay(2026, 12, 1);

class InventoryRow : public ProgramWindows {
protected:
    // "Fodermedelsuppgifter" on the barley from the herd table, its second page shown, active.
    registers::THerdFeedStuffEditForm *openPage()
    {
        QWidget *editor = openEditor();
        auto *form = qobject_cast<registers::THerdFeedStuffEditForm *>(editor);
        if (!form)
            return nullptr;
        form->tbsView->setCurrentIndex(1);
        settle();
        return form;
    }
    static registers::THerdFeedStuffEditForm *editor() { return registers::HerdFeedStuffEditForm.data(); }
    static QPushButton *button(const QString &caption) { return editorButton(caption); }
    QString storedAmount() { return inHerd(u"SELECT group_concat(CAST(VIFOD AS INTEGER)) FROM rv_besfodinv"_s); }
    bool gridHasFocus() const
    {
        QWidget *grid = editor()->dbgBesFodInv;
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == grid || grid->isAncestorOf(focus));
    }
    // "Lägg till" clicked, and (with a date) the date typed and left by Tab; then "5000" typed in "Mängd kg".
    QPointer<QWidget> addRow(bool withDate)
    {
        QTest::mouseClick(button(u"Lägg till"_s), Qt::LeftButton);
        settle();
        platform::ds::DataGrid *grid = editor()->dbgBesFodInv;
        const int row = grid->Model()->CurrentRow();
        if (withDate) {
            QWidget *date = celltyping::TypeIntoCell(grid, row, u"DAINV"_s, kDay.toString(Qt::ISODate));
            if (!date)
                return nullptr;
            QTest::keyClick(date, Qt::Key_Tab);
            settle();
        }
        return celltyping::TypeIntoCell(grid, row, u"VIFOD"_s, u"5000"_s);
    }
    // The date typed in the row held (its cell opened again) and left by Tab.
    void typeDate()
    {
        platform::ds::DataGrid *grid = editor()->dbgBesFodInv;
        QWidget *date = celltyping::TypeIntoCell(grid, grid->Model()->CurrentRow(), u"DAINV"_s,
                                                 kDay.toString(Qt::ISODate));
        ASSERT_TRUE(date);
        QTest::keyClick(date, Qt::Key_Tab);
        settle();
    }

    void leave(Out out)
    {
        switch (out) {
        case Out::Stang:
        case Out::EnterThenStang:
            QTest::mouseClick(button(u"Stäng"_s), Qt::LeftButton);
            settle();
            break;
        case Out::Quit: run(Way::Quit); break;
        case Out::AnotherFeed: clickAnotherFeed(); break;
        }
    }
    // Whether the way out went through: the editor gone, or on another feed (a quit, answered
    // Nej, through once it asks).
    bool wentThrough(Out out, const QPointer<QWidget> &page)
    {
        if (out == Out::Quit)
            return herd->messages.texts() == QStringList{u" Avsluta Quelmira ? "_s};
        if (out == Out::AnotherFeed)
            return data->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).AsLargeInt() != barley;
        return !page || !page->isVisible();
    }
    // Stäng closes the editor without a word, the row typed stored.
    void closesStoringTheRow(const QPointer<QWidget> &page)
    {
        QTest::mouseClick(button(u"Stäng"_s), Qt::LeftButton);
        settle();
        EXPECT_FALSE(page);
        EXPECT_EQ(herd->messages.texts(), QStringList()) << herd->messages.texts().join(u'|').toStdString();
        EXPECT_EQ(storedAmount(), u"5000"_s);
    }
    QString heldSentence(Out out) const
    {
        if (out == Out::AnotherFeed)
            return u"Fodermedlet byts inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;
        return progtest::heldSentence(out == Out::Quit ? Way::Quit : Way::Stang);
    }

    void tryOut(Out out, RowFault fault, Then then)
    {
        SCOPED_TRACE(std::string(outName(out)) + ", " + faultName(fault) +
                     (fault == RowFault::None ? "" : then == Then::Escape ? ", Escape" : ", mended"));
        herd->herdExec(u"DELETE FROM rv_besfodinv"_s);
        QPointer<QWidget> page = openPage();
        ASSERT_TRUE(page);
        herd->messages.clear();
        std::optional<HeldFault> held;
        if (fault == RowFault::FullDisk || fault == RowFault::Locked)
            held.emplace(*this, fault == RowFault::FullDisk ? Fault::FullDisk : Fault::Locked, File::Herd);
        // the empty new row of "Lägg till" alone when it has no date
        if (fault == RowFault::NoDate) {
            QTest::mouseClick(button(u"Lägg till"_s), Qt::LeftButton);
            settle();
        } else {
            QPointer<QWidget> amount = addRow(true);
            ASSERT_TRUE(amount);
            if (out == Out::EnterThenStang) {
                QTest::keyClick(amount, Qt::Key_Return);
                settle();
                EXPECT_EQ(herd->messages.texts(), QStringList()) << "Enter writes the cell, not the row";
                EXPECT_TRUE(editor()->Inventory().HoldsRow());
            }
        }
        leave(out);
        if (fault == RowFault::None) {
            EXPECT_TRUE(out == Out::Quit || herd->messages.texts().isEmpty())
                << herd->messages.texts().join(u'|').toStdString();
            EXPECT_TRUE(wentThrough(out, page));
            EXPECT_EQ(storedAmount(), u"5000"_s);
            return;
        }
        ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
        const QString told = herd->messages.at(0).text;
        EXPECT_FALSE(told.contains(kEnglish)) << told.toStdString();
        // (a write beyond the file-size limit that stands for the full disk may reach SQLite as a write error)
        const QStringList why = fault == RowFault::FullDisk
                                    ? QStringList{u"Disken är full."_s, u"Fel vid läsning från eller skrivning till disken."_s}
                                : fault == RowFault::Locked ? QStringList{u"Databasen "_s}
                                                            : QStringList{u"Fältet 'Datum' måste ha ett värde"_s};
        EXPECT_TRUE(std::any_of(why.begin(), why.end(), [&](const QString &w) { return told.startsWith(w); }))
            << told.toStdString();
        // every way names itself, the table's click on another feed too
        EXPECT_TRUE(told.endsWith(u"\r\r"_s + heldSentence(out))) << told.toStdString();
        ASSERT_TRUE(page) << "the editor stays with the row";
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).AsLargeInt(), barley);
        EXPECT_TRUE(editor()->Inventory().HoldsRow()) << "the row kept";
        EXPECT_TRUE(gridHasFocus()) << "the focus in the grid";
        herd->messages.clear();
        if (then == Then::Escape) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settle();
            EXPECT_FALSE(editor()->Inventory().HoldsRow()) << "Escape gives the row up";
            EXPECT_EQ(editor()->dbgBesFodInv->Model()->rowCount(), 0);
        } else if (fault == RowFault::NoDate) {
            typeDate();
            QWidget *amount = celltyping::TypeIntoCell(editor()->dbgBesFodInv, editor()->dbgBesFodInv->Model()->CurrentRow(),
                                                       u"VIFOD"_s, u"5000"_s);
            ASSERT_TRUE(amount);
        } else {
            held.reset();
        }
        leave(out);
        EXPECT_TRUE(wentThrough(out, page)) << herd->messages.texts().join(u'|').toStdString();
        held.reset();
        const QString expected = then == Then::Escape ? QString() : u"5000"_s;
        EXPECT_EQ(storedAmount(), expected);
        // with room, nothing given up is stored by what comes later
        herd->messages.clear();
        frame().CloseHerdWindows();
        settle();
        EXPECT_EQ(herd->messages.texts(), QStringList()) << herd->messages.texts().join(u'|').toStdString();
        EXPECT_EQ(storedAmount(), expected);
    }
};

TEST_F(InventoryRow, EveryWayOutHoldsARowThatCannotBeWrittenUntilEscapeOrTheFaultMended)
{
    testsupport::FocusTakingMessages boxes;
    for (Out out : {Out::Stang, Out::EnterThenStang, Out::Quit, Out::AnotherFeed}) {
        for (RowFault fault : {RowFault::FullDisk, RowFault::Locked, RowFault::NoDate})
            for (Then then : {Then::Escape, Then::Mended}) {
                if (fault == RowFault::NoDate && out == Out::EnterThenStang)
                    continue;   // nothing typed to enter
                tryOut(out, fault, then);
                if (HasFatalFailure())
                    return;
            }
        tryOut(out, RowFault::None, Then::Mended);
        if (HasFatalFailure())
            return;
    }
}

// The boxes as a window manager shows them: the box takes the keyboard from the
// program (the program inactive for a moment) and the program has it back while
// the box is up; the box then takes the focus and is answered as scripted.
class KeyboardTakenForTheBox : public platform::ui::MessagePresenter {
public:
    explicit KeyboardTakenForTheBox(shell::TMainForm &frame)
        : frame_(frame), answerer_(platform::ui::setMessagePresenter(this))
    {
    }
    ~KeyboardTakenForTheBox() override { platform::ui::setMessagePresenter(answerer_); }
    int present(const platform::ui::MessageRequest &request) override
    {
        {
            QDialog box(QApplication::activeWindow());
            box.setWindowModality(Qt::ApplicationModal);
            box.show();
            frame_.AppDeactivate();
            frame_.AppActivate();
        }
        return answerer_->present(request);
    }

private:
    shell::TMainForm &frame_;
    testsupport::FocusTakingMessages focusTaking_;
    platform::ui::MessagePresenter *answerer_;
};

// Under another program's lock, the editor closed (Alt+F4, Stäng) over a row
// typed: one box, the keyboard taken for it and given back writes and tells
// nothing more; Escape gives the row up, Stäng closes the editor, and the herd
// table keeps its commands (Sök, Radera post, the arrows) and opens the editor
// again.
TEST_F(InventoryRow, TheHerdTableKeepsItsCommandsAfterAWayOutHeldUnderALock)
{
    const auto commandsOn = [this] {
        TDBNavigatorNew *arrows = frame().DBNavigatorNew();
        return frame().Button(shell::TBtn::FindBtn)->isEnabled() && frame().Button(shell::TBtn::DeleteBtn)->isEnabled() &&
               arrows->Button(nbPrior)->isEnabled() && arrows->Button(nbNext)->isEnabled();
    };
    KeyboardTakenForTheBox boxes(frame());
    for (const bool altF4 : {true, false}) {
        SCOPED_TRACE(altF4 ? "Alt+F4" : "Stäng");
        herd->herdExec(u"DELETE FROM rv_besfodinv"_s);
        QPointer<QWidget> page = openPage();
        ASSERT_TRUE(page);
        ASSERT_TRUE(commandsOn());
        herd->messages.clear();
        {
            HeldFault lock(*this, Fault::Locked, File::Herd);
            ASSERT_TRUE(addRow(true));
            if (altF4)
                page->close();
            else
                QTest::mouseClick(button(u"Stäng"_s), Qt::LeftButton);
            settle();
            ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
            EXPECT_TRUE(herd->messages.at(0).text.endsWith(heldSentence(Out::Stang))) << herd->messages.at(0).text.toStdString();
            ASSERT_TRUE(page);
            ASSERT_TRUE(gridHasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settle();
            QTest::mouseClick(button(u"Stäng"_s), Qt::LeftButton);
            settle();
        }
        EXPECT_FALSE(page);
        EXPECT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(commandsOn());
        EXPECT_TRUE(openEditor());
        EXPECT_EQ(storedAmount(), QString());
    }
}

// "Lägg till" and then the keys at once, as the adviser types them: the date
// goes into the new row's "Datum", Tab Tab reaches "Mängd kg", and Stäng
// stores the row; nothing lands in another field.
TEST_F(InventoryRow, LaggTillPutsTheKeysInTheNewRowsDate)
{
    testsupport::FocusTakingMessages boxes;
    QPointer<QWidget> page = openPage();
    ASSERT_TRUE(page);
    QTest::mouseClick(button(u"Lägg till"_s), Qt::LeftButton);
    settle();
    EXPECT_TRUE(gridHasFocus());
    testsupport::TypeKeys(kDay.toString(Qt::ISODate) + u"\t\t5000"_s);
    settle();
    EXPECT_TRUE(editor()->mmoNotes->toPlainText().isEmpty());
    QTest::mouseClick(button(u"Stäng"_s), Qt::LeftButton);
    settle();
    EXPECT_FALSE(page);
    EXPECT_EQ(herd->messages.texts(), QStringList()) << herd->messages.texts().join(u'|').toStdString();
    EXPECT_EQ(inHerd(u"SELECT DAINV || ' ' || CAST(VIFOD AS INTEGER) FROM rv_besfodinv"_s),
              kDay.toString(Qt::ISODate) + u" 5000"_s);
}

// A row typed and given up by Escape at once (its cell, then the row): nothing
// told, nothing stored, and "Stäng" closes the editor without a word.
TEST_F(InventoryRow, EscapeGivesUpARowTyped)
{
    testsupport::FocusTakingMessages boxes;
    QPointer<QWidget> page = openPage();
    ASSERT_TRUE(page);
    QPointer<QWidget> amount = addRow(true);
    ASSERT_TRUE(amount);
    QTest::keyClick(amount, Qt::Key_Escape);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(editor()->Inventory().HoldsRow());
    QTest::mouseClick(button(u"Stäng"_s), Qt::LeftButton);
    settle();
    EXPECT_FALSE(page);
    EXPECT_EQ(herd->messages.texts(), QStringList()) << herd->messages.texts().join(u'|').toStdString();
    EXPECT_EQ(storedAmount(), QString());
}

// A second row on a date the feed already has: "Felaktigt datum!" in its own
// box at Stäng (no English), the row kept for its date to be corrected.
TEST_F(InventoryRow, ADateTakenIsToldAsAWrongDate)
{
    testsupport::FocusTakingMessages boxes;
    herd->herdExec(u"INSERT INTO rv_besfodinv (IDFODNR, DAINV, PCTS, VIFOD, VIFODKGTS, KDSKORD) "
                   u"VALUES ('010-0001-001', '2026-12-01', 35, 100, 35, 0)"_s);
    QPointer<QWidget> page = openPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(addRow(true));
    QTest::mouseClick(button(u"Stäng"_s), Qt::LeftButton);
    settle();
    ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(herd->messages.at(0).text.startsWith(u"Felaktigt datum!"_s)) << herd->messages.at(0).text.toStdString();
    ASSERT_TRUE(page);
    EXPECT_TRUE(editor()->Inventory().HoldsRow());
    EXPECT_EQ(storedAmount(), u"100"_s);
}

// The list under the editor coming back to the same feed (a refresh of the
// herd table, a recalculation) while a row is typed: the row stays as typed,
// and Stäng stores it.
TEST_F(InventoryRow, ARowTypedOutlivesARefreshOfItsFeed)
{
    testsupport::FocusTakingMessages boxes;
    QPointer<QWidget> page = openPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(addRow(true));
    editor()->FeedStuffEntered(data->cdsHerdFeedStuffs);
    settle();
    EXPECT_TRUE(editor()->Inventory().HoldsRow());
    closesStoringTheRow(page);
}


// A row held in the grid that the full disk keeps from being written (its
// amount entered, the focus in the grid), and the focus taken by another
// window without the user leaving the grid: a box of the program shown over
// it, the main window activated (as a window manager hands the activation
// back when a box closes). Neither counts as leaving the grid: nothing is
// told or tried, the row stays; with room, Stäng writes it.
TEST_F(InventoryRow, AnotherWindowTakingTheFocusIsNoLeaveOfTheGrid)
{
    testsupport::FocusTakingMessages boxes;
    QPointer<QWidget> page = openPage();
    ASSERT_TRUE(page);
    std::optional<HeldFault> held;
    held.emplace(*this, Fault::FullDisk, File::Herd);
    QPointer<QWidget> amount = addRow(true);
    ASSERT_TRUE(amount);
    QTest::keyClick(amount, Qt::Key_Return);
    settle();
    ASSERT_TRUE(gridHasFocus());
    ASSERT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
    const std::pair<const char *, std::function<void()>> takers[] = {
        {"a box of the program",
         [] { platform::ui::MessageDlg(u"Prov"_s, platform::ui::mtInformation, platform::ui::mbOKOnly); }},
        {"the main window activated",
         [this] {
             frame().activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&frame()));
         }},
    };
    for (const auto &[what, take] : takers) {
        SCOPED_TRACE(what);
        herd->messages.clear();
        take();
        settle();
        EXPECT_TRUE(herd->messages.texts().isEmpty() || herd->messages.texts() == QStringList{u"Prov"_s})
            << herd->messages.texts().join(u'|').toStdString();
        EXPECT_TRUE(editor()->Inventory().HoldsRow());
    }
    held.reset();
    herd->messages.clear();
    closesStoringTheRow(page);
}

} // namespace inventoryrow
