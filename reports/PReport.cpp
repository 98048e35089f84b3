/*
 * Turns column descriptions, fonts and style bits into calls on a report object, and keeps the
 * titles, captions and column table that reports share. AddColumn measures a column and appends a
 * tab-led heading; SetReportTabs turns the widths into tabs, and headings and rows then reach
 * their columns by counting tab characters. The tabs must therefore be set before headings or rows
 * are printed, as the printing routines set none. TColumnBands does arithmetic only: units are
 * offered in order and the resulting ranges are read back afterwards.
 */
#include "reports/PReport.h"

#include "platform/core/IniFile.h"
#include "platform/dataset/ClientDataSet.h"

#include <cmath>

using namespace platform::report;

int ReportBaseSize(int kdtypsn) { return kdtypsn < 1 ? 9 : kdtypsn - 1; }

const int DefaultColumnMargin = 1;

int ReportColumnMargin(int kdkolmarg) { return kdkolmarg < 1 ? DefaultColumnMargin : kdkolmarg; }

int ScaledFontSize(int size, int num, int den) { return int(std::trunc(double(size) * num / den)); }

// With the default divisor 9, a memo size of 10 gives notes of 9 x 12 / 9 = 12 and from that a
// title of 16; the fallback notes size 9 gives a title of 12.
int CoverNotesSize(int memoFontSize) { return memoFontSize - 1 > 0 ? ScaledFontSize(memoFontSize - 1, 12) : 9; }
int CoverTitleSize(int notesSize) { return ScaledFontSize(notesSize, 12); }
// The cap of 16 holds the line at 21 (21.33 truncated), however large the base size is.
int CoverOrgSize(int baseSize) { return ScaledFontSize(qMin(baseSize, 16), 12); }

void InitReportStatus(BaseReport &report)
{
    report.SetStatusFormat(QStringLiteral("Skriver sidan %p\\r%0\\r%1"));
    report.StatusText() << QString() << QString();
}

void ClearColumnWidths(std::span<TReportColumn> columns, int high)
{
    // The bound high is inclusive and is cut to the span, so a value beyond the end is harmless.
    // The -1 widths are what later stops SetColumnTabs.
    for (int i = 0; i <= high && i < int(columns.size()); ++i)
        columns[i] = TReportColumn{-1, 1};
}

void ClearStyleBytes(TStyleBytes &bytes, int high)
{
    for (int i = 0; i <= high && i < int(bytes.size()); ++i)
        bytes[i] = 0;
}

void ApplyReportFont(BaseReport &report, const TReportFont &font)
{
    report.SetFont(font.Name, font.Size);
    report.SetBold(font.Style & 0x01);
    report.SetItalic(font.Style & 0x02);
    report.SetUnderline(font.Style & 0x04);
}

void PrintTabbedLine(BaseReport &report, const QString &text, const TStyleBytes &styles)
{
    // A row normally starts with a tab: "\tA\tB" splits into an empty field 0, then A and B as
    // fields 1 and 2, so style byte k belongs to column k.
    const QStringList fields = text.split(QLatin1Char('\t'));
    for (qsizetype k = 0; k < fields.size(); ++k) {
        // Fields past the last style byte (index 100) print plain.
        const quint8 style = k < qsizetype(styles.size()) ? styles[k] : 0;
        report.SetBold(style & 0x01);
        report.SetItalic(style & 0x02);
        report.SetUnderline(style & 0x04);
        report.SetStrikeOut(style & 0x08);
        // The tab goes out together with its field, after the style is set. The last field's style
        // stays on for the closing tab and after the row.
        report.Print(k > 0 ? QStringLiteral("\t") + fields.at(k) : fields.at(k));
    }
    report.Print(QStringLiteral("\t"));
    report.NewLine();
}

int ShadePercent(int row) { return row % 2 == 0 ? 5 : 0; }

// ---------------------------------------------------------------- columns

TReportColumns::TReportColumns(int capacity) : columns_(size_t(capacity) + 1) { Clear(); }

void TReportColumns::Clear()
{
    ClearColumnWidths(columns_, int(columns_.size()) - 1);
    for (QString &h : headings_)
        h.clear();
    count_ = 0;
}

