#pragma once
// The rules of the level grids of a ration window: the feed grid (amount,
// lock, lower and upper bound per level) and the control grid (value, lock,
// lower and upper limit per level), five grid columns per level.
//
// Nothing here needs a window. The type-ration window and the young-stock
// window both use it: a TLevelGridTables names their feed and control tables,
// the key fields that select one column's rows (a type-ration column:
// IDQLMST, IDQLMSTK; a young-stock ration: IDUDFST) and those that select the
// whole ration, and how many levels a column has (21 or 12).
//
// The removal items of the title menus are one set-based UPDATE each with the
// key values bound; the control-settings clipboard copies the lock and limits
// of one level of every control row and pastes them onto another level or
// column by PARAMID.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace qlmst {

struct TLevelGridTables {
    QString FeedTable;        // "RV_BESQLM"
    QString ControlTable;     // "RV_BESQLMK"
    QStringList ColumnKeys;   // the rows of the current column
    QStringList RationKeys;   // the rows of the whole ration (a prefix of ColumnKeys)
    int Levels = 21;
};
// The type ration's grids: RV_BESQLM / RV_BESQLMK by (IDQLMST, IDQLMSTK), 21 levels.
TLevelGridTables TypeRationGrids();

enum class TGridKind { Feed, Control };
// What a grid column of a level shows (its index c counts the data columns
// from 0, the fixed column; c mod 5 is the role).
enum class TLevelRole { Separator = 0, Value = 1, Lock = 2, Lower = 3, Upper = 4, None = -1 };

// The field of a role at a level ("VIGIVA3", "KDLAASFK21", "Line4").
QString LevelField(TGridKind grid, TLevelRole role, int level);
// The level a field carries in its name (1..levels), 0 for the fixed fields.
int LevelOfField(const QString &field, int levels = 21);
// The role of a field of the grid; None for the fixed column.
TLevelRole RoleOfField(TGridKind grid, const QString &field);

// The column-definition lines of the grids: the fixed column, then the five
// columns of each level whose title is not empty (titles[0] is level 1). The
// feed columns carry the level title as their group.
QStringList FeedGridLines(const QStringList &levelTitles);
QStringList ControlGridLines(const QStringList &levelTitles);
// The data fields of a grid with their level as Tag, after the lines were applied.
void TagLevelFields(TDataSet &table, int levels);
// The current level once the grids are rebuilt with these titles: the level
// itself while the grids show it, else the first level they show (0: none).
int LevelShownAfterRebuild(const QStringList &levelTitles, int current);

// ---- Control colours ----------------------------------------------------------

// The state of a control value at a level: 0 nothing to say, 1 below the
// user's lower limit, 2 above the user's upper limit, 5 on one of the user's
// limits (to 3 decimals), 3 below the definition's minimum, 4 above its maximum.
int ControlState(const QVariant &value, const QVariant &lower, const QVariant &upper, const QVariant &defMin,
                 const QVariant &defMax);
struct TStateLook {
    QColor Text;
    bool Bold = false;
    QColor Background;   // invalid: the grid's own
};
TStateLook ControlStateLook(int state);
// The program's rounding to 3 decimals (ties to even).
double Round3(double value);

// ---- Edit rules ---------------------------------------------------------------

// A feed's bounds: an empty lower bound counts as 0, an empty upper as 1000.
bool FeedBoundsValid(const QVariant &lower, const QVariant &upper);
// A control's limits: empty lower -1000, empty upper 1000.
bool ControlLimitsValid(const QVariant &lower, const QVariant &upper);

enum class TEditOutcome { Nothing, AmountChanged, LimitLocked };
// The rules of a field changed in a grid, with the row still in edit: a bound
// or limit that contradicts its partner raises platform::Exception with
// "Orimlig mingiva!", "Orimlig maxgiva!", "Orimlig mingräns!" or
// "Orimlig maxgräns!"; a valid control limit locks the control at its level.
TEditOutcome ApplyLevelEdit(TGridKind grid, TDataSet &row, const QString &field, int levels = 21);

// ---- Title menus: removing locks, bounds and limits ---------------------------

enum class TRemoval { Lock, Lower, Upper };
enum class TScope { Level, AllLevels, Ration };

