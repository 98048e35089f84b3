// The feed budget window offscreen in the frame, as a new user works it: the
// menu command, "Ny foderbudget", the period typed into its edits, plan lines,
// the results, an inventory with its stock, the recalculation command,
// archiving, the links to the ration windows, a layout that cannot be saved
// as the window closes. The rules behind it are tested
// through the window's core (FodBdgFormCoreTest.cpp).

#include "BudgetNorForHerd.h"

#include "app/MessageDlg.h"
#include "app/NewCtrls.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "budget/AddFodBdg.h"
#include "budget/FodBdgForm.h"
#include "Qlmst/Install.h"
#include "budget/Install.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/sql/Connection.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/platform/dataset/CurrentCellShown.h"
#include "tests/app/TraceFile.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/GridCells.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTest>

#include <optional>

using namespace budgettest;
using namespace fodbdg;
using platform::ds::DataGrid;

namespace {

// The way out a held quit tells, in the box that says why.
const QString kQuitHeld =
    QStringLiteral("\r\rQuelmira avslutas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat.");
// The way out a held close of the window tells.
const QString kCloseHeld =
    QStringLiteral("\r\rFönstret stängs inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat.");
// What a command of the frame held by a text of the window tells.
const QString kCommandHeld =
    QStringLiteral("\r\rFönstret lämnas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat.");

// With QUELMIRA_SCREENSHOTS set to a folder the widget is saved there as a picture.
void snapshot(QWidget &widget, const QString &name) { testsupport::SaveScreenshot(&widget, name); }

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

using testsupport::FocusTakingMessages;

// The text a cell shows.
QString shown(DataGrid *grid, int row, const QString &field)
{
    return grid->Model()->index(row, grid->Model()->ColumnOfField(field)).data().toString();
}

// A click on a cell, as the user makes it.
void clickCell(DataGrid *grid, int row, int column)
{
    testsupport::ClickCell(*grid, grid->Model()->index(row, column));
    settle();
}

} // namespace

class FodBdgWindow : public BudgetNorForHerd {
protected:
    void SetUp() override
    {
        BudgetNorForHerd::SetUp();
        if (HasFatalFailure())
            return;
        previousExecutor = shell::SetDialogExecutor([this](QDialog &d) {
            dialogs << d.windowTitle();
            if (auto *add = qobject_cast<TAddFodBdgDlg *>(&d); add && !newName.isEmpty()) {
                add->edtName->setText(newName);
                add->accept();
                return add->result();
            }
            d.reject();
            return int(QDialog::Rejected);
        });
        shell::ClearWindowRegistry();
        InstallBudget();
    }
    void TearDown() override
    {
        if (frame_)
            frame_->CloseHerdWindows();
        frame_.reset();
        shell::ClearWindowRegistry();
        shell::SetDialogExecutor(previousExecutor);
        platform::ds::SetDataErrorHandler(nullptr);
        BudgetNorForHerd::TearDown();
    }
    shell::TMainForm &frame()
    {
        if (!frame_) {
            frame_ = std::make_unique<shell::TMainForm>();
            frame_->resize(1400, 900);
            frame_->show();
        }
        return *frame_;
    }
    TFodBdgForm *open()
    {
        frame().RunCommand(shell::TCmd::FuncFodBdg);
        settle();
        return qobject_cast<TFodBdgForm *>(frame().FindChild(shell::wnd::FodBdg));
    }
    // A plan line as the grid makes one: new line, ration chosen, dates as defaulted or given, saved.
    void addTypeLine(TFodBdgForm &w, int idqlmst, const QString &to = QString())
    {
        TUniTable &t = w.Core().uteBesFbPlanQlmst;
        w.EnterGrid(TActiveGrid::PlanQlmst);
        w.NewRecord();
        ASSERT_EQ(t.State(), platform::ds::DataSetState::Insert);
        t.FieldByName(QStringLiteral("QlmstDesc")).SetText(idqlmst == 1 ? QStringLiteral("Vinter") : QStringLiteral("Utan andel"));
        if (!to.isEmpty())
            t.FieldByName(QStringLiteral("DATOM")).SetAsDate(QDate::fromString(to, Qt::ISODate));
        t.Post();
        w.LeaveGrid();
        settle();
    }

    // The window in the active frame, with the data errors shown as the program shows them.
    TFodBdgForm *openActive()
    {
        shell::InstallDataErrorHandler();
        frame().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame()));
        return open();
    }
    // The window, active, on a 2027 budget of one plan line, calculated, with
    // one inventory of F (20000 kg dry matter at 40 %).
    TFodBdgForm *openWithInventory()
    {
        budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
        planType(1, 1, 1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
        inventory(F, QStringLiteral("2027-03-10"), 20000, 40);
        TFodBdgForm *w = openActive();
        return w && w->CalculateBudget(false) ? w : nullptr;
    }
    // The window, active, on two 2027 budgets: "Budget 2027" with one plan
    // line, shown first, and "Utan plan" without one.
    TFodBdgForm *openTwoBudgets()
    {
        budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"), QStringLiteral("Utan plan"));
        budget(2, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"), QStringLiteral("Budget 2027"));
        planType(1, 2, 1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
        return openActive();
    }
    // The window, active, on a 2027 budget of one plan line, calculated, with
    // a young-stock ration of heifers to choose.
    TFodBdgForm *openWithYoungRation()
    {
        budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
        planType(1, 1, 1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
        youngRation(5, kHeifers);
        TFodBdgForm *w = openActive();
        return w && w->CalculateBudget(false) ? w : nullptr;
    }
    // Opens the cell's editor, types the text and commits it with the key.
    QWidget *typeCell(DataGrid *grid, int row, const QString &field, const QString &text,
                      Qt::Key commit = Qt::Key_Return)
    {
        QWidget *editor = celltyping::OpenCellEditor(grid, row, field);
        if (!editor)
            return nullptr;
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, commit);
        settle();
        return editor;
    }
    // Picks the drop-down's entry that starts with the text, with the mouse in
    // its list, then Tab.
    void pick(DataGrid *grid, int row, const QString &field, const QString &start)
    {
        auto *combo = qobject_cast<QComboBox *>(celltyping::OpenCellEditor(grid, row, field));
        ASSERT_TRUE(combo) << qPrintable(field);
        const int entry = combo->findText(start, Qt::MatchStartsWith);
        ASSERT_GE(entry, 0) << qPrintable(start);
        combo->showPopup();
        settle();
        QAbstractItemView *list = combo->view();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(entry, 0)).center());
        settle();
        ASSERT_EQ(combo->currentIndex(), entry);
        QTest::keyClick(combo, Qt::Key_Tab);
        settle();
    }
    // The frame's "Ny post" in the grid; the row it makes.
    int newRow(DataGrid *grid)
    {
        grid->setFocus();
        settle();
        frame().RunCommand(shell::TCmd::EditNew);
        settle();
        return grid->Model()->CurrentRow();
    }
    // The focus leaves the grid for the budget list, as a click there does.
    void leaveGrid(TFodBdgForm &w)
    {
        w.dbgSelect->setFocus();
        settle();
    }

    // Types the text into the edit and presses Enter, as the user stores a header value.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }

    // After the program's end closed them: Common and the herd again, to read what was stored.
    void reopenDatabases()
    {
        ASSERT_FALSE(env.db.CurBesConnected());
        ASSERT_TRUE(env.db.OpenCommon(false));
        ASSERT_TRUE(env.g().OpenHerd(herdtest::HerdEnv::kAssociation, herdtest::HerdEnv::kHerd, false));
    }

    std::unique_ptr<shell::TMainForm> frame_;
    shell::TDialogExecutor previousExecutor;
    QStringList dialogs;
    QString newName = QStringLiteral("Budget 2024");
};

TEST_F(FodBdgWindow, NewUserMakesAndCalculatesABudget)
{
    ASSERT_TRUE(frame().Action(shell::TCmd::FuncFodBdg)->text().contains(QStringLiteral("F&oderbudget")));
    TFodBdgForm *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Foderbudget"));
    // an empty herd asks for the first budget at once
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("Ny foderbudget")});
    ASSERT_EQ(w->Core().CurrentBudget(), 1);
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT BENAMN FROM rv_besfb WHERE IDFB = 1")).toString(), QStringLiteral("Budget 2024"));
    EXPECT_EQ(w->dbeBeNamn->text(), QStringLiteral("Budget 2024"));
    EXPECT_EQ(w->CurrentValue(QStringLiteral("IDFB")).toInt(), 1);

    // the period typed into its edits: longer than a year is refused with the text selected for retyping
    type(w->dbeDaFom, QStringLiteral("2024-01-01"));
    type(w->dbeDaTom, QStringLiteral("2025-01-01"));
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("Periodlängden får vara högst ett år!")});
    EXPECT_TRUE(env.herdScalar(QStringLiteral("SELECT DATOM FROM rv_besfb WHERE IDFB = 1")).isNull());
    EXPECT_EQ(w->dbeDaTom->selectedText(), QStringLiteral("2025-01-01"));
    type(w->dbeDaTom, QStringLiteral("2024-12-31"));
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT DATOM FROM rv_besfb WHERE IDFB = 1")).toString(), QStringLiteral("2024-12-31"));
    EXPECT_EQ(w->bars[0]->BarWidth(), 368);

    // two plan lines: each save calculates and redraws the bar
    addTypeLine(*w, 1, QStringLiteral("2024-04-30"));
    addTypeLine(*w, 2);
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfbplan WHERE IDFB = 1")).toInt(), 2);
    EXPECT_NEAR(month(1, kAllAnimals, F, 1).value_or(-1), 15500.0, 1e-6);
    EXPECT_FALSE(w->dbeDtBer->text().isEmpty());
    w->SelectTab(TResultTab::StockComparison);
    EXPECT_TRUE(w->dbgFbF->isVisibleTo(w));
    EXPECT_FALSE(w->dbgBehov->isVisibleTo(w));
    ASSERT_TRUE(w->Core().uteBesFbF.Locate(QStringLiteral("IDFODNR"), F));
    EXPECT_NEAR(w->Core().uteBesFbF.FieldByName(QStringLiteral("vigivasum1")).AsFloat(), 15500.0 / 40 * 100, 1e-6);
    // the ration without a first-calver share: a red segment and an information line
    ASSERT_EQ(w->bars[0]->Segments().size(), 2u);
    EXPECT_FALSE(w->bars[0]->Segments()[1].calculated);
    ASSERT_EQ(w->lbxInfo->count(), 1);
    EXPECT_TRUE(w->lbxInfo->isVisibleTo(w));
    EXPECT_EQ(w->lbxInfo->item(0)->text(), QStringLiteral("Quelmirastaten 'Utan andel' saknar inställning för andel 1:a kalvare!"));
    // the months scrolled sideways: every key move shows the current cell beside the frozen columns
    ASSERT_GT(w->dbgFbF->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(gridview::ColumnsHiddenWalkingAcross(*w->dbgFbF, 0), QStringList());

    // an inventory saved in the grid: the window runs the supply once the grid is at rest
    w->EnterGrid(TActiveGrid::Inventory);
    w->NewRecord();
    TUniTable &inv = w->Core().uteBesFodInv;
    ASSERT_EQ(inv.State(), platform::ds::DataSetState::Insert);
    inv.FieldByName(QStringLiteral("FeedDesc")).SetText(w->Core().FeedDesc(F));
    inv.FieldByName(QStringLiteral("DAINV")).SetAsDate(QDate(2024, 3, 10));
    inv.FieldByName(QStringLiteral("VIFODKGTS")).SetAsFloat(20000);
    inv.Post();
    w->LeaveGrid();
    settle();
    // March: 20000 - 22 days x 500 kg DM
    EXPECT_NEAR(stock(1, F, 3).value_or(-1), 9000.0, 1e-6);
    snapshot(frame(), QStringLiteral("fodbdg-window"));

    // F11 through the frame: the spill raises the need, inside the frame's transaction
    env.herdExec(QStringLiteral("UPDATE rv_besfbf SET PCSPILL = 10 WHERE IDFB = 1 AND KDDJTYP = 0 AND IDFODNR = ?"), {F});
    frame().EditCalcItemClick();
    settle();
    EXPECT_NEAR(month(1, kCows, F, 1).value_or(-1), 17050.0, 1e-6);
    EXPECT_FALSE(env.herdDb().inTransaction());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("pnlInfo")), nullptr);

    // archiving makes the budget read-only and takes away the recalculation
    EXPECT_TRUE(frame().ChildEnabled & shell::en::Calc);
    env.messages.answer(mrOk);
    w->SetShowArchived(true);
    EXPECT_EQ(w->btnArchived->text(), QStringLiteral("Visar arkiverade"));
    w->ArchiveBudget();
    EXPECT_FALSE(w->IsEditable());
    EXPECT_FALSE(frame().ChildEnabled & shell::en::Calc);
    EXPECT_TRUE(w->dbgFbPlanQlmst->ReadOnly());
    EXPECT_FALSE(w->dbeDaFom->isEnabled());
    EXPECT_TRUE(w->btnArchived->isEnabled());
    // hiding archived budgets leaves none
    w->SetShowArchived(false);
    EXPECT_EQ(w->btnArchived->text(), QStringLiteral("Visar inte arkiverade"));
    EXPECT_EQ(w->Core().CurrentBudget(), 0);
}

