#pragma once
// The data grid: a QTableView over a DataSetModel with the notions the
// program's grid code is written against: column-definition lines
// ("field<TAB>width<TAB>title<TAB>T|F<TAB>group"), a title row split into a
// group half and a column half when columns are grouped, an indicator column,
// fixed (frozen) columns, an alternating row colour, cell and title colour
// hooks, and mouse hooks in grid coordinates. The mouse hooks hear the
// frozen columns too; those follow the grid's setMouseTracking (on from the
// start), also when the grid makes them anew.
//
// The grid follows the data set's current row; moving the selection scrolls
// the data set, and a veto (EAbort) puts the current cell and the selection
// (the whole row in a row-select grid) back on the data set's row, also where
// the click that asked for the move would select the row it points at. A
// click on a column title, the frozen columns' too, selects no column and
// moves no current row: a window that sorts on it keeps its current record.
// Frozen columns are a view of their own at the left; the scrolling part
// begins where they end, so nothing of it ever lies under them, and it
// scrolls sideways by whole columns: its first column always shows whole
// beside the frozen ones (also at the end of the scroll bar, where the last
// columns may leave room at the right), one notch of the wheel or one arrow
// click moves one column, and the bar's place is always the first column
// shown (after a change of columns, rows or size too). A grid without frozen
// columns scrolls smoothly by pixels. A cell of a frozen column opens its
// editor in the frozen part, by a key, F2, Tab or a double-click; every
// editor, frozen or not, is written and closed through the grid and its rules
// (Tab's next input cell, Enter's move down). A move by key, click or the data set (a sort)
// brings the current cell into view; a key typed on a current cell that the
// scroll bar took out of view brings it back before its editor opens, so a
// typed value lands where it is seen.
//
// An open cell editor never moves out of sight with its cell: a scroll the
// user makes (the wheel or a sideways swipe, the scroll bars, a held scroll
// arrow) first ends the edit as leaving the cell does; a text refused then
// (told once) keeps the editor open and the grid where it was; a press on the
// grid or its scroll bars does nothing more until the text is corrected or
// dropped, without another word: the rest of such a press (its release, a
// double-click, a move with the button held) acts nowhere, on a title neither.
// Grids that scroll together (ScrollTogether)
// follow the same rule as one, and a press on the scroll bar of either leaves
// the keyboard with the grid typed in (the next key opens its cell again). A change of size is no leave: a grid made
// smaller or larger keeps its open editor open with its text (refused or
// not), tells nothing and brings the cell back into view, the frozen columns
// giving it room while the edit is open in a grid too narrow for both: by
// whole columns at their right, so that every column shown shows whole beside
// the next; a grid scrolling together with it shows as many frozen columns and
// goes to the same column, also when the grids take their new sizes one after
// the other. A text written there (not one dropped by Escape) is read in its
// own cell: the frozen columns keep giving its column that room while the
// current cell stays in it, and come all back at a move to another column or
// a scroll the user makes. Where a change of size or of that room moved the
// grid away from the place the user had scrolled to, the grid goes back
// towards that place at the next change, as far as the cell being typed in
// (or just typed, or else the current one) stays whole in view: a window made
// larger again shows what the user had in view, every column it has room for.
// A double-click in a grid with a double-click action (OnDblClick) does that
// action only: it opens no cell editor. When the action opened a window, the
// cell under it is not taken as chosen for typing: a key typed afterwards
// opens no editor there until a press on a cell or a move to another cell
// chooses one (F2 still opens it); an action that opened nothing leaves the
// cell as a click does.
//
// A cell editor's text is written when it is committed (Enter, Tab, leaving
// the cell: a press on another cell, or an arrow or page key that the editor
// passes on, which moves nothing over a refused text; a press in its window on something that takes no focus such as
// a window tab: EndEditInProgress; not when another window takes the
// activation, nor when a menu opens or the menu bar takes the keys by Alt or a
// press: the command chosen there posts what it needs) and, the same way,
// before any posting of the data set
// (CheckBrowseMode, Post: a window's post before a column change, a
// calculation, saving or closing); a refused text (no number, out of range, a
// check of the field or the hook) is reported and keeps the editor open with
// the text as typed, until it is corrected or cancelled with Escape, and a
// posting it stopped ends with a silent abort; a message or a dialog taking
// the focus for a while does not refuse it again. A refused value is not kept in
// the row (the row itself, also one being inserted, stays). A write that the
// disk or the database failed (OnFieldChanged's storing raised EDatabaseError
// or a storage fault) is told and is no refusal: the text stays in its editor,
// and the next Enter, leave (a press on another row too) or posting writes it
// again, telling the failure again if it fails again.
// In an editable grid Tab and Shift+Tab (and Enter's move down, where the grid
// has it) go to the next or previous cell that can be typed in, across rows,
// past read-only and calculated cells and cells its OnCellEditable rules out,
// so that each typed value lands in the column it was typed for; with no such
// cell ahead the focus goes on to the next control. Enter in an editable grid
// stays in the grid, with or without an open editor: it never presses a
// dialog's default button (a read-only list that only picks keeps it).
// A typed character acts only on the cell it was typed into: a cell that
// cannot be edited (a read-only column, field, grid or data set) takes it as
// nothing, and a check-box cell (a Boolean field) changes by Space or a click
// only and never opens a text editor. A number cell (a spin box or another
// editor whose input hints take numbers only, or the grid's own editor on a
// number field) opens only on a key that a number can start with: any other
// key, Space too, beeps and leaves the cell as stored.
// In a dialog, Escape in an open editor drops its text unchecked and the
// dialog stays; Escape with no editor open, Avbryt and the close button drop
// the open editors unchecked and leave the dialog (platform/ui/InputRules.h);
// the wheel steps no cell editor.
// A column's field without a label of its own takes the column's title as its
// label, so messages about it name what the user sees.

