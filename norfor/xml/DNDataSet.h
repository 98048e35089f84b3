#pragma once
// DataSet XML documents: the form in which every table travels between the
// program and the NorFor Plan component. A document holds an inline XML
// Schema describing its tables and a DiffGram with the rows, their identities
// (diffgr:id), change marks (diffgr:hasChanges) and the before-images of
// changed and removed rows (diffgr:before).
//
// TDNDataSetTable is one table of a document, an in-memory table whose first
// two fields are the row identity `DiffGramID` and the state `DiffGramStatus`
// (0 unchanged, 1 modified, 2 inserted, 3 deleted). TDNDataSet is the
// document: it builds its tables from the schema, loads the rows and writes
// the document again with the changes marked.
//
// Two ways of reading. The program reads every row as unchanged (the input's
// change marks and before-images are ignored) and writes its own edits as a
// DiffGram. The component (KeepRowStates) keeps each row's state as sent:
// modified rows carry their before-image as old values, inserted rows are
// inserted, and rows present only in diffgr:before are deleted rows of the
// change log, so an update, a deletion or a new row is applied exactly as the
// program sent it. The component answers with documents built by
// TDNDataSet::CreateTables (see TDNSchema): every answer holds all of its
// tables with the same columns, empty or not.

#include "platform/dataset/ClientDataSet.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>

#include <set>

#include <functional>
#include <memory>
#include <vector>

class TDNDataSet;

// The field-attribute hook: called for every column while tables are built;
// may give a text length (Size, 0 = the document's maximum string length) and
// change the required and read-only marks.
using TSetFieldAttributesEvent =
    std::function<void(TDNDataSet &Sender, const QString &TableName, const QString &FieldName, int &Size,
                       bool &Required, bool &ReadOnly)>;

// One column of a table definition (component side).
struct TDNColumnSchema {
    QString Name;
    QString Type = QStringLiteral("xs:string");   // an XML Schema type with the prefix "xs:"
    bool Required = false;                        // nillable="false"
    bool ReadOnly = false;                        // msdata:ReadOnly="true"
    bool AutoIncrement = false;                   // msdata:AutoIncrement="true"
};

struct TDNTableSchema {
    QString Name;
    QList<TDNColumnSchema> Columns;
};

// A document definition: the data-set name (also the schema id), the target
// namespace and the tables in document order.
struct TDNSchema {
    QString DataSetName;
    QString TargetNamespace;
    QList<TDNTableSchema> Tables;

    // The document with this schema and no rows (what GetEmptyDataSet answers).
    QString EmptyDocument() const;
};

class TDNDataSetTable : public platform::ds::ClientDataSet {
public:
    ~TDNDataSetTable() override;

    const QString &TableName() const { return Name; }
    const QString &TargetNamespace() const { return targetNamespace_; }
    int RowCounter() const { return rowCounter_; }
    int IdOffset() const { return idOffset_; }
    bool Loading() const { return loading_; }

    // Marks the change, then posts. Outside loading: an edited row gets
    // DiffGramStatus 1 (an inserted row stays 2); a new row gets the identity
    // table name + (row counter + id offset), the next free number when that
    // identity is taken, and DiffGramStatus 2. While loading: nothing is
    // marked; a new row without identity is numbered table name + row counter
    // (from 1) with DiffGramStatus 0, as the rows of an answer.
    void Post() override;
    // Later posts are tracked.
    void EndLoading();
    // Posts are no longer tracked (the rows of an answer document).
    void BeginLoading();

    void UseDiffGramIndex();
    // The record numbers (RecNo) of the visible rows in the order a document written
    // now carries them: ascending DiffGramID compared as text. Moves the cursor.
    QList<int> RecNosInDocumentOrder();
    void RestoreIndex();
    void PushFilter(const QString &filter);
    void PopFilter();

    // True when no visible row has that identity or the row found has a
    // DiffGramStatus other than 0; moves to the row found.
    bool IsChanged(const QString &diffGramId);
    // Deletes the current row and lowers the row counter by one.
    void DeleteRow();
    // Loading (the rows of an answer): stores a row with the identity table name +
    // the next row number and DiffGramStatus 0, the schema's columns from `values` in
    // their order, as Append, setting the fields and Post would store it, without the
    // edit. The cursors show the rows after EndLoadRecords.
    void LoadAnswerRow(const QVariantList &values);
    // Appends a copy of every visible row of the source: identities renumbered
    // from the row counter (table name + counter), statuses copied.
    void CopyRowsFrom(TDNDataSetTable &source);

private:
    friend class TDNDataSet;
    friend class TDNDocumentReader;
    friend class TDNDocumentWriter;
    TDNDataSetTable(const QString &tableName, const QString &targetNamespace, int maxStringLength);
    // The first number from `number` on whose identity (Name + number) no row
    // holds, deleted rows included.
    int nextFreeNumber(int number) const;

