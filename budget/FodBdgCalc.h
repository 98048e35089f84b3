#pragma once
// The feed budget calculation without a window: from one budget's plan
// (rv_besfbplan) and the rations it names to the need per feedstuff, animal
// kind and month (rv_besfbf), then the stock left per month from the feed
// inventories (rv_besfodinv).
//
// Everything runs on the herd connection except the read of the mixture
// recipes, which comes from the NorFor database (FindIngredients and
// HerdFeedStuff). A run is one transaction of its own, or a savepoint inside
// the caller's (the main window's recalculation); any error rolls the whole
// run back and is passed on. One busy flag serves the whole program: a run
// asked for while another is in progress does nothing.
//
// The need is one SQL statement: a day calendar of the period (a recursive
// CTE), plan days per ration and month, mixtures resolved three levels deep
// through rv_besblandnf, the type-ration amounts with the first-calver share
// of the dry-cow columns, the young-stock amounts per growth interval, and
// the spill of the feedstuff's all-animals row. Each feed row meets its
// ration's month days once, and the rows of both ration kinds add up, so
// equal rows from different mixture paths or ration kinds are all counted.

#include "CommonSql/SqlUtils.h"
#include "budget/FodBdgPeriod.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace fodbdg {

using TMonthValues = std::array<std::optional<double>, kMaxMonths>;

// One row of the need: feedstuff, animal kind, need of months 1 to 13 and the total.
struct TNeedRow {
    int kind = 0;
    QString idfodnr;
    TMonthValues months;
    double total = 0;
};

// An inventory interval of a budget: an inventory within the period, until the
// day before the feedstuff's next inventory or the period's end.
struct TInventoryInterval {
    QString idfodnr;
    QDate from, to;
    int startMonth = 0, endMonth = 0;
    double kgDm = 0;
};

// The period of a budget (invalid dates when unset or when there is no such budget).
struct TBudgetPeriod {
    QDate from, to;
    bool isSet() const { return from.isValid() && to.isValid(); }
};
TBudgetPeriod ReadBudgetPeriod(TSqlConnection &herd, int idfb);

class TFodBdgCalc {
public:
    // herd: the herd connection; norFor: the connection to the NorFor database
    // (only used by full runs); herdKey: association x 1000000 + herd number.
    TFodBdgCalc(TSqlConnection &herd, QSqlDatabase norFor, qint64 herdKey);

    // True while any budget calculation of the program runs.
    static bool Busy();

    // A whole run for the budget: unless supplyOnly the ingredients and the
    // need, then the supply, and the calculation time stamp when the budget
    // has result rows. False when nothing ran (busy, or the period not set).
    // Errors roll the run back and are passed on.
    bool CalculateBudget(int idfb, bool supplyOnly);

    // The steps, each on its own (the caller holds the transaction).
    void RefreshIngredients();
    std::vector<TNeedRow> ComputeNeed(int idfb);
    void StoreNeed(int idfb, const std::vector<TNeedRow> &rows);
    std::vector<TInventoryInterval> InventoryIntervals(int idfb);
    void CalculateSupply(int idfb);
    void StampCalculated(int idfb);

    // Called inside the run once it is certain to go ahead (the window shows its panel).
    std::function<void()> OnRunStarting;

private:
    TSqlConnection &herd_;
    QSqlDatabase norFor_;
    qint64 herdKey_;
};

// Stock at the end of each month of one feedstuff: its need per month and its
// inventory intervals (of that feedstuff, ordered by date). Months without an
// interval are empty; the total is the balance after the last covered month.
struct TSupply {
    TMonthValues stock;
    std::optional<double> total;
};
TSupply ComputeSupply(const QDate &from, const QDate &to, const TMonthValues &need,
                      const std::vector<TInventoryInterval> &intervals);

// The day the stock lasts to, seen from month n (1 to 13) of the period:
// stock and need of each month as shown. None when the hint shows nothing.
std::optional<QDate> StockLastsUntil(const QDate &from, const TMonthValues &stock, const TMonthValues &need, int n);

} // namespace fodbdg