TEST_F(FodBdgWindow, F11OnAnUncalculatedRationSaysWhyTheBudgetIsEmpty)
{
    typeRation(3, 20, 0, false, QStringLiteral("Ny stat"));
    column(3, 1, 20);
    typeFeed(3, 1, 1, F, 1, 1, 1, 10);
    TFodBdgForm *w = open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->SetBudgetDate(TPeriodEnd::From, QStringLiteral("2024-01-01")));
    ASSERT_TRUE(w->SetBudgetDate(TPeriodEnd::To, QStringLiteral("2024-12-31")));
    planType(1, 1, 3, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    frame().EditCalcItemClick();
    settle();
    EXPECT_EQ(resultRows(1), 0);
    ASSERT_TRUE(w->lbxInfo->isVisibleTo(w));
    ASSERT_EQ(w->lbxInfo->count(), 1);
    EXPECT_EQ(w->lbxInfo->item(0)->text(), QStringLiteral("Quelmirastaten 'Ny stat' är inte beräknad!"));
    snapshot(frame(), QStringLiteral("fodbdg-not-calculated"));
}

TEST_F(FodBdgWindow, CancellingTheFirstBudgetLeavesAnEmptyWindow)
{
    newName.clear();
    TFodBdgForm *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("Ny foderbudget")});
    EXPECT_EQ(w->Core().CurrentBudget(), 0);
    EXPECT_FALSE(w->IsEditable());
    // the layout is kept in the herd's settings row when the window closes
    w->chkShowFeedStuff->setChecked(true);
    w->SetListVisible(false);
    EXPECT_TRUE(frame().CloseHerdWindows());
    settle();
    QSqlQuery q = env.herdDb().query(QStringLiteral("SELECT FBGINGFOD, FBGSELECT, FBGARCHIVED, FBGSPLITH FROM rv_besvar"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_EQ(q.value(2).toInt(), 0);
}

namespace {

// Stands in for the type-ration window: a list of the rations, archived ones hidden until asked.
class TRationWindowDouble : public shell::TShellChild {
public:
    explicit TRationWindowDouble(shell::TMainForm &frame, TSqlConnection &herd)
        : TShellChild(frame, shell::wnd::Qlmst, 1), table(herd.database(), QStringLiteral("rv_bestyp")), source(&table)
    {
        table.SetIndexFieldNames(QStringLiteral("IDQLMST"));
        table.Open();
        SetShowArchived(false);
    }
    void FormActivate(QObject *sender) override
    {
        if (sender != &Frame())
            Frame().SetActiveDataSource(this, &source, shell::src::Find, 0);
    }
    bool GetShowArchived() const override { return show; }
    void SetShowArchived(bool on) override
    {
        show = on;
        table.SetFilter(on ? QString() : QStringLiteral("KDARKIV <> True"));
        table.SetFiltered(!on);
    }
    void EditRecord(QObject *) override { ++edits; }
    TUniTable table;
    TDataSource source;
    bool show = false;
    int edits = 0;
};

} // namespace

TEST_F(FodBdgWindow, LinksToTheRationWindowAndEditor)
{
    env.herdExec(QStringLiteral("UPDATE rv_bestyp SET KDARKIV = 1 WHERE IDQLMST = 2"));
    budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    planType(1, 1, 2, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    TRationWindowDouble *ration = nullptr;
    QVariantMap editorIo;
    TFodBdgForm *w = open();
    ASSERT_TRUE(w);
    // without the ration windows the links do nothing
    w->OpenQlmst(2, false);
    EXPECT_EQ(frame().ActiveChild(), w);

    shell::RegisterChildWindow(shell::wnd::Qlmst, [&](shell::TMainForm &f) {
        return ration = new TRationWindowDouble(f, env.herdDb());
    });
    shell::RegisterDialog(shell::wnd::QlmstEdit, [&](shell::TMainForm &, QVariantMap &io) {
        editorIo = io;
        return int(QDialog::Accepted);
    });
    // "Öppna quelmirastat..." on an archived ration shows it in its window
    w->OpenQlmst(2, false);
    settle();
    ASSERT_TRUE(ration);
    EXPECT_TRUE(ration->show);
    EXPECT_EQ(ration->table.FieldByName(QStringLiteral("IDQLMST")).AsInteger(), 2);
    EXPECT_EQ(ration->edits, 0);
    // a double click on the information line: nothing for the archived ration, its settings once it is not
    ASSERT_EQ(w->lbxInfo->count(), 1);
    auto doubleClickInfo = [w] {
        const QPoint at = w->lbxInfo->visualItemRect(w->lbxInfo->item(0)).center();
        QTest::mousePress(w->lbxInfo->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(w->lbxInfo->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->lbxInfo->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClickInfo();
    EXPECT_TRUE(editorIo.isEmpty());
    env.herdExec(QStringLiteral("UPDATE rv_bestyp SET KDARKIV = 0 WHERE IDQLMST = 2"));
    w->FillInfoLines();
    ASSERT_EQ(w->lbxInfo->count(), 1);
    doubleClickInfo();
    EXPECT_EQ(editorIo.value(QStringLiteral("IdQlmst")).toInt(), 2);
    // the editor on one ration, through the frame
    w->EditQlmst(1);
    EXPECT_EQ(editorIo.value(QStringLiteral("IdQlmst")).toInt(), 1);
    EXPECT_FALSE(editorIo.value(QStringLiteral("ShowArchived")).toBool());
    w->OpenQlmst(99, true);   // not in the list
    EXPECT_EQ(ration->edits, 0);

    // deleting the budget asks, and takes its plan lines along
    frame().MdiArea()->setActiveSubWindow(w->SubWindow());
    env.messages.clear();
    env.messages.answer(mrCancel).answer(mrOk);
    w->dbgSelect->setFocus();
    settle();
    ASSERT_EQ(w->ActiveGrid(), TActiveGrid::None);
    w->DeleteRecord();
    EXPECT_EQ(w->Core().CurrentBudget(), 1);
    w->DeleteRecord();
    EXPECT_EQ(env.messages.texts(), (QStringList{QStringLiteral("Ta bort 'Budget 1'?"), QStringLiteral("Ta bort 'Budget 1'?")}));
    EXPECT_EQ(w->Core().CurrentBudget(), 0);
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfbplan")).toInt(), 0);
}

TEST_F(FodBdgWindow, OverviewEditsSaveAndRecalculate)
{
    budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    planType(1, 1, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-06-30"));
    planType(2, 1, 2, QStringLiteral("2024-07-01"), QStringLiteral("2024-12-31"));
    TFodBdgForm *w = open();
    ASSERT_TRUE(w);
    need(1);
    w->SelectTab(TResultTab::NeedOverview);
    ASSERT_TRUE(w->Core().uqyBehov.Locate(QStringLiteral("idfodnr"), F));
    EXPECT_NEAR(w->Core().uqyBehov.FieldByName(QStringLiteral("vigivasum1_1")).AsFloat(), 15500.0 / 40 * 100, 1e-6);
    EXPECT_TRUE(w->Core().uqyBehov.FieldByName(QStringLiteral("vigivasum1_2")).IsNull());
    snapshot(frame(), QStringLiteral("fodbdg-overview"));

    // spill typed in the overview goes to the all-animals row and recalculates
    auto *model = w->dbgBehov->Model();
    const int row = w->Core().uqyBehov.BufferCurrentRow();
    ASSERT_EQ(model->FieldAt(2)->FieldName(), QStringLiteral("pcspill"));
    EXPECT_TRUE(model->setData(model->index(row, 2), QStringLiteral("10")));
    settle();
    EXPECT_DOUBLE_EQ(env.herdScalar(QStringLiteral("SELECT PCSPILL FROM rv_besfbf WHERE IDFB = 1 AND KDDJTYP = 0 AND IDFODNR = ?"),
                                    {F}).toDouble(), 10.0);
    EXPECT_NEAR(env.herdScalar(QStringLiteral("SELECT VIGIVAKGTSSUM1 FROM rv_besfbf WHERE IDFB = 1 AND KDDJTYP = 1 AND IDFODNR = ?"),
                               {F}).toDouble(), 17050.0, 1e-6);
    // dry matter only changes what is shown
    ASSERT_TRUE(w->Core().uqyBehov.Locate(QStringLiteral("idfodnr"), F));
    EXPECT_TRUE(model->setData(model->index(w->Core().uqyBehov.BufferCurrentRow(), 1), QStringLiteral("50")));
    settle();
    w->SelectTab(TResultTab::Cows);
    ASSERT_TRUE(w->Core().uteBesFbF.Locate(QStringLiteral("IDFODNR"), F));
    EXPECT_NEAR(w->Core().uteBesFbF.FieldByName(QStringLiteral("vigivasum1")).AsFloat(), 17050.0 / 50 * 100, 1e-6);
}

TEST_F(FodBdgWindow, AFailedCalculationGivesTheCursorBackAndChangesNothing)
{
    budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    planType(1, 1, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    TFodBdgForm *w = open();
    ASSERT_TRUE(w);
    env.herdExec(QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON rv_besfbf BEGIN SELECT RAISE(ABORT, 'disken är full'); END"));
    EXPECT_THROW(w->CalculateBudget(false), platform::EDatabaseError);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("pnlInfo")), nullptr);
    EXPECT_EQ(resultRows(1), 0);
    EXPECT_FALSE(env.herdDb().inTransaction());
    EXPECT_FALSE(TFodBdgCalc::Busy());
    // the next run goes ahead
    env.herdExec(QStringLiteral("DROP TRIGGER full"));
    EXPECT_TRUE(w->CalculateBudget(false));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_GT(resultRows(1), 0);
}

TEST_F(FodBdgWindow, InventoryThatCannotBeSavedStaysAndIsShown)
{
    budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    planType(1, 1, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    TFodBdgForm *w = open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->CalculateBudget(false));
    env.herdExec(QStringLiteral("CREATE TRIGGER full BEFORE INSERT ON rv_besfodinv BEGIN SELECT RAISE(ABORT, 'disken är full'); END"));
    w->EnterGrid(TActiveGrid::Inventory);
    w->NewRecord();
    TUniTable &inv = w->Core().uteBesFodInv;
    inv.FieldByName(QStringLiteral("IDFODNR")).SetValue(F);
    inv.FieldByName(QStringLiteral("DAINV")).SetAsDate(QDate(2024, 2, 1));
    inv.FieldByName(QStringLiteral("VIFOD")).SetAsFloat(1000);
    // leaving the grid: the error comes through, the row stays in edit
    EXPECT_THROW(w->LeaveGrid(), platform::EDatabaseError);
    EXPECT_EQ(inv.State(), platform::ds::DataSetState::Insert);
    // closing the window shows it and keeps the window and the row
    env.messages.clear();
    EXPECT_FALSE(w->FormCloseQuery());
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_TRUE(env.messages.at(0).text.contains(QStringLiteral("disken är full")));
    EXPECT_EQ(inv.State(), platform::ds::DataSetState::Insert);
    inv.Cancel();
}

TEST_F(FodBdgWindow, ALayoutThatCannotBeSavedIsTracedAndTheWindowClosesWithoutAMessage)
{
    budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    TFodBdgForm *w = openActive();
    ASSERT_TRUE(w);
    const QString title = w->windowTitle();
    testsupport::TraceFile trace;
    env.failWrites(QStringLiteral("rv_besvar"));   // the table of the window settings
    env.messages.clear();
    frame().CloseChild(w);
    settle();
    EXPECT_FALSE(frame().FindChild(shell::wnd::FodBdg));
    EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
    const QStringList traced = trace.lines().filter(QStringLiteral("Window layout not saved (") + title + QStringLiteral("): "));
    ASSERT_EQ(traced.size(), 1) << trace.lines().join('\n').toStdString();
    EXPECT_TRUE(traced.first().contains(QStringLiteral("database or disk is full"))) << traced.first().toStdString();
}

TEST_F(FodBdgWindow, OpensAnArchivedRationInTheTypeRationWindow)
{
    env.herdExec(QStringLiteral("UPDATE rv_bestyp SET KDARKIV = 1 WHERE IDQLMST = 2"));
    budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    planType(1, 1, 2, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    InstallQlmst();
    TFodBdgForm *w = open();
    ASSERT_TRUE(w);
    w->OpenQlmst(2, false);
    settle();
    shell::TShellChild *ration = frame().ActiveChild();
    ASSERT_TRUE(ration);
    EXPECT_EQ(ration->ChildClass(), shell::wnd::Qlmst);
    EXPECT_TRUE(ration->GetShowArchived());
    ASSERT_TRUE(frame().BoundDataSet());
    EXPECT_EQ(frame().BoundDataSet()->FieldByName(QStringLiteral("IDQLMST")).AsInteger(), 2);
}

TEST_F(FodBdgWindow, RefusedPlanDatesAreNeitherStoredNorShownAfterEscape)
{
    budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    planType(1, 1, 1, QStringLiteral("2027-01-01"), QStringLiteral("2027-06-30"));
    planType(2, 1, 2, QStringLiteral("2027-07-01"), QStringLiteral("2027-12-31"));
    TFodBdgForm *w = openActive();
    ASSERT_TRUE(w);
    FocusTakingMessages box;
    const QString lines = QStringLiteral("SELECT group_concat(DAFOM || '..' || DATOM, ' ') FROM "
                                         "(SELECT * FROM rv_besfbplan ORDER BY IDFBPLAN)");
    const QString stored = QStringLiteral("2027-01-01..2027-06-30 2027-07-01..2027-12-31");
    ASSERT_EQ(env.herdScalar(lines).toString(), stored);
    struct Case {
        int row;
        const char *field;
        QString typed;
        QString refusal;
    };
    const Case cases[] = {
        {1, "DATOM", "2028-06-30", "T o m-datum ska vara tidigare eller lika med '2027-12-31'"},
        {1, "DATOM", "2027-06-15", "T o m-datum ska vara senare eller lika med '2027-07-01'"},
        {0, "DATOM", "2027-07-01", "T o m-datum ska vara tidigare än '2027-07-01'"},
        {1, "DAFOM", "2027-06-30", "Fr o m-datum ska vara senare än '2027-06-30'"},
        {0, "DAFOM", "2026-12-31", "Fr o m-datum ska vara senare eller lika med '2027-01-01'"},
        {0, "DAFOM", "2027-07-01", "Fr o m-datum ska vara tidigare eller lika med '2027-06-30'"},
        {1, "DATOM", "0000-00-00", "'0000-00-00' är inte ett giltigt datum för fältet 'T o m'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " in " + c.field);
        env.messages.clear();
        const QString field = QString::fromLatin1(c.field);
        const QString before = shown(w->dbgFbPlanQlmst, c.row, field);
        const QPointer<QWidget> editor = typeCell(w->dbgFbPlanQlmst, c.row, field, c.typed);
        // OK on the message: nothing stored, the typed text still in its cell
        EXPECT_EQ(env.messages.texts(), QStringList{c.refusal});
        EXPECT_EQ(env.herdScalar(lines).toString(), stored);
        ASSERT_TRUE(editor);
        EXPECT_EQ(w->dbgFbPlanQlmst->indexWidget(w->dbgFbPlanQlmst->currentIndex()), editor);
        // Escape: the cell shows its old value again; leaving the grid stores nothing new
        QTest::keyClick(editor, Qt::Key_Escape);
        settle();
        EXPECT_EQ(shown(w->dbgFbPlanQlmst, c.row, field), before);
        leaveGrid(*w);
        EXPECT_EQ(env.herdScalar(lines).toString(), stored);
        EXPECT_EQ(w->Core().uteBesFbPlanQlmst.State(), platform::ds::DataSetState::Browse);
        EXPECT_EQ(env.messages.count(), 1);
    }
    // F11 calculates with the dates as stored: line 2's ration gives July to December
    frame().EditCalcItemClick();
    settle();
    EXPECT_NEAR(month(1, kCows, F, 12).value_or(-1), 31 * 10 * 10.0, 1e-6);
}

TEST_F(FodBdgWindow, ANewPlanLineKeepsWhatWasTypedThroughItsRefusals)
{
    budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    planType(1, 1, 1, QStringLiteral("2027-01-01"), QStringLiteral("2027-06-30"));
    youngRation(5, kHeifers);
    TFodBdgForm *w = openActive();
    ASSERT_TRUE(w);
    FocusTakingMessages box;
    TUniTable &t = w->Core().uteBesFbPlanQlmst;
    DataGrid *grid = w->dbgFbPlanQlmst;
    const int row = newRow(grid);
    ASSERT_EQ(t.State(), platform::ds::DataSetState::Insert);
    // a date before the ration: refused, saying what comes first and that the
    // date goes; the line stays and the ration's cell has the focus
    const auto atRationCell = [](DataGrid *g, const QString &field) {
        EXPECT_EQ(g->currentIndex().column(), g->Model()->ColumnOfField(field));
        EXPECT_EQ(QApplication::focusWidget(), g);
        EXPECT_FALSE(g->indexWidget(g->currentIndex()));
    };
    QPointer<QWidget> editor = celltyping::TypeIntoCell(grid, row, QStringLiteral("DAFOM"), QStringLiteral("2027-08-01"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("Välj quelmirastat först! Det inskrivna datumet tas bort.")});
    atRationCell(grid, QStringLiteral("QlmstDesc"));
    EXPECT_FALSE(editor);
    EXPECT_EQ(shown(grid, row, QStringLiteral("DAFOM")), QString());
    EXPECT_EQ(t.State(), platform::ds::DataSetState::Insert);
    EXPECT_TRUE(t.FieldByName(QStringLiteral("DAFOM")).IsNull());
    // the keys choose there at once; the ration gives the rest of the year
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(qobject_cast<QComboBox *>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(t.FieldByName(QStringLiteral("IDQLMST")).AsInteger(), 2);
    EXPECT_EQ(shown(grid, row, QStringLiteral("DAFOM")), QStringLiteral("2027-07-01"));
    EXPECT_EQ(env.messages.count(), 1);
    // an end after the budget's is refused and the line stays
    env.messages.clear();
    editor = typeCell(grid, row, QStringLiteral("DATOM"), QStringLiteral("2028-06-30"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("T o m-datum ska vara tidigare eller lika med '2027-12-31'")});
    EXPECT_EQ(t.State(), platform::ds::DataSetState::Insert);
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfbplan")).toInt(), 1);
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    EXPECT_EQ(shown(grid, row, QStringLiteral("DATOM")), QStringLiteral("2027-12-31"));
    // leaving saves the line as it stands
    leaveGrid(*w);
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT DAFOM || '..' || DATOM FROM rv_besfbplan WHERE IDQLMST = 2")).toString(),
              QStringLiteral("2027-07-01..2027-12-31"));
}

// A value typed into a new row before the row's ration or feedstuff: one
// refusal that says the value goes, the editor closed without writing, the
// cell of the choice current and reachable at once; leaving stores nothing.
TEST_F(FodBdgWindow, AValueTypedBeforeTheRowsChoiceIsDroppedAndTheChoiceIsNext)
{
    TFodBdgForm *w = openWithYoungRation();
    ASSERT_TRUE(w);
    FocusTakingMessages box;
    const QString rationFirst = QStringLiteral("Välj quelmirastat först! Det inskrivna datumet tas bort.");
    const QString youngFirst = QStringLiteral("Välj ungdjursfoderstat först! Det inskrivna datumet tas bort.");
    const QString feedFirst = QStringLiteral("Välj fodermedel först! Det inskrivna värdet tas bort.");
    const struct {
        DataGrid *TFodBdgForm::*grid;
        const char *choice, *field, *typed;
        Qt::Key commit;
        QString refusal;
    } cases[] = {
        {&TFodBdgForm::dbgFbPlanQlmst, "QlmstDesc", "DAFOM", "2027-08-01", Qt::Key_Return, rationFirst},
        {&TFodBdgForm::dbgFbPlanUdFst, "UdFstDesc", "DATOM", "2027-08-01", Qt::Key_Tab, youngFirst},
        {&TFodBdgForm::dbgFodInv, "FeedDesc", "VIFOD", "5000", Qt::Key_Return, feedFirst},
        {&TFodBdgForm::dbgFodInv, "FeedDesc", "VIFODKGTS", "10000", Qt::Key_Tab, feedFirst},
        {&TFodBdgForm::dbgFodInv, "FeedDesc", "DAINV", "2027-03-10", Qt::Key_Return, feedFirst},
    };
    const QString stored = QStringLiteral("SELECT (SELECT COUNT(*) FROM rv_besfbplan) || ' ' || (SELECT COUNT(*) FROM rv_besfodinv)");
    const QString before = env.herdScalar(stored).toString();
    for (const auto &c : cases) {
        DataGrid *grid = w->*c.grid;
        const QString field = QString::fromLatin1(c.field);
        SCOPED_TRACE(std::string(c.typed) + " in " + c.field);
        env.messages.clear();
        const int row = newRow(grid);
        ASSERT_EQ(grid->GetDataSet()->State(), platform::ds::DataSetState::Insert);
        const QPointer<QWidget> editor = celltyping::OpenCellEditor(grid, row, field);
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        QTest::keyClick(editor, c.commit);
        settle();
        EXPECT_EQ(env.messages.texts(), QStringList{c.refusal});
        EXPECT_FALSE(editor);
        EXPECT_EQ(QApplication::focusWidget(), grid);
        EXPECT_EQ(grid->currentIndex().column(), grid->Model()->ColumnOfField(QString::fromLatin1(c.choice)));
        EXPECT_EQ(shown(grid, row, field), QString());
        EXPECT_TRUE(grid->GetDataSet()->FieldByName(field).IsNull());
        EXPECT_EQ(grid->GetDataSet()->State(), platform::ds::DataSetState::Insert);
        // the choice's list opens there at once
        QTest::keyClick(grid, Qt::Key_F2);
        settle();
        auto *list = qobject_cast<QComboBox *>(QApplication::focusWidget());
        ASSERT_TRUE(list);
        QTest::keyClick(list, Qt::Key_Escape);
        settle();
        // the row without its choice goes on leaving
        leaveGrid(*w);
        EXPECT_EQ(grid->GetDataSet()->State(), platform::ds::DataSetState::Browse);
        EXPECT_EQ(env.herdScalar(stored).toString(), before);
        EXPECT_EQ(env.messages.count(), 1);
    }
}

TEST_F(FodBdgWindow, RefusedInventoryValuesLeaveTheRowsAsTheyWere)
{
    TFodBdgForm *w = openWithInventory();
    ASSERT_TRUE(w);
    FocusTakingMessages box;
    DataGrid *grid = w->dbgFodInv;
    TUniTable &inv = w->Core().uteBesFodInv;
    const QString rows = QStringLiteral("SELECT group_concat(IDFODNR || ' ' || DAINV || ' ' || PCTS || ' ' || VIFOD || ' ' || "
                                        "VIFODKGTS, '; ') FROM (SELECT * FROM rv_besfodinv ORDER BY IDFODNR, DAINV)");
    const QString stored = F + QStringLiteral(" 2027-03-10 40.0 50000.0 20000.0");
    ASSERT_EQ(env.herdScalar(rows).toString(), stored);
    ASSERT_EQ(grid->Model()->rowCount(), 1);
    struct Case {
        const char *field;
        QString typed;
        QString refusal;
    };
    const Case cases[] = {
        {"DAINV", "0000-00-00", "'0000-00-00' är inte ett giltigt datum för fältet 'Inventeringsdatum'"},
        {"DAINV", "2026-12-31", "Inventeringsdatum ska vara senare eller lika med '2027-01-01'"},
        {"DAINV", "2028-01-01", "Inventeringsdatum ska vara tidigare eller lika med '2027-12-31'"},
        {"PCTS", "101", "101 är inte ett giltigt värde för fältet 'TS %'. Giltigt område är 0 till 100"},
        {"VIFOD", "-5", "-5 är inte ett giltigt värde för fältet 'Mängd kg'. Giltigt område är 0 till 99999999"},
        {"VIFODKGTS", "abc", "'abc' är inte ett giltigt flyttalsvärde för fältet 'Mängd kg TS'"},
        {"VIFODKGTS", "40000000", "40000000 är inte ett giltigt värde för fältet 'Mängd kg TS'. Giltigt område är 0 till 39999999,6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " in " + c.field);
        env.messages.clear();
        const QString field = QString::fromLatin1(c.field);
        const QString before = shown(grid, 0, field);
        const QPointer<QWidget> editor = typeCell(grid, 0, field, c.typed);
        EXPECT_EQ(env.messages.texts(), QStringList{c.refusal});
        EXPECT_TRUE(env.messages.count() == 1 && env.messages.at(0).kind == mtError);
        EXPECT_EQ(env.herdScalar(rows).toString(), stored);
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Escape);
        settle();
        EXPECT_EQ(shown(grid, 0, field), before);
        leaveGrid(*w);
        EXPECT_EQ(env.herdScalar(rows).toString(), stored);
        EXPECT_EQ(inv.State(), platform::ds::DataSetState::Browse);
        EXPECT_EQ(env.messages.count(), 1);
    }
}

TEST_F(FodBdgWindow, ANewInventoryRowSurvivesItsRefusals)
{
    budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    planType(1, 1, 1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    TFodBdgForm *w = openActive();
    ASSERT_TRUE(w);
    FocusTakingMessages box;
    DataGrid *grid = w->dbgFodInv;
    TUniTable &inv = w->Core().uteBesFodInv;
    // before the budget has results there is no feedstuff to choose: a new row says what comes first
    newRow(grid);
    EXPECT_EQ(env.messages.texts(),
              QStringList{QStringLiteral("Inga fodermedel att välja. Lägg in en beräknad foderstat i planen först!")});
    EXPECT_EQ(inv.State(), platform::ds::DataSetState::Browse);
    leaveGrid(*w);

    ASSERT_TRUE(w->CalculateBudget(false));
    env.messages.clear();
    const int row = newRow(grid);
    ASSERT_EQ(inv.State(), platform::ds::DataSetState::Insert);
    // the feedstuff, then a date of zeros: refused, and the row keeps its feedstuff
    pick(grid, row, QStringLiteral("FeedDesc"), QStringLiteral("1-1-1"));
    EXPECT_EQ(inv.FieldByName(QStringLiteral("IDFODNR")).AsString(), F);
    EXPECT_TRUE(env.messages.texts().isEmpty());
    QPointer<QWidget> editor = typeCell(grid, row, QStringLiteral("DAINV"), QStringLiteral("0000-00-00"));
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("'0000-00-00' är inte ett giltigt datum för fältet 'Inventeringsdatum'")});
    EXPECT_EQ(inv.State(), platform::ds::DataSetState::Insert);
    EXPECT_EQ(grid->Model()->rowCount(), 1);
    EXPECT_EQ(shown(grid, row, QStringLiteral("FeedDesc")), QStringLiteral("1-1-1 Ensilage"));
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfodinv")).toInt(), 0);
    // Escape, then the right date: the row is finished and saved on leaving
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(typeCell(grid, row, QStringLiteral("DAINV"), QStringLiteral("2027-03-10")));
    ASSERT_TRUE(typeCell(grid, row, QStringLiteral("VIFODKGTS"), QStringLiteral("20000")));
    leaveGrid(*w);
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT IDFODNR || ' ' || DAINV || ' ' || VIFOD FROM rv_besfodinv")).toString(),
              F + QStringLiteral(" 2027-03-10 50000.0"));
    EXPECT_EQ(env.messages.count(), 1);
}

TEST_F(FodBdgWindow, RefusedResultFiguresAreNotStored)
{
    budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    planType(1, 1, 1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    TFodBdgForm *w = openActive();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->CalculateBudget(false));
    env.herdExec(QStringLiteral("UPDATE rv_besfbf SET PCTS = 45, PCSPILL = 5 WHERE KDDJTYP = 0 AND IDFODNR = ?"), {F});
    w->SelectTab(TResultTab::NeedOverview);
    FocusTakingMessages box;
    ASSERT_TRUE(w->Core().uqyBehov.Locate(QStringLiteral("idfodnr"), F));
    const int row = w->Core().uqyBehov.BufferCurrentRow();
    const QString figures = QStringLiteral("SELECT PCTS || ' ' || PCSPILL FROM rv_besfbf WHERE KDDJTYP = 0 AND IDFODNR = ?");
    struct Case {
        const char *field;
        QString typed;
        QString refusal;
    };
    const Case cases[] = {
        {"pcts", "101", "101 är inte ett giltigt värde för fältet 'TS %'. Giltigt område är 0 till 100"},
        {"pcspill", "60", "60 är inte ett giltigt värde för fältet 'Spill %'. Giltigt område är 0 till 50"},
        {"pcspill", "-1", "-1 är inte ett giltigt värde för fältet 'Spill %'. Giltigt område är 0 till 50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " in " + c.field);
        env.messages.clear();
        const QString field = QString::fromLatin1(c.field);
        const QString before = shown(w->dbgBehov, row, field);
        const QPointer<QWidget> editor = typeCell(w->dbgBehov, row, field, c.typed);
        EXPECT_EQ(env.messages.texts(), QStringList{c.refusal});
        EXPECT_EQ(env.herdScalar(figures, {F}).toString(), QStringLiteral("45.0 5.0"));
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Escape);
        settle();
        EXPECT_EQ(shown(w->dbgBehov, row, field), before);
        // another tab saves what the grid holds: still the old figures
        w->SelectTab(TResultTab::StockComparison);
        w->SelectTab(TResultTab::NeedOverview);
        settle();
        EXPECT_EQ(env.herdScalar(figures, {F}).toString(), QStringLiteral("45.0 5.0"));
        EXPECT_EQ(env.messages.count(), 1);
    }
}

namespace {

// How the focus leaves a list opened on an empty cell without a choice.
enum class TLeave { Alt, MenuLeftWithEscape, AnotherGrid, Closing };

struct ListCell {
    const char *grid;
    DataGrid *TFodBdgForm::*widget;
    const char *field;
    const char *table;
};

const ListCell kListCells[] = {
    {"type-ration plan", &TFodBdgForm::dbgFbPlanQlmst, "QlmstDesc", "rv_besfbplan"},
    {"young-stock plan", &TFodBdgForm::dbgFbPlanUdFst, "UdFstDesc", "rv_besfbplan"},
    {"inventory", &TFodBdgForm::dbgFodInv, "FeedDesc", "rv_besfodinv"},
};

} // namespace

TEST_F(FodBdgWindow, AListOpenedOnAnEmptyCellAndLeftWithoutAChoiceStoresNothing)
{
    const struct {
        const char *name;
        TLeave leave;
    } leaves[] = {{"Alt", TLeave::Alt}, {"a menu left with Escape", TLeave::MenuLeftWithEscape},
                  {"a click on another grid", TLeave::AnotherGrid}, {"Arkiv > Avsluta > Ja", TLeave::Closing}};
    for (const ListCell &cell : kListCells) {
        for (const auto &leave : leaves) {
            SCOPED_TRACE(std::string(cell.grid) + ", " + leave.name);
            TFodBdgForm *w = openWithYoungRation();
            ASSERT_TRUE(w);
            env.messages.clear();
            DataGrid *grid = w->*cell.widget;
            const QString field = QString::fromLatin1(cell.field);
            const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(cell.table);
            const int before = env.herdScalar(count).toInt();
            // a new row, F2 on its empty list cell: the list shows nothing chosen
            const int row = newRow(grid);
            grid->setCurrentIndex(grid->Model()->index(row, grid->Model()->ColumnOfField(field)));
            QTest::keyClick(grid, Qt::Key_F2);
            settle();
            auto *list = qobject_cast<QComboBox *>(QApplication::focusWidget());
            ASSERT_TRUE(list);
            EXPECT_EQ(list->currentIndex(), -1);
            EXPECT_EQ(list->currentText(), QString());
            switch (leave.leave) {
            case TLeave::Alt:
                QTest::keyClick(list, Qt::Key_Alt);
                break;
            case TLeave::MenuLeftWithEscape:
                QTest::keyClick(list, Qt::Key_A, Qt::AltModifier);
                settle();
                ASSERT_TRUE(QApplication::activePopupWidget());
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
                settle();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case TLeave::AnotherGrid: {
                DataGrid *other = grid == w->dbgFbPlanQlmst ? w->dbgFbPlanUdFst : w->dbgFbPlanQlmst;
                QTest::mouseClick(other->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
                break;
            }
            case TLeave::Closing:
                env.messages.answer(mrYes);
                frame().Action(shell::TCmd::FileExit)->trigger();
                settle();
                EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral(" Avsluta Quelmira ? ")});
                reopenDatabases();
                break;
            }
            settle();
            EXPECT_EQ(env.herdScalar(count).toInt(), before);
            if (leave.leave != TLeave::Closing) {
                EXPECT_EQ(grid->GetDataSet()->State(), platform::ds::DataSetState::Browse);
                EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
            }
            frame_.reset();
            env.herdExec(QStringLiteral("DELETE FROM rv_besfbplan"));
            env.herdExec(QStringLiteral("DELETE FROM rv_besfbf"));
            env.herdExec(QStringLiteral("DELETE FROM rv_besfb"));
            env.herdExec(QStringLiteral("DELETE FROM rv_besudf"));
            env.herdExec(QStringLiteral("DELETE FROM rv_besfodinv"));
        }
    }
}

TEST_F(FodBdgWindow, AChoiceMadeInAListByMouseOrByKeysIsStored)
{
    budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    planType(1, 1, 1, QStringLiteral("2027-01-01"), QStringLiteral("2027-06-30"));
    youngRation(5, kHeifers);
    youngRation(6, kSteers);
    TFodBdgForm *w = openActive();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->CalculateBudget(false));
    env.messages.clear();
    // by mouse: the entry clicked in the list, then Tab
    pick(w->dbgFbPlanQlmst, newRow(w->dbgFbPlanQlmst), QStringLiteral("QlmstDesc"), QStringLiteral("Utan"));
    pick(w->dbgFbPlanUdFst, newRow(w->dbgFbPlanUdFst), QStringLiteral("UdFstDesc"), QStringLiteral("Ungdjur 5"));
    // by keys: Down chooses the first entry (the highest id), a letter the entry it starts
    auto byKeys = [&](DataGrid *grid, const QString &field, const std::function<void(QWidget *)> &keys) {
        const int row = newRow(grid);
        grid->setCurrentIndex(grid->Model()->index(row, grid->Model()->ColumnOfField(field)));
        QTest::keyClick(grid, Qt::Key_F2);
        settle();
        QWidget *list = QApplication::focusWidget();
        EXPECT_TRUE(qobject_cast<QComboBox *>(list));
        if (!qobject_cast<QComboBox *>(list))
            return -1;
        keys(list);
        QTest::keyClick(list, Qt::Key_Tab);
        settle();
        return row;
    };
    leaveGrid(*w);
    byKeys(w->dbgFbPlanUdFst, QStringLiteral("UdFstDesc"), [](QWidget *list) { QTest::keyClick(list, Qt::Key_Down); });
    leaveGrid(*w);
    const int row = byKeys(w->dbgFodInv, QStringLiteral("FeedDesc"), [](QWidget *list) { QTest::keyClicks(list, QStringLiteral("1")); });
    ASSERT_TRUE(typeCell(w->dbgFodInv, row, QStringLiteral("DAINV"), QStringLiteral("2027-03-10")));
    ASSERT_TRUE(typeCell(w->dbgFodInv, row, QStringLiteral("VIFODKGTS"), QStringLiteral("20000")));
    leaveGrid(*w);
    EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT group_concat(COALESCE(IDQLMST, '-') || '/' || COALESCE(IDUDFST, '-'), ' ') "
                                            "FROM (SELECT * FROM rv_besfbplan ORDER BY IDFBPLAN)")).toString(),
              QStringLiteral("1/- 2/- -/5 -/6"));
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT group_concat(IDFODNR) FROM rv_besfodinv")).toString(), F);
}

namespace {

// Set in the test program run as a child process: the scenario it plays.
const char *const kClosingScenario = "QUELMIRA_BUDGET_CLOSING_SCENARIO";

} // namespace

// The program's end as the user meets it with something the budget window
// cannot store: told once, the program held until the user gives it up. The
// test program runs itself once per scenario, as the program runs, and the
// process must end normally, every window and its data going after the
// databases closed.
TEST_F(FodBdgWindow, TheProgramEndsNormallyOverWhatTheBudgetWindowCannotStore)
{
    const QString scenario = qEnvironmentVariable(kClosingScenario);
    if (scenario.isEmpty()) {
        const QString self = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char *played : {"refused amount", "refused amount in a new row", "row that cannot be saved"}) {
            SCOPED_TRACE(played);
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kClosingScenario), QString::fromLatin1(played));
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FodBdgWindow.") + self});
            ASSERT_TRUE(child.waitForFinished(120000));
            const QByteArray out = child.readAllStandardOutput(), err = child.readAllStandardError();
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
            EXPECT_FALSE(err.contains("terminate")) << err.toStdString();
            // no cell editor is closed or written through a view it does not belong to
            EXPECT_FALSE(err.contains("does not belong to this view")) << err.toStdString();
            EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        }
        return;
    }
    TFodBdgForm *w = openWithInventory();
    ASSERT_TRUE(w);
    const QString rows = QStringLiteral("SELECT group_concat(IDFODNR || ' ' || DAINV || ' ' || VIFOD, '; ') FROM rv_besfodinv");
    const QString stored = F + QStringLiteral(" 2027-03-10 50000.0");
    ASSERT_EQ(env.herdScalar(rows).toString(), stored);
    const QString refusal = QStringLiteral("-5 är inte ett giltigt värde för fältet 'Mängd kg'. Giltigt område är 0 till 99999999");
    const QString question = QStringLiteral(" Avsluta Quelmira ? ");
    QString told;
    {
        FocusTakingMessages box;
        if (scenario == QLatin1String("refused amount in a new row")) {
            // a new row with its feedstuff and "-5" typed in "Mängd kg"
            const int row = newRow(w->dbgFodInv);
            pick(w->dbgFodInv, row, QStringLiteral("FeedDesc"), QStringLiteral("1-1-1"));
            ASSERT_TRUE(celltyping::TypeIntoCell(w->dbgFodInv, row, QStringLiteral("VIFOD"), QStringLiteral("-5")));
            ASSERT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
            told = refusal;
        } else if (scenario == QLatin1String("refused amount")) {
            // "-5" in "Mängd kg", refused by Enter
            QWidget *editor = celltyping::TypeIntoCell(w->dbgFodInv, 0, QStringLiteral("VIFOD"), QStringLiteral("-5"));
            ASSERT_TRUE(editor);
            QTest::keyClick(editor, Qt::Key_Return);
            settle();
            ASSERT_EQ(env.messages.count(), 1);
            env.messages.clear();
            told = refusal;
        } else {
            // a second inventory of the feedstuff on the same day, still in its row
            const int row = newRow(w->dbgFodInv);
            pick(w->dbgFodInv, row, QStringLiteral("FeedDesc"), QStringLiteral("1-1-1"));
            ASSERT_TRUE(typeCell(w->dbgFodInv, row, QStringLiteral("DAINV"), QStringLiteral("2027-03-10")));
            ASSERT_TRUE(typeCell(w->dbgFodInv, row, QStringLiteral("VIFODKGTS"), QStringLiteral("100")));
            ASSERT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
            told = QStringLiteral("Felaktigt datum!");
        }
        // Arkiv > Avsluta: what the window cannot store is told once, with the way out, and
        // the program stays without its question
        env.messages.pressEnter();
        frame().Action(shell::TCmd::FileExit)->trigger();
        settle();
        EXPECT_EQ(env.messages.texts(), QStringList{told + kQuitHeld});
        EXPECT_TRUE(frame().isVisible());
        EXPECT_TRUE(env.db.CurBesConnected());
        // Escape gives it up (the text, then the row); then the question alone, and Yes ends the program
        for (int i = 0; i < 2 && QApplication::focusWidget(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settle();
        }
        env.messages.clear();
        env.messages.answer(mrYes);
        frame().Action(shell::TCmd::FileExit)->trigger();
        settle();
    }
    EXPECT_EQ(env.messages.texts(), QStringList{question});
    EXPECT_FALSE(frame().isVisible());
    EXPECT_FALSE(env.db.CurBesConnected());
    frame_.reset();
    reopenDatabases();
    EXPECT_EQ(env.herdScalar(rows).toString(), stored);
}

