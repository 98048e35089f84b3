/*
 * Builds the window for one-day feeding checks and turns its events into calls on the editor core,
 * which owns the data sets and the rules. Bound controls read and write the core's data sets
 * through data sources, while button presses and most other events go through run(), which reports
 * exceptions and repaints the grids. The core answers through hooks that set enabled states,
 * arrange the animal grid, move the focus and open sub-dialogs. The first show activates the core,
 * and done() asks it whether the dialog may close before ending its work. closing_ separates the
 * two phases: once it is set, focus changes no longer start operations.
 */
#include "EFK/EfkEditDlg.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/ExtUtils.h"
#include "EFK/EfkDialogs.h"
#include "Qlmst/EditorDialog.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/MessageSeam.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using platform::ds::DataGrid;
using platform::ds::DBComboBox;
using platform::ds::DBEdit;
using platform::ds::DBLookupComboBox;
using platform::ds::DBText;

namespace efk {

namespace {

// Goes both into the dialog's helpContext property and to the button column; the value below is
// handed to the parameter picker instead.
constexpr int kHelpContext = 1280;
constexpr int kParameterHelpContext = 1290;

} // namespace

// The order matters. The hooks are set before Create, so whatever Create reports finds a handler,
// even though the widgets do not exist yet; handlers that can run that early therefore test their
// widget pointers. Create comes before the build methods because they read limits and the current
// texts from the core.
TEfkEditDlg::TEfkEditDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"EfkEditDlg"_s);
    setWindowTitle(u"Endagars utfodringskontroll"_s);
    setProperty("helpContext", kHelpContext);
    core_ = std::make_unique<TEfkEditCore>();
    installHooks();
    // The herd feed list is optional: without the NorFor data module a null pointer is passed on.
    core_->Create(NorForData ? &NorForData->cdsHerdFeedStuff : nullptr);

    // The data sources must exist before the build methods run, since each bound control and grid
    // is given its source there as a plain pointer. They stay owned by the dialog.
    dsEfk_ = std::make_unique<TDataSource>(&core_->BesEfk);
    dsEfkK_ = std::make_unique<TDataSource>(&core_->BesEfkK);
    dsEfkF_ = std::make_unique<TDataSource>(&core_->BesEfkF);
    dsDjGrp_ = std::make_unique<TDataSource>(&core_->BesDjGrp);
    dsFGrp_ = std::make_unique<TDataSource>(&core_->BesFGrp);
    dsRas_ = std::make_unique<TDataSource>(&core_->RasIns);

    auto *layout = new QHBoxLayout(this);
    auto *select = new QWidget(this);
    select->setObjectName(u"pnlSelect"_s);
    buildList(select);
    layout->addWidget(select);
    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    gbxBasic_ = buildBasic();
    top->addWidget(gbxBasic_);
    gbxMilk_ = buildMilk();
    gbxWork_ = buildWork();
    gbxYoung_ = buildYoung();
    auto *milkColumn = new QVBoxLayout;
    milkColumn->addWidget(gbxMilk_);
    milkColumn->addWidget(gbxWork_);
    milkColumn->addStretch(1);
    top->addLayout(milkColumn);
    top->addWidget(gbxYoung_);
    top->addStretch(1);
    right->addLayout(top);
    gbxAnimals_ = new QGroupBox(u"Djuruppgifter"_s, this);
    gbxFeeds_ = new QGroupBox(u"Utfodrade fodermedel"_s, this);
    buildGrids(gbxAnimals_, gbxFeeds_);
    right->addWidget(gbxAnimals_);
    right->addWidget(gbxFeeds_, 1);
    layout->addLayout(right, 1);
    layout->addWidget(buildButtons());
    resize(1100, 700);
}

TEfkEditDlg::~TEfkEditDlg()
{
    // the focus moves while the widgets go: this editor hears no more of it
    disconnect(qApp, nullptr, this, nullptr);
    // Only done() sets closing_. A dialog destroyed without having passed through it is ended as a
    // Cancel, so the undo transaction is rolled back and not left open.
    if (!closing_)
        core_->Close(false);
}

