/*
 * Maps a grid, a role and a level to a database field name and back, and builds the column lines,
 * edit checks, value colours, title menus and SQL of both level grids on that mapping. LevelField
 * composes a name, and LevelOfField and RoleOfField take it apart, so the two directions must
 * agree on the base names. A menu choice runs from TitleMenuItems through PickTitleMenuItem to
 * RemovalStatement, which returns SQL and bound values for the caller to execute.
 * StampConsequence, RunAmountEditCalculation and the clipboard use the connection they are handed.
 * Copied control settings stay in the clipboard object between calls.
 */
#include "Qlmst/QlmstLevelGrid.h"

#include "app/GridUtils.h"
#include "platform/core/Exceptions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSqlQuery>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

namespace {

// Indexed by the number of the TLevelRole, so the order must stay Separator, Value, Lock, Lower,
// Upper in both tables.
const char *const kFeedBases[] = {"Line", "VIGIVA", "KDLAASGI", "VIMINGIV", "VIMAXGIV"};
const char *const kControlBases[] = {"Line", "FKVARDE", "KDLAASFK", "MINVARDE", "MAXVARDE"};

const char *baseOf(TGridKind grid, TLevelRole role)
{
    // The role None is -1 and would index before the array, so callers must rule it out first, as
    // LevelField does.
    return (grid == TGridKind::Feed ? kFeedBases : kControlBases)[int(role)];
}

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// The field name without its level number.
QString baseName(const QString &field)
{
    // Anchored at the end, so just the trailing digits go: "Line4" becomes "LINE".
    static const QRegularExpression digits(u"\\d+$"_s);
    QString base = field.toUpper();
    base.remove(digits);
    return base;
}

} // namespace

TLevelGridTables TypeRationGrids()
{
    // The ration key is the first of the column keys; RemovalStatement depends on this when it
    // cuts the key values to length.
    return {u"RV_BESQLM"_s, u"RV_BESQLMK"_s, {u"IDQLMST"_s, u"IDQLMSTK"_s}, {u"IDQLMST"_s}, 21};
}

QString LevelField(TGridKind grid, TLevelRole role, int level)
{
    if (role == TLevelRole::None)
        return {};
    return QLatin1String(baseOf(grid, role)) + QString::number(level);
}

