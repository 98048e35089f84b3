#pragma once
// The rules of the recipe report, without a report: the print alternatives of
// a mixture's conditions (rv_rappinsfb) in print order with their batch
// weights, an ingredient's dry matter and fresh weight (a varying percent of
// the conditions in place of the feedstuff's), the shares of the fresh
// weight, the cells of the alternative columns, the magnitude rule of the
// numbers and the dry-matter steps of the varying table.
//
// An ingredient without dry matter (not a herd feedstuff, or a percent not
// above 0) has no fresh weight: its cells stay empty and it adds nothing to
// the sums. A division by a zero fresh-weight sum, cow count, dry matter or
// batch size leaves its cell empty.

#include "reports/ReportForm.h"
#include "reports/ReportPages.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// One print alternative.
struct TRecipeAlternative {
    int Value = 0;          // cows, kg or percent
    double BatchKg = 0;     // batch weight
    double Running = 0;     // running total of the printed column
    int Cows = 0;
};

struct TRecipeAlternatives {
    std::array<TRecipeAlternative, 5> Entries{};   // entries 1 to 5 at 0 to 4
    int Basic = 0;                                  // 1-based index of the basic alternative, 0 when none
    // The 1-based entries that print (value above 0), in entry order.
    std::vector<int> Printed() const;
};

// The kind of the alternatives of a conditions row (values by upper-case column).
enum class TRecipeKind { None, Percent, Cows, Kg };
TRecipeKind RecipeKind(const QVariantMap &conditions);
// The value name of the kind: "PCBLAND", "ANKOR", "VIKGTOT"; empty for None.
QString RecipeValueName(TRecipeKind kind);

// The alternatives of the conditions: name + "G" placed among name + "A1" ..
// "A4" in ascending order (only the basic one with KDPRONLYG).
TRecipeAlternatives BuildAlternatives(const QVariantMap &conditions, const QString &name);
// Batch weight and cows of every alternative from the fresh kg per cow F of
// the whole mixture.
void ComputeAlternatives(TRecipeAlternatives &alts, const QVariantMap &conditions, double freshPerCow);

// An ingredient's values: the amount (kg dry matter per cow), its dry-matter
// percent and fresh kg per cow; DM and fresh are empty without dry matter.
struct TIngredientValues {
    double Amount = 0;
    std::optional<double> Dm;
    std::optional<double> Fresh;
};
// herdDm: the feedstuff's DM_pct, empty when it is no herd feedstuff.
TIngredientValues CalcIngredientFields(const QString &formattedId, double amount, const std::optional<double> &herdDm,
                                       const QVariantMap &conditions);

// Shares of the fresh weight, % to three decimals; empty for an ingredient
// without fresh weight or when the sum is 0.
std::vector<std::optional<double>> IngredientShares(const std::vector<TIngredientValues> &ingredients);

// The magnitude rule: no decimals from 100, one from 1, else two; an
// empty text for 0 unless zeroShown.
QString RecipeNumberText(double x, bool zeroShown = false);

// The amount of an ingredient in an alternative's batch ("I blandning"):
// rounded to one decimal for blend percentages; empty when the batch is 0 or
// the ingredient has no share or fresh weight.
std::optional<double> AlternativeAmount(TRecipeKind kind, const TRecipeAlternative &alt, const std::optional<double> &share,
                                        const std::optional<double> &fresh, bool forRunningTotal);

// The heading of an alternative column: "Blandn: 80 %", "Antal kor: 30", "Totalt: 1200 kg".
QString AlternativeText(TRecipeKind kind, int value);

// The dry-matter steps of a varying table: b - n p .. b + n p.
std::vector<double> VaryingDmSteps(double base, int step, int count);
// The varying cells for dry matter x: the feed's fresh kg I in the batch,
// the batch size B and the batch's dry-matter percent; each empty where its
// division fails. T: the feed's amount in the basic batch, D its dry matter,
// A the basic running total, M the mixture's dry-matter percent.
struct TVaryingCells {
    std::optional<double> InBatch, BatchSize, BatchDm;
};
TVaryingCells VaryingCells(double x, double T, double D, double A, double M);