// The handlers capture this dialog, which also owns the core that calls them. Those that return a
// value (new check, removed feed) run a modal dialog and hold up the core's operation until the
// user has answered.
void TEfkEditDlg::installHooks()
{
    TEfkEditHooks &h = core_->Hooks;
    h.AskNewCheck = [this](TNewCheckAnswer &a, bool copy) { return askNewCheck(a, copy); };
    // The core names a header field and controls_ translates it to a widget, so a control that is
    // to receive the focus after a refusal must be registered there under its exact field name. An
    // unregistered name gives a null control; the New button is passed along as well.
    h.FocusField = [this](const QString &field) {
        qlmst::FocusRefusedField(field, controls_.value(field), buttons_.value(u"btnNew"_s));
    };
    h.StateChanged = [this] { applyState(); };
    h.ShowArchivedChanged = [this](bool show) {
        if (!sbnShowArchived_)
            return;
        qlmst::SetArchivedToggle(sbnShowArchived_, show);
    };
    h.Arrange = [this] { ArrangeAnimalGrid(); };
    h.ShowLiveSlaughter = [this](bool live) { showLiveSlaughter(live); };
    h.UndoUnavailable = [this] {
        if (QPushButton *b = buttons_.value(u"btnCancel"_s))
            b->setEnabled(false);
    };
    h.RemovedFeed = [this](int id) { return removedFeed(id); };
    h.SelectParameters = [this](int mode) {
        // The picker gets its input in a local map and its result is not read back. Without a main
        // window nothing is opened.
        QVariantMap io{{u"Mode"_s, mode}, {u"ChildClass"_s, shell::wnd::EfkEdit}, {u"HelpContext"_s, kParameterHelpContext}};
        if (shell::TMainForm *frame = shell::MainForm())
            frame->RunDialog(shell::wnd::SelNFPar, io);
    };
}

void TEfkEditDlg::buildList(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    sbnShowArchived_ = qlmst::NewShowArchivedButton(panel);
    sbnShowArchived_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(sbnShowArchived_);
    dbgSelect_ = qlmst::NewSelectGrid(panel, dsEfk_.get(), {u"BENAMN\t25\tNamn\tT\t"_s}, 190);
    layout->addWidget(dbgSelect_, 1);
    // The button has already changed its state when clicked arrives, so a refusal has to be undone
    // by setting the opposite. done starts as false and is set only when ShowArchivedClick
    // returns, which means that a refusal by exception, caught in run(), also restores the button.
    connect(sbnShowArchived_, &QToolButton::clicked, this, [this](bool checked) {
        bool done = false;
        run([&] { done = core_->ShowArchivedClick(checked); });
        if (!done) {
            qlmst::SetArchivedToggle(sbnShowArchived_, !checked);
        }
    });
    // Painting visits rows other than the current one, so the archived flag is read from the
    // buffer of the row being painted. Reading the field of the data set would give every row the
    // current check's colour.
    dbgSelect_->OnCalcCellColors = [this](DataGrid &grid, TField *, bool, platform::ds::CellAttributes &attrs) {
        if (Flag(qlmst::BufferRowValues(core_->BesEfk, grid.PaintingRow()), u"KDARKIV"_s))
            attrs.Text = palette().color(QPalette::Disabled, QPalette::Text);
    };
}

QGroupBox *TEfkEditDlg::buildBasic()
{
    auto *box = new QGroupBox(u"Grunduppgifter"_s, this);
    box->setObjectName(u"gbxGrund"_s);
    auto *grid = new QGridLayout(box);
    // Creates a bound edit and registers it in controls_ under its field name, which is what lets
    // the FocusField hook find it. The object name is the prefix dbe plus the field name.
    auto edit = [&](const QString &field, int width) {
        auto *e = new DBEdit(box);
        e->setObjectName(u"dbe"_s + field);
        e->SetDataSource(dsEfk_.get());
        e->SetDataField(field);
        e->setFixedWidth(width);
        controls_.insert(field, e);
        return e;
    };
    // The check stores the key and the user sees another column of the list. For the group,
    // IDDJGRP is looked up by the field of the same name in BesDjGrp and its BENAMN is shown.
    auto lookup = [&](const QString &field, TDataSource *list, const QString &key, const QString &shown) {
        auto *c = new DBLookupComboBox(box);
        c->setObjectName(u"dlc"_s + field);
        c->SetDataSource(dsEfk_.get());
        c->SetDataField(field);
        c->SetListSource(list);
        c->SetKeyField(key);
        c->SetListField(shown);
        c->setMinimumWidth(150);
        controls_.insert(field, c);
        return c;
    };
    auto label = [&](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, box);
        l->setBuddy(buddy);
        return l;
    };
    auto *name = edit(u"BENAMN"_s, 190);
    grid->addWidget(label(u"&Namn:"_s, name), 0, 0);
    grid->addWidget(name, 0, 1, 1, 3);
    auto *from = edit(u"DAEFKFOM"_s, 85);
    auto *to = edit(u"DAEFKTOM"_s, 85);
    grid->addWidget(label(u"&Datum:"_s, from), 1, 0);
    grid->addWidget(new QLabel(u"Fr o m"_s, box), 1, 1);
    grid->addWidget(from, 1, 2);
    grid->addWidget(new QLabel(u"T o m"_s, box), 2, 1);
    grid->addWidget(to, 2, 2);
    auto *calculated = new DBText(box);
    calculated->SetDataSource(dsEfk_.get());
    calculated->SetDataField(u"DAEFKBER"_s);
    grid->addWidget(new QLabel(u"Beräknad:"_s, box), 3, 0);
    grid->addWidget(calculated, 3, 2);
    auto *breed = lookup(u"KDRAS"_s, dsRas_.get(), u"KDRAS"_s, u"BERASK"_s);
    auto *group = lookup(u"IDDJGRP"_s, dsDjGrp_.get(), u"IDDJGRP"_s, u"BENAMN"_s);
    auto *alternative = lookup(u"IDFSTGRP"_s, dsFGrp_.get(), u"IDFSTGRP"_s, u"BENAMN"_s);
    grid->addWidget(label(u"R&as:"_s, breed), 4, 0);
    grid->addWidget(breed, 4, 1, 1, 3);
    grid->addWidget(label(u"&Grupp:"_s, group), 5, 0);
    grid->addWidget(group, 5, 1, 1, 3);
    grid->addWidget(label(u"&Fst alt:"_s, alternative), 6, 0);
    grid->addWidget(alternative, 6, 1, 1, 3);
    auto *system = new DBText(box);
    system->SetDataSource(dsEfk_.get());
    system->SetDataField(u"BEUFSYSKRF"_s);
    grid->addWidget(new QLabel(u"Krf blandat i grf:"_s, box), 7, 0, 1, 2);
    grid->addWidget(system, 7, 2);
    // activated comes only from a choice by the user, not from a value set by the program, so
    // scrolling to another check does not run AlternativeChosen.
    connect(alternative, &QComboBox::activated, this, [this] { run([this] { core_->AlternativeChosen(); }); });
    return box;
}

