#pragma once
// The data set: rows held in memory and a cursor on them, with the states,
// navigation, editing, search, filters, indexes, ranges, bookmarks, events and
// control notifications of the platform the program was written against.
//
// Rows live in a RowStore that several cursors may share (clones of an
// in-memory table); each DataSet is one cursor with its own current row,
// index, filter, range and master link. SqlTable and SqlQuery load their rows
// from SQLite and write every Post and Delete through; ClientDataSet keeps a
// change log. Every handler is a std::function; a handler vetoes an action by
// throwing platform::EAbort, which leaves the data set as it was and reaches
// the caller (the operation boundary swallows it silently).

#include "platform/dataset/Field.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace platform::ds {

class DataSource;
class DataSet;
class FilterExpression;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields, Filter };

// Options of Locate (combine with |).
enum LocateOption : unsigned {
    loCaseInsensitive = 1,
    loPartialKey = 2,
    // Position on the nearest row in the order of the current index when no
    // row matches (the key search's "go to nearest").
    loNearest = 4,
};
using LocateOptions = unsigned;

// Options of the filter text.
enum FilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using FilterOptions = unsigned;

enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };
// Status filter of an in-memory table (combine with |).
enum UpdateStatusFlag : unsigned { usUnmodified = 1, usModified = 2, usInserted = 4, usDeleted = 8 };
using UpdateStatusSet = unsigned;
constexpr UpdateStatusSet usDefault = usUnmodified | usModified | usInserted;

// Options of an index definition.
enum IndexOption : unsigned {
    ixPrimary = 1,
    ixUnique = 2,
    ixDescending = 4,       // all fields descending unless DescFields names some
    ixCaseInsensitive = 8,  // all text fields case-insensitive unless CaseInsFields names some
};
using IndexOptions = unsigned;

struct IndexDef {
    QString Name;
    QString Fields;          // "A;B"
    IndexOptions Options = 0;
    QString DescFields;      // fields sorted descending
    QString CaseInsFields;   // fields compared without regard to case
};

// A saved position: the identity of a row. Invalid when empty or when the
// row no longer exists.
struct Bookmark {
    qint64 id = 0;
    const void *store = nullptr;
    bool IsEmpty() const { return id == 0; }
};

// Events that a data set sends to its data sources and their links.
enum class DataEvent {
    FieldChange,      // a field of the current record changed (info: the field)
    RecordChange,     // the current record changed as a whole
    DataSetChange,    // the rows or their order changed
    DataSetScroll,    // the cursor moved (info: distance)
    LayoutChange,     // fields or their layout changed
    UpdateRecord,     // controls are to write pending input into the fields (also sent
                      // while browsing by CheckBrowseMode: a grid's open cell editor)
    UpdateState,      // the state changed
    CheckBrowseMode,  // a posting is coming: controls are to finish their input
    ScrollComing,     // the cursor is about to move: detail data sets finish their edits
                      // first, and one that refuses stops the move before it happens
    FocusControl,     // a field asks its control for the focus
};

namespace detail {

struct Row {
    qint64 id = 0;        // identity (bookmarks)
    qint64 order = 0;     // natural order
    QVector<QVariant> values;
    std::unique_ptr<QVector<QVariant>> original;   // before-image of a changed row
    UpdateStatus status = UpdateStatus::Unmodified;
    QVariant rowid;       // SQL rowid of a table without primary key
    // sort keys of text columns (slot * 2 + case-insensitive), made when first sorted on
    std::vector<QByteArray> sortKeys;
    // calculated values of the cursor that computed them last
    const DataSet *calcOwner = nullptr;
    quint64 calcGen = 0;
    QVector<QVariant> calc;
};

struct StoreField {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    bool required = false;
};

// The rows shared by a data set and its clones.
struct RowStore {
    QVector<StoreField> fields;
    std::vector<std::unique_ptr<Row>> rows;   // in no particular order; deleted rows of the log included
    QHash<qint64, Row *> byId;
    QList<IndexDef> indexDefs;
    QList<DataSet *> cursors;
    bool logChanges = true;
    qint64 nextId = 1;
    qint64 nextOrder = 1024;
    qint64 nextAutoInc = 1;
    quint64 version = 0;
    // unique over the process's stores: rows of another store never pass for these
    const quint64 serial = nextSerial();
    static quint64 nextSerial();
    // unique and primary indexes: key text -> row, rebuilt when dirty
    QHash<QString, QHash<QString, Row *>> uniqueMaps;
    bool uniqueDirty = true;

