// Young-stock rations: the animal of a growth interval and the calculation of
// one interval or of all active intervals of a ration.

#include "norfor/FoderstatNF.h"
#include "norfor/FoderstatNFSupport.h"

#include "CommonSql/DbHost.h"
#include "CommonSql/ExtUtils.h"
#include "app/KtoBer.h"
#include "app/Globals.h"
#include "platform/core/Exceptions.h"

using namespace Qt::StringLiterals;
using namespace foderstat;

// ---- Texts and ages ---------------------------------------------------------------------------

int TFoderstatNF::IntervalEndAge(const TDataSet &interval, const TDataSet &header)
{
    // An interval without both bounds has no width, so the age is returned as 0 and not as the
    // start age.
    if (!isSet(interval, u"FOM"_s) || !isSet(interval, u"TOM"_s))
        return 0;
    // Both bounds count as part of the interval: 200 to 299 gives a width of 100.
    const int w = intOf(interval, u"TOM"_s) - intOf(interval, u"FOM"_s) + 1;
    int days = 0;
    if (intOf(header, u"KDUDFTYP"_s) == 1) {
        days = w;
    } else {
        // For an interval in kilos the width is turned into days through the daily gain, which is
        // divided by 1000 first: 100 kg at a gain of 800 is 100 / 0.8 = 125 days. A gain of zero
        // or less adds no days, which also avoids dividing by zero.
        const double gain = num(interval, u"VITILLVXTD"_s);
        days = gain > 0 ? int(RoundToDecimals(0, w / (gain / 1000.0))) : 0;
    }
    const int start = intOf(interval, u"ANSTAALDER"_s);
    // A very low gain can give an absurd number of days; a sum above 9999 is dropped and the start
    // age stands alone.
    return start + days > 9999 ? start : start + days;
}

QString TFoderstatNF::GrowthIntervalText(int kdudftyp, const QString &fom, const QString &tom)
{
    // The basis code decides the unit: 0 is weight in kg, 1 is age in days. Any other code yields
    // an empty text.
    if (kdudftyp == 0)
        return u"Beräkna på vikt "_s + fom + u'-' + tom + u" kg"_s;
    if (kdudftyp == 1)
        return u"Beräkna på ålder "_s + fom + u'-' + tom + u" dagar"_s;
    return QString();
}

// Takes the first name that applies: the label stored on the category, then the cow category name
// when KDEFKTYP is 0, then the interval with its unit, such as "200 - 299 kg". The text is just
// for messages, so an exception while reading it ends in an empty string instead of stopping the
// calculation.
QString TFoderstatNF::FeedingCheckCategoryText(const TDataSet &category, const TDataSet &header)
{
    try {
        const QString label = category.FieldByName(u"BEEFKTYP"_s).AsString();
        if (!IsBlank(label))
            return label;
        if (intOf(header, u"KDEFKTYP"_s) == 0)
            return EfkCategoryName(intOf(category, u"IDEFKTYP"_s));
        if (isSet(category, u"FOM"_s) && isSet(category, u"TOM"_s))
            return category.FieldByName(u"FOM"_s).AsString() + u" - "_s + category.FieldByName(u"TOM"_s).AsString() +
                   u' ' + (intOf(header, u"KDUDFTYP"_s) == 1 ? u"dagar"_s : u"kg"_s);
    } catch (...) {
    }
    return QString();
}

namespace {
// Joins the interval row with the basis held by the ration header. Empty when either bound is
// null, so no half-filled range reaches a message.
QString intervalText(const TDataSet &interval, const TDataSet &header)
{
    if (!isSet(interval, u"FOM"_s) || !isSet(interval, u"TOM"_s))
        return QString();
    return TFoderstatNF::GrowthIntervalText(intOf(header, u"KDUDFTYP"_s), interval.FieldByName(u"FOM"_s).AsString(),
                                            interval.FieldByName(u"TOM"_s).AsString());
}

// Brings a value inside the limits of its parameter before it is stored. The -1 that some
// parameters use for "does not apply" passes through here too, so it stays -1 only where
// ValidateMin is -1 or lower.
double clampTo(const TAnimalParameterData &p, double v)
{
    if (v < p.ValidateMin)
        return p.ValidateMin;
    if (v > p.ValidateMax)
        return p.ValidateMax;
    return v;
}
} // namespace