TEST_F(FodBdgWindow, ARefusedAmountIsToldOnceAtTheProgramsEndAndKeptInItsCell)
{
    TFodBdgForm *w = openWithInventory();
    ASSERT_TRUE(w);
    FocusTakingMessages box;
    const QString refusal = QStringLiteral("-5 är inte ett giltigt värde för fältet 'Mängd kg'. Giltigt område är 0 till 99999999");
    const QString question = QStringLiteral(" Avsluta Quelmira ? ");
    const QString amount = QStringLiteral("SELECT VIFOD FROM rv_besfodinv");
    // typed, not yet committed: Arkiv > Avsluta refuses it once, and the program stays without
    // its question, the text in its cell; once more: again one refusal
    const QPointer<QWidget> editor = celltyping::TypeIntoCell(w->dbgFodInv, 0, QStringLiteral("VIFOD"), QStringLiteral("-5"));
    ASSERT_TRUE(editor);
    for (int time = 1; time <= 2; ++time) {
        env.messages.clear();
        env.messages.pressEnter();
        frame().Action(shell::TCmd::FileExit)->trigger();
        settle();
        EXPECT_EQ(env.messages.texts(), QStringList{refusal + kQuitHeld}) << time;
        EXPECT_TRUE(frame().isVisible());
        ASSERT_TRUE(editor);
        EXPECT_EQ(w->dbgFodInv->indexWidget(w->dbgFodInv->currentIndex()), editor);
        EXPECT_EQ(celltyping::EditorText(editor), QStringLiteral("-5"));
        EXPECT_EQ(QApplication::focusWidget(), editor);
        EXPECT_DOUBLE_EQ(env.herdScalar(amount).toDouble(), 50000.0);
    }
    // Escape takes it back; the program then ends with the question alone
    QTest::keyClick(editor, Qt::Key_Escape);
    settle();
    EXPECT_EQ(shown(w->dbgFodInv, 0, QStringLiteral("VIFOD")), QStringLiteral("50000"));
    env.messages.clear();
    env.messages.answer(mrYes);
    frame().Action(shell::TCmd::FileExit)->trigger();
    settle();
    EXPECT_EQ(env.messages.texts(), QStringList{question});
    EXPECT_FALSE(frame().isVisible());
    frame_.reset();
    reopenDatabases();
    EXPECT_DOUBLE_EQ(env.herdScalar(amount).toDouble(), 50000.0);
}