    int fieldIndex(const QString &name) const;
    mutable QHash<QString, int> fieldByUpperName;   // for fieldIndex
    mutable QHash<QString, int> fieldAsAsked;       // a name as asked before -> its field
    mutable qsizetype indexedFields = 0;
    Row *addRow(std::unique_ptr<Row> row);
    void removeRow(Row *row);
    void clear();
    void renumberOrders();
};

} // namespace detail

class DataSet {
public:
    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    // Component name, used in error texts ("cdsX: Field 'Y' not found").
    QString Name;

    // ---- opening and closing ----
    void Open();
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    void SetActive(bool a) { a ? Open() : Close(); }
    DataSetState State() const { return state_; }

    // ---- field definitions (before opening) and fields ----
    // Declares a data field. An in-memory table takes its columns from these;
    // SQL data sets take theirs from the database (and keep fields that were
    // declared, so that handlers set on them survive reopening).
    Field &AddField(const QString &name, FieldType type, int size = 0, bool required = false);
    Field &AddCalculatedField(const QString &name, FieldType type, int size = 0);
    Field &AddLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                          DataSet &lookupDataSet, const QString &lookupKeyFields,
                          const QString &lookupResultField);
    // "SUM(F)", "COUNT(F)" or "COUNT(*)", "MIN(F)", "MAX(F)", "AVG(F)" over the visible rows.
    Field &AddAggregateField(const QString &name, const QString &expression);
    // Removes every field (closed data sets only).
    void ClearFieldDefinitions();

    const QList<Field *> &Fields() const { return fields_; }
    int FieldCount() const { return fields_.size(); }
    Field *FindField(const QString &name) const;          // without regard to case; nullptr when absent
    Field &FieldByName(const QString &name) const;        // raises "Field 'X' not found"
    Field &FieldByNumber(int index) const { return *fields_.at(index); }
    // Values of several fields ("A;B") as a list, of one field as its value.
    QVariant FieldValues(const QString &names) const;
    void SetFieldValues(const QString &names, const QVariant &values);
    QStringList FieldNames() const;

    // ---- navigation ----
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const;               // 1-based; -1 when empty
    void SetRecNo(int recNo);

    // ---- editing ----
    void Edit();
    void Insert();
    void Append();
    virtual void Post();
    void Cancel();
    void Delete();
    // Lets controls write their pending input (which may start an edit), then
    // posts a modified edit and cancels an unmodified one.
    void CheckBrowseMode();
    void UpdateRecord();             // lets controls write their pending input
    // The record being edited as it stands, and putting it back: a change that
    // was written and then refused (a field's OnChange, a control's hook after
    // the write) leaves the record as it was. Restoring does nothing unless the
    // same record is still being edited; it sends a field change for each
    // field it puts back.
    struct EditImage {
        quint64 record = 0;   // which edit (0: none)
        QVector<QVariant> values, calc;
        bool modified = false;
    };
    EditImage SaveEditImage() const;
    void RestoreEditImage(const EditImage &image);
    bool Modified() const { return modified_; }
    bool CanModify() const;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool b) { readOnly_ = b; }
    // Appends (inserts) a row with the values in field order, and posts it.
    void AppendRecord(const QVariantList &values);
    void InsertRecord(const QVariantList &values);
    // Clears every field of the record being edited.
    void ClearFields();

    // Re-reads the rows (SQL) or the provider's rows (in-memory) and keeps
    // the current row when it still exists, else the row now at its position.
    void Refresh();
    // Rebuilds the visible rows (after a change the data set cannot see).
    void Resync();

    // ---- search ----
    bool Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options = 0);
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const;

    // ---- bookmarks ----
    Bookmark GetBookmark() const;
    void GotoBookmark(const Bookmark &bm);      // raises "Record not found" for a row that is gone
    bool BookmarkValid(const Bookmark &bm) const;
    int CompareBookmarks(const Bookmark &a, const Bookmark &b) const;

    // ---- controls ----
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // ---- client-side filter ----
    const QString &Filter() const { return filterText_; }
    void SetFilter(const QString &text);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool f);
    FilterOptions GetFilterOptions() const { return filterOptions_; }
    void SetFilterOptions(FilterOptions o);
    std::function<void(DataSet &, bool &accept)> OnFilterRecord;
    // Re-applies filter and callback after a change the callback depends on.
    void RefilterRecords() { Resync(); }

    // ---- order ----
    const QString &IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString &names);   // "A;B DESC;C CIS"
    const QString &IndexName() const { return indexName_; }
    void SetIndexName(const QString &name);
    const QList<IndexDef> &IndexDefs() const;
    void AddIndex(const QString &name, const QString &fields, IndexOptions options = 0,
                  const QString &descFields = QString(), const QString &caseInsFields = QString());
    void DeleteIndex(const QString &name);
    const IndexDef *FindIndexDef(const QString &name) const;
    // The active order as field names ("A;B"), without modifiers.
    QStringList IndexFieldList() const;

    // ---- range on the leading fields of the active order ----
    void SetRange(const QVariantList &startValues, const QVariantList &endValues);
    void CancelRange();
    bool RangeActive() const { return rangeActive_; }

    // ---- master link ----
    // The detail shows the rows whose DetailFields equal the master's
    // MasterFields (both ";"-lists; DetailFields defaults to MasterFields, or
    // to the leading fields of the active order). New rows take the master's
    // values. Before the master's cursor moves (scrolling, Locate, a new row)
    // the detail posts its pending edit; a refusal there stops the move, so
    // master and detail never stand on different rows.
    void SetMasterSource(DataSource *source);
    DataSource *MasterSource() const { return masterSource_; }
    void SetMasterFields(const QString &fields);
    const QString &MasterFields() const { return masterFields_; }
    void SetDetailFields(const QString &fields);
    QString DetailFields() const;

    // ---- events ----
    using DataSetEvent = std::function<void(DataSet &)>;
    DataSetEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    DataSetEvent BeforeScroll, AfterScroll;
    DataSetEvent BeforeInsert, OnNewRecord, AfterInsert;
    DataSetEvent BeforeEdit, AfterEdit;
    DataSetEvent BeforePost, AfterPost;
    DataSetEvent BeforeCancel, AfterCancel;
    DataSetEvent BeforeDelete, AfterDelete;
    DataSetEvent BeforeRefresh, AfterRefresh;
    DataSetEvent OnCalcFields;
    // Whether calculated fields are computed when a row is fetched and after
    // each field change while editing.
    bool AutoCalcFields = true;

    // ---- rows by position (grids, reports): never moves the cursor ----
    // Rows as a grid shows them: the visible rows plus the row being inserted.
    int BufferRowCount() const;
    int BufferCurrentRow() const;           // -1 when empty
    QVariant BufferValue(int row, const Field &field) const;
    QString BufferText(int row, const Field &field, bool display = true) const;
    // Moves the cursor to a buffer row (BeforeScroll may veto with EAbort).
    void MoveToBufferRow(int row);
    // Runs fn with every field reading the given buffer row.
    void WithBufferRow(int row, const std::function<void()> &fn) const;

    // ---- change log (in-memory tables; SQL tables never log) ----
    UpdateStatus GetUpdateStatus() const;
    UpdateStatusSet StatusFilter() const { return statusFilter_; }
    void SetStatusFilter(UpdateStatusSet s);
    int ChangeCount() const;
    // Grows with every change of the rows (shared by the cursors of one store);
    // equal values mean unchanged rows of the same open store.
    quint64 DataVersion() const;
    // The rows' store, unique over the process's stores (0 without one): with the
    // version, the same rows unchanged.
    quint64 DataStore() const;

    // ---- data sources ----
    const QList<DataSource *> &DataSources() const { return sources_; }

    // Internal notification entry for a shared store; not for callers.
    void storeChanged(detail::Row *row, int kind);

