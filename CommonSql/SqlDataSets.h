#pragma once
// The data-set routines of the database layer: key bookmarks and the refresh
// that keeps the current record, suspension of scroll and refresh events,
// locating by key, the key search, key ranges on SQL tables, filter-and-first,
// sort columns, and the second cursor over a client data set.
//
// The names of the data-set classes the program's units were written with are
// given here as aliases of the platform's data sets.

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/SqlDataSet.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

using TDataSet = platform::ds::DataSet;
using TField = platform::ds::Field;
using TDataSource = platform::ds::DataSource;
using TUniTable = platform::ds::SqlTable;
using TUniQuery = platform::ds::SqlQuery;
using TVirtualTable = platform::ds::ClientDataSet;
using TClientDataSet = platform::ds::ClientDataSet;
using TLocateOptions = platform::ds::LocateOptions;

// ---- Key bookmarks and refresh --------------------------------------------

// A saved position by key: the key field names (";"-separated) and one value
// per key field. Valid when KeyFields is not empty.
struct TUniBookmark {
    QString KeyFields;
    QVariant KeyValues;   // QVariantList of the values; a plain value when empty
};

// The table's primary-key columns (";"-separated, from GetPrimaryKeys on the
// table's own connection, which also knows the keys of the listed views);
// empty on any error.
QString GetPrimaryKeyFields(const TUniTable &table);
// The current values of the listed fields (split at ";" and blanks, "DESC"
// items skipped) as a QVariantList.
QVariant GetKeyValues(const TDataSet &dataSet, const QString &fieldList);

// Table: key = the primary key; a closed table gives an empty bookmark.
void GetUniBookmark(const TUniTable &table, TUniBookmark &bookmark);
// In-memory table: key = the index field list with every " DESC" removed.
void GetUniBookmark(const TVirtualTable &table, const QString &indexFields, TUniBookmark &bookmark);
// Query: key = the field list as given.
void GetUniBookmark(const TUniQuery &query, const QString &fieldList, TUniBookmark &bookmark);
// Locates the bookmark's values (exact, case-sensitive); a closed data set, an
// empty bookmark or a key that no row has leaves the data set where it was.
void GotoUniBookmark(TDataSet &dataSet, const TUniBookmark &bookmark);
void FreeUniBookmark(TUniBookmark &bookmark);
bool UniBookmarkValid(const TUniBookmark &bookmark);

// Re-reads an open table with its controls disabled; with keepPosition it
// returns to the current record by its key without firing scroll events
// (calculated fields are computed for the record found) and stays on the row
// the refresh put it on when that record is gone. AfterRefresh runs once.
void RefreshDataSet(TDataSet &dataSet, bool keepPosition);

// ---- Event suspension ------------------------------------------------------

struct SavedScrollEvents {
    TDataSet::DataSetEvent BeforeScroll;
    TDataSet::DataSetEvent AfterScroll;
    bool AutoCalcFields = true;
};
// Saves and clears both scroll handlers and AutoCalcFields.
void SuspendScrollEvents(TDataSet &dataSet, SavedScrollEvents &saved);
// Puts back what the mask selects: 1 BeforeScroll, 2 AfterScroll, 4 AutoCalcFields.
void RestoreScrollEvents(TDataSet &dataSet, const SavedScrollEvents &saved, int mask = 7);
void SuspendAfterRefresh(TDataSet &dataSet, TDataSet::DataSetEvent &saved);
void RestoreAfterRefresh(TDataSet &dataSet, const TDataSet::DataSetEvent &saved);
// Calls the data set's AfterRefresh handler when one is assigned.
void DoAfterRefresh(TDataSet &dataSet);

// Deletes the table's rows that match the condition (all without one; the
// values are bound to its "?" marks) on the table's connection and refreshes
// it keeping its position; false on any error.
bool DeleteTableRowsAndRefresh(TUniTable &table, const QString &condition, const QVariantList &values = {});

// ---- Key values, locating, key search --------------------------------------

