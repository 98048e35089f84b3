#pragma once
// What the type-ration lists and the young-stock feed lists share: the column
// table of a list (one entry per chosen column id, numbered from 1), the
// catalogues a list names its columns from (herd feedstuffs with name and dry
// matter, ration-control parameters with short name, unit and decimals, and
// the kind of a column id), the feed column's headings, the rows of a herd
// table read by bound parameters, and the two legends that close both lists.
//
// The catalogues are plain copies taken when a job starts, so the layout
// classes run on data a test writes without the NorFor data module.

#include "reports/PReport.h"
#include "reports/ReportForm.h"
#include "reports/ReportPages.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class TNorForData;
namespace platform::sql {
class Connection;
}
namespace platform::ds {
class ClientDataSet;
}

// Column kinds of the lists' column tables.
enum TListColumnType {
    lctYield = 0,      // first column: yield level or growth interval
    lctStatus = 1,     // second column: how the level was calculated
    lctDays = 2,
    lctGrowth = 3,
    lctGestDay = 4,
    lctAnimals = 5,
    lctFeed = 18,
    lctControl = 19,
};

// One row of a list's column table.
struct TListColumn {
    int ColNr = 0;
    QString ColumnId;
    int ColumnType = 0;
    int SectionNo = 1;
    QString FoderId;
    std::optional<int> FstGrp; // empty when the id's alternative part is no integer
    int UtfPerDag = 1;         // feedings per day, never below 1
    int AntDec = 0;
    bool Additive = false;
    double ColSum = 0;
};

struct TListFeedInfo {
    QString Name;
    QVariant DmPct;
};
struct TListParamInfo {
    QString ShortName;
    QString Unit;
    int Decimals = 1;
};

struct TListCatalogues {
    QHash<QString, TListFeedInfo> Feeds;    // herd feedstuffs by formatted id
    QHash<QString, TListParamInfo> Params;  // ration-control parameters by id
    // GetParamType of the parameter selection's basic data (1001 basic data,
    // 2000 + n feeds, 3000 ration controls; -1 unknown).
    std::function<int(const QString &)> ParamType;
};

// The catalogues from the NorFor data module (cloned cursors; a module that
// is missing or fails leaves them empty) and the basic data of a selection
// mode (13 type rations, 17 young stock).
TListCatalogues LoadListCatalogues(TNorForData *module, int selectionMode);

// Feedings per day as a divisor: 0, below 0 or empty count as 1.
int FeedingsPerDay(const QVariant &value);

// A feed entry "alternative_feed" split at its first "_": the feed id, and the
// alternative when that part is an integer.
void SplitFeedColumnId(const QString &id, QString &feedId, std::optional<int> &alternative);

// The feed column's headings: short id, the first 4 letters of the name, the
// unit ("kg", "kg ts" at 100 % dry matter; per meal followed by "/" and the
// feedings per day) and the dry-matter text ("NN%", empty at 100 %).
QStringList FeedColumnHeadings(const QString &feedId, const TListFeedInfo &feed, bool perMeal, int utfPerDag);

// The rows of a query, each a map by upper-case column name; values bound.
QList<QVariantMap> ReadRows(platform::sql::Connection &db, const QString &sql, const QVariantList &values = {});

// The header of ration `id` of a ration table (`key` its number), or the
// first by number when `id` is not above 0; false when there is none.
bool ReadRationHeader(platform::sql::Connection &herd, const QString &table, const QString &key, int id,
                      QVariantMap &header);
// The feedings per day (`column` of rv_besffod: ANUTFDAGQN, ANUTFDAGUD) of
// the alternative's feeds in the period after `period`, by feed id; the first
// row of a feed counts.
QHash<QString, QVariant> ReadFeedingsPerDay(platform::sql::Connection &herd, int period, int alternative,
                                           const QString &column);

// A value of a row as number; empty or null reads as 0.
double RowNumber(const QVariantMap &row, const QString &column);
bool RowIsSet(const QVariantMap &row, const QString &column);

// Writes a list's columns into the shared column table (CreateColumnTable).
void FillColumnTable(platform::ds::ClientDataSet &table, const QList<TListColumn> &columns);

// The distinct feed ids of the column table, in column order, that the list
// used and the herd has.
QStringList LegendFeeds(const QList<TListColumn> &columns, const QStringList &usedFeeds, const TListCatalogues &cat);

// The feed legend: two lines down, a new page when the legend does not fit,
// then "Fodermedel" (and per meal "Utf/dag") in bold and one row per feed
// through printRow.
void PrintFeedLegend(BaseReport &r, const QList<TListColumn> &columns, const QStringList &usedFeeds,
                     const TListCatalogues &cat, bool perMeal, int baseSize, double columnMargin,
                     const std::function<void(const QString &)> &printRow);
// The four fonts of the lists (Arial at the base size): normal, title
// (16/9 of it), subtitle (italic) and heading (bold).
struct TListFonts {
    explicit TListFonts(int base);
    TReportFont Normal, Title, Subtitle, Heading;
};

// The top of a list page: the common page header, then (not on a cover page)
// the title in the title font, centred; the first time, a ration name that is
// not blank is added to the title after " - ". False on the cover page.
bool PrintListTitle(BaseReport &r, int base, const TListFonts &fonts, bool coverPage, const TReportPageSettings &page,
                    QString &title, bool &titleExtended, const QString &rationName);
// The title with the ration's name, once.
void ExtendListTitle(QString &title, bool &titleExtended, const QString &rationName);

// A job with nothing to print: the text shown as information and the form
// marked so that it closes with result 2 and no output follows. False when
// the text is empty.
bool StopWithMessage(TReportForm &form, const QString &text);

// One table row: the status refreshed; with shading the row's shade by the
// row counter, without it an empty line first when the group counter is
// above 3; the line through the tabs; the row counter grows by one.
void PrintListRow(BaseReport &r, const QString &line, int groupCounter, bool shade, int &rowCounter);

// The four lines that explain the status letters.
void PrintStatusLegend(BaseReport &r);
QStringList StatusLegendLines();

// The status column's width before the column margin: the sample "O*" in
// the normal font and the three column margins its left-justified text stands
// in from the column's start, so that the letters stay inside the column.
double StatusColumnWidth(BaseReport &r, const TReportFont &normal, double columnMargin);

// The short calculation text of a level: "K", "O", "A", "O*", "A*"; empty for other kinds.
QString StatusLetters(const QVariant &kind, const QVariant &code);