protected:
    friend class Field;
    friend class DataSource;
    friend class FilterExpression;

    // ---- hooks for the kinds of data set ----
    // Builds the store and fills it (called by Open after BeforeOpen).
    virtual void doOpen();
    virtual void doClose();
    // Writes a posted row: `current` is the stored row (nullptr when inserting),
    // `buffer` the new values. Throwing leaves the data set in its edit state.
    virtual void doPostRow(detail::Row *current, detail::Row &buffer);
    virtual void doDeleteRow(detail::Row *row);
    // Reloads the rows (Refresh).
    virtual void doRefresh();
    // Identity of a row across a reload (primary key); defaults to the row id.
    virtual QVariant rowKey(const detail::Row *row) const;
    // The master's values changed: posts, re-reads for the new values, goes first.
    void masterChanged();
    // Re-reads the rows for new master values (SQL tables); in memory nothing.
    virtual void masterReload() {}
    // The fields are bound to the store's columns (Open).
    virtual void fieldsBound() {}
    // Whether auto-increment fields are numbered here (false: by the database).
    virtual bool localAutoInc() const { return true; }
    // Whether rows can be written at all (a query over a join cannot).
    virtual bool writable() const { return true; }
    // Reads the master's link values; false when there is no active master.
    bool readMasterValues(QVariantList &values) const;
    // Field declared by the store but not by the data set.
    void createFieldsFromStore();
    void bindFieldsToStore();
    std::shared_ptr<detail::RowStore> store_;

    // raises EDatabaseError with the component name before the text
    [[noreturn]] void databaseError(const QString &text) const;
    // raises ERequiredField for an empty required field, named the same way
    [[noreturn]] void requiredFieldError(const Field &field) const;
    void checkActive() const;
    void dataEvent(DataEvent event, Field *field = nullptr, int info = 0);
    // Detail data sets post or cancel their pending edits before the cursor
    // moves; a refusal passes to the caller with the cursor where it was.
    void settleDetails() { dataEvent(DataEvent::ScrollComing); }
    void setState(DataSetState s);
    void resyncView(bool keepCurrent = true);
    void invalidateView();
    void ensureView() const;
    detail::Row *currentRow() const;
    const QVector<detail::Row *> &view() const { ensureView(); return view_; }
    QVariant rowValue(const detail::Row *row, const Field *field) const;
    void computeCalcFields(detail::Row *row) const;
    bool hasCalcFields() const { return calcCount_ > 0; }
    void openCursor(bool fireScroll);

