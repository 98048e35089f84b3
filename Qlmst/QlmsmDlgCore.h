#pragma once
// The feed-amount dialog ("Quelmirastat - fodergivor") without its window.
//
// For each column of a type ration and each feed of the column the herd keeps
// one preset row in RV_BESQNFSM (amount, minimum, maximum, "overwrite locked
// amounts", "remove locks"). An update run copies the presets of the chosen
// columns into every existing level of their feed rows (RV_BESQLM) and
// consequence-calculates each level the copy changed. Columns are found by
// their titles (the tab strip's and the check list's texts; two columns with
// one title resolve to the first).
//
// The dialog works inside its undo transaction CurBesTransaction (OK commits,
// Cancel rolls back every preset edit and run); every run is enclosed in a
// nested LocalCurBesTransaction, so a failed run undoes only its own writes.
// Each transaction step is traced.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <functional>

class TFoderstatNF;

namespace qlmst {

// The change marks of one column's levels (index 1..21).
using TLevelMarks = std::array<bool, 22>;

// Copies one preset row onto one feed row for every existing level of the
// column (a level exists when VIAVKn is set; in dry-cow columns every level
// does) and marks the levels that need calculating. The feed row is in edit.
void ApplyPresetToFeedRow(const QVariantMap &preset, TDataSet &feedRow, const QVariantMap &column, TLevelMarks &marks);

// What the dialog shows while it works.
struct TQlmsmProgress {
    std::function<void(const QString &caption, const QString &info, const QString &gauge, int max)> Show;
    std::function<void()> Step;
};

class TQlmsmCore {
public:
    TQlmsmCore(TSqlConnection *herd, int planPeriod);
    ~TQlmsmCore();
    TQlmsmCore(const TQlmsmCore &) = delete;
    TQlmsmCore &operator=(const TQlmsmCore &) = delete;

    int IdQlmst = 0;
    int IdQlmstK = 0;
    bool Activated = false;
    TSqlTransaction CurBesTransaction;
    TFoderstatNF *Calc = nullptr;
    TQlmsmProgress Progress;
    // A herd feedstuff's Name by its formatted id (the grid's "FeedDesc").
    std::function<QString(const QString &formattedId)> FeedName;
    // The tab strip's titles and the selected tab's title (empty: none).
    QStringList Tabs;
    QString SelectedTab;
    // The check list: the active columns' titles and their checks.
    QStringList CheckTitles;
    QList<bool> Checked;

    TUniTable BesTyp, BesTypK, BesQNFsm, BesFFod;
    TDataSource dsrBesQNFsm;

    // The first activation; false when the undo transaction could not start
    // ("Avbryt" is then disabled; the message is shown here).
    bool Activate();
    // OK commits the undo transaction, anything else rolls it back.
    void Close(bool ok);

    QString ColumnTitle() const;   // of BesTypK's current row
    // The first column (active or not, IDQLMSTK order) with the title; 0 when none.
    int FindColumnByTitle(const QString &title, bool select);
    // The tab change: false (and "Lyckades ej byta grupp!") when no column has the title.
    bool SelectTab(const QString &title);
    void SelectAll();
    // The update run over the checked entries; true when it was committed.
    bool Update();
    // 1: every changed level calculated; 0: the presets change no level; -1: failure.
    int ApplyFeedAmounts(int column, bool copyPresets);

private:
    void fillColumnLists(int mode);
    void filterPresets();
    void syncPresetRows();
    void wireFieldRules();
    int applyColumn(int column, bool copy);
    bool copyPresets(int column, const QString &clause);
    void trace(const QString &text);

    TSqlConnection *herd_;
    int planPeriod_;
};

} // namespace qlmst
