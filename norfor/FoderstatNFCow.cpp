// Type rations: the cow animal data of a column's levels and the calculation
// of one column (consequence, optimisation, auto-balancing) or of all active
// columns of a ration.

#include "norfor/FoderstatNF.h"
#include "norfor/FoderstatNFSupport.h"

#include "CommonSql/DbHost.h"
#include "CommonSql/ExtUtils.h"
#include "app/Globals.h"
#include "app/KtoBer.h"
#include "platform/core/Exceptions.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace foderstat;

// ---- Animal data ----------------------------------------------------------------------------------

int TFoderstatNF::ParityOf(int category, int level)
{
    // 1 stands for first calvers and 2 for older cows. Category 2 holds first calvers only. In
    // category 4 level 2 is theirs, and in category 5 levels 3 and 4 are, matching the captions in
    // ColumnCaption: category 5 with level 3 gives 1, with level 2 it gives 2.
    switch (category) {
    case 2: return 1;
    case 4: return level == 2 ? 1 : 2;
    case 5: return level >= 3 ? 1 : 2;
    default: return 2;
    }
}

int TFoderstatNF::AnimalTypeIdOf(int kind) { return kind == 1 ? 1 : kind; }

// Kind 2 works without a milk price, so 0 is returned and nothing is reported. For the other kinds
// a negative price means that none is set: the calculation is marked as refused, and the note is
// added once although the method is called for each level.
double TFoderstatNF::MilkPriceValue()
{
    if (calcKind_ == 2)
        return 0;
    if (MilkPrice < 0) {
        CalcOk = false;
        if (!MissingNote.contains(u"mjölkpris"_s))
            MissingNote += u", mjölkpris"_s;
    }
    return MilkPrice;
}

// Fills value and returns true, or returns false when the data is lacking or the parameter is not
// one handled here. BuildCowAnimals decides what false means: a mandatory parameter refuses the
// calculation, an optional one is left out. The method reads the current rows of rationRow_ and
// columnRow_, so both must be set and positioned first.
bool TFoderstatNF::CowParameterValue(int index, int level, double &value)
{
    const TDataSet &r = *rationRow_;
    const TDataSet &k = *columnRow_;
    const QString &id = AnimalParams.at(index).AnimalParameterID;
    const QString yieldField = nf("VIAVK", level);
    const bool hasYield = isSet(k, yieldField);
    const int category = intOf(k, u"IDFSTTYP"_s);
    const int parity = ParityOf(category, level);
    const int breed = intOf(r, u"KDRAS"_s);
    const bool fkWithCows = flag(r, u"KDFKIKO"_s);
    // The level's yield is milk when KDAVKMJK is set. Otherwise it is energy-corrected milk and is
    // converted with the column's fat and protein content. A level without a yield counts as
    // giving 0.
    if (id == u"milk"_s) {
        if (!hasYield)
            value = 0;
        else if (flag(r, u"KDAVKMJK"_s))
            value = num(k, yieldField);
        else
            value = MilkFromEcm(num(k, yieldField), num(k, u"PCFETT"_s), num(k, u"PCPROT"_s), 1);
        return true;
    }
    // The contents are stored in per cent and sent times ten: 4.2 becomes 42. With a yield but no
    // content the value is missing. Without a yield the content does not matter, so -1 is handed
    // over, which clamped() raises to the parameter's minimum if that is higher.
    if (id == u"f_milk"_s || id == u"p_milk"_s) {
        const QString field = id == u"f_milk"_s ? u"PCFETT"_s : u"PCPROT"_s;
        if (isSet(k, field)) {
            value = num(k, field) * 10;
            return true;
        }
        if (hasYield)
            return false;
        value = -1;
        return true;
    }
    // Categories 1 to 3 take the weight from the column, the others from the ration. When first
    // calvers are fed with the cows, their share PCFK weights the two: 30 per cent at 580 and the
    // rest at 650 gives 0.7 * 650 + 0.3 * 580 = 629.
    if (id == u"BW_cur"_s) {
        const double pcfk = num(r, u"PCFK"_s);
        if (category >= 1 && category <= 3) {
            if (!isSet(k, u"VILEVVIKT"_s))
                return false;
            if (fkWithCows && isSet(r, u"VILVIKTFK"_s) && isSet(r, u"PCFK"_s))
                value = (100 - pcfk) / 100 * num(k, u"VILEVVIKT"_s) + pcfk / 100 * num(r, u"VILVIKTFK"_s);
            else
                value = num(k, u"VILEVVIKT"_s);
            return true;
        }
        if (fkWithCows && isSet(r, u"VILVIKTSFK"_s) && isSet(r, u"PCFK"_s)) {
            value = (100 - pcfk) / 100 * num(r, u"VILVIKTSKO"_s) + pcfk / 100 * num(r, u"VILVIKTSFK"_s);
            return true;
        }
        // Without a mixed weight, the parity of the level picks which of the ration's two weights
        // applies.
        const QString field = parity == 2 ? u"VILVIKTSKO"_s : u"VILVIKTSFK"_s;
        if (!isSet(r, field))
            return false;
        value = num(r, field);
        return true;
    }
    if (id == u"Lactation"_s) {
        value = parity;
        return true;
    }
    if (id == u"DIM"_s) {
        value = intOf(k, u"ANDAGEKLV"_s);
        return true;
    }
    // First calvers get the whole gain. In a mixed group the gain is spread by their share: 30 per
    // cent and a gain of 0.2 gives 0.06 per animal. Older cows on their own get 0, and so does
    // every level when FirstCalverGainOn is off.
    if (id == u"gain_P1"_s) {
        value = 0;
        if (FirstCalverGainOn) {
            if (parity == 1)
                value = FirstCalverGain;
            else if (fkWithCows)
                value = num(r, u"PCFK"_s) / 100 * FirstCalverGain;
        }
        return true;
    }
    if (id == u"animal_count"_s) {
        value = 1;
        return true;
    }
    if (id == u"BCS_calv"_s) {
        value = BreedHullStart(breed, 1);
        return true;
    }
    if (id == u"BCS_end"_s) {
        value = BreedHullEnd(breed, 1);
        return true;
    }
    if (id == u"PricePerKgECM"_s) {
        value = MilkPriceValue();
        return true;
    }
    if (id == u"kg_BCS"_s) {
        value = BreedVikdhull(breed, 1);
        return true;
    }
    if (id == u"BW_exp"_s || id == u"BW_calv"_s) {
        value = BreedAdultWeight(breed, 1);
        return true;
    }
    // For category 4 the gestation day comes from DryPeriodGestDay, for category 5 from the level,
    // the breed and the ration's days before calving for cows and first calvers. The remaining
    // categories use the day entered in the column.
    if (id == u"gest_day"_s) {
        if (category == 4)
            value = DryPeriodGestDay();
        else if (category == 5)
            value = CloseUpGestDay(level, breed, intOf(r, u"ANTDFKLVKO"_s), intOf(r, u"ANTDFKLVFK"_s));
        else
            value = intOf(k, u"ANDRDAG"_s);
        return true;
    }
    return false;
}

// An empty text means that there is no value, which the caller treats as missing when the
// parameter is mandatory. The animal id is built with the same ColumnAnimalId call as the AnimalID
// key of the animal row, so the two agree.
QString TFoderstatNF::StringParameterValue(int index, int level)
{
    const QString &id = AnimalParams.at(index).AnimalParameterID;
    if (id == u"Animal_ID"_s)
        return ColumnAnimalId(intOf(*columnRow_, u"IDQLMSTK"_s), level);
    if (id == u"Dry"_s)
        return intOf(*columnRow_, nf("VIAVK", level)) == 0 ? u"Yes"_s : u"No"_s;
    if (id == u"FeedingStrategy"_s)
        return Alternatives.Strategy(CurrentAlternative);
    if (id == u"Race"_s)
        return NorForRaceOf(intOf(*rationRow_, u"KDRAS"_s), 0);
    if (id == u"Stable"_s)
        return StableOf(intOf(*rationRow_, u"IDDJGRP"_s));
    return QString();
}

