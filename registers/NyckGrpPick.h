#pragma once
// "Välj nyckeltalsgrupp" (help 302): picks or deletes a saved parameter set of
// one use (IDGROUP, IDREPORT), and numbers a new set (GetSaveNumber). NorFor
// mode works on rv_srappdhunf / rv_srappdefnf (the parameter picker, the
// optimisation limits, the ration controls); classic mode on rv_srappdhuv /
// rv_srappdef (the report column dialog). The sets themselves are read and
// written by NyckGrpSets.h.
//
// Calling order: SetNFMode, SetIdGroup, SetIdReport (loads the names),
// optionally SetCaptionWord and a help context; then exec (fetch: the chosen
// name is ChosenName()) or GetSaveNumber (save).

#include "registers/NyckGrpSets.h"

#include <QDialog>

class QComboBox;
class QPushButton;

class TNyckGrpPickDlg;

// The registered entry (shell::wnd::NyckGrpPick): io "Group", "Report",
// "NFMode" (default false: the classic report column sets). "Action"
// "GetSaveNumber" with "Name" answers "Number" without showing the window;
// otherwise it is shown and OK answers the chosen "Name".
int RunNyckGrpPick(QWidget *owner, QVariantMap &io);

class TNyckGrpPickDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 302;

    explicit TNyckGrpPickDlg(QWidget *parent = nullptr);

    void SetNFMode(bool norFor);
    bool NFMode() const { return norFor_; }
    void SetIdGroup(int group) { idGroup_ = group; }
    // Stores the report and, with both numbers 0 or more, loads the names.
    void SetIdReport(int report);
    int IdGroup() const { return idGroup_; }
    int IdReport() const { return idReport_; }
    // Caption "Välj " + word; the word also enters the delete question.
    void SetCaptionWord(const QString &word);
    void SetHelpContext(int context) { helpContext_ = context; }
    int HelpContext() const { return helpContext_; }

    void LoadNames();
    const QList<nyckgrp::TSetName> &Sets() const { return sets_; }
    const QList<int> &FreeNumbers() const { return free_; }
    // The name chosen in the list (empty when none).
    QString ChosenName() const;

    // The number a set of that name is saved under: -1 for a name holding
    // "Grundinställning" (with the error message), the lowest free number for a
    // new name (-1 when all 99 are used), the existing set's number when the
    // user agrees to replace it. The replaced set is deleted when the new one
    // is written, in the same transaction.
    int GetSaveNumber(const QString &name);
    // Deletes the named set; its number, -1 when there is none.
    int DeleteSet(const QString &name);
    // "&Radera": asks, refuses the standard set, deletes, reloads.
    void DeleteBtnClick();

    QComboBox *ComboBoxNyckelNamn = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QPushButton *DeleteBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateButtons();

    bool norFor_ = false;
    int idGroup_ = 0;
    int idReport_ = 0;
    QString word_ = QStringLiteral("Nyckeltalsgrupp");
    int helpContext_ = kHelpContext;
    QList<nyckgrp::TSetName> sets_;
    QList<int> free_;
};
