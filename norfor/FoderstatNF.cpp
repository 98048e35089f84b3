// The ration calculation object: creation, reference data, documents, inputs
// and look-ups, and the small calculation functions of the unit.

#include "norfor/FoderstatNF.h"
#include "norfor/FoderstatNFComponent.h"
#include "norfor/FoderstatNFSupport.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/DbHost.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtSystem.h"
#include "CommonSql/ExtUtils.h"
#include "app/Globals.h"
#include "app/KtoBer.h"
#include "app/StrlistShdlg.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Paths.h"
#include "platform/ui/MessageSeam.h"

#include <QDir>
#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace foderstat;

// ---- Sources and windows ------------------------------------------------------------

namespace {
TFoderstatNFSources &installedSources()
{
    static TFoderstatNFSources sources;
    return sources;
}
TFoderstatListPresenter &listPresenter()
{
    static TFoderstatListPresenter presenter;
    return presenter;
}
} // namespace

void SetFoderstatNFSources(const TFoderstatNFSources &sources) { installedSources() = sources; }

namespace {
[[noreturn]] void noDocuments()
{
    throw platform::Exception(u"Komponenten tar inte emot dokument direkt"_s);
}
} // namespace

std::unique_ptr<TDNDataSet> TFoderstatComponent::CalculateRationDocuments(const QString &, qint64, TDNDataSet &,
                                                                          TDNDataSet &, const QStringList &)
{
    noDocuments();
}

std::unique_ptr<TDNDataSet> TFoderstatComponent::GetRecommendationsDocuments(const QString &, TDNDataSet &,
                                                                             const QStringList &)
{
    noDocuments();
}

std::unique_ptr<TDNDataSet> TFoderstatComponent::OptimizeRationDocuments(const QString &, qint64, TDNDataSet &,
                                                                         TDNDataSet &, TDNDataSet &, bool)
{
    noDocuments();
}
const TFoderstatNFSources &FoderstatNFSources() { return installedSources(); }

void SetFoderstatListPresenter(TFoderstatListPresenter presenter) { listPresenter() = std::move(presenter); }

void ShowFoderstatList(const QString &caption, const QStringList &lines, int width)
{
    if (listPresenter()) {
        listPresenter()(caption, lines, width);
        return;
    }
    TDlgShowStrlist dlg;
    dlg.setWindowTitle(caption);
    dlg.SetWidth(width);
    dlg.SetLines(lines);
    dlg.exec();
}

// ---- Support ----------------------------------------------------------------------------

namespace foderstat {

TSqlConnection &herdConnection()
{
    if (!DbGlobals || !DbGlobals->CurBesConnection || !DbGlobals->CurBesConnection->isOpen())
        throw platform::EDatabaseError(u"Ingen besättningsdatabas är öppen"_s);
    return *DbGlobals->CurBesConnection;
}

TSqlConnection *commonConnection()
{
    if (!DbGlobals || !DbGlobals->CommonConnection || !DbGlobals->CommonConnection->isOpen())
        return nullptr;
    return DbGlobals->CommonConnection.get();
}

std::unique_ptr<TUniTable> herdTable(const QString &name, const QString &index, const QString &condition,
                                     const QVariantList &values)
{
    auto table = std::make_unique<TUniTable>(herdConnection().database(), DbTableName(2, name));
    table->Name = DbTableName(2, name);
    if (!index.isEmpty())
        DbGlobals->SetIndex(*table, index);
    if (!condition.isEmpty())
        table->SetFilterSQL(condition, values);
    table->Open();
    return table;
}

QString nf(const char *base, int n)
{
    thread_local QHash<QPair<const char *, int>, QString> names;
    const QPair<const char *, int> key(base, n);
    const auto it = names.constFind(key);
    if (it != names.constEnd())
        return *it;
    const QString name = QLatin1String(base) + QString::number(n);
    if (names.size() < 4096)
        names.insert(key, name);
    return name;
}

void infoBox(const QString &text) { platform::ui::MessageDlg(text, platform::ui::mtInformation, platform::ui::mbOKOnly); }
void errorBox(const QString &text) { platform::ui::MessageDlg(text, platform::ui::mtError, platform::ui::mbOKOnly); }

QString timeStamp() { return QDateTime::currentDateTime().toString(u"yyyyMMddhhmmss"_s); }

void filterFirst(TDataSet &ds, const QString &filter)
{
    ds.SetFiltered(false);
    ds.SetFilter(filter);
    ds.SetFiltered(true);
    ds.First();
}

} // namespace foderstat

// ---- Small calculation functions ------------------------------------------------------

int KoenFromDjurTyp(int kind)
{
    if (kind == 1 || kind == 2)
        return 2;
    if (kind == 3 || kind == 4)
        return 1;
    return 0;
}

QString AnimalParameterSuffix(int kind)
{
    switch (kind) {
    case 2: return u"_H"_s;
    case 3: return u"_B"_s;
    case 4: return u"_S"_s;
    default: return QString();
    }
}

bool MinMaxInRange(const TField &value, const TField &maximum)
{
    const double v = value.IsNull() ? 0 : value.AsFloat();
    return maximum.IsNull() ? v <= 1000 : v <= maximum.AsFloat();
}

bool HasNorForValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok && v > -1e180 && v < 1e180;
}

