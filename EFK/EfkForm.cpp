/*
 * Shows the herd's feeding checks as a list, a column of properties and two grids above each
 * other, feed amounts on top and calculated results below. The current row of uteBesEfk drives the
 * rest: a scroll or refresh leads to CurrentCheckChanged, which syncs the feed rows, refilters the
 * detail tables, rebuilds the category columns and refills the labels. category_ is shared by the
 * grids, their headings and the properties. The list is unlocked only while a calculation stamps
 * it; the check itself is edited in a dialog. Calculated fields and layout must exist before the
 * tables are opened, as opening uses both.
 */
#include "EFK/EfkForm.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/DbHost.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "EFK/EfkCalc.h"
#include "EFK/EfkDialogs.h"
#include "EFK/EfkRules.h"
#include "EFK/EfkWidgets.h"
#include "Qlmst/EditorDialog.h"
#include "app/DBGridNew.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "norfor/FoderstatNF.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using platform::ds::FieldType;

namespace efk {

namespace {

constexpr int kHelpContext = 1220;
// Bit in the frame's ChildEnabled word, cleared by applyArchivedState for an archived check and
// set otherwise. kCalcButton below is a different value for a different call, SetChildButtons, so
// the two can't stand in for each other.
constexpr std::uint16_t kCalcBit = 0x40;
constexpr std::uint16_t kCalcButton = 0x0200;

// A label that runs a function on a double click.
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        // Only a few of the value labels are given a handler, and calling an empty std::function
        // throws.
        if (OnDblClick)
            OnDblClick();
    }
};

// A value as the program shows numbers ("0", "0.0", "0.00"; -1: as stored).
QString text(const QVariant &v, int decimals = -1)
{
    // A missing value gives empty text and not "0", so the user can tell it from a real zero. For
    // the rest, decimals builds the format: 0 gives "0", 2 gives "0." followed by two zeros,
    // "0.00".
    if (!v.isValid() || v.isNull())
        return QString();
    if (decimals >= 0)
        return FormatFloat(decimals == 0 ? u"0"_s : u"0."_s + QString(decimals, u'0'), v.toDouble());
    return v.toString();
}

// isNull is also true for an invalid variant, so a key that isn't in the row map gives empty text
// too.
QString dateText(const QVariant &v) { return v.isNull() ? QString() : v.toDate().toString(u"yyyy-MM-dd"_s); }

} // namespace

TEfkForm::TEfkForm(shell::TMainForm &frame) : shell::TShellChild(frame, shell::wnd::Efk, 1)
{
    setObjectName(u"EfkForm"_s);
    setWindowTitle(u"Endagars utfodringskontroll"_s);
    setProperty("helpContext", kHelpContext);
    // Feed names are looked up through feedNames_, indexed by the id the feed rows carry. When the
    // NorFor data isn't open this is skipped, and feedName answers an inactive clone with an empty
    // string.
    if (NorForData && NorForData->cdsHerdFeedStuff.Active()) {
        CloneClientCursor(NorForData->cdsHerdFeedStuff, feedNames_, true);
        feedNames_.SetIndexFieldNames(u"FormattedFeedStuffID"_s);
    }
    // The window has to open even when the calculation component can't be made. foderstat_ is then
    // null, and code that uses the pointer tests it first: Calculate throws a message, the refresh
    // handler and openBreed skip the reload.
    try {
        foderstat_ = std::make_unique<TFoderstatNF>(this);
    } catch (...) {
        foderstat_.reset();   // without the component F11 reports it
    }
    dsrBesEfk.SetDataSet(&uteBesEfk);
    dsrBesEfkF_.SetDataSet(&uteBesEfkF);
    dsrBesEfkFk_.SetDataSet(&uteBesEfkFk);
    addCalculatedFields();
    buildLayout();
    openDataSets();
}

TEfkForm::~TEfkForm()
{
    // The handlers capture this and reach widgets and other tables. Clearing them first keeps a
    // scroll or refresh during destruction from running code on a form that is partly gone.
    uteBesEfk.AfterScroll = nullptr;
    uteBesEfk.BeforeRefresh = nullptr;
    uteBesEfk.AfterRefresh = nullptr;
}

// The efk:: is needed: without it the name would find this member, which has the same parameters,
// and call itself without end.
void TEfkForm::SplitConsumption(int checkId, bool split) { efk::SplitConsumption(checkId, split); }

void TEfkForm::StampCalculated(const QDate &date)
{
    // The list is locked for the user, so the lock is lifted just for the stamp. On failure Cancel
    // drops the half-made edit before the lock returns, and the exception goes on to the caller;
    // both ways out leave the list read-only.
    uteBesEfk.SetReadOnly(false);
    try {
        efk::StampCalculated(uteBesEfk, date);
    } catch (...) {
        uteBesEfk.Cancel();
        uteBesEfk.SetReadOnly(true);
        throw;
    }
    uteBesEfk.SetReadOnly(true);
}

// ---- data ---------------------------------------------------------------------------------

void TEfkForm::addCalculatedFields()
{
    uteBesEfkF.AddCalculatedField(u"FeedDesc"_s, FieldType::String, 60);
    uteBesEfkF.AddCalculatedField(u"VIKONS"_s, FieldType::Float);
    uteBesEfkF.AddCalculatedField(u"VIREST"_s, FieldType::Float);
    uteBesEfkF.AddCalculatedField(u"VIKONSBAL"_s, FieldType::Float);
    // The SEP fields get no value; they are there so that the grids have narrow columns to paint
    // as dividers. SEP0 follows the leading columns and SEP1 and up follow the category with the
    // same number, hence the loop from 0.
    for (int n = 0; n <= kCategories; ++n)
        uteBesEfkF.AddCalculatedField(Cat("SEP", n), FieldType::String, 1);
    uteBesEfkF.OnCalcFields = [this](TDataSet &ds) { calcFeed(ds); };
    uteBesEfkFk.AddCalculatedField(u"BEPARAM"_s, FieldType::String, 70);
    for (int n = 0; n <= kCategories; ++n) {
        uteBesEfkFk.AddCalculatedField(Cat("SEP", n), FieldType::String, 1);
        uteBesEfkFk.AddCalculatedField(Cat("FILL", n), FieldType::String, 1);
    }
    uteBesEfkFk.OnCalcFields = [this](TDataSet &ds) { calcResult(ds); };
}

