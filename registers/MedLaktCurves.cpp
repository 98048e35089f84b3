/*
 * Keeps the lactation curves of the herd's three parity groups in memory, with fifteen months of
 * milk, fat and protein for each, and computes sums, texts and chart points from them. A load
 * fills the working arrays and takes a snapshot of each group in stored_, so it has to come before
 * anything that compares, drops or saves. Edits, spins and recalculations touch the working arrays
 * alone; what differs from the snapshot is what counts as changed. Save writes just those
 * differences and then renews the snapshot, while the drop methods copy the snapshot back. Groups
 * count from 1 to 3 and months from 1 to 15, so element 0 of the arrays is not used.
 */
#include "registers/MedLaktCurves.h"

#include "app/KtoBer.h"
#include "CommonSql/ExtData.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "platform/core/Exceptions.h"
#include "platform/sql/Transaction.h"
#include "platform/ui/MessageSeam.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Month columns are numbered without padding: col("PCFETT", 7) gives PCFETT7 and month 12 gives
// PCFETT12.
QString col(const char *name, int n) { return QString::fromLatin1(name) + QString::number(n); }

// A NULL column reads as 0, so an empty month cannot be told from a stored zero.
double realOf(const QSqlQuery &q, const QString &name)
{
    const QVariant v = q.value(name);
    return v.isNull() ? 0.0 : v.toDouble();
}


} // namespace

// Falls back to the default settings when the table has no row or the query throws, so the chart
// can be drawn in either case. A NULL show flag hides its group, and a NULL type counts as 1.
TLaktChartSettings ReadLaktChartSettings(TSqlConnection *herd)
{
    TLaktChartSettings s;
    try {
        QSqlQuery q = herd->query(u"SELECT LCHLAKT1, LCHLAKT2, LCHLAKT3, LCHTYP FROM rv_mjkprvar LIMIT 1"_s);
        if (q.next()) {
            TLaktChartSettings read;
            for (int p = 1; p <= 3; ++p)
                read.Show[size_t(p)] = q.value(p - 1).toInt() != 0;
            read.Type = q.value(3).isNull() ? 1 : q.value(3).toInt();
            s = read;
        }
    } catch (const platform::Exception &) {
    }
    return s;
}

// The subselect picks a single row, since UPDATE would otherwise change each row of the table. On
// an empty table it yields NULL, which matches nothing, so the settings are then not stored and no
// error is raised.
void WriteLaktChartSettings(TSqlConnection *herd, const TLaktChartSettings &settings)
{
    herd->exec(u"UPDATE rv_mjkprvar SET LCHLAKT1 = ?, LCHLAKT2 = ?, LCHLAKT3 = ?, LCHTYP = ? "
               u"WHERE rowid = (SELECT rowid FROM rv_mjkprvar LIMIT 1)"_s,
               {settings.Show[1], settings.Show[2], settings.Show[3], settings.Type});
}

// ---------------------------------------------------------------------------

QString TLaktCurves::StandardBreedName(TSqlConnection *herd, TSqlConnection *common)
{
    // The herd holds only the breed code; its name is looked up in the common database. The name
    // serves a caption, so a missing code or a failed query gives an empty text instead of
    // stopping the load.
    try {
        const QVariant breed = herd->scalar(u"SELECT kdras FROM rv_mjkprvar LIMIT 1"_s);
        if (!breed.isValid() || breed.isNull())
            return {};
        return common
            ->scalar(u"SELECT berask FROM rv_rasins WHERE kdaktiv = 1 AND benffrcras IS NOT NULL AND kdras = ?"_s,
                     {breed.toInt()})
            .toString();
    } catch (const platform::Exception &) {
        return {};
    }
}

