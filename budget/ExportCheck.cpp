/*
 * Turns a one-day feeding check into a fixed-width record inside a small XML file and supplies
 * what goes with sending it: the checks to choose from, the texts for periods and missing
 * balances, and the tests of address and connection. An export reads the check's dates, head count
 * and balances, totals its feeds per day against the herd feedstuff list, and writes the file
 * last, so a figure that does not fit stops it before the file is touched. The code relies on the
 * global herd connection and NorFor module being set up first.
 */
#include "budget/ExportCheck.h"

#include "app/Globals.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtData.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtSystem.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "norfor/NorForDataMixtures.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"
#include "platform/core/TextCodec.h"
#include "platform/core/Paths.h"

#include <QFile>
#include <QHostAddress>
#include <QSqlQuery>
#include <QUrl>

#include <memory>

namespace {

const QString kExportFile = QStringLiteral("mcexp.dat");
const QString kCrLf = QStringLiteral("\r\n");
const QString kNelBal = QStringLiteral("NEL_bal");
const QString kAatBal = QStringLiteral("AAT_bal");
constexpr double kNan = 1e180;   // a NorFor value at or beyond this is missing

// The day totals of the fed feeds that the herd feedstuff list knows.
struct TFeedTotals {
    bool anyFound = false;
    double dm = 0, dmConc = 0, dmBought = 0, protein = 0;
    double cost = 0, costConc = 0, costBought = 0;
};

// Both dates are invalid when the check does not exist.
struct TCheckHeader {
    QDate from;
    QDate to;   // invalid when the check has no end date
};

// Opens one of the check tables narrowed to a single check. Filter and index are set before Open,
// an empty index name leaves the order unset, and the caller owns the returned table.
std::unique_ptr<TUniTable> openCheckTable(const QString &name, int checkId, const QString &index)
{
    auto table = std::make_unique<TUniTable>(DbGlobals->CurBesConnection->database(), DbTableName(2, name));
    table->SetFilterSQL(QStringLiteral("IDEFK = ?"), {checkId});
    if (!index.isEmpty())
        DbGlobals->SetIndex(*table, index);
    table->Open();
    return table;
}

TCheckHeader readCheckHeader(int checkId)
{
    TCheckHeader header;
    auto check = openCheckTable(QStringLiteral("BESEFK"), checkId, QString());
    if (!check->IsEmpty()) {
        header.from = check->FieldByName(QStringLiteral("DAEFKFOM")).AsDate();
        header.to = check->FieldByName(QStringLiteral("DAEFKTOM")).AsDate();
    }
    return header;
}

// N: the head counts of the check's categories, null counting 0.
double sumAnimals(int checkId)
{
    auto categories = openCheckTable(QStringLiteral("BESEFKK"), checkId, QString());
    double n = 0;
    for (categories->First(); !categories->Eof(); categories->Next())
        n += categories->FieldByName(QStringLiteral("ANDJUR")).AsInteger();
    return n;
}

// The value of a result row; `missing` when the check has no such row.
double balanceValue(TUniTable &results, const QString &paramId, bool &missing)
{
    // Set on every call, so a flag left from an earlier parameter cannot survive.
    missing = !results.Locate(QStringLiteral("PARAMID"), paramId);
    return missing ? 0.0 : results.FieldByName(QStringLiteral("FKVARDE")).AsFloat();
}

// The concentrate share of a feed from its particle size.
double concentrateShare(TDataSet &feed)
{
    const double ps = feed.FieldByName(QStringLiteral("PS")).AsFloat();
    // The out-of-range values are handled before the mixture test, so a mixture with a missing
    // size counts wholly as concentrate and its ingredients are not looked up. For other feeds the
    // limit itself belongs to concentrate: 6 gives 1 and 6.5 gives 0.
    if (ps <= -kNan)
        return 0;
    if (ps >= kNan)
        return 1;
    if (feed.FieldByName(QStringLiteral("IsMixture")).AsBoolean())
        return MixtureConcentrateShare(feed.FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString());
    return ps > 6 ? 0 : 1;
}

// The bought share of a feed from its own-crop percentage.
double boughtShare(TDataSet &feed)
{
    const double ownCrop = feed.FieldByName(QStringLiteral("OwnCrop_pct")).AsFloat();
    // Values outside 0 to 100 are clamped, which also makes a huge missing-value number count as
    // nothing bought. An own-crop share of 25 gives 0.75.
    if (ownCrop < 0)
        return 1;
    if (ownCrop > 100)
        return 0;
    return (100 - ownCrop) / 100;
}

// öre per kg: the actual price, else the price, else 0.
double feedPrice(TDataSet &feed)
{
    const double actual = feed.FieldByName(QStringLiteral("PriceActual_Kg")).AsFloat();
    if (actual > 0)
        return actual;
    const double price = feed.FieldByName(QStringLiteral("Price_Kg")).AsFloat();
    return price > 0 ? price : 0;
}

// kg fed per day: the check's amount over its days; the whole amount when
// the day count is missing or 0.
double kgPerDay(TDataSet &row)
{
    const double fed = row.FieldByName(QStringLiteral("VIUTF")).AsFloat();
    const int days = row.FieldByName(QStringLiteral("ANDAG")).AsInteger();
    return days != 0 ? fed / days : fed;
}

// Adds d kg of one feed to the totals. With 10 kg at 35 % dry matter, CP 150, a price of 180 öre,
// concentrate share 1 and bought share 0.5, dm grows by 3.5, dmBought by 1.75, protein by 525,
// cost by 18 and costBought by 9. Dividing by 100 turns the percentage into kg and öre into
// kronor.
void addFeed(TFeedTotals &t, TDataSet &feed, double d)
{
    const double dmPct = feed.FieldByName(QStringLiteral("DM_pct")).AsFloat();
    const double c = concentrateShare(feed);
    const double b = boughtShare(feed);
    const double p = feedPrice(feed);
    t.anyFound = true;
    t.dm += dmPct * d / 100;
    t.dmConc += dmPct * d * c / 100;
    t.dmBought += dmPct * d * b / 100;
    t.protein += dmPct * d / 100 * feed.FieldByName(QStringLiteral("CP")).AsFloat();
    t.cost += p * d / 100;
    t.costConc += p * d * c / 100;
    t.costBought += p * d * b / 100;
}

TFeedTotals sumFeeds(int checkId)
{
    TFeedTotals totals;
    auto fed = openCheckTable(QStringLiteral("BESEFKF"), checkId, QStringLiteral("PRIMARY"));
    TClientDataSet feeds;
    // The search moves a clone's cursor, so the current row of the shared feedstuff list stays
    // where it is for the windows showing it.
    CloneClientCursor(NorForData->cdsHerdFeedStuffs, feeds, true);
    feeds.SetIndexFieldNames(QStringLiteral("FormattedFeedStuffID"));
    QString lastId;
    bool found = false;
    bool first = true;
    for (fed->First(); !fed->Eof(); fed->Next()) {
        const QString id = fed->FieldByName(QStringLiteral("IDFODNR")).AsString();
        // Rows with the same feed following each other reuse the last lookup, found or not, and
        // each still adds its own amount. The first flag forces a lookup for the first row, when
        // lastId does not yet come from any row.
        if (first || id != lastId) {
            found = feeds.Locate(QStringLiteral("FormattedFeedStuffID"), id);
            lastId = id;
            first = false;
        }
        // Feeds unknown to the herd list are left out of the totals without a message. If none is
        // known, anyFound stays false and the export gives up.
        if (found)
            addFeed(totals, feeds, kgPerDay(*fed));
    }
    return totals;
}

// One field of the record; a figure that does not fit names the field.
QString numberField(const QString &title, double value, int width, int decimals)
{
    // The formatter's message alone would not tell which of the many figures was too wide, so the
    // title is put before it.
    try {
        return FormatFixedWidth(value, width, decimals);
    } catch (const platform::Exception &e) {
        throw platform::Exception(title + QStringLiteral(": ") + e.message());
    }
}

// The fields follow each other without separators, so order and widths are the format itself:
// changing one shifts everything after it.
QString buildRecord(const TCheckHeader &header, double animals, const TFeedTotals &t, double nel, double aat)
{
    const QString format = QStringLiteral("yyyymmdd");
    // A check without an end date covers its start day only, here as in the period text.
    const QDate to = header.to.isValid() ? header.to : header.from;
    QString r;
    r += TDbGlobals::PaddedHerdId(Globals->IDFORNR, Globals->IDBESNR);
    r += FormatDateOrZeros(format, header.from);
    r += FormatDateOrZeros(format, to);
    r += QStringLiteral("U");
    r += numberField(QStringLiteral("Antal djur"), animals, 5, 1);
    r += numberField(QStringLiteral("Torrsubstans"), t.dm, 7, 1);
    r += numberField(QStringLiteral("Torrsubstans kraftfoder"), t.dmConc, 7, 1);
    r += numberField(QStringLiteral("Torrsubstans köpt foder"), t.dmBought, 7, 1);
    r += numberField(QStringLiteral("Råprotein"), t.protein, 10, 1);
    r += numberField(QStringLiteral("Foderkostnad"), t.cost, 9, 0);
    r += numberField(QStringLiteral("Kostnad kraftfoder"), t.costConc, 9, 0);
    r += numberField(QStringLiteral("Kostnad köpt foder"), t.costBought, 9, 0);
    // The head count goes in a second time, now six wide and without decimals; the first was five
    // wide with one.
    r += numberField(QStringLiteral("Antal djur"), animals, 6, 0);
    // Ten blanks hold the place of two unused fields so that the balances keep their positions.
    r += BlankString(6);
    r += BlankString(4);
    r += numberField(QStringLiteral("NEL-balans"), nel, 5, 1);
    r += numberField(QStringLiteral("AAT-balans"), aat, 5, 1);
    return r;
}

// Writes the lines, each followed by CR LF, in code page 1252; the file is
// replaced only when the whole text was written.
void writeExportFile(const QString &fileName, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + kCrLf;
    platform::ReplaceFile(fileName, platform::EncodeCp1252(text));
}

// Returns a reference to a function-local static, so the setter can assign through it and the
// object exists at first use whatever the order of initialisation.
std::function<bool()> &internetProbe()
{
    static std::function<bool()> probe;
    return probe;
}

} // namespace

