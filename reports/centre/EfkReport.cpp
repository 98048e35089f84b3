/*
 * Works out and prints the report of one feeding control: animals, feeds, economy, milk and result
 * measures. BuildEfkReportData reads the control's rows from the herd database and computes the
 * figures before printing starts; the form's print methods then mostly format them. BindReport has
 * to run first, because it fills data_, which the printing code dereferences without a test.
 * section_ ties the parts together: it selects title, notes and columns, and the page header
 * prints the current section's heading again after a page break. Money is carried in öre and
 * divided by 100 where kronor are shown.
 */
#include "reports/centre/EfkReport.h"

#include "app/Globals.h"
#include "app/KtoBer.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "CommonSql/SqlDataSets.h"
#include "norfor/NorForDataModule.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/Connection.h"
#include "reports/ReportText.h"
#include "reports/centre/RationListCommon.h"

#include <cmath>

using platform::report::BaseReport;
using platform::report::Justify;
using namespace Qt::StringLiterals;

namespace {

// A missing column reads as empty text, and in fieldValue as an invalid value, so callers need no
// test of their own.
QString fieldText(const platform::ds::DataSet &ds, const QString &name)
{
    const auto *f = ds.FindField(name);
    return f ? f->AsString() : QString();
}
QVariant fieldValue(const platform::ds::DataSet &ds, const QString &name)
{
    const auto *f = ds.FindField(name);
    return f ? f->Value() : QVariant();
}

// Null, invalid and empty text all count as not set, but 0 is set. The figures rely on this to
// tell a blank cell from a printed zero.
bool isSet(const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); }
// Turns an unset value into 0 for sums; use isSet first where blank and 0 must differ.
double num(const QVariant &v) { return isSet(v) ? v.toDouble() : 0.0; }

// Days a fed amount covers: ANDAG when 2 or more, else one day.
double feedDays(const QVariant &andag) { return num(andag) >= 2 ? num(andag) : 1.0; }

double roundEven(double x) { return RoundToDecimals(0, x); }

QString dateText(const QVariant &v)
{
    // Only the first ten characters are parsed, so "2020-03-05T08:00:00" gives the date
    // 2020-03-05. Anything that is not a date gives empty text.
    const QDate d = QDate::fromString(v.toString().left(10), u"yyyy-MM-dd"_s);
    return d.isValid() ? FormatDateTime(FormatSettings().ShortDateFormat, d) : QString();
}

// A number with d decimals by the masks of the report texts.
QString numText(const QVariant &v, int d)
{
    return isSet(v) ? FormatFloat(DecimalMask(d), v.toDouble()) : QString();
}

// Indexed by section_, 0 to 4, in the same order as the cases of defineColumns.
const QStringList &sectionTitles()
{
    static const QStringList t = {u"Djur"_s, u"Foder"_s, u"Ekonomi"_s, u"Mjölk"_s, u"Resultatmått"_s};
    return t;
}

} // namespace

// Copies what the report needs out of the module. Without a module the catalogues are empty: the
// feeds then have no dry matter or price and are left out of the printed list.
TEfkCatalogues LoadEfkCatalogues(TNorForData *module)
{
    TEfkCatalogues cat;
    if (!module)
        return cat;
    // Reads through a cloned cursor, so the module's own current row does not move. An exception
    // ends only this catalogue, keeping the rows read so far, and the others still load. When an
    // id occurs twice, the later row wins.
    auto copyParams = [](platform::ds::ClientDataSet &source, const QString &idField, const QString &nameField,
                         QHash<QString, TEfkParamInfo> &into) {
        try {
            platform::ds::ClientDataSet c;
            CloneClientCursor(source, c, true);
            for (c.First(); !c.Eof(); c.Next()) {
                const QVariant dec = fieldValue(c, u"DecimalPlaces"_s);
                into.insert(fieldText(c, idField), {fieldText(c, nameField), fieldText(c, u"Unit"_s),
                                                    isSet(dec) ? dec.toInt() : 0, fieldValue(c, u"ValidationMin"_s),
                                                    fieldValue(c, u"ValidationMax"_s)});
            }
        } catch (...) {
        }
    };
    try {
        platform::ds::ClientDataSet feeds;
        CloneClientCursor(module->cdsHerdFeedStuffs, feeds, true);
        for (feeds.First(); !feeds.Eof(); feeds.Next())
            cat.Feeds.insert(fieldText(feeds, u"FormattedFeedStuffID"_s),
                             {fieldText(feeds, u"Name"_s), fieldValue(feeds, u"DM_pct"_s),
                              fieldValue(feeds, u"PriceActual_Kg"_s)});
    } catch (...) {
    }
    copyParams(module->cdsFSTParameter, u"FSTParameterID"_s, u"ShortName"_s, cat.FstParams);
    copyParams(module->cdsOFCParameter, u"OFCParameterID"_s, u"Name"_s, cat.OfcParams);
    return cat;
}