#include "platform/dataset/DataSetModel.h"
#include "platform/ui/InputRules.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include <functional>

class QMimeData;

namespace platform::ds {

class DataGrid;
class FrozenColumnsView;

// ---- Drag and drop between the program's controls ----
// A drag started by one of the program's controls carries the control itself
// (in this process only), so that a drop target can accept or refuse by
// source the way the original drag-over handlers did. The MIME data also
// holds the source's object name under DragSourceMimeType.
QString DragSourceMimeType();
// New MIME data naming the source; the caller hands it to a QDrag.
QMimeData *NewDragMimeData(QObject *source);
// The control a drag came from; nullptr for a drag from outside the program
// or from a source that no longer exists.
QObject *DragSourceOf(const QMimeData *mime);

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
    int MidY() const;
    bool HasGroups() const;
    // Lines the widest-wrapped title of the shown sections takes at their widths.
    int TitleLinesNeeded() const;
    // Lines of the group half.
    int GroupLines() const;
    // Width a section needs for the longest word of its title (0 without a title).
    int WidestTitleWord(int section) const;
    // The font a section's title is measured in.
    QFont TitleFont(int section) const;
    static constexpr int kTitlePadding = 3;
    // The grid is going: sizes and paints asked while Qt tears the widgets down read no grid.
    void Detach() { grid_ = nullptr; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *e) override;

private:
    DataGrid *grid_;
};

class DataGrid : public QTableView, public platform::ui::PendingInput {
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
    // Width of one character of a column's width in characters.
    int CharWidth() const;
    // Room around a cell's text.
    static constexpr int kCellPadding = 8;
    // Width of the indicator column.
    static constexpr int kIndicatorWidth = 14;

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
    // Calculated fields can be edited in the grid (their OnFieldChanged keeps the value).
    void SetCalcFieldsEditable(bool on) { model_->CalcFieldsEditable = on; }
    // The last column fills the grid's width.
    void SetFillLastColumn(bool on);
    // Enter that commits a cell moves down the same column, to the next row
    // whose cell can be typed in.
    void SetEnterMovesDown(bool on) { enterMovesDown_ = on; }
    bool EnterMovesDown() const { return enterMovesDown_; }

