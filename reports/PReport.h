#pragma once
// Shared report routines and page layout of every report form: base font
// size, fonts and style bytes, the before-print status set-up, report columns
// (width measurement, report tabs, tab-separated rows with per-field styles),
// alternate-row shading and the splitting of too many columns into bands.
// Plain routines that take the report object first.

#include "platform/report/BaseReport.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <span>

namespace platform {
class IniFile;
}
namespace platform::ds {
class ClientDataSet;
}

using platform::report::BaseReport;

// The base font size of a report: the options' type size KDTYPSN less one,
// 9 when KDTYPSN is below 1.
int ReportBaseSize(int kdtypsn);
// The column spacing of a report in mm: the options' KDKOLMARG, or the
// layout's default (DefaultColumnMargin) when it is empty (0), so that two
// headings never touch.
extern const int DefaultColumnMargin;
int ReportColumnMargin(int kdkolmarg);
// Trunc(size * num / den): the scaled sizes of titles and headers.
int ScaledFontSize(int size, int num, int den = 9);

// Cover page sizes from the settings' MemoFontSize: the notes size
// Trunc(12 x (MemoFontSize - 1) / 9), or 9 when MemoFontSize - 1 is not above
// 0; the title size Trunc(12 x notes / 9).
int CoverNotesSize(int memoFontSize);
int CoverTitleSize(int notesSize);
// The size of the cover page's organisation line: Trunc(12 x min(base, 16) / 9).
int CoverOrgSize(int baseSize);

// A report form's font record; style bit 0 bold, 1 italic, 2 underline.
struct TReportFont {
    QString Name = QStringLiteral("Arial"); // at most 35 characters
    int Size = 9;
    quint8 Style = 0;
};

// One entry of a report form's column array (entries numbered from 1);
// Width -1 marks an entry not in use and ends the array. Justify: 0 centre,
// 1 left, 2 right, 3 block.
struct TReportColumn {
    double Width = -1;
    quint8 Justify = 1;
};

// Style bytes of a row, index 0..100: bit 0 bold, 1 italic, 2 underline, 3 strike-out.
using TStyleBytes = std::array<quint8, 101>;

// Before-print status set-up: status format "Skriver sidan %p\r%0\r%1" and
// two empty status lines (the job's window shows the wait cursor).
void InitReportStatus(BaseReport &report);
// Entries 0..high: Width -1, Justify 1 (left).
void ClearColumnWidths(std::span<TReportColumn> columns, int high);
// Bytes 0..high set to 0.
void ClearStyleBytes(TStyleBytes &bytes, int high);
// Face and size, then bold, italic and underline from the style bits
// (strike-out untouched).
void ApplyReportFont(BaseReport &report, const TReportFont &font);
// One tab-separated row: field k in report tab k with the style of byte k,
// then one more tab and the end of the line.
void PrintTabbedLine(BaseReport &report, const QString &text, const TStyleBytes &styles);
// Shade of an alternate row: 5 % for an even row number, 0 for an odd one.
int ShadePercent(int row);

// Report columns as the forms build them: each added column appends a tab and
// its heading line to four heading texts and gets its measured width.
class TReportColumns {
public:
    explicit TReportColumns(int capacity = 100);

    // Empties the heading lines and clears entries 0..capacity.
    void Clear();
    // Adds a column. width -1: the widest of the heading lines (heading font,
    // bold) and the sample (normal font, not bold); then the column margin is
    // added. pairedWith > 0: this column is the second of a pair measured as
    // one unit, and gets the pair's width less that column's.
    int AddColumn(BaseReport &report, const TReportFont &headingFont, const TReportFont &normalFont,
                  double columnMargin, const QStringList &headingLines, const QString &sample,
                  platform::report::Justify justify, double width = -1, int pairedWith = 0);
    // Turns the columns into report tabs: the first at the left margin, each
    // next one where the previous ends; inner margin 0 for a left-justified
    // first column, 3 x the column margin for other left-justified ones, the
    // column margin for centred, right-justified and block columns; no shading.
    void SetReportTabs(BaseReport &report, double columnMargin, quint8 boxLines = 0) const;

    int Count() const { return count_; }
    TReportColumn &Column(int n) { return columns_[n]; } // 1-based
    const TReportColumn &Column(int n) const { return columns_[n]; }
    std::span<TReportColumn> Array() { return columns_; }
    const QString &Heading(int line) const { return headings_[line]; } // 0..3

private:
    std::vector<TReportColumn> columns_;
    std::array<QString, 4> headings_;
    int count_ = 0;
};

// The heading lines of the columns that hold more than tab characters, each
// through the tabs in the heading font; then down by baseSize / 9 mm, bold off.
void PrintColumnHeadings(BaseReport &report, const TReportColumns &columns, const TReportFont &headingFont, int baseSize);

// Report tabs from a column array (entries from 1 until the first of width -1).
void SetColumnTabs(BaseReport &report, std::span<const TReportColumn> columns, double columnMargin, quint8 boxLines = 0);

// The splitting of columns into bands across pages. Every band repeats the
// leading column of width L (measured once, when the first unit arrives).
class TColumnBands {
public:
    // usableWidth: see UsableWidth.
    TColumnBands(double usableWidth, int maxBands);
    // Page width less both margins less 1 mm.
    static double UsableWidth(const BaseReport &report);

    // Offers the next unit (a column or a group); false when the band set is
    // closed and the unit is dropped.
    bool Offer(int unit, double unitWidth, const std::function<double()> &measureLeading);
    int Count() const; // bands that have a last column
    int First(int band) const { return bands_.at(band - 1).first; }
    int Last(int band) const { return bands_.at(band - 1).last; }
    double Leading() const { return leading_; }
    bool Closed() const { return closed_; }

private:
    struct Band {
        int first = 0;
        int last = 0;
    };
    double usable_;
    int max_;
    double leading_ = -1;
    double used_ = 0;
    bool closed_ = false;
    std::vector<Band> bands_;
};

// Report titles by report group and index; a pair not in the catalogue leaves
// the title as it was.
void ReportTitle(int group, int index, QString &title);
// Caption n (0..20) of the row catalogue of the ration lists.
QString RationListRowName(int n);
inline constexpr int RationListRowCount = 21;
// Redefines the table as the column table (ColNr, ColumnId, ColumnType,
// SectionNo, FoderId, FstGrp, UtfPerDag, AntDec, Additive, ColSum, SumMGiva),
// ordered by ColNr and open and empty; false (table closed) on any error.
bool CreateColumnTable(platform::ds::ClientDataSet &table);

// Moves the old logo keys of the settings file: `Reg` `Logo` to `Utskrift`
// `Logo` when not empty, `Reg` `LogoBredd` above 0 to `Utskrift` `LogoWidth`;
// both old keys are deleted.
void MigrateLogoKeys(platform::IniFile &ini);
