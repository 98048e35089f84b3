// A value refused or not written, held in its field on a desktop, and what the
// window manager does on its own around it: a box closing (the window manager
// hands the activation to the main window for a moment), the editor dragged by
// its title bar (the window manager holds the keyboard meanwhile). None of it is
// a leave of the field: no box comes of it, and Escape then still gives the
// value up. Ten refusals in a row give one box each, whichever way each box is
// answered. A click on the main window's Arkiv over a held value is the user
// leaving the field: one box that names the way, and the notes window (a write
// that another program's lock fails) stays where it was, above the main window.
#include "DesktopSession.h"

#include "tests/programs/ProgramWindows.h"

#include "reports/centre/Memo.h"

#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>

#include <functional>
#include <iterator>
#include <optional>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace desktop;
using registers::HerdFeedStuffEditForm;

const QString kRefusal = u"Optimeringspris per kg foder: värdet -5 ligger utanför gränserna 0 - 100"_s;

class HeldValue : public progtest::ProgramWindows {
protected:
    void SetUp() override
    {
        ProgramWindows::SetUp();
        if (HasFatalFailure())
            return;
        // the program's real boxes, answered as a user answers them
        boxes.emplace();
        ASSERT_TRUE(WaitShown(&frame()));
        ASSERT_TRUE(WaitActive(&frame()));
    }
    void TearDown() override
    {
        boxes.reset();
        ProgramWindows::TearDown();
    }

    // "Fodermedelsuppgifter" on barley, active, the keys in its "Opt pris".
    QLineEdit *openPrice()
    {
        QWidget *editor = openEditor();
        if (!editor || !WaitShown(editor) || !WaitActive(editor))
            return nullptr;
        QLineEdit *price = HerdFeedStuffEditForm->dbePrice[0];
        Click(price);
        return WaitUntil([&] { return QApplication::focusWidget() == price; }) ? price : nullptr;
    }
    // "-5" typed over the price and Tab: the refusal's box, answered by the reaction
    // queued, and the price held in its field with the keys.
    void refuseOnce(QLineEdit *price, int boxesBefore)
    {
        Key(u"ctrl+a"_s);
        Type(u"-5"_s);
        Key(u"Tab"_s);
        ASSERT_TRUE(WaitUntil([&] { return boxes->count() == boxesBefore + 1 && !boxes->open(); }))
            << boxes->count() << " boxes: " << boxes->texts().join(u" | "_s).toStdString();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == price && FocusWindow() == XWindowOf(price); }));
        EXPECT_EQ(price->text(), u"-5"_s);
    }
    // Escape in the field gives the price up: the stored price (none) shows again.
    void giveUp(QLineEdit *price)
    {
        Key(u"Escape"_s);
        EXPECT_TRUE(WaitUntil([&] { return price->text().isEmpty(); })) << price->text().toStdString();
    }
    // A window dragged by its title bar at a hand's pace: pressed on the window manager's
    // title and moved, held until the program has taken the window manager's hold of the
    // keyboard as its windows' loss of the activation, then moved on and released. True
    // when the frame arrived `by` away.
    static bool dragByTitle(QWidget *window, QPoint by)
    {
        const XWindow x = XWindowOf(window);
        const QRect frame = FrameGeometry(x);
        const QPoint start(frame.center().x(), frame.top() + FrameExtents(x).top() / 2);
        MoveTo(start);
        Press();
        bool moved = SyncWindowManager();
        MoveTo(start + by / 2);
        moved = SyncWindowManager() && moved;
        moved = WaitUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }) && moved;
        MoveTo(start + by);
        moved = SyncWindowManager() && moved;
        Release();
        moved = SyncWindowManager() && moved;
        return moved && WaitUntil([&] { return FrameGeometry(x).topLeft() == frame.topLeft() + by; });
    }
    // The notes window (Ctrl+E), active, `typed` typed into its general text (not left).
    TMemoForm *openNotes(const QString &typed)
    {
        frame().FileMemoItemClick();
        auto *notes = frame().findChild<TMemoForm *>();
        if (!notes || !WaitShown(notes) || !WaitActive(notes))
            return nullptr;
        QPlainTextEdit *text = notes->ShownMemo();
        Click(text);
        Type(typed);
        return WaitUntil([&] { return text->toPlainText() == typed; }) ? notes : nullptr;
    }
    // Where the main window's Arkiv is, on its menu bar.
    QPoint arkiv()
    {
        QMenuBar *bar = frame().menuBar();
        return bar->actionGeometry(frame().Menu(shell::TMenu::Arkiv)->menuAction()).center();
    }

    std::optional<ModalScript> boxes;
};

