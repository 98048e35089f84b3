#pragma once
// The feedstuff tables (report group 0, reports 0 to 4): the NorFor
// feedstuffs or the herd's, one column per feedstuff ("kolumnvis", reports 0
// and 2) or one row per feedstuff ("radvis", reports 1 and 3), and the
// ingredients of one mixture (report 4, row-wise). The chosen parameters make
// the other direction. Feedstuffs pass the print centre's selection rows
// (feed group, feed code, name, feed type), the feed-kind filter and, for the
// herd's tables, the chosen feed-ration alternative of the next period.
//
// `TFeedTableData` holds a sorted, filtered cursor on the feedstuffs, the
// parameter catalogue and what the selection needs; `LoadFeedTableData`
// fills it from the NorFor data module and the herd database.
// `TFeedTableLayout` prints it; `TFodmNFRappForm` is the status window.

#include "reports/ReportForm.h"
#include "reports/ReportPages.h"

#include "platform/dataset/ClientDataSet.h"

#include <QHash>
#include <QSet>

class TNorForData;
namespace platform::sql {
class Connection;
}

struct TFstParamInfo {
    QString ShortName, Name, Unit;
    int Decimals = 0;
    QVariant ValidationMin, ValidationMax;
    int TypeId = 0;
};

struct TFeedTableData {
    // The feedstuffs in the print centre's order, with one value column per
    // parameter id; the feed-kind filter applied through the data set.
    platform::ds::ClientDataSet Feeds;
    QHash<QString, TFstParamInfo> Params;
    QHash<int, QString> TypeNames;
    // Herd tables with an alternative chosen: the feeds of that alternative.
    bool AlternativeChosen = false;
    QSet<QString> AlternativeFeeds;
    // Report 4: the mixture's ingredients and its two note lines.
    QSet<QString> Ingredients;
    QString MixtureShortId, MixtureName;
};

// Fills the data of a job; `feedFilter` goes to the data set's filter (our
// filter language, never to SQL), the alternative's feeds are read with bound
// values.
void LoadFeedTableData(TFeedTableData &data, TNorForData &module, platform::sql::Connection *herd,
                       const TReportJobChoices &choices, int period);
// Copies a feedstuff list into the data's cursor and orders it.
void SetFeedTableFeeds(TFeedTableData &data, platform::ds::ClientDataSet &source, const QString &sortFields,
                       const QString &feedFilter);

class TFeedTableLayout {
public:
    static constexpr int MaxFeedColumns = 1501;
    static constexpr int MaxBands = 500;
    static constexpr int MaxParamRows = 200;

    TFeedTableLayout(const TReportJobChoices &choices, TFeedTableData &data, const TReportPageSettings &page);

    // The feedstuffs that pass the selection, by their position in the cursor.
    const QList<int> &Included() const { return included_; }
    // "Ingen utskrift skapas. Data som matchar din sökning saknas." when no
    // feedstuff passes (or a row-wise table has no column); else empty.
    QString NothingToPrintText() const;
    void Bind(BaseReport &r);

    bool ColumnWise() const { return choices_.ReportId == 0 || choices_.ReportId == 2; }
    // The text of one cell: a feedstuff (the cursor's current row) and a parameter.
    QString CellText(const QString &param) const;
    // The three heading lines of a feedstuff column.
    static QStringList FeedColumnHeadings(const QString &name, const QString &shortId);

private:
    bool included() const;
    bool knownParam(const QString &p) const;
    QString shortId() const;
    void printHeader(BaseReport &r);
    void computeBands(BaseReport &r);
    void setBandColumns(BaseReport &r, int band);
    int addParamColumn(BaseReport &r, TReportColumns &cols, const QString &p, bool first);
    int addFeedColumn(BaseReport &r, TReportColumns &cols);
    void printColumnWise(BaseReport &r);
    void printRowWise(BaseReport &r);
    void PrintRowC(BaseReport &r, const QString &text, const QString &typeName, bool first);
    void PrintRow(BaseReport &r, const QString &text);
    bool SidanArFull(BaseReport &r) const { return r.LinesLeft() < 2; }
    void gotoFeed(int index) const;

    TReportJobChoices choices_;
    TFeedTableData &data_;
    TReportPageSettings page_;
    int b_ = 9;
    TReportFont normalFont_, titleFont_, noteFont_, headingFont_;
    QString title_, noteLine_;
    QList<int> included_;
    QStringList params_;        // the chosen parameters that give a column or a row
    QList<QPair<int, int>> bands_; // first and last unit (feed number or parameter position)
    bool bandsComputed_ = false;
    int band_ = 1;
    TReportColumns cols_{101};
    QList<int> bandUnits_;     // the units of the band being printed that have a tab
    bool headingJustPrinted_ = false;
    int rowCounter_ = 0;
    int spacing_ = 0;
    bool coverPending_ = false;
    QString lastTypeName_;
    bool hasLastType_ = false;
};

class TFodmNFRappForm : public TReportForm {
    Q_OBJECT
public:
    TFodmNFRappForm(const QString &reportFile, TNorForData &module, platform::sql::Connection *herd,
                    const TReportPageSettings &page, int period, QWidget *parent = nullptr);
    ~TFodmNFRappForm() override;

protected:
    void BindReport(BaseReport &report) override;

private:
    TNorForData &module_;
    platform::sql::Connection *herd_;
    TReportPageSettings page_;
    int period_ = 0;
    TFeedTableData data_;
    std::unique_ptr<TFeedTableLayout> layout_;
};