namespace {
// Values outside the parameter's range are moved to its nearest limit instead of being refused:
// with limits 0 and 60, a value of 72 is sent as 60.
double clamped(const TAnimalParameterData &p, double v)
{
    if (v < p.ValidateMin)
        return p.ValidateMin;
    if (v > p.ValidateMax)
        return p.ValidateMax;
    return v;
}
} // namespace

// Adds one animal with its parameter values for each level in scope, and returns whether at least
// one was added. A missing mandatory parameter clears CalcOk but does not end the loops, so the
// user gets the whole list of what is lacking at once. The true result therefore does not mean
// that the data is complete.
bool TFoderstatNF::BuildCowAnimals()
{
    const int rationId = intOf(*rationRow_, u"IDQLMST"_s);
    if (calcKind_ != 0) {
        // A passed price check never clears a finding of an earlier step.
        if (!LoadFeedPrices(u"rv_bestyp"_s, u"Price_Kg"_s, u"idqlmst = "_s + QString::number(rationId))) {
            CalcOk = false;
            return false;
        }
    }
    const int column = intOf(*columnRow_, u"IDQLMSTK"_s);
    const int category = intOf(*columnRow_, u"IDFSTTYP"_s);
    bool added = false;
    for (int n = levelFirst_; n <= levelLast_; ++n) {
        const QString yieldField = nf("VIAVK", n);
        // In categories 1 to 3 a level exists only when it has a yield. The dry and close-up
        // levels of categories 4 and 5 are defined by their number and need none.
        if (!inLevels(n) || (category >= 1 && category <= 3 && !isSet(*columnRow_, yieldField)))
            continue;
        const QString animalId = ColumnAnimalId(column, n);
        AnimalTable->Append();
        AnimalTable->FieldByName(u"AnimalID"_s).SetAsString(animalId);
        AnimalTable->FieldByName(u"AnimalTypeID"_s).SetAsInteger(1);
        AnimalTable->Post();
        added = true;
        // Later steps look in builtLevels_ before they add ingredients, limits or constraints, so
        // that no such row refers to an animal that was never created.
        builtLevels_.insert(n);
        const QString item = u", parametervärde %1 för avkastningsnivå "_s + columnRow_->FieldByName(yieldField).AsString();
        for (int i = 0; i < int(AnimalParams.size()); ++i) {
            const TAnimalParameterData &p = AnimalParams[i];
            if (IsBlank(p.AnimalParameterID) || (p.AnimalTypeID != 1 && p.AnimalTypeID != 5))
                continue;
            if (p.IsDecimal) {
                double v = 0;
                if (CowParameterValue(i, n, v)) {
                    AnimalValueTable->Append();
                    AnimalValueTable->FieldByName(u"AnimalID"_s).SetAsString(animalId);
                    AnimalValueTable->FieldByName(u"AnimalParameterID"_s).SetAsString(p.AnimalParameterID);
                    AnimalValueTable->FieldByName(u"DecimalValue"_s).SetAsFloat(clamped(p, v));
                    AnimalValueTable->Post();
                } else if (p.Mandatory) {
                    CalcOk = false;
                    AddMissingNote(item.arg(AnimalParameterCaption(p.AnimalParameterID)));
                }
            } else {
                const QString text = StringParameterValue(i, n);
                if (!IsBlank(text)) {
                    AnimalValueTable->Append();
                    AnimalValueTable->FieldByName(u"AnimalID"_s).SetAsString(animalId);
                    AnimalValueTable->FieldByName(u"AnimalParameterID"_s).SetAsString(p.AnimalParameterID);
                    AnimalValueTable->FieldByName(u"StringValue"_s).SetAsString(text);
                    AnimalValueTable->Post();
                } else if (p.Mandatory) {
                    CalcOk = false;
                    MissingNote += item.arg(AnimalParameterCaption(p.AnimalParameterID));
                }
            }
        }
    }
    return added;
}

// Categories 4 and 5 have fixed names for their levels. Otherwise the yield names the level: yield
// 35 at level 3 gives "Avkastning (3): 35", while level 21 shows M in place of its number. A
// missing column row, field or yield gives a single blank. The row is read through columnRow_, so
// callers must point it at the right column.
QString TFoderstatNF::ColumnCaption(int category, int level, const QString &daysCows,
                                    const QString &daysFirstCalvers) const
{
    if (category == 4 && (level == 1 || level == 2))
        return level == 1 ? u"Äldre kor"_s : u"1:a kalvare"_s;
    if (category == 5 && level >= 1 && level <= 4) {
        switch (level) {
        case 1: return u"Äldre kor -"_s + daysCows + u" f klv"_s;
        case 2: return u"Äldre kor vid klv"_s;
        case 3: return u"1:a kalvare -"_s + daysFirstCalvers + u" f klv"_s;
        default: return u"1:a kalvare vid klv"_s;
        }
    }
    const QString field = nf("VIAVK", level);
    if (columnRow_ && columnRow_->FindField(field) && isSet(*columnRow_, field)) {
        const QString yield = columnRow_->FieldByName(field).AsString();
        return level == 21 ? u"Avkastning (M): "_s + yield
                           : u"Avkastning ("_s + QString::number(level) + u"): "_s + yield;
    }
    return u" "_s;
}

// ---- Shared pieces of the write-back -----------------------------------------------------------------

void TFoderstatNF::addLimitRow(TDataSet &feed, int n, int feedId, const QString &animalId)
{
    // Translates the lock and limits of one feed at level n into a limit row in dry matter. No row
    // is written when the feed is not locked, has no minimum above 0 and has no maximum.
    const bool locked = flag(feed, nf("KDLAASGI", n));
    const bool minSet = isSet(feed, nf("VIMINGIV", n));
    const bool maxSet = isSet(feed, nf("VIMAXGIV", n));
    const double amount = num(feed, nf("VIGIVA", n));
    const double mn = num(feed, nf("VIMINGIV", n));
    const double mx = num(feed, nf("VIMAXGIV", n));
    if (!(locked || mn > 0 || (maxSet && mx >= 0)))
        return;
    // The factor is that of the feed last looked up, so the caller's HerdFeedStuffIdOf call must
    // come before this method without another feed lookup in between.
    const double dm = DmFactor(true);
    FeedLimitTable->Append();
    FeedLimitTable->FieldByName(u"FeedStuffId"_s).SetAsInteger(feedId);
    FeedLimitTable->FieldByName(u"AnimalID"_s).SetAsString(animalId);
    // A feed locked at 0 is kept out by a maximum of 0 alone. A feed locked at 10 with a factor of
    // 0.35 gets 3.5 as both minimum and maximum, which leaves the optimisation no room to change
    // it.
    if (locked && amount == 0) {
        FeedLimitTable->FieldByName(u"Max"_s).SetAsFloat(0);
    } else if (locked) {
        FeedLimitTable->FieldByName(u"Min"_s).SetAsFloat(amount * dm);
        FeedLimitTable->FieldByName(u"Max"_s).SetAsFloat(amount * dm);
    } else if (mn == 0 && mx == 0) {
        FeedLimitTable->FieldByName(u"Max"_s).SetAsFloat(0);
    } else {
        // An unset limit is left empty rather than written as 0, because a maximum of 0 would shut
        // the feed out.
        if (minSet)
            FeedLimitTable->FieldByName(u"Min"_s).SetAsFloat(mn * dm);
        if (maxSet)
            FeedLimitTable->FieldByName(u"Max"_s).SetAsFloat(mx * dm);
    }
    FeedLimitTable->Post();
}