int TReportColumns::AddColumn(BaseReport &report, const TReportFont &headingFont, const TReportFont &normalFont,
                              double columnMargin, const QStringList &headingLines, const QString &sample,
                              Justify justify, double width, int pairedWith)
{
    // Entry 0 is never used, so a capacity of 100 means 101 entries. A full array returns 0 before
    // headings or widths are touched.
    if (count_ + 1 >= int(columns_.size()))
        return 0;
    // Each heading text gets its tab even when this column has no such line; otherwise later
    // headings would slip one column to the left.
    for (int line = 0; line < int(headings_.size()); ++line)
        headings_[line] += QLatin1Char('\t') + headingLines.value(line);
    // Any negative width asks for measuring, while 0 is taken as given.
    if (width < 0) {
        // Measured with the report's own font state, which is put back after.
        const QString name = report.FontName();
        const double size = report.FontSize();
        const quint8 style = report.FontStyle();
        width = 0;
        report.SetFont(headingFont.Name, headingFont.Size);
        // Bold is forced on for headings and off for the sample, whatever the font records say,
        // and the wider result wins.
        report.SetFontStyle(quint8(headingFont.Style | 0x01));
        for (const QString &h : headingLines)
            width = qMax(width, report.TextWidth(h));
        report.SetFont(normalFont.Name, normalFont.Size);
        report.SetFontStyle(quint8(normalFont.Style & ~0x01));
        width = qMax(width, report.TextWidth(sample));
        report.SetFont(name, size);
        report.SetFontStyle(style);
    }
    width += columnMargin;
    ++count_;
    // Only an earlier column can be the partner. If the pair measures 30 with margin 1 and the
    // first column is 12 wide, this one gets 31 - 12 = 19, and both together fill 31.
    if (pairedWith > 0 && pairedWith < count_)
        width -= columns_[pairedWith].Width;
    columns_[count_] = TReportColumn{width, quint8(justify)};
    return count_;
}

void TReportColumns::SetReportTabs(BaseReport &report, double columnMargin, quint8 boxLines) const
{
    SetColumnTabs(report, columns_, columnMargin, boxLines);
}

void PrintColumnHeadings(BaseReport &report, const TReportColumns &columns, const TReportFont &headingFont, int baseSize)
{
    ApplyReportFont(report, headingFont);
    for (int line = 0; line < 4; ++line) {
        const QString &h = columns.Heading(line);
        // A heading line that no column uses holds tabs alone and would print as an empty line.
        // The test strips a copy, so the stored text keeps its tabs.
        if (QString(h).remove(QLatin1Char('\t')).isEmpty())
            continue;
        report.Print(h);
        report.NewLine();
    }
    report.SetYPos(report.YPos() + baseSize / 9.0);
    report.SetBold(false);
}

void SetColumnTabs(BaseReport &report, std::span<const TReportColumn> columns, double columnMargin, quint8 boxLines)
{
    report.ClearTabs();
    // Starts at 1 because entry 0 is no column; a completely filled array has no -1 entry and ends
    // at its size.
    for (size_t n = 1; n < columns.size() && columns[n].Width != -1; ++n) {
        const auto justify = Justify(columns[n].Justify);
        double margin = columnMargin;
        if (justify == Justify::Left)
            margin = n == 1 ? 0 : 3 * columnMargin;
        report.SetTab(NA, justify, columns[n].Width, margin, boxLines, 0);
    }
}

// ---------------------------------------------------------------- bands

TColumnBands::TColumnBands(double usableWidth, int maxBands) : usable_(usableWidth), max_(maxBands)
{
    // The first band exists from the start, so Offer can take the last band without a check. Zero
    // in first or last means not set, which is why units must be numbered from 1.
    bands_.push_back({});
}

double TColumnBands::UsableWidth(const BaseReport &report)
{
    return report.PageWidth() - report.MarginLeft() - report.MarginRight() - 1;
}

bool TColumnBands::Offer(int unit, double unitWidth, const std::function<double()> &measureLeading)
{
    // Once closed, even a narrow unit that would fit is refused, so no band skips a unit.
    if (closed_)
        return false;
    // Negative means not yet measured; without a measuring function the leading column counts as 0
    // wide.
    if (leading_ < 0)
        leading_ = measureLeading ? measureLeading() : 0;
    Band *band = &bands_.back();
    if (band->first == 0) {
        band->first = unit;
        used_ = leading_;
    }
    // A unit too wide for a band of its own still gets one.
    if (used_ + unitWidth > usable_ && band->last != 0) {
        if (int(bands_.size()) >= max_) {
            closed_ = true;
            return false;
        }
        bands_.push_back({unit, 0});
        // Taken anew because push_back may move the bands in memory.
        band = &bands_.back();
        used_ = leading_;
    }
    band->last = unit;
    used_ += unitWidth;
    return true;
}

int TColumnBands::Count() const
{
    int n = 0;
    // Leaves out the initial band while no unit has been offered, so the count is then 0.
    for (const Band &b : bands_)
        if (b.last != 0)
            ++n;
    return n;
}