TEST_F(FodBdgWindow, APeriodTypedInTheHeaderIsStoredOnLeavingAndRefusedOnceOnClosingAndOnQuitting)
{
    budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    TFodBdgForm *w = openActive();
    ASSERT_TRUE(w);
    FocusTakingMessages box;
    const QString end = QStringLiteral("SELECT DATOM FROM rv_besfb WHERE IDFB = 1");
    auto typeEnd = [&](const QString &text) {
        w->dbeDaTom->setFocus();
        w->dbeDaTom->selectAll();
        QTest::keyClicks(w->dbeDaTom, text);
    };
    // typed, then a click in the budget list: stored
    typeEnd(QStringLiteral("2027-11-30"));
    QTest::mouseClick(w->dbgSelect->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    settle();
    EXPECT_EQ(env.herdScalar(end).toString(), QStringLiteral("2027-11-30"));
    EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
    // a period over a year: the Arkiv menu opened with the mouse and left is no leave
    typeEnd(QStringLiteral("2029-01-01"));
    QMenuBar *bar = frame().menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(frame().Menu(shell::TMenu::Arkiv)->menuAction()).center());
    settle();
    ASSERT_TRUE(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
    // closing the window refuses it once and keeps the window with the text
    const QString refusal = QStringLiteral("Periodlängden får vara högst ett år!");
    frame().Action(shell::TCmd::FileClose)->trigger();
    settle();
    EXPECT_EQ(env.messages.texts(), QStringList{refusal + kCloseHeld});
    EXPECT_EQ(frame().ActiveChild(), w);
    EXPECT_EQ(w->dbeDaTom->text(), QStringLiteral("2029-01-01"));
    // the program's end (Alt+F4) refuses it once, as a cell's text is refused, and the
    // program stays without its question, the text where it was typed; each time the same
    const QString question = QStringLiteral(" Avsluta Quelmira ? ");
    for (int time = 1; time <= 2; ++time) {
        env.messages.clear();
        env.messages.pressEnter();
        QTest::keyClick(w->dbeDaTom, Qt::Key_F4, Qt::AltModifier);
        settle();
        EXPECT_EQ(env.messages.texts(), QStringList{refusal + kQuitHeld}) << time;
        EXPECT_TRUE(frame().isVisible());
        EXPECT_EQ(w->dbeDaTom->text(), QStringLiteral("2029-01-01"));
        EXPECT_EQ(QApplication::focusWidget(), w->dbeDaTom);
    }
    // Escape gives it up: then the question alone, and Yes ends the program without it
    QTest::keyClick(w->dbeDaTom, Qt::Key_Escape);
    env.messages.clear();
    env.messages.answer(mrYes);
    QTest::keyClick(w->dbeDaTom, Qt::Key_F4, Qt::AltModifier);
    settle();
    EXPECT_EQ(env.messages.texts(), QStringList{question});
    EXPECT_FALSE(frame().isVisible());
    frame_.reset();
    reopenDatabases();
    EXPECT_EQ(env.herdScalar(end).toString(), QStringLiteral("2027-11-30"));
}

TEST_F(FodBdgWindow, APeriodTypedInTheHeaderCountsBeforeEveryCommandOfTheFrame)
{
    // the list shows the newest budget first: 2027, then 2026
    budget(1, QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"));
    budget(2, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    planType(1, 2, 1, QStringLiteral("2027-01-01"), QStringLiteral("2027-11-30"));
    inventory(F, QStringLiteral("2027-03-10"), 20000, 40);
    QStringList ran;
    for (const char *name : {"Utskrift", "Grupper"}) {
        const QString dialog = QString::fromLatin1(name);
        shell::RegisterDialog(dialog == QLatin1String("Utskrift") ? shell::wnd::PrintCentral : shell::wnd::GrpEdit,
                              [&ran, dialog](shell::TMainForm &, QVariantMap &) {
                                  ran << dialog;
                                  return int(QDialog::Rejected);
                              });
    }
    // another window in the frame, to switch to by its tab
    shell::RegisterChildWindow(shell::wnd::Qlmst, [&](shell::TMainForm &f) {
        auto *other = new shell::TShellChild(f, shell::wnd::Qlmst, 1);
        other->setWindowTitle(QStringLiteral("Quelmirastat"));
        return other;
    });
    const QString end = QStringLiteral("SELECT DATOM FROM rv_besfb WHERE IDFB = 2");
    const QString refusal = QStringLiteral("Periodlängden får vara högst ett år!");
    auto tabOf = [&](const QString &caption) {
        QTabBar *tabs = frame().TabSet();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == caption)
                return tabs->tabRect(i).center();
        return QPoint();
    };
    const std::pair<const char *, std::function<void(QLineEdit *)>> actions[] = {
        {"F11", [](QLineEdit *edit) { QTest::keyClick(edit, Qt::Key_F11); }},
        {"F8, next record", [](QLineEdit *edit) { QTest::keyClick(edit, Qt::Key_F8); }},
        {"the tool bar's next record",
         [&](QLineEdit *) { QTest::mouseClick(frame().DBNavigatorNew()->Button(nbNext), Qt::LeftButton); }},
        {"Ctrl+U, print", [](QLineEdit *edit) { QTest::keyClick(edit, Qt::Key_U, Qt::ControlModifier); }},
        {"Ctrl+W, the groups", [](QLineEdit *edit) { QTest::keyClick(edit, Qt::Key_W, Qt::ControlModifier); }},
        {"Ctrl+F4, closing the window", [](QLineEdit *edit) { QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier); }},
        {"the tab of another window",
         [&](QLineEdit *) { QTest::mouseClick(frame().TabSet(), Qt::LeftButton, {}, tabOf(QStringLiteral("Quelmirastat"))); }},
    };
    for (const auto &[what, act] : actions) {
        SCOPED_TRACE(what);
        // the budget calculated for its stored period, the other window behind it
        env.herdExec(QStringLiteral("UPDATE rv_besfb SET DATOM = '2027-12-31' WHERE IDFB = 2"));
        frame().RunCommand(shell::TCmd::FuncQlmst);
        settle();
        TFodBdgForm *w = openActive();
        ASSERT_TRUE(w);
        ASSERT_EQ(w->Core().CurrentBudget(), 2);
        ASSERT_TRUE(w->CalculateBudget(false));
        ASSERT_TRUE(stock(2, F, 12).has_value());
        FocusTakingMessages box;
        for (const QString &typed : {QStringLiteral("2029-01-01"), QStringLiteral("2027-11-30")}) {
            const bool refused = typed.startsWith(QLatin1String("2029"));
            SCOPED_TRACE(typed.toStdString());
            env.messages.clear();
            ran.clear();
            w->dbeDaTom->setFocus();
            w->dbeDaTom->selectAll();
            QTest::keyClicks(w->dbeDaTom, typed);
            act(w->dbeDaTom);
            settle();
            if (refused) {
                // refused once, with the user where the text is: nothing ran, nothing moved
                // (a close names its way out; a command of the menu, or another window chosen, that
                // waits for the text says so)
                const QString way = QString::fromLatin1(what);
                const bool close = way.startsWith(QLatin1String("Ctrl+F4"));
                const bool command = way.startsWith(QLatin1String("F8")) || way.startsWith(QLatin1String("Ctrl+U"))
                                     || way.startsWith(QLatin1String("Ctrl+W")) || way.startsWith(QLatin1String("the tab"));
                EXPECT_EQ(env.messages.texts(),
                          QStringList{refusal + (close ? kCloseHeld : command ? kCommandHeld : QString())});
                EXPECT_EQ(env.herdScalar(end).toString(), QStringLiteral("2027-12-31"));
                EXPECT_TRUE(ran.isEmpty()) << ran.join('|').toStdString();
                ASSERT_EQ(frame().ActiveChild(), w);
                EXPECT_EQ(w->Core().CurrentBudget(), 2);
                EXPECT_EQ(w->dbeDaTom->text(), typed);
                EXPECT_EQ(QApplication::focusWidget(), w->dbeDaTom);
                EXPECT_TRUE(stock(2, F, 12).has_value());
                continue;
            }
            // stored before the command, which then ran on it
            EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
            EXPECT_EQ(env.herdScalar(end).toString(), typed);
            if (std::string_view(what) == "F11") {
                EXPECT_EQ(w->dbeDaTom->text(), typed);
                EXPECT_FALSE(stock(2, F, 12).has_value());
                EXPECT_TRUE(stock(2, F, 11).has_value());
            }
            if (std::string_view(what).find("print") != std::string_view::npos)
                EXPECT_EQ(ran, QStringList{QStringLiteral("Utskrift")});
            if (std::string_view(what).find("groups") != std::string_view::npos)
                EXPECT_EQ(ran, QStringList{QStringLiteral("Grupper")});
            if (std::string_view(what).find("next record") != std::string_view::npos)
                EXPECT_EQ(w->Core().CurrentBudget(), 1);
            if (std::string_view(what).find("closing") != std::string_view::npos)
                EXPECT_EQ(frame().FindChild(shell::wnd::FodBdg), nullptr);
            if (std::string_view(what).find("tab") != std::string_view::npos)
                EXPECT_EQ(frame().ActiveChildClass(), shell::wnd::Qlmst);
        }
        frame().CloseHerdWindows();
        settle();
    }
}

TEST_F(FodBdgWindow, EachHeaderEditCountsBeforeF11)
{
    // the window opens on the newest budget, 2027
    budget(1, QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"), QStringLiteral("Budget 2026"));
    budget(2, QStringLiteral("2027-02-01"), QStringLiteral("2027-12-31"), QStringLiteral("Budget 2027"));
    planType(1, 2, 1, QStringLiteral("2027-02-01"), QStringLiteral("2027-11-30"));
    TFodBdgForm *w = nullptr;
    struct Case {
        const char *edit;
        QString column, typed;
        QString refusal;   // empty: stored
    };
    const Case cases[] = {
        {"Namn", QStringLiteral("BENAMN"), QStringLiteral("Budget 2026"), QStringLiteral("Foderbudgeten måste ha ett unikt namn!")},
        {"Namn", QStringLiteral("BENAMN"), QStringLiteral("Vinterbudget"), {}},
        {"Fr o m", QStringLiteral("DAFOM"), QStringLiteral("2027-03-01"),
         QStringLiteral("Fr o m-datum ska vara tidigare eller lika med '2027-02-01'")},
        {"Fr o m", QStringLiteral("DAFOM"), QStringLiteral("2027-01-15"), {}},
        {"T o m", QStringLiteral("DATOM"), QStringLiteral("2027-11-01"),
         QStringLiteral("T o m-datum ska vara senare eller lika med '2027-11-30'")},
        {"T o m", QStringLiteral("DATOM"), QStringLiteral("2027-11-30"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.typed.toStdString());
        if (!w) {
            w = openActive();
            ASSERT_TRUE(w);
        }
        ASSERT_EQ(w->Core().CurrentBudget(), 2);
        QLineEdit *edit = std::string_view(c.edit) == "Namn" ? w->dbeBeNamn
                          : std::string_view(c.edit) == "Fr o m" ? w->dbeDaFom : w->dbeDaTom;
        const auto stored = [&] {
            QSqlQuery q = env.herdDb().query(QStringLiteral("SELECT BENAMN, DAFOM, DATOM FROM rv_besfb WHERE IDFB = ?"), {2});
            return q.next() ? q.record().value(c.column).toString() : QString();
        };
        const QString before = stored();
        const QString calculated = QStringLiteral("SELECT ifnull(DTBER, '') FROM rv_besfb WHERE IDFB = 2");
        env.herdExec(QStringLiteral("UPDATE rv_besfb SET DTBER = NULL WHERE IDFB = 2"));
        const QString shown = edit->text();
        FocusTakingMessages box;
        env.messages.clear();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, Qt::Key_F11);
        settle();
        EXPECT_EQ(edit->text(), c.typed);
        if (c.refusal.isEmpty()) {
            // stored, then calculated on it
            EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
            EXPECT_EQ(stored(), c.typed);
            EXPECT_FALSE(env.herdScalar(calculated).toString().isEmpty());
        } else {
            // refused once, nothing calculated, the text as typed where it was typed
            EXPECT_EQ(env.messages.texts(), QStringList{c.refusal});
            EXPECT_EQ(stored(), before);
            EXPECT_TRUE(env.herdScalar(calculated).toString().isEmpty());
            EXPECT_EQ(QApplication::focusWidget(), edit);
            // the value shown before, typed back
            edit->selectAll();
            QTest::keyClicks(edit, shown);
            QTest::keyClick(edit, Qt::Key_Return);
            settle();
        }
    }
}

// A new plan line that cannot be saved, and a click on another budget in the
// list: one refusal, and the list, the header and the plan stay together on
// the budget the line was typed into, so a header edit lands there.
TEST_F(FodBdgWindow, ARefusedLeaveKeepsListHeaderAndPlanOnOneBudget)
{
    TFodBdgForm *w = openTwoBudgets();
    ASSERT_TRUE(w);
    FocusTakingMessages box;
    DataGrid *plan = w->dbgFbPlanQlmst;
    DataGrid *list = w->dbgSelect;
    const auto listRowOf = [&](const QString &name) {
        for (int r = 0; r < list->Model()->rowCount(); ++r)
            if (shown(list, r, QStringLiteral("BENAMN")) == name)
                return r;
        return -1;
    };
    // list, header and plan show one budget: the list's marked line, its name, its plan lines
    const auto agree = [&](const QString &name, int planLines) {
        const QModelIndexList marked = list->selectionModel()->selectedRows();
        ASSERT_EQ(marked.size(), 1);
        EXPECT_EQ(shown(list, marked.first().row(), QStringLiteral("BENAMN")), name);
        EXPECT_EQ(list->currentIndex().row(), marked.first().row());
        EXPECT_EQ(w->Core().BudgetName(), name);
        EXPECT_EQ(w->dbeBeNamn->text(), name);
        EXPECT_EQ(plan->Model()->rowCount(), planLines);
    };
    ASSERT_EQ(listRowOf(QStringLiteral("Budget 2027")), 0);
    // the year is planned already: the ration typed into a new line brings no dates
    const int row = newRow(plan);
    QTest::keyClick(plan, Qt::Key_V);
    settle();
    clickCell(list, listRowOf(QStringLiteral("Utan plan")), 0);
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("Fältet 'Fr o m' måste ha ett värde")});
    EXPECT_EQ(QApplication::focusWidget(), plan);
    EXPECT_EQ(w->Core().uteBesFbPlanQlmst.State(), platform::ds::DataSetState::Insert);
    agree(QStringLiteral("Budget 2027"), 2);
    // Escape on the new line drops it
    clickCell(plan, row, plan->Model()->ColumnOfField(QStringLiteral("DAFOM")));
    QTest::keyClick(plan, Qt::Key_Escape);
    settle();
    EXPECT_EQ(w->Core().uteBesFbPlanQlmst.State(), platform::ds::DataSetState::Browse);
    agree(QStringLiteral("Budget 2027"), 1);
    // a name typed into the header is stored on the budget shown
    QTest::mouseClick(w->dbeBeNamn, Qt::LeftButton);
    w->dbeBeNamn->selectAll();
    QTest::keyClicks(w->dbeBeNamn, QStringLiteral("Budget 2027 b"));
    QTest::keyClick(w->dbeBeNamn, Qt::Key_Tab);
    settle();
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT group_concat(BENAMN, '|') FROM (SELECT * FROM rv_besfb ORDER BY IDFB)")).toString(),
              QStringLiteral("Utan plan|Budget 2027 b"));
    agree(QStringLiteral("Budget 2027 b"), 1);
    // with nothing pending the click moves all three
    clickCell(list, listRowOf(QStringLiteral("Utan plan")), 0);
    agree(QStringLiteral("Utan plan"), 0);
    EXPECT_EQ(env.messages.count(), 1);
}

