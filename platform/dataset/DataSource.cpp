#include "platform/dataset/DataSource.h"

namespace platform::ds {

DataSource::DataSource(DataSet *dataSet) { SetDataSet(dataSet); }

DataSource::~DataSource()
{
    SetDataSet(nullptr);
    const QList<DataLink *> links = links_;
    for (DataLink *l : links)
        l->SetDataSource(nullptr);
}

void DataSource::SetDataSet(DataSet *ds)
{
    if (ds == dataSet_)
        return;
    if (dataSet_)
        dataSet_->sources_.removeAll(this);
    dataSet_ = ds;
    if (dataSet_)
        dataSet_->sources_.append(this);
    notify(DataEvent::UpdateState, nullptr, 0);
}

void DataSource::SetEnabled(bool e)
{
    if (e == enabled_)
        return;
    enabled_ = e;
    notifyLinks(DataEvent::UpdateState, nullptr, 0);
}

DataSetState DataSource::State() const
{
    return dataSet_ && enabled_ ? dataSet_->State() : DataSetState::Inactive;
}

void DataSource::Edit()
{
    if (AutoEdit && dataSet_ && dataSet_->State() == DataSetState::Browse)
        dataSet_->Edit();
}

void DataSource::notify(DataEvent event, Field *field, int info)
{
    if (event == DataEvent::UpdateState) {
        const DataSetState s = State();
        if (s != lastState_) {
            lastState_ = s;
            notifyLinks(event, field, info);
            if (OnStateChange)
                OnStateChange(*this);
        }
        return;
    }
    if (!enabled_)
        return;
    notifyLinks(event, field, info);
    switch (event) {
    case DataEvent::FieldChange:
        if (OnDataChange)
            OnDataChange(*this, field);
        break;
    case DataEvent::RecordChange:
    case DataEvent::DataSetChange:
    case DataEvent::DataSetScroll:
    case DataEvent::LayoutChange:
        if (OnDataChange)
            OnDataChange(*this, nullptr);
        break;
    case DataEvent::UpdateRecord:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    default:
        break;
    }
}

void DataSource::notifyLinks(DataEvent event, Field *field, int info)
{
    const QList<DataLink *> links = links_;
    for (DataLink *l : links) {
        if (!links_.contains(l))
            continue;
        switch (event) {
        case DataEvent::UpdateState: {
            const bool active = l->Active();
            const bool editing = l->Editing();
            if (active != l->wasActive_) {
                l->wasActive_ = active;
                l->wasEditing_ = editing;
                l->ActiveChanged();
            } else if (editing != l->wasEditing_) {
                l->wasEditing_ = editing;
                l->EditingChanged();
            }
            break;
        }
        case DataEvent::DataSetChange:
            l->DataSetChanged();
            break;
        case DataEvent::DataSetScroll:
            l->DataSetScrolled(info);
            break;
        case DataEvent::LayoutChange:
            l->LayoutChanged();
            break;
        case DataEvent::FieldChange:
            l->RecordChanged(field);
            break;
        case DataEvent::RecordChange:
            l->RecordChanged(nullptr);
            break;
        case DataEvent::UpdateRecord:
            l->UpdateData();
            break;
        case DataEvent::CheckBrowseMode:
            l->CheckBrowseMode();
            break;
        case DataEvent::ScrollComing:
            l->ScrollComing();
            break;
        case DataEvent::FocusControl:
            l->FocusControl(field);
            break;
        }
    }
}

// ---------------------------------------------------------------------------

DataLink::~DataLink()
{
    if (source_)
        source_->links_.removeAll(this);
}

void DataLink::SetDataSource(DataSource *source)
{
    if (source == source_)
        return;
    if (source_)
        source_->links_.removeAll(this);
    source_ = source;
    if (source_)
        source_->links_.append(this);
    const bool active = Active();
    wasEditing_ = Editing();
    if (active != wasActive_) {
        wasActive_ = active;
        ActiveChanged();
    } else if (active) {
        DataSetChanged();
    }
}

DataSet *DataLink::GetDataSet() const { return source_ ? source_->GetDataSet() : nullptr; }

bool DataLink::Active() const { return source_ && source_->State() != DataSetState::Inactive; }

bool DataLink::Editing() const
{
    const DataSetState s = source_ ? source_->State() : DataSetState::Inactive;
    return s == DataSetState::Edit || s == DataSetState::Insert;
}

bool DataLink::Edit()
{
    if (!ReadOnly && source_ && !Editing())
        source_->Edit();
    return Editing();
}

// ---------------------------------------------------------------------------

void FieldDataLink::SetFieldName(const QString &name)
{
    fieldName_ = name;
    updateField();
    modified_ = false;
    if (OnDataChange)
        OnDataChange();
}

void FieldDataLink::updateField()
{
    DataSet *ds = GetDataSet();
    field_ = (ds && Active() && !fieldName_.isEmpty()) ? ds->FindField(fieldName_) : nullptr;
}

void FieldDataLink::Reset()
{
    modified_ = false;
    RecordChanged(field_);
}

void FieldDataLink::ActiveChanged()
{
    updateField();
    modified_ = false;
    if (OnActiveChange)
        OnActiveChange();
    if (OnDataChange)
        OnDataChange();
}

void FieldDataLink::LayoutChanged()
{
    updateField();
    RecordChanged(nullptr);
}

void FieldDataLink::RecordChanged(Field *field)
{
    if (!field_)
        updateField();
    if (field == nullptr || field == field_) {
        modified_ = false;
        if (OnDataChange)
            OnDataChange();
    }
}

void FieldDataLink::EditingChanged()
{
    if (OnEditingChange)
        OnEditingChange();
}

void FieldDataLink::UpdateData()
{
    if (modified_ && Editing()) {
        if (field_ && OnUpdateData)
            OnUpdateData();
        modified_ = false;
    }
}

void FieldDataLink::FocusControl(Field *field)
{
    if (field && field == field_ && OnFocusControl)
        OnFocusControl();
}

} // namespace platform::ds