// ---- Parameter values ------------------------------------------------------------------------------

bool TFoderstatNF::youngValue(const QString &id, int type, const TDataSet &h, const TDataSet &i, double &v)
{
    // Parameter ids are a base name plus a suffix for the animal type, and the comparisons below
    // put the two together. A result of false means that there is no value; appendAnimal then
    // decides whether that matters, depending on whether the parameter is mandatory.
    const QString s = AnimalParameterSuffix(type);
    const int breed = intOf(h, u"KDRAS"_s);
    const int basis = intOf(h, u"KDUDFTYP"_s);
    const bool live = flag(h, u"KDLIV"_s);
    auto is = [&](const char *base) { return id == QLatin1String(base) + s; };
    // Compared without the suffix, since this id is shared by the animal types. A count that is
    // not filled in is taken as one animal.
    if (id == u"animal_count"_s) {
        v = isSet(i, u"ANDJUR"_s) ? num(i, u"ANDJUR"_s) : 1;
        return true;
    }
    if (is("BW_exp")) {
        // The breed lookups answer -1 when they have no weight; that is turned into "no value" so
        // that it is not stored as a weight.
        v = BreedAdultWeight(breed, type);
        return v != -1;
    }
    if (is("BW_birth")) {
        v = BreedBirthWeight(breed, type);
        return v != -1;
    }
    if (is("BW_cur") || is("Age_actual_day")) {
        // FOM and TOM hold kilos when the basis is 0 and are otherwise read as days, so a ration
        // can supply the current weight or the current age from them, but not both.
        if ((is("BW_cur") && basis != 0) || (is("Age_actual_day") && basis == 0))
            return false;
        // The middle of the interval stands for the animal. The division is between integers and
        // drops the half: 200 to 299 gives 249.
        v = (intOf(i, u"FOM"_s) + intOf(i, u"TOM"_s)) / 2;
        return true;
    }
    // Copies a header field into v and reports whether it was set; v is left alone when the field
    // is null.
    auto header = [&](const QString &field) {
        if (!isSet(h, field))
            return false;
        v = num(h, field);
        return true;
    };
    if (is("BW_start"))
        return header(u"VISTVIKT"_s);
    // VISLVIKT has two meanings: the live end weight when KDLIV is set, the carcass weight when it
    // is not. One ration therefore fills one of these two parameters and leaves the other without
    // a value.
    if (is("BW_end"))
        return live && header(u"VISLVIKT"_s);
    if (is("Carcass"))
        return !live && header(u"VISLVIKT"_s);
    if (is("gest_day")) {
        // HeiferGestDay works with ages. A weight interval has none of its own, so the start age
        // and the computed end age are passed; with basis 1 the bounds already are ages and go in
        // directly.
        if (basis == 0)
            v = HeiferGestDay(intOf(h, u"KDDJTYP"_s), live, intOf(i, u"ANSTAALDER"_s), IntervalEndAge(i, h), breed,
                              intOf(h, u"ANMANSL"_s));
        else if (basis == 1)
            v = HeiferGestDay(intOf(h, u"KDDJTYP"_s), live, intOf(i, u"FOM"_s), intOf(i, u"TOM"_s), breed,
                              intOf(h, u"ANMANSL"_s));
        else
            return false;
        return true;
    }
    if (is("ADG_LW")) {
        if (!isSet(i, u"VITILLVXTD"_s))
            return false;
        v = num(i, u"VITILLVXTD"_s);
        return true;
    }
    if (is("Age_slaughter"))
        return header(u"ANMANSL"_s);
    if (is("Age_start"))
        return header(u"ANDAGST"_s);
    if (is("PricePerKgCW")) {
        // With a live price, the carcass price steps aside when PricePerKgLW is a known parameter,
        // as that one then carries the price.
        if (!isSet(h, u"PRAVRAKN"_s) || (live && IsAnimalParameter(u"PricePerKgLW"_s)))
            return false;
        // A live price is doubled to get a price per kilo of carcass: 20 per kg live becomes 40. A
        // carcass price is used as entered.
        v = live ? 2 * num(h, u"PRAVRAKN"_s) : num(h, u"PRAVRAKN"_s);
        return true;
    }
    if (id == u"PricePerKgLW"_s) {
        if (!isSet(h, u"PRAVRAKN"_s))
            return false;
        // The price is known here but refers to carcass weight, so -1 is handed over with true and
        // a mandatory parameter is not reported as missing.
        v = live ? num(h, u"PRAVRAKN"_s) : -1;
        return true;
    }
    return false;
}

