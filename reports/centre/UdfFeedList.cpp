#include "reports/centre/UdfFeedList.h"

#include "app/MessageDlg.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "norfor/FoderstatNF.h"
#include "platform/sql/Connection.h"
#include "reports/ReportText.h"

#include <algorithm>
#include <cmath>

using platform::report::Justify;

namespace {

QString nf(const char *prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n); }
int intOf(const QVariantMap &row, const char *column) { return int(RowNumber(row, QString::fromLatin1(column))); }
// Round: the nearest whole number, ties to even.
double roundEven(double x) { return std::nearbyint(x); }

const QString kRationKind[] = {QStringLiteral("Beräkna på vikt"), QStringLiteral("Beräkna på ålder")};
const QString kIntervalUnit[] = {QStringLiteral("kg"), QStringLiteral("dagar")};

QString animalKind(int k)
{
    static const QStringList names{QStringLiteral("Mjölkko"), QStringLiteral("Kviga"), QStringLiteral("Tjur"),
                                   QStringLiteral("Stut")};
    return k >= 1 && k <= 4 ? names[k - 1] : QString();
}
QString housing(int k)
{
    static const QStringList names{QStringLiteral("Lösdrift - kall"), QStringLiteral("Lösdrift - varm"),
                                   QStringLiteral("Uppbundet")};
    return k >= 0 && k <= 2 ? names[k] : QString();
}

} // namespace

// ---------------------------------------------------------------- data

int WeightIntervalEndAge(const QVariantMap &k)
{
    const int start = intOf(k, "ANSTAALDER");
    const double growth = RowNumber(k, QStringLiteral("VITILLVXTD"));
    const int days = growth > 0 ? int(roundEven((RowNumber(k, QStringLiteral("TOM")) - RowNumber(k, QStringLiteral("FOM")) + 1) /
                                                (growth / 1000)))
                                : 0;
    return 9999 - start < days ? start : start + days;
}

