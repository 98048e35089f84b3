/*
 * Lets the user pick, group and order the parameters of a report or feed list. The left tree holds
 * the choice and the right tree what is still on offer; chosen_ repeats the chosen ids and decides
 * what the offer leaves out, while the order stored is that of the left tree. RunSelNFParDialog
 * sets the ids and then the mode, which selects captions, tables and the catalogue in ParamData;
 * the first show calls Activate, which builds both trees. Closing with OK stores the choice, after
 * which the calling window's feed list is refreshed.
 */
#include "registers/SelNFPar.h"

#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/shell/CommandTable.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataModule.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/WaitCursor.h"
#include "registers/NyckGrpPick.h"
#include "registers/NyckGrpSets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using platform::ds::ClientDataSet;

namespace {
constexpr int kWidth = 633;
constexpr int kHeight = 497;
constexpr int kHeightExtras = 572;
// Must differ from -1, which paramType returns for an unknown parameter and TypeOf for no item.
constexpr int kNoType = -1000;   // "Alla": no single type shown
} // namespace

// ---- trees ------------------------------------------------------------------------

TSelParTree::TSelParTree(TDlgSelNFPar &dialog, QWidget *parent) : QTreeWidget(parent), dialog_(dialog)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // The user cannot open or close groups, so the dialog calls expandAll after it has added or
    // moved nodes.
    setItemsExpandable(false);
    setIndentation(19);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);   // drags are our own (mouseMoveEvent)
}

void TSelParTree::mousePressEvent(QMouseEvent *event)
{
    // The base class runs first so that the pressed item is already current when the drag is
    // armed; AcceptDrop and Drop work on the current item of the tree the drag came from.
    QTreeWidget::mousePressEvent(event);
    armed_ = event->button() == Qt::LeftButton && currentItem();
    pressPos_ = event->position().toPoint();
}

