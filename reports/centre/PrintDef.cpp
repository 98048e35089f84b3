/*
 * Lets the user choose and order the columns or rows of a report by moving names between a list of
 * chosen names and a list of those left over. The chosen list is the real state: its order is the
 * result, and the other list is rebuilt as the catalogue minus the chosen names. Buttons,
 * double-clicks and drag and drop all change these two lists and then refresh the button states. A
 * choice can also be stored under a name and fetched again, as positions in the catalogue rather
 * than as texts. Nothing is handed over on OK, so the caller reads the result through the getters
 * after the dialog closes.
 */
#include "reports/centre/PrintDef.h"

#include "app/EditText.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "registers/NyckGrpPick.h"
#include "platform/sql/Connection.h"
#include "platform/ui/MessageSeam.h"

#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace platform::ui;

namespace {

// Marks drags that start in these lists. The payload is "src" or "dst", which tells the drop
// handler where the item came from; a drag without this type is refused.
const QString kDragType = u"application/x-quelmira-printdef"_s;

} // namespace

TPrintDefDlg::TPrintDefDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Definiera kolumner"_s);
    auto *main = new QVBoxLayout(this);
    GroupBoxExtras = new QGroupBox(u"Tillval"_s, this);
    auto *el = new QHBoxLayout(GroupBoxExtras);
    CheckBoxShowMemo = new QCheckBox(u"A&nteckningsrad"_s, GroupBoxExtras);
    el->addWidget(CheckBoxShowMemo);
    main->addWidget(GroupBoxExtras);
    GroupBoxDef = new QGroupBox(u"Kolumner"_s, this);
    auto *gl = new QGridLayout(GroupBoxDef);
    auto *dstLabel = new QLabel(u"&Valda:"_s, GroupBoxDef);
    auto *srcLabel = new QLabel(u"&Att välja:"_s, GroupBoxDef);
    DstListBox = new QListWidget(GroupBoxDef);
    SrcListBox = new QListWidget(GroupBoxDef);
    dstLabel->setBuddy(DstListBox);
    srcLabel->setBuddy(SrcListBox);
    // Both lists must exist before the first filter is installed, because eventFilter compares
    // against both of them. The filter sits on the viewport as well as the list, since mouse and
    // drag events reach a scroll area's viewport while focus events reach the list itself.
    for (QListWidget *l : {DstListBox, SrcListBox}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setAcceptDrops(true);
        l->viewport()->setAcceptDrops(true);
        l->viewport()->installEventFilter(this);
        l->installEventFilter(this);
        l->setMinimumWidth(200);
    }
    auto *buttons = new QVBoxLayout;
    auto tool = [&](const QString &t) {
        auto *b = new QToolButton(GroupBoxDef);
        b->setText(t);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    IncludeBtn = tool(u"<"_s);
    IncAllBtn = tool(u"<<"_s);
    ExcludeBtn = tool(u">"_s);
    ExAllBtn = tool(u">>"_s);
    buttons->addStretch(1);
    ExcludeBtn->setEnabled(false);
    ExAllBtn->setEnabled(false);
    gl->addWidget(dstLabel, 0, 0);
    gl->addWidget(srcLabel, 0, 2);
    gl->addWidget(DstListBox, 1, 0);
    gl->addLayout(buttons, 1, 1);
    gl->addWidget(SrcListBox, 1, 2);
    main->addWidget(GroupBoxDef, 1);
    auto *bl = new QHBoxLayout;
    SaveBtn = new QPushButton(u"S&para..."_s, this);
    GetBtn = new QPushButton(u"Hä&mta..."_s, this);
    OKBtn = new QPushButton(u"OK"_s, this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(u"Avbryt"_s, this);
    HelpBtn = new QPushButton(u"&Hjälp"_s, this);
    bl->addWidget(SaveBtn);
    bl->addWidget(GetBtn);
    bl->addStretch(1);
    bl->addWidget(OKBtn);
    bl->addWidget(CancelBtn);
    bl->addWidget(HelpBtn);
    main->addLayout(bl);
    GroupBoxExtras->hide();
    resize(520, 356);

    connect(IncludeBtn, &QToolButton::clicked, this, &TPrintDefDlg::IncludeBtnClick);
    connect(IncAllBtn, &QToolButton::clicked, this, &TPrintDefDlg::IncAllBtnClick);
    connect(ExcludeBtn, &QToolButton::clicked, this, &TPrintDefDlg::ExcludeBtnClick);
    connect(ExAllBtn, &QToolButton::clicked, this, &TPrintDefDlg::ExcAllBtnClick);
    connect(SrcListBox, &QListWidget::itemDoubleClicked, this, &TPrintDefDlg::IncludeBtnClick);
    connect(DstListBox, &QListWidget::itemDoubleClicked, this, &TPrintDefDlg::ExcludeBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { platform::ui::showHelpContext(property("helpContext").toInt()); });
    connect(SaveBtn, &QPushButton::clicked, this, &TPrintDefDlg::SaveBtnClick);
    connect(GetBtn, &QPushButton::clicked, this, &TPrintDefDlg::GetBtnClick);
    // Kept as a replaceable member so that a name can be supplied without opening a dialog. An
    // empty string means cancelled or left blank, and SaveBtnClick then stops.
    AskName = [this] {
        TEditTextDlg dlg(this);
        dlg.setWindowTitle(u"Ange unikt namn för gruppen"_s);
        dlg.SetPrompt(u"Namn:"_s);
        dlg.SetMaxLength(30);
        return dlg.exec() == QDialog::Accepted ? dlg.GetText() : QString();
    };
}

void TPrintDefDlg::SetDestination(const QStringList &items)
{
    DstListBox->clear();
    DstListBox->addItems(items);
}

QStringList TPrintDefDlg::Destination() const
{
    QStringList items;
    for (int i = 0; i < DstListBox->count(); ++i)
        items << DstListBox->item(i)->text();
    return items;
}

QStringList TPrintDefDlg::Source() const
{
    QStringList items;
    for (int i = 0; i < SrcListBox->count(); ++i)
        items << SrcListBox->item(i)->text();
    return items;
}

// Keeps the current width and sets only the height, 48 pixels taller when the extras box is shown.
void TPrintDefDlg::SetShowExtras(bool show)
{
    GroupBoxExtras->setVisible(show);
    resize(width(), show ? 404 : 356);
}

void TPrintDefDlg::SetShowMemoLine(bool on) { CheckBoxShowMemo->setChecked(on); }
bool TPrintDefDlg::GetShowMemoLine() const { return CheckBoxShowMemo->isChecked(); }

void TPrintDefDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set-up runs on the first show only, so the mode, report name, group, report and catalogue
    // must be in place by then. Showing the dialog again leaves the lists as they were.
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
}