// Reads the rows that rationRow_ and columnRow_ point to. Both must be set before the call:
// CalcYoungStockRation sets the first, AddYoungStockAnimal the second.
bool TFoderstatNF::YoungStockParameterValue(int index, int animalType, double &value)
{
    return youngValue(AnimalParams.at(index).AnimalParameterID, animalType, *rationRow_, *columnRow_, value);
}

QString TFoderstatNF::YoungStockStringValue(int index)
{
    const QString &id = AnimalParams.at(index).AnimalParameterID;
    if (id == u"Animal_ID"_s)
        return columnRow_->FieldByName(u"IDUDFSTK"_s).AsString();
    if (id == u"FeedingStrategy"_s)
        return Alternatives.Strategy(CurrentAlternative);
    if (id == u"Race"_s)
        return NorForRaceOf(intOf(*rationRow_, u"KDRAS"_s), 0);
    if (id == u"Stable"_s)
        return intOf(*rationRow_, u"KDSTALLTYP"_s) == 2 ? u"Tied up"_s : u"lose housing"_s;
    return QString();
}

bool TFoderstatNF::FeedingCheckParameterValue(int index, int animalType, double &value)
{
    const QString &id = AnimalParams.at(index).AnimalParameterID;
    const TDataSet &e = *rationRow_;
    const TDataSet &k = *columnRow_;
    // Types 2 to 4 share the young-stock rules, with the feeding check as header and its category
    // as interval, so a change in youngValue affects both kinds of calculation.
    if (animalType >= 2 && animalType <= 4)
        return youngValue(id, animalType, e, k, value);
    if (animalType != 1) {
        // For other types than cows and young stock the answer is -1 with true, which keeps
        // mandatory parameters from refusing the calculation.
        value = -1;
        return true;
    }
    const int category = intOf(k, u"IDEFKTYP"_s);
    // Categories 1 and 2 count as lactation 2, the later ones as lactation 1. The gain_P1 value
    // below depends on this.
    const int lactation = category <= 2 ? 2 : 1;
    const int breed = intOf(e, u"KDRAS"_s);
    const bool produced = isSet(e, u"VIPRODMJK"_s);
    if (id == u"animal_count"_s) {
        value = isSet(k, u"ANDJUR"_s) ? num(k, u"ANDJUR"_s) : 1;
    } else if (id == u"Lactation"_s) {
        value = lactation;
    } else if (id == u"DIM"_s) {
        value = intOf(k, u"ANDAGEKLV"_s);
    } else if (id == u"milk"_s) {
        // The produced milk is a total for the herd and is shared among the lactating animals: 900
        // kg over 30 animals is 30 each. Categories other than 1 and 3 get -1, as does a check
        // without milk or without lactating animals, which also keeps the divisor above zero.
        value = (category == 1 || category == 3) && produced && lactatingAnimals_ > 0
                    ? num(e, u"VIPRODMJK"_s) / lactatingAnimals_
                    : -1;
    } else if (id == u"f_milk"_s || id == u"p_milk"_s) {
        const QString field = id == u"f_milk"_s ? u"PCFETT"_s : u"PCPROT"_s;
        // A missing fat or protein figure counts as missing when milk is recorded. Without milk it
        // does not apply and becomes -1.
        if (!isSet(e, field) && produced)
            return false;
        // The stored percentage is multiplied by ten: 4.2 becomes 42.
        value = isSet(e, field) ? 10 * num(e, field) : -1;
    } else if (id == u"PricePerKgECM"_s || id == u"PricePerKgMilk"_s) {
        value = num(e, u"PRORELEVKG"_s);
    } else if (id == u"BW_cur"_s) {
        if (!isSet(k, u"VILEVVIKT"_s))
            return false;
        value = num(k, u"VILEVVIKT"_s);
    } else if (id == u"BW_exp"_s || id == u"BW_calv"_s) {
        value = BreedAdultWeight(breed, 1);
    } else if (id == u"BCS_calv"_s) {
        value = BreedHullStart(breed, 1);
    } else if (id == u"BCS_end"_s) {
        value = BreedHullEnd(breed, 1);
    } else if (id == u"gain_P1"_s) {
        // The extra gain needs both a category of lactation 1 and the FirstCalverGainOn switch;
        // otherwise it is an explicit 0, not a missing value.
        value = lactation == 1 && FirstCalverGainOn ? FirstCalverGain : 0;
    } else if (id == u"gest_day"_s) {
        value = intOf(k, u"ANDRDAG"_s);
    } else if (id == u"kg_BCS"_s) {
        value = BreedVikdhull(breed, 1);
    } else if (id == u"Delivery_pct"_s) {
        value = isSet(e, u"LEVINDEX"_s) ? num(e, u"LEVINDEX"_s) : 100;
    } else {
        return false;
    }
    return true;
}

