/*
 * Reads one young-stock ration with its growth intervals, feeds and control values, and prints
 * them as tab-separated rows under the columns the user chose. LoadUdfFeedListData gathers the
 * rows into a TUdfFeedListData; the layout keeps only a reference to it, so the data must outlive
 * the layout. BuildColumnTable turns the chosen ids into columns, LayoutColumns measures these
 * into bands for each section, and printReport then goes band by band. While it prints, rowText
 * also adds to the column sums that PrintSums reads afterwards, so rows must be built before sums.
 * BindReport in the form ties loading, layout and report together.
 */
#include "reports/centre/UdfFeedList.h"

#include "app/MessageDlg.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "norfor/FoderstatNF.h"
#include "platform/sql/Connection.h"
#include "reports/ReportText.h"

#include <algorithm>
#include <cmath>

using platform::report::Justify;

namespace {

// Builds the name of a numbered column: nf("VIGIVA", 3) gives "VIGIVA3".
QString nf(const char *prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n); }
int intOf(const QVariantMap &row, const char *column) { return int(RowNumber(row, QString::fromLatin1(column))); }
// Round: the nearest whole number, ties to even.
double roundEven(double x) { return std::nearbyint(x); }

// Index 0 is by weight and 1 by age. Callers map KDUDFTYP 1 to index 1 and every other value to 0,
// so the index stays in range. kIntervalUnit follows the same order.
const QString kRationKind[] = {QStringLiteral("Beräkna på vikt"), QStringLiteral("Beräkna på ålder")};
const QString kIntervalUnit[] = {QStringLiteral("kg"), QStringLiteral("dagar")};

QString animalKind(int k)
{
    static const QStringList names{QStringLiteral("Mjölkko"), QStringLiteral("Kviga"), QStringLiteral("Tjur"),
                                   QStringLiteral("Stut")};
    // Animal codes start at 1, hence k - 1; a code outside 1 to 4 gives an empty text.
    return k >= 1 && k <= 4 ? names[k - 1] : QString();
}
QString housing(int k)
{
    static const QStringList names{QStringLiteral("Lösdrift - kall"), QStringLiteral("Lösdrift - varm"),
                                   QStringLiteral("Uppbundet")};
    // Unlike the animal codes, housing codes start at 0, so 0 is a real value and not a sign of
    // "not set".
    return k >= 0 && k <= 2 ? names[k] : QString();
}

} // namespace

// ---------------------------------------------------------------- data

int WeightIntervalEndAge(const QVariantMap &k)
{
    const int start = intOf(k, "ANSTAALDER");
    const double growth = RowNumber(k, QStringLiteral("VITILLVXTD"));
    // Days needed to grow through the interval, both end weights included, with the growth turned
    // from grams to kilograms. FOM 100, TOM 199 and 800 g a day give 100 / 0.8 = 125 days. Without
    // a positive growth the result is 0 days, which also avoids dividing by zero.
    const int days = growth > 0 ? int(roundEven((RowNumber(k, QStringLiteral("TOM")) - RowNumber(k, QStringLiteral("FOM")) + 1) /
                                                (growth / 1000)))
                                : 0;
    // An end age above 9999 is not returned; the start age comes back instead. Start 200 with 125
    // days gives 325, but start 9900 leaves room for only 99 days and so gives 9900.
    return 9999 - start < days ? start : start + days;
}