// Age in days at the end of a weight interval: the kilos to gain divided by the daily growth in
// grams, counted from the start age. From 100 to 199 kg at 500 g a day is 100 / 0.5 = 200 days, so
// a start age of 60 gives 60 + 200 - 1 = 259. Without growth the span is one day and the end
// equals the start; without both weights the result is 1.
int YoungStockEndAge(const QVariant &fom, const QVariant &tom, const QVariant &growth, const QVariant &startAge)
{
    if (!isSet(fom) || !isSet(tom))
        return 1;
    const int start = int(num(startAge));
    double days = 1;
    if (num(growth) > 0) {
        const double d = roundEven((num(tom) - num(fom) + 1) / (num(growth) / 1000.0));
        days = std::isfinite(d) ? d : 1;
    }
    // A span that would pass 10000 days is dropped and the start age returned. The test also comes
    // before the conversion to int, which a huge quotient from a tiny growth would overflow.
    const int end = days <= 10000 - start ? int(start + days - 1) : start;
    return end == 0 ? 1 : end;
}

QString EfkValueText(const QVariant &value, int decimals, bool zeroBlank)
{
    if (!isSet(value))
        return {};
    const double v = value.toDouble();
    // Written as a negated range so that NaN lands here too: every comparison with NaN is false.
    if (!(v > -1e180 && v < 1e180))
        return u"nan"_s;
    if (zeroBlank && v == 0)
        return {};
    // Rounds before formatting, so the mask has no decimals left to deal with.
    if (decimals < 1)
        return FormatFloat(u"0"_s, roundEven(v));
    return FormatFloat(DecimalMask(qMin(decimals, 4)), v);
}

// ---------------------------------------------------------------- figures

