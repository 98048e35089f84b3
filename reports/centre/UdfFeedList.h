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
#include "reports/centre/ListLayout.h"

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

class TUdfFeedListLayout : public TListLayout {
public:
    TUdfFeedListLayout(const TReportJobChoices &choices, const TUdfFeedListData &data, const TListCatalogues &cat,
                       const TReportPageSettings &page);

    // "Inga kolumner valda!" when no column is chosen, else empty.
    QString NothingToPrintText() const;

    void BuildColumnTable() override;
    QString SectionTitle() const;
    int BandCount(int section) const { return int(bands_[section - 1].size()); }

private:
    void printReport(BaseReport &r) override;
    // Measuring: the bands of every section. Otherwise the current section's tabs and heading.
    void LayoutColumns(BaseReport &r, bool measuring) override;
    void StartSection(BaseReport &r, bool newPage);
    bool addColumn(BaseReport &r, TReportColumns &cols, const TListColumn *c) override;
    bool shows(const TListColumn &c) const override;
    bool intervalPrinted(const QVariantMap &k) const;
    QString rowText(const QVariantMap &k);
    void PrintSums(BaseReport &r, int section);

    const TUdfFeedListData &data_;
    int sectionCount_ = 1;
    QList<QPair<int, int>> bands_[2];
    int section_ = 1;
    int rowCount_[2] = {0, 0};
    int shadeCounter_ = 0;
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