QGroupBox *TEfkEditDlg::buildMilk()
{
    auto *box = new QGroupBox(u"Mjölkuppgifter"_s, this);
    box->setObjectName(u"gbxMjolk"_s);
    auto *grid = new QGridLayout(box);
    // A caption is placed in the column to the left of the edit: the delivery edit at row 0,
    // column 1 has its label in column 0. A captioned edit therefore needs a column of at least 1
    // with a free cell before it. An empty caption adds no label and leaves that cell to others.
    auto edit = [&](const QString &field, const QString &caption, int row, int col) {
        auto *e = new DBEdit(box);
        e->setObjectName(u"dbe"_s + field);
        e->SetDataSource(dsEfk_.get());
        e->SetDataField(field);
        e->setFixedWidth(70);
        e->setAlignment(Qt::AlignRight);
        controls_.insert(field, e);
        if (!caption.isEmpty()) {
            auto *l = new QLabel(caption, box);
            l->setBuddy(e);
            grid->addWidget(l, row, col - 1);
        }
        grid->addWidget(e, row, col);
        return e;
    };
    auto text = [&](const QString &field, int row, int col) {
        auto *t = new DBText(box);
        t->SetDataSource(dsEfk_.get());
        t->SetDataField(field);
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setMinimumWidth(60);
        grid->addWidget(t, row, col);
    };
    auto *delivered = edit(u"VIMEJLEV"_s, u"Mejeri&leverans kg:"_s, 0, 1);
    auto *days = new DBComboBox(box);
    days->setObjectName(u"dbcAnDagLev"_s);
    // The choices run from 1 up to and including PeriodLimit and are filled once, here. The limit
    // must thus be set by Create before this box is built; a later change of it would not reach
    // the list.
    for (int d = 1; d <= core_->PeriodLimit; ++d)
        days->addItem(QString::number(d));
    days->SetDataSource(dsEfk_.get());
    days->SetDataField(u"ANDAGLEV"_s);
    controls_.insert(u"ANDAGLEV"_s, days);
    auto *daysLabel = new QLabel(u"Dagar f&ör leverans:"_s, box);
    daysLabel->setBuddy(days);
    grid->addWidget(daysLabel, 1, 0);
    grid->addWidget(days, 1, 1);
    // Once the number of days is picked, the focus goes on to the delivered amount that belongs to
    // it.
    connect(days, &QComboBox::activated, this, [delivered] { delivered->setFocus(); });
    edit(u"PCFETT"_s, u"F&ett %:"_s, 2, 1);
    edit(u"PCPROT"_s, u"&Protein %:"_s, 3, 1);
    edit(u"UREA"_s, u"Ureahalt &mmol/l:"_s, 4, 1);
    edit(u"LEVINDEX"_s, u"Leveransinde&x:"_s, 5, 1);
    grid->addWidget(new QLabel(u"kg/dag"_s, box), 0, 3);
    grid->addWidget(new QLabel(u"öre/kg"_s, box), 0, 4);
    // Made without a caption because its label stands two columns to the left, in column 2, with
    // the daily amount VIMEJLEVD between them in column 3.
    auto *deliveryPrice = edit(u"PRORELEVKG"_s, QString(), 1, 4);
    auto *deliveryLabel = new QLabel(u"Mejerile&verans:"_s, box);
    deliveryLabel->setBuddy(deliveryPrice);
    grid->addWidget(deliveryLabel, 1, 2);
    text(u"VIMEJLEVD"_s, 1, 3);
    edit(u"VIMLKHEM"_s, u"Hemmaför&brukning:"_s, 2, 3);
    edit(u"PROREHEMKG"_s, QString(), 2, 4);
    edit(u"VIPRODMJK"_s, u"Produ&cerat:"_s, 3, 3);
    text(u"PROREPROD"_s, 3, 4);
    return box;
}

