/*
 * Turns a mixture's ingredients and stored print conditions into a printed recipe in up to three
 * parts: the recipe table, tables for varying dry matter, and the group feeding. BindReport loads
 * the rows and derives kilos, shares and alternative batches through the free calculation
 * functions, then hooks the print callbacks. While printing, part_ selects the columns, title and
 * headings, and the page header reads it too, so it has to change before a part is laid out. The
 * recipe table must be printed first, because it fills the running totals and the kilos per
 * ingredient that the varying tables read.
 */
#include "reports/centre/RecipeReport.h"

#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "CommonSql/SqlDataSets.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "norfor/NorForDataModule.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/Connection.h"
#include "reports/centre/RationListCommon.h"

#include <QLabel>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A null or empty value counts as 0 and decimals are cut off, not rounded, so 12.9 becomes 12.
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

// Returns 1-based numbers of the filled places, in print order. Callers therefore index Entries
// with the number minus 1.
std::vector<int> TRecipeAlternatives::Printed() const
{
    std::vector<int> out;
    for (int i = 0; i < 5; ++i)
        if (Entries[i].Value > 0)
            out.push_back(i + 1);
    return out;
}

// The percent flag wins over KDBLANDTYP. With the flag set, KDBLANDTYP still matters in
// ComputeAlternatives, where it decides what 100 percent stands for.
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

// The result is also a column prefix: BuildAlternatives adds "G" for the basic value and "A1" to
// "A4" for the others. An empty name means there are no alternatives.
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

// Merges the basic value into the four stored alternatives and remembers its 1-based place in
// Basic. With basic 50 and alternatives 30, 60, 0, 0 the entries become 30, 50, 60, 0, 0 and Basic
// is 2. The stored alternatives are not sorted here, so the result ascends only if they already
// do.
TRecipeAlternatives BuildAlternatives(const QVariantMap &c, const QString &name)
{
    TRecipeAlternatives alts;
    if (name.isEmpty())
        return alts;
    const int basic = wholeOf(c, name + u"G"_s);
    // With only the basic value wanted, it takes the first place and the other four stay unfilled,
    // so Printed leaves them out.
    if (flagOf(c, u"KDPRONLYG"_s)) {
        alts.Entries[0].Value = basic;
        alts.Basic = 1;
        return alts;
    }
    int next = 0;
    bool placed = false;
    for (int n = 1; n <= 4; ++n) {
        const int a = wholeOf(c, name + u"A"_s + QString::number(n));
        // The basic value goes in front of the first empty or larger alternative. An equal one
        // does not stop the search, so the basic value lands after it.
        if (!placed && (a == 0 || basic < a)) {
            alts.Entries[next].Value = basic;
            alts.Basic = ++next;
            placed = true;
        }
        alts.Entries[next++].Value = a;
    }
    // All four alternatives were set and none was larger than the basic value, so the fifth place
    // is still free for it.
    if (!placed) {
        alts.Entries[4].Value = basic;
        alts.Basic = 5;
    }
    return alts;
}

// Fills in kilos and cows for the set alternatives; F is the fresh weight per cow, summed over the
// ingredients. With F 12.5 and ANKORG 40 the basic batch T is 500 kg, so 120 percent gives 600 kg
// and an alternative of 60 cows gives 60 / 40 x 500 = 750 kg.
void ComputeAlternatives(TRecipeAlternatives &alts, const QVariantMap &c, double F)
{
    const TRecipeKind kind = RecipeKind(c);
    const int cows = wholeOf(c, u"ANKORG"_s);
    // T is the batch that 100 percent refers to. Only percent alternatives on a kilo basis take it
    // from VIKGTOTG; otherwise it is the weight per cow times the basic number of cows.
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
            // The basic alternative takes T directly and keeps the basic cow count, which avoids a
            // division that would give the same figure.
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

// Amount is dry matter, and the fresh weight follows from the dry matter percent: 3.5 kg at 35
// percent is 10 kg fresh. Without a herd percent only Amount is set, even if a varying block names
// the feed.
TIngredientValues CalcIngredientFields(const QString &id, double amount, const std::optional<double> &herdDm,
                                       const QVariantMap &c)
{
    TIngredientValues v;
    v.Amount = amount;
    if (!herdDm)
        return v;
    std::optional<double> dm;
    bool varying = false;
    // A varying block that names this feed replaces the herd's dry matter percent. The first
    // matching block decides, and the empty id check keeps an unset block from matching an
    // ingredient without an id.
    for (int k = 1; k <= 3; ++k)
        if (!id.isEmpty() && c.value(u"IDFODVTS"_s + QString::number(k)).toString() == id) {
            dm = numberOf(c, u"PCFODVTS"_s + QString::number(k));
            varying = true;
            break;
        }
    if (!varying)
        dm = *herdDm;
    // A percent of 0 would divide by zero, so Dm and Fresh then stay unset and the ingredient gets
    // no share.
    if (*dm > 0) {
        v.Dm = *dm;
        v.Fresh = amount / *dm * 100;
    }
    return v;
}

// Returns one entry per ingredient in the same order, because the print loops use a single index
// for ingredients, values and shares. Fresh weights of 10 and 30 kg give 25 and 75 percent. An
// ingredient without fresh weight gets an unset share, and a zero sum leaves them all unset.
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
    // The number of decimals follows the size before rounding: 123.4 prints without decimals,
    // 12.34 with one and 0.456 with two. A value such as 99.96 therefore stays in the one-decimal
    // group and is rounded to 100.0.
    const int d = a >= 100 ? 0 : a >= 1 ? 1 : 2;
    static const QString masks[] = {u"#;;0"_s, u"#0.0"_s, u"#0.00"_s};
    return FormatFloat(masks[d], RoundToDecimals(d, x));
}

