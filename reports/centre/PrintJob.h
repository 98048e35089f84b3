#pragma once
// The rules of a print job that need no window: reading a typed selection
// bound, completing the selection rows before a job, the feed-kind filter,
// the column choices of a report (RV_RAPPDEF) and the output phase with the
// floating-point guard around it.

#include "reports/ReportForm.h"

#include <QList>
#include <QString>

namespace platform::sql {
class Connection;
}

// Kinds of a selection row.
enum TUrvalKind : quint8 { ukNumber = 0, ukDate = 1, ukText = 2 };

// The number made of as many "9" as the edit's maximum length; 999999999 for 0.
double UrvalNumberMax(int maxLength);
// The upper bound of an empty date edit.
inline constexpr double kUrvalDateMax = 1.7e308;

// Reads a typed bound by the row's kind. Returns the bound; `text` becomes
// what the edit shows afterwards (emptied when unreadable, the date again in
// the locale's form).
TUrvalBound ReadUrvalBound(quint8 kind, bool upper, QString &text, int maxLength);

// Fills the defaults of empty edits and sets Active and Description
// (caption, a blank, the lower text and the upper text without leading
// blanks, joined by " - "); a row with both edits empty keeps its description.
void CompleteUrvalRow(TUrvalRow &row, const QString &caption, const QString &lowText, const QString &highText,
                      int highMaxLength);

// The feed-kind filter of the feedstuff reports: concentrates are PS > 6,
// forages PS <= 6; a cleared box excludes its kind (feeds without PS stay).
QString FeedKindFilter(bool concentrate, bool forage);

// Column choices of a report in RV_RAPPDEF. Load resets stored positions that
// do not fit the catalogue or break the increasing order to -1 and skips rows
// marked FREE; any error gives no choice. Save writes one row per catalogue
// position (-1 for an empty place) in one transaction; false and nothing
// written on failure.
inline constexpr int kMaxSelectedColumns = 121;
QList<int> LoadColumnChoices(platform::sql::Connection &herd, int group, int report, int catalogueCount);
bool SaveColumnChoices(platform::sql::Connection &herd, int group, int report, int catalogueCount,
                       const QList<int> &selected);

// The report's column catalogue: the ration lists' rows for group 8, else none.
QStringList BuildColumnCatalogue(int group, int report);

// The output phase after a report form ran: the floating-point check of the
// main window is off while it runs, and the last step (trace line, control
// word $37F, the check on again) runs also when an exception passes.
struct TOutputGuardHooks {
    std::function<void(bool)> setFpuCheck;   // the main window's FpuCheckOn
};
void RunGuardedOutput(const QString &reportFile, const TReportJobChoices &choices, bool printed,
                      const TReportOutputUi &ui, const TOutputGuardHooks &hooks);
