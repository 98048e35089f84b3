/*
 * Gives a feedstuff table window its grid, filter combos, title sorting, colours and hints, while
 * a derived class supplies the list, the fixed columns and the view kind. makeClones has to
 * succeed first, because the column list, the combos and the hints read the cloned reference
 * tables. BuildColumnList then fills the column and sort lists, and SetShowSelection or
 * ApplySelection puts the stored columns of the view on the grid. The grid's hooks lead to the
 * colour, sort and hint methods, which find a parameter value by the row's FeedStuffID and the
 * column's field name.
 */
#include "registers/FeedStuffTableForm.h"

#include "CommonSql/SqlDataSets.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/Trace.h"
#include "app/shell/MainWindow.h"
#include "norfor/NorForDataModule.h"

#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QToolTip>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

// The hooks are only stored here and call the pure virtual list() later, when the grid fires them.
// Calling list() in this constructor would fail, as the derived part does not exist yet.
TFeedStuffTableForm::TFeedStuffTableForm(shell::TMainForm &frame, const QString &className, int tag,
                                         TNorForData &norFor)
    : TShellChild(frame, className, tag), nf_(norFor)
{
    grid_ = new TDBGridNew(this);
    grid_->setObjectName(u"dbgFeedStuff"_s);
    grid_->SetTitleLines(4);
    grid_->SetAlternatingRowColor(palette().color(QPalette::Midlight));
    grid_->SetScrollBars(TDBGridNew::TScrollStyle::Both);
    grid_->SetShowIndicator(true);
    grid_->setMouseTracking(true);
    wireGrid();
}

TFeedStuffTableForm::~TFeedStuffTableForm() = default;

bool TFeedStuffTableForm::makeClones()
{
    // Only these three tables are required. A closed source among the others is skipped by the
    // lambda, so its clone stays closed, and calcCellColors tests cdsParameterValue for that.
    if (!nf_.cdsFeedGroup.Active() || !nf_.cdsFeedType.Active() || !nf_.cdsFSTParameter.Active())
        return false;
    const auto clone = [](ClientDataSet &source, ClientDataSet &dest, const QString &index) {
        if (!source.Active())
            return;
        CloneClientCursor(source, dest, true);
        dest.SetIndexFieldNames(index);
    };
    clone(parameterValueSource(), cdsParameterValue, u"FeedStuffID;FSTParameterID"_s);
    clone(nf_.cdsFeedGroup, cdsFeedGroup, u"FeedGroupID"_s);
    // Limits the group combo to groups not marked deleted; the type clone gets the same filter
    // below.
    cdsFeedGroup.SetFilter(u"Deleted = 'False'"_s);
    cdsFeedGroup.SetFiltered(true);
    clone(nf_.cdsFeedType, cdsFeedType, u"FeedTypeID"_s);
    cdsFeedType.SetFilter(u"Deleted = 'False'"_s);
    cdsFeedType.SetFiltered(true);
    clone(nf_.cdsFSTParameter, cdsFSTParameter, u"FSTParameterID"_s);
    clone(nf_.cdsFSTParameterType, cdsFSTParameterType, u"FSTParameterTypeID"_s);
    clone(nf_.cdsOrigin, cdsOrigin, u"OriginID"_s);
    clone(nf_.cdsRegion, cdsRegion, u"RegionID"_s);
    return true;
}

void TFeedStuffTableForm::wireGrid()
{
    grid_->OnCalcCellColors = [this](DataGrid &, Field *f, bool highlight, CellAttributes &a) {
        calcCellColors(f, highlight, a);
    };
    grid_->OnCalcTitleAttributes = [this](DataGrid &, Field *f, TitleAttributes &a) { calcTitleAttributes(f, a); };
    grid_->OnMouseDown = [this](DataGrid &, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        GridMouseDown(b, x, y);
    };
    grid_->OnMouseUp = [this](DataGrid &, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        GridMouseUp(b, x, y);
    };
    grid_->OnMouseMove = [this](DataGrid &g, Qt::KeyboardModifiers, int x, int y) {
        int column = -1, row = -1;
        // A result of 0 leaves the present hint alone. Any other result clears the old hint first,
        // so moving to a cell without a hint does not keep showing the previous text.
        const int hit = GridHintHitTest(g, x, y, column, row);
        if (hit == 0)
            return;
        QToolTip::hideText();
        g.setToolTip(QString());
        const QString hint = HintAt(x, y);
        if (!hint.isEmpty() && Globals && Globals->Hints)
            g.setToolTip(hint);
    };
}

QVariant TFeedStuffTableForm::CurrentValue(const QString &name) const
{
    const ClientDataSet &l = list();
    if (!l.Active() || l.IsEmpty())
        return {};
    if (const Field *f = l.FindField(name))
        return f->Value();
    return {};
}

bool TFeedStuffTableForm::closeDetailWindows()
{
    // Stops at the first window that refuses to close; those closed before it stay closed. Only
    // direct children of the tool window type count, so the grid and the panels are passed over.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->windowType() == Qt::Tool && !w->close()) {
            w->raise();
            w->activateWindow();
            return false;
        }
    return true;
}

