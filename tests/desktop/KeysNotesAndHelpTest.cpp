// The frame's keys from a field of "Fodermedelsuppgifter", the notes window's
// place and size from one opening to the next, and the help window over the
// windows kept above, as a desktop user meets them under a window manager.
#include "DesktopSession.h"

#include "tests/programs/ProgramWindows.h"
#include "tests/support/PrintGeometry.h"

#include "app/shell/HelpViewer.h"
#include "platform/ui/FormGeometry.h"
#include "reports/centre/Memo.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace desktop;

class KeysNotesAndHelp : public progtest::ProgramWindows {
protected:
    // "Fodermedelsuppgifter" on the barley, shown by the window manager and active.
    QWidget *shownEditor()
    {
        QWidget *editor = openEditor();
        if (!editor || !WaitShown(editor) || !WaitActive(editor))
            return nullptr;
        return editor;
    }
    // A field clicked, as the user gives it the keys.
    static bool clickInto(QWidget *field)
    {
        Click(field);
        return WaitUntil([field] { return QApplication::focusWidget() == field; });
    }
    TMemoForm *notes() { return frame().findChild<TMemoForm *>(); }
    // The notes window, by Ctrl+E in the main window.
    TMemoForm *openNotesByKey()
    {
        Click(frame().StatusPanel(0));   // the main window, by a click that chooses nothing
        if (!WaitActive(&frame()))
            return nullptr;
        Key(u"ctrl+e"_s);
        if (!WaitUntil([this] { return notes() && notes()->isVisible(); }) || !WaitShown(notes()))
            return nullptr;
        return notes();
    }
    // Its "Stäng", clicked; the window gone.
    bool closeNotes()
    {
        // (the click may close the window and its buttons before it returns)
        for (QToolButton *button : notes()->findChildren<QToolButton *>())
            if (button->text() == u"&Stäng"_s) {
                Click(button);
                break;
            }
        const bool closed = WaitUntil([this] { return !notes() || !notes()->isVisible(); });
        settle();
        return closed && !notes();
    }
};

// Ctrl+U in "Opt pris" holding 175: the print centre opens, and the field keeps
// its 175 (on X11 the line edit's own Ctrl+U empties the line, and the empty
// field left deletes the price).
TEST_F(KeysNotesAndHelp, CtrlUInTheEditorsPriceOpensThePrintCentreAndKeepsThePrice)
{
    ASSERT_TRUE(openEditor());
    typeOver(registers::HerdFeedStuffEditForm->dbePrice[0], u"175"_s);
    clickEditorsStang();
    ASSERT_EQ(storedPrice(), u"175"_s);
    QWidget *editor = shownEditor();
    ASSERT_TRUE(editor);
    platform::ds::DBEdit *price = registers::HerdFeedStuffEditForm->dbePrice[0];
    ASSERT_TRUE(clickInto(price));

    // the print centre as a modal window of the program's, met by the script below
    shell::RegisterDialog(shell::wnd::PrintCentral, [](shell::TMainForm &frame, QVariantMap &) {
        QDialog centre(&frame);
        centre.setWindowTitle(u"Utskriftscentral"_s);
        centre.resize(400, 300);
        return centre.exec();   // (the fixture's dialog executor answers the other dialogs)
    });
    frame().UpdateMenuItems();
    ASSERT_TRUE(frame().Action(shell::TCmd::FilePrint)->isEnabled());
    ModalScript windows;
    windows.key(u"Escape"_s);
    Key(u"ctrl+u"_s);
    ASSERT_TRUE(WaitUntil([&] { return windows.count() == 1 && !windows.open(); }));
    EXPECT_EQ(windows.titles(), QStringList{u"Utskriftscentral"_s});
    EXPECT_EQ(price->text().remove(u' '), u"175"_s);
    clickEditorsStang();
    EXPECT_EQ(storedPrice(), u"175"_s);
}

// Opened by Ctrl+E and closed by its "Stäng" three times: the same place and
// size each time (the designed size grows by the font's ratio once, at the
// first opening, and the size kept at the close is not scaled again).
TEST_F(KeysNotesAndHelp, TheNotesWindowOpensAsItWasWhenItClosed)
{
    QList<QRect> opened;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        TMemoForm *memo = openNotesByKey();
        ASSERT_TRUE(memo);
        if (i == 0)
            ASSERT_GT(platform::ui::DesignRatioOf(memo->font()).X, 1.0) << "a font that scales a designed size";
        opened << WindowGeometry(XWindowOf(memo));
        ASSERT_TRUE(closeNotes());
    }
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_EQ(opened[2], opened[0]);
}

