/*
 * Loads the feedstuffs and parameter catalogue for one table job, picks the feeds and parameters
 * that take part, and prints them in bands of columns that fit the page width. The window loads
 * the data and builds the layout, and the layout then hooks itself onto the report's callbacks.
 * Bands are measured in the first table header, and each header sets up the columns for the
 * current band, so the band number must be set before a new page is started. Cells are read from
 * the current row of one shared feed cursor, so that cursor must be moved to the wanted feed
 * before any cell text is asked for.
 */
#include "reports/centre/FeedStuffTableReport.h"

#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "CommonSql/SqlDataSets.h"
#include "norfor/NorForDataModule.h"
#include "platform/sql/Connection.h"
#include "reports/ReportText.h"
#include "reports/centre/RationListCommon.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using platform::ds::ClientDataSet;
using platform::ds::Field;
using platform::report::Justify;

namespace {

// These two ids are handled by special cases and need no entry in the parameter catalogue: they
// read the feed's Name and FeedTypeID fields.
const QString kName = QStringLiteral("NF_FodNamn");
const QString kType = QStringLiteral("NF_FodTyp");
const QString kNoMatch = QStringLiteral("Ingen utskrift skapas. Data som matchar din sökning saknas.");

// Gives an empty string when the data set lacks the field, so callers need not test for it.
QString text(const ClientDataSet &ds, const char *field)
{
    const Field *f = ds.FindField(QString::fromLatin1(field));
    return f ? f->AsString() : QString();
}
// A missing or null field counts as 0, so a feed without a group or code passes a selection row
// only if that row's range includes 0.
double number(const ClientDataSet &ds, const char *field)
{
    const Field *f = ds.FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsFloat() : 0;
}
// Both limits are inclusive: a range of 3 to 5 accepts 3 and 5.
bool between(double v, const TUrvalRow &row) { return v >= row.Low.Number && v <= row.High.Number; }

} // namespace

// ---------------------------------------------------------------- data

void SetFeedTableFeeds(TFeedTableData &data, ClientDataSet &source, const QString &sortFields, const QString &feedFilter)
{
    data.Feeds.CloneCursor(source, true);
    // A sort that throws is swallowed, so the filter below is still applied and the job goes on.
    try {
        if (!sortFields.trimmed().isEmpty())
            data.Feeds.SetIndexFieldNames(sortFields);
    } catch (...) {
    }
    // With the filter on, First and Next step only through matching rows. The layout stores row
    // positions counted in this filtered order, so neither filter nor sort may change once the
    // layout has been built.
    if (!feedFilter.trimmed().isEmpty()) {
        data.Feeds.SetFilter(feedFilter);
        data.Feeds.SetFiltered(true);
    }
}

