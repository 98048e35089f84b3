/*
 * Splits a list's columns into bands that fit the page and prints the title, headings, cover and
 * legends around the rows of a derived class. Bind hooks the events: the column table is built
 * before printing, and the first header to get past the title calls LayoutColumns in measuring
 * mode, later ones in normal mode. Both measureBands and setBandTabs add columns through the
 * derived addColumn. printHeading takes its heading lines from tabs_, so a band has to be set
 * before it.
 */
#include "reports/centre/ListLayout.h"

#include "CommonSql/ExtUtils.h"
#include "reports/ReportText.h"

using platform::report::Justify;

// header and cat are kept as references and must outlive the layout. fonts_ is built from s_,
// which works because s_ is declared before it. A header without IDFSTGRP gives alternative 0.
TListLayout::TListLayout(const TReportJobChoices &choices, const QVariantMap &header, const TListCatalogues &cat,
                         const TReportPageSettings &page, int tabSlots)
    : choices_(choices), s_(ReportBaseSize(choices.FontSize)), fonts_(s_), header_(header), cat_(cat), page_(page),
      alternative_(header.value(QStringLiteral("IDFSTGRP")).toInt()), tabs_(tabSlots), tabSlots_(tabSlots)
{
}

TListLayout::~TListLayout() = default;

void TListLayout::Bind(BaseReport &r)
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

bool TListLayout::shows(const TListColumn &c) const
{
    if (c.ColumnType == lctControl)
        return cat_.Params.contains(c.ColumnId);
    return c.ColumnType == lctFeed && c.FstGrp && *c.FstGrp == alternative_ && cat_.Feeds.contains(c.FoderId);
}

void TListLayout::makeControlColumn(TListColumn &c) const
{
    c.ColumnType = lctControl;
    c.AntDec = cat_.Params.contains(c.ColumnId) ? cat_.Params.value(c.ColumnId).Decimals : 1;
    c.Additive = true;
}

void TListLayout::makeFeedColumn(TListColumn &c, const QHash<QString, QVariant> &feedingsPerDay) const
{
    c.ColumnType = lctFeed;
    // Has to come first: it fills FoderId and FstGrp, which the next line reads. A column of
    // another alternative gets divisor 1, whatever feedingsPerDay holds for its feed.
    SplitFeedColumnId(c.ColumnId, c.FoderId, c.FstGrp);
    c.UtfPerDag = c.FstGrp && *c.FstGrp == alternative_ ? FeedingsPerDay(feedingsPerDay.value(c.FoderId)) : 1;
}

bool TListLayout::addLeadingColumns(BaseReport &r, TReportColumns &cols, const QStringList &firstHeadings,
                                    const QString &firstSample)
{
    const double margin = choices_.ColumnMargin;
    return cols.AddColumn(r, fonts_.Heading, fonts_.Normal, margin, firstHeadings, firstSample, Justify::Right) > 0 &&
           cols.AddColumn(r, fonts_.Heading, fonts_.Normal, margin, {QString(), QString(), QString(), QString()},
                          QStringLiteral("O*"), Justify::Left, StatusColumnWidth(r, fonts_.Normal, margin)) > 0;
}

bool TListLayout::addFeedColumn(BaseReport &r, TReportColumns &cols, const TListColumn &c, const QString &sample)
{
    return cols.AddColumn(r, fonts_.Heading, fonts_.Normal, choices_.ColumnMargin,
                          FeedColumnHeadings(c.FoderId, cat_.Feeds.value(c.FoderId), perMeal_, c.UtfPerDag), sample,
                          Justify::Right) > 0;
}

bool TListLayout::addControlColumn(BaseReport &r, TReportColumns &cols, const TListColumn &c)
{
    const TListParamInfo p = cat_.Params.value(c.ColumnId);
    return cols.AddColumn(r, fonts_.Heading, fonts_.Normal, choices_.ColumnMargin,
                          {TruncateText(p.ShortName, 10), p.Unit, QString(), QString()}, DecimalMask(c.AntDec),
                          Justify::Right) > 0;
}