// Reads the rows with KDBER = 1 for both Load and GetUrspung. With resetLevels the months still
// come from those rows, but the levels go back to 100 and KdGrayed to false. Month changes not yet
// saved are overwritten in each group that has a row.
void TLaktCurves::readRows(TSqlConnection *herd, TSqlConnection *common, bool resetLevels)
{
    bool provMjk = false;
    for (int p = 1; p <= 3; ++p) {
        SumDjur[size_t(p)] = 0;
        AntSin[size_t(p)] = 0;
        QSqlQuery q = herd->query(u"SELECT * FROM rv_beslaktk WHERE KDDJUR = ? AND KDBER = 1"_s, {p});
        // A group without a row keeps the curves it has in memory and gets zero counts. Making its
        // snapshot equal to them keeps the group from being reported as changed.
        if (!q.next()) {
            stored_[size_t(p)] = group(p);   // no row to write to
            continue;
        }
        const bool dated = !q.value(u"DAPRSENBER"_s).isNull() && !q.value(u"DAPRSENBER"_s).toString().isEmpty();
        // on activation the first dated row decides; a new basis takes the last row found
        if (resetLevels)
            provMjk = dated;
        else
            provMjk = provMjk || dated;
        AntSin[size_t(p)] = q.value(u"ANTSIN"_s).toInt();
        for (int m = 1; m <= 15; ++m) {
            KgMjk[size_t(p)][size_t(m)] = realOf(q, col("KGMLKMAN", m));
            PcFett[size_t(p)][size_t(m)] = realOf(q, col("PCFETT", m));
            PcProt[size_t(p)][size_t(m)] = realOf(q, col("PCPROT", m));
            AntDjur[size_t(p)][size_t(m)] = q.value(col("ANTDJUR", m)).toInt();
            SumDjur[size_t(p)] += AntDjur[size_t(p)][size_t(m)];
            PrvIMan[size_t(p)][size_t(m)] = provMjk ? realOf(q, col("PRVIMAN", m)) : 0.0;
        }
        BasisText[size_t(p)] = provMjk ? u"Provmjölkning:"_s + q.value(u"DAPRSENBER"_s).toString()
                                       : StandardBreedName(herd, common) + u" Standardlaktationskurvor"_s;
        // A level is a percentage of the original curve, so NULL means 100, that is, unchanged,
        // and not 0.
        PcSankHel[size_t(p)] = q.value(u"PCSANKHEL"_s).isNull() ? 100 : q.value(u"PCSANKHEL"_s).toInt();
        PcSank150[size_t(p)] = q.value(u"PCSANK150"_s).isNull() ? 100.0 : realOf(q, u"PCSANK150"_s);
        PcSankFett[size_t(p)] = q.value(u"PCSANKFETT"_s).isNull() ? 100.0 : realOf(q, u"PCSANKFETT"_s);
        KdGrayed[size_t(p)] = q.value(u"KDGRAYED"_s).toInt() != 0;
        // The snapshot must be taken before the reset below. A stored level of 90 then differs
        // from the 100 in memory and gets written; taken afterwards, the two would be equal and
        // Save would skip the column.
        stored_[size_t(p)] = group(p);
        if (resetLevels) {
            // a new basis: its levels are written with the next save
            KdGrayed[size_t(p)] = false;
            PcSankHel[size_t(p)] = 100;
            PcSank150[size_t(p)] = 100.0;
            PcSankFett[size_t(p)] = 100.0;
        }
        ProvMjk = provMjk;
    }
}

void TLaktCurves::Load(TSqlConnection *herd, TSqlConnection *common)
{
    // readRows sets ProvMjk only for a group whose row it finds, so without this a herd with no
    // rows would keep the flag of the previous load.
    ProvMjk = false;
    readRows(herd, common, false);
}

void TLaktCurves::GetUrspung(TSqlConnection *herd, TSqlConnection *common) { readRows(herd, common, true); }

// Gathers exactly the values that Save can write. Animal counts, PrvIMan and the basis text are
// left out because they are only read, so they play no part in deciding what has changed.
TLaktGroupValues TLaktCurves::group(int p) const
{
    TLaktGroupValues g;
    g.KdGrayed = KdGrayed[size_t(p)];
    g.PcSankHel = PcSankHel[size_t(p)];
    g.PcSank150 = PcSank150[size_t(p)];
    g.PcSankFett = PcSankFett[size_t(p)];
    g.KgMjk = KgMjk[size_t(p)];
    g.PcFett = PcFett[size_t(p)];
    g.PcProt = PcProt[size_t(p)];
    return g;
}

