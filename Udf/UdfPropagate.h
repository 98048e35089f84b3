#pragma once
// What the young-stock editor's OK brings in line. Every ration is compared
// with the editor's snapshots: a changed header (flag 1, a new ration too)
// concerns all twelve intervals, a changed interval (flag 2) only the marked
// ones. The name and the number of animals are not compared. A flagged
// ration's feed rows follow its alternative's feed list through the shared
// row resynchronisation, unlocked amounts of the affected intervals are
// emptied, control values follow (all rows deleted on a header change alone,
// else the marked intervals' values and locks emptied, and with a header
// change every interval's control values too) and the affected intervals'
// stored results are cleared.
//
// The whole run is one savepoint on the herd connection: an error rolls all of
// it back and is passed on, so a repeated OK starts from the same state.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "Udf/UdfDerived.h"

#include <QHash>
#include <QStringList>

#include <array>

namespace udf {

// The header and interval fields the comparison reads.
const QStringList &ComparedHeaderFields();
const QStringList &ComparedIntervalFields();

struct TUdfChange {
    bool Header = false;     // flag 1
    bool Interval = false;   // flag 2
    std::array<bool, kIntervals + 1> Marked{};   // index 1..12
    bool Any() const { return Header || Interval; }
    bool Affects(int n) const { return Header || Marked[n]; }
};

class TUdfPropagate {
public:
    TUdfPropagate(TSqlConnection *herd, int planPeriod, TDataSet &headerSnapshot, TDataSet &intervalSnapshot);

    // The change of one ration against the snapshots.
    TUdfChange ChangeOf(const QVariantMap &header) const;
    void PropagateChanges();
    void ResyncRationRows(int ration, const QVariant &alternative, const TUdfChange &change);

private:
    void clearResults(int ration, const TUdfChange &change);

    TSqlConnection *herd_;
    int planPeriod_;
    QHash<int, QVariantMap> headerSnap_;
    QHash<QPair<int, int>, QVariantMap> intervalSnap_;
};

} // namespace udf
