#pragma once
// "Endagars utfodringskontroll": one one-day feeding check printed in five
// sections (animals, feeds, economy, milk, result measures). The figures are
// worked out first, without a report, into TEfkReportData from the four check
// tables (always filtered to the check by a bound id) and plain copies of the
// NorFor catalogues; the form then only lays the sections out. Young-stock
// checks print neither economy nor milk.

#include "reports/ReportForm.h"
#include "reports/ReportPages.h"

#include <QHash>
#include <QList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class TNorForData;
namespace platform::sql {
class Connection;
}

// Plain copies of the catalogues the check report reads.
struct TEfkFeedInfo {
    QString Name;
    QVariant DmPct;
    QVariant PriceKg;   // PriceActual_Kg, öre
};
struct TEfkParamInfo {
    QString ShortName;  // the result measures' Name
    QString Unit;
    int Decimals = 0;
    QVariant ValidationMin, ValidationMax;
};
struct TEfkCatalogues {
    QHash<QString, TEfkFeedInfo> Feeds;          // herd feedstuffs by formatted id
    QHash<QString, TEfkParamInfo> FstParams;     // feedstuff parameters by id
    QHash<QString, TEfkParamInfo> OfcParams;     // result-measure parameters by id
};
TEfkCatalogues LoadEfkCatalogues(TNorForData *module);

// The end age of a growth interval by weight: the start age plus the days
// the interval takes at its growth, less one; 1 when a weight limit is
// missing; the start age when the growth is not above 0 or the days would
// pass 10000; never 0.
int YoungStockEndAge(const QVariant &fom, const QVariant &tom, const QVariant &growth, const QVariant &startAge);

struct TEfkYoungRow {
    QString BeEfkTyp;
    QVariant DaStart, Fom, Tom, ViTillVxtD, AnStAalder, AnSlAalder, AnDjur;
};
struct TEfkFeedRow {
    QString FeedId;      // formatted id
    bool Known = false;  // among the herd feedstuffs
    QVariant Fed, DmFed, Spill, Removed, RemovedCost;   // per day; null where the source is null
};
struct TEfkResultRow {
    QString ParamId;
    QVariant Value, Min, Max;
};

struct TEfkReportData {
    QVariantMap Header;          // RV_BESEFK by upper-case column
    bool Young = false;
    bool ByAge = false;
    // Cow check: AnDjur, AnLakt, AnKo, AnKoSin, AnFk, AnFkSin, AnDrKv (null when no category row).
    std::array<QVariant, 7> Cows;
    QList<TEfkYoungRow> YoungRows;
    int N = 0, L = 0;
    QList<TEfkFeedRow> Feeds;
    // kg fed, kg dry matter, kg spilled, kg removed, cost fed (öre), cost removed (öre)
    double SumFed = 0, SumDm = 0, SumSpill = 0, SumRemoved = 0, CostFed = 0, CostRemoved = 0;
    // Three economy rows: KrPerDag, KrPerKoDag, OrePerKgMjk, OrePerKgEcm, TotKgMjk, TotKgEcm, LaktKgMjk, LaktKgEcm.
    std::array<std::array<QVariant, 8>, 3> Economy;
    // ProdMjkPerDag, MjkPerTim, LevIndex, Urea.
    std::array<QVariant, 4> Milk;
    QList<TEfkResultRow> Results;
};

// The figures of check `idEfk`; none when the id is not above 0 or no check has it.
std::optional<TEfkReportData> BuildEfkReportData(platform::sql::Connection &herd, int idEfk, const TEfkCatalogues &cat);

// A catalogue value as the check report prints it: empty when null, "nan"
// outside the open range -1e180 .. 1e180, whole when decimals < 1, else that
// many decimals (at most 4); a zero is left empty when zeroBlank.
QString EfkValueText(const QVariant &value, int decimals, bool zeroBlank = false);

class TEfkRappForm : public TReportForm {
    Q_OBJECT
public:
    TEfkRappForm(const QString &reportFile, platform::sql::Connection &herd, const TEfkCatalogues &catalogues,
                 const TReportPageSettings &pageSettings, QWidget *parent = nullptr);

    int IdEfk = -1;
    // The data the last job printed (tests).
    const std::optional<TEfkReportData> &Data() const { return data_; }

protected:
    void BindReport(platform::report::BaseReport &report) override;

private:
    void printHeader(platform::report::BaseReport &r);
    void printReport(platform::report::BaseReport &r);
    void PrintSectionHeading(platform::report::BaseReport &r);
    void defineColumns(platform::report::BaseReport &r);
    void PrintRow(platform::report::BaseReport &r, const QString &text, bool total);
    bool SidanArFull(platform::report::BaseReport &r) const { return r.LinesLeft() < 2; }
    void printAnimals(platform::report::BaseReport &r);
    void printFeeds(platform::report::BaseReport &r);
    void printEconomy(platform::report::BaseReport &r);
    void printMilk(platform::report::BaseReport &r);
    void printResults(platform::report::BaseReport &r);
    void startSection(platform::report::BaseReport &r, int section);

    platform::sql::Connection &herd_;
    TEfkCatalogues cat_;
    TReportPageSettings pageSettings_;
    std::optional<TEfkReportData> data_;
    QString title_;
    int base_ = 9;
    TReportFont normalFont_, titleFont_, noteFont_, headingFont_;
    TReportColumns columns_{100};
    int section_ = 0;
    bool headingPending_ = true;
    bool coverPending_ = false;
    int row_ = 0;
};