int LevelOfField(const QString &field, int levels)
{
    // Holds the base names of both grids, so a level can be read without knowing the grid. A new
    // base name must be added here as well as to its table above, or its fields count as fixed
    // ones.
    static const QRegularExpression suffix(u"^(VIGIVA|KDLAASGI|VIMINGIV|VIMAXGIV|FKVARDE|KDLAASFK|MINVARDE|MAXVARDE|"
                                           u"LINE)(\\d+)$"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = suffix.match(field);
    if (!m.hasMatch())
        return 0;
    const int n = m.captured(2).toInt();
    // A number outside the range makes the field a fixed one: with 12 levels, "VIGIVA12" gives 12
    // and "VIGIVA13" gives 0. Digits too many for an int convert to 0 and end the same way.
    return n >= 1 && n <= levels ? n : 0;
}

int LevelShownAfterRebuild(const QStringList &levelTitles, int current)
{
    // value() returns an empty string past the end of the list, so a current level beyond the
    // titles falls through to the search. With titles "", "A", "B", current 3 stays 3, while
    // current 1 or 9 becomes 2.
    if (current >= 1 && !levelTitles.value(current - 1).isEmpty())
        return current;
    for (int n = 1; n <= levelTitles.size(); ++n)
        if (!levelTitles.at(n - 1).isEmpty())
            return n;
    return 0;
}

TLevelRole RoleOfField(TGridKind grid, const QString &field)
{
    if (LevelOfField(field) == 0)
        return TLevelRole::None;
    const QString base = baseName(field);
    // A field of the other grid has a level but matches no base here, so "FKVARDE3" on the feed
    // grid ends as None. The table entry is upper-cased because baseName returns upper case and
    // "Line" is stored in mixed case.
    for (int r = 0; r < 5; ++r)
        if (base == QLatin1String(baseOf(grid, TLevelRole(r))).toString().toUpper())
            return TLevelRole(r);
    return TLevelRole::None;
}

QStringList FeedGridLines(const QStringList &levelTitles)
{
    QStringList lines{FormatSelectedEntry(u"FeedDesc"_s, 30, u"Fodermedel~ "_s, true, QString())};
    for (int i = 0; i < levelTitles.size(); ++i) {
        const QString &group = levelTitles.at(i);
        if (group.isEmpty())
            continue;
        // The level comes from the position in the list, not from the number of levels shown:
        // titles "A", "", "C" yield the fields of levels 1 and 3.
        const int n = i + 1;
        // The order of these five lines keeps the column index mod 5 equal to the role. With the
        // fixed column at 0, the first shown level takes 1 to 5 and the second 6 to 10, so column
        // 7 is a Lock (2) and column 10 a Separator (0).
        lines << FormatSelectedEntry(LevelField(TGridKind::Feed, TLevelRole::Value, n), 7, u"Giva, kg"_s, false, group)
              << FormatSelectedEntry(LevelField(TGridKind::Feed, TLevelRole::Lock, n), 3, u"Lås"_s, false, group)
              << FormatSelectedEntry(LevelField(TGridKind::Feed, TLevelRole::Lower, n), 7, u"Min, kg"_s, false, group)
              << FormatSelectedEntry(LevelField(TGridKind::Feed, TLevelRole::Upper, n), 7, u"Max, kg"_s, false, group)
              << FormatSelectedEntry(LevelField(TGridKind::Feed, TLevelRole::Separator, n), 0, QString(), true, group);
    }
    return lines;
}

QStringList ControlGridLines(const QStringList &levelTitles)
{
    QStringList lines{FormatSelectedEntry(u"ParamLabel"_s, 30, u"Foderstatskontroll"_s, true, QString())};
    for (int i = 0; i < levelTitles.size(); ++i) {
        if (levelTitles.at(i).isEmpty())
            continue;
        const int n = i + 1;
        // Same role order as in the feed grid, since the mod 5 rule covers both grids; here the
        // group stays empty instead of carrying the level title.
        lines << FormatSelectedEntry(LevelField(TGridKind::Control, TLevelRole::Value, n), 7, u"Värde"_s, true, {})
              << FormatSelectedEntry(LevelField(TGridKind::Control, TLevelRole::Lock, n), 3, u"Lås"_s, false, {})
              << FormatSelectedEntry(LevelField(TGridKind::Control, TLevelRole::Lower, n), 7, u"Min"_s, false, {})
              << FormatSelectedEntry(LevelField(TGridKind::Control, TLevelRole::Upper, n), 7, u"Max"_s, false, {})
              << FormatSelectedEntry(LevelField(TGridKind::Control, TLevelRole::Separator, n), 0, QString(), true, {});
    }
    return lines;
}

void TagLevelFields(TDataSet &table, int levels)
{
    // Fixed fields are written too, with 0, so no tag from an earlier level count survives a
    // second call.
    for (TField *f : table.Fields())
        f->Tag = LevelOfField(f->FieldName(), levels);
}

// ---- Control colours ----------------------------------------------------------------------

double Round3(double value) { return std::nearbyint(value / 0.001) * 0.001; }

// The tests run in order of precedence and the first hit decides: the user's limits, then a value
// lying on one of them, then the definition's range. A value of 3 with a lower limit of 3 and a
// definition minimum of 5 is therefore state 5, not 3.
int ControlState(const QVariant &value, const QVariant &lower, const QVariant &upper, const QVariant &defMin,
                 const QVariant &defMax)
{
    // Without this test an empty value would convert to 0 and could be reported as below a limit.
    if (isNull(value))
        return 0;
    const double v = value.toDouble();
    if (!isNull(lower) && v < lower.toDouble())
        return 1;
    if (!isNull(upper) && v > upper.toDouble())
        return 2;
    // Reached only by values inside the unrounded limits. Against a lower limit of 10, 10.0004
    // rounds to 10 and gives 5, while 9.9996 has already returned 1.
    const double r = Round3(v);
    if ((!isNull(lower) && Round3(lower.toDouble()) == r) || (!isNull(upper) && Round3(upper.toDouble()) == r))
        return 5;
    if (!isNull(defMin) && v < defMin.toDouble())
        return 3;
    if (!isNull(defMax) && v > defMax.toDouble())
        return 4;
    return 0;
}

// The definition's states 3 and 4 reuse the colours of the user's states 1 and 2 without bold, so
// weight tells them apart.
TStateLook ControlStateLook(int state)
{
    const QColor red(255, 0, 0), blue(0, 0, 255), yellow(255, 255, 0);
    switch (state) {
    case 1: return {red, true, {}};
    case 2: return {blue, true, {}};
    case 3: return {red, false, {}};
    case 4: return {blue, false, {}};
    case 5: return {blue, false, yellow};
    // Takes state 0 and also any number ControlState does not produce.
    default: return {Qt::black, false, {}};
    }
}

// ---- Edit rules ---------------------------------------------------------------------------

bool FeedBoundsValid(const QVariant &lower, const QVariant &upper)
{
    return (isNull(lower) ? 0.0 : lower.toDouble()) <= (isNull(upper) ? 1000.0 : upper.toDouble());
}

bool ControlLimitsValid(const QVariant &lower, const QVariant &upper)
{
    // The negative default lets an upper limit of -5 stand alone, which the feed rule would
    // reject.
    return (isNull(lower) ? -1000.0 : lower.toDouble()) <= (isNull(upper) ? 1000.0 : upper.toDouble());
}

TEditOutcome ApplyLevelEdit(TGridKind grid, TDataSet &row, const QString &field, int levels)
{
    const int n = LevelOfField(field, levels);
    if (n == 0)
        return TEditOutcome::Nothing;
    const TLevelRole role = RoleOfField(grid, field);
    // An amount has no partner to check; the result tells the caller that a feed amount changed,
    // while a control value calls for nothing.
    if (role == TLevelRole::Value)
        return grid == TGridKind::Feed ? TEditOutcome::AmountChanged : TEditOutcome::Nothing;
    if (role != TLevelRole::Lower && role != TLevelRole::Upper)
        return TEditOutcome::Nothing;
    bool valid = true;
    try {
        // Both partners are read from the row, so the edited value must already be in its field
        // when this is called.
        const QVariant lower = row.FieldByName(LevelField(grid, TLevelRole::Lower, n)).Value();
        const QVariant upper = row.FieldByName(LevelField(grid, TLevelRole::Upper, n)).Value();
        valid = grid == TGridKind::Feed ? FeedBoundsValid(lower, upper) : ControlLimitsValid(lower, upper);
    } catch (...) {
        // a check that cannot be made counts as passed
    }
    if (!valid) {
        // The pair is what conflicts, but the message names the side the user just changed. The
        // throw comes before the lock is set, so a rejected limit does not lock the control.
        const bool lowerEdited = role == TLevelRole::Lower;
        if (grid == TGridKind::Feed)
            throw platform::Exception(lowerEdited ? u"Orimlig mingiva!"_s : u"Orimlig maxgiva!"_s);
        throw platform::Exception(lowerEdited ? u"Orimlig mingräns!"_s : u"Orimlig maxgräns!"_s);
    }
    if (grid == TGridKind::Feed)
        return TEditOutcome::Nothing;
    row.FieldByName(LevelField(grid, TLevelRole::Lock, n)).SetAsBoolean(true);
    return TEditOutcome::LimitLocked;
}

// ---- Removal ------------------------------------------------------------------------------

namespace {

bool hasRemoval(TLevelRole role)
{
    return role == TLevelRole::Lock || role == TLevelRole::Lower || role == TLevelRole::Upper;
}

// Anything but Lock and Lower turns into Upper, so test the role with hasRemoval first.
TRemoval removalOf(TLevelRole role)
{
    return role == TLevelRole::Lock ? TRemoval::Lock : role == TLevelRole::Lower ? TRemoval::Lower : TRemoval::Upper;
}

} // namespace

QStringList TitleMenuItems(TGridKind grid, TLevelRole role, const QStringList &removals)
{
    // PickTitleMenuItem decodes these by position, 0 for copy and 1 for paste, so the order must
    // match there.
    const QStringList clipboard{u"Kopiera inställningar"_s, u"Klistra in inställningar"_s};
    if (grid == TGridKind::Control && role == TLevelRole::Value)
        return clipboard;
    if (!hasRemoval(role))
        return {};
    // With three removals the control menu is 0 to 2 removals, 3 separator, 4 copy, 5 paste.
    return grid == TGridKind::Control ? removals + QStringList{u"-"_s} + clipboard : removals;
}

TTitleMenuPick PickTitleMenuItem(TGridKind grid, TLevelRole role, int removals, int item)
{
    using TAction = TTitleMenuPick::TAction;
    // the clipboard items follow the removals and their separator, or stand alone
    const int clip = role == TLevelRole::Value ? item : item - removals - 1;
    // With three removals, item 4 gives clip 0 and copies, and item 5 gives clip 1 and pastes. The
    // separator, item 3, gives -1 and drops to the next test, which returns nothing.
    if (grid == TGridKind::Control && (role == TLevelRole::Value || (hasRemoval(role) && clip >= 0)))
        return {clip == 0 ? TAction::CopySettings : clip == 1 ? TAction::PasteSettings : TAction::Nothing};
    if (!hasRemoval(role) || item < 0 || item >= removals)
        return {};
    // The item index is handed on as the scope, which works because the captions stand in the
    // order of TScope.
    return {TAction::Remove, removalOf(role), item};
}

QStringList RemovalCaptions(TGridKind grid, TRemoval what)
{
    QString noun;
    switch (what) {
    case TRemoval::Lock: noun = u"lås"_s; break;
    case TRemoval::Lower: noun = grid == TGridKind::Feed ? u"mingivor"_s : u"minvärde"_s; break;
    case TRemoval::Upper: noun = grid == TGridKind::Feed ? u"maxgivor"_s : u"maxvärde"_s; break;
    }
    const QString lead = u"Ta bort "_s + noun;
    // Keep the order of TScope: current level, all levels, whole ration. The position of the
    // chosen caption becomes the scope.
    return {lead + u" för aktuell avkastningsnivå"_s, lead + u" för alla avkastningsnivåer"_s,
            lead + u" för hela quelmirastaten"_s};
}

QString RemovalQuestion(TGridKind grid, TRemoval what, TScope scope)
{
    if (scope == TScope::Level)
        return {};
    QString noun;
    switch (what) {
    case TRemoval::Lock: noun = u"lås"_s; break;
    case TRemoval::Lower: noun = grid == TGridKind::Feed ? u"mingiva"_s : u"minvärde"_s; break;
    case TRemoval::Upper: noun = grid == TGridKind::Feed ? u"maxgiva"_s : u"maxvärde"_s; break;
    }
    return u"Ta bort "_s + noun +
           (scope == TScope::AllLevels ? u" för alla avkastningsnivåer?"_s : u" för hela quelmirastaten?"_s);
}

QString KeyCondition(const QStringList &keys)
{
    // The placeholders follow the order of the keys, so the bound values must too. An empty list
    // gives an empty string, which leaves a WHERE clause without a condition.
    QStringList parts;
    for (const QString &k : keys)
        parts << k + u" = ?"_s;
    return parts.join(u" AND "_s);
}

TStatement RemovalStatement(const TLevelGridTables &tables, TGridKind grid, TRemoval what, TScope scope, int level,
                            const QVariantList &columnKeyValues)
{
    const TLevelRole role = what == TRemoval::Lock    ? TLevelRole::Lock
                            : what == TRemoval::Lower ? TLevelRole::Lower
                                                      : TLevelRole::Upper;
    const QString value = what == TRemoval::Lock ? u"0"_s : u"NULL"_s;
    QStringList sets;
    if (scope == TScope::Level) {
        sets << LevelField(grid, role, level) + u" = "_s + value;
    } else {
        // The wider scopes ignore `level` and put each level's field into one SET list, for
        // example VIMINGIV1 to VIMINGIV12 for a feed's lower bounds with 12 levels.
        for (int n = 1; n <= tables.Levels; ++n)
            sets << LevelField(grid, role, n) + u" = "_s + value;
    }
    // AllLevels and Ration set the same fields and differ just in the rows that the shorter key
    // list reaches.
    const QStringList keys = scope == TScope::Ration ? tables.RationKeys : tables.ColumnKeys;
    TStatement st;
    st.Sql = u"UPDATE "_s + (grid == TGridKind::Feed ? tables.FeedTable : tables.ControlTable) + u" SET "_s +
             sets.join(u", "_s) + u" WHERE "_s + KeyCondition(keys);
    // The number of values must equal the number of placeholders. For the type ration, key values
    // 7 and 2 are both bound for a column, but 7 alone for the whole ration. This holds while
    // RationKeys is a prefix of ColumnKeys.
    st.Values = columnKeyValues.mid(0, keys.size());
    return st;
}

// ---- Level status ---------------------------------------------------------------------------

void StampConsequence(TSqlConnection &connection, const QString &table, const QStringList &keys,
                      const QVariantList &keyValues, int level, bool calculated)
{
    const QString n = QString::number(level);
    // These two values fill the first placeholders and the key values follow, in the order of the
    // SQL text. KDOPTSTA is a literal NULL in both cases, and the time is local, to the second.
    QVariantList values{calculated ? QVariant(1) : QVariant(),
                        calculated ? QVariant(QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s))
                                   : QVariant()};
    values << keyValues;
    connection.exec(u"UPDATE "_s + table + u" SET KDOPTTYP"_s + n + u" = ?, DAOPT"_s + n + u" = ?, KDOPTSTA"_s + n +
                        u" = NULL WHERE "_s + KeyCondition(keys),
                    values);
}