void TEfkForm::openDataSets()
{
    const QSqlDatabase herd = HerdDb()->database();
    const int plan = PlanPeriod();
    // In spite of its name this doesn't open anything. It sets name, connection, table and sort
    // order; the lines after each call add filter and read-only mode and then call Open.
    auto open = [&](TUniTable &t, const QString &name, const QString &table, const QString &order) {
        t.Name = name;
        t.SetConnection(herd);
        t.SetTableName(table);
        t.SetIndexFieldNames(order);
    };
    open(uteBesDjGrp, u"uteBesDjGrp"_s, u"rv_besdjgrp"_s, u"IDDJGRP"_s);
    uteBesDjGrp.SetReadOnly(true);
    uteBesDjGrp.Open();
    open(uteBesFGrp, u"uteBesFGrp"_s, u"rv_besfgrp"_s, u"IDFSTGRP"_s);
    uteBesFGrp.SetFilterSQL(u"IDPNR = ?"_s, {plan});
    uteBesFGrp.SetReadOnly(true);
    uteBesFGrp.Open();
    open(uteBesRasIns, u"uteBesRasIns"_s, u"rv_besrasins"_s, u"KDRAS;KDKOEN"_s);
    uteBesRasIns.SetReadOnly(true);
    uteBesRasIns.Open();
    open(uteBesVar, u"uteBesVar"_s, u"rv_besvar"_s, QString());
    uteBesVar.Open();
    open(uteBesEfkK, u"uteBesEfkK"_s, u"rv_besefkk"_s, u"IDEFKTYP"_s);
    // Id 0 stands for "no check" here, as it does in refreshDetails, which puts in the real id
    // once a check is current.
    uteBesEfkK.SetFilterSQL(u"IDEFK = ?"_s, {0});
    uteBesEfkK.Open();
    open(uteBesEfkF, u"uteBesEfkF"_s, u"rv_besefkf"_s, u"IDRADNR"_s);
    uteBesEfkF.SetFilterSQL(u"IDEFK = ? AND IDRADNR BETWEEN 0 AND 99"_s, {0});
    uteBesEfkF.Open();
    for (int n = 1; n <= kCategories; ++n) {
        TField &amount = uteBesEfkF.FieldByName(Cat("VIKONS", n));
        amount.SetMinValue(0);
        // The same upper limit is given to the cell editor in rebuildColumns. Change both
        // together, or the editor will accept amounts that the field refuses, or the other way
        // round.
        amount.SetMaxValue(999999.9);
        amount.SetDisplayFormat(u"0.0"_s);
    }
    for (const char *f : {"VIKONS", "VIREST", "VIKONSBAL"})
        uteBesEfkF.FieldByName(QLatin1String(f)).SetDisplayFormat(u"0.0"_s);
    open(uteBesEfkFk, u"uteBesEfkFk"_s, u"rv_besefkfk"_s, u"IDRADNR"_s);
    uteBesEfkFk.SetFilterSQL(u"IDEFK = ?"_s, {0});
    uteBesEfkFk.Open();
    // Latest start date first; for checks that start on the same day the higher id comes first, so
    // of 7 and 9 check 9 is listed above.
    open(uteBesEfk, u"uteBesEfk"_s, u"rv_besefk"_s, u"DAEFKFOM DESC;IDEFK DESC"_s);
    // The filter text is set once, and SetShowArchived just turns it on and off. Filtered is the
    // reverse of the menu action: true means that archived checks are hidden.
    uteBesEfk.SetFilter(u"KDARKIV <> True"_s);
    uteBesEfk.SetFiltered(!actShowArchived_->isChecked());
    uteBesEfk.SetReadOnly(true);
    uteBesEfk.Open();
    // The handlers are hooked up after Open, so that opening the list in the constructor doesn't
    // run CurrentCheckChanged. The window gets its first contents through FormActivate.
    uteBesEfk.AfterScroll = [this](TDataSet &) { CurrentCheckChanged(); };
    uteBesEfk.BeforeRefresh = [this](TDataSet &) {
        // Group, alternative and detail tables are refreshed before the list itself, so that
        // CurrentCheckChanged, called from AfterRefresh, works on fresh rows.
        for (TUniTable *t : {&uteBesDjGrp, &uteBesFGrp, &uteBesEfkK, &uteBesEfkF, &uteBesEfkFk})
            RefreshDataSet(*t, true);
        uteBesVar.Refresh();
    };
    uteBesEfk.AfterRefresh = [this](TDataSet &) {
        CurrentCheckChanged();
        if (foderstat_)
            foderstat_->ReloadBreedSettings();
    };
}

QString TEfkForm::feedName(const QString &id) const
{
    if (!feedNames_.Active() || !feedNames_.FindField(u"Name"_s))
        return QString();
    return feedNames_.Lookup(u"FormattedFeedStuffID"_s, id, u"Name"_s).toString();
}

void TEfkForm::calcFeed(TDataSet &ds)
{
    QVariantMap row;
    // The stored fields are copied to a map for the calculation functions. Keys are made upper
    // case because lookups in a QVariantMap are case-sensitive, and calculated fields are left out
    // because this method is what fills them.
    for (TField *f : ds.Fields())
        if (!f->Calculated())
            row.insert(f->FieldName().toUpper(), f->Value());
    const QString id = row.value(u"IDFODNR"_s).toString();
    QString label;
    // This runs for rows as they are shown, so an id that FeedLabel can't handle must not stop the
    // grid; the bare id is shown in its place.
    try {
        label = FeedLabel(id, feedName(id));
    } catch (...) {
        label = id;
    }
    ds.FieldByName(u"FeedDesc"_s).SetValue(label);
    ds.FieldByName(u"VIKONS"_s).SetValue(NetConsumption(row));
    ds.FieldByName(u"VIREST"_s).SetValue(RestPerDay(row));
    ds.FieldByName(u"VIKONSBAL"_s).SetValue(DividedAmountShown(row));
}

void TEfkForm::calcResult(TDataSet &ds)
{
    QString label;
    if (NorForData && NorForData->cdsOFCParameter.Active() && NorForData->cdsOFCParameter.FindField(u"ShortName"_s)) {
        const QVariant values = NorForData->cdsOFCParameter.Lookup(
            u"OFCParameterID"_s, ds.FieldByName(u"PARAMID"_s).AsString(), u"ShortName;Unit"_s);
        // A lookup of two fields should give a list of two values, name and unit. Any other size,
        // as when there is no list to read, leaves the label empty, which also keeps at(0) and
        // at(1) within range.
        const QVariantList parts = values.toList();
        if (parts.size() == 2)
            label = parts.at(0).toString() + u", "_s + parts.at(1).toString();
    }
    ds.FieldByName(u"BEPARAM"_s).SetValue(label);
}

// ---- layout -----------------------------------------------------------------------------------

void TEfkForm::buildLayout()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitV_ = new QSplitter(Qt::Horizontal, this);
    pnlSelect_ = new QWidget(splitV_);
    pnlSelect_->setObjectName(u"pnlSelect"_s);
    pnlSelect_->setMinimumWidth(121);
    pnlSelect_->setMaximumWidth(377);
    auto *selectLayout = new QVBoxLayout(pnlSelect_);
    selectLayout->setContentsMargins(2, 2, 2, 2);
    dbgSelect_ = new TDBGridNew(pnlSelect_);
    dbgSelect_->setObjectName(u"dbgSelect"_s);
    dbgSelect_->SetDataSource(&dsrBesEfk);
    // Each entry holds field, width, caption, read-only flag (T or F) and group heading, divided
    // by tabs. The tab at the end leaves the group heading empty.
    dbgSelect_->SetSelected({u"BENAMN\t26\tNamn\tT\t"_s, u"DAEFKFOM\t10\tFr o m\tT\t"_s, u"DAEFKTOM\t10\tT o m\tT\t"_s,
                             u"DAEFKBER\t10\tBeräknad\tT\t"_s});
    dbgSelect_->SetReadOnly(true);
    dbgSelect_->SetRowSelect(true);
    dbgSelect_->SetShowIndicator(false);
    dbgSelect_->SetScrollBars(TDBGridNew::TScrollStyle::Both);
    selectLayout->addWidget(dbgSelect_);
    auto *menu = new QMenu(dbgSelect_);
    // A null sender makes EditRecord open the dialog on the current check with command 0, neither
    // new nor delete.
    menu->addAction(u"&Inställningar..."_s, this, [this] { EditRecord(nullptr); });
    menu->addSeparator();
    actShowArchived_ = menu->addAction(u"&Visa arkiverade"_s);
    actShowArchived_->setCheckable(true);
    // triggered comes from the user's choice and not from setChecked, so SetShowArchived can set
    // the action's check mark without being called again. The clicked signal of sbnArchived_ is
    // used for the same reason.
    connect(actShowArchived_, &QAction::triggered, this, [this](bool on) { SetShowArchived(on); });
    dbgSelect_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgSelect_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->exec(dbgSelect_->mapToGlobal(p)); });
    dbgSelect_->OnDblClick = [this](platform::ds::DataGrid &) { EditRecord(nullptr); };
    dbgSelect_->OnCalcCellColors = [this](platform::ds::DataGrid &grid, TField *, bool,
                                          platform::ds::CellAttributes &attrs) {
        // Painting has to read its row from the buffer. The dataset's cursor stays on the current
        // check, and moving it here would fire AfterScroll in the middle of a repaint.
        const int row = grid.PaintingRow();
        if (row >= 0 && row < uteBesEfk.BufferRowCount()
            && uteBesEfk.BufferValue(row, uteBesEfk.FieldByName(u"KDARKIV"_s)).toBool())
            attrs.Text = Qt::gray;
    };

    pnlProperties_ = new QWidget(splitV_);
    pnlProperties_->setObjectName(u"pnlProperties"_s);
    pnlProperties_->setMinimumWidth(197);
    buildProperties(pnlProperties_);
    pnlData_ = new QWidget(splitV_);
    pnlData_->setObjectName(u"pnlData"_s);
    buildGrids(pnlData_);
    // The order gives the panes their indexes: 0 list, 1 properties, 2 data. restoreLayout and
    // storeLayout read and write the first two by index, so another order would mix up the stored
    // widths.
    splitV_->addWidget(pnlSelect_);
    splitV_->addWidget(pnlProperties_);
    splitV_->addWidget(pnlData_);
    splitV_->setStretchFactor(2, 1);
    splitV_->setSizes({260, 230, 700});
    layout->addWidget(splitV_);
}

