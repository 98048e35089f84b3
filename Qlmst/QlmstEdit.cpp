#include "Qlmst/QlmstEdit.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtUtils.h"
#include "Qlmst/AddQlmst.h"
#include "Qlmst/EditorDialog.h"
#include "Qlmst/QlmstEntry.h"
#include "Qlmst/QlmstPick.h"
#include "app/EditText.h"
#include "app/Globals.h"
#include "app/shell/ShellSupport.h"
#include "norfor/FoderstatNF.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/FormGeometry.h"
#include "platform/ui/MessageSeam.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using platform::ds::DataGrid;
using platform::ds::DBCheckBox;
using platform::ds::DBEdit;
using platform::ds::DBLookupComboBox;

namespace qlmst {

namespace {

constexpr int kHelpContext = 980;

// Digits and control characters pass; the decimal separator ("," or the keypad's ".") too in
// the fat and protein columns.
class TGridKeyFilter : public QObject {
public:
    TGridKeyFilter(DataGrid *grid) : QObject(grid), grid_(grid) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.isEmpty() || text.at(0).isDigit() || text.at(0).category() == QChar::Other_Control)
            return false;
        const TField *f = grid_->SelectedField();
        const QString name = f ? f->FieldName().toUpper() : QString();
        if ((text == u"," || text == u".") && (name == u"PCFETT" || name == u"PCPROT"))
            return false;
        QApplication::beep();
        return true;
    }

private:
    DataGrid *grid_;
};

} // namespace

TQlmstEditDlg::TQlmstEditDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"QlmstEditDlg"_s);
    setWindowTitle(u"Quelmirastat - grund"_s);
    setProperty("helpContext", kHelpContext);
    const int plan = Globals ? PeriodAddMonths(Globals->IdPnr, 1) : 0;
    core_ = std::make_unique<TQlmstEditCore>(DbGlobals->CurBesConnection.get(), DbGlobals->CommonConnection.get(), plan);
    installHooks();

    TAnimalLimits limits;
    try {
        foderstat_ = std::make_unique<TFoderstatNF>(this);
        limits = [this](const QString &id, double &mn, double &mx) {
            return foderstat_->GetAnimalParamLimits(id, mn, mx);
        };
    } catch (...) {
        foderstat_.reset();   // without the component the fields keep their own limits
    }
    core_->Create(limits);

    dsBesTyp_ = std::make_unique<TDataSource>(&core_->BesTyp);
    dsBesTypK_ = std::make_unique<TDataSource>(&core_->BesTypK);
    dsDjGrp_ = std::make_unique<TDataSource>(&core_->BesDjGrp);
    dsFGrp_ = std::make_unique<TDataSource>(&core_->BesFGrp);
    dsRas_ = std::make_unique<TDataSource>(&core_->RasIns);

    auto *layout = new QHBoxLayout(this);
    auto *select = new QWidget(this);
    select->setObjectName(u"pnlSelect"_s);
    buildList(select);
    layout->addWidget(select);
    gbxQlmst_ = new QGroupBox(this);
    gbxQlmst_->setObjectName(u"gbxQlmst"_s);
    auto *boxLayout = new QVBoxLayout(gbxQlmst_);
    buildHeader(gbxQlmst_);
    buildGrid(gbxQlmst_);
    boxLayout->addStretch(0);
    layout->addWidget(gbxQlmst_, 1);
    auto *buttonPanel = new QWidget(this);
    buildButtons(buttonPanel);
    layout->addWidget(buttonPanel);

    tmrGridUpdate_ = new QTimer(this);
    tmrGridUpdate_->setSingleShot(true);
    tmrGridUpdate_->setInterval(1);
    connect(tmrGridUpdate_, &QTimer::timeout, this, [this] {
        tmrGridUpdate_->stop();
        const bool suppress = core_->SuppressChecks;
        core_->SuppressChecks = true;
        dbgQlmst_->viewport()->update();
        core_->SuppressChecks = suppress;
    });
    resize(1180, 640);
}

