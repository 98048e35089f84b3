// The settings object's operations on the current herd and period: herd
// numbers, selecting and loading the herd, the yes/no questions of the menus,
// the herd register's import and synchronisation columns, name look-ups, the
// dominant breed, the herd settings of RV_BESVAR and the feedstuff-usage rules.
#include "app/Globals.h"

#include "app/MessageDlg.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/SqlDataSet.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace {

// SelectHerd and LoadCurrentHerd both cut the name to this length, so it does not depend on which
// of them set it.
constexpr int kHerdNameLength = 28;

// The bits of a feedstuff action set.
constexpr unsigned kActionDelete = 1, kActionChange = 2, kActionRemove = 4;

// Gives null unless the shared connection exists and is open. Callers take null as "no database"
// and return a neutral answer. DbGlobals keeps ownership, and the methods here fetch the pointer
// anew on each call rather than storing it.
TSqlConnection *commonDb() { return DbGlobals && DbGlobals->CommonConnection && DbGlobals->CommonConnection->isOpen() ? DbGlobals->CommonConnection.get() : nullptr; }
TSqlConnection *herdDb() { return DbGlobals && DbGlobals->CurBesConnected() ? DbGlobals->CurBesConnection.get() : nullptr; }

// Null gives an invalid QDateTime, which stands for "no date" in the herd's fields. A value that
// does not convert to a date-time is tried as a plain date and placed at midnight.
QDateTime toDateTime(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    QDateTime d = v.toDateTime();
    if (!d.isValid())
        d = QDateTime(v.toDate(), QTime(0, 0));
    return d;
}

// A date column's stored value: null for no date.
QVariant dateValue(const QDateTime &d)
{
    return d.isValid() ? QVariant(d.date().toString(u"yyyy-MM-dd"_s)) : QVariant();
}

// Blanks around the number are accepted, but other text throws EConvertError. ParseHerdNumber,
// ShortFeedStuffId and FullFeedStuffId let that exception through, so their callers must expect it
// besides a false or empty result.
int toNumber(const QString &part)
{
    bool ok = false;
    const int n = part.trimmed().toInt(&ok);
    if (!ok)
        throw platform::EConvertError(u"'%1' is not a valid integer value"_s.arg(part));
    return n;
}

// A null connection counts as no rows, which lets the question methods pass herdDb() or commonDb()
// straight in without a test of their own.
bool hasRows(TSqlConnection *c, const QString &sql, const QVariantList &values = {})
{
    if (!c)
        return false;
    QSqlQuery q = c->query(sql, values);
    return q.next();
}

