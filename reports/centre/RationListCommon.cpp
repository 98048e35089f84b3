/*
 * Shared groundwork for printed feeding lists: it turns herd tables and catalogue data into plain
 * values, then prints the pieces that lists have in common. The reading half copies feed and
 * parameter names into hash tables and query rows into maps keyed by upper-case column name. The
 * printing half draws titles, rows and legends on a report object that the caller owns. Little
 * state is kept here, so page-spanning values such as the row counter and the extended title
 * travel by reference and must be the same variables for a whole job.
 */
#include "reports/centre/RationListCommon.h"

#include "app/Globals.h"
#include "app/KtoBer.h"
#include "app/MessageDlg.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/FormatSettings.h"
#include "CommonSql/SqlDataSets.h"
#include "norfor/NorForDataModule.h"
#include "platform/dataset/DataSet.h"
#include "platform/sql/Connection.h"
#include "registers/SelNFParCatalogue.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <memory>

using platform::ds::ClientDataSet;
using platform::report::Justify;
using platform::report::NA;

namespace {

// A field that the dataset lacks reads as empty text, so a missing column does not end the load.
QString fieldText(const ClientDataSet &ds, const char *name)
{
    const auto *f = ds.FindField(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

} // namespace

TListCatalogues LoadListCatalogues(TNorForData *module, int selectionMode)
{
    TListCatalogues cat;
    if (module) {
        // Feeds and parameters have separate try blocks, so a failure in one still lets the other
        // load. Rows inserted before an exception stay in the table.
        try {
            ClientDataSet feeds;
            CloneClientCursor(module->cdsHerdFeedStuffs, feeds, true);
            for (feeds.First(); !feeds.Eof(); feeds.Next()) {
                const auto *dm = feeds.FindField(QStringLiteral("DM_pct"));
                cat.Feeds.insert(fieldText(feeds, "FormattedFeedStuffID"),
                                 {fieldText(feeds, "Name"), dm ? dm->Value() : QVariant()});
            }
        } catch (...) {
        }
        try {
            ClientDataSet params;
            CloneClientCursor(module->cdsFRCParameter, params, true);
            for (params.First(); !params.Eof(); params.Next()) {
                // A parameter whose DecimalPlaces field is missing or null gets 1 decimal.
                const auto *dec = params.FindField(QStringLiteral("DecimalPlaces"));
                cat.Params.insert(fieldText(params, "FRCParameterID"),
                                  {fieldText(params, "ShortName"), fieldText(params, "Unit"),
                                   dec && !dec->IsNull() ? dec->AsInteger() : 1});
            }
        } catch (...) {
        }
    }
    // The lambda below holds this pointer by value, so the basic data lives as long as any copy of
    // the catalogues does. If Build throws, the object still exists and ParamType can still be
    // called.
    auto basic = std::make_shared<TBasicParamData>();
    try {
        basic->Build(selectionMode, 0, -1);
    } catch (...) {
    }
    cat.ParamType = [basic](const QString &id) { return basic->GetParamType(id); };
    return cat;
}

// Text that is no integer also gives 1, so callers can divide by the result without testing it:
// "3" gives 3, while "x" and -2 give 1.
int FeedingsPerDay(const QVariant &value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n > 0 ? n : 1;
}

void SplitFeedColumnId(const QString &id, QString &feedId, std::optional<int> &alternative)
{
    // Only the first "_" splits: "2_AB_7" gives alternative 2 and feed "AB_7", and "_AB" gives
    // feed "AB" without an alternative. An id without "_" gives an empty feed and no alternative.
    const qsizetype cut = id.indexOf(QLatin1Char('_'));
    feedId = cut < 0 ? QString() : id.mid(cut + 1);
    bool ok = false;
    const int alt = id.left(cut < 0 ? 0 : cut).trimmed().toInt(&ok);
    alternative = ok ? std::optional<int>(alt) : std::nullopt;
}

QStringList FeedColumnHeadings(const QString &feedId, const TListFeedInfo &feed, bool perMeal, int utfPerDag)
{
    QString shortId;
    try {
        shortId = ShortFeedStuffId(feedId);
    } catch (...) {
        shortId = feedId;
    }
    const double dm = feed.DmPct.isNull() ? 0 : feed.DmPct.toDouble();
    // The value is rounded before the comparison with "100%", so 99.6 counts as pure dry matter:
    // the unit becomes "kg ts" and the fourth heading is empty. A missing dry matter counts as 0.
    QString dmText = FormatFloat(QStringLiteral("#;;0"), std::round(dm)) + QLatin1Char('%');
    QString unit = QStringLiteral("kg");
    if (dmText == QLatin1String("100%")) {
        dmText.clear();
        unit = QStringLiteral("kg ts");
    }
    if (perMeal)
        unit += QLatin1Char('/') + QString::number(utfPerDag);
    // Four entries are returned even when one is empty, so each heading keeps its position.
    return {shortId, feed.Name.left(4), unit, dmText};
}

QList<QVariantMap> ReadRows(platform::sql::Connection &db, const QString &sql, const QVariantList &values)
{
    QList<QVariantMap> rows;
    QSqlQuery q = db.query(sql, values);
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QVariantMap row;
        // Keys are upper-cased, so lookups must use upper-case names whatever case the database
        // returns. Of two result columns with the same name, the later one wins.
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i).toUpper(), q.value(i));
        rows << row;
    }
    return rows;
}