TQlmstEditDlg::~TQlmstEditDlg()
{
    disconnect(qApp, nullptr, this, nullptr);
    if (!closing_)
        core_->Close(false);
    closing_ = true;
    // the controls go before the data sources and data sets they show
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

void TQlmstEditDlg::installHooks()
{
    TQlmstEditHooks &h = core_->Hooks;
    h.AskNewRation = [this](QString &name, int &copy) { return askNewRation(name, copy); };
    h.AskTemplateName = [this](QString &name) { return askTemplateName(name); };
    h.PickTemplate = [this](int &slot) { return pickTemplate(slot); };
    h.FocusField = [this](const QString &field) {
        if (QWidget *w = headerControls_.value(field))
            w->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(headerControls_.value(field)))
            edit->selectAll();
    };
    h.MilkUnitChosen = [this] { return rbnAvkKgMjk_ && rbnAvkKgMjk_->isChecked(); };
    h.ShowMilkUnit = [this](bool milk) {
        if (!rbnAvkKgMjk_)
            return;
        (milk ? rbnAvkKgMjk_ : rbnAvkKgEcm_)->setChecked(true);
        setYieldUnitLabels();
    };
    h.ReadOnlyChanged = [this](bool ro) { setReadOnly(ro); };
    h.ShowArchivedChanged = [this](bool show) {
        if (!sbnShowArchived_)
            return;
        SetArchivedToggle(sbnShowArchived_, show);
    };
    h.DisableArrows = [this] {
        if (sbnMoveUp_) {
            sbnMoveUp_->setEnabled(false);
            sbnMoveDown_->setEnabled(false);
        }
    };
    h.FirstCalverFields = [this] { updateFirstCalverFields(); };
    h.DayChecked = [this] {
        if (tmrGridUpdate_)
            tmrGridUpdate_->stop();
    };
    h.UndoUnavailable = [this] {
        if (QPushButton *b = buttons_.value(u"btnCancel"_s))
            b->setEnabled(false);
    };
}

void TQlmstEditDlg::buildList(QWidget *panel)
{
    const TRationListWidgets list = BuildRationList(panel, dsBesTyp_.get(), {u"BENAMN\t20\tNamn\tT\t"_s}, 190);
    sbnMoveUp_ = list.MoveUp;
    sbnMoveDown_ = list.MoveDown;
    sbnShowArchived_ = list.ShowArchived;
    dbgSelect_ = list.Grid;

    connect(sbnMoveUp_, &QToolButton::clicked, this, [this] { run([this] { core_->MoveUp(); }); dbgSelect_->setFocus(); });
    connect(sbnMoveDown_, &QToolButton::clicked, this,
            [this] { run([this] { core_->MoveDown(); }); dbgSelect_->setFocus(); });
    connect(sbnShowArchived_, &QToolButton::clicked, this,
            [this](bool checked) { run([this, checked] { core_->ShowArchivedClick(checked); }); });
    dbgSelect_->OnCalcCellColors = [this](DataGrid &grid, TField *, bool, platform::ds::CellAttributes &attrs) {
        const QVariantMap row = BufferRowValues(core_->BesTyp, grid.PaintingRow());
        if (Flag(row, u"KDARKIV"_s))
            attrs.Text = palette().color(QPalette::Disabled, QPalette::Text);
    };
    dbgSelect_->OnMouseDown = [this](DataGrid &grid, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        if (button != Qt::LeftButton)
            return;
        if (core_->NoDragOnce) {
            core_->NoDragOnce = false;
            return;
        }
        const platform::ds::GridCoord c = grid.MouseCoord(x, y);
        const QVariantMap row = BufferRowValues(core_->BesTyp, c.Y - grid.TitleRowCount());
        if (row.isEmpty())
            return;
        core_->DraggedId = Int(row, u"IDQLMST"_s);
        grid.BeginDrag(false);   // a plain click still selects the row
    };
    dbgSelect_->OnDragOver = [](DataGrid &, QObject *source, int, int, bool &accept) {
        accept = qobject_cast<DataGrid *>(source) != nullptr;
    };
    dbgSelect_->OnDragDrop = [this](DataGrid &grid, QObject *, int x, int y) {
        const platform::ds::GridCoord c = grid.MouseCoord(x, y);
        const QVariantMap row = BufferRowValues(core_->BesTyp, c.Y - grid.TitleRowCount());
        if (row.isEmpty() || core_->DraggedId <= 0)
            return;
        const bool moving = core_->Moving;
        core_->Moving = true;
        run([this, &row] { core_->MoveQlmst(core_->DraggedId, Int(row, u"IDQLMST"_s)); });
        core_->Moving = moving;
        grid.viewport()->update();
        grid.setFocus();
        core_->DraggedId = -1;
    };
}