void LoadFeedTableData(TFeedTableData &data, TNorForData &module, platform::sql::Connection *herd,
                       const TReportJobChoices &choices, int period)
{
    // A failure here keeps whatever was read so far. Parameters that did not get into Params are
    // later dropped by the layout's knownParam check instead of stopping the job.
    try {
        ClientDataSet params;
        CloneClientCursor(module.cdsFSTParameter, params, true);
        for (params.First(); !params.Eof(); params.Next()) {
            TFstParamInfo p;
            p.ShortName = text(params, "ShortName");
            p.Name = text(params, "Name");
            p.Unit = text(params, "Unit");
            p.Decimals = int(number(params, "DecimalPlaces"));
            p.ValidationMin = params.FieldByName(QStringLiteral("ValidationMin")).Value();
            p.ValidationMax = params.FieldByName(QStringLiteral("ValidationMax")).Value();
            p.TypeId = int(number(params, "FSTParameterTypeID"));
            data.Params.insert(text(params, "FSTParameterID"), p);
        }
        ClientDataSet types;
        CloneClientCursor(module.cdsFSTParameterType, types, true);
        for (types.First(); !types.Eof(); types.Next())
            data.TypeNames.insert(int(number(types, "FSTParameterTypeID")), text(types, "Name"));
    } catch (...) {
    }
    const int report = choices.ReportId;
    const bool norfor = report == 0 || report == 1;
    // Report 4 gets no feed-kind filter, because its rows are decided by the mixture's ingredient
    // list alone.
    SetFeedTableFeeds(data, norfor ? module.cdsNorForFeedStuffs : module.cdsHerdFeedStuffs, choices.SortFields,
                      report <= 3 ? choices.FeedFilter : QString());
    // The flag is set before the query runs, so an alternative without feeds gives an empty table
    // and not the whole herd list. The ration is looked up one month after the given period.
    if ((report == 2 || report == 3) && choices.FeedAlternativeId > 0 && herd) {
        data.AlternativeChosen = true;
        QSqlQuery q = herd->query(QStringLiteral("SELECT IDFODNR FROM rv_besffod WHERE IDPNR = ? AND IDFSTGRP = ?"),
                                  {PeriodAddMonths(period, 1), choices.FeedAlternativeId});
        while (q.next())
            data.AlternativeFeeds.insert(q.value(0).toString());
    }
    if (report == 4) {
        try {
            // The ingredients must be loaded before their data set is cloned. If anything in this
            // block throws, the set keeps what it had; an empty set rejects every feed and the job
            // ends with the no-match message.
            module.LoadIngredients(choices.ObjectId);
            ClientDataSet ingredients;
            CloneClientCursor(module.cdsIngredientFeedStuffs, ingredients, true);
            for (ingredients.First(); !ingredients.Eof(); ingredients.Next())
                data.Ingredients.insert(text(ingredients, "FormattedFeedStuffID"));
            ClientDataSet mixtures;
            CloneClientCursor(module.cdsFeedMixtures, mixtures, true);
            if (mixtures.Locate(QStringLiteral("FormattedFeedStuffID"), choices.SelectedMixtureFormattedId)) {
                data.MixtureShortId = ShortFeedStuffId(choices.SelectedMixtureFormattedId);
                data.MixtureName = text(mixtures, "Name");
            }
        } catch (...) {
        }
    }
}

// ---------------------------------------------------------------- layout

TFeedTableLayout::TFeedTableLayout(const TReportJobChoices &choices, TFeedTableData &data, const TReportPageSettings &page)
    : choices_(choices), data_(data), page_(page)
{
    b_ = ReportBaseSize(choices_.FontSize);
    normalFont_ = {QStringLiteral("Arial"), b_, 0};
    titleFont_ = {QStringLiteral("Arial"), ScaledFontSize(b_, 16), 0};
    noteFont_ = {QStringLiteral("Arial"), b_, 2};
    headingFont_ = {QStringLiteral("Arial"), b_, 1};
    ReportTitle(0, choices_.ReportId, title_);
    if (choices_.ReportId == 4) {
        noteLine_ = QStringLiteral("Fodermedelsnummer: ") + data_.MixtureShortId;
    } else {
        const QString urval = choices_.UrvalDescriptions();
        if (!urval.isEmpty())
            noteLine_ = QStringLiteral(" Urval:") + urval;
    }
    // Parameters that are neither special ids nor in the catalogue are dropped here, so the column
    // and row code can index params_ without checking again.
    for (const QString &p : choices_.ReportParams)
        if (knownParam(p))
            params_ << p;
    // Stores row numbers in the sorted, filtered cursor, not feed ids; gotoFeed turns them back
    // into a current row.
    int position = 0;
    for (data_.Feeds.First(); !data_.Feeds.Eof(); data_.Feeds.Next(), ++position)
        if (included())
            included_ << position;
    // The cap concerns feeds used as columns; a row-wise table prints every included feed.
    if (ColumnWise() && included_.size() > MaxFeedColumns)
        included_ = included_.mid(0, MaxFeedColumns);
}

bool TFeedTableLayout::knownParam(const QString &p) const
{
    return p == kName || p == kType || data_.Params.contains(p);
}

// Tests the cursor's current row. Report 4 looks only at the ingredient set and skips the
// selection rows; the other reports need all four selection rows to match, and the herd tables
// also need membership in a chosen alternative.
bool TFeedTableLayout::included() const
{
    const ClientDataSet &f = data_.Feeds;
    const QString id = text(f, "FormattedFeedStuffID");
    if (choices_.ReportId == 4)
        return data_.Ingredients.contains(id);
    if (!between(number(f, "FeedGroupID"), choices_.Urval[0]) || !between(number(f, "FeedCode"), choices_.Urval[1]) ||
        !UrvalTextInRange(choices_.Urval[2], text(f, "Name").toUpper()) ||
        !between(number(f, "FeedTypeID"), choices_.Urval[3]))
        return false;
    if ((choices_.ReportId == 2 || choices_.ReportId == 3) && data_.AlternativeChosen)
        return data_.AlternativeFeeds.contains(id);
    return true;
}

