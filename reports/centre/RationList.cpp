/*
 * Loads a ration list from the database and prints it as a table with one section per ration
 * column, one row per yield level and one table column per chosen feed or control value.
 * BindReport loads the data, builds the layout from it and binds that to the report. Tables too
 * wide for a page are split into bands: the first band decides where a pass ends, and the other
 * bands repeat exactly the same rows before the next pass begins. The current section, band, limit
 * markers and notes are shared state, so sections must be selected before headings or rows are
 * built.
 */
#include "reports/centre/RationList.h"

#include "app/MessageDlg.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "CommonSql/SqlDataSets.h"
#include "norfor/FoderstatNF.h"
#include "platform/dataset/DataSet.h"
#include "platform/sql/Connection.h"
#include "reports/ReportText.h"

#include <cmath>

namespace {

// Builds numbered field names: nf("VIGIVA", 3) gives VIGIVA3.
QString nf(const char *prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n); }

// Cuts the decimals, so 27.9 becomes 27, and gives 0 for a missing value. Rows, limits and
// interpolation steps all compare yields in this whole form.
int wholeYield(const QVariant &v) { return v.isNull() || !v.isValid() ? 0 : int(std::trunc(v.toDouble())); }

} // namespace

// ---------------------------------------------------------------- data

TRationListData LoadRationListData(platform::sql::Connection &herd, int idQlmst, int period, bool interpolate)
{
    TRationListData d;
    // When the header is missing the result stays empty apart from Found, and no other table is
    // read.
    d.Found = ReadRationHeader(herd, QStringLiteral("rv_bestyp"), QStringLiteral("IDQLMST"), idQlmst, d.Header);
    if (!d.Found)
        return d;
    const int id = d.Header.value(QStringLiteral("IDQLMST")).toInt();
    const int alternative = d.Header.value(QStringLiteral("IDFSTGRP")).toInt();
    // Just the active ration columns get an entry; the lookups below rely on that to drop rows of
    // inactive ones.
    for (const QVariantMap &k : ReadRows(
             herd, QStringLiteral("SELECT * FROM rv_bestypk WHERE IDQLMST = ? AND KDAKTIV = 1 ORDER BY IDQLMSTK"), {id}))
        d.Columns[k.value(QStringLiteral("IDQLMSTK")).toInt()].Row = k;
    // Reads one detail table and spreads its rows over the ration columns, into the map that the
    // member pointer names.
    const auto byColumn = [&](const QString &table, const QString &key, auto member) {
        for (const QVariantMap &row : ReadRows(
                 herd, QStringLiteral("SELECT * FROM %1 WHERE IDQLMST = ? ORDER BY %2, IDRADNR").arg(table, key), {id})) {
            const auto it = d.Columns.find(row.value(QStringLiteral("IDQLMSTK")).toInt());
            if (it == d.Columns.end())
                continue;
            auto &map = (*it).*member;
            const QString k = row.value(key).toString();
            // The query sorts by IDRADNR within a key, so when a feed or parameter occurs twice in
            // a ration column the lowest row number wins.
            if (!map.contains(k))
                map.insert(k, row);
        }
    };
    byColumn(QStringLiteral("rv_besqlm"), QStringLiteral("IDFODNR"), &TRationListColumnData::Feeds);
    byColumn(QStringLiteral("rv_besqlmk"), QStringLiteral("PARAMID"), &TRationListColumnData::Controls);
    byColumn(QStringLiteral("rv_besqnfsm"), QStringLiteral("IDFODNR"), &TRationListColumnData::Presets);
    d.FeedingsPerDay = ReadFeedingsPerDay(herd, period, alternative, QStringLiteral("ANUTFDAGQN"));
    if (interpolate) {
        TClientDataSet table;
        InterpolateQlmstAmounts(table, id);
        if (table.Active())
            for (table.First(); !table.Eof(); table.Next()) {
                // Slots 1 to 9 match the ration column numbers; slot 0 stays unused.
                std::array<QVariant, 10> amounts;
                for (int k = 1; k <= 9; ++k)
                    amounts[k] = table.FieldByName(nf("VIGIVA", k)).Value();
                d.Interpolated.insert({table.FieldByName(QStringLiteral("IDAVK")).AsInteger(),
                                       table.FieldByName(QStringLiteral("IDFODNR")).AsString()},
                                      amounts);
            }
    }
    return d;
}