QString TFoderstatNF::FeedingCheckStringValue(int index)
{
    const QString &id = AnimalParams.at(index).AnimalParameterID;
    const int category = intOf(*columnRow_, u"IDEFKTYP"_s);
    if (id == u"Animal_ID"_s)
        return QString::number(category) + u"-0"_s;
    if (id == u"Race"_s)
        return NorForRaceOf(intOf(*rationRow_, u"KDRAS"_s), 0);
    if (id == u"Stable"_s)
        return StableOf(intOf(*rationRow_, u"IDDJGRP"_s));
    if (id == u"FeedingStrategy"_s)
        return Alternatives.Strategy(CurrentAlternative);
    if (id == u"Dry"_s)
        return category == 2 || category == 4 || category == 5 ? u"Yes"_s : u"No"_s;
    return QString();
}

// ---- Animal rows ------------------------------------------------------------------------------------

bool TFoderstatNF::appendAnimal(const QString &animalId, int animalType, int paramType, const QString &itemTarget,
                                const std::function<bool(int, double &)> &decimal,
                                const std::function<QString(int)> &text)
{
    // Writes the animal row, then goes through the parameters and fetches their values through the
    // two callbacks, which receive the position in AnimalParams. Missing mandatory values do not
    // stop the loop, so one refusal can name several. The return value is true even then; the
    // caller must look at CalcOk.
    AnimalTable->Append();
    AnimalTable->FieldByName(u"AnimalID"_s).SetAsString(animalId);
    AnimalTable->FieldByName(u"AnimalTypeID"_s).SetAsInteger(animalType);
    AnimalTable->Post();
    for (int i = 0; i < int(AnimalParams.size()); ++i) {
        const TAnimalParameterData &p = AnimalParams[i];
        // Parameters of type 5 are taken for any animal; the others must match the type asked for.
        if (IsBlank(p.AnimalParameterID) || (p.AnimalTypeID != 5 && p.AnimalTypeID != paramType))
            continue;
        const QString item = u", parametervärde "_s + AnimalParameterCaption(p.AnimalParameterID) + u" för "_s + itemTarget;
        if (p.IsDecimal) {
            double v = 0;
            // No value means no row at all. For an optional parameter that passes without a note,
            // for a mandatory one it refuses the calculation.
            if (decimal(i, v)) {
                AnimalValueTable->Append();
                AnimalValueTable->FieldByName(u"AnimalID"_s).SetAsString(animalId);
                AnimalValueTable->FieldByName(u"AnimalParameterID"_s).SetAsString(p.AnimalParameterID);
                AnimalValueTable->FieldByName(u"DecimalValue"_s).SetAsFloat(clampTo(p, v));
                AnimalValueTable->Post();
            } else if (p.Mandatory) {
                CalcOk = false;
                AddMissingNote(item);
            }
        } else {
            const QString value = text(i);
            if (!IsBlank(value)) {
                AnimalValueTable->Append();
                AnimalValueTable->FieldByName(u"AnimalID"_s).SetAsString(animalId);
                AnimalValueTable->FieldByName(u"AnimalParameterID"_s).SetAsString(p.AnimalParameterID);
                AnimalValueTable->FieldByName(u"StringValue"_s).SetAsString(value);
                AnimalValueTable->Post();
            } else if (p.Mandatory) {
                CalcOk = false;
                MissingNote += item;
            }
        }
    }
    return true;
}