// ---------------------------------------------------------------- the report form

class TNorForData;
namespace platform::sql {
class Connection;
}

struct TRecipeIngredient {
    QString FormattedId;
    QString Name;
    double Amount = 0;   // kg dry matter per cow
};
struct TRecipeMixture {
    QVariant FeedStuffId;
    QString Name;
};
struct TRecipeFeed {
    QString Name;
    QVariant DmPct;
};
// Plain copies of what the recipe report reads of the NorFor data module.
struct TRecipeCatalogues {
    QHash<QString, TRecipeMixture> Mixtures;   // feed mixtures by formatted id
    QHash<QString, TRecipeFeed> Feeds;         // herd feedstuffs by formatted id
    // The ingredients of a mixture (FeedStuffID) in mixing order.
    std::function<QList<TRecipeIngredient>(const QVariant &)> LoadIngredients;
};
TRecipeCatalogues LoadRecipeCatalogues(TNorForData *module);

// Column kinds of the recipe report's columns, by column id; -1 for an id of none.
int RecipeColumnKind(const QString &columnId);

class TReceptRappForm : public TReportForm {
    Q_OBJECT
public:
    TReceptRappForm(const QString &reportFile, platform::sql::Connection &herd, const TRecipeCatalogues &catalogues,
                    const TReportPageSettings &pageSettings, QWidget *parent = nullptr);

    // The status text the job ended with.
    QString FinalStatus;
    // Sums of the recipe table (tests): dry-matter percent, kg dry matter, kg fresh.
    double SumDmPct = 0, SumDm = 0, SumFresh = 0;
    const TRecipeAlternatives &Alternatives() const { return alts_; }

protected:
    void BindReport(platform::report::BaseReport &report) override;

private:
    struct Column {
        int Kind = 0;
        int Alt = 0;           // 1-based alternative entry of kinds 4 and 5
        int Pair = 0;          // 1 first of a pair, 2 second
    };
    void printHeader(platform::report::BaseReport &r);
    void printReport(platform::report::BaseReport &r);
    void BuildPartColumns();
    void LayoutRecipeColumns(platform::report::BaseReport &r, bool measure, bool headings, bool quiet);
    bool PrintRowBredd(platform::report::BaseReport &r, const QString &line, bool bold);
    void printRecipeTable(platform::report::BaseReport &r);
    void printVaryingTables(platform::report::BaseReport &r);
    void printGroupTable(platform::report::BaseReport &r);
    void endTable(platform::report::BaseReport &r, bool printedRows);
    QStringList columnHeadings(const Column &c) const;
    QString title() const;

    platform::sql::Connection &herd_;
    TRecipeCatalogues cat_;
    TReportPageSettings pageSettings_;
    QString mixtureId_;
    TRecipeMixture mixture_;
    QVariantMap cond_;
    TRecipeKind kind_ = TRecipeKind::None;
    QList<TRecipeIngredient> ingredients_;
    std::vector<TIngredientValues> values_;
    std::vector<std::optional<double>> shares_;
    TRecipeAlternatives alts_;
    int altColumns_ = 0;
    int firstAltKind_ = 4;
    QString info1_, info2_;
    int part_ = 0;
    bool recipeDone_ = false;
    std::vector<Column> columns_;
    std::vector<Column> printed_;                     // the columns of band 1
    std::array<bool, 4> widthAsked_{};                // the width question, once per part
    QHash<QString, QHash<int, double>> totKg_;        // TOTKGALT by ingredient and alternative
    TReportColumns tabs_{40};
    int base_ = 9;
    TReportFont normalFont_, titleFont_, noteFont_, headingFont_;
    bool coverPending_ = false;
    bool firstTablePage_ = true;
    int row_ = 0;
};
