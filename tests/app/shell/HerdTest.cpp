// The herd register and the herd switch on real databases: parsing, the herd
// dialog and its new/change/delete dialogs with their refusals, the rights
// check, and what a switch closes and keeps.
#include "ShellFakes.h"
#include "ShellTestEnv.h"

#include "app/SqlFind.h"
#include "app/SqlSort.h"
#include "app/shell/HerdDlg.h"
#include "app/shell/HerdServices.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellHooks.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "reports/centre/Install.h"
#include "reports/centre/Memo.h"
#include "tests/support/ReadOnlyFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/SqliteCut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace shell;
using namespace shelltest;

namespace {

// The way out a held herd switch tells, in the box that says why.
const QString kSwitchHeld =
    u"\r\rBesättningen byts inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;

// What the NorFor data module tells of a full disk.
const QString kDiskFull = u"Disken är full.\rFrigör utrymme på disken och försök igen."_s;

// The rights check of the NorFor data module: every herd but the denied ones.
class FakeNorFor : public TShellNorFor {
public:
    QSet<qint64> denied;
    bool diskFailed = false;   // the check stops on the disk (its message shown by the module)
    QStringList log;
    bool CreateDataModule() override { return exists = true; }
    bool DataModuleExists() const override { return exists; }
    void FreeDataModule() override { exists = false; }
    bool LoggedIn() const override { return exists; }
    bool OpenBasicData() override { return true; }
    bool IsHerdAuthorized(qint64 key) override
    {
        log << u"rights %1"_s.arg(key);
        if (diskFailed)
            ShellMessage(kDiskFull, smError);
        return !diskFailed && !denied.contains(key);
    }
    bool HerdCheckFailed() const override { return diskFailed; }
    bool LoadHerdFeedStuffs(qint64 key) override
    {
        log << u"feedstuffs %1"_s.arg(key);
        return true;
    }
    bool LoadIngredientLookup() override { return true; }
    bool LoadNorForFeedStuffs() override { return true; }
    bool ParametersReady() const override { return true; }
    bool ForageAppetiteRange(int &, int &) override { return false; }
    QStringList VersionTexts() override { return {}; }
    void ApplyParamSelection(bool, const QVariant &, int) override {}
    bool exists = true;
};

class Herds : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetShellNorFor(&norFor);
        frame = std::make_unique<TMainForm>();
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        SetShellNorFor(nullptr);
        ClearWindowRegistry();
    }

    // Creates a herd through the dialogs as a user would: Besättningsval, Ny..., number and name, OK, OK.
    void createHerd(const QString &number, const QString &name)
    {
        script.then([&, number, name](QDialog &d) {
                  static_cast<TKlientDlg &>(d).NewClick();
                  return Accept(d);
              })
            .then([number, name](QDialog &d) {
                auto &dlg = static_cast<THerdNumberDlg &>(d);
                dlg.NumberEdit()->setText(number);
                dlg.NameEdit()->setText(name);
                return Accept(d);
            });
        frame->FileBesValItemClick();
    }
    // Chooses a listed herd in the herd dialog.
    void chooseHerd(int association, int herdNumber, bool ok = true)
    {
        script.then([=](QDialog &d) {
            EXPECT_TRUE(static_cast<TKlientDlg &>(d).GotoHerd(association, herdNumber));
            return ok ? Accept(d) : Reject(d);
        });
        frame->FileBesValItemClick();
    }

    ShellDbEnv env;
    GlobalsEnv globals{env.dir.path(), env.host.settings.DbHostName};
    FakeNorFor norFor;
    platform::ui::ScriptedMessages messages;
    DialogScript script;
    std::unique_ptr<TMainForm> frame;
};

} // namespace

TEST(HerdNumber, Parsing)
{
    struct Case {
        QString text;
        bool ok;
        int association, herd;
    };
    const Case cases[] = {
        {u"7-123"_s, true, 7, 123},
        {u"07-000123"_s, true, 7, 123},
        {u"12-345678"_s, true, 12, 345678},
        {u"123-4"_s, false, 0, 0},
        {u"-5"_s, false, 0, 0},
        {u"1-0"_s, false, 0, 0},
        {u"0-5"_s, false, 0, 0},
        {u"5"_s, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        int a = 0, h = 0;
        EXPECT_EQ(herd::ParseHerdNumber(c.text, a, h), c.ok);
        if (c.ok) {
            EXPECT_EQ(a, c.association);
            EXPECT_EQ(h, c.herd);
        }
    }
    int a = 0, h = 0;
    EXPECT_THROW(herd::ParseHerdNumber(u"7-12-3"_s, a, h), platform::EConvertError);
}

TEST_F(Herds, NewHerdIsCreatedAndChosen)
{
    createHerd(u"7-123"_s, u"Testgården"_s);
    EXPECT_EQ(script.shown, (QStringList{u"Besättningsval"_s, u"Ny besättning"_s}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(Globals->IDFORNR, 7);
    EXPECT_EQ(Globals->IDBESNR, 123);
    EXPECT_TRUE(env.db.CurBesConnected());
    EXPECT_EQ(env.db.CurBesConnection->databaseName(), u"SE000123"_s);
    EXPECT_EQ(env.CommonScalar(u"SELECT BEBESNAMN FROM rv_besreg WHERE IDFORNR = 7 AND IDBESNR = 123"_s).toString(),
              u"Testgården"_s);
    EXPECT_EQ(frame->StatusPanel(3)->text(), u"7-123 Testgården"_s);
    const platform::IniFile ini(Globals->IniFileName, platform::IniFile::Mode::WriteThrough);
    EXPECT_EQ(ini.ReadInteger(u"Aktuell"_s, u"Förening"_s, 0), 7);
    EXPECT_EQ(ini.ReadInteger(u"Aktuell"_s, u"Besättning"_s, 0), 123);
    EXPECT_TRUE(norFor.log.contains(u"rights 7000123"_s));
    EXPECT_TRUE(norFor.log.contains(u"feedstuffs 7000123"_s));
    // The herd commands are open now.
    EXPECT_TRUE(frame->Action(TCmd::InstFst)->isEnabled());
    EXPECT_TRUE(frame->Action(TCmd::FileBackupHerd)->isEnabled());
}

TEST_F(Herds, NewHerdDialogRefusals)
{
    createHerd(u"7-123"_s, u"Första"_s);
    messages.clear();

    // A badly formed number keeps the dialog open with the format message.
    bool stayedOpen = false;
    script.then([&](QDialog &d) {
              static_cast<TKlientDlg &>(d).NewClick();
              return Reject(d);
          })
        .then([&](QDialog &d) {
            auto &dlg = static_cast<THerdNumberDlg &>(d);
            dlg.NumberEdit()->setText(u"123-4"_s);
            Accept(d);
            stayedOpen = d.isVisible();
            return Reject(d);
        });
    frame->FileBesValItemClick();
    EXPECT_TRUE(stayedOpen);
    ASSERT_GE(messages.count(), 1);
    EXPECT_EQ(messages.at(0).text,
              u"Nummer ska anges i formen: FF-BBBBBB\rdär FF är föreningsnummer och BBBBBB är besättningsnummer!"_s);
    messages.clear();

    // The same herd number under another association.
    createHerd(u"8-123"_s, u"Andra"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"Besättningen finns redan med annat föreningsnummer!"_s});
    EXPECT_EQ(env.CommonScalar(u"SELECT COUNT(*) FROM rv_besreg"_s).toInt(), 1);
    messages.clear();

    // No right to the new herd.
    norFor.denied.insert(9000456);
    createHerd(u"9-456"_s, u"Tredje"_s);
    EXPECT_TRUE(messages.texts().contains(u"Du är inte behörig till denna besättning!"_s));
    EXPECT_EQ(env.CommonScalar(u"SELECT COUNT(*) FROM rv_besreg WHERE IDBESNR = 456"_s).toInt(), 0);
}

TEST_F(Herds, NumberFieldTakesOnlyDigitsAndHyphen)
{
    THerdNumberDlg dlg(frame.get(), u"Ny besättning"_s, 13);
    dlg.show();
    QTest::keyClicks(dlg.NumberEdit(), u"7a-1b23"_s);
    EXPECT_EQ(dlg.NumberEdit()->text(), u"7-123"_s);
    EXPECT_EQ(dlg.NumberEdit()->maxLength(), 9);
    EXPECT_EQ(dlg.NameEdit()->maxLength(), 28);
}

TEST_F(Herds, ChoosingWithoutRightsFallsBackToTheCurrentHerd)
{
    createHerd(u"7-123"_s, u"Första"_s);
    createHerd(u"7-456"_s, u"Andra"_s);
    chooseHerd(7, 123);
    ASSERT_EQ(Globals->IDBESNR, 123);
    messages.clear();
    norFor.denied.insert(7000456);
    chooseHerd(7, 456);
    EXPECT_EQ(messages.texts(), QStringList{u"Du är inte behörig till vald besättning!"_s});
    EXPECT_EQ(Globals->IDBESNR, 123);
    EXPECT_EQ(env.db.CurBesConnection->databaseName(), u"SE000123"_s);

    // a check the disk stopped is no refusal: the herd stays unchosen without the denial text,
    // named in the disk's box with where to open it once mended
    messages.clear();
    norFor.denied.clear();
    norFor.diskFailed = true;
    chooseHerd(7, 456);
    EXPECT_EQ(messages.texts(), QStringList{kDiskFull + u"\r\rBesättningen 7-456 Andra har inte öppnats.\r"
                                                        u"Öppna den med Arkiv - Besättningsval... när felet ovan är åtgärdat."_s});
    EXPECT_EQ(Globals->IDBESNR, 123);
}

TEST_F(Herds, SwitchingClosesTheHerdWindowsAndKeepsTheNorForTable)
{
    createHerd(u"7-123"_s, u"Första"_s);
    createHerd(u"7-456"_s, u"Andra"_s);
    for (const QString &cls : {wnd::NorForFeed, wnd::HerdFeed, wnd::Qlmst, wnd::FodBdg})
        RegisterChildWindow(cls, [cls](TMainForm &f) {
            return new FakeChild(f, cls, cls == wnd::NorForFeed ? 0 : 1, 0x0200, 0, nullptr, cls);
        });
    for (const QString &cls : {wnd::NorForFeed, wnd::HerdFeed, wnd::Qlmst, wnd::FodBdg})
        frame->OpenChildWindow(cls);
    ProcessPendingMessages();
    ASSERT_EQ(frame->Children().size(), 4);

    // The herd already current: nothing closes, nothing reloads, no backup mark.
    env.db.CommonConnection->exec(u"UPDATE rv_besreg SET KDAPPL3 = 0"_s);
    norFor.log.clear();
    chooseHerd(7, 456);
    ProcessPendingMessages();
    EXPECT_EQ(frame->Children().size(), 4);
    EXPECT_FALSE(norFor.log.contains(u"feedstuffs 7000456"_s));
    EXPECT_EQ(env.CommonScalar(u"SELECT KDAPPL3 FROM rv_besreg WHERE IDBESNR = 456"_s).toInt(), 0);

    // Another herd while herd windows are open: only choosing is allowed.
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<TKlientDlg &>(d);
        EXPECT_FALSE(dlg.NewButton()->isEnabled());
        EXPECT_FALSE(dlg.ChangeButton()->isEnabled());
        EXPECT_FALSE(dlg.DeleteButton()->isEnabled());
        dlg.GotoHerd(7, 123);
        return Accept(d);
    });
    frame->FileBesValItemClick();
    ProcessPendingMessages();
    ASSERT_EQ(frame->Children().size(), 1);
    EXPECT_EQ(frame->Children().first()->ChildClass(), wnd::NorForFeed);
    EXPECT_EQ(Globals->IDBESNR, 123);
    EXPECT_TRUE(norFor.log.contains(u"feedstuffs 7000123"_s));
    EXPECT_EQ(frame->TabSet()->count(), 1);
    // The herd opened is marked for the backup at exit.
    EXPECT_EQ(env.CommonScalar(u"SELECT KDAPPL3 FROM rv_besreg WHERE IDBESNR = 123"_s).toInt(), 1);
}