private:
    friend class ClientDataSet;
    friend class SqlDataSet;
    friend class SqlTable;
    struct KeyPart {
        Field *field = nullptr;
        bool desc = false;
        bool ci = false;
    };
    using KeySpec = QVector<KeyPart>;

    // field buffers
    detail::Row *activeRow() const;
    QVariant &slotRef(const Field &f);
    QVariant fieldValue(const Field &f) const;
    void setFieldValue(Field &f, const QVariant &v);
    QVariant aggregateValue(const Field &f) const;

    // view
    bool rowVisible(detail::Row *row) const;
    bool rowInRange(const detail::Row *row) const;
    bool rowMatchesMaster(const detail::Row *row) const;
    void rebuildView() const;
    bool rowLess(const detail::Row *a, const detail::Row *b) const;
    int compareRowKeys(const detail::Row *a, const detail::Row *b) const;
    int insertPosition(const detail::Row *row) const;
    KeySpec parseKeySpec(const QString &keyList) const;
    KeySpec indexDefSpec(const IndexDef &def) const;
    KeySpec buildIndexDefSpec(const IndexDef &def) const;
    void fieldsChanged() const;   // forgets what refers to the fields by name
    void applyOrder();
    int findInView(const detail::Row *row) const;
    int findRow(const QStringList &fields, const QVariantList &values, LocateOptions options,
                bool *exact = nullptr) const;
    void checkUnique(const detail::Row &buffer, const detail::Row *self) const;
    QString uniqueKey(const KeySpec &keyList, const detail::Row *row) const;
    // Stores a row that passed checkUnique, keeping the key maps current.
    detail::Row *addCheckedRow(std::unique_ptr<detail::Row> row);
    void postInternal();
    void endEditing();
    void beginInsertAppend(bool append);
    void putRecord(const QVariantList &values, bool append);
    void moveTo(int index);
    // BeforeScroll (unless already fired), move to index (-1: last), set the
    // flags, notify, AfterScroll
    void scrollTo(int index, bool bof, bool eof, bool beforeScrollDone = false);

    QList<Field *> fields_;
    QHash<QString, Field *> fieldsByName_;   // upper-cased names
    mutable QHash<QString, Field *> fieldsAsAsked_;   // names as looked up, for FindField
    struct ResolvedIndex {
        IndexDef def;
        KeySpec keys;
    };
    mutable QHash<QString, ResolvedIndex> indexSpecs_;   // index definitions resolved to fields, by name
    int calcCount_ = 0;
    DataSetState state_ = DataSetState::Inactive;
    DataSetState savedState_ = DataSetState::Inactive;   // state under a temporary one
    bool bof_ = true, eof_ = true;
    bool modified_ = false;
    bool readOnly_ = false;

    // cursor
    mutable QVector<detail::Row *> view_;
    mutable bool viewDirty_ = true;
    mutable detail::Row *cursorRow_ = nullptr;     // current row in the view
    int cur_ = -1;

    // edit buffer
    std::unique_ptr<detail::Row> editRow_;
    quint64 editSerial_ = 0;                // counts the edits and inserts begun
    detail::Row *editTarget_ = nullptr;     // stored row being edited
    int insertPos_ = -1;                    // buffer position of the row being inserted
    bool appending_ = false;
    detail::Row *beforeInsertRow_ = nullptr;
    mutable const detail::Row *ctxRow_ = nullptr;      // row read by fields during filter/calc/buffer reads
    mutable bool ctxCalcWritable_ = false;
    mutable quint64 calcGen_ = 1;

    // filter
    QString filterText_;
    bool filtered_ = false;
    FilterOptions filterOptions_ = 0;
    std::shared_ptr<FilterExpression> filterExpr_;

    // order
    QString indexFieldNames_;
    QString indexName_;
    KeySpec keySpec_;

    // range
    bool rangeActive_ = false;
    QVariantList rangeStart_, rangeEnd_;

    // master
    DataSource *masterSource_ = nullptr;
    class MasterLink;
    std::unique_ptr<MasterLink> masterLink_;
    QString masterFields_, detailFields_;
    QVariantList masterValues_;
    bool masterValid_ = false;

    UpdateStatusSet statusFilter_ = usDefault;

    // controls
    int disableCount_ = 0;
    DataSetState disableState_ = DataSetState::Inactive;
    DataEvent enableEvent_ = DataEvent::DataSetChange;
    QList<DataSource *> sources_;
};

// Splits "A;B DESC; C CIS" into its field names (modifiers dropped).
QStringList SplitFieldNames(const QString &list);

// The platform's comparison of two values of one field type for ordering:
// nulls first, texts in Swedish order (case-insensitive with ci), numbers,
// dates and Booleans by value.
int CompareFieldValues(const QVariant &a, const QVariant &b, FieldType type, bool ci);

} // namespace platform::ds
