/*
 * Keeps kg dry matter, kg as fed and the two shares of a recipe's rows in step, and reorders,
 * checks and stores the recipe. A grid edit sets EntryMode and a typed total sets a share mode;
 * both then run RecalculateMixture. That derives the kg values row by row and calls UpdateTotals
 * for the shares and the total texts. Those texts are also input: baseTotal and the Exit handlers
 * read them back as numbers. The steps share the table's cursor and the read-only state of its
 * fields, so columns must be unlocked before code writes them.
 */
#include "registers/MixtureArithmetic.h"

#include "CommonSql/ExtData.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "app/MessageDlg.h"
#include "platform/core/Exceptions.h"

#include <QHash>
#include <QList>

#include <algorithm>

#include <cmath>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

namespace {

const QString kDM = u"MixtureDMRation"_s;
const QString kKg = u"MixtureRation"_s;
const QString kPct = u"MixturePct"_s;
const QString kPctRat = u"MixturePctRation"_s;

// The fields that are read-only while the fields are locked.
const QStringList &lockedFields()
{
    static const QStringList names{u"MixOrder"_s, u"Name"_s, kPct, u"DM_pct"_s, u"CP"_s, u"NDF"_s, u"ST"_s};
    return names;
}

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

// A box's text as a number; false when it is none.
bool boxValue(const QString &text, double &value)
{
    // The finite test also turns away a text that parses to infinity or NaN, which would otherwise
    // spread into the kg values.
    value = 0;
    return TryTextToFloat(text, value) && std::isfinite(value);
}

// A typed total that equals the shown one (to its two decimals): retyping it
// changes nothing, so that the rows are not rescaled through rounded shares.
bool sameAsShown(const QString &shown, double typed)
{
    // With 20.00 shown, a typed 20.004 rounds to the same two decimals and counts as unchanged. A
    // shown text that is no number, such as an empty one, never equals the typed value.
    double current = 0;
    return boxValue(shown, current) && RoundToDecimals(2, current) == RoundToDecimals(2, typed);
}

// The value written into a field: empty when it cannot be computed.
QVariant finite(double x) { return std::isfinite(x) ? QVariant(x) : QVariant(); }

// The four linked quantities of a row as they stood before a recalculation. RecalculateMixture
// keeps one per bookmark id so that a refused value can be undone in all rows.
struct TSavedRow {
    QVariant dm, kg, pct, pctRat;
};

} // namespace

// Closing the table and clearing its definitions first lets this run on a table that already has
// fields. The field objects are made anew, so handlers have to be attached afterwards, as the
// TMixtureArithmetic constructor does.
void CreateTempIngredientTable(ClientDataSet &t)
{
    t.Close();
    t.ClearFieldDefinitions();
    t.Name = u"cdsTempIngredient"_s;
    const auto add = [&](const QString &name, FieldType type, int size, const QString &label, int width) -> Field & {
        Field &f = t.AddField(name, type, size);
        f.SetDisplayLabel(label);
        f.SetDisplayWidth(width);
        return f;
    };
    add(u"MixOrder"_s, FieldType::Integer, 0, u"Rad~nr"_s, 4);
    add(u"Name"_s, FieldType::String, 50, u"Fodermedel~ "_s, 25);
    // The minimum and maximum are the fields' own limits; setShare counts on a share outside them
    // raising ERangeError. For kg as fed, ValidateDMRation applies a slightly lower limit of 99.9
    // from the dry matter side.
    const auto ranged = [&](const QString &name, const QString &label, int width, double max, const QString &fmt) {
        Field &f = add(name, FieldType::Float, 0, label, width);
        f.SetMinValue(0);
        f.SetMaxValue(max);
        f.SetDisplayFormat(fmt);
    };
    ranged(kPct, u"Andel~% av TS"_s, 7, 100, u"#0.0"_s);
    ranged(kPctRat, u"Andel~%"_s, 5, 100, u"#0.0"_s);
    ranged(kDM, u"Giva~kg TS/ko"_s, 8, 99.999, u"#0.000"_s);
    ranged(kKg, u"Giva~kg/ko"_s, 7, 99.999, u"#0.000"_s);
    add(u"DM_pct"_s, FieldType::Integer, 0, u"TS~g"_s, 5);
    add(u"CP"_s, FieldType::Integer, 0, u"Råprot~g"_s, 7);
    add(u"NDF"_s, FieldType::Smallint, 0, u"NDF~g"_s, 7);
    add(u"ST"_s, FieldType::Integer, 0, u"Stä~g"_s, 7);
    add(u"FeedMixtureID"_s, FieldType::Float, 0, QString(), 10).SetVisible(false);
    add(u"FeedStuffID"_s, FieldType::Float, 0, QString(), 10).SetVisible(false);
    add(u"FormattedFeedStuffID"_s, FieldType::String, 12, QString(), 12).SetVisible(false);
    t.CreateDataSet();
    t.SetLogChanges(false);
    t.SetIndexFieldNames(u"MixOrder"_s);
}