void TEfkForm::buildProperties(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    auto *top = new QHBoxLayout;
    btnHide_ = new QToolButton(panel);
    btnHide_->setText(u"<"_s);
    btnShow_ = new QToolButton(panel);
    btnShow_->setText(u">"_s);
    btnShow_->setVisible(false);
    sbnArchived_ = new QToolButton(panel);
    sbnArchived_->setObjectName(u"sbnArchived"_s);
    sbnArchived_->setCheckable(true);
    sbnArchived_->setText(u"Visar inte arkiverade"_s);
    top->addWidget(btnHide_);
    top->addWidget(btnShow_);
    top->addWidget(sbnArchived_, 1);
    layout->addLayout(top);
    connect(btnHide_, &QToolButton::clicked, this, [this] { SetListVisible(false); });
    connect(btnShow_, &QToolButton::clicked, this, [this] { SetListVisible(true); });
    connect(sbnArchived_, &QToolButton::clicked, this, [this](bool on) { SetShowArchived(on); });

    auto *name = new TClickLabel(panel);
    lblName_ = name;
    QFont bold = lblName_->font();
    bold.setBold(true);
    lblName_->setFont(bold);
    lblName_->setAlignment(Qt::AlignCenter);
    name->OnDblClick = [this] {
        // applyArchivedState disables the name for an archived check, which closes this way into
        // the dialog; the list's own double click doesn't depend on it.
        if (lblName_->isEnabled())
            EditRecord(nullptr);
    };
    layout->addWidget(lblName_);
    lblCategory_ = new QLabel(panel);
    lblCategory_->setFont(bold);
    lblCategory_->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblCategory_);

    // Builds one block of caption and value rows and records the labels by key in captions_ and
    // values_. updatePanels finds them through those maps and silently passes over a key that
    // isn't there, so a misspelt key shows up only as an empty value.
    auto section = [&](QWidget *parent, const QList<QPair<QString, QString>> &rows) {
        auto *grid = new QGridLayout(parent);
        grid->setContentsMargins(0, 2, 0, 2);
        int r = 0;
        for (const auto &[key, caption] : rows) {
            auto *captionLabel = new QLabel(caption, parent);
            captions_.insert(key, captionLabel);
            grid->addWidget(captionLabel, r, 0);
            // This row gets a check box in place of a value label, so its key is in captions_ but
            // not in values_. updatePanels sets the box separately, and the double click is taken
            // from the caption.
            if (key == u"KDBETEAKT") {
                chkBeteAkt_ = new QCheckBox(parent);
                chkBeteAkt_->setEnabled(false);
                grid->addWidget(chkBeteAkt_, r++, 1, Qt::AlignRight);
                continue;
            }
            auto *value = new TClickLabel(parent);
            value->setObjectName(u"lbl"_s + key);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(60);
            grid->addWidget(value, r++, 1);
            values_.insert(key, value);
        }
    };
    auto *common = new QWidget(panel);
    section(common, {{u"DAEFKFOM"_s, u"Datum  Fr o m"_s}, {u"DAEFKTOM"_s, u"T o m"_s}, {u"DAEFKBER"_s, u"Beräknad"_s},
                     {u"BEDJTYP"_s, u"Djurtyp"_s}, {u"IDDJGRP"_s, u"Grupp nr"_s}, {u"IDFSTGRP"_s, u"Foderstatsalt nr"_s},
                     {u"KDRAS"_s, u"Ras nr"_s}});
    layout->addWidget(common);
    pnlMilk_ = new QWidget(panel);
    section(pnlMilk_, {{u"ANDAGLEV"_s, u"Dagar i leverans"_s}, {u"VIMEJLEV"_s, u"Mjölkleverans kg"_s},
                       {u"PCFETT"_s, u"Fett %"_s}, {u"PCPROT"_s, u"Protein %"_s}, {u"UREA"_s, u"Ureahalt mmol/l"_s},
                       {u"LEVINDEX"_s, u"Leveransindex"_s}, {u"VIMEJLEVD"_s, u"Mejerileverans kg/dag"_s},
                       {u"VIMLKHEM"_s, u"Hemmaförbrukning kg/dag"_s}, {u"VIPRODMJK"_s, u"Producerat kg/dag"_s},
                       {u"PRORELEVKG"_s, u"Mejerileverans öre/kg"_s}, {u"PROREHEMKG"_s, u"Hemmaförbrukning öre/kg"_s},
                       {u"PROREPROD"_s, u"Producerat öre/kg"_s}, {u"ANARBTIMD"_s, u"Mjölkkor arbete tim/dag"_s}});
    layout->addWidget(pnlMilk_);
    pnlYoung_ = new QWidget(panel);
    // Some captions are just starting texts: updatePanels rewrites those of VIKTAALDER, Y1 and Y2
    // by KDUDFTYP, and those of VISLVIKT and ANMANSL by KDLIV.
    section(pnlYoung_, {{u"VIKTAALDER"_s, u"Medelvikt kg"_s}, {u"Y1"_s, u"Tillväxt g/dag"_s}, {u"Y2"_s, u"Ålder dagar"_s},
                        {u"ANDAGAR"_s, u"Antal dagar"_s}, {u"ANDJUR"_s, u"Antal djur"_s},
                        {u"BESLAKTLIV"_s, u"Djuren föds upp till"_s}, {u"VIFOEDVIKT"_s, u"Födelsevikt kg"_s},
                        {u"VISTVIKT"_s, u"Startvikt kg"_s}, {u"ANDAGST"_s, u"Startålder dagar"_s},
                        {u"ANDRDAGUD"_s, u"Dräktighetsdag"_s}, {u"VISLVIKT"_s, u"Slutvikt (levande) kg"_s},
                        {u"ANMANSL"_s, u"Slutålder månad"_s}, {u"VIFVUXVIKT"_s, u"Förväntad vuxenvikt kg"_s},
                        {u"PRAVRAKN"_s, u"Avräkningspris kr/kg"_s}});
    layout->addWidget(pnlYoung_);
    auto *bottom = new QWidget(panel);
    section(bottom, {{u"KDSTALLTYP"_s, u"Stall"_s}, {u"KDUFSYSKRF"_s, u"Krf blandat i grf"_s}, {u"KDBETE"_s, u"Bete"_s},
                     {u"KDBETEAKT"_s, u"Bete aktuellt"_s}});
    layout->addWidget(bottom);
    layout->addStretch(1);

    auto dbl = [this](const QString &key, std::function<void()> fn) {
        // The cast holds because section puts nothing but TClickLabel objects in values_. value()
        // gives null for an unknown key, so the sections must be built before this is used, and
        // with the same keys.
        static_cast<TClickLabel *>(values_.value(key))->OnDblClick = std::move(fn);
    };
    for (const QString &key : {u"KDSTALLTYP"_s, u"KDBETE"_s})
        dbl(key, [this] { openGroups(); });
    captions_.value(u"KDBETEAKT"_s)->installEventFilter(this);
    for (const QString &key : {u"IDFSTGRP"_s, u"KDUFSYSKRF"_s})
        dbl(key, [this] { openAlternative(); });
    dbl(u"KDRAS"_s, [this] { openBreed(); });
}