// A text column's value of the first row; empty without one.
QString firstText(TSqlConnection *c, const QString &sql, const QVariantList &values)
{
    if (!c)
        return QString();
    QSqlQuery q = c->query(sql, values);
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

// --- Herd numbers and feedstuff identifiers ----------------------------------------

bool ParseHerdNumber(const QString &text, int &association, int &herd)
{
    // The dash must follow one or two characters: "7-1234" goes on, while "123-4" has its dash at
    // index 3 and is refused, as is text without a dash.
    const qsizetype dash = text.indexOf(u'-');
    if (dash != 1 && dash != 2)
        return false;
    // A longer herd part would be cut to six characters and name another herd.
    if (text.size() - dash - 1 > 6)
        return false;
    const QString normal = NormalizeHerdId(text);
    if (normal.size() < 3 || normal.at(2) != u'-')
        return false;
    // The dash was just checked to be at index 2, so the association is the two characters before
    // it and the herd up to six after it: "07-001234" gives 7 and 1234. Zero or negative numbers
    // are refused, and the output arguments are written only on success.
    const int a = toNumber(normal.left(2));
    const int h = toNumber(normal.mid(3, 6));
    if (a <= 0 || h <= 0)
        return false;
    association = a;
    herd = h;
    return true;
}

namespace {
// The numbers of the first three "-"-separated parts; empty and 0 parts give
// 0 (dropped by the callers).
QList<int> feedStuffParts(const QString &id)
{
    QList<int> numbers;
    const QStringList parts = id.split(u'-');
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        numbers << (parts.at(i).trimmed().isEmpty() ? 0 : toNumber(parts.at(i)));
    return numbers;
}
} // namespace

// Removes leading zeros and zero parts, so "001-0020-000" becomes "1-20". An identifier without a
// dash is returned as it stands, and only the first three parts of a dashed one are used.
QString ShortFeedStuffId(const QString &id)
{
    if (id.trimmed().isEmpty())
        return QString();
    if (!id.contains(u'-'))
        return id;
    QStringList kept;
    for (int n : feedStuffParts(id))
        if (n != 0)
            kept << QString::number(n);
    return kept.join(u'-');
}

QString FullFeedStuffId(const QString &typed)
{
    if (typed.trimmed().isEmpty())
        return QString();
    if (!typed.contains(u'-'))
        return typed;
    const QList<int> parts = feedStuffParts(typed);
    QStringList kept;
    for (int i = 0; i < parts.size(); ++i) {
        if (parts.at(i) == 0)
            continue;
        // The second part is four digits wide and the others three, but whichever part is kept
        // first gets three. So "1-20-3" gives "001-0020-003", while "0-20-3" drops the zero and
        // gives "020-003".
        const int width = kept.isEmpty() || i != 1 ? 3 : 4;
        kept << ZeroFillLeft(QString::number(parts.at(i)), width).left(width);
    }
    return kept.join(u'-');
}

// --- Selecting and loading the herd -------------------------------------------------

QString TGlobals::HerdDatabaseName() const { return TDbGlobals::HerdDbName(IDBESNR); }

// The herd numbers, name and register values are taken over before the database is touched, so
// they stay set even when opening fails. The result speaks only of the database step and is false
// when no opening was asked for.
bool TGlobals::SelectHerd(int association, int herd, const QString &name, const THerdRegisterValues &values,
                          bool openDatabase, bool reportFailures)
{
    IDFORNR = association;
    IDBESNR = herd;
    CurrentHerdName = name.left(kHerdNameLength);
    DAANDRING = values.DAANDRING;
    DAHAMTNING = values.DAHAMTNING;
    KDIMPORT = values.KDIMPORT;
    DAPROV = values.DAPROV;
    DTLASTSYNC = values.DTLASTSYNC;
    if (!openDatabase || !DbGlobals)
        return false;
    // A number below 1 means that no herd is selected, so the herd database is closed rather than
    // left open on the former herd.
    if (association < 1 || herd < 1)
        return DbGlobals->CloseCurBes();
    return DbGlobals->OpenCurBes(TDbGlobals::HerdDbName(herd), reportFailures);
}

bool TGlobals::SelectHerdByNumber(const QString &typed, const QString &name, const THerdRegisterValues &values)
{
    int association = 0, herd = 0;
    if (!ParseHerdNumber(typed, association, herd))
        return false;
    // SelectHerd answers false when it is told not to open a database, so its result is dropped.
    // True from this method means only that the number could be read; the herd database is not
    // opened here.
    SelectHerd(association, herd, name, values, false, false);
    return true;
}

// Mirrors the assignments in SelectHerd. A new register value has to be added in both places, and
// also to the queries of OpenHerd and LoadCurrentHerd that fill it.
THerdRegisterValues TGlobals::CurrentRegisterValues() const
{
    THerdRegisterValues v;
    v.DAANDRING = DAANDRING;
    v.DAHAMTNING = DAHAMTNING;
    v.KDIMPORT = KDIMPORT;
    v.DAPROV = DAPROV;
    v.DTLASTSYNC = DTLASTSYNC;
    return v;
}

// Reads the register row first and lets SelectHerd do the switch. When the common database is
// closed or the herd is not registered, it returns false before anything changes, so the former
// herd stays selected.
bool TGlobals::OpenHerd(int association, int herd, bool reportFailures)
{
    TSqlConnection *c = commonDb();
    if (!c)
        return false;
    QSqlQuery q = c->query(u"SELECT IDFORNR, IDBESNR, BEBESNAMN, DAANDRING, DAHAMTNING, KDIMPORT, DAPROV, DTLASTSYNC "
                           u"FROM rv_besreg WHERE KDAPPL1 = ? AND IDFORNR = ? AND IDBESNR = ?"_s,
                           {true, association, herd});
    if (!q.next())
        return false;
    THerdRegisterValues v;
    v.DAANDRING = toDateTime(q.value(3));
    v.DAHAMTNING = toDateTime(q.value(4));
    v.KDIMPORT = q.value(5).toInt() == 1;
    v.DAPROV = toDateTime(q.value(6));
    v.DTLASTSYNC = toDateTime(q.value(7));
    return SelectHerd(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), v, true, reportFailures);
}

