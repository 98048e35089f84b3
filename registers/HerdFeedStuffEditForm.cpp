#include "registers/HerdFeedStuffEditForm.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/SqlDataSets.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/NewCtrls.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "norforplan/ComponentError.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/dataset/DataControls.h"
#include "platform/sql/Faults.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/LeaveCheck.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"
#include "platform/ui/WaitCursor.h"
#include "registers/EditPsDlg.h"
#include "registers/FeedInventory.h"
#include "registers/FeedStuffGridSupport.h"
#include "registers/HerdFeedStuffForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <span>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

QPointer<THerdFeedStuffEditForm> HerdFeedStuffEditForm;
bool EditorStoring = false;

namespace {

const QString kFeedStuffID = u"FeedStuffID"_s;
const char *const kPriceParams[4] = {"Price_Kg", "Price_KgDM", "PriceActual_Kg", "PriceActual_KgDM"};

// The fields of the feedstuff record the second page edits (the window's own fields, as
// the name's), and the storage dimensions of which a volume is computed.
const char *const kPageFields[] = {"StorageTypeID", "StorageVolume", "KgDryMatterPerM3", "StorageLength",
                                   "StorageWidth",  "StorageHeight", "SilageAdditiveID", "HarvestDate",
                                   "CuttingNumber", "LotNumber",     "Area",             "KgNPerCutting",
                                   "ContractorID",  "AdvisorComment"};
const QString kDimensions[3] = {u"StorageLength"_s, u"StorageWidth"_s, u"StorageHeight"_s};
// What the box of a row that holds the editor's feed says of the feed chosen in the list.
const QString kFeedHeld =
    u"Fodermedlet byts inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;
// the processing method, a field of the window's own too: its choice stores the method with
// the particle size asked for it
const QString kProcessing = u"ProcessingID"_s;
// fields of the record the window only shows, from its own row too, so that no list moving
// the data module's record shows another feed's in the editor
const char *const kShownOnly[] = {"LabID", "LabAnalysisID", "StorageKgDMTotal", "Variety1ID", "Variety2ID"};

// A control of the second page on the window's field of the feedstuff record; Tag 1:
// editable also for a feedstuff in a correctable period closing.
template <class TControl>
TControl *recordControl(TControl *control, DataSource &shown, const QString &field)
{
    control->SetDataSource(&shown);
    control->SetDataField(field);
    control->setProperty("Tag", 1);
    control->setObjectName(field);
    return control;
}

bool perKgDM(TPriceEdit e) { return e == TPriceEdit::PriceKgDM || e == TPriceEdit::PriceActualKgDM; }
bool actual(TPriceEdit e) { return e == TPriceEdit::PriceActualKg || e == TPriceEdit::PriceActualKgDM; }

// A typed price: empty text is an empty value; the decimal comma or point.
QVariant typedNumber(const QString &typed, bool &ok)
{
    QString t = typed.trimmed();
    ok = true;
    if (t.isEmpty())
        return QVariant();
    t.replace(u',', u'.');
    const double v = t.toDouble(&ok);
    return ok ? QVariant(v) : QVariant();
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || !a.isValid() || b.isNull() || !b.isValid())
        return (a.isNull() || !a.isValid()) == (b.isNull() || !b.isValid());
    return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
}

// In the record's edit: the volume the three dimensions give, when all three are given.
void volumeOfDimensions(DataSet &r)
{
    const Field &l = r.FieldByName(kDimensions[0]), &w = r.FieldByName(kDimensions[1]),
                &h = r.FieldByName(kDimensions[2]);
    if (!l.IsNull() && !w.IsNull() && !h.IsNull())
        r.FieldByName(u"StorageVolume"_s).SetAsFloat(l.AsFloat() * w.AsFloat() * h.AsFloat());
}

// In the record's edit: the dimensions cleared, so that a volume typed replaces them.
void clearDimensions(DataSet &r)
{
    for (const QString &name : kDimensions)
        r.FieldByName(name).Clear();
}

// The user's presses and keys, counted once each however far the event travels: a press by
// its time (the same from its window to the widget and the widget's parents), a key where the
// focus receives it first. A refusal told again
// for a feed change is told once per press or key, whatever moves the one press asks for.
class UserActions : public QObject {
public:
    static quint64 Current()
    {
        static UserActions *counter = [] {
            auto *c = new UserActions(qApp);
            qApp->installEventFilter(c);
            return c;
        }();
        return counter->count_;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // a press passed from its window to a widget and on to the widget's parents keeps its time
            if (const quint64 at = static_cast<QInputEvent *>(event)->timestamp(); at != pressedAt_ || at == 0) {
                pressedAt_ = at;
                ++count_;
            }
            break;
        case QEvent::KeyPress:
            if (watched == QApplication::focusWidget())
                ++count_;
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;
    quint64 count_ = 1;
    quint64 pressedAt_ = 0;
};

// A link to the data module's record: its changes (a sync, a value stored) are passed on.
class RecordWatch : public DataLink {
public:
    explicit RecordWatch(std::function<void()> changed) : changed_(std::move(changed)) {}

protected:
    void RecordChanged(Field *) override { changed_(); }

private:
    std::function<void()> changed_;
};

// A price as it is typed over: the per-kg-DM price with one decimal, the per-kg price in full.
QString priceText(const QVariant &v, bool perDm)
{
    if (!v.isValid() || v.isNull())
        return QString();
    const double x = v.toDouble();
    if (IsNanValue(x))
        return u"nan"_s;
    QString t = perDm ? QString::number(x, 'f', 1) : QString::number(x, 'g', 12);
    t.replace(u'.', u',');
    return t;
}

} // namespace

bool PriceToStore(TPriceEdit edit, const QVariant &entered, const QVariant &dmPct, QVariant &store,
                  QString &parameterId, QString &refusal, const QString &identity)
{
    parameterId = actual(edit) ? u"PriceActual_Kg"_s : u"Price_Kg"_s;
    refusal.clear();
    if (!perKgDM(edit)) {
        store = entered;
        return true;
    }
    if (!entered.isValid() || entered.isNull()) {
        store = QVariant();
        return true;
    }
    // a price per kg DM becomes the price per kg of feed; without a dry matter
    // there is nothing to convert with, and the stored price must not be lost
    if (!dmPct.isValid() || dmPct.isNull() || !(dmPct.toDouble() > 0)) {
        refusal = u"Torrsubstanshalt saknas för fodermedel: "_s + identity +
                  u", priset kan inte anges per kg TS!"_s;
        return false;
    }
    store = entered.toDouble() * dmPct.toDouble() / 100;
    return true;
}