// Lists the checks that have a calculation date and at least one result row, the latest start
// first and the higher id first among equal starts.
QList<TSendableCheck> SendableChecks()
{
    QList<TSendableCheck> checks;
    const QString checkTable = DbTableName(2, QStringLiteral("BESEFK"));
    const QString resultTable = DbTableName(2, QStringLiteral("BESEFKFK"));
    QSqlQuery q = DbGlobals->CurBesConnection->query(
        QStringLiteral("SELECT IDEFK, BENAMN, DAEFKFOM, DAEFKTOM FROM %1 c WHERE DAEFKBER IS NOT NULL "
                       "AND EXISTS (SELECT 1 FROM %2 r WHERE r.IDEFK = c.IDEFK) "
                       "ORDER BY DAEFKFOM DESC, IDEFK DESC")
            .arg(checkTable, resultTable));
    const QString format = FormatSettings().ShortDateFormat;
    while (q.next()) {
        const QString name = q.value(1).toString();
        // Only the first ten characters are parsed, so a stored time after the date does no harm.
        const QString from = FormatDateTime(format, QDate::fromString(q.value(2).toString().left(10), Qt::ISODate));
        TSendableCheck check;
        check.Id = q.value(0).toInt();
        // A check with no end date shows as start and name; otherwise both dates are joined by a
        // dash before the name.
        if (q.value(3).isNull() || q.value(3).toString().isEmpty())
            check.Text = from + QStringLiteral(" ") + name;
        else
            check.Text = from + QStringLiteral(" - ")
                       + FormatDateTime(format, QDate::fromString(q.value(3).toString().left(10), Qt::ISODate))
                       + QStringLiteral(" ") + name;
        checks << check;
    }
    return checks;
}