TEST_F(Herds, AHerdTheButtonsMadeCurrentIsMarkedForTheExitBackup)
{
    createHerd(u"7-123"_s, u"Första"_s);
    env.db.CommonConnection->exec(u"UPDATE rv_besreg SET KDAPPL3 = 0"_s);
    // "Ny..." leaves the new herd current and highlighted; OK closes the dialog.
    createHerd(u"7-456"_s, u"Andra"_s);
    ASSERT_EQ(Globals->IDBESNR, 456);
    EXPECT_EQ(env.CommonScalar(u"SELECT KDAPPL3 FROM rv_besreg WHERE IDBESNR = 456"_s).toInt(), 1);
    // ... and so its work is in the backup at exit.
    env.db.BackupOnExit(nullptr);
    const QStringList backups = QDir(Globals->BackupPath()).entryList({u"*.bak"_s}, QDir::Files);
    EXPECT_EQ(backups.filter(u"07000456"_s).size(), 1) << backups.join(u", "_s).toStdString();
    EXPECT_TRUE(backups.filter(u"07000123"_s).isEmpty()) << backups.join(u", "_s).toStdString();

    // "Radera" leaves another herd current.
    createHerd(u"7-789"_s, u"Tredje"_s);
    chooseHerd(7, 123);
    env.db.CommonConnection->exec(u"UPDATE rv_besreg SET KDAPPL3 = 0"_s);
    messages.answer(platform::ui::mrYes);
    script.then([&](QDialog &d) {
              auto &dlg = static_cast<TKlientDlg &>(d);
              dlg.GotoHerd(7, 789);
              dlg.DeleteClick();
              return Accept(d);
          })
        .then(Accept);
    frame->FileBesValItemClick();
    ASSERT_FALSE(env.db.HerdDbExists(789));
    ASSERT_TRUE(env.db.CurBesConnected());
    ASSERT_NE(Globals->IDBESNR, 789);
    EXPECT_EQ(env.CommonScalar(u"SELECT KDAPPL3 FROM rv_besreg WHERE IDBESNR = ?"_s, {Globals->IDBESNR}).toInt(), 1);
}

TEST_F(Herds, AHerdWindowThatRefusesToCloseStopsTheSwitch)
{
    createHerd(u"7-123"_s, u"Första"_s);
    createHerd(u"7-456"_s, u"Andra"_s);
    struct Refusing : FakeChild {
        using FakeChild::FakeChild;
        bool FormCloseQuery() override { return false; }
    };
    RegisterChildWindow(wnd::Qlmst, [](TMainForm &f) {
        return new Refusing(f, wnd::Qlmst, 1, 0x0200, 0, nullptr, wnd::Qlmst);
    });
    frame->OpenChildWindow(wnd::Qlmst);
    ProcessPendingMessages();
    ASSERT_EQ(frame->Children().size(), 1);
    norFor.log.clear();

    chooseHerd(7, 123);
    ProcessPendingMessages();
    EXPECT_EQ(frame->Children().size(), 1);
    EXPECT_EQ(Globals->IDBESNR, 456);
    ASSERT_TRUE(env.db.CurBesConnected());
    EXPECT_EQ(env.db.CurBesConnection->databaseName(), u"SE000456"_s);
    EXPECT_FALSE(norFor.log.contains(u"feedstuffs 7000123"_s));
    EXPECT_EQ(frame->StatusPanel(3)->text(), u"7-456 Andra"_s);
}

