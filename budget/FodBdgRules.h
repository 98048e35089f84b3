#pragma once
// The rules of the feed budget window that need no window: the checks of a
// budget's name and period, the numbering of budgets and plan lines, the date
// rules and defaults of plan lines, the timeline's segments, the information
// lines about missing first-calver shares, the result tabs, the grids' column
// layouts, and the inventory's conversions between kg as fed and kg dry matter.
//
// Checks answer the message to show (empty when the value passes); the
// window shows it and refuses the value. Everything reads the herd database
// through the connection it is given; values are bound, never spliced.

#include "CommonSql/SqlUtils.h"
#include "budget/FodBdgPeriod.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fodbdg {

// ---- budgets -------------------------------------------------------------------

// Column definition lines of the budget list: name, period and calculation time, read-only.
QStringList BudgetListColumns();
// "Visar arkiverade" while archived budgets are shown, "Visar inte arkiverade" otherwise.
QString ShowArchivedCaption(bool shown);

// The highest IDFB + 1 (1 for an empty table).
int NextBudgetId(TSqlConnection &herd);
// Whether any budget (archived ones included) has exactly this name.
bool BudgetNameTaken(TSqlConnection &herd, const QString &name, int exceptIdfb = 0);
// "Foderbudgeten måste ha ett unikt namn!" for a blank name or one another budget has.
QString CheckBudgetName(TSqlConnection &herd, int idfb, const QString &name);
// The checks of a new first or last day of the period (the other day as it is).
QString CheckBudgetFrom(TSqlConnection &herd, int idfb, const QDate &v, const QDate &to);
QString CheckBudgetTo(TSqlConnection &herd, int idfb, const QDate &v, const QDate &from);

// ---- plan lines ----------------------------------------------------------------

// A plan line as the rules see it: exactly one of the ration ids above 0.
struct TPlanLine {
    int idfbplan = 0;
    int idfb = 0;
    int idqlmst = 0;
    int idudfst = 0;
    int kind = 0;   // young stock: the ration's animal kind
    QDate from, to;
};

// Column definition lines of the type-ration or young-stock plan grid.
QStringList PlanColumns(bool typeRation);

// The highest IDFBPLAN of the whole table + 1.
int NextPlanLineId(TSqlConnection &herd);
// The animal kind of a young-stock ration; none when the ration is not found.
std::optional<int> YoungStockKind(TSqlConnection &herd, int idudfst);
// The latest end of the earlier lines of the same kind / the earliest start of the later ones.
QDate PreviousPlanEnd(TSqlConnection &herd, int idfb, int idfbplan, int idqlmst, int idudfst, int kind);
QDate NextPlanStart(TSqlConnection &herd, int idfb, int idfbplan, int idqlmst, int idudfst, int kind);
// The dates a new line gets when its ration is chosen (only the empty ones change).
void DefaultPlanDates(TSqlConnection &herd, const QDate &budgetFrom, const QDate &budgetTo, TPlanLine &line);
// The date rules of a line's first and last day.
QString CheckPlanFrom(TSqlConnection &herd, const QDate &budgetFrom, const QDate &budgetTo, const TPlanLine &line,
                      const QDate &v);
QString CheckPlanTo(TSqlConnection &herd, const QDate &budgetTo, const TPlanLine &line, const QDate &v);
// "Fältet 'Quelmirastat' måste ha ett värde" (or 'Ungdjursfoderstat') for a line without its ration.
QString MissingRationText(bool typeRation);
// "Välj quelmirastat först! Det inskrivna datumet tas bort." (or "Välj
// ungdjursfoderstat först! ..."): a date typed into a line without its ration,
// which the window drops before it takes the user to the ration.
QString RationFirstText(bool typeRation);
// "Välj fodermedel först! Det inskrivna värdet tas bort.": a figure or date
// typed into an inventory row without its feedstuff, dropped alike.
QString FeedFirstText();
// Whether a ration counts as calculated (its server function answers 1).
bool QlmstCalculated(TSqlConnection &herd, int idqlmst);
bool UdFstCalculated(TSqlConnection &herd, int idudfst);

// ---- timeline ------------------------------------------------------------------

