// Every window that holds typed input, left by every way that closes it (or
// ends the program, or switches the herd), with a text the window refuses, a
// text whose write fails on a full disk, one whose write fails on another
// program's lock of the file, and a valid text: the process lives; a try that
// cannot write the text tells it in one box and keeps the window with the
// text in its field; Escape there drops a refused text and the next try goes
// through; a failed write is stored by the next try once the fault is gone; a
// valid text is stored by the first try. The windows are described by small
// descriptors (how to open one, type into its field, read back what is stored),
// so the table below is data.
#include "ProgramWindows.h"

#include "EFK/EfkForm.h"
#include "app/DBGridNew.h"
#include "budget/FodBdgForm.h"
#include "norfor/xml/DNDataSet.h"
#include "platform/dataset/DataControls.h"
#include "registers/FeedMixtureForm.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/MedLakt.h"
#include "reports/centre/Memo.h"
#include "tests/support/FocusTakingMessages.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace progtest;

namespace {

// Which ways reach a window: the frame's closes act on the active data window
// (the editor goes with the herd table it belongs to); the notes window has
// its own close only.
enum class Reach { DataWindow, EditorOverTable, Notes };

bool reaches(Reach reach, Way way)
{
    switch (reach) {
    case Reach::DataWindow: return true;
    case Reach::EditorOverTable: return way != Way::CtrlF4;
    case Reach::Notes: return way == Way::WindowClose || way == Way::Quit || way == Way::HerdSwitch;
    }
    return false;
}

// What the control with the focus shows typed: a grid with the focus and no
// cell editor open shows it in its current cell (the row holds it unwritten).
QString focusText()
{
    QWidget *w = QApplication::focusWidget();
    if (auto *grid = qobject_cast<platform::ds::DataGrid *>(w))
        return grid->currentIndex().data(Qt::EditRole).toString();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->toPlainText();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return spin->text();
    return w ? w->property("text").toString() : QString();
}

class CloseWays : public ProgramWindows {
protected:
    // A window of the table: how it is opened (shown, active, its field's stored text in
    // view), how a text is typed into its field (the field keeps it, not left), and what
    // its file holds for that field.
    struct Window {
        const char *name;
        Reach reach;
        File file;
        QString refused;
        QString valid, otherValid;   // two valid texts: each case types one the file does not hold
        std::function<QWidget *()> open;
        std::function<void(const QString &)> type;
        std::function<QString()> stored;
        QList<Fault> faults = {Fault::Refused, Fault::FullDisk, Fault::Locked, Fault::None};
    };

    // The typed text, for one way and one fault, through the tries the table expects.
    void tryWay(const Window &w, Way way, Fault fault)
    {
        SCOPED_TRACE(std::string(w.name) + ", " + wayName(way) + ", " + faultName(fault));
        QPointer<QWidget> window = w.open();
        ASSERT_TRUE(window);
        settle();
        const QString before = w.stored();
        const QString text = fault == Fault::Refused ? w.refused : before == w.valid ? w.otherValid : w.valid;
        ASSERT_NE(before, text);
        w.type(text);
        settle();
        herd->messages.clear();
        if (fault != Fault::None) {
            {
                const HeldFault held(*this, fault, w.file);
                for (int tries = 1; tries <= 2; ++tries) {
                    SCOPED_TRACE(tries);
                    herd->messages.clear();
                    run(way);
                    ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
                    EXPECT_TRUE(herd->messages.at(0).text.endsWith(u"\r\r"_s + heldSentence(way)))
                        << herd->messages.at(0).text.toStdString();
                    ASSERT_TRUE(window) << "the window stays with the text";
                    EXPECT_TRUE(frame().isVisible());
                    EXPECT_EQ(focusText(), text) << "the text is kept in its field, with the focus";
                }
            }
            EXPECT_EQ(w.stored(), before);
            herd->messages.clear();
            if (fault == Fault::Refused) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                settle();
            }
        }
        // the fault gone (or dropped by Escape): the try goes through
        run(way);
        const QStringList told = herd->messages.texts();
        EXPECT_EQ(told, way == Way::Quit ? QStringList{u" Avsluta Quelmira ? "_s} : QStringList()) << told.join(u'|').toStdString();
        EXPECT_EQ(w.stored(), fault == Fault::Refused ? before : text);
        EXPECT_TRUE(frame().isVisible());
        if (way != Way::Quit)
            EXPECT_FALSE(window && window->isVisible()) << "the window is closed";
    }
    void runTable(const Window &w)
    {
        testsupport::FocusTakingMessages boxes;
        for (Way way : {Way::Stang, Way::CtrlF4, Way::StangAlla, Way::ToolBarClose, Way::WindowClose, Way::Quit,
                        Way::HerdSwitch}) {
            if (!reaches(w.reach, way))
                continue;
            for (Fault fault : w.faults) {
                tryWay(w, way, fault);
                if (HasFatalFailure())
                    return;
            }
        }
    }

