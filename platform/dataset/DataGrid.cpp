#include "platform/dataset/DataGrid.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/CellDelegate.h"
#include "platform/dataset/FrozenColumnsView.h"
#include "platform/sql/Faults.h"
#include "platform/ui/FormGeometry.h"
#include "platform/ui/LeaveCheck.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <memory>
#include <utility>

namespace platform::ds {

namespace {
// Sources of the drags made in this process, by the serial their MIME data carries.
QHash<quint64, QPointer<QObject>> &dragSources()
{
    static QHash<quint64, QPointer<QObject>> sources;
    return sources;
}
const QString kDragSerialType = QStringLiteral("application/x-quelmira-drag-serial");
} // namespace

QString DragSourceMimeType() { return QStringLiteral("application/x-quelmira-drag-source"); }

QMimeData *NewDragMimeData(QObject *source)
{
    static quint64 serial = 0;
    auto &sources = dragSources();
    for (auto it = sources.begin(); it != sources.end();)
        it = it.value().isNull() ? sources.erase(it) : std::next(it);
    sources.insert(++serial, source);
    auto *mime = new QMimeData;
    mime->setData(kDragSerialType, QByteArray::number(serial));
    mime->setData(DragSourceMimeType(), source ? source->objectName().toUtf8() : QByteArray());
    return mime;
}

QObject *DragSourceOf(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(kDragSerialType))
        return nullptr;
    bool ok = false;
    const quint64 serial = mime->data(kDragSerialType).toULongLong(&ok);
    return ok ? dragSources().value(serial).data() : nullptr;
}

bool ParseColumnLine(const QString &line, GridColumn &column)
{
    const QStringList parts = line.split(QLatin1Char('\t'));
    if (parts.value(0).trimmed().isEmpty())
        return false;
    column.FieldName = parts.value(0).trimmed();
    column.Width = parts.value(1).trimmed().toInt();
    column.Title = parts.value(2);
    column.ReadOnly = parts.value(3).trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    column.Group = parts.value(4);
    return true;
}

QString FormatColumnLine(const GridColumn &c)
{
    return QStringLiteral("%1\t%2\t%3\t%4\t%5")
        .arg(c.FieldName)
        .arg(c.Width)
        .arg(c.Title, c.ReadOnly ? QStringLiteral("T") : QStringLiteral("F"), c.Group);
}

// ---------------------------------------------------------------------------

void SwallowPressAfterRefusal() { platform::ui::SwallowPressAfterRefusal(); }

// ---------------------------------------------------------------------------

GroupHeader::GroupHeader(DataGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHighlightSections(false);
    setSectionsClickable(true);
}

bool GroupHeader::HasGroups() const
{
    if (!model())
        return false;
    for (int i = 0; i < count(); ++i)
        if (!model()->headerData(i, Qt::Horizontal, DataSetModel::GroupRole).toString().isEmpty())
            return true;
    return false;
}

QSize GroupHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    const int line = fontMetrics().lineSpacing();
    const int lines = std::max(grid_ ? grid_->TitleLines() : 1, (HasGroups() ? GroupLines() : 0) + TitleLinesNeeded());
    s.setHeight(lines * line + 6);
    return s;
}

QFont GroupHeader::TitleFont(int) const
{
    // measured in bold, the widest a title hook makes a title; the hooks
    // themselves are for painting and are not asked while sizes are laid out
    QFont f = font();
    f.setBold(true);
    return f;
}

int GroupHeader::TitleLinesNeeded() const
{
    if (!model())
        return 1;
    int most = 1;
    for (int i = 0; i < count(); ++i) {
        if (isSectionHidden(i))
            continue;
        const QString title = model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if (title.isEmpty())
            continue;
        const QFontMetrics fm(TitleFont(i));
        const QRect room(0, 0, std::max(1, sectionSize(i) - 2 * kTitlePadding), 100 * fm.lineSpacing());
        const QRect used = fm.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title);
        most = std::max(most, (used.height() + fm.lineSpacing() - 1) / fm.lineSpacing());
    }
    return most;
}

int GroupHeader::GroupLines() const { return 1; }

int GroupHeader::MidY() const
{
    // the group half takes its line, the titles the rest
    const int titleLines = std::max(1, std::max(grid_ ? grid_->TitleLines() : 1, GroupLines() + TitleLinesNeeded()) - GroupLines());
    const int line = fontMetrics().lineSpacing();
    return std::max(line, height() - titleLines * line - 4);
}

int GroupHeader::WidestTitleWord(int section) const
{
    if (!model())
        return 0;
    const QString title = model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    const QFontMetrics fm(TitleFont(section));
    int widest = 0;
    for (const QString &word : title.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return widest ? widest + 2 * kTitlePadding + 1 : 0;
}

void GroupHeader::paintEvent(QPaintEvent *e) { QHeaderView::paintEvent(e); }

void GroupHeader::paintSection(QPainter *painter, const QRect &rect, int section) const
{
    if (!rect.isValid() || !model())
        return;
    painter->save();
    const QString group = model()->headerData(section, Qt::Horizontal, DataSetModel::GroupRole).toString();
    const QString title = model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    TitleAttributes attrs;
    attrs.Font = font();
    attrs.Alignment = Qt::Alignment(model()->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
    if (grid_)
        grid_->calcTitleAttributes(section, attrs);
    const QColor bg = attrs.Background.isValid() ? attrs.Background : palette().color(QPalette::Button);
    const QColor line = palette().color(QPalette::Mid);
    const bool grouped = !group.isEmpty();
    const int mid = MidY();
    QRect titleRect = grouped ? QRect(rect.left(), mid, rect.width(), rect.bottom() - mid + 1) : rect;
    painter->fillRect(titleRect, bg);
    painter->setPen(line);
    painter->drawLine(titleRect.topRight(), titleRect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setFont(attrs.Font);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(titleRect.adjusted(kTitlePadding, 1, -kTitlePadding, -1), int(attrs.Alignment) | Qt::TextWordWrap,
                      title);
    if (grouped) {
        // the group caption spans the run of neighbouring columns of the same group
        const int visual = visualIndex(section);
        int first = visual, last = visual;
        auto groupAt = [&](int v) {
            const int l = logicalIndex(v);
            return l < 0 || isSectionHidden(l) ? QString()
                                                : model()->headerData(l, Qt::Horizontal, DataSetModel::GroupRole).toString();
        };
        while (first > 0 && groupAt(first - 1) == group)
            --first;
        while (last + 1 < count() && groupAt(last + 1) == group)
            ++last;
        // the caption stands over the part of the run that shows (a run scrolled partly out of
        // view shows no cut piece of its caption at the frozen edge), shortened when it is too wide
        const int x0 = std::max(0, sectionViewportPosition(logicalIndex(first)));
        const int x1 = std::min(viewport()->width(),
                                sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last)));
        const QRect span(x0, rect.top(), x1 - x0, mid - rect.top());
        const QRect upper(rect.left(), rect.top(), rect.width(), mid - rect.top());
        painter->fillRect(upper, palette().color(QPalette::Button));
        painter->setPen(line);
        painter->drawLine(upper.bottomLeft(), upper.bottomRight());
        if (visual == last)
            painter->drawLine(upper.topRight(), upper.bottomRight());
        painter->setClipRect(upper);
        QFont gf = font();
        painter->setFont(gf);
        painter->setPen(palette().color(QPalette::ButtonText));
        const QRect room = span.adjusted(3, 1, -3, -1);
        const QFontMetrics fm = painter->fontMetrics();
        if (fm.horizontalAdvance(group) <= room.width())
            painter->drawText(room, Qt::AlignCenter | Qt::TextWordWrap, group);
        else
            painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(group, Qt::ElideRight, room.width()));
    }
    painter->restore();
}