namespace {

// Sets the head count N that the economy figures divide by. Cow controls also get L and the Cows
// cells; young stock controls get one row per group instead.
void buildAnimals(platform::sql::Connection &herd, int id, TEfkReportData &d)
{
    const QList<QVariantMap> cats = ReadRows(
        herd, u"SELECT * FROM rv_besefkk WHERE IDEFK = ? AND ANDJUR IS NOT NULL ORDER BY IDEFKTYP"_s, {id});
    if (!d.Young) {
        std::array<int, 5> counts{};
        std::array<bool, 5> seen{};
        for (const QVariantMap &c : cats) {
            const int k = c.value(u"IDEFKTYP"_s).toInt();
            // Types outside 1 to 5 are left out of the total as well. Several rows of one type are
            // added together.
            if (k >= 1 && k <= 5) {
                counts[k - 1] += c.value(u"ANDJUR"_s).toInt();
                seen[k - 1] = true;
            }
        }
        for (int k = 0; k < 5; ++k) {
            d.N += counts[k];
            // Cells 0 and 1 hold the totals, so the types start at 2. A type without rows stays
            // unset and prints blank, while a stored 0 prints as 0.
            d.Cows[2 + k] = seen[k] ? QVariant(counts[k]) : QVariant();
        }
        // Milking cows are types 1 and 3, the older cows and first calvers that are not dry.
        // Counts of 40, 5, 12, 2 and 3 give N = 62 and L = 52.
        d.L = counts[0] + counts[2];
        d.Cows[0] = d.N;
        d.Cows[1] = d.L;
        return;
    }
    for (const QVariantMap &c : cats) {
        TEfkYoungRow y;
        y.BeEfkTyp = c.value(u"BEEFKTYP"_s).toString();
        // A group without a name is labelled by its interval, such as "100 - 199 kg", provided
        // both limits are set.
        if (y.BeEfkTyp.isEmpty() && isSet(c.value(u"FOM"_s)) && isSet(c.value(u"TOM"_s)))
            y.BeEfkTyp = c.value(u"FOM"_s).toString() + u" - "_s + c.value(u"TOM"_s).toString() +
                         (d.ByAge ? u" dagar"_s : u" kg"_s);
        y.DaStart = c.value(u"DASTART"_s);
        y.Fom = c.value(u"FOM"_s);
        y.Tom = c.value(u"TOM"_s);
        y.ViTillVxtD = c.value(u"VITILLVXTD"_s);
        y.AnDjur = c.value(u"ANDJUR"_s);
        // In a control by age the limits are ages already; only weight intervals need the end age
        // worked out.
        if (!d.ByAge) {
            y.AnStAalder = c.value(u"ANSTAALDER"_s);
            y.AnSlAalder = YoungStockEndAge(y.Fom, y.Tom, y.ViTillVxtD, y.AnStAalder);
        }
        d.N += y.AnDjur.toInt();
        d.YoungRows << y;
    }
}

// Turns each feed row into amounts per day and adds up the totals. A feed missing from the
// catalogue still counts in the fed, removed and spill sums, but not in SumDm or CostFed, which
// need its dry matter and price.
void buildFeeds(platform::sql::Connection &herd, int id, const TEfkCatalogues &cat, TEfkReportData &d)
{
    for (const QVariantMap &f : ReadRows(herd, u"SELECT * FROM rv_besefkf WHERE IDEFK = ? ORDER BY IDRADNR"_s, {id})) {
        TEfkFeedRow row;
        row.FeedId = f.value(u"IDFODNR"_s).toString();
        const auto feed = cat.Feeds.constFind(row.FeedId);
        row.Known = feed != cat.Feeds.constEnd();
        // The stored amounts cover the whole period: 600 kg over 3 days becomes 200 kg a day.
        // Price and percentages are applied after this division.
        const double days = feedDays(f.value(u"ANDAG"_s));
        const double fed = num(f.value(u"VIUTF"_s)) / days;
        const double removed = num(f.value(u"VIBORT"_s)) / days;
        const double removedCost = num(f.value(u"PRBORT"_s)) * removed;
        d.SumFed += fed;
        d.SumRemoved += removed;
        // Spill is rounded to one decimal per feed before it is added, while the row keeps the
        // exact figure: 2 % of 212 kg adds 4.2 here and is 4.24 in the row.
        d.SumSpill += RoundToDecimals(1, num(f.value(u"PCSPILL"_s)) * fed / 100);
        d.CostRemoved += removedCost;
        if (row.Known) {
            d.SumDm += num(feed->DmPct) * fed / 100;
            d.CostFed += num(feed->PriceKg) * fed;
        }
        // The row's cells are set only when the source value is, so a missing amount prints blank
        // although the sums above took it as 0.
        if (isSet(f.value(u"VIUTF"_s))) {
            row.Fed = fed;
            if (row.Known)
                row.DmFed = fed * num(feed->DmPct) / 100;
            if (isSet(f.value(u"PCSPILL"_s)))
                row.Spill = fed * num(f.value(u"PCSPILL"_s)) / 100;
        }
        if (isSet(f.value(u"VIBORT"_s))) {
            row.Removed = removed;
            if (isSet(f.value(u"PRBORT"_s)))
                row.RemovedCost = removedCost / 100;
        }
        d.Feeds << row;
    }
}

// Needs N, L and the feed costs, so it runs after buildAnimals and buildFeeds. Every division is
// guarded, and a figure that cannot be formed is left unset, with the feed row's 0 per kg as the
// exception.
void buildEconomyAndMilk(TEfkReportData &d)
{
    const QVariantMap &h = d.Header;
    // Delivered milk per day: 6000 kg over 2 days is 3000. With no day count the amount is taken
    // as it stands.
    const double delivered = num(h.value(u"ANDAGLEV"_s)) != 0 ? num(h.value(u"VIMEJLEV"_s)) / num(h.value(u"ANDAGLEV"_s))
                                                              : num(h.value(u"VIMEJLEV"_s));
    const double M = num(h.value(u"VIPRODMJK"_s));
    const double E = EcmKgRounded(M, num(h.value(u"PCFETT"_s)), num(h.value(u"PCPROT"_s)), 1);
    // Delivered milk is valued at one price and the rest of the day's production at another, both
    // cut to whole öre. With 2000 kg produced, 1900 delivered and prices of 345.6 and 300, R is
    // 345 * 1900 + 300 * 100 = 685500 öre.
    const double R = int(num(h.value(u"PRORELEVKG"_s))) * delivered + int(num(h.value(u"PROREHEMKG"_s))) * (M - delivered);
    const double F = d.CostFed - d.CostRemoved;
    for (auto &row : d.Economy)
        row.fill(QVariant());
    // Without animals the whole economy table stays blank.
    if (d.N > 0) {
        const double N = d.N, L = d.L;
        // Feed cost, milk value and the difference, in the order of the labels in printEconomy.
        const std::array<double, 3> amount = {F, R, R - F};
        for (int i = 0; i < 3; ++i) {
            auto &row = d.Economy[i];
            const double a = amount[i];
            // Kronor a day, then kronor per animal, then öre per kg of milk and of ECM. A feed
            // cost of 250000 öre with 50 animals and 1500 kg milk gives 2500.00, 50.00 and 167.
            row[0] = RoundToDecimals(2, a / 100);
            row[1] = RoundToDecimals(2, a / N / 100);
            if (M > 0)
                row[2] = roundEven(a / M);
            else if (i == 0)
                row[2] = 0.0;
            if (E > 0)
                row[3] = roundEven(a / E);
            else if (i == 0)
                row[3] = 0.0;
        }
        // The kg columns belong to the milk row alone: first per animal of the whole herd, then
        // per milking cow, where a herd with none leaves them blank.
        d.Economy[1][4] = RoundToDecimals(1, M / N);
        d.Economy[1][5] = RoundToDecimals(1, E / N);
        if (L > 0) {
            d.Economy[1][6] = RoundToDecimals(1, M / L);
            d.Economy[1][7] = RoundToDecimals(1, E / L);
        }
    }
    d.Milk[0] = roundEven(M);
    // Milk per working hour; blank when no hours are recorded.
    if (num(h.value(u"ANARBTIMD"_s)) > 0)
        d.Milk[1] = roundEven(M / num(h.value(u"ANARBTIMD"_s)));
    if (isSet(h.value(u"LEVINDEX"_s)))
        d.Milk[2] = RoundToDecimals(1, num(h.value(u"LEVINDEX"_s)));
    if (isSet(h.value(u"UREA"_s)))
        d.Milk[3] = RoundToDecimals(1, num(h.value(u"UREA"_s)));
}

} // namespace