// ---------------------------------------------------------------- catalogues

void ReportTitle(int group, int index, QString &title)
{
    // The position in each list is the index callers pass, so reordering changes titles: group 7,
    // index 1 is "Gruppfoderlista".
    static const QHash<int, QStringList> titles = {
        {0,
         {QStringLiteral("NorFor fodermedel - kolumnvis"), QStringLiteral("NorFor fodermedel - radvis"),
          QStringLiteral("Besättningens fodermedel - kolumnvis"), QStringLiteral("Besättningens fodermedel - radvis"),
          QStringLiteral("Foderblandning - ingående fodermedel"), QStringLiteral("Recept foderblandning")}},
        {2, {QStringLiteral("Besättningens anteckningar")}},
        {7, {QStringLiteral("Foderlista"), QStringLiteral("Gruppfoderlista"), QStringLiteral("Beräknad foderåtgång")}},
        {8,
         {QStringLiteral("Foderlista alt 1"), QStringLiteral("Foderlista alt 2"), QStringLiteral("Foderlista alt 3"),
          QStringLiteral("Foderstatskontroll")}},
        {9, {QStringLiteral("Endagars utfodringskontroll")}},
        {10, {QStringLiteral("Foderbudget")}},
    };
    const auto it = titles.constFind(group);
    if (it != titles.constEnd() && index >= 0 && index < it->size())
        title = it->at(index);
}

QString RationListRowName(int n)
{
    if (n >= 0 && n <= 3)
        return QStringLiteral("Äldre kor intervall %1").arg(n + 1);
    // Numbering restarts in each block: 4 gives interval 1 here, and 11 gives page break 1 below.
    // Numbers outside 0..20 return an empty string.
    if (n >= 4 && n <= 7)
        return QStringLiteral("1:a kalvare intervall %1").arg(n - 3);
    switch (n) {
    case 8:
        return QStringLiteral("Utslagskor");
    case 9:
        return QStringLiteral("Sinkor, lågdräktiga");
    case 10:
        return QStringLiteral("Sinkor, högdräktiga");
    default:
        break;
    }
    if (n >= 11 && n <= 20)
        return QStringLiteral("Sidbrytning %1").arg(n - 10);
    return {};
}

bool CreateColumnTable(platform::ds::ClientDataSet &table)
{
    using platform::ds::FieldType;
    try {
        // Closed and stripped of its old fields first, so the same table can be set up again for
        // another run.
        table.Close();
        table.ClearFieldDefinitions();
        table.AddField(QStringLiteral("ColNr"), FieldType::Integer);
        table.AddField(QStringLiteral("ColumnId"), FieldType::String, 20);
        table.AddField(QStringLiteral("ColumnType"), FieldType::Integer);
        table.AddField(QStringLiteral("SectionNo"), FieldType::Integer);
        table.AddField(QStringLiteral("FoderId"), FieldType::String, 20);
        table.AddField(QStringLiteral("FstGrp"), FieldType::Integer);
        table.AddField(QStringLiteral("UtfPerDag"), FieldType::Integer);
        table.AddField(QStringLiteral("AntDec"), FieldType::Integer);
        table.AddField(QStringLiteral("Additive"), FieldType::Boolean);
        table.AddField(QStringLiteral("ColSum"), FieldType::Float);
        table.AddField(QStringLiteral("SumMGiva"), FieldType::Float);
        table.SetIndexFieldNames(QStringLiteral("ColNr"));
        table.CreateDataSet();
        return true;
    } catch (...) {
        // Closing can fail too; that error is dropped so the caller only ever sees false.
        try {
            table.Close();
        } catch (...) {
        }
        return false;
    }
}

void MigrateLogoKeys(platform::IniFile &ini)
{
    const QString regLogo = ini.ReadString(QStringLiteral("Reg"), QStringLiteral("Logo"), QString());
    // A value under the old key replaces one already under the new key. On a later run the old key
    // is gone, so nothing is written and the new value stays.
    if (!regLogo.isEmpty())
        ini.WriteString(QStringLiteral("Utskrift"), QStringLiteral("Logo"), regLogo);
    ini.DeleteKey(QStringLiteral("Reg"), QStringLiteral("Logo"));
    const int width = ini.ReadInteger(QStringLiteral("Reg"), QStringLiteral("LogoBredd"), 0);
    // A missing, zero or negative width is not carried over, though its old key is still deleted.
    if (width > 0)
        ini.WriteInteger(QStringLiteral("Utskrift"), QStringLiteral("LogoWidth"), width);
    ini.DeleteKey(QStringLiteral("Reg"), QStringLiteral("LogoBredd"));
}