// A refused text in each header edit: a click on another budget in the list
// refuses it once and neither moves the list nor drops the text; Escape then
// gives the stored value back without a refusal, and the plan grid takes the
// next click.
TEST_F(FodBdgWindow, ARefusedHeaderTextKeepsTheListAndEscapeGivesTheStoredValueBack)
{
    TFodBdgForm *w = openTwoBudgets();
    ASSERT_TRUE(w);
    FocusTakingMessages box;
    DataGrid *plan = w->dbgFbPlanQlmst;
    DataGrid *list = w->dbgSelect;
    ASSERT_EQ(shown(list, 0, QStringLiteral("BENAMN")), QStringLiteral("Budget 2027"));
    const auto storedHeader = [&] {
        return env.herdScalar(QStringLiteral("SELECT BENAMN || '|' || DAFOM || '|' || DATOM FROM rv_besfb WHERE IDFB = 2")).toString();
    };
    const QString before = storedHeader();
    const struct {
        const char *name;
        QLineEdit *edit;
        QString typed, stored;
    } cases[] = {
        {"Namn", w->dbeBeNamn, QStringLiteral("Utan plan"), QStringLiteral("Budget 2027")},
        {"Fr o m", w->dbeDaFom, QStringLiteral("2027-03-01"), QStringLiteral("2027-01-01")},
        {"T o m", w->dbeDaTom, QStringLiteral("2029-01-01"), QStringLiteral("2027-12-31")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        env.messages.clear();
        QTest::mouseClick(c.edit, Qt::LeftButton);
        c.edit->selectAll();
        QTest::keyClicks(c.edit, c.typed);
        // another budget clicked in the list: refused once, nothing moves, the text stays
        clickCell(list, 1, 0);
        EXPECT_EQ(env.messages.count(), 1) << env.messages.texts().join('|').toStdString();
        EXPECT_EQ(w->Core().CurrentBudget(), 2);
        EXPECT_EQ(list->currentIndex().row(), 0);
        EXPECT_EQ(c.edit->text(), c.typed);
        EXPECT_EQ(QApplication::focusWidget(), c.edit);
        // Escape: the stored value back, no refusal
        QTest::keyClick(c.edit, Qt::Key_Escape);
        settle();
        EXPECT_EQ(c.edit->text(), c.stored);
        EXPECT_EQ(env.messages.count(), 1) << env.messages.texts().join('|').toStdString();
        // the plan grid takes the click
        const int column = plan->Model()->ColumnOfField(QStringLiteral("DATOM"));
        clickCell(plan, 0, column);
        EXPECT_EQ(env.messages.count(), 1) << env.messages.texts().join('|').toStdString();
        EXPECT_EQ(QApplication::focusWidget(), plan);
        EXPECT_EQ(plan->currentIndex().column(), column);
        EXPECT_EQ(storedHeader(), before);
    }
}

// A text that is no date typed over "Fr o m" and Tab: refused once, quoting
// the text as typed; "Fr o m" keeps the focus and the text, selected, so the
// date typed next replaces it there and "T o m" stays as it was.
TEST_F(FodBdgWindow, ATabOverARefusedStartDateKeepsTheFocusAndTheCorrectionLandsThere)
{
    budget(1, QStringLiteral("2026-12-01"), QStringLiteral("2027-11-30"));
    TFodBdgForm *w = openActive();
    ASSERT_TRUE(w);
    FocusTakingMessages box;
    const auto stored = [&] {
        return env.herdScalar(QStringLiteral("SELECT DAFOM || '|' || DATOM FROM rv_besfb WHERE IDFB = 1")).toString();
    };
    // keys go where the focus is, as the keyboard sends them
    const auto keys = [](const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        settle();
    };
    QTest::mouseClick(w->dbeDaFom, Qt::LeftButton);
    key(Qt::Key_A, Qt::ControlModifier);
    keys(QStringLiteral("0000-00-00"));
    key(Qt::Key_Tab);
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("'0000-00-00' är inte ett giltigt datum")});
    EXPECT_TRUE(env.messages.count() == 1 && env.messages.at(0).kind == mtError);
    EXPECT_EQ(QApplication::focusWidget(), w->dbeDaFom);
    EXPECT_EQ(w->dbeDaFom->text(), QStringLiteral("0000-00-00"));
    EXPECT_EQ(w->dbeDaFom->selectedText(), QStringLiteral("0000-00-00"));
    EXPECT_EQ(w->dbeDaTom->text(), QStringLiteral("2027-11-30"));
    snapshot(*w, QStringLiteral("budget-refused-start-date"));
    // the correction, typed as the user goes on
    key(Qt::Key_A, Qt::ControlModifier);
    keys(QStringLiteral("2027-01-01"));
    key(Qt::Key_Tab);
    EXPECT_EQ(env.messages.count(), 1) << env.messages.texts().join('|').toStdString();
    EXPECT_EQ(stored(), QStringLiteral("2027-01-01|2027-11-30"));
    EXPECT_EQ(w->dbeDaFom->text(), QStringLiteral("2027-01-01"));
    EXPECT_EQ(w->dbeDaTom->text(), QStringLiteral("2027-11-30"));
    EXPECT_EQ(QApplication::focusWidget(), w->dbeDaTom);
}