TUdfFeedListData LoadUdfFeedListData(platform::sql::Connection &herd, platform::sql::Connection *common, int idUdFst,
                                     int period)
{
    TUdfFeedListData d;
    // When the ration is missing, the caller gets Found false and everything else empty.
    d.Found = ReadRationHeader(herd, QStringLiteral("rv_besudf"), QStringLiteral("IDUDFST"), idUdFst, d.Header);
    if (!d.Found)
        return d;
    const QVariantMap &h = d.Header;
    const int id = intOf(h, "IDUDFST");
    const bool byAge = intOf(h, "KDUDFTYP") == 1;
    // Each row is taken by value because ANDRDAG is added to it before it is stored.
    for (QVariantMap k : ReadRows(herd, QStringLiteral("SELECT * FROM rv_besudfk WHERE IDUDFST = ? ORDER BY IDUDFSTK"), {id})) {
        // In a ration by age, FOM and TOM are already ages in days. By weight they are kilograms,
        // so the start age comes from ANSTAALDER and the end age is worked out from the growth.
        const int start = byAge ? intOf(k, "FOM") : intOf(k, "ANSTAALDER");
        const int end = byAge ? intOf(k, "TOM") : WeightIntervalEndAge(k);
        k.insert(QStringLiteral("ANDRDAG"), HeiferGestDay(intOf(h, "KDDJTYP"), h.value(QStringLiteral("KDLIV")).toBool(), start,
                                                          end, intOf(h, "KDRAS"), intOf(h, "ANMANSL")));
        d.Intervals << k;
    }
    // Rows come sorted by IDRADNR within a feed and only the first is kept, so the lowest IDRADNR
    // wins when a feed occurs more than once.
    for (const QVariantMap &row : ReadRows(herd, QStringLiteral("SELECT * FROM rv_besudff WHERE IDUDFST = ? ORDER BY IDFODNR, IDRADNR"), {id}))
        if (!d.Feeds.contains(row.value(QStringLiteral("IDFODNR")).toString()))
            d.Feeds.insert(row.value(QStringLiteral("IDFODNR")).toString(), row);
    // The same rule as for feeds: the lowest IDRADNR of each PARAMID wins.
    for (const QVariantMap &row : ReadRows(herd, QStringLiteral("SELECT * FROM rv_besudffk WHERE IDUDFST = ? ORDER BY PARAMID, IDRADNR"), {id}))
        if (!d.Controls.contains(row.value(QStringLiteral("PARAMID")).toString()))
            d.Controls.insert(row.value(QStringLiteral("PARAMID")).toString(), row);
    d.FeedingsPerDay = ReadFeedingsPerDay(herd, period, intOf(h, "IDFSTGRP"), QStringLiteral("ANUTFDAGUD"));
    // The Common connection may be null. The breed name then stays empty and the rest of the data
    // is still complete.
    if (common) {
        const QList<QVariantMap> breed =
            ReadRows(*common, QStringLiteral("SELECT BERASK FROM rv_rasins WHERE KDRAS = ?"), {h.value(QStringLiteral("KDRAS"))});
        if (!breed.isEmpty())
            d.BreedShortName = breed.first().value(QStringLiteral("BERASK")).toString();
    }
    return d;
}

// ---------------------------------------------------------------- layout

TUdfFeedListLayout::TUdfFeedListLayout(const TReportJobChoices &choices, const TUdfFeedListData &data,
                                       const TListCatalogues &cat, const TReportPageSettings &page)
    : TListLayout(choices, data.Header, cat, page, 41), data_(data)
{
    // Only lists 0 and 1 can show amounts per meal, each with its own setting; the consumption
    // list does not look at either.
    if (choices_.ReportId == 0 || choices_.ReportId == 1) {
        const QVariant meal = choices_.BesVar.value(choices_.ReportId == 0 ? QStringLiteral("UUTPERMAL5") : QStringLiteral("UUTPERMAL6"));
        // A stored 0 means per meal. The tests for a missing value are needed because toInt would
        // turn that into 0 as well and switch the list to per meal.
        perMeal_ = meal.isValid() && !meal.isNull() && meal.toInt() == 0;
    }
    selection_ = choices_.UrvalDescriptions();
    ReportTitle(7, choices_.ReportId, title_);
}

QString TUdfFeedListLayout::NothingToPrintText() const
{
    // Looks at the chosen ids and not at the built columns, so it can be asked before
    // BuildColumnTable has run.
    return choices_.ReportParams.isEmpty() ? QStringLiteral("Inga kolumner valda!") : QString();
}