void TQlmstEditDlg::buildHeader(QGroupBox *box)
{
    auto *grid = new QGridLayout;
    auto edit = [&](const QString &name, const QString &field, int width) {
        auto *e = new DBEdit(box);
        e->setObjectName(name);
        e->SetDataSource(dsBesTyp_.get());
        e->SetDataField(field);
        e->setFixedWidth(width);
        headerControls_.insert(field, e);
        return e;
    };
    auto lookup = [&](const QString &name, const QString &field, TDataSource *list, const QString &key,
                      const QString &shown) {
        auto *c = new DBLookupComboBox(box);
        c->setObjectName(name);
        c->SetDataSource(dsBesTyp_.get());
        c->SetDataField(field);
        c->SetListSource(list);
        c->SetKeyField(key);
        c->SetListField(shown);
        c->setMinimumWidth(140);
        headerControls_.insert(field, c);
        return c;
    };
    auto label = [&](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, box);
        l->setBuddy(buddy);
        return l;
    };
    auto *name = edit(u"dbeBeNamn"_s, u"BENAMN"_s, 170);
    auto *group = lookup(u"dlcDjGrp"_s, u"IDDJGRP"_s, dsDjGrp_.get(), u"IDDJGRP"_s, u"BENAMN"_s);
    auto *alternative = lookup(u"dlcFstGrp"_s, u"IDFSTGRP"_s, dsFGrp_.get(), u"IDFSTGRP"_s, u"BENAMN"_s);
    auto *breed = lookup(u"dlcRas"_s, u"KDRAS"_s, dsRas_.get(), u"KDRAS"_s, u"BERASK"_s);
    grid->addWidget(label(u"&Namn:"_s, name), 0, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(label(u"&Grupp:"_s, group), 1, 0);
    grid->addWidget(group, 1, 1);
    grid->addWidget(label(u"&Foderstatsalternativ:"_s, alternative), 2, 0);
    grid->addWidget(alternative, 2, 1);
    grid->addWidget(label(u"R&as:"_s, breed), 3, 0);
    grid->addWidget(breed, 3, 1);
    chkFkIKo_ = new DBCheckBox(box);
    chkFkIKo_->setObjectName(u"chkFkIKo"_s);
    chkFkIKo_->setText(u"1:a kalvare &ingår i Äldre kor"_s);
    chkFkIKo_->SetDataSource(dsBesTyp_.get());
    chkFkIKo_->SetDataField(u"KDFKIKO"_s);
    headerControls_.insert(u"KDFKIKO"_s, chkFkIKo_);
    grid->addWidget(chkFkIKo_, 4, 0, 1, 2);

    // dry cows, adaptation, first-calvers, yield unit
    auto *dry = new QGroupBox(u"Sinkor, låg-/högdräktiga"_s, box);
    auto *dryGrid = new QGridLayout(dry);
    dryGrid->addWidget(new QLabel(u"Vikt, kg:"_s, dry), 0, 1);
    dryGrid->addWidget(new QLabel(u"Äldre kor:"_s, dry), 1, 0);
    dryGrid->addWidget(edit(u"dbeViLViktSKo"_s, u"VILVIKTSKO"_s, 50), 1, 1);
    dryGrid->addWidget(new QLabel(u"1:a kalvare:"_s, dry), 2, 0);
    dryGrid->addWidget(edit(u"dbeViLViktSFk"_s, u"VILVIKTSFK"_s, 50), 2, 1);
    auto *adapt = new QGroupBox(u"Tillvänjning, högdräktiga"_s, box);
    auto *adaptGrid = new QGridLayout(adapt);
    adaptGrid->addWidget(new QLabel(u"Start, dagar före kalvning:"_s, adapt), 1, 0);
    adaptGrid->addWidget(new QLabel(u"Slutgiva, dagar efter kalvning:"_s, adapt), 2, 0);
    adaptGrid->addWidget(new QLabel(u"Slutgiva, avkastningsnivå:"_s, adapt), 3, 0);
    adaptGrid->addWidget(new QLabel(u"Äldre kor"_s, adapt), 0, 1);
    adaptGrid->addWidget(new QLabel(u"1:a kalvare"_s, adapt), 0, 2);
    auto *startKo = edit(u"dbeDagFKalvKo"_s, u"ANTDFKLVKO"_s, 40);
    auto *startFk = edit(u"dbeDagFKalvFk"_s, u"ANTDFKLVFK"_s, 40);
    adaptGrid->addWidget(startKo, 1, 1);
    adaptGrid->addWidget(startFk, 1, 2);
    adaptGrid->addWidget(edit(u"dbeDagEKalvKo"_s, u"ANTDEKLVKO"_s, 40), 2, 1);
    adaptGrid->addWidget(edit(u"dbeDagEKalvFk"_s, u"ANTDEKLVFK"_s, 40), 2, 2);
    adaptGrid->addWidget(edit(u"dbeTillvAvkKo"_s, u"VITAVKKO"_s, 40), 3, 1);
    adaptGrid->addWidget(edit(u"dbeTillvAvkFk"_s, u"VITAVKFK"_s, 40), 3, 2);
    auto *firstCalvers = new QGroupBox(u"Mjölkande 1:a kalvare"_s, box);
    auto *fkGrid = new QGridLayout(firstCalvers);
    dbeViLViktFk_ = edit(u"dbeViLViktFk"_s, u"VILVIKTFK"_s, 50);
    dbePcAvkFk_ = edit(u"dbePcAvkFk"_s, u"PCAVKFK"_s, 50);
    lblViLViktFk_ = label(u"Vikt, kg:"_s, dbeViLViktFk_);
    lblPcAvkFk_ = label(u"Avk %:"_s, dbePcAvkFk_);
    fkGrid->addWidget(lblViLViktFk_, 0, 0);
    fkGrid->addWidget(dbeViLViktFk_, 0, 1);
    fkGrid->addWidget(lblPcAvkFk_, 1, 0);
    fkGrid->addWidget(dbePcAvkFk_, 1, 1);
    auto *share = new QGroupBox(u"1:a kalvare"_s, box);
    auto *shareGrid = new QGridLayout(share);
    dbePcFk_ = edit(u"dbePcFk"_s, u"PCFK"_s, 50);
    shareGrid->addWidget(label(u"Andel %:"_s, dbePcFk_), 0, 0);
    shareGrid->addWidget(dbePcFk_, 0, 1);
    auto *unit = new QGroupBox(u"Avkastning"_s, box);
    auto *unitLayout = new QVBoxLayout(unit);
    rbnAvkKgEcm_ = new QRadioButton(u"kg E&CM"_s, unit);
    rbnAvkKgEcm_->setObjectName(u"rbnAvkKgEcm"_s);
    rbnAvkKgMjk_ = new QRadioButton(u"kg mj&ölk"_s, unit);
    rbnAvkKgMjk_->setObjectName(u"rbnAvkKgMjk"_s);
    rbnAvkKgEcm_->setChecked(true);
    unitLayout->addWidget(rbnAvkKgEcm_);
    unitLayout->addWidget(rbnAvkKgMjk_);

    auto *row = new QHBoxLayout;
    row->addLayout(grid);
    row->addWidget(dry);
    row->addWidget(adapt);
    auto *column = new QVBoxLayout;
    column->addWidget(firstCalvers);
    column->addWidget(share);
    row->addLayout(column);
    row->addWidget(unit);
    static_cast<QVBoxLayout *>(box->layout())->addWidget(platform::ui::ScrolledLayout(row, box, Qt::Horizontal));

    connect(group, &QComboBox::activated, this, [this] { run([this] { core_->ValidateHeader(); }); });
    connect(alternative, &QComboBox::activated, this, [this] { run([this] { core_->AlternativeChosen(); }); });
    connect(breed, &QComboBox::activated, this, [this] { run([this] { core_->ApplyBreedWeights(); }); });
    connect(chkFkIKo_, &QCheckBox::clicked, this, [this] {
        updateFirstCalverFields();
        tmrGridUpdate_->start();
    });
    connect(rbnAvkKgMjk_, &QRadioButton::toggled, this, [this] { setYieldUnitLabels(); });
    // entering an adaptation start: its maximum follows the breed's gestation length
    for (DBEdit *e : {startKo, startFk}) {
        const QString field = e->DataField();
        e->installEventFilter(new TFocusFilter(e, QEvent::FocusIn, [this, field] {
            if (core_->BesTyp.Active() && !core_->BesTyp.IsEmpty())
                core_->BesTyp.FieldByName(field).SetMaxValue(core_->AdaptationStartMaximum());
        }));
    }
}