TUdfFeedListData LoadUdfFeedListData(platform::sql::Connection &herd, platform::sql::Connection *common, int idUdFst,
                                     int period)
{
    TUdfFeedListData d;
    const QList<QVariantMap> headers =
        idUdFst > 0 ? ReadRows(herd, QStringLiteral("SELECT * FROM rv_besudf WHERE IDUDFST = ?"), {idUdFst})
                    : ReadRows(herd, QStringLiteral("SELECT * FROM rv_besudf ORDER BY IDUDFST"));
    if (headers.isEmpty())
        return d;
    d.Found = true;
    d.Header = headers.first();
    const QVariantMap &h = d.Header;
    const int id = intOf(h, "IDUDFST");
    const bool byAge = intOf(h, "KDUDFTYP") == 1;
    for (QVariantMap k : ReadRows(herd, QStringLiteral("SELECT * FROM rv_besudfk WHERE IDUDFST = ? ORDER BY IDUDFSTK"), {id})) {
        const int start = byAge ? intOf(k, "FOM") : intOf(k, "ANSTAALDER");
        const int end = byAge ? intOf(k, "TOM") : WeightIntervalEndAge(k);
        k.insert(QStringLiteral("ANDRDAG"), HeiferGestDay(intOf(h, "KDDJTYP"), h.value(QStringLiteral("KDLIV")).toBool(), start,
                                                          end, intOf(h, "KDRAS"), intOf(h, "ANMANSL")));
        d.Intervals << k;
    }
    for (const QVariantMap &row : ReadRows(herd, QStringLiteral("SELECT * FROM rv_besudff WHERE IDUDFST = ? ORDER BY IDFODNR, IDRADNR"), {id}))
        if (!d.Feeds.contains(row.value(QStringLiteral("IDFODNR")).toString()))
            d.Feeds.insert(row.value(QStringLiteral("IDFODNR")).toString(), row);
    for (const QVariantMap &row : ReadRows(herd, QStringLiteral("SELECT * FROM rv_besudffk WHERE IDUDFST = ? ORDER BY PARAMID, IDRADNR"), {id}))
        if (!d.Controls.contains(row.value(QStringLiteral("PARAMID")).toString()))
            d.Controls.insert(row.value(QStringLiteral("PARAMID")).toString(), row);
    for (const QVariantMap &row :
         ReadRows(herd, QStringLiteral("SELECT IDFODNR, ANUTFDAGUD FROM rv_besffod WHERE IDPNR = ? AND IDFSTGRP = ? "
                                       "ORDER BY IDFODNR, IDRADNR"),
                  {PeriodAddMonths(period, 1), intOf(h, "IDFSTGRP")})) {
        const QString feed = row.value(QStringLiteral("IDFODNR")).toString();
        if (!d.FeedingsPerDay.contains(feed))
            d.FeedingsPerDay.insert(feed, row.value(QStringLiteral("ANUTFDAGUD")));
    }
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
    : choices_(choices), s_(ReportBaseSize(choices.FontSize)), fonts_(s_), data_(data), cat_(cat), page_(page)
{
    if (choices_.ReportId == 0 || choices_.ReportId == 1) {
        const QVariant meal = choices_.BesVar.value(choices_.ReportId == 0 ? QStringLiteral("UUTPERMAL5") : QStringLiteral("UUTPERMAL6"));
        perMeal_ = meal.isValid() && !meal.isNull() && meal.toInt() == 0;
    }
    selection_ = choices_.UrvalDescriptions();
    ReportTitle(7, choices_.ReportId, title_);
    alternative_ = data_.Header.value(QStringLiteral("IDFSTGRP")).toInt();
}

QString TUdfFeedListLayout::NothingToPrintText() const
{
    return choices_.ReportParams.isEmpty() ? QStringLiteral("Inga kolumner valda!") : QString();
}

void TUdfFeedListLayout::Bind(BaseReport &r)
{
    r.ClearTabs();
    coverPending_ = choices_.PrePage;
    r.OnBeforePrint = [this](BaseReport &rep) {
        BuildColumnTable();
        InitReportStatus(rep);
    };
    r.OnPrintHeader = [this](BaseReport &rep) { printHeader(rep); };
    r.OnPrintFooter = nullptr;
    r.OnPrint = [this](BaseReport &rep) { printReport(rep); };
}

void TUdfFeedListLayout::BuildColumnTable()
{
    columns_.clear();
    sectionCount_ = 1;
    const QVariantMap &h = data_.Header;
    const bool gestation = h.value(QStringLiteral("KDLIV")).toBool() && intOf(h, "KDDJTYP") == 2;
    int n = 0;
    for (const QString &e : choices_.ReportParams) {
        TListColumn c;
        c.ColumnId = e;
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
            sectionCount_ = 2;
            c.SectionNo = 2;
            c.ColumnType = lctControl;
            c.AntDec = cat_.Params.contains(e) ? cat_.Params.value(e).Decimals : 1;
            c.Additive = true;
        } else {
            c.ColumnType = lctFeed;
            SplitFeedColumnId(e, c.FoderId, c.FstGrp);
            // An alternative part that is no integer leaves the column out;
            // no feedings per day (0 or empty) counts as one.
            if (!c.FstGrp)
                continue;
            c.UtfPerDag = *c.FstGrp == alternative_ ? FeedingsPerDay(data_.FeedingsPerDay.value(c.FoderId)) : 1;
        }
        c.ColNr = ++n;
        columns_ << c;
    }
}

bool TUdfFeedListLayout::shows(const TListColumn &c) const
{
    switch (c.ColumnType) {
    case lctFeed: return c.FstGrp && *c.FstGrp == alternative_ && cat_.Feeds.contains(c.FoderId);
    case lctControl: return cat_.Params.contains(c.ColumnId);
    default: return true;
    }
}

bool TUdfFeedListLayout::addColumn(BaseReport &r, TReportColumns &cols, const TListColumn *c)
{
    const double m = choices_.ColumnMargin;
    const auto add = [&](const QStringList &h, const QString &sample, Justify j) {
        return cols.AddColumn(r, fonts_.Heading, fonts_.Normal, m, h, sample, j) > 0;
    };
    if (!c) {
        const int kind = intOf(data_.Header, "KDUDFTYP") == 1 ? 1 : 0;
        return add({QStringLiteral("Tillväxt-"), QStringLiteral("intervall"), kIntervalUnit[kind], QString()}, QString(), Justify::Right) &&
               cols.AddColumn(r, fonts_.Heading, fonts_.Normal, m, {QString(), QString(), QString(), QString()},
                              QStringLiteral("O*"), Justify::Left, StatusColumnWidth(r, fonts_.Normal, m)) > 0;
    }
    if (!shows(*c))
        return false;
    switch (c->ColumnType) {
    case lctDays: return add({QStringLiteral("Antal"), QStringLiteral("dagar")}, QString(), Justify::Right);
    case lctGrowth: return add({QStringLiteral("Tillväxt"), QStringLiteral("g/dag")}, QString(), Justify::Right);
    case lctGestDay: return add({QStringLiteral("Dräkt"), QStringLiteral("dagar")}, QString(), Justify::Right);
    case lctAnimals: return add({QStringLiteral("Antal"), QStringLiteral("djur")}, QString(), Justify::Right);
    case lctFeed: {
        static const QString samples[] = {QStringLiteral("99.99"), QStringLiteral("9999.99"), QStringLiteral("99999.99")};
        return add(FeedColumnHeadings(c->FoderId, cat_.Feeds.value(c->FoderId), perMeal_, c->UtfPerDag),
                   samples[std::clamp(choices_.ReportId, 0, 2)], Justify::Right);
    }
    default: {
        const TListParamInfo p = cat_.Params.value(c->ColumnId);
        return add({TruncateText(p.ShortName, 10), p.Unit}, DecimalMask(c->AntDec), Justify::Right);
    }
    }
}