void TUdfFeedListLayout::BuildColumnTable()
{
    columns_.clear();
    sectionCount_ = 1;
    const QVariantMap &h = data_.Header;
    // Gestation days apply only to animal type 2, the heifer in animalKind, and only with KDLIV
    // set. Otherwise FL_DrDagar falls through to the continue below and the column is left out.
    const bool gestation = h.value(QStringLiteral("KDLIV")).toBool() && intOf(h, "KDDJTYP") == 2;
    int n = 0;
    for (const QString &e : choices_.ReportParams) {
        TListColumn c;
        c.ColumnId = e;
        // Without a type lookup the type is -1, which sends the id to the feed branch.
        const int type = cat_.ParamType ? cat_.ParamType(e) : -1;
        if (type == 1001) {
            if (e == QLatin1String("FL_AnDagar"))
                c.ColumnType = lctDays;
            else if (e == QLatin1String("FL_Tillvaxt"))
                c.ColumnType = lctGrowth;
            else if (e == QLatin1String("FL_DrDagar") && gestation)
                c.ColumnType = lctGestDay;
            else if (e == QLatin1String("FL_AnDjur"))
                c.ColumnType = lctAnimals;
            else
                continue;
        } else if (type > 2999) {
            // One control column is enough to open section 2; without any, the report has section
            // 1 alone.
            sectionCount_ = 2;
            c.SectionNo = 2;
            makeControlColumn(c);
        } else {
            makeFeedColumn(c, data_.FeedingsPerDay);
            if (!c.FstGrp)
                continue; // an alternative part that is no integer leaves the column out
        }
        // Numbered after the skips above, so the columns kept run 1, 2, 3 without gaps. rowText
        // and PrintSums use this number to tell whether a column belongs to the current band.
        c.ColNr = ++n;
        columns_ << c;
    }
}

bool TUdfFeedListLayout::shows(const TListColumn &c) const
{
    // The basic-data columns are shown whenever they are in the table; only feed and control
    // columns are put to the base class's test.
    return c.ColumnType == lctFeed || c.ColumnType == lctControl ? TListLayout::shows(c) : true;
}

bool TUdfFeedListLayout::addColumn(BaseReport &r, TReportColumns &cols, const TListColumn *c)
{
    const auto add = [&](const QStringList &h) {
        return cols.AddColumn(r, fonts_.Heading, fonts_.Normal, choices_.ColumnMargin, h, QString(), Justify::Right) > 0;
    };
    // A null column asks for the leading columns, the interval and the status letters. They match
    // the first two fields that rowText writes.
    if (!c) {
        const int kind = intOf(data_.Header, "KDUDFTYP") == 1 ? 1 : 0;
        return addLeadingColumns(r, cols, {QStringLiteral("Tillväxt-"), QStringLiteral("intervall"), kIntervalUnit[kind], QString()},
                                 QString());
    }
    if (!shows(*c))
        return false;
    switch (c->ColumnType) {
    case lctDays: return add({QStringLiteral("Antal"), QStringLiteral("dagar")});
    case lctGrowth: return add({QStringLiteral("Tillväxt"), QStringLiteral("g/dag")});
    case lctGestDay: return add({QStringLiteral("Dräkt"), QStringLiteral("dagar")});
    case lctAnimals: return add({QStringLiteral("Antal"), QStringLiteral("djur")});
    case lctFeed: {
        static const QString samples[] = {QStringLiteral("99.99"), QStringLiteral("9999.99"), QStringLiteral("99999.99")};
        // The sample amount gets longer with the list id, since rowText multiplies by animals in
        // list 1 and by days in list 2. The clamp keeps the index inside the three samples.
        return addFeedColumn(r, cols, *c, samples[std::clamp(choices_.ReportId, 0, 2)]);
    }
    default: return addControlColumn(r, cols, *c);
    }
}