// ---------------------------------------------------------------- layout

TRationListLayout::TRationListLayout(const TReportJobChoices &choices, const TRationListData &data,
                                     const TListCatalogues &cat, const TReportPageSettings &page, bool showInterpolated)
    : TListLayout(choices, data.Header, cat, page, 100), data_(data), interpolated_(showInterpolated)
{
    // The setting's name is numbered from 1 while ReportId counts from 0, so report 3 reads
    // TUTPERMAL4. Just a stored 0 means amounts per meal; a missing or null setting means per day.
    const QVariant meal = choices_.BesVar.value(QStringLiteral("TUTPERMAL%1").arg(choices_.ReportId + 1));
    perMeal_ = meal.isValid() && !meal.isNull() && meal.toInt() == 0;
    const QString urval = choices_.UrvalDescriptions();
    if (!urval.isEmpty())
        selection_ = QStringLiteral(" Urval:") + urval;
    title_ = choices_.ReportId == 3 ? QStringLiteral("Foderstatskontroll") : QStringLiteral("Foderlista");
}

// An empty result means printing can go ahead. Missing columns are reported before missing rows.
QString TRationListLayout::NothingToPrintText() const
{
    if (choices_.ReportParams.isEmpty())
        return QStringLiteral("Inga kolumner valda!");
    if (choices_.SelectedColumns.isEmpty())
        return QStringLiteral("Inga rader valda!");
    return QString();
}

void TRationListLayout::BuildColumnTable()
{
    columns_.clear();
    int n = 0;
    for (const QString &e : choices_.ReportParams) {
        TListColumn c;
        // ColNr counts from 1 in the chosen order and is what rowText compares with the columns of
        // the current band.
        c.ColNr = ++n;
        c.ColumnId = e;
        // Parameter numbers above 2999 are control values and the rest are feeds. Without a
        // ParamType lookup each column is treated as a feed.
        if (cat_.ParamType && cat_.ParamType(e) > 2999)
            makeControlColumn(c);
        else
            makeFeedColumn(c, data_.FeedingsPerDay);
        columns_ << c;
    }
}

void TRationListLayout::BuildSectionList()
{
    sections_.clear();
    for (const int index : choices_.SelectedColumns) {
        // Choices 0 to 10 stand for ration columns 1 to 11; any other choice is a page break,
        // stored as 0. A break is kept only directly after a section, so choices 0, 50, 51, 2
        // become 1, 0, 3 when both ration columns exist. Hence no pass starts on a break.
        const int k = index >= 0 && index <= 10 ? index + 1 : 0;
        if (k > 0) {
            if (data_.Columns.contains(k))
                sections_ << k;
        } else if (!sections_.isEmpty() && sections_.last() != 0) {
            sections_ << 0;
        }
    }
}

bool TRationListLayout::addColumn(BaseReport &r, TReportColumns &cols, const TListColumn *c)
{
    // A null column asks for the fixed leading columns, the yield labels, which come before the
    // chosen ones.
    if (!c)
        return addLeadingColumns(r, cols,
                                 {QStringLiteral("Avkastning"),
                                  data_.Header.value(QStringLiteral("KDAVKMJK")).toBool() ? QStringLiteral("kg mjölk")
                                                                                         : QStringLiteral("kg ECM"),
                                  QString(), QString()},
                                 QStringLiteral("1:a kalvare -21 d f klv"));
    if (!shows(*c))
        return false;
    return c->ColumnType == lctFeed ? addFeedColumn(r, cols, *c, QStringLiteral("XXXX")) : addControlColumn(r, cols, *c);
}

QString TRationListLayout::subtitle() const
{
    if (!section_)
        return QString();
    const QVariantMap &k = section_->Row;
    QString text = QlmstCategoryName(k.value(QStringLiteral("IDFSTTYP")).toInt());
    // The day range is shown as "22-100" when both ends are set and as "100" when just the upper
    // end is; a lower end alone is not shown.
    const bool from = RowIsSet(k, QStringLiteral("ANDAGEKLVF")), to = RowIsSet(k, QStringLiteral("ANDAGEKLVT"));
    if (!from && to)
        text += QLatin1Char(' ') + k.value(QStringLiteral("ANDAGEKLVT")).toString();
    else if (from && to)
        text += QLatin1Char(' ') + k.value(QStringLiteral("ANDAGEKLVF")).toString() + QLatin1Char('-') +
                k.value(QStringLiteral("ANDAGEKLVT")).toString();
    text += perMeal_ ? QStringLiteral(", fodergivor per mål") : QStringLiteral(", fodergivor per dag");
    if (interpolated_)
        text += QStringLiteral(" (interpolerade)");
    return text + selection_;
}