void TQlmstEditDlg::buildGrid(QGroupBox *box)
{
    dbgQlmst_ = new DataGrid(box);
    dbgQlmst_->setObjectName(u"dbgQlmst"_s);
    for (int n = 1; n <= kLevels; ++n)
        core_->BesTypK.FieldByName(Lvl("VIAVK", n)).SetAlignment(Qt::AlignCenter);
    core_->BesTypK.FieldByName(u"IDFSTTYP"_s).SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dbgQlmst_->SetShowIndicator(false);
    dbgQlmst_->SetDataSource(dsBesTypK_.get());
    QStringList lines = {u"IDFSTTYP\t22\t\tT\t"_s,
                         u"ANDAGEKLVF\t7\tfr o m\tF\tDagar efter kalvning"_s,
                         u"ANDAGEKLVT\t7\tt o m\tF\tDagar efter kalvning"_s,
                         u"ANDAGEKLV\t7\t=\tF\tDagar efter kalvning"_s,
                         u"ANDRDAG\t5\tDr~dag\tF\t"_s,
                         u"ANDJUR\t6\tAntal~djur\tF\t"_s,
                         u"VILEVVIKT\t5\tVikt~kg\tF\t"_s,
                         u"PCFETT\t5\tFett~%\tF\t"_s,
                         u"PCPROT\t5\tProt~%\tF\t"_s};
    for (int n = 1; n <= 20; ++n)
        lines << Lvl("VIAVK", n) + u"\t3\t"_s + QString::number(n) + u"\tF\tAvkastning kg ECM"_s;
    lines << u"VIAVK21\t3\tM\tF\tAvkastning kg ECM"_s;
    dbgQlmst_->SetTitleLines(2);
    dbgQlmst_->SetSelected(lines);
    dbgQlmst_->SetFixedCols(1);
    dbgQlmst_->setMinimumHeight(330);
    box->layout()->addWidget(dbgQlmst_);
    dbgQlmst_->installEventFilter(new TGridKeyFilter(dbgQlmst_));

    dbgQlmst_->OnCalcCellColors = [this](DataGrid &grid, TField *field, bool, platform::ds::CellAttributes &attrs) {
        if (!field)
            return;
        const QVariantMap row = BufferRowValues(core_->BesTypK, grid.PaintingRow());
        if (qlmst::CellGrey(field->FieldName(), row, core_->BesTyp.FieldByName(u"KDFKIKO"_s).AsBoolean()))
            attrs.Background = palette().color(QPalette::Button);
    };
    dbgQlmst_->OnFieldChanged = [this](DataGrid &, TField *field) {
        if (field)
            core_->GridFieldChanged(field->FieldName());
        dbgQlmst_->viewport()->update();
    };
    dbgQlmst_->OnMouseDown = [this](DataGrid &grid, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
        if (button == Qt::RightButton && mods == Qt::NoModifier && !grid.ReadOnly())
            OpenYieldEntry(grid.mapToGlobal(QPoint(x, y)));
    };
    connect(dbgQlmst_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { cellChanged(); });
    // leaving the grid: post, chain every column, store the yield unit
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        auto inGrid = [this](QWidget *w) { return w && (w == dbgQlmst_ || dbgQlmst_->isAncestorOf(w)); };
        if (inGrid(old) && !inGrid(now) && !closing_ && !core_->ReadOnly)
            run([this] { core_->GridExit(); });
    });
}