// Gives no value when the id is not positive or the control has no header row; a control that
// merely lacks animals or feeds still gives a report.
std::optional<TEfkReportData> BuildEfkReportData(platform::sql::Connection &herd, int idEfk, const TEfkCatalogues &cat)
{
    if (idEfk <= 0)
        return std::nullopt;
    const QList<QVariantMap> header = ReadRows(herd, u"SELECT * FROM rv_besefk WHERE IDEFK = ?"_s, {idEfk});
    if (header.isEmpty())
        return std::nullopt;
    TEfkReportData d;
    d.Header = header.first();
    // Any type other than 0 is young stock. ByAge is true only together with Young, so testing
    // ByAge alone never matches a cow control.
    d.Young = d.Header.value(u"KDEFKTYP"_s).toInt() != 0;
    d.ByAge = d.Young && d.Header.value(u"KDUDFTYP"_s).toInt() == 1;
    buildAnimals(herd, idEfk, d);
    buildFeeds(herd, idEfk, cat, d);
    buildEconomyAndMilk(d);
    for (const QVariantMap &r : ReadRows(herd, u"SELECT * FROM rv_besefkfk WHERE IDEFK = ? ORDER BY IDRADNR, PARAMID"_s, {idEfk}))
        d.Results << TEfkResultRow{r.value(u"PARAMID"_s).toString(), r.value(u"FKVARDE"_s), r.value(u"MINVARDE"_s),
                                   r.value(u"MAXVARDE"_s)};
    return d;
}