QString TFeedTableLayout::NothingToPrintText() const
{
    // A row-wise table also counts as empty when parameters were chosen but none of them is known.
    // Column-wise tables are judged by their feeds only.
    if (included_.isEmpty() || (!ColumnWise() && !choices_.ReportParams.isEmpty() && params_.isEmpty()))
        return kNoMatch;
    return QString();
}

// Walks from the first row each time, so the result does not depend on where the cursor stood. An
// index past the end leaves the cursor at Eof.
void TFeedTableLayout::gotoFeed(int index) const
{
    data_.Feeds.First();
    for (int i = 0; i < index && !data_.Feeds.Eof(); ++i)
        data_.Feeds.Next();
}

QString TFeedTableLayout::shortId() const
{
    const QString id = text(data_.Feeds, "FormattedFeedStuffID");
    // An id that cannot be shortened is printed in full, so the row or column can still be
    // identified.
    try {
        return ShortFeedStuffId(id);
    } catch (...) {
        return id;
    }
}

// Reads the cursor's current row, so call gotoFeed first. An unknown parameter, a missing field, a
// null value or an exception gives an empty cell, never a 0.
QString TFeedTableLayout::CellText(const QString &p) const
{
    const ClientDataSet &f = data_.Feeds;
    try {
        if (p == kName)
            return text(f, "Name").left(20);
        if (p == kType) {
            const Field *type = f.FindField(QStringLiteral("FeedTypeID"));
            return type && !type->IsNull() ? type->AsString() : QString();
        }
        const auto param = data_.Params.constFind(p);
        if (param == data_.Params.constEnd())
            return QString();
        static const QStringList hidden{QStringLiteral("AATp8"), QStringLiteral("AATp20"), QStringLiteral("NELp8"),
                                        QStringLiteral("NELp20"), QStringLiteral("PBVp8"), QStringLiteral("PBVp20")};
        const Field *secret = f.FindField(QStringLiteral("SecretAnalysis"));
        // For feeds marked with a secret analysis, the six values listed above are left blank
        // while their other values still print.
        if (secret && !secret->IsNull() && secret->AsBoolean() && hidden.contains(p))
            return QString();
        const Field *value = f.FindField(p);
        if (!value || value->IsNull())
            return QString();
        const double v = value->AsFloat();
        if (std::abs(v) >= 1e180)
            return QStringLiteral("nan");
        // Halves round upwards, also below zero: 2.5 gives 3 and -2.5 gives -2.
        if (param->Decimals < 1)
            return QString::number(qint64(std::floor(v + 0.5)));
        return FormatFloat(DecimalMask(std::min(param->Decimals, 4)), v);
    } catch (...) {
        return QString();
    }
}

QStringList TFeedTableLayout::FeedColumnHeadings(const QString &name, const QString &shortId)
{
    // Both splits work on the same remainder, so the second heading line continues where the first
    // ended. Name text left after two lines is not printed.
    QString rest = name, first, second;
    SplitOffLine(rest, 16, QStringLiteral(","), first);
    SplitOffLine(rest, 16, QStringLiteral(","), second);
    return {first, second, shortId};
}

// The callbacks capture this object, so the layout must live as long as the report can call them;
// the window keeps it in layout_.
void TFeedTableLayout::Bind(BaseReport &r)
{
    r.ClearTabs();
    coverPending_ = choices_.PrePage;
    r.OnBeforePrint = [](BaseReport &rep) { InitReportStatus(rep); };
    r.OnPrintHeader = [this](BaseReport &rep) { printHeader(rep); };
    r.OnPrint = [this](BaseReport &rep) {
        // The cover takes page 1, where printHeader stops before the table heading. The NewPage
        // after it brings the first table header, which computes the bands that the print methods
        // below depend on.
        if (coverPending_) {
            coverPending_ = false;
            PrintCoverPage(rep, title_, b_, page_);
            rep.NewPage();
        }
        if (ColumnWise())
            printColumnWise(rep);
        else
            printRowWise(rep);
    };
}

