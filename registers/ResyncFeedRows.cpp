/*
 * Brings an owner's feed rows into line with a master feed list, matching by feed id and taking
 * over the master's row numbers. Child rows are first moved to negative numbers, then matched or
 * appended in master order, and those still negative are deleted; the steps depend on that order.
 * ResyncFeedRows wraps them in a transaction and rereads the child after a failure. The open
 * functions prepare the datasets, and the short Resync functions supply the keys of one kind of
 * owner.
 */
#include "registers/ResyncFeedRows.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/sql/Transaction.h"

#include <QHash>

#include <optional>
#include <vector>

namespace {

const QString kRowNo = QStringLiteral("IDRADNR");
const QString kFeedId = QStringLiteral("IDFODNR");

// Every row of the child, as bookmarks taken before any of them moves.
std::vector<platform::ds::Bookmark> childRows(TDataSet &child)
{
    std::vector<platform::ds::Bookmark> rows;
    // The count is held at 0 or more, because a negative one cast to size_t would ask for a huge
    // reservation.
    rows.reserve(std::size_t(std::max(0, child.RecordCount())));
    for (child.First(); !child.Eof(); child.Next())
        rows.push_back(child.GetBookmark());
    return rows;
}

// The master's row number of each feed (the first row of a feed wins).
QHash<QString, qint64> masterNumbers(TDataSet &master)
{
    // With a master sorted by row number, as OpenAlternativeFeedList opens it, the first row is
    // the one with the lowest number.
    QHash<QString, qint64> numbers;
    TField &rowNo = master.FieldByName(kRowNo);
    TField &feedId = master.FieldByName(kFeedId);
    for (master.First(); !master.Eof(); master.Next())
        if (!numbers.contains(feedId.AsString()))
            numbers.insert(feedId.AsString(), rowNo.AsLargeInt());
    return numbers;
}

struct ChildRows {
    // rows by feed, in the order met; a row already in place is not among them
    QHash<QString, QList<platform::ds::Bookmark>> byFeed;
    // feeds whose first row already carries the master's number
    QHash<QString, platform::ds::Bookmark> inPlace;
};

// Step 1: every row gets a number below all the owner holds. A row that
// already carries its feed's master number keeps it: the result is the same,
// and it saves two writes per row that did not move.
ChildRows setRowNumbersNegative(TDataSet &child, const QHash<QString, qint64> &numbers)
{
    const std::vector<platform::ds::Bookmark> rows = childRows(child);
    TField &rowNo = child.FieldByName(kRowNo);
    TField &feedId = child.FieldByName(kFeedId);
    // Negative numbers already present count too: with rows 1, 2 and -3 the moved rows get -4, -5
    // and so on.
    qint64 lowest = 0;
    ChildRows result;
    std::vector<platform::ds::Bookmark> moving;
    for (const auto &bm : rows) {
        child.GotoBookmark(bm);
        const QString feed = feedId.AsString();
        if (!rowNo.IsNull())
            lowest = std::min(lowest, rowNo.AsLargeInt());
        // Say the master has A=1, B=2, C=3 and the child A=1, B=3, C=2. A stays, B becomes -1 and
        // C -2, so B can take 2 later without meeting C on that number. Of several rows of a feed
        // with the right number, only the first stays.
        const auto master = numbers.constFind(feed);
        if (master != numbers.constEnd() && !rowNo.IsNull() && rowNo.AsLargeInt() == master.value()
            && !result.inPlace.contains(feed))
            result.inPlace.insert(feed, bm);
        else
            moving.push_back(bm);
    }
    qint64 next = lowest - 1;
    for (const auto &bm : moving) {
        child.GotoBookmark(bm);
        child.Edit();
        rowNo.SetAsLargeInt(next--);
        child.Post();
        result.byFeed[feedId.AsString()].append(bm);
    }
    return result;
}

void copyMasterValues(TDataSet &master, TDataSet &child, const QStringList &fields)
{
    // A null in the master leaves the child's value as it is.
    for (const QString &name : fields) {
        TField &source = master.FieldByName(name);
        if (!source.IsNull())
            child.FieldByName(name).SetValue(source.Value());
    }
}

// Step 2: the owner's row of each master feed takes the master's number; a
// missing one is appended. A row in place is only touched for the caller's steps.
void followMasterRows(TDataSet &master, TDataSet &child, const TResyncOwner &owner, const TResyncSteps &steps,
                      ChildRows &rows)
{
    TField &masterRowNo = master.FieldByName(kRowNo);
    TField &masterFeedId = master.FieldByName(kFeedId);
    const bool touchKeptRows = steps.OnChildRow || !steps.CopiedMasterFields.isEmpty();
    for (master.First(); !master.Eof(); master.Next()) {
        const QString feed = masterFeedId.AsString();
        const auto inPlace = rows.inPlace.constFind(feed);
        if (inPlace != rows.inPlace.constEnd() && !touchKeptRows)
            continue;
        QList<platform::ds::Bookmark> &found = rows.byFeed[feed];
        // Worked out before remove() and takeFirst() below change the lists. OnChildRow gets it to
        // tell an existing row from a new one.
        const bool exists = inPlace != rows.inPlace.constEnd() || !found.isEmpty();
        if (inPlace != rows.inPlace.constEnd()) {
            child.GotoBookmark(inPlace.value());
            rows.inPlace.remove(feed);
            child.Edit();
        } else if (exists) {
            child.GotoBookmark(found.takeFirst());
            child.Edit();
        } else {
            child.Append();
            // KeyValues must follow the order of KeyFields. The row number and copied values are
            // set after the initial values, so the master wins over those. OnChildRow comes last
            // before Post() and sees the filled row.
            for (qsizetype i = 0; i < owner.KeyFields.size(); ++i)
                child.FieldByName(owner.KeyFields.at(i)).SetValue(owner.KeyValues.value(i));
            child.FieldByName(kFeedId).SetValue(masterFeedId.Value());
            for (auto it = owner.InitialValues.cbegin(); it != owner.InitialValues.cend(); ++it)
                child.FieldByName(it.key()).SetValue(it.value());
        }
        child.FieldByName(kRowNo).SetValue(masterRowNo.Value());
        copyMasterValues(master, child, steps.CopiedMasterFields);
        if (steps.OnChildRow)
            steps.OnChildRow(master, child, exists);
        child.Post();
    }
}

// Step 3: the rows still negative leave.
void deleteRowsStillNegative(TDataSet &child)
{
    // Left over are rows of feeds the master does not list, and surplus rows of feeds it does.
    const std::vector<platform::ds::Bookmark> rows = childRows(child);
    TField &rowNo = child.FieldByName(kRowNo);
    for (const auto &bm : rows) {
        if (!child.BookmarkValid(bm))
            continue;
        child.GotoBookmark(bm);
        if (!rowNo.IsNull() && rowNo.AsLargeInt() < 0)
            child.Delete();
    }
}

// The master's numbers are read before the child is touched. AfterResync belongs to the same run,
// so an exception from it undoes the steps too when there is a transaction.
void runSteps(TDataSet &master, TDataSet &child, const TResyncOwner &owner, const TResyncSteps &steps)
{
    ChildRows rows = setRowNumbersNegative(child, masterNumbers(master));
    followMasterRows(master, child, owner, steps, rows);
    deleteRowsStillNegative(child);
    if (steps.AfterResync)
        steps.AfterResync(child);
}

// After a rollback the child shows the database again.
void rereadAfterFailure(TDataSet &child)
{
    try {
        if (child.State() == platform::ds::DataSetState::Edit || child.State() == platform::ds::DataSetState::Insert)
            child.Cancel();
        child.Refresh();
    } catch (...) {
        // the first failure is the one passed on
    }
}

} // namespace

