#pragma once
// What the type-ration editor's OK brings in line: every ration is compared
// with the editor's snapshots (the header and column rows as the editor found
// them) and the feed and control rows and stored results of what changed
// follow. A changed yield value takes its level's data along (MoveLevelData);
// each changed column's feed rows follow the ration's feed-ration alternative
// through the shared row resynchronisation, with the amounts, locks, limits
// and control values of the affected levels emptied (ResyncColumnRows).
//
// Marks, per ration and column while the run goes on:
//   H  a header setting that concerns every column changed
//   W  the column changed as a whole
//   Y  some yield value changed (old and new value per level)
//   D  a dry-cow weight changed for some levels only (kept for the ration)
//   L1..L21  the level is affected
//
// The whole run is one savepoint on the herd connection: an error rolls all of
// it back and is passed on, so that a repeated OK starts from the same state.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "Qlmst/QlmstDerived.h"

#include <QStringList>

#include <array>
#include <functional>

namespace qlmst {

// The header and column fields the snapshots hold and the comparison reads.
const QStringList &SnapshotHeaderFields();
const QStringList &SnapshotColumnFields();

struct TChangeMarks {
    bool H = false, W = false, Y = false, D = false;
    std::array<bool, kLevels + 1> L{};   // index 1..21
    std::array<QVariant, kLevels + 1> OldYield, NewYield;
    bool Any() const { return H || W || Y || D; }
    void ClearColumnMarks()
    {
        W = Y = false;
        L.fill(false);
        OldYield.fill(QVariant());
        NewYield.fill(QVariant());
    }
};

// Whether two stored values differ (unequal, or one empty and the other not).
bool ValuesDiffer(const QVariant &a, const QVariant &b);

class TQlmstPropagate {
public:
    // The snapshots: all header rows (IDQLMST and the header fields) and all
    // column rows (IDQLMST, IDQLMSTK and the column fields) as they were.
    TQlmstPropagate(TSqlConnection *herd, int planPeriod, TDataSet &headerSnapshot, TDataSet &columnSnapshot);

    void PropagateChanges();
    void MoveLevelData(int ration, int column, TChangeMarks &marks);
    void ResyncColumnRows(int ration, int column, int alternative, const TChangeMarks &marks);

private:
    void propagateRation(const QVariantMap &header);
    void clearLevelResults(int ration, int column, const TChangeMarks &marks);

    TSqlConnection *herd_;
    int planPeriod_;
    QHash<int, QVariantMap> headerSnap_;
    QHash<QPair<int, int>, QVariantMap> columnSnap_;
};

// Runs the work in a transaction of its own on the connection (a savepoint
// when one is open): committed when it ends, rolled back and passed on when it
// raises.
void RunInTransaction(TSqlConnection *connection, const std::function<void()> &work);

// The rows of a statement as maps keyed by upper-case column names.
QVector<QVariantMap> SelectRows(TSqlConnection *connection, const QString &sql, const QVariantList &values = {});
// The rows of a data set (all visible rows) as maps keyed by upper-case names.
QVector<QVariantMap> DataSetRows(TDataSet &dataSet);

} // namespace qlmst