void TQlmstEditDlg::buildButtons(QWidget *panel)
{
    TEditorButtonColumn column(this, panel, buttons_, kHelpContext);
    QPushButton *newButton = column.New;
    QPushButton *deleteButton = column.Delete;
    QPushButton *archive = column.Archive;
    auto *save = column.Add(u"btnSave"_s, u"S&para..."_s);
    auto *get = column.Add(u"btnGet"_s, u"Hä&mta..."_s);
    auto *animals = column.Add(u"btnAnimals"_s, u"Antal &djur..."_s);
    animals->setVisible(false);
    auto *average = column.Add(u"btnAverageYield"_s, u"&Uppdatera..."_s);
    column.Finish();
    connect(newButton, &QPushButton::clicked, this, [this] { run([this] { core_->NewQlmst(true); }); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { run([this] { core_->DeleteQlmst(); }); });
    connect(archive, &QPushButton::clicked, this, [this] { run([this] { core_->ArchiveQlmst(true); }); });
    connect(save, &QPushButton::clicked, this, [this] { run([this] { core_->SaveTemplate(true); }); });
    connect(get, &QPushButton::clicked, this, [this] { run([this] { core_->FetchTemplate(); }); });
    connect(animals, &QPushButton::clicked, this, [this] { run([this] { core_->ValidateHeader(); }); });
    connect(average, &QPushButton::clicked, this, [this] { run([this] { core_->UpdateAverageYield(true); }); });
}

QPushButton *TQlmstEditDlg::Button(const QString &objectName) const { return buttons_.value(objectName); }

QWidget *TQlmstEditDlg::HeaderControl(const QString &field) const { return headerControls_.value(field); }

void TQlmstEditDlg::run(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (...) {
        shell::ReportException(std::current_exception());   // a refused check (EAbort) shows nothing more
    }
    dbgSelect_->viewport()->update();
    dbgQlmst_->viewport()->update();
}

void TQlmstEditDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (activated_)
        return;
    activated_ = true;
    run([this] { core_->Activate(); });
    if (core_->StartAction == 2 && core_->IsEmpty())
        QTimer::singleShot(0, this, [this] { reject(); });
}

