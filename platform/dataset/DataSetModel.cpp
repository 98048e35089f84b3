/*
 * Presents a data set as a Qt table model for grids. A private DataLink turns the data set's
 * events into model signals, and cells are read by buffer row, so painting never moves the cursor.
 * Row and column counts are cached by refresh, and views see new counts only through a model
 * reset. Columns are the ones set explicitly or, when there are none, the visible fields. An edit
 * through setData moves the cursor, starts an edit, writes the field and runs a hook, and a
 * refusal puts the record back.
 */
#include "platform/dataset/DataSetModel.h"

#include "platform/core/Exceptions.h"

#include <QtGlobal>

namespace platform::ds {

namespace {
// A function-local static is constructed on first use, so a handler can be installed even while
// other static objects are still being initialised.
DataErrorHandler &errorHandler()
{
    static DataErrorHandler h;
    return h;
}
} // namespace

void SetDataErrorHandler(DataErrorHandler handler) { errorHandler() = std::move(handler); }

void ReportDataError(const QString &message)
{
    if (errorHandler())
        errorHandler()(message);
    else
        qWarning("%s", qPrintable(message));
}

// Returns true only when fn ran to its end. EAbort is a silent refusal and other platform
// exceptions are reported, both giving false; exceptions of other types pass through to the
// caller.
bool GuardDataAction(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const EAbort &) {
    } catch (const platform::Exception &e) {
        ReportDataError(e.message());
    }
    return false;
}

class DataSetModel::Link : public DataLink {
public:
    explicit Link(DataSetModel *m) : model_(m) {}

protected:
    void ActiveChanged() override { model_->refresh(true); }
    void LayoutChanged() override { model_->refresh(true); }
    void DataSetChanged() override { model_->refresh(false); }
    void DataSetScrolled(int) override { emit model_->currentRowChanged(model_->CurrentRow()); }
    void RecordChanged(Field *field) override { model_->recordChanged(field); }
    // A starting insert adds a buffer row and a finished one may remove it, and the row marker
    // depends on the state, so counts and headers are refreshed before stateChanged goes out.
    void EditingChanged() override
    {
        model_->refresh(false);
        emit model_->stateChanged();
    }
    void UpdateData() override
    {
        // An editor that cannot commit is turned into EAbort, so the operation that asked for the
        // pending input stops. Without a callback there is nothing to commit.
        if (model_->CommitOpenEditor && !model_->CommitOpenEditor())
            throw EAbort();
    }

private:
    DataSetModel *model_;
};

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent), link_(std::make_unique<Link>(this)) {}

// Defined here because destroying link_ needs the complete Link type.
DataSetModel::~DataSetModel() = default;

void DataSetModel::SetDataSource(DataSource *source) { link_->SetDataSource(source); refresh(true); }
DataSource *DataSetModel::GetDataSource() const { return link_->GetDataSource(); }
DataSet *DataSetModel::GetDataSet() const { return link_->GetDataSet(); }

void DataSetModel::SetColumns(const QList<GridColumn> &columns)
{
    columns_ = columns;
    refresh(true);
}

GridColumn DataSetModel::ColumnAt(int column) const
{
    const QList<GridColumn> &cols = columns_.isEmpty() ? autoColumns_ : columns_;
    // An index outside the list, such as -1, gives a default GridColumn instead of failing, so
    // callers need no range check.
    return cols.value(column);
}

Field *DataSetModel::FieldAt(int column) const
{
    DataSet *ds = GetDataSet();
    if (!ds)
        return nullptr;
    return ds->FindField(ColumnAt(column).FieldName);
}

QString DataSetModel::ColumnLabel(int column) const
{
    Field *f = FieldAt(column);
    // A label that differs from the field name wins over the column title; the bare field name is
    // the last resort. A title "Order~No" becomes "Order No" here, on one line.
    if (f && f->DisplayLabel() != f->FieldName())
        return f->DisplayLabel();
    const QString title = ColumnAt(column).Title.split(QLatin1Char('~')).join(QLatin1Char(' ')).simplified();
    return !title.isEmpty() ? title : f ? f->FieldName() : QString();
}