bool HasNorForValue(const TField &field) { return !field.IsNull() && HasNorForValue(field.Value()); }

double LinearInterpolate(int x, int x0, int x1, double y1, double y0)
{
    return y0 + double(x - x0) / double(x1 - x0) * (y1 - y0);
}

int DryPeriodGestDay() { return 220; }

int CloseUpGestDay(int level, int breed, int daysCows, int daysFirstCalvers)
{
    switch (level) {
    case 1: return GestationLength(breed) - daysCows;
    case 3: return GestationLength(breed) - daysFirstCalvers;
    case 2:
    case 4: return GestationLength(breed);
    default: return 0;
    }
}

int HeiferGestDay(int kind, bool live, int startAge, int endAge, int breed, int calvingAgeMonths)
{
    if (kind != 2 || !live || startAge <= 0 || endAge <= 0 || calvingAgeMonths <= 0)
        return 0;
    const int g = GestationLength(breed);
    const int mid = (startAge + endAge) / 2;
    const int conception = int(std::lround(calvingAgeMonths * 30.44)) - g;
    const int day = conception < mid ? mid - conception : 0;
    return std::min(day, g);
}


QString QlmstCategoryName(int category)
{
    static const char16_t *names[] = {u"Äldre kor", u"1:a kalvare", u"Utslagskor", u"Sinkor, lågdräktiga",
                                      u"Sinkor, högdräktiga"};
    return category >= 1 && category <= 5 ? QString::fromUtf16(names[category - 1]) : QString();
}

QString QlmstColumnTitle(int category, const QVariant &dayFrom, const QVariant &dayTo)
{
    auto set = [](const QVariant &v) { return v.isValid() && !v.isNull(); };
    QString text = QlmstCategoryName(category);
    if (set(dayFrom))
        text += u' ' + QString::number(dayFrom.toInt()) + u'-' + (set(dayTo) ? QString::number(dayTo.toInt()) : QString());
    else if (set(dayTo))
        text += u' ' + QString::number(dayTo.toInt());
    return text;
}

QString EfkCategoryName(int category)
{
    static const char16_t *names[] = {u"Äldre kor", u"Äldre kor, sin", u"1:a kalvare", u"1:a kalvare, sin",
                                      u"Dräktiga kvigor"};
    return category >= 1 && category <= 5 ? QString::fromUtf16(names[category - 1]) : QString();
}

// ---- TFstGrpNF and TDjurGrpNF ------------------------------------------------------------------

TFstGrpNF::TFstGrpNF() { Period = PeriodAddMonths(Globals ? Globals->IdPnr : 0, 1); }

QString TFstGrpNF::Strategy(int id) const { return id >= 1 && id <= 14 ? Entries[id].FeedingStrategy : QString(); }

void TFstGrpNF::Clear()
{
    for (int i = 1; i <= 14; ++i) {
        Entries[i].Id = 0;
        Entries[i].Name.clear();
    }
    Count = 0;
}

bool TFstGrpNF::Load()
{
    Clear();
    try {
        ReadGroups();
    } catch (...) {
        return false;
    }
    return true;
}

void TFstGrpNF::ReadGroups()
{
    auto t = herdTable(u"BESFGRP"_s, u"GRUPP"_s, u"IDPNR = ?"_s, {Period});
    for (t->First(); !t->Eof(); t->Next()) {
        const int id = intOf(*t, u"IDFSTGRP"_s);
        if (id < 1 || id > 14)
            continue;
        TFstGrpDataNF &e = Entries[id];
        e.Id = id;
        e.Name = t->FieldByName(u"BENAMN"_s).AsString().left(12);
        e.Changed = flag(*t, u"KDANDRAD"_s);
        e.FeedingStrategy = intOf(*t, u"KDUFSYSKRF"_s) == 2 ? u"Seperate"_s : u"TMR"_s;
        Count = id;
    }
}

void TDjurGrpNF::Clear()
{
    for (TDjurGrpDataNF &g : Groups) {
        g.Id = 0;
        g.Name.clear();
        g.Stable.clear();
    }
}

bool TDjurGrpNF::Load()
{
    Clear();
    auto t = herdTable(u"BESDJGRP"_s, u"IDDJGRP"_s);
    if (!t->IsEmpty()) {
        for (t->First(); !t->Eof(); t->Next()) {
            const int id = intOf(*t, u"IDDJGRP"_s);
            if (id < 0 || id > 99)
                continue;
            TDjurGrpDataNF &g = Groups[id];
            g.Id = id;
            g.Name = t->FieldByName(u"BENAMN"_s).AsString();
            g.Places = intOf(*t, u"ANPLATSER"_s);
            g.Stable = intOf(*t, u"KDSTALLTYP"_s) == 2 && !flag(*t, u"KDBETEAKT"_s) ? u"Tied up"_s : u"lose housing"_s;
        }
    } else {
        auto upp = herdTable(u"BESUPP"_s, QString());
        upp->First();
        Groups[0].Name = u"Besättning"_s;
        Groups[0].Stable =
            !upp->IsEmpty() && intOf(*upp, u"STALLTYP"_s) > 1 ? u"Tied up"_s : u"lose housing"_s;
    }
    return true;
}

// ---- Creation -------------------------------------------------------------------------------