void TEfkForm::buildGrids(QWidget *panel)
{
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    splitH_ = new QSplitter(Qt::Vertical, panel);
    dbgFoder_ = new TDBGridNew(splitH_);
    dbgFoder_->setObjectName(u"dbgFoder"_s);
    dbgFoder_->SetDataSource(&dsrBesEfkF_);
    dbgKontroll_ = new TDBGridNew(splitH_);
    dbgKontroll_->setObjectName(u"dbgKontroll"_s);
    dbgKontroll_->SetDataSource(&dsrBesEfkFk_);
    dbgKontroll_->SetReadOnly(true);
    for (TDBGridNew *g : {dbgFoder_, dbgKontroll_}) {
        g->SetTitleLines(2);
        g->SetShowIndicator(false);
        g->SetScrollBars(TDBGridNew::TScrollStyle::Both);
        g->OnColEnter = [this](platform::ds::DataGrid &grid) {
            if (const TField *f = grid.SelectedField()) {
                // Entering a total, a divider or another column without a category gives 0 and
                // leaves the current category as it was.
                const int n = categoryOfField(f->FieldName());
                if (n > 0)
                    SetCurrentCategory(n);
            }
        };
        g->OnCalcTitleAttributes = [this, g](platform::ds::DataGrid &, TField *field, platform::ds::TitleAttributes &a) {
            // The test category_ > 0 matters: categoryOfField answers 0 for columns outside the
            // categories, and with category_ at 0 all of those headings would be highlighted.
            if (field && category_ > 0 && categoryOfField(field->FieldName()) == category_) {
                a.Background = palette().color(QPalette::Midlight);
                if (g == dbgFoder_)
                    a.Font.setBold(true);
            }
        };
    }
    splitH_->addWidget(dbgFoder_);
    splitH_->addWidget(dbgKontroll_);
    // the feed grid keeps its height as the window is laid out or resized, as the list and
    // the properties keep their widths: a stored split comes back where it was left (without
    // one the two grids share the height about equally on a screen of 768 lines)
    splitH_->setStretchFactor(1, 1);
    splitH_->setSizes({340, 340});
    layout->addWidget(splitH_);
    platform::ds::DataGrid::ScrollTogether(dbgFoder_, dbgKontroll_);

    dbgFoder_->OnCalcCellColors = [this](platform::ds::DataGrid &grid, TField *field, bool,
                                         platform::ds::CellAttributes &attrs) {
        if (!field)
            return;
        const QString name = field->FieldName().toUpper();
        if (name.startsWith(u"SEP"_s)) {
            attrs.Background = palette().color(QPalette::Button);
            return;
        }
        if (name != u"VIKONSBAL")
            return;
        const int row = grid.PaintingRow();
        QVariantMap values;
        // The two functions work on a row map, filled here from the row being painted, which
        // needn't be the current one. A field that they come to depend on must be added to this
        // list as well.
        for (const char *f : {"VIUTF", "PCSPILL", "VIBORT", "ANDAG", "VIKONS1", "VIKONS2", "VIKONS3", "VIKONS4", "VIKONS5"})
            values.insert(QLatin1String(f), uteBesEfkF.BufferValue(row, uteBesEfkF.FieldByName(QLatin1String(f))));
        // With a net consumption of 100 kg, a divided amount of 90 is shown in red and 110 in
        // blue; exactly 100 keeps the normal colour.
        const double divided = DividedAmount(values), net = NetConsumption(values);
        if (divided < net)
            attrs.Text = Qt::red;
        else if (divided > net)
            attrs.Text = Qt::blue;
    };
    dbgKontroll_->OnCalcCellColors = [this](platform::ds::DataGrid &grid, TField *field, bool,
                                            platform::ds::CellAttributes &attrs) {
        if (!field)
            return;
        const QString name = field->FieldName().toUpper();
        if (name.startsWith(u"SEP"_s) || name.startsWith(u"FILL"_s)) {
            attrs.Background = palette().color(QPalette::Button);
            return;
        }
        if (name != u"FKVARDE")
            return;
        const int row = grid.PaintingRow();
        const QVariant v = uteBesEfkFk.BufferValue(row, uteBesEfkFk.FieldByName(u"FKVARDE"_s));
        const QVariant lo = uteBesEfkFk.BufferValue(row, uteBesEfkFk.FieldByName(u"MINVARDE"_s));
        const QVariant hi = uteBesEfkFk.BufferValue(row, uteBesEfkFk.FieldByName(u"MAXVARDE"_s));
        // A missing limit isn't tested, and the limits themselves are within range. With 10 and 20
        // as limits, 9 turns red, 10 and 20 keep their colour and 21 turns blue.
        if (!v.isNull() && !lo.isNull() && v.toDouble() < lo.toDouble())
            attrs.Text = Qt::red;
        else if (!v.isNull() && !hi.isNull() && v.toDouble() > hi.toDouble())
            attrs.Text = Qt::blue;
    };
    dbgFoder_->OnFieldChanged = [this](platform::ds::DataGrid &, TField *field) {
        if (field)
            feedFieldChanged(field->FieldName());
    };
    dbgFoder_->OnDblClick = [this](platform::ds::DataGrid &) {
        if (uteBesEfk.IsEmpty() || uteBesEfk.FieldByName(u"IDFSTGRP"_s).AsInteger() <= 0)
            return;
        Frame().RunCommand(shell::TCmd::InstFstGrp);
    };
    dbgKontroll_->OnDblClick = [this](platform::ds::DataGrid &) { openParameters(); };
    // A click on a heading chooses the category just as entering a cell does. titlePress_ carries
    // the state from press to release, so both handlers must pass on the same object; the column
    // found at the press isn't used.
    dbgFoder_->OnMouseDown = [this](platform::ds::DataGrid &grid, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        int column = -1;
        if (b == Qt::LeftButton)
            GridTitleMouseDown(grid, x, y, column, titlePress_);
    };
    dbgFoder_->OnMouseUp = [this](platform::ds::DataGrid &grid, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        int column = -1;
        if (b != Qt::LeftButton || GridTitleMouseUp(grid, x, y, column, titlePress_) != 5 || column < 0)
            return;
        if (const TField *f = grid.ColumnField(column)) {
            grid.SetSelectedField(f->FieldName());
            const int n = categoryOfField(f->FieldName());
            if (n > 0)
                SetCurrentCategory(n);
        }
    };
}