QGroupBox *TEfkEditDlg::buildWork()
{
    auto *box = new QGroupBox(u"Arbete"_s, this);
    box->setObjectName(u"gbxArbete"_s);
    auto *row = new QHBoxLayout(box);
    auto *e = new DBEdit(box);
    e->setObjectName(u"dbeANARBTIMD"_s);
    e->SetDataSource(dsEfk_.get());
    e->SetDataField(u"ANARBTIMD"_s);
    e->setFixedWidth(70);
    controls_.insert(u"ANARBTIMD"_s, e);
    auto *l = new QLabel(u"Mjölkkor &tim/dag:"_s, box);
    l->setBuddy(e);
    row->addWidget(l);
    row->addWidget(e);
    row->addStretch(1);
    return box;
}

QGroupBox *TEfkEditDlg::buildYoung()
{
    auto *box = new QGroupBox(u"Ungdjur"_s, this);
    box->setObjectName(u"gbxUngdjur"_s);
    auto *grid = new QGridLayout(box);
    // A plain combo box, not bound to the data set: ArrangeAnimalGrid loads it from KDDJTYP and
    // the activated handler below writes it back. The item data 2, 3 and 4 are the stored codes,
    // so they must not follow the order or the texts of the items.
    cboDjTyp_ = new QComboBox(box);
    cboDjTyp_->setObjectName(u"dbcKdDjTyp"_s);
    cboDjTyp_->addItem(u"Kviga"_s, 2);
    cboDjTyp_->addItem(u"Tjur"_s, 3);
    cboDjTyp_->addItem(u"Stut"_s, 4);
    controls_.insert(u"KDDJTYP"_s, cboDjTyp_);
    auto *typeLabel = new QLabel(u"Djurt&yp:"_s, box);
    typeLabel->setBuddy(cboDjTyp_);
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(cboDjTyp_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(u"Djuren föds upp till:"_s, box), 1, 0);
    rbnSlakt_ = new QRadioButton(u"&Slakt"_s, box);
    rbnSlakt_->setObjectName(u"rbnSlakt"_s);
    rbnLiv_ = new QRadioButton(u"&Liv"_s, box);
    rbnLiv_->setObjectName(u"rbnLiv"_s);
    grid->addWidget(rbnSlakt_, 1, 1);
    grid->addWidget(rbnLiv_, 1, 2);
    auto edit = [&](const QString &field, int row, int col) {
        auto *e = new DBEdit(box);
        e->setObjectName(u"dbe"_s + field);
        e->SetDataSource(dsEfk_.get());
        e->SetDataField(field);
        e->setFixedWidth(60);
        e->setAlignment(Qt::AlignRight);
        controls_.insert(field, e);
        grid->addWidget(e, row, col);
        return e;
    };
    auto text = [&](const QString &field, int row) {
        auto *t = new DBText(box);
        t->SetDataSource(dsEfk_.get());
        t->SetDataField(field);
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(t, row, 1);
    };
    grid->addWidget(new QLabel(u"kg"_s, box), 2, 1);
    grid->addWidget(new QLabel(u"dagar / mån"_s, box), 2, 2);
    grid->addWidget(new QLabel(u"Födelse:"_s, box), 3, 0);
    text(u"VIFOEDVIKT"_s, 3);
    grid->addWidget(new QLabel(u"Start:"_s, box), 4, 0);
    edit(u"VISTVIKT"_s, 4, 1);
    auto *startAge = edit(u"ANDAGST"_s, 4, 2);
    // The live texts are only a starting point; showLiveSlaughter replaces them when the core
    // reports the current check's choice.
    lblEnd_ = new QLabel(EndWeightTexts(true).RowLabel, box);
    grid->addWidget(lblEnd_, 5, 0);
    auto *endWeight = edit(u"VISLVIKT"_s, 5, 1);
    edit(u"ANMANSL"_s, 5, 2);
    grid->addWidget(new QLabel(u"Förv vuxen:"_s, box), 6, 0);
    text(u"VIFVUXVIKT"_s, 6);
    lblPrice_ = new QLabel(EndWeightTexts(true).PriceLabel, box);
    grid->addWidget(lblPrice_, 7, 0);
    edit(u"PRAVRAKN"_s, 7, 1);
    grid->addWidget(new QLabel(u"kr/kg"_s, box), 7, 2);

    connect(cboDjTyp_, &QComboBox::activated, this, [this] {
        run([this] {
            auto &ds = core_->BesEfk;
            if (ds.IsEmpty() || core_->ReadOnly)
                return;
            // Edit is called only from the browse state, so an edit or insert already under way is
            // continued and posted together with the new type. If Post raises, run() reports it
            // and the grid is not rearranged.
            if (ds.State() == platform::ds::DataSetState::Browse)
                ds.Edit();
            ds.FieldByName(u"KDDJTYP"_s).SetValue(cboDjTyp_->currentData());
            ds.Post();
            ArrangeAnimalGrid();
        });
    });
    // One handler serves both buttons, since the state of the live button alone tells which was
    // chosen. RadioFlag is the mark under which showLiveSlaughter sets the buttons itself, and a
    // click in that state is not passed back to the core.
    for (QRadioButton *b : {rbnSlakt_, rbnLiv_})
        connect(b, &QRadioButton::clicked, this, [this] {
            if (!core_->RadioFlag)
                run([this] { core_->LiveSlaughterClick(rbnLiv_->isChecked()); });
        });
    endWeight->installEventFilter(
        new qlmst::TFocusFilter(endWeight, QEvent::FocusIn, [this] { core_->EndWeightEntered(); }));
    // once the typed start age is stored: a refused one stays in its field and chains nothing
    startAge->OnExit = [this] {
        // Closing the dialog also moves the focus out of the field. The closing_ test keeps that
        // exit from changing start dates after the core has ended its transaction.
        if (!closing_ && !core_->ReadOnly)
            run([this] { core_->ChainStartDates(); });
    };
    return box;
}