bool TFoderstatNF::AddYoungStockAnimal(TDataSet &interval)
{
    // Set before appendAnimal, since the value callbacks read the row through this pointer. It
    // refers to the caller's dataset, so it holds only as long as that dataset is alive and stands
    // on the same interval.
    columnRow_ = &interval;
    const TDataSet &h = *rationRow_;
    // Feed prices are loaded only when optimising, that is when calcKind_ is not 0. A failed load
    // returns before an animal row is written.
    if (calcKind_ != 0 &&
        !LoadFeedPrices(u"rv_besudf"_s, u"Price_Kg"_s, u"idudfst = "_s + QString::number(intOf(h, u"IDUDFST"_s)))) {
        CalcOk = false;
        return false;
    }
    const int type = intOf(h, u"KDDJTYP"_s);
    breed_ = intOf(h, u"KDRAS"_s);
    return appendAnimal(interval.FieldByName(u"IDUDFSTK"_s).AsString(), type, type, intervalText(interval, h),
                        [&](int i, double &v) { return YoungStockParameterValue(i, type, v); },
                        [&](int i) { return YoungStockStringValue(i); });
}

// Same pattern as AddYoungStockAnimal, with two differences: the prices are loaded for every kind
// of calculation, and KDEFKTYP 0 fixes the type to 1 for cows, while other checks take the type
// from the header.
bool TFoderstatNF::AddFeedingCheckAnimal(TDataSet &category)
{
    columnRow_ = &category;
    const TDataSet &e = *rationRow_;
    if (!LoadFeedPrices(u"rv_besefk"_s, u"PriceActual_Kg"_s, u"idefk = "_s + QString::number(intOf(e, u"IDEFK"_s)))) {
        CalcOk = false;
        return false;
    }
    const bool cows = intOf(e, u"KDEFKTYP"_s) == 0;
    const int type = cows ? 1 : intOf(e, u"KDDJTYP"_s);
    breed_ = intOf(e, u"KDRAS"_s);
    return appendAnimal(category.FieldByName(u"IDEFKTYP"_s).AsString(), type, type,
                        FeedingCheckCategoryText(category, e),
                        [&](int i, double &v) { return FeedingCheckParameterValue(i, type, v); },
                        [&](int i) { return FeedingCheckStringValue(i); });
}

// ---- One young-stock ration ------------------------------------------------------------------------------