QString ExportFileName(const QString &dataFolder) { return platform::paths::join(dataFolder, kExportFile); }

// Returns true only after the file is written. Another kind, an id of 0 or less, or a check
// without known feeds returns false with RecordCount -1 and an empty Error, while an exception
// also fills Error. The caller must tell these cases apart by that text.
bool ExportCheck(const QString &dataFolder, TExportKind kind, int checkId, TExportCheckResult &result)
{
    result = TExportCheckResult();
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"), QStringLiteral("<Foderdata>")};
    try {
        if (kind == TExportKind::OneDayCheck && checkId > 0) {
            const TCheckHeader header = readCheckHeader(checkId);
            const double animals = sumAnimals(checkId);
            auto results = openCheckTable(QStringLiteral("BESEFKFK"), checkId, QStringLiteral("PARAMID"));
            // A missing balance does not stop the export: it is sent as 0 and the flag lets the
            // caller tell the user.
            const double nel = balanceValue(*results, kNelBal, result.NelMissing);
            const double aat = balanceValue(*results, kAatBal, result.AatMissing);
            const TFeedTotals totals = sumFeeds(checkId);
            if (totals.anyFound) {
                lines << QStringLiteral("<Period Row=\"") + buildRecord(header, animals, totals, nel, aat)
                             + QStringLiteral("\"/>");
                const QDate to = header.to.isValid() ? header.to : header.from;
                lines << QStringLiteral("</Foderdata>");
                writeExportFile(ExportFileName(dataFolder), lines);
                result.SentPeriods << SentPeriodText(header.from, to, QStringLiteral("U"));
                // Takes off the XML declaration and the opening and closing tags: four lines leave
                // one record.
                result.RecordCount = int(lines.size()) - 3;
                return true;
            }
        }
    } catch (const std::exception &e) {
        result.Error = ErrorTextInSwedish(e);
        // A failed export must not leave a period marked as sent; the flags for missing balances
        // keep what was found.
        result.SentPeriods.clear();
    }
    result.RecordCount = -1;
    return false;
}

