#include "reports/centre/RecipeReport.h"

#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

int wholeOf(const QVariantMap &row, const QString &column)
{
    const QVariant v = row.value(column);
    return v.isNull() || v.toString().isEmpty() ? 0 : int(v.toDouble());
}
double numberOf(const QVariantMap &row, const QString &column)
{
    const QVariant v = row.value(column);
    return v.isNull() || v.toString().isEmpty() ? 0.0 : v.toDouble();
}
bool flagOf(const QVariantMap &row, const QString &column) { return row.value(column).toInt() != 0; }

} // namespace

std::vector<int> TRecipeAlternatives::Printed() const
{
    std::vector<int> out;
    for (int i = 0; i < 5; ++i)
        if (Entries[i].Value > 0)
            out.push_back(i + 1);
    return out;
}

TRecipeKind RecipeKind(const QVariantMap &c)
{
    if (flagOf(c, u"KDBLANDPR"_s))
        return TRecipeKind::Percent;
    switch (wholeOf(c, u"KDBLANDTYP"_s)) {
    case 1:
        return TRecipeKind::Cows;
    case 2:
        return TRecipeKind::Kg;
    default:
        return TRecipeKind::None;
    }
}

QString RecipeValueName(TRecipeKind kind)
{
    switch (kind) {
    case TRecipeKind::Percent:
        return u"PCBLAND"_s;
    case TRecipeKind::Cows:
        return u"ANKOR"_s;
    case TRecipeKind::Kg:
        return u"VIKGTOT"_s;
    default:
        return {};
    }
}

TRecipeAlternatives BuildAlternatives(const QVariantMap &c, const QString &name)
{
    TRecipeAlternatives alts;
    if (name.isEmpty())
        return alts;
    const int basic = wholeOf(c, name + u"G"_s);
    if (flagOf(c, u"KDPRONLYG"_s)) {
        alts.Entries[0].Value = basic;
        alts.Basic = 1;
        return alts;
    }
    int next = 0;
    bool placed = false;
    for (int n = 1; n <= 4; ++n) {
        const int a = wholeOf(c, name + u"A"_s + QString::number(n));
        if (!placed && (a == 0 || basic < a)) {
            alts.Entries[next].Value = basic;
            alts.Basic = ++next;
            placed = true;
        }
        alts.Entries[next++].Value = a;
    }
    if (!placed) {
        alts.Entries[4].Value = basic;
        alts.Basic = 5;
    }
    return alts;
}

void ComputeAlternatives(TRecipeAlternatives &alts, const QVariantMap &c, double F)
{
    const TRecipeKind kind = RecipeKind(c);
    const int cows = wholeOf(c, u"ANKORG"_s);
    const double T = kind == TRecipeKind::Percent && wholeOf(c, u"KDBLANDTYP"_s) == 2 ? numberOf(c, u"VIKGTOTG"_s) : F * cows;
    for (int i = 0; i < 5; ++i) {
        TRecipeAlternative &a = alts.Entries[i];
        if (a.Value <= 0)
            continue;
        a.Cows = cows;
        switch (kind) {
        case TRecipeKind::Percent:
            a.BatchKg = a.Value / 100.0 * T;
            break;
        case TRecipeKind::Cows:
            if (i + 1 == alts.Basic) {
                a.BatchKg = T;
            } else {
                // v / ANKORG x T, that is v x F; a cow count of 0 leaves the batch empty.
                a.BatchKg = cows > 0 ? a.Value / double(cows) * T : 0;
                a.Cows = a.Value;
            }
            break;
        case TRecipeKind::Kg:
            a.BatchKg = a.Value;
            break;
        default:
            break;
        }
    }
}

TIngredientValues CalcIngredientFields(const QString &id, double amount, const std::optional<double> &herdDm,
                                       const QVariantMap &c)
{
    TIngredientValues v;
    v.Amount = amount;
    if (!herdDm)
        return v;
    std::optional<double> dm;
    bool varying = false;
    for (int k = 1; k <= 3; ++k)
        if (!id.isEmpty() && c.value(u"IDFODVTS"_s + QString::number(k)).toString() == id) {
            dm = numberOf(c, u"PCFODVTS"_s + QString::number(k));
            varying = true;
            break;
        }
    if (!varying)
        dm = *herdDm;
    if (*dm > 0) {
        v.Dm = *dm;
        v.Fresh = amount / *dm * 100;
    }
    return v;
}

std::vector<std::optional<double>> IngredientShares(const std::vector<TIngredientValues> &ingredients)
{
    double sum = 0;
    for (const TIngredientValues &i : ingredients)
        sum += i.Fresh.value_or(0);
    std::vector<std::optional<double>> out;
    for (const TIngredientValues &i : ingredients)
        out.push_back(i.Fresh && sum != 0 ? std::optional<double>(RoundToDecimals(3, *i.Fresh * 100 / sum)) : std::nullopt);
    return out;
}

QString RecipeNumberText(double x, bool zeroShown)
{
    if (x == 0 && !zeroShown)
        return {};
    const double a = std::fabs(x);
    const int d = a >= 100 ? 0 : a >= 1 ? 1 : 2;
    static const QString masks[] = {u"#;;0"_s, u"#0.0"_s, u"#0.00"_s};
    return FormatFloat(masks[d], RoundToDecimals(d, x));
}

std::optional<double> AlternativeAmount(TRecipeKind kind, const TRecipeAlternative &alt, const std::optional<double> &share,
                                        const std::optional<double> &fresh, bool forRunningTotal)
{
    if (alt.BatchKg <= 0 || !share || !fresh)
        return std::nullopt;
    switch (kind) {
    case TRecipeKind::Percent: {
        const double s = *share / 100 * alt.BatchKg;
        return forRunningTotal ? s : RoundToDecimals(1, s);
    }
    case TRecipeKind::Cows:
        return alt.Cows * *fresh;
    case TRecipeKind::Kg:
        return *share / 100 * alt.BatchKg;
    default:
        return std::nullopt;
    }
}

QString AlternativeText(TRecipeKind kind, int v)
{
    switch (kind) {
    case TRecipeKind::Percent:
        return u"Blandn: %1 %"_s.arg(v);
    case TRecipeKind::Cows:
        return u"Antal kor: %1"_s.arg(v);
    case TRecipeKind::Kg:
        return u"Totalt: %1 kg"_s.arg(v);
    default:
        return {};
    }
}

std::vector<double> VaryingDmSteps(double base, int step, int count)
{
    std::vector<double> out;
    for (int i = -count; i <= count; ++i)
        out.push_back(base + i * step);
    return out;
}

TVaryingCells VaryingCells(double x, double T, double D, double A, double M)
{
    TVaryingCells c;
    if (T <= 0 || x <= 0)
        return c;
    const double I = T * (D / 100) / (x / 100);
    c.InBatch = I;
    const double B = A - T + I;
    if (B <= 0)
        return c;
    c.BatchSize = B;
    c.BatchDm = M / 100 * A / B * 100;
    return c;
}