void TEfkEditDlg::buildGrids(QGroupBox *animals, QGroupBox *feeds)
{
    auto *animalLayout = new QVBoxLayout(animals);
    dbgDjur_ = new DataGrid(animals);
    dbgDjur_->setObjectName(u"dbgDjur"_s);
    dbgDjur_->SetDataSource(dsEfkK_.get());
    dbgDjur_->SetTitleLines(2);
    dbgDjur_->SetShowIndicator(false);
    dbgDjur_->setMinimumHeight(150);
    // digits only, the start date too, and the decimal comma in the fields with decimals (the growth)
    dbgDjur_->installEventFilter(new qlmst::TDigitKeyFilter(dbgDjur_));
    animalLayout->addWidget(dbgDjur_);
    dbgDjur_->OnCalcCellColors = [this](DataGrid &grid, TField *field, bool, platform::ds::CellAttributes &attrs) {
        if (!field)
            return;
        const QVariantMap row = qlmst::BufferRowValues(core_->BesEfkK, grid.PaintingRow());
        const QString name = field->FieldName().toUpper();
        const bool cows = core_->KindOfCheck() == 0;
        const bool ageBased = core_->BesEfk.FieldByName(u"KDUDFTYP"_s).AsInteger() == 1;
        // Only a stored zero dims the row. A number of animals that has not been entered is null,
        // not 0, and keeps the normal text colour.
        if (IsSet(row, u"ANDJUR"_s) && Int(row, u"ANDJUR"_s) == 0)
            attrs.Text = palette().color(QPalette::Disabled, QPalette::Text);
        // Greys the cells that are not typed in. For cows VIVIKTOKN is grey in rows with IDEFKTYP
        // up to 2, so row type 2 is grey and 3 is not. For young stock the calculated side is
        // grey: growth and weights when the check is by age, ages when it is by weight. Keep this
        // in step with animalCellEditable and with the columns marked T in ArrangeAnimalGrid.
        const bool grey = cows ? (name == u"VIVIKTOKN" && Int(row, u"IDEFKTYP"_s) <= 2)
                               : (ageBased ? (name == u"VITILLVXTD" || name == u"VISTVIKT" || name == u"VISLVIKT")
                                           : (name == u"ANSTAALDER" || name == u"ANSLAALDER"));
        if (grey)
            attrs.Background = palette().color(QPalette::Button);
    };
    // Tab and Enter pass the cells the check's rules keep from being typed in
    dbgDjur_->OnCellEditable = [this](DataGrid &, TField *field) { return animalCellEditable(field); };
    // Read-only is a property of the whole grid while the rules differ from cell to cell, so it is
    // set anew each time the current cell moves.
    connect(dbgDjur_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { dbgDjur_->SetReadOnly(!animalCellEditable(dbgDjur_->SelectedField())); });
    dbgDjur_->setMouseTracking(true);
    dbgDjur_->OnMouseMove = [this](DataGrid &grid, Qt::KeyboardModifiers, int x, int y) {
        // The mouse row counts the title rows too, so these are subtracted to reach the buffer
        // row: with one title row, mouse row 3 is buffer row 2. The hint stays empty outside the
        // VILEVVIKT column, which also clears the tooltip left by an earlier cell.
        const platform::ds::GridCoord c = grid.MouseCoord(x, y);
        const TField *field = c.X >= 0 ? grid.ColumnField(grid.DataColumn(c.X)) : nullptr;
        QString hint;
        if (field && field->FieldName().compare(u"VILEVVIKT"_s, Qt::CaseInsensitive) == 0)
            hint = MissingWeightHint(qlmst::BufferRowValues(core_->BesEfkK, c.Y - grid.TitleRowCount()).value(u"ANLEVVIKT0"_s));
        grid.setToolTip(hint);
    };
    dbgDjur_->OnFieldChanged = [this](DataGrid &, TField *) {
        run([this] { core_->AnimalFieldChanged(); });
        dbgDjur_->viewport()->update();
    };
    // The application's signal is used because the focus may sit in a child of the grid, such as a
    // cell editor. Moves between the grid and its descendants do not count as leaving it. The
    // signal outlives the dialog, hence the disconnect in the destructor.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        auto inGrid = [this](QWidget *w) { return w && (w == dbgDjur_ || dbgDjur_->isAncestorOf(w)); };
        // a message box or another window taking the focus leaves the dialog's focus in the grid: no exit
        if (inGrid(old) && !inGrid(now) && !inGrid(focusWidget()) && !closing_ && !core_->ReadOnly)
            run([this] { core_->AnimalGridExit(); });
    });

    auto *feedLayout = new QVBoxLayout(feeds);
    dbgFoder_ = new DataGrid(feeds);
    dbgFoder_->setObjectName(u"dbgFoder"_s);
    dbgFoder_->SetDataSource(dsEfkF_.get());
    dbgFoder_->SetTitleLines(2);
    dbgFoder_->SetShowIndicator(false);
    dbgFoder_->SetSelected({u"FeedDesc\t25\tFodermedel~ \tT\t"_s, u"VIUTF\t10\tUtfodrat~kg\tF\t"_s,
                            u"PCSPILL\t4\tSpill~%\tF\t"_s, u"VIBORT\t10\tBorttaget~kg\tF\t"_s,
                            u"PRBORT\t10\tBorttaget~öre/kg\tF\t"_s, u"ANDAG\t6\tAntal~dagar\tF\t"_s,
                            u"PRUTFBER\t12\tUtf/ber kst~kr\tF\t"_s});
    // digits, and the decimal comma in the fields with decimals (the amounts fed and removed)
    dbgFoder_->installEventFilter(new qlmst::TDigitKeyFilter(dbgFoder_));
    feedLayout->addWidget(dbgFoder_);
}