// Another feedstuff chosen on an inventory row: its dry matter, the stock in
// kg dry matter from the amount, and the budget's supply from that stock.
TEST_F(FodBdgWindow, AnotherFeedstuffOnAnInventoryRowConvertsItsStock)
{
    norFor(QStringLiteral("UPDATE HerdParameterValue SET Value = ? WHERE FeedStuffID = ? AND FSTParameterID = 'DM_pct'"), {33, 9001});
    norFor(QStringLiteral("UPDATE HerdParameterValue SET Value = ? WHERE FeedStuffID = ? AND FSTParameterID = 'DM_pct'"), {86, 9002});
    ASSERT_TRUE(data->LoadHerdFeedStuffs(env.g().HerdKey()));
    budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    planType(1, 1, 1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    inventory(F, QStringLiteral("2027-03-10"), 132000, 33);
    TFodBdgForm *w = openActive();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->CalculateBudget(false));
    FocusTakingMessages box;
    DataGrid *grid = w->dbgFodInv;
    ASSERT_EQ(grid->Model()->rowCount(), 1);
    ASSERT_EQ(shown(grid, 0, QStringLiteral("VIFOD")), QStringLiteral("400000"));
    pick(grid, 0, QStringLiteral("FeedDesc"), w->Core().FeedDesc(A));
    EXPECT_EQ(shown(grid, 0, QStringLiteral("PCTS")), QStringLiteral("86,0"));
    EXPECT_EQ(shown(grid, 0, QStringLiteral("VIFOD")), QStringLiteral("400000"));
    EXPECT_EQ(shown(grid, 0, QStringLiteral("VIFODKGTS")), QStringLiteral("344000"));
    leaveGrid(*w);
    EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT IDFODNR || ' ' || PCTS || ' ' || VIFOD || ' ' || VIFODKGTS FROM rv_besfodinv"))
                  .toString(),
              A + QStringLiteral(" 86.0 400000.0 344000.0"));
    // the supply run after the save: March is 344000 less 22 of its 31 days of need
    const std::optional<double> need = month(1, kAllAnimals, A, 3);
    ASSERT_TRUE(need);
    EXPECT_NEAR(stock(1, A, 3).value_or(-1), 344000 - *need * 22 / 31, 1e-6);
    EXPECT_FALSE(stock(1, F, 3));
}