// The moving row is parked at number 0, the rows between shift by one, and the parked row then
// takes the free place. Moving 2 to 4 turns rows 3 and 4 into 2 and 3 before the parked row
// becomes 4; moving 4 to 2 turns rows 2 and 3 into 3 and 4.
bool MoveRecipeRow(ClientDataSet &rows, int from, int to)
{
    if (from == to)
        return false;
    const QString order = u"MixOrder"_s;
    if (!rows.Locate(order, from)) {
        info(u"Hittade ej post"_s);
        return false;
    }
    rows.Edit();
    // Number 0 lies outside the list's 1-based places, so the range filter below passes over this
    // row and the shift cannot touch it.
    rows.FieldByName(order).SetValue(0);
    rows.Post();
    const int count = rows.RecordCount();
    // The inner max keeps the upper bound from dropping below 1, which std::clamp requires. A
    // target past the end becomes the last place: with 5 rows, moving 5 to 9 shifts nothing, gives
    // the row its 5 back and still returns true.
    to = std::clamp(to, 1, std::max(count, 1));
    QString filter = u"MixOrder >= "_s + QString::number(std::min(from, to));
    AddCondition(filter, u"MixOrder <= "_s + QString::number(std::max(from, to)), u"AND"_s);
    const QString oldFilter = rows.Filter();
    const bool oldFiltered = rows.Filtered();
    rows.SetFiltered(false);
    rows.SetFilter(filter);
    rows.SetFiltered(true);
    // the rows between, by identity: their new numbers must not move the walk
    QList<Bookmark> between;
    for (rows.First(); !rows.Eof(); rows.Next())
        between << rows.GetBookmark();
    const int step = from < to ? -1 : 1;
    for (const Bookmark &bm : between) {
        rows.GotoBookmark(bm);
        rows.Edit();
        rows.FieldByName(order).SetValue(rows.FieldByName(order).AsInteger() + step);
        rows.Post();
    }
    // The parked row is hidden by the range filter, so the filter has to go before the row with
    // number 0 is looked up.
    rows.SetFiltered(false);
    rows.SetFilter(oldFilter);
    rows.SetFiltered(oldFiltered);
    if (rows.Locate(order, 0)) {
        rows.Edit();
        rows.FieldByName(order).SetValue(to);
        rows.Post();
    }
    return true;
}

