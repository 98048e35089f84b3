/*
 * Lays out the ration editor's window around a TQlmstEditCore and turns clicks, focus and cell
 * moves into calls on it. The constructor creates the core, gives it hooks, lets it open its data
 * and then builds header, grid and buttons on that data, so this order must stay. Calls go both
 * ways: the window asks the core what may be typed, and the core reaches the window through the
 * hooks. RunQlmstEditDialog shows the window and hands the current id back to its caller.
 */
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

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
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

} // namespace

TQlmstEditDlg::TQlmstEditDlg(QWidget *parent)
    : TRationEditorDlg(parent, u"QlmstEditDlg"_s, u"Quelmirastat - grund"_s, kHelpContext)
{
    core_ = std::make_unique<TQlmstEditCore>(DbGlobals->CurBesConnection.get(), DbGlobals->CommonConnection.get(),
                                             PlanPeriod());
    // The hooks go in before Create, when no control has been built yet. That is why the hooks
    // that touch radio buttons, group box, edits or timer test the pointer first.
    installHooks();
    core_->Create(OpenNorForLimits());
    Attach(core_.get());
    // Must exist before buildHeader, which passes it to the group lookup as its list.
    dsDjGrp_ = std::make_unique<TDataSource>(&core_->BesDjGrp);

    auto *layout = new QHBoxLayout(this);
    auto *select = new QWidget(this);
    select->setObjectName(u"pnlSelect"_s);
    BuildList(select, {u"BENAMN\t20\tNamn\tT\t"_s}, 190);
    layout->addWidget(select);
    gbxQlmst_ = new QGroupBox(this);
    gbxQlmst_->setObjectName(u"gbxQlmst"_s);
    // The box needs its layout before the two build calls, since both fetch it back with
    // box->layout() and buildHeader casts it to QVBoxLayout. The order of the calls puts the
    // header above the grid.
    auto *boxLayout = new QVBoxLayout(gbxQlmst_);
    buildHeader(gbxQlmst_);
    buildGrid(gbxQlmst_);
    boxLayout->addStretch(0);
    layout->addWidget(gbxQlmst_, 1);
    auto *buttonPanel = new QWidget(this);
    buildButtons(buttonPanel);
    layout->addWidget(buttonPanel);

    // Clicking chkFkIKo_ starts this timer, so the grid is redrawn once the click has been
    // handled. The redraw is needed because the grey cells depend on KDFKIKO. The DayChecked hook
    // drops a redraw that is still pending.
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

TQlmstEditDlg::~TQlmstEditDlg() { tearDown(); }

void TQlmstEditDlg::installHooks()
{
    TQlmstEditHooks &h = core_->Hooks;
    InstallSharedHooks(h);
    h.AskNewRation = [this](QString &name, int &copy) { return askNewRation(name, copy); };
    h.PickTemplate = [this](int &slot) { return pickTemplate(slot); };
    // Until the radio buttons exist the answer is false, the same as for kg ECM.
    h.MilkUnitChosen = [this] { return rbnAvkKgMjk_ && rbnAvkKgMjk_->isChecked(); };
    h.ShowMilkUnit = [this](bool milk) {
        if (!rbnAvkKgMjk_)
            return;
        (milk ? rbnAvkKgMjk_ : rbnAvkKgEcm_)->setChecked(true);
        // Called directly because toggled stays silent when the wanted button is already checked,
        // and the headings would then not be refreshed.
        setYieldUnitLabels();
    };
    h.ReadOnlyChanged = [this](bool ro) { setReadOnly(ro); };
    h.FirstCalverFields = [this] { updateFirstCalverFields(); };
    h.DayChecked = [this] {
        if (tmrGridUpdate_)
            tmrGridUpdate_->stop();
    };
}

// Builds the controls above the grid and connects them. Edits and lookups are bound to ration
// fields by name, but the two yield unit buttons are not bound to any field: the core reads and
// sets them through MilkUnitChosen and ShowMilkUnit.
void TQlmstEditDlg::buildHeader(QGroupBox *box)
{
    auto *grid = new QGridLayout;
    auto edit = [&](const QString &name, const QString &field, int width) { return HeaderEdit(box, name, field, width); };
    auto lookup = [&](const QString &name, const QString &field, TDataSource *list, const QString &key,
                      const QString &shown) { return HeaderLookup(box, name, field, list, key, shown, 140); };
    auto label = [&](const QString &text, QWidget *buddy) { return BuddyLabel(box, text, buddy); };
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
    chkFkIKo_->SetDataSource(dsList_.get());
    chkFkIKo_->SetDataField(u"KDFKIKO"_s);
    // This box is created here without a header helper, so it is entered in headerControls_ by
    // hand under its field name.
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
    // Checked before toggled is connected further down. setYieldUnitLabels uses dbgQlmst_, which
    // buildGrid creates later, so connecting first and then switching the buttons here would reach
    // a grid that does not exist. The starting choice matches the "kg ECM" headings buildGrid
    // writes.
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

    // QComboBox::activated fires when the user picks an entry, not when code sets the index, so
    // showing another ration does not start these core calls. The clicked signal of chkFkIKo_
    // likewise ignores setChecked.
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
        // The limit is set on entry rather than once at build time, because the breed may have
        // been changed since. The field name is copied into the lambda, as the loop variable e is
        // gone when the filter runs.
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
    dbgQlmst_->SetDataSource(dsRows_.get());
    // The parts of a line are separated by tabs: field, width, title, a T or F mark and the
    // heading shared by neighbouring columns. setYieldUnitLabels rewrites the fifth part and finds
    // its lines by the VIAVK prefix, so both must keep the same layout.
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
    // Level 21 is the mean level and is headed M instead of a number. Its name still starts with
    // VIAVK, so it follows a change of yield unit like levels 1 to 20.
    lines << u"VIAVK21\t3\tM\tF\tAvkastning kg ECM"_s;
    dbgQlmst_->SetTitleLines(2);
    dbgQlmst_->SetSelected(lines);
    dbgQlmst_->SetFixedCols(1);
    dbgQlmst_->setMinimumHeight(330);
    box->layout()->addWidget(dbgQlmst_);
    // whole numbers, the decimal comma in the fields with decimals (fat and protein)
    dbgQlmst_->installEventFilter(new TDigitKeyFilter(dbgQlmst_));

    dbgQlmst_->OnCalcCellColors = [this](DataGrid &grid, TField *field, bool, platform::ds::CellAttributes &attrs) {
        if (!field)
            return;
        // The values come from the row being painted, which need not be the current row of
        // BesTypK. KDFKIKO belongs to the ration and is read from BesTyp.
        const QVariantMap row = BufferRowValues(core_->BesTypK, grid.PaintingRow());
        if (qlmst::CellGrey(field->FieldName(), row, core_->BesTyp.FieldByName(u"KDFKIKO"_s).AsBoolean()))
            attrs.Background = palette().color(QPalette::Button);
    };
    dbgQlmst_->OnFieldChanged = [this](DataGrid &, TField *field) {
        if (field)
            core_->GridFieldChanged(field->FieldName());
        // The whole viewport is redrawn because CellGrey judges a cell by its entire row, so one
        // changed value can alter the colour of other cells.
        dbgQlmst_->viewport()->update();
    };
    dbgQlmst_->OnMouseDown = [this](DataGrid &grid, Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
        // cellChanged makes the grid read-only on cells that may not be typed in, so a right click
        // there opens nothing. The click position is relative to the grid and is mapped to the
        // screen for placing the entry window.
        if (button == Qt::RightButton && mods == Qt::NoModifier && !grid.ReadOnly())
            OpenYieldEntry(grid.mapToGlobal(QPoint(x, y)));
    };
    // Tab and Enter pass the cells the ration's rules keep from being typed in
    dbgQlmst_->OnCellEditable = [this](DataGrid &, TField *field) {
        return !core_->ReadOnly && core_->CellEditable(field->FieldName());
    };
    StartRowsWhereTheyBegin(dbgQlmst_);
    connect(dbgQlmst_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { cellChanged(); });
    WatchGridExit(dbgQlmst_);   // leaving the grid: post, chain every column, store the yield unit
}

// The names given here are the ones setReadOnly passes to EnableButton, so renaming a button means
// changing both places.
void TQlmstEditDlg::buildButtons(QWidget *panel)
{
    TEditorButtonColumn column(this, panel, buttons_, kHelpContext);
    BuildCommonButtons(column, [this] { core_->NewQlmst(true); });
    auto *animals = column.Add(u"btnAnimals"_s, u"Antal &djur..."_s);
    animals->setVisible(false);
    auto *average = column.Add(u"btnAverageYield"_s, u"&Uppdatera..."_s);
    column.Finish();
    connect(animals, &QPushButton::clicked, this, [this] { run([this] { core_->ValidateHeader(); }); });
    connect(average, &QPushButton::clicked, this, [this] { run([this] { core_->UpdateAverageYield(true); }); });
}

// Runs as the core's ReadOnlyChanged hook. Delete and save depend on whether there is a ration,
// not on readOnly, so they stay enabled for a read-only one. Archiving also requires that the
// ration is not archived already.
void TQlmstEditDlg::setReadOnly(bool readOnly)
{
    const bool empty = core_->IsEmpty();
    const bool archived = core_->CurrentArchived();
    EnableButton(u"btnDelete"_s, !empty);
    EnableButton(u"btnSave"_s, !empty);
    EnableButton(u"btnArchive"_s, !readOnly && !archived);
    EnableButton(u"btnGet"_s, !readOnly);
    EnableButton(u"btnAnimals"_s, !readOnly);
    EnableButton(u"btnAverageYield"_s, !readOnly);
    if (!gbxQlmst_)
        return;
    if (readOnly) {
        DisableChildControls(gbxQlmst_);
    } else {
        // Enabling the children also enables the first-calver edits, so updateFirstCalverFields
        // has to come afterwards to disable them again when KDFKIKO is off.
        EnableChildControls(gbxQlmst_);
        updateFirstCalverFields();
    }
    dbgQlmst_->SetReadOnly(readOnly);
}

// Binds the weight and yield per cent edits to their fields while KDFKIKO is set on an editable
// ration, and otherwise detaches, disables and empties them.
void TQlmstEditDlg::updateFirstCalverFields()
{
    if (!dbeViLViktFk_)
        return;
    // The tests run from left to right, so KDFKIKO is read only when BesTyp is open and has a row.
    const bool inUse = !core_->ReadOnly && core_->BesTyp.Active() && !core_->BesTyp.IsEmpty() &&
                       core_->BesTyp.FieldByName(u"KDFKIKO"_s).AsBoolean();
    dbeViLViktFk_->SetDataField(inUse ? u"VILVIKTFK"_s : QString());
    dbePcAvkFk_->SetDataField(inUse ? u"PCAVKFK"_s : QString());
    for (QWidget *w : {static_cast<QWidget *>(dbeViLViktFk_), static_cast<QWidget *>(dbePcAvkFk_),
                       static_cast<QWidget *>(lblViLViktFk_), static_cast<QWidget *>(lblPcAvkFk_)})
        w->setEnabled(inUse);
    if (!inUse) {
        // Clearing comes after the edits were detached above, so it empties the shown text and not
        // the ration's stored values.
        dbeViLViktFk_->clear();
        dbePcAvkFk_->clear();
    }
    dbePcFk_->setToolTip(inUse ? QString() : u"Denna uppgift behövs endast för foderbudget"_s);
}

// Puts the chosen unit into the shared heading of the yield columns and into the display labels of
// VIAVK1 to VIAVK21. It needs the grid and its selected lines to be in place.
void TQlmstEditDlg::setYieldUnitLabels()
{
    const QString title = rbnAvkKgMjk_->isChecked() ? u"Avkastning kg mjölk"_s : u"Avkastning kg ECM"_s;
    QStringList lines = dbgQlmst_->Selected();
    for (QString &line : lines) {
        if (!line.startsWith(u"VIAVK"_s))
            continue;
        QStringList parts = line.split(u'\t');
        // A line may come back with fewer than five parts, and the padding keeps parts[4] in
        // range. For VIAVK3 the parts are field, width 3, title 3, F and the heading, of which
        // just the last is replaced.
        while (parts.size() < 5)
            parts << QString();
        parts[4] = title;
        line = parts.join(u'\t');
    }
    dbgQlmst_->SetSelected(lines);
    for (int n = 1; n <= kLevels; ++n)
        core_->BesTypK.FieldByName(Lvl("VIAVK", n)).SetDisplayLabel(title);
}

// Decides anew, for the cell just entered, whether the grid accepts typing. A read-only ration
// locks it whatever the cell, and so does having no selected field.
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
    // The right click can land on any column, so anything but a VIAVK field with a positive Tag is
    // turned away here.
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
    // The second argument is true when VIAVK1 is null, that is when the column has no first level
    // yet. Without Globals the starting levels are worked out from default-constructed settings.
    entry.SetLevels(InitialYieldLevels(column, settings), IsNull(column, u"VIAVK1"_s));
    // The series is written to the column after OK; cancelling leaves the column as it was.
    if (shell::ExecDialog(entry) == QDialog::Accepted)
        run([&] { core_->ApplyYieldSeries(entry.AvkStart(), entry.AvkStep(), entry.AvkEnd()); });
}