bool ReadRationHeader(platform::sql::Connection &herd, const QString &table, const QString &key, int id,
                      QVariantMap &header)
{
    // Table and column names cannot be bound as SQL parameters, so they are put into the text and
    // only the number is bound. An id above 0 that matches no row gives false; it does not fall
    // back to the first ration, and `header` is left as it was.
    const QList<QVariantMap> headers =
        id > 0 ? ReadRows(herd, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, key), {id})
               : ReadRows(herd, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key));
    if (headers.isEmpty())
        return false;
    header = headers.first();
    return true;
}

QHash<QString, QVariant> ReadFeedingsPerDay(platform::sql::Connection &herd, int period, int alternative,
                                           const QString &column)
{
    QHash<QString, QVariant> feedings;
    // Sorting by IDRADNR within each feed settles which row is the first. `column` is also the key
    // into the row map, so it must be passed in upper case.
    for (const QVariantMap &row :
         ReadRows(herd,
                  QStringLiteral("SELECT IDFODNR, %1 FROM rv_besffod WHERE IDPNR = ? AND IDFSTGRP = ? "
                                 "ORDER BY IDFODNR, IDRADNR")
                      .arg(column),
                  {PeriodAddMonths(period, 1), alternative})) {
        const QString feed = row.value(QStringLiteral("IDFODNR")).toString();
        // The test is on the feed, not on the value: a null in the first row counts, and a later
        // row does not replace it.
        if (!feedings.contains(feed))
            feedings.insert(feed, row.value(column));
    }
    return feedings;
}

double RowNumber(const QVariantMap &row, const QString &column)
{
    const QVariant v = row.value(column);
    return v.isNull() ? 0 : v.toDouble();
}