int TFeedTableLayout::addParamColumn(BaseReport &r, TReportColumns &cols, const QString &p, bool first)
{
    const double m = choices_.ColumnMargin;
    // When the name is the first parameter it stands right after the id column, which already
    // carries the word "Fodermedel", so the upper heading line is left blank.
    if (p == kName)
        return cols.AddColumn(r, headingFont_, normalFont_, m, {first ? QString() : QStringLiteral("Fodermedel"), QStringLiteral("namn")},
                              QStringLiteral("AbCdEfGhIjKlMnOpQrSt"), Justify::Left);
    if (p == kType)
        return cols.AddColumn(r, headingFont_, normalFont_, m, {QStringLiteral("Typ"), QStringLiteral("nr")},
                              QStringLiteral("AbC"), Justify::Right);
    const TFstParamInfo info = data_.Params.value(p);
    // The column is sized by the longer of the two formatted validation limits. With 2 decimals, a
    // maximum of 100 and a minimum of -5, the samples are "100.00" and "-5.00", and the first is
    // used. A null limit counts as 0.
    const QString mask = info.Decimals < 1 ? QStringLiteral("#0") : QStringLiteral("#0.") + QString(info.Decimals, QLatin1Char('0'));
    const QString hi = FormatFloat(mask, info.ValidationMax.toDouble());
    const QString lo = FormatFloat(mask, info.ValidationMin.toDouble());
    return cols.AddColumn(r, headingFont_, normalFont_, m, {info.ShortName, info.Unit}, hi.size() >= lo.size() ? hi : lo,
                          Justify::Right);
}

int TFeedTableLayout::addFeedColumn(BaseReport &r, TReportColumns &cols)
{
    return cols.AddColumn(r, headingFont_, normalFont_, choices_.ColumnMargin,
                          FeedColumnHeadings(text(data_.Feeds, "Name"), shortId()), QStringLiteral("AbCdEfGhIjKlMnOp"),
                          Justify::Left);
}

// Lays out every unit (a feed or a parameter) once in a scratch column set, only to learn its
// width, and offers the widths to the band set in print order. The normal font must be applied
// before the leading width is measured, since that width is reserved in each band for the fixed
// columns on the left.
void TFeedTableLayout::computeBands(BaseReport &r)
{
    ApplyReportFont(r, normalFont_);
    const double leading = r.TextWidth(ColumnWise() ? QStringLiteral("AaBbCcDdEeFfGgHh--AaBbCcDdEeFfGgHh")
                                                    : QStringLiteral("999-9999-999"));
    TColumnBands bands(TColumnBands::UsableWidth(r), MaxBands);
    TReportColumns all(int(std::max(included_.size(), params_.size())) + 1);
    const int units = int(ColumnWise() ? included_.size() : params_.size());
    for (int u = 0; u < units; ++u) {
        int n = 0;
        if (ColumnWise()) {
            gotoFeed(included_[u]);
            n = addFeedColumn(r, all);
        } else {
            n = addParamColumn(r, all, params_[u], u == 0);
        }
        if (n > 0 && !bands.Offer(u + 1, all.Column(n).Width, [leading] { return leading; }))
            break; // the band set is full: later columns are dropped
    }
    bands_.clear();
    // TColumnBands counts units from 1 while included_ and params_ count from 0, so a band of
    // units 1 to 5 is stored as 0 to 4.
    for (int b = 1; b <= bands.Count(); ++b)
        bands_ << qMakePair(bands.First(b) - 1, bands.Last(b) - 1);
    bandsComputed_ = true;
}

// Rebuilds the tabs for one band, fixed columns first. bandUnits_ lists the units that got a tab,
// in tab order; the print methods build their lines from it, which keeps cells under the right
// headings.
void TFeedTableLayout::setBandColumns(BaseReport &r, int band)
{
    cols_.Clear();
    bandUnits_.clear();
    const double m = choices_.ColumnMargin;
    if (ColumnWise()) {
        cols_.AddColumn(r, headingFont_, normalFont_, m, {QStringLiteral("Parameter")}, QStringLiteral("AbCdEfGhIjKlMnOp"), Justify::Left);
        cols_.AddColumn(r, headingFont_, normalFont_, m, {QStringLiteral("Enhet")}, QStringLiteral("AbCdEfGhIjKlMnOp"), Justify::Left);
    } else {
        cols_.AddColumn(r, headingFont_, normalFont_, m, {QStringLiteral("Fodermedel"), QStringLiteral("id")},
                        QStringLiteral("999-9999-999"), Justify::Left);
    }
    if (band >= 1 && band <= bands_.size())
        for (int u = bands_[band - 1].first; u <= bands_[band - 1].second; ++u) {
            int n = 0;
            if (ColumnWise()) {
                gotoFeed(included_[u]);
                n = addFeedColumn(r, cols_);
            } else {
                n = addParamColumn(r, cols_, params_[u], u == 0);
            }
            if (n > 0) // at most 100 columns a band
                bandUnits_ << u;
        }
    cols_.SetReportTabs(r, m);
}