// With a null connection no transaction is opened here, so undoing a failure is then up to the
// caller. On success the child ends on its first row and the master goes back to where it was.
void ResyncFeedRows(TSqlConnection *connection, TDataSet &master, TDataSet &child, const TResyncOwner &owner,
                    const TResyncSteps &steps)
{
    const platform::ds::Bookmark masterPosition = master.GetBookmark();
    std::optional<platform::sql::Transaction> transaction;
    if (connection)
        transaction.emplace(*connection);
    {
        platform::ds::ControlsDisabled held(child);
        try {
            runSteps(master, child, owner, steps);
            if (transaction)
                transaction->commit();
        } catch (...) {
            transaction.reset();   // undone before the child reads the database again
            rereadAfterFailure(child);
            throw;
        }
    }
    child.First();
    if (!masterPosition.IsEmpty() && master.BookmarkValid(masterPosition))
        master.GotoBookmark(masterPosition);
}

// Sorting by row number matters to masterNumbers, where the first row met decides when a feed
// occurs twice.
void OpenAlternativeFeedList(TUniTable &master, TSqlConnection *connection, int period, int alternative)
{
    master.Close();
    master.SetConnection(connection->database());
    master.SetTableName(QStringLiteral("RV_BESFFOD"));
    master.SetFilterSQL(QStringLiteral("IDPNR = ? AND IDFSTGRP = ?"), {period, alternative});
    master.SetIndexFieldNames(kRowNo);
    master.Open();
}