// Space, or a letter, on an amount of the inventory (not being edited) opens no editor,
// and leaving the grid afterwards leaves the stored amounts as they were.
TEST_F(FodBdgWindow, ASpaceOnAnInventoryAmountLeavesItAsStored)
{
    TFodBdgForm *w = openWithInventory();
    ASSERT_TRUE(w);
    DataGrid *grid = w->dbgFodInv;
    const QString rows = QStringLiteral("SELECT group_concat(PCTS || ' ' || VIFOD || ' ' || VIFODKGTS, '; ') FROM rv_besfodinv");
    const QString stored = env.herdScalar(rows).toString();
    ASSERT_EQ(stored, QStringLiteral("40.0 50000.0 20000.0"));
    for (const char *field : {"VIFOD", "PCTS", "VIFODKGTS"})
        for (const QString &key : {QStringLiteral(" "), QStringLiteral("x")}) {
            SCOPED_TRACE("'" + key.toStdString() + "' in " + field);
            const QModelIndex cell = grid->Model()->index(0, grid->Model()->ColumnOfField(QLatin1String(field)));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            ASSERT_EQ(grid->currentIndex(), cell);
            QTest::keyClicks(grid, key);
            EXPECT_FALSE(grid->indexWidget(cell));
            leaveGrid(*w);
            EXPECT_EQ(env.herdScalar(rows).toString(), stored);
        }
    EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join(QStringLiteral(" | ")).toStdString();
}