bool TFeedStuffTableForm::FormCloseQuery()
{
    if (!closeDetailWindows())
        return false;
    Frame().RemoveTab(this);
    Frame().ChildClosing(this);
    return true;
}

// ---- column sets -------------------------------------------------------------

void TFeedStuffTableForm::BuildColumnList()
{
    // Needs the open list and the parameter clones. While columnList_ is empty, both
    // LoadGridColumns and StoreGridColumns do nothing, so an unbuilt grid cannot overwrite the
    // user's stored columns.
    BuildFeedStuffColumnList(list(), cdsFSTParameter, cdsFSTParameterType, fixedColumns(), parametersReadOnly(),
                             sortSuffix(), grid_->font(), grid_->CharWidth(), columnList_, sortList_);
}

void TFeedStuffTableForm::LoadGridColumns()
{
    if (Globals && !columnList_.isEmpty())
        Globals->ApplyGridColumns(*grid_, columnList_, viewKind(showSelection_));
}

void TFeedStuffTableForm::StoreGridColumns()
{
    if (Globals && !columnList_.isEmpty() && !Globals->SaveGridColumns(*grid_, viewKind(showSelection_)))
        Trace(u"Grid columns not saved ("_s + windowTitle() + u')', TRACE_LOCATION);
}

void TFeedStuffTableForm::SetShowSelection(bool show)
{
    // The old view must be stored before showSelection_ changes, since StoreGridColumns takes the
    // view kind from it. Going from false to true saves under viewKind(false) and then loads
    // viewKind(true). The first call stores nothing, as no view has been shown yet.
    if (firstView_)
        StoreGridColumns();
    firstView_ = true;
    showSelection_ = show;
    ApplySelection();
}

void TFeedStuffTableForm::ApplySelection()
{
    LoadGridColumns();
    detailViewSetShowSelection(showSelection_);
}

// ---- combos --------------------------------------------------------------------

void TFeedStuffTableForm::FillFeedGroupCombo()
{
    if (!cboFeedGroup)
        return;
    // Refilling would otherwise send index changes to whoever listens to the combo while it is
    // half filled.
    const QSignalBlocker block(cboFeedGroup);
    cboFeedGroup->clear();
    cboFeedGroup->addItem(u"Alla"_s, 0);
    if (cdsFeedGroup.Active())
        for (cdsFeedGroup.First(); !cdsFeedGroup.Eof(); cdsFeedGroup.Next())
            cboFeedGroup->addItem(cdsFeedGroup.FieldByName(u"Name"_s).AsString(),
                                  cdsFeedGroup.FieldByName(u"FeedGroupID"_s).AsInteger());
    cboFeedGroup->setCurrentIndex(0);
}

void TFeedStuffTableForm::FillFeedTypeList(int groupId)
{
    if (!cboFeedType)
        return;
    // The chosen type is remembered by its text, because its position shifts when the group
    // narrows the list. Group 5 keeps only types whose FeedGroupID is 5; 0 or anything above 99
    // lists every type in the clone.
    const QString remembered = cboFeedType->currentText();
    const QSignalBlocker block(cboFeedType);
    cboFeedType->clear();
    cboFeedType->addItem(u"Alla"_s, 0);
    if (cdsFeedType.Active())
        for (cdsFeedType.First(); !cdsFeedType.Eof(); cdsFeedType.Next()) {
            if (groupId >= 1 && groupId <= 99 && cdsFeedType.FieldByName(u"FeedGroupID"_s).AsInteger() != groupId)
                continue;
            cboFeedType->addItem(cdsFeedType.FieldByName(u"Name"_s).AsString(),
                                 cdsFeedType.FieldByName(u"FeedTypeID"_s).AsInteger());
        }
    cboFeedType->setCurrentIndex(0);
    // Position 0 is "Alla" and -1 means not found; both leave "Alla" chosen. Signals are still
    // blocked, so a caller must read ChosenTypeId again after the refill.
    const int found = cboFeedType->findText(remembered);
    if (found > 0)
        cboFeedType->setCurrentIndex(found);
}

int TFeedStuffTableForm::ChosenGroupId() const
{
    return cboFeedGroup && cboFeedGroup->currentIndex() > 0 ? cboFeedGroup->currentData().toInt() : 0;
}

int TFeedStuffTableForm::ChosenTypeId() const
{
    return cboFeedType && cboFeedType->currentIndex() > 0 ? cboFeedType->currentData().toInt() : 0;
}

// ---- title clicks, colours and hints --------------------------------------------

