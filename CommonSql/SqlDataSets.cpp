/*
 * Does the record-level work on data sets: finding records by key, keeping the current record over
 * a refresh, narrowing tables to a range or filter, and answering questions about columns. A
 * refresh saves the key through the bookmark functions, silences the event handlers, and gives
 * both back afterwards. The key search and the range are gathered in state shared by the whole
 * program, so one must be built and used before the next begins: SetKey, AddKeyValue, GotoKey for
 * a search; SetRangeStart, the values, ApplyRange for a range.
 */
#include "CommonSql/SqlDataSets.h"

#include "CommonSql/ExtData.h"
#include "CommonSql/FormatSettings.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/sql/Admin.h"
#include "platform/ui/MessageSeam.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <optional>

using platform::EConvertError;
using platform::EDatabaseError;
using namespace platform::ds;

// ---------------------------------------------------------------------------
// Key bookmarks and refresh

QString GetPrimaryKeyFields(const TUniTable &table)
{
    // A failed key lookup ends as an empty list, which GetUniBookmark turns into an invalid
    // bookmark. A refresh then goes on without returning to the record instead of failing.
    try {
        return platform::sql::primaryKeyFields(table.Connection(), table.TableName());
    } catch (...) {
        return QString();
    }
}

// The values follow the order of the list: "PTSNR;IDBONR DESC" splits into three items, DESC is
// dropped and two values remain. The comparison with DESC is case-sensitive, so another spelling
// is looked up as a field. A list without items returns an invalid value.
QVariant GetKeyValues(const TDataSet &dataSet, const QString &fieldList)
{
    QVariant values;
    for (const QString &item : fieldList.split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts)) {
        if (item == QLatin1String("DESC"))
            continue;
        VarArrayAppend(values, dataSet.FieldByName(item).Value());
    }
    return values;
}

namespace {

void fillBookmark(const TDataSet &dataSet, const QString &keyFields, TUniBookmark &bookmark)
{
    // Cleared before the checks, so that a closed data set or an empty key leaves an invalid
    // bookmark and not the position saved earlier.
    FreeUniBookmark(bookmark);
    if (!dataSet.Active() || keyFields.isEmpty())
        return;
    bookmark.KeyFields = keyFields;
    bookmark.KeyValues = GetKeyValues(dataSet, keyFields);
}

} // namespace

void GetUniBookmark(const TUniTable &table, TUniBookmark &bookmark)
{
    fillBookmark(table, table.Active() ? GetPrimaryKeyFields(table) : QString(), bookmark);
}

void GetUniBookmark(const TVirtualTable &table, const QString &indexFields, TUniBookmark &bookmark)
{
    // KeyFields later goes to Locate, so it must hold bare names: "PTSNR DESC;IDBONR" becomes
    // "PTSNR;IDBONR".
    QString fields = indexFields;
    fields.remove(QStringLiteral(" DESC"));
    fillBookmark(table, fields, bookmark);
}

// The list is stored unchanged and handed to Locate later, so callers leave DESC out of it.
// GetKeyValues would skip the word, but KeyFields would keep it.
void GetUniBookmark(const TUniQuery &query, const QString &fieldList, TUniBookmark &bookmark)
{
    fillBookmark(query, fieldList, bookmark);
}

void GotoUniBookmark(TDataSet &dataSet, const TUniBookmark &bookmark)
{
    if (!dataSet.Active() || !UniBookmarkValid(bookmark))
        return;
    // The result of Locate is dropped, so callers are not told whether the row was found.
    dataSet.Locate(bookmark.KeyFields, bookmark.KeyValues, 0);
}

void FreeUniBookmark(TUniBookmark &bookmark)
{
    bookmark.KeyFields.clear();
    bookmark.KeyValues = QVariant();
}

bool UniBookmarkValid(const TUniBookmark &bookmark) { return !bookmark.KeyFields.isEmpty(); }