// Refreshes the fields of a herd that is already selected, so both numbers must be set and both
// connections open. A missing register row is no failure: the earlier register values stay, while
// the cow places and report choices are still read from the herd database.
bool TGlobals::LoadCurrentHerd()
{
    TSqlConnection *h = herdDb();
    TSqlConnection *c = commonDb();
    if (!h || !c || IDFORNR <= 0 || IDBESNR <= 0)
        return false;
    QSqlQuery q = c->query(u"SELECT BEBESNAMN, DAANDRING, DAHAMTNING, KDIMPORT, DAPROV, DTLASTSYNC FROM rv_besreg "
                           u"WHERE KDAPPL1 = ? AND IDFORNR = ? AND IDBESNR = ?"_s,
                           {true, IDFORNR, IDBESNR});
    if (q.next()) {
        CurrentHerdName = q.value(0).toString().left(kHerdNameLength);
        DAANDRING = toDateTime(q.value(1));
        DAHAMTNING = toDateTime(q.value(2));
        KDIMPORT = q.value(3).toInt() == 1;
        DAPROV = toDateTime(q.value(4));
        DTLASTSYNC = toDateTime(q.value(5));
    }
    QSqlQuery places = h->query(u"SELECT KOPLATSER FROM rv_besupp LIMIT 1"_s);
    CowPlaces = places.next() ? places.value(0).toInt() : 0;
    ReadReportChoices();
    return true;
}

bool TGlobals::LoadCurrentPeriod()
{
    // Cleared before the connection test, so that a closed database or a herd without periods
    // leaves nothing of the former herd behind. HasCurrentPeriod relies on 0 meaning "no period".
    IdPnr = 0;
    DAPROVMJK = DAPERSLUT = DAPERSTART = QDateTime();
    TSqlConnection *h = herdDb();
    if (!h)
        return false;
    // The current period is the one with the highest IDPNR; LatestPeriodCalculated and
    // PreviousTestMilkingDate order the rows the same way.
    QSqlQuery q = h->query(u"SELECT IDPNR, DAPROVMJK, DAPERSLUT, DAPERSTART FROM rv_bespm ORDER BY IDPNR DESC LIMIT 1"_s);
    if (!q.next())
        return false;
    IdPnr = q.value(0).toInt();
    DAPROVMJK = toDateTime(q.value(1));
    DAPERSLUT = toDateTime(q.value(2));
    DAPERSTART = toDateTime(q.value(3));
    return true;
}

int TGlobals::CountHerds() const
{
    TSqlConnection *c = commonDb();
    if (!c)
        return 0;
    // The KDAPPL1 condition matches the one in HerdExists and OpenHerd, so only herds that those
    // two can find are counted.
    return c->scalar(u"SELECT COUNT(*) FROM rv_besreg WHERE KDAPPL1 = ?"_s, {true}).toInt();
}

bool TGlobals::HerdExists(int association, int herd) const
{
    return hasRows(commonDb(), u"SELECT 1 FROM rv_besreg WHERE KDAPPL1 = ? AND IDFORNR = ? AND IDBESNR = ?"_s,
                   {true, association, herd});
}

// --- Questions about the herd's data ---------------------------------------------------

bool TGlobals::HasCurrentPeriod() const { return herdDb() && HerdKey() > 0 && IdPnr > 0; }

bool TGlobals::LatestPeriodCalculated() const
{
    TSqlConnection *h = herdDb();
    if (!h)
        return false;
    // Asks the newest stored row and not IdPnr, so the answer does not depend on LoadCurrentPeriod
    // having run. A null flag or an empty table gives false.
    QSqlQuery q = h->query(u"SELECT PERBER FROM rv_bespm ORDER BY IDPNR DESC LIMIT 1"_s);
    return q.next() && q.value(0).toInt() == 1;
}