THerdFeedStuffEditForm::THerdFeedStuffEditForm(QWidget *owner, TNorForData &norFor)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), nf_(norFor)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"HerdFeedStuffEditForm"_s);
    setWindowTitle(u"Fodermedelsuppgifter"_s);
    setProperty("helpContext", 890);
    HerdFeedStuffEditForm = this;
    if (nf_.cdsHerdParameterValue.Active()) {
        CloneClientCursor(nf_.cdsHerdParameterValue, cdsHerdParameterValue, true);
        cdsHerdParameterValue.SetIndexFieldNames(u"FeedStuffID;FSTParameterID"_s);
    }
    if (nf_.cdsProcessing.Active()) {
        CloneClientCursor(nf_.cdsProcessing, cdsProcessing, true);
        cdsProcessing.SetIndexFieldNames(u"ProcessingID"_s);
    }
    if (DbGlobals && DbGlobals->CurBesConnected()) {
        const QSqlDatabase herd = DbGlobals->CurBesConnection->database();
        const int period = Globals ? PeriodAddMonths(Globals->IdPnr, 1) : 0;
        besFFod_ = std::make_unique<SqlTable>(herd, DbTableName(2, u"BESFFOD"_s));
        besFFod_->SetFilterSQL(u"IDPNR = ?"_s, {period});
        besFFod_->SetReadOnly(true);
        besFGrp_ = std::make_unique<SqlTable>(herd, DbTableName(2, u"BESFGRP"_s));
        besFGrp_->SetFilterSQL(u"IDPNR = ?"_s, {period});
        besFGrp_->SetIndexFieldNames(u"IDFSTGRP"_s);
        besFGrp_->SetReadOnly(true);
        besFGrp_->OnFilterRecord = [this](DataSet &ds, bool &accept) {
            // alternatives of the period that list the feedstuff
            accept = besFFod_ && besFFod_->Active() &&
                     besFFod_->Lookup(u"IDFSTGRP;IDFODNR"_s,
                                      QVariantList{ds.FieldByName(u"IDFSTGRP"_s).Value(), formattedId()},
                                      u"IDRADNR"_s)
                         .isValid();
        };
        besFGrp_->SetFiltered(true);
        try {
            besFFod_->Open();
            besFGrp_->Open();
        } catch (...) {
        }
        dsrBesFGrp_.SetDataSet(besFGrp_.get());
        inventory_ = std::make_unique<TFeedInventory>(herd);
    } else {
        inventory_ = std::make_unique<TFeedInventory>(QSqlDatabase());
    }
    pin_.AddField(kFeedStuffID, FieldType::LargeInt);
    pin_.CreateDataSet();
    pin_.AppendRecord({QVariant()});
    dsrPin_.SetDataSet(&pin_);
    buildControls();
    if (nf_.cdsHerdParameterValues.Active() && !nf_.cdsHerdParameterValues.IsEmpty())
        nf_.cdsHerdParameterValues.First();
    nf_.OnHerdFeedStuffBeforeEdit.Set(this, [this](DataSet &ds) { CheckHeaderEdit(ds); });
    nf_.OnHerdParameterValuesBeforeEdit.Set(this, [this](DataSet &ds) { CheckParameterEdit(ds); });
    if (shell::TMainForm *frame = shell::MainForm())
        frame->SetHerdFeedStuffEditor(this);
}

THerdFeedStuffEditForm::~THerdFeedStuffEditForm()
{
    // the focus leaving a control while Qt tears the children down must not reach this form's handlers
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    unhookList();
    nf_.OnHerdFeedStuffBeforeEdit.Remove(this);
    nf_.OnHerdParameterValuesBeforeEdit.Remove(this);
    if (nf_.cdsHerdParameterValues.Active()) {
        nf_.cdsHerdParameterValues.SetFiltered(false);
        nf_.cdsHerdParameterValues.SetMasterSource(nullptr);
    }
    if (shell::TMainForm *frame = shell::MainForm())
        frame->SetHerdFeedStuffEditor(nullptr);
    if (HerdFeedStuffEditForm == this)
        HerdFeedStuffEditForm = nullptr;
}

void THerdFeedStuffEditForm::buildShownFields()
{
    shown_.AddField(u"Name"_s, FieldType::String, 50);
    for (const char *price : kPriceParams)
        shown_.AddField(QString::fromLatin1(price), FieldType::Float);
    // the second page's fields, as the record has them
    const ClientDataSet &r = nf_.cdsHerdFeedStuff;
    QStringList recordFields{kProcessing};
    for (const char *name : kPageFields)
        recordFields << QString::fromLatin1(name);
    for (const char *name : kShownOnly)
        recordFields << QString::fromLatin1(name);
    for (const QString &name : std::as_const(recordFields))
        if (const Field *stored = r.Active() ? r.FindField(name) : nullptr) {
            Field &f = shown_.AddField(stored->FieldName(), stored->DataType(), stored->Size());
            f.SetDisplayFormat(stored->DisplayFormat());
            f.SetEditFormat(stored->EditFormat());
            f.SetAlignment(stored->Alignment());
            f.SetMinValue(stored->MinValue());
            f.SetMaxValue(stored->MaxValue());
        }
    shown_.CreateDataSet();
    for (const char *name : kPageFields)
        if (Field *f = shown_.FindField(QString::fromLatin1(name)))
            // what is written goes into the record and to NorFor at once, before the field takes
            // it: a refusal or a failure leaves the field as it was, with nothing to show again
            f->OnValidate = [this](Field &written) {
                if (!fillingShown_)
                    StoreRecordField(written.FieldName(), written.Value());
            };
    if (Field *processing = shown_.FindField(kProcessing)) {
        processing->SetDisplayLabel(u"Behandling"_s);
        processing->OnValidate = [this](Field &chosen) {
            if (!fillingShown_)
                StoreProcessing(chosen.Value());
        };
    }
    shown_.FieldByName(u"Name"_s).OnSetText = [this](Field &name, const QString &typed) {
        StoreName(typed);
        name.SetAsString(typed);
    };
    // a price's messages name it by its column and row: "Opt pris, öre/kg foder"
    const QString labels[4] = {u"Opt pris, öre/kg foder"_s, u"Opt pris, öre/kg TS"_s, u"Gårdspris, öre/kg foder"_s,
                               u"Gårdspris, öre/kg TS"_s};
    for (int i = 0; i < 4; ++i) {
        Field &price = shown_.FieldByName(QString::fromLatin1(kPriceParams[i]));
        price.SetDisplayLabel(labels[i]);
        const auto which = TPriceEdit(i);
        // shown as the data module shows the parameter (its decimals), typed over in full
        price.OnGetText = [this, which](Field &f, QString &text, bool display) {
            text = display ? nf_.ParameterValueText(f.FieldName(), f.Value()) : QString();
            if (text.isEmpty())
                text = priceText(f.Value(), perKgDM(which));
        };
        // the stored price shows after the store (ShowPrices)
        price.OnSetText = [this, which](Field &, const QString &typed) { StorePrice(which, typed); };
    }
    shown_.AppendRecord({});
    dsrShown_.SetDataSet(&shown_);
    recordWatch_ = std::make_unique<RecordWatch>([this] { showRecordChange(); });
    recordWatch_->SetDataSource(&nf_.dsrHerdFeedStuff);
}

void THerdFeedStuffEditForm::showRecordChange()
{
    // the record on another feed (a list moved it) changes nothing the editor shows
    const ClientDataSet &r = nf_.cdsHerdFeedStuff;
    if (fillingShown_ || !shown_.Active() || !r.Active() || r.IsEmpty() || !feedId_.isValid()
        || r.FieldByName(kFeedStuffID).Value() != feedId_)
        return;
    if (shown_.State() == DataSetState::Browse)
        shown_.Edit();
    const platform::FlagGuard filling(fillingShown_);
    for (const char *name : kShownOnly)
        if (Field *f = shown_.FindField(QString::fromLatin1(name)))
            f->SetValue(r.FieldByName(f->FieldName()).Value());
}