    QString targetNamespace_;
    int rowCounter_ = 0;
    int idOffset_ = -1;
    bool loading_ = true;
    QString savedIndexName_, savedIndexFields_;
    QString savedFilter_;
    bool savedFiltered_ = false;
    // columns marked read-only (and not required) by the schema or the hook:
    // read-only fields once the rows of a reading are in
    QStringList readOnlyColumns_;
    // numbers of the canonical identities (Name + number, number >= 0) of the
    // rows, valid while the store's version is idCacheVersion_
    mutable std::set<int> idNumbers_;
    mutable quint64 idCacheVersion_ = 0;
    mutable bool idCacheValid_ = false;
};

class TDNDataSet {
public:
    TDNDataSet();
    ~TDNDataSet();
    TDNDataSet(const TDNDataSet &) = delete;
    TDNDataSet &operator=(const TDNDataSet &) = delete;

    // ---- settings ----
    int MaxStringLength = 30;
    bool TablesClosedAfterRead = false;
    // Component side: keep every row's state as the document marks it (see the
    // top of this file). A text that is not a DataSet document, a value that
    // does not convert or a row identity given twice is then an error, and
    // nothing of the text is loaded.
    bool KeepRowStates = false;
    TSetFieldAttributesEvent OnSetFieldAttributes;

    const QString &TargetNamespace() const { return targetNamespace_; }
    const QString &DataSetName() const { return dataSetName_; }

    // Reads a document. Existing tables are emptied first and reused with
    // their columns; tables of the schema that do not exist are built. A text
    // that does not parse raises "There is an error in XML document (line,
    // column). ..." and leaves the tables empty; a text not of the expected
    // shape leaves them empty without error (program side). A table that
    // cannot be built raises the silent abort ("Empty DataSetTable"). Nested
    // tables and an identity given twice in a table raise an error naming the
    // table and the row, on both sides, and leave the tables empty.
    // schemaOnly: tables without rows, and no before-images for a later write.
    void ReadXML(const QString &text, bool schemaOnly = false);
    // The document with its tables' rows and changes; raises when no schema
    // was ever read.
    QString WriteXML();

    // Component side: tables built from a definition, ready for the rows of an
    // answer (posts number the rows Table1, Table2, ... and leave them
    // unchanged). Tables that exist are freed first.
    void CreateTables(const TDNSchema &schema);

    TDNDataSetTable *GetTable(int index) const;
    TDNDataSetTable *GetTable(const QString &name) const;
    int TableCount() const { return int(tables_.size()); }
    void ClearTables();
    // True when a table holds a logged change (modified, inserted or deleted row).
    bool HasChanges() const;
    void PushFilters(const QString &filter);
    void PopFilters();
    // Fills this document's tables with the rows of the full document that
    // pass the filter (a partial update); no before-images.
    void BuildDiffGram(TDNDataSet &full, const QString &filter);

private:
    friend class TDNDocumentReader;
    struct KeptRow {
        QString table;
        QString id;
        qsizetype start = 0, end = 0;
        int nameEnd = 0;   // length of "<qname" at the start of the fragment
        QString namespaces;   // declarations the fragment needs at its new place
    };
    void writeBeforeImages(QString &out);
    // the end of every reading: read-only columns, tracking, open or closed
    void finishReading();
    // A text without rows read before builds its tables from what that reading found
    // (no hook for field attributes, no tables yet); false when it is not known.
    bool buildKnownShape(const QString &text, bool schemaOnly);
    // What a reading of a text without rows built, for the next reading of the text.
    void rememberShape(const QString &text, bool schemaOnly);

    std::vector<std::unique_ptr<TDNDataSetTable>> tables_;
    QString targetNamespace_;
    QString dataSetName_;
    bool haveSchema_ = false;
    QString schemaElement_;        // the data-set xs:element as read
    bool haveDiffGram_ = false;    // a diffgr:diffgram with children remains from the last reading
    QString source_;               // text of the last reading (the before-images are in it)
    std::vector<KeptRow> kept_;    // row elements that serve as before-images, in document order
};
