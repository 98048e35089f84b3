#pragma once
// TListLayout: the page set-up the type-ration lists and the young-stock feed
// lists share. A list is a table whose columns are the job's chosen entries,
// split into bands that each fit the page width; every band repeats the two
// leading columns (the yield level or growth interval, and the status letters).
//
// The layout keeps the job's choices, fonts and catalogues; the first page
// header measures the bands of each section, and a band's tab stops are
// measured once and kept for the job. A section heading is the subtitle in
// italics and the heading lines of the band's columns. The concrete lists add
// their own rows, columns of other kinds, titles and sums.

#include "reports/centre/RationListCommon.h"

#include <QList>
#include <QMap>
#include <QPair>

class TListLayout {
public:
    virtual ~TListLayout();
    TListLayout(const TListLayout &) = delete;
    TListLayout &operator=(const TListLayout &) = delete;

    // Binds the report's events: the column table before printing, the page
    // header (title; measuring on the first page), the body.
    void Bind(BaseReport &r);

    virtual void BuildColumnTable() = 0;
    const QList<TListColumn> &Columns() const { return columns_; }
    QString Title() const { return title_; }

protected:
    // `header` is the ration's header row (BENAMN names it, IDFSTGRP is its
    // alternative); `tabSlots` the most tab stops a band holds plus one.
    TListLayout(const TReportJobChoices &choices, const QVariantMap &header, const TListCatalogues &cat,
                const TReportPageSettings &page, int tabSlots);

    // The body: rows, sums, legends.
    virtual void printReport(BaseReport &r) = 0;
    // Measuring (the first page header): the bands and the first band's tabs.
    // Otherwise the current band's tabs and the section heading.
    virtual void LayoutColumns(BaseReport &r, bool measuring) = 0;
    // Adds column `c` to `cols` (nullptr: the two leading columns); false when
    // the list does not show it.
    virtual bool addColumn(BaseReport &r, TReportColumns &cols, const TListColumn *c) = 0;
    // Whether the list shows a feed (of the ration's alternative and in the
    // herd) or a ration control (with its parameter); other kinds: false.
    virtual bool shows(const TListColumn &c) const;

    // A ration-control column: its parameter's decimals (1 when unknown), summed.
    void makeControlColumn(TListColumn &c) const;
    // A feed column "feed_alternative": a feed without a row of the ration's
    // alternative, or with no feedings per day, is given per day (divisor 1).
    void makeFeedColumn(TListColumn &c, const QHash<QString, QVariant> &feedingsPerDay) const;

    // The leading columns: the first with its headings and sample, right
    // justified; the status letters left justified.
    bool addLeadingColumns(BaseReport &r, TReportColumns &cols, const QStringList &firstHeadings,
                           const QString &firstSample);
    // A feed column (headings from the catalogue, per meal with the feedings
    // per day) and a ration-control column (short name and unit).
    bool addFeedColumn(BaseReport &r, TReportColumns &cols, const TListColumn &c, const QString &sample);
    bool addControlColumn(BaseReport &r, TReportColumns &cols, const TListColumn &c);

    // The bands of the columns of `section`, at most `maxBands`; columns beyond
    // are left out. Section 1 has at least one band (no columns: (0, -1)).
    QList<QPair<int, int>> measureBands(BaseReport &r, int section, int maxBands);
    // The tabs of a band of a section (measured the first time) on the report;
    // `bandCols_` gets the band's columns that have a tab.
    void setBandTabs(BaseReport &r, int section, int band, const QList<QPair<int, int>> &bands);
    // The section heading: the subtitle centred in italics, `headingLines` of
    // the band's headings in bold, then the normal font.
    void printHeading(BaseReport &r, const QString &subtitle, int headingLines);

    // The page header: the list title (not on a cover page), then on the table
    // pages the columns' layout, after the table four empty heading lines.
    void printHeader(BaseReport &r);
    // The cover page when the job asks for one, once; `extendTitle`: the title
    // gets the ration's name first.
    void printCoverPage(BaseReport &r, bool extendTitle);
    // The print centre's status line.
    void showStatus(BaseReport &r, const QString &text);
    // The feed legend (rows through `printRow`) and the status legend.
    void printLegends(BaseReport &r, const std::function<void(const QString &)> &printRow);

    TReportJobChoices choices_;
    int s_ = 9;
    TListFonts fonts_;
    const QVariantMap &header_;
    const TListCatalogues &cat_;
    TReportPageSettings page_;

    QString title_, selection_;
    bool perMeal_ = false;
    int alternative_ = 0;
    bool titleExtended_ = false;
    bool firstPageHeader_ = true;
    bool tablePart_ = true;
    bool coverPending_ = false;

    QList<TListColumn> columns_;
    TReportColumns tabs_;
    QList<int> bandCols_; // the columns of the current band that have a tab
    struct BandTabs {
        TReportColumns tabs;
        QList<int> cols;
    };
    QMap<int, BandTabs> bandTabs_; // by section * 100 + band
    int band_ = 1;
    int headingShownPage_ = -1;
    QStringList usedFeeds_;

private:
    int tabSlots_;
};
