#pragma once
// The stock counts of the herd's feedstuffs (RV_BESFODINV): on a date, how
// much of a feedstuff was in store, its dry matter, and whether the amount was
// harvested. TFeedInventory holds the table of the detail editor's feedstuff
// and its rules: a new row's defaults, the kg and kg DM amounts kept in step,
// the limits and locks, and the post errors ("Felaktigt datum!" for a second
// row on the same date). The grid of the editor's "Inventering" forwards here.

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
    // Posts the pending row; a database error is shown ("Felaktigt datum!" for a
    // duplicate date) and the row stays in edit. False when the post failed.
    bool PostPending();
    // The message shown for a post error; empty for none.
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