TFoderstatNF::TFoderstatNF(QWidget *owner) : sources_(DefaultFoderstatNFSources()) { construct(owner); }

TFoderstatNF::TFoderstatNF(const TFoderstatNFSources &sources, QWidget *owner) : sources_(sources)
{
    construct(owner);
}

TFoderstatNF::~TFoderstatNF() = default;

void TFoderstatNF::construct(QWidget *owner)
{
    owner_ = owner;
    Alternatives.Load();
    AnimalGroups.Load();
    CurrentAlternative = 1;
    if (!sources_.NewComponent)
        throw platform::Exception(u"NorFor Plan-komponenten är inte installerad"_s);
    XmlClient = sources_.NewComponent();
    if (!XmlClient)
        throw platform::Exception(u"NorFor Plan-komponenten är inte installerad"_s);
    EmptyAnimalDataset.Name = u"EmptyAnimalDataset"_s;
    EmptyRationDataset.Name = u"EmptyRationDataset"_s;
    EmptyOptimizationFeedStuff.Name = u"EmptyOptimizationFeedStuff"_s;
    EmptyOptimizationConstraint.Name = u"EmptyOptimizationConstraint"_s;
    EmptyRecDataset.Name = u"EmptyRecDataset"_s;
    for (TDotNetDataSet *d : {&EmptyAnimalDataset, &EmptyRationDataset, &EmptyOptimizationFeedStuff,
                              &EmptyOptimizationConstraint, &EmptyRecDataset})
        d->TablesClosedAfterGet = false;
    LoadAnimalParameters();
    LoadBreedSettings();
    LoadResultParameters(10);
    BatchMode = false;
    readCalcSettings();
}

void TFoderstatNF::readCalcSettings()
{
    // Integers -1 when null or when the herd has no settings row; the flag true exactly when 1.
    int milkPrice = -1, calcDays = -1;
    double firstCalverGain = 0, youngGain = 0;
    bool firstCalverGainOn = false, youngGainOn = false;
    if (Globals)
        Globals->ReadCalcSettings(milkPrice, calcDays, firstCalverGain, firstCalverGainOn, youngGain, youngGainOn);
    MilkPrice = milkPrice;
    FirstCalverGainOn = firstCalverGainOn;
    FirstCalverGain = firstCalverGain;
}

QString TFoderstatNF::LoginId() const { return sources_.LoginId ? sources_.LoginId() : QString(); }

qint64 TFoderstatNF::HerdId() const { return Globals ? qint64(Globals->HerdKey()) : 0; }

QString TFoderstatNF::cleanError(const QString &text) const
{
    return sources_.CleanNorForError ? sources_.CleanNorForError(text) : text;
}

// ---- Reference data ---------------------------------------------------------------------------

void TFoderstatNF::LoadAnimalParameters()
{
    AnimalParams.clear();
    if (!sources_.AnimalParameters)
        return;
    TClientDataSet clone;
    CloneClientCursor(*sources_.AnimalParameters, clone, false);
    for (clone.First(); !clone.Eof(); clone.Next()) {
        TAnimalParameterData p;
        p.AnimalParameterID = clone.FieldByName(u"AnimalParameterID"_s).AsString();
        p.AnimalTypeID = clone.FieldByName(u"AnimalTypeID"_s).AsInteger();
        p.Mandatory = clone.FieldByName(u"Mandatory"_s).AsBoolean();
        p.IsDecimal = clone.FieldByName(u"IsDecimal"_s).AsBoolean();
        p.ValidStringValues = clone.FieldByName(u"ValidStringValues"_s).AsString();
        if (p.IsDecimal) {
            p.ValidateMin = clone.FieldByName(u"ValidateMin"_s).AsFloat();
            p.ValidateMax = clone.FieldByName(u"ValidateMax"_s).AsFloat();
        }
        AnimalParams.push_back(p);
    }
}

bool TFoderstatNF::IsAnimalParameter(const QString &id) const
{
    for (const TAnimalParameterData &p : AnimalParams)
        if (p.AnimalParameterID == id)
            return true;
    return false;
}

bool TFoderstatNF::GetAnimalParamLimits(const QString &id, double &minimum, double &maximum) const
{
    if (!sources_.AnimalParameters)
        return false;
    TClientDataSet clone;
    CloneClientCursor(*sources_.AnimalParameters, clone, true);
    clone.SetIndexFieldNames(u"AnimalParameterID"_s);
    // ids compare without regard to case, as in the component's database ("Milk", "milk")
    if (!clone.Locate(u"AnimalParameterID"_s, id, platform::ds::loCaseInsensitive) ||
        !clone.FieldByName(u"IsDecimal"_s).AsBoolean())
        return false;
    minimum = clone.FieldByName(u"ValidateMin"_s).AsFloat();
    maximum = clone.FieldByName(u"ValidateMax"_s).AsFloat();
    return true;
}

void TFoderstatNF::ClearBreedSettings()
{
    for (auto &row : Breeds)
        for (TRasData &e : row)
            e = TRasData();
}

