// A new user's steps, offscreen, in the main window: both feedstuff tables
// opened from the menu, a feedstuff added through "Lägg till fodermedel",
// a price typed in the detail editor, columns that cannot be saved as a
// table goes to the background or closes last. With QUELMIRA_SCREENSHOTS set to a
// folder the windows are saved there as pictures (run under Xvfb for the
// look of the program).
#include "FeedStuffEnv.h"
#include "tests/app/QStringPrint.h"
#include "tests/app/TraceFile.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/ShellHooks.h"
#include "registers/AddFeedStuffDlg.h"
#include "registers/EditPsDlg.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/Install.h"
#include "registers/NorForFeedStuffForm.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QScreen>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

void snapshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUELMIRA_SCREENSHOTS");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    widget->grab().save(QDir(folder).filePath(name + u".png"_s));
}

class NewUserFeeds : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        add({u"010-0001"_s, u"001-0002"_s, u"013-0001"_s});
    }
    void TearDown() override
    {
        shell::ClearWindowRegistry();   // what InstallRegisters put in
        FeedStuffEnv::TearDown();
    }
};

TEST_F(NewUserFeeds, OpensBothTablesAddsAFeedStuffAndEditsAPrice)
{
    ASSERT_EQ(NorForData, data.get());
    shell::TMainForm &f = frame();
    f.resize(1100, 700);
    f.show();

    // what the frame's EnsureNorForFeedStuffs has the data module do
    ASSERT_TRUE(data->LoadNorForFeedStuffs(true));
    f.NorForFeedStuffsLoaded = true;
    f.RegNorForFeedItemClick();
    auto *norFor = qobject_cast<TNorForFeedStuffForm *>(f.FindChild(shell::wnd::NorForFeed));
    ASSERT_TRUE(norFor);
    EXPECT_EQ(f.ActiveChild(), norFor);
    EXPECT_GT(data->cdsNorForFeedStuffs.RecordCount(), 100);
    snapshot(&f, u"norfor-feedstuff-table"_s);
    norFor->ViewFormClick();
    ASSERT_TRUE(NorForFeedStuffViewForm);
    snapshot(NorForFeedStuffViewForm, u"norfor-feedstuff-view"_s);

    f.RegHerdFeedItemClick();
    auto *table = qobject_cast<THerdFeedStuffForm *>(f.FindChild(shell::wnd::HerdFeed));
    ASSERT_TRUE(table);
    EXPECT_EQ(f.ActiveChild(), table);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(NorForFeedStuffViewForm) << "closed when another child becomes active";
    EXPECT_TRUE(f.Button(shell::TBtn::HideBtn)->isChecked());
    EXPECT_EQ(f.Button(shell::TBtn::CalcBtn)->toolTip(), u"Uppdatera"_s);
    EXPECT_EQ(table->lblRecordCount->text(), u"3 foder i urval"_s);
    f.Button(shell::TBtn::HideBtn)->setChecked(false);
    f.HideBtnClick();
    snapshot(&f, u"herd-feedstuff-table"_s);

    // New: "Lägg till fodermedel", maize silage chosen, then the editor on it
    steps.push_back([&](QDialog &d) {
        auto &dlg = static_cast<TAddHerdFeedStuffDlg &>(d);
        dlg.edtFindNumber->setText(u"5-1"_s);
        dlg.edtFindNumberChange();
        EXPECT_EQ(dlg.SelectedFeedStuffId(), u"005-0001"_s);
        dlg.show();
        snapshot(&dlg, u"add-feedstuff"_s);
        d.accept();
        return int(QDialog::Accepted);
    });
    // the list's own insert ends in a silent abort, as the event loop takes it
    shell::DeliverGuarded([&] {
        f.EditNewItemClick();
        return true;
    });
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(dialogs, QStringList{u"Lägg till fodermedel"_s});
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(u"FormattedFeedStuffID"_s).AsString(), u"005-0001-001"_s);
    EXPECT_EQ(table->lblRecordCount->text(), u"4 foder i urval"_s);
    ASSERT_TRUE(HerdFeedStuffEditForm);
    THerdFeedStuffEditForm &editor = *HerdFeedStuffEditForm;
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(f.HerdFeedStuffEditorOpen());

    // a price per kg of feed
    editor.dbePrice[0]->setFocus();
    editor.dbePrice[0]->selectAll();
    QTest::keyClicks(editor.dbePrice[0], u"95"_s);
    QTest::keyClick(editor.dbePrice[0], Qt::Key_Return);
    const qint64 maize = data->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).AsLargeInt();
    EXPECT_NEAR(storedValue(maize, u"Price_Kg"_s).toDouble(), 95, 1e-9);
    EXPECT_EQ(storedOrigin(maize, u"Price_Kg"_s), u"ENT"_s);
    snapshot(&editor, u"feedstuff-editor"_s);
    editor.tbsView->setCurrentIndex(1);
    snapshot(&editor, u"feedstuff-editor-own-crop"_s);

    // the select dialog and the particle-size dialog
    steps.push_back([&](QDialog &d) {
        auto &dlg = static_cast<TSelectHerdFeedStuffDlg &>(d);
        dlg.show();
        snapshot(&dlg, u"select-feedstuffs"_s);
        d.reject();
        return int(QDialog::Rejected);
    });
    f.EditAddRemoveItemClick();
    EXPECT_EQ(dialogs.last(), u"Besättningens fodermedel "_s);
    TEditPsDlg ps(&f);
    ps.SetParticleSize(12.5);
    ps.show();
    snapshot(&ps, u"particle-size"_s);
    ps.close();

    // leaving the table closes the editor and runs the feedstuff check
    steps.push_back([&](QDialog &d) {
        d.show();
        snapshot(&d, u"feedstuff-check"_s);
        d.reject();
        return int(QDialog::Rejected);
    });
    f.FileCloseItemClick();
    shell::ProcessPendingMessages();
    EXPECT_EQ(dialogs.last(), u"Kontroll av fodermedel"_s);
    EXPECT_FALSE(f.FindChild(shell::wnd::HerdFeed));
    EXPECT_FALSE(HerdFeedStuffEditForm);
    EXPECT_FALSE(data->OnHerdFeedStuffsFilterRecord);
}

} // namespace