// Writes one constraint row per parameter for the animal, also when limitRows has no limits for
// it. hasConstraint is only ever raised, so a limit found for one level still counts after the
// following levels.
void TFoderstatNF::addConstraintRows(const QString &animalId, TDataSet &limitRows, bool &hasConstraint)
{
    auto add = [&](const QString &param, bool counts) {
        ConstraintTable->Append();
        ConstraintTable->FieldByName(u"ParameterID"_s).SetAsString(param);
        ConstraintTable->FieldByName(u"AnimalID"_s).SetAsString(animalId);
        if (limitRows.Locate(u"PARAMID"_s, param)) {
            const TField &mn = limitRows.FieldByName(u"MINVALUE"_s);
            const TField &mx = limitRows.FieldByName(u"MAXVALUE"_s);
            if (counts && (!mn.IsNull() || !mx.IsNull()))
                hasConstraint = true;
            if (!mn.IsNull())
                ConstraintTable->FieldByName(u"Min"_s).SetAsFloat(mn.AsFloat());
            if (!mx.IsNull())
                ConstraintTable->FieldByName(u"Max"_s).SetAsFloat(mx.AsFloat());
        }
        ConstraintTable->Post();
    };
    // Parameters that are in CalcParams get no constraint row from this loop. ExtraLimitParams do
    // get rows, but their limits do not count as a reason to optimise.
    for (const QString &param : ResultParams)
        if (!CalcParams.contains(param))
            add(param, true);
    for (const QString &param : ExtraLimitParams)
        add(param, false);
}

// The limits the user locked on a control replace those already in the constraint row. Both ends
// are written: one that is null on the control empties the one in the constraint, so a limit from
// the report settings does not survive beside the locked ones. This must run after
// addConstraintRows and the recommendations.
void TFoderstatNF::applyLockedLimits(TDataSet &controls, int n, const QString &animalId)
{
    if (!flag(controls, nf("KDLAASFK", n)))
        return;
    const QString param = controls.FieldByName(u"PARAMID"_s).AsString();
    if (ConstraintTable->Locate(u"ParameterID;AnimalID"_s, QVariantList{param, animalId})) {
        ConstraintTable->Edit();
    } else {
        ConstraintTable->Append();
        ConstraintTable->FieldByName(u"ParameterID"_s).SetAsString(param);
        ConstraintTable->FieldByName(u"AnimalID"_s).SetAsString(animalId);
    }
    const TField &mn = controls.FieldByName(nf("MINVARDE", n));
    const TField &mx = controls.FieldByName(nf("MAXVARDE", n));
    ConstraintTable->FieldByName(u"Min"_s).SetValue(mn.IsNull() ? QVariant() : QVariant(mn.AsFloat()));
    ConstraintTable->FieldByName(u"Max"_s).SetValue(mx.IsNull() ? QVariant() : QVariant(mx.AsFloat()));
    ConstraintTable->Post();
}

// Works on the current row, which the caller must have put in edit mode and must post. The value
// is emptied for the levels in scope, while the limits of a locked level are kept because they are
// the user's input.
void TFoderstatNF::clearControlLevels(TDataSet &controls, int first, int last)
{
    for (int n = first; n <= last; ++n) {
        if (!inLevels(n))
            continue;
        controls.FieldByName(nf("FKVARDE", n)).Clear();
        if (!flag(controls, nf("KDLAASFK", n))) {
            controls.FieldByName(nf("MINVARDE", n)).Clear();
            controls.FieldByName(nf("MAXVARDE", n)).Clear();
        }
    }
}

void TFoderstatNF::clearControlValues(TDataSet &controls, int first, int last)
{
    for (controls.First(); !controls.Eof(); controls.Next()) {
        controls.Edit();
        clearControlLevels(controls, first, last);
        controls.Post();
    }
}

// A negative number marks a row as old and not yet written again. It also frees the positive
// numbers, so new rows can take them without meeting an old one. Rows numbered 0 are not marked
// and so are not removed by deleteNegativeRows.
void TFoderstatNF::negateRowNumbers(TDataSet &rows)
{
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const int nr = intOf(rows, u"IDRADNR"_s);
        if (nr > 0) {
            rows.Edit();
            rows.FieldByName(u"IDRADNR"_s).SetAsInteger(-nr);
            rows.Post();
        }
    }
}

void TFoderstatNF::deleteNegativeRows(TDataSet &rows)
{
    rows.First();
    while (!rows.Eof()) {
        // Deleting moves the cursor on to the following row, so Next is called only when nothing
        // was deleted; calling it both times would skip rows.
        if (intOf(rows, u"IDRADNR"_s) < 0)
            rows.Delete();
        else
            rows.Next();
    }
}

// Looks up the number of decimals in the OFC or FRC definitions and falls back on 2 when the
// definitions are not open or lack the parameter. Only FRC results are remembered, the fallback
// included.
int TFoderstatNF::decimalsOf(const QString &param, bool ofc) const
{
    TClientDataSet *defs = ofc ? OfcParamDefs.get() : FrcParamDefs.get();
    if (!ofc) {
        // the definitions stay the same during a calculation (openClones starts afresh)
        const auto known = frcDecimals_.constFind(param);
        if (known != frcDecimals_.constEnd())
            return *known;
    }
    const QString key = ofc ? u"OFCParameterID"_s : u"FRCParameterID"_s;
    int decimals = 2;
    if (defs && defs->Active() && defs->Locate(key, param))
        decimals = defs->FieldByName(u"DecimalPlaces"_s).AsInteger();
    if (!ofc)
        frcDecimals_.insert(param, decimals);
    return decimals;
}

// Positions on the parameter's row, or appends one with the given keys, and leaves it in edit mode
// for the caller to post. The result tells whether the row changes its place. The sign is ignored,
// since renumbering may have negated the number: -4 at position 3 is still place 4 and has not
// moved.
bool TFoderstatNF::beginControlRow(TDataSet &controls, const QString &param, int position,
                                   const QVariantMap &newRowKeys)
{
    if (controls.Locate(u"PARAMID"_s, param)) {
        controls.Edit();
    } else {
        controls.Append();
        for (auto it = newRowKeys.begin(); it != newRowKeys.end(); ++it)
            controls.FieldByName(it.key()).SetValue(it.value());
        controls.FieldByName(u"PARAMID"_s).SetAsString(param);
    }
    const bool moved = std::abs(intOf(controls, u"IDRADNR"_s)) != position + 1;
    controls.FieldByName(u"IDRADNR"_s).SetAsInteger(position + 1);
    return moved;
}