// A herd switch with an amount typed in a herd window's grid, its editor open:
// the amount is written before any window closes. One the grid refuses is told
// once and holds the switch before anything closes: every herd window stays,
// the window with the amount in front and the text in its editor; Escape gives
// it up, and the switch then goes through.
TEST_F(Herds, ASwitchWritesWhatAHerdWindowsGridHoldsTypedOrIsHeldByARefusal)
{
    createHerd(u"7-123"_s, u"Första"_s);
    createHerd(u"7-456"_s, u"Andra"_s);
    InstallDataErrorHandler();
    struct HandlerBack {
        ~HandlerBack() { platform::ds::SetDataErrorHandler(nullptr); }
    } handlerBack;
    QStringList stored;
    RegisterChildWindow(wnd::Efk, [](TMainForm &f) { return new FakeChild(f, wnd::Efk, 1, 0x0200, 0, nullptr, wnd::Efk); });
    RegisterChildWindow(wnd::Qlmst, [&stored](TMainForm &f) { return new GridChild(f, wnd::Qlmst, stored); });
    const auto openWindows = [&] {
        frame->OpenChildWindow(wnd::Efk);
        auto *window = static_cast<GridChild *>(frame->OpenChildWindow(wnd::Qlmst));
        ProcessPendingMessages();
        return window;
    };
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    testsupport::FocusTakingMessages box;
    messages.clear();

    // "12" typed, then Besättningsval and the other herd: written, and the windows go
    GridChild *window = openWindows();
    ASSERT_TRUE(window);
    ASSERT_TRUE(celltyping::TypeIntoCell(window->grid, 0, u"GIVA"_s, u"12"_s));
    chooseHerd(7, 123);
    ProcessPendingMessages();
    EXPECT_EQ(stored, QStringList{u"TQlmstForm 12"_s});
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(frame->Children().isEmpty());
    EXPECT_EQ(Globals->IDBESNR, 123);

    // "150" typed: the refusal once, the herd kept, nothing closed, the text in front
    window = openWindows();
    ASSERT_TRUE(window);
    const QPointer<QWidget> editor = celltyping::TypeIntoCell(window->grid, 0, u"GIVA"_s, u"150"_s);
    ASSERT_TRUE(editor);
    stored.clear();
    messages.pressEnter();
    chooseHerd(7, 456);
    ProcessPendingMessages();
    EXPECT_EQ(messages.texts(), QStringList{u"150 är inte ett giltigt värde för fältet 'Giva'. Tillåtna värden är "
                                            u"mellan 0 och 99"_s + kSwitchHeld});
    EXPECT_EQ(Globals->IDBESNR, 123);
    EXPECT_EQ(frame->Children().size(), 2);
    EXPECT_EQ(frame->ActiveChild(), window);
    ASSERT_TRUE(editor);
    EXPECT_EQ(celltyping::EditorText(editor), u"150"_s);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_TRUE(stored.isEmpty()) << stored.join(u'|').toStdString();

    // Escape gives it up: the switch goes through without a word
    QTest::keyClick(editor, Qt::Key_Escape);
    messages.clear();
    chooseHerd(7, 456);
    ProcessPendingMessages();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_TRUE(frame->Children().isEmpty());
    EXPECT_EQ(Globals->IDBESNR, 456);
}

// A write the database failed, waiting in a herd window's grid: the chooser
// opens and Avbryt leaves it at once, without a word; the other herd chosen
// tries the write again through the window, tells its failure once and holds
// the switch before the herd's rights are asked for, the chooser gone and the
// text in front; Escape gives it up.
TEST_F(Herds, AFailedWriteWaitingInAGridLetsTheChooserGoAndHoldsTheSwitchOnce)
{
    createHerd(u"7-123"_s, u"Första"_s);
    createHerd(u"7-456"_s, u"Andra"_s);
    InstallDataErrorHandler();
    struct HandlerBack {
        ~HandlerBack() { platform::ds::SetDataErrorHandler(nullptr); }
    } handlerBack;
    QStringList stored;
    RegisterChildWindow(wnd::Qlmst, [&stored](TMainForm &f) { return new GridChild(f, wnd::Qlmst, stored); });
    auto *window = static_cast<GridChild *>(frame->OpenChildWindow(wnd::Qlmst));
    ASSERT_TRUE(window);
    ProcessPendingMessages();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    testsupport::FocusTakingMessages box;
    window->failWrites = true;
    const QPointer<QWidget> editor = celltyping::TypeIntoCell(window->grid, 0, u"GIVA"_s, u"12"_s);
    ASSERT_TRUE(editor);
    messages.pressEnter();
    QTest::keyClick(editor, Qt::Key_Return);
    ProcessPendingMessages();
    ASSERT_EQ(messages.count(), 1);
    const QStringList failure = messages.texts();
    ASSERT_TRUE(editor);

    messages.clear();
    script.then(Reject);
    frame->FileBesValItemClick();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(script.unscripted, 0);
    EXPECT_EQ(Globals->IDBESNR, 456);

    // the held text comes before the rights check, which the same disk would stop with a box of its own
    const int tried = window->writes;
    norFor.log.clear();
    norFor.diskFailed = true;
    messages.pressEnter();
    chooseHerd(7, 123);
    ProcessPendingMessages();
    norFor.diskFailed = false;
    EXPECT_EQ(messages.texts(), QStringList{failure.first() + kSwitchHeld});
    EXPECT_TRUE(norFor.log.isEmpty()) << norFor.log.join(u'|').toStdString();
    EXPECT_EQ(window->writes, tried + 1);
    EXPECT_EQ(Globals->IDBESNR, 456);
    EXPECT_EQ(frame->ActiveChild(), window);
    ASSERT_TRUE(editor);
    EXPECT_EQ(celltyping::EditorText(editor), u"12"_s);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_FALSE(QApplication::activeModalWidget());

    QTest::keyClick(editor, Qt::Key_Escape);
    messages.clear();
    chooseHerd(7, 123);
    ProcessPendingMessages();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(Globals->IDBESNR, 123);
    EXPECT_TRUE(stored.isEmpty()) << stored.join(u'|').toStdString();
}

namespace {

// The herd table over a list bound to the frame: its settling (held, told,
// when asked to hold), its check on leaving and the posting of its list, logged.
class LoggingHerdTable : public FakeChild {
public:
    LoggingHerdTable(TMainForm &f, QStringList &log, TDataSource *list)
        : FakeChild(f, wnd::HerdFeed, 1, 0x3222, 9, list, u"Besättningens fodermedelstabell"_s), log_(log)
    {
    }
    bool SettleBeforeClose() override
    {
        log_ << u"settle"_s;
        if (holds)
            ShellMessage(u"Priset kan inte sparas."_s, smInformation);
        return !holds;
    }
    bool CheckFeedStuffs() override
    {
        log_ << u"check"_s;
        return true;
    }
    bool holds = false;

private:
    QStringList &log_;
};

// Notes, for every box, whether the herd chooser is on the screen as it comes.
class ChooserAtEachBox : public platform::ui::MessagePresenter {
public:
    ChooserAtEachBox() : answerer_(platform::ui::setMessagePresenter(this)) {}
    ~ChooserAtEachBox() override { platform::ui::setMessagePresenter(answerer_); }
    ChooserAtEachBox(const ChooserAtEachBox &) = delete;
    ChooserAtEachBox &operator=(const ChooserAtEachBox &) = delete;
    int present(const platform::ui::MessageRequest &request) override
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        chooserShown << std::any_of(windows.begin(), windows.end(),
                                    [](QWidget *w) { return qobject_cast<TKlientDlg *>(w) && w->isVisible(); });
        return answerer_->present(request);
    }
    QList<bool> chooserShown;

private:
    platform::ui::MessagePresenter *answerer_;
};

} // namespace

