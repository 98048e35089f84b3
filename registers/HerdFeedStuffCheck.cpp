/*
 * Builds Swedish warning texts about herd feedstuffs from the open datasets of the NorFor data
 * module, and leaves showing them to the caller. FeedStuffCheckLines walks the list, puts each
 * row's fields through the small predicates and adds a text per finding, so one feedstuff can give
 * several lines. Dry matter and the two prices have fixed wording, while the other values are
 * worded by MissingValueText.
 */
#include "registers/HerdFeedStuffCheck.h"

#include "CommonSql/SqlDataSets.h"
#include "app/Globals.h"
#include "norfor/NorForDataModule.h"

#include <cmath>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

QString MissingValueText(TNorForData &norFor, const QString &parameterId, const QString &identity)
{
    QString name = parameterId;
    if (norFor.cdsFSTParameter.Active()) {
        const QVariant shortName = norFor.cdsFSTParameter.Lookup(u"FSTParameterID"_s, parameterId, u"ShortName"_s);
        if (shortName.isValid() && !shortName.isNull())
            name = shortName.toString();
    }
    return name + u" saknas för fodermedel: "_s + identity;
}

namespace {

// Rounding comes before the comparison: 0.4 counts as missing, 0.5 rounds to 1 and passes. A field
// the dataset lacks counts as missing too.
bool roundsToZero(const Field *f) { return !f || f->IsNull() || std::llround(f->AsFloat()) == 0; }
// NaN is tested before llround, whose result for NaN is unspecified.
bool priceMissing(const Field *f) { return !f || f->IsNull() || IsNanValue(f->AsFloat()) || std::llround(f->AsFloat()) == 0; }
// Unlike the two above, a field the dataset lacks is not reported here, and a stored 0 is a value.
bool isEmpty(const Field *f) { return f && f->IsNull(); }
bool above0(const Field *f) { return f && !f->IsNull() && f->AsFloat() > 0; }

} // namespace

QStringList FeedStuffCheckLines(TNorForData &norFor)
{
    QStringList lines;
    if (!norFor.cdsHerdFeedStuffs.Active())
        return lines;
    ClientDataSet rows;
    // The clone has its own position, so the walk leaves the list's current row alone.
    CloneClientCursor(norFor.cdsHerdFeedStuffs, rows, true);
    rows.OnFilterRecord = nullptr;
    rows.SetFiltered(false);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        try {
            const QString identity = ShortFeedStuffId(rows.FieldByName(u"FormattedFeedStuffID"_s).AsString());
            if (norFor.IncompleteRegions.contains(rows.FieldByName(u"RegionID"_s).AsString()))
                lines << u"Fodermedel "_s + identity +
                             u" har regionmarkeringen ''ej komplett'' och bör ej användas i optimeringar"_s;
            if (roundsToZero(rows.FindField(u"DM"_s)))
                lines << u"Torrsubstanshalt saknas för fodermedel: "_s + identity;
            if (priceMissing(rows.FindField(u"Price_Kg"_s)))
                lines << u"Optimeringspris saknas för fodermedel: "_s + identity;
            if (priceMissing(rows.FindField(u"PriceActual_Kg"_s)))
                lines << u"Gårdspris saknas för fodermedel: "_s + identity;
            for (const QString &id : {u"CP"_s, u"CFat"_s, u"FA"_s})
                if (isEmpty(rows.FindField(id)))
                    lines << MissingValueText(norFor, id, identity);
            // NDF 450 with a null kdNDF gives a line; NDF 0 or null gives none.
            if (above0(rows.FindField(u"NDF"_s)) && isEmpty(rows.FindField(u"kdNDF"_s)))
                lines << MissingValueText(norFor, u"kdNDF"_s, identity);
            if (above0(rows.FindField(u"ST"_s)) && isEmpty(rows.FindField(u"kdST"_s)))
                lines << MissingValueText(norFor, u"kdST"_s, identity);
            if (isEmpty(rows.FindField(u"Sugar"_s)))
                lines << MissingValueText(norFor, u"Sugar"_s, identity);
        } catch (...) {
            // the rest of this row is skipped
        }
    }
    return lines;
}

} // namespace registers