// Writes the value and limits of one level into the row being edited. An unusable value leaves the
// field as it was, so old values must be cleared beforehand. A locked level keeps its limits as
// long as the row has not moved. Otherwise they come from the recommendation for this animal and
// parameter or, without one, from the report settings.
void TFoderstatNF::setControlLevel(TDataSet &controls, TDataSet &limitRows, const QString &param, int n,
                                   const QString &animalId, const QVariant &value, const QVariant &maxAtRation,
                                   bool moved)
{
    const int decimals = decimalsOf(param, false);
    if (HasNorForValue(value))
        controls.FieldByName(nf("FKVARDE", n)).SetAsFloat(RoundToDecimals(decimals, value.toDouble()));
    if (flag(controls, nf("KDLAASFK", n)) && !moved)
        return;
    // The map is consulted only while the recommendation table is active; otherwise the lookup
    // counts as not found and the settings in limitRows apply.
    const auto recommended = RecommendationTable && RecommendationTable->Active()
                                 ? recommended_.constFind(recommendedKey(animalId, param))
                                 : recommended_.constEnd();
    if (recommended != recommended_.constEnd()) {
        // The upper limit is the one of the ration calculated: the recommendations came before
        // it, a mineral's at the intake expected of the animal, the answer's at the ration's own.
        const std::optional<double> max = HasNorForValue(maxAtRation) ? std::optional(maxAtRation.toDouble())
                                                                      : recommended->max;
        // Each end is written only when it exists. The minimum comes from the recommendation
        // alone, while the maximum may have been replaced by the one from the answer.
        if (recommended->min)
            controls.FieldByName(nf("MINVARDE", n)).SetAsFloat(RoundToDecimals(decimals, *recommended->min));
        if (max)
            controls.FieldByName(nf("MAXVARDE", n)).SetAsFloat(RoundToDecimals(decimals, *max));
    } else if (limitRows.Locate(u"PARAMID"_s, param)) {
        // Limits from the settings are copied as entered, without the rounding that
        // recommendations get.
        const TField &mn = limitRows.FieldByName(u"MINVALUE"_s);
        const TField &mx = limitRows.FieldByName(u"MAXVALUE"_s);
        if (!mn.IsNull())
            controls.FieldByName(nf("MINVARDE", n)).SetAsFloat(mn.AsFloat());
        if (!mx.IsNull())
            controls.FieldByName(nf("MAXVARDE", n)).SetAsFloat(mx.AsFloat());
    }
}

// Runs write between marking the rows and removing those still marked. A row survives when write
// gives it a positive number again, and a row that is not touched is deleted.
void TFoderstatNF::renumberRows(TDataSet &rows, const std::function<void()> &write)
{
    negateRowNumbers(rows);
    try {
        write();
    } catch (...) {
        // A row left in edit or insert mode is cancelled first, because the clean-up has to move
        // through the table. The error is passed on once no negative numbers are left.
        if (rows.State() != platform::ds::DataSetState::Browse)
            rows.Cancel();
        deleteNegativeRows(rows);
        throw;
    }
    deleteNegativeRows(rows);
}

// Writes the component's results for a column into its control rows, in four passes: group the
// results by parameter, delete rows without a result, free the numbers that are needed, then write
// each group. The level callback turns an animal id into a level or rejects it, and newRowKeys
// supplies the key fields of a row that has to be added. The caller must have filtered controls to
// the column.
void TFoderstatNF::writeResultControls(TDataSet &controls, TDataSet &limitRows, TDNDataSetTable *values,
                                       const QString &idField, int first, int last,
                                       const std::function<bool(const QString &, int &)> &level,
                                       const std::function<QVariantMap(const QString &)> &newRowKeys)
{
    // the value rows that count, grouped by parameter in the order of the result list's index
    struct Value {
        int n;
        QString animalId;
        QVariant value;
        QVariant max;   // the upper recommendation at the ration
    };
    struct Group {
        QString param;
        int position;
        QString animalId;   // of the group's first row: the keys of a new control row
        QList<Value> levels;
    };
    QList<Group> groups;
    if (values) {
        // The sort order puts the rows of one parameter next to each other. The grouping below
        // compares with the last group only, so in another order a parameter would be split over
        // several groups.
        values->SetIndexFieldNames(idField + u";AnimalID"_s);
        // The field is optional: without it the maximum is empty, and setControlLevel keeps the
        // recommendation's own.
        const TField *max = values->FindField(u"MaxRecommendation"_s);
        for (values->First(); !values->Eof(); values->Next()) {
            const QString animalId = values->FieldByName(u"AnimalID"_s).AsString();
            int n = 0;
            if (!level(animalId, n))
                continue;
            const QString param = values->FieldByName(idField).AsString();
            const int position = ResultParams.indexOf(param);
            if (position < 0)
                continue;
            if (groups.isEmpty() || groups.last().param != param)
                groups.append({param, position, animalId, {}});
            groups.last().levels.append(
                {n, animalId, values->FieldByName(u"Value"_s).Value(), max ? max->Value() : QVariant()});
        }
    }
    // The control row of each parameter takes its place in the result list; rows of no
    // parameter in the list go (a row numbered 0 stays, its values cleared). Every row is
    // posted once: its old values of the levels cleared and the new ones set in one edit.
    // A row is first moved out of the way (its number negated) only when the number it
    // takes is held by another row that stays.
    QHash<int, int> target;   // number of a row written -> its place
    // Take a result list A, B with B stored as row 1 and A as row 2: target becomes 2 -> 1 and 1
    // -> 2. Each number is wanted by the other row, so both are negated to -2 and -1 before being
    // written as 1 and 2.
    for (const Group &g : groups)
        if (controls.Locate(u"PARAMID"_s, g.param) && !target.contains(intOf(controls, u"IDRADNR"_s)))
            target.insert(intOf(controls, u"IDRADNR"_s), g.position + 1);
    controls.First();
    while (!controls.Eof()) {
        const int nr = intOf(controls, u"IDRADNR"_s);
        if (nr != 0 && !target.contains(nr))
            controls.Delete();
        else
            controls.Next();
    }
    try {
        // Collected after the deletions, so the number of a deleted row counts as free and the row
        // that takes it needs no extra post.
        QSet<int> held;
        for (controls.First(); !controls.Eof(); controls.Next())
            held.insert(intOf(controls, u"IDRADNR"_s));
        for (controls.First(); !controls.Eof(); controls.Next()) {
            const int nr = intOf(controls, u"IDRADNR"_s);
            const auto it = target.constFind(nr);
            if (nr > 0 && it != target.constEnd() && *it != nr && held.contains(*it)) {
                controls.Edit();
                controls.FieldByName(u"IDRADNR"_s).SetAsInteger(-nr);
                controls.Post();
            }
        }
        // A row is emptied once. Should a second group have the same place, the levels written by
        // the first are not wiped.
        QSet<int> cleared;   // the places of the rows whose old values are cleared
        for (const Group &g : groups) {
            // The search goes by parameter and not by number, so it also finds a row whose number
            // was negated above.
            bool found = controls.Locate(u"PARAMID"_s, g.param);
            if (found) {
                controls.Edit();
                if (!cleared.contains(g.position)) {
                    clearControlLevels(controls, first, last);
                    cleared.insert(g.position);
                }
            } else {
                controls.Append();
                const QVariantMap keys = newRowKeys(g.animalId);
                for (auto k = keys.begin(); k != keys.end(); ++k)
                    controls.FieldByName(k.key()).SetValue(k.value());
                controls.FieldByName(u"PARAMID"_s).SetAsString(g.param);
                cleared.insert(g.position);
            }
            // Compared before the new number is stored, as afterwards the row would never seem to
            // have moved. The sign is ignored because of the negation above.
            const bool moved = std::abs(intOf(controls, u"IDRADNR"_s)) != g.position + 1;
            controls.FieldByName(u"IDRADNR"_s).SetAsInteger(g.position + 1);
            for (const Value &v : g.levels)
                setControlLevel(controls, limitRows, g.param, v.n, v.animalId, v.value, v.max, moved);
            controls.Post();
        }
        // rows numbered 0 of no parameter in the list: their values cleared
        for (controls.First(); !controls.Eof(); controls.Next())
            if (intOf(controls, u"IDRADNR"_s) == 0 && !target.contains(0)) {
                controls.Edit();
                clearControlLevels(controls, first, last);
                controls.Post();
            }
    } catch (...) {
        // The unfinished row is dropped before the negated ones are removed, so the table is left
        // in browse mode and without temporary numbers when the error goes on.
        if (controls.State() != platform::ds::DataSetState::Browse)
            controls.Cancel();
        deleteNegativeRows(controls);
        throw;
    }
}