// Gives the category number at the end of a column name, or 0 if there is none. VIKONS3 gives 3,
// while VIKONS and VIKONSBAL give 0 because exactly one character must follow the base name. SEP2
// gives 0 too, as dividers belong to no category. Only one digit is read, so kCategories can't go
// above 9 without a change here.
int TEfkForm::categoryOfField(const QString &field) const
{
    const QString name = field.toUpper();
    for (const char *base : {"VIKONS", "KDLAAS", "FKVARDE", "FILL", "SEP"}) {
        const QString b = QLatin1String(base);
        if (name.startsWith(b) && name.size() == b.size() + 1) {
            const int n = name.right(1).toInt();
            if (n >= 1 && n <= kCategories && QLatin1String(base) != QLatin1String("SEP"))
                return n;
        }
    }
    return 0;
}

void TEfkForm::rebuildColumns()
{
    if (uteBesEfk.IsEmpty()) {
        // no check: the grids show no columns at all
        shown_.clear();
        dbgFoder_->SetDataSource(nullptr);
        dbgKontroll_->SetDataSource(nullptr);
        return;
    }
    // Puts back the sources that were taken away while the list was empty.
    if (!dbgFoder_->GetDataSource()) {
        dbgFoder_->SetDataSource(&dsrBesEfkF_);
        dbgKontroll_->SetDataSource(&dsrBesEfkFk_);
    }
    const bool cows = uteBesEfk.FieldByName(u"KDEFKTYP"_s).AsInteger() == 0;
    const bool endAge = !uteBesEfk.FieldByName(u"ANMANSL"_s).IsNull();
    shown_.clear();
    QHash<int, QString> labels;
    // The loop moves the cursor of uteBesEfkK and leaves it at the end. That is why
    // CurrentCheckChanged locates category_ again after calling this method, and any new caller
    // must do the same.
    for (uteBesEfkK.First(); !uteBesEfkK.Eof(); uteBesEfkK.Next()) {
        const int n = uteBesEfkK.FieldByName(u"IDEFKTYP"_s).AsInteger();
        if (n < 1 || n > kCategories)
            continue;
        const bool bounds = !uteBesEfkK.FieldByName(u"FOM"_s).IsNull() && !uteBesEfkK.FieldByName(u"TOM"_s).IsNull();
        // A check with KDEFKTYP 0 shows each of its categories. Other checks show those with both
        // FOM and TOM filled in, and none at all while the check has no ANMANSL.
        if (cows || (bounds && endAge)) {
            shown_ << n;
            labels.insert(n, TFoderstatNF::FeedingCheckCategoryText(uteBesEfkK, uteBesEfk));
        }
    }
    std::sort(shown_.begin(), shown_.end());
    QStringList feed = {u"FeedDesc\t30\tFodermedel~ \tT\t"_s, u"VIKONS\t11\tKons, kg\tT\tTotalt"_s,
                        u"VIREST\t11\tRest, kg\tT\tTotalt"_s, u"VIKONSBAL\t11\tBalans, kg\tT\tTotalt"_s,
                        u"SEP0\t1\t~ \tT\t"_s};
    QStringList result = {u"BEPARAM\t30\tResultatmått~ \tT\t"_s, u"FKVARDE\t11\tVärde~ \tT\t"_s,
                          u"MINVARDE\t11\tMin~ \tT\t"_s, u"MAXVARDE\t11\tMax~ \tT\t"_s, u"SEP0\t1\t~ \tT\t"_s};
    const bool archived = uteBesEfk.FieldByName(u"KDARKIV"_s).AsBoolean();
    for (int n : shown_) {
        // The heading goes into a tab-divided column description, where a tab of its own would
        // push the following parts out of place.
        const QString group = labels.value(n).replace(u'\t', u' ');
        feed << Cat("VIKONS", n) + u"\t11\tKons, kg\t"_s + (archived ? u"T"_s : u"F"_s) + u'\t' + group
             << Cat("KDLAAS", n) + u"\t3\tLås\t"_s + (archived ? u"T"_s : u"F"_s) + u'\t' + group
             << Cat("SEP", n) + u"\t1\t~ \tT\t"_s;
        // FILL takes up the width that KDLAAS has in the feed grid. Both grids then have 30 + 11 +
        // 11 + 11 + 1 in front and 11 + 3 + 1 per category, with four fixed columns, so a
        // category's results stay below its amounts as the grids scroll together.
        result << Cat("FKVARDE", n) + u"\t11\tVärde\tT\t"_s + group << Cat("FILL", n) + u"\t3\t \tT\t"_s + group
               << Cat("SEP", n) + u"\t1\t~ \tT\t"_s;
        dbgFoder_->SetCellEditor(Cat("VIKONS", n), [](QWidget *parent) -> QWidget * {
            return new TAmountSpinEdit(parent, 999999.9);
        });
    }
    dbgFoder_->SetSelected(feed);
    dbgKontroll_->SetSelected(result);
    dbgFoder_->SetFixedCols(4);
    dbgKontroll_->SetFixedCols(4);
}

// ---- the current check ---------------------------------------------------------------------------

bool TEfkForm::ShowArchived() const { return actShowArchived_->isChecked(); }

void TEfkForm::SetShowArchived(bool show)
{
    actShowArchived_->setChecked(show);
    qlmst::SetArchivedToggle(sbnArchived_, show);
    // Filtered is the reverse of show, so show = true with Filtered = false is already right. The
    // toggles above are still set, since the call may come from either of them or from
    // restoreLayout.
    if (!uteBesEfk.Active() || uteBesEfk.Filtered() == !show)
        return;
    const int remembered = uteBesEfk.IsEmpty() ? 0 : uteBesEfk.FieldByName(u"IDEFK"_s).AsInteger();
    // Both the filter change and Locate can move the cursor, and each move would run
    // CurrentCheckChanged with its sync of feed rows, which may ask the user a question. The
    // events are held back, and one call at the end does the work for the check that is finally
    // current. If the filter now hides the remembered check, Locate doesn't find it and the list
    // stays where the filter left it.
    SavedScrollEvents saved;
    SuspendScrollEvents(uteBesEfk, saved);
    uteBesEfk.SetFiltered(!show);
    if (remembered > 0)
        uteBesEfk.Locate(u"IDEFK"_s, remembered);
    RestoreScrollEvents(uteBesEfk, saved);
    CurrentCheckChanged();
}

void TEfkForm::SetListVisible(bool visible)
{
    pnlSelect_->setVisible(visible);
    btnHide_->setVisible(visible);
    btnShow_->setVisible(!visible);
}

// isVisible would be false whenever the window itself is hidden, and storeLayout would then save
// the list as switched off. isHidden tells only whether the panel was hidden on its own account.
bool TEfkForm::ListVisible() const { return !pnlSelect_->isHidden(); }

void TEfkForm::SetCurrentCategory(int n)
{
    category_ = n;
    // The category row must be located before updatePanels, which reads the current row of
    // uteBesEfkK.
    if (uteBesEfkK.Active())
        uteBesEfkK.Locate(u"IDEFKTYP"_s, n);
    updatePanels();
    // The highlighted heading is worked out while painting, so headings and cells of both grids
    // must be redrawn when category_ changes.
    dbgFoder_->horizontalHeader()->viewport()->update();
    dbgKontroll_->horizontalHeader()->viewport()->update();
    dbgFoder_->viewport()->update();
    dbgKontroll_->viewport()->update();
}