// Hands column titles to fields whose label is still their name. A label set elsewhere is kept,
// and so is the title given by an earlier run.
void DataSetModel::labelFields()
{
    for (int c = 0; c < columns_.size(); ++c) {
        Field *f = FieldAt(c);
        const QString title = ColumnAt(c).Title.split(QLatin1Char('~')).join(QLatin1Char(' ')).simplified();
        if (f && !title.isEmpty() && f->DisplayLabel() == f->FieldName())
            f->SetDisplayLabel(title);
    }
}

int DataSetModel::ColumnOfField(const QString &fieldName) const
{
    const QList<GridColumn> &cols = columns_.isEmpty() ? autoColumns_ : columns_;
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataSetModel::CurrentRow() const
{
    DataSet *ds = GetDataSet();
    return ds && link_->Active() ? ds->BufferCurrentRow() : -1;
}

void DataSetModel::SetCurrentRow(int row)
{
    DataSet *ds = GetDataSet();
    // Choosing the row that is already current does nothing, so no scroll events fire. A veto of
    // the move leaves this method as EAbort.
    if (!ds || !link_->Active() || row < 0 || row == CurrentRow())
        return;
    ds->MoveToBufferRow(row);
}

// Brings the cached counts in line with the data set. With layout set, the views are reset even
// when the counts are equal, since the columns themselves may differ.
void DataSetModel::refresh(bool layout)
{
    DataSet *ds = GetDataSet();
    const bool active = ds && link_->Active();
    autoColumns_.clear();
    if (active && columns_.isEmpty())
        for (Field *f : ds->Fields())
            if (f->Visible())
                autoColumns_ << GridColumn{f->FieldName(), f->DisplayWidth(), f->DisplayLabel(), f->ReadOnly(), QString()};
    const int rows = active ? ds->BufferRowCount() : 0;
    const int cols = active ? (columns_.isEmpty() ? autoColumns_.size() : columns_.size()) : 0;
    if (layout && active)
        labelFields();
    if (layout || rows != rows_ || cols != cols_) {
        // rowCount and columnCount return these members, so they may change only between the begin
        // and end calls. Starting an insert in 10 rows gives 11 and lands here; a changed value
        // with still 10 rows only signals dataChanged.
        beginResetModel();
        rows_ = rows;
        cols_ = cols;
        endResetModel();
        if (layout)
            emit headerDataChanged(Qt::Horizontal, 0, std::max(0, cols_ - 1));
    } else if (rows_ > 0 && cols_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
        // The state markers sit in the vertical header, which dataChanged does not cover.
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }
    emit currentRowChanged(CurrentRow());
}

void DataSetModel::recordChanged(Field *field)
{
    const int row = CurrentRow();
    // When the row count no longer matches the cached one, the row number may be unknown to the
    // views, so a full refresh replaces the single-row signal.
    if (GetDataSet() && GetDataSet()->BufferRowCount() != rows_) {
        refresh(false);
        return;
    }
    if (row < 0 || row >= rows_ || cols_ == 0)
        return;
    int c0 = 0, c1 = cols_ - 1;
    // With AutoCalcFields on, one field can alter calculated columns, so the whole row is
    // repainted. With it off, a field in column 2 gives c0 = c1 = 2; a field shown in no column
    // still repaints the row.
    if (field && !GetDataSet()->AutoCalcFields) {
        const int c = ColumnOfField(field->FieldName());
        if (c >= 0)
            c0 = c1 = c;
    }
    emit dataChanged(index(row, c0), index(row, c1));
}

int DataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_; }
int DataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : cols_; }

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    DataSet *ds = GetDataSet();
    // Checks the live row count, since the cached one may lag behind until the next refresh.
    if (!ds || !index.isValid() || index.row() >= ds->BufferRowCount())
        return QVariant();
    Field *f = FieldAt(index.column());
    if (!f)
        return QVariant();
    try {
        switch (role) {
        case Qt::DisplayRole:
            // A Boolean without OnGetText is shown as a check box, so it has no text; with
            // OnGetText it becomes an ordinary text column.
            if (f->DataType() == FieldType::Boolean && !f->OnGetText)
                return QVariant();
            return ds->BufferText(index.row(), *f, true);
        case Qt::EditRole:
            return ds->BufferText(index.row(), *f, false);
        case Qt::CheckStateRole:
            if (f->DataType() != FieldType::Boolean || f->OnGetText)
                return QVariant();
            return ds->BufferValue(index.row(), *f).toBool() ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return int(f->Alignment() | Qt::AlignVCenter);
        case FieldRole:
            return QVariant::fromValue<void *>(f);
        case GroupRole:
            return ColumnAt(index.column()).Group;
        case ReadOnlyRole:
            return ColumnAt(index.column()).ReadOnly;
        default:
            return QVariant();
        }
    } catch (const platform::Exception &) {
        // A handler that fails while a cell is read leaves that cell blank; the exception must not
        // travel through Qt's painting.
        return QVariant();
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    DataSet *ds = GetDataSet();
    Field *f = FieldAt(index.column());
    if (!ds || !f || !index.isValid())
        return false;
    // Stays at record 0 until an edit has begun, so restoring it after a refused move or edit
    // changes nothing.
    DataSet::EditImage before;
    try {
        // The cursor must stand on the edited row first, because Edit and the field write act on
        // the current record.
        SetCurrentRow(index.row());
        if (!link_->Edit())
            throw EAbort();
        before = ds->SaveEditImage();
        // Only Qt::Checked (2) counts as true; 0 and the partial state 1 both store false.
        if (role == Qt::CheckStateRole)
            f->SetValue(value.toInt() == Qt::Checked);
        else
            f->SetText(value.toString());
    } catch (const EAbort &) {
        ds->RestoreEditImage(before);
        return false;
    } catch (const platform::Exception &e) {
        // a refused text is not kept, even in part (an OnSetText that set other fields first)
        ds->RestoreEditImage(before);
        ReportDataError(e.message());
        return false;
    }
    // The hook runs after the write and sees the new value. If it posts the record and then fails,
    // the restore finds that edit over and leaves the row alone.
    const bool accepted = GuardDataAction([&] {
        if (AfterFieldSetThroughView)
            AfterFieldSetThroughView(f);
    });
    // a value the hook refused is not kept while the record is still being edited
    if (!accepted)
        ds->RestoreEditImage(before);
    return accepted;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!ReadOnly && ColumnEditable(index.column())) {
        fl |= Qt::ItemIsEditable;
        // FieldAt cannot be null here, as ColumnEditable has just required a field. The condition
        // mirrors the one for the check state in data().
        if (Field *f = FieldAt(index.column()); f->DataType() == FieldType::Boolean && !f->OnGetText)
            fl |= Qt::ItemIsUserCheckable;
    }
    return fl;
}

