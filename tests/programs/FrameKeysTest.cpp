// The frame's keys pressed in a field of a window of the program's own over it
// ("Fodermedelsuppgifter", the notes window): the frame's command runs, as it
// does from a field of the frame, after what the window holds typed is
// written; a text that cannot be written holds the command as it holds the
// choice of another window: one box of its refusal, and the text stays in its
// field with the keys.
#include "ProgramWindows.h"

#include "app/shell/HelpViewer.h"
#include "reports/centre/Memo.h"

#include <QScopeGuard>
#include <QTextBrowser>

#include <QPlainTextEdit>

using namespace Qt::Literals::StringLiterals;
using namespace progtest;

namespace {

class FrameKeys : public ProgramWindows {
protected:
    void SetUp() override
    {
        ProgramWindows::SetUp();
        // the print centre as a record of its openings and of the price the editor held then
        shell::RegisterDialog(shell::wnd::PrintCentral, [this](shell::TMainForm &, QVariantMap &) {
            printedWith << registers::HerdFeedStuffEditForm->PriceValue(registers::TPriceEdit::PriceKg).toString();
            return int(QDialog::Rejected);
        });
        frame().UpdateMenuItems();
    }
    QStringList printedWith;

    // the notes window opened by its command, active with the keys in its text
    TMemoForm *openNotes()
    {
        frame().FileMemoItemClick();
        auto *notes = frame().findChild<TMemoForm *>();
        if (!notes)
            return nullptr;
        notes->activateWindow();
        QTest::qWaitForWindowActive(notes);
        notes->ShownMemo()->setFocus();
        return notes;
    }
};

TEST_F(FrameKeys, CtrlUInTheEditorsPricePrintsAfterTheTypedPriceIsWritten)
{
    struct Case {
        const char *name;
        QString typed;        // typed over the stored 175 (nothing: the field only has the focus)
        QString stored;       // the price written as the print centre opens, and kept
        bool printed;
    };
    const Case cases[] = {
        {"the stored price", QString(), u"175"_s, true},
        {"a price typed", u"180"_s, u"180"_s, true},
        {"a refused price", u"-5"_s, u"175"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openEditor());
        typeOver(registers::HerdFeedStuffEditForm->dbePrice[0], u"175"_s);
        clickEditorsStang();
        ASSERT_EQ(storedPrice(), u"175"_s);
        QPointer<QWidget> editor = openEditor();
        ASSERT_TRUE(editor);
        platform::ds::DBEdit *price = registers::HerdFeedStuffEditForm->dbePrice[0];
        price->setFocus();
        if (!c.typed.isEmpty())
            typeOver(price, c.typed);
        herd->messages.clear();
        printedWith.clear();
        ASSERT_TRUE(frame().Action(shell::TCmd::FilePrint)->isEnabled());

        QTest::keyClick(price, Qt::Key_U, Qt::ControlModifier);
        settle();
        EXPECT_EQ(printedWith, c.printed ? QStringList{c.stored} : QStringList{});
        ASSERT_TRUE(editor);
        if (c.printed) {
            EXPECT_EQ(herd->messages.count(), 0) << herd->messages.texts().join(u'|').toStdString();
            EXPECT_EQ(price->text().remove(u' '), c.stored);
        } else {
            // one box of the refusal; the text stays with the keys, Escape gives it up
            ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
            EXPECT_TRUE(herd->messages.texts().value(0).startsWith(u"Optimeringspris per kg foder: värdet -5"_s))
                << herd->messages.texts().value(0).toStdString();
            EXPECT_EQ(price->text(), c.typed);
            EXPECT_EQ(QApplication::focusWidget(), price);
            QTest::keyClick(price, Qt::Key_Escape);
            settle();
        }
        clickEditorsStang();
        EXPECT_EQ(storedPrice(), c.stored);
    }
}

TEST_F(FrameKeys, CtrlUInTheNotesPrintsAfterTheTextIsWritten)
{
    TMemoForm *notes = openNotes();
    ASSERT_TRUE(notes);
    notes->ShownMemo()->selectAll();
    QTest::keyClicks(notes->ShownMemo(), u"Kor i losdrift"_s);
    QString storedThen;
    shell::RegisterDialog(shell::wnd::PrintCentral, [&](shell::TMainForm &, QVariantMap &) {
        storedThen = inHerd(u"SELECT MEMO FROM rv_besvar"_s);
        return int(QDialog::Rejected);
    });

    QTest::keyClick(notes->ShownMemo(), Qt::Key_U, Qt::ControlModifier);
    settle();
    EXPECT_EQ(storedThen, u"Kor i losdrift"_s);
    EXPECT_EQ(herd->messages.count(), 0) << herd->messages.texts().join(u'|').toStdString();
}

// The keys of the frame that belong to the window they are pressed in: F1 shows
// that window's help page (the editor's, the notes'), not the frame's contents
// after the herd table's leave check; Alt+F4 arriving at the program (a window
// manager that leaves it to the window) closes that window, not the program.
TEST_F(FrameKeys, FOneAndAltFFourInAWindowOverTheFrameAreThatWindowsOwn)
{
    QStringList dialogs;
    const auto previous = shell::SetDialogExecutor([&dialogs](QDialog &dialog) {
        dialogs << dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    const auto restore = qScopeGuard([previous] { shell::SetDialogExecutor(previous); });
    const auto helpClosed = qScopeGuard([] { shell::QuitHelp(); });

    ASSERT_TRUE(openEditor());
    platform::ds::DBEdit *price = registers::HerdFeedStuffEditForm->dbePrice[0];
    price->setFocus();
    QTest::keyClick(price, Qt::Key_F1);
    settle();
    ASSERT_TRUE(shell::HelpBrowser());
    EXPECT_TRUE(shell::HelpBrowser()->source().toLocalFile().endsWith(u"/data/help/890.html"_s))
        << shell::HelpBrowser()->source().toString().toStdString();
    EXPECT_EQ(dialogs, QStringList{});
    shell::QuitHelp();

    QPointer<QWidget> editor = registers::HerdFeedStuffEditForm.data();
    price->setFocus();
    QTest::keyClick(price, Qt::Key_F4, Qt::AltModifier);
    settle();
    EXPECT_FALSE(editor && editor->isVisible());
    EXPECT_TRUE(frame().isVisible());
    EXPECT_EQ(dialogs, QStringList{});

    TMemoForm *notes = openNotes();
    ASSERT_TRUE(notes);
    dialogs.clear();
    QTest::keyClick(notes->ShownMemo(), Qt::Key_F1);
    settle();
    ASSERT_TRUE(shell::HelpBrowser());
    EXPECT_TRUE(shell::HelpBrowser()->source().toLocalFile().endsWith(u"/data/help/35.html"_s))
        << shell::HelpBrowser()->source().toString().toStdString();
    EXPECT_EQ(dialogs, QStringList{});
}

} // namespace