    // The notes window opened (or brought back), active.
    TMemoForm *openNotes()
    {
        frame().FileMemoItemClick();
        auto *notes = frame().findChild<TMemoForm *>();
        if (notes) {
            notes->activateWindow();
            QTest::qWaitForWindowActive(notes);
        }
        return notes;
    }
    // A text typed over the shown page of the notes, not left.
    void typeInNotes(const QString &text)
    {
        auto *notes = frame().findChild<TMemoForm *>();
        ASSERT_TRUE(notes);
        notes->ShownMemo()->setFocus();
        notes->ShownMemo()->selectAll();
        QTest::keyClicks(notes->ShownMemo(), text);
    }
    QString storedNotes() { return inHerd(u"SELECT MEMO FROM rv_besvar"_s); }

    // A window's text left for the frame: how the window is opened (shown,
    // active), how a text is typed into its field (not left), what the window
    // shows of it and what its file holds.
    struct LeftText {
        const char *name;
        File file;
        QString valid, otherValid;   // each round types the one the file does not hold
        std::function<QWidget *()> open;
        std::function<void(const QString &)> type;
        std::function<QString()> shown;
        std::function<QString()> stored;
        // the keys back in the field after its box, also with nothing chosen
        bool focusBack = false;
    };
    void leaveForTheFrameOnAFullDisk(const LeftText &w);
};

// The herd feedstuff table's "Opt pris" (the NorFor database's file).
TEST_F(CloseWays, TheHerdFeedStuffTablesPrice)
{
    runTable({"the herd feedstuff table", Reach::DataWindow, File::NorFor, u"-5"_s, u"81"_s, u"93"_s,
              [this]() -> QWidget * { return openTable(); },
              [this](const QString &text) {
                  typeInCell(openTable()->Grid(), u"Price_Kg"_s, text);
              },
              [this] { return storedPrice(); }});
}

// The mixture window's "Namn" of the mixture (emptied: refused).
TEST_F(CloseWays, TheMixtureWindowsName)
{
    runTable({"the mixture window", Reach::DataWindow, File::NorFor, u""_s, u"Blandning B"_s, u"Blandning C"_s,
              [this]() -> QWidget * { return frame().OpenChildWindow(shell::wnd::Mix); },
              [this](const QString &text) {
                  auto *w = qobject_cast<registers::TFeedMixtureForm *>(frame().FindChild(shell::wnd::Mix));
                  ASSERT_TRUE(w);
                  ASSERT_TRUE(data->cdsFeedMixtures.Locate(u"FeedStuffID"_s, mixture));
                  QWidget *editor = celltyping::OpenCellEditor(w->Grid(), w->Grid()->currentIndex().row(), u"Name"_s);
                  ASSERT_TRUE(editor);
                  typeOver(editor, text);
              },
              [this] { return inNorFor(u"SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = ?"_s, mixture); },
              // (the mixture's name goes to the file through the component's save of the
              // mixture, which tells nothing of a failed write: not in this table)
              {Fault::Refused, Fault::None}});
}