void TFeedTableLayout::printHeader(BaseReport &r)
{
    PrintPageHeader(r, b_, normalFont_, choices_.PrePage, page_);
    if (choices_.PrePage && r.CurrentPage() == 1)
        return;
    ApplyReportFont(r, titleFont_);
    r.PrintCenter(title_, r.PageWidth() / 2);
    // Measuring text needs a live report, so the bands are computed in the first table header and
    // reused on later pages.
    if (!bandsComputed_)
        computeBands(r);
    setBandColumns(r, band_);
    ApplyReportFont(r, noteFont_);
    r.SetYPos(r.YPos() + b_ * 10.0 / 9.0);
    if (choices_.ReportId == 4) {
        r.PrintLeft(noteLine_, r.LeftWaste());
        r.NewLine();
        r.PrintLeft(QStringLiteral("Fodermedelsnamn: ") + data_.MixtureName, r.LeftWaste());
        r.NewLine();
        r.NewLine();
    } else if (!noteLine_.isEmpty()) {
        r.PrintCenter(noteLine_, r.PageWidth() / 2);
        r.NewLine();
    }
    ApplyReportFont(r, headingFont_);
    for (int line = 0; line < 3; ++line) {
        // Line three holds the feeds' short ids in column-wise tables. Row-wise headings have two
        // lines, so the blank third is skipped.
        if (line == 2 && cols_.Heading(2).trimmed().isEmpty())
            continue;
        r.Print(cols_.Heading(line));
        r.NewLine();
    }
    r.SetYPos(r.YPos() + b_ / 9.0);
    ApplyReportFont(r, normalFont_);
    // Tells PrintRowC to repeat the type name at the top of the page, without a blank line before
    // it.
    headingJustPrinted_ = true;
    spacing_ = 0;
}

// Without shading, rows are set in groups of four. After a header spacing_ is 0 and four rows
// raise it to 4; the fifth row then gets a blank line before it and sets the count to 1. With
// shading the row counter chooses the shade instead.
void TFeedTableLayout::PrintRow(BaseReport &r, const QString &line)
{
    r.UpdateStatus();
    if (SidanArFull(r))
        r.NewPage();
    if (choices_.Shade)
        r.SetTabShade(ShadePercent(rowCounter_));
    else if (spacing_ > 3)
        r.NewLine();
    static const TStyleBytes plain{};
    PrintTabbedLine(r, line, plain);
    ++rowCounter_;
    r.SetTabShade(0);
    spacing_ = spacing_ >= 4 ? 1 : spacing_ + 1;
}

// Prints one pageful of feeds in band 1, then the same feeds in each further band on pages of
// their own, before moving on. With 70 feeds, 30 to a page and two bands, the order is feeds 1-30
// in band 1, 1-30 in band 2, 31-60 in band 1, and so on.
void TFeedTableLayout::printRowWise(BaseReport &r)
{
    if (params_.isEmpty() || bands_.isEmpty())
        return;
    int count = 0;
    int pos = 0;
    bool pending = false;
    while (pos < included_.size()) {
        int end = pos;
        for (int b = 1; b <= bands_.size(); ++b) {
            int i = pos;
            for (; i < included_.size(); ++i) {
                if (b > 1 && i >= end)
                    break;
                // The page break waits until there is another row to print, so no empty page
                // follows the last band. band_ is set first because the header reads it.
                if (pending) {
                    band_ = b;
                    r.NewPage();
                    pending = false;
                }
                gotoFeed(included_[i]);
                QString line = QLatin1Char('\t') + shortId();
                for (const int u : bandUnits_)
                    line += QLatin1Char('\t') + CellText(params_[u]);
                PrintRow(r, line);
                // Only band 1 counts, or a feed would be counted once for each band.
                if (b == 1)
                    ++count;
                if (i + 1 == included_.size() || SidanArFull(r)) {
                    ++i;
                    break;
                }
            }
            if (b == 1)
                end = i;
            pending = true;
        }
        pos = end;
    }
    r.NewLine();
    r.PrintLeft(QStringLiteral("Antal foder:  ") + QString::number(count), r.LeftWaste());
}

