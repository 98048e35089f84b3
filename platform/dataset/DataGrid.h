#pragma once
// The data grid: a QTableView over a DataSetModel with the notions the
// program's grid code is written against: column-definition lines
// ("field<TAB>width<TAB>title<TAB>T|F<TAB>group"), a title row split into a
// group half and a column half when columns are grouped, an indicator column,
// fixed (frozen) columns, an alternating row colour, cell and title colour
// hooks, and mouse hooks in grid coordinates.
//
// The grid follows the data set's current row; moving the selection scrolls
// the data set, and a veto (EAbort) puts the selection back.

#include "platform/dataset/DataSetModel.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QTableView>

#include <functional>

namespace platform::ds {

class DataGrid;

// A cell of the grid: column 0 is the indicator column when it is shown,
// row 0 the title row; -1 outside the cells.
struct GridCoord {
    int X = -1;
    int Y = -1;
};

// Attributes a cell-colour hook may change.
struct CellAttributes {
    QFont Font;
    QColor Text;
    QColor Background;
};

// Attributes a title hook may change.
struct TitleAttributes {
    QFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor Background;
};

class GroupHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GroupHeader(DataGrid *grid);
    QSize sizeHint() const override;
    // The line between the group half and the column half (header coordinates).
    int MidY() const { return height() / 2; }
    bool HasGroups() const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *e) override;

private:
    DataGrid *grid_;
};

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    DataSetModel *Model() const { return model_; }
    void SetDataSource(DataSource *source);
    DataSource *GetDataSource() const { return model_->GetDataSource(); }
    DataSet *GetDataSet() const { return model_->GetDataSet(); }

    // ---- columns ----
    // Column-definition lines; applied at once.
    QStringList Selected() const { return selected_; }
    void SetSelected(const QStringList &lines);
    void SetColumns(const QList<GridColumn> &columns);
    QList<GridColumn> Columns() const { return model_->Columns(); }
    // Applies the lines again after a change of Selected's entries.
    void ApplySelected();
    int ColumnCount() const { return model_->columnCount(); }
    Field *ColumnField(int dataColumn) const { return model_->FieldAt(dataColumn); }
    // The field of the current column.
    Field *SelectedField() const;
    void SetSelectedField(const QString &fieldName);
    // Width of a column in characters of the grid's font, as the lines give it.
    int CharWidth() const;

    // ---- appearance ----
    void SetTitleLines(int lines);
    int TitleLines() const { return titleLines_; }
    void SetShowIndicator(bool on);
    bool ShowIndicator() const { return indicator_; }
    void SetFixedCols(int n);     // data columns frozen at the left
    int FixedCols() const { return fixedCols_; }
    void SetAlternatingRowColor(const QColor &c);   // invalid: none
    QColor AlternatingRowColor() const { return altColor_; }
    void SetColumnMoving(bool on);
    bool ColumnMoving() const { return moving_; }
    void SetColumnSizing(bool on);
    bool ColumnSizing() const { return sizing_; }
    void SetReadOnly(bool on);
    bool ReadOnly() const { return model_->ReadOnly; }
    void SetRowSelect(bool on);
    // The last column fills the grid's width.
    void SetFillLastColumn(bool on);

    // ---- grid coordinates ----
    GridCoord MouseCoord(int x, int y) const;
    QRect CellRect(int col, int row) const;   // widget coordinates
    int TitleRowCount() const { return 1; }
    int TitleHeight() const;
    // Data column of a grid column (minus the indicator column).
    int DataColumn(int gridCol) const { return gridCol - (indicator_ ? 1 : 0); }
    bool IsAlternateRow(int dataRow) const { return altColor_.isValid() && dataRow % 2 == 1; }
    // The data row being painted while a colour hook runs (-1 otherwise).
    int PaintingRow() const { return paintingRow_; }

    // ---- hooks ----
    std::function<void(DataGrid &, Field *field, bool highlight, CellAttributes &)> OnCalcCellColors;
    std::function<void(DataGrid &, Field *field, TitleAttributes &)> OnCalcTitleAttributes;
    // Mouse in grid-widget coordinates (also over the titles and the indicator).
    std::function<void(DataGrid &, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown, OnMouseUp;
    std::function<void(DataGrid &, Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    std::function<void(DataGrid &)> OnDblClick;
    std::function<void(DataGrid &)> OnColEnter;
    // A cell editor for a field (a combo box, a spin box); the grid reads and
    // writes its user property as text.
    void SetCellEditor(const QString &fieldName, std::function<QWidget *(QWidget *parent)> factory);

    // Internal: for the delegate and the header.
    void calcCellAttributes(int row, int column, bool highlight, CellAttributes &attrs) const;
    void calcTitleAttributes(int column, TitleAttributes &attrs) const;
    QWidget *createCellEditor(const QString &fieldName, QWidget *parent) const;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;
    void updateGeometries() override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void syncToDataSet(int row);
    void applyColumnWidths();
    void updateFrozen();
    void fillLast();

    DataSetModel *model_;
    GroupHeader *header_;
    QTableView *frozen_ = nullptr;
    QStringList selected_;
    int titleLines_ = 1;
    bool indicator_ = true;
    int fixedCols_ = 0;
    QColor altColor_;
    bool moving_ = false;
    bool sizing_ = true;
    bool fillLast_ = false;
    bool syncing_ = false;
    mutable int paintingRow_ = -1;
    int lastColumn_ = -1;
    QHash<QString, std::function<QWidget *(QWidget *)>> editors_;
};

// Parses a column-definition line; false when it has no field.
bool ParseColumnLine(const QString &line, GridColumn &column);
QString FormatColumnLine(const GridColumn &column);

} // namespace platform::ds