// Judges a cell of the current row, unlike the colouring, which judges the painted row. It decides
// both where Tab and Enter stop and whether the grid accepts typing.
bool TEfkEditDlg::animalCellEditable(const TField *field) const
{
    if (core_->ReadOnly || !field || field->ReadOnly() || field->Calculated())
        return false;
    const QString name = field->FieldName().toUpper();
    const QVariantMap row = CurrentRow(core_->BesEfkK);
    if (core_->KindOfCheck() == 0) {
        if (name == u"VIVIKTOKN" && Int(row, u"IDEFKTYP"_s) <= 2)
            return false;
        // A cow row with zero animals is closed except for the number itself, so the row can be
        // opened again. With ANDJUR 0, VILEVVIKT gives false and ANDJUR gives true; with ANDJUR
        // null, both give true.
        return !(IsSet(row, u"ANDJUR"_s) && Int(row, u"ANDJUR"_s) == 0 && name != u"ANDJUR");
    }
    // For young stock the start date, start age and start weight can be typed only in the row with
    // IDEFKTYP 1. The later intervals are chained by the core from the ones before them.
    return !((name == u"DASTART" || name == u"ANSTAALDER" || name == u"VISTVIKT") && Int(row, u"IDEFKTYP"_s) != 1);
}

QWidget *TEfkEditDlg::buildButtons()
{
    auto *panel = new QWidget(this);
    // The column fills buttons_, through which the rest of the dialog finds its buttons by name,
    // among them btnOK, btnCancel and btnNew.
    qlmst::TEditorButtonColumn column(this, panel, buttons_, kHelpContext);
    QPushButton *newButton = column.New;
    QPushButton *deleteButton = column.Delete;
    QPushButton *archive = column.Archive;
    auto *params = column.Add(u"btnSelPar"_s, u"Resultatm&ått..."_s);
    auto *removed = column.Add(u"btnBorttag"_s, u"&Borttaget..."_s);
    column.Finish();
    connect(newButton, &QPushButton::clicked, this, [this] {
        // Holds back painting while a new check is set up and the grid's columns may change. run()
        // catches what the operation throws, so painting is turned on again after a refusal or
        // Cancel too.
        dbgDjur_->setUpdatesEnabled(false);
        run([this] { core_->NewCheck(true); });
        dbgDjur_->setUpdatesEnabled(true);
    });
    connect(deleteButton, &QPushButton::clicked, this, [this] { run([this] { core_->DeleteCheck(); }); });
    connect(archive, &QPushButton::clicked, this, [this] { run([this] { core_->ArchiveCheck(true); }); });
    connect(params, &QPushButton::clicked, this, [this] { run([this] { core_->SelectParameters(true); }); });
    connect(removed, &QPushButton::clicked, this, [this] { run([this] { core_->RemovedFeed(true); }); });
    return panel;
}