void TRationListLayout::LayoutColumns(BaseReport &r, bool measuring)
{
    // Measuring splits the columns into bands and sets the tabs of the first one, without
    // printing. Later calls reuse that split and print the heading for the current band.
    if (measuring) {
        // Columns beyond the ninth band are left out.
        bands_ = measureBands(r, 1, 9);
        bandTabs_.clear();
        setBandTabs(r, 1, 1, bands_);
        return;
    }
    setBandTabs(r, 1, band_, bands_);
    if (section_)
        printHeading(r, subtitle(), 4);
}

void TRationListLayout::StartSection(BaseReport &r, bool headingShown)
{
    // A section heading needs 8 lines; else the new page's header shows it.
    if (!headingShown) {
        if (r.LinesLeft() < 8)
            r.NewPage();
        else
            LayoutColumns(r, false);
    }
    showStatus(r, QStringLiteral("Skriver ") + subtitle());
    // The row counter handed to PrintListRow starts again in each section.
    rowCounter_ = 0;
}

void TRationListLayout::printReport(BaseReport &r)
{
    showStatus(r, title_);
    printCoverPage(r, true);
    BuildSectionList();
    // Markers and notes are used once per report, so they are cleared here for a repeated print to
    // show them again.
    markers_ = 0;
    limitMarked_[0] = limitMarked_[1] = false;
    notes_[0].clear();
    notes_[1].clear();
    notePrinted_[0] = notePrinted_[1] = false;
    ApplyReportFont(r, fonts_.Normal);

    Stop from;
    bool firstPass = true;
    // Each turn is one pass: band 1 prints until its page is full or a break comes, and its stop
    // position then bounds the other bands. If band 1 stops before row 12 of a section, bands 2
    // and 3 also end there, and the next pass starts at row 12 with band 1.
    while (from.entry < sections_.size()) {
        Stop stop1;
        for (int b = 1; b <= bands_.size(); ++b) {
            band_ = b;
            if (b > 1 || !firstPass) {
                // The section is selected before the new page because the page header takes its
                // subtitle from it.
                selectSection(sections_[from.entry]);
                r.NewPage();
            }
            const Stop st = printPass(r, b, from, b == 1 ? nullptr : &stop1);
            if (b == 1)
                stop1 = st;
        }
        from = stop1;
        firstPass = false;
    }

    band_ = 1;
    tablePart_ = false;
    rowCounter_ = 0;
    ApplyReportFont(r, fonts_.Normal);
    printLegends(r, [&](const QString &line) { PrintRow(r, line, 0); });
}

// An unknown section number returns false and leaves the previous selection in place.
bool TRationListLayout::selectSection(int k)
{
    const auto it = data_.Columns.constFind(k);
    if (it == data_.Columns.constEnd())
        return false;
    section_ = &*it;
    sectionK_ = k;
    increaseRow_ = decreaseRow_ = false;
    // All feed columns are checked, not just those of the current band. The increase and decrease
    // rows then appear in every band or in none, which keeps the bands' rows aligned.
    for (const TListColumn &c : columns_) {
        if (c.ColumnType != lctFeed)
            continue;
        const auto p = section_->Presets.constFind(c.FoderId);
        if (p == section_->Presets.constEnd())
            continue;
        increaseRow_ = increaseRow_ || RowIsSet(*p, QStringLiteral("VIOKN"));
        decreaseRow_ = decreaseRow_ || RowIsSet(*p, QStringLiteral("VIMINSKN"));
    }
    return true;
}