QString TUdfFeedListLayout::SectionTitle() const
{
    const QVariantMap &h = data_.Header;
    // Weight, animal type 2 and housing 1 give "Beräkna på vikt - Kviga, ", then the breed, then
    // ", Lösdrift - varm". Housing is tested with RowIsSet first because code 0 is a valid
    // housing. An empty part keeps its comma.
    QString text = kRationKind[intOf(h, "KDUDFTYP") == 1 ? 1 : 0] + QStringLiteral(" - ") + animalKind(intOf(h, "KDDJTYP")) +
                   QStringLiteral(", ") + data_.BreedShortName + QStringLiteral(", ") +
                   (RowIsSet(h, QStringLiteral("KDSTALLTYP")) ? housing(intOf(h, "KDSTALLTYP")) : QString());
    text += perMeal_ ? QStringLiteral(", fodergivor per mål") : QStringLiteral(", fodergivor per dag");
    if (!selection_.isEmpty())
        text += QStringLiteral(", ") + selection_;
    return text;
}

void TUdfFeedListLayout::LayoutColumns(BaseReport &r, bool measuring)
{
    // Measuring fills bands_ for all sections and prints nothing. Printing later picks its tabs
    // from bands_, so the measuring call has to come first.
    if (measuring) {
        for (int s = 1; s <= sectionCount_; ++s)
            bands_[s - 1] = measureBands(r, s, 8); // beyond 8 bands: left out
        setBandTabs(r, 1, 1, bands_[0]);
        return;
    }
    // section_ and band_ are set by printReport and are 1-based, while bands_ is indexed from 0.
    setBandTabs(r, section_, band_, bands_[section_ - 1]);
    printHeading(r, SectionTitle(), section_ == 1 ? 4 : 3);
}

// Expects section_ and band_ to be set already, because the heading is drawn from them on both
// paths.
void TUdfFeedListLayout::StartSection(BaseReport &r, bool newPage)
{
    // A new band's page, or fewer than 8 lines: the new page's header shows the heading.
    if (newPage || r.LinesLeft() < 8) {
        r.NewPage();
    } else {
        LayoutColumns(r, false);
    }
    showStatus(r, QStringLiteral("Skriver ") + SectionTitle());
}

bool TUdfFeedListLayout::intervalPrinted(const QVariantMap &k) const
{
    // Keeps an active interval that overlaps the range at all. With a range of 150 to 250,
    // interval 100-199 is kept since 199 >= 150 and 100 <= 250, while 251-300 is not. rowText
    // later cuts the kept interval to the range. The choices must hold at least one Urval row.
    const TUrvalRow &range = choices_.Urval[0];
    return k.value(QStringLiteral("KDAKTIV")).toBool() && RowIsSet(k, QStringLiteral("FOM")) &&
           RowIsSet(k, QStringLiteral("TOM")) && RowNumber(k, QStringLiteral("TOM")) >= range.Low.Number &&
           RowNumber(k, QStringLiteral("FOM")) <= range.High.Number;
}

void TUdfFeedListLayout::printReport(BaseReport &r)
{
    showStatus(r, title_);
    printCoverPage(r, false);
    ApplyReportFont(r, fonts_.Normal);
    // Prints band 1 of each section, then band 2, and so on. If section 1 has three bands and
    // section 2 has one, passes 2 and 3 print section 1 alone, and pass 4 finds nothing and ends
    // the loop.
    for (int b = 1;; ++b) {
        bool any = false;
        for (int s = 1; s <= sectionCount_; ++s) {
            if (bands_[s - 1].size() < b)
                continue;
            // Every band after the first starts on a new page, whose header
            // shows the heading of its first section.
            const bool newBandPage = b > 1 && !any;
            any = true;
            // Set before StartSection, which may start a page whose header reads both.
            section_ = s;
            band_ = b;
            StartSection(r, newBandPage);
            // Runs 0, 1, 2, 3, 4, 1, 2, 3, 4 and so on: only the first row of a section's band
            // gets 0.
            int group = 0;
            // Each band repeats the same intervals, so rows are counted in the first band only.
            // Counting in all of them would make the means in PrintSums too small.
            if (b == 1)
                rowCount_[s - 1] = 0;
            for (const QVariantMap &k : data_.Intervals) {
                if (!intervalPrinted(k))
                    continue;
                if (r.LinesLeft() < 8)
                    r.NewPage();
                PrintListRow(r, rowText(k), group, choices_.Shade, shadeCounter_);
                group = group > 3 ? 1 : group + 1;
                if (b == 1)
                    ++rowCount_[s - 1];
            }
            if (choices_.ReportId == 1 || choices_.ReportId == 2)
                PrintSums(r, s);
        }
        if (!any)
            break;
    }
    shadeCounter_ = 0;
    tablePart_ = false;
    printLegends(r, [&](const QString &line) { PrintListRow(r, line, 0, choices_.Shade, shadeCounter_); });
}