void RefreshDataSet(TDataSet &dataSet, bool keepPosition)
{
    if (!dataSet.Active())
        return;
    dataSet.DisableControls();
    SavedScrollEvents saved;
    TUniBookmark bookmark;
    if (keepPosition) {
        SuspendScrollEvents(dataSet, saved);
        // A TUniTable is the one kind asked for its key here. For other data sets the bookmark
        // stays empty and GotoUniBookmark does nothing, though their scroll handlers are silenced
        // all the same.
        if (auto *table = dynamic_cast<TUniTable *>(&dataSet))
            GetUniBookmark(*table, bookmark);
    }
    TDataSet::DataSetEvent afterRefresh;
    // Taken away so that the handler cannot run inside Refresh, before the position is back;
    // DoAfterRefresh calls it at the end.
    SuspendAfterRefresh(dataSet, afterRefresh);
    // Shared by the success and the failure path, so that handlers and controls come back either
    // way.
    auto finish = [&] {
        if (keepPosition) {
            // AutoCalcFields (4) returns before the locate, so that the record found gets its
            // calculated fields. The two scroll handlers (3 = 1 + 2) return after it, or the
            // locate would fire them.
            RestoreScrollEvents(dataSet, saved, 4);
            // A failed locate is swallowed: the refresh itself is over, and the steps below must
            // still run to give back the handlers and the controls.
            try {
                GotoUniBookmark(dataSet, bookmark);
            } catch (...) {
            }
            FreeUniBookmark(bookmark);
            RestoreScrollEvents(dataSet, saved, 3);
        }
        RestoreAfterRefresh(dataSet, afterRefresh);
        dataSet.EnableControls();
    };
    try {
        dataSet.Refresh();
    } catch (...) {
        // Everything is put back before the error goes on, and AfterRefresh is called for a failed
        // refresh too.
        finish();
        DoAfterRefresh(dataSet);
        throw;
    }
    finish();
    DoAfterRefresh(dataSet);
}

// ---------------------------------------------------------------------------
// Event suspension

void SuspendScrollEvents(TDataSet &dataSet, SavedScrollEvents &saved)
{
    // Suspending twice into the same record would overwrite the saved handlers with the cleared
    // ones and lose them.
    saved.BeforeScroll = dataSet.BeforeScroll;
    saved.AfterScroll = dataSet.AfterScroll;
    saved.AutoCalcFields = dataSet.AutoCalcFields;
    dataSet.BeforeScroll = nullptr;
    dataSet.AfterScroll = nullptr;
    dataSet.AutoCalcFields = false;
}

void RestoreScrollEvents(TDataSet &dataSet, const SavedScrollEvents &saved, int mask)
{
    if (mask & 1)
        dataSet.BeforeScroll = saved.BeforeScroll;
    if (mask & 2)
        dataSet.AfterScroll = saved.AfterScroll;
    if (mask & 4)
        dataSet.AutoCalcFields = saved.AutoCalcFields;
}

void SuspendAfterRefresh(TDataSet &dataSet, TDataSet::DataSetEvent &saved)
{
    saved = dataSet.AfterRefresh;
    dataSet.AfterRefresh = nullptr;
}

void RestoreAfterRefresh(TDataSet &dataSet, const TDataSet::DataSetEvent &saved) { dataSet.AfterRefresh = saved; }

void DoAfterRefresh(TDataSet &dataSet)
{
    if (dataSet.AfterRefresh)
        dataSet.AfterRefresh(dataSet);
}

bool DeleteTableRowsAndRefresh(TUniTable &table, const QString &condition, const QVariantList &values)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The name is placed in the statement as text, since SQL cannot bind a table name. A name that
    // is not a plain identifier is refused before anything runs.
    if (!ident.match(table.TableName()).hasMatch())
        return false;
    QString sql = QStringLiteral("DELETE FROM \"%1\"").arg(table.TableName());
    // The condition goes in as written, so variable parts belong in values, in the order of the
    // "?" marks. A condition of blanks counts as none, and then all rows are deleted.
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    QSqlQuery del(table.Connection());
    if (!del.prepare(sql))
        return false;
    for (const QVariant &v : values)
        del.addBindValue(SqlStorageValue(v));
    if (!del.exec())
        return false;
    // The DELETE went past the data set, so an open table may still hold the deleted rows until it
    // is re-read.
    RefreshDataSet(table, true);
    return true;
}

// ---------------------------------------------------------------------------
// Key values, locating, key search

QVariant TypedKeyValue(const TField &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    // Conversion goes through text, so a number and a typed text take the same route: "12" becomes
    // the number 12 for an Integer field and stays "12" for a field of a type not listed below.
    const QString text = VariantToText(value);
    if (text.isEmpty())
        return QVariant();
    switch (field.DataType()) {
    case FieldType::Smallint:
    case FieldType::Integer:
        return TextToInt(text);
    case FieldType::Boolean:
        return ConvertToFieldType(text, FieldType::Boolean);
    case FieldType::Float:
        return TextToFloat(text);
    case FieldType::Date:
        return TextToDateLocale(text);
    default:
        return text;
    }
}