void THerdFeedStuffEditForm::showStored()
{
    if (!shown_.Active())
        return;
    if (shown_.State() == DataSetState::Browse)
        shown_.Edit();
    const platform::FlagGuard filling(fillingShown_);
    recordOnShownFeed();
    const ClientDataSet &r = nf_.cdsHerdFeedStuff;
    const bool has = r.Active() && !r.IsEmpty() && shownFeedExists();
    shown_.FieldByName(u"Name"_s).SetValue(has ? r.FieldByName(u"Name"_s).Value() : QVariant());
    for (int i = 0; i < 4; ++i)
        shown_.FieldByName(QString::fromLatin1(kPriceParams[i])).SetValue(PriceValue(TPriceEdit(i)));
    for (const auto &names : {std::span<const char *const>(kPageFields), std::span<const char *const>(kShownOnly)})
        for (const char *name : names)
            if (Field *f = shown_.FindField(QString::fromLatin1(name)))
                f->SetValue(has ? r.FieldByName(f->FieldName()).Value() : QVariant());
    if (Field *f = shown_.FindField(kProcessing))
        f->SetValue(has ? r.FieldByName(kProcessing).Value() : QVariant());
}

void THerdFeedStuffEditForm::buildControls()
{
    buildShownFields();
    tbsView = new QTabBar(this);
    tbsView->addTab(u"Analysvärden"_s);
    tbsView->addTab(u"Egen gröda, lagring, anteckningar"_s);
    connect(tbsView, &QTabBar::currentChanged, this, [this](int tab) {
        // the page goes only with the text typed on it written; a refusal keeps the page
        if (!writeTypedText()) {
            const QSignalBlocker still(tbsView);
            tbsView->setCurrentIndex(shownPage_);
            return;
        }
        tbsViewClick(tab);
    });

    auto *feed = new QGroupBox(u"Fodermedel"_s, this);
    auto *feedForm = new QFormLayout(feed);
    lblId = new QLabel(feed);
    lblEdited = new QLabel(feed);
    edtName = new DBEdit(feed);
    edtName->setObjectName(u"Name"_s);
    edtName->SetDataSource(&dsrShown_);
    edtName->SetDataField(u"Name"_s);
    lblGroup = new QLabel(feed);
    lblType = new QLabel(feed);
    lblRegion = new QLabel(feed);
    feedForm->addRow(u"Grp-Kod-Parti:"_s, lblId);
    feedForm->addRow(u"Ändrad:"_s, lblEdited);
    feedForm->addRow(u"Namn:"_s, edtName);
    feedForm->addRow(u"Fodergrupp:"_s, lblGroup);
    feedForm->addRow(u"Fodertyp:"_s, lblType);
    feedForm->addRow(u"Region:"_s, lblRegion);

    grpAnalysis = new QGroupBox(u"Analys"_s, this);
    auto *analysis = new QFormLayout(grpAnalysis);
    auto *labId = new DBText(grpAnalysis);
    labId->SetDataSource(&dsrShown_);
    labId->SetDataField(u"LabID"_s);
    auto *analysisId = new DBText(grpAnalysis);
    analysisId->SetDataSource(&dsrShown_);
    analysisId->SetDataField(u"LabAnalysisID"_s);
    analysis->addRow(u"Lab nr:"_s, labId);
    analysis->addRow(u"Analys nr:"_s, analysisId);

    grpAlternatives = new QGroupBox(u"Används i foderstatsalternativ"_s, this);
    dbgFeedAlternatives = new TDBGridNew(grpAlternatives);
    dbgFeedAlternatives->SetDataSource(&dsrBesFGrp_);
    dbgFeedAlternatives->SetSelected({u"IDFSTGRP\t3\tNr\tT\t"_s, u"BENAMN\t12\tNamn\tT\t"_s});
    dbgFeedAlternatives->SetReadOnly(true);
    dbgFeedAlternatives->SetShowIndicator(false);
    (new QVBoxLayout(grpAlternatives))->addWidget(dbgFeedAlternatives);

    grpProcessing = new QGroupBox(u"&Behandling"_s, this);
    // a choice is written as it is made, with the particle size asked for it (StoreProcessing)
    dlcProcessing = new DBLookupComboBox(grpProcessing);
    dlcProcessing->setObjectName(u"dlcProcessing"_s);
    dlcProcessing->SetDataSource(&dsrShown_);
    dlcProcessing->SetDataField(kProcessing);
    dlcProcessing->SetListSource(&nf_.dsrProcessing);
    dlcProcessing->SetKeyField(kProcessing);
    dlcProcessing->SetListField(u"Name"_s);
    (new QVBoxLayout(grpProcessing))->addWidget(dlcProcessing);

    grpPrice = new QGroupBox(u"Pris"_s, this);
    auto *prices = new QGridLayout(grpPrice);
    prices->addWidget(new QLabel(u"Opt pris"_s, grpPrice), 0, 1);
    prices->addWidget(new QLabel(u"Gårdspris"_s, grpPrice), 0, 2);
    prices->addWidget(new QLabel(u"Öre/kg foder:"_s, grpPrice), 1, 0);
    prices->addWidget(new QLabel(u"Öre/kg TS:"_s, grpPrice), 2, 0);
    for (int i = 0; i < 4; ++i) {
        auto *edit = new DBEdit(grpPrice);
        edit->setObjectName(QString::fromLatin1(kPriceParams[i]));
        edit->SetDataSource(&dsrShown_);
        edit->SetDataField(QString::fromLatin1(kPriceParams[i]));
        dbePrice[i] = edit;
        prices->addWidget(edit, i % 2 == 0 ? 1 : 2, i < 2 ? 1 : 2);
    }

    grpParameters = new QGroupBox(u"Analyser/parametrar"_s, this);
    dbgHerdParameterValues = new TDBGridNew(grpParameters);
    dbgHerdParameterValues->setObjectName(u"dbgHerdParameterValues"_s);
    dbgHerdParameterValues->SetDataSource(&nf_.dsrHerdParameterValues);
    dbgHerdParameterValues->SetSelected({u"FSTParameterTypeName\t25\tParametertyp\tT\t"_s,
                                         u"FSTParameterName\t35\tNamn\tT\t"_s, u"FSTParameterUnit\t20\tEnhet\tT\t"_s,
                                         u"Value\t10\tVärde\tF\t"_s, u"FSTParameterOriginName\t10\tUrsprung\tT\t"_s});
    dbgHerdParameterValues->SetFillLastColumn(true);
    dbgHerdParameterValues->SetScrollBars(TDBGridNew::TScrollStyle::Vertical);
    dbgHerdParameterValues->OnColEnter = [this](DataGrid &) { dbgHerdParameterValuesCellChanged(); };
    dbgHerdParameterValues->OnCalcCellColors = [this](DataGrid &g, Field *f, bool highlight, CellAttributes &a) {
        ParameterValueCellColors(nf_.cdsHerdParameterValues, f, secretAnalysis_,
                                 g.palette().color(QPalette::Base), highlight, a);
    };
    dbgHerdParameterValues->OnFieldChanged = [this](DataGrid &, Field *f) {
        if (f && f->FieldName() == u"Value"_s)
            dbgHerdParameterValuesFieldChanged();
    };
    (new QVBoxLayout(grpParameters))->addWidget(dbgHerdParameterValues);
    cancelEditor_ = new QTimer(this);
    cancelEditor_->setSingleShot(true);
    cancelEditor_->setInterval(1);
    connect(cancelEditor_, &QTimer::timeout, this, [this] {
        if (QWidget *editor = dbgHerdParameterValues->indexWidget(dbgHerdParameterValues->currentIndex()))
            editor->close();
    });

    // second page
    const auto dbEdit = [this](QWidget *parent, const QString &field, int maxLength) {
        auto *e = recordControl(new DBEdit(parent), dsrShown_, field);
        e->setMaxLength(maxLength);
        return e;
    };
    const auto lookup = [this](QWidget *parent, const QString &field, DataSource &list, const QString &key) {
        auto *c = recordControl(new DBLookupComboBox(parent), dsrShown_, field);
        c->SetListSource(&list);
        c->SetKeyField(key);
        c->SetListField(u"Name"_s);
        return c;
    };
    grpStorage = new QGroupBox(u"Lagerutrymme"_s, this);
    auto *storage = new QFormLayout(grpStorage);
    dlcStorageType = lookup(grpStorage, u"StorageTypeID"_s, nf_.dsrStorageType, u"StorageTypeID"_s);
    storage->addRow(u"Lagertyp:"_s, dlcStorageType);
    auto *volume = dbEdit(grpStorage, u"StorageVolume"_s, 8);
    storage->addRow(u"Volym, m³:"_s, volume);
    storage->addRow(u"Kg TS/m³:"_s, dbEdit(grpStorage, u"KgDryMatterPerM3"_s, 8));
    auto *total = new DBText(grpStorage);
    total->SetDataSource(&dsrShown_);
    total->SetDataField(u"StorageKgDMTotal"_s);
    storage->addRow(u"Tot, kg TS:"_s, total);
    // a dimension written computes the volume, a volume written clears the dimensions (StoreRecordField)
    storage->addRow(u"Längd, m:"_s, dbEdit(grpStorage, kDimensions[0], 4));
    storage->addRow(u"Bredd, m:"_s, dbEdit(grpStorage, kDimensions[1], 4));
    storage->addRow(u"Höjd, m:"_s, dbEdit(grpStorage, kDimensions[2], 4));
    dlcSilageAdditive = lookup(grpStorage, u"SilageAdditiveID"_s, nf_.dsrSilageAdditive, u"SilageAdditiveID"_s);
    storage->addRow(u"Ensileringsmedel:"_s, dlcSilageAdditive);
    grpHarvest = new QGroupBox(u"Skörd - egen gröda"_s, this);
    auto *harvest = new QFormLayout(grpHarvest);
    dteHarvestDate = recordControl(new DBDateEdit(grpHarvest), dsrShown_, u"HarvestDate"_s);
    harvest->addRow(u"Skördedatum:"_s, dteHarvestDate);
    harvest->addRow(u"Skörd nr:"_s, dbEdit(grpHarvest, u"CuttingNumber"_s, 8));
    harvest->addRow(u"Skifte nr:"_s, dbEdit(grpHarvest, u"LotNumber"_s, 8));
    harvest->addRow(u"Areal, ha:"_s, dbEdit(grpHarvest, u"Area"_s, 8));
    harvest->addRow(u"Kg N/skörd:"_s, dbEdit(grpHarvest, u"KgNPerCutting"_s, 8));
    // the varieties are shown, not chosen here
    DBLookupComboBox *varieties[2] = {
        lookup(grpHarvest, u"Variety1ID"_s, nf_.dsrVariety, u"VarietyID"_s),
        lookup(grpHarvest, u"Variety2ID"_s, nf_.dsrVariety, u"VarietyID"_s)};
    for (DBLookupComboBox *variety : varieties) {
        variety->SetReadOnly(true);
        variety->setEnabled(false);
    }
    dlcVariety1 = varieties[0];
    dlcVariety2 = varieties[1];
    harvest->addRow(u"Sort 1:"_s, dlcVariety1);
    harvest->addRow(u"Sort 2:"_s, dlcVariety2);
    dlcContractor = lookup(grpHarvest, u"ContractorID"_s, nf_.dsrContractor, u"ContractorID"_s);
    harvest->addRow(u"Maskinstation:"_s, dlcContractor);
    grpInventory = new QGroupBox(u"Inventering"_s, this);
    auto *inventory = new QVBoxLayout(grpInventory);
    dbgBesFodInv = new TDBGridNew(grpInventory);
    dbgBesFodInv->setObjectName(u"dbgBesFbFInv"_s);
    dbgBesFodInv->SetDataSource(&inventory_->Source());
    dbgBesFodInv->SetTitleLines(2);
    dbgBesFodInv->SetSelected({u"DAINV\t12\tDatum~ \tF\t"_s, u"PCTS\t5\tTS~%\tF\t"_s, u"VIFOD\t8\tMängd~kg\tF\t"_s,
                               u"VIFODKGTS\t8\tMängd~kg TS\tF\t"_s, u"KDSKORD\t9\tSkördad~mängd?\tF\t"_s});
    dbgBesFodInv->OnFieldChanged = [this](DataGrid &g, Field *f) {
        if (f)
            inventory_->FieldChanged(f->FieldName());
        g.viewport()->update();
    };
    dbgBesFodInv->OnColEnter = [this](DataGrid &) { inventory_->ApplyLocks(); };
    dbgBesFodInv->installEventFilter(this);
    auto *invButtons = new QHBoxLayout;
    auto *sbnNew = new QPushButton(u"Lägg till"_s, grpInventory);
    auto *sbnDelete = new QPushButton(u"Ta bort"_s, grpInventory);
    // a hidden navigator does the delete (with its question) and tells which buttons apply
    dbnBesFodInv = new TDBNavigatorNew(grpInventory);
    dbnBesFodInv->setVisible(false);
    dbnBesFodInv->OnButtonChanged = [sbnNew, sbnDelete](TDBNavigatorNew &, TNavButtonSet buttons) {
        sbnNew->setEnabled(buttons & NavButtonBit(nbInsert));
        sbnDelete->setEnabled(buttons & NavButtonBit(nbDelete));
    };
    dbnBesFodInv->SetDataSource(&inventory_->Source());
    connect(sbnNew, &QPushButton::clicked, this, [this] {
        shell::DeliverGuarded([&] {
            inventory_->NewRow();
            // what the user types next is the new row's date
            dbgBesFodInv->SetSelectedField(u"DAINV"_s);
            dbgBesFodInv->setFocus(Qt::OtherFocusReason);
            return true;
        });
    });
    connect(sbnDelete, &QPushButton::clicked, this, [this] {
        shell::DeliverGuarded([&] {
            dbnBesFodInv->BtnClick(nbDelete);
            return true;
        });
    });
    invButtons->addWidget(sbnNew);
    invButtons->addWidget(sbnDelete);
    invButtons->addStretch();
    inventory->addWidget(dbgBesFodInv);
    inventory->addLayout(invButtons);
    grpNotes = new QGroupBox(u"Anteckningar"_s, this);
    mmoNotes = recordControl(new DBMemo(grpNotes), dsrShown_, u"AdvisorComment"_s);
    (new QVBoxLayout(grpNotes))->addWidget(mmoNotes);

    closeButton_ = new QPushButton(u"Stäng"_s, this);
    // a click on it is no leave of the field being typed in: the window's close settles that field
    closeButton_->setFocusPolicy(Qt::TabFocus);
    platform::ui::MarkWayOut(closeButton_);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);

    auto *grid = new QGridLayout;
    pageLayout_ = grid;
    grid->addWidget(feed, 0, 0);
    grid->addWidget(grpAnalysis, 0, 1);
    grid->addWidget(grpAlternatives, 0, 2);
    grid->addWidget(grpProcessing, 1, 0);
    grid->addWidget(grpPrice, 1, 1, 1, 2);
    grid->addWidget(grpParameters, 2, 0, 1, 3);
    grid->addWidget(grpStorage, 3, 0);
    grid->addWidget(grpHarvest, 3, 1);
    grid->addWidget(grpInventory, 3, 2);
    grid->addWidget(grpNotes, 4, 0, 1, 3);
    grid->setColumnStretch(2, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tbsView);
    layout->addLayout(grid, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(closeButton_);
    layout->addLayout(bottom);
    resize(860, 640);
    tbsViewClick(0);
}