    // ---- cells that take input ----
    // Whether a cell of an editable column can be typed in by its row's
    // values; asked with the cell's row as the data set's current record (as
    // OnCalcCellColors is). A grid with the rule takes input also while it is
    // made read-only at one cell (a window that sets the grid read-only on the
    // cells that cannot be typed in).
    std::function<bool(DataGrid &, Field *field)> OnCellEditable;
    // Whether a cell (data row, data column) can be typed in by its column,
    // field and OnCellEditable, the grid's read-only state aside.
    bool CellTakesInput(int row, int column) const;
    // Whether a column shows, in the frozen part or in the scrolling part.
    bool ColumnShown(int column) const;
    // Whether a column is one of the frozen columns (the first FixedCols in the grid's order).
    bool IsFrozenColumn(int column) const;
    // The width of a column, wherever it shows.
    int ColumnWidth(int column) const;
    // Whether the grid takes typed input: not read-only, or a grid whose
    // cells decide (OnCellEditable).
    bool TakesInput() const { return !ReadOnly() || OnCellEditable != nullptr; }
    // Tab's move from the current cell (Shift+Tab's when not `forward`).
    void TabToInputCell(bool forward);

    // ---- grid coordinates ----
    // Over the frozen columns these are the frozen columns, however far the
    // grid is scrolled sideways.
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
    // A field was changed through the grid (a cell edit or a check-box click):
    // runs after the new value is in the field, with the data set still in
    // edit mode. An EAbort or error from the hook goes to the data error handler.
    std::function<void(DataGrid &, Field *field)> OnFieldChanged;

    // ---- drag and drop ----
    // BeginDrag(false) arms a drag from this grid that starts once the pointer
    // has moved by the platform's start distance with the left button held
    // (call it from OnMouseDown); BeginDrag(true) starts it at once. The drag
    // carries this grid as its source (DragSourceOf). OnEndDrag runs when it is over.
    void BeginDrag(bool immediate);
    // Cancels an armed drag that has not started yet.
    void CancelDrag();
    bool Dragging() const { return dragArmed_ || dragRunning_; }
    std::function<void(DataGrid &)> OnEndDrag;
    // A drag moves over the grid: the hook sets accept (false when it is left
    // unset or the hook is missing). x and y are grid-widget coordinates, as
    // MouseCoord takes them. A grid with the hook accepts drops, over its
    // frozen columns too.
    std::function<void(DataGrid &, QObject *source, int x, int y, bool &accept)> OnDragOver;
    // An accepted drag was dropped at x, y (grid-widget coordinates).
    std::function<void(DataGrid &, QObject *source, int x, int y)> OnDragDrop;

    // Closes an open cell editor as Escape in it does: its text, refused or
    // not, is dropped and nothing is written (a dialog's Avbryt).
    void CancelEditing();
    // An open cell editor is an edit in progress; Escape and a dialog's way
    // out drop it (platform/ui/InputRules.h): CancelEditing.
    bool HoldsEditInProgress() const override;
    void DropPendingInput() override { CancelEditing(); }
    // Ends an open cell editor as leaving its cell does: its changed text is
    // written and the editor closes, the grid keeping the focus; false when
    // the text was refused (reported; the editor keeps it and the focus).
    bool EndEditInProgress() override;
    // The open cell editor: the refused one, else the one whose write failed, else the open one.
    QWidget *HeldField() override;
    // The open editor of a cell, in whichever part of the grid shows it; nullptr without one.
    QWidget *CellEditor(const QModelIndex &index) const;
    // Whether a cell editor still holds a text the grid refused to write.
    bool HoldsRefusedText() const;
    // Whether a cell editor holds a text whose write the disk or the database failed
    // (told): it waits for the next Enter, leave of the cell or posting.
    bool HoldsFailedWrite() const;
    // Whether the last write of a cell's text failed for the disk or the database (an
    // EDatabaseError or a storage fault from OnFieldChanged's storing, not a refusal of the
    // text); asking forgets it.
    bool TakeWriteFailure();

    // A typed key acts on its own cell only: there is no search that moves to
    // the next row whose text starts with it, so a key on a cell that cannot
    // be edited does nothing.
    void keyboardSearch(const QString &search) override;
    // Opens a cell's editor, as QAbstractItemView does.
    using QTableView::edit;

