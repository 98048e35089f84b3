#pragma once
// The row resynchronisation of feed-ration alternatives: the feed rows of a
// ration, a feeding check or the current period's copy of an alternative
// follow the alternative's feed list (the master list, RV_BESFFOD of the
// planning period in IDRADNR order).
//
// The caller owns both data sets: the master, read in its current order and
// never changed, and the child, a table that shows exactly one owner's rows
// (filtered on the owner's key; any order). The routine
//   1. gives every child row a negative IDRADNR below every number the owner
//      holds (so that a row left negative by an interrupted run never
//      collides with another: -2 beside 2 would break the table's key),
//   2. for each master row takes the owner's row of the same IDFODNR and gives
//      it the master's IDRADNR, or appends a row with the owner's key, the
//      master's IDFODNR and IDRADNR and the initial values,
//   3. deletes the rows still negative.
// A kept row keeps its amounts, locks and limits under its new number.
//
// The work runs in its own transaction on the connection (a savepoint when one
// is open). A failure rolls it back, re-reads the child and is passed on, so
// every row is as it was before the call, also when the caller commits.
//
// The ready-made calls below are the program's instances; a caller's extra
// steps go into TResyncSteps. The PARAMID helpers read and build the parameter
// ids of an alternative's feeds ("2_001-0012-001").

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// The owner of a set of child rows: its key columns and values, and the
// values every new row of this owner kind starts with.
struct TResyncOwner {
    QStringList KeyFields;
    QVariantList KeyValues;
    QVariantMap InitialValues;
};

// A caller's own steps.
struct TResyncSteps {
    // Master fields whose present (not null) values are written into found and
    // new rows alike (the current-period copy of an alternative).
    QStringList CopiedMasterFields;
    // Runs in step 2 for each master row with the master positioned on it and
    // the child row in edit (found) or insert (new) state, before its post.
    std::function<void(TDataSet &master, TDataSet &child, bool found)> OnChildRow;
    // Runs after step 3, inside the routine's transaction.
    std::function<void(TDataSet &child)> AfterResync;
};

// The resynchronisation of one owner's child rows (see above). The connection
// is the one the child writes through; nullptr runs without a transaction of
// its own (in-memory children).
void ResyncFeedRows(TSqlConnection *connection, TDataSet &master, TDataSet &child, const TResyncOwner &owner,
                    const TResyncSteps &steps = {});

// ---- The instances ----------------------------------------------------------

// The feed list of an alternative: RV_BESFFOD rows of the period and
// alternative in IDRADNR order (opens the table).
void OpenAlternativeFeedList(TUniTable &master, TSqlConnection *connection, int period, int alternative);

// One column of a type ration: RV_BESQLM rows of (IDQLMST, IDQLMSTK).
void ResyncTypeRationColumn(TSqlConnection *connection, TDataSet &master, TDataSet &besQlm, int idQlmst,
                            int idQlmstK, const TResyncSteps &steps = {});
// The feed-amount presets of one type-ration column: RV_BESQNFSM rows of (IDQLMST, IDQLMSTK).
void ResyncFeedAmountPresets(TSqlConnection *connection, TDataSet &master, TDataSet &besQnFsm, int idQlmst,
                             int idQlmstK, const TResyncSteps &steps = {});
// One young-stock ration: RV_BESUDFF rows of IDUDFST.
void ResyncYoungStockRation(TSqlConnection *connection, TDataSet &master, TDataSet &besUdff, int idUdfst,
                            const TResyncSteps &steps = {});
// One one-day feeding check: RV_BESEFKF rows of IDEFK; a new row gets ANDAG = 1.
void ResyncFeedingCheck(TSqlConnection *connection, TDataSet &master, TDataSet &besEfkf, int idEfk,
                        const TResyncSteps &steps = {});
// The master fields the current period's copy of an alternative takes over.
QStringList AlternativeFeedValueFields();
// One alternative of the current period (period-closing mode): RV_BESFFOD rows
// of (currentPeriod, alternative) follow the planning period's list, with the
// master's limits, feedings per day and flags where present.
void ResyncCurrentPeriodAlternative(TSqlConnection *connection, TDataSet &master, TDataSet &currentFeeds,
                                    int currentPeriod, int alternative);

// Opens a writable child table on the connection, filtered on the owner's key
// values ("IDUDFST = ?") and ordered by IDFODNR; a table already open on the
// same table and connection only re-reads for the new owner. For callers that
// keep no table of their own.
void OpenOwnerFeedRows(TUniTable &child, TSqlConnection *connection, const QString &table, const TResyncOwner &owner);

// ---- PARAMID of an alternative's feed -----------------------------------------

// The alternative number: the text before the first "_" read as an integer;
// 0 when there is no "_" or the text is no number ("NF_FodNamn").
int ParamIdAlternative(const QString &paramId);
// The feed part: the second "_"-separated field ("" when there is none).
QString ParamIdFeedPart(const QString &paramId);
// "<alternative>_<feed part>".
QString MakeParamId(int alternative, const QString &feedPart);
