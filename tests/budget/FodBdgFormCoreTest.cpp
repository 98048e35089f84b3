// The feed budget window's rules through its core, without a window: the
// header checks, the plan lines' defaults and refusals, the results as fed
// with their colours, the inventory's conversions, refusals and stock, the
// active grid and its data source, archiving and deleting, and the layout.

#include "BudgetNorForHerd.h"

#include "app/MessageDlg.h"
#include "app/shell/CommandTable.h"
#include "budget/FodBdgFormCore.h"
#include "platform/core/Exceptions.h"

#include <QSqlQuery>

#include <algorithm>
#include <tuple>

using namespace budgettest;
using namespace fodbdg;
using platform::ds::DataSetState;

namespace fodbdg {
void PrintTo(TCellText text, std::ostream *os)
{
    static const char *const names[] = {"Black", "Grey", "Blue", "Red"};
    *os << names[int(text)];
}
} // namespace fodbdg

namespace {
QDate D(const char *text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }
} // namespace

class FodBdgCore : public BudgetNorForHerd {
protected:
    void SetUp() override
    {
        BudgetNorForHerd::SetUp();
        if (HasFatalFailure())
            return;
        core = std::make_unique<TFodBdgFormCore>(env.herdDb(), data->NorForConnection(), env.g().HerdKey());
        core->OnPlanSaved = [this](bool type) { planSaves << type; };
        core->OnInventorySaved = [this] { ++inventorySaves; };
        core->Open();
        core->Activated = true;
    }
    void TearDown() override
    {
        core.reset();
        BudgetNorForHerd::TearDown();
    }
    // The budget of 2024 made as the window makes it, with its period stored.
    void budget2024()
    {
        core->AddBudget(QStringLiteral("Budget 2024"));
        ASSERT_EQ(core->SetBudgetDate(TPeriodEnd::From, QStringLiteral("2024-01-01")), THeaderEdit::Stored);
        ASSERT_EQ(core->SetBudgetDate(TPeriodEnd::To, QStringLiteral("2024-12-31")), THeaderEdit::Stored);
    }
    // A type-ration line as the grid makes one: new line, ration chosen by its name, end date when given, saved.
    void addTypeLine(const QString &ration, const QDate &to = QDate())
    {
        TUniTable &t = core->uteBesFbPlanQlmst;
        core->EnterGrid(TActiveGrid::PlanQlmst);
        core->AppendLine();
        ASSERT_EQ(t.State(), DataSetState::Insert);
        t.FieldByName(QStringLiteral("QlmstDesc")).SetText(ration);
        if (to.isValid())
            t.FieldByName(QStringLiteral("DATOM")).SetAsDate(to);
        core->LeaveGrid();
        ASSERT_EQ(t.State(), DataSetState::Browse);
    }
    // The budget of 2024 with "Vinter" until April and "Utan andel" after it, calculated.
    void calculatedBudget()
    {
        budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
        planType(1, 1, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-04-30"));
        planType(2, 1, 2, QStringLiteral("2024-05-01"), QStringLiteral("2024-12-31"));
        RefreshDataSet(core->uteBesFb, false);
        ASSERT_EQ(core->CurrentBudget(), 1);
        ASSERT_TRUE(core->CalculateBudget(false));
    }

    // Every message shown so far carries the error icon, as a refusal does.
    bool toldAsErrors() const
    {
        const auto &shown = env.messages.shown();
        return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [](const auto &m) { return m.kind == mtError; });
    }

    std::unique_ptr<TFodBdgFormCore> core;
    QList<bool> planSaves;
    int inventorySaves = 0;
};

