// The inventory date of a budget's stock: any day of the budget period, its
// first and last included, is taken, stored and shown in the inventory grid;
// the day before and the day after are refused with their messages.

#include "BudgetNorForHerd.h"

#include "budget/FodBdgFormCore.h"
#include "platform/core/Exceptions.h"

using namespace budgettest;
using namespace fodbdg;
using platform::ds::DataSetState;

// Fixture for the inventory date checks. SetUp opens a form core, plans one ration over the whole
// of budget 2024, calculates it and loads the stock comparison tab, so the test can append
// inventory lines as the window does: enter the grid, append, set the fields, leave.
class FodBdgInventoryDate : public BudgetNorForHerd {
protected:
    void SetUp() override
    {
        BudgetNorForHerd::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below would run on a half-built herd.
        if (HasFatalFailure())
            return;
        core = std::make_unique<TFodBdgFormCore>(env.herdDb(), data->NorForConnection(), env.g().HerdKey());
        core->Open();
        core->Activated = true;
        budget(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
        planType(1, 1, 1, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
        RefreshDataSet(core->uteBesFb, false);
        ASSERT_EQ(core->CurrentBudget(), 1);
        ASSERT_TRUE(core->CalculateBudget(false));
        core->SelectTab(TResultTab::StockComparison);
        core->RefreshInventory();
        ASSERT_TRUE(core->InventoryFeeds().contains(F));
    }
    void TearDown() override
    {
        // The core was built on connections taken from env and data, so it goes before the base
        // tears those down.
        core.reset();
        BudgetNorForHerd::TearDown();
    }

    std::unique_ptr<TFodBdgFormCore> core;
};

TEST_F(FodBdgInventoryDate, ThePeriodsFirstAndLastDayAreTakenTheDaysOutsideRefused)
{
    const struct {
        QDate day;
        const char *refusal;   // none: taken
    } cases[] = {
        {QDate(2023, 12, 31), "Inventeringsdatum ska vara senare eller lika med '2024-01-01'"},
        {QDate(2024, 1, 1), nullptr},
        {QDate(2024, 12, 31), nullptr},
        {QDate(2025, 1, 1), "Inventeringsdatum ska vara tidigare eller lika med '2024-12-31'"},
    };
    TUniTable &inv = core->uteBesFodInv;
    int stored = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        // Cleared per case, so a refusal is compared with its own message and not with an earlier
        // one.
        env.messages.clear();
        core->EnterGrid(TActiveGrid::Inventory);
        core->AppendLine();
        ASSERT_EQ(inv.State(), DataSetState::Insert);
        inv.FieldByName(QStringLiteral("IDFODNR")).SetValue(F);
        if (c.refusal) {
            // The refusal comes while the field is being set, before any post. Cancel then drops
            // the appended line, so leaving the grid has nothing to store.
            EXPECT_THROW(inv.FieldByName(QStringLiteral("DAINV")).SetAsDate(c.day), platform::EAbort);
            EXPECT_EQ(env.messages.texts(), QStringList{QString::fromUtf8(c.refusal)});
            inv.Cancel();
            core->LeaveGrid();
        } else {
            EXPECT_NO_THROW(inv.FieldByName(QStringLiteral("DAINV")).SetAsDate(c.day));
            inv.FieldByName(QStringLiteral("VIFODKGTS")).SetAsFloat(1000);
            // No explicit post is made: leaving the grid stores the line, as the row count below
            // proves.
            core->LeaveGrid();
            EXPECT_TRUE(env.messages.texts().isEmpty()) << env.messages.texts().join('|').toStdString();
            ++stored;
        }
        EXPECT_EQ(inv.State(), DataSetState::Browse);
        EXPECT_EQ(env.herdScalar(QStringLiteral("SELECT COUNT(*) FROM rv_besfodinv WHERE date(DAINV) = ?"),
                                 {c.day.toString(Qt::ISODate)})
                      .toInt(),
                  c.refusal ? 0 : 1);
        // Expected after the four cases: 0, 1, 2, 2.
        EXPECT_EQ(inv.RecordCount(), stored);   // the grid shows every stored day of the period
    }
}