// ---------------------------------------------------------------------------

DataGrid::DataGrid(QWidget *parent) : QTableView(parent), model_(new DataSetModel(this))
{
    header_ = new GroupHeader(this);
    setHorizontalHeader(header_);
    setModel(model_);
    setItemDelegate(new CellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(kIndicatorWidth);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setSectionsMovable(false);
    connect(model_, &DataSetModel::currentRowChanged, this, &DataGrid::syncToDataSet);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        typedColumn_ = usersAcross_ = -1;
        applyColumnWidths();
        updateFrozen();
        syncToDataSet(model_->CurrentRow());
    });
    connect(this, &QAbstractItemView::doubleClicked, this, &DataGrid::doDblClickAction);
    // a column moved in the title row may change which columns are frozen
    connect(header_, &QHeaderView::sectionMoved, this, [this] { updateFrozen(); });
    model_->AfterFieldSetThroughView = [this](Field *field) {
        if (!OnFieldChanged)
            return;
        try {
            OnFieldChanged(*this, field);
        } catch (const platform::EAbort &) {
            throw;
        } catch (const platform::Exception &e) {
            // the disk or the database failed the write: no refusal of the text
            writeFailed_ = platform::sql::isWriteFailure(e);
            throw;
        }
    };
    model_->CommitOpenEditor = [this] {
        auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate());
        if (!delegate || delegate->CommitOpenEditors())
            return true;
        // a posting another window started (a press on another row of the list this grid's
        // rows follow) and the text refused or not written: the grid's window takes the
        // activation back with the focus in the cell, so that Escape there gives the text up
        if (QWidget *cell = HeldField(); cell && isVisible() && !isActiveWindow())
            platform::ui::KeepRefusedField(cell, Qt::OtherFocusReason);
        return false;
    };
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    viewport()->installEventFilter(this);
    header_->viewport()->installEventFilter(this);
    header_->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    header_->setMouseTracking(true);
    horizontalScrollBar()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
}

DataGrid::~DataGrid()
{
    if (auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate()))
        delegate->Detach();
    // the grid's own title row and the frozen part's
    for (GroupHeader *h : findChildren<GroupHeader *>())
        h->Detach();
}

void DataGrid::SetDataSource(DataSource *source) { model_->SetDataSource(source); }

void DataGrid::SetSelected(const QStringList &lines)
{
    selected_ = lines;
    ApplySelected();
}

void DataGrid::ApplySelected()
{
    QList<GridColumn> cols;
    for (const QString &line : selected_) {
        GridColumn c;
        if (ParseColumnLine(line, c))
            cols << c;
    }
    SetColumns(cols);
}

void DataGrid::SetColumns(const QList<GridColumn> &columns)
{
    typedColumn_ = usersAcross_ = -1;
    model_->SetColumns(columns);
    applyColumnWidths();
    updateFrozen();
    header_->updateGeometry();
}

int DataGrid::CharWidth() const { return platform::ui::GridCharWidth(fontMetrics()); }

void DataGrid::applyColumnWidths()
{
    const int n = model_->columnCount();
    for (int i = 0; i < n; ++i) {
        const GridColumn c = model_->ColumnAt(i);
        if (c.Width <= 0)
            continue;
        const int width = std::max(c.Width * CharWidth() + kCellPadding, header_->WidestTitleWord(i));
        setColumnWidth(i, width);
        if (frozen_)
            frozen_->setColumnWidth(i, width);
    }
    if (frozen_)
        layoutSide();
    fillLast();
}

Field *DataGrid::SelectedField() const { return model_->FieldAt(currentIndex().column()); }

void DataGrid::SetSelectedField(const QString &fieldName)
{
    const int c = model_->ColumnOfField(fieldName);
    if (c < 0)
        return;
    const int row = std::max(0, model_->CurrentRow());
    if (row < model_->rowCount())
        setCurrentIndex(model_->index(row, c));
}

void DataGrid::SetTitleLines(int lines)
{
    titleLines_ = std::max(1, lines);
    header_->setFixedHeight(header_->sizeHint().height());
    updateGeometries();
}

void DataGrid::SetShowIndicator(bool on)
{
    indicator_ = on;
    layoutSide();
    updateGeometries();
}

void DataGrid::SetFixedCols(int n)
{
    fixedCols_ = std::max(0, n);
    updateFrozen();
}

void DataGrid::SetAlternatingRowColor(const QColor &c)
{
    altColor_ = c;
    viewport()->update();
}

void DataGrid::SetColumnMoving(bool on)
{
    moving_ = on;
    header_->setSectionsMovable(on);
}