void TFoderstatNF::LoadBreedSettings()
{
    ClearBreedSettings();
    TSqlConnection *common = commonConnection();
    if (common) {
        QSqlQuery q = common->query(u"SELECT KDRAS, BERASK, BERASL, BENFFRCRAS FROM rv_rasins ORDER BY KDRAS"_s);
        while (q.next()) {
            const int c = q.value(0).toInt();
            if (c < 1 || c > 100)
                continue;
            for (int sex = 1; sex <= 2; ++sex) {
                TRasData &e = Breeds[c][sex];
                e.Code = c;
                e.Sex = sex;
                e.ShortName = q.value(1).toString().left(20);
                e.LongName = q.value(2).toString();
                const QString race = q.value(3).toString();
                if (!IsBlank(race))
                    e.NorForRace = race.left(20);
            }
        }
    }
    auto t = herdTable(u"BESRASINS"_s, u"PRIMARY"_s);
    for (t->First(); !t->Eof(); t->Next()) {
        const int c = intOf(*t, u"KDRAS"_s);
        const int sex = intOf(*t, u"KDKOEN"_s);
        if (c < 1 || c > 100 || sex < 1 || sex > 2 || Breeds[c][sex].Code == 0)
            continue;
        TRasData &e = Breeds[c][sex];
        e.BirthWeight = intOf(*t, u"VIFOEDVIKT"_s);
        e.AdultWeight = intOf(*t, u"VIFVUXVIKT"_s);
        e.AdultWeight2 = intOf(*t, u"VIFVUXVIK2"_s);
        e.Vikdhull = intOf(*t, u"VIKDHULL"_s);
        e.HullStart = num(*t, u"KDHULLSTART"_s);
        e.HullEnd = num(*t, u"KDHULLSLUT"_s);
    }
}

QString TFoderstatNF::NorForRaceOf(int breed, int fallback) const
{
    if (breed < 1 || breed > 100)
        breed = fallback;
    if (breed < 1 || breed > 100)
        breed = Globals ? Globals->DominantBreed() : 1;
    if (breed < 1 || breed > 100)
        return QString();
    return Breeds[breed][2].NorForRace;
}

namespace {
bool breedOk(int breed, int kind) { return breed >= 1 && breed <= 100 && kind >= 1 && kind <= 4; }
} // namespace

double TFoderstatNF::BreedBirthWeight(int breed, int kind) const
{
    if (!breedOk(breed, kind))
        return -1;
    return kind <= 2 ? Breeds[breed][2].BirthWeight : Breeds[breed][1].BirthWeight;
}

double TFoderstatNF::BreedAdultWeight(int breed, int kind) const
{
    if (!breedOk(breed, kind))
        return -1;
    if (kind <= 2)
        return Breeds[breed][2].AdultWeight;
    return kind == 3 ? Breeds[breed][1].AdultWeight : Breeds[breed][1].AdultWeight2;
}

double TFoderstatNF::BreedVikdhull(int breed, int kind) const
{
    if (!breedOk(breed, kind))
        return -1;
    return kind <= 2 ? Breeds[breed][2].Vikdhull : Breeds[breed][1].Vikdhull;
}

double TFoderstatNF::BreedHullStart(int breed, int kind) const
{
    return breedOk(breed, kind) && kind <= 2 ? Breeds[breed][2].HullStart : -1;
}

double TFoderstatNF::BreedHullEnd(int breed, int kind) const
{
    return breedOk(breed, kind) && kind <= 2 ? Breeds[breed][2].HullEnd : -1;
}

QString TFoderstatNF::StableOf(int group) const
{
    const QString stable = group >= 0 && group <= 99 ? AnimalGroups.Groups[group].Stable : QString();
    return IsBlank(stable) ? AnimalGroups.Groups[0].Stable : stable;
}

namespace {
// The parameter ids chosen for a selection mode, in their sort order; none without a key.
QStringList chosenParams(int mode)
{
    if (!Globals)
        return {};
    int report = -1, group = -1;
    Globals->ReportDefKey(mode, report, group);
    return Globals->LoadReportParams(report, group).value_or(QStringList());
}
} // namespace

void TFoderstatNF::LoadResultParameters(int mode) { ResultParams = chosenParams(mode); }

void TFoderstatNF::LoadOfcParameters(int mode) { OfcParams = chosenParams(mode); }

// ---- Documents ------------------------------------------------------------------------------------

bool TFoderstatNF::prepareTemplate(TDotNetDataSet &templ, const QString &schema, const QString &blankMessage)
{
    const QString text = XmlClient->GetEmptyDataSet(schema);
    templ.XML = text;
    if (text.trimmed().isEmpty()) {
        // A blank schema ends the calculation: the template's previous content is no input.
        infoBox(blankMessage);
        return false;
    }
    return templ.GetData(true);
}

QString TFoderstatNF::animalDocumentXml()
{
    std::vector<quint64> versions;
    for (int i = 0; i < EmptyAnimalDataset.Document().TableCount(); ++i)
        versions.push_back(EmptyAnimalDataset.Document().GetTable(i)->DataVersion());
    if (animalXml_.isNull() || versions != animalXmlVersions_) {
        animalXml_ = EmptyAnimalDataset.Document().WriteXML();
        animalXmlVersions_ = versions;
    }
    return animalXml_;
}