// The one-day check's "Kons, kg" of "Äldre kor" for the protein feed (the herd's file).
TEST_F(CloseWays, TheOneDayChecksAmount)
{
    runTable({"the one-day check", Reach::DataWindow, File::Herd, u"-5"_s, u"320"_s, u"340"_s,
              [this]() -> QWidget * {
                  frame().FuncEfkItemClick();
                  return frame().FindChild(shell::wnd::Efk);
              },
              [this](const QString &text) {
                  auto *w = qobject_cast<efk::TEfkForm *>(frame().FindChild(shell::wnd::Efk));
                  ASSERT_TRUE(w);
                  TDBGridNew *grid = w->FeedGrid();
                  // typed on the cell, as a user does: the first key opens its editor
                  grid->setFocus();
                  grid->setCurrentIndex(grid->Model()->index(1, grid->Model()->ColumnOfField(u"VIKONS1"_s)));
                  testsupport::TypeKeys(text);
              },
              [this] {
                  return inHerd(u"SELECT VIKONS1 FROM rv_besefkf WHERE IDEFK = 1 AND IDRADNR = 2"_s);
              }});
}

// "Fodermedelsuppgifter" over the herd table: its "Opt pris".
TEST_F(CloseWays, TheFeedStuffEditorsPrice)
{
    runTable({"the feedstuff editor", Reach::EditorOverTable, File::NorFor, u"12x"_s, u"74"_s, u"78"_s,
              [this]() -> QWidget * { return openEditor(); },
              [](const QString &text) {
                  typeOver(registers::HerdFeedStuffEditForm->dbePrice[0], text);
              },
              [this] { return storedPrice(); }});
}

// Alt+F4 under a window manager: the keys taken by the window manager leave the program
// and give it back while the editor's close tells its held price in its box. That return,
// under a box of the program's own, is no way out of the editor: nothing more is told or
// written, and the refused text stays in its field.
TEST_F(CloseWays, TheProgramsReturnUnderItsOwnBoxLeavesTheEditorsPriceHeld)
{
    QPointer<QWidget> editor = openEditor();
    ASSERT_TRUE(editor);
    settle();
    const QString before = storedPrice();
    typeOver(registers::HerdFeedStuffEditForm->dbePrice[0], u"12x"_s);
    settle();
    herd->messages.clear();
    QDialog box(editor);   // stands for the close's box, shown (not waited on)
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    settle();
    frame().AppDeactivate();
    frame().AppActivate();
    settle();
    box.close();
    settle();
    EXPECT_EQ(herd->messages.count(), 0) << herd->messages.texts().join(u'|').toStdString();
    ASSERT_TRUE(editor);
    EXPECT_EQ(registers::HerdFeedStuffEditForm->dbePrice[0]->text(), u"12x"_s);
    EXPECT_EQ(storedPrice(), before);
}

// The notes window's text (the herd's file); it refuses no tex
TEST_F(CloseWays, TheNotes)
{
    runTable({"the notes window", Reach::Notes, File::Herd, QString(), u"Kor i losdrift"_s, u"Kvigor pa bete"_s,
              [this]() -> QWidget * { return openNotes(); },
              [this](const QString &text) { typeInNotes(text); },
              [this] { return storedNotes(); },
              {Fault::FullDisk, Fault::Locked, Fault::None}});
}