// The other herd chosen over the herd table with an edited row in its list:
// the windows are settled first, with the chooser gone, so that a text that
// holds is told over the windows, and then holds the switch before the table's
// check on leaving and the posting of its list; settled, the check runs, then
// the posting, and the herd switches. OK on the herd open settles the windows
// and leaves nothing: no check on leaving, no posting, the table stays.
TEST_F(Herds, TheChoiceSettlesTheWindowsWithTheChooserGoneBeforeTheLeaveCheckAndThePosting)
{
    createHerd(u"7-123"_s, u"Första"_s);
    createHerd(u"7-456"_s, u"Andra"_s);
    QStringList log;
    TClientDataSet list;
    list.AddField(u"ID"_s, platform::ds::FieldType::Integer);
    list.CreateDataSet();
    list.AppendRecord({1});
    list.First();
    list.BeforePost = [&log](TDataSet &) { log << u"post"_s; };
    TDataSource source(&list);
    RegisterChildWindow(wnd::HerdFeed, [&](TMainForm &f) { return new LoggingHerdTable(f, log, &source); });
    const QPointer<LoggingHerdTable> table = static_cast<LoggingHerdTable *>(frame->OpenChildWindow(wnd::HerdFeed));
    ASSERT_TRUE(table);
    // the window goes before its list
    const auto closeFrame = qScopeGuard([&] { frame.reset(); });
    ProcessPendingMessages();
    frame->LeaveCheckArmed = true;
    ChooserAtEachBox boxes;
    const struct {
        const char *what;
        int herd;
        bool holds;
    } cases[] = {{"the herd open", 456, false}, {"a text that holds", 123, true}, {"all settled", 123, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool holds = c.holds;
        ASSERT_TRUE(table);
        table->holds = holds;
        list.Edit();
        list.FieldByName(u"ID"_s).SetValue(holds ? 2 : 3);
        log.clear();
        messages.clear();
        boxes.chooserShown.clear();
        chooseHerd(7, c.herd);
        ProcessPendingMessages();
        if (c.herd == 456) {
            EXPECT_EQ(log, QStringList{u"settle"_s});
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
            EXPECT_EQ(Globals->IDBESNR, 456);
            EXPECT_TRUE(table);
            EXPECT_EQ(list.State(), platform::ds::DataSetState::Edit);
        } else if (holds) {
            EXPECT_EQ(log, QStringList{u"settle"_s});
            EXPECT_EQ(messages.texts(), QStringList{u"Priset kan inte sparas."_s + kSwitchHeld});
            EXPECT_EQ(boxes.chooserShown, QList<bool>{false});
            EXPECT_EQ(Globals->IDBESNR, 456);
            EXPECT_TRUE(table);
        } else {
            EXPECT_EQ(log.mid(0, 3), (QStringList{u"settle"_s, u"check"_s, u"post"_s})) << log.join(u'|').toStdString();
            EXPECT_EQ(Globals->IDBESNR, 123);
            EXPECT_FALSE(table);
        }
    }
}

// "150" typed in a herd window's cell (no Enter) and the stay-on-top editor
// beside it active, a name typed in it or not: the other herd chosen, or
// Avsluta, writes the editor's name and holds at the cell's refusal, told once.
// However the window system hands the activation back once the chooser or the
// box is gone (to the editor, active when they opened), the keys are in the
// cell: "7" goes on its text, not on the editor's name, and Escape drops it.
TEST_F(Herds, AfterAHeldSwitchOrQuitTheKeysAreInTheCellThatHeld)
{
    createHerd(u"7-123"_s, u"Första"_s);
    createHerd(u"7-456"_s, u"Andra"_s);
    InstallDataErrorHandler();
    const auto handlerBack = qScopeGuard([] { platform::ds::SetDataErrorHandler(nullptr); });
    QStringList stored;
    RegisterChildWindow(wnd::Qlmst, [&stored](TMainForm &f) { return new GridChild(f, wnd::Qlmst, stored); });
    auto *window = static_cast<GridChild *>(frame->OpenChildWindow(wnd::Qlmst));
    ASSERT_TRUE(window);
    QStringList settled;
    const QPointer<StayOnTopEditor> editor = new StayOnTopEditor(*frame, settled);
    editor->show();
    ProcessPendingMessages();
    testsupport::FocusTakingMessages box;
    const QString refusal = u"150 är inte ett giltigt värde för fältet 'Giva'. Tillåtna värden är mellan 0 och 99"_s;
    const struct {
        const char *way;
        QString name;   // typed in the editor, or none
        bool quit;
    } cases[] = {
        {"Besättningsval", QString(), false},
        {"Besättningsval with a name typed in the editor", u"Korn byte"_s, false},
        {"Avsluta with a name typed in the editor", u"Korn slut"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        const QPointer<QWidget> cell = celltyping::TypeIntoCell(window->grid, 0, u"GIVA"_s, u"150"_s);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(editor);
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        if (!c.name.isEmpty()) {
            editor->name->setFocus();
            editor->name->selectAll();
            QTest::keyClicks(editor->name, c.name);
        }
        const QString name = editor->name->text();
        messages.clear();
        settled.clear();
        if (c.quit) {
            frame->Action(TCmd::FileExit)->trigger();
        } else {
            script.then([&](QDialog &d) {
                EXPECT_TRUE(static_cast<TKlientDlg &>(d).GotoHerd(7, 123));
                d.accept();
                // the activation given back to the window active when the chooser opened
                editor->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
                return d.result();
            });
            frame->FileBesValItemClick();
        }
        ProcessPendingMessages();
        EXPECT_EQ(messages.texts(), QStringList{refusal + (c.quit ? u"\r\rQuelmira avslutas inte förrän värdet är sparat. "
                                                                    u"Tryck Esc i fältet för att lämna det osparat."_s
                                                                  : kSwitchHeld)});
        EXPECT_EQ(settled, QStringList{u"editor settles '%1'"_s.arg(name)});
        EXPECT_EQ(Globals->IDBESNR, 456);
        EXPECT_TRUE(frame->isVisible());
        ASSERT_TRUE(cell);
        EXPECT_EQ(QApplication::focusWidget(), cell.data());
        QTest::keyClicks(QApplication::focusWidget(), u"7"_s);
        EXPECT_EQ(celltyping::EditorText(cell), u"1507"_s);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->name->text(), name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(window->grid->HoldsEditInProgress());
    }
    EXPECT_TRUE(stored.isEmpty()) << stored.join(u'|').toStdString();
}

TEST_F(Herds, ChangeKeepsTheHerdNumber)
{
    createHerd(u"7-123"_s, u"Första"_s);
    messages.clear();
    script.then([&](QDialog &d) {
              static_cast<TKlientDlg &>(d).ChangeClick();
              return Accept(d);
          })
        .then([&](QDialog &d) {
            auto &dlg = static_cast<THerdNumberDlg &>(d);
            EXPECT_EQ(dlg.NumberEdit()->text(), u"7-123"_s);
            dlg.NumberEdit()->setText(u"7-124"_s);
            Accept(d);
            EXPECT_TRUE(d.isVisible());
            dlg.NumberEdit()->setText(u"8-123"_s);
            dlg.NameEdit()->setText(u"Nytt namn"_s);
            return Accept(d);
        });
    frame->FileBesValItemClick();
    EXPECT_EQ(messages.texts(), QStringList{u"Besättningsnummer får inte ändras!"_s});
    EXPECT_EQ(env.CommonScalar(u"SELECT IDFORNR FROM rv_besreg WHERE IDBESNR = 123"_s).toInt(), 8);
    EXPECT_EQ(env.CommonScalar(u"SELECT BEBESNAMN FROM rv_besreg WHERE IDBESNR = 123"_s).toString(), u"Nytt namn"_s);
    EXPECT_EQ(Globals->IDFORNR, 8);
    EXPECT_EQ(frame->StatusPanel(3)->text(), u"8-123 Nytt namn"_s);
}

TEST_F(Herds, DeleteAsksAndChecksTheRights)
{
    createHerd(u"7-123"_s, u"Första"_s);
    createHerd(u"7-456"_s, u"Andra"_s);
    messages.clear();

    // Without the right to the herd nothing is deleted.
    norFor.denied.insert(7000123);
    script.then([&](QDialog &d) {
        auto &dlg = static_cast<TKlientDlg &>(d);
        dlg.GotoHerd(7, 123);
        dlg.DeleteClick();
        return Reject(d);
    });
    frame->FileBesValItemClick();
    EXPECT_EQ(messages.texts(), QStringList{u"Du är inte behörig till vald besättning!"_s});
    EXPECT_EQ(script.shown.count(u"Radera besättning"_s), 0);
    EXPECT_EQ(env.CommonScalar(u"SELECT COUNT(*) FROM rv_besreg"_s).toInt(), 2);
    norFor.denied.clear();
    messages.clear();

    // "Är du säker?" Yes deletes the register row and the database.
    messages.answer(platform::ui::mrYes);
    script.then([&](QDialog &d) {
              auto &dlg = static_cast<TKlientDlg &>(d);
              dlg.GotoHerd(7, 123);
              dlg.DeleteClick();
              EXPECT_EQ(dlg.Rows().size(), 1);
              return Accept(d);
          })
        .then([&](QDialog &d) {
            EXPECT_EQ(d.findChild<QLabel *>(u"HerdNumber"_s)->text(), u"7-123"_s);
            return Accept(d);
        });
    frame->FileBesValItemClick();
    EXPECT_EQ(messages.texts(), QStringList{u"Är du säker?"_s});
    EXPECT_EQ(env.CommonScalar(u"SELECT COUNT(*) FROM rv_besreg"_s).toInt(), 1);
    EXPECT_FALSE(env.db.HerdDbExists(123));
    EXPECT_EQ(Globals->IDBESNR, 456);
}

TEST_F(Herds, CancelAtStartDropsAHerdWithoutRights)
{
    createHerd(u"7-123"_s, u"Första"_s);
    env.db.CloseCurBes();
    norFor.denied.insert(7000123);
    messages.clear();
    script.then(Reject);
    frame->SelectHerdAtStart();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(Globals->HerdKey(), 0);
    EXPECT_FALSE(env.db.CurBesConnected());
    EXPECT_FALSE(frame->Action(TCmd::FuncQlmst)->isEnabled());
}

TEST_F(Herds, AFullDiskAtTheChoiceAtStartOpensTheHerdAndTellsOnce)
{
    createHerd(u"7-123"_s, u"Första"_s);
    env.db.CloseCurBes();
    env.db.CommonConnection->exec(u"UPDATE rv_besreg SET KDAPPL3 = 0"_s);
    // Common's log is already as long as the disk allows: its next write fails,
    // as does the herd's index rebuild; reading either needs no room.
    env.db.CommonConnection->exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    env.db.CommonConnection->exec(u"CREATE TABLE fyllnad AS SELECT zeroblob(36000) AS b"_s);
    messages.clear();
    {
        const testsupport::FileSizeLimit full(45000);
        script.then([](QDialog &d) {
            EXPECT_TRUE(static_cast<TKlientDlg &>(d).GotoHerd(7, 123));
            return Accept(d);
        });
        frame->SelectHerdAtStart();
    }
    EXPECT_TRUE(env.db.CurBesConnected());
    EXPECT_EQ(Globals->HerdKey(), 7000123);
    EXPECT_EQ(env.HerdScalar(u"SELECT IDBESNR FROM rv_besupp"_s).toInt(), 123);
    EXPECT_TRUE(frame->Action(TCmd::InstFst)->isEnabled());
    // The undone rebuild's pages gave their room in the herd's log back.
    EXPECT_LT(QFileInfo(env.db.CurBesConnection->filePath() + u"-wal"_s).size(), 10000);
    // The index rebuild and the backup mark are left for a disk with room;
    // the settings file had room, so nothing is told.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u" | "_s).toStdString();
}

TEST_F(Herds, AHerdTheFullDiskKeepsClosedAtStartIsToldOnceWithWhereToOpenIt)
{
    createHerd(u"7-456"_s, u"Andra"_s);
    createHerd(u"7-123"_s, u"Första"_s);
    env.db.CloseCurBes();
    // 7-456 comes from a conversion: its structure is brought up to date at its
    // first opening. A reader keeps its log as long as the disk allows.
    TSqlConnectionPtr reader = NewSqlServerConnection(env.host.settings.DbHostName, u"SE000456"_s);
    reader->exec(u"UPDATE dbversion SET version = '6.00'"_s);
    reader->exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    reader->exec(u"CREATE TABLE fyllnad AS SELECT zeroblob(36000) AS b"_s);
    const auto chooseAtStart = [&] {
        script.then([](QDialog &d) {
            EXPECT_TRUE(static_cast<TKlientDlg &>(d).GotoHerd(7, 456));
            return Accept(d);
        });
        frame->SelectHerdAtStart();
    };

    // The rights check stopped by the disk (told by the NorFor module): the
    // herd of the settings was never opened and is not shown as open; the
    // disk's box names it with where to open it once mended.
    messages.clear();
    norFor.diskFailed = true;
    chooseAtStart();
    EXPECT_FALSE(env.db.CurBesConnected());
    EXPECT_EQ(messages.texts(), QStringList{kDiskFull + u"\r\rBesättningen 7-456 Andra har inte öppnats.\r"
                                                        u"Öppna den med Arkiv - Besättningsval... när felet ovan är åtgärdat."_s});
    EXPECT_EQ(frame->StatusPanel(3)->text(), QString());

    // The structure update finds no room: one box with the full disk as its cause.
    norFor.diskFailed = false;
    messages.clear();
    {
        const testsupport::FileSizeLimit full(45000);
        chooseAtStart();
    }
    reader.reset();
    EXPECT_FALSE(env.db.CurBesConnected());
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u" | "_s).toStdString();
    EXPECT_TRUE(messages.texts().constFirst().startsWith(u"Fel vid uppdatering av databas: SE000456"_s));
    // (a file-size limit is a write error to SQLite, a full disk a full database)
    EXPECT_TRUE(messages.texts().constFirst().contains(u"disken"_s, Qt::CaseInsensitive))
        << messages.texts().constFirst().toStdString();
    EXPECT_FALSE(messages.texts().constFirst().contains(u"Kundsupport"_s));
    EXPECT_EQ(frame->StatusPanel(3)->text(), QString());

    // With room the herd opens, brought up to date, and is named.
    chooseAtStart();
    ASSERT_TRUE(env.db.CurBesConnected());
    EXPECT_EQ(env.HerdScalar(u"SELECT version FROM dbversion"_s).toString(), env.host.settings.DatabaseVersion);
    EXPECT_EQ(frame->StatusPanel(3)->text(), u"7-456 Andra"_s);
}

// A herd switch onto a disk without room: opening the herd's database makes
// its shared-memory file, which SQLite calls a write error; the box tells the
// full disk in its own words.
TEST_F(Herds, ASwitchOntoAFullDiskTellsTheFullDisk)
{
    createHerd(u"7-456"_s, u"Andra"_s);
    createHerd(u"7-123"_s, u"Första"_s);
    ASSERT_FALSE(QFileInfo::exists(platform::sql::Instance(env.host.settings.DbHostName).databaseFile(u"SE000456"_s)
                                   + u"-shm"_s));
    messages.clear();
    {
        const testsupport::FileSizeLimit full(1);
        chooseHerd(7, 456);
    }
    const QStringList told = messages.texts();
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.constFirst().startsWith(u"Fel vid öppning av databas: SE000456\r\rDisken är full."_s))
        << told.join(u" | "_s).toStdString();
    EXPECT_FALSE(told.join(u' ').contains(u"Fel vid läsning"_s)) << told.join(u" | "_s).toStdString();
}