void TPrintDefDlg::FormActivate()
{
    if (mode_ == RowsMode) {
        GroupBoxDef->setTitle(u"Rader"_s);
        setWindowTitle(u"Definiera rader ["_s + reportName_ + u"]"_s);
    }
    FillSourceList();
    // Named sets are keyed by group and report, so saving and fetching are offered only when both
    // are non-negative.
    const bool named = group_ >= 0 && report_ >= 0;
    SaveBtn->setVisible(named);
    GetBtn->setVisible(named);
    SetButtons();
}

// Rebuilds the left-over list in catalogue order. Names are matched by text, so a chosen name must
// be spelled exactly as in the catalogue to be left out here.
void TPrintDefDlg::FillSourceList()
{
    const QStringList chosen = Destination();
    SrcListBox->clear();
    for (const QString &name : std::as_const(catalogue_))
        if (!chosen.contains(name))
            SrcListBox->addItem(name);
}

void TPrintDefDlg::SetButtons()
{
    IncludeBtn->setEnabled(SrcListBox->count() > 0);
    IncAllBtn->setEnabled(SrcListBox->count() > 0);
    ExcludeBtn->setEnabled(DstListBox->count() > 0);
    ExAllBtn->setEnabled(DstListBox->count() > 0);
}

int TPrintDefDlg::GetFirstSelection(QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return i;
    return -1;
}

// Clamps the index to the list: after a removal leaves 3 rows, index 4 selects row 2, and -1
// selects row 0. An empty list only gets focus. Other selected rows stay selected.
void TPrintDefDlg::SelectItem(QListWidget *list, int index)
{
    list->setFocus();
    if (list->count() > 0) {
        if (index < 0)
            index = 0;
        if (index >= list->count())
            index = list->count() - 1;
        list->item(index)->setSelected(true);
        list->setCurrentRow(index, QItemSelectionModel::Select);
    }
    SetButtons();
}