// Event handlers pass their core operations through here because an exception must not escape into
// Qt's event loop. The grids are repainted after a failure as well, since an operation can have
// changed rows before it stopped. Callers that need to know the outcome must carry it out
// themselves, as the archived toggle does.
void TEfkEditDlg::run(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (...) {
        shell::ReportException(std::current_exception());   // a refused check (EAbort) shows nothing more
    }
    dbgSelect_->viewport()->update();
    dbgDjur_->viewport()->update();
    dbgFoder_->viewport()->update();
}

void TEfkEditDlg::applyState()
{
    const bool placeholder = core_->OnlyPlaceholder();
    const bool readOnly = core_->ReadOnly;
    auto enable = [this](const QString &name, bool on) {
        if (QPushButton *b = buttons_.value(name))
            b->setEnabled(on);
    };
    // Delete stays available for a read-only check; only the lone placeholder blocks it. Archive
    // also requires that the check is neither read-only nor archived already.
    enable(u"btnDelete"_s, !placeholder);
    enable(u"btnArchive"_s, !placeholder && !readOnly && !core_->IsArchived());
    enable(u"btnSelPar"_s, !readOnly);
    enable(u"btnBorttag"_s, !readOnly);
    // A check whose KDUDFTYP is null has no kind yet, and an empty list has no check at all. In
    // both cases the boxes are disabled just as for a read-only check.
    const bool noKind = core_->BesEfk.IsEmpty() || core_->BesEfk.FieldByName(u"KDUDFTYP"_s).IsNull();
    for (QGroupBox *box : {gbxBasic_, gbxMilk_, gbxWork_, gbxYoung_, gbxAnimals_, gbxFeeds_}) {
        if (!box)
            continue;
        if (readOnly || noKind)
            DisableChildControls(box);
        else
            EnableChildControls(box);
    }
    if (dbgDjur_)
        dbgDjur_->SetReadOnly(readOnly || noKind);
    if (dbgFoder_)
        dbgFoder_->SetReadOnly(readOnly || noKind);
}

// Shows the boxes and grid columns that fit the current check: cows, young stock by weight or
// young stock by age. arranging_ stops a nested call, as the changes made here can lead to events
// that ask for the arrangement again.
void TEfkEditDlg::ArrangeAnimalGrid()
{
    if (arranging_ || !dbgDjur_)
        return;
    arranging_ = true;
    const bool young = core_->KindOfCheck() == 1;
    const bool ageBased = core_->BesEfk.Active() && !core_->BesEfk.IsEmpty()
                          && core_->BesEfk.FieldByName(u"KDUDFTYP"_s).AsInteger() == 1;
    gbxMilk_->setVisible(!young);
    gbxWork_->setVisible(!young);
    gbxYoung_->setVisible(young);
    if (young) {
        gbxYoung_->setTitle(u"Ungdjur - "_s + CheckKindCaption(ageBased ? 1 : 0));
        // A stored type other than 2, 3 or 4 is not found and gives index -1, which leaves the box
        // blank. Setting the index from code does not emit activated, so loading a check writes
        // nothing back.
        const int index = cboDjTyp_->findData(core_->BesEfk.FieldByName(u"KDDJTYP"_s).AsInteger());
        cboDjTyp_->setCurrentIndex(index);
    }
    QStringList lines;
    if (!young) {
        lines = {u"BEEFKTYPX\t25\t~ \tT\t"_s,          u"ANDJUR\t7\tAntal~djur\tF\t"_s,
                 u"VILEVVIKT\t7\tVikt~kg\tF\t"_s,       u"ANDAGEKLV\t7\tDagar~e klv\tF\t"_s,
                 u"ANDRDAG\t7\tDr~dagar\tF\t"_s,        u"VIVIKTOKN\t7\tTillväxt~/dag\tF\t"_s};
    } else if (!ageBased) {
        lines = {u"BEEFKTYPX\t25\t~ \tT\t"_s,        u"DASTART\t10\tDatum~ \tF\t"_s,
                 u"FOM\t6\tfr o m\tF\tVikt kg"_s,       u"TOM\t6\tt o m\tF\tVikt kg"_s,
                 u"VITILLVXTD\t7\tTillväxt~g/dag\tF\t"_s, u"ANSTAALDER\t6\tfr o m\tT\tÅlder dagar"_s,
                 u"ANSLAALDER\t6\tt o m\tT\tÅlder dagar"_s, u"ANDJUR\t6\tAntal~djur\tF\t"_s};
    } else {
        lines = {u"BEEFKTYPX\t25\t~ \tT\t"_s,          u"DASTART\t10\tDatum~ \tF\t"_s,
                 u"FOM\t6\tfr o m\tF\tÅlder dagar"_s,    u"TOM\t6\tt o m\tF\tÅlder dagar"_s,
                 u"VITILLVXTD\t7\tTillväxt~g/dag\tT\t"_s, u"VISTVIKT\t6\tfr o m\tT\tVikt kg"_s,
                 u"VISLVIKT\t6\tt o m\tT\tVikt kg"_s,      u"ANDJUR\t6\tAntal~djur\tF\t"_s};
    }
    if (core_->BesEfkK.Active()) {
        // FOM and TOM carry weights in one kind of young-stock check and ages in the other, so
        // their labels change with the check. For cows they go back to the plain field names.
        core_->BesEfkK.FieldByName(u"FOM"_s).SetDisplayLabel(young ? (ageBased ? u"Ålder fr o m"_s : u"Startvikt kg"_s)
                                                                   : u"FOM"_s);
        core_->BesEfkK.FieldByName(u"TOM"_s).SetDisplayLabel(young ? (ageBased ? u"Ålder t o m"_s : u"Slutvikt kg"_s)
                                                                   : u"TOM"_s);
    }
    // The columns are set only when the layout differs, so moving between checks of the same kind
    // leaves the grid's columns alone.
    if (dbgDjur_->Selected() != lines)
        dbgDjur_->SetSelected(lines);
    arranging_ = false;
}

