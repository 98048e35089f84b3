/*
 * Fills, replaces and rolls back the rows of an in-memory table, which live in a RowStore that
 * clones share through store_. Opening goes through doOpen, which either copies the provider's
 * rows by way of LoadFrom or leaves the opening to DataSet. Code that changes rows outside the
 * normal edit path has to tell the cursors in store_->cursors through storeChanged: 2 goes out
 * before a row is removed, 1 after rows changed and 3 after the whole content was cleared or
 * replaced. The methods that do not include this table in that round refresh its own view with
 * resyncView and then send DataSetChange.
 */
#include "platform/dataset/ClientDataSet.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSource.h"

namespace platform::ds {

using detail::Row;
using detail::RowStore;

ClientDataSet::ClientDataSet() = default;
ClientDataSet::~ClientDataSet() = default;

// Builds a fresh store instead of clearing the old one, so a clone made earlier keeps the old rows
// and no longer shares with this table.
void ClientDataSet::CreateDataSet()
{
    if (Active())
        Close();
    auto store = std::make_shared<RowStore>();
    if (store_)
        store->indexDefs = store_->indexDefs;   // indexes declared before creation
    store_ = store;
    // Only data fields get a store column; calculated, lookup and aggregate fields have no stored
    // value.
    for (Field *f : fields_)
        if (f->Kind() == FieldKind::Data)
            store_->fields.append({f->FieldName(), f->DataType(), f->Size(), f->Required()});
    if (store_->fields.isEmpty())
        databaseError(QStringLiteral("Missing field definitions"));
    Open();
}

void ClientDataSet::doOpen()
{
    // With a provider the base opening is skipped: LoadFrom makes the store, the columns and the
    // rows.
    if (provider_) {
        fetchFromProvider();
        return;
    }
    DataSet::doOpen();
    // Columns are added only to a store that has none. A clone opens on a store already laid out
    // by its source, and adding them again would double the columns for every cursor.
    if (store_->fields.isEmpty())
        for (Field *f : fields_)
            if (f->Kind() == FieldKind::Data)
                store_->fields.append({f->FieldName(), f->DataType(), f->Size(), f->Required()});
}

void ClientDataSet::EmptyDataSet()
{
    checkActive();
    // A pending edit is dropped before the rows it belongs to are cleared.
    if (State() == DataSetState::Edit || State() == DataSetState::Insert)
        Cancel();
    store_->clear();
    for (DataSet *c : store_->cursors)
        if (c != this)
            c->storeChanged(nullptr, 3);
    resyncView(false);
    dataEvent(DataEvent::DataSetChange);
}

// Only the pointer is kept, so the source has to outlive its use here; nullptr makes the next
// opening a plain one.
void ClientDataSet::SetProvider(DataSet *source) { provider_ = source; }

void ClientDataSet::fetchFromProvider()
{
    // Runs before the provider is opened, so the hook can still prepare it. A provider that is
    // already open is not reopened: its present rows are copied.
    if (BeforeGetRecords)
        BeforeGetRecords(*this);
    if (!provider_->Active())
        provider_->Open();
    LoadFrom(*provider_);
}

void ClientDataSet::LoadFrom(DataSet &source)
{
    const bool wasActive = Active();
    bool hasData = false;
    for (Field *f : fields_)
        hasData = hasData || f->Kind() == FieldKind::Data;
    // Fields are taken from the source only while this table is closed. Each copied field becomes
    // a plain data field, so a calculated or lookup value is stored as it stood at the time of the
    // copy; aggregates are left out.
    if (!hasData) {
        if (wasActive)
            databaseError(QStringLiteral("Missing field definitions"));
        for (Field *sf : source.fields_) {
            if (sf->Kind() == FieldKind::Aggregate)
                continue;
            Field &f = AddField(sf->FieldName(), sf->DataType(), sf->Size(), sf->Required());
            f.SetDisplayLabel(sf->DisplayLabel());
            f.SetDisplayFormat(sf->DisplayFormat());
            // Read-only carries over from data fields only; the stored copy of a calculated or
            // lookup field stays writable.
            f.SetReadOnly(sf->ReadOnly() && sf->Kind() == FieldKind::Data);
        }
    }
    if (!store_)
        store_ = std::make_shared<RowStore>();
    if (store_->fields.isEmpty())
        for (Field *f : fields_)
            if (f->Kind() == FieldKind::Data)
                store_->fields.append({f->FieldName(), f->DataType(), f->Size(), f->Required()});
    // column map: store column -> source field
    QVector<const Field *> map;
    // Matched by name, not position. Store columns ID, NAME, NOTE and a source with NAME, ID give
    // the map {ID, NAME, nullptr}, and NOTE stays null in every row.
    for (const detail::StoreField &sf : store_->fields)
        map << source.FindField(sf.name);
    store_->clear();
    // The source's view has to be up to date before view_ is read, since the loop copies exactly
    // the rows listed there, in that order.
    source.ensureView();
    const auto &rows = source.view_;
    store_->rows.reserve(rows.size());
    for (const Row *src : rows) {
        auto row = std::make_unique<Row>();
        row->values.resize(store_->fields.size());
        for (int i = 0; i < map.size(); ++i)
            if (map.at(i)) {
                const QVariant v = source.rowValue(src, map.at(i));
                row->values[i] = v.metaType().id() == QMetaType::UnknownType
                                     ? QVariant()
                                     : ConvertToFieldType(v, store_->fields.at(i).type, store_->fields.at(i).size);
            }
        store_->addRow(std::move(row));
    }
    // Keeps the next automatic number above every loaded one. Loaded values 3, 7, 5 with a counter
    // at 1 take it to 4, 8 and 8, so the next row gets 8.
    for (const detail::StoreField &sf : store_->fields)
        if (sf.type == FieldType::AutoInc) {
            const int i = store_->fieldIndex(sf.name);
            for (auto &r : store_->rows)
                store_->nextAutoInc = std::max(store_->nextAutoInc, r->values.value(i).toLongLong() + 1);
        }
    for (DataSet *c : store_->cursors)
        if (c != this)
            c->storeChanged(nullptr, 3);
    if (wasActive) {
        resyncView(false);
        dataEvent(DataEvent::DataSetChange);
    }
}

void ClientDataSet::LoadRecord(QVariantList values, UpdateStatus status, QVariantList original)
{
    checkActive();
    if (State() == DataSetState::Edit || State() == DataSetState::Insert)
        databaseError(QStringLiteral("Dataset in edit or insert mode"));
    const int n = store_->fields.size();
    // Fits a list to the columns: missing values at the end become null, surplus ones are cut, and
    // each value is converted to its column's type.
    auto convert = [&](QVariantList &list) {
        list.resize(n);
        for (int i = 0; i < n; ++i) {
            const detail::StoreField &sf = store_->fields.at(i);
            list[i] = ConvertToFieldType(list.at(i), sf.type, sf.size);
        }
    };
    convert(values);
    auto row = std::make_unique<Row>();
    row->values = std::move(values);
    row->status = status;
    // Original values are kept for modified and deleted rows only; for other states the argument
    // is ignored. The fallback reads row->values because `values` has been moved from by then.
    if (status == UpdateStatus::Modified || status == UpdateStatus::Deleted) {
        if (original.isEmpty())
            original = row->values;
        else
            convert(original);
        row->original = std::make_unique<QVector<QVariant>>(std::move(original));
    }
    // Checked before the row is added, so a violation leaves the store as it was. A deleted row
    // does not compete for a key.
    if (status != UpdateStatus::Deleted)
        checkUnique(*row, nullptr);
    Row *added = addCheckedRow(std::move(row));
    for (const detail::StoreField &sf : store_->fields)
        if (sf.type == FieldType::AutoInc) {
            const qlonglong v = added->values.value(store_->fieldIndex(sf.name)).toLongLong();
            store_->nextAutoInc = std::max(store_->nextAutoInc, v + 1);
        }
}

void ClientDataSet::EndLoadRecords()
{
    checkActive();
    for (DataSet *c : store_->cursors)
        if (c != this)
            c->storeChanged(nullptr, 1);
    resyncView(false);
    dataEvent(DataEvent::DataSetChange);
}

void ClientDataSet::doRefresh()
{
    if (!provider_)
        return;
    // A fetch clears the store, and the logged changes would go with it.
    if (ChangeCount() > 0)
        databaseError(QStringLiteral("Must apply updates before refreshing data"));
    fetchFromProvider();
}

bool ClientDataSet::LogChanges() const { return !store_ || store_->logChanges; }

// The switch is held in the store, so it applies to every cursor that shares the rows.
void ClientDataSet::SetLogChanges(bool on)
{
    if (!store_)
        store_ = std::make_shared<RowStore>();
    store_->logChanges = on;
}

// Removes the given rows and brings all cursors up to date, this one included. An empty list is
// still worth the call: the callers have changed states and values that the final round makes the
// cursors show.
void ClientDataSet::dropRows(const std::vector<Row *> &gone)
{
    for (Row *r : gone) {
        // Each cursor hears of the row while the pointer is still valid, so it can let go of it
        // before removeRow.
        for (DataSet *c : store_->cursors)
            c->storeChanged(r, 2);
        store_->removeRow(r);
    }
    ++store_->version;
    store_->uniqueDirty = true;
    for (DataSet *c : store_->cursors)
        c->storeChanged(nullptr, 1);
}

void ClientDataSet::MergeChangeLog()
{
    if (!store_)
        return;
    // A pending edit is posted first and so becomes part of what is accepted.
    if (State() == DataSetState::Edit || State() == DataSetState::Insert)
        Post();
    // Rows to remove are collected first, so that store_->rows does not change under the loop.
    std::vector<Row *> gone;
    for (auto &r : store_->rows) {
        if (r->status == UpdateStatus::Deleted)
            gone.push_back(r.get());
        r->status = UpdateStatus::Unmodified;
        r->original.reset();
    }
    dropRows(gone);
}

// Inserted rows go, modified rows get their original values back, and deleted rows return as
// unmodified. A pending edit is cancelled, not posted.
void ClientDataSet::CancelUpdates()
{
    if (!store_)
        return;
    if (State() == DataSetState::Edit || State() == DataSetState::Insert)
        Cancel();
    std::vector<Row *> gone;
    for (auto &r : store_->rows) {
        if (r->status == UpdateStatus::Inserted) {
            gone.push_back(r.get());
            continue;
        }
        // The values are copied back before the original is released. A row without original
        // values keeps the ones it has, while its state, sortKeys and calcOwner are reset all the
        // same.
        if (r->original)
            r->values = *r->original;
            r->sortKeys.clear();
        r->original.reset();
        r->status = UpdateStatus::Unmodified;
        r->calcOwner = nullptr;
    }
    dropRows(gone);
}

void ClientDataSet::RevertRecord()
{
    checkActive();
    // During an edit only that edit is undone; logged changes need a second call. With 10 logged
    // as changed to 12 and 15 being entered, the first call gives 12 and the second 10.
    if (State() == DataSetState::Edit || State() == DataSetState::Insert) {
        Cancel();
        return;
    }
    Row *r = currentRow();
    if (!r || r->status == UpdateStatus::Unmodified)
        return;
    // Undoing an insertion means removing the row, as there is no earlier state to return to.
    if (r->status == UpdateStatus::Inserted) {
        for (DataSet *c : store_->cursors)
            c->storeChanged(r, 2);
        store_->removeRow(r);
    } else {
        if (r->original)
            r->values = *r->original;
            r->sortKeys.clear();
        r->original.reset();
        r->status = UpdateStatus::Unmodified;
        r->calcOwner = nullptr;
        ++store_->version;
        // The restored values may carry other keys than the ones replaced.
        store_->uniqueDirty = true;
        for (DataSet *c : store_->cursors)
            c->storeChanged(r, 1);
    }
    resyncView(true);
    dataEvent(DataEvent::DataSetChange);
}

void ClientDataSet::CloneCursor(ClientDataSet &source, bool reset, bool keepSettings)
{
    // Cloning onto itself would clear the very field definitions that are about to be copied.
    if (&source == this)
        return;
    if (!source.store_)
        databaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    Close();
    // Must be cleared before Open: with a provider still set, doOpen would fetch and so clear the
    // rows shared with the source.
    provider_ = nullptr;
    ClearFieldDefinitions();
    for (Field *sf : source.fields_) {
        Field *f = nullptr;
        switch (sf->Kind()) {
        case FieldKind::Data:
            f = &AddField(sf->FieldName(), sf->DataType(), sf->Size(), sf->Required());
            f->SetReadOnly(sf->ReadOnly());
            break;
        case FieldKind::Calculated:
            f = &AddCalculatedField(sf->FieldName(), sf->DataType(), sf->Size());
            break;
        case FieldKind::Lookup:
            // A lookup field without a lookup data set is left out of the clone. Otherwise the
            // clone looks values up in the same data set as the source.
            if (sf->LookupDataSet())
                f = &AddLookupField(sf->FieldName(), sf->DataType(), sf->Size(), sf->KeyFields(),
                                    *sf->LookupDataSet(), sf->LookupKeyFields(), sf->LookupResultField());
            break;
        case FieldKind::Aggregate:
            f = &AddAggregateField(sf->FieldName(), sf->Expression());
            break;
        }
        if (!f)
            continue;
        f->SetDisplayLabel(sf->DisplayLabel());
        f->SetDisplayFormat(sf->DisplayFormat());
        f->SetEditFormat(sf->EditFormat());
        f->SetDisplayWidth(sf->DisplayWidth());
        f->SetVisible(sf->Visible());
        f->SetMinValue(sf->MinValue());
        f->SetMaxValue(sf->MaxValue());
        f->Tag = sf->Tag;
    }
    // The rows are shared, not copied, so a change posted through one cursor is a change to the
    // other's rows.
    store_ = source.store_;
    // With keepSettings this table keeps its own index, filter, range and master link, and `reset`
    // has no effect. Without it everything is cleared first, and `reset` false then takes over the
    // source's settings.
    if (!keepSettings) {
        indexName_.clear();
        indexFieldNames_.clear();
        filterText_.clear();
        filtered_ = false;
        filterOptions_ = 0;
        OnFilterRecord = nullptr;
        rangeActive_ = false;
        rangeStart_.clear();
        rangeEnd_.clear();
        SetMasterSource(nullptr);
        masterFields_.clear();
        detailFields_.clear();
        SetReadOnly(false);
        statusFilter_ = usDefault;
        if (!reset) {
            indexName_ = source.indexName_;
            indexFieldNames_ = source.indexFieldNames_;
            filterText_ = source.filterText_;
            filtered_ = source.filtered_;
            filterOptions_ = source.filterOptions_;
            OnFilterRecord = source.OnFilterRecord;
            rangeActive_ = source.rangeActive_;
            rangeStart_ = source.rangeStart_;
            rangeEnd_ = source.rangeEnd_;
            masterFields_ = source.masterFields_;
            detailFields_ = source.detailFields_;
            if (source.masterSource_)
                SetMasterSource(source.masterSource_);
            SetReadOnly(source.ReadOnly());
            statusFilter_ = source.statusFilter_;
        }
    }
    Open();
    // start on the source's row when this cursor shows it
    if (Row *r = source.Active() ? source.currentRow() : nullptr) {
        const int i = findInView(r);
        if (i >= 0) {
            moveTo(i);
            // The cursor stands on a real row, so neither end flag is set, even when that row is
            // the first or last in the view.
            bof_ = eof_ = false;
            dataEvent(DataEvent::DataSetChange);
        }
    }
}

} // namespace platform::ds