// Returns the last row of the receiving list, or -1 when nothing was selected.
int TPrintDefDlg::MoveSelected(QListWidget *from, QListWidget *to)
{
    QStringList moved;
    // Goes from the bottom up so that taking a row does not shift those still to be checked;
    // prepending restores the order. With B and D selected in A B C D, D is taken first, then B,
    // and B, D is appended.
    for (int i = from->count() - 1; i >= 0; --i)
        if (from->item(i)->isSelected()) {
            moved.prepend(from->item(i)->text());
            // takeItem gives up the list's ownership, so the item must be deleted here.
            delete from->takeItem(i);
        }
    if (moved.isEmpty())
        return -1;
    to->addItems(moved);
    return to->count() - 1;
}

void TPrintDefDlg::IncludeBtnClick()
{
    // Read before the move, because the same index afterwards points at the row that followed the
    // removed ones. With rows 1 and 2 of five moved, row 1 is the former row 3.
    const int first = GetFirstSelection(SrcListBox);
    const int last = MoveSelected(SrcListBox, DstListBox);
    if (last >= 0)
        DstListBox->setCurrentRow(last, QItemSelectionModel::NoUpdate);
    SelectItem(SrcListBox, first);
}

void TPrintDefDlg::ExcludeBtnClick()
{
    const int first = GetFirstSelection(DstListBox);
    MoveSelected(DstListBox, SrcListBox);
    // MoveSelected appended the names at the end; the rebuild puts them back in their catalogue
    // places and drops names the catalogue lacks.
    FillSourceList();
    SelectItem(DstListBox, first);
}

void TPrintDefDlg::IncAllBtnClick()
{
    DstListBox->addItems(Source());
    SrcListBox->clear();
    SelectItem(SrcListBox, 0);
}

void TPrintDefDlg::ExcAllBtnClick()
{
    // Must be cleared first, since FillSourceList leaves out whatever is still chosen.
    DstListBox->clear();
    FillSourceList();
    SelectItem(DstListBox, 0);
}

// Moves one item, the first selected row, even when several are selected. A target row out of
// range means append.
void TPrintDefDlg::DropOnDestination(QListWidget *from, int targetRow)
{
    const int dragged = GetFirstSelection(from);
    if (dragged < 0)
        return;
    if (targetRow < 0 || targetRow > DstListBox->count())
        targetRow = DstListBox->count();
    const QString text = from->item(dragged)->text();
    DstListBox->insertItem(targetRow, text);
    int old = dragged;
    // Inserting at or above the dragged row pushes the original down one. Dragging row 3 to row 1
    // in A B C D gives A D B C D, so row 4 is removed. Dragging row 0 to row 2 gives A B A C D,
    // and the original is still row 0.
    if (from == DstListBox && targetRow <= dragged)
        ++old;
    delete from->takeItem(old);
    SetButtons();
}