    // A cell editor for a field (a combo box, a spin box); the grid reads and
    // writes its user property as text. A list (a combo box that takes no
    // typing) opens on the stored entry, or with nothing chosen on an empty
    // cell, and writes only an entry the user chose.
    void SetCellEditor(const QString &fieldName, std::function<QWidget *(QWidget *parent)> factory);

    // Grids that scroll together sideways (a window's amounts above the results
    // of the same columns): a scroll of either moves the other to the same place,
    // at once and without echo. A scroll the user makes ends an open edit in
    // either grid first; a text refused then (told once) keeps both grids where
    // they are.
    static void ScrollTogether(DataGrid *a, DataGrid *b);
    // Whether a widget is this grid or a grid scrolling together with it.
    bool ScrollsWith(const QWidget *widget) const;

    // Internal: for the delegate, the frozen part and the header.
    void calcCellAttributes(int row, int column, bool highlight, CellAttributes &attrs) const;
    void calcTitleAttributes(int column, TitleAttributes &attrs) const;
    QWidget *createCellEditor(const QString &fieldName, QWidget *parent) const;
    // Writes an editor's text, in whichever part of the grid it is open.
    void commitCellEditor(QWidget *editor);
    // The one way every cell editor closes, frozen or not: the part that holds it
    // lets it go, then the grid's rules follow (Tab and Shift+Tab to the next input
    // cell, Enter's move down, the focus kept in the grid).
    void closeCellEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);
    // An edit asked of either part, under the grid's rules.
    bool editCell(const QModelIndex &index, EditTrigger trigger, QEvent *event) { return edit(index, trigger, event); }

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
public:
    // A frozen cell's place is in the frozen part, left of the scrolling part (so never a
    // scrolling cell's place: a selection the view makes between two places picks no such cell).
    QRect visualRect(const QModelIndex &index) const override;
