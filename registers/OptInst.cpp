/*
 * Lets the user move parameters between a tree of offers and a grid of chosen rows, for the
 * optimisation limits and for the ration controls. The editor object holds the rows, their order
 * and the undo; the dialog turns clicks, keys and drops into editor calls and then brings tree and
 * buttons in line. Tree, grid and drop handlers share two editor fields: DragStart, the row being
 * dragged, and DoubleClicked, which cancels a drag that follows a double click. The constructor
 * builds the widgets, the data is opened by a delayed first activation once the dialog is shown,
 * and done() closes the editor before the dialog ends.
 */
#include "registers/OptInst.h"

#include "CommonSql/DbDef.h"
#include "app/GridUtils.h"
#include "app/MessageDlg.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataModule.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"
#include "platform/ui/WaitCursor.h"
#include "registers/NyckGrpPick.h"
#include "registers/NyckGrpSets.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using platform::ds::DataGrid;
using TOfferEntry = TParamLimitsEditor::TOfferEntry;
using TKind = TParamLimitsEditor::TKind;

// ---- the offer tree -------------------------------------------------------------------------

TLimitsOfferTree::TLimitsOfferTree(TParamLimitsDlg &dialog, QWidget *parent) : QTreeWidget(parent), dialog_(dialog)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // The user cannot open or close a group by hand, so code that adds groups has to call
    // expandAll() itself.
    setItemsExpandable(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    // Drag events of a scroll area arrive at its viewport, so that widget must accept drops too.
    viewport()->setAcceptDrops(true);
}

void TLimitsOfferTree::mousePressEvent(QMouseEvent *event)
{
    // The base class runs first so that currentItem() is already the pressed node when it is
    // tested below.
    QTreeWidget::mousePressEvent(event);
    TParamLimitsEditor &e = dialog_.Editor();
    armed_ = false;
    // The first press after a double click in the optimisation dialog just clears the flag and
    // arms no drag. Otherwise a left press arms one, unless the current node is a group heading.
    if (e.DoubleClicked && e.Kind == TKind::Optimisation) {
        e.DoubleClicked = false;
    } else if (event->button() == Qt::LeftButton && currentItem() && !currentItem()->data(0, TParamLimitsDlg::kGroupRole).toBool()) {
        armed_ = true;
        pressPos_ = event->position().toPoint();
    }
    dialog_.UpdateButtons();
}