void TEfkEditDlg::showLiveSlaughter(bool live)
{
    const TEndWeightTexts texts = EndWeightTexts(live);
    if (lblEnd_) {
        lblEnd_->setText(texts.RowLabel);
        lblPrice_->setText(texts.PriceLabel);
    }
    if (core_->BesEfk.Active()) {
        core_->BesEfk.FieldByName(u"VISLVIKT"_s).SetDisplayLabel(texts.FieldTitle);
        core_->BesEfk.FieldByName(u"PRAVRAKN"_s).SetDisplayLabel(texts.PriceTitle);
    }
    // The buttons are moved only while the core has RadioFlag set. After a click by the user they
    // already show the choice.
    if (rbnLiv_ && core_->RadioFlag) {
        rbnLiv_->setChecked(live);
        rbnSlakt_->setChecked(!live);
    }
}

// The answer is filled only on OK; on Cancel it is left as the core passed it in.
bool TEfkEditDlg::askNewCheck(TNewCheckAnswer &answer, bool copyAllowed)
{
    TAddEfkDlg dlg(this);
    dlg.CopyAllowed = copyAllowed;
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    answer.Kind = dlg.Kind();
    answer.AgeBased = dlg.AgeBased();
    answer.Name = dlg.CheckName();
    answer.CopyFromId = dlg.CopyFromId();
    return true;
}

bool TEfkEditDlg::removedFeed(int checkId)
{
    TFodBortDlg dlg(this, NorForData ? &NorForData->cdsHerdFeedStuff : nullptr);
    dlg.CheckId = checkId;
    return shell::ExecDialog(dlg) == QDialog::Accepted;
}

void TEfkEditDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for example after being hidden, but the core's
    // activation belongs to the first time. It waits for the show and is not done in the
    // constructor because the caller sets StartCheck and StartCommand in between.
    if (activated_)
        return;
    activated_ = true;
    run([this] { core_->Activate(); });
}

// OK, Cancel and Esc all end here, since QDialog's accept and reject call done. A refusal returns
// before closing_ is set, so the dialog stays open and can be closed later.
void TEfkEditDlg::done(int result)
{
    if (closing_)
        return;
    const bool accepted = result == QDialog::Accepted;
    // On Cancel the unfinished input is dropped first, because CloseQuery posts on Cancel too and
    // a half-typed value could otherwise be refused there.
    if (!accepted)
        qlmst::DropPendingInput(this, {&core_->BesEfk, &core_->BesEfkK, &core_->BesEfkF});
    if (!qlmst::EditorMayClose(this, accepted ? buttons_.value(u"btnOK"_s) : nullptr,
                               [&] { return core_->CloseQuery(accepted); }))
        return;
    // Set before Close so that focus changes during closing start no more writes, and so that the
    // destructor does not close the core a second time.
    closing_ = true;
    core_->Close(result == QDialog::Accepted);
    QDialog::done(result);
}

// Missing start values read as 0, meaning no particular check and no command. They must be set
// before ExecDialog, whose first show uses them. The current check's id is returned in io whatever
// the result, so the caller has to look at the result to tell OK from Cancel.
int RunEfkEditDialog(QWidget *owner, QVariantMap &io)
{
    TEfkEditDlg dlg(owner);
    dlg.StartCheck() = io.value(u"StartCheck"_s).toInt();
    dlg.StartCommand() = io.value(u"StartCommand"_s).toInt();
    const int result = shell::ExecDialog(dlg);
    io.insert(u"IdEfk"_s, dlg.CurrentId());
    return result;
}

} // namespace efk