namespace {

// The frame's hold on the NorFor data module as the program has it: the frame
// lets go of the module when it is destroyed.
class FrameOwnedModule : public shell::TShellNorFor {
public:
    explicit FrameOwnedModule(std::unique_ptr<TNorForData> &module) : module_(module) {}
    bool CreateDataModule() override { return bool(module_); }
    bool DataModuleExists() const override { return bool(module_); }
    void FreeDataModule() override { module_.reset(); }
    bool LoggedIn() const override { return bool(module_); }
    bool OpenBasicData() override { return true; }
    bool IsHerdAuthorized(qint64) override { return true; }
    bool LoadHerdFeedStuffs(qint64) override { return true; }
    bool LoadIngredientLookup() override { return true; }
    bool LoadNorForFeedStuffs() override { return module_ && module_->LoadNorForFeedStuffs(true); }
    bool ParametersReady() const override { return true; }
    bool ForageAppetiteRange(int &, int &) override { return false; }
    QStringList VersionTexts() override { return {}; }
    void ApplyParamSelection(bool, const QVariant &, int) override {}

private:
    std::unique_ptr<TNorForData> &module_;
};

} // namespace

TEST_F(NewUserFeeds, TheFrameGoesWithThreeDataWindowsStillOpen)
{
    FrameOwnedModule shellModule(data);
    shell::SetShellNorFor(&shellModule);
    struct ShellBack {
        ~ShellBack() { shell::SetShellNorFor(nullptr); }
    } shellBack;
    auto *f = new shell::TMainForm;
    f->show();
    ASSERT_TRUE(f->EnsureNorForFeedStuffs());
    f->RegNorForFeedItemClick();
    f->RegHerdFeedItemClick();
    f->RegMixItemClick();
    for (const QString &window : {shell::wnd::NorForFeed, shell::wnd::HerdFeed, shell::wnd::Mix})
        ASSERT_TRUE(f->FindChild(window)) << window.toStdString();

    // destroyed without being closed first: the windows let go of the module before it goes
    delete f;
    EXPECT_FALSE(data);
    EXPECT_FALSE(NorForData);
}

TEST_F(NewUserFeeds, GridColumnsThatCannotBeSavedAreTracedAndTheTablesCloseWithoutAMessage)
{
    shell::TMainForm &f = frame();
    f.resize(1100, 700);
    f.show();
    ASSERT_TRUE(data->LoadNorForFeedStuffs(true));
    f.NorForFeedStuffsLoaded = true;
    // the column selections of the herd and the NorFor table kept before, which the next stores replace
    for (int report : {53, 51})
        herd->herdExec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (1, ?, 0, 'NDF')"_s,
                       {report});
    testsupport::TraceFile trace;
    herd->failWrites(u"rv_rappdefnf"_s);   // where the columns shown are kept
    // the herd table stores its columns as the NorFor table becomes active, the
    // NorFor table as it closes, the last window
    f.RegHerdFeedItemClick();
    shell::TShellChild *herdTable = f.FindChild(shell::wnd::HerdFeed);
    ASSERT_TRUE(herdTable);
    f.RegNorForFeedItemClick();
    shell::TShellChild *norForTable = f.FindChild(shell::wnd::NorForFeed);
    ASSERT_TRUE(norForTable);
    const QStringList titles = {herdTable->windowTitle(), norForTable->windowTitle()};
    for (shell::TShellChild *table : {herdTable, norForTable}) {
        f.CloseChild(table);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    EXPECT_FALSE(f.FindChild(shell::wnd::NorForFeed));
    EXPECT_FALSE(f.FindChild(shell::wnd::HerdFeed));
    EXPECT_TRUE(herd->messages.texts().isEmpty()) << herd->messages.texts().join(u" | "_s).toStdString();
    for (const QString &title : titles)
        EXPECT_EQ(trace.lines().filter(u"Grid columns not saved ("_s + title + u')').size(), 1)
            << title.toStdString() << "\n" << trace.lines().join(u"\n"_s).toStdString();
}