ClientDataSet &THerdFeedStuffEditForm::ModeList() const
{
    return dataMode_ == 1 ? nf_.cdsFeedMixtures : nf_.cdsHerdFeedStuffs;
}

QVariant THerdFeedStuffEditForm::listFeedId() const
{
    const ClientDataSet &l = ModeList();
    return l.Active() && !l.IsEmpty() ? l.FieldByName(kFeedStuffID).Value() : QVariant();
}

QString THerdFeedStuffEditForm::listFormattedId() const
{
    const ClientDataSet &l = ModeList();
    return l.Active() && !l.IsEmpty() ? l.FieldByName(u"FormattedFeedStuffID"_s).AsString() : QString();
}

QVariant THerdFeedStuffEditForm::shownRecordValue(const QString &fieldName) const
{
    const ClientDataSet &r = nf_.cdsHerdFeedStuff;
    return r.Active() && feedId_.isValid() ? r.Lookup(kFeedStuffID, feedId_, fieldName) : QVariant();
}

bool THerdFeedStuffEditForm::shownFeedExists() const { return shownRecordValue(kFeedStuffID).isValid(); }

bool THerdFeedStuffEditForm::fixed() const
{
    return dataMode_ == 1 || shownRecordValue(u"IsMixture"_s).toBool();
}