// Stores the optimised amounts per feed and level. The level callback turns an animal id into a
// level and the key fields of the feed row, or rejects it. Because the work runs inside
// renumberRows, a feed that gets no amount here keeps its negative number and is deleted.
void TFoderstatNF::writeOptimizedAmounts(TDataSet &feeds, TDNDataSetTable *amounts,
                                         const std::function<bool(const QString &, int &, QVariantMap &)> &level)
{
    // every feed row renumbered by the feed table; the rows of one feed grouped, its feed row
    // posted once for all its levels
    renumberRows(feeds, [&] {
        if (!amounts)
            return;
        // Sorting by feed first keeps all levels of a feed together, which is what allows one edit
        // and one post per feed row.
        amounts->SetIndexFieldNames(u"FeedStuffID;AnimalID"_s);
        // a feed's herd row (its formatted id and dry matter) and its row in the
        // alternative, looked up once for all its levels
        struct Feed {
            QString formatted;
            double fromDryMatter = 1;
            int row = -1;
        };
        QHash<qint64, Feed> known;
        QString editingFeed;
        for (amounts->First(); !amounts->Eof(); amounts->Next()) {
            int n = 0;
            QVariantMap keys;
            if (!level(amounts->FieldByName(u"AnimalID"_s).AsString(), n, keys))
                continue;
            const qint64 feedStuffId = amounts->FieldByName(u"FeedStuffID"_s).AsLargeInt();
            auto feed = known.constFind(feedStuffId);
            if (feed == known.constEnd()) {
                Feed f;
                f.formatted = FormattedIdOf(feedStuffId);
                if (!f.formatted.isEmpty()) {
                    // Taken right after FormattedIdOf because DmFactor has no feed argument and
                    // depends on the herd row just found. The value is kept in known, so a later
                    // lookup of another feed cannot change it.
                    f.fromDryMatter = DmFactor(false);
                    f.row = FeedRowOf(f.formatted);
                }
                feed = known.insert(feedStuffId, f);
            }
            const QString &formatted = feed->formatted;
            // A feed without a herd row, or one that has no row in the alternative, is skipped,
            // since it has neither an id nor a place to be stored under.
            if (formatted.isEmpty())
                continue;
            const int row = feed->row;
            if (row < 0)
                continue;
            QStringList fields = keys.keys();
            QVariantList values = keys.values();
            fields << u"IDFODNR"_s;
            values << formatted;
            // The joined key values tell when the next feed row begins: ration 12, column 3 and
            // feed F give "12|3|F|". When the key changes, the row being edited is posted before
            // another is located, so no edit is open when the cursor moves.
            QString feedKey;
            for (const QVariant &v : values)
                feedKey += v.toString() + u'|';
            if (feedKey != editingFeed) {
                if (!editingFeed.isEmpty())
                    feeds.Post();
                if (feeds.Locate(fields.join(u';'), values)) {
                    feeds.Edit();
                } else {
                    feeds.Append();
                    for (int i = 0; i < fields.size(); ++i)
                        feeds.FieldByName(fields.at(i)).SetValue(values.at(i));
                }
                // The positive number from the feed table is what keeps this row from being
                // deleted at the end.
                feeds.FieldByName(u"IDRADNR"_s).SetAsInteger(row);
                editingFeed = feedKey;
            }
            const double amount = amounts->FieldByName(u"Amount"_s).AsFloat();
            // The component answers in dry matter. The amount as fed is converted and rounded to
            // two decimals, while the dry matter itself is kept as received: 3.333 with a factor
            // of 2.5 is stored as 8.33 and 3.333.
            feeds.FieldByName(nf("VIGIVA", n)).SetAsFloat(RoundToDecimals(2, amount * feed->fromDryMatter));
            feeds.FieldByName(nf("VIGIVAKGTS", n)).SetAsFloat(amount);
        }
        // The loop posts a row when the next one begins, so the last row is still open here.
        if (!editingFeed.isEmpty())
            feeds.Post();
    });
}

// Each note starts with a comma and a blank, which lets them be added in any order. Cutting the
// first two characters turns ", mjölkpris, fodermängder" into "mjölkpris, fodermängder".
QString TFoderstatNF::missingList() const { return TrimLeftBlanks(MissingNote.mid(2)); }

// A single calculation shows its message at once. A batch collects it with the name of the target,
// and a text that is already there is not added again.
void TFoderstatNF::reportMissing(const QString &lead, const QString &target)
{
    if (!BatchMode) {
        infoBox(lead + missingList() + u" saknas!"_s);
        return;
    }
    const QString text = lead + missingList() + (target.isEmpty() ? QString() : u" för "_s + target) + u" saknas!"_s;
    if (!Messages.contains(text))
        Messages << text;
}

// Turns a failed recommendation call into a refusal: CalcOk is cleared and the text is kept for
// reportRefusal. Aborts and database errors are not about the recommendations and go on to the
// caller. Handlers are tried in order, so the general one must stay last.
bool TFoderstatNF::fetchRecommendations()
{
    try {
        return LoadRecommendations();
    } catch (const platform::EAbort &) {
        throw;
    } catch (const platform::EDatabaseError &) {
        throw;
    } catch (const std::exception &) {
        CalcOk = false;
        recommendationError_ = componentErrorText(std::current_exception());
        return false;
    }
}

// An error from the recommendations is reported instead of the missing list. Without such an
// error, an optimisation names what is missing, while a consequence calculation, kind 0, adds no
// message here.
void TFoderstatNF::reportRefusal(const QString &where, const QString &target)
{
    if (!recommendationError_.isEmpty()) {
        if (calcKind_ != 0)
            Messages << u"Fel vid beräkning i NorFor ("_s + where + u") "_s + recommendationError_;
        else
            infoBox(u"Fel vid konsekvensberäkning! "_s + recommendationError_);
        return;
    }
    if (calcKind_ != 0)
        reportMissing(u"Optimering kan inte utföras då "_s, target);
}

// Rethrows the exception to find its type and returns its cleaned text. An abort is not turned
// into text but leaves this method as an exception, so a caller's catch block must expect to be
// left that way and have its clean-up further out.
QString TFoderstatNF::componentErrorText(std::exception_ptr error) const
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::EAbort &) {
        throw;
    } catch (const platform::Exception &e) {
        return cleanError(e.message());
    } catch (const std::exception &e) {
        return cleanError(QString::fromLocal8Bit(e.what()));
    }
}

namespace {
QString columnTitle(const TDataSet &k)
{
    return QlmstColumnTitle(intOf(k, u"IDFSTTYP"_s), k.FieldByName(u"ANDAGEKLVF"_s).Value(),
                            k.FieldByName(u"ANDAGEKLVT"_s).Value());
}
} // namespace