// ---------------------------------------------------------------- form

TEfkRappForm::TEfkRappForm(const QString &reportFile, platform::sql::Connection &herd, const TEfkCatalogues &catalogues,
                           const TReportPageSettings &pageSettings, QWidget *parent)
    : TReportForm(reportFile, parent), herd_(herd), cat_(catalogues), pageSettings_(pageSettings)
{
}

// Loads the data and prepares the state of one run. Without data it returns before any callback is
// set, which keeps the print methods from using an empty data_. The callbacks hold this, so the
// form has to outlive the printing.
void TEfkRappForm::BindReport(BaseReport &report)
{
    data_ = BuildEfkReportData(herd_, IdEfk, cat_);
    if (!data_) {
        SetNothingPrinted();
        return;
    }
    base_ = ReportBaseSize(Choices.FontSize);
    normalFont_ = {u"Arial"_s, base_, 0};
    titleFont_ = {u"Arial"_s, ScaledFontSize(base_, 16), 0};
    noteFont_ = {u"Arial"_s, base_, 2};
    headingFont_ = {u"Arial"_s, base_, 1};
    title_ = u"Endagars utfodringskontroll"_s;
    ReportTitle(9, 0, title_);
    coverPending_ = Choices.PrePage;
    // The first page header prints the heading of this section, so the value must be right before
    // printing begins.
    section_ = 0;
    headingPending_ = true;
    report.ClearTabs();
    report.OnBeforePrint = [](BaseReport &r) { InitReportStatus(r); };
    report.OnPrintHeader = [this](BaseReport &r) { printHeader(r); };
    report.OnPrint = [this](BaseReport &r) { printReport(r); };
}

void TEfkRappForm::printHeader(BaseReport &r)
{
    PrintPageHeader(r, base_, normalFont_, coverPending_, pageSettings_);
    // While the cover is pending, page 1 gets only the common header and leaves the rest of the
    // page to the cover. The page test lets page 2 have its full header.
    if (coverPending_ && r.CurrentPage() == 1)
        return;
    ApplyReportFont(r, titleFont_);
    r.PrintCenter(title_, r.PageWidth() / 2);
    r.NewLine();
    const QVariantMap &h = data_->Header;
    // Builds "from - to name (calculated)"; the end date and the calculation date appear only when
    // set.
    QString line = dateText(h.value(u"DAEFKFOM"_s));
    if (isSet(h.value(u"DAEFKTOM"_s)))
        line += u" - "_s + dateText(h.value(u"DAEFKTOM"_s));
    line += u' ' + h.value(u"BENAMN"_s).toString();
    if (isSet(h.value(u"DAEFKBER"_s)))
        line += u" ("_s + dateText(h.value(u"DAEFKBER"_s)) + u')';
    ApplyReportFont(r, noteFont_);
    r.PrintCenter(line, r.PageWidth() / 2);
    r.NewLine();
    PrintSectionHeading(r);
}