// ---- mode and hooks ----------------------------------------------------------------

void THerdFeedStuffEditForm::unhookList()
{
    if (hookedMode_ == 1) {
        nf_.OnFeedMixturesBeforeScroll.Remove(this);
        nf_.OnFeedMixturesAfterScroll.Remove(this);
        nf_.OnFeedMixturesDataChange.Remove(this);
    } else if (hookedMode_ == 0) {
        nf_.OnHerdFeedStuffsBeforeScroll.Remove(this);
        nf_.OnHerdFeedStuffsAfterScroll.Remove(this);
        nf_.OnHerdFeedStuffsDataChange.Remove(this);
    }
    hookedMode_ = -1;
}

void THerdFeedStuffEditForm::SetDataMode(int mode)
{
    if (hookedMode_ != mode)
        unhookList();
    dataMode_ = mode;
    const bool mixtures = mode == 1;
    auto &beforeScroll = mixtures ? nf_.OnFeedMixturesBeforeScroll : nf_.OnHerdFeedStuffsBeforeScroll;
    auto &afterScroll = mixtures ? nf_.OnFeedMixturesAfterScroll : nf_.OnHerdFeedStuffsAfterScroll;
    auto &dataChange = mixtures ? nf_.OnFeedMixturesDataChange : nf_.OnHerdFeedStuffsDataChange;
    hookedMode_ = mode;
    // the editor takes the list's events over while it lives: a window of the list opened
    // (again) later comes under these, and the editor keeps following the list
    beforeScroll.Wrap(this, [this](const TNorForData::TDataSetHook::Handler &, DataSet &ds) { FeedStuffLeaving(ds); });
    // the list's own window keeps its after-scroll work
    afterScroll.Wrap(this, [this](const TNorForData::TDataSetHook::Handler &previous, DataSet &ds) {
        previous(ds);
        FeedStuffEntered(ds);
    });
    dataChange.Wrap(this, [](const TNorForData::TDataChangeHook::Handler &, DataSource &, Field *) {});
    ClientDataSet &values = nf_.cdsHerdParameterValues;
    if (values.Active()) {
        // the rows follow the feed shown, not the list, which a filter may move under the editor
        values.SetIndexFieldNames(u"FeedStuffID;SelectionSortOrder"_s);
        values.SetMasterSource(&dsrPin_);
        values.SetMasterFields(kFeedStuffID);
        values.SetDetailFields(kFeedStuffID);
    }
    dbgHerdParameterValues->SetReadOnly(mixtures);
    if (mixtures && besFGrp_ && besFGrp_->Active())
        besFGrp_->Refresh();
    listRowLeft_ = QVariant();
    enterFeed(listFeedId(), listFormattedId());
}

void THerdFeedStuffEditForm::SetShowSelection(bool show)
{
    if (show == showSelection_ && dataMode_ >= 0 && nf_.cdsHerdParameterValues.Filtered() == show)
        return;
    showSelection_ = show;
    SetParameterSelection(nf_.cdsHerdParameterValues, show,
                          nf_.HerdServices.ReportParams ? nf_.HerdServices.ReportParams(0) : QStringList());
    ApplyParameterOrder();
}

void THerdFeedStuffEditForm::ApplyParameterOrder()
{
    ClientDataSet &values = nf_.cdsHerdParameterValues;
    const QVariant id = currentFeedStuffId();
    if (!values.Active() || !id.isValid())
        return;
    platform::ds::ControlsDisabled held(values);
    try {
        // in mode 1 the rows follow the mixture list's current feedstuff
        nf_.ApplyHerdParamSelection(id, showSelection_ ? 0 : 1);
    } catch (...) {
    }
}

void THerdFeedStuffEditForm::FeedStuffLeaving(DataSet &)
{
    // where the list stood: a scroll that ends there chose no other feed
    listRowLeft_ = listFeedId();
    // the parameter rows' edit goes first, as a detail's goes before its master moves (their
    // master is the feed shown, which the list's move may change); a refusal stops the move
    if (nf_.cdsHerdParameterValues.Active())
        nf_.cdsHerdParameterValues.CheckBrowseMode();
    if (EditorStoring)
        return;
    // a text typed goes with the feedstuff it was typed for; a refusal keeps the feedstuff
    if (!SettleForAnotherFeed())
        throw platform::EAbort();
}

bool THerdFeedStuffEditForm::SettleForAnotherFeed()
{
    const quint64 action = UserActions::Current();
    const bool tellAgain = action != toldForAction_;
    // the inventory's row typed goes with its feedstuff too: posted, or kept with the feedstuff,
    // told in a box that says the feedstuff stays
    if (!writeTypedText(tellAgain) || !postInventory(tellAgain, kFeedHeld)) {
        if (tellAgain)
            toldForAction_ = action;
        return false;
    }
    StoreHeaderChanges();
    return true;
}