void TFeedStuffTableForm::GridMouseDown(Qt::MouseButton button, int x, int y)
{
    // titlePress_ is shared with GridMouseUp, which makes the same test on release. A position
    // without a data column has no field and sorts nothing.
    int column = -1;
    if (GridTitleMouseDown(*grid_, x, y, column, titlePress_) == 5 && button == Qt::LeftButton)
        if (Field *f = grid_->ColumnField(column))
            SortByGridColumn(list(), f->FieldName(), sortList_);
    // a press on another row scrolls the list, which the detail editor follows by itself
    const GridCoord cell = grid_->MouseCoord(x, y);
    // Grid row 0 is the title and buffer rows count from 0, so a press in grid row 3 is compared
    // with buffer row 2.
    if (cell.Y > 0 && list().Active() && cell.Y - 1 == list().BufferCurrentRow())
        currentRowPressed();
}

void TFeedStuffTableForm::GridMouseUp(Qt::MouseButton button, int x, int y)
{
    int column = -1;
    if (GridTitleMouseUp(*grid_, x, y, column, titlePress_) == 5 && button == Qt::LeftButton)
        if (Field *f = grid_->ColumnField(column))
            SortByGridColumn(list(), f->FieldName(), sortList_);
}

void TFeedStuffTableForm::calcTitleAttributes(Field *field, TitleAttributes &attrs)
{
    if (!field) {
        attrs.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
        return;
    }
    attrs.Alignment = field->Alignment() | Qt::AlignVCenter;
    // The sorted column is found from the index name less its last six characters: a 14-character
    // name beginning with "FeedCode" leaves "FeedCode". A name of six characters or fewer marks no
    // column. A lookup column is compared by its key field, not by its own name.
    QString index = list().IndexName();
    if (index.size() > 6)
        index.chop(6);
    else
        index.clear();
    const QString key = field->IsLookup() ? field->KeyFields() : field->FieldName();
    if (!index.isEmpty() && index.compare(key, Qt::CaseInsensitive) == 0)
        attrs.Background = palette().color(QPalette::Midlight);
}

void TFeedStuffTableForm::calcCellColors(Field *field, bool highlight, CellAttributes &attrs)
{
    if (!field)
        return;
    // Runs before the Tag test so that fixed cells get their colours too, and before the secret
    // branch, which copies the background set here into the text colour.
    extraCellColors(field, highlight, attrs);
    if (field->Tag != 1 || !cdsParameterValue.Active())
        return;
    const QVariant id = list().FieldByName(u"FeedStuffID"_s).Value();
    // A parameter column's field name is the parameter's id, so the row's FeedStuffID and that
    // name form the whole key.
    const QVariant origin = cdsParameterValue.Lookup(u"FeedStuffID;FSTParameterID"_s,
                                                     QVariantList{id, field->FieldName()}, u"OriginID"_s);
    if (!origin.isValid() || origin.isNull())
        return;
    const Field *secret = list().FindField(u"SecretAnalysis"_s);
    if (secret && secret->AsBoolean() && TNorForData::IsSecretParameter(field->FieldName())) {
        // the value is drawn in the cell's own background, so it cannot be read
        attrs.Text = attrs.Background.isValid() ? attrs.Background
                     : highlight              ? grid_->palette().color(QPalette::Highlight)
                                              : grid_->palette().color(QPalette::Base);
        return;
    }
    // A highlighted cell keeps the selection's colours, which an origin colour such as blue could
    // make hard to read.
    if (!highlight)
        ApplyOriginFont(origin.toString(), attrs.Font, attrs.Text);
}

QString TFeedStuffTableForm::fixedCellHint(const QString &fieldName)
{
    // Reads the row the list stands on, so HintAt calls it inside WithBufferRow.
    const ClientDataSet &l = list();
    if (fieldName == u"FeedGroupID"_s)
        return NameHint(cdsFeedGroup, u"FeedGroupID"_s, l.FieldByName(u"FeedGroupID"_s).Value());
    if (fieldName == u"FeedCode"_s)
        return l.FieldByName(u"Name"_s).AsString();
    if (fieldName == u"FeedTypeID"_s)
        return NameHint(cdsFeedType, u"FeedTypeID"_s, l.FieldByName(u"FeedTypeID"_s).Value());
    if (fieldName == u"RegionID"_s)
        return NameHint(cdsRegion, u"RegionID"_s, l.FieldByName(u"RegionID"_s).Value());
    return QString();
}

QString TFeedStuffTableForm::HintAt(int x, int y)
{
    const GridCoord c = grid_->MouseCoord(x, y);
    const int column = grid_->DataColumn(c.X);
    Field *f = grid_->ColumnField(column);
    if (!f)
        return QString();
    if (c.Y == 0) {
        if (f->Tag != 1)
            return QString();
        return NameHint(cdsFSTParameter, u"FSTParameterID"_s, f->FieldName());
    }
    const int row = c.Y - grid_->TitleRowCount();
    if (row < 0 || row >= list().BufferRowCount())
        return QString();
    QString hint;
    // Inside the callback the list's fields give the row under the mouse, which need not be the
    // current row.
    list().WithBufferRow(row, [&] {
        if (f->Tag == 1)
            hint = ValueOriginHint(cdsParameterValue, cdsOrigin, list().FieldByName(u"FeedStuffID"_s).Value(),
                                   f->FieldName());
        else
            hint = fixedCellHint(f->FieldName());
    });
    return hint;
}

} // namespace registers