TEST_F(Herds, OpeningReadsTheListSortKeysAndTheImportState)
{
    createHerd(u"7-123"_s, u"Första"_s);
    env.db.CurBesConnection->exec(u"UPDATE rv_besvar SET BEFBINDEX = 'AALDER', BEKKINDEX = 'INGEN', BEUKINDEX = NULL"_s);
    env.db.CurBesConnection->exec(u"INSERT INTO rv_bespm (IDPNR, DAPROVMJK) VALUES (202403, '2024-03-05')"_s);
    env.db.CommonConnection->exec(u"INSERT INTO rv_q47010 (IDBFORBES, IDBONR) VALUES (7000123, 1)"_s);
    Globals->ListSortKeys.fill(QString());

    // A given herd opened without the dialog (after a restore).
    ASSERT_TRUE(frame->OpenHerd(7, 123, false));
    EXPECT_EQ(Globals->ListSortKeys[0], u"AALDER"_s);
    EXPECT_EQ(Globals->ListSortKeys[1], u"KO"_s);   // not a key of its list
    EXPECT_EQ(Globals->ListSortKeys[2], u"KO"_s);   // none stored
    EXPECT_TRUE(Globals->KDIMPORT);
    EXPECT_EQ(env.CommonScalar(u"SELECT KDIMPORT FROM rv_besreg WHERE IDBESNR = 123"_s).toInt(), 1);
    EXPECT_EQ(env.CommonScalar(u"SELECT DAPROV FROM rv_besreg WHERE IDBESNR = 123"_s).toString(), u"2024-03-05"_s);

    // Choosing the herd in the dialog reads the keys again.
    Globals->ListSortKeys.fill(QString());
    chooseHerd(7, 123);
    EXPECT_EQ(Globals->ListSortKeys[0], u"AALDER"_s);
}