// Prints sections from a position on and returns where it stopped. Without a limit (band 1) it
// chooses the stop itself; with a limit it goes on, over extra pages if needed, until it reaches
// that stop.
TRationListLayout::Stop TRationListLayout::printPass(BaseReport &r, int band, Stop from, const Stop *until)
{
    bool printedAny = false;
    for (int e = from.entry; e < sections_.size(); ++e) {
        // The limit lies at the very start of this section, so return before its heading is
        // printed.
        if (until && e == until->entry && until->pos == Pos{} && !until->done)
            return *until;
        const int k = sections_[e];
        // A break ends the pass, and the next one starts at the entry after it.
        if (k == 0)
            return Stop{e + 1, Pos{}, false};
        selectSection(k);
        // The page header of a band's or a pass's new page has shown this
        // section's subtitle and headings already.
        bool shown = !printedAny && headingShownPage_ == r.CurrentPage();
        // Band 1 leaves a section that no longer fits to the next pass. Other bands have to reach
        // the given stop, so they take a new page, whose header already shows the heading.
        if (r.LinesLeft() < 8 && printedAny) {
            if (!until)
                return Stop{e, Pos{}, false};
            r.NewPage();
            shown = true;
        }
        StartSection(r, shown);
        int group = 0;
        bool increasePrinted = false;
        // Just the first section resumes in the middle; the following ones begin at their first
        // row.
        Pos p = e == from.entry ? from.pos : Pos{};
        for (; p.level <= 22; p = next(p)) {
            // Tested before the row is built, so the row where band 1 stopped is left for the next
            // pass in this band too.
            if (until && e == until->entry && p == until->pos && !until->done) {
                printNotes(r);
                return *until;
            }
            if (!rowWanted(p))
                continue;
            if (r.LinesLeft() < 2) {
                // The row that does not fit is returned as the next start. Something must have
                // been printed first, otherwise a pass could end without moving forward.
                if (!until && printedAny) {
                    printNotes(r);
                    return Stop{e, p, false};
                }
                r.NewPage();
            }
            // Built only once the row is sure to be printed here, because rowText uses up limit
            // markers as a side effect.
            const QString line = rowText(p, true);
            if (p.level <= 20) {
                PrintRow(r, line, group);
                // The counter runs 0, 1, 2, 3, 4, 1, 2, 3, 4 and so on; 0 occurs only at the start
                // of a section or on the increase and decrease rows.
                group = group > 3 ? 1 : group + 1;
            } else {
                // One blank line sets the increase and decrease rows apart from the yields. The
                // decrease row gets its own only when no increase row came just before it.
                if (p.level == 21 || !increasePrinted)
                    r.NewLine();
                group = 0;
                PrintRow(r, line, group);
                increasePrinted = increasePrinted || p.level == 21;
            }
            printedAny = true;
        }
        printNotes(r);
        printedAny = true;
    }
    // The done mark switches off the stop tests in the other bands, so they too run to the end of
    // the list.
    Stop end;
    end.entry = int(sections_.size());
    end.done = true;
    return end;
}

// Steps to the next row. With interpolation the whole yields between two levels are visited as
// well: levels of 25 and 28 give 25, 26, 27 and then the level row 28. When the next level is
// unset its yield counts as 0 and nothing is put in between.
TRationListLayout::Pos TRationListLayout::next(Pos p) const
{
    if (!interpolated_ || p.level >= 20)
        return Pos{p.level + 1, 0};
    const int upper = wholeYield(level("VIAVK", p.level + 1));
    const int cand = p.yield > 0 ? p.yield + 1 : wholeYield(level("VIAVK", p.level)) + 1;
    return cand < upper ? Pos{p.level, cand} : Pos{p.level + 1, 0};
}

QVariant TRationListLayout::level(const char *prefix, int n) const
{
    return section_ ? section_->Row.value(nf(prefix, n)) : QVariant();
}

bool TRationListLayout::rowWanted(const Pos &p) const
{
    if (p.level == 21)
        return increaseRow_;
    if (p.level == 22)
        return decreaseRow_;
    const bool fkIKo = data_.Header.value(QStringLiteral("KDFKIKO")).toBool();
    // When KDFKIKO is set, the two first-calver rows of category 5 are left out.
    if (fkIKo && section_ && section_->Row.value(QStringLiteral("IDFSTTYP")).toInt() == 5 && p.yield == 0 &&
        (p.level == 3 || p.level == 4))
        return false;
    return !yieldText(p).isEmpty();
}