// Works in two passes matched on FeedStuffID: first deletes table rows whose feedstuff has left
// the working table, then updates or appends one row per working row. Both tables get their former
// order back, but their cursors stay where the passes left them.
void WriteRecipe(ClientDataSet &working, TDNDataSetTable &ingredient, qint64 mixtureFeedStuffId)
{
    const QString id = u"FeedStuffID"_s;
    const QString workingIndex = working.IndexFieldNames();
    const QString tableIndexName = ingredient.IndexName(), tableIndexFields = ingredient.IndexFieldNames();
    working.DisableControls();
    ingredient.DisableControls();
    working.SetIndexFieldNames(id);
    ingredient.SetIndexFieldNames(id);
    // rows of feedstuffs no longer in the recipe
    ingredient.First();
    // After a deletion the cursor is expected to stand on the following row already, so Next is
    // called only for a row that stays; calling it in both cases would skip rows.
    while (!ingredient.Eof()) {
        const QVariant v = ingredient.FieldByName(id).Value();
        if (!v.isNull() && v.toDouble() != 0 && !working.Locate(id, v))
            ingredient.DeleteRow();
        else
            ingredient.Next();
    }
    for (working.First(); !working.Eof(); working.Next()) {
        const QVariant v = working.FieldByName(id).Value();
        if (ingredient.Locate(id, v))
            ingredient.Edit();
        else
            ingredient.Append();
        ingredient.FieldByName(u"FeedMixtureID"_s).SetValue(mixtureFeedStuffId);
        ingredient.FieldByName(id).SetValue(v);
        ingredient.FieldByName(u"FormattedFeedStuffID"_s).SetValue(working.FieldByName(u"FormattedFeedStuffID"_s).Value());
        ingredient.FieldByName(u"Amount"_s).SetValue(working.FieldByName(u"MixtureDMRation"_s).AsFloat());
        ingredient.FieldByName(u"MixOrder"_s).SetValue(working.FieldByName(u"MixOrder"_s).Value());
        ingredient.Post();
    }
    // A table can be ordered by a named index or by a field list. The name wins when there was
    // one; otherwise the field list is put back.
    if (!tableIndexName.isEmpty())
        ingredient.SetIndexName(tableIndexName);
    else
        ingredient.SetIndexFieldNames(tableIndexFields);
    working.SetIndexFieldNames(workingIndex);
    ingredient.EnableControls();
    working.EnableControls();
}

// The parts are compared as numbers, so "12-5" and "12-05-001" both match. "12" alone has too few
// parts, and a part that is no number reads as 0 and does not match.
bool IsGroup12Code5(const QString &formattedId)
{
    const QStringList parts = formattedId.trimmed().split(u'-');
    return parts.size() >= 2 && parts.at(0).toInt() == 12 && parts.at(1).toInt() == 5;
}

// The limit is hooked after the table is built, because building replaces the field objects. The
// handler captures this object, which must therefore outlive the use of the field.
TMixtureArithmetic::TMixtureArithmetic(ClientDataSet &table) : table_(table)
{
    CreateTempIngredientTable(table_);
    if (Field *dm = table_.FindField(kDM))
        dm->OnValidate = [this](Field &f) { ValidateDMRation(f); };
}

Field &TMixtureArithmetic::field(const char *name) const { return table_.FieldByName(QString::fromLatin1(name)); }

Field &TMixtureArithmetic::enteredField() const
{
    switch (EntryMode) {
    case TEnteredQuantity::DryMatterShare: return table_.FieldByName(kPct);
    case TEnteredQuantity::FreshWeightShare: return table_.FieldByName(kPctRat);
    case TEnteredQuantity::KgAsFed: return table_.FieldByName(kKg);
    case TEnteredQuantity::KgDryMatter: break;
    }
    return table_.FieldByName(kDM);
}

void TMixtureArithmetic::changed()
{
    if (OnTotalsChanged)
        OnTotalsChanged();
}

// Notifies even when the lock state stays the same. UpdateTotals unlocks first, so a handler also
// runs while the texts are still the old ones; the call that locks again at the end delivers the
// new ones.
void TMixtureArithmetic::SetFieldsLocked(bool locked)
{
    locked_ = locked;
    for (const QString &name : lockedFields())
        if (Field *f = table_.FindField(name))
            f->SetReadOnly(locked);
    changed();
}

// Rebuilds the flag from the rows, so it also drops after the last such feed is removed. It does
// not call changed(), so no notification follows from the flag alone.
void TMixtureArithmetic::RecheckGroup12Code5()
{
    HasGroup12Code5Feed = false;
    const Bookmark bm = table_.GetBookmark();
    table_.DisableControls();
    for (table_.First(); !table_.Eof(); table_.Next())
        if (IsGroup12Code5(table_.FieldByName(u"FormattedFeedStuffID"_s).AsString()))
            HasGroup12Code5Feed = true;
    if (table_.BookmarkValid(bm))
        table_.GotoBookmark(bm);
    table_.EnableControls();
}