bool TGlobals::HasRecentFeedHistory() const
{
    // The comparison is strict, so a row exactly 15 months before IdPnr does not count. There is
    // no upper limit.
    return hasRows(herdDb(), u"SELECT 1 FROM rv_bestabhnf WHERE IDPNR > ? LIMIT 1"_s, {PeriodSubMonths(IdPnr, 15)});
}

bool TGlobals::HasMonthData() const { return hasRows(herdDb(), u"SELECT 1 FROM rv_besman LIMIT 1"_s); }

bool TGlobals::HasAnimals() const { return hasRows(herdDb(), u"SELECT 1 FROM rv_induu LIMIT 1"_s); }

bool TGlobals::HasCalculatedPeriods() const
{
    return hasRows(herdDb(), u"SELECT 1 FROM rv_bespm WHERE PERBER = ? LIMIT 1"_s, {true});
}

bool TGlobals::HasLactationCurves() const { return hasRows(herdDb(), u"SELECT 1 FROM rv_beslaktk LIMIT 1"_s); }

bool TGlobals::HasMilkPriceDate() const
{
    TSqlConnection *h = herdDb();
    if (!h)
        return false;
    QSqlQuery q = h->query(u"SELECT DASENPROV FROM rv_mjkprvar LIMIT 1"_s);
    return q.next() && !q.value(0).isNull();
}

int TGlobals::PreviousPeriod() const { return PeriodSubMonths(IdPnr, 1); }

int TGlobals::FirstStartedPeriod() const
{
    TSqlConnection *h = herdDb();
    if (!h)
        return 0;
    // MIN over no matching rows is null, which toInt turns into 0, the same answer as without a
    // herd database.
    return h->scalar(u"SELECT MIN(IDPNR) FROM rv_bespm WHERE DAPERSTART IS NOT NULL"_s).toInt();
}

QDateTime TGlobals::PreviousTestMilkingDate() const
{
    TSqlConnection *h = herdDb();
    if (!h)
        return {};
    // The rows come newest first and the loop keeps the last one it reads. With two or more
    // periods that is the second newest; with a single period its own date is returned, and with
    // none the result is invalid.
    QSqlQuery q = h->query(u"SELECT DAPROVMJK FROM rv_bespm ORDER BY IDPNR DESC LIMIT 2"_s);
    QVariant value;
    while (q.next())
        value = q.value(0);
    return toDateTime(value);
}

// --- Herd register upkeep ----------------------------------------------------------------

void TGlobals::SetHerdImportState(int association, int herd, const QDateTime &fetchDate, bool imported,
                                  const QDateTime &testDate)
{
    TSqlConnection *c = commonDb();
    if (!c || association <= 0 || herd <= 0)
        return;
    QSqlQuery q = c->query(u"UPDATE rv_besreg SET DAHAMTNING = ?, KDIMPORT = ?, DAPROV = ? "
                           u"WHERE KDAPPL1 = ? AND IDFORNR = ? AND IDBESNR = ?"_s,
                           {dateValue(fetchDate), imported, dateValue(testDate), true, association, herd});
    // When no register row was changed, the fields in memory are left alone too, so they do not
    // show a state that was not stored.
    if (q.numRowsAffected() <= 0)
        return;
    // Only the selected herd has a copy of these values in memory; for another herd the register
    // row is all there is to change.
    if (association == IDFORNR && herd == IDBESNR) {
        KDIMPORT = imported;
        DAPROV = testDate.isValid() ? testDate : QDateTime();
    }
}

void TGlobals::UpdateHerdImportState(int association, int herd, const QDateTime &testDate)
{
    TSqlConnection *c = commonDb();
    if (!c || association <= 0 || herd <= 0)
        return;
    const qint64 key = TDbGlobals::HerdKey(association, herd);
    bool imported = false;
    // Fixed table names of the former import, in the order they are asked.
    for (const QString &table : {u"rv_q47009"_s, u"rv_q47002"_s, u"rv_q47010"_s, u"rv_q47012"_s}) {
        // A table name cannot be a bound parameter, so it is put into the text from the fixed
        // list, while the herd key is bound. The first table with a row settles the answer and the
        // rest are not asked.
        if (hasRows(c, u"SELECT 1 FROM %1 WHERE IDBFORBES = ? LIMIT 1"_s.arg(table), {key})) {
            imported = true;
            break;
        }
    }
    SetHerdImportState(association, herd, DAHAMTNING, imported, testDate);
}