void DataGrid::SetColumnSizing(bool on)
{
    sizing_ = on;
    header_->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void DataGrid::SetReadOnly(bool on)
{
    model_->ReadOnly = on;
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    if (frozen_)
        frozen_->setEditTriggers(editTriggers());
}

void DataGrid::SetRowSelect(bool on)
{
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    if (frozen_)
        frozen_->setSelectionBehavior(selectionBehavior());
}

void DataGrid::SetFillLastColumn(bool on)
{
    fillLast_ = on;
    fillLast();
}

void DataGrid::fillLast()
{
    const int n = model_->columnCount();
    if (!fillLast_ || n == 0)
        return;
    // the columns of the scrolling part (the frozen ones lie beside it) fill its width
    const int lines = showGrid() ? 1 : 0;
    int sum = 0;
    const int lastLogical = header_->logicalIndex(n - 1);
    for (int v = 0; v < n - 1; ++v)
        if (const int logical = header_->logicalIndex(v); !isColumnHidden(logical))
            sum += columnWidth(logical) + lines;
    const int client = viewport()->width();
    if (n == 1 || sum < client)
        setColumnWidth(lastLogical, std::max(10, client - sum));
}

int DataGrid::TitleHeight() const { return header_->height(); }

int DataGrid::frozenColumnAt(int x) const
{
    if (!frozen_ || frozen_->isHidden())
        return -1;
    // the frozen part lies over the scrolled columns: a point on it means the
    // column it shows there, wherever the grid is scrolled sideways
    QHeaderView *fh = frozen_->horizontalHeader();
    const int at = fh->viewport()->mapFrom(this, QPoint(x, 0)).x();
    if (at < 0 || at >= fh->viewport()->width())
        return -1;
    return fh->logicalIndexAt(at);
}

GridCoord DataGrid::MouseCoord(int x, int y) const
{
    GridCoord c;
    const QRect hdr = header_->geometry();
    const QRect side = verticalHeader()->geometry();
    const QRect vhdr = indicator_ ? QRect(side.left(), side.top(), kIndicatorWidth, side.height()) : QRect();
    const QRect vp = viewport()->geometry();
    const int ind = indicator_ ? 1 : 0;
    if (y >= hdr.top() && y <= hdr.bottom()) {
        if (indicator_ && x >= vhdr.left() && x <= vhdr.right()) {
            c.X = 0;
            c.Y = 0;
            return c;
        }
        if (x < side.left() || x > vp.right())
            return c;
        int logical = frozenColumnAt(x);
        if (logical < 0 && x >= vp.left())
            logical = header_->logicalIndexAt(x - vp.left());
        if (logical < 0)
            return c;
        c.X = header_->visualIndex(logical) + ind;
        c.Y = 0;
        return c;
    }
    if (y < vp.top() || y > vp.bottom())
        return c;
    const int row = rowAt(y - vp.top());
    if (row < 0)
        return c;
    if (indicator_ && x >= vhdr.left() && x <= vhdr.right()) {
        c.X = 0;
        c.Y = row + 1;
        return c;
    }
    if (x < side.left() || x > vp.right())
        return c;
    int logical = frozenColumnAt(x);
    if (logical < 0 && x >= vp.left())
        logical = columnAt(x - vp.left());
    if (logical < 0)
        return c;
    c.X = header_->visualIndex(logical) + ind;
    c.Y = row + 1;
    return c;
}

QRect DataGrid::CellRect(int col, int row) const
{
    const QRect vp = viewport()->geometry();
    const QRect hdr = header_->geometry();
    int left, width;
    if (indicator_ && col == 0) {
        left = verticalHeader()->geometry().left();
        width = kIndicatorWidth;
    } else {
        const int logical = header_->logicalIndex(col - (indicator_ ? 1 : 0));
        if (logical < 0)
            return QRect();
        if (frozen_ && !frozen_->isHidden() && !frozen_->isColumnHidden(logical))
            left = frozen_->viewport()->mapTo(this, QPoint(frozen_->columnViewportPosition(logical), 0)).x();
        else
            left = vp.left() + columnViewportPosition(logical);
        width = ColumnWidth(logical);
    }
    if (row == 0)
        return QRect(left, hdr.top(), width, hdr.height());
    return QRect(left, vp.top() + rowViewportPosition(row - 1), width, rowHeight(row - 1));
}

void DataGrid::calcCellAttributes(int row, int column, bool highlight, CellAttributes &attrs) const
{
    if (IsAlternateRow(row))
        attrs.Background = altColor_;
    if (!OnCalcCellColors)
        return;
    DataSet *ds = GetDataSet();
    Field *f = model_->FieldAt(column);
    if (!ds || !f)
        return;
    paintingRow_ = row;
    try {
        ds->WithBufferRow(row, [&] { OnCalcCellColors(const_cast<DataGrid &>(*this), f, highlight, attrs); });
    } catch (const platform::Exception &) {
    }
    paintingRow_ = -1;
}

void DataGrid::calcTitleAttributes(int column, TitleAttributes &attrs) const
{
    if (OnCalcTitleAttributes)
        OnCalcTitleAttributes(const_cast<DataGrid &>(*this), model_->FieldAt(column), attrs);
}

void DataGrid::SetCellEditor(const QString &fieldName, std::function<QWidget *(QWidget *)> factory)
{
    editors_.insert(fieldName.toUpper(), std::move(factory));
    numberEditors_.remove(fieldName.toUpper());
}

bool DataGrid::numberCell(const QModelIndex &index) const
{
    Field *f = model_->FieldAt(index.column());
    if (!f || !IsNumericType(f->DataType()))
        return false;
    const QString name = f->FieldName().toUpper();
    const auto factory = editors_.constFind(name);
    if (factory == editors_.cend())
        return !f->OnGetText && !f->OnSetText;   // the grid's own editor takes the number's text
    auto known = numberEditors_.constFind(name);
    if (known == numberEditors_.cend()) {
        // a list or another editor of the window's own may show the number as a text
        const std::unique_ptr<QWidget> made((*factory)(nullptr));
        known = numberEditors_.insert(name, qobject_cast<QAbstractSpinBox *>(made.get())
                                                || (made && (made->inputMethodHints()
                                                             & (Qt::ImhFormattedNumbersOnly | Qt::ImhDigitsOnly))));
    }
    return *known;
}

namespace {
// Whether a window is shown or the focus moves while it lives.
class WindowWatch : public QObject {
public:
    WindowWatch()
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this] { Seen = true; });
    }
    ~WindowWatch() override { qApp->removeEventFilter(this); }
    bool Seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            Seen = true;
        return false;
    }
};
} // namespace

bool DataGrid::runDblClickAction()
{
    WindowWatch watch;
    GuardDataAction([this] { OnDblClick(*this); });
    return watch.Seen;
}

void DataGrid::doDblClickAction()
{
    if (!OnDblClick)
        return;
    const QPointer<DataGrid> self(this);
    const bool opened = runDblClickAction();
    // the cell under a double-click whose action opened a window was pressed for the
    // action, not chosen for typing: a letter typed after that window closes must not
    // replace its text. An action that did nothing to see leaves the cell as a click does.
    if (self)
        self->typingHeld_ = opened;
}

bool DataGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // a double-click that opens a dialog or does a row's action leaves no cell editor behind
    if (trigger == DoubleClicked && OnDblClick)
        return false;
    if (trigger == AnyKeyPressed && typingHeld_ && state() != EditingState)
        return false;
    // a key that no number starts with opens no number cell: the typed text would
    // replace the stored amount and leave the cell empty
    if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress && state() != EditingState) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        const QChar c = text.isEmpty() ? QChar() : text.at(0);
        if (c.isPrint() && !c.isDigit() && !QStringLiteral("+-.,").contains(c) && c != FieldFormats().decimalSeparator
            && (model_->flags(index) & Qt::ItemIsEditable) && numberCell(index)) {
            QApplication::beep();
            return false;
        }
    }
    // a key typed on the current cell lands in a cell the user sees: one scrolled
    // out of view by the scroll bar comes back first
    if ((trigger == AnyKeyPressed || trigger == EditKeyPressed) && state() != EditingState && index.isValid()
        && (model_->flags(index) & Qt::ItemIsEditable))
        scrollTo(index);
    // a frozen cell is edited where it shows, in the frozen part
    if (index.isValid() && IsFrozenColumn(index.column()))
        return frozen_->OpenEditor(index, trigger, event);
    if (!QTableView::edit(index, trigger, event))
        return false;
    // a grid too narrow for the cell beside its frozen columns makes room for it
    if (fitSide())
        keepInView();
    return true;
}

QWidget *DataGrid::createCellEditor(const QString &fieldName, QWidget *parent) const
{
    const auto it = editors_.constFind(fieldName.toUpper());
    return it == editors_.cend() ? nullptr : (*it)(parent);
}