bool TFoderstatNF::CalcYoungStockRation(const QString &filter, int kind, int rationId)
{
    // In a batch the messages must survive from one interval to the next, so clearing them is left
    // to whoever runs the batch.
    if (!BatchMode) {
        Messages.clear();
        LoadResultParameters(16);
    }
    ExtraLimitParams.clear();
    MissingNote.clear();
    CalcOk = true;
    calcKind_ = kind;
    recommendationError_.clear();
    // Kind 0 evaluates the amounts as they stand in the ration; any other kind lets the component
    // find them. Kind 2 is passed on as a separate switch to calculateOnComponent.
    const bool optimise = kind != 0;
    RecommendationTable = nullptr;
    recommended_.clear();
    unsentConstraints_ = 0;
    int first = 0, last = 0;
    bool done = false;
    // Declared outside the try block so that finish can hand them to endCalculation from any exit.
    // Tables not opened yet are passed as null pointers.
    std::unique_ptr<TUniTable> udf, udfk, udff, udffk, rapp;
    auto finish = [&] { endCalculation({udf.get(), udfk.get(), udff.get(), udffk.get(), rapp.get()}); };
    // The normal way out, also after a refusal: closes down first, then shows the messages. A list
    // is used when first and last differ, a plain error box for a single interval. In a batch
    // nothing is shown here.
    auto end = [&] {
        finish();
        if (!BatchMode && !Messages.isEmpty()) {
            if (first != last)
                ShowFoderstatList(u"Information"_s, Messages, 580);
            else
                errorBox(Messages.first());
        }
    };
    try {
        openClones(false);
        udf = herdTable(u"BESUDF"_s, u"IDUDFST"_s, u"IDUDFST = ?"_s, {rationId});
        udfk = herdTable(u"BESUDFK"_s, u"IDUDFSTK"_s, u"IDUDFST = ?"_s, {rationId});
        udff = herdTable(u"BESUDFF"_s, u"IDFODNR"_s, u"IDUDFST = ?"_s, {rationId});
        udffk = herdTable(u"BESUDFFK"_s, u"PARAMID"_s, u"IDUDFST = ?"_s, {rationId});
        // 2. ration, intervals, alternative
        const bool rationFound = udf->Locate(u"IDUDFST"_s, rationId);
        // Only noted at this point. The interval loop passes over its rows when the ration is
        // missing, so no animal is added and the check on an empty animal table makes the refusal.
        if (!rationFound)
            AddMissingNote(u", foderstat kan inte hittas"_s);
        // The filter narrows the intervals alone; the feed and control tables keep the rows of the
        // whole ration. CalcAllGrowthIntervals uses this to run one interval at a time.
        filterFirst(*udfk, filter);
        AnimalGroups.Load();
        selectAlternative(rationFound ? intOf(*udf, u"IDFSTGRP"_s) : CurrentAlternative);
        // 3. the young-stock optimisation limits
        int report = -1, group = -1;
        // Without Globals both ids stay -1 and the limits are looked up with those.
        if (Globals)
            Globals->ReportDefKey(12, report, group, 1);
        rapp = herdTable(u"RAPPDEFNF"_s, u"PARAMID"_s, u"IDGROUP = ? AND IDREPORT = ?"_s, {group, report});
        if (optimise && rapp->IsEmpty()) {
            CalcOk = false;
            AddMissingNote(u", optimeringsinställningar"_s);
        }
        // 4. documents; also without optimisation settings, so that the intervals name every
        // other missing item in the same refusal
        bool prepared = false;
        {
            if (!PrepareAnimalDataset()) {
                finish();
                return false;
            }
            // The constraint document is prepared in both modes; the feed side is either the
            // optimisation feeds or the fixed ration. If the first preparation fails, the second
            // is not tried.
            prepared = optimise ? PrepareOptFeedDataset() && PrepareOptConstraintDataset()
                                : PrepareRationDataset() && PrepareOptConstraintDataset();
            if (!prepared) {
                finish();
                return false;
            }
            if (optimise)
                AddOptFeeds();
            BuildCalcParamArray(*rapp, kind);
        }
        // 5. the intervals
        QSet<int> processed;
        bool limitsGiven = false;
        udfk->First();
        // Taken from the first filtered row even if it is inactive, while last moves along with
        // the active ones. With rows 2, 3 and 5, where 5 is inactive, the range becomes 2 to 3.
        if (!udfk->Eof())
            first = last = intOf(*udfk, u"IDUDFSTK"_s);
        if (prepared) {
            rationRow_ = udf.get();
            for (udfk->First(); !udfk->Eof(); udfk->Next()) {
                if (!rationFound || !flag(*udfk, u"KDAKTIV"_s))
                    continue;
                const int n = intOf(*udfk, u"IDUDFSTK"_s);
                // The interval number becomes part of field names such as VIGIVA3 or KDOPTSTA3,
                // and is accepted from 1 to 12, the same range as when the statuses are written
                // back.
                if (n < 1 || n > 12)
                    continue;
                last = n;
                processed.insert(n);
                const QString animalId = QString::number(n);
                // A failed interval has already cleared CalcOk. Going on with the next one lets it
                // add its own missing items to the same refusal.
                if (!AddYoungStockAnimal(*udfk))
                    continue;
                if (udff->IsEmpty()) {
                    CalcOk = false;
                    AddMissingNote(u", foder i foderstatsalternativ: "_s + QString::number(CurrentAlternative));
                } else {
                    for (udff->First(); !udff->Eof(); udff->Next()) {
                        const int feedId = HerdFeedStuffIdOf(udff->FieldByName(u"IDFODNR"_s).AsString());
                        // Feeds without an id for the calculation are left out, both of the fixed
                        // ration and of the limits.
                        if (feedId == -1)
                            continue;
                        if (!optimise) {
                            // The converted amount is posted to the feed row at once, zero
                            // included, and so remains there even if the run is refused later. The
                            // calculation itself gets a row only for amounts above zero.
                            const double dm = num(*udff, nf("VIGIVA", n)) * DmFactor(true);
                            udff->Edit();
                            udff->FieldByName(nf("VIGIVAKGTS", n)).SetAsFloat(dm);
                            udff->Post();
                            if (num(*udff, nf("VIGIVA", n)) > 0) {
                                WorkTable->Append();
                                WorkTable->FieldByName(u"FeedStuffID"_s).SetAsInteger(feedId);
                                WorkTable->FieldByName(u"AnimalID"_s).SetAsString(animalId);
                                WorkTable->FieldByName(u"Amount"_s).SetAsFloat(dm);
                                WorkTable->Post();
                            }
                        } else {
                            addLimitRow(*udff, n, feedId, animalId);
                        }
                    }
                }
                // No interval so far has given a positive amount, so there is nothing to evaluate.
                // The control values are cleared as well, or results of an earlier run would
                // remain beside a refused one.
                if (!optimise && WorkTable->IsEmpty()) {
                    CalcOk = false;
                    clearControlValues(*udffk, first, last);
                }
                if (optimise)
                    addConstraintRows(animalId, *rapp, limitsGiven);
            }
            // 6. checks
            if (CalcOk && AnimalTable->IsEmpty()) {
                // Reached only when nothing else has refused the run, so the note about active
                // intervals does not pile on top of a more exact reason.
                CalcOk = false;
                AddMissingNote(u", aktiva tillväxtintervall"_s);
            }
            if (CalcOk && fetchRecommendations())
                limitsGiven = true;
            // Limits may come from the settings or from fetched recommendations, so this test must
            // follow fetchRecommendations.
            if (CalcOk && optimise && !limitsGiven) {
                AddMissingNote(u", optimeringsgränser och/eller foderstatskontroller"_s);
                CalcOk = false;
            }
            if (CalcOk && optimise) {
                if (constraintsEmpty()) {
                    CalcOk = false;
                    AddMissingNote(ResultParams.isEmpty() ? u", foderstatskontroller"_s : u", optimeringsinställningar"_s);
                } else {
                    // The index is chosen before the locked limits are applied, because they
                    // address constraints by parameter and animal. Each processed interval goes
                    // through all control rows of the ration.
                    ConstraintTable->SetIndexFieldNames(u"ParameterID;AnimalID"_s);
                    for (int n : processed)
                        for (udffk->First(); !udffk->Eof(); udffk->Next())
                            applyLockedLimits(*udffk, n, QString::number(n));
                }
            }
        } else {
            CalcOk = false;
        }
        // 7. refused
        if (!CalcOk) {
            // Must come before end, which is what shows the messages.
            reportRefusal(filter, QString());
            end();
            return false;
        }
        // 8./9. the inputs on file, the component
        TDNDataSet *answer = nullptr;
        // A failure in the component is an expected outcome: it becomes a text and a false result.
        // Exceptions from the other steps go to the outer handler and on to the caller.
        try {
            answer = &calculateOnComponent(optimise, kind == 2, QString());
        } catch (...) {
            const QString text = componentErrorText(std::current_exception());
            if (optimise)
                Messages << u"Fel vid beräkning i NorFor ("_s + filter + u") "_s + text;
            else
                infoBox(u"Fel vid konsekvensberäkning! "_s + text);
            end();
            return false;
        }
        HerdFeeds->SetIndexFieldNames(u"FeedStuffID"_s);
        // 10.-12. write back (the old control values cleared as the rows are written)
        const QVariantMap keys{{u"IDUDFST"_s, rationId}};
        // Both kinds of answer are written by the same routine and differ in table and id field.
        // The animal id is the interval number as text; one that is not a number converts to 0,
        // which is never in processed and is therefore skipped.
        auto writeValues = [&](TDNDataSetTable *values, const QString &idField) {
            writeResultControls(
                *udffk, *rapp, values, idField, first, last,
                [&](const QString &animalId, int &n) {
                    n = animalId.toInt();
                    return processed.contains(n);
                },
                [&](const QString &) { return keys; });
        };
        if (optimise) {
            if (TDNDataSetTable *status = answer->GetTable(u"OptimizationStatus"_s)) {
                for (int recNo : status->RecNosInDocumentOrder()) {
                    status->SetRecNo(recNo);
                    const int n = status->FieldByName(u"AnimalID"_s).AsString().toInt();
                    if (n < 1 || n > 12)
                        continue;
                    const int code = status->FieldByName(u"Code"_s).AsInteger();
                    udf->Edit();
                    // Stored one higher than the kind: 1 is saved as 2, and 2 as 3.
                    udf->FieldByName(nf("KDOPTTYP", n)).SetAsInteger(kind + 1);
                    udf->FieldByName(nf("DAOPT", n)).SetAsDateTime(QDateTime::currentDateTime());
                    udf->FieldByName(nf("KDOPTSTA", n)).SetAsInteger(code);
                    udf->Post();
                    // An unsuccessful status only adds a message. The amounts and control values
                    // below are still written, and the method still returns true.
                    if (!IsLpSuccess(code) && udfk->Locate(u"IDUDFSTK"_s, n))
                        Messages << u"Tillväxtintervall: "_s + intervalText(*udfk, *udf) + u' ' + LpStatusText(code);
                }
            }
            TDNDataSetTable *amounts = answer->GetTable(u"OptimizedRation"_s);
            // The keys name just the ration; the interval is given by n, which picks the numbered
            // field within the feed row.
            writeOptimizedAmounts(*udff, amounts, [&](const QString &animalId, int &n, QVariantMap &feedKeys) {
                n = animalId.toInt();
                feedKeys = keys;
                return processed.contains(n);
            });
            writeValues(answer->GetTable(u"OptimizationParameterValue"_s), u"ParameterID"_s);
        } else {
            writeValues(answer->GetTable(u"FRCParameterValue"_s), u"FRCParameterID"_s);
        }
        done = true;
    } catch (...) {
        // Closes without showing messages, as the exception itself goes on to the caller.
        finish();
        throw;
    }
    end();
    return done;
}