// Serves the AskNewRation hook. Both output arguments keep their old values when the user cancels,
// so the caller must go by the result.
bool TQlmstEditDlg::askNewRation(QString &name, int &copyFrom)
{
    TAddQlmstDlg dlg(core_->Herd(), this);
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    name = dlg.GetName();
    copyFrom = dlg.GetCopyFromId();
    return true;
}

bool TQlmstEditDlg::pickTemplate(int &slot)
{
    TQlmstTemplates store(DbGlobals->CommonConnection.get());
    TQlmstPickDlg dlg(store, this);
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    slot = dlg.ChosenSlot();
    // Accepting without a chosen slot counts as a cancel: slot is then 0 or less and the result is
    // false.
    return slot > 0;
}

int RunQlmstEditDialog(QWidget *owner, QVariantMap &io)
{
    TQlmstEditDlg dlg(owner);
    ApplyRationEditorIo(dlg, dlg.Core(), io, u"IdQlmst"_s);
    // A start action of Delete may leave no ration to show. The core is then closed with false and
    // the window never opens, so the caller gets Rejected and IdQlmst is not written back below.
    if (dlg.StartAction() == int(TStartAction::Delete) && dlg.IsEmpty()) {
        dlg.Core().Close(false);
        return QDialog::Rejected;
    }
    const int result = shell::ExecDialog(dlg);
    // Written after OK and Cancel alike, so the caller learns which ration was current in both
    // cases.
    io.insert(u"IdQlmst"_s, dlg.CurrentIdQlmst());
    return result;
}

} // namespace qlmst