TEST_F(Herds, FindAndSortCommandsWorkOnTheBoundDataSet)
{
    createHerd(u"7-123"_s, u"Första"_s);
    env.db.CurBesConnection->exec(u"INSERT INTO rv_indakt (IDBONR, PTSNR) VALUES (1, '30'), (2, '10'), (3, '20')"_s);
    TUniTable animals(env.db.CurBesConnection->database(), u"rv_indakt"_s);
    animals.SetIndexFieldNames(u"IDBONR"_s);
    animals.Open();
    TDataSource source(&animals);
    frame->SetActiveDataSource(nullptr, &source, src::Find | src::Sort, 0);
    ASSERT_TRUE(frame->Action(TCmd::EditFind)->isEnabled());

    // Find: the table's keys, searched on OK; the record found stays current.
    QStringList offered;
    struct RunnerBack {
        TSearchDialogRunner previous;
        ~RunnerBack() { SetSearchDialogRunner(previous); }
    } runnerBack{SetSearchDialogRunner([&](QDialog &d) {
        auto *find = dynamic_cast<TSqlFindDlg *>(&d);
        if (!find)
            return Reject(d);
        offered = find->Finder().Captions();
        find->Finder().SelectKey(int(find->Finder().FieldLists().indexOf(u"IDBONR"_s)));
        find->SearchEdit->setText(u"2"_s);
        return Accept(d);
    })};
    frame->RunCommand(TCmd::EditFind);
    EXPECT_TRUE(offered.contains(u"Löpnr"_s)) << offered.join(u',').toStdString();
    EXPECT_EQ(animals.FieldByName(u"PTSNR"_s).AsString(), u"10"_s);

    // Sort: the order chosen stays on OK, and the herd's list sort keys are written; not on cancel.
    Globals->ListSortKeys[0] = u"AALDER"_s;
    bool ok = true;
    SetSearchDialogRunner([&](QDialog &d) {
        auto *sort = dynamic_cast<TSqlSortDlg *>(&d);
        if (!sort)
            return Reject(d);
        offered = sort->Sorter().Captions();
        sort->Sorter().Choose(int(offered.indexOf(u"Plats nr"_s)));
        return ok ? Accept(d) : Reject(d);
    });
    frame->RunCommand(TCmd::EditSort);
    EXPECT_EQ(animals.IndexFieldNames(), u"PTSNR;IDBONR"_s);
    EXPECT_EQ(env.HerdScalar(u"SELECT BEFBINDEX FROM rv_besvar"_s).toString(), u"AALDER"_s);
    ok = false;
    Globals->ListSortKeys[0] = u"KO"_s;
    frame->RunCommand(TCmd::EditSort);
    EXPECT_EQ(env.HerdScalar(u"SELECT BEFBINDEX FROM rv_besvar"_s).toString(), u"AALDER"_s);
    frame->ClearActiveDataSource();
}

TEST_F(Herds, AFailingMixtureRebuildAfterASynchronisationIsShown)
{
    createHerd(u"7-123"_s, u"Första"_s);
    RegisterDialog(wnd::Synchronize, [](TMainForm &, QVariantMap &io) {
        io[u"Success"_s] = true;
        return int(QDialog::Accepted);
    });
    QList<bool> forced;
    SetUpdateHerdMixtures([&forced](bool force) {
        forced << force;
        throw platform::EDatabaseError(u"database disk image is malformed"_s);
    });
    messages.clear();
    frame->FileSyncCurrentItemClick();
    SetUpdateHerdMixtures({});
    EXPECT_EQ(forced, QList<bool>{true});
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).text.startsWith(u"Databasen är skadad"_s)) << messages.at(0).text.toStdString();
}

// A herd whose database file was write-protected when it was opened: an amount
// typed in a data window's grid is told and waits in its editor. The menu, the
// herd chooser and its Avbryt work meanwhile, without a word; OK on the same
// herd tries the amount again and is held in one box; once the file is
// writable again, the next Enter stores the amount.
TEST_F(Herds, TheChooserWorksOnAReadOnlyHerdWhileAFailedWriteWaitsThatTheNextEnterStoresOnceWritable)
{
    createHerd(u"7-123"_s, u"Testgården"_s);
    ASSERT_TRUE(env.db.CurBesConnected());
    TSqlConnection &herdDb = *env.db.CurBesConnection;
    herdDb.exec(u"CREATE TABLE amounts (id INTEGER PRIMARY KEY, v INTEGER)"_s);
    herdDb.exec(u"INSERT INTO amounts VALUES (1, 10)"_s);
    const QString file = herdDb.filePath();
    testsupport::ReadOnlyFile readOnly(file);
    if (!readOnly.held())
        GTEST_SKIP() << "no file here refuses writing to this process";
    // opened as the program opens the chosen herd at its start
    herdDb.open(file, herdDb.databaseName());
    ASSERT_TRUE(herdDb.readOnlyFile());

    platform::ds::SqlTable amounts(herdDb.database(), u"amounts"_s);
    amounts.Open();
    TDataSource source(&amounts);
    platform::ds::DataGrid *grid = nullptr;
    RegisterChildWindow(wnd::Qlmst, [&](TMainForm &f) {
        auto *child = new FakeChild(f, wnd::Qlmst, 1, kTypeRationCaps, 0, nullptr, u"Quelmirastat"_s);
        grid = new platform::ds::DataGrid(child);
        grid->SetDataSource(&source);
        grid->SetSelected({u"id\t4\tNr\tT\t"_s, u"v\t8\tAntal djur\tF\t"_s});
        grid->OnFieldChanged = [&](platform::ds::DataGrid &, platform::ds::Field *) { amounts.Post(); };
        (new QVBoxLayout(child))->addWidget(grid);
        return child;
    });
    frame->OpenChildWindow(wnd::Qlmst);
    ProcessPendingMessages();
    ASSERT_TRUE(grid);
    // the window goes before its table
    const auto closeWindow = qScopeGuard([&] {
        frame->CloseHerdWindows();
        ProcessPendingMessages();
    });
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    InstallDataErrorHandler();
    const auto restoreHandler = qScopeGuard([] { platform::ds::SetDataErrorHandler(nullptr); });
    const auto stored = [&] {
        platform::sql::Connection other;
        other.open(file);
        return other.scalar(u"SELECT v FROM amounts WHERE id = 1"_s).toInt();
    };

    messages.clear();
    const QModelIndex cell = grid->Model()->index(0, grid->Model()->ColumnOfField(u"v"_s));
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QPointer<QWidget> editor = grid->CellEditor(cell);
    ASSERT_TRUE(editor);
    editor->setFocus();
    QTest::keyClicks(editor, u"35"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    ProcessPendingMessages();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).text.startsWith(u"Databasen är skrivskyddad."_s)) << messages.at(0).text.toStdString();
    ASSERT_TRUE(editor);

    // Arkiv opens its menu
    QMenuBar *bar = frame->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(frame->Menu(TMenu::Arkiv)->menuAction()).center());
    ProcessPendingMessages();
    EXPECT_TRUE(frame->Menu(TMenu::Arkiv)->isVisible());
    frame->Menu(TMenu::Arkiv)->close();
    // the chooser's Avbryt, without a word; then OK on the same herd, which
    // tries the amount again as a switch does and is held in one box
    const QString refused = messages.at(0).text;
    for (const bool ok : {false, true}) {
        script.shown.clear();
        chooseHerd(7, 123, ok);
        ProcessPendingMessages();
        EXPECT_EQ(script.shown, QStringList{u"Besättningsval"_s}) << ok;
        EXPECT_FALSE(QApplication::activeModalWidget()) << ok;
        EXPECT_EQ(Globals->IDBESNR, 123);
        ASSERT_EQ(messages.count(), ok ? 2 : 1) << messages.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(messages.at(1).text, refused + kSwitchHeld);
    ASSERT_TRUE(editor);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_TRUE(grid->HoldsFailedWrite());
    EXPECT_EQ(stored(), 10);

    readOnly.makeWritable();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return);
    ProcessPendingMessages();
    EXPECT_EQ(messages.count(), 2) << messages.texts().join(u'|').toStdString();
    EXPECT_FALSE(grid->HoldsEditInProgress());
    EXPECT_EQ(stored(), 35);
}