// Defines the columns of the current section. Their number and order must match the tabbed cells
// that the section's print method writes, so a change here needs the same change there.
void TEfkRappForm::defineColumns(BaseReport &r)
{
    const double m = Choices.ColumnMargin;
    auto add = [&](const QStringList &lines, const QString &sample, Justify j, int paired = 0) {
        return columns_.AddColumn(r, headingFont_, normalFont_, m, lines, sample, j, -1, paired);
    };
    const Justify L = Justify::Left, R = Justify::Right;
    columns_.Clear();
    const TEfkReportData &d = *data_;
    switch (section_) {
    case 0:
        if (!d.Young) {
            add({u"Djuruppgifter"_s}, QString(), L);
            add({u"Totalt"_s}, u"9999"_s, R);
            add({u"Mjölkande"_s}, u"9999"_s, R);
            for (const QString &h : {u"Äldre kor"_s, u"Äldre kor, sin"_s, u"1:a kalvare"_s, u"1:a kalvare, sin"_s,
                                     u"Dräktiga kvigor"_s})
                add({h}, u"999"_s, R);
        } else {
            add({u"Djuruppgifter"_s, QString()}, u"AbCdEfGhIjKlMnOpQrStUvXyZ"_s, L);
            add({u"Datum"_s, QString()}, u"9999-99-99"_s, L);
            // The index of the "fr o m" column is handed to the "t o m" column, whose first line
            // is the heading the pair shares.
            const int fom = add({QString(), u"fr o m"_s}, u"999"_s, R);
            add({d.ByAge ? u"Ålder dagar"_s : u"Vikt kg"_s, u"t o m"_s}, u"t o m   fr o m"_s, R, fom);
            // printAnimals writes the matching three cells under the same condition.
            if (!d.ByAge) {
                add({u"Tillväxt"_s, u"g/dag"_s}, u"9999"_s, R);
                const int start = add({QString(), u"fr o m"_s}, u"999"_s, R);
                add({u"Ålder dagar"_s, u"t o m"_s}, u"t o m   fr o m"_s, R, start);
            }
            add({u"Antal"_s, u"djur"_s}, u"9999"_s, R);
        }
        break;
    case 1: {
        add({u"Fodermedel"_s, u"id"_s}, u"999-9999-999"_s, L);
        add({QString(), u"namn"_s}, u"AbCdEfGhIjKlMnOpQrSt"_s, L);
        for (const QString &id : {u"DM_pct"_s, u"PriceActual_Kg"_s}) {
            const TEfkParamInfo p = cat_.FstParams.value(id);
            const QString mask = p.Decimals < 1 ? u"#0"_s : u"#0."_s + QString(p.Decimals, u'0');
            // The longer of the formatted limits serves as the sample: with one decimal and limits
            // 0 and 100, "100.0" is chosen over "0.0". The minimum can be the longer one when it
            // is negative.
            const QString a = FormatFloat(mask, num(p.ValidationMin)), b = FormatFloat(mask, num(p.ValidationMax));
            add({p.ShortName, p.Unit}, a.size() > b.size() ? a : b, R);
        }
        add({u"Utfodrat"_s, u"kg/dag"_s}, u"999999.9"_s, R);
        add({u"Utfodrat"_s, u"kg TS/dag"_s}, u"999999.9"_s, R);
        add({u"Spill"_s, u"kg/dag"_s}, u"999999.9"_s, R);
        add({u"Borttaget"_s, u"kg/dag"_s}, u"999999.9"_s, R);
        add({u"Borttaget"_s, u"kr/dag"_s}, u"99.99"_s, R);
        break;
    }
    case 2: {
        add({u"Resultatmått"_s, QString()}, u"Producerad mjölk - Foder"_s, L);
        add({u"Totalt"_s, u"kr/d"_s}, u"999999.99"_s, R);
        add({u"Medel"_s, u"kr/ko/d"_s}, u"999.99"_s, R);
        add({u"Öre/"_s, u"kg mjölk"_s}, u"999"_s, R);
        add({u"Öre/"_s, u"kg ECM"_s}, u"999"_s, R);
        const int all = add({QString(), u"kg"_s}, u"99.9"_s, R);
        add({u"Samtliga djur"_s, u"kg ECM"_s}, u"Samtliga djur"_s, R, all);
        const int lact = add({QString(), u"kg"_s}, u"99.9"_s, R);
        add({u"Mjölkande djur"_s, u"kg ECM"_s}, u"Mjölkande djur"_s, R, lact);
        break;
    }
    case 3:
        add({u"Producerad mjölk"_s, u"kg/dag"_s}, u"999999"_s, R);
        add({u"Producerad mjölk"_s, u"kg/tim"_s}, u"999999"_s, R);
        add({u"Leveransindex"_s, u"%"_s}, u"999.9"_s, R);
        add({u"Ureahalt"_s, u"mmol/l"_s}, u"99.9"_s, R);
        break;
    default:
        add({u"Resultatmått"_s}, u"AbCdEfGhIjKlMnOpQrStAbCdEfGhIjKlMnOpQrSt"_s, L);
        for (const QString &h : {u"Värde"_s, u"Min"_s, u"Max"_s})
            add({h}, u"999999999.999"_s, R);
        break;
    }
    columns_.SetReportTabs(r, Choices.ColumnMargin);
}