// Gives one ingredient's kilos in one alternative. Cow alternatives multiply the fresh weight per
// cow, while the other kinds take the share of the batch. An unset result means an empty cell, not
// 0.
std::optional<double> AlternativeAmount(TRecipeKind kind, const TRecipeAlternative &alt, const std::optional<double> &share,
                                        const std::optional<double> &fresh, bool forRunningTotal)
{
    if (alt.BatchKg <= 0 || !share || !fresh)
        return std::nullopt;
    switch (kind) {
    case TRecipeKind::Percent: {
        const double s = *share / 100 * alt.BatchKg;
        // The running total gets the unrounded kilos so that rounding does not build up down the
        // column. A share of 33.333 percent of 500 kg is shown as 166.7 but accumulated as
        // 166.665.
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

// Gives 2 x count + 1 values centred on base: base 35, step 2, count 2 gives 31, 33, 35, 37, 39.
// The middle value is base plus 0, so it equals base exactly, and printVaryingTables relies on
// that to find the row to set in bold.
std::vector<double> VaryingDmSteps(double base, int step, int count)
{
    std::vector<double> out;
    for (int i = -count; i <= count; ++i)
        out.push_back(base + i * step);
    return out;
}

// Recalculates the batch when one ingredient's dry matter is x instead of D. T is its kilos in a
// batch of A kilos with M percent dry matter. With T 100, D 35, x 40, A 500 and M 40, the
// ingredient drops to 87.5 kg, the batch to 487.5 kg, and its dry matter rises to 41.03 percent.
TVaryingCells VaryingCells(double x, double T, double D, double A, double M)
{
    TVaryingCells c;
    if (T <= 0 || x <= 0)
        return c;
    // The ingredient's dry kilos are held constant and only its water changes, so its fresh weight
    // moves inversely with x.
    const double I = T * (D / 100) / (x / 100);
    c.InBatch = I;
    const double B = A - T + I;
    if (B <= 0)
        return c;
    c.BatchSize = B;
    // The dry kilos of the whole batch are unchanged too, so the percent is the old dry weight
    // over the new size.
    c.BatchDm = M / 100 * A / B * 100;
    return c;
}

// ---------------------------------------------------------------- the report form

using platform::report::BaseReport;
using platform::report::Justify;

namespace {

// One selectable report column: its id, the part it belongs to, the two lower heading lines and a
// sample text that sets the least column width.
struct KindInfo {
    const char *id;
    int part;
    const char *line2;
    const char *line3;
    const char *sample;
};
// The position in this table is the column's kind, and the code tests these positions as plain
// numbers: 0 to 5 in the recipe table, 6 to 9 in the varying tables, 10 to 12 in the group table.
// A row inserted or moved here means changing those tests as well.
const KindInfo kKinds[] = {
    {"NF_FMAndel", 1, "Andel", "%", "99.9"},
    {"NF_FMDMperc", 1, "TS-halt", "%", "99.9"},
    {"NF_FMDMcow", 1, "TS", "kg/ko", "999.99"},
    {"NF_FMKgPKo", 1, "Mängd", "kg/ko", "999.99"},
    {"NF_FMAltViTot", 1, "I blandning", "kg", "99999.9"},
    {"NF_FMAltViAck", 1, "Ackumulerat", "kg", "99999.9"},
    {"NF_FMTSHalt", 2, "TS-halt", "%", "99.9"},
    {"NF_FMTSVitot", 2, "I sats", "kg", "99999.9"},
    {"NF_FMTSViSats", 2, "Satsstorlek", "kg", "99999.9"},
    {"NF_FMTSHaSa", 2, "TS-halt i sats", "%", "99.9"},
    {"NF_FMGrAnKo", 3, "Antal", "kor", "9999"},
    {"NF_FMGrKgPKo", 3, "Mängd", "kg/ko", "999.99"},
    {"NF_FMGrViTot", 3, "Totalt", "kg", "99999.9"},
};

// An id that cannot be shortened is printed in full instead of stopping the report.
QString shortId(const QString &id)
{
    try {
        return ShortFeedStuffId(id);
    } catch (...) {
        return id;
    }
}

QString cellText(const std::optional<double> &v, bool zeroShown = false)
{
    return v ? RecipeNumberText(*v, zeroShown) : QString();
}

QString rowText(const QVariantMap &row, const QString &column)
{
    return row.value(column).isNull() ? QString() : row.value(column).toString();
}

} // namespace

// Ids are compared without regard to case; -1 marks an unknown column, which BuildPartColumns
// skips.
int RecipeColumnKind(const QString &columnId)
{
    for (int k = 0; k < int(std::size(kKinds)); ++k)
        if (columnId.compare(QLatin1String(kKinds[k].id), Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

// Reads mixtures and herd feeds at once, but ingredients only when LoadIngredients is called for a
// mixture. That function keeps the plain module pointer, so the module has to outlive the
// catalogues. Without a module the maps are empty and the function returns an empty list.
TRecipeCatalogues LoadRecipeCatalogues(TNorForData *module)
{
    TRecipeCatalogues cat;
    cat.LoadIngredients = [module](const QVariant &id) {
        QList<TRecipeIngredient> out;
        if (!module)
            return out;
        // An exception while reading is swallowed, and the rows collected until then are still
        // returned.
        try {
            if (!module->LoadIngredients(id))
                return out;
            platform::ds::ClientDataSet c;
            CloneClientCursor(module->cdsIngredientFeedStuffs, c, true);
            // The mixing order matters beyond looks, since the accumulated column adds up the
            // kilos in this order.
            c.SetIndexFieldNames(u"MixOrder"_s);
            for (c.First(); !c.Eof(); c.Next())
                out << TRecipeIngredient{c.FieldByName(u"FormattedFeedStuffID"_s).AsString(),
                                         c.FindField(u"Name"_s) ? c.FieldByName(u"Name"_s).AsString() : QString(),
                                         c.FieldByName(u"Amount"_s).AsFloat()};
        } catch (...) {
        }
        return out;
    };
    if (!module)
        return cat;
    // Mixtures and feeds have separate try blocks, so a failure in one does not keep the other
    // from being loaded.
    try {
        platform::ds::ClientDataSet m;
        CloneClientCursor(module->cdsFeedMixtures, m, true);
        for (m.First(); !m.Eof(); m.Next())
            cat.Mixtures.insert(m.FieldByName(u"FormattedFeedStuffID"_s).AsString(),
                                {m.FieldByName(u"FeedStuffID"_s).Value(), m.FieldByName(u"Name"_s).AsString()});
    } catch (...) {
    }
    try {
        platform::ds::ClientDataSet f;
        CloneClientCursor(module->cdsHerdFeedStuffs, f, true);
        for (f.First(); !f.Eof(); f.Next()) {
            const auto *dm = f.FindField(u"DM_pct"_s);
            cat.Feeds.insert(f.FieldByName(u"FormattedFeedStuffID"_s).AsString(),
                             {f.FieldByName(u"Name"_s).AsString(), dm ? dm->Value() : QVariant()});
        }
    } catch (...) {
    }
    return cat;
}

TReceptRappForm::TReceptRappForm(const QString &reportFile, platform::sql::Connection &herd,
                                 const TRecipeCatalogues &catalogues, const TReportPageSettings &pageSettings,
                                 QWidget *parent)
    : TReportForm(reportFile, parent), herd_(herd), cat_(catalogues), pageSettings_(pageSettings)
{
}

QString TReceptRappForm::title() const
{
    // A part_ of 0, before the first layout, is clamped to the recipe title.
    static const QString titles[] = {u"Recept foderblandning - "_s, u"Varierande TS-halter - "_s, u"Grupputfodring - "_s};
    return titles[qBound(1, part_, 3) - 1] + mixture_.Name;
}

// Prepares all data before printing, in a fixed chain: conditions and dry matter give the values,
// their fresh sum gives the batches, and the kind of alternative picks the columns to read.
// Without a known mixture it sets a status and returns before any print callback is attached.
void TReceptRappForm::BindReport(BaseReport &report)
{
    mixtureId_ = Choices.SelectedMixtureFormattedId;
    const auto m = cat_.Mixtures.constFind(mixtureId_);
    if (mixtureId_.isEmpty() || m == cat_.Mixtures.constEnd()) {
        FinalStatus = u"\rFel Foderblandning saknas!"_s;
        // The leading carriage return belongs to the status text only and is cut off for the
        // label.
        Label1->setText(FinalStatus.mid(1));
        SetNothingPrinted();
        return;
    }
    mixture_ = *m;
    const QList<QVariantMap> cond = ReadRows(herd_, u"SELECT * FROM rv_rappinsfb WHERE IDFODNR = ?"_s, {mixtureId_});
    // A mixture without stored conditions gets an empty map. Its fields then read as 0 or empty,
    // so there are no alternatives or varying blocks.
    cond_ = cond.isEmpty() ? QVariantMap() : cond.first();
    info1_ = u"Fodermedelsnummer: "_s + shortId(mixtureId_);
    switch (cond_.value(u"KDBLANDTYP"_s).toInt()) {
    case 1:
        info2_ = u"Grundalternativ för "_s + rowText(cond_, u"ANKORG"_s) + u" djur"_s;
        break;
    case 2:
        info2_ = u"Grundalternativ för "_s +
                 (rowText(cond_, u"VIKGTOTG"_s).isEmpty() ? u"0"_s : rowText(cond_, u"VIKGTOTG"_s)) + u" kg"_s;
        break;
    default:
        info2_.clear();
    }
    ingredients_ = cat_.LoadIngredients ? cat_.LoadIngredients(mixture_.FeedStuffId) : QList<TRecipeIngredient>();
    values_.clear();
    double fresh = 0;
    for (const TRecipeIngredient &i : ingredients_) {
        const auto f = cat_.Feeds.constFind(i.FormattedId);
        // An ingredient unknown to the herd has no dry matter at all, whereas a known feed with a
        // null percent counts as 0. The difference matters in CalcIngredientFields, where only the
        // known feed can take its percent from a varying block.
        std::optional<double> dm;
        if (f != cat_.Feeds.constEnd())
            dm = f->DmPct.isNull() ? 0.0 : f->DmPct.toDouble();
        values_.push_back(CalcIngredientFields(i.FormattedId, i.Amount, dm, cond_));
        fresh += values_.back().Fresh.value_or(0);
    }
    shares_ = IngredientShares(values_);
    kind_ = RecipeKind(cond_);
    alts_ = BuildAlternatives(cond_, RecipeValueName(kind_));
    ComputeAlternatives(alts_, cond_, fresh);
    altColumns_ = 0;
    firstAltKind_ = 0;
    // Counts the chosen kilo columns, kind 4 for the amount and 5 for the accumulated amount, and
    // notes which comes first. BuildPartColumns uses this to choose between single and paired
    // columns.
    for (const QString &id : Choices.ReportParams) {
        const int k = RecipeColumnKind(id);
        if (k == 4 || k == 5) {
            ++altColumns_;
            if (!firstAltKind_)
                firstAltKind_ = k;
        }
    }
    base_ = ReportBaseSize(Choices.FontSize);
    normalFont_ = {u"Arial"_s, base_, 0};
    titleFont_ = {u"Arial"_s, ScaledFontSize(base_, 16), 0};
    noteFont_ = {u"Arial"_s, base_, 2};
    headingFont_ = {u"Arial"_s, base_, 1};
    coverPending_ = Choices.PrePage;
    firstTablePage_ = true;
    // Zero tells LayoutRecipeColumns that no part has begun, so a page header that runs before the
    // first table sets up part 1 itself.
    part_ = 0;
    recipeDone_ = false;
    report.ClearTabs();
    report.OnBeforePrint = [](BaseReport &r) { InitReportStatus(r); };
    report.OnPrintHeader = [this](BaseReport &r) { printHeader(r); };
    report.OnPrint = [this](BaseReport &r) { printReport(r); };
}

// Expands the chosen ids of the current part into printable columns. A single kilo column is
// repeated per printed alternative. With both kinds chosen they are interleaved: alternatives 2
// and 3 with the accumulated column first give 5, 4 for alternative 2 and then 5, 4 for
// alternative 3.
void TReceptRappForm::BuildPartColumns()
{
    columns_.clear();
    bool altsPlaced = false;
    for (const QString &id : Choices.ReportParams) {
        const int k = RecipeColumnKind(id);
        if (k < 0 || kKinds[k].part != part_)
            continue;
        if ((k == 4 || k == 5) && altColumns_ > 0) {
            if (altColumns_ == 1) {
                for (int a : alts_.Printed())
                    columns_.push_back({k, a, 0});
            } else if (!altsPlaced) {
                altsPlaced = true;
                const int second = firstAltKind_ == 4 ? 5 : 4;
                for (int a : alts_.Printed()) {
                    columns_.push_back({firstAltKind_, a, 1});
                    columns_.push_back({second, a, 2});
                }
            }
            continue;
        }
        columns_.push_back({k, 0, 0});
    }
}

// Returns three heading lines. In a pair, the alternative's text stands over the second column
// only, and the layout makes the pair wide enough for it.
QStringList TReceptRappForm::columnHeadings(const Column &c) const
{
    const KindInfo &k = kKinds[c.Kind];
    if (c.Kind != 4 && c.Kind != 5)
        return {QString(), QString::fromUtf8(k.line2), QString::fromUtf8(k.line3)};
    const QString alt = AlternativeText(kind_, alts_.Entries[c.Alt - 1].Value);
    const QString shortName = c.Kind == 4 ? u"I blandn"_s : u"Ackum"_s;
    switch (c.Pair) {
    case 1:
        return {QString(), shortName, u"kg"_s};
    case 2:
        return {alt, shortName, u"kg"_s};
    default:
        return {alt, QString::fromUtf8(k.line2), u"kg"_s};
    }
}

// Sets up the table on the page. measure recalculates widths and decides which columns are
// printed, and otherwise the last measured tabs are reused; quiet leaves out the title; headings
// adds the column headings. Callers that measure must check Aborted afterwards, since the user can
// cancel here.
void TReceptRappForm::LayoutRecipeColumns(BaseReport &r, bool measure, bool headings, bool quiet)
{
    if (part_ == 0) {
        part_ = 1;
        BuildPartColumns();
    }
    if (measure) {
        const double m = Choices.ColumnMargin;
        const double usable = r.SectionRight() - r.SectionLeft();
        // Measuring needs the font in question to be active, so the current font is saved and put
        // back around it.
        auto textWidth = [&](const QString &s, const TReportFont &f, bool bold) {
            const QString name = r.FontName();
            const double size = r.FontSize();
            const quint8 style = r.FontStyle();
            r.SetFont(f.Name, f.Size);
            r.SetFontStyle(bold ? quint8(f.Style | 1) : quint8(f.Style & ~1));
            const double w = r.TextWidth(s);
            r.SetFont(name, size);
            r.SetFontStyle(style);
            return w;
        };
        auto widthOf = [&](const QStringList &lines, const QString &sample) {
            double w = textWidth(sample, normalFont_, false);
            for (const QString &l : lines)
                w = qMax(w, textWidth(l, headingFont_, true));
            return w;
        };
        tabs_.Clear();
        const bool groups = part_ == 3;
        tabs_.AddColumn(r, headingFont_, normalFont_, m, {QString(), groups ? u"Grupp"_s : u"Fodermedel"_s, groups ? u"nr"_s : u"id"_s},
                        groups ? u"99"_s : u"999-9999-999"_s, groups ? Justify::Right : Justify::Left);
        tabs_.AddColumn(r, headingFont_, normalFont_, m, {QString(), QString(), u"namn"_s},
                        groups ? u"AaBbCcDdEeFfGgH"_s : u"AbCdEfGhIjKlMnOpQrSt"_s, Justify::Left);
        const double start = part_ == 1 ? r.TextWidth(u"AaBbCcDdEeFfGgHhIiJjKkL"_s) : 0;
        double running = start + tabs_.Column(1).Width + tabs_.Column(2).Width;
        int band = 1;
        std::vector<Column> kept;
        for (size_t i = 0; i < columns_.size(); ++i) {
            const Column &c = columns_[i];
            const QString sample = QString::fromUtf8(kKinds[c.Kind].sample);
            double w1 = widthOf(columnHeadings(c), sample) + m, w2 = 0;
            if (c.Pair == 1 && i + 1 < columns_.size()) {
                const QStringList second = columnHeadings(columns_[i + 1]);
                const double a = widthOf({QString(), second.at(1), second.at(2)}, sample);
                // The pair must hold both columns as well as the alternative's text above them.
                // With w1 20, a 15, m 2 and a text of 40, the pair needs the larger of 37 and 42,
                // so the second column gets 42 - 20 = 22.
                const double unit = qMax(w1 + a + m, textWidth(second.at(0), headingFont_, true) + m);
                w2 = unit - w1;
            }
            // A pair is tested as a unit so that it is not split. The question about a too wide
            // report is asked once per part, and answering yes aborts the printout.
            if (running + w1 + w2 > usable) {
                if (!widthAsked_[part_]) {
                    widthAsked_[part_] = true;
                    if (ShowMessageDlg(u"Rapporten bredare än sidan. Ska utskriften avbrytas?"_s, mtConfirmation, mbYesNo) ==
                        mrYes) {
                        r.Abort();
                        return;
                    }
                }
                ++band;
                running = start;
            }
            running += w1 + w2;
            // Only columns that fit in the first page width go into printed_. Once band has passed
            // 1, the remaining columns are left out of the table.
            if (band == 1) {
                kept.push_back(c);
                tabs_.AddColumn(r, headingFont_, normalFont_, 0, columnHeadings(c), QString(), Justify::Right, w1);
                if (c.Pair == 1 && i + 1 < columns_.size()) {
                    kept.push_back(columns_[i + 1]);
                    tabs_.AddColumn(r, headingFont_, normalFont_, 0, columnHeadings(columns_[i + 1]), QString(),
                                    Justify::Right, w2);
                }
            }
            // The second half of the pair has been handled together with the first.
            if (c.Pair == 1)
                ++i;
        }
        printed_ = kept;
    }
    tabs_.SetReportTabs(r, Choices.ColumnMargin);
    if (!quiet) {
        ApplyReportFont(r, titleFont_);
        // With too little room for a title, headings and some rows, a new page is started. Its
        // page header prints the title and headings itself, so returning here avoids printing them
        // twice.
        if (r.LinesLeft() <= 7) {
            r.NewPage();
            return;
        }
        r.PrintCenter(title(), r.PageWidth() / 2);
        r.SetYPos(r.YPos() + 10.0 * base_ / 9.0);
    }
    if (headings) {
        // The feed number and basic alternative are repeated on the pages of the recipe table,
        // until recipeDone_ is set.
        if (part_ == 1 && !recipeDone_) {
            ApplyReportFont(r, noteFont_);
            r.PrintLeft(info1_, r.LeftWaste());
            r.NewLine();
            r.PrintLeft(info2_, r.LeftWaste());
            r.NewLine();
            r.NewLine();
        }
        PrintColumnHeadings(r, tabs_, headingFont_, base_);
    }
    ApplyReportFont(r, normalFont_);
}

// Runs for a new page. The cover page gets no table layout. The first table page is only measured,
// because the table prints its own title and headings, while later pages repeat both with the tabs
// already set.
void TReceptRappForm::printHeader(BaseReport &r)
{
    PrintPageHeader(r, base_, normalFont_, coverPending_, pageSettings_);
    if (coverPending_ && r.CurrentPage() == 1)
        return;
    if (firstTablePage_) {
        firstTablePage_ = false;
        LayoutRecipeColumns(r, true, false, true);
    } else {
        LayoutRecipeColumns(r, false, true, false);
    }
}

// Prints one tab-separated line and returns false once the report is aborted, which tells the
// loops to stop. Totals and blank lines pass through here too and advance row_, so they take part
// in the shading pattern.
bool TReceptRappForm::PrintRowBredd(BaseReport &r, const QString &line, bool bold)
{
    r.UpdateStatus();
    // A row that does not fit opens the next page, under the page header's
    // title and headings; it is printed (and counted) once.
    if (r.LinesLeft() < 2)
        r.NewPage();
    if (r.Aborted())
        return false;
    TStyleBytes styles;
    styles.fill(bold ? 1 : 0);
    if (Choices.Shade)
        r.SetTabShade(ShadePercent(row_));
    ApplyReportFont(r, normalFont_);
    PrintTabbedLine(r, line, styles);
    ++row_;
    r.SetTabShade(0);
    r.SetBold(false);
    return true;
}

// Prints the parts in their required order and stops between them when aborted.
void TReceptRappForm::printReport(BaseReport &r)
{
    if (coverPending_) {
        PrintCoverPage(r, u"Recept foderblandning"_s, base_, pageSettings_);
        // Cleared before the new page starts, because the page header reads this flag.
        coverPending_ = false;
        r.NewPage();
    }
    printRecipeTable(r);
    if (r.Aborted())
        return;
    // From here on the layout no longer prints the recipe's information lines.
    recipeDone_ = true;
    printVaryingTables(r);
    if (r.Aborted())
        return;
    printGroupTable(r);
}

// Closes a table. A new page opened here gets the title and headings of the current part_, so this
// has to run before part_ moves on.
void TReceptRappForm::endTable(BaseReport &r, bool printedRows)
{
    if (r.LinesLeft() < 3)
        r.NewPage();
    r.NewLine();
    if (!printedRows) {
        ApplyReportFont(r, titleFont_);
        r.PrintCenter(title(), r.PageWidth() / 2);
        r.NewLine();
        ApplyReportFont(r, normalFont_);
    }
}

// Prints one row per ingredient and a total row. While filling the cells it also collects the
// column sums, the running total per alternative and totKg_, the kilos per ingredient and
// alternative that the varying tables use later.
void TReceptRappForm::printRecipeTable(BaseReport &r)
{
    part_ = 1;
    BuildPartColumns();
    LayoutRecipeColumns(r, true, true, false);
    if (r.Aborted())
        return;
    r.StatusText() = QStringList{u"Skriver "_s + title(), QString()};
    // Sums and running totals start from zero here, since the cells below only add to them.
    SumDmPct = SumDm = SumFresh = 0;
    for (auto &e : alts_.Entries)
        e.Running = 0;
    totKg_.clear();
    bool any = false;
    for (int i = 0; i < int(ingredients_.size()); ++i) {
        const TRecipeIngredient &ing = ingredients_[i];
        const TIngredientValues &v = values_[i];
        const std::optional<double> &share = shares_[i];
        QString line = u'\t' + shortId(ing.FormattedId) + u'\t' + TruncateText(ing.Name, 20);
        for (const Column &c : printed_) {
            QString cell;
            switch (c.Kind) {
            case 0:
                cell = cellText(share, true);
                break;
            case 1:
                cell = cellText(v.Dm, true);
                if (share && v.Dm)
                    SumDmPct += RoundToDecimals(3, *share * *v.Dm / 100);
                break;
            case 2:
                cell = v.Amount > 0 ? RecipeNumberText(v.Amount) : QString();
                SumDm += RoundToDecimals(2, v.Amount);
                break;
            case 3:
                cell = cellText(v.Fresh);
                if (v.Fresh)
                    SumFresh += RoundToDecimals(2, *v.Fresh);
                break;
            case 4:
            case 5: {
                TRecipeAlternative &alt = alts_.Entries[c.Alt - 1];
                const std::optional<double> s = AlternativeAmount(kind_, alt, share, v.Fresh, c.Kind == 5);
                if (!s)
                    break;
                // When both kilo columns are chosen, kind 4 stores totKg_ and kind 5 adds to
                // Running. A column standing alone does both. Adding in both branches would count
                // the ingredient twice.
                if (c.Kind == 4) {
                    totKg_[ing.FormattedId][c.Alt] = RoundToDecimals(3, *s);
                    if (altColumns_ == 1)
                        alt.Running += *s;
                    cell = RecipeNumberText(*s);
                } else {
                    alt.Running += *s;
                    if (altColumns_ == 1)
                        totKg_[ing.FormattedId][c.Alt] = RoundToDecimals(3, *s);
                    cell = RecipeNumberText(alt.Running);
                }
                break;
            }
            default:
                break;
            }
            line += u'\t' + cell;
        }
        if (!PrintRowBredd(r, line, false))
            return;
        any = true;
    }
    QString sum = u"\tSumma\t"_s;
    for (const Column &c : printed_) {
        QString cell;
        switch (c.Kind) {
        case 0:
            cell = u"100"_s;
            break;
        case 1:
            cell = RecipeNumberText(SumDmPct);
            break;
        case 2:
            cell = RecipeNumberText(SumDm);
            break;
        case 3:
            cell = RecipeNumberText(SumFresh);
            break;
        case 4: {
            const TRecipeAlternative &alt = alts_.Entries[c.Alt - 1];
            // The batch size stands in when nothing was accumulated for the alternative.
            cell = RecipeNumberText(alt.Running != 0 ? alt.Running : alt.BatchKg);
            break;
        }
        default:
            break;
        }
        sum += u'\t' + cell;
    }
    PrintRowBredd(r, sum, true);
    PrintRowBredd(r, QString(), false);
    endTable(r, any);
}

// Prints, per varying block, how the basic batch changes with the ingredient's dry matter. It
// needs the figures gathered by printRecipeTable, and prints nothing unless at least one block
// names an ingredient of the mixture.
void TReceptRappForm::printVaryingTables(BaseReport &r)
{
    auto isIngredient = [this](const QString &id) {
        for (const TRecipeIngredient &i : ingredients_)
            if (i.FormattedId == id)
                return true;
        return false;
    };
    bool any = false;
    for (int k = 1; k <= 3; ++k) {
        const QString id = rowText(cond_, u"IDFODVTS"_s + QString::number(k));
        any = any || (!id.isEmpty() && isIngredient(id));
    }
    if (!any)
        return;
    part_ = 2;
    BuildPartColumns();
    // The mixture's dry-matter percent from the rounded shares.
    double M = 0;
    for (size_t i = 0; i < values_.size(); ++i)
        if (shares_[i] && values_[i].Dm)
            M += RoundToDecimals(3, *shares_[i] * *values_[i].Dm / 100);
    M = RoundToDecimals(2, M);
    // The tables build on the basic alternative alone: A is its accumulated batch weight. Without
    // alternatives G is 0, so A and T are 0 and the calculated cells stay blank.
    const int G = alts_.Basic;
    const double A = G > 0 ? alts_.Entries[G - 1].Running : 0;
    bool headed = false;
    for (int k = 1; k <= 3; ++k) {
        const QString n = QString::number(k);
        const QString id = rowText(cond_, u"IDFODVTS"_s + n);
        const auto feed = cat_.Feeds.constFind(id);
        const int count = cond_.value(u"ANVARTS"_s + n).toInt(), step = cond_.value(u"PCVARTS"_s + n).toInt();
        // A block needs a feed known to the herd as well as a positive count and interval, or it
        // is passed over.
        if (id.isEmpty() || feed == cat_.Feeds.constEnd() || count <= 0 || step <= 0)
            continue;
        const double pc = cond_.value(u"PCFODVTS"_s + n).toDouble();
        const double dmPct = feed->DmPct.toDouble();
        const double b = pc > 0 ? pc : dmPct;
        const double T = G > 0 ? totKg_.value(id).value(G, 0) : 0;
        // Reuses the recipe table's rule for choosing the dry matter percent. The amount of 1 is
        // arbitrary, as only Dm is read.
        const std::optional<double> D = CalcIngredientFields(id, 1, dmPct, cond_).Dm;
        // Title and headings wait for the first block that has rows, so they are not printed above
        // nothing, and the following blocks share them.
        if (!headed) {
            headed = true;
            LayoutRecipeColumns(r, true, true, false);
            if (r.Aborted())
                return;
            r.StatusText() = QStringList{u"Skriver "_s + title(), QString()};
        }
        for (double x : VaryingDmSteps(b, step, count)) {
            const TVaryingCells cells = T > 0 && D ? VaryingCells(x, T, *D, A, M) : TVaryingCells{};
            QString line = u'\t' + shortId(id) + u'\t' + TruncateText(feed->Name, 20);
            for (const Column &c : printed_) {
                QString cell;
                if (c.Kind == 6)
                    cell = FormatFloat(u"#0.0"_s, x);
                else if (c.Kind == 7)
                    cell = cellText(cells.InBatch);
                else if (c.Kind == 8)
                    cell = cellText(cells.BatchSize);
                else if (c.Kind == 9)
                    cell = cellText(cells.BatchDm);
                line += u'\t' + cell;
            }
            // The row for the base dry matter is set in bold. The exact comparison works because
            // that step adds 0 to b.
            if (!PrintRowBredd(r, line, x == b))
                return;
        }
        PrintRowBredd(r, QString(), false);
    }
}

// Prints the stored group rows with at least one cow and leaves out the part if there are none.
// The left join keeps a row whose group is missing from rv_besdjgrp; it then prints without a
// name.
void TReceptRappForm::printGroupTable(BaseReport &r)
{
    const QList<QVariantMap> rows = ReadRows(
        herd_,
        u"SELECT g.IDGRPNR, g.ANKOR, g.VIKGPKG, g.VIKGTOT, d.BENAMN FROM rv_rappifbgrp g "
        u"LEFT JOIN rv_besdjgrp d ON d.IDDJGRP = g.IDGRPNR WHERE g.IDFODNR = ? AND g.ANKOR > 0 ORDER BY g.IDGRPNR"_s,
        {mixtureId_});
    if (rows.isEmpty())
        return;
    part_ = 3;
    BuildPartColumns();
    LayoutRecipeColumns(r, true, true, false);
    if (r.Aborted())
        return;
    r.StatusText() = QStringList{u"Skriver "_s + title(), QString()};
    r.NewLine();
    qint64 cows = 0, total = 0;
    for (const QVariantMap &g : rows) {
        cows += g.value(u"ANKOR"_s).toLongLong();
        // The total adds the whole kilos of each row, cutting decimals before adding: 100.5 and
        // 200.7 count as 300.
        total += qint64(g.value(u"VIKGTOT"_s).toDouble());
        QString line = u'\t' + rowText(g, u"IDGRPNR"_s) + u'\t' + TruncateText(rowText(g, u"BENAMN"_s), 20);
        for (const Column &c : printed_) {
            QString cell;
            if (c.Kind == 10)
                cell = rowText(g, u"ANKOR"_s);
            else if (c.Kind == 11)
                cell = RecipeNumberText(g.value(u"VIKGPKG"_s).toDouble());
            else if (c.Kind == 12)
                cell = RecipeNumberText(g.value(u"VIKGTOT"_s).toDouble());
            line += u'\t' + cell;
        }
        if (!PrintRowBredd(r, line, false))
            return;
    }
    QString sum = u"\tSumma\t"_s;
    // Kilos per cow get no total, since adding averages of different groups would have no meaning.
    for (const Column &c : printed_)
        sum += u'\t' + (c.Kind == 10 ? RecipeNumberText(double(cows)) : c.Kind == 12 ? RecipeNumberText(double(total)) : QString());
    PrintRowBredd(r, sum, true);
    endTable(r, true);
}