// A child already open on the same table and connection only gets a new filter. Otherwise it is
// reopened, sorted by feed id, so that new row numbers do not touch its sort key.
void OpenOwnerFeedRows(TUniTable &child, TSqlConnection *connection, const QString &table, const TResyncOwner &owner)
{
    QStringList conditions;
    for (const QString &field : owner.KeyFields)
        conditions << field + QStringLiteral(" = ?");
    if (child.Active() && child.TableName().compare(table, Qt::CaseInsensitive) == 0
        && child.Connection().connectionName() == connection->connectionName()) {
        child.SetFilterSQL(conditions.join(QStringLiteral(" AND ")), owner.KeyValues);   // re-reads
        return;
    }
    child.Close();
    if (child.TableName().compare(table, Qt::CaseInsensitive) != 0)
        child.ClearFieldDefinitions();   // the fields of another table
    child.SetConnection(connection->database());
    child.SetTableName(table);
    child.SetFilterSQL(conditions.join(QStringLiteral(" AND ")), owner.KeyValues);
    child.SetIndexFieldNames(kFeedId);
    child.Open();
}

void ResyncTypeRationColumn(TSqlConnection *connection, TDataSet &master, TDataSet &besQlm, int idQlmst,
                            int idQlmstK, const TResyncSteps &steps)
{
    ResyncFeedRows(connection, master, besQlm,
                   {{QStringLiteral("IDQLMST"), QStringLiteral("IDQLMSTK")}, {idQlmst, idQlmstK}, {}}, steps);
}

void ResyncFeedAmountPresets(TSqlConnection *connection, TDataSet &master, TDataSet &besQnFsm, int idQlmst,
                             int idQlmstK, const TResyncSteps &steps)
{
    ResyncFeedRows(connection, master, besQnFsm,
                   {{QStringLiteral("IDQLMST"), QStringLiteral("IDQLMSTK")}, {idQlmst, idQlmstK}, {}}, steps);
}

void ResyncYoungStockRation(TSqlConnection *connection, TDataSet &master, TDataSet &besUdff, int idUdfst,
                            const TResyncSteps &steps)
{
    ResyncFeedRows(connection, master, besUdff, {{QStringLiteral("IDUDFST")}, {idUdfst}, {}}, steps);
}

// ANDAG = 1 goes only to appended rows; existing ones keep their value.
void ResyncFeedingCheck(TSqlConnection *connection, TDataSet &master, TDataSet &besEfkf, int idEfk,
                        const TResyncSteps &steps)
{
    ResyncFeedRows(connection, master, besEfkf,
                   {{QStringLiteral("IDEFK")}, {idEfk}, {{QStringLiteral("ANDAG"), 1}}}, steps);
}

QStringList AlternativeFeedValueFields()
{
    return {QStringLiteral("VIMINGIVA"), QStringLiteral("VIMAXGIVA"),  QStringLiteral("ANUTFDAG"),
            QStringLiteral("ANUTFDAGQN"), QStringLiteral("ANUTFDAGUD"), QStringLiteral("VIOKN"),
            QStringLiteral("VIMINSKN"),  QStringLiteral("VIMAXTOT"),   QStringLiteral("KDMANUELL")};
}

// The copied fields make followMasterRows write rows in place as well, so values follow the master
// even where no number changed. The key values stand in key field order, alternative first, unlike
// the parameters.
void ResyncCurrentPeriodAlternative(TSqlConnection *connection, TDataSet &master, TDataSet &currentFeeds,
                                    int currentPeriod, int alternative)
{
    TResyncSteps steps;
    steps.CopiedMasterFields = AlternativeFeedValueFields();
    ResyncFeedRows(connection, master, currentFeeds,
                   {{QStringLiteral("IDFSTGRP"), QStringLiteral("IDPNR")}, {alternative, currentPeriod}, {}}, steps);
}

// '12_345' gives 12. Without an underscore, or with something other than a number before it, the
// result is 0, as for '12' and 'x_345'.
int ParamIdAlternative(const QString &paramId)
{
    const qsizetype at = paramId.indexOf(QLatin1Char('_'));
    if (at < 0)
        return 0;
    bool ok = false;
    const int n = paramId.left(at).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// '12_345' gives '345'. A second underscore ends the part, and without an underscore the result is
// empty.
QString ParamIdFeedPart(const QString &paramId) { return paramId.section(QLatin1Char('_'), 1, 1); }

// ParamIdFeedPart gives the same feed part back only if it contains no underscore.
QString MakeParamId(int alternative, const QString &feedPart)
{
    return QString::number(alternative) + QLatin1Char('_') + feedPart;
}