// The three captions of a removal menu ("Ta bort lås för aktuell avkastningsnivå", ...).
QStringList RemovalCaptions(TGridKind grid, TRemoval what);
// The confirmation of a scope; empty for the current level (asked nothing).
QString RemovalQuestion(TGridKind grid, TRemoval what, TScope scope);

// A column title's menu (any ration window; `removals` are the window's
// captions of the column's removal): the removals of its lock or bound, and on
// the control grid a separator ("-") and the settings clipboard ("Kopiera
// inställningar", "Klistra in inställningar"); a control value column has the
// clipboard alone; other columns have no menu.
QStringList TitleMenuItems(TGridKind grid, TLevelRole role, const QStringList &removals);
// What item `item` of that menu does: a removal in the scope of its caption's
// index, a copy or a paste of the control settings, or nothing.
struct TTitleMenuPick {
    enum class TAction { Nothing, Remove, CopySettings, PasteSettings };
    TAction Action = TAction::Nothing;
    TRemoval What = TRemoval::Lock;
    int Scope = 0;
};
TTitleMenuPick PickTitleMenuItem(TGridKind grid, TLevelRole role, int removals, int item);

struct TStatement {
    QString Sql;
    QVariantList Values;
};
// One UPDATE over the rows of the scope: locks to false, bounds and limits to
// null. columnKeyValues are the values of tables.ColumnKeys.
TStatement RemovalStatement(const TLevelGridTables &tables, TGridKind grid, TRemoval what, TScope scope, int level,
                            const QVariantList &columnKeyValues);

// ---- Control-settings clipboard -------------------------------------------------

class TControlClipboard {
public:
    struct Entry {
        QString ParamId;
        QVariant Locked, Lower, Upper;
    };
    // Empties the clipboard and copies the lock and limits of the level from
    // every control row of the column; false (and empty) on failure.
    bool Copy(TSqlConnection &connection, const TLevelGridTables &tables, const QVariantList &columnKeyValues,
              int level);
    // Writes the clipboard onto the level of the column's rows with the same
    // PARAMID (values null in the clipboard are cleared); rows absent on either
    // side stay as they are. Runs in its own transaction; raises on failure.
    void Paste(TSqlConnection &connection, const TLevelGridTables &tables, const QVariantList &columnKeyValues,
               int level) const;
    bool IsEmpty() const { return entries_.isEmpty(); }
    const QList<Entry> &Entries() const { return entries_; }

private:
    QList<Entry> entries_;
};

// ---- Level status -------------------------------------------------------------

// The status of a consequence calculation of a level on its column row
// (table and key: RV_BESTYPK by IDQLMST, IDQLMSTK): KDOPTTYPn 1, DAOPTn now and
// KDOPTSTAn null when it was calculated; all three null when it was not.
void StampConsequence(TSqlConnection &connection, const QString &table, const QStringList &keys,
                      const QVariantList &keyValues, int level, bool calculated);

// Why the last consequence calculation of a level did not run: the column
// (or growth interval) and level it was meant for and the items it lacked,
// as the calculation's missing note lists them ("mjölkpris", ...). The
// window's calculation line names them while that level is shown.
struct TCalcNote {
    int column = 0;
    int level = 0;
    QString missing;
    bool Applies(int atColumn, int atLevel) const { return !missing.isEmpty() && column == atColumn && level == atLevel; }
    // The line's text, and its hint: the whole sentence.
    QString Text() const { return QStringLiteral("Saknas: ") + missing; }
    QString Hint() const { return QStringLiteral("Beräkning kan inte utföras då ") + missing + QStringLiteral(" saknas!"); }
};
// The items of a calculation's missing note (", mjölkpris, avkastningsnivåer"):
// the note without its leading ", ".
QString MissingItems(const QString &missingNote);

// The consequence calculation after an amount edit: the edited row is posted
// first (the amount stays whatever follows), then `calculate` runs in its own
// transaction (a savepoint when one is open). On an error the transaction is
// rolled back, `afterRollback` runs and the error is passed on. Nothing runs
// while `running` is set (a change made during the calculation); it is set
// for the duration.
void RunAmountEditCalculation(TSqlConnection &connection, TDataSet &feedRows, bool &running,
                              const std::function<void()> &calculate, const std::function<void()> &afterRollback);

// "A = ? AND B = ?" for the key fields.
QString KeyCondition(const QStringList &keys);

} // namespace qlmst
