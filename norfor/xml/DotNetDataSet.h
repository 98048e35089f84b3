#pragma once
// The component through which the program holds one DataSet XML document as
// text (XML) and as tables: GetData reads the text into tables, UpdateData
// writes the edited tables back with their changes marked. The NorFor Plan
// component uses it too (KeepRowStates) to read the program's changes.

#include "norfor/xml/DNDataSet.h"

#include <QString>

#include <functional>

class TDotNetDataSet;

using TRefreshDataTableEvent =
    std::function<void(TDotNetDataSet &Sender, const QString &TableName, QString &IndexFieldNames)>;
// Receives one line for the trace when a reading fails.
using TDNTraceSink = std::function<void(const QString &line)>;

class TDotNetDataSet {
public:
    TDotNetDataSet();
    ~TDotNetDataSet();
    TDotNetDataSet(const TDotNetDataSet &) = delete;
    TDotNetDataSet &operator=(const TDotNetDataSet &) = delete;

    // Component name (in trace lines).
    QString Name;

    // ---- published properties ----
    int MaxStringLength = 30;
    bool TablesClosedAfterGet = true;
    bool PartialUpdate = false;
    // Component side: rows keep their states (see DNDataSet.h); a document the
    // component cannot take whole makes GetData false and loads nothing.
    bool KeepRowStates = false;
    QString XML;
    QString XMLUpdate;

    // ---- events ----
    TSetFieldAttributesEvent OnSetFieldAttributes;
    std::function<void(TDotNetDataSet &)> OnGetData;
    std::function<void(TDotNetDataSet &)> OnRefreshData;   // declared; never fired
    TRefreshDataTableEvent OnRefreshDataTable;             // declared; never fired
    std::function<void(TDotNetDataSet &)> OnUpdateData;
    // Where the error of a failed reading goes; the process-wide sink
    // (SetDefaultTraceSink) when empty.
    TDNTraceSink OnTrace;
    static void SetDefaultTraceSink(TDNTraceSink sink);

    TDNDataSetTable *GetTable(int index) const { return full_.GetTable(index); }
    TDNDataSetTable *GetTable(const QString &name) const { return full_.GetTable(name); }
    int TableCount() const { return full_.TableCount(); }

    // Reads XML into tables; false when anything failed (the error is traced).
    // ClearTables: every table is rebuilt from the new text's schema;
    // otherwise tables of the same name are reused with their columns.
    bool GetData(bool ClearTables);
    // Writes the tables back into XML, or with PartialUpdate the rows that
    // pass Filter into XMLUpdate, when a table holds a change; true. Errors
    // of the writer reach the caller.
    bool UpdateData(const QString &Filter = QString());

    // The documents themselves (the full one holds the tables).
    TDNDataSet &Document() { return full_; }
    TDNDataSet &PartialDocument() { return partial_; }

private:
    void configure(TDNDataSet &doc) const;
    void trace(const QString &error) const;

    TDNDataSet full_;
    TDNDataSet partial_;
};