void ConvertKeyValues(const TDataSet &dataSet, QVariant &values, const QString &fieldList)
{
    const QStringList names = fieldList.split(QLatin1Char(';'));
    // A single value belongs to the first field name, while a list pairs element i with name i.
    // For two integer fields "PTSNR;IDBONR", the values "12" and "" become 12 and Null.
    if (values.metaType().id() != QMetaType::QVariantList) {
        values = TypedKeyValue(dataSet.FieldByName(names.value(0).trimmed()), values);
        return;
    }
    QVariantList list = values.toList();
    // names.value(i) gives an empty name past the end of the list instead of reading out of range;
    // callers pass a name for every value.
    for (int i = 0; i < list.size(); ++i)
        list[i] = TypedKeyValue(dataSet.FieldByName(names.value(i).trimmed()), list.at(i));
    values = list;
}

// The values reach Locate as given. Unlike GotoKeyEx, nothing converts them to the field types
// first.
bool LocateKeyEx(TDataSet &dataSet, const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    if (!dataSet.Active())
        return false;
    return dataSet.Locate(keyFields, keyValues, options);
}

bool LocateKey(TDataSet &dataSet, const QString &keyFields, const QVariant &keyValues)
{
    return LocateKeyEx(dataSet, keyFields, keyValues, 0);
}

namespace {
struct KeySearch {
    QString fields;
    QVariant values;   // invalid: no values
};
// One search record for the whole program, made at first use, so two searches cannot be built side
// by side.
KeySearch &keySearch()
{
    static KeySearch k;
    return k;
}
} // namespace

void SetKey()
{
    keySearch().fields.clear();
    keySearch().values = QVariant();
}

// Each call adds one name and one value, which keeps both in step: PTSNR with 7, then IDBONR with
// 3, give "PTSNR;IDBONR" and the values 7 and 3.
void AddKeyValue(const QString &fieldName, const QVariant &value)
{
    KeySearch &k = keySearch();
    if (!k.fields.isEmpty())
        k.fields += QLatin1Char(';');
    k.fields += fieldName;
    VarArrayAppend(k.values, value);
}

bool GotoKeyEx(TDataSet &dataSet, TLocateOptions options)
{
    KeySearch &k = keySearch();
    bool result = false;
    // A closed data set or a search without values gives false, and the pending search is
    // discarded then as well.
    if (dataSet.Active() && k.values.isValid()) {
        try {
            QVariant values = k.values;
            ConvertKeyValues(dataSet, values, k.fields);
            result = dataSet.Locate(k.fields, values, options);
        } catch (...) {
            SetKey();   // a failed search never leaves stale values behind
            throw;
        }
    }
    SetKey();
    return result;
}

bool GotoKey(TDataSet &dataSet) { return GotoKeyEx(dataSet, 0); }
bool GotoNearest(TDataSet &dataSet) { return GotoKeyEx(dataSet, loNearest); }

QString KeySearchFields() { return keySearch().fields; }
QVariantList KeySearchValues() { return keySearch().values.toList(); }

// ---------------------------------------------------------------------------
// Ranges

namespace {
using RangePairs = QList<QPair<QString, QVariant>>;
// No list means that this side was not started; an empty list means that it was started but has no
// values yet. ApplyRange raises a different error for each case.
std::optional<RangePairs> &rangeStart()
{
    static std::optional<RangePairs> r;
    return r;
}
std::optional<RangePairs> &rangeEnd()
{
    static std::optional<RangePairs> r;
    return r;
}
// An empty text counts as no value and becomes Null, as it does in TypedKeyValue.
QVariant rangeValue(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QString && v.toString().isEmpty())
        return QVariant();
    return v;
}
} // namespace

void SetRangeStart()
{
    rangeStart() = RangePairs();
    // Drops the old end values and opens the end side, so AddRangeEndValue can follow without a
    // separate SetRangeEnd.
    SetRangeEnd();
}

void SetRangeEnd()
{
    if (!rangeStart())
        throw EDatabaseError(QStringLiteral("SetRangeStart must be called before SetRangeEnd."));
    rangeEnd() = RangePairs();
}

void AddRangeStartValue(const QString &fieldName, const QVariant &value)
{
    if (!rangeStart())
        rangeStart() = RangePairs();
    rangeStart()->append({fieldName, rangeValue(value)});
}

void AddRangeEndValue(const QString &fieldName, const QVariant &value)
{
    if (!rangeEnd())
        rangeEnd() = RangePairs();
    rangeEnd()->append({fieldName, rangeValue(value)});
}

