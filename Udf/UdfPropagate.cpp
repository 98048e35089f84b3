#include "Udf/UdfPropagate.h"

#include "Qlmst/QlmstPropagate.h"
#include "registers/ResyncFeedRows.h"

using namespace Qt::Literals::StringLiterals;

namespace udf {

using qlmst::DataSetRows;
using qlmst::RunInTransaction;
using qlmst::SelectRows;
using qlmst::ValuesDiffer;

const QStringList &ComparedHeaderFields()
{
    static const QStringList fields = {u"KDLIV"_s,      u"KDDJTYP"_s,  u"IDUDFST"_s,  u"KDUDFTYP"_s, u"KDRAS"_s,
                                       u"IDFSTGRP"_s,   u"KDSTALLTYP"_s, u"KDUFSYSKRF"_s, u"VISTVIKT"_s,
                                       u"ANDAGST"_s,    u"VISLVIKT"_s, u"ANMANSL"_s,  u"PRAVRAKN"_s, u"KDARKIV"_s};
    return fields;
}

const QStringList &ComparedIntervalFields()
{
    static const QStringList fields = {u"DASTART"_s,    u"FOM"_s,        u"TOM"_s,     u"VITILLVXTD"_s, u"VISTVIKT"_s,
                                       u"ANSTAALDER"_s, u"KDAKTIV"_s,   u"IDUDFSTK"_s, u"IDUDFST"_s};
    return fields;
}

TUdfPropagate::TUdfPropagate(TSqlConnection *herd, int planPeriod, TDataSet &headerSnapshot,
                             TDataSet &intervalSnapshot)
    : herd_(herd), planPeriod_(planPeriod)
{
    for (const QVariantMap &row : DataSetRows(headerSnapshot))
        headerSnap_.insert(Int(row, u"IDUDFST"_s), row);
    for (const QVariantMap &row : DataSetRows(intervalSnapshot))
        intervalSnap_.insert({Int(row, u"IDUDFST"_s), Int(row, u"IDUDFSTK"_s)}, row);
}

TUdfChange TUdfPropagate::ChangeOf(const QVariantMap &header) const
{
    TUdfChange change;
    const int ration = Int(header, u"IDUDFST"_s);
    const auto snap = headerSnap_.constFind(ration);
    if (snap == headerSnap_.constEnd()) {
        change.Header = true;
    } else {
        for (const QString &f : ComparedHeaderFields()) {
            const bool differ = f == u"KDLIV" ? Flag(header, f) != Flag(*snap, f)
                                              : ValuesDiffer(header.value(f), snap->value(f));
            if (differ)
                change.Header = true;
        }
    }
    for (const QVariantMap &row : SelectRows(herd_, u"SELECT * FROM rv_besudfk WHERE IDUDFST = ? ORDER BY IDUDFSTK"_s,
                                              {ration})) {
        const int k = Int(row, u"IDUDFSTK"_s);
        const auto old = intervalSnap_.constFind({ration, k});
        if (k < 1 || k > kIntervals || old == intervalSnap_.constEnd())
            continue;
        for (const QString &f : ComparedIntervalFields()) {
            // dates compare as dates whatever form the two sides hold them in
            const bool differ = f == u"DASTART"
                                    ? ValuesDiffer(row.value(f).toString().left(10), old->value(f).toString().left(10)) ||
                                          IsNull(row, f) != IsNull(*old, f)
                                    : ValuesDiffer(row.value(f), old->value(f));
            if (differ) {
                change.Interval = true;
                change.Marked[k] = true;
            }
        }
    }
    return change;
}

void TUdfPropagate::PropagateChanges()
{
    RunInTransaction(herd_, [&] {
        for (const QVariantMap &header : SelectRows(herd_, u"SELECT * FROM rv_besudf ORDER BY IDUDFST"_s)) {
            const TUdfChange change = ChangeOf(header);
            if (!change.Any())
                continue;
            const int ration = Int(header, u"IDUDFST"_s);
            ResyncRationRows(ration, header.value(u"IDFSTGRP"_s), change);
            clearResults(ration, change);
        }
    });
}

void TUdfPropagate::ResyncRationRows(int ration, const QVariant &alternative, const TUdfChange &change)
{
    TUniTable master, feeds;
    OpenAlternativeFeedList(master, herd_, planPeriod_, alternative.isNull() ? 0 : alternative.toInt());
    OpenOwnerFeedRows(feeds, herd_, u"rv_besudff"_s, {{u"IDUDFST"_s}, {ration}, {}});
    TResyncSteps steps;
    steps.OnChildRow = [&change](TDataSet &, TDataSet &child, bool) {
        for (int n = 1; n <= kIntervals; ++n) {
            if (!change.Affects(n))
                continue;
            TField &amount = child.FieldByName(Lvl("VIGIVA", n));
            if (!amount.IsNull() && !child.FieldByName(Lvl("KDLAASGI", n)).AsBoolean()) {
                amount.Clear();
                child.FieldByName(Lvl("VIGIVAKGTS", n)).Clear();
            }
        }
    };
    ResyncYoungStockRation(herd_, master, feeds, ration, steps);

    if (!change.Interval) {
        herd_->exec(u"DELETE FROM rv_besudffk WHERE IDUDFST = ?"_s, {ration});
        return;
    }
    QStringList sets;
    for (int n = 1; n <= kIntervals; ++n) {
        if (change.Marked[n])
            for (const char *f : {"FKVARDE", "KDLAASFK", "MINVARDE", "MAXVARDE"})
                sets << Lvl(f, n) + u" = NULL"_s;
        else if (change.Header)
            sets << Lvl("FKVARDE", n) + u" = NULL"_s;   // the amounts are gone, so are their control values
    }
    if (!sets.isEmpty())
        herd_->exec(u"UPDATE rv_besudffk SET "_s + sets.join(u", "_s) + u" WHERE IDUDFST = ?"_s, {ration});
}

void TUdfPropagate::clearResults(int ration, const TUdfChange &change)
{
    QStringList sets;
    for (int n = 1; n <= kIntervals; ++n)
        if (change.Affects(n))
            for (const char *f : {"DAOPT", "KDOPTTYP", "KDOPTSTA"})
                sets << Lvl(f, n) + u" = NULL"_s;
    if (!sets.isEmpty())
        herd_->exec(u"UPDATE rv_besudf SET "_s + sets.join(u", "_s) + u" WHERE IDUDFST = ?"_s, {ration});
}

} // namespace udf