bool TPrintDefDlg::eventFilter(QObject *watched, QEvent *event)
{
    QListWidget *list = watched == DstListBox->viewport() || watched == DstListBox ? DstListBox
                        : watched == SrcListBox->viewport() || watched == SrcListBox ? SrcListBox
                                                                                       : nullptr;
    if (!list)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusOut:
        // Only one list shows a selection at a time, but opening a popup keeps it. The arrow
        // buttons are tool buttons, which do not take focus on a click, so the selection survives
        // until their handler reads it.
        if (watched == list && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            list->clearSelection();
        break;
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (watched == list->viewport() && (me->buttons() & Qt::LeftButton) && list->itemAt(me->position().toPoint())) {
            auto *drag = new QDrag(list);
            auto *mime = new QMimeData;
            mime->setData(kDragType, list == DstListBox ? "dst" : "src");
            drag->setMimeData(mime);
            // Blocks until the drop is finished. The drop handler has already moved the row by
            // then, so the result is not needed and nothing is removed here.
            drag->exec(Qt::MoveAction);
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *de = static_cast<QDropEvent *>(event);
        const QByteArray origin = de->mimeData()->data(kDragType);
        // The chosen list takes drags from both lists, which covers adding and reordering; the
        // other list takes only items from the chosen one.
        const bool ok = !origin.isEmpty() && (list == DstListBox || origin == "dst");
        if (ok)
            de->acceptProposedAction();
        else
            de->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        const QByteArray origin = de->mimeData()->data(kDragType);
        if (list == DstListBox) {
            QListWidgetItem *under = DstListBox->itemAt(de->position().toPoint());
            DropOnDestination(origin == "dst" ? DstListBox : SrcListBox, under ? DstListBox->row(under) : DstListBox->count());
        } else if (origin == "dst") {
            // Unlike a drop on the chosen list, this takes out the whole selection.
            ExcludeBtnClick();
        }
        de->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

platform::sql::Connection *TPrintDefDlg::commonDb() const
{
    return DbGlobals && DbGlobals->CommonConnection ? DbGlobals->CommonConnection.get() : nullptr;
}

// Stores each chosen name as its order and its catalogue position: C, A from the catalogue A, B, C
// becomes (0, 2) and (1, 0). Saved sets therefore depend on the catalogue keeping its order. Names
// not in the catalogue are skipped, which leaves a gap in the order numbers but does not disturb
// the sorting on load. Any exception from the write is returned as false.
bool TPrintDefDlg::SaveNamedGroup(int number, const QString &name)
{
    QList<QVariantMap> rows;
    const QStringList chosen = Destination();
    for (int i = 0; i < chosen.size(); ++i) {
        const int p = int(catalogue_.indexOf(chosen.at(i)));
        if (p >= 0)
            rows << QVariantMap{{u"IDCOLUMN"_s, i}, {u"IDSELECTED"_s, p}};
    }
    try {
        nyckgrp::WriteSet(false, group_, report_, number, name, rows);
        return true;
    } catch (...) {
        return false;
    }
}

void TPrintDefDlg::SaveBtnClick()
{
    const QString name = AskName ? AskName() : QString();
    if (name.isEmpty())
        return;
    TNyckGrpPickDlg pick(this);
    pick.SetNFMode(false);
    pick.SetIdGroup(group_);
    pick.SetIdReport(report_);
    const int number = pick.GetSaveNumber(name);
    // Only 1 to 99 are valid set numbers; anything else ends in the message and nothing is
    // written.
    if (number < 1 || number > 99) {
        platform::ui::MessageDlg(u"Kan inte spara nyckeltalsgrupp '"_s + name + u"'. Gruppen finns redan\r"_s +
                                     u"eller fler än 99 nyckeltalsgrupper sparade!"_s,
                                 mtInformation, msgButton(mbOK));
        return;
    }
    if (!SaveNamedGroup(number, name))
        platform::ui::MessageDlg(u"Kan inte spara nyckeltalsgrupp '"_s + name + u"' !"_s, mtError, msgButton(mbOK));
}

// Replaces the current choice. With an unknown name or no common database the chosen list ends up
// empty and the whole catalogue is offered.
void TPrintDefDlg::LoadNamedGroup(const QString &name)
{
    DstListBox->clear();
    platform::sql::Connection *common = commonDb();
    const int number = nyckgrp::FindSetNumber(nyckgrp::LoadSetNames(false, group_, report_), name);
    if (common && number >= 0) {
        QSqlQuery q = common->query(u"SELECT IDSELECTED FROM rv_srappdef WHERE IDLOPNR = ? AND IDGROUP = ? AND IDREPORT = ? "
                                    u"ORDER BY IDCOLUMN"_s,
                                    {number, group_, report_});
        while (q.next()) {
            const int p = q.value(0).toInt();
            // NULL would convert to 0, a valid position, and wrongly add the first name. Positions
            // outside the present catalogue are skipped.
            if (!q.value(0).isNull() && p >= 0 && p < catalogue_.size())
                DstListBox->addItem(catalogue_.at(p));
        }
    }
    FillSourceList();
    SetButtons();
}

void TPrintDefDlg::GetBtnClick()
{
    TNyckGrpPickDlg pick(this);
    pick.SetNFMode(false);
    pick.SetIdGroup(group_);
    pick.SetIdReport(report_);
    if (shell::ExecDialog(pick) == QDialog::Accepted)
        LoadNamedGroup(pick.ChosenName());
    else
        FillSourceList();
}