bool RowIsSet(const QVariantMap &row, const QString &column)
{
    const QVariant v = row.value(column);
    // Blank text counts as not set, but a stored 0 counts as set.
    return v.isValid() && !v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

void FillColumnTable(ClientDataSet &table, const QList<TListColumn> &columns)
{
    if (!CreateColumnTable(table))
        return;
    // The values are matched to the table's fields by position, so their order must follow
    // CreateColumnTable. An alternative that is no integer is stored as null.
    for (const TListColumn &c : columns)
        table.AppendRecord({c.ColNr, c.ColumnId, c.ColumnType, c.SectionNo, c.FoderId,
                            c.FstGrp ? QVariant(*c.FstGrp) : QVariant(), c.UtfPerDag, c.AntDec, c.Additive, c.ColSum,
                            QVariant()});
}

QStringList LegendFeeds(const QList<TListColumn> &columns, const QStringList &usedFeeds, const TListCatalogues &cat)
{
    // A feed chosen under two alternatives has two columns but gets one legend entry, at the place
    // of its first column.
    QStringList feeds;
    for (const TListColumn &c : columns)
        if (c.ColumnType == lctFeed && usedFeeds.contains(c.FoderId) && cat.Feeds.contains(c.FoderId) &&
            !feeds.contains(c.FoderId))
            feeds << c.FoderId;
    return feeds;
}

void PrintFeedLegend(BaseReport &r, const QList<TListColumn> &columns, const QStringList &usedFeeds,
                     const TListCatalogues &cat, bool perMeal, int baseSize, double columnMargin,
                     const std::function<void(const QString &)> &printRow)
{
    const QStringList feeds = LegendFeeds(columns, usedFeeds, cat);
    if (feeds.isEmpty())
        return;
    // Counts the heading, one row per feed and one spare line. Five feeds give 7, so the legend
    // moves to a new page with 7 lines left and stays with 8.
    const int n = 2 + int(feeds.size());
    r.NewLine();
    r.NewLine();
    if (n >= r.LinesLeft()) {
        r.NewPage();
        r.NewLine();
    }
    // The widths are given for size 9 and grow with the base size; at 12 they are a third wider.
    const double s = baseSize / 9.0;
    r.ClearTabs();
    r.SetTab(r.MarginLeft(), Justify::Left, (columnMargin + 20) * s, 2, platform::report::BoxLineNone, 0);
    r.SetTab(NA, Justify::Left, (columnMargin + 50) * s, 2, platform::report::BoxLineNone, 0);
    if (perMeal)
        r.SetTab(NA, Justify::Right, (columnMargin + 20) * s, 2, platform::report::BoxLineNone, 0);
    r.SetBold(true);
    r.Print(perMeal ? QStringLiteral("\tFodermedel\t\tUtf/dag") : QStringLiteral("\tFodermedel"));
    r.NewLine();
    r.SetBold(false);
    for (const QString &id : feeds) {
        QString shortId;
        try {
            shortId = ShortFeedStuffId(id);
        } catch (...) {
            shortId = id;
        }
        QString line = QLatin1Char('\t') + shortId + QLatin1Char('\t') + cat.Feeds.value(id).Name;
        if (perMeal) {
            int utf = 1;
            // When several columns hold the same feed, the first one decides the feedings shown.
            for (const TListColumn &c : columns)
                if (c.ColumnType == lctFeed && c.FoderId == id) {
                    utf = c.UtfPerDag;
                    break;
                }
            line += QLatin1Char('\t') + QString::number(utf);
        }
        printRow(line);
    }
}

TListFonts::TListFonts(int base)
    : Normal{QStringLiteral("Arial"), base, 0}, Title{QStringLiteral("Arial"), ScaledFontSize(base, 16), 0},
      Subtitle{QStringLiteral("Arial"), base, 2}, Heading{QStringLiteral("Arial"), base, 1}
{
}

void ExtendListTitle(QString &title, bool &titleExtended, const QString &rationName)
{
    if (titleExtended)
        return;
    // The flag is set even for a blank name, so a name passed in a later call is not added.
    titleExtended = true;
    if (!rationName.trimmed().isEmpty())
        title += QStringLiteral(" - ") + rationName;
}

bool PrintListTitle(BaseReport &r, int base, const TListFonts &fonts, bool coverPage, const TReportPageSettings &page,
                    QString &title, bool &titleExtended, const QString &rationName)
{
    PrintPageHeader(r, base, fonts.Normal, coverPage, page);
    // The cover page returns before the title is extended; that happens on the first page that
    // prints it. The flag is what keeps the name from being added again on each following page.
    if (coverPage && r.CurrentPage() == 1)
        return false;
    ApplyReportFont(r, fonts.Title);
    ExtendListTitle(title, titleExtended, rationName);
    r.PrintCenter(title, r.PageWidth() / 2);
    return true;
}

bool StopWithMessage(TReportForm &form, const QString &text)
{
    if (text.isEmpty())
        return false;
    ShowMessageDlg(text, mtInformation, mbOKOnly);
    form.SetNothingPrinted();
    return true;
}

void PrintListRow(BaseReport &r, const QString &line, int groupCounter, bool shade, int &rowCounter)
{
    r.UpdateStatus();
    // With shading on, the group counter has no effect. The shade comes from the counter before it
    // grows.
    if (shade)
        r.SetTabShade(ShadePercent(rowCounter));
    else if (groupCounter > 3)
        r.NewLine();
    static const TStyleBytes plain{};
    PrintTabbedLine(r, line, plain);
    ++rowCounter;
    // Reset so that the shade does not carry over to whatever is printed next.
    r.SetTabShade(0);
}

QStringList StatusLegendLines()
{
    return {QStringLiteral(" O = Optimerad foderstat lägsta foderkostnad inom givna gränser funnen"),
            QStringLiteral(" A = Optimerad foderstat ingen hänsyn tagen till foderkostnader"),
            QStringLiteral(" K = Konskevensberäknad foderstat, givor korrigerade av användaren"),
            QStringLiteral(" O*/A* = Optimeringen är inte optimal innanför de gränser som har givits")};
}

void PrintStatusLegend(BaseReport &r)
{
    r.NewLine();
    r.NewLine();
    // The limit must equal the number of lines in StatusLegendLines, so that the legend stays on
    // one page.
    if (r.LinesLeft() < 4) {
        r.NewPage();
        r.NewLine();
    }
    r.ClearTabs();
    for (const QString &line : StatusLegendLines()) {
        r.PrintLeft(line, r.MarginLeft());
        r.NewLine();
    }
}

double StatusColumnWidth(BaseReport &r, const TReportFont &normal, double columnMargin)
{
    // The text is measured in the report's current font, so that font is saved, swapped for the
    // normal one and put back. Without this, the width would depend on what was printed last, and
    // later text would change font.
    const QString name = r.FontName();
    const double size = r.FontSize();
    const quint8 style = r.FontStyle();
    r.SetFont(normal.Name, normal.Size);
    r.SetFontStyle(0);
    const double width = r.TextWidth(QStringLiteral("O*")) + 3 * columnMargin;
    r.SetFont(name, size);
    r.SetFontStyle(style);
    return width;
}

QString StatusLetters(const QVariant &kind, const QVariant &code)
{
    // A null kind means no calculation and gives no letters, whereas a null code is passed on as
    // 0.
    if (kind.isNull())
        return QString();
    return ConstraintKindText(kind.toInt(), code.isNull() ? 0 : code.toInt(), true);
}