void TGlobals::CheckImportedData()
{
    // The former per-herd import files are never listed in this program.
    if (!DbGlobals || DbGlobals->ImportDbfFiles.isEmpty())
        return;
}

bool TGlobals::SetHerdLastSync(int association, int herd, const QDateTime &when)
{
    TSqlConnection *c = commonDb();
    if (!c)
        return false;
    // A failing statement is turned into false here, whereas SetHerdImportState lets the exception
    // out. The field in memory is set only after the statement has gone through.
    try {
        c->exec(u"UPDATE rv_besreg SET DTLASTSYNC = ? WHERE KDAPPL1 = ? AND IDFORNR = ? AND IDBESNR = ?"_s,
                {platform::ds::SqlStorageValue(when), true, association, herd});
    } catch (const std::exception &) {
        return false;
    }
    if (association == IDFORNR && herd == IDBESNR)
        DTLASTSYNC = when;
    return true;
}

void TGlobals::UpdateHerdAnimalGroup()
{
    TSqlConnection *h = herdDb();
    if (!h)
        return;
    QSqlQuery own = h->query(u"SELECT KOPLATSER, STALLTYP, BETESGANG FROM rv_besupp LIMIT 1"_s);
    if (!own.next())
        return;
    // Both STALLTYP and BETESGANG use this mapping: 11 becomes 1, 20 becomes 2, and null or any
    // other code becomes 0.
    auto kind = [](const QVariant &v) {
        switch (v.isNull() ? 0 : v.toInt()) {
        case 11: return 1;
        case 20: return 2;
        default: return 0;
        }
    };
    const QVariant places = own.value(0);
    const int stall = kind(own.value(1));
    const int pasture = kind(own.value(2));
    // Group 0 must exist before the updates below, which would otherwise match no row. It is
    // inserted only when missing, so a name already stored there is kept.
    if (!hasRows(h, u"SELECT 1 FROM rv_besdjgrp WHERE IDDJGRP = 0"_s))
        h->exec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN, KDBETEAKT) VALUES (0, ?, ?)"_s, {u"Besättning"_s, false});
    // A null number of places leaves the group's stored count as it is. The stall and pasture
    // codes are different: they are overwritten on each call, with 0 when the herd has none.
    if (!places.isNull())
        h->exec(u"UPDATE rv_besdjgrp SET ANPLATSER = ? WHERE IDDJGRP = 0"_s, {places});
    h->exec(u"UPDATE rv_besdjgrp SET KDSTALLTYP = ?, KDBETE = ? WHERE IDDJGRP = 0"_s, {stall, pasture});
}

// --- Names ---------------------------------------------------------------------------------

QString TGlobals::AnimalGroupName(int group) const
{
    return firstText(herdDb(), u"SELECT BENAMN FROM rv_besdjgrp WHERE IDDJGRP = ?"_s, {group});
}

QString TGlobals::FeedGroupName(int alternative) const
{
    // Feed groups are looked up in the period after IdPnr, the same one from which FeedStuffUsage
    // takes its alternatives.
    return firstText(herdDb(), u"SELECT BENAMN FROM rv_besfgrp WHERE IDPNR = ? AND IDFSTGRP = ?"_s,
                     {PeriodAddMonths(IdPnr, 1), alternative});
}

QString TGlobals::BreedAbbreviation(int breed) const
{
    return firstText(commonDb(), u"SELECT BERASK FROM rv_rasins WHERE KDRAS = ?"_s, {breed});
}

