#pragma once
// The sort dialog "Sortering" of the main window's sort command: a click on
// an order re-sorts the data set at once; cancel gives an SQL table back the
// order it had. TSqlSorter holds the rules; the form forwards to it.

#include "CommonSql/SqlDataSets.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class TSqlSorter {
public:
    // Saves the data set's order.
    void SetDataSet(TDataSet &dataSet);
    TDataSet *DataSet() const { return dataSet_; }
    // Parallel lists: each order's field list and its caption.
    void SetKeys(const QStringList &fieldLists, const QStringList &captions);
    const QStringList &FieldLists() const { return fields_; }
    const QStringList &Captions() const { return captions_; }
    // The field list of the current order (for the preselection).
    void SetCurrentFields(const QString &fields) { current_ = fields; }
    // The entry whose field list equals the current order's; -1 when none.
    int InitialEntry() const;
    // Sorts SQL tables, in-memory tables and queries by the entry's fields,
    // each field replaced by its sort column F_SF when the data set has one.
    void Choose(int index);
    // The dialog closes: with anything but OK an SQL table gets its first order back.
    void Finish(bool ok);

private:
    TDataSet *dataSet_ = nullptr;
    QStringList fields_, captions_;
    QString current_;
    QString savedIndexFields_;
};

class TSqlSortDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSqlSortDlg(QWidget *parent = nullptr);

    void SetDataSet(TDataSet &dataSet) { sorter_.SetDataSet(dataSet); }
    void SetKeys(const QStringList &fieldLists, const QStringList &captions);
    void SetCurrentFields(const QString &fields);
    TSqlSorter &Sorter() { return sorter_; }

    void done(int result) override;

    QListWidget *KeyList = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    TSqlSorter sorter_;
    bool finished_ = false;
};