// ---- totals -------------------------------------------------------------------------

void TMixtureArithmetic::setShare(Field &share, double numerator, double divisor)
{
    // A part of 4 in a whole of 16 gives 25.0. With a zero divisor the quotient is infinite or
    // NaN, and finite is there to turn that into an empty field.
    try {
        share.SetValue(finite(RoundToDecimals(1, numerator * 100 / divisor)));
    } catch (const platform::ERangeError &) {
        share.Clear();   // a share that cannot be stored stays empty
    }
}

// Needs two passes, since a share can only be computed once the sum over all rows is known. The
// dry matter share is read-only while locked, hence the unlocking first; the fields end up locked
// whatever their state was before.
void TMixtureArithmetic::UpdateTotals()
{
    SetFieldsLocked(false);
    Field &dm = table_.FieldByName(kDM), &kg = table_.FieldByName(kKg), &pct = table_.FieldByName(kPct),
          &pctRat = table_.FieldByName(kPctRat), &cp = field("CP"), &ndf = field("NDF"), &st = field("ST");
    const Bookmark bm = table_.GetBookmark();
    table_.DisableControls();
    double d = 0, f = 0, scp = 0, sndf = 0, sst = 0;
    for (table_.First(); !table_.Eof(); table_.Next()) {
        const double di = dm.AsFloat();
        d += di;
        f += kg.AsFloat();
        // Nutrient contents are per kg dry matter and so are weighted by the row's kg dry matter:
        // 4 kg at 100 g and 6 kg at 200 g give 1600 / 10 = 160 g.
        scp += di * cp.AsFloat();
        sndf += di * ndf.AsFloat();
        sst += di * st.AsFloat();
    }
    double sp = 0, sr = 0;
    for (table_.First(); !table_.Eof(); table_.Next()) {
        table_.Edit();
        // The share the user entered is left as typed; recomputing it would overwrite the input
        // with a rounded value.
        if (EntryMode != TEnteredQuantity::DryMatterShare)
            setShare(pct, dm.AsFloat(), d);
        if (EntryMode != TEnteredQuantity::FreshWeightShare)
            setShare(pctRat, kg.AsFloat(), f);
        table_.Post();
        // Adds the shares as stored, already rounded to one decimal, so three equal rows show 99.9
        // and not 100.0.
        sp += pct.AsFloat();
        sr += pctRat.AsFloat();
    }
    if (table_.BookmarkValid(bm))
        table_.GotoBookmark(bm);
    table_.EnableControls();

    const auto ratio = [](double x, double divisor, double factor) {
        const double v = x / divisor * factor;
        return std::isfinite(v) ? ::FormatFloat(u"#0"_s, v) : QString();
    };
    Totals.GivaTsKo = ::FormatFloat(u"#0.00"_s, d);
    Totals.GivaKo = ::FormatFloat(u"#0.00"_s, f);
    Totals.Pct = ::FormatFloat(u"#0.0"_s, sp);
    Totals.PctRat = ::FormatFloat(u"#0.0"_s, sr);
    // 8 kg dry matter in 20 kg as fed gives 400 g per kg. Without kg as fed the text is empty,
    // which GivaKoExit and baseTotal take as unknown.
    Totals.DM = ratio(d, f, 1000);
    Totals.CP = ratio(scp, d, 1);
    Totals.NDF = ratio(sndf, d, 1);
    Totals.ST = ratio(sst, d, 1);
    // Rounding to a whole number forgives the rounding of single shares: 99.9 counts as 100, while
    // 99.4 rounds to 99 and turns red.
    Totals.PctRatColor = std::llround(sr) != 100 ? TMixtureTotals::TColor::Red
                         : PctRatEnabled       ? TMixtureTotals::TColor::Normal
                                               : TMixtureTotals::TColor::Gray;
    SetFieldsLocked(true);
}

// ---- recalculation --------------------------------------------------------------------