namespace {

// What the chooser is given: "Ny..." with a herd typed and then Avbryt, OK on
// the herd open, OK on another herd.
enum class Choice { NewHerd, OpenHerdAgain, OtherHerd };
// The disk under the herds: full, the NorFor component's rights check stopped
// by it as well; full but for a file's first page (a new herd's file is made
// and cannot be opened), the check on a disk with room of its own; or with room.
enum class Disk { Full, FullButTheCheck, Room };

struct ChooserCase {
    Choice choice;
    Disk disk;
    bool notesTyped;
};
void PrintTo(const ChooserCase &c, std::ostream *os)
{
    *os << (c.choice == Choice::NewHerd ? "NewHerd" : c.choice == Choice::OpenHerdAgain ? "OpenHerdAgain" : "OtherHerd")
        << (c.disk == Disk::Full ? "_FullDisk" : c.disk == Disk::FullButTheCheck ? "_FullDiskButTheCheck" : "_Room")
        << (c.notesTyped ? "_NotesTyped" : "");
}

class ChooserOnTheDisk : public Herds, public ::testing::WithParamInterface<ChooserCase> {
protected:
    void choose()
    {
        switch (GetParam().choice) {
        case Choice::NewHerd:
            script.then([](QDialog &d) {
                static_cast<TKlientDlg &>(d).NewClick();
                return d.isVisible() ? Reject(d) : d.result();
            });
            // a text the disk refuses holds "Ny..." before its dialog
            if (!GetParam().notesTyped || GetParam().disk == Disk::Room)
                script.then([](QDialog &d) {
                    auto &dlg = static_cast<THerdNumberDlg &>(d);
                    dlg.NumberEdit()->setText(u"7-789"_s);
                    dlg.NameEdit()->setText(u"Tredje"_s);
                    return Accept(d);
                });
            frame->FileBesValItemClick();
            break;
        case Choice::OpenHerdAgain: chooseHerd(7, 123); break;
        case Choice::OtherHerd: chooseHerd(7, 456); break;
        }
        ProcessPendingMessages();
    }
    static QString storedNotes(const QString &file)
    {
        platform::sql::Connection c;
        c.open(file);
        return c.scalar(u"SELECT MEMO FROM rv_besvar"_s).toString();
    }
    bool open(int herdNumber) const
    {
        return env.db.CurBesConnected() && Globals->IDBESNR == herdNumber
               && env.db.CurBesConnection->databaseName() == TDbGlobals::HerdDbName(herdNumber);
    }
};

const QString kNotesTyped = u"Kor i losdrift"_s;
const QString kNotOpenedOther =
    u"\r\rBesättningen 7-456 Andra har inte öppnats.\rÖppna den med Arkiv - Besättningsval... när felet ovan är åtgärdat."_s;
const QString kNotCreated = u"\r\rBesättningen 7-789 Tredje har inte skapats.\rSkapa den med Ny... i Arkiv - "
                            u"Besättningsval... när felet ovan är åtgärdat."_s;

} // namespace

// The chooser over the open herd 7-123 on a full disk and with room, with and
// without a line typed in the herd's notes. A text the disk refuses holds
// whatever was chosen, in one box, and the open herd stays; a new herd the
// disk keeps from being made is named in the one box that tells the disk and
// leaves the open herd open; the open herd chosen again is never said to be
// unopened. With room the text is stored in its own herd and the choice made.
TEST_P(ChooserOnTheDisk, KeepsTheOpenHerdAndTellsOnce)
{
    const ChooserCase c = GetParam();
    createHerd(u"7-456"_s, u"Andra"_s);
    createHerd(u"7-123"_s, u"Första"_s);
    ASSERT_TRUE(open(123));
    const QString herdFile = env.db.CurBesConnection->filePath();
    InstallPrintCentre();
    frame->FileMemoItemClick();
    QPointer<TMemoForm> notes = frame->findChild<TMemoForm *>();
    ASSERT_TRUE(notes);
    if (c.notesTyped) {
        notes->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
        notes->ShownMemo()->setFocus();
        QTest::keyClicks(notes->ShownMemo(), kNotesTyped);
    }
    messages.clear();
    {
        std::optional<testsupport::FileSizeLimit> full;
        if (c.disk != Disk::Room)
            full.emplace(c.disk == Disk::Full ? 16 : 8000);
        norFor.diskFailed = c.disk == Disk::Full;
        choose();
        norFor.diskFailed = false;
    }
    const QStringList told = messages.texts();
    const QString shown = told.join(u" | "_s).replace(u'\r', u'/');
    EXPECT_EQ(env.CommonScalar(u"SELECT COUNT(*) FROM rv_besreg WHERE IDBESNR = 789"_s).toInt(),
              c.choice == Choice::NewHerd && c.disk == Disk::Room ? 1 : 0);

    if (c.disk == Disk::Room) {
        EXPECT_TRUE(told.isEmpty()) << shown.toStdString();
        EXPECT_TRUE(open(c.choice == Choice::NewHerd ? 789 : c.choice == Choice::OtherHerd ? 456 : 123));
        EXPECT_EQ(storedNotes(herdFile), c.notesTyped ? kNotesTyped : QString());
        return;
    }
    if (c.choice == Choice::OtherHerd && !c.notesTyped) {
        // the other herd is not opened, said in the box of its fault (a check
        // with room of its own lets the settings file tell its fault first)
        ASSERT_FALSE(told.isEmpty());
        EXPECT_TRUE(told.last().endsWith(kNotOpenedOther)) << shown.toStdString();
        EXPECT_FALSE(open(456));
        EXPECT_EQ(storedNotes(herdFile), QString());
        return;
    }
    if (c.choice == Choice::OpenHerdAgain && !c.notesTyped && c.disk == Disk::FullButTheCheck) {
        // nothing to write, nothing to tell
        EXPECT_TRUE(told.isEmpty()) << shown.toStdString();
        EXPECT_TRUE(open(123));
        return;
    }
    ASSERT_EQ(told.size(), 1) << shown.toStdString();
    if (c.notesTyped) {
        // the text comes first and holds, whatever was chosen
        EXPECT_TRUE(told.first().endsWith(kSwitchHeld)) << shown.toStdString();
        EXPECT_TRUE(open(123));
        ASSERT_TRUE(notes);
        EXPECT_EQ(notes->ShownMemo()->toPlainText(), kNotesTyped);
    } else if (c.choice == Choice::NewHerd) {
        if (c.disk == Disk::Full)
            EXPECT_EQ(told.first(), kDiskFull + kNotCreated);
        else
            EXPECT_TRUE(told.first().startsWith(u"Fel vid skapande av ny besättning!\r\rDisken är full."_s))
                << shown.toStdString();
        EXPECT_TRUE(open(123));
        EXPECT_EQ(frame->StatusPanel(3)->text(), u"7-123 Första"_s);
        EXPECT_TRUE(frame->Action(TCmd::FileMemo)->isEnabled());
    } else {
        // the check the disk stopped is told as it is: the herd stays open
        EXPECT_EQ(told.first(), kDiskFull) << shown.toStdString();
        EXPECT_TRUE(open(123));
    }
    EXPECT_EQ(storedNotes(herdFile), QString());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooserOnTheDisk, ::testing::ValuesIn([] {
                             std::vector<ChooserCase> cases;
                             for (Choice choice : {Choice::NewHerd, Choice::OpenHerdAgain, Choice::OtherHerd})
                                 for (Disk disk : {Disk::Full, Disk::FullButTheCheck, Disk::Room})
                                     for (bool notes : {false, true})
                                         cases.push_back({choice, disk, notes});
                             return cases;
                         }()),
                         [](const auto &info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

namespace {

const char kNewHerdChildRoot[] = "QUELMIRA_NEW_HERD_CHILD_ROOT";
const char kNewHerdChildHerd[] = "QUELMIRA_NEW_HERD_CHILD_HERD";

// How the making of herd 7-<herd> on the databases under `root` ended in a
// process of its own: cut (killed), or with the operations it counted.
struct NewHerdInChild {
    bool cut = false;
    bool made = false;
    int operations = -1;
};

NewHerdInChild newHerdInChild(const QString &root, int herd, int cutAt)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kNewHerdChildRoot), root);
    env.insert(QString::fromLatin1(kNewHerdChildHerd), QString::number(herd));
    env.insert(QString::fromLatin1(testsupport::kSqliteCutVariable),
               testsupport::SqliteCutValue(cutAt, {TDbGlobals::HerdDbName(herd) + u".sqlite"_s, u"Common.sqlite"_s}));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=NewHerdCutChild.Run"_s});
    NewHerdInChild run;
    if (!child.waitForFinished(120000))
        return run;
    run.cut = child.exitStatus() == QProcess::CrashExit;
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QRegularExpressionMatch end = QRegularExpression(u"operations (\\d+) made (\\d)"_s).match(out);
    if (end.hasMatch()) {
        run.operations = end.captured(1).toInt();
        run.made = end.captured(2) == u"1"_s;
    }
    return run;
}

} // namespace