void TLimitsOfferTree::mouseMoveEvent(QMouseEvent *event)
{
    // The drag starts when the horizontal and vertical distances together reach the system's start
    // distance: with a distance of 10, a move of 6 right and 4 down is enough.
    if (armed_ && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        // Disarmed before exec(), which does not return until the drag is over, so that one press
        // gives one drag.
        armed_ = false;
        auto *drag = new QDrag(this);
        drag->setMimeData(platform::ds::NewDragMimeData(this));
        drag->exec(Qt::MoveAction);
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void TLimitsOfferTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    armed_ = false;
    // After this, whichever comes first of a new press in the tree and a drag over the tree or
    // grid clears the flag and is refused, so a shaky double click does not also become a drag.
    if (dialog_.Editor().Kind == TKind::Optimisation)
        dialog_.Editor().DoubleClicked = true;
    dialog_.guarded([this] { dialog_.IncludeClick(); });
}

// Qt sends move and drop events to a widget that has accepted the enter event, so entering is
// judged by the same test as moving.
void TLimitsOfferTree::dragEnterEvent(QDragEnterEvent *event) { dragMoveEvent(event); }

void TLimitsOfferTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (dialog_.TreeAccepts(platform::ds::DragSourceOf(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TLimitsOfferTree::dropEvent(QDropEvent *event)
{
    if (!dialog_.TreeAccepts(platform::ds::DragSourceOf(event->mimeData()))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dialog_.guarded([this] { dialog_.DropOnTree(); });
}

// ---- the dialog ------------------------------------------------------------------------------

TParamLimitsDlg::TParamLimitsDlg(TKind kind, QWidget *parent)
    : QDialog(parent),
      editor_(std::make_unique<TParamLimitsEditor>(kind, DbGlobals && DbGlobals->CurBesConnected()
                                                             ? DbGlobals->CurBesConnection.get()
                                                             : nullptr,
                                                   NorForData))
{
    buildWidgets();
    source_ = std::make_unique<platform::ds::DataSource>(&editor_->uteRappDefNF);
    // Moving to another row, or to none, can change whether there is a row to exclude.
    editor_->uteRappDefNF.AfterScroll = [this](TDataSet &) { UpdateButtons(); };
}

TParamLimitsDlg::~TParamLimitsDlg()
{
    // The grid is a child widget and is destroyed by the base class after source_ and editor_ are
    // gone, so it must let go of the data source here.
    dbgValda->SetDataSource(nullptr);
    // The callback uses this dialog's widgets, so it is taken off before the teardown goes on.
    editor_->uteRappDefNF.AfterScroll = nullptr;
}

void TParamLimitsDlg::buildWidgets()
{
    gbxOptInst = new QGroupBox(this);
    dbgValda = new DataGrid(gbxOptInst);
    dbgValda->setObjectName(u"dbgValda"_s);
    dbgValda->SetTitleLines(2);
    dbgValda->SetShowIndicator(true);
    dbgValda->installEventFilter(this);
    sbnInclude = new QToolButton(gbxOptInst);
    sbnInclude->setText(u"<"_s);
    sbnInclude->setEnabled(false);
    sbnExclude = new QToolButton(gbxOptInst);
    sbnExclude->setText(u">"_s);
    sbnExclude->setEnabled(false);
    cboParameterTyp = new QComboBox(gbxOptInst);
    cboParameterTyp->setEditable(false);
    // Index 0 has to stay "Alla": BuildOffer returns to it, and giveBack treats an index of 0 or
    // less as no type filter.
    cboParameterTyp->addItem(u"Alla"_s);
    tvwSrcList = new TLimitsOfferTree(*this, gbxOptInst);
    tvwSrcList->setObjectName(u"tvwSrcList"_s);
    tvwSrcList->setMinimumWidth(280);
    auto *dstLabel = new QLabel(u"&Valda:"_s, gbxOptInst);
    dstLabel->setBuddy(dbgValda);
    auto *typeLabel = new QLabel(u"Pa&rametertyp:"_s, gbxOptInst);
    typeLabel->setBuddy(cboParameterTyp);
    auto *srcLabel = new QLabel(u"&Att välja:"_s, gbxOptInst);
    srcLabel->setBuddy(tvwSrcList);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(sbnInclude);
    moves->addWidget(sbnExclude);
    moves->addStretch();
    auto *grid = new QGridLayout(gbxOptInst);
    grid->addWidget(dstLabel, 0, 0);
    grid->addWidget(typeLabel, 0, 2);
    grid->addWidget(dbgValda, 1, 0, 3, 1);
    grid->addLayout(moves, 1, 1, 3, 1);
    grid->addWidget(cboParameterTyp, 1, 2);
    grid->addWidget(srcLabel, 2, 2);
    grid->addWidget(tvwSrcList, 3, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    btnOk = new QPushButton(u"OK"_s, this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(u"Avbryt"_s, this);
    btnHelp = new QPushButton(u"&Hjälp"_s, this);
    btnSave = new QPushButton(u"S&para..."_s, this);
    btnGet = new QPushButton(u"Hä&mta..."_s, this);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnOk, btnCancel, btnHelp})
        buttons->addWidget(b);
    buttons->addSpacing(24);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnGet);
    buttons->addStretch();

    tbsOptParMode = new QTabBar(this);
    tbsOptParMode->setShape(QTabBar::RoundedSouth);
    tbsOptParMode->setExpanding(false);
    // The tab index is the mode number passed to the editor: 0 for "Mjölkkor", 1 for "Ungdjur".
    tbsOptParMode->addTab(u"Mjölkkor"_s);
    tbsOptParMode->addTab(u"Ungdjur"_s);

    auto *middle = new QHBoxLayout;
    middle->addWidget(gbxOptInst, 1);
    middle->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addWidget(tbsOptParMode);

    // Accepting and rejecting both end in done(), where the editor is closed.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { shell::ShowHelp(helpContext()); });
    connect(sbnInclude, &QToolButton::clicked, this, [this] { guarded([this] { IncludeClick(); }); });
    connect(sbnExclude, &QToolButton::clicked, this, [this] { guarded([this] { ExcludeClick(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { guarded([this] { SaveClick(); }); });
    connect(btnGet, &QPushButton::clicked, this, [this] { guarded([this] { GetClick(); }); });
    // activated is emitted for the user's choices and not for setCurrentIndex(), so BuildOffer and
    // TypeChosen can set the box without starting themselves again.
    connect(cboParameterTyp, &QComboBox::activated, this, [this](int) {
        guarded([this] { TypeChosen(cboParameterTyp->currentText()); });
    });
    connect(tvwSrcList, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    // currentChanged is emitted for changes made by code as well, hence the syncingTabs_ test. The
    // connection is made after the tabs are added because adding the first tab also emits it.
    connect(tbsOptParMode, &QTabBar::currentChanged, this, [this](int tab) {
        if (!syncingTabs_)
            guarded([&] { TabChanged(tab); });
    });
}

void TParamLimitsDlg::wireGrid()
{
    // Runs at first activation rather than during construction, because columnLines() comes from
    // the derived dialog and entry() measures the grid's font.
    dbgValda->SetDataSource(source_.get());
    dbgValda->SetSelected(columnLines());
    // the grid shows all its columns without scrolling sideways
    int width = dbgValda->verticalHeader()->width() + 2 * dbgValda->frameWidth()
                + dbgValda->verticalScrollBar()->sizeHint().width() + 4;
    for (int c = 0; c < dbgValda->ColumnCount(); ++c)
        width += dbgValda->columnWidth(c);
    dbgValda->setMinimumWidth(width);
    dbgValda->OnMouseDown = [this](DataGrid &g, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        if (button != Qt::LeftButton)
            return;
        // Rows are identified by SORTORDER, which counts from 1, and not by their place on screen.
        // A press on the titles or below the rows gives -1 and starts no drag.
        const int row = rowAt(x, y);
        if (row > 0) {
            editor_->DragStart = row;
            g.BeginDrag(false);
        }
    };
    dbgValda->OnDblClick = [this](DataGrid &) { guarded([this] { ExcludeClick(); }); };
    dbgValda->OnDragOver = [this](DataGrid &g, QObject *source, int, int, bool &accept) {
        // The first drag-over after a double click cancels the drag and uses up the flag, so the
        // next drag works normally.
        if (editor_->DoubleClicked && editor_->Kind == TKind::Optimisation) {
            editor_->DoubleClicked = false;
            g.CancelDrag();
            accept = false;
            return;
        }
        accept = source == dbgValda || source == tvwSrcList;
    };
    dbgValda->OnDragDrop = [this](DataGrid &, QObject *source, int x, int y) {
        const int row = rowAt(x, y);
        guarded([&] { DropOnGrid(source, row); });
    };
}

int TParamLimitsDlg::rowAt(int x, int y) const
{
    // Turns a mouse position into the SORTORDER of the row there, or -1 when no row is hit. If the
    // titles take one grid row, a cell at Y 3 is buffer row 2, and the SORTORDER stored in that
    // row is returned.
    const platform::ds::GridCoord cell = dbgValda->MouseCoord(x, y);
    const int row = cell.Y - dbgValda->TitleRowCount();
    TDataSet &rows = editor_->uteRappDefNF;
    if (cell.Y < dbgValda->TitleRowCount() || row < 0 || row >= rows.BufferRowCount())
        return -1;
    return rows.BufferValue(row, rows.FieldByName(u"SORTORDER"_s)).toInt();
}

void TParamLimitsDlg::guarded(const std::function<void()> &work)
{
    // The event handlers run their work through here because an exception must not escape into
    // Qt's event loop. It is shown to the user instead, and the buttons are refreshed whether or
    // not the work succeeded.
    try {
        work();
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
    UpdateButtons();
}

QString TParamLimitsDlg::entry(const QString &field, int width, const QString &title, bool readOnly) const
{
    // The width counts characters and grows until the longest title line fits. With a given width
    // of 7, a character width of 8 and a longest line of 60 pixels, (60 + 12) / 8 + 1 gives 10, so
    // the column gets 10.
    for (const QString &line : title.split(u'~'))
        width = std::max(width, (dbgValda->fontMetrics().horizontalAdvance(line) + 12) / dbgValda->CharWidth() + 1);
    return FormatSelectedEntry(field, width, title, readOnly, QString());
}

void TParamLimitsDlg::selectTab(int tab)
{
    // The flag keeps the tab signal from running TabChanged, so the caller has to set the editor's
    // tab itself.
    syncingTabs_ = true;
    tbsOptParMode->setCurrentIndex(tab);
    syncingTabs_ = false;
}

void TParamLimitsDlg::FirstActivation()
{
    // More than one show event can queue this call before the first has run; the later ones stop
    // here.
    if (editor_->Activated)
        return;
    // The editor is activated first, since the grid, the Cancel button and the offer all take
    // their content from it.
    editor_->Activate();
    wireGrid();
    // Cancelling is offered when the editor is able to undo what is done in the dialog.
    btnCancel->setEnabled(editor_->UndoAvailable);
    BuildOffer(true);
    // Widens the dialog if the grid's new minimum width needs it; it is not made narrower and the
    // height is kept.
    resize(std::max(width(), sizeHint().width()), height());
}

void TParamLimitsDlg::TabChanged(int tab)
{
    // Until activation there are no rows to exchange, so the tab is just noted for Activate().
    // Afterwards the editor changes its rows and the offer is rebuilt, which also sets the type
    // filter back to "Alla".
    if (!editor_->Activated) {
        editor_->SetTab(tab);
        return;
    }
    editor_->ChangeTab(tab);
    BuildOffer(false);
}

QTreeWidgetItem *TParamLimitsDlg::newNode(const TOfferEntry &e, QTreeWidgetItem *parent)
{
    // Without a parent the node goes to the top level, as in the flat list of a single type.
    auto *node = parent ? new QTreeWidgetItem(parent, QStringList{e.Name}) : new QTreeWidgetItem(tvwSrcList, QStringList{e.Name});
    node->setData(0, kGroupRole, false);
    node->setData(0, kTypeRole, e.TypeId);
    node->setData(0, kParamRole, e.Id);
    return node;
}

void TParamLimitsDlg::BuildOffer(bool fill)
{
    tvwSrcList->clear();
    QTreeWidgetItem *group = nullptr;
    // A start value that must differ from the first entry's TypeId, so that this entry opens a
    // group.
    int previous = -2;
    for (const TOfferEntry &e : editor_->Offer(TParamLimitsEditor::kAllTypes)) {
        // A heading is made each time the type changes, so this relies on the editor giving
        // entries of one type in a row: types 1, 1, 3 give two headings, but 1, 3, 1 would give
        // three.
        if (e.TypeId != previous) {
            group = new QTreeWidgetItem(tvwSrcList, QStringList{e.TypeName});
            group->setData(0, kGroupRole, true);
            group->setData(0, kTypeRole, e.TypeId);
            QFont f = group->font(0);
            f.setBold(true);
            group->setFont(0, f);
            previous = e.TypeId;
        }
        newNode(e, group);
    }
    // The type names are added at first activation; names already in the box are skipped, so
    // "Alla" keeps index 0.
    if (fill) {
        for (const QString &name : editor_->TypeNames())
            if (cboParameterTyp->findText(name, Qt::MatchExactly) < 0)
                cboParameterTyp->addItem(name);
    }
    cboParameterTyp->setCurrentIndex(0);
    tvwSrcList->expandAll();
    // The first top item is a group heading, so the include button is off until a parameter is
    // picked.
    if (tvwSrcList->topLevelItemCount() > 0)
        tvwSrcList->setCurrentItem(tvwSrcList->topLevelItem(0));
    UpdateButtons();
}

void TParamLimitsDlg::TypeChosen(const QString &text)
{
    const int type = editor_->TypeIdByName(text);
    // If kAllTypes comes back for a text other than "Alla", the tree is left as it is.
    if (type == TParamLimitsEditor::kAllTypes) {
        if (text == u"Alla"_s)
            BuildOffer(false);
    } else {
        // One type is shown as a flat list without headings. RemoveRow and GetClick also call this
        // with the current text, to reload the list after the chosen rows have changed.
        tvwSrcList->clear();
        for (const TOfferEntry &e : editor_->Offer(type))
            newNode(e, nullptr);
        const int index = cboParameterTyp->findText(text, Qt::MatchExactly);
        if (index >= 0)
            cboParameterTyp->setCurrentIndex(index);
        if (tvwSrcList->topLevelItemCount() > 0)
            tvwSrcList->setCurrentItem(tvwSrcList->topLevelItem(0));
    }
    if (tvwSrcList->topLevelItemCount() > 0)
        tvwSrcList->setFocus();
    UpdateButtons();
}

void TParamLimitsDlg::AddNode(QTreeWidgetItem *node, int position)
{
    // A group heading cannot be chosen as a parameter.
    if (!node || node->data(0, kGroupRole).toBool())
        return;
    const QString id = node->data(0, kParamRole).toString();
    // The editor takes the parameter first; if it refuses, the node stays on offer. The position
    // is the SORTORDER to insert at, or -1 for last.
    if (id.isEmpty() || !editor_->AddParameter(id, position))
        return;
    // The parent is read before the node is deleted. A group that loses its last parameter goes
    // too, and giveBack makes it again when needed.
    QTreeWidgetItem *parent = node->parent();
    delete node;
    if (parent && parent->childCount() == 0)
        delete parent;
    UpdateButtons();
}

void TParamLimitsDlg::IncludeClick() { AddNode(tvwSrcList->currentItem(), -1); }

void TParamLimitsDlg::ExcludeClick()
{
    // Works on the data set's current row, for the button, a double click in the grid and
    // Ctrl+Delete alike.
    TDataSet &rows = editor_->uteRappDefNF;
    if (!rows.Active() || rows.IsEmpty()) {
        UpdateButtons();
        return;
    }
    RemoveRow(rows.FieldByName(u"SORTORDER"_s).AsInteger());
}

void TParamLimitsDlg::RemoveRow(int sortOrder)
{
    // SORTORDER starts at 1; a drop without a remembered row arrives here as -1 and is ignored.
    if (sortOrder <= 0) {
        UpdateButtons();
        return;
    }
    const QString id = editor_->RemoveRow(sortOrder);
    // An empty id means that there is no parameter to give back. Otherwise the optimisation dialog
    // reloads the whole list for the shown type, while the controls put back the single node.
    if (!id.isEmpty()) {
        if (editor_->Kind == TKind::Optimisation)
            TypeChosen(cboParameterTyp->currentText());
        else
            giveBack(id);
    }
    UpdateButtons();
}

// The controls give a removed parameter back at the end of its group (or of
// the flat list of its type).
void TParamLimitsDlg::giveBack(const QString &id)
{
    TOfferEntry e;
    if (!editor_->FindParameter(id, e)) {
        ShowMessageDlg(u"Kan ej hitta aktuell parametertyp"_s, mtInformation, mbOKOnly);
        return;
    }
    const int shown = cboParameterTyp->currentIndex() > 0 ? editor_->TypeIdByName(cboParameterTyp->currentText())
                                                         : TParamLimitsEditor::kAllTypes;
    if (shown != TParamLimitsEditor::kAllTypes) {
        // With another type on show, the returned parameter does not belong in the list and the
        // tree is left alone.
        if (shown == e.TypeId)
            newNode(e, nullptr);
        return;
    }
    QTreeWidgetItem *group = nullptr;
    // In the grouped view the top items are all headings, so comparing the type is enough to find
    // the right one.
    for (int i = 0; i < tvwSrcList->topLevelItemCount() && !group; ++i)
        if (tvwSrcList->topLevelItem(i)->data(0, kTypeRole).toInt() == e.TypeId)
            group = tvwSrcList->topLevelItem(i);
    // The heading is gone if AddNode took the group's last parameter; the new one is placed last.
    if (!group) {
        group = new QTreeWidgetItem(tvwSrcList, QStringList{e.TypeName});
        group->setData(0, kGroupRole, true);
        group->setData(0, kTypeRole, e.TypeId);
    }
    newNode(e, group);
    tvwSrcList->expandAll();
}

bool TParamLimitsDlg::TreeAccepts(QObject *source)
{
    // Asking has a side effect: in the optimisation dialog the first call after a double click
    // clears the flag and answers no. After that, rows dragged from the grid are accepted.
    if (editor_->DoubleClicked && editor_->Kind == TKind::Optimisation) {
        editor_->DoubleClicked = false;
        return false;
    }
    return source == dbgValda;
}

void TParamLimitsDlg::DropOnTree()
{
    // DragStart is cleared before the removal, so a failure there leaves no old row number for a
    // later drop.
    const int start = editor_->DragStart;
    editor_->DragStart = -1;
    RemoveRow(start);
}

void TParamLimitsDlg::DropOnGrid(QObject *source, int sortOrder)
{
    // rowAt gives -1 when the drop hits no row. With 5 rows, dragging row 2 there becomes
    // MoveRow(2, 5).
    if (sortOrder <= 0) {
        // over the titles or below the rows: a parameter goes last, a dragged row too
        if (source == tvwSrcList)
            AddNode(tvwSrcList->currentItem(), -1);
        else if (source == dbgValda && editor_->DragStart > 0)
            editor_->MoveRow(editor_->DragStart, editor_->RowCount());
    } else {
        // The drop target becomes the current row first. Dropping row 2 on row 4 then becomes
        // MoveRow(2, 4), and a parameter from the tree is added at 4. The dragged node is the
        // tree's current item, set by the press.
        editor_->GotoRow(sortOrder);
        if (source == tvwSrcList)
            AddNode(tvwSrcList->currentItem(), sortOrder);
        else if (source == dbgValda && editor_->DragStart > 0)
            editor_->MoveRow(editor_->DragStart, sortOrder);
    }
    dbgValda->viewport()->update();
    dbgValda->setFocus();
    editor_->DragStart = -1;
    UpdateButtons();
}

void TParamLimitsDlg::SaveClick()
{
    TDataSet &rows = editor_->uteRappDefNF;
    // A row still being edited is posted first, so that the values just typed are among the rows
    // SetRows() hands over.
    if (rows.Active() && rows.State() != platform::ds::DataSetState::Browse)
        rows.Post();
    const TKind kind = editor_->Kind;
    const int number = nyckgrp::SaveNorForSet(this,
                                              kind == TKind::Optimisation ? nyckgrp::TSaveCaller::OptimisationLimits
                                                                          : nyckgrp::TSaveCaller::RationControls,
                                              editor_->IdGroup(), editor_->IdReport(), editor_->PresetName(),
                                              editor_->SetRows());
    // -1 means that nothing was saved, and the editor then keeps the set number it had.
    if (number >= 0)
        editor_->SavedAs(number);
}

void TParamLimitsDlg::GetClick()
{
    TDataSet &rows = editor_->uteRappDefNF;
    // Open edits are posted before the fetch replaces the rows.
    if (rows.Active() && rows.State() != platform::ds::DataSetState::Browse)
        rows.Post();
    TNyckGrpPickDlg pick(this);
    pick.SetNFMode(true);
    pick.SetIdGroup(editor_->IdGroup());
    pick.SetIdReport(editor_->IdReport());
    pick.SetCaptionWord(pickerWord());
    pick.SetHelpContext(pickerHelp());
    if (shell::ExecDialog(pick) == QDialog::Accepted) {
        editor_->FetchNamed(pick.ChosenName());
        if (editor_->Kind == TKind::Optimisation)
            TypeChosen(cboParameterTyp->currentText());
    }
    // The controls do this even when the picker was cancelled: the rows are renumbered and read
    // again, and the offer is built last so that it matches them. The optimisation list is
    // reloaded only after a choice was accepted.
    if (editor_->Kind == TKind::Controls) {
        editor_->Renumber();
        editor_->ReadChosen(false);
        BuildOffer(false);
    }
    UpdateButtons();
}

void TParamLimitsDlg::UpdateButtons()
{
    QTreeWidgetItem *node = tvwSrcList->currentItem();
    // A group heading can be the current node but not be included, so the button needs a parameter
    // node.
    sbnInclude->setEnabled(node && !node->data(0, kGroupRole).toBool());
    const TDataSet &rows = editor_->uteRappDefNF;
    sbnExclude->setEnabled(rows.Active() && !rows.IsEmpty());
}

void TParamLimitsDlg::done(int result)
{
    const bool ok = result == QDialog::Accepted;
    // an open cell editor hands its text to the field when it loses the focus
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != dbgValda && dbgValda->isAncestorOf(focus))
        dbgValda->setFocus();
    try {
        // The editor gets the chance to keep or drop the changes before the dialog ends. If this
        // fails on OK the dialog stays open; on Cancel the error is shown and the dialog closes
        // all the same.
        editor_->Close(ok);
    } catch (...) {
        shell::ReportException(std::current_exception());
        if (ok)
            return;   // a row that cannot be posted keeps the dialog open
    }
    QDialog::done(result);
}

void TParamLimitsDlg::DeleteKey()
{
    const TDataSet &rows = editor_->uteRappDefNF;
    // The key removes rows in the optimisation dialog; in the controls it does nothing.
    if (editor_->Kind != TKind::Optimisation || !rows.Active() || rows.IsEmpty())
        return;
    if (platform::ui::MessageDlg(u"Ta bort post?"_s, platform::ui::mtConfirmation, platform::ui::mbOKCancel) == mrOk)
        ExcludeClick();
}

bool TParamLimitsDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbgValda && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Delete is caught before the grid sees it, so the question and the return to the
        // offer go through DeleteKey and not through any handling in the grid.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            guarded([this] { DeleteKey(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TParamLimitsDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A zero timer lets the window finish showing before the data is opened, so errors from that
    // appear over a visible dialog. With this as context, the call is dropped if the dialog is
    // destroyed first.
    if (!editor_->Activated)
        QTimer::singleShot(0, this, [this] { guarded([this] { FirstActivation(); }); });
}

void TParamLimitsDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        shell::ShowHelp(helpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- "Optimering" ------------------------------------------------------------------------

TOptInstDlg::TOptInstDlg(QWidget *parent) : TParamLimitsDlg(TKind::Optimisation, parent)
{
    setWindowTitle(u"Optimering"_s);
    setProperty("helpContext", kHelpContext);
    resize(865, 476);
    // Centring comes after resize() because it depends on the final size.
    platform::ui::centreOnMainWindow(this);
}

QStringList TOptInstDlg::columnLines() const
{
    // Name and unit are read-only; the calculation flag and the two limits can be edited. Each "~"
    // splits a title over the grid's two title lines, with a blank second line where the text
    // needs one.
    return {entry(u"ParamNamn"_s, 35, u"Parametrar för optimering~ "_s, true), entry(u"Enhet"_s, 12, u"Enhet~ "_s, true),
            entry(u"KDCALC"_s, 7, u"Min/max~beräknas"_s, false), entry(u"MINVALUE"_s, 5, u"Min~värde"_s, false),
            entry(u"MAXVALUE"_s, 5, u"Max~värde"_s, false)};
}

void TOptInstDlg::SetOptParMode(int mode)
{
    // Meant for use before the dialog is shown: SetTab() notes the mode for the activation, and
    // neither the rows nor the offer are reloaded here.
    if (mode == Editor().Tab())
        return;
    Editor().SetTab(mode);
    selectTab(mode);
}

int ShowOptInstDlg(QWidget *owner, int optParMode)
{
    platform::ui::WaitCursor wait;
    TOptInstDlg dlg(owner);
    dlg.SetOptParMode(optParMode);
    // The wait cursor covers the construction and is taken off before the modal loop, or it would
    // stay while the user works.
    wait.restore();
    return shell::ExecDialog(dlg);
}
