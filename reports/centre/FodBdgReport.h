#pragma once
// "Foderbudget": the needed feedstuffs of one feed budget in kg as fed over
// the whole period per animal kind, with cost and two feed values, the
// roughage and concentrate sums, and seven environmental and protein key
// figures for cows, young stock and the herd. The feed rows come from the
// budget's result rows (rv_besfbf) and plain copies of the NorFor
// catalogues; the key figures are worked out from plain reads of the planned,
// calculated rations and their ration controls. Everything reads by the
// budget's id as a bound value.

#include "reports/ReportForm.h"
#include "reports/ReportPages.h"
#include "reports/centre/EfkReport.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <array>
#include <optional>

class TNorForData;
namespace platform::sql {
class Connection;
}

struct TFodBdgFeed {
    QString Name;
    QHash<QString, QVariant> Values;   // herd parameter values by parameter id
};
struct TFodBdgCatalogues {
    QHash<QString, TFodBdgFeed> Feeds;         // herd feedstuffs by formatted id
    QHash<QString, TEfkParamInfo> FstParams;   // feedstuff parameters by id
};
TFodBdgCatalogues LoadFodBdgCatalogues(TNorForData *module);

// One needed feedstuff with its calculated fields (set only for a herd feedstuff).
struct TFodBdgFeedRow {
    QString FeedId;
    QVariant PcTs, PcSpill;
    std::array<QVariant, 5> KgDm;            // cows, heifers, bulls, steers, total (kg dry matter)
    bool Known = false;
    QString Name;
    std::optional<double> PcGrf, PcTsCalc;
    bool PcTs75 = false;
    std::array<std::optional<double>, 5> Kg;   // kg as fed
    std::optional<double> Cost;
    QVariant NELp20, CP;
};
// The budget's feed rows by feedstuff id; kgDmMarked: the print centre's
// chkUrval (feeds up to 75 % dry matter printed in kg dry matter).
QList<TFodBdgFeedRow> BudgetFeedRows(platform::sql::Connection &herd, int idfb, const TFodBdgCatalogues &cat,
                                     bool kgDmMarked);

// Key figures 1 to 7 (at 0 to 6) for cows, young stock and all (at 0 to 2);
// empty where the ration controls lack the parameter, a divisor is 0 or the
// budget's days are not above 0.
using TBudgetKeyFigures = std::array<std::array<std::optional<double>, 3>, 7>;
TBudgetKeyFigures BudgetKeyFigures(platform::sql::Connection &herd, int idfb);
// Caption and display format of key figure n (1 to 7).
QString KeyFigureCaption(int n);
QString KeyFigureFormat(int n);

class TFodBdgRappForm : public TReportForm {
    Q_OBJECT
public:
    TFodBdgRappForm(const QString &reportFile, platform::sql::Connection &herd, const TFodBdgCatalogues &catalogues,
                    const TReportPageSettings &pageSettings, QWidget *parent = nullptr);

    int IdFb = -1;
    // The roughage and concentrate sums of the last job (tests): cows .. total, cost.
    std::array<double, 6> Roughage{}, Concentrate{};

protected:
    void BindReport(platform::report::BaseReport &report) override;

private:
    void printHeader(platform::report::BaseReport &r);
    void printFooter(platform::report::BaseReport &r);
    void printReport(platform::report::BaseReport &r);
    void PrintSectionTitles(platform::report::BaseReport &r, bool newSection, bool afterHeader = false);
    void PrintLine(platform::report::BaseReport &r, const QString &row, int g);
    QString feedCells(const TFodBdgFeedRow &f) const;

    platform::sql::Connection &herd_;
    TFodBdgCatalogues cat_;
    TReportPageSettings pageSettings_;
    QVariantMap budget_;
    int base_ = 9;
    TReportFont normalFont_, titleFont_, headingFont_;
    TReportColumns columns_{29};
    bool keySection_ = false;
    bool coverPending_ = false;
    int firstContentPage_ = 1;
    int row_ = 0;
    bool starNote_ = false, doubleStarNote_ = false;
    bool widthAsked_ = false;
};