void TSelParTree::mouseMoveEvent(QMouseEvent *event)
{
    if (armed_ && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        // Disarmed before exec, which runs its own event loop until the drop, so one press starts
        // at most one drag.
        armed_ = false;
        auto *drag = new QDrag(this);
        // The MIME data lets the target find this tree again through DragSourceOf; it is not asked
        // which item is moving.
        drag->setMimeData(platform::ds::NewDragMimeData(this));
        drag->exec(Qt::MoveAction);
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void TSelParTree::dragEnterEvent(QDragEnterEvent *event) { dragMoveEvent(event); }

void TSelParTree::dragMoveEvent(QDragMoveEvent *event)
{
    // A drag that did not start in a tree widget gives a null origin and is refused.
    auto *origin = qobject_cast<QTreeWidget *>(platform::ds::DragSourceOf(event->mimeData()));
    QTreeWidgetItem *over = itemAt(event->position().toPoint());
    if (origin && dialog_.AcceptDrop(this, origin, over))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSelParTree::dropEvent(QDropEvent *event)
{
    auto *origin = qobject_cast<QTreeWidget *>(platform::ds::DragSourceOf(event->mimeData()));
    QTreeWidgetItem *over = itemAt(event->position().toPoint());
    // Asked again for the item under the release point, because that item decides where Drop puts
    // the node.
    if (!origin || !dialog_.AcceptDrop(this, origin, over)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // An exception must not travel through Qt's event dispatch, so it is caught and reported here.
    try {
        dialog_.Drop(this, origin, over);
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
}

// ---- the dialog -----------------------------------------------------------------

TDlgSelNFPar::TDlgSelNFPar(QWidget *parent) : QDialog(parent)
{
    setProperty("helpContext", kHelpContext);
    buildWidgets();
    resize(kWidth, kHeight);
    platform::ui::centreOnMainWindow(this);
}

TDlgSelNFPar::~TDlgSelNFPar() = default;

void TDlgSelNFPar::buildWidgets()
{
    gbxSelPar = new QGroupBox(u"Visning av fodermedelsuppgifter"_s, this);
    tvwDstList = new TSelParTree(*this, gbxSelPar);
    tvwDstList->setObjectName(u"tvwDstList"_s);
    tvwSrcList = new TSelParTree(*this, gbxSelPar);
    tvwSrcList->setObjectName(u"tvwSrcList"_s);
    cboParameterType = new QComboBox(gbxSelPar);
    cboParameterType->setEditable(false);
    cboParameterType->addItem(u"Alla"_s);
    const auto tool = [this](const QString &text) {
        auto *b = new QToolButton(gbxSelPar);
        b->setText(text);
        // The move buttons start disabled; UpdateButtons enables them according to the current
        // item of each tree.
        b->setEnabled(false);
        b->setMinimumWidth(28);
        return b;
    };
    btnInclude = tool(u"<"_s);
    btnIncAll = tool(u"<<"_s);
    btnExclude = tool(u">"_s);
    btnExAll = tool(u">>"_s);
    auto *dstLabel = new QLabel(u"&Valda:"_s, gbxSelPar);
    dstLabel->setBuddy(tvwDstList);
    auto *srcLabel = new QLabel(u"&Att välja:"_s, gbxSelPar);
    srcLabel->setBuddy(tvwSrcList);
    auto *typeLabel = new QLabel(u"Pa&rametertyp:"_s, gbxSelPar);
    typeLabel->setBuddy(cboParameterType);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QToolButton *b : {btnInclude, btnIncAll, btnExclude, btnExAll})
        moves->addWidget(b);
    moves->addStretch();
    auto *grid = new QGridLayout(gbxSelPar);
    grid->addWidget(dstLabel, 0, 0);
    grid->addWidget(typeLabel, 0, 2);
    grid->addWidget(cboParameterType, 1, 2);
    grid->addWidget(tvwDstList, 1, 0, 3, 1);
    grid->addLayout(moves, 1, 1, 3, 1);
    grid->addWidget(srcLabel, 2, 2);
    grid->addWidget(tvwSrcList, 3, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    gbxExtras = new QGroupBox(u"Tillval"_s, this);
    chkShowMemo = new QCheckBox(u"A&nteckningsrad"_s, gbxExtras);
    (new QVBoxLayout(gbxExtras))->addWidget(chkShowMemo);
    gbxExtras->hide();
    lblInfo = new QLabel(this);
    lblInfo->clear();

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

    auto *left = new QVBoxLayout;
    left->addWidget(gbxSelPar, 1);
    left->addWidget(gbxExtras);
    left->addWidget(lblInfo);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Wraps a click handler so that an exception ends in a report instead of passing through Qt's
    // signal delivery.
    const auto guarded = [this](void (TDlgSelNFPar::*work)()) {
        return [this, work] {
            try {
                (this->*work)();
            } catch (...) {
                shell::ReportException(std::current_exception());
            }
        };
    };
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { shell::ShowHelp(property("helpContext").toInt()); });
    connect(btnInclude, &QToolButton::clicked, this, guarded(&TDlgSelNFPar::IncludeClick));
    connect(btnIncAll, &QToolButton::clicked, this, guarded(&TDlgSelNFPar::IncludeAllClick));
    connect(btnExclude, &QToolButton::clicked, this, guarded(&TDlgSelNFPar::ExcludeClick));
    connect(btnExAll, &QToolButton::clicked, this, guarded(&TDlgSelNFPar::ExcludeAllClick));
    connect(btnSave, &QPushButton::clicked, this, guarded(&TDlgSelNFPar::SaveClick));
    connect(btnGet, &QPushButton::clicked, this, guarded(&TDlgSelNFPar::GetClick));
    // activated fires on the user's choice and not on setCurrentIndex, so the calls of that in
    // TypeChosen and finishOffer do not come back here.
    connect(cboParameterType, &QComboBox::activated, this, [this](int) { TypeChosen(cboParameterType->currentText()); });
    // The double click has already made the item current, and the current item is what
    // IncludeClick moves. A group is ignored here; it moves with the button or by dragging.
    connect(tvwSrcList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!IsGroup(item))
            IncludeClick();
    });
    connect(tvwDstList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!IsGroup(item))
            ExcludeClick();
    });
    connect(tvwSrcList, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(tvwDstList, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
}

// Sets the dialog up for one kind of list. It belongs after the setters of report, feedstuff group
// and object, because ParamData.Build and the loading of the stored choice read those ids, and
// before the first show, because Activate uses the kind and field names set here.
void TDlgSelNFPar::SetMode(int mode)
{
    mode_ = mode;
    if (Globals)
        Globals->ReportDefKey(mode, idReport_, idGroup_, 0);
    struct Captions {
        const char16_t *form;
        const char16_t *box;   // nullptr: unchanged
        bool extras;
        bool noSets;
    };
    const auto set = [this](const Captions &c) {
        if (c.form)
            setWindowTitle(QString::fromUtf16(c.form));
        // A null box caption keeps the title from buildWidgets, while the empty string of modes 14
        // and 18 blanks it.
        if (c.box)
            gbxSelPar->setTitle(QString::fromUtf16(c.box));
        gbxExtras->setVisible(c.extras);
        resize(width(), c.extras ? kHeightExtras : kHeight);
        btnSave->setEnabled(!c.noSets);
        btnGet->setEnabled(!c.noSets);
    };
    const char16_t *print = u"Utskrift av fodermedelsuppgifter";
    const char16_t *lists = u"Utskrift av foder och foderstatskontroller";
    switch (mode) {
    case 0: case 1: set({u"Inställning av urval [Besättningens fodermedelstabell]", nullptr, false, false}); break;
    case 2: case 3: set({u"Inställning av urval [NorFor fodermedelstabell]", nullptr, false, false}); break;
    case 4: set({u"Definiera kolumner [Besättningens fodermedelstabell]", print, false, false}); break;
    case 5: set({u"Definiera rader [Besättningens fodermedelstabell]", print, false, false}); break;
    case 6: set({u"Definiera kolumner [Norfor fodermedelstabell]", print, false, false}); break;
    case 7: set({u"Definiera rader [Norfor fodermedelstabell]", print, false, false}); break;
    case 8: set({u"Definiera kolumner [Foderblandning - ingående fodermedel]", print, false, false}); break;
    case 11: set({u"Definiera kolumner [Foderlistor]", lists, true, true}); break;
    case 13: set({u"Definiera kolumner [Quelmiralistor]", lists, false, true}); break;
    case 14: set({u"Resultatmått [Endagars utfodringskontroll]", u"", false, false}); break;
    case 15: case 19:
        set({u"Definiera kolumner [Endagars utfodringskontroll]", u"Utskrift av endagars utfodringskontroll", true, true});
        break;
    case 17: set({u"Definiera kolumner [Foderlistor - Ungdjur]", lists, false, true}); break;
    case 18: set({u"Resultatmått [Endagars utfodringskontroll - Ungdjur]", u"", false, false}); break;
    // A mode without a case, such as 9, keeps title and size but still gets its tables below.
    default: break;
    }
    ParamData.Build(mode, idFstGrp_, idObject_);
    // Modes 14, 15, 18 and 19 work on the feeding-check parameters, 11 and 17 on the catalogue
    // alone, and the others on the feedstuff parameters. The field names chosen here serve the
    // later lookups and sorting.
    if (mode == 14 || mode == 15 || mode == 18 || mode == 19) {
        kind_ = TNorForKind::FeedingCheck;
        idField_ = u"OFCParameterID"_s;
        typeField_ = u"FRCParameterTypeID"_s;
    } else if (mode == 11 || mode == 17) {
        kind_ = TNorForKind::None;
    } else {
        kind_ = TNorForKind::FeedStuff;
        idField_ = u"FSTParameterID"_s;
        typeField_ = u"FSTParameterTypeID"_s;
    }
    if (NorForData) {
        ClientDataSet &types = kind_ == TNorForKind::FeedingCheck ? NorForData->cdsFRCParameterType
                                                                  : NorForData->cdsFSTParameterType;
        if (types.Active()) {
            // A cloned cursor has its own position and index, so looking up and sorting here does
            // not move the shared data set.
            typeCursor_.CloneCursor(types, true);
            typeCursor_.SetIndexFieldNames(typeField_);
        }
    }
    // Without Globals or a stored list the choice is empty. Activate reads it again before it
    // builds the trees.
    chosen_ = Globals ? Globals->LoadReportParams(idReport_, idGroup_).value_or(QStringList()) : QStringList();
}

void TDlgSelNFPar::SetShowMemo(bool on) { chkShowMemo->setChecked(on); }
bool TDlgSelNFPar::GetShowMemo() const { return chkShowMemo->isChecked(); }

// In these modes the parameter table adds nothing to the offer. Modes 9, 13, 15 and 19 can still
// read captions and types from it for ids already chosen.
bool TDlgSelNFPar::catalogueOnly() const
{
    return mode_ == 9 || mode_ == 11 || mode_ == 13 || mode_ == 15 || mode_ == 17 || mode_ == 19;
}

bool TDlgSelNFPar::norForOpen() const { return kind_ != TNorForKind::None && paramCursor_.Active(); }

void TDlgSelNFPar::Activate()
{
    activated_ = true;
    if (NorForData && kind_ != TNorForKind::None) {
        ClientDataSet &params = kind_ == TNorForKind::FeedingCheck ? NorForData->cdsOFCParameter
                                                                   : NorForData->cdsFSTParameter;
        if (params.Active()) {
            // If the table is still closed at this point, paramCursor_ stays inactive; BuildTrees
            // then sets aside the ids it cannot place instead of dropping them.
            paramCursor_.CloneCursor(params, true);
            paramCursor_.SetIndexFieldNames(idField_);
        }
    }
    BuildTrees(true, true);
    UpdateButtons();
}

// ---- captions and types ---------------------------------------------------------------

QString TDlgSelNFPar::paramCaption(const QString &id) const
{
    // The name in the open parameter table goes before the one in the catalogue.
    if (norForOpen()) {
        const QVariant name = paramCursor_.Lookup(idField_, id, u"Name"_s);
        if (name.isValid() && !name.isNull())
            return name.toString();
    }
    return ParamData.GetParamName(id);
}

int TDlgSelNFPar::paramType(const QString &id) const
{
    // Here the catalogue is asked first, the reverse of paramCaption; the parameter table fills in
    // only when the catalogue answers -1.
    const int type = ParamData.GetParamType(id);
    if (type != -1 || !norForOpen())
        return type;
    const QVariant nfType = paramCursor_.Lookup(idField_, id, typeField_);
    return nfType.isValid() && !nfType.isNull() ? nfType.toInt() : -1;
}

QString TDlgSelNFPar::norForTypeName(int typeId) const
{
    // With the type table closed the name is empty, and include and BuildTrees make no group for a
    // type without a caption.
    if (!typeCursor_.Active())
        return QString();
    return typeCursor_.Lookup(typeField_, typeId, u"Name"_s).toString();
}

int TDlgSelNFPar::norForTypeByName(const QString &name) const
{
    // Modes that offer nothing from the parameter table get kNoType for any name, so shownType and
    // TypeChosen go on to the catalogue.
    if (!typeCursor_.Active() || kind_ == TNorForKind::None || catalogueOnly())
        return kNoType;
    const QVariant id = typeCursor_.Lookup(u"Name"_s, name, typeField_);
    return id.isValid() && !id.isNull() ? id.toInt() : kNoType;
}

QString TDlgSelNFPar::typeCaption(int typeId) const
{
    const QString name = ParamData.GetTypeName(typeId);
    return name.isEmpty() ? norForTypeName(typeId) : name;
}

QList<QPair<int, QString>> TDlgSelNFPar::offeredNorForParams() const
{
    QList<QPair<int, QString>> offered;
    if (!norForOpen() || catalogueOnly() || !NorForData)
        return offered;
    // A second clone, sorted by type and SortOrder, leaves paramCursor_ on its id index for
    // Lookup. buildOffer needs equal types side by side, since it starts a group at each change of
    // type.
    ClientDataSet params;
    params.CloneCursor(const_cast<ClientDataSet &>(paramCursor_), true);
    params.SetIndexFieldNames(typeField_ + u";SortOrder"_s);
    // For feeding checks the offer is limited to the ids of one named setting, with a separate
    // name for mode 18. If the setting table is closed the set stays empty and nothing is offered.
    QSet<QString> setting;
    if (kind_ == TNorForKind::FeedingCheck) {
        const QString name = mode_ == 18 ? NorForData->NutritionParamSetYoung : NorForData->NutritionParamSet;
        if (NorForData->cdsOFCParameterSetting.Active()) {
            ClientDataSet rows;
            rows.CloneCursor(NorForData->cdsOFCParameterSetting, true);
            for (rows.First(); !rows.Eof(); rows.Next())
                if (rows.FieldByName(u"SetName"_s).AsString() == name)
                    setting.insert(rows.FieldByName(u"OFCParameterID"_s).AsString());
        }
    }
    for (params.First(); !params.Eof(); params.Next()) {
        const QString id = params.FieldByName(idField_).AsString();
        // A feedstuff parameter is offered only if the herd's feedstuff table has a column named
        // after its id.
        const bool offer = kind_ == TNorForKind::FeedingCheck ? setting.contains(id)
                                                              : NorForData->cdsHerdFeedStuffs.FindField(id) != nullptr;
        if (offer)
            offered.append({params.FieldByName(typeField_).AsInteger(), id});
    }
    return offered;
}

// ---- nodes ---------------------------------------------------------------------------

bool TDlgSelNFPar::IsGroup(const QTreeWidgetItem *item) { return item && item->data(0, kKindRole).toBool(); }
// A null item has type -1, and ParamOf gives it an empty id.
int TDlgSelNFPar::TypeOf(const QTreeWidgetItem *item) { return item ? item->data(0, kTypeRole).toInt() : -1; }
QString TDlgSelNFPar::ParamOf(const QTreeWidgetItem *item) { return item ? item->data(0, kParamRole).toString() : QString(); }

// Deleting an item takes it out of its tree and deletes its children with it.
void TDlgSelNFPar::deleteItem(QTreeWidgetItem *item) { delete item; }

// Lists the nodes top down, each group before its children. The pointers go stale as soon as nodes
// are deleted, so the list must not be kept across a move.
QList<QTreeWidgetItem *> TDlgSelNFPar::allNodes(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        nodes << *it;
    return nodes;
}

// Adds a bold heading at the end of the tree. It carries the type id, which its children copy, and
// an empty parameter id.
QTreeWidgetItem *TDlgSelNFPar::appendGroup(QTreeWidget *tree, const QString &caption, int typeId)
{
    auto *group = new QTreeWidgetItem(tree, QStringList{caption});
    group->setData(0, kKindRole, true);
    group->setData(0, kTypeRole, typeId);
    group->setData(0, kParamRole, QString());
    QFont f = group->font(0);
    f.setBold(true);
    group->setFont(0, f);
    return group;
}

// The node belongs to no tree yet; the caller must insert it, which also hands over its ownership.
QTreeWidgetItem *TDlgSelNFPar::newParamNode(const QString &id, int typeId) const
{
    auto *node = new QTreeWidgetItem(QStringList{paramCaption(id)});
    node->setData(0, kKindRole, false);
    node->setData(0, kTypeRole, typeId);
    node->setData(0, kParamRole, id);
    return node;
}

QTreeWidgetItem *TDlgSelNFPar::addParamNode(QTreeWidgetItem *group, int index, const QString &id)
{
    // A parameter without a caption gets no node, so callers must be ready for nullptr.
    if (!group || paramCaption(id).trimmed().isEmpty())
        return nullptr;
    QTreeWidgetItem *node = newParamNode(id, TypeOf(group));
    // An index of -1 or past the last child appends, and so does index 0 in an empty group.
    if (index >= 0 && index < group->childCount())
        group->insertChild(index, node);
    else
        group->addChild(node);
    return node;
}

void TDlgSelNFPar::addTypeToCombo(const QString &name)
{
    // A type name found in both the catalogue and the type table gets a single entry.
    if (cboParameterType->findText(name, Qt::MatchExactly) < 0)
        cboParameterType->addItem(name);
}

QTreeWidgetItem *TDlgSelNFPar::topLevelOfType(QTreeWidget *tree, int typeId) const
{
    // Gives the first group of the type. The chosen tree can hold several, because BuildTrees
    // starts a new one at each change of type.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (IsGroup(tree->topLevelItem(i)) && TypeOf(tree->topLevelItem(i)) == typeId)
            return tree->topLevelItem(i);
    return nullptr;
}

QStringList TDlgSelNFPar::ChosenIds() const
{
    QStringList ids;
    // A group without children also passes the first test, hence the second.
    for (QTreeWidgetItem *node : allNodes(tvwDstList))
        if (node->childCount() == 0 && !IsGroup(node))
            ids << ParamOf(node);
    return ids;
}

// ---- building the trees ---------------------------------------------------------------

void TDlgSelNFPar::BuildTrees(bool reload, bool rebuild)
{
    // The stored list replaces chosen_, so changes that were not stored are gone after this.
    if (reload)
        chosen_ = Globals ? Globals->LoadReportParams(idReport_, idGroup_).value_or(QStringList()) : QStringList();
    if (rebuild) {
        tvwDstList->clear();
        keptIds_.clear();
        QTreeWidgetItem *lastGroup = nullptr;
        int lastType = kNoType;
        // The stored order is kept rather than sorted by type: ids of the types 3, 3, 5, 3 give a
        // group 3, a group 5 and a second group 3.
        for (const QString &id : chosen_) {
            const int type = paramType(id);
            const QString caption = typeCaption(type);
            if (!caption.trimmed().isEmpty() && type >= 0 && type != lastType) {
                lastGroup = appendGroup(tvwDstList, caption, type);
                lastType = type;
            }
            QTreeWidgetItem *node = caption.trimmed().isEmpty() ? nullptr : addParamNode(lastGroup, -1, id);
            // an id of NorFor's that only the closed table keeps from showing is kept
            if (!node && type == -1 && kind_ != TNorForKind::None && !catalogueOnly() && !paramCursor_.Active())
                keptIds_ << id;
        }
    }
    buildOffer(rebuild);
}

void TDlgSelNFPar::buildOffer(bool rebuild)
{
    tvwSrcList->clear();
    QTreeWidgetItem *group = nullptr;
    int previous = kNoType;
    for (const TBasicParamEntry &e : ParamData.Entries()) {
        // Catalogue entries come first, with a heading at each change of type; those with a
        // negative type are not offered.
        if (e.TypeId < 0)
            continue;
        if (e.TypeId != previous) {
            group = appendGroup(tvwSrcList, e.TypeName, e.TypeId);
            if (rebuild)
                addTypeToCombo(e.TypeName);
            previous = e.TypeId;
        }
        // The heading stays even when its parameters are all chosen, and exclude can then put them
        // back under it.
        if (!chosen_.contains(e.ParamId))
            addParamNode(group, -1, e.ParamId);
    }
    previous = kNoType;
    for (const auto &[type, id] : offeredNorForParams()) {
        if (type != previous) {
            const QString name = norForTypeName(type);
            group = appendGroup(tvwSrcList, name, type);
            if (rebuild)
                addTypeToCombo(name);
            previous = type;
        }
        if (!chosen_.contains(id))
            addParamNode(group, -1, id);
    }
    finishOffer();
}

void TDlgSelNFPar::finishOffer()
{
    // Back to the first entry, which stands for all types, to match the grouped tree just built.
    cboParameterType->setCurrentIndex(0);
    tvwSrcList->expandAll();
    tvwDstList->expandAll();
    if (tvwSrcList->topLevelItemCount() > 0)
        tvwSrcList->setCurrentItem(tvwSrcList->topLevelItem(0));
    if (tvwDstList->topLevelItemCount() > 0)
        tvwDstList->setCurrentItem(tvwDstList->topLevelItem(0));
    UpdateButtons();
}

int TDlgSelNFPar::shownType() const
{
    const QString text = cboParameterType->currentText();
    // The first entry names no single type. Other names are looked up in the same order as in
    // TypeChosen, so that exclude compares with the type really listed.
    if (cboParameterType->currentIndex() <= 0)
        return kNoType;
    const int nf = norForTypeByName(text);
    if (nf != kNoType)
        return nf;
    const int catalogue = ParamData.GetTypeIdByName(text);
    return catalogue >= 0 ? catalogue : kNoType;
}

void TDlgSelNFPar::TypeChosen(const QString &text)
{
    const int nfType = norForTypeByName(text);
    // A single type is listed flat, without a heading. Its nodes therefore have no parent, which
    // include allows for when it looks for an emptied group.
    if (nfType != kNoType) {
        tvwSrcList->clear();
        for (const auto &[type, id] : offeredNorForParams())
            if (type == nfType && !chosen_.contains(id))
                tvwSrcList->addTopLevelItem(newParamNode(id, type));
    } else if (text == u"Alla"_s) {
        // Fills the tree again but leaves the entries of the combo as they are.
        buildOffer(false);
    } else if (const int catalogueType = ParamData.GetTypeIdByName(text); catalogueType >= 0) {
        tvwSrcList->clear();
        for (const TBasicParamEntry &e : ParamData.Entries())
            if (e.TypeId == catalogueType && !chosen_.contains(e.ParamId))
                tvwSrcList->addTopLevelItem(newParamNode(e.ParamId, e.TypeId));
    }
    // Brings the combo in line when the text was passed in by other means than the combo itself. A
    // text that no lookup knows leaves the offered nodes as they were.
    const int index = cboParameterType->findText(text, Qt::MatchExactly);
    if (index >= 0)
        cboParameterType->setCurrentIndex(index);
    tvwDstList->expandAll();
    if (tvwSrcList->topLevelItemCount() > 0) {
        tvwSrcList->setCurrentItem(tvwSrcList->topLevelItem(0));
        tvwSrcList->setFocus();
    } else {
        tvwDstList->setFocus();
    }
    UpdateButtons();
}

// ---- including and excluding ---------------------------------------------------------------

QTreeWidgetItem *TDlgSelNFPar::include(QTreeWidgetItem *p, QTreeWidgetItem *target, bool removeEmptyParent, int index)
{
    // Type and id are read now because p is deleted further down.
    const int type = TypeOf(p);
    const QString id = ParamOf(p);
    // Without a given target the first group of the type is used, or a new one at the end. A type
    // without a caption gets no group; the parameter then stays on offer and the result is
    // nullptr.
    if (!target)
        target = topLevelOfType(tvwDstList, type);
    if (!target) {
        const QString caption = typeCaption(type);
        if (!caption.trimmed().isEmpty())
            target = appendGroup(tvwDstList, caption, type);
    }
    if (target) {
        // The id goes to the end of chosen_ wherever the node lands. From here on the list serves
        // to tell what is chosen, not in which order.
        chosen_ << id;
        QTreeWidgetItem *node = addParamNode(target, index, id);
        QTreeWidgetItem *parent = p->parent();
        deleteItem(p);
        // includeGroup passes false for removeEmptyParent because it deletes the group itself
        // after its loop; deleting it here as well would leave it with a dangling pointer.
        if (removeEmptyParent && parent && parent->childCount() == 0)
            deleteItem(parent);
        if (node)
            tvwDstList->setCurrentItem(node);
    }
    tvwDstList->expandAll();
    UpdateButtons();
    return target;
}

QTreeWidgetItem *TDlgSelNFPar::includeGroup(QTreeWidgetItem *g)
{
    QTreeWidgetItem *first = nullptr;
    // Running backwards and inserting at index 0 keeps the order: of a, b, c first c goes in, then
    // b before it, then a. The three land ahead of what the target group already held. Counting
    // down also keeps the remaining indexes valid while children leave.
    for (int i = g->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *target = include(g->child(i), nullptr, false, 0);
        if (!first)
            first = target;
    }
    deleteItem(g);
    UpdateButtons();
    return first;
}

void TDlgSelNFPar::exclude(QTreeWidgetItem *d, bool removeEmptyParent)
{
    const int type = TypeOf(d);
    const QString id = ParamOf(d);
    const int shown = shownType();
    // There are three cases. If the parameter's type is the one listed, it gets a flat node. If
    // all types are shown, it goes under its heading, which is made anew when missing. If another
    // type is listed, no node is added, and the parameter turns up when its type or the whole
    // offer is next built.
    if (shown != kNoType && type == shown) {
        tvwSrcList->addTopLevelItem(newParamNode(id, type));
    } else {
        QTreeWidgetItem *group = topLevelOfType(tvwSrcList, type);
        if (!group && cboParameterType->currentIndex() <= 0) {
            const QString caption = typeCaption(type);
            if (!caption.trimmed().isEmpty())
                group = appendGroup(tvwSrcList, caption, type);
        }
        if (group)
            addParamNode(group, -1, id);
    }
    // An id left in chosen_ would be missing from each later offer.
    chosen_.removeOne(id);
    QTreeWidgetItem *parent = d->parent();
    deleteItem(d);
    if (removeEmptyParent && parent && parent->childCount() == 0)
        deleteItem(parent);
    tvwSrcList->expandAll();
    UpdateButtons();
}

void TDlgSelNFPar::excludeGroup(QTreeWidgetItem *g)
{
    // The children are deleted on the way, so the index runs down. The group itself is kept
    // through the loop and deleted once, after it.
    for (int i = g->childCount() - 1; i >= 0; --i)
        exclude(g->child(i), false);
    deleteItem(g);
    UpdateButtons();
}

void TDlgSelNFPar::IncludeClick()
{
    // A group moves as a whole. A single parameter goes to the end of the first group of its type,
    // and a heading it leaves empty is removed.
    QTreeWidgetItem *p = tvwSrcList->currentItem();
    if (!p)
        return;
    if (IsGroup(p))
        includeGroup(p);
    else
        include(p, nullptr, true, -1);
}

void TDlgSelNFPar::IncludeAllClick()
{
    // The parameters are picked out first: including one deletes its node and the
    // group it leaves empty, which an index into the node list would still reach.
    QList<QTreeWidgetItem *> leaves;
    for (QTreeWidgetItem *node : allNodes(tvwSrcList))
        if (node->childCount() == 0 && !IsGroup(node))
            leaves << node;
    // Last first at index 0, which keeps the listed order, as in includeGroup.
    for (int i = leaves.size() - 1; i >= 0; --i)
        include(leaves.at(i), nullptr, true, 0);
}

void TDlgSelNFPar::ExcludeClick()
{
    QTreeWidgetItem *d = tvwDstList->currentItem();
    if (!d)
        return;
    if (IsGroup(d))
        excludeGroup(d);
    else
        exclude(d, true);
}

void TDlgSelNFPar::ExcludeAllClick()
{
    // Tree and list are emptied together, and the offer is built anew with all types shown. Ids in
    // keptIds_ have no node and are not touched.
    tvwDstList->clear();
    chosen_.clear();
    buildOffer(false);
}

void TDlgSelNFPar::UpdateButtons()
{
    const bool offer = tvwSrcList->currentItem() != nullptr;
    const bool chosen = tvwDstList->currentItem() != nullptr;
    btnInclude->setEnabled(offer);
    // Taking everything at once is possible only while a single type is listed, not for the whole
    // offer.
    btnIncAll->setEnabled(offer && cboParameterType->currentIndex() > 0);
    btnExclude->setEnabled(chosen);
    btnExAll->setEnabled(chosen);
}

// ---- drag and drop -----------------------------------------------------------------------

bool TDlgSelNFPar::AcceptDrop(QTreeWidget *target, QTreeWidget *origin, QTreeWidgetItem *over) const
{
    // The item being dragged is the current one of its tree. The offer takes anything from the
    // chosen tree. The chosen tree takes a new item on empty space too, but a move within itself
    // needs another item to aim at.
    QTreeWidgetItem *dragged = origin ? origin->currentItem() : nullptr;
    if (!dragged)
        return false;
    if (target == tvwSrcList)
        return origin == tvwDstList;
    if (target != tvwDstList || (origin != tvwSrcList && origin != tvwDstList))
        return false;
    if (!over)
        return origin == tvwSrcList;
    if (over == dragged)
        return false;
    // A parameter stays with its type and may land on a heading or a parameter of that type. Two
    // groups may meet whatever their types.
    return TypeOf(dragged) == TypeOf(over) || (IsGroup(dragged) && IsGroup(over));
}

void TDlgSelNFPar::Drop(QTreeWidget *target, QTreeWidget *origin, QTreeWidgetItem *over)
{
    if (!AcceptDrop(target, origin, over))
        return;
    QTreeWidgetItem *s = origin->currentItem();
    if (target == tvwSrcList) {
        // The dragged node is the current item of the chosen tree, so the drop does the same as
        // the button.
        ExcludeClick();
    } else if (origin == tvwSrcList) {
        if (IsGroup(s)) {
            QTreeWidgetItem *filled = includeGroup(s);
            // The filled group moves in front of the one it was dropped on. The index of over is
            // asked after the take, so it is right even if filled stood before it: with A, B, C
            // and A dropped on C, the take leaves B, C and A goes in at 1, giving B, A, C.
            if (over && IsGroup(over) && filled && filled != over) {
                tvwDstList->takeTopLevelItem(tvwDstList->indexOfTopLevelItem(filled));
                tvwDstList->insertTopLevelItem(tvwDstList->indexOfTopLevelItem(over), filled);
            }
        } else if (!over) {
            include(s, nullptr, true, -1);
        } else if (IsGroup(over)) {
            // Dropped on a heading the parameter becomes the first of that group; dropped on a
            // parameter, in the branch below, it goes in just before it.
            include(s, over, true, 0);
        } else {
            include(s, over->parent(), true, over->parent() ? over->parent()->indexOfChild(over) : -1);
        }
    } else {
        // a move inside the chosen tree
        if (IsGroup(s)) {
            // A group dropped on a parameter goes before that parameter's group; dropped on one of
            // its own parameters it stays where it is.
            QTreeWidgetItem *before = IsGroup(over) ? over : over->parent();
            if (before && before != s) {
                tvwDstList->takeTopLevelItem(tvwDstList->indexOfTopLevelItem(s));
                tvwDstList->insertTopLevelItem(tvwDstList->indexOfTopLevelItem(before), s);
            }
        } else {
            // The node leaves its group before the target index is asked, so a move down the same
            // group comes out right: a dropped on c in a, b, c gives b, a, c. takeChild does not
            // delete the node.
            QTreeWidgetItem *from = s->parent();
            if (from)
                from->takeChild(from->indexOfChild(s));
            // Here a heading as target means the end of the group, unlike a drop from the offer,
            // which goes first.
            if (IsGroup(over))
                over->addChild(s);
            else if (over->parent())
                over->parent()->insertChild(over->parent()->indexOfChild(over), s);
            tvwDstList->setCurrentItem(s);
        }
    }
    // Groups that were taken out and put back come in collapsed, and the user has no means to open
    // them.
    tvwSrcList->expandAll();
    tvwDstList->expandAll();
    UpdateButtons();
}

// ---- storing, saving and fetching ------------------------------------------------------------

bool TDlgSelNFPar::StoreSelection()
{
    platform::ui::WaitCursor wait;
    QStringList ids;
    // Collects the ids in tree order. Nodes with children are headings and are passed over; a
    // childless node with a blank id is reported and left out, and the others are still stored.
    for (QTreeWidgetItem *node : allNodes(tvwDstList)) {
        if (node->childCount() > 0)
            continue;
        const QString id = ParamOf(node);
        if (id.trimmed().isEmpty()) {
            ShowMessageDlg(u"Fel vid sparande av valen!"_s, mtInformation, mbOKOnly);
            continue;
        }
        ids << id;
    }
    // Ids that had no node because their table was closed go last, so that storing the visible
    // choice does not lose them.
    for (const QString &id : keptIds_)
        if (!ids.contains(id))
            ids << id;
    // Without Globals the result is false, and done reports it.
    return Globals && Globals->StoreReportParams(idReport_, idGroup_, ids, 1);
}

void TDlgSelNFPar::SaveClick()
{
    QList<QVariantMap> rows;
    const QList<QTreeWidgetItem *> nodes = allNodes(tvwDstList);
    // SORTORDER is the place in the whole tree, headings counted, so the numbers rise with gaps: a
    // heading, two parameters, another heading and one parameter give 2, 3 and 5.
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes.at(i)->childCount() == 0)
            rows << QVariantMap{{u"SORTORDER"_s, i + 1}, {u"PARAMID"_s, ParamOf(nodes.at(i))}};
    nyckgrp::SaveNorForSet(this, nyckgrp::TSaveCaller::Picker, idGroup_, idReport_, QString(), rows);
}

void TDlgSelNFPar::GetClick()
{
    TNyckGrpPickDlg pick(this);
    pick.SetNFMode(true);
    pick.SetIdGroup(idGroup_);
    pick.SetIdReport(idReport_);
    if (shell::ExecDialog(pick) == QDialog::Accepted) {
        chosen_.clear();
        nyckgrp::TFetchRequest request;
        request.Group = idGroup_;
        request.Report = idReport_;
        request.Name = pick.ChosenName();
        // Modes 14 and 18 add a standard rebuild to the request, each with its own setting name
        // and column.
        if ((mode_ == 14 || mode_ == 18) && NorForData) {
            request.Rebuild = nyckgrp::TStandardRebuild::Ofc;
            request.Setting = mode_ == 14 ? NorForData->NutritionParamSet : NorForData->NutritionParamSetYoung;
            request.RememberColumn = mode_ == 14 ? u"KDOFCINSKO"_s : u"KDOFCINSUD"_s;
        }
        nyckgrp::FetchSet(request, NorForData);
    }
    // The trees are built from the list stored for the report, not from a result of FetchSet. This
    // runs after a cancelled pick as well.
    BuildTrees(true, true);
}

void TDlgSelNFPar::done(int result)
{
    // QDialog sends both accept and reject through here, so the choice is stored on OK and left
    // alone on cancel. A failed store is reported, and the dialog still closes with the same
    // result.
    if (result == QDialog::Accepted && !StoreSelection())
        ShowMessageDlg(u"Fel vid sparande av valen!"_s, mtError, mbOKOnly);
    QDialog::done(result);
}

void TDlgSelNFPar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The trees are built on the first show, when the mode and ids are set; a later show keeps
    // them as the user left them.
    if (!activated_)
        Activate();
}