TEST_F(FodBdgCore, HeaderChecksRefuseAndStore)
{
    EXPECT_EQ(core->CurrentBudget(), 0);
    EXPECT_EQ(core->SetBudgetName(QStringLiteral("Ingen")), THeaderEdit::NotEditable);
    core->AddBudget(QStringLiteral("Budget 2024"));
    ASSERT_EQ(core->CurrentBudget(), 1);
    EXPECT_TRUE(core->IsEditable());
    EXPECT_FALSE(core->PlanEditable());   // plan lines wait for the period
    // a new budget without dates: the end may come first, the length is checked with the start
    EXPECT_EQ(core->SetBudgetDate(TPeriodEnd::To, QStringLiteral("2025-03-01")), THeaderEdit::Stored);
    EXPECT_EQ(core->SetBudgetDate(TPeriodEnd::From, QStringLiteral("2024-03-01")), THeaderEdit::Refused);
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("Periodlängden får vara högst ett år!")});
    EXPECT_TRUE(toldAsErrors());
    EXPECT_FALSE(core->BudgetFrom().isValid());
    EXPECT_EQ(core->SetBudgetDate(TPeriodEnd::To, QStringLiteral("2025-02-28")), THeaderEdit::Stored);
    EXPECT_EQ(core->SetBudgetDate(TPeriodEnd::From, QStringLiteral("2024-03-01")), THeaderEdit::Stored);
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT DAFOM FROM rv_besfb WHERE IDFB = 1")).toString(), QStringLiteral("2024-03-01"));
    // a period of 366 days gives bars 368 pixels wide
    EXPECT_EQ(core->SetBudgetDate(TPeriodEnd::To, QStringLiteral("2024-12-31")), THeaderEdit::Stored);
    EXPECT_EQ(core->SetBudgetDate(TPeriodEnd::From, QStringLiteral("2024-01-01")), THeaderEdit::Stored);
    EXPECT_EQ(core->BarWidth(), 368);
    // empty text clears the date
    EXPECT_EQ(core->SetBudgetDate(TPeriodEnd::To, QStringLiteral("  ")), THeaderEdit::Stored);
    EXPECT_FALSE(core->BudgetTo().isValid());
    EXPECT_TRUE(env.herdScalar(QStringLiteral("SELECT DATOM FROM rv_besfb WHERE IDFB = 1")).isNull());

    // names: blank or another budget's is refused, the value stays
    core->AddBudget(QStringLiteral("Annan"));
    ASSERT_EQ(core->CurrentBudget(), 2);
    env.messages.clear();
    EXPECT_EQ(core->SetBudgetName(QStringLiteral("Budget 2024")), THeaderEdit::Refused);
    EXPECT_EQ(core->SetBudgetName(QStringLiteral("  ")), THeaderEdit::Refused);
    EXPECT_EQ(env.messages.texts(), QStringList(2, QStringLiteral("Foderbudgeten måste ha ett unikt namn!")));
    EXPECT_TRUE(toldAsErrors());
    EXPECT_EQ(core->BudgetName(), QStringLiteral("Annan"));
    EXPECT_EQ(core->SetBudgetName(QStringLiteral("Sommar")), THeaderEdit::Stored);
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT BENAMN FROM rv_besfb WHERE IDFB = 2")).toString(), QStringLiteral("Sommar"));
}

