#pragma once
// Data source and data link: how controls, grids, navigators and detail data
// sets hear of a data set's changes. A data set notifies every data source
// attached to it; a data source notifies its links and fires its own events.
// While the data set's controls are disabled nothing is sent; enabling them
// again sends one "data set changed".

#include "platform/dataset/DataSet.h"

#include <functional>

namespace platform::ds {

class DataLink;

class DataSource {
public:
    explicit DataSource(DataSet *dataSet = nullptr);
    ~DataSource();
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    QString Name;
    DataSet *GetDataSet() const { return dataSet_; }
    void SetDataSet(DataSet *ds);
    // Editing a control puts the data set into edit state when set (default).
    bool AutoEdit = true;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);
    DataSetState State() const;
    // Puts the data set in edit state when AutoEdit allows it and it is browsing.
    void Edit();

    std::function<void(DataSource &, Field *field)> OnDataChange;
    std::function<void(DataSource &)> OnStateChange;
    std::function<void(DataSource &)> OnUpdateData;

    const QList<DataLink *> &Links() const { return links_; }

private:
    friend class DataSet;
    friend class DataLink;
    void notify(DataEvent event, Field *field, int info);
    void notifyLinks(DataEvent event, Field *field, int info);
    DataSet *dataSet_ = nullptr;
    bool enabled_ = true;
    DataSetState lastState_ = DataSetState::Inactive;
    QList<DataLink *> links_;
};

// Base of every control link. Override the notifications you need.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    DataSource *GetDataSource() const { return source_; }
    void SetDataSource(DataSource *source);
    DataSet *GetDataSet() const;
    bool Active() const;      // attached to an open data set
    bool Editing() const;     // the data set is in edit or insert state
    bool ReadOnly = false;
    // Edit through the data source's AutoEdit; true when the data set is editing afterwards.
    bool Edit();

protected:
    friend class DataSource;
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(Field *field) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    virtual void ScrollComing() {}
    virtual void FocusControl(Field *field) {}

private:
    DataSource *source_ = nullptr;
    bool wasEditing_ = false;
    bool wasActive_ = false;
};

// A link to one field of the data source's data set (data-aware controls).
class FieldDataLink : public DataLink {
public:
    const QString &FieldName() const { return fieldName_; }
    void SetFieldName(const QString &name);
    Field *GetField() const { return field_; }
    // Marks the control's input as changed (written back by UpdateData).
    void Modified() { modified_ = true; }
    bool IsModified() const { return modified_; }
    void Reset();   // discards the control's input: RecordChanged(field) again

    std::function<void()> OnDataChange;       // show the field's value
    std::function<void()> OnUpdateData;       // write the control's input to the field
    std::function<void()> OnEditingChange;
    std::function<void()> OnActiveChange;
    std::function<void()> OnFocusControl;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(Field *field) override;
    void EditingChanged() override;
    void UpdateData() override;
    void FocusControl(Field *field) override;

private:
    void updateField();
    QString fieldName_;
    Field *field_ = nullptr;
    bool modified_ = false;
};

} // namespace platform::ds