void TDlgSelNFPar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        shell::ShowHelp(property("helpContext").toInt());
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- the frame's entry ---------------------------------------------------------------------

namespace {

// The window's list read again, on the same feedstuff.
void refreshKeeping(ClientDataSet &list)
{
    if (!list.Active())
        return;
    // Lives to the end of the function, around the merge, the refresh and the search.
    TNorForLoading loading;
    // The key is noted before the refresh so that the same feedstuff can be found afterwards. For
    // an empty list it stays invalid and the search is skipped.
    const QVariant id = list.IsEmpty() ? QVariant() : list.FieldByName(u"FeedStuffID"_s).Value();
    list.MergeChangeLog();
    list.Refresh();
    if (id.isValid())
        list.Locate(u"FeedStuffID"_s, id);
}

} // namespace

// Runs the dialog from a map of named values. Missing feedstuff group and object ids become -1 and
// a missing mode 0. The dialog stores the choice itself; ShowMemo is the one value written back,
// and only after OK.
int RunSelNFParDialog(QWidget *owner, QVariantMap &io)
{
    // An Owner in the map goes before the argument, provided it is a widget.
    if (auto *caller = qobject_cast<QWidget *>(io.value(u"Owner"_s).value<QObject *>()))
        owner = caller;
    TDlgSelNFPar dlg(owner);
    dlg.SetHelpContext(io.value(u"HelpContext"_s, TDlgSelNFPar::kHelpContext).toInt());
    // Comes before SetMode, which loads the stored choice by this id; when absent, the dialog
    // keeps its own value.
    if (io.contains(u"IdReport"_s))
        dlg.SetIdReport(io.value(u"IdReport"_s).toInt());
    dlg.SetIdFstGrp(io.value(u"IdFstGrp"_s, -1).toInt());
    dlg.SetIdObject(io.value(u"IdObject"_s, -1).toInt());
    dlg.SetMode(io.value(u"Mode"_s, 0).toInt());
    dlg.SetShowMemo(io.value(u"ShowMemo"_s, false).toBool());
    const int result = shell::ExecDialog(dlg);
    if (result == QDialog::Accepted)
        io[u"ShowMemo"_s] = dlg.GetShowMemo();
    if (result != QDialog::Accepted || !NorForData)
        return result;
    platform::ui::WaitCursor wait;
    // The class of the calling window decides which list is read again, and any other class gets
    // no refresh. The list is refreshed before the parameter values are brought up to date, so
    // that step meets the rows just read.
    const QString cls = io.value(u"ChildClass"_s).toString();
    if (cls == shell::wnd::NorForFeed) {
        refreshKeeping(NorForData->cdsNorForFeedStuffs);
        NorForData->ApplyNorForParamSelection(io.value(u"FeedStuffID"_s), dlg.Mode());
    } else if (cls == shell::wnd::HerdFeed || cls == shell::wnd::Mix) {
        refreshKeeping(cls == shell::wnd::Mix ? NorForData->cdsFeedMixtures : NorForData->cdsHerdFeedStuffs);
        NorForData->RefreshHerdParamValues(dlg.Mode());
    }
    return result;
}