// ", mjölkpris" becomes "mjölkpris". A note of two characters or fewer gives an empty string, for
// which TCalcNote::Applies is false.
QString MissingItems(const QString &missingNote) { return missingNote.mid(2).trimmed(); }

void RunAmountEditCalculation(TSqlConnection &connection, TDataSet &feedRows, bool &running,
                              const std::function<void()> &calculate, const std::function<void()> &afterRollback)
{
    // A nested call returns before the row is posted, so it leaves the edit state of feedRows
    // alone.
    if (running)
        return;
    // Restores the flag on every way out, including the rethrow. It is set before the post, so a
    // change event raised by posting is turned away as well.
    QScopedValueRollback<bool> guard(running, true);
    // Must stay ahead of the transaction, or a rollback would take the posted amount with it. If
    // posting throws, no transaction has begun and afterRollback does not run.
    feedRows.CheckBrowseMode();
    TSqlTransaction transaction;
    StartSqlTransaction(&connection, transaction);
    try {
        calculate();
        CommitSqlTransaction(transaction);
    } catch (...) {
        // Captured before the inner try, so a failure while cleaning up cannot replace it.
        const std::exception_ptr error = std::current_exception();
        try {
            // The commit can be what failed, and the transaction may then be closed already. If
            // the rollback throws, afterRollback is skipped.
            if (SqlTransactionStarted(transaction))
                RollbackSqlTransaction(transaction);
            if (afterRollback)
                afterRollback();
        } catch (...) {
            // the calculation's error is the one passed on
        }
        std::rethrow_exception(error);
    }
}