// Counts the animals of three breed groups in one UNION statement, sorts by count and returns the
// breed code of the top row. The answer is 1 when a database is closed, when the filter leaves no
// row or when the top group has no positive code. With no animals at all the counts tie at 0 and
// the SRB group comes first.
int TGlobals::DominantBreed(const QString &filter) const
{
    TSqlConnection *c = commonDb();
    TSqlConnection *h = herdDb();
    if (!c || !h)
        return 1;
    // The breed table lies in Common: its codes are read there and bound into
    // the herd's query.
    struct Group {
        const char16_t *abbreviation;
        QStringList frcBreeds;
    };
    const Group groups[] = {{u"SRB", {u"SRB"_s, u"RDM"_s}}, {u"SLB", {u"SLB"_s}}, {u"SJB", {u"JER"_s}}};
    QStringList parts;
    QVariantList bind;
    int rank = 0;
    for (const Group &g : groups) {
        const QVariant code = c->scalar(u"SELECT KDRAS FROM rv_rasins WHERE BERASK = ?"_s, {QString::fromUtf16(g.abbreviation)});
        QVariantList codes;
        // The statement has two marks, bound to the first and last name of the group. SRB binds
        // "SRB" and "RDM", while a group with one name binds it twice, which does not change the
        // result. A third name would need a mark of its own.
        QSqlQuery q = c->query(u"SELECT KDRAS FROM rv_rasins WHERE BENFFRCRAS IN (?, ?)"_s,
                               {g.frcBreeds.value(0), g.frcBreeds.value(g.frcBreeds.size() - 1)});
        while (q.next())
            codes << q.value(0);
        // An empty list would give "IN ()", which is a syntax error in common SQL dialects, so
        // NULL is put in and matches no animal. Two codes give "?, ?, " with the last two
        // characters cut off, that is "?, ?".
        const QString marks = codes.isEmpty() ? u"NULL"_s : QString(u"?, "_s).repeated(codes.size()).chopped(2);
        // Animals in the herd (calved at least once, not gone) of the group's
        // breeds by their own breed, or by their second breed when the own is 0.
        // `rang` keeps ties in the groups' order (SRB, SLB, SJB) so that the
        // answer does not depend on how the database sorts equal counts.
        parts << u"SELECT ? AS kdras, COUNT(*) AS antal, %2 AS rang FROM rv_indakt WHERE ANLAKT > 0 AND DAUTG IS NULL "
                 u"AND (KDRAS1 IN (%1) OR (KDRAS1 = 0 AND KDRAS2 IN (%1)))"_s.arg(marks).arg(rank++);
        // The values must follow the order of the marks: the group's code first, then the breed
        // codes for KDRAS1 and the same codes again for KDRAS2. A group with two codes thus adds
        // five values.
        bind << (code.isValid() ? code : QVariant());
        bind << codes << codes;
    }
    platform::ds::SqlQuery query(h->database());
    // Positional marks of the statement become parameters in order.
    QString sql = parts.join(u" UNION ALL "_s) + u" ORDER BY antal DESC, rang"_s;
    int n = 0;
    QString named;
    // Each question mark is replaced, inside quotes or not, so the statement must not hold one in
    // a literal. The numbering from p0 upwards is what ties a parameter to its place in `bind`.
    for (QChar ch : sql) {
        if (ch == u'?')
            named += u":p%1"_s.arg(n++);
        else
            named += ch;
    }
    query.SetSQL(named);
    for (int i = 0; i < n; ++i)
        query.ParamByName(u"p%1"_s.arg(i)).SetValue(bind.at(i));
    query.Open();
    // The filter is applied to the result rows and not to the animals, so it can use kdras, antal
    // and rang. When it removes the largest group, the next one moves up.
    if (!filter.trimmed().isEmpty()) {
        query.SetFilter(filter);
        query.SetFiltered(true);
    }
    query.First();
    if (query.IsEmpty())
        return 1;
    const QVariant code = query.FieldByName(u"kdras"_s).Value();
    return code.isNull() || code.toInt() <= 0 ? 1 : code.toInt();
}

// --- Herd settings in RV_BESVAR ---------------------------------------------------------------

void TGlobals::ReadCalcFlags()
{
    TSqlConnection *h = herdDb();
    if (!h)
        return;
    QSqlQuery q = h->query(u"SELECT KDFSTFLAG, KDPARAFLAG FROM rv_besvar LIMIT 1"_s);
    // Without a row the two flags keep their earlier values; a null column reads as 0 and so gives
    // false.
    if (q.next()) {
        KDFSTFLAG = q.value(0).toInt() == 1;
        KDPARAFLAG = q.value(1).toInt() == 1;
    }
}