// A window's text left for the frame (a press on it, on its menu) over a write
// that fails on a full disk: a quit chosen there, at once or from the menu,
// tells the failure in its one box with what holds the quit; a leave followed
// by nothing else tells it in a box of its own that names the way. Once there
// is room the text is stored by the window's close.
void CloseWays::leaveForTheFrameOnAFullDisk(const LeftText &w)
{
    enum class Then { QuitAtOnce, QuitFromTheMenu, Nothing };
    for (Then then : {Then::QuitAtOnce, Then::QuitFromTheMenu, Then::Nothing}) {
        SCOPED_TRACE(std::string(w.name) + ", " +
                     (then == Then::QuitAtOnce ? "a quit at once" : then == Then::QuitFromTheMenu ? "a quit from the menu" : "no quit"));
        QPointer<QWidget> window = w.open();
        ASSERT_TRUE(window);
        settle();
        const QString text = w.stored() == w.valid ? w.otherValid : w.valid;
        w.type(text);
        settle();
        ASSERT_EQ(QApplication::activeWindow(), window.data());
        ASSERT_NE(w.stored(), text);
        herd->messages.clear();
        shell::TMainForm &f = frame();
        {
            const HeldFault full(*this, Fault::FullDisk, w.file);
            // the frame chosen by a press in it (its activation alone is no choice)
            QApplication::setActiveWindow(&f);
            QTest::mouseClick(f.statusBar(), Qt::LeftButton, {}, QPoint(2, 2));
            if (then == Then::QuitFromTheMenu) {
                QMenu *menu = f.Menu(shell::TMenu::Arkiv);
                menu->popup(f.mapToGlobal(QPoint(10, 10)));
                settle();
                EXPECT_TRUE(herd->messages.texts().isEmpty()) << "no box over the open menu";
                menu->hide();
            }
            if (then != Then::Nothing)
                f.RunCommand(shell::TCmd::FileExit);
            settle();
        }
        const QStringList told = herd->messages.texts();
        ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        // (a file-size limit is a write error to SQLite)
        EXPECT_TRUE(told.constFirst().contains(u"disken"_s)) << told.constFirst().toStdString();
        EXPECT_TRUE(told.constFirst().endsWith(u"\r\r"_s + (then == Then::Nothing ? kLeaveHeld : heldSentence(Way::Quit))))
            << told.constFirst().toStdString();
        EXPECT_TRUE(f.isVisible());
        ASSERT_TRUE(window);
        EXPECT_EQ(w.shown(), text);
        if (w.focusBack)
            EXPECT_EQ(focusText(), text);

        herd->messages.clear();
        window->close();
        settle();
        EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
        EXPECT_EQ(w.stored(), text);
    }
}

TEST_F(CloseWays, TheNotesLeftForTheFrameOnAFullDisk)
{
    leaveForTheFrameOnAFullDisk({"the notes window", File::Herd, u"Kor i losdrift"_s, u"Kvigor pa bete"_s,
                                 [this]() -> QWidget * { return openNotes(); },
                                 [this](const QString &text) { typeInNotes(text); },
                                 [this] { return frame().findChild<TMemoForm *>()->ShownMemo()->toPlainText(); },
                                 [this] { return storedNotes(); }});
}

// "Fodermedelsuppgifter" over the herd table: its "Opt pris" and its "Namn".
TEST_F(CloseWays, TheFeedStuffEditorLeftForTheFrameOnAFullDisk)
{
    const auto field = [](bool name) -> platform::ds::DBEdit * {
        return name ? registers::HerdFeedStuffEditForm->edtName : registers::HerdFeedStuffEditForm->dbePrice[0];
    };
    for (bool name : {false, true})
        leaveForTheFrameOnAFullDisk(
            {name ? "the editor's name" : "the editor's price", File::NorFor, name ? u"Korn X"_s : u"74"_s,
             name ? u"Korn Y"_s : u"78"_s, [this] { return openEditor(); },
             [&](const QString &text) { typeOver(field(name), text); },
             [&] { return field(name)->text(); },
             [this, name] {
                 return name ? inNorFor(u"SELECT Name FROM HerdFeedStuff WHERE FeedStuffID = ?"_s, barley)
                             : storedPrice();
             },
             true});
}

