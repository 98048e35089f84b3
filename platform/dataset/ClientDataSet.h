#pragma once
// The in-memory table (client data set, virtual table): rows defined by
// AddField and created by CreateDataSet, or fetched from a provider (any other
// data set). It keeps a change log of original values and row states for
// DiffGrams, has named and unique indexes, aggregates, clones that share its
// rows with their own cursor, index, filter and range, and can merge or cancel
// its changes.

#include "platform/dataset/DataSet.h"

namespace platform::ds {

class ClientDataSet : public DataSet {
public:
    ClientDataSet();
    ~ClientDataSet() override;

    // Creates the storage from the declared fields and opens the table.
    void CreateDataSet();
    // Removes every row (no change log entries); the table stays open.
    void EmptyDataSet();

    // ---- provider ----
    // The rows come from another data set (opened when needed): Open and
    // Refresh copy its visible rows and, when no field was declared, its
    // fields. BeforeGetRecords runs before each fetch.
    void SetProvider(DataSet *source);
    DataSet *Provider() const { return provider_; }
    std::function<void(ClientDataSet &)> BeforeGetRecords;
    // Copies fields (when none are declared) and rows of a data set into this
    // table, replacing its rows; the log is not touched.
    void LoadFrom(DataSet &source);

    // ---- change log ----
    bool LogChanges() const;
    void SetLogChanges(bool on);
    // Accepts every change: inserted and modified rows become unchanged,
    // deleted rows go.
    void MergeChangeLog();
    // Undoes every change since the last merge.
    void CancelUpdates();
    // Undoes the changes of the current row.
    void RevertRecord();
    bool HasChanges() const { return ChangeCount() > 0; }

    // ---- rows as a stored change document holds them ----
    // Stores a row without events or edit state: values in the order of the
    // data fields, its state in the change log and, for a modified or deleted
    // row, its values before the change (the row's old values; the current
    // values when none are given). A deleted row keeps the values given. A
    // unique index that already holds the key raises the key violation and
    // nothing is stored. The cursors show the rows after EndLoadRecords.
    void LoadRecord(QVariantList values, UpdateStatus status = UpdateStatus::Unmodified,
                    QVariantList original = {});
    // Brings every cursor on the rows up to date after LoadRecord calls.
    void EndLoadRecords();

    // ---- clones ----
    // Makes this table a second cursor over source's rows (its own current
    // row). reset false: takes over source's index, filter, range and master
    // link; reset true: none of them. This table's own settings are dropped.
    void CloneCursor(ClientDataSet &source, bool reset, bool keepSettings = false);

    // ---- aggregates ----
    bool AggregatesActive = true;

protected:
    void doOpen() override;
    void doRefresh() override;

private:
    void fetchFromProvider();
    void dropRows(const std::vector<detail::Row *> &gone);
    DataSet *provider_ = nullptr;
};

} // namespace platform::ds