void TEfkForm::syncFeedRows()
{
    if (uteBesEfk.IsEmpty())
        return;
    const int alternative = uteBesEfk.FieldByName(u"IDFSTGRP"_s).AsInteger();
    // an alternative without feeds in the plan period leaves the check's rows alone
    if (alternative <= 0 || !AlternativeHasFeeds(alternative))
        return;
    // a resync that would take recorded amounts with it asks first (No keeps every row)
    SyncFeedRowsAsking(uteBesEfk.FieldByName(u"IDEFK"_s).AsInteger(), alternative,
                       [this](const QString &id) { return feedName(id); });
}

void TEfkForm::refreshDetails()
{
    const int id = uteBesEfk.IsEmpty() ? 0 : uteBesEfk.FieldByName(u"IDEFK"_s).AsInteger();
    uteBesEfkK.SetFilterSQL(u"IDEFK = ?"_s, {id});
    // SetFilterSQL replaces the whole filter, so the row range from openDataSets has to be
    // repeated here.
    uteBesEfkF.SetFilterSQL(u"IDEFK = ? AND IDRADNR BETWEEN 0 AND 99"_s, {id});
    uteBesEfkFk.SetFilterSQL(u"IDEFK = ?"_s, {id});
}

// The order matters. An amount being edited is posted before the detail tables move to another
// check, and the feed rows are synced before refreshDetails reads them. The columns need the new
// rows of uteBesEfkK, and updatePanels comes last because it needs the category row located just
// before it.
void TEfkForm::CurrentCheckChanged()
{
    arrangePanels();
    try {
        uteBesEfkF.CheckBrowseMode();
        // The sync waits while the list is being edited, as during the calculation's stamp, and is
        // skipped when there is no check to sync.
        if (uteBesEfk.State() == platform::ds::DataSetState::Browse && !uteBesEfk.IsEmpty())
            syncFeedRows();
    } catch (...) {
        // The error is told but not passed on, so that the grids and properties still change to
        // the check that is now current.
        shell::ReportException(std::current_exception());
    }
    refreshDetails();
    rebuildColumns();
    applyArchivedState();
    if (category_ > 0)
        uteBesEfkK.Locate(u"IDEFKTYP"_s, category_);
    updatePanels();
}

void TEfkForm::arrangePanels()
{
    const bool young = !uteBesEfk.IsEmpty() && uteBesEfk.FieldByName(u"KDEFKTYP"_s).AsInteger() == 1;
    // With an empty list both panels are hidden; otherwise exactly one of them shows.
    pnlMilk_->setVisible(!uteBesEfk.IsEmpty() && !young);
    pnlYoung_->setVisible(young);
}

