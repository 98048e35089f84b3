// Every box and dialog shown while a window of the program that is kept above
// the others is up belongs to that window: the box is stacked over it (the
// presenter is told so), the frame's dialog is a transient of it as it shows.
// Over every such window: its own refusal where it has one, the quit question
// and a dialog of the frame ("Övriga inställningar").
#include "tests/programs/ProgramWindows.h"

#include "app/GaugeDlg.h"
#include "app/InfoMsgDlg.h"
#include "registers/NorForFeedStuffForm.h"
#include "reports/centre/Memo.h"

#include <QScopeGuard>
#include <QWindow>

namespace progtest {
namespace {

struct KeptAbove {
    const char *name;
    std::function<QWidget *()> open;       // shows the window
    std::function<void()> refuse;           // its own refusal; none where it refuses nothing
};

class Stacking : public ProgramWindows {
protected:
    // The main window active, as when the user turns to the menu.
    void activateFrame()
    {
        frame().activateWindow();
        QTest::qWaitForWindowActive(&frame());
    }
    // A field of the editor typed over and left by Tab: "Opt pris" -5, or the name emptied.
    void refuse(QLineEdit *field, const QString &text)
    {
        typeOver(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
        settle();
    }
    // The notes window as the setting leaves it: kept above.
    QWidget *openNotes()
    {
        frame().FileMemoItemClick();
        auto *notes = frame().findChild<TMemoForm *>();
        if (notes)
            notes->SetStayOnTop(true);
        if (notes)
            notes->show();
        return notes;
    }
    QWidget *openNorForView()
    {
        // the table's list as the program loads it at its first opening
        if (!data->LoadNorForFeedStuffs(true))
            return nullptr;
        frame().RegNorForFeedItemClick();
        auto *table = qobject_cast<registers::TNorForFeedStuffForm *>(frame().FindChild(shell::wnd::NorForFeed));
        if (!table)
            return nullptr;
        table->ViewFormClick();
        return registers::NorForFeedStuffViewForm.data();
    }
    std::unique_ptr<TInfoMsgDlg> info;
    std::unique_ptr<TGaugeProgressDlg> progress;
};

TEST_F(Stacking, EveryBoxAndDialogShowsOverTheWindowKeptAbove)
{
    const KeptAbove windows[] = {
        {"the feedstuff editor on a feed", [this] { return openEditor(); },
         [this] { refuse(registers::HerdFeedStuffEditForm->dbePrice[0], u"-5"_s); }},
        {"the feedstuff editor on a mixture",
         [this]() -> QWidget * {
             QWidget *editor = openEditor();
             data->cdsHerdFeedStuffs.Locate(u"FeedStuffID"_s, mixture);
             return editor;
         },
         [this] { refuse(registers::HerdFeedStuffEditForm->edtName, QString()); }},
        {"the NorFor table's detail window", [this] { return openNorForView(); }, {}},
        {"the notes kept above", [this] { return openNotes(); }, {}},
        {"the information window",
         [this] {
             info = std::make_unique<TInfoMsgDlg>();
             info->SetInfo(u"Databasen uppdateras"_s);
             info->ShowNow();
             return info.get();
         },
         {}},
        {"the progress window",
         [this] {
             progress = std::make_unique<TGaugeProgressDlg>();
             progress->SetMax(3);
             progress->ShowNow();
             return progress.get();
         },
         {}},
    };
    const QWindow *frameDialogOver = nullptr;
    const auto previous = shell::SetDialogExecutor([&frameDialogOver](QDialog &dialog) {
        // shown as exec shows it, and closed again at once
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        frameDialogOver = dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr;
        dialog.hide();
        return int(QDialog::Rejected);
    });
    const auto restore = qScopeGuard([previous] { shell::SetDialogExecutor(previous); });
    for (const KeptAbove &k : windows) {
        SCOPED_TRACE(k.name);
        QWidget *window = k.open();
        settle();
        ASSERT_TRUE(window && window->isVisible());
        ASSERT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint) << "kept above as it was made";
        herd->messages.clear();
        if (k.refuse) {
            k.refuse();
            ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
            EXPECT_EQ(herd->messages.last().owner, window) << "its own refusal";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settle();
            herd->messages.clear();
        }
        activateFrame();
        herd->messages.answer(platform::ui::mrNo);
        frame().RunCommand(shell::TCmd::FileExit);
        ASSERT_EQ(herd->messages.count(), 1) << herd->messages.texts().join(u'|').toStdString();
        EXPECT_EQ(herd->messages.last().owner, window) << "the quit question";
        frameDialogOver = nullptr;
        frame().RunCommand(shell::TCmd::InstOvr);
        EXPECT_EQ(frameDialogOver, window->windowHandle()) << "Övriga inställningar";
        window->close();
        info.reset();
        progress.reset();
        settle();
    }
}

} // namespace
} // namespace progtest
