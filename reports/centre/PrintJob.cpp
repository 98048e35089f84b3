/*
 * Turns what is typed or ticked for a report into bounds, filters and column lists, and runs the
 * output step. ReadUrvalBound has to fill a row's bounds first; CompleteUrvalRow then opens the
 * sides left empty and decides whether the row takes part. Column choices are stored as positions
 * in the catalogue, so loading and saving must use the same catalogue size. The database functions
 * report failure through their result and let no exception out.
 */
#include "reports/centre/PrintJob.h"

#include "app/Trace.h"
#include "CommonSql/ExtData.h"
#include "CommonSql/ExtDates.h"
#include "platform/core/Exceptions.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "platform/core/Fpu.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Transaction.h"
#include "reports/PReport.h"

#include <QSqlQuery>

#include <cmath>

namespace {

// Date bounds are day counts from this day, so 1900-01-01 becomes 2.
const QDate kDayZero(1899, 12, 30);

QString DateShown(const QDate &d) { return FormatDateTime(FormatSettings().ShortDateFormat, d); }

} // namespace

double UrvalNumberMax(int maxLength)
{
    if (maxLength <= 0)
        return 999999999;
    return QString(maxLength, QLatin1Char('9')).toDouble();
}

// An unreadable number or date counts as an empty one: the lower side becomes 0 and the upper side
// the kind's maximum, for example 9999 for an edit of length 4. Typing errors therefore widen the
// selection instead of stopping it.
TUrvalBound ReadUrvalBound(quint8 kind, bool upper, QString &text, int maxLength)
{
    TUrvalBound b;
    b.Kind = kind;
    switch (kind) {
    case ukNumber: {
        double v = 0;
        if (TryTextToFloat(text.trimmed(), v)) {
            b.Number = v;
        } else {
            b.Number = upper ? UrvalNumberMax(maxLength) : 0;
            text.clear();
        }
        break;
    }
    case ukDate: {
        try {
            const QDate d = TextToDate(text.trimmed());
            // Throwing here sends an invalid date down the same path as unreadable text, so both
            // get the default bound and an emptied edit.
            if (!d.isValid())
                throw platform::EConvertError(QString());
            b.Number = double(kDayZero.daysTo(d));
            text = DateShown(d);
        } catch (const platform::EConvertError &) {
            b.Number = upper ? kUrvalDateMax : 0;
            text.clear();
        }
        break;
    }
    default: {
        // Only the bound is cut to 12 characters; the edit keeps its text as typed.
        b.Text = TrimLeftBlanks(text).left(12);
        if (upper && text.trimmed().isEmpty())
            b.Text = UrvalTextMax();
        break;
    }
    }
    return b;
}

// Only the empty sides are overwritten here, so the bounds of filled edits must already be in the
// row.
void CompleteUrvalRow(TUrvalRow &row, const QString &caption, const QString &lowText, const QString &highText,
                      int highMaxLength)
{
    const bool lowEmpty = lowText.trimmed().isEmpty();
    const bool highEmpty = highText.trimmed().isEmpty();
    row.Low.Kind = row.High.Kind = row.Kind;
    if (lowEmpty) {
        row.Low.Number = 0;
        row.Low.Text.clear();
    }
    if (highEmpty) {
        switch (row.Kind) {
        case ukNumber: row.High.Number = UrvalNumberMax(highMaxLength); break;
        case ukDate: row.High.Number = kUrvalDateMax; break;
        default: row.High.Text = UrvalTextMax(); break;
        }
    }
    if (lowEmpty && highEmpty) {
        row.Active = false;
        return;
    }
    row.Active = true;
    row.Description = caption + QLatin1Char(' ') + TrimLeftBlanks(lowText) + QStringLiteral(" - ") + TrimLeftBlanks(highText);
}

