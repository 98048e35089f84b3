#pragma once
// The stock counts of the herd's feedstuffs (RV_BESFODINV): on a date, how
// much of a feedstuff was in store, its dry matter, and whether the amount was
// harvested. TFeedInventory holds the table of the detail editor's feedstuff
// and its rules: a new row's defaults, the kg and kg DM amounts kept in step,
// the limits and locks, and the post errors ("Felaktigt datum!" for a second
// row on the same date). The grid of the editor's "Inventering" forwards here.
//
// A row typed is the user's until it is posted or given up (Escape in the
// grid): a post refused (no date, a date taken) or failed by the disk or the
// database is told in Swedish and keeps the row in edit, and the next post
// tries it again; showing the same feedstuff again keeps it.

#include "platform/dataset/DataSource.h"
#include "platform/dataset/SqlDataSet.h"

#include <QSqlDatabase>

#include <memory>

namespace registers {

class TFeedInventory {
public:
    explicit TFeedInventory(const QSqlDatabase &herd);
    ~TFeedInventory();

    platform::ds::SqlTable &Table() { return table_; }
    platform::ds::DataSource &Source() { return source_; }

    // Shows the rows of one feedstuff (by its formatted identity), ordered by date.
    void ShowFeedStuff(const QString &formattedId, const QVariant &dmPct);
    // "Lägg till": a new row of the feedstuff with its DM % and not harvested.
    void NewRow();
    // After PCTS, VIFOD or VIFODKGTS changed: the other amount follows.
    void FieldChanged(const QString &fieldName);
    // Posts the pending row. A refusal or a failure is told (unless `tell` is
    // false) in Swedish, "Felaktigt datum!" for a duplicate date, and the row
    // stays in edit. False when the row is not posted.
    bool PostPending(bool tell = true);
    // Whether a row is typed and not posted (inserted or edited).
    bool HoldsRow() const;
    // The message shown for a post error, in Swedish.
    static QString PostErrorText(const QString &databaseError);
    // The locks of the current row: date and amounts fixed on a harvested row.
    void ApplyLocks();

private:
    QSqlDatabase db_;
    platform::ds::SqlTable table_;
    platform::ds::DataSource source_;
    QString formattedId_;
    QVariant dmPct_;
    bool changing_ = false;
};

} // namespace registers