bool TFoderstatNF::PrepareAnimalDataset()
{
    AnimalTable = AnimalValueTable = nullptr;
    animalXml_.clear();
    animalXmlVersions_.clear();
    if (!prepareTemplate(EmptyAnimalDataset, u"AnimalDataset"_s, u"Kan inte skapa tomt dataset för djur!"_s))
        return false;
    AnimalTable = EmptyAnimalDataset.GetTable(u"Animal"_s);
    AnimalValueTable = EmptyAnimalDataset.GetTable(u"AnimalParameterValue"_s);
    return AnimalTable && AnimalValueTable;
}

bool TFoderstatNF::PrepareRationDataset()
{
    WorkTable = nullptr;
    if (!prepareTemplate(EmptyRationDataset, u"RationDataset"_s, u"Kan inte skapa tomt dataset för fodergivor!"_s))
        return false;
    WorkTable = EmptyRationDataset.GetTable(u"RationIngredient"_s);
    return WorkTable != nullptr;
}

bool TFoderstatNF::PrepareOptFeedDataset()
{
    OptFeedTable = FeedLimitTable = nullptr;
    if (!prepareTemplate(EmptyOptimizationFeedStuff, u"OptimizationFeedstuffDataset"_s,
                         u"Kan inte skapa tomt dataset för fodermedel till optimeringen!"_s))
        return false;
    OptFeedTable = EmptyOptimizationFeedStuff.GetTable(u"OptimizationFeedstuff"_s);
    FeedLimitTable = EmptyOptimizationFeedStuff.GetTable(u"FeedstuffLimit"_s);
    return OptFeedTable && FeedLimitTable;
}

bool TFoderstatNF::PrepareOptConstraintDataset()
{
    ConstraintTable = nullptr;
    if (!prepareTemplate(EmptyOptimizationConstraint, u"OptimizationConstraintDataset"_s,
                         u"Kan inte skapa tomt dataset för optimeringsgränser!"_s))
        return false;
    ConstraintTable = EmptyOptimizationConstraint.GetTable(u"OptimizationConstraint"_s);
    return ConstraintTable != nullptr;
}

// ---- Inputs and look-ups -----------------------------------------------------------------------------

void TFoderstatNF::openClones(bool ofc)
{
    frcDecimals_.clear();
    HerdFeeds = std::make_unique<TClientDataSet>();
    HerdFeeds->Name = u"HerdFeeds"_s;
    if (sources_.HerdFeedStuffs)
        CloneClientCursor(*sources_.HerdFeedStuffs, *HerdFeeds, true);
    else
        throw platform::Exception(u"Besättningens fodermedel är inte inlästa"_s);
    HerdFeeds->SetIndexFieldNames(u"FormattedFeedStuffID"_s);
    TClientDataSet *defs = ofc ? sources_.OFCParameters : sources_.FRCParameters;
    auto &clone = ofc ? OfcParamDefs : FrcParamDefs;
    clone = std::make_unique<TClientDataSet>();
    if (defs) {
        CloneClientCursor(*defs, *clone, true);
        clone->SetIndexFieldNames(ofc ? u"OFCParameterID"_s : u"FRCParameterID"_s);
    }
}

void TFoderstatNF::freeClones()
{
    HerdFeeds.reset();
    FrcParamDefs.reset();
    OfcParamDefs.reset();
}

void TFoderstatNF::selectAlternative(int alternative)
{
    if (alternative != CurrentAlternative || (CurrentAlternative == 1 && !alternativeRead_)) {
        Alternatives.ReadGroups();
        alternativeRead_ = true;
        CurrentAlternative = alternative;
    }
    AltFeeds = herdTable(u"BESFFOD"_s, u"GRP-FODNR"_s, u"IDPNR = ? AND IDFSTGRP = ?"_s,
                         {Alternatives.Period, CurrentAlternative});
    AltFeeds->SetReadOnly(true);
}

void TFoderstatNF::AddOptFeeds()
{
    if (!AltFeeds || AltFeeds->IsEmpty()) {
        CalcOk = false;
        MissingNote += u", foder i foderstatstalternativet"_s;
        return;
    }
    for (AltFeeds->First(); !AltFeeds->Eof(); AltFeeds->Next()) {
        OptFeedTable->Append();
        OptFeedTable->FieldByName(u"FeedStuffId"_s).SetAsLargeInt(
            HerdFeedStuffIdOf(AltFeeds->FieldByName(u"IDFODNR"_s).AsString()));
        OptFeedTable->Post();
    }
}

void TFoderstatNF::BuildCalcParamArray(TDataSet &limitRows, int kind)
{
    CalcParams.clear();
    for (limitRows.First(); !limitRows.Eof(); limitRows.Next()) {
        const QString id = limitRows.FieldByName(u"PARAMID"_s).AsString();
        if (flag(limitRows, u"KDCALC"_s))
            CalcParams << id;
        else if (kind != 0 && !ResultParams.contains(id))
            ExtraLimitParams << id;
    }
    CalcParamArray = CalcParams.isEmpty() ? QStringList{u"NEL"_s} : CalcParams;
}