void DataGrid::syncToDataSet(int row)
{
    if (syncing_)
        return;
    syncing_ = true;
    if (row >= 0 && row < model_->rowCount()) {
        const int col = std::max(0, currentIndex().column());
        const QModelIndex idx = model_->index(row, std::min(col, std::max(0, model_->columnCount() - 1)));
        if (idx.isValid() && currentIndex() != idx) {
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect
                                                       | (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows
                                                                                             : QItemSelectionModel::NoUpdate));
            scrollTo(idx);
        }
    }
    updateIndicator();
    // what a row shows may follow which record is current (a total of the current
    // record's details, shown on its row only): the rows left and entered are painted
    // anew whole, not only the cells the selection moved between
    repaintRow(syncedRow_);
    repaintRow(row);
    syncedRow_ = row;
    syncing_ = false;
}

void DataGrid::repaintRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    for (QTableView *view : {static_cast<QTableView *>(this), static_cast<QTableView *>(frozen_)}) {
        if (view)
            view->viewport()->update(
                QRect(0, view->rowViewportPosition(row), view->viewport()->width(), view->rowHeight(row)));
    }
}

void DataGrid::restoreSelection(int column)
{
    const int back = model_->CurrentRow();
    if (back < 0 || back >= model_->rowCount())
        return;
    const QModelIndex idx = model_->index(back, std::clamp(column, 0, std::max(0, model_->columnCount() - 1)));
    syncing_ = true;
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect
                                               | (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows
                                                                                     : QItemSelectionModel::NoUpdate));
    syncing_ = false;
    updateIndicator();
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // a move out of the column just typed in: the frozen columns come back before the new
    // current cell is brought into view beside them
    if (typedColumn_ >= 0 && (!current.isValid() || current.column() != typedColumn_)) {
        typedColumn_ = -1;
        fitSide();
    }
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid())
        return;
    if (current.row() != model_->CurrentRow()) {
        bool ok = GuardDataAction([&] { model_->SetCurrentRow(current.row()); });
        if (!ok || current.row() != model_->CurrentRow()) {
            // vetoed or failed: the selection goes back to the data set's row,
            // and again once the press or key that asked for the move has
            // selected what it points at
            restoreSelection(current.column());
            QMetaObject::invokeMethod(this, [this] { restoreSelection(currentIndex().column()); }, Qt::QueuedConnection);
            return;
        }
    }
    typingHeld_ = false;
    if (current.column() != lastColumn_) {
        lastColumn_ = current.column();
        if (OnColEnter)
            GuardDataAction([this] { OnColEnter(*this); });
    }
    updateIndicator();
}

QModelIndex DataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex at = currentIndex();
    // Tab and Shift+Tab in an editable grid: the next cell that can be typed in, or none
    if ((cursorAction == MoveNext || cursorAction == MovePrevious) && TakesInput())
        return at.isValid() ? nextInputCell(at.row(), at.column(), cursorAction == MoveNext) : QModelIndex();
    // a key that an open editor passes on (an arrow, a page key) leaves its cell as a press on
    // another cell does: the text is written first, and a refused one (told once) keeps the
    // cell, its editor and the keys
    if (HoldsEditInProgress() && (HoldsRefusedText() || !EndEditInProgress())) {
        if (auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate()))
            if (QWidget *editor = delegate->RefusedEditor())
                editor->setFocus();
        return at;
    }
    if (!hasFrozen() || !at.isValid())
        return QTableView::moveCursor(cursorAction, modifiers);
    // across the frozen and the scrolling part in the grid's column order (the
    // scrolling part alone does not show the frozen columns)
    const int columns = model_->columnCount();
    auto shownFrom = [&](int visual, int step) {
        for (; visual >= 0 && visual < columns; visual += step)
            if (const int logical = header_->logicalIndex(visual); ColumnShown(logical))
                return logical;
        return -1;
    };
    const int visual = header_->visualIndex(at.column());
    const int lastRow = model_->rowCount() - 1;
    switch (cursorAction) {
    case MoveLeft:
    case MoveRight: {
        const int column = shownFrom(visual + (cursorAction == MoveRight ? 1 : -1), cursorAction == MoveRight ? 1 : -1);
        return column < 0 ? at : model_->index(at.row(), column);
    }
    case MoveHome:
        return model_->index(modifiers & Qt::ControlModifier ? 0 : at.row(), shownFrom(0, 1));
    case MoveEnd:
        return model_->index(modifiers & Qt::ControlModifier ? lastRow : at.row(), shownFrom(columns - 1, -1));
    case MoveNext:
    case MovePrevious: {
        const bool forward = cursorAction == MoveNext;
        int column = shownFrom(visual + (forward ? 1 : -1), forward ? 1 : -1);
        int row = at.row();
        if (column < 0) {
            row = forward ? (row < lastRow ? row + 1 : 0) : (row > 0 ? row - 1 : lastRow);
            column = shownFrom(forward ? 0 : columns - 1, forward ? 1 : -1);
        }
        return model_->index(row, column);
    }
    default:
        // up and down as the part that shows the current cell lays its rows out
        return IsFrozenColumn(at.column()) ? frozen_->MoveFrom(cursorAction, modifiers)
                                           : QTableView::moveCursor(cursorAction, modifiers);
    }
}

void DataGrid::updateIndicator()
{
    // the indicator shows in the frozen part's row titles where there is one
    verticalHeader()->viewport()->update();
    if (frozen_)
        frozen_->verticalHeader()->viewport()->update();
}

QRect DataGrid::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || !IsFrozenColumn(index.column()))
        return QTableView::visualRect(index);
    const QRect cell = frozen_->visualRect(index);
    if (!cell.isValid())
        return cell;
    return QRect(viewport()->mapFrom(this, frozen_->viewport()->mapTo(this, cell.topLeft())), cell.size());
}

void DataGrid::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // left of the scrolling part lie the frozen cells, whose move has selected its cell already
    if (hasFrozen() && std::min(rect.left(), rect.right()) < 0)
        return;
    QTableView::setSelection(rect, command);
}

bool DataGrid::hasFrozen() const { return frozen_ && !frozen_->isHidden(); }

bool DataGrid::IsFrozenColumn(int column) const
{
    return hasFrozen() && column >= 0 && header_->visualIndex(column) >= 0 && header_->visualIndex(column) < fixedCols_;
}

bool DataGrid::ColumnShown(int column) const
{
    if (column < 0 || column >= model_->columnCount())
        return false;
    return IsFrozenColumn(column) ? !frozen_->isColumnHidden(column) : !isColumnHidden(column);
}

int DataGrid::ColumnWidth(int column) const
{
    return IsFrozenColumn(column) ? frozen_->columnWidth(column) : columnWidth(column);
}

bool DataGrid::CellTakesInput(int row, int column) const
{
    DataSet *ds = GetDataSet();
    if (!ds || row < 0 || row >= model_->rowCount() || !model_->ColumnEditable(column))
        return false;
    if (!OnCellEditable)
        return true;
    bool editable = false;
    try {
        ds->WithBufferRow(row, [&] { editable = OnCellEditable(const_cast<DataGrid &>(*this), model_->FieldAt(column)); });
    } catch (const platform::Exception &) {
        return false;
    }
    return editable;
}