// Gives the row label, or an empty text for a level without a yield, which makes rowWanted skip
// it. The yield output is set for numeric rows only; fixed texts leave it untouched, so rowText's
// -1 keeps them from getting a limit marker.
QString TRationListLayout::yieldText(const Pos &p, int *yield) const
{
    const int category = section_ ? section_->Row.value(QStringLiteral("IDFSTTYP")).toInt() : 0;
    const QVariantMap &h = data_.Header;
    if (p.yield == 0) {
        if (category == 4 && p.level <= 2)
            return p.level == 1 ? QStringLiteral("Äldre kor") : QStringLiteral("1:a kalvare");
        if (category == 5 && p.level <= 4) {
            switch (p.level) {
            case 1: return QStringLiteral("Äldre kor -") + h.value(QStringLiteral("ANTDFKLVKO")).toString() + QStringLiteral(" d f klv");
            case 2: return QStringLiteral("Äldre kor vid klv");
            case 3: return QStringLiteral("1:a kalvare -") + h.value(QStringLiteral("ANTDFKLVFK")).toString() + QStringLiteral(" d f klv");
            default: return QStringLiteral("1:a kalvare vid klv");
            }
        }
        if (p.level > 20 || !RowIsSet(section_->Row, nf("VIAVK", p.level)))
            return QString();
    }
    const int y = p.yield > 0 ? p.yield : wholeYield(level("VIAVK", p.level));
    if (yield)
        *yield = y;
    return QString::number(y);
}

QString TRationListLayout::limitMarker(int y)
{
    // The general maximum rations: the first row that meets a limit gets its marker.
    const QVariantMap &h = data_.Header;
    int which = -1;
    const auto meets = [&](const char *col) { return RowIsSet(h, QString::fromLatin1(col)) && wholeYield(h.value(QString::fromLatin1(col))) == y; };
    // Section 1 can meet either limit, the VITAVKFK one just when KDFKIKO is set; section 5 is
    // tested against VITAVKFK alone.
    if (sectionK_ == 1 && meets("VITAVKKO"))
        which = 0;
    else if (sectionK_ == 1 && h.value(QStringLiteral("KDFKIKO")).toBool() && meets("VITAVKFK"))
        which = 1;
    else if (sectionK_ == 5 && meets("VITAVKFK"))
        which = 1;
    // Each limit is marked once in the whole report. As band 1 prints a row first, the marker does
    // not return in the other bands.
    if (which < 0 || limitMarked_[which] || markers_ >= 2)
        return QString();
    limitMarked_[which] = true;
    const QString marker = markers_ == 0 ? QStringLiteral("¹ ") : QStringLiteral("² ");
    const int limit = wholeYield(h.value(QLatin1String(which == 0 ? "VITAVKKO" : "VITAVKFK")));
    // Notes are stored by marker order, not by limit, so the first one always belongs to "¹"
    // whichever limit was met first.
    if (limit > 0)
        notes_[markers_] = marker + QStringLiteral("generell maxgiva efter kalvning vid ") + QString::number(limit) +
                           QStringLiteral(" kg ") +
                           (h.value(QStringLiteral("KDAVKMJK")).toBool() ? QStringLiteral("mjölk") : QStringLiteral("ECM")) +
                           QStringLiteral(" för ") + (which == 0 ? QStringLiteral("Äldre kor") : QStringLiteral("1:a kalvare")) +
                           QLatin1Char(' ') + h.value(QLatin1String(which == 0 ? "ANTDEKLVKO" : "ANTDEKLVFK")).toString() +
                           QStringLiteral(" dagar efter kalvning");
    ++markers_;
    return marker;
}