// Hands calcEachRow three callbacks: one opens the active intervals, one gives the progress text
// for a row, and one calculates that row as a ration of its own.
bool TFoderstatNF::CalcAllGrowthIntervals(int rationId, int kind)
{
    std::unique_ptr<TUniTable> udf;
    return calcEachRow(
        u"Beräknar ungdjursfoderstat"_s, u"Optimerar foderstat för alla tillväxtintervall..."_s, 16,
        [&] {
            // The header is opened together with the intervals but kept in the outer variable,
            // because the text callback needs its basis code for each row.
            udf = herdTable(u"BESUDF"_s, u"IDUDFST"_s, u"IDUDFST = ?"_s, {rationId});
            return herdTable(u"BESUDFK"_s, u"IDUDFSTK"_s, u"IDUDFST = ? AND KDAKTIV = 1"_s, {rationId});
        },
        [&](TDataSet &udfk) {
            // Without a header or without both bounds there is no interval to describe, and the
            // text is left empty; the interval is not excluded by this.
            if (udf->IsEmpty() || !isSet(udfk, u"FOM"_s) || !isSet(udfk, u"TOM"_s))
                return QString();
            return u"Tillväxtgrupp: "_s + intervalText(udfk, *udf);
        },
        [&](TDataSet &udfk) {
            // For ration 7 and interval 3 the filter reads "IDUDFST=7 AND IDUDFSTK=3". The ration
            // id is passed along separately because the tables are opened with it as a bound
            // value.
            return CalcYoungStockRation(u"IDUDFST="_s + QString::number(rationId) + u" AND IDUDFSTK="_s +
                                            QString::number(intOf(udfk, u"IDUDFSTK"_s)),
                                        kind, rationId);
        });
}