// "-5" Tab, OK, and the editor dragged by its title bar (the way to the menus it
// covers), the main window minimised and restored: no box comes again, and
// Escape then gives the price up.
TEST_F(HeldValue, ADragByTheTitleBarOverARefusedPriceGivesNoBox)
{
    QLineEdit *price = openPrice();
    ASSERT_TRUE(price);
    const QString before = storedPrice();
    boxes->click(u"OK"_s);
    ASSERT_NO_FATAL_FAILURE(refuseOnce(price, 0));
    EXPECT_TRUE(boxes->texts().first().startsWith(kRefusal)) << boxes->texts().first().toStdString();

    QWidget *editor = HerdFeedStuffEditForm.data();
    for (const QPoint by : {QPoint(0, 40), QPoint(30, -40)}) {
        ASSERT_TRUE(dragByTitle(editor, by));
        ASSERT_TRUE(WaitActive(editor));
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == price; }));
        EXPECT_EQ(price->text(), u"-5"_s);
    }
    // the main window minimised and restored, the editor with it
    frame().showMinimized();
    ASSERT_TRUE(WaitUntil([&] { return !Viewable(XWindowOf(editor)); }));
    frame().showNormal();
    ASSERT_TRUE(WaitUntil([&] { return Viewable(XWindowOf(editor)); }));
    editor->activateWindow();
    ASSERT_TRUE(WaitActive(editor));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == price; }));
    EXPECT_EQ(price->text(), u"-5"_s);
    giveUp(price);
    EXPECT_EQ(boxes->count(), 1) << boxes->texts().join(u" | "_s).toStdString();
    EXPECT_EQ(storedPrice(), before);
}

// Ten refusals in a row, the boxes answered by a click on OK, Return, Escape, the
// title bar's close and Alt+F4 in turn: one box each, ended by its answer, the price
// held each time; the last box's Return followed at once by Escape, which
// reaches the field.
TEST_F(HeldValue, TenRefusalsInARowGiveOneBoxEachWhateverEndsIt)
{
    QLineEdit *price = openPrice();
    ASSERT_TRUE(price);
    const std::function<void()> answers[] = {
        [this] { boxes->click(u"OK"_s); },
        [this] { boxes->key(u"Return"_s); },
        [this] { boxes->key(u"Escape"_s); },
        [this] { boxes->closeByFrame(); },
        [this] { boxes->key(u"alt+F4"_s); },
    };
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        answers[i % std::size(answers)]();
        ASSERT_NO_FATAL_FAILURE(refuseOnce(price, i));
    }
    // Escape as soon as the box is gone, before the window manager has settled the activation
    boxes->key(u"Return"_s);
    Key(u"ctrl+a"_s);
    Type(u"-5"_s);
    Key(u"Tab"_s);
    ASSERT_TRUE(WaitUntil([&] { return boxes->count() == 11 && !boxes->open(); }));
    Key(u"Escape"_s);
    EXPECT_TRUE(WaitUntil([&] { return price->text().isEmpty(); })) << price->text().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == price; }));
    EXPECT_EQ(boxes->count(), 11) << boxes->texts().join(u" | "_s).toStdString();
}

// "-5" Tab and OK, and the main window given the activation before the editor has
// it back (as the window manager gives it for a moment as a box goes): the main
// window's activation is no leave of the price, and Escape pressed then reaches
// the price, which is given up, the editor active again.
TEST_F(HeldValue, EscapeRightAfterOkReachesThePriceWhereverTheActivationIs)
{
    QLineEdit *price = openPrice();
    ASSERT_TRUE(price);
    boxes->click(u"OK"_s);
    ASSERT_NO_FATAL_FAILURE(refuseOnce(price, 0));
    frame().activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return ActiveWindow() == XWindowOf(&frame()); }));
    Key(u"Escape"_s);
    EXPECT_TRUE(WaitUntil([&] { return price->text().isEmpty(); })) << price->text().toStdString();
    EXPECT_TRUE(WaitActive(HerdFeedStuffEditForm));
    EXPECT_EQ(boxes->count(), 1) << boxes->texts().join(u" | "_s).toStdString();
}

