#pragma once
// The feeding lists of a type ration (report group 8: "Foderlista alt 1" to
// "alt 3" and "Foderstatskontroll"). One section per chosen ration column, a
// table with a row per yield level (and, when asked, every whole yield
// between the levels) and a column per chosen feed amount or ration-control
// value, then the notes on the general maximum rations, the feed legend and
// the status legend.
//
// `TRationListData` holds what a job reads (the ration header, its active
// columns with their feeds, controls and presets, the feedings per day of the
// alternative, the interpolated amounts); `LoadRationListData` fills it from
// the herd database. `TRationListLayout` prints it on a report object and is
// what the tests drive; `TQlmodlRappForm` is the thin status window the print
// centre runs.

#include "reports/ReportForm.h"
#include "reports/ReportPages.h"
#include "reports/centre/ListLayout.h"

#include <QMap>

#include <array>

namespace platform::sql {
class Connection;
}

struct TRationListColumnData {
    QVariantMap Row;                               // rv_bestypk
    QMap<QString, QVariantMap> Feeds;              // rv_besqlm by IDFODNR
    QMap<QString, QVariantMap> Controls;           // rv_besqlmk by PARAMID
    QMap<QString, QVariantMap> Presets;            // rv_besqnfsm by IDFODNR
};

struct TRationListData {
    bool Found = false;
    QVariantMap Header;                            // rv_bestyp
    QMap<int, TRationListColumnData> Columns;      // the active columns by IDQLMSTK
    QHash<QString, QVariant> FeedingsPerDay;       // ANUTFDAGQN of the alternative by IDFODNR
    // Interpolated amounts by whole yield and feed: VIGIVA1..9 of columns 1..9.
    QMap<QPair<int, QString>, std::array<QVariant, 10>> Interpolated;
};

// Reads the ration (the first one when idQlmst is not above 0), its active
// columns and the alternative's feeds of the period after `period`; with
// `interpolate`, the amounts of every whole yield.
TRationListData LoadRationListData(platform::sql::Connection &herd, int idQlmst, int period, bool interpolate);

class TRationListLayout : public TListLayout {
public:
    // Group 8 rows: 0..10 ration columns 1..11, 11..20 page breaks.
    TRationListLayout(const TReportJobChoices &choices, const TRationListData &data, const TListCatalogues &cat,
                      const TReportPageSettings &page, bool showInterpolated);

    // Nothing to print: "Inga kolumner valda!" / "Inga rader valda!"; empty when the job can run.
    QString NothingToPrintText() const;

    // Parts the tests read.
    void BuildColumnTable() override;
    void BuildSectionList();
    const QList<int> &Sections() const { return sections_; } // IDQLMSTK, 0 = page break
    bool PerMeal() const { return perMeal_; }
    int BandCount() const { return int(bands_.size()); }

private:
    struct Pos {
        int level = 1;
        int yield = 0; // above 0: an interpolated row of this whole yield
        bool operator==(const Pos &) const = default;
    };
    struct Stop {
        int entry = 0;
        Pos pos;
        bool done = false;
    };

    void printReport(BaseReport &r) override;
    // Section heading: the current band's tabs, the subtitle and the headings.
    void LayoutColumns(BaseReport &r, bool measuring) override;
    void StartSection(BaseReport &r, bool headingShown);
    bool addColumn(BaseReport &r, TReportColumns &cols, const TListColumn *c) override;
    QString subtitle() const;
    Stop printPass(BaseReport &r, int band, Stop from, const Stop *until);
    bool selectSection(int k);
    Pos next(Pos p) const;
    bool rowWanted(const Pos &p) const;
    // The yield cell without a marker; `yield` gets the row's yield when it has one.
    QString yieldText(const Pos &p, int *yield = nullptr) const;
    // "¹ " or "² " when the yield first meets a general maximum ration (its note set).
    QString limitMarker(int y);
    QString rowText(const Pos &p, bool mark);
    void PrintRow(BaseReport &r, const QString &line, int groupCounter);
    void printNotes(BaseReport &r);
    QVariant level(const char *prefix, int n) const;

    const TRationListData &data_;
    bool interpolated_ = false;

    QList<int> sections_;
    QList<QPair<int, int>> bands_; // first and last ColNr

    const TRationListColumnData *section_ = nullptr;
    int sectionK_ = 0;
    bool increaseRow_ = false, decreaseRow_ = false;
    int rowCounter_ = 0;
    int markers_ = 0;
    bool limitMarked_[2] = {false, false}; // older cows, first calvers
    QString notes_[2];
    bool notePrinted_[2] = {false, false};
};

// The status window of one job of group 8.
class TQlmodlRappForm : public TReportForm {
    Q_OBJECT
public:
    TQlmodlRappForm(const QString &reportFile, platform::sql::Connection &herd, const TListCatalogues &cat,
                    const TReportPageSettings &page, int period, QWidget *parent = nullptr);
    ~TQlmodlRappForm() override;

    int IdQlmst = 0;
    bool ShowInterpolated = false;

protected:
    void BindReport(BaseReport &report) override;

private:
    platform::sql::Connection &herd_;
    TListCatalogues cat_;
    TReportPageSettings page_;
    int period_ = 0;
    TRationListData data_;
    std::unique_ptr<TRationListLayout> layout_;
};