// Prints title, notes and column headings. It is called by startSection and, for each further
// page, by the page header.
void TEfkRappForm::PrintSectionHeading(BaseReport &r)
{
    // Keeps a heading from standing alone at the foot of a page. The method returns after the
    // break because the new page's header has printed this heading; going on would print it twice.
    // A fresh page must have at least six lines left below its header, or the two would keep
    // calling each other.
    if (r.LinesLeft() < 6) {
        r.NewPage();
        return;
    }
    defineColumns(r);
    ApplyReportFont(r, titleFont_);
    const QString title = sectionTitles().value(section_);
    if (!title.trimmed().isEmpty()) {
        r.NewLine();
        r.PrintCenter(title, r.PageWidth() / 2);
    }
    ApplyReportFont(r, noteFont_);
    r.NewLine();
    QStringList notes;
    if (section_ == 2)
        notes << u"Baserad på total utfodrad mängd foder"_s;
    else if (section_ == 4)
        notes << u"Resultatmått för foder baseras på konsumerad mängd foder"_s
              << u"Resultatmått för mjölk tar inte med värdet för hemmaproducerad mjölk"_s;
    for (const QString &n : notes) {
        r.PrintCenter(n, r.PageWidth() / 2);
        r.NewLine();
    }
    r.NewLine();
    PrintColumnHeadings(r, columns_, headingFont_, base_);
    ApplyReportFont(r, normalFont_);
    headingPending_ = false;
}

// Prints one line of cells, each preceded by a tab. Total lines are not shaded.
void TEfkRappForm::PrintRow(BaseReport &r, const QString &text, bool total)
{
    // The break comes before the shade is set, so the new page's header is not shaded.
    if (SidanArFull(r))
        r.NewPage();
    if (Choices.Shade && !total)
        r.SetTabShade(ShadePercent(row_));
    TStyleBytes styles;
    ClearStyleBytes(styles, 100);
    ApplyReportFont(r, normalFont_);
    PrintTabbedLine(r, text, styles);
    ++row_;
    // Cleared so that headings and blank lines printed outside this method stay unshaded.
    r.SetTabShade(0);
}

// section_ is set before the heading is printed, because both the heading and a page header
// triggered by it read it. Resetting row_ starts the shading pattern afresh.
void TEfkRappForm::startSection(BaseReport &r, int section)
{
    section_ = section;
    row_ = 0;
    headingPending_ = true;
    r.StatusText() = QStringList{u"Skriver "_s + sectionTitles().value(section), QString()};
    r.UpdateStatus();
    PrintSectionHeading(r);
}

void TEfkRappForm::printReport(BaseReport &r)
{
    r.StatusText() = QStringList{title_, QString()};
    r.UpdateStatus();
    if (coverPending_) {
        PrintCoverPage(r, title_, base_, pageSettings_);
        r.NewPage();
        coverPending_ = false;
    }
    // No startSection here: section 0 is set in BindReport and its heading comes with the page
    // header.
    printAnimals(r);
    r.NewLine();
    if (r.Aborted())
        return;
    startSection(r, 1);
    printFeeds(r);
    r.NewLine();
    // Economy and milk are cow sections; a young stock report goes from the feeds straight to the
    // result measures.
    if (!data_->Young) {
        startSection(r, 2);
        printEconomy(r);
        r.NewLine();
        startSection(r, 3);
        printMilk(r);
        r.NewLine();
    }
    if (r.Aborted())
        return;
    startSection(r, 4);
    printResults(r);
}

void TEfkRappForm::printAnimals(BaseReport &r)
{
    const TEfkReportData &d = *data_;
    row_ = 0;
    if (!d.Young) {
        QString line = u"\tAntal"_s;
        for (const QVariant &v : d.Cows)
            line += u'\t' + numText(v, 0);
        PrintRow(r, line, false);
        return;
    }
    // Unset, zero and negative values all give an empty cell, unlike numText, which prints a zero.
    auto positive = [](const QVariant &v) { return num(v) > 0 ? FormatFloat(u"0"_s, num(v)) : QString(); };
    for (const TEfkYoungRow &y : d.YoungRows) {
        QString line = u'\t' + y.BeEfkTyp + u'\t' + dateText(y.DaStart) + u'\t' + positive(y.Fom) + u'\t' + positive(y.Tom);
        if (!d.ByAge)
            line += u'\t' + positive(y.ViTillVxtD) + u'\t' + positive(y.AnStAalder) + u'\t' + positive(y.AnSlAalder);
        line += u'\t' + positive(y.AnDjur);
        PrintRow(r, line, false);
    }
    r.NewLine();
    // The leading tab reaches the first column and Count() - 1 more reach the last. By age there
    // are 5 columns and so 4 more tabs; by weight 8 and 7.
    PrintRow(r, u"\tTotalt"_s + QString(columns_.Count() - 1, u'\t') + QString::number(d.N), true);
}