bool TLaktCurves::Changed() const
{
    for (int p = 1; p <= 3; ++p)
        if (group(p) != stored_[size_t(p)])
            return true;
    return false;
}

namespace {

double monthOf(const TLaktGroupValues &g, TLaktRow row, int m)
{
    switch (row) {
    case TLaktRow::Milk: return g.KgMjk[size_t(m)];
    case TLaktRow::Fat: return g.PcFett[size_t(m)];
    case TLaktRow::Protein: return g.PcProt[size_t(m)];
    }
    return 0;
}

} // namespace

// The comparison of doubles is exact. This works because an untouched month holds the very value
// the snapshot was copied from, and ExitEdit does not write back a mere rounding.
bool TLaktCurves::MonthChanged(TLaktRow row, int p, int m) const
{
    return Value(row, p, m) != monthOf(stored_[size_t(p)], row, m);
}

// Looks at the months alone: a group where only a level or KdGrayed differs gives false here,
// though Changed gives true.
bool TLaktCurves::MonthsChanged(int p) const
{
    const TLaktGroupValues now = group(p);
    const TLaktGroupValues &was = stored_[size_t(p)];
    return now.KgMjk != was.KgMjk || now.PcFett != was.PcFett || now.PcProt != was.PcProt;
}

// KdGrayed belongs to the whole group, so it returns to its stored value only when the last
// changed month is given up. With months 3 and 4 edited, dropping 3 leaves the flag and dropping 4
// restores it. The levels are not touched.
void TLaktCurves::DropMonth(TLaktRow row, int p, int m)
{
    const TLaktGroupValues &was = stored_[size_t(p)];
    SetValue(row, p, m, monthOf(was, row, m));
    if (!MonthsChanged(p))
        KdGrayed[size_t(p)] = was.KdGrayed;
}

void TLaktCurves::DropChanges()
{
    for (int p = 1; p <= 3; ++p) {
        const TLaktGroupValues &was = stored_[size_t(p)];
        KdGrayed[size_t(p)] = was.KdGrayed;
        PcSankHel[size_t(p)] = was.PcSankHel;
        PcSank150[size_t(p)] = was.PcSank150;
        PcSankFett[size_t(p)] = was.PcSankFett;
        KgMjk[size_t(p)] = was.KgMjk;
        PcFett[size_t(p)] = was.PcFett;
        PcProt[size_t(p)] = was.PcProt;
    }
}

void TLaktCurves::Save(TSqlConnection *herd)
{
    struct Update {
        int p;
        QStringList sets;
        QVariantList values;
    };
    // The updates are collected before a transaction is opened, so unchanged curves cause no write
    // access at all.
    QList<Update> updates;
    for (int p = 1; p <= 3; ++p) {
        const TLaktGroupValues now = group(p);
        const TLaktGroupValues &was = stored_[size_t(p)];
        Update u{p, {}, {}};
        // Column and value are appended together, which keeps the placeholders and the bound
        // values in the same order. A change to milk in month 3 of group 2 gives SET KGMLKMAN3 = ?
        // with the new value first and 2 last, for KDDJUR.
        const auto set = [&u](const QString &column, bool differs, const QVariant &value) {
            if (differs) {
                u.sets << column + u" = ?"_s;
                u.values << value;
            }
        };
        set(u"KDGRAYED"_s, now.KdGrayed != was.KdGrayed, now.KdGrayed);
        set(u"PCSANKHEL"_s, now.PcSankHel != was.PcSankHel, now.PcSankHel);
        set(u"PCSANK150"_s, now.PcSank150 != was.PcSank150, now.PcSank150);
        set(u"PCSANKFETT"_s, now.PcSankFett != was.PcSankFett, now.PcSankFett);
        for (int m = 1; m <= 15; ++m) {
            const size_t i = size_t(m);
            set(col("KGMLKMAN", m), now.KgMjk[i] != was.KgMjk[i], now.KgMjk[i]);
            set(col("PCFETT", m), now.PcFett[i] != was.PcFett[i], now.PcFett[i]);
            set(col("PCPROT", m), now.PcProt[i] != was.PcProt[i], now.PcProt[i]);
        }
        if (!u.sets.isEmpty()) {
            u.values << p;
            updates << u;
        }
    }
    if (updates.isEmpty())
        return;   // nothing changed: nothing to write
    // One transaction covers the changed groups, so they are stored together.
    platform::sql::Transaction unit(*herd);
    for (const Update &u : std::as_const(updates))
        herd->exec(u"UPDATE rv_beslaktk SET "_s + u.sets.join(u", "_s) + u" WHERE KDDJUR = ? AND KDBER = 1"_s,
                   u.values);
    unit.commit();
    // Renewed only after the commit. If a statement or the commit throws, the old snapshot stays,
    // the curves still count as changed, and the next Save tries the same columns again.
    for (const Update &u : std::as_const(updates))
        stored_[size_t(u.p)] = group(u.p);
}