void TQlmstEditDlg::setReadOnly(bool readOnly)
{
    const bool empty = core_->IsEmpty();
    const bool archived = core_->CurrentArchived();
    auto enable = [this](const QString &name, bool on) {
        if (QPushButton *b = buttons_.value(name))
            b->setEnabled(on);
    };
    enable(u"btnDelete"_s, !empty);
    enable(u"btnSave"_s, !empty);
    enable(u"btnArchive"_s, !readOnly && !archived);
    enable(u"btnGet"_s, !readOnly);
    enable(u"btnAnimals"_s, !readOnly);
    enable(u"btnAverageYield"_s, !readOnly);
    if (!gbxQlmst_)
        return;
    if (readOnly) {
        DisableChildControls(gbxQlmst_);
    } else {
        EnableChildControls(gbxQlmst_);
        updateFirstCalverFields();
    }
    dbgQlmst_->SetReadOnly(readOnly);
}

void TQlmstEditDlg::updateFirstCalverFields()
{
    if (!dbeViLViktFk_)
        return;
    const bool inUse = !core_->ReadOnly && core_->BesTyp.Active() && !core_->BesTyp.IsEmpty() &&
                       core_->BesTyp.FieldByName(u"KDFKIKO"_s).AsBoolean();
    dbeViLViktFk_->SetDataField(inUse ? u"VILVIKTFK"_s : QString());
    dbePcAvkFk_->SetDataField(inUse ? u"PCAVKFK"_s : QString());
    for (QWidget *w : {static_cast<QWidget *>(dbeViLViktFk_), static_cast<QWidget *>(dbePcAvkFk_),
                       static_cast<QWidget *>(lblViLViktFk_), static_cast<QWidget *>(lblPcAvkFk_)})
        w->setEnabled(inUse);
    if (!inUse) {
        dbeViLViktFk_->clear();
        dbePcAvkFk_->clear();
    }
    dbePcFk_->setToolTip(inUse ? QString() : u"Denna uppgift behövs endast för foderbudget"_s);
}