bool TFoderstatNF::LoadRecommendations()
{
    RecommendationTable = nullptr;
    recommended_.clear();
    unsentConstraints_ = 0;
    if (CalcParamArray.isEmpty())
        return false;
    const QString stamp = timeStamp();
    if (XmlClient->TakesDocuments()) {
        if (dumpingXml())
            dumpXml(u"animalds"_s + stamp + u".xml"_s, animalDocumentXml());
        recommendations_ = XmlClient->GetRecommendationsDocuments(LoginId(), EmptyAnimalDataset.Document(), CalcParamArray);
        if (dumpingXml() && recommendations_)
            dumpXml(u"optrec"_s + stamp + u".xml"_s, recommendations_->WriteXML());
        RecommendationTable = recommendations_ ? recommendations_->GetTable(u"FRCRecommendation"_s) : nullptr;
    } else {
        const QString animalXml = animalDocumentXml();
        dumpXml(u"animalds"_s + stamp + u".xml"_s, animalXml);
        const QString reply = XmlClient->GetRecommendations(LoginId(), animalXml, CalcParamArray);
        EmptyRecDataset.XML = reply;
        dumpXml(u"optrec"_s + stamp + u".xml"_s, reply);
        EmptyRecDataset.GetData(true);
        RecommendationTable = EmptyRecDataset.GetTable(u"FRCRecommendation"_s);
    }
    if (!RecommendationTable)
        return false;
    bool filled = false;
    if (CalcParams.isEmpty()) {
        RecommendationTable->First();
        while (!RecommendationTable->IsEmpty())
            RecommendationTable->DeleteRow();
    } else if (ConstraintTable) {
        // A consequence calculation sends no limits (its constraint table starts empty and
        // goes nowhere): what the recommendations would add is counted, not written.
        const bool sent = calcKind_ != 0;
        // the pairs the table holds (a recommendation adds no second row of a pair)
        QSet<QString> counted;
        if (sent) {
            const TField &p = ConstraintTable->FieldByName(u"ParameterID"_s);
            const TField &a = ConstraintTable->FieldByName(u"AnimalID"_s);
            for (ConstraintTable->First(); !ConstraintTable->Eof(); ConstraintTable->Next())
                counted.insert(recommendedKey(a.AsString(), p.AsString()));
        }
        const TField &paramField = RecommendationTable->FieldByName(u"FRCParameterID"_s);
        const TField &animalField = RecommendationTable->FieldByName(u"AnimalID"_s);
        const TField &mn = RecommendationTable->FieldByName(u"MinRecommendation"_s);
        const TField &mx = RecommendationTable->FieldByName(u"MaxRecommendation"_s);
        const auto add = [&] {
            const QString param = paramField.AsString();
            const QString animal = animalField.AsString();
            const QString key = recommendedKey(animal, param);
            if (counted.contains(key))
                return;
            counted.insert(key);
            if (!sent) {
                ++unsentConstraints_;
                filled = filled || HasNorForValue(mn) || HasNorForValue(mx);
                return;
            }
            ConstraintTable->Append();
            ConstraintTable->FieldByName(u"ParameterID"_s).SetAsString(param);
            ConstraintTable->FieldByName(u"AnimalID"_s).SetAsString(animal);
            if (HasNorForValue(mn)) {
                ConstraintTable->FieldByName(u"Min"_s).SetAsFloat(mn.AsFloat());
                filled = true;
            }
            if (HasNorForValue(mx)) {
                ConstraintTable->FieldByName(u"Max"_s).SetAsFloat(mx.AsFloat());
                filled = true;
            }
            ConstraintTable->Post();
        };
        if (sent) {
            // in the order of the reply's text (a reply taken in process keeps its rows in another)
            for (int recNo : RecommendationTable->RecNosInDocumentOrder()) {
                RecommendationTable->SetRecNo(recNo);
                add();
            }
        } else {
            for (RecommendationTable->First(); !RecommendationTable->Eof(); RecommendationTable->Next())
                add();
        }
    }
    // the limits by animal and parameter for the write-back: the first row of a pair in the
    // table's own order, as a search of it finds
    for (RecommendationTable->First(); !RecommendationTable->Eof(); RecommendationTable->Next()) {
        const QString key = recommendedKey(RecommendationTable->FieldByName(u"AnimalID"_s).AsString(),
                                           RecommendationTable->FieldByName(u"FRCParameterID"_s).AsString());
        if (recommended_.contains(key))
            continue;
        const TField &mn = RecommendationTable->FieldByName(u"MinRecommendation"_s);
        const TField &mx = RecommendationTable->FieldByName(u"MaxRecommendation"_s);
        Recommended r;
        if (HasNorForValue(mn))
            r.min = mn.AsFloat();
        if (HasNorForValue(mx))
            r.max = mx.AsFloat();
        recommended_.insert(key, r);
    }
    return filled;
}

int TFoderstatNF::HerdFeedStuffIdOf(const QString &formattedId)
{
    if (HerdFeeds && HerdFeeds->Locate(u"FormattedFeedStuffID"_s, formattedId))
        return HerdFeeds->FieldByName(u"FeedStuffID"_s).AsInteger();
    CalcOk = false;
    if (!MissingNote.contains(u"fodermedel i besättningstabellen"_s))
        MissingNote += u", fodermedel i besättningstabellen"_s;
    return -1;
}

QString TFoderstatNF::FormattedIdOf(qint64 feedStuffId)
{
    if (HerdFeeds && HerdFeeds->Locate(u"FeedStuffID"_s, feedStuffId))
        return HerdFeeds->FieldByName(u"FormattedFeedStuffID"_s).AsString();
    return QString();
}