// The start and end lists are kept after use. The next range therefore begins with SetRangeStart,
// or its values would be added to the old ones.
void ApplyRange(TUniTable &table)
{
    if (!rangeStart() || !rangeEnd())
        throw EDatabaseError(QStringLiteral("SetRangeStart and SetRangeEnd must be called before ApplyRange."));
    if (rangeStart()->isEmpty() || rangeEnd()->isEmpty())
        throw EDatabaseError(QStringLiteral("Values need to be set before ApplyRange."));
    // This compares the counts alone; naming the same fields on both sides is up to the caller.
    if (rangeStart()->size() != rangeEnd()->size())
        throw EDatabaseError(QStringLiteral("Different number of start and end values."));
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList parts;
    QVariantList values;
    // Writes one comparison per pair and collects its value. PTSNR from 10 to 20 gives "PTSNR" >=
    // ? AND "PTSNR" <= ? with the values 10 and 20. Names become part of the SQL text and are
    // checked for that reason. Conditions and values grow together, so each mark meets its own
    // value.
    auto add = [&](const RangePairs &pairs, const char *op) {
        for (const auto &p : pairs) {
            if (!ident.match(p.first).hasMatch())
                throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(p.first));
            parts << QStringLiteral("\"%1\" %2 ?").arg(p.first, QLatin1String(op));
            // Field types are looked up only on an open table; on a closed one the value is bound
            // as given.
            const TField *f = table.Active() ? table.FindField(p.first) : nullptr;
            values << (f ? TypedKeyValue(*f, p.second) : p.second);
        }
    };
    add(*rangeStart(), ">=");
    add(*rangeEnd(), "<=");
    // Held to the end of the function, so it covers both the new filter and the move to the first
    // record.
    platform::ds::ControlsDisabled held(table);
    table.SetFilterSQL(parts.join(QStringLiteral(" AND ")), values);
    if (table.Active())
        table.First();
}

void CancelRange(TUniTable &table)
{
    platform::ds::ControlsDisabled held(table);
    // Empties the same filter that ApplyRange fills; the collected start and end values are left
    // alone.
    table.SetFilterSQL(QString());
    if (table.Active())
        table.First();
}

// ---------------------------------------------------------------------------
// Filters

void SetFilterFirst(TDataSet &dataSet, const QString &filter)
{
    dataSet.SetFilter(filter);
    if (dataSet.Active() && dataSet.Filtered())
        dataSet.First();
}

void SetFilteredFirst(TDataSet &dataSet, bool filtered)
{
    // Leaves at once when nothing changes, so that the current record is not lost to First.
    if (dataSet.Filtered() == filtered)
        return;
    dataSet.SetFiltered(filtered);
    if (dataSet.Active())
        dataSet.First();
}

// ---------------------------------------------------------------------------
// Sort columns

QString UseSortFields(const TDataSet &dataSet, const QString &fieldList)
{
    // items are the runs between ";" and blanks; the separators stay as they are
    static const QRegularExpression item(QStringLiteral("[^; ]+"));
    QString out;
    int last = 0;
    auto it = item.globalMatch(fieldList);
    // Each turn copies the separators before an item and then the item. In "PTSNR DESC", PTSNR
    // becomes PTSNR_SF if that field exists, the blank is copied, and DESC stays because no field
    // DESC_SF is found.
    while (it.hasNext()) {
        const auto m = it.next();
        out += fieldList.mid(last, m.capturedStart() - last);
        const QString name = m.captured();
        // A name that already has the suffix does not get a second one, so the function can be
        // applied to its own result.
        const QString candidate = name.contains(QLatin1String("_SF")) ? name : name + QStringLiteral("_SF");
        out += dataSet.FindField(candidate) ? candidate : name;
        last = m.capturedEnd();
    }
    out += fieldList.mid(last);
    return out;
}

QString StripSortFieldSuffix(const QString &fieldList)
{
    QString s = fieldList;
    return s.remove(QStringLiteral("_SF"));
}

// ---------------------------------------------------------------------------
// Range messages

void ShowRangeMessage(const QVariant &value, const QString &fieldName, const QVariant &minimum,
                      const QVariant &maximum, QMetaType::Type fieldType)
{
    platform::ui::MessageDlg(FormatRangeMessage(value, fieldName, minimum, maximum, fieldType),
                             platform::ui::mtInformation, platform::ui::mbOKOnly);
}

void ShowFloatRangeMessage(const QVariant &value, const QString &fieldName, int precision, double minimum,
                           double maximum, int decimals, QMetaType::Type fieldType)
{
    // The bounds become text here, so precision and decimals shape the limits shown but not the
    // value.
    ShowRangeMessage(value, fieldName, FloatToTextFixed(minimum, precision, decimals),
                     FloatToTextFixed(maximum, precision, decimals), fieldType);
}

// ---------------------------------------------------------------------------

void CloneClientCursor(TClientDataSet &source, TClientDataSet &dest, bool reset)
{
    dest.CloneCursor(source, reset, false);
}