// Prints one parameter row, preceded by its type name in bold when the type changes, at the start
// of a band or right after a page header. The check for four free lines keeps a type name from
// being left alone at the foot of a page.
void TFeedTableLayout::PrintRowC(BaseReport &r, const QString &text, const QString &typeName, bool first)
{
    if (first || headingJustPrinted_ || !hasLastType_ || typeName != lastTypeName_) {
        if (r.LinesLeft() < 4)
            r.NewPage();
        if (!headingJustPrinted_)
            r.NewLine();
        r.SetBold(true);
        r.PrintLeft(typeName, r.MarginLeft());
        r.NewLine();
        r.SetBold(false);
    }
    lastTypeName_ = typeName;
    hasLastType_ = true;
    r.UpdateStatus();
    if (SidanArFull(r))
        r.NewPage();
    if (choices_.Shade)
        r.SetTabShade(ShadePercent(rowCounter_));
    static const TStyleBytes plain{};
    PrintTabbedLine(r, text, plain);
    ++rowCounter_;
    r.SetTabShade(0);
    headingJustPrinted_ = false;
}

void TFeedTableLayout::printColumnWise(BaseReport &r)
{
    if (params_.isEmpty())
        return;
    const QStringList rows = params_.mid(0, MaxParamRows);
    for (int b = 1; b <= bands_.size(); ++b) {
        if (b > 1) {
            band_ = b;
            r.NewPage();
        }
        // All row texts of a band are finished before any is printed. A page break runs the
        // header, which moves the feed cursor to build the column headings, so reading cells while
        // printing could pick up the wrong feed.
        QStringList texts(rows.size());
        QStringList typeNames(rows.size());
        for (int j = 0; j < rows.size(); ++j) {
            const QString &p = rows[j];
            const TFstParamInfo info = data_.Params.value(p);
            // The special rows have no unit, but their closing tab still fills the unit column so
            // that the values stay aligned.
            if (p == kType)
                texts[j] = QStringLiteral("\t  Fodertyp\t");
            else if (p == kName)
                texts[j] = QStringLiteral("\t  Fodermedelsnamn\t");
            else
                texts[j] = QStringLiteral("\t  ") + info.Name.left(16) + QLatin1Char('\t') + info.Unit.left(16);
            typeNames[j] = data_.TypeNames.value(info.TypeId);
        }
        for (const int u : bandUnits_) {
            gotoFeed(included_[u]);
            for (int j = 0; j < rows.size(); ++j)
                texts[j] += QLatin1Char('\t') + CellText(rows[j]);
        }
        // Each band starts afresh, so shading and type headings fall on the same parameters in
        // every band.
        rowCounter_ = 0;
        hasLastType_ = false;
        for (int j = 0; j < rows.size(); ++j)
            PrintRowC(r, texts[j], typeNames[j], j == 0);
    }
}

// ---------------------------------------------------------------- window

TFodmNFRappForm::TFodmNFRappForm(const QString &reportFile, TNorForData &module, platform::sql::Connection *herd,
                                 const TReportPageSettings &page, int period, QWidget *parent)
    : TReportForm(reportFile, parent), module_(module), herd_(herd), page_(page), period_(period)
{
}

TFodmNFRappForm::~TFodmNFRappForm() = default;

void TFodmNFRappForm::BindReport(BaseReport &report)
{
    // The data must be loaded before the layout is built, because the constructor already walks
    // the feeds and keeps a reference to data_. The report gets its callbacks only when there is
    // something to print.
    LoadFeedTableData(data_, module_, herd_, Choices, period_);
    layout_ = std::make_unique<TFeedTableLayout>(Choices, data_, page_);
    if (!StopWithMessage(*this, layout_->NothingToPrintText()))
        layout_->Bind(report);
}