// ---- Clipboard ----------------------------------------------------------------------------

bool TControlClipboard::Copy(TSqlConnection &connection, const TLevelGridTables &tables,
                             const QVariantList &columnKeyValues, int level)
{
    entries_.clear();
    try {
        // The order of the selected fields must match the members of Entry, which are filled by
        // position below.
        QSqlQuery q = connection.query(u"SELECT PARAMID, "_s + LevelField(TGridKind::Control, TLevelRole::Lock, level) +
                                           u", "_s + LevelField(TGridKind::Control, TLevelRole::Lower, level) + u", "_s +
                                           LevelField(TGridKind::Control, TLevelRole::Upper, level) + u" FROM "_s +
                                           tables.ControlTable + u" WHERE "_s + KeyCondition(tables.ColumnKeys) +
                                           u" ORDER BY PARAMID"_s,
                                       columnKeyValues);
        QList<Entry> copied;
        while (q.next())
            copied.append({q.value(0).toString(), q.value(1), q.value(2), q.value(3)});
        entries_ = copied;
        // A column without control rows also returns true, so ask IsEmpty to learn whether there
        // is anything to paste.
        return true;
    } catch (...) {
        entries_.clear();
        return false;
    }
}

void TControlClipboard::Paste(TSqlConnection &connection, const TLevelGridTables &tables,
                              const QVariantList &columnKeyValues, int level) const
{
    // Placeholders run lock, lower, upper, column keys, PARAMID; the value list in the loop is
    // built in that order.
    const QString sql = u"UPDATE "_s + tables.ControlTable + u" SET "_s +
                        LevelField(TGridKind::Control, TLevelRole::Lock, level) + u" = ?, "_s +
                        LevelField(TGridKind::Control, TLevelRole::Lower, level) + u" = ?, "_s +
                        LevelField(TGridKind::Control, TLevelRole::Upper, level) + u" = ? WHERE "_s +
                        KeyCondition(tables.ColumnKeys) + u" AND PARAMID = ?"_s;
    TSqlTransaction transaction;
    // One transaction spans the entries, so a failure part way leaves none of them pasted. An
    // UPDATE that finds no row is not an error.
    StartSqlTransaction(&connection, transaction);
    try {
        for (const Entry &e : entries_) {
            // The lock is written as 1 or 0 whatever type was read, and a null lock stays null
            // instead of turning into 0.
            QVariantList values{isNull(e.Locked) ? QVariant() : QVariant(e.Locked.toBool() ? 1 : 0), e.Lower, e.Upper};
            values << columnKeyValues << e.ParamId;
            connection.exec(sql, values);
        }
        CommitSqlTransaction(transaction);
    } catch (...) {
        if (SqlTransactionStarted(transaction))
            RollbackSqlTransaction(transaction);
        throw;
    }
}

} // namespace qlmst