QList<QPair<int, int>> TListLayout::measureBands(BaseReport &r, int section, int maxBands)
{
    // A scratch table with room for all columns and the two leading ones, used just for widths;
    // fixed is what each band spends on repeating the leading pair.
    TReportColumns all(int(columns_.size()) + 2);
    addColumn(r, all, nullptr);
    const double fixed = all.Column(1).Width + all.Column(2).Width;
    TColumnBands bands(TColumnBands::UsableWidth(r), maxBands);
    for (const TListColumn &c : columns_) {
        if (c.SectionNo != section)
            continue;
        const int before = all.Count();
        // The count is checked as well, because without a new column the last width would be that
        // of the column before, offered a second time.
        if (addColumn(r, all, &c) && all.Count() > before)
            bands.Offer(c.ColNr, all.Column(all.Count()).Width, [fixed] { return fixed; });
    }
    QList<QPair<int, int>> measured;
    for (int b = 1; b <= bands.Count(); ++b)
        measured << qMakePair(bands.First(b), bands.Last(b));
    // (0, -1) is an empty range: no ColNr is both at least 0 and at most -1, so setBandTabs gives
    // such a band the leading columns alone.
    if (measured.isEmpty() && section == 1)
        measured << qMakePair(0, -1);
    return measured;
}

void TListLayout::setBandTabs(BaseReport &r, int section, int band, const QList<QPair<int, int>> &bands)
{
    // Section 2, band 3 has key 203; keys stay apart while band numbers are below 100. A cached
    // band is not measured again, so whatever addColumn depends on must be settled before its
    // first use.
    auto cached = bandTabs_.find(section * 100 + band);
    if (cached == bandTabs_.end()) {
        BandTabs t{TReportColumns(tabSlots_), {}};
        addColumn(r, t.tabs, nullptr);
        // Bands count from 1, and a number out of range leaves just the leading columns. addColumn
        // stands last in the condition because it changes the tab table: it may run only for
        // columns of this section and band.
        if (band >= 1 && band <= bands.size())
            for (const TListColumn &c : columns_)
                if (c.SectionNo == section && c.ColNr >= bands[band - 1].first && c.ColNr <= bands[band - 1].second &&
                    addColumn(r, t.tabs, &c)) // a full tab table leaves the later columns out
                    t.cols << c.ColNr;
        cached = bandTabs_.insert(section * 100 + band, t);
    }
    tabs_ = cached->tabs;
    bandCols_ = cached->cols;
    tabs_.SetReportTabs(r, choices_.ColumnMargin);
}

void TListLayout::printHeading(BaseReport &r, const QString &subtitle, int headingLines)
{
    ApplyReportFont(r, fonts_.Subtitle);
    r.SetYPos(r.YPos() + s_ * 10.0 / 9.0);
    r.PrintCenter(subtitle, r.PageWidth() / 2);
    r.NewLine();
    ApplyReportFont(r, fonts_.Heading);
    for (int line = 0; line < headingLines; ++line) {
        r.Print(tabs_.Heading(line));
        r.NewLine();
    }
    r.SetYPos(r.YPos() + s_ / 9.0);
    ApplyReportFont(r, fonts_.Normal);
    headingShownPage_ = r.CurrentPage();
}

void TListLayout::printHeader(BaseReport &r)
{
    // When PrintListTitle returns false, firstPageHeader_ stays set as well, so the measuring
    // waits for the next header.
    if (!PrintListTitle(r, s_, fonts_, choices_.PrePage, page_, title_, titleExtended_,
                        header_.value(QStringLiteral("BENAMN")).toString()))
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

void TListLayout::printCoverPage(BaseReport &r, bool extendTitle)
{
    if (!coverPending_)
        return;
    // Cleared before anything is printed, so a second call does nothing.
    coverPending_ = false;
    if (extendTitle)
        ExtendListTitle(title_, titleExtended_, header_.value(QStringLiteral("BENAMN")).toString());
    PrintCoverPage(r, title_, s_, page_);
    r.NewPage();
}

void TListLayout::showStatus(BaseReport &r, const QString &text)
{
    r.StatusText() = QStringList{text, QString()};
    r.UpdateStatus();
}

// usedFeeds_ and perMeal_ are read as they stand at the call, so it belongs after the rows.
void TListLayout::printLegends(BaseReport &r, const std::function<void(const QString &)> &printRow)
{
    PrintFeedLegend(r, columns_, usedFeeds_, cat_, perMeal_, s_, choices_.ColumnMargin, printRow);
    PrintStatusLegend(r);
}
