#pragma once
// The rules of the two limit dialogs, without a window: the optimisation
// limits (TOptInstDlg, rv_rappdefnf group 3, reports 1 and 2) and the ration
// controls (TFskEditDlg, group 2, reports 51 and 52). Both edit the ordered
// NorFor ration parameters (FRC) of a tab, "Mjölkkor" or "Ungdjur", offered
// from the NorFor setting "Total" or "TotalBHS_SE", with optional lower and
// upper limits; the optimisation limits also have KDCALC (NorFor's
// recommendation applies) and check the order of the limits.
//
// The rows of the tab are the SQL table uteRappDefNF, ordered by SORTORDER,
// which the dialogs keep 1, 2, 3 ... without gaps. SORTORDER is part of the
// primary key, so every insertion, removal and move is applied as a new
// order of the rows: each row takes its new number through a step of
// negative numbers, which never collides with a row not yet renumbered.
//
// Everything runs inside one undo transaction on the herd connection (a
// savepoint when one is open), started at the first activation: OK commits,
// Cancel rolls back. Saved sets go to Common outside it (NyckGrpSets.h).

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TNorForData;

class TParamLimitsEditor {
public:
    enum class TKind { Optimisation, Controls };
    struct TOfferEntry {
        int TypeId = -1;
        QString TypeName;
        QString Id;
        QString Name;
    };
    static constexpr int kAllTypes = -1;

    // herd: the herd connection; data: the NorFor data module (FRC tables).
    TParamLimitsEditor(TKind kind, TSqlConnection *herd, TNorForData *data);
    ~TParamLimitsEditor();
    TParamLimitsEditor(const TParamLimitsEditor &) = delete;
    TParamLimitsEditor &operator=(const TParamLimitsEditor &) = delete;

    const TKind Kind;
    // 0 dairy cows, 1 young stock.
    int Tab() const { return tab_; }
    int IdGroup() const { return idGroup_; }
    int IdReport() const { return idReport_; }
    int SelParMode() const;
    bool Activated = false;
    bool UndoAvailable = true;
    bool ValidationOn = true;
    int DragStart = -1;
    bool DoubleClicked = false;

    TUniTable uteRappDefNF;
    // The name field of the grid: "ParamNamn" (limits) or "Parameter" (controls).
    QString NameField() const;
    // The chosen parameter ids, in grid order.
    const QStringList &Chosen() const { return chosen_; }

    // ---- the shell ----
    // Before the first activation: the tab (tab change without a transaction
    // for the controls, as the window's SetSelParMode does).
    void SetTab(int tab);
    // The first activation: the undo transaction, the selection of the tab;
    // questions about controls are not asked here.
    void Activate();
    // A tab change after the first activation.
    void ChangeTab(int tab);
    // Closing: a pending edit is posted; OK commits, otherwise rolls back.
    void Close(bool ok);

    // ---- the offer ----
    // The FRC types of the tab's setting in order (names).
    QStringList TypeNames() const;
    int TypeIdByName(const QString &name) const;
    // The setting's parameters not chosen, of one type or all, in type and sort order.
    QList<TOfferEntry> Offer(int typeId) const;
    // The offer entry of a parameter (type and name), found or not.
    bool FindParameter(const QString &id, TOfferEntry &entry) const;

    // ---- rows ----
    int RowCount() const;
    // Adds the parameter at position (-1: at the end); the optimisation asks
    // whether to add it as ration control too. False when it is not an FRC parameter.
    bool AddParameter(const QString &id, int position);
    // Removes the row with that SORTORDER; the removed parameter's id
    // ("" when none, "Hittade ej post" when the row is missing).
    QString RemoveRow(int sortOrder);
    // Moves the row with SORTORDER from to position to (clamped to 1 .. rows).
    void MoveRow(int from, int to);
    void Renumber();
    // The row at a position of the grid (1-based) current; false when none.
    bool GotoRow(int sortOrder);
    // The chosen ids re-read from the rows; with askControls the optimisation
    // asks for each one that is not a control of the same kind.
    void ReadChosen(bool askControls);

    // ---- sets ----
    // The rv_besvar column that remembers the tab's set.
    QString RememberColumn() const;
    QString PresetName() const;
    QList<QVariantMap> SetRows() const;
    void SavedAs(int number);
    // Fetches the named set into the tab; the number fetched, -1 when none.
    int FetchNamed(const QString &name);

private:
    QList<TOfferEntry> offer(int typeId, bool withChosen) const;
    void openSelection();
    void keysOfTab();
    void calcFields(TDataSet &ds);
    void wireFields();
    void applyOrder(const QList<int> &oldOrders);
    QList<int> orders() const;
    void refresh(int currentSortOrder);
    int currentSortOrder() const;
    bool isControl(const QString &id) const;
    void appendControl(const QString &id);
    QString settingName() const;
    QString standardSettingName() const;
    void kdCalcChanged(TField &field);
    void limitValidate(TField &field, bool minimum);

    TSqlConnection *herd_;
    TNorForData *data_;
    int tab_ = 0;
    int idGroup_ = -1;
    int idReport_ = -1;
    QStringList chosen_;
    TClientDataSet cdsFRCParameter;     // by FRCParameterTypeID;SortOrder
    TClientDataSet cdsRecommendation;   // by FRCParameterID
    TClientDataSet cdsFRCParameterType;
    TSqlTransaction transaction_;
};