QModelIndex DataGrid::nextInputCell(int row, int column, bool forward) const
{
    const int rows = model_->rowCount();
    const int columns = model_->columnCount();
    int visual = header_->visualIndex(column);
    if (visual < 0)
        return QModelIndex();
    for (;;) {
        visual += forward ? 1 : -1;
        if (visual >= columns) {
            visual = 0;
            ++row;
        } else if (visual < 0) {
            visual = columns - 1;
            --row;
        }
        if (row < 0 || row >= rows)
            return QModelIndex();
        const int logical = header_->logicalIndex(visual);
        if (logical >= 0 && ColumnShown(logical) && CellTakesInput(row, logical))
            return model_->index(row, logical);
    }
}

void DataGrid::TabToInputCell(bool forward)
{
    const QModelIndex at = currentIndex();
    const QModelIndex next = at.isValid() ? nextInputCell(at.row(), at.column(), forward) : QModelIndex();
    if (!next.isValid()) {
        // no cell ahead takes input: the focus goes on to the next control
        QAbstractScrollArea::focusNextPrevChild(forward);
        return;
    }
    const QPersistentModelIndex target(next);
    setCurrentIndex(target);
    // a move the data set refused keeps the cell it was refused from
    if (target.isValid() && currentIndex() == target && (target.flags() & Qt::ItemIsEditable))
        edit(target);
}

bool DataGrid::HoldsEditInProgress() const
{
    auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate());
    return delegate && delegate->HasOpenEditor();
}

bool DataGrid::EndEditInProgress()
{
    auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate());
    if (!delegate || !delegate->EndOpenEditors())
        return false;
    // the keys that follow move in the grid (an editor of the frozen columns leaves the focus nowhere)
    if (isVisible() && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    return true;
}

QWidget *DataGrid::HeldField()
{
    auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate());
    if (!delegate)
        return nullptr;
    if (QWidget *editor = delegate->RefusedEditor() ? delegate->RefusedEditor() : delegate->FailedEditor())
        return editor;
    return CellEditor(delegate->OpenCell());
}

void DataGrid::CancelEditing()
{
    if (auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate()))
        delegate->CancelOpenEditors();
}

void DataGrid::keyboardSearch(const QString &) {}

QWidget *DataGrid::CellEditor(const QModelIndex &index) const
{
    if (QWidget *editor = indexWidget(index))
        return editor;
    return frozen_ ? frozen_->indexWidget(index) : nullptr;
}

bool DataGrid::TakeWriteFailure()
{
    return std::exchange(writeFailed_, false);
}

bool DataGrid::HoldsRefusedText() const
{
    auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate());
    return delegate && delegate->RefusedEditor();
}

bool DataGrid::HoldsFailedWrite() const
{
    auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate());
    return delegate && delegate->FailedEditor();
}

void DataGrid::commitData(QWidget *editor) { commitCellEditor(editor); }

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) { closeCellEditor(editor, hint); }

void DataGrid::commitCellEditor(QWidget *editor)
{
    if (frozen_ && frozen_->Holds(editor))
        frozen_->CommitOwnEditor(editor);
    else
        QTableView::commitData(editor);
}

void DataGrid::closeCellEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate());
    // the editor's own cell: a close that a move away from it asks for is no Enter on it
    const QModelIndex cell = delegate ? delegate->CellOf(editor) : QModelIndex();
    const bool tab = (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
                     && TakesInput();
    const auto own = tab ? QAbstractItemDelegate::NoHint : hint;
    if (frozen_ && frozen_->Holds(editor))
        frozen_->CloseOwnEditor(editor, own);
    else
        QTableView::closeEditor(editor, own);
    // the frozen columns take back what they gave the cell, except while the cell whose text
    // was just written stays current: what was typed is read in its own cell, whole
    typedColumn_ = hint != QAbstractItemDelegate::RevertModelCache && cell.isValid() && currentIndex() == cell
                       && !IsFrozenColumn(cell.column())
                       ? cell.column()
                       : -1;
    // (the frozen part taking back its room resizes the scrolling part, whose resize brings the
    // grid back towards the user's place: resizeEvent)
    fitSide();
    if (tab) {
        if (isVisible() && !hasFocus())
            setFocus();
        TabToInputCell(hint == QAbstractItemDelegate::EditNextItem);
        return;
    }
    // Enter commits the cell; the next value goes into the next row below that takes it
    if (enterMovesDown_ && hint == QAbstractItemDelegate::SubmitModelCache && cell.isValid() && currentIndex() == cell)
        for (int row = cell.row() + 1; row < model_->rowCount(); ++row)
            if (CellTakesInput(row, cell.column())) {
                setCurrentIndex(model_->index(row, cell.column()));
                break;
            }
}

void DataGrid::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && state() != EditingState) {
        if (DataSet *ds = GetDataSet())
            GuardDataAction([ds] { ds->Cancel(); });
        return;
    }
    QTableView::keyPressEvent(e);
    // Enter in an editable grid belongs to the grid, never to the dialog's default
    // button, also on a cell that cannot be typed in
    if ((e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return) && TakesInput())
        e->accept();
}

bool DataGrid::event(QEvent *event)
{
    // the frozen columns follow the mouse as the grid does (the grid's own viewport follows by itself)
    if (event->type() == QEvent::MouseTrackingChange && frozen_)
        frozen_->setMouseTracking(hasMouseTracking());
    return QTableView::event(event);
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    // a press on a scroll bar (an arrow, the track, the thumb) or the wheel over it is a
    // scroll the user makes: an open edit ends first, and a refused text keeps the bar
    // from moving at all (no held arrow repeating under the message)
    if (isScrollBar(watched)
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::Wheel)) {
        // a press on a scroll bar gives the keyboard to the grid below it; the grid scrolling
        // with it whose cell was being typed in keeps it, so that the next key goes there
        const QPointer<DataGrid> typedIn = type == QEvent::Wheel ? nullptr : std::exchange(focusFrom_, nullptr);
        if (!endEditBeforeScroll()) {
            if (type != QEvent::Wheel)
                pressHeld_ = true;
            event->accept();
            return true;
        }
        if (typedIn && hasFocus())
            typedIn->setFocus(Qt::OtherFocusReason);
        if (type == QEvent::Wheel && watched == horizontalScrollBar()
            && wheelAcross(static_cast<QWheelEvent *>(event), true))
            return true;
        return QTableView::eventFilter(watched, event);
    }
    // the wheel over the frozen columns (or an editor of theirs) scrolls the grid, under the grid's rules
    if (frozen_ && watched == frozen_->viewport() && type == QEvent::Wheel) {
        QApplication::sendEvent(viewport(), event);
        return true;
    }
    // a drag over the frozen columns is a drag over the grid's rows there
    if (frozen_ && watched == frozen_->viewport()
        && (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        auto *de = static_cast<QDropEvent *>(event);
        const QPoint p = frozen_->viewport()->mapTo(this, de->position().toPoint());
        if (type == QEvent::Drop)
            dropAt(de, p);
        else
            dragOverAt(static_cast<QDragMoveEvent *>(de), p);
        return true;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
        || type == QEvent::MouseButtonDblClick) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *me = static_cast<QMouseEvent *>(event);
        // a refused cell text is corrected or cancelled before the grid moves on
        if (type == QEvent::MouseButtonPress)
            if (auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate()))
                if (QWidget *editor = delegate->RefusedEditor()) {
                    pressHeld_ = true;
                    editor->setFocus();
                    return true;
                }
        if (type == QEvent::MouseButtonPress)
            pressHeld_ = false;
        // the rest of a press held back (its release, a double-click, a move with the button
        // held), and any such part while a refused text is open (of a press whose leave was
        // refused on its way in), acts nowhere: no title handling, no move of the current cell,
        // no second word
        const bool later = type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick
                           || (type == QEvent::MouseMove && me->buttons() != Qt::NoButton);
        if (later && (pressHeld_ || HoldsRefusedText())) {
            if (type == QEvent::MouseButtonRelease && me->buttons() == Qt::NoButton)
                pressHeld_ = false;
            dragArmed_ = false;
            event->accept();
            return true;
        }
        if (type == QEvent::MouseButtonDblClick)
            return QTableView::eventFilter(watched, event);
        if (w) {
            const QPoint p = w->mapTo(this, me->position().toPoint());
            if (type == QEvent::MouseButtonPress) {
                dragStart_ = p;
                // a press on a cell chooses it again (not one on the empty room below the rows)
                const bool onCell = (watched == viewport() && indexAt(me->position().toPoint()).isValid())
                                    || (frozen_ && watched == frozen_->viewport()
                                        && frozen_->indexAt(me->position().toPoint()).isValid());
                if (onCell)
                    typingHeld_ = false;
            }
            if (type == QEvent::MouseButtonRelease)
                dragArmed_ = false;
            if (type == QEvent::MouseMove && dragArmed_ && (me->buttons() & Qt::LeftButton)
                && (p - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
                startDrag();
                return true;
            }
            if (type == QEvent::MouseButtonPress && OnMouseDown)
                GuardDataAction([&] { OnMouseDown(*this, me->button(), me->modifiers(), p.x(), p.y()); });
            else if (type == QEvent::MouseButtonRelease && OnMouseUp)
                GuardDataAction([&] { OnMouseUp(*this, me->button(), me->modifiers(), p.x(), p.y()); });
            else if (type == QEvent::MouseMove && OnMouseMove)
                GuardDataAction([&] { OnMouseMove(*this, me->modifiers(), p.x(), p.y()); });
        }
    }
    return QTableView::eventFilter(watched, event);
}

