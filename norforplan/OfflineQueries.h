#pragma once
// The five read procedures of the offline database as query functions.
// Arguments are passed as text, as the program's SQL datasets pass them: the
// herd id is the decimal text of association x 1,000,000 + herd number. A set
// name pivots one REAL column per parameter of the set (named by its
// FSTParameterID, in the parameters' SortOrder); an empty set name gives the
// record columns only. Every value reaches SQLite as a bound parameter.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace norforplan {

// A statement with its bound values (positional "?"), for callers that run it through their own
// SQL data set; the Find... functions below run it and return the active query.
struct SqlStatement {
    QString sql;
    QVariantList values;
};

// The parameter ids of a feedstuff parameter set in column order (FSTParameter.SortOrder, then
// id); empty for an empty or unknown set name. These are the pivot columns of the Find...
// functions, less ids that coincide with a record column.
QStringList setParameterIds(QSqlDatabase db, const QString &setName);

// FindNorForFeedStuffs [SetName]: one row per NorFor reference feedstuff, ordered by formatted id:
// FeedStuffID, FormattedFeedStuffID, FeedGroupID, FeedCode, FeedTypeID, RegionID, CountryID, TextID,
// Name, DescriptionTextID, SecretAnalysis, LastEdited, ProcessingID, Organic, the six correction flags,
// then the set's parameter columns.
SqlStatement findNorForFeedStuffsStatement(QSqlDatabase db, const QString &setName = QString());
QSqlQuery FindNorForFeedStuffs(QSqlDatabase db, const QString &setName = QString());

// FindNorForParameterValues SetName: FeedStuffID, FSTParameterID, OriginID, NoOfAnalysis, Deviation,
// Value of the set's parameters (all parameters for an empty set name), by FeedStuffID, FSTParameterID.
SqlStatement findNorForParameterValuesStatement(const QString &setName);
QSqlQuery FindNorForParameterValues(QSqlDatabase db, const QString &setName);

// FindHerdFeedStuffs HerdID [, SetName]: one row per herd feedstuff and mixture of the herd, ordered by
// formatted id: every HerdFeedStuff column, FeedStuffID_1 (the id once more), then the parameter columns.
SqlStatement findHerdFeedStuffsStatement(QSqlDatabase db, const QString &herdId, const QString &setName = QString());
QSqlQuery FindHerdFeedStuffs(QSqlDatabase db, const QString &herdId, const QString &setName = QString());

// FindHerdParameterValues HerdID, SetName: FeedStuffID, FSTParameterID, OriginID, Value of the herd's
// feedstuffs for the set's parameters (all parameters for an empty set name).
SqlStatement findHerdParameterValuesStatement(const QString &herdId, const QString &setName);
QSqlQuery FindHerdParameterValues(QSqlDatabase db, const QString &herdId, const QString &setName);

// FindIngredients HerdID, FeedStuffID: FeedMixtureID, FeedStuffID, Amount (kg dry matter per cow),
// MixOrder of one mixture of the herd, or of every mixture of the herd when FeedStuffID is empty;
// ordered by FeedMixtureID, MixOrder.
SqlStatement findIngredientsStatement(const QString &herdId, const QString &feedStuffId);
QSqlQuery FindIngredients(QSqlDatabase db, const QString &herdId, const QString &feedStuffId = QString());

// Runs a statement; raises platform::EDatabaseError with the driver's text on failure.
QSqlQuery runStatement(QSqlDatabase db, const SqlStatement &statement);

// The herd id text as a number ("5010050" -> 5010050); raises platform::EDatabaseError when it is not
// a whole number.
qint64 parseHerdId(const QString &herdId);

} // namespace norforplan