// "-5" typed in "Opt pris" (not left) and a click on the main window's Arkiv: the
// user leaves the field there, so the refusal is told, once, in a box that names
// the way; the menu stays shut and the editor keeps the price and the keys.
// Escape gives it up, and the next click opens the menu.
TEST_F(HeldValue, AClickOnArkivOverARefusedPriceGivesOneBoxNamingTheWay)
{
    QLineEdit *price = openPrice();
    ASSERT_TRUE(price);
    Key(u"ctrl+a"_s);
    Type(u"-5"_s);
    ASSERT_TRUE(WaitUntil([&] { return price->text() == u"-5"_s; }));
    boxes->click(u"OK"_s);
    QMenuBar *bar = frame().menuBar();
    Click(bar, arkiv());
    ASSERT_TRUE(WaitUntil([&] { return boxes->count() == 1 && !boxes->open(); }));
    EXPECT_TRUE(boxes->texts().first().startsWith(kRefusal)) << boxes->texts().first().toStdString();
    EXPECT_TRUE(boxes->texts().first().endsWith(u"\r\r"_s + progtest::kLeaveHeld)) << boxes->texts().first().toStdString();
    ASSERT_TRUE(WaitActive(HerdFeedStuffEditForm));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == price; }));
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_EQ(price->text(), u"-5"_s);

    giveUp(price);
    Click(bar, arkiv());
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == frame().Menu(shell::TMenu::Arkiv); }));
    Key(u"Escape"_s);
    EXPECT_TRUE(WaitUntil([] { return !QApplication::activePopupWidget(); }));
    EXPECT_EQ(boxes->count(), 1) << boxes->texts().join(u" | "_s).toStdString();
}

// The notes window holding a text that another program's lock keeps from the herd's
// file. Dragged by its title bar it is not left: nothing is written or told. A
// click on the main window's Arkiv leaves it: the menu opens (the click is not
// lost), and as it closes with nothing chosen the failure is told in one box that
// names the way; the notes window takes the keys back with the text, where it was,
// above the main window.
TEST_F(HeldValue, AClickOnArkivOverNotesTheDiskCannotTakeGivesOneBoxNamingTheWay)
{
    QPointer<TMemoForm> notes = openNotes(u"Kor i losdrift"_s);
    ASSERT_TRUE(notes);
    QPlainTextEdit *text = notes->ShownMemo();
    {
        const progtest::FileLock lock(herdFile);
        ASSERT_TRUE(dragByTitle(notes, QPoint(60, 30)));
        ASSERT_TRUE(WaitActive(notes));
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == text; }));
        EXPECT_EQ(boxes->count(), 0) << boxes->texts().join(u" | "_s).toStdString();
        const QRect place = FrameGeometry(XWindowOf(notes));
        boxes->click(u"OK"_s);
        Click(frame().menuBar(), arkiv());
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == frame().Menu(shell::TMenu::Arkiv); }));
        EXPECT_EQ(boxes->count(), 0) << "no box over the open menu";
        Key(u"Escape"_s);
        ASSERT_TRUE(WaitUntil([&] { return boxes->count() == 1 && !boxes->open(); }));
        EXPECT_TRUE(boxes->texts().first().endsWith(u"\r\r"_s + progtest::kLeaveHeld)) << boxes->texts().first().toStdString();
        ASSERT_TRUE(notes);
        EXPECT_TRUE(WaitActive(notes));
        EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == text; }));
        EXPECT_EQ(text->toPlainText(), u"Kor i losdrift"_s);
        EXPECT_TRUE(StackedAbove(XWindowOf(notes), XWindowOf(&frame())));
        EXPECT_EQ(FrameGeometry(XWindowOf(notes)), place);
    }
    EXPECT_NE(inHerd(u"SELECT MEMO FROM rv_besvar"_s), u"Kor i losdrift"_s);
    EXPECT_EQ(boxes->count(), 1) << boxes->texts().join(u" | "_s).toStdString();
}

// Notes typed and another program's window chosen by a click (the program left,
// as the window manager names another program's window the active one): the
// text is stored as the notes window is left. A window the program's own
// dragged meanwhile stored nothing.
TEST_F(HeldValue, NotesLeftForAnotherProgramAreStored)
{
    QPointer<TMemoForm> notes = openNotes(u"Kvigor pa bete"_s);
    ASSERT_TRUE(notes);
    const QString stored = u"SELECT ifnull(MEMO, '') FROM rv_besvar"_s;
    ASSERT_TRUE(dragByTitle(notes, QPoint(40, 40)));
    ASSERT_TRUE(WaitActive(notes));
    EXPECT_EQ(inHerd(stored), QString());

    QProcess other;
    other.start(u"xlogo"_s, {u"-geometry"_s, u"160x160+1150+560"_s});
    ASSERT_TRUE(other.waitForStarted()) << "xlogo (x11-apps)";
    XWindow logo = 0;
    ASSERT_TRUE(WaitUntil([&] {
        for (XWindow w : Stacking())
            if (WindowTitle(w) == u"xlogo"_s && Viewable(w))
                logo = w;
        return logo != 0;
    }));
    Click(FrameGeometry(logo).center());
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == logo; }));
    EXPECT_TRUE(WaitUntil([&] { return inHerd(stored) == u"Kvigor pa bete"_s; })) << inHerd(stored).toStdString();
    other.kill();
    other.waitForFinished();
    EXPECT_EQ(boxes->count(), 0) << boxes->texts().join(u" | "_s).toStdString();
}

} // namespace