// The main window destroyed while it shows the budget window with a refused
// "T o m" in the focus (as the end of a test does): no check runs on the
// window going, nothing is told or stored, and nothing crashes.
TEST_F(FodBdgWindow, AWindowDestroyedOverARefusedDateChecksNothing)
{
    budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"));
    TFodBdgForm *w = openActive();
    ASSERT_TRUE(w);
    FocusTakingMessages box;
    w->dbeDaTom->setFocus();
    w->dbeDaTom->selectAll();
    QTest::keyClicks(w->dbeDaTom, QStringLiteral("2029-01-01"));
    QTest::keyClick(w->dbeDaTom, Qt::Key_Tab);
    settle();
    ASSERT_EQ(env.messages.texts(), QStringList{QStringLiteral("Periodlängden får vara högst ett år!")});
    ASSERT_EQ(QApplication::focusWidget(), w->dbeDaTom);
    frame_.reset();
    EXPECT_EQ(env.messages.count(), 1) << env.messages.texts().join('|').toStdString();
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT DATOM FROM rv_besfb WHERE IDFB = 1")).toString(),
              QStringLiteral("2027-12-31"));
}

// A new "Fr o m" or "T o m" left by Tab over a full disk or another program's
// lock of the herd's file: told once with the error icon, the focus back in the
// date; Escape shows the stored date, and the name written next, with room,
// writes the name alone.
TEST_F(FodBdgWindow, ADateDroppedAfterItsWriteFailedIsNotWrittenWithTheNextWriteOfTheBudget)
{
    enum class Fault { FullDisk, Locked };
    const QString period = QStringLiteral("SELECT DAFOM || '|' || DATOM || '|' || BENAMN FROM rv_besfb WHERE IDFB = 1");
    budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"), QStringLiteral("Budget 2027"));
    for (TPeriodEnd end : {TPeriodEnd::From, TPeriodEnd::To})
        for (Fault fault : {Fault::FullDisk, Fault::Locked}) {
            SCOPED_TRACE(testing::Message() << (end == TPeriodEnd::From ? "Fr o m" : "T o m") << ", fault " << int(fault));
            env.herdExec(QStringLiteral("UPDATE rv_besfb SET BENAMN = 'Budget 2027' WHERE IDFB = 1"));
            env.herdExec(QStringLiteral("PRAGMA busy_timeout = 50"));
            const QString herdFile = env.herdDb().database().databaseName();
            TFodBdgForm *w = openActive();
            ASSERT_TRUE(w);
            FocusTakingMessages box;
            env.messages.clear();
            QLineEdit *date = end == TPeriodEnd::From ? w->dbeDaFom : w->dbeDaTom;
            const QString stored = date->text();
            date->setFocus();
            date->selectAll();
            QTest::keyClicks(date, end == TPeriodEnd::From ? QStringLiteral("2027-02-01") : QStringLiteral("2027-11-30"));
            {
                std::optional<testsupport::FileSizeLimit> full;
                std::optional<platform::sql::Connection> other;
                if (fault == Fault::FullDisk) {
                    env.herdExec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                    full.emplace(16);
                } else {
                    other.emplace();
                    other->open(herdFile, QStringLiteral("lock"));
                    other->exec(QStringLiteral("BEGIN IMMEDIATE"));
                }
                QTest::keyClick(date, Qt::Key_Tab);
                settle();
                ASSERT_EQ(env.messages.count(), 1) << env.messages.texts().join('|').toStdString();
                EXPECT_EQ(env.messages.at(0).kind, mtError) << env.messages.at(0).text.toStdString();
                EXPECT_EQ(QApplication::focusWidget(), date);
                QTest::keyClick(date, Qt::Key_Escape);
                settle();
                EXPECT_EQ(date->text(), stored);
                if (other)
                    other->exec(QStringLiteral("ROLLBACK"));
            }
            env.messages.clear();
            w->dbeBeNamn->setFocus();
            w->dbeBeNamn->selectAll();
            QTest::keyClicks(w->dbeBeNamn, QStringLiteral("Budget X"));
            QTest::keyClick(w->dbeBeNamn, Qt::Key_Tab);
            settle();
            EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
            EXPECT_EQ(env.herdScalar(period).toString(), QStringLiteral("2027-01-01|2027-12-31|Budget X"));
            EXPECT_EQ(date->text(), stored);
            frame().CloseHerdWindows();
            settle();
            EXPECT_EQ(env.herdScalar(period).toString(), QStringLiteral("2027-01-01|2027-12-31|Budget X"));
        }
}

// "Budget Y" typed in "Namn" and left by Tab over a full disk, another
// program's lock of the herd's file, a name the budget refuses (none) and a
// valid name; then Escape, the fault gone, and a later way: "T o m" written,
// Ctrl+F4, the program's end. A name not written is told once, with the
// error icon, the focus back in "Namn"; Escape shows the stored name at once,
// and no later way writes what was dropped. The valid name is stored by Tab.
TEST_F(FodBdgWindow, ANameDroppedAfterItsWriteFailedOrWasRefusedIsNeverWrittenLater)
{
    enum class Fault { FullDisk, Locked, Refused, None };
    enum class Later { OtherField, Close, Quit };
    const QString stored = QStringLiteral("Budget 2027");
    const QString readName = QStringLiteral("SELECT BENAMN FROM rv_besfb WHERE IDFB = 1");
    budget(1, QStringLiteral("2027-01-01"), QStringLiteral("2027-12-31"), stored);
    for (Later later : {Later::OtherField, Later::Close, Later::Quit})
        for (Fault fault : {Fault::FullDisk, Fault::Locked, Fault::Refused, Fault::None}) {
            SCOPED_TRACE(testing::Message() << "fault " << int(fault) << ", later way " << int(later));
            env.herdExec(QStringLiteral("UPDATE rv_besfb SET BENAMN = ?, DATOM = '2027-12-31' WHERE IDFB = 1"), {stored});
            // another program's lock is met at once instead of after the connection's wait
            env.herdExec(QStringLiteral("PRAGMA busy_timeout = 50"));
            const QString herdFile = env.herdDb().database().databaseName();
            TFodBdgForm *w = openActive();
            ASSERT_TRUE(w);
            ASSERT_EQ(w->dbeBeNamn->text(), stored);
            FocusTakingMessages box;
            env.messages.clear();
            const QString typed = fault == Fault::Refused ? QString() : QStringLiteral("Budget Y");
            w->dbeBeNamn->setFocus();
            w->dbeBeNamn->selectAll();
            if (typed.isEmpty())
                QTest::keyClick(w->dbeBeNamn, Qt::Key_Backspace);
            else
                QTest::keyClicks(w->dbeBeNamn, typed);
            {
                std::optional<testsupport::FileSizeLimit> full;
                std::optional<platform::sql::Connection> other;
                if (fault == Fault::FullDisk) {
                    // the write-ahead log emptied, so that the write has to grow a file
                    env.herdExec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                    full.emplace(16);
                } else if (fault == Fault::Locked) {
                    other.emplace();
                    other->open(herdFile, QStringLiteral("lock"));
                    other->exec(QStringLiteral("BEGIN IMMEDIATE"));
                }
                QTest::keyClick(w->dbeBeNamn, Qt::Key_Tab);
                settle();
                if (fault == Fault::None) {
                    EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
                    EXPECT_EQ(env.herdScalar(readName).toString(), typed);
                } else {
                    ASSERT_EQ(env.messages.count(), 1) << env.messages.texts().join('|').toStdString();
                    EXPECT_EQ(env.messages.at(0).kind, mtError) << env.messages.at(0).text.toStdString();
                    EXPECT_EQ(QApplication::focusWidget(), w->dbeBeNamn);
                    EXPECT_EQ(w->dbeBeNamn->text(), typed);
                    // Escape while the fault lasts: the stored name at once
                    QTest::keyClick(w->dbeBeNamn, Qt::Key_Escape);
                    settle();
                    EXPECT_EQ(w->dbeBeNamn->text(), stored);
                }
                if (other)
                    other->exec(QStringLiteral("ROLLBACK"));
            }
            env.messages.clear();
            const QPointer<TFodBdgForm> window = w;
            switch (later) {
            case Later::OtherField:
                w->dbeDaTom->setFocus();
                w->dbeDaTom->selectAll();
                QTest::keyClicks(w->dbeDaTom, QStringLiteral("2027-11-30"));
                QTest::keyClick(w->dbeDaTom, Qt::Key_Tab);
                settle();
                EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT DATOM FROM rv_besfb WHERE IDFB = 1")).toString(),
                          QStringLiteral("2027-11-30"));
                frame().CloseHerdWindows();
                break;
            case Later::Close:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
                break;
            case Later::Quit:
                env.messages.answer(mrYes);
                frame().Action(shell::TCmd::FileExit)->trigger();
                break;
            }
            settle();
            EXPECT_FALSE(window) << "the window went";
            EXPECT_EQ(env.messages.texts(),
                      later == Later::Quit ? QStringList{QStringLiteral(" Avsluta Quelmira ? ")} : QStringList());
            if (later == Later::Quit) {
                frame_.reset();
                reopenDatabases();
            }
            EXPECT_EQ(env.herdScalar(readName).toString(), fault == Fault::None ? typed : stored);
        }
}