// Lookup and aggregate fields are never editable, and calculated ones only with
// CalcFieldsEditable.
bool DataSetModel::ColumnEditable(int column) const
{
    Field *f = FieldAt(column);
    DataSet *ds = GetDataSet();
    return f && ds && !ColumnAt(column).ReadOnly && !f->ReadOnly()
           && (f->Kind() == FieldKind::Data || (CalcFieldsEditable && f->Kind() == FieldKind::Calculated))
           && ds->CanModify();
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role != Qt::DisplayRole)
            return QVariant();
        DataSet *ds = GetDataSet();
        // Only the current row carries a marker: "*" while inserting, "I" while editing, otherwise
        // a triangle.
        if (!ds || section != CurrentRow())
            return QString();
        switch (ds->State()) {
        case DataSetState::Insert:
            return QStringLiteral("*");
        case DataSetState::Edit:
            return QStringLiteral("I");
        default:
            return QStringLiteral("\u25B6");
        }
    }
    const GridColumn c = ColumnAt(section);
    switch (role) {
    case Qt::DisplayRole: {
        QString t = c.Title;
        if (t.isEmpty()) {
            // Only automatic columns fall back to the field's label; an explicit column without a
            // title keeps a blank header.
            if (Field *f = FieldAt(section))
                t = columns_.isEmpty() ? f->DisplayLabel() : QString();
        }
        // Here "~" breaks the line, so "Order~No" takes two lines in the header.
        return t.replace(QLatin1Char('~'), QLatin1Char('\n'));
    }
    case GroupRole:
        return c.Group;
    case Qt::TextAlignmentRole:
        if (Field *f = FieldAt(section))
            return int(f->Alignment() | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

} // namespace platform::ds