double TMixtureArithmetic::baseTotal(double sum)
{
    // In the two kg modes the result has no effect, since recalculateRow uses the base only for
    // shares.
    if (EntryMode != TEnteredQuantity::DryMatterShare && EntryMode != TEnteredQuantity::FreshWeightShare)
        return sum;
    double box = 0;
    if (!boxValue(EntryMode == TEnteredQuantity::DryMatterShare ? Totals.GivaTsKo : Totals.GivaKo, box))
        return sum;   // not a number: the sum of the shares stays the base
    // The box holds a total just typed or the text of the last UpdateTotals. The shares need not
    // add up to 100: with 20 in the box and dry matter shares summing to 90, the rows get 18 kg
    // together, and UpdateTotals then shows 18.
    if (box >= 1)
        return box;
    // below 1: the sum of the shares, or the mixture's dry matter in kg per kg
    double base = sum;
    // When the shares sum to 0.5 and the mixture has 400 g dry matter per kg, the base becomes
    // 0.4. Without a usable dry matter text the sum stays.
    if (base < 1) {
        double dmPerKg = 0;
        if (boxValue(Totals.DM, dmPerKg) && dmPerKg > 0)
            base = dmPerKg / 1000;
    }
    if (EntryMode == TEnteredQuantity::DryMatterShare)
        Totals.GivaTsKo = ::FormatFloat(u"#0.00"_s, base);
    else
        Totals.GivaKo = u"1"_s;
    return base;
}

// Derives only the kg values; the shares follow in UpdateTotals once all rows are done. DM_pct is
// used as g dry matter per kg as fed, so 4 kg dry matter at 400 g becomes 10 kg as fed. When it is
// not above 0, the two weights cannot be converted and the derived one is cleared.
void TMixtureArithmetic::recalculateRow(double r)
{
    Field &dm = table_.FieldByName(kDM), &kg = table_.FieldByName(kKg);
    const double t = field("DM_pct").AsFloat();
    table_.Edit();
    switch (EntryMode) {
    case TEnteredQuantity::KgDryMatter:
        kg.SetValue(t > 0 ? finite(dm.AsFloat() * 1000 / t) : QVariant());
        break;
    case TEnteredQuantity::DryMatterShare:
        // Dry matter must be set before kg as fed, which is computed from the value just stored.
        // At a base of 20, a share of 25 gives 5 kg.
        dm.SetValue(finite(table_.FieldByName(kPct).AsFloat() * r / 100));
        kg.SetValue(t > 0 ? finite(dm.AsFloat() * 1000 / t) : QVariant());
        break;
    case TEnteredQuantity::FreshWeightShare:
        kg.SetValue(finite(table_.FieldByName(kPctRat).AsFloat() * r / 100));
        dm.SetValue(t > 0 ? finite(kg.AsFloat() * t / 1000) : QVariant());
        break;
    case TEnteredQuantity::KgAsFed:
        dm.SetValue(t > 0 ? finite(t * kg.AsFloat() / 1000) : QVariant());
        break;
    }
    table_.Post();
}