QString FeedKindFilter(bool concentrate, bool forage)
{
    QString filter;
    // The parenthesis opened by the first condition is closed by the second, so the two calls
    // belong together. With both boxes cleared both groups are added, which leaves just the feeds
    // without PS.
    if (!concentrate) {
        AddCondition(filter, QStringLiteral("(PS>6"), QStringLiteral("AND"));
        AddCondition(filter, QStringLiteral("PS=Null)"), QStringLiteral("OR"));
    }
    if (!forage) {
        AddCondition(filter, QStringLiteral("(PS<=6"), QStringLiteral("AND"));
        AddCondition(filter, QStringLiteral("PS=Null)"), QStringLiteral("OR"));
    }
    return filter;
}

QList<int> LoadColumnChoices(platform::sql::Connection &herd, int group, int report, int catalogueCount)
{
    QList<int> selected;
    try {
        QSqlQuery q = herd.query(QStringLiteral("SELECT IDCOLUMN, IDSELECTED, FREE FROM rv_rappdef WHERE IDGROUP = ? AND "
                                                "IDREPORT = ? AND IDCOLUMN BETWEEN 0 AND 999 ORDER BY IDCOLUMN"),
                                 {group, report});
        // Positions to reset are collected and written after the query is finished, so the table
        // is not changed while it is being read.
        QList<int> reset;
        int previous = -1;
        while (q.next()) {
            const int column = q.value(0).toInt();
            if (!q.value(1).isNull() && q.value(1).toInt() >= 0) {
                const int sel = q.value(1).toInt();
                // The rows arrive sorted by IDCOLUMN, so the second test catches a repeated column
                // number.
                if (sel >= catalogueCount || column <= previous)
                    reset << column;
                else if (!q.value(2).isNull() && q.value(2).toInt() >= 1)
                    ;
                else if (selected.size() < kMaxSelectedColumns)
                    selected << sel;
            }
            previous = column;
        }
        q.finish();
        for (int column : reset)
            herd.exec(QStringLiteral("UPDATE rv_rappdef SET IDSELECTED = -1 WHERE IDGROUP = ? AND IDREPORT = ? AND IDCOLUMN = ?"),
                      {group, report, column});
    } catch (...) {
        // An error during the resets also ends here and discards choices that were already read.
        return {};
    }
    return selected;
}

bool SaveColumnChoices(platform::sql::Connection &herd, int group, int report, int catalogueCount,
                       const QList<int> &selected)
{
    try {
        platform::sql::Transaction transaction(herd);
        // With 5 catalogue rows and 3 choices, columns 0 to 2 get the choices and 3 to 4 get -1,
        // which clears leftovers of a longer earlier choice. Choices beyond the catalogue count
        // are not stored.
        for (int i = 0; i < catalogueCount; ++i) {
            const QVariant sel = i < selected.size() ? selected.at(i) : -1;
            herd.exec(QStringLiteral("INSERT INTO rv_rappdef (IDGROUP, IDREPORT, IDCOLUMN, IDSELECTED, FREE) VALUES (?, ?, ?, ?, NULL) "
                                     "ON CONFLICT (IDGROUP, IDREPORT, IDCOLUMN) DO UPDATE SET IDSELECTED = excluded.IDSELECTED, FREE = NULL"),
                      {group, report, i, sel});
        }
        transaction.commit();
        return true;
    } catch (...) {
        return false;
    }
}

QStringList BuildColumnCatalogue(int group, int /*report*/)
{
    QStringList names;
    if (group == 8)
        for (int i = 0; i < RationListRowCount; ++i)
            names << RationListRowName(i);
    return names;
}

void RunGuardedOutput(const QString &reportFile, const TReportJobChoices &choices, bool printed,
                      const TReportOutputUi &ui, const TOutputGuardHooks &hooks)
{
    // The guard is created before the check is switched off, so its destructor covers everything
    // that follows.
    struct LastStep {
        const TOutputGuardHooks &hooks;
        ~LastStep()
        {
            // The control word is traced before the reset; afterwards the trace would no longer
            // show what the output left behind.
            Trace(platform::fpu::ControlWordText(), TRACE_LOCATION);
            platform::fpu::ResetControlWord();
            if (hooks.setFpuCheck)
                hooks.setFpuCheck(true);
        }
    } last{hooks};
    if (hooks.setFpuCheck)
        hooks.setFpuCheck(false);
    RunReportOutput(reportFile, choices.CreatePdf, choices.Preview, printed, ui);
}
