#pragma once
// The print conditions of a mixture's recipe report (rv_rappinsfb, one row
// per mixture; rv_rappifbgrp, its group feeding rows): the rules without a
// window (the order of the four alternatives of a kind, the range checks of a
// varying dry matter, the group grid's arithmetic between cows, kg per cow
// and kg in total), TRecipeConditionsEditor, which holds the row in memory
// until OK stores it, and the dialog TDlgRecipeDef on top of it.

#include "reports/centre/RecipeReport.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <optional>

// The order rule: no set value after an empty one, each set value at least
// the one before (empty = 0).
bool RecipeAltOrderHolds(const std::array<int, 4> &alternatives);
// The message of a kind ("ANKOR", "VIKGTOT", "PCBLAND") when its order fails.
QString RecipeAltOrderMessage(const QString &valueName);

// The checks of one varying block whose ingredient box shows a choice, in
// their order: interval, count, range; the first failing message, or empty.
// dmText: the "TS-halt" edit's text (skipped when empty or no number).
QString VaryingDmCheck(int interval, int count, const QString &dmText);

// Kg per cow of a group: the whole-number total / cows to one decimal; empty
// when either is not above 0.
QVariant GroupKgPerCow(const QVariant &total, const QVariant &cows);
// Kg in total of a group: cows x kg per cow; empty when either is empty.
QVariant GroupTotalKg(const QVariant &cows, const QVariant &kgPerCow);

// ---------------------------------------------------------------- the conditions of one mixture

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
namespace platform::sql {
class Connection;
}

// One group feeding row of the mixture.
struct TRecipeGroupRow {
    int Group = 0;
    QString Name;
    QVariant Cows, KgPerCow, Total;
};

// The print conditions of one mixture without a window: the conditions row
// (a new one starts with blend percent 100), the group rows kept in step with
// the animal groups (stored at once), the grid arithmetic, the checks, and
// the save on OK in one transaction.
class TRecipeConditionsEditor {
public:
    // mixtureId: the mixture's formatted id, empty when it cannot be found.
    TRecipeConditionsEditor(platform::sql::Connection &herd, const QString &mixtureId);

    bool Found() const { return !mixtureId_.isEmpty(); }
    QVariant Value(const QString &column) const { return row_.value(column.toUpper()); }
    void SetValue(const QString &column, const QVariant &value);

    // Deletes the mixture's rows of group 0 or of no animal group, appends a
    // row for every animal group (other than 0) without one; stored at once.
    void SyncGroups();
    const QList<TRecipeGroupRow> &Groups() const { return groups_; }
    // A grid cell changed (column 2 cows, 3 kg per cow, 4 total kg; an empty
    // text clears the field). Returns "Totalt kg måste anges!" when the total
    // would become empty: the total then keeps its value.
    QString SetGroupCell(int row, int column, const QString &text);

    // Order rule of a kind ("ANKOR", "VIKGTOT", "PCBLAND"): its message, or empty.
    QString CheckOrder(const QString &valueName) const;
    // The closing checks in their order; the first message, or empty.
    // chosen: which ingredient boxes show a choice; dmTexts: the "TS-halt"
    // edits' texts. focusBlock / focusField: where the failing value stands
    // (1 interval, 2 count, 0 the order of an alternative kind).
    QString CloseChecks(const std::array<bool, 3> &chosen, const std::array<QString, 3> &dmTexts, int *focusBlock = nullptr,
                        int *focusField = nullptr) const;
    // Stores the conditions row and the group rows (one transaction).
    void Save();

private:
    platform::sql::Connection &herd_;
    QString mixtureId_;
    QVariantMap row_;
    bool isNew_ = true;
    QList<TRecipeGroupRow> groups_;
};

// "Villkor för utskrift av recept foderblandning".
class TDlgRecipeDef : public QDialog {
    Q_OBJECT
public:
    // feeds: the herd feedstuffs (dry matter); ingredients: the mixture's, in mixing order.
    TDlgRecipeDef(platform::sql::Connection &herd, const QString &mixtureId, const QList<TRecipeIngredient> &ingredients,
                  const QHash<QString, TRecipeFeed> &feeds, QWidget *parent = nullptr);
    ~TDlgRecipeDef() override;

    TRecipeConditionsEditor &Editor() { return editor_; }
    // Opens the animal-groups editor (the frame's "&Grupper"); tests script it.
    std::function<void()> EditGroups;

    // Widgets (tests drive them).
    QRadioButton *rbnAnKor = nullptr, *rbnKgTot = nullptr;
    QCheckBox *dbcBlandPr = nullptr;
    std::array<QLineEdit *, 5> edtAnkor{}, edtKgTot{}, edtBlProc{};
    std::array<QComboBox *, 3> cboIdFodVTs{};
    std::array<QLineEdit *, 3> edtPcFodVTs{}, edtPcVarTs{}, edtAnVarTs{};
    QTableWidget *dbgUtfPerGrupp = nullptr;
    QPushButton *OKBtn = nullptr, *btnGrupper = nullptr;

    // The handlers.
    void rbnClick();
    void AltExit(const QString &valueName);
    void cboDropDown(int block);
    void cboCloseUp(int block);
    void btnGrupperClick();
    void GridCellChanged(int row, int column);
    void done(int result) override;

private:
    void fillGroups();
    void setEnabledStates();
    void fillBox(int block, bool onlyStored);
    QString ingredientText(const TRecipeIngredient &i) const;

    TRecipeConditionsEditor editor_;
    QList<TRecipeIngredient> ingredients_;
    QHash<QString, TRecipeFeed> feeds_;
    std::array<QString, 3> chosenOnOpen_;
    bool inGrid_ = false;
};

// Runs the dialog for the mixture of the print centre (io "FeedStuffID",
// "FormattedFeedStuffID"); the message when the mixture cannot be found.
int RunRecipeDefDialog(QWidget *parent, platform::sql::Connection &herd, const QVariantMap &io,
                       const TRecipeCatalogues &catalogues);