void TEfkForm::applyArchivedState()
{
    const bool archived = !uteBesEfk.IsEmpty() && uteBesEfk.FieldByName(u"KDARKIV"_s).AsBoolean();
    lblName_->setEnabled(!archived);
    dbgFoder_->SetReadOnly(archived);
    for (const QString &key : {u"IDFSTGRP"_s, u"KDUFSYSKRF"_s})
        values_.value(key)->setCursor(archived ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The word belongs to the window that is active in the frame, so another window's buttons
    // would change if this ran in the background; FormActivate calls the method again later. With
    // 0x70 in the word, an archived check gives 0x30 and another check 0x70.
    if (Frame().ActiveChild() == this) {
        const std::uint16_t word = Frame().ChildEnabled;
        Frame().SetChildEnabled(archived ? (word & ~kCalcBit) : (word | kCalcBit));
    }
}

void TEfkForm::updatePanels()
{
    auto set = [this](const QString &key, const QString &value, const QString &hint = QString()) {
        if (QLabel *l = values_.value(key)) {
            l->setText(value);
            l->setToolTip(hint);
        }
    };
    if (uteBesEfk.IsEmpty()) {
        lblName_->clear();
        lblCategory_->clear();
        for (QLabel *l : values_)
            l->clear();
        chkBeteAkt_->setChecked(false);
        return;
    }
    const QVariantMap h = CurrentRow(uteBesEfk);
    lblName_->setText(h.value(u"BENAMN"_s).toString());
    // h is the whole check and k its current category. Callers must have placed uteBesEfkK on the
    // wanted row; the weight, age and animal count labels below come from that row.
    const QVariantMap k = CurrentRow(uteBesEfkK);
    lblCategory_->setText(k.isEmpty() ? QString() : TFoderstatNF::FeedingCheckCategoryText(uteBesEfkK, uteBesEfk));
    const int kind = Int(h, u"KDDJTYP"_s);
    set(u"DAEFKFOM"_s, dateText(h.value(u"DAEFKFOM"_s)));
    set(u"DAEFKTOM"_s, dateText(h.value(u"DAEFKTOM"_s)));
    set(u"DAEFKBER"_s, dateText(h.value(u"DAEFKBER"_s)));
    set(u"BEDJTYP"_s, AnimalTypeText(kind));
    const int group = Int(h, u"IDDJGRP"_s);
    set(u"IDDJGRP"_s, group > 0 ? QString::number(group) : QString(), Globals ? Globals->AnimalGroupName(group) : QString());
    const int alternative = Int(h, u"IDFSTGRP"_s);
    set(u"IDFSTGRP"_s, text(h.value(u"IDFSTGRP"_s)), Globals ? Globals->FeedGroupName(alternative) : QString());
    set(u"KDRAS"_s, text(h.value(u"KDRAS"_s)), Globals ? Globals->BreedAbbreviation(Int(h, u"KDRAS"_s)) : QString());
    for (const char *f : {"ANDAGLEV", "PRORELEVKG", "PROREHEMKG"})
        set(QLatin1String(f), text(h.value(QLatin1String(f))));
    for (const char *f : {"VIMEJLEV", "VIMLKHEM", "VIPRODMJK"})
        set(QLatin1String(f), text(h.value(QLatin1String(f)), 0));
    set(u"PCFETT"_s, text(h.value(u"PCFETT"_s), 2));
    set(u"PCPROT"_s, text(h.value(u"PCPROT"_s), 2));
    set(u"UREA"_s, text(h.value(u"UREA"_s), 1));
    set(u"LEVINDEX"_s, text(h.value(u"LEVINDEX"_s), 1));
    set(u"VIMEJLEVD"_s, text(DailyDelivery(h), 0));
    set(u"PROREPROD"_s, text(ProducedMilkValue(h), 0));
    set(u"ANARBTIMD"_s, text(h.value(u"ANARBTIMD"_s), 2));
    // breed settings of the check's breed and sex
    QVariantMap breed;
    // The values are matched by position with "KDRAS;KDKOEN", breed first and then the sex derived
    // from the animal type. Without a match breed stays an empty map, and the stall type further
    // down is left blank.
    const QVariantList key{Int(h, u"KDRAS"_s), KoenFromDjurTyp(kind)};
    const bool breedFound = uteBesRasIns.Locate(u"KDRAS;KDKOEN"_s, key);
    if (breedFound)
        breed = CurrentRow(uteBesRasIns);
    // young stock: the current category and the check
    const int byAge = Int(h, u"KDUDFTYP"_s);
    const bool live = Flag(h, u"KDLIV"_s);
    // Captions and values must switch on the same test. With KDUDFTYP 1 the three rows are age,
    // weight and growth; otherwise they are weight, growth and age. The value lines below follow
    // the same pattern.
    captions_.value(u"VIKTAALDER"_s)->setText(byAge == 1 ? u"Medelålder dagar"_s : u"Medelvikt kg"_s);
    captions_.value(u"Y1"_s)->setText(byAge == 1 ? u"Vikt kg"_s : u"Tillväxt g/dag"_s);
    captions_.value(u"Y2"_s)->setText(byAge == 1 ? u"Tillväxt g/dag"_s : u"Ålder dagar"_s);
    captions_.value(u"VISLVIKT"_s)->setText(live ? u"Slutvikt (levande) kg"_s : u"Slaktkroppsvikt kg"_s);
    captions_.value(u"ANMANSL"_s)->setText(live ? u"Slutålder månad"_s : u"Ålder vid slakt månad"_s);
    set(u"VIKTAALDER"_s, text(IntervalMidValue(k)));
    set(u"Y1"_s, text(byAge == 1 ? k.value(u"VISTVIKT"_s) : k.value(u"VITILLVXTD"_s)));
    set(u"Y2"_s, text(byAge == 1 ? k.value(u"VITILLVXTD"_s) : k.value(u"ANSTAALDER"_s)));
    set(u"ANDAGAR"_s, k.isEmpty() ? QString() : QString::number(IntervalDays(k, byAge)));
    set(u"ANDJUR"_s, Int(k, u"ANDJUR"_s) == 0 ? QString() : text(k.value(u"ANDJUR"_s)));
    set(u"BESLAKTLIV"_s, LiveText(h.value(u"KDLIV"_s)));
    set(u"VIFOEDVIKT"_s, text(BirthWeight(breed)));
    set(u"VISTVIKT"_s, text(h.value(u"VISTVIKT"_s)));
    set(u"ANDAGST"_s, text(h.value(u"ANDAGST"_s)));
    const int gest = HeiferGestDay(kind, live, Int(k, u"FOM"_s), Int(k, u"TOM"_s), Int(h, u"KDRAS"_s),
                                   Int(h, u"ANMANSL"_s));
    set(u"ANDRDAGUD"_s, QString::number(gest));
    // The day is written for all animal types but greyed out for those other than 2.
    values_.value(u"ANDRDAGUD"_s)->setEnabled(kind == 2);
    set(u"VISLVIKT"_s, text(h.value(u"VISLVIKT"_s)));
    set(u"ANMANSL"_s, text(h.value(u"ANMANSL"_s)));
    set(u"VIFVUXVIKT"_s, text(AdultWeight(breed, kind)));
    set(u"PRAVRAKN"_s, text(h.value(u"PRAVRAKN"_s), 2));
    // bottom: stall while the breed settings row exists, the group's grazing
    set(u"KDSTALLTYP"_s, breedFound && IsSet(h, u"KDSTALLTYP"_s) ? StallTypeText(Int(h, u"KDSTALLTYP"_s)) : QString());
    set(u"KDUFSYSKRF"_s, IsSet(h, u"KDUFSYSKRF"_s) ? ConcentrateSystemText(Int(h, u"KDUFSYSKRF"_s)) : QString());
    QVariantMap grp;
    // grp is filled only when the group is found. Otherwise the cursor could stand on some other
    // group, whose grazing would be shown for this check.
    if (uteBesDjGrp.Locate(u"IDDJGRP"_s, group))
        grp = CurrentRow(uteBesDjGrp);
    set(u"KDBETE"_s, IsSet(grp, u"KDBETE"_s) ? PastureText(Int(grp, u"KDBETE"_s)) : QString());
    chkBeteAkt_->setChecked(Flag(grp, u"KDBETEAKT"_s));
}

bool TEfkForm::eventFilter(QObject *watched, QEvent *event)
{
    // "Bete aktuellt" is a disabled check box: its caption takes the double click
    if (watched == captions_.value(u"KDBETEAKT"_s) && event->type() == QEvent::MouseButtonDblClick)
        openGroups();
    return shell::TShellChild::eventFilter(watched, event);
}

// ---- editing in the window ------------------------------------------------------------------------

void TEfkForm::feedFieldChanged(const QString &field)
{
    const QString name = field.toUpper();
    // Lets through VIKONS followed by one character. The total VIKONS has 6 characters and
    // VIKONSBAL 9, so neither reaches the lock; a change in VIKONS3 sets KDLAAS3.
    if (!name.startsWith(u"VIKONS"_s) || name.size() != 7)
        return;
    // a typed amount locks its category (emptying it unlocks)
    const int n = name.right(1).toInt();
    uteBesEfkF.FieldByName(Cat("KDLAAS", n)).SetAsBoolean(!uteBesEfkF.FieldByName(name).IsNull());
}

void TEfkForm::PostGrids()
{
    // An amount that can't be posted throws here, and callers rely on that: Calculate and
    // EditRecord go no further, and FormCloseQuery keeps the window open.
    uteBesEfkF.CheckBrowseMode();
    uteBesEfkFk.CheckBrowseMode();
}

void TEfkForm::openAlternative()
{
    if (uteBesEfk.IsEmpty() || uteBesEfk.FieldByName(u"KDARKIV"_s).AsBoolean())
        return;
    const int alternative = uteBesEfk.FieldByName(u"IDFSTGRP"_s).AsInteger();
    // A check without an alternative opens the dialog on number 1, so that it doesn't start from 0
    // or a negative number.
    QVariantMap io{{u"StartAlternative"_s, alternative > 0 ? alternative : 1}};
    Frame().RunDialog(shell::wnd::FstGrpEdit, io);
    Frame().RefreshActiveData();
}

void TEfkForm::openBreed()
{
    if (uteBesEfk.IsEmpty())
        return;
    const int kind = uteBesEfk.FieldByName(u"KDDJTYP"_s).AsInteger();
    QVariantMap io{{u"KoenTab"_s, kind == 2 ? 2 : 1}};
    Frame().RunDialog(shell::wnd::RasEdit, io);
    // The dialog may have changed the breed settings. The table is read again before updatePanels,
    // which takes birth and adult weight from it, and the calculation component reloads its own
    // settings.
    uteBesRasIns.Refresh();
    if (foderstat_)
        foderstat_->ReloadBreedSettings();
    updatePanels();
}

void TEfkForm::openGroups()
{
    // This is called from mouse handlers, so an error is shown here and not thrown up through Qt's
    // event delivery.
    try {
        Frame().InstGrpItemClick();
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
}

void TEfkForm::openParameters()
{
    if (uteBesEfk.IsEmpty())
        return;
    QVariantMap io{{u"Mode"_s, uteBesEfk.FieldByName(u"KDEFKTYP"_s).AsInteger() == 0 ? 14 : 18},
                   {u"ChildClass"_s, shell::wnd::Efk},
                   {u"HelpContext"_s, 1290}};
    Frame().RunDialog(shell::wnd::SelNFPar, io);
}

// ---- the frame's commands --------------------------------------------------------------------------

QVariant TEfkForm::CurrentValue(const QString &name) const
{
    // IDEFK is the one name answered, in upper or lower case. Other names, and an empty list, give
    // an invalid variant.
    if (name.compare(u"IDEFK"_s, Qt::CaseInsensitive) == 0)
        return uteBesEfk.Active() && !uteBesEfk.IsEmpty() ? uteBesEfk.FieldByName(u"IDEFK"_s).Value() : QVariant();
    return {};
}

void TEfkForm::Calculate(int)
{
    if (!foderstat_)
        throw platform::Exception(u"NorFor-beräkningen är inte installerad."_s);
    // Typed amounts must be in the table before the calculation starts. Painting is then switched
    // off so the grids don't flicker through the steps in between.
    PostGrids();
    dbgFoder_->setUpdatesEnabled(false);
    dbgKontroll_->setUpdatesEnabled(false);
    // Runs after success and failure alike; without it an exception would leave the grids frozen.
    auto cleanUp = [this] {
        dbgFoder_->setUpdatesEnabled(true);
        dbgKontroll_->setUpdatesEnabled(true);
        Frame().RefreshActiveData();
    };
    try {
        TCalculateHooks hooks;
        // Lets the user see the divided amounts while the rest is being calculated: the rows are
        // read again, painting is switched on just long enough for the event loop to draw them,
        // and then off again.
        hooks.AfterSplit = [this] {
            RefreshDataSet(uteBesEfkF, true);
            dbgFoder_->setUpdatesEnabled(true);
            QApplication::processEvents();
            dbgFoder_->setUpdatesEnabled(false);
        };
        // the list is read-only for the user; the stamp is the calculation's
        uteBesEfk.SetReadOnly(false);
        CalculateCheck(uteBesEfk, *foderstat_, hooks);
        uteBesEfk.SetReadOnly(true);
    } catch (...) {
        // The unfinished stamp is dropped before cleanUp refreshes the list, which mustn't still
        // be in edit mode by then.
        uteBesEfk.Cancel();
        uteBesEfk.SetReadOnly(true);
        cleanUp();
        throw;
    }
    cleanUp();
}

void TEfkForm::EditRecord(QObject *sender)
{
    // Amounts being typed are posted first, since the dialog and the refresh after it work from
    // the tables.
    PostGrids();
    // The sender decides the command: the frame's button or menu action for New or Delete. Any
    // other sender, null included, just opens the editor.
    const bool isNew = sender && (sender == Frame().Button(shell::TBtn::NewBtn) || sender == Frame().Action(shell::TCmd::EditNew));
    const bool isDelete =
        sender && (sender == Frame().Button(shell::TBtn::DeleteBtn) || sender == Frame().Action(shell::TCmd::EditDelete));
    if (isDelete && uteBesEfk.IsEmpty())
        return;
    if (isDelete && ListHoldsOnlyPlaceholder(uteBesEfk))
        return;   // only the blank placeholder: nothing to delete
    QVariantMap io;
    if (!uteBesEfk.IsEmpty())
        io[u"StartCheck"_s] = uteBesEfk.FieldByName(u"IDEFK"_s).AsInteger();
    io[u"StartCommand"_s] = isNew ? 1 : isDelete ? 2 : 0;
    int result = 0;
    {
        // The dialog can cause this window to be activated again. The flag stops FormActivate from
        // opening a second editor over the first when the list is empty.
        platform::FlagGuard showing(editorShowing_);
        result = Frame().RunDialog(shell::wnd::EfkEdit, io);
    }
    // After a cancel the list keeps its place, so the dialog's check is taken only on acceptance.
    // An empty list has no place to keep, so there it is taken in either case. The test must come
    // before the refresh, which may fill the list.
    const int taken = (result == QDialog::Accepted || uteBesEfk.IsEmpty()) ? io.value(u"IdEfk"_s).toInt() : 0;
    Frame().RefreshActiveData();
    // The frame refreshes the dataset bound to it. If that is another one, the list has to be
    // refreshed here, or Locate couldn't find a check that was just added.
    if (Frame().BoundDataSet() != &uteBesEfk)
        RefreshDataSet(uteBesEfk, true);
    if (taken > 0)
        uteBesEfk.Locate(u"IDEFK"_s, taken);
}

void TEfkForm::FormActivate(QObject *sender)
{
    // Returning to the program from another one activates the frame, not this window anew, so
    // nothing needs to be bound or read again.
    if (sender == &Frame() && Frame().AppActivating)
        return;
    Frame().SetActiveDataSource(this, &dsrBesEfk, shell::src::New | shell::src::Delete, 0);
    Frame().SetChildButtons(kCalcButton);
    applyArchivedState();
    // The stored layout is applied at the first activation only; later ones keep what the user has
    // set since then.
    if (!activatedBefore_)
        restoreLayout();
    Frame().UpdateTabSet(this);
    Frame().RefreshActiveData();
    if (!activatedBefore_) {
        activatedBefore_ = true;
        SetCurrentCategory(1);
    }
    // With no checks the editor opens at once, unless it is already showing. Otherwise the window
    // is brought up to date with the current check.
    if (uteBesEfk.IsEmpty() && !editorShowing_)
        EditRecord(nullptr);
    else
        CurrentCheckChanged();
}

void TEfkForm::FormDeactivate(QObject *sender)
{
    if (sender == &Frame() && (Frame().AppDeactivating))
        return;
    // If this is still the active child and isn't closing, the frame keeps its link to the list.
    if (!Closing() && Frame().ActiveChild() == this)
        return;
    Frame().ClearActiveDataSource();
}

void TEfkForm::restoreLayout()
{
    if (uteBesVar.IsEmpty())
        return;
    const QVariantMap v = CurrentRow(uteBesVar);
    QList<int> sizes = splitV_->sizes();
    // Zero or missing widths leave the default in place. The data pane's number isn't adjusted, as
    // QSplitter shares out the actual width among the panes by itself.
    if (Int(v, u"EFKSPLITV"_s) > 0 && sizes.size() == 3)
        sizes[0] = Int(v, u"EFKSPLITV"_s);
    if (Int(v, u"EFKSPLITHL"_s) > 0 && sizes.size() == 3)
        sizes[1] = Int(v, u"EFKSPLITHL"_s);
    splitV_->setSizes(sizes);
    if (Int(v, u"EFKSPLITH"_s) > 0) {
        QList<int> h = splitH_->sizes();
        const int total = h.value(0) + h.value(1);
        // The sum of the heights is kept: with 340 + 340 and a stored 500, the result grid gets
        // 180. A stored 700 would give -20, which is raised to 1.
        h = {Int(v, u"EFKSPLITH"_s), std::max(1, total - Int(v, u"EFKSPLITH"_s))};
        splitH_->setSizes(h);
    }
    // IsSet tells a column that was never filled from a stored false; without it the list would be
    // hidden the first time.
    if (IsSet(v, u"EFKSELECT"_s))
        SetListVisible(Flag(v, u"EFKSELECT"_s));
    if (IsSet(v, u"EFKARCHIVED"_s))
        SetShowArchived(Flag(v, u"EFKARCHIVED"_s));
}

void TEfkForm::storeLayout()
{
    if (!uteBesVar.Active() || uteBesVar.IsEmpty())
        return;
    auto put = [this](const QString &field, const QVariant &value) {
        try {
            uteBesVar.FieldByName(field).SetValue(value);
        } catch (...) {
            uteBesVar.FieldByName(field).Clear();   // a value that cannot be stored leaves the column empty
        }
    };
    // A layout that can't be saved must not keep the window from closing, so a failure goes to the
    // trace.
    const bool stored = RunOrTrace(u"Window layout not saved ("_s + windowTitle() + u')', [&] {
        uteBesVar.Edit();
        const QList<int> v = splitV_->sizes();
        put(u"EFKSPLITV"_s, v.value(0));
        put(u"EFKSPLITHL"_s, v.value(1));
        put(u"EFKSPLITH"_s, splitH_->sizes().value(0));
        put(u"EFKSELECT"_s, ListVisible());
        put(u"EFKARCHIVED"_s, ShowArchived());
        uteBesVar.Post();
    }, TRACE_LOCATION);
    // Takes the row out of edit mode when saving failed partway.
    if (!stored)
        uteBesVar.Cancel();
}

bool TEfkForm::FormCloseQuery()
{
    try {
        PostGrids();
    } catch (const platform::EAbort &) {
        return false;   // a refused amount, told: the window stays open with the amount in its editor
    } catch (...) {
        // Other errors are told but don't hold the window open; the layout is still stored and the
        // window closes.
        shell::ReportException(std::current_exception());
    }
    storeLayout();
    return true;
}

} // namespace efk