void TEfkRappForm::printFeeds(BaseReport &r)
{
    const TEfkReportData &d = *data_;
    const int dmDec = cat_.FstParams.value(u"DM_pct"_s).Decimals;
    const int priceDec = cat_.FstParams.value(u"PriceActual_Kg"_s).Decimals;
    for (const TEfkFeedRow &f : d.Feeds) {
        // Feeds outside the catalogue get no line, though their amounts are part of the totals
        // below. After an abort the remaining feeds are passed over.
        if (!f.Known || r.Aborted())
            continue;
        const TEfkFeedInfo feed = cat_.Feeds.value(f.FeedId);
        QString shortId;
        // An id that cannot be shortened is printed in full instead of ending the report.
        try {
            shortId = ShortFeedStuffId(f.FeedId);
        } catch (...) {
            shortId = f.FeedId;
        }
        PrintRow(r,
                 u'\t' + shortId + u'\t' + TruncateText(feed.Name, 20) + u'\t' + EfkValueText(feed.DmPct, dmDec) + u'\t' +
                     EfkValueText(feed.PriceKg, priceDec) + u'\t' + numText(f.Fed, 1) + u'\t' + numText(f.DmFed, 1) +
                     u'\t' + numText(f.Spill, 1) + u'\t' + numText(f.Removed, 1) + u'\t' + numText(f.RemovedCost, 2),
                 false);
    }
    r.NewLine();
    // Four tabs after the label skip name, dry matter and price and land in the fifth column, the
    // fed amount.
    PrintRow(r,
             u"\tTotalt\t\t\t\t"_s + FormatFloat(u"#0.0"_s, d.SumFed) + u'\t' + FormatFloat(u"#0.0"_s, d.SumDm) + u'\t' +
                 FormatFloat(u"#0.0"_s, d.SumSpill) + u'\t' + FormatFloat(u"#0.0"_s, d.SumRemoved) + u'\t' +
                 FormatFloat(u"#0.00"_s, d.CostRemoved / 100),
             true);
}

void TEfkRappForm::printEconomy(BaseReport &r)
{
    static const QStringList labels = {u"Foder"_s, u"Producerad mjölk"_s, u"Producerad mjölk - Foder"_s};
    // One entry per column: kronor with two decimals, öre whole, kilos with one.
    static const int decimals[8] = {2, 2, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < 3; ++i) {
        QString line = u'\t' + labels[i];
        for (int c = 0; c < 8; ++c)
            line += u'\t' + numText(data_->Economy[i][c], decimals[c]);
        PrintRow(r, line, false);
    }
}

void TEfkRappForm::printMilk(BaseReport &r)
{
    static const int decimals[4] = {0, 0, 1, 1};
    QString line;
    for (int c = 0; c < 4; ++c)
        line += u'\t' + numText(data_->Milk[c], decimals[c]);
    PrintRow(r, line, false);
}

void TEfkRappForm::printResults(BaseReport &r)
{
    for (const TEfkResultRow &res : data_->Results) {
        if (r.Aborted())
            return;
        const auto p = cat_.OfcParams.constFind(res.ParamId);
        // A measure missing from the catalogue leaves an empty line rather than being skipped, and
        // that line still counts in the shading pattern.
        if (p == cat_.OfcParams.constEnd()) {
            PrintRow(r, QString(), false);
            continue;
        }
        const int dec = p->Decimals;
        // A limit of 0 is printed blank, whereas a measured value of 0 is shown.
        PrintRow(r,
                 u'\t' + p->ShortName + u", "_s + p->Unit + u'\t' + EfkValueText(res.Value, dec) + u'\t' +
                     EfkValueText(res.Min, dec, true) + u'\t' + EfkValueText(res.Max, dec, true),
                 false);
    }
}