double TFoderstatNF::DmFactor(bool toDryMatter) const
{
    if (!HerdFeeds || HerdFeeds->Eof() && HerdFeeds->Bof())
        return 1;
    const TField &f = HerdFeeds->FieldByName(u"DM"_s);
    const int dm = HasNorForValue(f) ? int(std::lround(f.AsFloat())) : 0;
    if (dm <= 0)
        return 1;
    return toDryMatter ? dm / 1000.0 : 1000.0 / dm;
}

QString TFoderstatNF::ColumnAnimalId(int column, int level)
{
    return QString::number(column) + u'-' + QString::number(level);
}

void TFoderstatNF::ParseAnimalId(const QString &animalId, int &column, int &level)
{
    const QStringList parts = animalId.split(u'-');
    bool ok1 = false, ok2 = false;
    if (parts.size() >= 2) {
        column = parts.at(0).trimmed().toInt(&ok1);
        level = parts.at(1).trimmed().toInt(&ok2);
    }
    if (!ok1 || !ok2)
        throw platform::EConvertError(u"'"_s + animalId + u"' is not a valid integer value"_s);
}

// ---- Notes, captions, prices -----------------------------------------------------------------------------

void TFoderstatNF::AddMissingNote(const QString &fragment)
{
    if (!MissingNote.contains(fragment))
        MissingNote += fragment;
}

QString TFoderstatNF::AnimalParameterCaption(const QString &id)
{
    struct Row {
        const char16_t *key;
        bool prefix;
        const char16_t *caption;
    };
    static const Row rows[] = {
        {u"animal_count", false, u"antal djur"}, {u"Animal_ID", false, u"djurnummer"},
        {u"Animal_Type", false, u"djurtyp"}, {u"Race", false, u"ras"}, {u"Stable", false, u"stall"},
        {u"FeedingStrategy", false, u"utfodringssystem"}, {u"Dry", false, u"sin"},
        {u"Lactation", true, u"kalvningsnummer"}, {u"DIM", false, u"laktationsdagar"},
        {u"milk", false, u"mjölkavkastning"}, {u"f_milk", false, u"fetthalt"}, {u"p_milk", false, u"proteinhalt"},
        {u"l_milk", false, u"laktoshalt"}, {u"PricePerKgECM", false, u"mjölkpris"},
        {u"PricePerKgMilk", false, u"mjölkpris"}, {u"BW_exp", true, u"förväntat vuxenvikt"},
        {u"BW_cur", true, u"vikt"}, {u"BW_calv", true, u"vikt vid kalvning"}, {u"BW_birth", true, u"födelsevikt"},
        {u"BW_start", true, u"startvikt"}, {u"BW_end", true, u"slutvikt"}, {u"BW_slaughter", true, u"slaktvikt"},
        {u"BCS_calv", true, u"hull vid kalvning"}, {u"BCS_end", true, u"hull vid sinläggning"},
        {u"gain_P1", false, u"tillväxt förstakalvare"}, {u"gest_day", true, u"dräktighetsdagar"},
        {u"StdDMI", true, u"standardvärde TS"}, {u"change_BCS", true, u"hulländring/dag"},
        {u"kg_BCS", true, u"vikt/hullpoäng"}, {u"ADG_LW", true, u"tillväxt/dag"},
        {u"Age_slaughter", true, u"ålder vid slakt"}, {u"Age_start", true, u"startålder"},
        {u"Age_actual_day", true, u"aktuell ålder"}, {u"PricePerKgCW", true, u"avräkningspris"},
        // The carcass weight sent under "Carcass" is the ration's final weight.
        {u"Carcass", true, u"slutvikt"},
    };
    for (const Row &r : rows) {
        const QString key = QString::fromUtf16(r.key);
        if (r.prefix ? id.startsWith(key) : id == key)
            return QString::fromUtf16(r.caption);
    }
    return id;
}

bool TFoderstatNF::LoadFeedPrices(const QString &headerTable, const QString &priceColumn, const QString &clause)
{
    // The clause names the ration by its key column and an integer id ("idqlmst = 3");
    // the id is bound, never spliced.
    QString keyColumn;
    QVariantList bind;
    const QStringList parts = clause.split(u'=');
    if (!clause.trimmed().isEmpty() && parts.size() != 2)
        throw platform::EDatabaseError(u"Ogiltigt villkor: "_s + clause);
    if (parts.size() == 2) {
        keyColumn = parts.at(0).trimmed();
        bool ok = false;
        const int id = parts.at(1).trimmed().toInt(&ok);
        static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
        if (!ok || !plain.match(keyColumn).hasMatch())
            throw platform::EDatabaseError(u"Ogiltigt villkor: "_s + clause);
        bind << id;
    }
    static const QStringList headers = {u"rv_bestyp"_s, u"rv_besudf"_s, u"rv_besefk"_s};
    if (!headers.contains(headerTable.toLower()))
        throw platform::EDatabaseError(u"Ogiltig tabell: "_s + headerTable);
    QString sql = u"SELECT idfodnr FROM rv_besffod WHERE idfstgrp IN (SELECT idfstgrp FROM "_s + headerTable.toLower();
    if (!keyColumn.isEmpty())
        sql += u" WHERE "_s + keyColumn + u" = ?"_s;
    sql += u") AND idpnr = (SELECT idpnr FROM rv_besffod ORDER BY idpnr DESC LIMIT 1) ORDER BY idfodnr"_s;
    QSqlQuery q = herdConnection().query(sql, bind);
    QStringList missing;
    while (q.next()) {
        const QString id = q.value(0).toString();
        bool usable = false;
        if (HerdFeeds && HerdFeeds->Locate(u"FormattedFeedStuffID"_s, id)) {
            const TField *price = HerdFeeds->FindField(priceColumn);
            usable = price && HasNorForValue(*price) && price->AsFloat() > 0;
        }
        if (!usable && !missing.contains(id))
            missing << id;
    }
    if (missing.isEmpty())
        return true;
    QString list = missing.join(u", "_s);
    const int last = list.lastIndexOf(u", "_s);
    if (last >= 0)
        list.replace(last, 2, u" och "_s);
    if (!MissingNote.contains(list)) {
        MissingNote += (priceColumn.compare(u"Price_Kg"_s, Qt::CaseInsensitive) == 0 ? u", optimeringspris för foder "_s
                                                                                         : u", gårdspris för foder "_s) +
                       list;
    }
    return false;
}