inline const QColor kCalculatedColor(142, 193, 142);
inline const QColor kNotCalculatedColor(255, 98, 98);
inline const QColor kSeparatorColor(128, 128, 128);
inline constexpr int kMaxBarWidth = 369;

struct TTimelineSegment {
    int left = 0, width = 0;
    int id = 0;                 // the ration
    QString name;
    bool calculated = false;    // green; type rations also need a first-calver share
    int separatorLeft = -1;     // a one-pixel grey separator at this left, -1 none
};

// One pixel per day plus a border pixel on each side, at most 369.
int TimelineBarWidth(const QDate &from, const QDate &to);
// The bars of the timeline, by the animal kind they show: cows the type-ration lines, heifers, bulls and steers the
// young-stock lines of that kind.
inline constexpr TAnimalKind kTimelineBars[] = {kCows, kHeifers, kBulls, kSteers};
// The segments of a bar.
std::vector<TTimelineSegment> TimelineSegments(TSqlConnection &herd, int idfb, const QDate &budgetFrom,
                                               const QDate &budgetTo, TAnimalKind bar);

// ---- information lines ---------------------------------------------------------

struct TInfoLine {
    int idqlmst = 0;
    QString text;
    bool archived = false;
    // A line that names a planned ration the budget gets nothing from (its
    // ration is idqlmst, or the young-stock ration idudfst).
    bool notCalculated = false;
    int idudfst = 0;
};
// One line per type-ration line of the budget whose ration has no first-calver share;
// then one line per planned ration, column or mean level that gives the budget nothing
// because it is not calculated.
std::vector<TInfoLine> InfoLines(TSqlConnection &herd, int idfb);

// ---- results -------------------------------------------------------------------

// The tabs of the results, in the order of the tab bar: the need overview, the
// stock comparison (all animals), then the need of each animal kind.
enum class TResultTab { NeedOverview, StockComparison, Cows, Heifers, Bulls, Steers };
inline constexpr int kResultTabCount = 6;
// "Behovsberäkning", "Lagerjämförelse", "Behov Mjölkkor", "Behov Kvigor", "Behov Tjurar", "Behov Stutar".
QString ResultTabCaption(TResultTab tab);
// The tab's animal kind: all animals on the first two tabs, else the tab's kind.
TAnimalKind ResultAnimalKind(TResultTab tab);
// Column definition lines of the result grid (every tab but the need overview)
// and of the need overview for the months of the period, group titles from monthNames.
QStringList ResultColumns(TResultTab tab, const QDate &from, const QDate &to, const QStringList &monthNames);
QStringList NeedOverviewColumns(const QDate &from, const QDate &to, const QStringList &monthNames);
// The dry matter that converts a feedstuff's figures: the user's, else NorFor's.
std::optional<double> EffectiveDryMatter(const std::optional<double> &userPcts, const std::optional<double> &norForDm);

// ---- inventory -----------------------------------------------------------------

// Column definition lines of the inventory grid.
QStringList InventoryColumns();

struct TInventoryAmounts {
    std::optional<double> pcts, vifod, vifodkgts;
};
// The amounts after a change of PCTS, VIFOD or VIFODKGTS (field names), when a
// NorFor dry matter exists for the feedstuff; nothing is converted with a PCTS of 0.
TInventoryAmounts ConvertInventory(const TInventoryAmounts &in, const QString &changedField, bool hasNorForDm);
// The upper limit of VIFODKGTS for a dry-matter percentage.
double InventoryDmLimit(double pcts);
// A new row when the tab's results hold no feedstuff to choose.
QString NoFeedsText();

// ---- labels --------------------------------------------------------------------

// The name a refusal gives a field: its column's title on one line ("Mängd~kg TS"
// is "Mängd kg TS", "Inventerings-~datum" is "Inventeringsdatum").
QString TitleLabel(const QString &title);
// (field, label) for every ungrouped column of a grid's definition lines; a
// drop-down's name column also labels the key it sets (FeedDesc IDFODNR,
// QlmstDesc IDQLMST, UdFstDesc IDUDFST).
QList<std::pair<QString, QString>> FieldLabels(const QStringList &columnLines);

} // namespace fodbdg