// The value converted to the field's type: Null and an empty text give Null;
// integers, Booleans, reals and dates are converted from their text (a text
// that does not convert raises EConvertError); other types keep the text.
QVariant TypedKeyValue(const TField &field, const QVariant &value);
// Converts each element of an array of values in place, taking the fields in
// the order of the ";"-separated list.
void ConvertKeyValues(const TDataSet &dataSet, QVariant &values, const QString &fieldList);

// Locates by ";"-separated key fields and one value or a list of values;
// false on a closed data set.
bool LocateKeyEx(TDataSet &dataSet, const QString &keyFields, const QVariant &keyValues, TLocateOptions options);
bool LocateKey(TDataSet &dataSet, const QString &keyFields, const QVariant &keyValues);

// The key search: SetKey, AddKeyValue for each field, then GotoKey or
// GotoNearest, which end it (also on an error, a conversion error included).
void SetKey();
void AddKeyValue(const QString &fieldName, const QVariant &value);
bool GotoKeyEx(TDataSet &dataSet, TLocateOptions options);
bool GotoKey(TDataSet &dataSet);
// Positions on the nearest row in the order of the current index when no row matches.
bool GotoNearest(TDataSet &dataSet);
// The pending search (tests and traces): field names and values.
QString KeySearchFields();
QVariantList KeySearchValues();

// ---- Ranges on SQL tables ----------------------------------------------------

void SetRangeStart();
void SetRangeEnd();
void AddRangeStartValue(const QString &fieldName, const QVariant &value);
void AddRangeEndValue(const QString &fieldName, const QVariant &value);
// Restricts the table to start <= key <= end with a server-side filter whose
// values are bound, and goes to its first record. Raises EDatabaseError
// "SetRangeStart and SetRangeEnd must be called before ApplyRange.",
// "Values need to be set before ApplyRange." or
// "Different number of start and end values.".
void ApplyRange(TUniTable &table);
void CancelRange(TUniTable &table);

// ---- Filters -------------------------------------------------------------------

// Sets the filter text and, when the data set is open and filtered, goes first.
void SetFilterFirst(TDataSet &dataSet, const QString &filter);
// Switches Filtered when it differs and then, when open, goes first.
void SetFilteredFirst(TDataSet &dataSet, bool filtered);

// ---- Sort columns --------------------------------------------------------------

// A field list in index notation with every field F replaced by its sort column
// F_SF when the data set has one ("PTSNR;IDBONR" -> "PTSNR_SF;IDBONR"). Whole
// items only: a field name inside another name is never touched.
QString UseSortFields(const TDataSet &dataSet, const QString &fieldList);
// The field list with every "_SF" removed (index look-up by field list).
QString StripSortFieldSuffix(const QString &fieldList);

// ---- Range messages --------------------------------------------------------------

// Shows FormatRangeMessage in the platform's plain message box (information, OK).
void ShowRangeMessage(const QVariant &value, const QString &fieldName, const QVariant &minimum,
                      const QVariant &maximum, QMetaType::Type fieldType);
// The same with minimum and maximum in fixed-point notation with the given
// precision (significant digits) and decimals.
void ShowFloatRangeMessage(const QVariant &value, const QString &fieldName, int precision, double minimum,
                           double maximum, int decimals, QMetaType::Type fieldType);

// ---- Second cursor ---------------------------------------------------------------

// Makes dest a second cursor over source's records: with reset false it takes
// over source's index, filter and range, with reset true none of them; dest's
// own earlier settings are dropped.
void CloneClientCursor(TClientDataSet &source, TClientDataSet &dest, bool reset);

// ---- Small integers of the data model --------------------------------------------

// Whether the data model types the column of the table (Common or herd
// database) a small integer, 16 bits signed; the tables declare such columns
// INTEGER. Names without regard to case. The database object gives it to the
// data sets (platform::ds::SetSmallIntegerColumns), whose fields of those
// columns then keep that range.
bool IsSmallIntegerColumn(const QString &table, const QString &column);
// Those columns by table, the names in upper case.
const QHash<QString, QSet<QString>> &DataModelSmallIntegers();
