#pragma once
// A Qt item model over any data set, through a data source. Rows are read by
// position (the visible rows plus the row being inserted) without moving the
// cursor; calculated fields and OnGetText see the row being read. Moving the
// current row (a grid's selection) scrolls the data set; a veto (EAbort) or
// an error leaves the data set where it was and the model tells the view to
// go back. While the data set's controls are disabled the model sends no
// signals; enabling them refreshes it once.

#include "platform/dataset/DataSource.h"

#include <QAbstractTableModel>

#include <functional>

namespace platform::ds {

// One column of a grid: a field, its width in characters, its title ("~"
// breaks it into two lines), read-only flag and group (columns with the same
// group share a header above their titles).
struct GridColumn {
    QString FieldName;
    int Width = 0;
    QString Title;
    bool ReadOnly = false;
    QString Group;
};

// Reports an error that a control caught (not EAbort, which stays silent).
// The program sets it to its message box; the default writes a warning.
using DataErrorHandler = std::function<void(const QString &message)>;
void SetDataErrorHandler(DataErrorHandler handler);
void ReportDataError(const QString &message);
// Runs fn; EAbort is swallowed, other platform errors go to ReportDataError.
// True when fn completed.
bool GuardDataAction(const std::function<void()> &fn);

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles { FieldRole = Qt::UserRole + 1, GroupRole, ReadOnlyRole };

    explicit DataSetModel(QObject *parent = nullptr);
    ~DataSetModel() override;

    void SetDataSource(DataSource *source);
    DataSource *GetDataSource() const;
    DataSet *GetDataSet() const;

    // The columns; without any, every visible field in field order.
    void SetColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &Columns() const { return columns_; }
    GridColumn ColumnAt(int column) const;
    Field *FieldAt(int column) const;
    // The name a message gives the field of a column: the field's own label,
    // else the column's title on one line, else the field's name. A column's
    // field without a label of its own takes the title as its label.
    QString ColumnLabel(int column) const;
    int ColumnOfField(const QString &fieldName) const;
    // Whether a column's cells can be edited by the column and its field (a
    // column marked read-only, a read-only or calculated field, a data set
    // that cannot be modified), the model's ReadOnly aside.
    bool ColumnEditable(int column) const;

    bool ReadOnly = false;
    // Calculated fields may be edited (a tick kept by the program elsewhere);
    // off by default: only data fields are.
    bool CalcFieldsEditable = false;
    // Runs after setData wrote a field (the view's edit or check box); the
    // grid hands it on as its OnFieldChanged.
    std::function<void(Field *field)> AfterFieldSetThroughView;
    // Writes the text of the view's open cell editor as Enter does; false when
    // it was refused (the refusal is reported, the editor stays open). Every
    // posting of the data set runs it first (CheckBrowseMode, Post) and stops
    // on false with a silent abort.
    std::function<bool()> CommitOpenEditor;

    // The data set's current row as a model row (-1 when none).
    int CurrentRow() const;
    // Scrolls the data set to a model row; EAbort and errors pass to the caller.
    void SetCurrentRow(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The data set moved to another row (or its rows changed).
    void currentRowChanged(int row);
    void stateChanged();

private:
    class Link;
    friend class Link;
    void refresh(bool layout);
    // A field shown without a label of its own takes its column's title as
    // its label, so that every message about it names what the user sees.
    void labelFields();
    void recordChanged(Field *field);
    std::unique_ptr<Link> link_;
    QList<GridColumn> columns_;
    QList<GridColumn> autoColumns_;
    int rows_ = 0;
    int cols_ = 0;
};

} // namespace platform::ds