// Builds the row for the current band and, as a side effect, adds its values to ColSum and records
// the feeds used. Call it once per interval and band; a second call would count the interval
// twice.
QString TUdfFeedListLayout::rowText(const QVariantMap &k)
{
    const QVariantMap &h = data_.Header;
    const TUrvalRow &range = choices_.Urval[0];
    // The interval's own number picks its values from the numbered columns, so interval 3 reads
    // VIGIVA3 and FKVARDE3.
    const int n = intOf(k, "IDUDFSTK");
    const double fom = RowNumber(k, QStringLiteral("FOM")), tom = RowNumber(k, QStringLiteral("TOM"));
    // A lower limit of 0 means no limit and leaves FOM as it is.
    const double from = range.Low.Number != 0 ? std::max(fom, roundEven(range.Low.Number)) : fom;
    const double to = std::min(tom, roundEven(range.High.Number));
    const bool byAge = intOf(h, "KDUDFTYP") == 1;
    const double growth = RowNumber(k, QStringLiteral("VITILLVXTD"));
    const bool daysKnown = byAge || growth > 0;
    // Days within the part that is left after cutting to the range. For 100-199 cut to 150-199
    // this is 50 days by age; by weight at 800 g a day it is 50 / 0.8 = 62.5, which rounds to the
    // even 62.
    const double days = byAge ? to - from + 1 : growth > 0 ? roundEven((to - from + 1) / (growth / 1000)) : 0;
    const double animals = RowNumber(k, QStringLiteral("ANDJUR"));

    QString line = QLatin1Char('\t') + QString::number(qint64(from)) + QLatin1Char('-') + QString::number(qint64(to)) +
                   QLatin1Char('\t') + StatusLetters(h.value(nf("KDOPTTYP", n)), h.value(nf("KDOPTSTA", n)));
    for (TListColumn &c : columns_) {
        if (!bandCols_.contains(c.ColNr))
            continue;
        // The tab is written before the value is looked up, so a cell without a value stays empty
        // and later cells keep their place under the headings.
        line += QLatin1Char('\t');
        switch (c.ColumnType) {
        case lctDays:
            // With no known growth days is 0 and the cell shows 1, the same factor the consumption
            // list then uses for its feed amounts.
            if (days >= 0)
                line += days > 0 ? QString::number(qint64(days)) : QStringLiteral("1");
            c.ColSum += days;
            break;
        case lctGrowth:
            if (RowIsSet(k, QStringLiteral("VITILLVXTD")))
                line += k.value(QStringLiteral("VITILLVXTD")).toString();
            c.ColSum += growth;
            break;
        case lctGestDay:
            if (intOf(k, "ANDRDAG") > 0)
                line += QString::number(intOf(k, "ANDRDAG"));
            break;
        case lctAnimals:
            line += animals > 0 ? QString::number(qint64(animals)) : QStringLiteral("1");
            c.ColSum += animals;
            break;
        case lctFeed: {
            // A chosen feed that the ration does not contain leaves an empty cell and adds nothing
            // to the sum.
            const auto it = data_.Feeds.constFind(c.FoderId);
            if (it == data_.Feeds.constEnd())
                break;
            // The stored amount is multiplied by the animals in list 1 and by the days in list 2.
            // An amount of 2.5 for 10 animals becomes 25.
            double a = RowNumber(*it, nf("VIGIVA", n));
            if (choices_.ReportId == 1)
                a *= RowIsSet(k, QStringLiteral("ANDJUR")) ? animals : 1;
            else if (choices_.ReportId == 2)
                a *= daysKnown ? days : 1;
            // Added before the per-meal division below, so the sum is made of daily amounts: 12
            // split over 3 meals prints 4.00 but adds 12.
            c.ColSum += RoundToDecimals(2, a);
            if (perMeal_)
                a /= c.UtfPerDag;
            line += FormatFloat(QStringLiteral("#0.00"), a);
            // Each feed is recorded once, in the order of first printing.
            if (!usedFeeds_.contains(c.FoderId))
                usedFeeds_ << c.FoderId;
            break;
        }
        case lctControl: {
            const auto it = data_.Controls.constFind(c.ColumnId);
            if (it == data_.Controls.constEnd())
                break;
            const QVariant v = it->value(nf("FKVARDE", n));
            if (!v.isNull() && v.isValid())
                line += FormatFloat(DecimalMask(c.AntDec), v.toDouble());
            c.ColSum += v.toDouble();
            break;
        }
        default: break;
        }
    }
    return line;
}