void THerdFeedStuffEditForm::StorePendingChanges()
{
    if (EditorStoring || !writeTypedText())
        return;
    try {
        StoreHeaderChanges();
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
}

void THerdFeedStuffEditForm::FeedStuffEntered(DataSet &)
{
    const QVariant left = std::exchange(listRowLeft_, QVariant());
    if (EditorStoring) {
        // the editor's own store puts the list back: the record goes back to the feed shown
        recordOnShownFeed();
        return;
    }
    // the list put back on the row it stood on (its place kept over a filter, a refresh or a
    // recalculation) or left empty chooses no other feed: the editor shows its own anew
    const QVariant row = listFeedId();
    if (shownFeedExists() && (!row.isValid() || (left.isValid() && left == row)))
        enterFeed(feedId_, feedFormatted_);
    else
        enterFeed(row, listFormattedId());
}

bool THerdFeedStuffEditForm::ShowListsFeed()
{
    const QVariant row = listFeedId();
    if (!row.isValid() || (row == feedId_ && shownFeedExists()))
        return true;
    if (!EditorStoring && !SettleForAnotherFeed())
        return false;
    enterFeed(row, listFormattedId());
    return true;
}

void THerdFeedStuffEditForm::enterFeed(const QVariant &id, const QString &formatted)
{
    feedId_ = id;
    feedFormatted_ = id.isValid() ? formatted : QString();
    secretAnalysis_ = shownRecordValue(u"SecretAnalysis"_s).toBool();
    if (pin_.Active() && pin_.FieldByName(kFeedStuffID).Value() != id) {
        pin_.Edit();
        pin_.FieldByName(kFeedStuffID).SetValue(id);
        pin_.Post();
    }
    recordOnShownFeed();
    ApplyParameterOrder();
    showRecord();
    if (isVisible())
        UpdateLayout();
}

void THerdFeedStuffEditForm::showRecord()
{
    recordOnShownFeed();
    const ClientDataSet &r = nf_.cdsHerdFeedStuff;
    const bool has = r.Active() && !r.IsEmpty() && shownFeedExists();
    const auto text = [&](const QString &name) {
        const Field *f = has ? r.FindField(name) : nullptr;
        return f ? f->DisplayText() : QString();
    };
    lblId->setText(text(u"BvlFeedStuffID"_s));
    lblEdited->setText(text(u"LastEdited"_s));
    lblGroup->setText(text(u"FeedGroupName"_s));
    lblType->setText(text(u"FeedTypeName"_s));
    lblRegion->setText(text(u"RegionName"_s));
    ShowPrices();
    if (inventory_ && dataMode_ == 0) {
        const QVariant dm = cdsHerdParameterValue.Active()
                                ? cdsHerdParameterValue.Lookup(u"FeedStuffID;FSTParameterID"_s,
                                                               QVariantList{currentFeedStuffId(), u"DM_pct"_s},
                                                               u"Value"_s)
                                : QVariant();
        try {
            if (inventory_->Table().Connection().isValid())
                inventory_->ShowFeedStuff(formattedId(), dm);
        } catch (...) {
        }
    }
    if (besFGrp_ && besFGrp_->Active())
        besFGrp_->RefilterRecords();
}

void THerdFeedStuffEditForm::recordOnShownFeed()
{
    ClientDataSet &r = nf_.cdsHerdFeedStuff;
    const QVariant id = currentFeedStuffId();
    if (r.Active() && !r.IsEmpty() && id.isValid() && r.FieldByName(kFeedStuffID).Value() != id)
        r.Locate(kFeedStuffID, id);
}

void THerdFeedStuffEditForm::StoreHeaderChanges()
{
    static bool running = false;
    if (running)
        return;
    platform::FlagGuard guard(running);
    platform::ui::WaitCursor wait;
    recordOnShownFeed();
    ClientDataSet &r = nf_.cdsHerdFeedStuff;
    if (r.Active() && !r.IsEmpty()) {
        if (r.State() != DataSetState::Browse)
            r.Post();
        if (r.GetUpdateStatus() == UpdateStatus::Modified)
            nf_.ApplyFieldChange(nullptr, r.FieldByName(u"IsMixture"_s).AsBoolean());
    }
}

void THerdFeedStuffEditForm::UpdateLayout()
{
    const bool isFixed = fixed();
    for (DBEdit *e : dbePrice)
        e->setEnabled(!isFixed);
    dlcProcessing->SetReadOnly(isFixed);
    dbgHerdParameterValues->SetReadOnly(isFixed);
    tbsViewClick(tbsView->currentIndex());
    if (besFGrp_ && besFGrp_->Active())
        besFGrp_->First();
}

void THerdFeedStuffEditForm::tbsViewClick(int tab)
{
    shownPage_ = tab;
    const bool first = tab == 0;
    const bool ownCrop = !first && !fixed();
    const QList<std::pair<QGroupBox *, bool>> shown{
        {grpAnalysis, first},  {grpPrice, first},     {grpProcessing, first}, {grpAlternatives, first},
        {grpParameters, first}, {grpHarvest, ownCrop}, {grpStorage, ownCrop},  {grpInventory, ownCrop},
        {grpNotes, !first}};
    // the page going away is hidden before the other shows: both at once would need more
    // room than the screen has, and the window would grow to it and stay that tall
    for (const auto &[group, on] : shown)
        if (!on)
            group->setVisible(false);
    for (const auto &[group, on] : shown)
        if (on)
            group->setVisible(true);
    // the page's growing row: the parameters, or storage, harvest and inventory
    if (pageLayout_) {
        pageLayout_->setRowStretch(2, first ? 1 : 0);
        pageLayout_->setRowStretch(3, first ? 0 : 1);
    }
}

// ---- edit permissions ------------------------------------------------------------------

void THerdFeedStuffEditForm::CheckHeaderEdit(DataSet &ds)
{
    // a field of this window edits the feed it shows
    QWidget *focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus))
        recordOnShownFeed();
    if (pageFieldChange_ || (focus && focus->property("Tag").toInt() == 1))
        return;
    if (!nf_.CanChangeFeedStuff(ds.FieldByName(kFeedStuffID).Value(), 2))
        throw platform::EAbort();
}

void THerdFeedStuffEditForm::CheckParameterEdit(DataSet &ds)
{
    const QString id = ds.FieldByName(u"FSTParameterID"_s).AsString();
    if (id == u"Price_Kg"_s || id == u"PriceActual_Kg"_s || id == u"DM"_s)
        return;
    if (!nf_.CanChangeFeedStuff(ds.FieldByName(kFeedStuffID).Value(), 2))
        throw platform::EAbort();
}

// ---- parameter values ----------------------------------------------------------------------

void THerdFeedStuffEditForm::dbgHerdParameterValuesCellChanged()
{
    ClientDataSet &values = nf_.cdsHerdParameterValues;
    if (!values.Active() || values.IsEmpty())
        return;
    Field &value = values.FieldByName(u"Value"_s);
    const QString name = values.FieldByName(u"FSTParameterName"_s).AsString();
    if (!name.isEmpty())
        value.SetDisplayLabel(name);
    // the parameter's input limits, so that a range error names the parameter
    const QVariantList limits =
        nf_.cdsFSTParameter.Active()
            ? nf_.cdsFSTParameter
                  .Lookup(u"FSTParameterID"_s, values.FieldByName(u"FSTParameterID"_s).AsString(),
                          u"ValidationMin;ValidationMax"_s)
                  .toList()
            : QVariantList();
    value.SetMinValue(limits.size() == 2 ? limits.at(0).toDouble() : 0);
    value.SetMaxValue(limits.size() == 2 ? limits.at(1).toDouble() : 0);
    const bool hidden = secretAnalysis_ &&
                        TNorForData::IsSecretParameter(values.FieldByName(u"FSTParameterID"_s).AsString());
    dbgHerdParameterValues->SetReadOnly(hidden || fixed());
}