// Copies the rows with KDBER = 0 into memory as the original curves. The snapshot is left alone,
// so whatever differs is written by the next Save and can be undone by DropChanges until then. A
// group without such a row keeps its values.
void TLaktCurves::RestoreVals(TSqlConnection *herd)
{
    for (int p = 1; p <= 3; ++p) {
        QSqlQuery q = herd->query(u"SELECT * FROM rv_beslaktk WHERE KDDJUR = ? AND KDBER = 0"_s, {p});
        if (!q.next())
            continue;
        for (int m = 1; m <= 15; ++m) {
            KgMjk[size_t(p)][size_t(m)] = realOf(q, col("KGMLKMAN", m));
            PcFett[size_t(p)][size_t(m)] = realOf(q, col("PCFETT", m));
            PcProt[size_t(p)][size_t(m)] = realOf(q, col("PCPROT", m));
        }
        KdGrayed[size_t(p)] = false;
        PcSankHel[size_t(p)] = 100;
        PcSank150[size_t(p)] = 100.0;
        PcSankFett[size_t(p)] = 100.0;
    }
}

// ---------------------------------------------------------------------------

qint64 TLaktCurves::BerAvkPar(int p) const
{
    double sum = 0;
    if (ProvMjk) {
        // The animals in the months plus AntSin. With none at all the result is 0, which also
        // avoids dividing by zero.
        const int all = SumDjur[size_t(p)] + AntSin[size_t(p)];
        if (all == 0)
            return 0;
        for (int m = 1; m <= 15; ++m)
            sum += KgMjk[size_t(p)][size_t(m)] * PrvIMan[size_t(p)][size_t(m)];
        // PrvIMan weights the months, and the yearly sum is reduced to the share of animals that
        // are in a month. With 30 kg throughout, weights adding up to 1, SumDjur 40 and AntSin 10:
        // 30 * 365 * 40 / 50 = 8760. Starting from the double sum keeps the integer counts from
        // being divided as integers.
        sum = sum * 365 * SumDjur[size_t(p)] / all;
    } else {
        for (int m = 1; m <= 15; ++m)
            sum += KgMjk[size_t(p)][size_t(m)] * kLaktDaysPerMonth;
    }
    return qint64(RoundToDecimals(0, sum));
}

// Weighted like BerAvkPar, but each month is converted with its own fat and protein before it is
// added, since the percentages vary between months. The factor 365 is therefore inside the
// conversion, and only the share of animals remains to be applied afterwards.
qint64 TLaktCurves::BerEcmPar(int p) const
{
    double sum = 0;
    if (ProvMjk) {
        const int all = SumDjur[size_t(p)] + AntSin[size_t(p)];
        if (all == 0)
            return 0;
        for (int m = 1; m <= 15; ++m)
            sum += double(EcmKg(KgMjk[size_t(p)][size_t(m)] * 365 * PrvIMan[size_t(p)][size_t(m)],
                                PcFett[size_t(p)][size_t(m)], PcProt[size_t(p)][size_t(m)]));
        sum = sum * SumDjur[size_t(p)] / all;
    } else {
        for (int m = 1; m <= 15; ++m)
            sum += double(EcmKg(KgMjk[size_t(p)][size_t(m)] * kLaktDaysPerMonth, PcFett[size_t(p)][size_t(m)],
                                PcProt[size_t(p)][size_t(m)]));
    }
    return qint64(RoundToDecimals(0, sum));
}