protected:
    // A selection between two places that reaches into the frozen part selects nothing more than
    // the move that asked for it (the grid selects one cell or row, the current one).
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void doDblClickAction();
    void startDrag();
    // A drag over (or dropped at) p, in grid-widget coordinates.
    void dragOverAt(QDragMoveEvent *e, QPoint p);
    void dropAt(QDropEvent *e, QPoint p);
    void syncToDataSet(int row);
    // Paints a row anew, its frozen columns too.
    void repaintRow(int row);
    // The current cell and the selection on the data set's row (after a veto).
    void restoreSelection(int column);
    // Whether a cell's editor takes a number only.
    bool numberCell(const QModelIndex &index) const;
    void applyColumnWidths();
    // The next (or previous) cell after `row`, `column` in the grid's order
    // that can be typed in; invalid when there is none.
    QModelIndex nextInputCell(int row, int column, bool forward) const;
    void updateFrozen();
    // Paints the indicator column anew (the current row's mark).
    void updateIndicator();
    // Whether the frozen part is there and shown.
    bool hasFrozen() const;
    // Widths of the frozen columns shown, in the grid's order.
    QList<int> frozenWidths() const;
    // The cell of an editor open in the scrolling part; invalid without one.
    QModelIndex openScrolledCell() const;
    // The scrolling cell the frozen part gives room to: the one being typed in, else the
    // current cell while it stays in the column whose typed text was just written (so that
    // what was typed can be read in its cell); invalid without one.
    QModelIndex roomCell() const;
    // How many frozen columns the frozen part shows, whole and from the left: all of them,
    // or beside the cell they give room to (roomCell, here or in a grid scrolling together
    // with this one) as many as leave it room in a grid too narrow for all.
    int frozenShown() const;
    // The width the frozen part takes: that of the frozen columns it shows.
    int frozenRoom() const;
    // The frozen part takes the width frozenRoom gives it now (an editor opened or closed, a
    // new size), in the grids scrolling together with this one too; whether its width changed.
    bool fitSide();
    // The strip left of the scrolling part: the indicator and the frozen columns.
    void layoutSide();
    // The height of the title row: the most either part's titles need.
    int titleRowHeight() const;
    // By whole columns the scrolling part shows the column the sideways bar stands at,
    // beginning whole beside the frozen columns (also at the end of the bar).
    void alignScrolledEdge();
    // A scroll the user makes: an open edit in this grid or a grid scrolling with it
    // ends first; false when a text was refused (now, told once, or before).
    bool endEditBeforeScroll();
    // The scroll bars that a scroll of the user's goes through.
    bool isScrollBar(QObject *object) const;
    // A sideways turn of the wheel in a grid with frozen columns: one column a notch (any turn
    // over the sideways bar is one).
    bool wheelAcross(QWheelEvent *e, bool overSidewaysBar = false);
    // The grids scrolling together with this one follow its sideways position.
    void movePartners();
    // The keyboard moved to this grid (`now`) from a grid scrolling with it (`old` within it).
    void focusTaken(QWidget *old, QWidget *now);
    // The sideways position a partner moved this grid to, taken once this grid's range
    // reaches it (after its own layout).
    void followWantedAcross();
    // The double-click action, and whether it opened a window or moved the focus.
    bool runDblClickAction();
    // After a change of size or of the frozen part's room (an edit opened or ended): the grid
    // goes sideways to the place nearest the user's own that shows the cell the frozen part
    // gives room to whole (after the layout took it away from the user's place, the current
    // cell), so that a grid made larger again comes back to where the user had it.
    void keepInView();
    // A scroll the user made here or in a grid scrolling with this one: the place the grid
    // stands at is the user's, and the frozen part gives no room to a cell just typed.
    void takeUsersPlace();
    // The data column (logical) the frozen part shows at x (grid-widget
    // coordinates); -1 where it shows none.
    int frozenColumnAt(int x) const;
    void fillLast();

    DataSetModel *model_;
    GroupHeader *header_;
    FrozenColumnsView *frozen_ = nullptr;
    QStringList selected_;
    int titleLines_ = 1;
    bool indicator_ = true;
    int fixedCols_ = 0;
    bool enterMovesDown_ = false;
    QColor altColor_;
    bool moving_ = false;
    bool sizing_ = true;
    bool fillLast_ = false;
    bool syncing_ = false;
    int syncedRow_ = -1;   // the data set's row the grid last followed
    mutable int paintingRow_ = -1;
    int lastColumn_ = -1;
    QHash<QString, std::function<QWidget *(QWidget *)>> editors_;
    // by field: whether the editor a factory makes takes numbers only
    mutable QHash<QString, bool> numberEditors_;
    bool ownScroll_ = false;       // the grid scrolls a cell into view itself
    bool layingOut_ = false;       // a scroll that a change of size or rows makes
    bool revertingScroll_ = false;
    bool typingHeld_ = false;      // a double-click did its action: typing waits for a chosen cell
    bool following_ = false;       // a grid scrolling together with this one moves it
    bool fittingPartners_ = false; // the grids scrolling together with this one take its frozen room
    int wantedAcross_ = -1;        // where a partner last moved this grid sideways (-1: its own place)
    int usersAcross_ = -1;         // the user's sideways place while the layout holds the grid elsewhere (-1: none)
    int typedColumn_ = -1;         // the column whose typed text was just written, while current
    bool keeping_ = false;         // the layout keeps a cell in view (keepInView)
    int wheelAcross_ = 0;          // eighths of a degree of a sideways turn not yet a column
    QList<QPointer<DataGrid>> partners_;
    QPointer<DataGrid> focusFrom_;  // a grid scrolling with this one that just gave it the keyboard
    bool writeFailed_ = false;     // a cell's write failed for the disk or the database
    bool pressHeld_ = false;       // a press held back over a refused text: its release acts nowhere
    bool dragArmed_ = false;
    bool dragRunning_ = false;
    QPoint dragStart_;
};

// The mouse press now on its way to the widget it gave the focus to does
// nothing more (a leave that press caused was refused: no row, list line or
// button acts on it); gone by the next turn of the event loop if none comes.
void SwallowPressAfterRefusal();

// Parses a column-definition line; false when it has no field.
bool ParseColumnLine(const QString &line, GridColumn &column);
QString FormatColumnLine(const GridColumn &column);

} // namespace platform::ds