// Builds a row as tab-separated cells: label, status letters, then one cell per column of the
// current band.
QString TRationListLayout::rowText(const Pos &p, bool mark)
{
    QString line(QLatin1Char('\t'));
    if (p.level == 21)
        line += QStringLiteral("Ökning kg/ko");
    else if (p.level == 22)
        line += QStringLiteral("Minskning kg/ko");
    else {
        int y = -1;
        const QString text = yieldText(p, &y);
        line += (mark && y >= 0 ? limitMarker(y) : QString()) + text;
    }
    line += QLatin1Char('\t');
    const int category = section_->Row.value(QStringLiteral("IDFSTTYP")).toInt();
    const bool categoryText = (category == 4 && p.level <= 2) || (category == 5 && p.level <= 4);
    // Status letters belong to the stored levels, so interpolated rows in between get none.
    if (p.level <= 20 && p.yield == 0 && (categoryText || RowIsSet(section_->Row, nf("VIAVK", p.level)))) {
        const QString letters = StatusLetters(level("KDOPTTYP", p.level), level("KDOPTSTA", p.level));
        if (!letters.isEmpty())
            line += QLatin1Char(' ') + letters;
    }
    for (const TListColumn &c : columns_) {
        if (!bandCols_.contains(c.ColNr))
            continue;
        // The tab is added even when the cell stays empty; otherwise later amounts would slide
        // into the wrong column.
        line += QLatin1Char('\t');
        if (c.ColumnType == lctFeed) {
            if (p.level <= 20) {
                QVariant a;
                if (p.yield > 0) {
                    const auto it = data_.Interpolated.constFind({p.yield, c.FoderId});
                    // Interpolated amounts exist for sections 1 to 9 only, so sections 10 and 11
                    // leave these cells empty.
                    if (it != data_.Interpolated.constEnd() && sectionK_ >= 1 && sectionK_ <= 9)
                        a = (*it)[sectionK_];
                } else if (const auto it = section_->Feeds.constFind(c.FoderId); it != section_->Feeds.constEnd()) {
                    a = it->value(nf("VIGIVA", p.level));
                }
                if (a.isValid() && !a.isNull()) {
                    // Amounts are stored per day; 6 kg with 4 feedings prints as 1.50 per meal.
                    const double v = a.toDouble() / (perMeal_ ? c.UtfPerDag : 1);
                    line += FormatFloat(QStringLiteral("#0.00"), v);
                    if (!usedFeeds_.contains(c.FoderId))
                        usedFeeds_ << c.FoderId;
                }
            } else if (const auto it = section_->Presets.constFind(c.FoderId); it != section_->Presets.constEnd()) {
                const QVariant v = it->value(p.level == 21 ? QStringLiteral("VIOKN") : QStringLiteral("VIMINSKN"));
                if (v.isValid() && !v.isNull())
                    line += FormatFloat(QStringLiteral("#0.00"), v.toDouble());
            }
        } else if (p.level <= 20 && p.yield == 0) {
            const auto it = section_->Controls.constFind(c.ColumnId);
            if (it != section_->Controls.constEnd()) {
                const QVariant v = it->value(nf("FKVARDE", p.level));
                if (v.isValid() && !v.isNull())
                    line += FormatFloat(DecimalMask(c.AntDec), v.toDouble());
            }
        }
    }
    return line;
}

void TRationListLayout::PrintRow(BaseReport &r, const QString &line, int groupCounter)
{
    PrintListRow(r, line, groupCounter, choices_.Shade, rowCounter_);
}

// Prints each pending note once, below the rows printed so far. When both are due together, the
// line feed after the first already separates them, so the second adds none before it.
void TRationListLayout::printNotes(BaseReport &r)
{
    bool justPrinted = false;
    for (int i = 0; i < 2; ++i) {
        if (notes_[i].isEmpty() || notePrinted_[i])
            continue;
        if (!(i == 1 && justPrinted))
            r.NewLine();
        r.PrintLeft(notes_[i], r.MarginLeft());
        r.NewLine();
        notePrinted_[i] = true;
        justPrinted = i == 0;
    }
}

// ---------------------------------------------------------------- window

TQlmodlRappForm::TQlmodlRappForm(const QString &reportFile, platform::sql::Connection &herd, const TListCatalogues &cat,
                                 const TReportPageSettings &page, int period, QWidget *parent)
    : TReportForm(reportFile, parent), herd_(herd), cat_(cat), page_(page), period_(period)
{
}

TQlmodlRappForm::~TQlmodlRappForm() = default;

void TQlmodlRappForm::BindReport(BaseReport &report)
{
    // The data must be loaded first, since the layout takes its header and sections from it. The
    // layout is bound only when StopWithMessage does not stop the job.
    data_ = LoadRationListData(herd_, IdQlmst, period_, ShowInterpolated);
    layout_ = std::make_unique<TRationListLayout>(Choices, data_, cat_, page_, ShowInterpolated);
    if (!StopWithMessage(*this, layout_->NothingToPrintText()))
        layout_->Bind(report);
}