// Shows the distance from 100: 110 gives "+10% hela laktationen", 90 gives "-10% hela
// laktationen", and an unchanged level gives an empty text.
QString TLaktCurves::SankHelText(int p) const
{
    const int v = PcSankHel[size_t(p)];
    if (v == 100)
        return {};
    if (v > 100)
        return u"+"_s + QString::number(v - 100) + u"% hela laktationen"_s;
    return u"-"_s + QString::number(100 - v) + u"% hela laktationen"_s;
}

QString TLaktCurves::Sank150Text(int p) const
{
    const double v = PcSank150[size_t(p)];
    if (v == 100)
        return u" "_s;
    return u"-"_s + FloatToTextFixed(100 - v, 15, 1) + u"% efter 150 dagar"_s;
}

QString TLaktCurves::SankFettText(int p) const
{
    const double v = PcSankFett[size_t(p)];
    if (v == 100)
        return u" "_s;
    if (v > 100)
        return u"+"_s + FloatToTextFixed(v - 100, 15, 1) + u"% höjd fetthalt"_s;
    return u"-"_s + FloatToTextFixed(100 - v, 15, 1) + u"% sänkt fetthalt"_s;
}

void TLaktCurves::Recalculate(const TLaktRecalc &r, TSqlConnection *herd)
{
    // The factor is a relative change applied to the values in memory, so repeated runs build on
    // each other: with -0.1 a level of 100 becomes 90 and then 81.
    const double f = r.OmrFaktor;
    // Restoring the originals ignores both the factor and the choice of groups in OmrLakt.
    if (r.OmrTyp == 1) {
        RestoreVals(herd);
        return;
    }
    for (int p = 1; p <= 3; ++p) {
        if (!r.OmrLakt[size_t(p)])
            continue;
        switch (r.OmrTyp) {
        case 2:
            // Only the level is rounded. The months keep their full decimals, so that rounding
            // does not add up over several recalculations.
            PcSankHel[size_t(p)] = int(RoundToDecimals(0, PcSankHel[size_t(p)] * f + PcSankHel[size_t(p)]));
            for (int m = 1; m <= 15; ++m)
                KgMjk[size_t(p)][size_t(m)] = KgMjk[size_t(p)][size_t(m)] * f + KgMjk[size_t(p)][size_t(m)];
            break;
        case 3:
            PcSank150[size_t(p)] = RoundToDecimals(1, PcSank150[size_t(p)] * f + PcSank150[size_t(p)]);
            // Starts at month 6 because five months of about 30 days make up the 150 days that the
            // level's text speaks of; months 1 to 5 stay as they are.
            for (int m = 6; m <= 15; ++m)
                KgMjk[size_t(p)][size_t(m)] = KgMjk[size_t(p)][size_t(m)] * f + KgMjk[size_t(p)][size_t(m)];
            break;
        case 4:
            PcSankFett[size_t(p)] = RoundToDecimals(1, PcSankFett[size_t(p)] * f + PcSankFett[size_t(p)]);
            // The change is relative to the fat content and not in percentage points: 4.0 with a
            // factor of -0.05 becomes 3.8.
            for (int m = 1; m <= 15; ++m)
                PcFett[size_t(p)][size_t(m)] = PcFett[size_t(p)][size_t(m)] * f + PcFett[size_t(p)][size_t(m)];
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------

double TLaktCurves::Value(TLaktRow row, int p, int m) const
{
    switch (row) {
    case TLaktRow::Milk: return KgMjk[size_t(p)][size_t(m)];
    case TLaktRow::Fat: return PcFett[size_t(p)][size_t(m)];
    case TLaktRow::Protein: return PcProt[size_t(p)][size_t(m)];
    }
    return 0;
}

// Stores the value unchecked; ExitEdit and Spin enforce the range before they call it.
void TLaktCurves::SetValue(TLaktRow row, int p, int m, double v)
{
    switch (row) {
    case TLaktRow::Milk: KgMjk[size_t(p)][size_t(m)] = v; break;
    case TLaktRow::Fat: PcFett[size_t(p)][size_t(m)] = v; break;
    case TLaktRow::Protein: PcProt[size_t(p)][size_t(m)] = v; break;
    }
}

int TLaktCurves::Precision(TLaktRow row) { return row == TLaktRow::Fat ? 4 : 3; }
int TLaktCurves::Decimals(TLaktRow row) { return row == TLaktRow::Milk ? 1 : 2; }
double TLaktCurves::Maximum(TLaktRow row)
{
    return row == TLaktRow::Milk ? 99.9 : row == TLaktRow::Fat ? 19.99 : 9.99;
}
QString TLaktCurves::RowName(TLaktRow row)
{
    return row == TLaktRow::Milk ? u"Mjölk kg"_s : row == TLaktRow::Fat ? u"Fett %"_s : u"Protein %"_s;
}

QString TLaktCurves::FormatValue(TLaktRow row, double v) { return FloatToTextFixed(v, Precision(row), Decimals(row)); }

QString TLaktCurves::Text(TLaktRow row, int p, int m) const { return FormatValue(row, Value(row, p, m)); }

QString TLaktCurves::ExitEdit(TLaktRow row, int p, int m, const QString &text, const QString &enterText,
                              bool &changed, bool *refused)
{
    changed = false;
    if (refused)
        *refused = false;
    // An emptied edit counts as 0, which is within the range of each row.
    const QString typed = text.trimmed().isEmpty() ? u"0"_s : text.trimmed();
    double v = 0;
    // On refusal the curves are untouched, changed stays false and the text from entering the edit
    // is returned. A caller that must tell this from an unchanged month has to pass refused.
    if (!TryTextToFloat(typed, v) || v < 0 || v > Maximum(row)) {
        if (refused)
            *refused = true;
        // a refusal, told as the grids tell theirs: an error
        const QString range = FormatRangeMessage(typed, RowName(row), FormatValue(row, 0),
                                                 FormatValue(row, Maximum(row)), QMetaType::Double);
        platform::ui::MessageDlg(range, platform::ui::mtError, platform::ui::mbOKOnly);
        return enterText;
    }
    // Comparing texts protects hidden decimals: a recalculated 27.04 shows as 27.0, and leaving
    // the edit with 27.0 keeps 27.04.
    const QString shown = FormatValue(row, v);
    // a month that shows this text already keeps its value: nothing was changed
    if (shown != Text(row, p, m))
        SetValue(row, p, m, v);
    // Measured against the text at entry, not against the stored value, so it says whether this
    // visit to the edit altered what is shown.
    changed = shown != enterText;
    return shown;
}

void TLaktCurves::Spin(TLaktRow row, int p, int m, double delta)
{
    // Rounding to the shown decimals drops any hidden ones, so milk 27.04 plus 0.1 becomes 27.1.
    // The clamp then stops at the limits: 99.9 plus 0.1 stays 99.9.
    const double v = RoundToDecimals(Decimals(row), Value(row, p, m) + delta);
    SetValue(row, p, m, std::clamp(v, 0.0, Maximum(row)));
}

// A hidden group yields kNoPoint instead of 0, which would be a real value on the curve. Types
// other than 2 and 3 show milk.
double TLaktCurves::ChartValue(const TLaktChartSettings &s, int p, int m) const
{
    if (!s.Show[size_t(p)])
        return kNoPoint;
    switch (s.Type) {
    case 2: return double(EcmKg(KgMjk[size_t(p)][size_t(m)], PcFett[size_t(p)][size_t(m)], PcProt[size_t(p)][size_t(m)]));
    case 3: return PcFett[size_t(p)][size_t(m)];
    default: return KgMjk[size_t(p)][size_t(m)];
    }
}

// Control characters must pass, or Backspace would stop working. The comma is the only decimal
// sign let through; a point is rejected.
bool LaktEditAcceptsKey(QChar c)
{
    // a minus is kept so that leaving the edit refuses it with the range message
    return c.category() == QChar::Other_Control || c == u',' || c == u'-' || (c >= u'0' && c <= u'9');
}