void DataGrid::BeginDrag(bool immediate)
{
    dragArmed_ = true;
    if (immediate)
        startDrag();
}

void DataGrid::CancelDrag() { dragArmed_ = false; }

void DataGrid::startDrag()
{
    dragArmed_ = false;
    dragRunning_ = true;
    auto *drag = new QDrag(this);
    drag->setMimeData(NewDragMimeData(this));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    dragRunning_ = false;
    if (OnEndDrag)
        GuardDataAction([this] { OnEndDrag(*this); });
}

void DataGrid::dragEnterEvent(QDragEnterEvent *e) { dragMoveEvent(e); }

void DataGrid::dragMoveEvent(QDragMoveEvent *e) { dragOverAt(e, viewport()->mapTo(this, e->position().toPoint())); }

void DataGrid::dropEvent(QDropEvent *e) { dropAt(e, viewport()->mapTo(this, e->position().toPoint())); }

void DataGrid::dragOverAt(QDragMoveEvent *e, QPoint p)
{
    bool accept = false;
    if (OnDragOver)
        GuardDataAction([&] { OnDragOver(*this, DragSourceOf(e->mimeData()), p.x(), p.y(), accept); });
    if (accept)
        e->acceptProposedAction();
    else
        e->ignore();
}

void DataGrid::dropAt(QDropEvent *e, QPoint p)
{
    if (!OnDragDrop) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    GuardDataAction([&] { OnDragDrop(*this, DragSourceOf(e->mimeData()), p.x(), p.y()); });
}

void DataGrid::resizeEvent(QResizeEvent *e)
{
    // the grid's own size, or that of its scrolling part, which the frozen part's room changes as
    // an edit opens or ends
    {
        const QScopedValueRollback<bool> laying(layingOut_, true);
        QTableView::resizeEvent(e);
        fillLast();
        updateFrozen();
    }
    // the frozen part's room for a cell being typed in follows the new size, in the grids
    // scrolling together with this one too
    fitSide();
    keepInView();
}

int DataGrid::titleRowHeight() const
{
    int height = header_->sizeHint().height();
    if (hasFrozen())
        height = std::max(height, frozen_->horizontalHeader()->sizeHint().height());
    return height;
}

void DataGrid::updateGeometries()
{
    const QScopedValueRollback<bool> laying(layingOut_, true);
    const int titles = titleRowHeight();
    header_->setFixedHeight(titles);
    QTableView::updateGeometries();
    followWantedAcross();
    if (frozen_) {
        // the frozen part lies over the strip left of the scrolling part, titles and all
        frozen_->horizontalHeader()->setFixedHeight(titles);
        const QRect side = verticalHeader()->geometry();
        frozen_->setGeometry(side.left(), header_->y(), side.width(), viewport()->height() + header_->height());
    }
    alignScrolledEdge();
}

void DataGrid::alignScrolledEdge()
{
    // by whole columns the bar's value is the first column shown: the view takes it from
    // the bar whatever moved either (a change of columns, rows or size). At the end of the
    // bar Qt lines the last column up with the right edge, which cuts the first column
    // shown; it begins whole at the left instead.
    if (horizontalScrollMode() != ScrollPerItem)
        return;
    const QScrollBar *across = horizontalScrollBar();
    const int before = header_->offset();
    if (across->maximum() <= 0)
        header_->setOffset(0);
    else
        header_->setOffsetToSectionPosition(across->value());
    if (header_->offset() != before) {
        viewport()->update();
        header_->viewport()->update();
        updateEditorGeometries();
    }
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    if (revertingScroll_)
        return;   // the contents did not move: the bars only go back
    if ((dx || dy) && !ownScroll_ && !layingOut_ && !following_ && !keeping_ && !endEditBeforeScroll()) {
        // the text was refused: the bars go back and the editor stays where it is seen
        QScrollBar *across = horizontalScrollBar();
        QScrollBar *down = verticalScrollBar();
        const int acrossBefore = across->value() + dx, downBefore = down->value() + dy;
        {
            const QScopedValueRollback<bool> back(revertingScroll_, true);
            across->setValue(acrossBefore);
            down->setValue(downBefore);
        }
        // a range that changed meanwhile may keep a bar from going all the way back
        if (across->value() == acrossBefore && down->value() == downBefore)
            return;
        dx = across->value() != acrossBefore ? 1 : 0;
        dy = down->value() != downBefore ? 1 : 0;
    }
    // by whole columns and rows the view takes its offsets from the bars (the deltas only say which moved)
    QTableView::scrollContentsBy(dx, dy);
    alignScrolledEdge();
    // a group caption stands over the part of its run that shows: the title row is painted
    // anew, not moved along with the columns
    if (dx) {
        header_->viewport()->update();
        // a move of this grid's own (not a partner's) leads the grids scrolling with it
        if (!following_)
            wantedAcross_ = -1;
        movePartners();
        // the user's own move (the layout's are not) is the place the grids stand at from now on
        if (!following_ && !layingOut_ && !keeping_)
            takeUsersPlace();
    }
}

