#pragma once
// The feeding lists of a young-stock ration (report group 7: "Foderlista",
// "Gruppfoderlista", "Beräknad foderåtgång"). A row per active growth
// interval within the chosen range; section 1 holds the basic-data and feed
// columns, section 2 the ration-control columns, each split into bands of its
// own; the group and consumption lists close each table with a sum row and a
// mean row; the feed and status legends follow.
//
// `TUdfFeedListData` is what a job reads (header, intervals with their
// gestation day, the ration's feeds and controls, the feedings per day of the
// alternative, the breed's short name); `LoadUdfFeedListData` fills it from
// the herd and Common databases. `TUdfFeedListLayout` prints it;
// `TUdfFodlRappForm` is the status window the print centre runs.

#include "reports/ReportForm.h"
#include "reports/ReportPages.h"
#include "reports/centre/RationListCommon.h"

#include <QMap>

namespace platform::sql {
class Connection;
}

struct TUdfFeedListData {
    bool Found = false;
    QVariantMap Header;                     // rv_besudf
    QList<QVariantMap> Intervals;           // rv_besudfk by IDUDFSTK, with ANDRDAG
    QMap<QString, QVariantMap> Feeds;       // rv_besudff by IDFODNR
    QMap<QString, QVariantMap> Controls;    // rv_besudffk by PARAMID
    QHash<QString, QVariant> FeedingsPerDay; // ANUTFDAGUD of the alternative by IDFODNR
    QString BreedShortName;                 // BERASK of the breed
};

// The end age of a weight interval as the young-stock window computes it.
int WeightIntervalEndAge(const QVariantMap &interval);
TUdfFeedListData LoadUdfFeedListData(platform::sql::Connection &herd, platform::sql::Connection *common, int idUdFst,
                                     int period);

class TUdfFeedListLayout {
public:
    TUdfFeedListLayout(const TReportJobChoices &choices, const TUdfFeedListData &data, const TListCatalogues &cat,
                       const TReportPageSettings &page);

    // "Inga kolumner valda!" when no column is chosen, else empty.
    QString NothingToPrintText() const;
    void Bind(BaseReport &r);

    void BuildColumnTable();
    const QList<TListColumn> &Columns() const { return columns_; }
    QString Title() const { return title_; }
    QString SectionTitle() const;
    int BandCount(int section) const { return int(bands_[section - 1].size()); }

private:
    void printHeader(BaseReport &r);
    void printReport(BaseReport &r);
    // Measuring (the first page header): the bands of every section and the
    // tabs of band 1. Otherwise the current section's tabs and heading.
    void LayoutColumns(BaseReport &r, bool measuring);
    void StartSection(BaseReport &r, bool newPage);
    void measure(BaseReport &r, int section);
    void setBandTabs(BaseReport &r, int section, int band);
    bool addColumn(BaseReport &r, TReportColumns &cols, const TListColumn *c);
    bool shows(const TListColumn &c) const;
    void printHeading(BaseReport &r);
    bool intervalPrinted(const QVariantMap &k) const;
    QString rowText(const QVariantMap &k);
    void printRow(BaseReport &r, const QString &line, int groupCounter);
    void PrintSums(BaseReport &r, int section);

    TReportJobChoices choices_;
    int s_ = 9;
    TListFonts fonts_;
    const TUdfFeedListData &data_;
    const TListCatalogues &cat_;
    TReportPageSettings page_;

    QString title_, selection_;
    bool perMeal_ = false;
    int alternative_ = 0;
    int sectionCount_ = 1;
    bool titleExtended_ = false;
    bool firstPageHeader_ = true;
    bool tablePart_ = true;
    bool coverPending_ = false;

    QList<TListColumn> columns_;
    QList<QPair<int, int>> bands_[2];
    bool measured_[2] = {false, false};
    TReportColumns tabs_{41}; // 40 columns
    QList<int> bandCols_;
    struct BandTabs {
        TReportColumns tabs{41};
        QList<int> cols;
    };
    QMap<int, BandTabs> bandTabs_;
    int section_ = 1, band_ = 1;
    int headingShownPage_ = -1;
    int rowCount_[2] = {0, 0};
    int shadeCounter_ = 0;
    QStringList usedFeeds_;
};

class TUdfFodlRappForm : public TReportForm {
    Q_OBJECT
public:
    TUdfFodlRappForm(const QString &reportFile, platform::sql::Connection &herd, platform::sql::Connection *common,
                     const TListCatalogues &cat, const TReportPageSettings &page, int period, QWidget *parent = nullptr);
    ~TUdfFodlRappForm() override;

    int IdUdFst = 0;

protected:
    void BindReport(BaseReport &report) override;

private:
    platform::sql::Connection &herd_;
    platform::sql::Connection *common_;
    TListCatalogues cat_;
    TReportPageSettings page_;
    int period_ = 0;
    TUdfFeedListData data_;
    std::unique_ptr<TUdfFeedListLayout> layout_;
};