void TUdfFeedListLayout::PrintSums(BaseReport &r, int section)
{
    if (r.LinesLeft() < 5)
        r.NewPage();
    // The row count is the divisor of the means, so a section without printed intervals gets no
    // sum rows at all.
    const int rows = rowCount_[section - 1];
    if (rows == 0)
        return;
    r.NewLine();
    // The label takes the place of the interval, and the second tab leaves the status column
    // empty.
    QString sum = QStringLiteral("\tSumma:\t"), mean = QStringLiteral("\tMedel:\t");
    for (const TListColumn &c : columns_) {
        if (!bandCols_.contains(c.ColNr))
            continue;
        sum += QLatin1Char('\t');
        switch (c.ColumnType) {
        case lctDays:
        case lctAnimals: sum += QString::number(qRound64(c.ColSum)); break;
        case lctFeed: sum += FormatAutoDecimals(true, c.ColSum); break;
        case lctControl: sum += FormatFloat(DecimalMask(c.AntDec), c.ColSum); break;
        default: break;
        }
        // Growth gets only a mean, since adding growth rates says nothing: 700, 800 and 900 give
        // 800. Days and animals get only a total. Feeds and controls get both. For a feed the
        // whole line goes to AppendRatio, so no tab is added here.
        switch (c.ColumnType) {
        case lctGrowth: mean += QLatin1Char('\t') + FormatAutoDecimals(false, c.ColSum / rows); break;
        case lctFeed: AppendRatio(99, mean, true, false, c.ColSum, rows); break;
        case lctControl: mean += QLatin1Char('\t') + FormatFloat(DecimalMask(c.AntDec), c.ColSum / rows); break;
        default: mean += QLatin1Char('\t'); break;
        }
    }
    PrintListRow(r, sum, 0, choices_.Shade, shadeCounter_);
    PrintListRow(r, mean, 0, choices_.Shade, shadeCounter_);
}

// ---------------------------------------------------------------- window

TUdfFodlRappForm::TUdfFodlRappForm(const QString &reportFile, platform::sql::Connection &herd,
                                   platform::sql::Connection *common, const TListCatalogues &cat,
                                   const TReportPageSettings &page, int period, QWidget *parent)
    : TReportForm(reportFile, parent), herd_(herd), common_(common), cat_(cat), page_(page), period_(period)
{
}

TUdfFodlRappForm::~TUdfFodlRappForm() = default;

void TUdfFodlRappForm::BindReport(BaseReport &report)
{
    // Loaded into the member and not a local, because the layout made next refers to data_ for as
    // long as it lives. IdUdFst must be set by then.
    data_ = LoadUdfFeedListData(herd_, common_, IdUdFst, period_);
    layout_ = std::make_unique<TUdfFeedListLayout>(Choices, data_, cat_, page_);
    // If the message stops the job, the report stays unbound.
    if (!StopWithMessage(*this, layout_->NothingToPrintText()))
        layout_->Bind(report);
}