void THerdFeedStuffEditForm::storeParameter(const QVariant &value, const QString &parameterId)
{
    ClientDataSet &list = ModeList();
    // the list goes back to its row after the reload; the value goes to the feed shown
    const QVariant listId = listFeedId();
    const QString formatted = formattedId();
    const QVariant feedStuffId = currentFeedStuffId();
    platform::FlagGuard storing(EditorStoring);
    platform::ui::WaitCursor wait;
    nf_.DisableEvents();
    const auto cleanUp = [&] {
        if (list.Active() && listId.isValid())
            list.Locate(kFeedStuffID, listId);
        nf_.EnableEvents();
        nf_.cdsHerdFeedStuff.EnableControls();
        list.EnableControls();
        nf_.cdsHerdParameterValues.EnableControls();
    };
    recordOnShownFeed();
    nf_.cdsHerdFeedStuff.DisableControls();
    list.DisableControls();
    nf_.cdsHerdParameterValues.DisableControls();
    try {
        if (nf_.cdsHerdFeedStuff.Active() && nf_.cdsHerdFeedStuff.State() != DataSetState::Browse)
            nf_.cdsHerdFeedStuff.Post();
        if (nf_.cdsHerdParameterValues.State() != DataSetState::Browse)
            nf_.cdsHerdParameterValues.Post();
        nf_.SetHerdParameterValue(value, feedStuffId.toLongLong(), parameterId, formatted);
    } catch (...) {
        // the row shows the stored value again, also one posted before the save failed
        ClientDataSet &values = nf_.cdsHerdParameterValues;
        if (values.State() != DataSetState::Browse)
            values.Cancel();
        else if (values.Active() && !values.IsEmpty() && values.GetUpdateStatus() == UpdateStatus::Modified)
            values.RevertRecord();
        cleanUp();
        throw;
    }
    cleanUp();
    if (auto *table = qobject_cast<THerdFeedStuffForm *>(parentWidget()))
        table->RefreshFilterList();
    ShowPrices();
}

void THerdFeedStuffEditForm::dbgHerdParameterValuesFieldChanged()
{
    ClientDataSet &values = nf_.cdsHerdParameterValues;
    if (EditorStoring || !values.Active() || values.State() == DataSetState::Browse)
        return;
    const int row = values.RecNo();
    const QString parameterId = values.FieldByName(u"FSTParameterID"_s).AsString();
    const QVariant value = values.FieldByName(u"Value"_s).Value();
    const auto backOnRow = [&] {
        if (row > 0 && row <= values.RecordCount())
            values.SetRecNo(row);
    };
    try {
        storeParameter(value, parameterId);
    } catch (const platform::Exception &e) {
        backOnRow();
        // a write the disk or the database failed is the grid's to tell: the value stays in its
        // cell, where Escape gives it up and the next Enter, leave or way out writes it again
        if (platform::sql::isWriteFailure(e))
            throw;
        shell::ReportException(std::current_exception());
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
    backOnRow();
    cancelEditor_->start();
}

// ---- prices ----------------------------------------------------------------------------------

QVariant THerdFeedStuffEditForm::PriceValue(TPriceEdit edit) const
{
    // the value of this feedstuff's own row; none when it has no such price
    const QVariant id = currentFeedStuffId();
    if (!cdsHerdParameterValue.Active() || !id.isValid())
        return QVariant();
    const QVariant v = cdsHerdParameterValue.Lookup(
        u"FeedStuffID;FSTParameterID"_s, QVariantList{id, QString::fromLatin1(kPriceParams[int(edit)])}, u"Value"_s);
    return v.isValid() ? v : QVariant();
}

void THerdFeedStuffEditForm::ShowPrices()
{
    showStored();
    for (int i = 0; i < 4; ++i) {
        QFont font = dbePrice[i]->font();
        QColor color = Qt::black;
        const QVariant origin = cdsHerdParameterValue.Active()
                                    ? cdsHerdParameterValue.Lookup(u"FeedStuffID;FSTParameterID"_s,
                                                                   QVariantList{currentFeedStuffId(),
                                                                                QString::fromLatin1(kPriceParams[i])},
                                                                   u"OriginID"_s)
                                    : QVariant();
        if (ApplyOriginFont(origin.toString(), font, color)) {
            dbePrice[i]->setFont(font);
            QPalette p = dbePrice[i]->palette();
            p.setColor(QPalette::Text, color);
            dbePrice[i]->setPalette(p);
        }
    }
}

void THerdFeedStuffEditForm::StorePrice(TPriceEdit edit, const QString &typed)
{
    if (EditorStoring)
        return;
    bool ok = false;
    const QVariant entered = typedNumber(typed, ok);
    if (!ok)
        throw platform::EConvertError(u"'%1' är inte ett giltigt flyttalsvärde för fältet '%2'"_s.arg(
            typed, shown_.FieldByName(QString::fromLatin1(kPriceParams[int(edit)])).DisplayLabel()));
    if (sameValue(entered, PriceValue(edit)))
        return;
    const QVariant dmPct = cdsHerdParameterValue.Active()
                               ? cdsHerdParameterValue.Lookup(u"FeedStuffID;FSTParameterID"_s,
                                                              QVariantList{currentFeedStuffId(), u"DM_pct"_s}, u"Value"_s)
                               : QVariant();
    QVariant store;
    QString parameterId, refusal;
    if (!PriceToStore(edit, entered, dmPct, store, parameterId, refusal, ShortFeedStuffId(formattedId())))
        throw platform::Exception(refusal);
    try {
        storeParameter(store, parameterId);
    } catch (const norforplan::ComponentError &e) {
        // a fault of the disk or the database passes as it came: no refusal of the price
        if (platform::sql::isWriteFailure(e))
            throw;
        throw platform::Exception(CleanNorForError(e.message()).trimmed());
    }
    if (nf_.cdsHerdParameterValues.Active())
        nf_.cdsHerdParameterValues.First();
}

void THerdFeedStuffEditForm::StoreName(const QString &typed)
{
    recordOnShownFeed();
    ClientDataSet &r = nf_.cdsHerdFeedStuff;
    if (!r.Active() || r.IsEmpty() || typed == r.FieldByName(u"Name"_s).AsString())
        return;
    // a refusal names the field by the label the user reads ("Namn")
    Field &name = r.FieldByName(u"Name"_s);
    const auto label = qScopeGuard([&name, was = name.DisplayLabel()] { name.SetDisplayLabel(was); });
    name.SetDisplayLabel(BuddyCaption(edtName));
    storeRecordChange([&] { name.SetAsString(typed); });
}

void THerdFeedStuffEditForm::StoreRecordField(const QString &fieldName, const QVariant &value)
{
    recordOnShownFeed();
    ClientDataSet &r = nf_.cdsHerdFeedStuff;
    if (!r.Active() || r.IsEmpty())
        return;
    Field &field = r.FieldByName(fieldName);
    if (IsNumericType(field.DataType()) ? sameValue(field.Value(), value) : field.Value() == value)
        return;
    {
        // the page's fields may be changed also for a feedstuff in a correctable period closing
        const platform::FlagGuard free(pageFieldChange_);
        storeRecordChange([&] {
            field.SetValue(value);
            if (fieldName == u"StorageVolume"_s)
                clearDimensions(r);
            else if (std::find(std::begin(kDimensions), std::end(kDimensions), fieldName) != std::end(kDimensions))
                volumeOfDimensions(r);
        });
    }
    // what the record now holds (a volume computed, the dimensions cleared)
    showStored();
}

void THerdFeedStuffEditForm::storeRecordChange(const std::function<void()> &change,
                                               const std::function<void()> &send)
{
    ClientDataSet &r = nf_.cdsHerdFeedStuff;
    // what the record held before: put back when the change cannot be stored, other
    // changes not sent yet included
    const bool recordChanged = r.GetUpdateStatus() != UpdateStatus::Unmodified;
    QList<std::pair<Field *, QVariant>> before;
    for (Field *f : r.Fields())
        if (f->Kind() == FieldKind::Data)
            before.append({f, f->Value()});
    try {
        r.Edit();
        change();
        r.Post();
    } catch (...) {
        // nothing of a refused change stays in the record
        if (r.State() != DataSetState::Browse)
            r.Cancel();
        throw;
    }
    const auto putBack = [&] {
        recordOnShownFeed();
        if (r.State() != DataSetState::Browse)
            r.Cancel();
        if (!recordChanged) {
            r.RevertRecord();
            return;
        }
        bool editing = false;
        for (const auto &[field, value] : std::as_const(before))
            if (field->Value() != value) {
                if (!std::exchange(editing, true))
                    r.Edit();
                field->SetValue(value);
            }
        if (editing)
            r.Post();
    };
    // the change goes to NorFor as its field is written: a send that fails leaves the record as
    // it was, and the text typed stays the field's until it is written or dropped
    try {
        // the list's hooks do not settle the editor's fields over the reload that follows
        const platform::FlagGuard storing(EditorStoring);
        if (send)
            send();
        else
            StoreHeaderChanges();
    } catch (const norforplan::ComponentError &e) {
        putBack();
        // a fault of the disk or the database passes as it came: no refusal of the value
        if (platform::sql::isWriteFailure(e))
            throw;
        throw platform::Exception(CleanNorForError(e.message()).trimmed());
    } catch (...) {
        putBack();
        throw;
    }
}

// ---- processing and storage ---------------------------------------------------------------------

void THerdFeedStuffEditForm::StoreProcessing(const QVariant &processingId)
{
    recordOnShownFeed();
    ClientDataSet &r = nf_.cdsHerdFeedStuff;
    if (!r.Active() || r.IsEmpty() || sameValue(processingId, r.FieldByName(kProcessing).Value()))
        return;
    // the choice not made: the stored method shows again
    const auto showStored = [&] {
        const platform::FlagGuard filling(fillingShown_);
        shown_.FieldByName(kProcessing).SetValue(r.FieldByName(kProcessing).Value());
    };
    if (!nf_.CanChangeFeedStuff(currentFeedStuffId(), 2)) {
        showStored();   // told, and the edit cancelled as a refused edit of the record is
        return;
    }
    // a choice held after a failed write is tried again with the size given for it; a choice
    // made anew asks for its size
    double size = heldParticleSize_;
    if (!dlcProcessing->HoldsFailedWrite() || !sameValue(heldProcessing_, processingId)) {
        TEditPsDlg dlg(this);
        if (cdsProcessing.Active() && cdsProcessing.Locate(kProcessing, processingId)) {
            dlg.SetParticleSize(double(cdsProcessing.FieldByName(u"ParticleSize"_s).AsInteger()));
            dlg.MinParticleSize = cdsProcessing.FieldByName(u"ValidationMin"_s).AsInteger();
            dlg.MaxParticleSize = cdsProcessing.FieldByName(u"ValidationMax"_s).AsInteger();
        }
        if (shell::ExecDialog(dlg) != QDialog::Accepted) {
            showStored();   // Avbryt
            return;
        }
        size = dlg.ParticleSize();
        heldProcessing_ = processingId;
        heldParticleSize_ = size;
    }
    // the method and the size go to NorFor in one save (the size is stored also for a
    // feedstuff that had none); a save that fails leaves both as stored
    storeRecordChange([&] { r.FieldByName(kProcessing).SetValue(processingId); },
                      [&] { storeParameter(size, u"PS"_s); });
    heldProcessing_ = QVariant();
}

void THerdFeedStuffEditForm::ComputeStorageVolume()
{
    recordOnShownFeed();
    ClientDataSet &r = nf_.cdsHerdFeedStuff;
    if (!r.Active() || r.IsEmpty())
        return;
    const bool editing = r.State() != DataSetState::Browse;
    if (!editing)
        r.Edit();
    volumeOfDimensions(r);
    r.Post();
    if (editing)
        r.Edit();
}

void THerdFeedStuffEditForm::ClearStorageDimensions()
{
    recordOnShownFeed();
    ClientDataSet &r = nf_.cdsHerdFeedStuff;
    if (!r.Active() || r.IsEmpty())
        return;
    const bool editing = r.State() != DataSetState::Browse;
    if (!editing)
        r.Edit();
    clearDimensions(r);
    r.Post();
    if (editing)
        r.Edit();
}

// ---- window events ----------------------------------------------------------------------------------

void THerdFeedStuffEditForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // opening (before the window system maps it, its size settled): over the main window's
    // middle, and the keys in the first field once it is active
    if (!shownBefore_ && !e->spontaneous()) {
        shownBefore_ = true;
        platform::ui::centreOnMainWindow(this);
        edtName->setFocus(Qt::OtherFocusReason);
    }
    UpdateLayout();
}