// The type-ration window's "Giva" of the first feed (the herd's file).
TEST_F(CloseWays, TheTypeRationsAmount)
{
    runTable({"the type-ration window", Reach::DataWindow, File::Herd, u"-5"_s, u"4"_s, u"6"_s,
              [this] { return openRation(shell::TCmd::FuncQlmst, shell::wnd::Qlmst); },
              [this](const QString &text) { typeRationAmount(shell::wnd::Qlmst, text); },
              [this] {
                  return inHerd(u"SELECT VIGIVA1 FROM rv_besqlm WHERE IDQLMST = 1 AND IDQLMSTK = 1 AND IDRADNR = 1"_s);
              }});
}

// The young-stock window's "Giva" of the first feed in the first interval (the herd's file).
TEST_F(CloseWays, TheYoungStockRationsAmount)
{
    runTable({"the young-stock window", Reach::DataWindow, File::Herd, u"-5"_s, u"4"_s, u"6"_s,
              [this] { return openRation(shell::TCmd::FuncUdFst, shell::wnd::UdFst); },
              [this](const QString &text) { typeRationAmount(shell::wnd::UdFst, text); },
              [this] { return inHerd(u"SELECT VIGIVA1 FROM rv_besudff WHERE IDUDFST = 1 AND IDRADNR = 1"_s); }});
}

// The feed budget window's name of the budget in its header (the herd's file; emptied: refused).
TEST_F(CloseWays, TheFeedBudgetsName)
{
    runTable({"the feed budget window", Reach::DataWindow, File::Herd, u""_s, u"Budget A"_s, u"Budget B"_s,
              [this]() -> QWidget * {
                  frame().RunCommand(shell::TCmd::FuncFodBdg);
                  return frame().FindChild(shell::wnd::FodBdg);
              },
              [this](const QString &text) {
                  auto *w = qobject_cast<fodbdg::TFodBdgForm *>(frame().FindChild(shell::wnd::FodBdg));
                  ASSERT_TRUE(w);
                  typeOver(w->dbeBeNamn, text);
              },
              [this] { return inHerd(u"SELECT BENAMN FROM rv_besfb WHERE IDFB = 1"_s); }});
}

// The lactation-curve window's month 1 "Mjölk kg" of the first calvers (the herd's
// file), a field checked as it is left.
TEST_F(CloseWays, TheLactationCurvesMonth)
{
    runTable({"the lactation-curve window", Reach::DataWindow, File::Herd, u"-5"_s, u"33,0"_s, u"34,0"_s,
              [this]() -> QWidget * {
                  frame().FuncMedLaktItemClick();
                  frame().activateWindow();
                  return QTest::qWaitForWindowActive(&frame()) ? frame().FindChild(shell::wnd::MedLakt) : nullptr;
              },
              [this](const QString &text) {
                  auto *w = qobject_cast<TMedLaktForm *>(frame().FindChild(shell::wnd::MedLakt));
                  ASSERT_TRUE(w);
                  // over the whole text, as the month edit selects it when the focus comes in
                  TLaktMonthEdit *month = w->Edit[0][1];
                  month->setFocus();
                  month->selectAll();
                  QTest::keyClicks(month, text);
              },
              [this] {
                  return inHerd(u"SELECT replace(printf('%.1f', KGMLKMAN1), '.', ',') FROM rv_beslaktk "
                                u"WHERE KDDJUR = 1 AND KDBER = 1"_s);
              }});
}

// The frame destroyed without its close (a test's end, an ended start) over a
// refused and over a valid text in the herd table's grid: the text goes with
// the windows unwritten, with no box, and nothing is thrown on the way.
TEST_F(CloseWays, TheFramesEndDropsWhatItsWindowsStillHoldTyped)
{
    for (const QString &text : {u"-5"_s, u"81"_s}) {
        SCOPED_TRACE(text.toStdString());
        const QString before = storedPrice();
        typeInCell(openTable()->Grid(), u"Price_Kg"_s, text);
        herd->messages.clear();
        destroyFrame();
        EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u'|').toStdString();
        EXPECT_EQ(storedPrice(), before);
        frame().show();
    }
}

} // namespace
