// The young-stock editor's life, list, header and intervals.
#include "Udf/UdfEditCore.h"

#include "CommonSql/ExtUtils.h"
#include "Qlmst/QlmstPropagate.h"
#include "Qlmst/RationNumbers.h"
#include "Udf/UdfPropagate.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "app/shell/ShellSupport.h"
#include "norfor/FoderstatNF.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"

using namespace Qt::Literals::StringLiterals;

namespace udf {

using qlmst::SelectRows;

namespace {


void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

// A date as the interval table stores it.
QVariant storedDate(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(Qt::ISODate);
    return v.toString().left(10);
}

} // namespace

const QStringList &RationTables()
{
    static const QStringList tables = {u"rv_besudf"_s, u"rv_besudfk"_s, u"rv_besudff"_s, u"rv_besudffk"_s};
    return tables;
}

qlmst::TRationKind UdfRationKind()
{
    qlmst::TRationKind kind;
    kind.HeaderTable = u"rv_besudf"_s;
    kind.RowTable = u"rv_besudfk"_s;
    kind.Key = u"IDUDFST"_s;
    kind.RowKey = u"IDUDFSTK"_s;
    kind.RationTables = RationTables();
    kind.RationWord = u"foderstat"_s;
    kind.UniqueNameText = u"Foderstaten måste ha ett unikt namn!"_s;
    kind.NameCaseMatters = true;
    kind.TopWhenGone = true;
    return kind;
}

TUdFstEditCore::TUdFstEditCore(TSqlConnection *herd, TSqlConnection *common, int planPeriod)
    : TRationEditorCore(UdfRationKind(), herd, common, planPeriod)
{
    BesUdf.Name = u"uteBesUdf"_s;
    BesUdfK.Name = u"uteBesUdfK"_s;
    IntervalSnapshot.Name = u"IntervalSnapshot"_s;
}

TUdFstEditCore::~TUdFstEditCore() = default;

// ---- the dialog's life ---------------------------------------------------------

void TUdFstEditCore::Create()
{
    SuppressChecks = true;
    SettingLayout = true;
    StartId = 0;
    openDataSets();
    takeSnapshots();
    followList();
}

void TUdFstEditCore::openDataSets()
{
    openLookups(u"KDRAS"_s);
    prepareRationTables();
    using platform::ds::FieldType;
    if (!BesUdfK.FindField(u"ANSLAALDER"_s)) {
        BesUdfK.AddCalculatedField(u"ANSLAALDER"_s, FieldType::Integer);
        BesUdfK.AddCalculatedField(u"VISLVIKT"_s, FieldType::Integer);   // end weight: never filled here
    }
    BesUdfK.OnCalcFields = [this](TDataSet &ds) {
        QVariantMap row;
        for (const char *f : {"IDUDFSTK", "FOM", "TOM", "VITILLVXTD", "ANSTAALDER"})
            row.insert(QLatin1String(f), ds.FieldByName(QLatin1String(f)).Value());
        ds.FieldByName(u"ANSLAALDER"_s).SetValue(EditorEndAge(CurrentBasis(), row));
    };
    BesUdfK.Open();

    if (!BesUdf.FindField(u"BEUDFSTTYP"_s)) {
        BesUdf.AddCalculatedField(u"KDKOEN"_s, FieldType::Integer);
        BesUdf.AddCalculatedField(u"BEUDFSTTYP"_s, FieldType::String, 24);
        BesUdf.AddCalculatedField(u"VIFOEDVIKT"_s, FieldType::Integer);
        BesUdf.AddCalculatedField(u"VIFVUXVIKT"_s, FieldType::Integer);
    }
    BesUdf.OnCalcFields = [this](TDataSet &ds) {
        const QVariant kind = ds.FieldByName(u"KDDJTYP"_s).Value();
        const bool hasKind = !kind.isNull() && kind.isValid();
        ds.FieldByName(u"KDKOEN"_s).SetValue(hasKind ? QVariant(KoenFromDjurTyp(kind.toInt())) : QVariant());
        ds.FieldByName(u"BEUDFSTTYP"_s).SetValue(ListTypeText(ds.FieldByName(u"KDUDFTYP"_s).Value(), kind));
        QVariant birth, adult;
        const QVector<QVariantMap> s = SelectRows(
            herd_, u"SELECT VIFOEDVIKT, VIFVUXVIKT, VIFVUXVIK2 FROM rv_besrasins WHERE KDRAS = ? AND KDKOEN = ?"_s,
            {ds.FieldByName(u"KDRAS"_s).Value(), hasKind ? KoenFromDjurTyp(kind.toInt()) : -1});
        if (!s.isEmpty()) {
            birth = s.first().value(u"VIFOEDVIKT"_s);
            if (kind.toInt() == 2 || kind.toInt() == 3)
                adult = s.first().value(u"VIFVUXVIKT"_s);
            else if (kind.toInt() == 4)
                adult = s.first().value(u"VIFVUXVIK2"_s);
        }
        ds.FieldByName(u"VIFOEDVIKT"_s).SetValue(birth);
        ds.FieldByName(u"VIFVUXVIKT"_s).SetValue(adult);
    };
    hideArchived();
    BesUdf.Open();
    setUpFields();
}

void TUdFstEditCore::setUpFields()
{
    auto limit = [](TDataSet &ds, const QString &field, double hi) {
        TField &f = ds.FieldByName(field);
        f.SetMinValue(0);
        f.SetMaxValue(hi);
    };
    limit(BesUdf, u"VISTVIKT"_s, 999);
    limit(BesUdf, u"VISLVIKT"_s, 999);
    limit(BesUdf, u"PRAVRAKN"_s, 99.99);
    BesUdf.FieldByName(u"PRAVRAKN"_s).SetDisplayFormat(u"#0.00"_s);
    for (const char *f : {"FOM", "TOM", "VITILLVXTD", "ANSTAALDER"})
        limit(BesUdfK, QLatin1String(f), 9999);
    limit(BesUdfK, u"VISTVIKT"_s, 999);
    limit(BesUdfK, u"ANDJUR"_s, 999);
    const QList<QPair<QString, QString>> labels = {
        {u"BENAMN"_s, u"Namn"_s},          {u"KDDJTYP"_s, u"Djurtyp"_s},     {u"IDFSTGRP"_s, u"Foderstatsalternativ"_s},
        {u"KDSTALLTYP"_s, u"Stalltyp"_s},  {u"KDUFSYSKRF"_s, u"Krf blandat i grf"_s},
        {u"VIFOEDVIKT"_s, u"Födelsevikt"_s}, {u"VISTVIKT"_s, u"Startvikt"_s}, {u"ANDAGST"_s, u"Startålder"_s},
        {u"ANMANSL"_s, u"Slutålder"_s}};
    for (const auto &[field, label] : labels)
        BesUdf.FieldByName(field).SetDisplayLabel(label);
    BesUdf.FieldByName(u"VISLVIKT"_s).SetDisplayLabel(HeaderLabel(u"VISLVIKT"_s));
    BesUdf.FieldByName(u"PRAVRAKN"_s).SetDisplayLabel(HeaderLabel(u"PRAVRAKN"_s));
    checkUniqueNames();
    // an interval typed so that it ends before it starts is refused (the chaining writes its own rows)
    for (const char *f : {"FOM", "TOM"})
        BesUdfK.FieldByName(QLatin1String(f)).OnValidate = [this](TField &field) {
            const bool from = field.FieldName().compare(u"FOM"_s, Qt::CaseInsensitive) == 0;
            const QString refusal =
                IntervalSpanRefusal(field.FieldName(), from ? field.Value() : BesUdfK.FieldByName(u"FOM"_s).Value(),
                                    from ? BesUdfK.FieldByName(u"TOM"_s).Value() : field.Value());
            if (!refusal.isEmpty())
                throw platform::Exception(refusal);
        };
}

void TUdFstEditCore::Activate()
{
    if (Activated)
        return;
    startUndo();
    SetShowArchived(false);
    Activated = true;
    arriveAtStart();
    AfterArrive(false);
    UpdateState();
    runStartAction();
}

void TUdFstEditCore::acceptChanges()
{
    settleBeforeClose();
    // every ration changed in the dialog follows, whatever is current now
    TUdfPropagate(herd_, planPeriod_, HeaderSnapshot, IntervalSnapshot).PropagateChanges();
}

void TUdFstEditCore::writeUnnamedRation(int number)
{
    herd_->exec(u"INSERT INTO rv_besudf (IDUDFST) VALUES (?)"_s, {number});
    herd_->exec(u"DELETE FROM rv_besudfk WHERE IDUDFST = ?"_s, {number});
    for (int k = 1; k <= kIntervals; ++k)
        herd_->exec(u"INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK) VALUES (?, ?)"_s, {number, k});
}

QVariant TUdFstEditCore::CurrentBasis() const
{
    if (!BesUdf.Active() || BesUdf.IsEmpty())
        return {};
    return BesUdf.FieldByName(u"KDUDFTYP"_s).Value();
}

// ---- leaving and arriving ---------------------------------------------------------

void TUdFstEditCore::settleCurrent()
{
    ValidateHeader();
    ChainIntervals(0);
}

void TUdFstEditCore::RefreshLayout()
{
    // an archived ration is not rewritten; the unnamed one has no basis to chain by
    if (BesUdf.State() != platform::ds::DataSetState::Insert && !ReadOnly && CurrentId() > 0)
        RecalcIntervalDates(BesUdfK.IsEmpty() ? 0 : BesUdfK.FieldByName(u"IDUDFSTK"_s).AsInteger());
    if (BesUdf.Active() && !BesUdf.IsEmpty()) {
        BesUdf.FieldByName(u"VISLVIKT"_s).SetDisplayLabel(HeaderLabel(u"VISLVIKT"_s));
        BesUdf.FieldByName(u"PRAVRAKN"_s).SetDisplayLabel(HeaderLabel(u"PRAVRAKN"_s));
    }
    if (Hooks.LayoutChanged)
        Hooks.LayoutChanged();
    SettingLayout = false;
}

QString TUdFstEditCore::HeaderLabel(const QString &field) const
{
    const bool live = BesUdf.Active() && !BesUdf.IsEmpty() && BesUdf.FieldByName(u"KDLIV"_s).AsBoolean();
    if (field == u"VISLVIKT")
        return live ? u"Slutvikt (levande)"_s : u"Slaktkroppsvikt (vid slakt)"_s;
    if (field == u"PRAVRAKN")
        return live ? u"Avräkningspris (levande vikt)"_s : u"Avräkningspris (slaktkroppsvikt)"_s;
    if (field == u"lblViSlVikt")
        return live ? u"Slut: (levande)"_s : u"Slaktkropp: (vid slakt)"_s;
    if (field == u"lblPrAvrakn")
        return live ? u"Avräkningspris: (levande vikt)"_s : u"Avräkningspris: (slaktkroppsvikt)"_s;
    return BesUdf.FieldByName(field).DisplayLabel();
}

QVariant TUdFstEditCore::BirthWeight() const
{
    return BesUdf.Active() && !BesUdf.IsEmpty() ? BesUdf.FieldByName(u"VIFOEDVIKT"_s).Value() : QVariant();
}

QVariant TUdFstEditCore::AdultWeight() const
{
    return BesUdf.Active() && !BesUdf.IsEmpty() ? BesUdf.FieldByName(u"VIFVUXVIKT"_s).Value() : QVariant();
}

void TUdFstEditCore::ValidateHeader()
{
    if (SuppressChecks || ReadOnly || CurrentArchived() || !BesUdf.Active() || BesUdf.IsEmpty())
        return;
    CheckFailed = false;
    const QVariantMap h = HeaderRow();
    auto stop = [this](const QString &message, const QString &field, bool failed) { refuse(message, field, failed); };
    const bool live = Flag(h, u"KDLIV"_s);
    if (IsBlank(h.value(u"BENAMN"_s).toString()))
        stop(u"Namn måste anges!"_s, u"BENAMN"_s, true);
    if (IsNull(h, u"KDDJTYP"_s))
        stop(u"Djurtyp måste anges!"_s, u"KDDJTYP"_s, true);
    if (!RasIns.IsEmpty() && IsNull(h, u"KDRAS"_s))
        stop(u"Ras måste anges!"_s, u"KDRAS"_s, true);
    if (!BesFGrp.IsEmpty() && IsNull(h, u"IDFSTGRP"_s))
        stop(u"Foderstatsalternativ måste anges!"_s, u"IDFSTGRP"_s, true);
    if (IsNull(h, u"KDSTALLTYP"_s))
        stop(u"Stall måste anges!"_s, u"KDSTALLTYP"_s, true);
    if (IsNull(h, u"VISLVIKT"_s))
        stop(live ? u"Slutvikt (levande) måste anges!"_s : u"Slaktkroppsvikt måste anges!"_s, u"VISLVIKT"_s, true);
    if (IsNull(h, u"ANMANSL"_s))
        stop(live ? u"Slutålder måste anges!"_s : u"Slaktålder måste anges!"_s, u"ANMANSL"_s, true);
    const bool noBirth = IsNull(h, u"VIFOEDVIKT"_s), noAdult = IsNull(h, u"VIFVUXVIKT"_s);
    if (noBirth || noAdult) {
        NoDragOnce = true;
        info(noBirth && noAdult ? u"Födelsevikt och förväntad vuxenvikt saknas för vald ras!"_s
             : noBirth          ? u"Födelsevikt saknas för vald ras!"_s
                                : u"Förväntad vuxenvikt saknas för vald ras!"_s);
    }
    const int endWeight = Int(h, u"VISLVIKT"_s);
    const QString endLabel = HeaderLabel(u"VISLVIKT"_s);
    // an end weight refused for a start weight above its range: the start weight is what to mend
    if (endWeight < MinEndWeight(h) && startWeightTooHigh(h))
        stop(HeaderLabel(u"VISTVIKT"_s) + u" måste vara mindre än eller lika med "_s +
                 QString::number(StartWeightMaximum(h)),
             u"VISTVIKT"_s, false);
    if (endWeight < MinEndWeight(h))
        stop(endLabel + u" måste vara större än eller lika med "_s + QString::number(MinEndWeight(h)), u"VISLVIKT"_s,
             false);
    if (Int(h, u"ANMANSL"_s) < MinEndAge(h))
        stop(HeaderLabel(u"ANMANSL"_s) + u" måste vara större än eller lika med "_s + QString::number(MinEndAge(h)),
             u"ANMANSL"_s, false);
    if (Int(h, u"VIFVUXVIKT"_s) < endWeight)
        stop(endLabel + u" måste vara mindre än eller lika med "_s +
                 (noAdult ? QString() : QString::number(Int(h, u"VIFVUXVIKT"_s))),
             u"VISLVIKT"_s, false);
    BesUdf.CheckBrowseMode();
}

void TUdFstEditCore::SetLive(bool live)
{
    if (!BesUdf.Active() || BesUdf.IsEmpty())
        return;
    try {
        BesUdf.Edit();
        BesUdf.FieldByName(u"KDLIV"_s).SetValue(live);
        if (!SettingLayout)
            BesUdf.FieldByName(u"VISLVIKT"_s).Clear();   // it now means another weight
        BesUdf.Post();
    } catch (...) {
        if (BesUdf.State() != platform::ds::DataSetState::Browse)
            BesUdf.Cancel();
        throw;
    }
    BesUdf.FieldByName(u"VISLVIKT"_s).SetDisplayLabel(HeaderLabel(u"VISLVIKT"_s));
    BesUdf.FieldByName(u"PRAVRAKN"_s).SetDisplayLabel(HeaderLabel(u"PRAVRAKN"_s));
    if (Hooks.LayoutChanged)
        Hooks.LayoutChanged();
}

bool TUdFstEditCore::norForLimits(const QString &field, const QVariantMap &h, int &minimum, int &maximum) const
{
    const QString suffix = AnimalParameterSuffix(Int(h, u"KDDJTYP"_s));
    QString parameter;
    if (field == u"VISTVIKT")
        parameter = u"BW_start"_s;
    else if (field == u"ANDAGST")
        parameter = u"Age_start"_s;
    else if (field == u"VISLVIKT")
        parameter = Flag(h, u"KDLIV"_s) ? u"BW_end"_s : u"Carcass"_s;
    else if (field == u"ANMANSL")
        parameter = u"Age_slaughter"_s;
    else if (field == u"PRAVRAKN")
        parameter = u"PricePerKgCW"_s;
    double lo = 0, hi = 0;
    if (suffix.isEmpty() || parameter.isEmpty() || !Limits || !Limits(parameter + suffix, lo, hi))
        return false;
    minimum = RoundEven(lo);
    maximum = RoundEven(hi);
    return true;
}

int TUdFstEditCore::startWeightCap(int maximum) const
{
    // a breed without an adult weight does not close the field entirely
    const QVariant adult = AdultWeight();
    return adult.isValid() && !adult.isNull() ? std::min(maximum, int(adult.toDouble()) - 1) : maximum;
}

int TUdFstEditCore::StartWeightMaximum(const QVariantMap &h) const
{
    int minimum = 0, maximum = 0;
    if (!norForLimits(u"VISTVIKT"_s, h, minimum, maximum) || (minimum == 0 && maximum == 0))
        return 0;
    return startWeightCap(maximum);
}

bool TUdFstEditCore::startWeightTooHigh(const QVariantMap &h) const
{
    const int maximum = StartWeightMaximum(h);
    return maximum > 0 && Int(h, u"VISTVIKT"_s) > maximum;
}

TFieldLimits TUdFstEditCore::ApplyNorForLimits(const QString &field)
{
    TField &f = BesUdf.FieldByName(field);
    const QVariantMap h = HeaderRow();
    int minimum = 0, maximum = 0;
    if (norForLimits(field, h, minimum, maximum)) {
        if (field == u"VISTVIKT") {
            StartWeightMax = maximum;
            maximum = startWeightCap(maximum);
        } else if (field == u"VISLVIKT") {
            // a start weight above its range (older data) would ask for an end weight above the
            // field's maximum: the end weight keeps its own range and the header check names the start weight
            if (!startWeightTooHigh(h))
                minimum = std::max(minimum, MinEndWeight(h));
        } else if (field == u"ANMANSL") {
            minimum = std::max(minimum, MinEndAge(h));
        }
        f.SetMinValue(minimum);
        f.SetMaxValue(maximum);
    }
    return {int(f.MinValue()), int(f.MaxValue())};
}

// ---- intervals ----------------------------------------------------------------------

QVector<QVariantMap> TUdFstEditCore::IntervalRows(int ration) const
{
    return SelectRows(herd_, u"SELECT * FROM rv_besudfk WHERE IDUDFST = ? ORDER BY IDUDFSTK"_s, {ration});
}

void TUdFstEditCore::writeIntervals(int ration, const QVector<QVariantMap> &before, const QVector<QVariantMap> &after)
{
    static const QStringList written = {u"FOM"_s, u"VITILLVXTD"_s, u"ANDJUR"_s, u"KDAKTIV"_s, u"DASTART"_s,
                                        u"ANSTAALDER"_s};
    for (int i = 0; i < after.size() && i < before.size(); ++i) {
        QStringList sets;
        QVariantList values;
        for (const QString &f : written) {
            QVariant now = after[i].value(f), old = before[i].value(f);
            if (f == u"DASTART") {
                now = storedDate(now);
                old = storedDate(old);
            } else if (f == u"KDAKTIV") {
                // an empty mark counts as not complete
                now = now.toBool();
                old = old.toBool();
            }
            if (!qlmst::ValuesDiffer(now, old))
                continue;
            sets << f + u" = ?"_s;
            values << now;
        }
        if (sets.isEmpty())
            continue;
        values << ration << after[i].value(u"IDUDFSTK"_s);
        herd_->exec(u"UPDATE rv_besudfk SET "_s + sets.join(u", "_s) + u" WHERE IDUDFST = ? AND IDUDFSTK = ?"_s,
                    values);
    }
}

void TUdFstEditCore::ChainIntervals(int k)
{
    const int ration = CurrentId();
    if (ration <= 0)
        return;
    BesUdf.CheckBrowseMode();
    BesUdfK.CheckBrowseMode();
    const QVector<QVariantMap> before = IntervalRows(ration);
    QVector<QVariantMap> rows = before;
    udf::ChainIntervals(rows, HeaderRow(), k);
    writeIntervals(ration, before, rows);
    RefreshDataSet(BesUdfK, true);
}

void TUdFstEditCore::RecalcIntervalDates(int k)
{
    if (recalculating_)
        return;
    platform::FlagGuard guard(recalculating_);
    const int ration = CurrentId();
    if (ration <= 0)
        return;
    BesUdf.CheckBrowseMode();
    BesUdfK.CheckBrowseMode();
    BesUdfK.DisableControls();
    try {
        const QVector<QVariantMap> before = IntervalRows(ration);
        QVector<QVariantMap> rows = before;
        udf::RecalcIntervalDates(rows, HeaderRow(), k);
        writeIntervals(ration, before, rows);
        RefreshDataSet(BesUdfK, true);
    } catch (...) {
        BesUdfK.EnableControls();
        throw;
    }
    BesUdfK.EnableControls();
}

void TUdFstEditCore::IntervalChanged(int k)
{
    if (fieldChanging_ || recalculating_)
        return;
    platform::FlagGuard guard(fieldChanging_);
    RecalcIntervalDates(k);
}

void TUdFstEditCore::GridExit()
{
    BesUdfK.CheckBrowseMode();
    ChainIntervals(0);
}

void TUdFstEditCore::StartAgeExit()
{
    BesUdf.CheckBrowseMode();
    RecalcIntervalDates(0);
}

bool TUdFstEditCore::CellEditable(const QString &field, int k) const
{
    if (ReadOnly)
        return false;
    const QVariant basis = CurrentBasis();
    if (field == u"DASTART")
        return k == 1;
    if (field == u"FOM" || field == u"TOM" || field == u"ANDJUR")
        return !basis.isNull() && basis.isValid();
    if (field == u"VITILLVXTD")
        return !basis.isNull() && basis.isValid() && basis.toInt() == 0;
    return false;   // start age, start and end weight, end age: derived
}

} // namespace udf