// ---------------------------------------------------------------------------
// Small integers of the data model

namespace {
// The columns "NAME1".."NAMEn".
QStringList numbered(const QString &name, int last)
{
    QStringList names;
    for (int n = 1; n <= last; ++n)
        names << name + QString::number(n);
    return names;
}

QHash<QString, QSet<QString>> smallIntegerColumnsOfTheModel()
{
    // Names are written in upper case because IsSmallIntegerColumn folds its arguments to upper
    // case before the look-up; a lower-case entry would not be found. Numbered runs are appended
    // to the single names: RV_BESTYPK has 9 of its own and 3 runs of 21, together 72.
    const QList<std::pair<const char *, QStringList>> tables = {
        {"RV_BESDJGRP", {"IDDJGRP", "KDSTALLTYP", "ANPLATSER", "KDBETE"}},
        {"RV_BESUPP", {"KOPLATSER", "STALLTYP", "BETESGANG"}},
        {"RV_RAPPDEFNF", {"IDGROUP", "IDREPORT", "SORTORDER"}},
        {"RV_BESVAR",
         {"KDOPTINSKO", "KDOPTINSUD", "KDFSKINSKO", "KDFSKINSUD", "KDOFCINSKO", "KDOFCINSUD", "PROREECM",
          "TYPSPLITV", "TYPSPLITH", "TYPSPLITHL", "UDFSPLITV", "UDFSPLITH", "UDFSPLITHL"}},
        {"RV_RASINS", {"KDRAS"}},
        {"RV_BESRASINS", {"KDRAS", "KDKOEN", "VIFOEDVIKT", "VIFVUXVIKT", "VIFVUXVIK2", "VIKDHULL"}},
        {"RV_MJKPRVAR", {"KDRAS"}},
        {"RV_BESTYP",
         {"IDQLMST", "IDFSTGRP", "KDUFSYSKRF", "IDDJGRP", "KDRAS", "VILVIKTFK", "PCFK", "PCAVKFK", "ANTDFKLVKO",
          "ANTDFKLVFK", "ANTDEKLVKO", "ANTDEKLVFK", "VITAVKKO", "VITAVKFK", "VILVIKTSKO", "VILVIKTSFK"}},
        {"RV_BESTYPK",
         QStringList{"IDQLMST", "IDQLMSTK", "IDFSTTYP", "ANDAGEKLVF", "ANDAGEKLVT", "ANDAGEKLV", "ANDRDAG",
                     "ANDJUR", "VILEVVIKT"}
             + numbered(QStringLiteral("VIAVK"), 21) + numbered(QStringLiteral("KDOPTTYP"), 21)
             + numbered(QStringLiteral("KDOPTSTA"), 21)},
        {"RV_BESQLM", {"IDQLMST", "IDQLMSTK", "IDRADNR"}},
        {"RV_BESQLMK", {"IDQLMST", "IDQLMSTK", "IDRADNR"}},
        {"RV_BESUDF",
         QStringList{"IDUDFST", "KDUDFTYP", "KDDJTYP", "KDRAS", "KDSTALLTYP", "KDUFSYSKRF", "VISTVIKT", "ANDAGST",
                     "VISLVIKT", "ANMANSL", "IDFSTGRP"}
             + numbered(QStringLiteral("KDOPTTYP"), 12) + numbered(QStringLiteral("KDOPTSTA"), 12)},
        {"RV_BESUDFK", {"IDUDFST", "IDUDFSTK", "FOM", "TOM", "VISTVIKT", "VITILLVXTD", "ANDJUR", "ANSTAALDER"}},
        {"RV_BESQNFSM", {"IDQLMST", "IDQLMSTK", "IDRADNR"}},
    };
    QHash<QString, QSet<QString>> columns;
    // An insert replaces an earlier entry, so the columns of a table must stand in a single list.
    for (const auto &[table, names] : tables)
        columns.insert(QLatin1String(table), QSet<QString>(names.cbegin(), names.cend()));
    return columns;
}
} // namespace

const QHash<QString, QSet<QString>> &DataModelSmallIntegers()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QHash<QString, QSet<QString>> columns = smallIntegerColumnsOfTheModel();
    return columns;
}

bool IsSmallIntegerColumn(const QString &table, const QString &column)
{
    const QHash<QString, QSet<QString>> &columns = DataModelSmallIntegers();
    const auto it = columns.constFind(table.toUpper());
    // A table that is not listed gives false; the end check comes first because an end iterator
    // must not be followed.
    return it != columns.cend() && it->contains(column.toUpper());
}