bool TGlobals::WriteCalcFlags()
{
    TSqlConnection *h = herdDb();
    if (!h)
        return false;
    try {
        // There is no WHERE clause because rv_besvar is used as a table with a single row, as the
        // LIMIT 1 of the reading methods shows.
        h->exec(u"UPDATE rv_besvar SET KDFSTFLAG = ?, KDPARAFLAG = ?"_s, {KDFSTFLAG, KDPARAFLAG});
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TGlobals::ReadReportChoices()
{
    TSqlConnection *h = herdDb();
    if (!h)
        return;
    // The indexes 0 to 5 below follow the column order of this statement, so the two must be
    // changed together. LoadCurrentHerd calls this method as its last step.
    QSqlQuery q = h->query(
        u"SELECT KDSKVIFST, KDSKVIPML, KDSKVISJK, KDSAMIFST, KDSAMIPML, KDSAMISJK FROM rv_besvar LIMIT 1"_s);
    if (q.next()) {
        KDSKVIFST = q.value(0).toInt() == 1;
        KDSKVIPML = q.value(1).toInt() == 1;
        KDSKVISJK = q.value(2).toInt() == 1;
        KDSAMIFST = q.value(3).toInt() == 1;
        KDSAMIPML = q.value(4).toInt() == 1;
        KDSAMISJK = q.value(5).toInt() == 1;
    }
}

// The arguments are left untouched when the herd database is closed or has no settings row, so the
// caller must give them defaults first. For the two integers a null becomes -1, which tells "not
// set" from a stored 0; the two doubles give 0 for null.
void TGlobals::ReadCalcSettings(int &PROREECM, int &ANBERDAGFR, double &VIKGFKTILL, bool &KDFKTILL,
                                double &VIKGAKTILL, bool &KDAKTILL) const
{
    TSqlConnection *h = herdDb();
    if (!h)
        return;
    QSqlQuery q = h->query(
        u"SELECT PROREECM, ANBERDAGFR, VIKGFKTILL, KDFKTILL, VIKGAKTILL, KDAKTILL FROM rv_besvar LIMIT 1"_s);
    if (!q.next())
        return;
    PROREECM = q.value(0).isNull() ? -1 : q.value(0).toInt();
    ANBERDAGFR = q.value(1).isNull() ? -1 : q.value(1).toInt();
    VIKGFKTILL = q.value(2).toDouble();
    KDFKTILL = !q.value(3).isNull() && q.value(3).toInt() == 1;
    VIKGAKTILL = q.value(4).toDouble();
    KDAKTILL = !q.value(5).isNull() && q.value(5).toInt() == 1;
}

// --- Herd feedstuff usage ---------------------------------------------------------------------

int TGlobals::FeedStuffUsage(const QString &feedStuffId, bool inMixture) const
{
    // The result is a bit set: bits 0 to 13 stand for the feed alternatives 1 to 14, and the
    // kUsage flags are added to them. CheckFeedStuffChange and FeedStuffUsageText both take this
    // value apart again.
    int usage = inMixture ? kUsageInMixture : 0;
    TSqlConnection *h = herdDb();
    if (!h)
        return usage;
    // The window includes both ends, from 16 months before IdPnr to IdPnr itself. Earlier rows
    // fall into the second count, and rows after IdPnr into neither.
    const int windowStart = PeriodSubMonths(IdPnr, 16);
    QSqlQuery history = h->query(
        u"SELECT (SELECT COUNT(*) FROM rv_bestabhnf WHERE IDFODNR = ? AND IDPNR >= ? AND IDPNR <= ?) AS historical1, "
        u"(SELECT COUNT(*) FROM rv_bestabhnf WHERE IDFODNR = ? AND IDPNR < ?) AS historical2"_s,
        {feedStuffId, windowStart, IdPnr, feedStuffId, windowStart});
    if (history.next()) {
        if (history.value(0).toInt() > 0)
            usage |= kUsageRecentHistory;
        if (history.value(1).toInt() > 0)
            usage |= kUsageOldHistory;
    }
    QSqlQuery alternatives = h->query(u"SELECT DISTINCT IDFSTGRP FROM rv_besffod WHERE IDPNR = ? AND IDFODNR = ?"_s,
                                      {PeriodAddMonths(IdPnr, 1), feedStuffId});
    while (alternatives.next()) {
        const int n = alternatives.value(0).toInt();
        // Alternative 3 sets 1 << 2, that is 4. The range test keeps the shift inside the lower 14
        // bits: 15 would set 0x4000, which FeedStuffUsageText reads as history, and 0 would shift
        // by a negative count, which is undefined.
        if (n >= 1 && n <= 14)
            usage |= 1 << (n - 1);
    }
    return usage;
}

// Answers whether the action may go on, and tells the user why when it may not. Recent history
// stops a change or removal first; after that only the delete bit leads to further tests. Use in
// an alternative or a mixture refuses the deletion, and otherwise the user decides in a yes/no
// question.
bool TGlobals::CheckFeedStuffChange(int usage, TFeedStuffActions actions) const
{
    if ((actions & (kActionChange | kActionRemove)) && (usage & kUsageRecentHistory)) {
        ShowMessageDlg(u"Detta fodermedel ingår i ett eller flera periodavslut och kan inte ändras!"_s, mtInformation,
                       mbOKOnly);
        return false;
    }
    if (!(actions & kActionDelete))
        return true;
    QStringList alternatives;
    for (int n = 1; n <= 14; ++n)
        if (usage & (1 << (n - 1)))
            alternatives << QString::number(n);
    if (alternatives.isEmpty()) {
        if (usage & kUsageInMixture) {
            ShowMessageDlg(u"Fodermedlet ingår i foderblandning och kan inte raderas!"_s, mtInformation, mbOKOnly);
            return false;
        }
        return ShowMessageDlg(u"Radera fodermedel?"_s, mtConfirmation, mbYesNo) == mrYes;
    }
    // At least one alternative bit is set here, so a value above kUsageInMixture means that the
    // mixture flag is present as well. This works only while that flag is higher than the other
    // bits.
    ShowMessageDlg(u"Fodermedlet ingår i "_s
                       + (usage <= kUsageInMixture ? u"foderstatalternativ "_s : u"foderblandning, i foderstatsalternativ "_s)
                       + alternatives.join(u',') + u" och kan inte raderas!"_s,
                   mtInformation, mbOKOnly);
    return false;
}

QString TGlobals::FeedStuffUsageText(int usage)
{
    struct Row {
        int value;
        bool above;   // above the value, else equal to it
        const char16_t *text;
    };
    // The rows run from high values to low because the first match wins. The 14 alternative bits
    // add up to at most 0x3FFF, which is less than 0x4000, so alternatives raise a value above its
    // flag row without reaching the next flag.
    static const Row rows[] = {
        {0x1C000, true, u"Ingår i foderstatsalternativ, foderblandning och ett eller flera historiska periodavslut"},
        {0x1C000, false, u"Ingår i foderblandning och ett eller flera historiska periodavslut"},
        {0x10000, true, u"Ingår i foderstatsalternativ och foderblandning"},
        {0x10000, false, u"Ingår i foderblandning"},
        {0xC000, true, u"Ingår i foderstatsalternativ och i ett eller flera historiska periodavslut"},
        {0xC000, false, u"Ingår i ett eller flera historiska periodavslut"},
        {0x8000, true, u"Ingår i foderstatsalternativ och i ett eller flera historiska periodavslut som är låsta"},
        {0x8000, false, u"Ingår i ett eller flera historiska periodavslut som är låsta och kan tas bort"},
        {0x4000, true, u"Ingår i foderstatsalternativ och i ett eller flera historiska periodavslut som kan korrigeras"},
        {0x4000, false, u"Ingår i ett eller flera historiska periodavslut som kan korrigeras"},
        {0, true, u"Ingår i foderstatsalternativ"},
    };
    // For 0x8001 the rows of 0x1C000, 0x10000 and 0xC000 fail, and the "above 0x8000" row gives
    // the text. The last row needs a value above 0, so 0 matches none and falls through to the
    // text for an unused feedstuff.
    for (const Row &r : rows)
        if (r.above ? usage > r.value : usage == r.value)
            return QString::fromUtf16(r.text);
    return u"Används inte och kan tas bort"_s;
}