void TQlmstEditDlg::setYieldUnitLabels()
{
    const QString title = rbnAvkKgMjk_->isChecked() ? u"Avkastning kg mjölk"_s : u"Avkastning kg ECM"_s;
    QStringList lines = dbgQlmst_->Selected();
    for (QString &line : lines) {
        if (!line.startsWith(u"VIAVK"_s))
            continue;
        QStringList parts = line.split(u'\t');
        while (parts.size() < 5)
            parts << QString();
        parts[4] = title;
        line = parts.join(u'\t');
    }
    dbgQlmst_->SetSelected(lines);
    for (int n = 1; n <= kLevels; ++n)
        core_->BesTypK.FieldByName(Lvl("VIAVK", n)).SetDisplayLabel(title);
}

void TQlmstEditDlg::cellChanged()
{
    if (core_->ReadOnly) {
        dbgQlmst_->SetReadOnly(true);
        return;
    }
    const TField *field = dbgQlmst_->SelectedField();
    dbgQlmst_->SetReadOnly(!field || !core_->CellEditable(field->FieldName()));
}

void TQlmstEditDlg::OpenYieldEntry(const QPoint &screenPoint)
{
    const TField *field = dbgQlmst_->SelectedField();
    if (!field || !field->FieldName().toUpper().contains(u"VIAVK"_s) || field->Tag <= 0)
        return;
    if (core_->ReadOnly || !core_->CellEditable(field->FieldName()))
        return;
    TQlmstEntryDlg entry(this);
    entry.PlaceAt(screenPoint);
    const QVariantMap column = core_->CurrentColumn();
    shell::TYieldLevels settings;
    if (Globals)
        settings = {Globals->AvkStart, Globals->AvkStep, Globals->AvkEnd};
    entry.SetLevels(InitialYieldLevels(column, settings), IsNull(column, u"VIAVK1"_s));
    if (shell::ExecDialog(entry) == QDialog::Accepted)
        run([&] { core_->ApplyYieldSeries(entry.AvkStart(), entry.AvkStep(), entry.AvkEnd()); });
}

bool TQlmstEditDlg::askNewRation(QString &name, int &copyFrom)
{
    TAddQlmstDlg dlg(core_->Herd(), this);
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    name = dlg.GetName();
    copyFrom = dlg.GetCopyFromId();
    return true;
}

bool TQlmstEditDlg::askTemplateName(QString &name)
{
    TEditTextDlg dlg(this);
    dlg.setWindowTitle(u"Ange namn"_s);
    dlg.SetPrompt(u"Namn:"_s);
    dlg.SetMaxLength(30);
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    name = dlg.GetText();
    return true;
}

bool TQlmstEditDlg::pickTemplate(int &slot)
{
    TQlmstTemplates store(DbGlobals->CommonConnection.get());
    TQlmstPickDlg dlg(store, this);
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    slot = dlg.ChosenSlot();
    return slot > 0;
}

void TQlmstEditDlg::done(int result)
{
    if (closing_)
        return;
    if (result == QDialog::Accepted &&
        !EditorMayClose(this, buttons_.value(u"btnOK"_s), [this] { return core_->CloseQuery(true); }))
        return;
    closing_ = true;
    core_->Close(result == QDialog::Accepted);
    QDialog::done(result);
}

int RunQlmstEditDialog(QWidget *owner, QVariantMap &io)
{
    TQlmstEditDlg dlg(owner);
    if (io.contains(u"ShowArchived"_s))
        dlg.SetShowArchived(io.value(u"ShowArchived"_s).toBool());
    if (io.contains(u"IdQlmst"_s))
        dlg.SetIdQlmst(io.value(u"IdQlmst"_s).toInt());
    dlg.StartAction() = io.value(u"StartAction"_s).toInt();
    if (dlg.StartAction() == 2 && dlg.IsEmpty()) {
        dlg.Core().Close(false);
        return QDialog::Rejected;
    }
    const int result = shell::ExecDialog(dlg);
    io.insert(u"IdQlmst"_s, dlg.CurrentIdQlmst());
    return result;
}

} // namespace qlmst