// The child: what OK in "Ny..." has the database layer do for herd 7-<herd>,
// on the parent's databases, killed where the parent's cut says.
TEST(NewHerdCutChild, Run)
{
    const QString root = qEnvironmentVariable(kNewHerdChildRoot);
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of the cut test of Ny...";
    ASSERT_TRUE(testsupport::InstallSqliteCut());
    ShellDbEnv env(root);
    TSqlConnectionPtr created;
    QString failure;
    testsupport::ArmSqliteCut();
    const bool made = env.db.AddBesSQLDatabase(env.db.CommonConnection, created, 7,
                                               qEnvironmentVariableIntValue(kNewHerdChildHerd), u"Avbruten"_s, true,
                                               &failure);
    std::printf("operations %d made %d\n", testsupport::SqliteCutOperations(), made ? 1 : 0);
    std::fflush(stdout);
}

// "Ny..." killed right after OK, at steps spread over what SQLite does to the
// new herd's files and the herd register: an empty file beside the journal of
// its first page, a header whose tables were in the log uncommitted, a whole
// herd's file not yet registered. "Ny..." for the same number then makes the
// herd without a word (anew, or its whole file registered), opens it and
// makes it current.
TEST_F(Herds, ANewHerdCutRightAfterOKIsMadeAgainWithTheSameNumber)
{
    int operations = 0;
    {
        testsupport::TempDir scratch;   // databases of its own, counted uncut
        const NewHerdInChild whole = newHerdInChild(scratch.path(), 100, 0);
        ASSERT_FALSE(whole.cut);
        ASSERT_TRUE(whole.made);
        operations = whole.operations;
        ASSERT_GT(operations, 20);
    }
    const platform::sql::Instance instance(env.host.settings.DbHostName);
    QStringList left;
    for (int i = 0; i < 10; ++i) {
        const int herd = 101 + i, at = 1 + i * (operations - 2) / 9;
        const QString file = instance.databaseFile(TDbGlobals::HerdDbName(herd));
        SCOPED_TRACE(u"7-%1 cut at %2 of %3"_s.arg(herd).arg(at).arg(operations).toStdString());
        ASSERT_TRUE(newHerdInChild(env.dir.path(), herd, at).cut);
        EXPECT_EQ(env.CommonScalar(u"SELECT COUNT(*) FROM rv_besreg WHERE idbesnr = ?"_s, {herd}).toInt(), 0);
        left << testsupport::CutFilesLeft(file) + u", tables %1"_s.arg(testsupport::CutTablesIn(file));
        SCOPED_TRACE(left.last().toStdString());

        messages.clear();
        const QString name = u"Gård %1"_s.arg(herd);
        createHerd(u"7-%1"_s.arg(herd), name);
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_EQ(Globals->IDBESNR, herd);
        ASSERT_TRUE(env.db.CurBesConnected());
        EXPECT_EQ(env.db.CurBesConnection->databaseName(), TDbGlobals::HerdDbName(herd));
        EXPECT_EQ(env.HerdScalar(u"SELECT idfornr * 1000000 + idbesnr FROM rv_besupp"_s).toInt(), 7000000 + herd);
        EXPECT_EQ(env.CommonScalar(u"SELECT bebesnamn FROM rv_besreg WHERE idfornr = 7 AND idbesnr = ? AND kdappl1 = 1"_s,
                                   {herd})
                      .toString(),
                  name);
    }
    const QString all = left.join(u" | "_s);
    EXPECT_TRUE(left.filter(QRegularExpression(u"^file 0, journal \\d+"_s)).size() > 0) << all.toStdString();
    EXPECT_TRUE(left.filter(QRegularExpression(u"^file 4096, journal -, log [1-9]\\d*, tables 0$"_s)).size() > 0)
        << all.toStdString();
    EXPECT_TRUE(left.filter(QRegularExpression(u"tables [1-9]\\d*$"_s)).size() > 0) << all.toStdString();
}

// A herd's file left without its tables that cannot be made anew (locked
// against changes, chattr +i): "Ny..." for its number tells in one box what
// keeps it and what to do, and registers nothing; once the lock is gone,
// "Ny..." makes the herd.
TEST_F(Herds, AnUnmadeHerdFileThatCannotBeMadeAnewIsToldWithWhatToDo)
{
    const platform::sql::Instance instance(env.host.settings.DbHostName);
    instance.create(TDbGlobals::HerdDbName(321));
    const QString file = instance.databaseFile(TDbGlobals::HerdDbName(321));
    if (QProcess::execute(u"chattr"_s, {u"+i"_s, file}) != 0)
        GTEST_SKIP() << "no chattr here";
    auto unlock = qScopeGuard([&] { QProcess::execute(u"chattr"_s, {u"-i"_s, file}); });
    createHerd(u"7-321"_s, u"Låsta gården"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"Fel vid skapande av ny besättning!\r\rKan inte ta bort filen "_s + file
                                            + u": filen är låst mot ändringar (chattr +i).\rTa bort låsningen med "
                                              u"chattr -i och försök igen."_s});
    EXPECT_EQ(env.CommonScalar(u"SELECT COUNT(*) FROM rv_besreg WHERE idbesnr = 321"_s).toInt(), 0);

    unlock.dismiss();
    QProcess::execute(u"chattr"_s, {u"-i"_s, file});
    messages.clear();
    createHerd(u"7-321"_s, u"Låsta gården"_s);
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(Globals->IDBESNR, 321);
    EXPECT_EQ(env.HerdScalar(u"SELECT idfornr * 1000000 + idbesnr FROM rv_besupp"_s).toInt(), 7000321);
}

// "Ny..." on a disk with room for the herd but not for what is written after
// it (here the settings file refuses its new content): the one box that tells
// the settings file also says that the herd is made and open.
TEST_F(Herds, ANewHerdIsToldMadeAndOpenInTheBoxOfTheSettingsFile)
{
    createHerd(u"7-123"_s, u"Första"_s);
    Globals->WriteSettings();
    ASSERT_TRUE(QFileInfo::exists(Globals->IniFileName));
    testsupport::ReadOnlyFile settings(Globals->IniFileName);
    if (!settings.held())
        GTEST_SKIP() << "the settings file cannot be made read-only here";
    messages.clear();
    createHerd(u"7-789"_s, u"Tredje"_s);
    ProcessPendingMessages();

    ASSERT_EQ(messages.count(), 1) << messages.texts().join(u" | "_s).toStdString();
    const QString text = messages.at(0).text;
    EXPECT_TRUE(text.startsWith(u"Kan inte spara filen "_s)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u"\r\rBesättningen 7-789 Tredje har skapats och är öppen."_s)) << text.toStdString();
    EXPECT_EQ(Globals->IDBESNR, 789);
    EXPECT_TRUE(env.db.CurBesConnected());
    EXPECT_EQ(env.db.CurBesConnection->databaseName(), TDbGlobals::HerdDbName(789));
}