TEST_F(FodBdgCore, PlanLinesDefaultTheirDatesAndRefuseOverlaps)
{
    budget2024();
    TUniTable &t = core->uteBesFbPlanQlmst;
    // a line without its ration is refused and stays in edit; leaving the grid cancels it
    core->EnterGrid(TActiveGrid::PlanQlmst);
    core->AppendLine();
    ASSERT_EQ(t.State(), DataSetState::Insert);
    // dates only once the line has its ration
    EXPECT_TRUE(core->PlanEditable());
    EXPECT_THROW(t.FieldByName(QStringLiteral("DAFOM")).SetAsDate(D("2024-02-01")), platform::EAbort);
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("Välj quelmirastat först! Det inskrivna datumet tas bort.")});
    EXPECT_TRUE(toldAsErrors());
    EXPECT_TRUE(t.FieldByName(QStringLiteral("DAFOM")).IsNull());
    try {
        t.Post();
        ADD_FAILURE() << "posted";
    } catch (const platform::EDatabaseError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Fältet 'Quelmirastat' måste ha ett värde"));
    }
    EXPECT_EQ(t.State(), DataSetState::Insert);
    core->LeaveGrid();
    EXPECT_EQ(t.State(), DataSetState::Browse);
    EXPECT_TRUE(t.IsEmpty());

    // the first line spans the period, the second starts the day after
    addTypeLine(QStringLiteral("Vinter"), D("2024-04-30"));
    addTypeLine(QStringLiteral("Utan andel"));
    EXPECT_EQ(planSaves, (QList<bool>{true, true}));
    QSqlQuery q = env.herdDb().query(QStringLiteral("SELECT IDFB, IDQLMST, DAFOM, DATOM, KDBER FROM rv_besfbplan ORDER BY IDFBPLAN"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("2024-01-01"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("2024-04-30"));
    EXPECT_EQ(q.value(4).toInt(), 1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("2024-05-01"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("2024-12-31"));

    // a start typed on the first line's end, or an end on the next line's start, is refused; the value stays
    env.messages.clear();
    t.Last();
    t.Edit();
    EXPECT_THROW(t.FieldByName(QStringLiteral("DAFOM")).SetAsDate(D("2024-04-30")), platform::EAbort);
    EXPECT_EQ(t.FieldByName(QStringLiteral("DAFOM")).AsDate(), D("2024-05-01"));
    t.Cancel();
    t.First();
    t.Edit();
    EXPECT_THROW(t.FieldByName(QStringLiteral("DATOM")).SetAsDate(D("2024-05-01")), platform::EAbort);
    t.Cancel();
    EXPECT_EQ(env.messages.texts(), (QStringList{QStringLiteral("Fr o m-datum ska vara senare än '2024-04-30'"),
                                                 QStringLiteral("T o m-datum ska vara tidigare än '2024-05-01'")}));

    // young stock: the line takes its ration's kind; heifers and steers may overlap
    youngRation(5, kHeifers);
    youngRation(6, kSteers);
    RefreshDataSet(core->qryUdFst, false);
    TUniTable &u = core->uteBesFbPlanUdFst;
    for (const QString &name : {QStringLiteral("Ungdjur 5"), QStringLiteral("Ungdjur 6")}) {
        core->EnterGrid(TActiveGrid::PlanUdFst);
        core->AppendLine();
        u.FieldByName(QStringLiteral("UdFstDesc")).SetText(name);
        core->LeaveGrid();
    }
    q = env.herdDb().query(QStringLiteral("SELECT KDDJTYP, DAFOM, DATOM FROM rv_besfbplan WHERE IDUDFST IS NOT NULL ORDER BY IDFBPLAN"));
    for (int kind : {kHeifers, kSteers}) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), kind);
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("2024-01-01"));
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("2024-12-31"));
    }
    EXPECT_EQ(planSaves.size(), 4);
}