void DataGrid::takeUsersPlace()
{
    QList<DataGrid *> grids{this};
    for (const QPointer<DataGrid> &partner : std::as_const(partners_))
        if (partner)
            grids << partner.data();
    bool refit = false;
    for (DataGrid *grid : grids) {
        grid->usersAcross_ = -1;
        if (grid->typedColumn_ >= 0) {
            grid->typedColumn_ = -1;
            refit = true;
        }
    }
    // the frozen columns given to a cell just typed come back (in the partners too)
    if (refit)
        fitSide();
}

namespace {
// An edit being ended for a scroll in any grid: every other scroll the user makes meanwhile
// (from under the refusal's message) waits.
bool endingEditForScroll = false;
} // namespace

bool DataGrid::endEditBeforeScroll()
{
    QList<DataGrid *> grids{this};
    for (const QPointer<DataGrid> &partner : std::as_const(partners_))
        if (partner)
            grids << partner.data();
    // a refused text was told once: the grids wait until it is corrected or dropped
    for (DataGrid *grid : grids)
        if (grid->HoldsRefusedText())
            return false;
    bool editing = false;
    for (DataGrid *grid : grids)
        editing = editing || grid->HoldsEditInProgress();
    if (!editing)
        return true;
    if (endingEditForScroll)
        return false;
    const QScopedValueRollback<bool> ending(endingEditForScroll, true);
    for (DataGrid *grid : grids)
        if (grid->HoldsEditInProgress() && !grid->EndEditInProgress())
            return false;
    return true;
}

void DataGrid::ScrollTogether(DataGrid *a, DataGrid *b)
{
    if (!a || !b || a == b)
        return;
    for (DataGrid *grid : {a, b})
        if (grid->partners_.isEmpty())
            connect(qApp, &QApplication::focusChanged, grid, [grid](QWidget *old, QWidget *now) { grid->focusTaken(old, now); });
    if (!a->partners_.contains(b))
        a->partners_ << b;
    if (!b->partners_.contains(a))
        b->partners_ << a;
    a->movePartners();
}

void DataGrid::focusTaken(QWidget *old, QWidget *now)
{
    if (now != this)
        return;
    DataGrid *from = nullptr;
    for (QWidget *w = old; w && !from; w = w->parentWidget())
        from = qobject_cast<DataGrid *>(w);
    if (!from || from == this || !ScrollsWith(from))
        return;
    // kept for the press now on its way, if it is one on a scroll bar of this grid
    focusFrom_ = from;
    QTimer::singleShot(0, this, [this] { focusFrom_ = nullptr; });
}

bool DataGrid::ScrollsWith(const QWidget *widget) const
{
    if (!widget)
        return false;
    if (widget == this)
        return true;
    for (const QPointer<DataGrid> &partner : partners_)
        if (partner == widget)
            return true;
    return false;
}

void DataGrid::movePartners()
{
    if (following_)
        return;   // moved by a partner: no echo back
    const int value = horizontalScrollBar()->value();
    for (const QPointer<DataGrid> &partner : std::as_const(partners_)) {
        if (!partner)
            continue;
        // a partner not laid out anew yet (the grids of a window made smaller take their
        // new sizes one after the other) may not reach the place yet: it goes there when it can
        partner->wantedAcross_ = value;
        if (partner->horizontalScrollBar()->value() == value)
            continue;
        const QScopedValueRollback<bool> follow(partner->following_, true);
        partner->horizontalScrollBar()->setValue(value);
    }
}

void DataGrid::followWantedAcross()
{
    QScrollBar *across = horizontalScrollBar();
    if (wantedAcross_ < 0 || following_ || across->value() == std::min(wantedAcross_, across->maximum()))
        return;
    const QScopedValueRollback<bool> follow(following_, true);
    across->setValue(wantedAcross_);
}

bool DataGrid::isScrollBar(QObject *object) const
{
    return object == horizontalScrollBar() || object == verticalScrollBar();
}

void DataGrid::wheelEvent(QWheelEvent *e)
{
    // the edit ends first; a refused text keeps the grid where it is
    if (!endEditBeforeScroll()) {
        e->accept();
        return;
    }
    if (!wheelAcross(e))
        QTableView::wheelEvent(e);
}

bool DataGrid::wheelAcross(QWheelEvent *e, bool overSidewaysBar)
{
    // beside frozen columns one notch moves one column: Qt's three lines a notch would
    // take the amount just typed and its neighbours out of view at a light touch
    if (!hasFrozen())
        return false;
    const QPoint delta = e->angleDelta();
    int across = 0;
    if (std::abs(delta.x()) > std::abs(delta.y()))
        across = delta.x();
    else if (overSidewaysBar || (e->modifiers() & Qt::AltModifier))
        across = delta.y();
    else
        return false;
    // the delta is already in the direction the user set (natural scrolling included), as
    // the rows and the bars take it
    e->accept();
    wheelAcross_ += across;
    const int columns = wheelAcross_ / QWheelEvent::DefaultDeltasPerStep;
    wheelAcross_ -= columns * QWheelEvent::DefaultDeltasPerStep;
    if (columns)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - columns);
    return true;
}

void DataGrid::keepInView()
{
    // the cell being typed in (frozen or not), else the one just typed, else, while the layout
    // holds the grid away from the user's place, the current cell
    auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate());
    QModelIndex cell = delegate ? delegate->OpenCell() : QModelIndex();
    if (!cell.isValid())
        cell = roomCell();
    if (!cell.isValid() && usersAcross_ >= 0)
        cell = currentIndex();
    if (!cell.isValid() && usersAcross_ < 0)
        return;
    // only moved into view: a change of size is none of the user's leaves, so an edit stays
    // open with its text (refused or not) and nothing is told from inside the layout
    QScrollBar *across = horizontalScrollBar();
    const int from = across->value();
    {
        const QScopedValueRollback<bool> keeping(keeping_, true);
        if (usersAcross_ >= 0)
            across->setValue(usersAcross_);
        if (cell.isValid())
            scrollTo(cell);
    }
    // the user's place is kept while the grid stands elsewhere, and forgotten once it is back
    // there (or as near as the bar reaches)
    const int at = across->value();
    if (usersAcross_ >= 0 && at == std::min(usersAcross_, across->maximum()))
        usersAcross_ = -1;
    else if (usersAcross_ < 0 && at != from)
        usersAcross_ = from;
}

void DataGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const QScopedValueRollback<bool> own(ownScroll_, true);
    if (!IsFrozenColumn(index.column())) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // a frozen column is always in view: its row is brought into view through the first
    // column the scrolling part shows, which stays where it was sideways
    const int across = horizontalScrollBar()->value();
    const int shown = columnAt(0);
    if (shown >= 0)
        QTableView::scrollTo(model_->index(index.row(), shown), hint);
    horizontalScrollBar()->setValue(across);
}

QList<int> DataGrid::frozenWidths() const
{
    QList<int> widths;
    if (hasFrozen())
        for (int v = 0; v < fixedCols_ && v < model_->columnCount(); ++v)
            if (const int logical = header_->logicalIndex(v); !frozen_->isColumnHidden(logical))
                widths << frozen_->columnWidth(logical);
    return widths;
}

