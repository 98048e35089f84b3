// The amounts of a type ration for every whole yield between its yield levels,
// for the type-ration feed list report.

#include "norfor/FoderstatNF.h"
#include "norfor/FoderstatNFSupport.h"

using namespace Qt::StringLiterals;
using namespace foderstat;

namespace {
// Keeps one row per yield and feed, whichever column comes in: the pair is looked up first, and a
// hit is edited so that amounts stored earlier for other columns stay in the row. A second call
// for the same pair and column replaces the amount.
void storeAmount(TClientDataSet &table, int yield, const TDataSet &feed, int column, double amount)
{
    const QString feedId = feed.FieldByName(u"IDFODNR"_s).AsString();
    if (table.Locate(u"IDAVK;IDFODNR"_s, QVariantList{yield, feedId})) {
        table.Edit();
    } else {
        table.Append();
        table.FieldByName(u"IDAVK"_s).SetAsInteger(yield);
        table.FieldByName(u"IDFODNR"_s).SetAsString(feedId);
        table.FieldByName(u"IDRADNR"_s).SetAsInteger(intOf(feed, u"IDRADNR"_s));
    }
    table.FieldByName(nf("VIGIVA", column)).SetAsFloat(amount);
    table.Post();
}
} // namespace

void InterpolateQlmstAmounts(TClientDataSet &table, int rationId)
{
    try {
        // An index name marks a table whose structure is already built, so this block is skipped
        // for it. The fields must be defined before CreateDataSet, and the index is selected last
        // because storeAmount looks rows up by its two fields.
        if (table.IndexName().trimmed().isEmpty()) {
            table.Close();
            table.ClearFieldDefinitions();
            table.AddField(u"IDAVK"_s, platform::ds::FieldType::Integer);
            table.AddField(u"IDFODNR"_s, platform::ds::FieldType::String, 12);
            table.AddField(u"IDRADNR"_s, platform::ds::FieldType::Integer);
            for (int k = 1; k <= 9; ++k)
                table.AddField(nf("VIGIVA", k), platform::ds::FieldType::Float);
            table.AddIndex(u"Primary"_s, u"IDAVK;IDFODNR"_s);
            table.CreateDataSet();
            table.SetIndexName(u"Primary"_s);
        }
        if (!table.Active())
            table.Open();
        auto typk = herdTable(u"BESTYPK"_s, u"IDQLMSTK"_s, u"IDQLMST = ? AND KDAKTIV = 1"_s, {rationId});
        for (typk->First(); !typk->Eof(); typk->Next()) {
            const int column = intOf(*typk, u"IDQLMSTK"_s);
            // The table has fields for VIGIVA1 to VIGIVA9, so a column outside that range has
            // nowhere to go.
            if (column < 1 || column > 9)
                continue;
            auto qlm = herdTable(u"BESQLM"_s, u"PRIMARY"_s, u"IDQLMST = ? AND IDQLMSTK = ?"_s, {rationId, column});
            // Stops at 19 because level n + 1 is read too; level 20 serves just as the upper end
            // of the last span.
            for (int n = 1; n <= 19; ++n) {
                const QString yield = nf("VIAVK", n), next = nf("VIAVK", n + 1);
                if (!isSet(*typk, yield))
                    continue;
                const int y0 = intOf(*typk, yield);
                // A next level that is null, equal or lower gives no span. The level's own amount
                // is then stored alone, and LinearInterpolate never sees a span of zero width.
                const bool interpolate = isSet(*typk, next) && intOf(*typk, next) > y0;
                const int y1 = interpolate ? intOf(*typk, next) : y0;
                for (qlm->First(); !qlm->Eof(); qlm->Next()) {
                    const double a0 = num(*qlm, nf("VIGIVA", n));
                    storeAmount(table, y0, *qlm, column, a0);
                    if (!interpolate)
                        continue;
                    const double a1 = num(*qlm, nf("VIGIVA", n + 1));
                    // Both ends are included: levels 20 and 25 give rows for 20, 21, 22, 23, 24
                    // and 25. When the upper level gets its own turn as y0, it finds row 25 again
                    // and stores its own amount there.
                    for (int y = y0; y <= y1; ++y)
                        storeAmount(table, y, *qlm, column, LinearInterpolate(y, y0, y1, a1, a0));
                }
            }
        }
    } catch (...) {
        // The report prints what was stored; errors end the routine silently.
    }
}
