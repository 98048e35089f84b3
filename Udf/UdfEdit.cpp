/*
 * Runs the modal editor for young-stock rations, with a ration list, a header box, an interval
 * grid and a button column. User actions go mostly through run() to the core, which holds the
 * datasets and decides what may be edited. The core answers through its hooks, which open the
 * sub-dialogs or bring columns, labels and enabled states up to date. The constructor's order
 * matters: the core comes first, then its hooks, then Create, and the widgets last.
 * RunUdFstEditDialog is the entry point and exchanges the ration's id with its caller through a
 * map.
 */
#include "Udf/UdfEdit.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtUtils.h"
#include "Qlmst/EditorDialog.h"
#include "Udf/UdfDialogs.h"
#include "Udf/UdfPick.h"
#include "app/EditText.h"
#include "app/Globals.h"
#include "app/shell/ShellSupport.h"
#include "norfor/FoderstatNF.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/MessageSeam.h"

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
using platform::ds::DBComboBox;
using platform::ds::DBEdit;
using platform::ds::DBLookupComboBox;

namespace udf {

namespace {

constexpr int kHelpContext = 1320;

// The position in each list is part of the stored code, so reordering or inserting a text changes
// what existing rows show.
const QStringList kAnimalTypes = {u"Kviga"_s, u"Tjur"_s, u"Stut"_s};   // 2, 3, 4
const QStringList kHousings = {u"Lösdrift - kall"_s, u"Lösdrift - varm"_s, u"Uppbundet"_s};   // 0, 1, 2

// Makes a coded field read and write as text. With first = 2, code 3 gives index 1, "Tjur", and
// the text "Stut" at index 2 is stored as 4. A code outside the list shows as empty, because
// QStringList::value returns a default instead of failing.
void codeTexts(TField &field, const QStringList &names, int first)
{
    field.OnGetText = [names, first](TField &f, QString &text, bool) {
        text = f.IsNull() ? QString() : names.value(f.AsInteger() - first);
    };
    // The match is exact, letter case included; a text that is not in the list sets the field to
    // null.
    field.OnSetText = [names, first](TField &f, const QString &text) {
        const int i = names.indexOf(text);
        if (i < 0)
            f.Clear();
        else
            f.SetValue(i + first);
    };
}

} // namespace

TUdFstEditDlg::TUdFstEditDlg(QWidget *parent)
    : TRationEditorDlg(parent, u"UdFstEditDlg"_s, u"Ungdjursfoderstat"_s, kHelpContext)
{
    core_ = std::make_unique<TUdFstEditCore>(DbGlobals->CurBesConnection.get(), DbGlobals->CommonConnection.get(),
                                             PlanPeriod());
    // The hooks are in place before Create, so whatever it reports finds a receiver. The widgets
    // do not exist yet at that point, which is why refreshLayout and setReadOnly test their
    // pointers for null.
    installHooks();
    core_->Limits = OpenNorForLimits();
    core_->Create();
    codeTexts(core_->BesUdf.FieldByName(u"KDDJTYP"_s), kAnimalTypes, 2);
    codeTexts(core_->BesUdf.FieldByName(u"KDSTALLTYP"_s), kHousings, 0);
    Attach(core_.get());

    auto *layout = new QHBoxLayout(this);
    auto *select = new QWidget(this);
    select->setObjectName(u"pnlSelect"_s);
    BuildList(select, {u"BENAMN\t20\tNamn\tT\t"_s, u"BEUDFSTTYP\t12\tTyp\tT\t"_s}, 240);
    layout->addWidget(select);
    gbxUdFst_ = new QGroupBox(this);
    gbxUdFst_->setObjectName(u"gbxUdFst"_s);
    new QVBoxLayout(gbxUdFst_);
    buildHeader(gbxUdFst_);
    buildGrid(gbxUdFst_);
    layout->addWidget(gbxUdFst_, 1);
    auto *buttonPanel = new QWidget(this);
    buildButtons(buttonPanel);
    layout->addWidget(buttonPanel);
    resize(1040, 600);
}

// tearDown runs while this class's members still exist. The child widgets are deleted later, by
// the QWidget destructor, when those members are already gone.
TUdFstEditDlg::~TUdFstEditDlg() { tearDown(); }

void TUdFstEditDlg::installHooks()
{
    // The handlers capture this, so the core must not call them once the dialog is destroyed.
    TUdfEditHooks &h = core_->Hooks;
    InstallSharedHooks(h);
    h.AskNewRation = [this](int &basis, QString &name, int &copy) { return askNewRation(basis, name, copy); };
    h.PickTemplate = [this](int basis, QString &name) { return pickTemplate(basis, name); };
    h.ShowGrowthCalculator = [this](const QVariant &w, const QVariant &d) { showCalculator(w, d); };
    // The flag passed in is ignored: setReadOnly asks the core for each state itself.
    h.ReadOnlyChanged = [this](bool) { setReadOnly(); };
    h.LayoutChanged = [this] { refreshLayout(); };
}

void TUdFstEditDlg::buildHeader(QGroupBox *box)
{
    auto *grid = new QGridLayout;
    auto label = [&](const QString &text, QWidget *buddy) { return BuddyLabel(box, text, buddy); };
    auto edit = [&](const QString &name, const QString &field, int width) {
        DBEdit *e = HeaderEdit(box, name, field, width);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    auto *name = edit(u"dbeBeNamn"_s, u"BENAMN"_s, 170);
    name->setAlignment(Qt::AlignLeft);
    auto *kind = new DBComboBox(box);
    kind->setObjectName(u"dbcKdDjTyp"_s);
    // The items must be the same texts that codeTexts was given for the field, since a choice it
    // does not find is stored as null.
    kind->addItems(kAnimalTypes);
    kind->SetDataSource(dsList_.get());
    kind->SetDataField(u"KDDJTYP"_s);
    headerControls_.insert(u"KDDJTYP"_s, kind);
    auto lookup = [&](const QString &objectName, const QString &field, TDataSource *list, const QString &key,
                      const QString &shown) { return HeaderLookup(box, objectName, field, list, key, shown, 150); };
    auto *breed = lookup(u"dlcKdRas"_s, u"KDRAS"_s, dsRas_.get(), u"KDRAS"_s, u"BERASK"_s);
    auto *alternative = lookup(u"dlcIdFstGrp"_s, u"IDFSTGRP"_s, dsFGrp_.get(), u"IDFSTGRP"_s, u"BENAMN"_s);
    auto *housing = new DBComboBox(box);
    housing->setObjectName(u"dbcKdStallTyp"_s);
    housing->addItems(kHousings);
    housing->SetDataSource(dsList_.get());
    housing->SetDataField(u"KDSTALLTYP"_s);
    headerControls_.insert(u"KDSTALLTYP"_s, housing);
    grid->addWidget(label(u"&Namn:"_s, name), 0, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(label(u"Djurt&yp:"_s, kind), 1, 0);
    grid->addWidget(kind, 1, 1);
    grid->addWidget(label(u"R&as:"_s, breed), 2, 0);
    grid->addWidget(breed, 2, 1);
    grid->addWidget(label(u"&Foderstatsalternativ:"_s, alternative), 3, 0);
    grid->addWidget(alternative, 3, 1);
    grid->addWidget(label(u"S&tall:"_s, housing), 4, 0);
    grid->addWidget(housing, 4, 1);

    auto *raising = new QGroupBox(u"Djuren föds upp till:"_s, box);
    auto *raisingLayout = new QVBoxLayout(raising);
    rbnSlakt_ = new QRadioButton(u"&Slakt"_s, raising);
    rbnSlakt_->setObjectName(u"rbnSlakt"_s);
    rbnSlakt_->setChecked(true);
    rbnLiv_ = new QRadioButton(u"&Liv"_s, raising);
    rbnLiv_->setObjectName(u"rbnLiv"_s);
    raisingLayout->addWidget(rbnSlakt_);
    raisingLayout->addWidget(rbnLiv_);

    auto *weights = new QGridLayout;
    weights->addWidget(new QLabel(u"Vikt"_s, box), 0, 1);
    weights->addWidget(new QLabel(u"Ålder"_s, box), 0, 3);
    // Birth weight and adult weight are for display only: read-only stops typing, and without a
    // focus policy Tab passes them by.
    auto *birth = edit(u"dbeViFoedVikt"_s, u"VIFOEDVIKT"_s, 50);
    birth->setReadOnly(true);
    birth->setFocusPolicy(Qt::NoFocus);
    auto *start = edit(u"dbeViStVikt"_s, u"VISTVIKT"_s, 50);
    auto *startAge = edit(u"dbeAnDagSt"_s, u"ANDAGST"_s, 50);
    auto *end = edit(u"dbeViSlVikt"_s, u"VISLVIKT"_s, 50);
    // The start age is in days but the end age in months. The smallest end age therefore converts:
    // 365 days / 30.44 is 11.99, truncated to 11, plus 1 gives 12 months.
    auto *endAge = edit(u"dbeAnManSl"_s, u"ANMANSL"_s, 50);
    auto *adult = edit(u"dbeViFVuxVikt"_s, u"VIFVUXVIKT"_s, 50);
    adult->setReadOnly(true);
    adult->setFocusPolicy(Qt::NoFocus);
    auto *price = edit(u"dbePrAvrakn"_s, u"PRAVRAKN"_s, 50);
    // This text and the next are only initial: refreshLayout replaces them with what the core's
    // HeaderLabel returns, so both labels are kept as members.
    lblViSlVikt_ = label(u"Slaktkropp: (vid slakt)"_s, end);
    lblPrAvrakn_ = label(u"Avräkningspris: (slaktkroppsvikt)"_s, price);
    weights->addWidget(new QLabel(u"Födelse:"_s, box), 1, 0);
    weights->addWidget(birth, 1, 1);
    weights->addWidget(new QLabel(u"kg"_s, box), 1, 2);
    weights->addWidget(label(u"Start:"_s, start), 2, 0);
    weights->addWidget(start, 2, 1);
    weights->addWidget(new QLabel(u"kg"_s, box), 2, 2);
    weights->addWidget(startAge, 2, 3);
    weights->addWidget(new QLabel(u"dagar"_s, box), 2, 4);
    weights->addWidget(lblViSlVikt_, 3, 0);
    weights->addWidget(end, 3, 1);
    weights->addWidget(new QLabel(u"kg"_s, box), 3, 2);
    weights->addWidget(endAge, 3, 3);
    weights->addWidget(new QLabel(u"månad"_s, box), 3, 4);
    weights->addWidget(new QLabel(u"Förv vuxen:"_s, box), 4, 0);
    weights->addWidget(adult, 4, 1);
    weights->addWidget(new QLabel(u"kg"_s, box), 4, 2);
    weights->addWidget(lblPrAvrakn_, 5, 0);
    weights->addWidget(price, 5, 1);
    weights->addWidget(new QLabel(u"kr/kg"_s, box), 5, 2);

    auto *row = new QHBoxLayout;
    row->addLayout(grid);
    row->addWidget(raising, 0, Qt::AlignTop);
    row->addLayout(weights);
    row->addStretch(1);
    static_cast<QVBoxLayout *>(box->layout())->addLayout(row);

    // activated is sent only when the user picks an entry. When the combo merely follows another
    // ration in the list, AlternativeChosen is not called.
    connect(alternative, &QComboBox::activated, this, [this] { run([this] { core_->AlternativeChosen(); }); });
    // The setChecked call in refreshLayout does not emit clicked, so showing a ration's KDLIV does
    // not write it back through SetLive.
    for (QRadioButton *b : {rbnSlakt_, rbnLiv_})
        connect(b, &QRadioButton::clicked, this, [this] { run([this] { core_->SetLive(rbnLiv_->isChecked()); }); });
    // Limits are applied each time one of these five fields gets the focus, not once when the
    // dialog opens. The focus can also arrive with no ration open or in read-only state, and then
    // nothing is applied.
    for (DBEdit *e : {start, startAge, end, endAge, price}) {
        const QString field = e->DataField();
        e->installEventFilter(new qlmst::TFocusFilter(e, QEvent::FocusIn, [this, field] {
            if (!core_->ReadOnly && core_->BesUdf.Active() && !core_->BesUdf.IsEmpty())
                core_->ApplyNorForLimits(field);
        }));
    }
    // once the typed start age is stored: a refused one stays in its field and recalculates nothing
    startAge->OnExit = [this] {
        // Closing the dialog also takes the focus from the field; closing_ keeps that from
        // starting a recalculation.
        if (!core_->ReadOnly && !closing_)
            run([this] { core_->StartAgeExit(); });
    };
}

void TUdFstEditDlg::buildGrid(QGroupBox *box)
{
    dbgUdFstK_ = new DataGrid(box);
    dbgUdFstK_->setObjectName(u"dbgUdFstK"_s);
    dbgUdFstK_->SetShowIndicator(false);
    dbgUdFstK_->SetDataSource(dsRows_.get());
    dbgUdFstK_->SetTitleLines(2);
    dbgUdFstK_->setMinimumHeight(330);
    box->layout()->addWidget(dbgUdFstK_);
    // the start date takes every key; the other cells take what their fields hold (whole numbers)
    dbgUdFstK_->installEventFilter(new qlmst::TDigitKeyFilter(dbgUdFstK_, [this] {
        const TField *f = dbgUdFstK_->SelectedField();
        return f && f->FieldName().compare(u"DASTART"_s, Qt::CaseInsensitive) == 0 ? qlmst::TFieldKeys::Any
                                                                                   : qlmst::FieldKeys(f);
    }));
    core_->BesUdfK.FieldByName(u"KDAKTIV"_s).OnGetText = [](TField &f, QString &text, bool) {
        text = f.AsBoolean() ? u"Ja"_s : QString();
    };
    // Interval 2 stands for every row here, so a column gets one colour throughout. DASTART is
    // excepted because it can be edited in the first interval only, and asking for interval 2
    // would grey the whole column.
    dbgUdFstK_->OnCalcCellColors = [this](DataGrid &, TField *field, bool, platform::ds::CellAttributes &attrs) {
        if (field && !core_->CellEditable(field->FieldName(), 2) && field->FieldName().toUpper() != u"DASTART")
            attrs.Background = palette().color(QPalette::Button);
    };
    dbgUdFstK_->OnFieldChanged = [this](DataGrid &, TField *) {
        // The number is read before run, so the core is told about the row that was edited even if
        // the dataset's position changes meanwhile.
        const int k = core_->BesUdfK.FieldByName(u"IDUDFSTK"_s).AsInteger();
        run([this, k] { core_->IntervalChanged(k); });
        // A change in one interval can alter the start, date and age of those after it, so the
        // whole viewport is repainted and not just the edited cell.
        dbgUdFstK_->viewport()->update();
    };
    // Tab and Enter pass the derived cells and the start dates after the first
    dbgUdFstK_->OnCellEditable = [this](DataGrid &, TField *field) {
        return core_->CellEditable(field->FieldName(), core_->BesUdfK.FieldByName(u"IDUDFSTK"_s).AsInteger());
    };
    qlmst::StartRowsWhereTheyBegin(dbgUdFstK_);
    // A view gets a new selection model whenever its model is replaced, so this connection holds
    // only for the model the grid has now.
    connect(dbgUdFstK_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { cellChanged(); });
    WatchGridExit(dbgUdFstK_);
}

void TUdFstEditDlg::buildButtons(QWidget *panel)
{
    qlmst::TEditorButtonColumn column(this, panel, buttons_, kHelpContext);
    BuildCommonButtons(column, [this] { core_->NewUdFst(true); });
    // setReadOnly enables the buttons by these object names, so a name changed here must be
    // changed there too.
    auto *calc = column.Add(u"btnCalc"_s, u"&Beräkna..."_s);
    column.Finish();
    connect(calc, &QPushButton::clicked, this, [this] { run([this] { core_->OpenGrowthCalculator(true); }); });
}

void TUdFstEditDlg::setReadOnly()
{
    // Delete and save share one condition, as do fetch and the growth calculator, so each pair is
    // enabled or disabled together.
    EnableButton(u"btnDelete"_s, core_->CanDelete());
    EnableButton(u"btnSave"_s, core_->CanDelete());
    EnableButton(u"btnArchive"_s, core_->CanArchive());
    EnableButton(u"btnGet"_s, core_->CanFetch());
    EnableButton(u"btnCalc"_s, core_->CanFetch());
    if (!gbxUdFst_)
        return;
    if (core_->BoxEnabled())
        EnableChildControls(gbxUdFst_);
    else
        DisableChildControls(gbxUdFst_);
    // This sets the flag for the grid as a whole; cellChanged sets it again for the single cell as
    // the user moves.
    if (dbgUdFstK_)
        dbgUdFstK_->SetReadOnly(core_->ReadOnly);
}

void TUdFstEditDlg::refreshLayout()
{
    if (!dbgUdFstK_)
        return;
    const QVariant basis = core_->CurrentBasis();
    // A null QVariant converts to 0, the code for weight, so null has to be ruled out before the
    // value is compared. Without a basis both flags are false.
    const bool weight = basis.isValid() && !basis.isNull() && basis.toInt() == 0;
    const bool age = basis.isValid() && !basis.isNull() && basis.toInt() == 1;
    // widths a little above the old character widths, so that titles and dates fit
    QStringList lines = {u"DASTART\t13\tDatum~ \tF\t"_s};
    // FOM and TOM hold kilograms on a weight basis and days on an age basis, and the last two
    // columns of each set show the other measure. An interval of 200 to 299 is thus "200 - 299 kg"
    // in the first case and a span of days in the second. Without a basis only the date and the
    // number of animals remain.
    if (weight)
        lines << u"FOM\t6\tfr o m\tF\tVikt kg"_s << u"TOM\t6\tt o m\tF\tVikt kg"_s
              << u"VITILLVXTD\t8\tTillväxt~g/dag\tF\t"_s << u"ANSTAALDER\t6\tfr o m\tT\tÅlder dagar"_s
              << u"ANSLAALDER\t6\tt o m\tT\tÅlder dagar"_s;
    else if (age)
        lines << u"FOM\t6\tfr o m\tF\tÅlder dagar"_s << u"TOM\t6\tt o m\tF\tÅlder dagar"_s
              << u"VITILLVXTD\t8\tTillväxt~g/dag\tT\t"_s << u"VISTVIKT\t6\tfr o m\tT\tVikt kg"_s
              << u"VISLVIKT\t6\tt o m\tT\tVikt kg"_s;
    lines << u"ANDJUR\t6\tAntal~djur\tF\t"_s;
    dbgUdFstK_->SetSelected(lines);
    TDataSet &k = core_->BesUdfK;
    // With no basis the labels fall back to the age wording, while the box title becomes empty.
    k.FieldByName(u"FOM"_s).SetDisplayLabel(weight ? u"Startvikt kg"_s : u"Ålder fr o m"_s);
    k.FieldByName(u"TOM"_s).SetDisplayLabel(weight ? u"Slutvikt kg"_s : u"Ålder t o m"_s);
    gbxUdFst_->setTitle(weight ? u"Beräkna på vikt"_s : age ? u"Beräkna på ålder"_s : QString());
    // With no ration open, live is false and the slaughter button is the one checked.
    const bool live = core_->BesUdf.Active() && !core_->BesUdf.IsEmpty() &&
                      core_->BesUdf.FieldByName(u"KDLIV"_s).AsBoolean();
    (live ? rbnLiv_ : rbnSlakt_)->setChecked(true);
    lblViSlVikt_->setText(core_->HeaderLabel(u"lblViSlVikt"_s));
    lblPrAvrakn_->setText(core_->HeaderLabel(u"lblPrAvrakn"_s));
    setReadOnly();
}

void TUdFstEditDlg::cellChanged()
{
    const TField *field = dbgUdFstK_->SelectedField();
    // Intervals are numbered from 1, so 0 stands for no row; the field is not read from a closed
    // or empty dataset.
    const int k = core_->BesUdfK.Active() && !core_->BesUdfK.IsEmpty()
                      ? core_->BesUdfK.FieldByName(u"IDUDFSTK"_s).AsInteger()
                      : 0;
    // The grid's read-only flag serves as a lock for the current cell, so it has to be renewed at
    // each move. With no field selected the grid is locked.
    dbgUdFstK_->SetReadOnly(!field || !core_->CellEditable(field->FieldName(), k));
}

bool TUdFstEditDlg::askNewRation(int &basis, QString &name, int &copyFrom)
{
    TAddUdFstDlg dlg(core_->Herd(), this);
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    // The caller's variables are written only after OK; a cancel leaves them as they were.
    basis = dlg.GetBasis();
    name = dlg.GetName();
    copyFrom = dlg.GetCopyFromId();
    return true;
}

bool TUdFstEditDlg::pickTemplate(int basis, QString &name)
{
    TUdfTemplates store(core_->Common());
    // The basis is set before the picker is built on the store. The store is declared first and so
    // outlives the dialog that uses it.
    store.SetBasis(basis);
    TUdFstPickDlg dlg(store, this);
    if (shell::ExecDialog(dlg) != QDialog::Accepted)
        return false;
    name = dlg.ChosenName();
    // An accepted dialog without a chosen name counts as no choice.
    return !name.isEmpty();
}

void TUdFstEditDlg::showCalculator(const QVariant &weight, const QVariant &date)
{
    TUdfTillvBerDlg dlg(this);
    // A null weight leaves the field blank, which the calculator reads as 0.
    if (weight.isValid() && !weight.isNull())
        dlg.SetStartWeight(weight.toInt());
    // The date may come as a QDate or as text. Anything but a QDate goes through its text form,
    // cut to the first ten characters, the yyyy-MM-dd part, so that a time after it does not spoil
    // the parsing.
    const QDate d = date.typeId() == QMetaType::QDate ? date.toDate()
                                                       : QDate::fromString(date.toString().left(10), Qt::ISODate);
    // If no valid date results, the calculator keeps today's date as its start.
    if (d.isValid())
        dlg.SetStartDate(d);
    shell::ExecDialog(dlg);
}

int RunUdFstEditDialog(QWidget *owner, QVariantMap &io)
{
    TUdFstEditDlg dlg(owner);
    qlmst::ApplyRationEditorIo(dlg, dlg.Core(), io, u"IdUdFst"_s);
    const int result = shell::ExecDialog(dlg);
    // The id is written back whatever the result, so after a cancel too the caller gets the ration
    // that was current when the dialog closed.
    io.insert(u"IdUdFst"_s, dlg.CurrentIdUdFst());
    return result;
}

} // namespace udf