TEST_F(FodBdgCore, ResultsShowKgAsFedWithTheirColours)
{
    calculatedBudget();
    // January: 31 days x 50 cows x 10 kg DM of F, shown as fed at NorFor's 40 %
    EXPECT_NEAR(month(1, kAllAnimals, F, 1).value_or(-1), 15500.0, 1e-6);
    EXPECT_FALSE(core->Calculated().isNull());
    core->SelectTab(TResultTab::StockComparison);
    TUniTable &r = core->uteBesFbF;
    ASSERT_TRUE(r.Locate(QStringLiteral("IDFODNR"), F));
    EXPECT_NEAR(r.FieldByName(QStringLiteral("vigivasum1")).AsFloat(), 15500.0 / 40 * 100, 1e-6);
    EXPECT_EQ(r.FieldByName(QStringLiteral("FeedDesc")).AsString(), QStringLiteral("1-1-1 Ensilage"));
    EXPECT_EQ(core->FeedDesc(C), QStringLiteral("1-6-1 "));   // not a herd feedstuff
    const int row = r.BufferCurrentRow();
    // no own dry matter: the column is drawn on the window colour in black; stock cells without a value in blue
    EXPECT_EQ(core->ResultCellLook(r, row, QStringLiteral("pcts")).text, TCellText::Black);
    EXPECT_TRUE(core->ResultCellLook(r, row, QStringLiteral("pcts")).windowBackground);
    EXPECT_EQ(core->ResultCellLook(r, row, QStringLiteral("vitillg1")).text, TCellText::Blue);
    EXPECT_FALSE(core->ResultCellLook(r, row, QStringLiteral("vigivasum1")).windowBackground);

    // the user's 50 % on the all-animals row: 1000 kg DM show as 2000 on every tab
    env.herdExec(QStringLiteral("UPDATE rv_besfbf SET PCTS = 50 WHERE IDFB = 1 AND KDDJTYP = 0 AND IDFODNR = ?"), {F});
    core->SelectTab(TResultTab::Cows);
    ASSERT_TRUE(r.Locate(QStringLiteral("IDFODNR"), F));
    EXPECT_NEAR(r.FieldByName(QStringLiteral("vigivasum1")).AsFloat(), 15500.0 / 50 * 100, 1e-6);
    EXPECT_EQ(core->ResultCellLook(r, r.BufferCurrentRow(), QStringLiteral("pcts")).text, TCellText::Blue);
    core->SelectTab(TResultTab::NeedOverview);
    ASSERT_TRUE(core->uqyBehov.Locate(QStringLiteral("idfodnr"), F));
    EXPECT_NEAR(core->uqyBehov.FieldByName(QStringLiteral("vigivasum1_1")).AsFloat(), 15500.0 / 50 * 100, 1e-6);
    EXPECT_TRUE(core->uqyBehov.FieldByName(QStringLiteral("vigivasum1_2")).IsNull());

    // the ration without a first-calver share: a red segment and an information line
    const auto segments = core->Segments(kCows);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_TRUE(segments[0].calculated);
    EXPECT_FALSE(segments[1].calculated);
    const auto info = core->Info();
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].text, QStringLiteral("Quelmirastaten 'Utan andel' saknar inställning för andel 1:a kalvare!"));
    EXPECT_EQ(info[0].idqlmst, 2);
}