// Help asked for in a window kept above the others (F1 in the editor's field,
// the notes' "Hjälp"): the help window is over it, whole, and active.
TEST_F(KeysNotesAndHelp, TheHelpWindowShowsWholeOverTheWindowKeptAboveAndActive)
{
    struct Case {
        const char *name;
        std::function<QWidget *()> open;
        std::function<void(QWidget *)> askHelp;
        QString page;   // the help page shown: the window's own
    };
    const Case cases[] = {
        {"F1 in the editor's price",
         [this] { return shownEditor(); },
         [](QWidget *) {
             ASSERT_TRUE(clickInto(registers::HerdFeedStuffEditForm->dbePrice[0]));
             Key(u"F1"_s);
         },
         u"890.html"_s},
        {"the notes' Hjälp",
         [this]() -> QWidget * { return openNotesByKey(); },
         [](QWidget *notes) {
             for (QToolButton *button : notes->findChildren<QToolButton *>())
                 if (button->text() == u"Hjälp"_s)
                     Click(button);
         },
         u"35.html"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *kept = c.open();
        ASSERT_TRUE(kept);
        c.askHelp(kept);
        ASSERT_TRUE(WaitUntil([] { return shell::HelpWindow() && shell::HelpWindow()->isVisible(); }));
        QWidget *help = shell::HelpWindow();
        ASSERT_TRUE(WaitShown(help));
        EXPECT_EQ(shell::HelpBrowser()->source().fileName().toStdString(), c.page.toStdString());
        EXPECT_TRUE(WaitActive(help));
        const XWindow h = XWindowOf(help);
        EXPECT_TRUE(StackedAbove(h, XWindowOf(kept)));
        EXPECT_TRUE(ScreenGeometry().contains(FrameGeometry(h))) << FrameGeometry(h).x() << "," << FrameGeometry(h).y();
        // nothing of the program's covers a part of it
        const QVector<XWindow> order = Stacking();
        for (qsizetype i = order.indexOf(h) + 1; i < order.size(); ++i)
            EXPECT_FALSE(Viewable(order[i]) && FrameGeometry(order[i]).intersects(FrameGeometry(h)))
                << WindowTitle(order[i]).toStdString();
        shell::QuitHelp();
        ASSERT_TRUE(WaitUntil([] { return !shell::HelpWindow() || !shell::HelpWindow()->isVisible(); }));
        kept->close();
        settle();
    }
}

// The same in the search window "Sökning", kept above and modal: its Hjälp
// shows the help window over it, active, and not held back by the search.
TEST_F(KeysNotesAndHelp, TheSearchsHelpShowsWholeOverItAndActive)
{
    registers::THerdFeedStuffForm *table = openTable();
    ASSERT_TRUE(table);
    ASSERT_TRUE(frame().Action(shell::TCmd::EditFind)->isEnabled());
    Click(frame().StatusPanel(0));
    ASSERT_TRUE(WaitActive(&frame()));
    table->Grid()->setFocus();
    bool seen = false;
    ModalScript windows;
    windows.then([&](QWidget *search) {
        for (QPushButton *button : search->findChildren<QPushButton *>())
            if (button->text() == u"&Hjälp"_s)
                Click(button);
        QWidget *help = nullptr;
        if (WaitUntil([&] { return (help = shell::HelpWindow()) && help->isVisible(); }) && WaitShown(help)) {
            EXPECT_TRUE(WaitActive(help));
            EXPECT_TRUE(StackedAbove(XWindowOf(help), XWindowOf(search)));
            seen = true;
        }
        shell::QuitHelp();
        QMetaObject::invokeMethod(search, "reject", Qt::QueuedConnection);
    });
    Key(u"ctrl+s"_s);
    ASSERT_TRUE(WaitUntil([&] { return windows.count() == 1 && !windows.open(); }));
    EXPECT_EQ(windows.titles(), QStringList{u"Sökning"_s});
    EXPECT_TRUE(seen);
}

} // namespace