bool TMixtureArithmetic::RecalculateMixture()
{
    // A field change that leads back here during a run is ignored and reported as success, so the
    // outer run finishes alone.
    if (recalculating_ || !table_.Active())
        return true;
    recalculating_ = true;
    Field &entered = enteredField();
    // the cell being edited: its value before the edit, for the way back
    const bool editing = table_.State() == DataSetState::Edit;
    // The old value has to be fetched before the Post below ends the edit.
    const QVariant beforeEdit = editing ? entered.OldValue() : QVariant();
    if (table_.State() != DataSetState::Browse)
        table_.Post();
    const Bookmark bm = table_.GetBookmark();

    table_.DisableControls();
    SetFieldsLocked(false);
    QHash<qint64, TSavedRow> saved;
    double r = 0;
    for (table_.First(); !table_.Eof(); table_.Next()) {
        // The snapshot is taken after the Post and so already holds the newly typed value. That is
        // why the way back puts beforeEdit into the edited cell separately.
        saved.insert(table_.GetBookmark().id,
                     {field("MixtureDMRation").Value(), field("MixtureRation").Value(), field("MixturePct").Value(),
                      field("MixturePctRation").Value()});
        r += entered.AsFloat();
    }
    bool ok = true;
    // When the entered column sums to 0 or less there is nothing to scale: rows and total texts
    // stay as they are, and only the locking and the notification follow.
    if (r > 0) {
        try {
            const double base = baseTotal(r);
            for (table_.First(); !table_.Eof(); table_.Next())
                recalculateRow(base);
            UpdateTotals();
        } catch (const platform::Exception &e) {
            // every row back as it was, then the message
            if (table_.State() != DataSetState::Browse)
                table_.Cancel();
            // Silences ValidateDMRation, so that an old value beyond the limit cannot raise again
            // in the middle of the restore.
            restoring_ = true;
            for (table_.First(); !table_.Eof(); table_.Next()) {
                const TSavedRow row = saved.value(table_.GetBookmark().id);
                table_.Edit();
                table_.FieldByName(kDM).SetValue(row.dm);
                table_.FieldByName(kKg).SetValue(row.kg);
                table_.FieldByName(kPct).SetValue(row.pct);
                table_.FieldByName(kPctRat).SetValue(row.pctRat);
                if (editing && table_.GetBookmark().id == bm.id)
                    entered.SetValue(beforeEdit);
                table_.Post();
            }
            restoring_ = false;
            // UpdateTotals leaves an entered share column alone. Switching to the dry matter mode
            // for this one call makes it recompute both share columns, and it also replaces a
            // total text that was typed or set by baseTotal. The user's mode is put back
            // afterwards.
            const TEnteredQuantity mode = EntryMode;
            EntryMode = TEnteredQuantity::KgDryMatter;   // the rows hold consistent values: only the sums are redone
            UpdateTotals();
            EntryMode = mode;
            if (table_.BookmarkValid(bm))
                table_.GotoBookmark(bm);
            table_.EnableControls();
            recalculating_ = false;
            // Shown last, with rows restored, controls enabled and the guard released, so whatever
            // runs while the dialog is open meets a consistent table.
            ShowMessageDlg(TranslateDbErrorText(e.message()), mtError, mbOKOnly);
            return false;
        }
    } else {
        ok = true;
    }
    if (table_.BookmarkValid(bm))
        table_.GotoBookmark(bm);
    SetFieldsLocked(true);
    table_.EnableControls();
    recalculating_ = false;
    changed();
    return ok;
}

// The edited column decides which quantity stays fixed from now on. Changes in columns outside the
// four quantities start nothing.
void TMixtureArithmetic::FieldChanged(Field *f)
{
    if (Loading || !f)
        return;
    const QString name = f->FieldName();
    if (name.compare(kKg, Qt::CaseInsensitive) == 0)
        EntryMode = TEnteredQuantity::KgAsFed;
    else if (name.compare(kPct, Qt::CaseInsensitive) == 0)
        EntryMode = TEnteredQuantity::DryMatterShare;
    else if (name.compare(kPctRat, Qt::CaseInsensitive) == 0)
        EntryMode = TEnteredQuantity::FreshWeightShare;
    else if (name.compare(kDM, Qt::CaseInsensitive) == 0)
        EntryMode = TEnteredQuantity::KgDryMatter;
    else
        return;
    RecalculateMixture();
}

bool TMixtureArithmetic::GivaTsKoExit(const QString &text)
{
    double v = 0;
    boxValue(text, v);
    if (v < 1 || v > 100) {
        info(u"Giva kg TS/ko ska anges mellan 1 och 100"_s);
        return false;
    }
    if (sameAsShown(Totals.GivaTsKo, v))
        return true;
    // The typed text becomes the base that baseTotal reads. The shares stay and the weights scale:
    // going from 20 to 22 turns a 25 % row from 5 into 5.5 kg. The return value tells only that
    // the range was accepted, not whether the recalculation held.
    Totals.GivaTsKo = text;
    EntryMode = TEnteredQuantity::DryMatterShare;
    RecalculateMixture();
    return true;
}