int TFoderstatNF::FeedRowOf(const QString &formattedId)
{
    if (!AltFeeds || !AltFeeds->Active())
        return -1;
    if (AltFeeds->Locate(u"IDFSTGRP;IDFODNR"_s, QVariantList{CurrentAlternative, formattedId}))
        return intOf(*AltFeeds, u"IDRADNR"_s);
    return -1;
}

// ---- Shared end steps -------------------------------------------------------------------------------------

bool TFoderstatNF::dumpingXml() const { return Globals && Globals->PrintXml; }

TDNDataSet &TFoderstatNF::calculateOnComponent(bool optimise, bool autoBalance, const QString &suffix)
{
    const bool inProcess = XmlClient->TakesDocuments();
    const auto file = [&](const char *name) { return QLatin1String(name) + suffix + u".xml"_s; };
    QString animalXml, rationXml, feedXml, constraintXml;
    if (!inProcess || dumpingXml()) {
        animalXml = animalDocumentXml();
        if (optimise) {
            feedXml = EmptyOptimizationFeedStuff.Document().WriteXML();
            constraintXml = EmptyOptimizationConstraint.Document().WriteXML();
            dumpXml(file("optanimal"), animalXml);
            dumpXml(file("optfeedstuff"), feedXml);
            dumpXml(file("optconst"), constraintXml);
        } else {
            rationXml = EmptyRationDataset.Document().WriteXML();
            dumpXml(file("consanimal"), animalXml);
            dumpXml(file("consration"), rationXml);
        }
    }
    if (inProcess) {
        reply_ = optimise ? XmlClient->OptimizeRationDocuments(LoginId(), HerdId(), EmptyAnimalDataset.Document(),
                                                               EmptyOptimizationFeedStuff.Document(),
                                                               EmptyOptimizationConstraint.Document(), autoBalance)
                          : XmlClient->CalculateRationDocuments(LoginId(), HerdId(), EmptyAnimalDataset.Document(),
                                                                EmptyRationDataset.Document(), ResultParams);
        if (!reply_)
            throw platform::Exception(u"Komponenten gav inget svar"_s);
        if (dumpingXml())
            dumpXml(file("optres"), reply_->WriteXML());
        return *reply_;
    }
    const QString reply = optimise
                              ? XmlClient->OptimizeRation(LoginId(), HerdId(), animalXml, feedXml, constraintXml, autoBalance)
                              : XmlClient->CalculateRation(LoginId(), HerdId(), animalXml, rationXml, ResultParams);
    EmptyRationDataset.XML = reply;
    EmptyRationDataset.GetData(false);
    dumpXml(file("optres"), reply);
    return EmptyRationDataset.Document();
}

void TFoderstatNF::dumpXml(const QString &name, const QString &text) const
{
    if (!dumpingXml())
        return;
    const QString dir = platform::paths::xmlDumpDir();
    QDir().mkpath(dir);
    SaveTextToFile(text, dir + u'/' + name);
}

void TFoderstatNF::showCollected(bool oneLevel, const QString &caption)
{
    if (BatchMode || Messages.isEmpty())
        return;
    if (oneLevel)
        errorBox(Messages.first());
    else
        ShowFoderstatList(caption, Messages, 580);
}

void TFoderstatNF::runBatch(const QString &caption, const QString &gauge, const QString &listCaption,
                            const std::function<void(TDbProgress *)> &steps)
{
    BatchMode = true;
    std::unique_ptr<TDbProgress> progress = DbHost().NewProgress();
    if (progress) {
        progress->SetCaption(caption);
        progress->SetInfo(u"Vänta..."_s);
        progress->SetGauge(gauge);
    }
    try {
        steps(progress.get());
    } catch (...) {
        if (progress)
            progress->Close();
        BatchMode = false;
        throw;
    }
    if (progress)
        progress->Close();
    BatchMode = false;
    if (!Messages.isEmpty())
        ShowFoderstatList(listCaption, Messages, 580);
}

void TFoderstatNF::endCalculation(std::initializer_list<TUniTable *> tables)
{
    for (TUniTable *t : tables)
        if (t)
            t->Close();
    if (AltFeeds)
        AltFeeds->Close();
    freeClones();
    rationRow_ = columnRow_ = nullptr;
}