void TUdfFeedListLayout::measure(BaseReport &r, int section)
{
    TReportColumns all(int(columns_.size()) + 2);
    addColumn(r, all, nullptr);
    const double fixed = all.Column(1).Width + all.Column(2).Width;
    TColumnBands bands(TColumnBands::UsableWidth(r), 8);
    for (const TListColumn &c : columns_) {
        if (c.SectionNo != section)
            continue;
        const int before = all.Count();
        if (addColumn(r, all, &c) && all.Count() > before)
            bands.Offer(c.ColNr, all.Column(all.Count()).Width, [fixed] { return fixed; }); // beyond 8 bands: left out
    }
    bands_[section - 1].clear();
    for (int b = 1; b <= bands.Count(); ++b)
        bands_[section - 1] << qMakePair(bands.First(b), bands.Last(b));
    if (bands_[section - 1].isEmpty() && section == 1)
        bands_[0] << qMakePair(0, -1);
    measured_[section - 1] = true;
}

void TUdfFeedListLayout::setBandTabs(BaseReport &r, int section, int band)
{
    // The measured columns of a band are kept for the job.
    const int key = section * 100 + band;
    auto cached = bandTabs_.find(key);
    if (cached == bandTabs_.end()) {
        BandTabs t;
        addColumn(r, t.tabs, nullptr);
        const auto &bands = bands_[section - 1];
        if (band >= 1 && band <= bands.size())
            for (const TListColumn &c : columns_)
                if (c.SectionNo == section && c.ColNr >= bands[band - 1].first && c.ColNr <= bands[band - 1].second &&
                    addColumn(r, t.tabs, &c)) // 40 columns at most: later ones are left out
                    t.cols << c.ColNr;
        cached = bandTabs_.insert(key, t);
    }
    tabs_ = cached->tabs;
    bandCols_ = cached->cols;
    tabs_.SetReportTabs(r, choices_.ColumnMargin);
}

QString TUdfFeedListLayout::SectionTitle() const
{
    const QVariantMap &h = data_.Header;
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
    if (measuring) {
        for (int s = 1; s <= sectionCount_; ++s)
            measure(r, s);
        setBandTabs(r, 1, 1);
        return;
    }
    setBandTabs(r, section_, band_);
    printHeading(r);
}

void TUdfFeedListLayout::StartSection(BaseReport &r, bool newPage)
{
    // A new band's page, or fewer than 8 lines: the new page's header shows the heading.
    if (newPage || r.LinesLeft() < 8) {
        r.NewPage();
    } else {
        LayoutColumns(r, false);
    }
    r.StatusText() = QStringList{QStringLiteral("Skriver ") + SectionTitle(), QString()};
    r.UpdateStatus();
}

void TUdfFeedListLayout::printHeading(BaseReport &r)
{
    ApplyReportFont(r, fonts_.Subtitle);
    r.SetYPos(r.YPos() + s_ * 10.0 / 9.0);
    r.PrintCenter(SectionTitle(), r.PageWidth() / 2);
    r.NewLine();
    ApplyReportFont(r, fonts_.Heading);
    for (int line = 0; line < (section_ == 1 ? 4 : 3); ++line) {
        r.Print(tabs_.Heading(line));
        r.NewLine();
    }
    r.SetYPos(r.YPos() + s_ / 9.0);
    ApplyReportFont(r, fonts_.Normal);
    headingShownPage_ = r.CurrentPage();
}