bool TMixtureArithmetic::GivaKoExit(const QString &text)
{
    double dm = 0, v = 0;
    bool converted = boxValue(Totals.DM, dm) && dm > 0;
    // The limits are 1 to 100 kg dry matter converted to kg as fed: at 400 g per kg they become
    // 2.5 and 250. They are remembered, so the message can still name them when the dry matter
    // text is empty later on.
    if (converted) {
        dm /= 1000;
        minKg_ = RoundToDecimals(2, 1 / dm);
        maxKg_ = RoundToDecimals(2, 100 / dm);
        kgLimitsKnown_ = true;
        converted = boxValue(text, v);
    }
    if (converted)
        v = RoundToDecimals(2, v);
    else {
        // An unusable number or an unknown dry matter content ends as 0, which falls below the
        // minimum and is refused with the last known limits, or 1 to 100 if there are none yet.
        v = 0;
        if (!kgLimitsKnown_) {
            minKg_ = 1;
            maxKg_ = 100;
        }
    }
    if (v < minKg_ || v > maxKg_) {
        info(u"Giva kg/ko ska anges mellan "_s + ::FloatToText(minKg_) + u" och "_s + ::FloatToText(maxKg_));
        return false;
    }
    if (sameAsShown(Totals.GivaKo, v))
        return true;
    Totals.GivaKo = text;
    EntryMode = TEnteredQuantity::FreshWeightShare;
    RecalculateMixture();
    return true;
}

// Tests the kg as fed that follow from the dry matter: 20 kg at 200 g per kg would mean 100 kg and
// is refused. Without a dry matter content there is nothing to convert, so no limit applies.
// During a recalculation the exception leads to the restore of all rows.
void TMixtureArithmetic::ValidateDMRation(Field &f)
{
    if (restoring_)
        return;
    const double t = f.GetDataSet().FieldByName(u"DM_pct"_s).AsFloat();
    if (t <= 0)
        return;
    const double x = f.AsFloat() * 1000 / t;
    if (x < 0 || x > 99.9)
        throw platform::Exception(u"Giva kg/ko blir orimlig ("_s + ::FormatFloat(u"#0.0"_s, x)
                                  + u"), ange en giva (per kg ts) som medför värden mellan 0 och 99,9 "_s);
}

// ---- checks ------------------------------------------------------------------------------

bool TMixtureArithmetic::CheckShares()
{
    const QString index = table_.IndexFieldNames();
    table_.DisableControls();
    table_.SetIndexFieldNames(u"FeedStuffID"_s);
    Field *failed = nullptr;
    Bookmark at;
    for (table_.First(); !table_.Eof() && !failed; table_.Next()) {
        Field &pctRat = table_.FieldByName(kPctRat), &pct = table_.FieldByName(kPct);
        const bool code5 = IsGroup12Code5(table_.FieldByName(u"FormattedFeedStuffID"_s).AsString());
        if (!(pctRat.AsFloat() > 0))
            failed = &pctRat;
        else if (code5 ? pct.AsFloat() < 0 : !(pct.AsFloat() > 0))
            failed = &pct;
        // Next runs before the loop condition sees the failure, so the cursor has already left the
        // row when the loop ends; the bookmark leads back to it.
        if (failed)
            at = table_.GetBookmark();
    }
    // The order goes back before the jump to the failing row. The jump must in turn come before
    // the message, since AsString reads the value of the current row.
    table_.SetIndexFieldNames(index);
    if (failed)
        table_.GotoBookmark(at);
    table_.EnableControls();
    if (!failed)
        return true;
    QString label = failed->DisplayLabel();
    // Column labels carry "~" between their parts, so "Andel~%" reads "Andel %" in the message.
    ReplaceFirst(label, u"~"_s, u" "_s);
    info(failed->AsString() + u" är inte ett giltigt värde för fältet "_s + u'\'' + label + u'\'');
    return false;
}

bool TMixtureArithmetic::CheckTotalDryMatter()
{
    // Judges the shown text, not the rows, so a sum of 0.996 kg that is displayed as 1.00 passes.
    double v = 0;
    boxValue(Totals.GivaTsKo, v);
    if (v < 1 || v > 100) {
        info(u"Giva kg TS/ko ska anges mellan 1 och 100"_s);
        return false;
    }
    return true;
}

} // namespace registers