// Takes what is left after roughage as concentrate: 40 % roughage gives 0.6. Without the data
// module or globals, or when the calculation fails or throws, the mixture counts wholly as
// concentrate. The price is filled in by the call but not used here.
double MixtureConcentrateShare(const QString &formattedId)
{
    double roughage = 0, price = 0;
    try {
        if (NorForData && Globals
            && CalcMixtureRoughage(NorForData->NorForConnection(), formattedId, Globals->HerdKey(), roughage, price))
            return (100 - roughage) / 100;
    } catch (const std::exception &) {
    }
    return 1;
}

// Starts from fixed names and replaces each one found in the catalogue, so the message always has
// something to show. Without the module, or after an exception, the names not yet replaced remain.
TBalanceParamNames BalanceParamNames()
{
    TBalanceParamNames names{QStringLiteral("NEL-bal, %"), QStringLiteral("AAT-bal, %")};
    if (!NorForData)
        return names;
    try {
        // Opens the shared catalogue when needed and leaves it open; the search itself uses a
        // clone.
        if (!NorForData->cdsOFCParameter.Active())
            NorForData->cdsOFCParameter.Open();
        TClientDataSet catalogue;
        CloneClientCursor(NorForData->cdsOFCParameter, catalogue, true);
        catalogue.SetIndexFieldNames(QStringLiteral("OFCParameterID"));
        auto nameOf = [&catalogue](const QString &id, QString &name) {
            if (catalogue.Locate(QStringLiteral("OFCParameterID"), id))
                name = catalogue.FieldByName(QStringLiteral("ShortName")).AsString() + QStringLiteral(", ")
                     + catalogue.FieldByName(QStringLiteral("Unit")).AsString();
        };
        nameOf(kNelBal, names.Nel);
        nameOf(kAatBal, names.Aat);
    } catch (const std::exception &) {
    }
    return names;
}

QString BalanceMissingMessage(const TBalanceParamNames &names, bool nelMissing, bool aatMissing)
{
    const QString format = QStringLiteral("%1 saknas som resultatmått\rmen data sänds ändå till Kvadrantvyen!");
    auto quoted = [](const QString &s) { return QStringLiteral("'") + s + QStringLiteral("'"); };
    // With both missing, the first name is put ahead of the formatted sentence, which has just one
    // placeholder, giving 'A' och 'B' saknas and so on. With none missing the result is a null
    // string.
    if (nelMissing && aatMissing)
        return quoted(names.Nel) + QStringLiteral(" och ") + format.arg(quoted(names.Aat));
    if (nelMissing)
        return format.arg(quoted(names.Nel));
    if (aatMissing)
        return format.arg(quoted(names.Aat));
    return QString();
}

// Joins the parts with semicolons, as in 2024-01-01;2024-01-31;U under an ISO short date format.
// ParseSentPeriod reads this text back, so the two must change together.
QString SentPeriodText(const QDate &from, const QDate &to, const QString &type)
{
    const QString format = FormatSettings().ShortDateFormat;
    return FormatDateTime(format, from) + QStringLiteral(";") + FormatDateTime(format, to) + QStringLiteral(";")
         + type;
}

bool ParseSentPeriod(const QString &text, TSentPeriod &period)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() != 3)
        return false;
    // The parts are checked from left to right and written straight into period, so after a false
    // result it may be partly filled and should not be used. An empty type is refused.
    return TryTextToDateLocale(parts.at(0), period.From) && TryTextToDateLocale(parts.at(1), period.To)
        && !(period.Type = parts.at(2)).isEmpty();
}

// Gives the Swedish label of a one-letter period type, such as the U written by ExportCheck. The
// comparison is case-sensitive, and an unknown letter gives a null string.
QString SendKindText(const QString &kind)
{
    if (kind == QLatin1String("R"))
        return QStringLiteral("Månad");
    if (kind == QLatin1String("S"))
        return QStringLiteral("Utfodringsperiod");
    if (kind == QLatin1String("U"))
        return QStringLiteral("Utfodringskontroll");
    if (kind == QLatin1String("P"))
        return QStringLiteral("Planerad utfodring");
    return QString();
}

bool IsSecureSendAddress(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return true;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A host name that is not a literal IP address makes a null address and is refused without a
    // name lookup.
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

bool ExportInternetConnected()
{
    const std::function<bool()> &probe = internetProbe();
    // A probe that has been set replaces the real connection test entirely.
    return probe ? probe() : IsInternetConnected();
}

// Passing an empty function brings the real connection test back. The probe is shared by the whole
// process, so it stays until it is set again.
void SetExportInternetProbe(std::function<bool()> probe) { internetProbe() = std::move(probe); }