namespace {
// The column a clause "IDQLMST=<ration> AND IDQLMSTK=<column>" names; 0 for any other clause.
int columnOfClause(const QString &where, int rationId)
{
    // With ration 12, "IDQLMST=12 AND IDQLMSTK=3" gives 3. A clause with further conditions, or
    // one for another ration, gives 0, and CalcCowRation then reads the rows of all columns and
    // relies on the filter.
    static const QRegularExpression re(uR"(^\s*IDQLMST\s*=\s*(\d+)\s+AND\s+IDQLMSTK\s*=\s*(\d+)\s*$)"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(where);
    if (!m.hasMatch() || m.captured(1).toInt() != rationId)
        return 0;
    return m.captured(2).toInt();
}
} // namespace

// ---- One column ---------------------------------------------------------------------------------------

bool TFoderstatNF::CalcCowRation(const QString &where, int kind, int rationId, int level)
{
    // In a batch, calcEachRow has already cleared the messages and loaded the result list. Doing
    // it here as well would lose the messages of the columns before this one.
    if (!BatchMode) {
        Messages.clear();
        LoadResultParameters(10);
    }
    ExtraLimitParams.clear();
    MissingNote.clear();
    CalcOk = true;
    calcKind_ = kind;
    recommendationError_.clear();
    const bool optimise = kind != 0;
    // Level 99 stands for all levels and starts as 1 to 21, to be narrowed in step 8. Levels asked
    // for by CalcCowLevels take precedence: 3, 7 and 9 give the range 3 to 9, and inLevels skips
    // the numbers in between.
    levelFirst_ = level == 99 ? 1 : level;
    levelLast_ = level == 99 ? 21 : level;
    if (!onlyLevels_.isEmpty()) {
        levelFirst_ = *std::min_element(onlyLevels_.begin(), onlyLevels_.end());
        levelLast_ = *std::max_element(onlyLevels_.begin(), onlyLevels_.end());
    }
    // These belong to the previous calculation. Recommendations are looked up by animal id and
    // parameter, so old entries could otherwise be taken for those of this ration.
    RecommendationTable = nullptr;
    recommended_.clear();
    unsentConstraints_ = 0;

    std::unique_ptr<TUniTable> typ, typk, qlm, qlmk, rapp;
    bool done = false;
    auto finish = [&] { endCalculation({typ.get(), typk.get(), qlm.get(), qlmk.get(), rapp.get()}); };
    try {
        openClones(false);
        typ = herdTable(u"BESTYP"_s, u"IDQLMST"_s, u"IDQLMST = ?"_s, {rationId});
        // the calculation of one column reads that column's rows only
        const int only = columnOfClause(where, rationId);
        const QString rows = only > 0 ? u"IDQLMST = ? AND IDQLMSTK = ?"_s : u"IDQLMST = ?"_s;
        const QVariantList keys = only > 0 ? QVariantList{rationId, only} : QVariantList{rationId};
        typk = herdTable(u"BESTYPK"_s, u"IDQLMSTK"_s, rows, keys);
        qlm = herdTable(u"BESQLM"_s, u"IDFODNR"_s, rows, keys);
        qlmk = herdTable(u"BESQLMK"_s, u"PARAMID"_s, rows, keys);
        // 3. the ration and the column in scope
        const bool rationFound = typ->Locate(u"IDQLMST"_s, rationId);
        // An unknown ration is noted but not refused at this point. In step 9 no column finds its
        // ration, so no animal is built and step 10 refuses with this note in the text.
        if (!rationFound)
            AddMissingNote(u", quelmirastat kan inte hittas"_s);
        filterFirst(*typk, where);
        AnimalGroups.Load();
        // 4. the feed-ration alternative
        selectAlternative(rationFound ? intOf(*typ, u"IDFSTGRP"_s) : CurrentAlternative);
        // 5. the herd's calculation settings
        readCalcSettings();
        // 6. the cows' optimisation limits
        int report = -1, group = -1;
        if (Globals)
            Globals->ReportDefKey(12, report, group, 0);
        rapp = herdTable(u"RAPPDEFNF"_s, u"PARAMID"_s, u"IDGROUP = ? AND IDREPORT = ?"_s, {group, report});
        // An optimisation needs the limits from the settings. A consequence calculation goes on
        // without them, as there they only serve as control limits where no recommendation exists.
        if (optimise) {
            CalcOk = !rapp->IsEmpty();
            if (!CalcOk)
                MissingNote += u", optimeringsinställningar"_s;
        }
        // 7. the documents
        bool prepared = false;
        if (CalcOk) {
            if (!PrepareAnimalDataset()) {
                finish();
                return false;
            }
            // The consequence calculation sends a ration with fixed amounts, the optimisation
            // sends feeds with limits. Both need the constraint document, from which step 12 sees
            // whether there is anything to evaluate.
            if (!optimise) {
                prepared = PrepareRationDataset() && PrepareOptConstraintDataset();
                if (prepared)
                    BuildCalcParamArray(*rapp, 0);
            } else {
                prepared = PrepareOptFeedDataset() && PrepareOptConstraintDataset();
                if (prepared) {
                    AddOptFeeds();
                    BuildCalcParamArray(*rapp, kind);
                }
            }
            if (!prepared) {
                finish();
                return false;
            }
        }
        // 8. the level range of level 99
        typk->First();
        // Narrows level 99 to what the category has. When first calvers are fed with the cows they
        // have no levels of their own, so category 4 goes from 2 levels to 1 and category 5 from 4
        // to 2. Otherwise the last level with a yield ends the range: yields at 1, 2 and 5 give 5,
        // and BuildCowAnimals passes over 3 and 4. No yield at all gives 0, an empty range.
        if (level == 99 && !typk->Eof()) {
            const int category = intOf(*typk, u"IDFSTTYP"_s);
            const bool fk = rationFound && flag(*typ, u"KDFKIKO"_s);
            if (category == 4) {
                levelLast_ = fk ? 1 : 2;
            } else if (category == 5) {
                levelLast_ = fk ? 2 : 4;
            } else {
                levelLast_ = 0;
                for (int n = 1; n <= 21; ++n)
                    if (isSet(*typk, nf("VIAVK", n)))
                        levelLast_ = n;
            }
        }
        // 9. the inputs of the column
        bool hasConstraint = false;
        // the column's category names every refusal of a run, also one before its inputs
        QString categoryName;
        typk->First();
        if (!typk->Eof())
            categoryName = QlmstCategoryName(intOf(*typk, u"IDFSTTYP"_s));
        if (prepared) {
            for (typk->First(); !typk->Eof(); typk->Next()) {
                const int rowRation = intOf(*typk, u"IDQLMST"_s);
                const int column = intOf(*typk, u"IDQLMSTK"_s);
                if (!typ->Locate(u"IDQLMST"_s, rowRation))
                    continue;
                categoryName = QlmstCategoryName(intOf(*typk, u"IDFSTTYP"_s));
                // BuildCowAnimals and the parameter methods read the ration and the column through
                // these pointers, so they must be set, with both tables on the right row, before
                // the call.
                rationRow_ = typ.get();
                columnRow_ = typk.get();
                builtLevels_.clear();
                bool haveAnimals = BuildCowAnimals();
                if (haveAnimals) {
                    filterFirst(*qlm, u"IDQLMSTK = "_s + QString::number(column));
                    if (qlm->IsEmpty()) {
                        CalcOk = false;
                        AddMissingNote(u", foder i foderstatsalternativ: "_s + QString::number(CurrentAlternative));
                        haveAnimals = false;
                    }
                }
                if (haveAnimals) {
                    for (qlm->First(); !qlm->Eof(); qlm->Next()) {
                        const int feedId = HerdFeedStuffIdOf(qlm->FieldByName(u"IDFODNR"_s).AsString());
                        if (feedId == -1)
                            continue;
                        // the dry-matter amounts of all levels of the feed row in one post
                        bool editing = false;
                        for (int n = levelFirst_; n <= levelLast_; ++n) {
                            if (!inLevels(n))
                                continue;
                            const QString animalId = ColumnAnimalId(column, n);
                            if (!optimise) {
                                const double dm = num(*qlm, nf("VIGIVA", n)) * DmFactor(true);
                                if (!editing) {
                                    qlm->Edit();
                                    editing = true;
                                }
                                // The dry matter is stored for every level in scope, also one
                                // whose amount is 0 or that has no animal, so the field always
                                // follows the amount. The ingredient rows below are limited to
                                // levels with both.
                                qlm->FieldByName(nf("VIGIVAKGTS", n)).SetAsFloat(dm);
                                // only levels that have an animal get ingredients
                                if (num(*qlm, nf("VIGIVA", n)) > 0 && builtLevels_.contains(n)) {
                                    WorkTable->Append();
                                    WorkTable->FieldByName(u"FeedStuffID"_s).SetAsInteger(feedId);
                                    WorkTable->FieldByName(u"AnimalID"_s).SetAsString(animalId);
                                    WorkTable->FieldByName(u"Amount"_s).SetAsFloat(dm);
                                    WorkTable->Post();
                                }
                            } else if (builtLevels_.contains(n)) {
                                addLimitRow(*qlm, n, feedId, animalId);
                            }
                        }
                        if (editing)
                            qlm->Post();
                    }
                }
                // e. a consequence calculation without any amount clears the column's values; in a
                // calculation of several levels a level without any amount is left out the same way,
                // as its own calculation would be
                if (!optimise && !onlyLevels_.isEmpty() && !WorkTable->IsEmpty())
                    leaveOutUnfedLevels(*qlmk, column);
                // Without amounts the old control values would describe a ration that no longer
                // exists, so they are cleared before the refusal. The upper bound is at least
                // levelFirst_, because step 8 may have set levelLast_ to 0, and 1 to 0 would clear
                // nothing.
                if (!optimise && WorkTable->IsEmpty()) {
                    CalcOk = false;
                    filterFirst(*qlmk, u"IDQLMSTK = "_s + QString::number(column));
                    clearControlValues(*qlmk, levelFirst_, std::max(levelFirst_, levelLast_));
                    qlmk->SetFiltered(false);
                    break;
                }
                // f. the constraints of the levels
                if (optimise)
                    for (int n = levelFirst_; n <= levelLast_; ++n)
                        if (builtLevels_.contains(n))
                            addConstraintRows(ColumnAnimalId(column, n), *rapp, hasConstraint);
            }
            // 10. animals at all
            if (CalcOk && AnimalTable->IsEmpty()) {
                CalcOk = false;
                AddMissingNote(u", avkastningsnivåer"_s);
            }
            // 11. recommendations
            if (CalcOk) {
                // This call may itself clear CalcOk, which is why it is tested again below. A
                // recommendation is as good as a limit of the user's own: either of them is enough
                // for an optimisation to go ahead.
                const bool filled = fetchRecommendations();
                if (!hasConstraint)
                    hasConstraint = filled;
                if (CalcOk && optimise && !hasConstraint) {
                    AddMissingNote(u", optimeringsgränser och/eller foderstatskontroller"_s);
                    CalcOk = false;
                }
            }
            // 12. constraints at all; locked control limits
            if (CalcOk) {
                if (constraintsEmpty()) {
                    // An optimisation without constraints is refused, while a consequence
                    // calculation continues and merely carries the note along.
                    CalcOk = kind == 0;
                    AddMissingNote(ResultParams.isEmpty() ? u", foderstatskontroller"_s : u", optimeringsinställningar"_s);
                } else if (optimise) {
                    // The locked limits come last so that they override the settings and
                    // recommendations already in the table. The index matches the two fields
                    // applyLockedLimits searches by.
                    ConstraintTable->SetIndexFieldNames(u"ParameterID;AnimalID"_s);
                    for (typk->First(); !typk->Eof(); typk->Next()) {
                        const int column = intOf(*typk, u"IDQLMSTK"_s);
                        filterFirst(*qlmk, u"IDQLMSTK = "_s + QString::number(column));
                        for (qlmk->First(); !qlmk->Eof(); qlmk->Next())
                            for (int n = levelFirst_; n <= levelLast_; ++n)
                                if (builtLevels_.contains(n))
                                    applyLockedLimits(*qlmk, n, ColumnAnimalId(column, n));
                    }
                    qlmk->SetFiltered(false);
                }
            }
        } else if (CalcOk) {
            CalcOk = false;
        }
        // 13. refused
        if (!CalcOk) {
            reportRefusal(where, categoryName);
            finish();
            showCollected(levelFirst_ == levelLast_, u"Information"_s);
            return false;
        }
        // 14./15. the inputs on file, the component
        const QString stamp = timeStamp();
        TDNDataSet *answer = nullptr;
        try {
            // Nothing has been written to the control rows or optimised amounts at this point, so
            // after a failed call the previous results are still there. An optimisation collects
            // the error with the clause that names the column; a consequence calculation shows it
            // at once.
            answer = &calculateOnComponent(optimise, kind == 2, stamp);
        } catch (...) {
            const QString text = componentErrorText(std::current_exception());
            if (optimise) {
                Messages << u"Fel vid beräkning i NorFor ("_s + where + u") "_s + text;
            } else {
                infoBox(u"Fel vid konsekvensberäkning! "_s + text);
            }
            finish();
            showCollected(levelFirst_ == levelLast_, u"Information"_s);
            return false;
        }
        // 16. old control values (those of the column written back are cleared as they are written)
        HerdFeeds->SetIndexFieldNames(u"FeedStuffID"_s);
        typk->First();
        const int column = typk->Eof() ? 0 : intOf(*typk, u"IDQLMSTK"_s);
        // Only the first column in scope is written back below. The control values of any other
        // column in scope would be out of date, so they are cleared here; a clause naming one
        // column leaves nothing to do.
        for (typk->First(); !typk->Eof(); typk->Next()) {
            if (intOf(*typk, u"IDQLMSTK"_s) == column)
                continue;
            filterFirst(*qlmk, u"IDQLMSTK = "_s + QString::number(intOf(*typk, u"IDQLMSTK"_s)));
            clearControlValues(*qlmk, levelFirst_, levelLast_);
        }
        qlmk->SetFiltered(false);
        // 17. write back
        struct FilterOff {
            TDataSet *a, *b;
            ~FilterOff()
            {
                a->SetFiltered(false);
                b->SetFiltered(false);
            }
        } filterOff{qlmk.get(), qlm.get()};
        // the control values of the result rows, by the rule of row resynchronisation
        auto writeResultControlsOf = [&](TDNDataSetTable *values, const QString &idField, bool columnMustExist) {
            // writeResultControls finds rows by parameter alone, and the same parameter occurs in
            // other columns, so the filter has to be in place before it is called.
            filterFirst(*qlmk, u"IDQLMSTK = "_s + QString::number(column));
            writeResultControls(
                *qlmk, *rapp, values, idField, levelFirst_, levelLast_,
                [&](const QString &animalId, int &n) {
                    int col = 0;
                    ParseAnimalId(animalId, col, n);
                    // The column and level are read back from the animal id made by
                    // ColumnAnimalId. Levels outside 1 to 21 have no fields to be stored in and
                    // are dropped.
                    return !(columnMustExist && !typk->Locate(u"IDQLMSTK"_s, col)) && n >= 1 && n <= 21;
                },
                [&](const QString &animalId) {
                    int col = 0, n = 0;
                    ParseAnimalId(animalId, col, n);
                    return QVariantMap{{u"IDQLMST"_s, rationId}, {u"IDQLMSTK"_s, col}};
                });
        };
        if (optimise) {
            TDNDataSetTable *status = answer->GetTable(u"OptimizationStatus"_s);
            TDNDataSetTable *amounts = answer->GetTable(u"OptimizedRation"_s);
            TDNDataSetTable *values = answer->GetTable(u"OptimizationParameterValue"_s);
            if (status) {
                status->SetIndexFieldNames(u"AnimalID"_s);
                for (typk->First(); !typk->Eof(); typk->Next()) {
                    const int col = intOf(*typk, u"IDQLMSTK"_s);
                    bool edited = false;
                    for (int n = levelFirst_; n <= levelLast_; ++n) {
                        if (!status->Locate(u"AnimalID"_s, ColumnAnimalId(col, n)))
                            continue;
                        // The column is put in edit mode at the first level with a status and
                        // posted once after the last. A column without any status is not touched.
                        if (!edited) {
                            typk->Edit();
                            edited = true;
                        }
                        const int code = status->FieldByName(u"Code"_s).AsInteger();
                        // The stored type is the kind plus one, so kind 1 is saved as 2 and kind 2
                        // as 3.
                        typk->FieldByName(nf("KDOPTTYP", n)).SetAsInteger(kind + 1);
                        typk->FieldByName(nf("DAOPT", n)).SetAsDateTime(QDateTime::currentDateTime());
                        typk->FieldByName(nf("KDOPTSTA", n)).SetAsInteger(code);
                        // An unsuccessful level is reported but does not stop the write-back or
                        // change the result of the method. ColumnCaption reads through columnRow_,
                        // so it is pointed at the current column first.
                        if (!IsLpSuccess(code)) {
                            columnRow_ = typk.get();
                            Messages << columnTitle(*typk) + u' ' +
                                            ColumnCaption(intOf(*typk, u"IDFSTTYP"_s), n,
                                                          typ->FieldByName(u"ANTDFKLVKO"_s).AsString(),
                                                          typ->FieldByName(u"ANTDFKLVFK"_s).AsString()) +
                                            u' ' + LpStatusText(code);
                        }
                    }
                    if (edited)
                        typk->Post();
                }
            }
            // The filter keeps renumberRows to this column. Without it, feed rows of other columns
            // would be negated as well and then deleted for want of an amount.
            filterFirst(*qlm, u"IDQLMSTK = "_s + QString::number(column));
            writeOptimizedAmounts(*qlm, amounts, [&](const QString &animalId, int &n, QVariantMap &keys) {
                int col = 0;
                ParseAnimalId(animalId, col, n);
                if (!typk->Locate(u"IDQLMSTK"_s, col) || n < 1 || n > 21)
                    return false;
                keys = {{u"IDQLMST"_s, rationId}, {u"IDQLMSTK"_s, col}};
                return true;
            });
            writeResultControlsOf(values, u"ParameterID"_s, true);
        } else {
            writeResultControlsOf(answer->GetTable(u"FRCParameterValue"_s), u"FRCParameterID"_s, false);
        }
        done = true;
    } catch (...) {
        // Closes the calculation before the error goes on, as the other exits do.
        finish();
        throw;
    }
    finish();
    // 18. what was collected
    showCollected(levelFirst_ == levelLast_, u"Information"_s);
    return done;
}

// Takes the levels without any ingredient out of a calculation of several levels. Asked for 2, 4
// and 6 with ingredients for 2 and 6, it removes the animal of level 4 with its values, clears the
// level's controls, leaves 2 and 6 in onlyLevels_ and adds 4 to unfedLevels_ for CalcCowLevels.
void TFoderstatNF::leaveOutUnfedLevels(TDataSet &controls, int column)
{
    QSet<int> fed;
    for (WorkTable->First(); !WorkTable->Eof(); WorkTable->Next()) {
        int col = 0, n = 0;
        ParseAnimalId(WorkTable->FieldByName(u"AnimalID"_s).AsString(), col, n);
        fed.insert(n);
    }
    QSet<int> unfed;
    for (int n : std::as_const(onlyLevels_))
        if (!fed.contains(n))
            unfed.insert(n);
    if (unfed.isEmpty())
        return;
    for (int n : std::as_const(unfed)) {
        const QString animalId = ColumnAnimalId(column, n);
        while (AnimalTable->Locate(u"AnimalID"_s, animalId))
            AnimalTable->Delete();
        // An animal has one row per parameter, so the search is repeated until none is left.
        while (AnimalValueTable->Locate(u"AnimalID"_s, animalId))
            AnimalValueTable->Delete();
        builtLevels_.remove(n);
    }
    const QSet<int> asked = onlyLevels_;
    // clearControlValues picks its levels through inLevels. Swapping the set for a moment confines
    // the clearing to the unfed levels, and the fed ones are put in force again afterwards.
    onlyLevels_ = unfed;
    filterFirst(controls, u"IDQLMSTK = "_s + QString::number(column));
    clearControlValues(controls, levelFirst_, levelLast_);
    controls.SetFiltered(false);
    onlyLevels_ = asked - unfed;
    unfedLevels_ += unfed;
}

// Runs one consequence calculation for several levels of a column and returns those that were
// calculated. Duplicates and numbers outside 1 to 21 are dropped: 3, 3, 25 and 5 become 3 and 5.
// The result is empty when nothing valid was asked for or the calculation failed, and levels
// without feed are left out of it.
QSet<int> TFoderstatNF::CalcCowLevels(const QString &where, int rationId, const QList<int> &levels)
{
    QSet<int> set;
    for (int n : levels)
        if (n >= 1 && n <= 21)
            set.insert(n);
    if (set.isEmpty())
        return {};
    onlyLevels_ = set;
    unfedLevels_.clear();
    // Empties the two sets on every way out, exceptions included. A level set left behind would
    // restrict the next call of CalcCowRation, whatever level that call asks for.
    struct Reset {
        TFoderstatNF &o;
        ~Reset()
        {
            o.onlyLevels_.clear();
            o.unfedLevels_.clear();
        }
    } reset{*this};
    // The level passed on is replaced by the range of onlyLevels_. It must not be 99, though,
    // since step 8 would then change the end of that range.
    if (!CalcCowRation(where, 0, rationId, *std::min_element(set.begin(), set.end())))
        return {};
    return set - unfedLevels_;
}

// ---- All active columns -----------------------------------------------------------------------------

bool TFoderstatNF::calcEachRow(const QString &caption, const QString &gauge, int resultMode,
                               const std::function<std::unique_ptr<TUniTable>()> &openRows,
                               const std::function<QString(TDataSet &)> &info,
                               const std::function<bool(TDataSet &)> &calc)
{
    // Messages and the result list are set up once for all rows, and calc must not reset them. A
    // row that fails makes the result false but the rest are still calculated. With no rows at all
    // the result is true.
    Messages.clear();
    bool all = true;
    runBatch(caption, gauge, u"Information"_s, [&](TDbProgress *progress) {
        LoadResultParameters(resultMode);
        std::unique_ptr<TUniTable> rows = openRows();
        if (progress) {
            progress->SetMax(rows->RecordCount());
            progress->Show();
        }
        for (rows->First(); !rows->Eof(); rows->Next()) {
            if (progress) {
                const QString text = info(*rows);
                if (!text.isEmpty())
                    progress->SetInfo(text);
                progress->StepIt();
            }
            if (!calc(*rows))
                all = false;
        }
    });
    return all;
}

// Calculates the active columns of the ration one at a time, each over all its levels by way of
// level 99. The clause must keep the form that columnOfClause recognises; in another form
// CalcCowRation would still filter to the column but would read the rows of the whole ration each
// time.
bool TFoderstatNF::CalcAllCowLevels(int rationId, int kind)
{
    return calcEachRow(
        u"Beräknar quelmirastat"_s, u"Optimerar foderstat för alla avkastningsnivåer..."_s, 10,
        [&] { return herdTable(u"BESTYPK"_s, u"IDQLMSTK"_s, u"IDQLMST = ? AND KDAKTIV = 1"_s, {rationId}); },
        [&](TDataSet &typk) { return u"Quelmiragrupp: "_s + columnTitle(typk); },
        [&](TDataSet &typk) {
            return CalcCowRation(u"IDQLMST="_s + QString::number(rationId) + u" AND IDQLMSTK="_s +
                                     QString::number(intOf(typk, u"IDQLMSTK"_s)),
                                 kind, rationId, 99);
        });
}