void TUdfFeedListLayout::printHeader(BaseReport &r)
{
    if (!PrintListTitle(r, s_, fonts_, choices_.PrePage, page_, title_, titleExtended_,
                        data_.Header.value(QStringLiteral("BENAMN")).toString()))
        return;
    if (tablePart_) {
        LayoutColumns(r, firstPageHeader_);
        firstPageHeader_ = false;
    } else {
        ApplyReportFont(r, fonts_.Heading);
        r.SetYPos(r.YPos() + s_ / 9.0);
        r.SetBold(false);
        for (int i = 0; i < 4; ++i)
            r.NewLine();
    }
    ApplyReportFont(r, fonts_.Normal);
}

bool TUdfFeedListLayout::intervalPrinted(const QVariantMap &k) const
{
    const TUrvalRow &range = choices_.Urval[0];
    return k.value(QStringLiteral("KDAKTIV")).toBool() && RowIsSet(k, QStringLiteral("FOM")) &&
           RowIsSet(k, QStringLiteral("TOM")) && RowNumber(k, QStringLiteral("TOM")) >= range.Low.Number &&
           RowNumber(k, QStringLiteral("FOM")) <= range.High.Number;
}

void TUdfFeedListLayout::printReport(BaseReport &r)
{
    r.StatusText() = QStringList{title_, QString()};
    r.UpdateStatus();
    if (coverPending_) {
        coverPending_ = false;
        PrintCoverPage(r, title_, s_, page_);
        r.NewPage();
    }
    ApplyReportFont(r, fonts_.Normal);
    for (int b = 1;; ++b) {
        bool any = false;
        for (int s = 1; s <= sectionCount_; ++s) {
            if (bands_[s - 1].size() < b)
                continue;
            // Every band after the first starts on a new page, whose header
            // shows the heading of its first section.
            const bool newBandPage = b > 1 && !any;
            any = true;
            section_ = s;
            band_ = b;
            StartSection(r, newBandPage);
            int group = 0;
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
    PrintFeedLegend(r, columns_, usedFeeds_, cat_, perMeal_, s_, choices_.ColumnMargin,
                    [&](const QString &line) { PrintListRow(r, line, 0, choices_.Shade, shadeCounter_); });
    PrintStatusLegend(r);
}

QString TUdfFeedListLayout::rowText(const QVariantMap &k)
{
    const QVariantMap &h = data_.Header;
    const TUrvalRow &range = choices_.Urval[0];
    const int n = intOf(k, "IDUDFSTK");
    const double fom = RowNumber(k, QStringLiteral("FOM")), tom = RowNumber(k, QStringLiteral("TOM"));
    const double from = range.Low.Number != 0 ? std::max(fom, roundEven(range.Low.Number)) : fom;
    const double to = std::min(tom, roundEven(range.High.Number));
    const bool byAge = intOf(h, "KDUDFTYP") == 1;
    const double growth = RowNumber(k, QStringLiteral("VITILLVXTD"));
    const bool daysKnown = byAge || growth > 0;
    const double days = byAge ? to - from + 1 : growth > 0 ? roundEven((to - from + 1) / (growth / 1000)) : 0;
    const double animals = RowNumber(k, QStringLiteral("ANDJUR"));

    QString line = QLatin1Char('\t') + QString::number(qint64(from)) + QLatin1Char('-') + QString::number(qint64(to)) +
                   QLatin1Char('\t') + StatusLetters(h.value(nf("KDOPTTYP", n)), h.value(nf("KDOPTSTA", n)));
    for (TListColumn &c : columns_) {
        if (!bandCols_.contains(c.ColNr))
            continue;
        line += QLatin1Char('\t');
        switch (c.ColumnType) {
        case lctDays:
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
            const auto it = data_.Feeds.constFind(c.FoderId);
            if (it == data_.Feeds.constEnd())
                break;
            double a = RowNumber(*it, nf("VIGIVA", n));
            if (choices_.ReportId == 1)
                a *= RowIsSet(k, QStringLiteral("ANDJUR")) ? animals : 1;
            else if (choices_.ReportId == 2)
                a *= daysKnown ? days : 1;
            c.ColSum += RoundToDecimals(2, a);
            if (perMeal_)
                a /= c.UtfPerDag;
            line += FormatFloat(QStringLiteral("#0.00"), a);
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
    const int rows = rowCount_[section - 1];
    if (rows == 0)
        return;
    r.NewLine();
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
    data_ = LoadUdfFeedListData(herd_, common_, IdUdFst, period_);
    layout_ = std::make_unique<TUdfFeedListLayout>(Choices, data_, cat_, page_);
    if (!StopWithMessage(*this, layout_->NothingToPrintText()))
        layout_->Bind(report);
}