QModelIndex DataGrid::openScrolledCell() const
{
    const auto *delegate = dynamic_cast<CellDelegate *>(itemDelegate());
    const QModelIndex cell = delegate ? delegate->OpenCell() : QModelIndex();
    return cell.isValid() && !IsFrozenColumn(cell.column()) ? cell : QModelIndex();
}

QModelIndex DataGrid::roomCell() const
{
    if (const QModelIndex open = openScrolledCell(); open.isValid())
        return open;
    const QModelIndex at = currentIndex();
    return typedColumn_ >= 0 && at.isValid() && at.column() == typedColumn_ && !IsFrozenColumn(at.column()) ? at
                                                                                                           : QModelIndex();
}

int DataGrid::frozenShown() const
{
    const QList<int> widths = frozenWidths();
    const QModelIndex cell = roomCell();
    if (!cell.isValid()) {
        // beside a grid scrolling together with this one that makes room for its cell, this
        // grid shows as many frozen columns, so that the columns of both stay one above the other
        for (const QPointer<DataGrid> &partner : partners_)
            if (partner && partner->roomCell().isValid())
                return std::min<int>(widths.size(), partner->frozenShown());
        return widths.size();
    }
    // a grid too narrow to show the cell being typed in beside its frozen columns shows only
    // as many of them, whole and from the left, as leave room for the cell while the edit is
    // open, so that the cell shows whole however small the window is made
    const QScrollBar *down = verticalScrollBar();
    const int inner = contentsRect().width() - (down->isVisibleTo(this) ? down->sizeHint().width() : 0)
                      - (indicator_ ? kIndicatorWidth : 0);
    int room = inner - columnWidth(cell.column());
    int shown = 0;
    for (const int width : widths) {
        if (width > room)
            break;
        room -= width;
        ++shown;
    }
    return shown;
}

int DataGrid::frozenRoom() const
{
    const QList<int> widths = frozenWidths();
    int room = 0;
    for (int v = 0, shown = frozenShown(); v < shown && v < widths.size(); ++v)
        room += widths[v];
    return room;
}

bool DataGrid::fitSide()
{
    bool changed = false;
    if (hasFrozen() && verticalHeader()->width() != (indicator_ ? kIndicatorWidth : 0) + frozenRoom()) {
        layoutSide();
        updateGeometries();
        changed = true;
    }
    // the grids scrolling together with this one give (or take back) the same room
    if (!fittingPartners_) {
        const QScopedValueRollback<bool> fitting(fittingPartners_, true);
        for (const QPointer<DataGrid> &partner : std::as_const(partners_))
            if (partner && !partner->fittingPartners_)
                partner->fitSide();
    }
    return changed;
}

void DataGrid::layoutSide()
{
    // the grid's own row titles make the room the frozen part lies over, so that the
    // scrolling part begins where the frozen columns end
    const bool frozen = hasFrozen();
    verticalHeader()->setFixedWidth((indicator_ ? kIndicatorWidth : 0) + (frozen ? frozenRoom() : 0));
    verticalHeader()->setVisible(indicator_ || frozen);
    if (frozen_) {
        frozen_->verticalHeader()->setFixedWidth(kIndicatorWidth);
        frozen_->verticalHeader()->setVisible(indicator_);
    }
}

void DataGrid::updateFrozen()
{
    const bool want = fixedCols_ > 0 && model_->columnCount() > fixedCols_;
    // beside frozen columns the scrolling part moves by whole columns, so that its first column
    // shows whole beside them; a grid without them scrolls smoothly by pixels
    setHorizontalScrollMode(want ? ScrollPerItem : ScrollPerPixel);
    if (!want) {
        if (frozen_) {
            frozen_->hide();
            frozen_->deleteLater();
            frozen_ = nullptr;
        }
        // every column shows in the scrolling part again
        for (int c = 0; c < model_->columnCount(); ++c)
            if (isColumnHidden(c))
                setColumnHidden(c, false);
        layoutSide();
        return;
    }
    if (!frozen_) {
        frozen_ = new FrozenColumnsView(this);
        auto *fh = new GroupHeader(this);
        frozen_->setHorizontalHeader(fh);
        frozen_->setModel(model_);
        frozen_->setSelectionModel(selectionModel());
        frozen_->setItemDelegate(itemDelegate());
        // the delegate's writes and closes reach the grid alone, which hands the frozen
        // part's editors to it and then applies its own rules
        disconnect(itemDelegate(), &QAbstractItemDelegate::commitData, frozen_, nullptr);
        disconnect(itemDelegate(), &QAbstractItemDelegate::closeEditor, frozen_, nullptr);
        frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frozen_->setEditTriggers(editTriggers());
        frozen_->setFrameShape(QFrame::NoFrame);
        frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        frozen_->viewport()->installEventFilter(this);
        frozen_->viewport()->setAcceptDrops(true);
        frozen_->setMouseTracking(hasMouseTracking());
        fh->viewport()->installEventFilter(this);
        fh->setSectionResizeMode(QHeaderView::Fixed);
        // the frozen part follows the grid's rows (the wheel over it scrolls the grid); it
        // takes the grid's position as it stands, after a scroll the grid refused too
        // (the connections go with the part they move when it is made anew)
        FrozenColumnsView *part = frozen_;
        const auto follow = [this, part] {
            if (part->verticalScrollBar()->value() != verticalScrollBar()->value())
                part->verticalScrollBar()->setValue(verticalScrollBar()->value());
        };
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, part, follow);
        // the frozen part's range follows its own layout, which may come later
        // than a scroll of the grid: it takes the grid's position once it can
        connect(part->verticalScrollBar(), &QAbstractSlider::rangeChanged, part, follow);
        connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, part, follow);
        // a part made on a grid scrolled already (the columns of a window applied once it
        // shows, its current row the last one) may have its range before these connections:
        // it takes the grid's rows now as well
        follow();
        connect(frozen_, &QAbstractItemView::doubleClicked, this, &DataGrid::doDblClickAction);
        viewport()->stackUnder(frozen_);
    }
    // the frozen part selects as the grid does: a press on one of its titles
    // selects no column and moves no current row (a title click sorts)
    frozen_->setSelectionMode(selectionMode());
    frozen_->setSelectionBehavior(selectionBehavior());
    frozen_->setEditTriggers(editTriggers());
    // the first FixedCols columns in the grid's order show in the frozen part, in that
    // order; the scrolling part shows the rest (a column that becomes frozen takes its
    // width along)
    QHeaderView *fh = frozen_->horizontalHeader();
    const int columns = model_->columnCount();
    for (int v = 0; v < columns; ++v) {
        const int c = header_->logicalIndex(v);
        const bool frozen = v < fixedCols_;
        if (frozen && !isColumnHidden(c)) {
            frozen_->setColumnWidth(c, columnWidth(c));
            setColumnHidden(c, true);
        } else if (!frozen && isColumnHidden(c)) {
            setColumnHidden(c, false);
        }
        frozen_->setColumnHidden(c, !frozen);
        if (fh->visualIndex(c) != v)
            fh->moveSection(fh->visualIndex(c), v);
    }
    frozen_->show();
    layoutSide();
    updateGeometries();
}

} // namespace platform::ds