TEST_F(FodBdgCore, AnInformationLineOpensWhereItsGapIsMended)
{
    env.herdExec(QStringLiteral("UPDATE rv_bestyp SET KDFKIKO = 1 WHERE IDQLMST = 1"));
    TInfoLine settings, inEditor, archived, typeNotCalculated, youngNotCalculated;
    settings.idqlmst = 2;
    inEditor.idqlmst = 1;
    archived.idqlmst = 2;
    archived.archived = true;
    typeNotCalculated.idqlmst = 2;
    typeNotCalculated.notCalculated = true;
    youngNotCalculated.idudfst = 5;
    youngNotCalculated.notCalculated = true;
    TInfoLine archivedNotCalculated = youngNotCalculated;
    archivedNotCalculated.archived = true;
    const std::pair<TInfoLine, TInfoAction> cases[] = {
        {settings, TInfoAction::EditSettings},           {inEditor, TInfoAction::EditInTypeRation},
        {archived, TInfoAction::None},                   {typeNotCalculated, TInfoAction::OpenTypeRation},
        {youngNotCalculated, TInfoAction::OpenYoungStock}, {archivedNotCalculated, TInfoAction::None},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(core->InfoLineAction(cases[i].first), cases[i].second) << "case " << i;
}

TEST_F(FodBdgCore, InventoryConvertsRefusesAndGivesTheStock)
{
    calculatedBudget();
    core->SelectTab(TResultTab::StockComparison);
    core->RefreshInventory();
    EXPECT_EQ(core->InventoryFeeds(), (QStringList{F, A}));
    TUniTable &inv = core->uteBesFodInv;
    core->EnterGrid(TActiveGrid::Inventory);
    core->AppendLine();
    ASSERT_EQ(inv.State(), DataSetState::Insert);
    // the feedstuff by its display name, its dry matter from NorFor, kg as fed from kg DM
    inv.FieldByName(QStringLiteral("FeedDesc")).SetText(core->FeedDesc(F));
    EXPECT_EQ(inv.FieldByName(QStringLiteral("IDFODNR")).AsString(), F);
    EXPECT_DOUBLE_EQ(inv.FieldByName(QStringLiteral("PCTS")).AsFloat(), 40.0);
    EXPECT_FALSE(inv.FieldByName(QStringLiteral("KDSKORD")).AsBoolean());
    EXPECT_THROW(inv.FieldByName(QStringLiteral("DAINV")).SetAsDate(D("2023-12-31")), platform::EAbort);
    EXPECT_THROW(inv.FieldByName(QStringLiteral("DAINV")).SetAsDate(D("2025-01-01")), platform::EAbort);
    EXPECT_EQ(env.messages.texts(), (QStringList{QStringLiteral("Inventeringsdatum ska vara senare eller lika med '2024-01-01'"),
                                                 QStringLiteral("Inventeringsdatum ska vara tidigare eller lika med '2024-12-31'")}));
    EXPECT_TRUE(toldAsErrors());
    inv.FieldByName(QStringLiteral("DAINV")).SetAsDate(D("2024-03-10"));
    inv.FieldByName(QStringLiteral("VIFODKGTS")).SetAsFloat(20000);
    EXPECT_DOUBLE_EQ(inv.FieldByName(QStringLiteral("VIFOD")).AsFloat(), 50000.0);
    inv.FieldByName(QStringLiteral("VIFOD")).SetAsFloat(40000);
    EXPECT_DOUBLE_EQ(inv.FieldByName(QStringLiteral("VIFODKGTS")).AsFloat(), 16000.0);
    // another feedstuff: its dry matter, and kg DM from the amount, which stays
    for (const auto &[fod, pcts, kgDm] : {std::tuple{A, 50.0, 20000.0}, std::tuple{F, 40.0, 16000.0}}) {
        inv.FieldByName(QStringLiteral("FeedDesc")).SetText(core->FeedDesc(fod));
        EXPECT_DOUBLE_EQ(inv.FieldByName(QStringLiteral("PCTS")).AsFloat(), pcts);
        EXPECT_DOUBLE_EQ(inv.FieldByName(QStringLiteral("VIFODKGTS")).AsFloat(), kgDm);
        EXPECT_DOUBLE_EQ(inv.FieldByName(QStringLiteral("VIFOD")).AsFloat(), 40000.0);
    }
    inv.FieldByName(QStringLiteral("VIFODKGTS")).SetAsFloat(20000);
    core->LeaveGrid();
    EXPECT_EQ(inventorySaves, 1);
    // the supply run the window queues after the save: March is 20000 - 22 days x 500 kg DM
    ASSERT_TRUE(core->CalculateBudget(true));
    EXPECT_NEAR(stock(1, F, 3).value_or(-1), 9000.0, 1e-6);

    // a second inventory of the feedstuff on the same day is refused
    env.messages.clear();
    core->EnterGrid(TActiveGrid::Inventory);
    core->AppendLine();
    inv.FieldByName(QStringLiteral("IDFODNR")).SetValue(F);
    inv.FieldByName(QStringLiteral("DAINV")).SetAsDate(D("2024-03-10"));
    inv.FieldByName(QStringLiteral("VIFOD")).SetAsFloat(100);
    EXPECT_THROW(inv.Post(), platform::EAbort);
    EXPECT_EQ(env.messages.texts(), QStringList{QStringLiteral("Felaktigt datum!")});
    // a new row without its feedstuff is cancelled when the grid is left
    inv.Cancel();
    core->AppendLine();
    core->LeaveGrid();
    EXPECT_EQ(inv.State(), DataSetState::Browse);
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfodinv")).toInt(), 1);

    // the stock: April is the first negative month, and a later month's hint tells the day in April it lasts to
    core->SelectTab(TResultTab::StockComparison);
    TUniTable &r = core->uteBesFbF;
    ASSERT_TRUE(r.Locate(QStringLiteral("IDFODNR"), F));
    const int row = r.BufferCurrentRow();
    EXPECT_LT(r.FieldByName(QStringLiteral("vitillg5")).AsFloat(), 0);
    EXPECT_EQ(core->ResultCellLook(r, row, QStringLiteral("vitillg5")).text, TCellText::Red);
    EXPECT_EQ(core->ResultCellLook(r, row, QStringLiteral("vitillg3")).text, TCellText::Blue);
    EXPECT_EQ(core->StockHint(row, QStringLiteral("vitillg6")), QStringLiteral("Räcker t o m 2024-04-18"));
    EXPECT_EQ(core->StockHint(row, QStringLiteral("vigivasum6")), QString());
    core->SelectTab(TResultTab::Cows);
    EXPECT_EQ(core->StockHint(row, QStringLiteral("vitillg6")), QString());   // only on the stock comparison

    // showing the inventory of the current row only: read-only, and New is no longer offered
    core->FilterInventory = true;
    core->EnterGrid(TActiveGrid::Inventory);
    EXPECT_TRUE(core->InventoryReadOnly());
    EXPECT_EQ(core->ActiveSource().second, shell::src::Delete);
    EXPECT_THROW(inv.Append(), platform::EAbort);
    core->LeaveGrid();
}

TEST_F(FodBdgCore, TheActiveGridChoosesTheSourceAndTheIncludedFeeds)
{
    budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    // ration 2 feeds the mixture M of G and H
    env.herdExec(QStringLiteral("UPDATE rv_besqlm SET IDFODNR = ? WHERE IDQLMST = 2"), {M});
    planType(1, 1, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-06-30"));
    planType(2, 1, 2, QStringLiteral("2024-07-01"), QStringLiteral("2024-12-31"));
    mix(M, G, 60, 1);
    mix(M, H, 40, 2);
    RefreshDataSet(core->uteBesFb, false);
    const std::uint8_t newAndDelete = shell::src::New | shell::src::Delete;
    const std::pair<TActiveGrid, TDataSource *> sources[] = {{TActiveGrid::None, &core->dsrBesFb},
                                                             {TActiveGrid::PlanQlmst, &core->dsrBesFbPlanQlmst},
                                                             {TActiveGrid::PlanUdFst, &core->dsrBesFbPlanUdFst},
                                                             {TActiveGrid::Inventory, &core->dsrBesFodInv}};
    for (const auto &[grid, source] : sources) {
        core->EnterGrid(grid);
        EXPECT_EQ(core->ActiveSource(), std::make_pair(source, newAndDelete)) << int(grid);
        core->LeaveGrid();
    }

    // "Ingående fodermedel": on the mixture's line only its ingredients stay black
    core->ShowIncludedFeeds = true;
    core->uteBesFbPlanQlmst.Last();
    core->EnterGrid(TActiveGrid::PlanQlmst);
    EXPECT_TRUE(core->FeedGreyed(F));
    EXPECT_TRUE(core->FeedGreyed(A));
    EXPECT_FALSE(core->FeedGreyed(G));
    EXPECT_FALSE(core->FeedGreyed(H));
    // moving to the other line loads its list
    core->uteBesFbPlanQlmst.First();
    EXPECT_FALSE(core->FeedGreyed(F));
    EXPECT_TRUE(core->FeedGreyed(G));
    core->LeaveGrid();
    EXPECT_FALSE(core->FeedGreyed(G));
    core->ShowIncludedFeeds = false;
    core->EnterGrid(TActiveGrid::PlanQlmst);
    EXPECT_FALSE(core->FeedGreyed(G));
    core->LeaveGrid();
}

TEST_F(FodBdgCore, ArchivingHidesAndDeletingAsks)
{
    budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"), QStringLiteral("Gammal"));
    budget(2, QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31"), QStringLiteral("Ny"));
    planType(1, 2, 1, QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31"));
    RefreshDataSet(core->uteBesFb, false);
    core->uteBesFb.Locate(QStringLiteral("IDFB"), 1);
    ASSERT_EQ(core->CurrentBudget(), 1);
    // cancelled, then archived: read-only, and gone while archived budgets are hidden
    env.messages.answer(mrCancel).answer(mrOk);
    EXPECT_FALSE(core->ArchiveBudget());
    EXPECT_TRUE(core->IsEditable());
    EXPECT_TRUE(core->ArchiveBudget());
    EXPECT_EQ(env.messages.texts(), QStringList(2, QStringLiteral("Arkivera foderbudget 'Gammal'?")));
    EXPECT_EQ(core->CurrentBudget(), 2);
    core->SetShowArchived(true);
    core->uteBesFb.Locate(QStringLiteral("IDFB"), 1);
    EXPECT_FALSE(core->IsEditable());
    EXPECT_TRUE(core->ArchivedAt(core->uteBesFb.BufferCurrentRow()));
    EXPECT_EQ(core->SetBudgetDate(TPeriodEnd::To, QStringLiteral("2024-06-30")), THeaderEdit::NotEditable);
    core->EnterGrid(TActiveGrid::PlanQlmst);
    core->AppendLine();
    EXPECT_EQ(core->uteBesFbPlanQlmst.State(), DataSetState::Browse);
    EXPECT_TRUE(core->InventoryReadOnly());
    core->LeaveGrid();
    // showing them keeps the current one; hiding them again moves on
    core->SetShowArchived(true);
    EXPECT_EQ(core->CurrentBudget(), 1);
    core->SetShowArchived(false);
    EXPECT_EQ(core->CurrentBudget(), 2);

    // deleting asks, and the plan lines go with the budget
    env.messages.clear();
    env.messages.answer(mrCancel).answer(mrOk);
    EXPECT_FALSE(core->DeleteBudget());
    EXPECT_TRUE(core->DeleteBudget());
    EXPECT_EQ(env.messages.texts(), QStringList(2, QStringLiteral("Ta bort 'Ny'?")));
    EXPECT_EQ(core->CurrentBudget(), 0);
    EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfbplan WHERE IDFB = 2")).toInt(), 0);
    EXPECT_FALSE(core->IsEditable());
}

TEST_F(FodBdgCore, LayoutIsKeptInTheSettingsRow)
{
    env.herdExec(QStringLiteral("UPDATE rv_besvar SET FBGSPLITV = NULL, FBGSPLITVB = NULL, FBGSPLITH = NULL, FBGSELECT = NULL"));
    std::optional<TBudgetLayout> layout = core->StoredLayout();
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->listVisible);   // null counts as shown
    EXPECT_EQ(layout->listWidth, 0);
    core->StoreLayout({200, 150, 500, false, true, true, false});
    layout = core->StoredLayout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->topHeight, 200);
    EXPECT_EQ(layout->bottomHeight, 150);
    EXPECT_EQ(layout->listWidth, kMaxListWidth);
    EXPECT_FALSE(layout->listVisible);
    EXPECT_TRUE(layout->showArchived);
    EXPECT_TRUE(layout->showIncludedFeeds);
    EXPECT_FALSE(layout->filterInventory);
}