void THerdFeedStuffEditForm::ShowInFront()
{
    show();
    raise();
    activateWindow();
}

void THerdFeedStuffEditForm::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // back in the editor: its second page shows the feed it shows, whatever list moved meanwhile
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        GuardDataAction([this] { recordOnShownFeed(); });
}

bool THerdFeedStuffEditForm::writeTypedText(bool tellToldAgain)
{
    if (!tellToldAgain)
        return platform::ds::WriteFieldsTyped(this) && endGridEdit();
    // every control holding input (the data controls, the grids' open cells): a refusal is told
    // again and keeps the focus in its control
    return platform::ui::EndPendingInput(this);
}

bool THerdFeedStuffEditForm::endGridEdit()
{
    for (QWidget *w = focusWidget(); w && w != this; w = w->parentWidget())
        if (auto *input = dynamic_cast<platform::ui::PendingInput *>(w))
            return dynamic_cast<FieldControl *>(w) || !input->HoldsEditInProgress() || input->EndEditInProgress();
    return true;
}

bool THerdFeedStuffEditForm::postInventory(bool tell, const QString &way)
{
    {
        std::optional<platform::ui::MessageNote> held;
        if (!way.isEmpty())
            held.emplace(way);
        if (inventory_->PostPending(tell))
            return true;
        if (held)
            held->Held();
    }
    // the row stays in its grid, which takes the focus (the editor in front), so that Escape gives it up
    platform::ui::KeepRefusedField(dbgBesFodInv, Qt::OtherFocusReason);
    return false;
}

bool THerdFeedStuffEditForm::storeRecord()
{
    // a row of the inventory refused or not written holds the way out, told once
    if (!postInventory())
        return false;
    try {
        StoreHeaderChanges();
    } catch (const platform::Exception &e) {
        shell::ReportException(std::current_exception());
        // the record could not be written for the disk or the database: the window stays and
        // its next try writes it again
        return !platform::sql::isWriteFailure(e);
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
    return true;
}

bool THerdFeedStuffEditForm::SettleTypedInput() { return writeTypedText(true) && storeRecord(); }

bool THerdFeedStuffEditForm::eventFilter(QObject *watched, QEvent *event)
{
    // leaving the inventory grid for another control of the editor posts its pending row; a row
    // refused or not written is told once and keeps the focus. Another window taking the focus
    // (a message, the table) is no leave: the row waits, and every way out there posts it.
    if (watched == dbgBesFodInv && event->type() == QEvent::FocusOut) {
        const auto &focus = static_cast<const QFocusEvent &>(*event);
        if (focus.reason() != Qt::ActiveWindowFocusReason && !dbgBesFodInv->isAncestorOf(QApplication::focusWidget())
            && platform::ui::IsLeave(*dbgBesFodInv, focus) && !inventory_->PostPending())
            platform::ui::KeepRefusedField(dbgBesFodInv, focus.reason());
    }
    return QWidget::eventFilter(watched, event);
}

void THerdFeedStuffEditForm::closeEvent(QCloseEvent *e)
{
    // every close settles through the frame's one routine, as a quit does: what is typed
    // is written, or told once with the editor kept and the text in its field
    if (!shell::SettleClosingWindow(*this)) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace registers
