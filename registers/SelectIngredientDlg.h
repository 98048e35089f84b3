#pragma once
// TSelectIngredientDlg, "Foderblandning" / "Ny foderblandning": the recipe
// editor of one feed mixture. Left, the recipe in a working table with its
// amounts, shares and totals line (TMixtureArithmetic keeps them consistent);
// right, the herd's feedstuffs, from which ingredients are added by double
// click, Enter or drag and drop. On OK the recipe is checked and written
// into the Ingredient table of the data module's recipe document; the caller
// stores the mixture through the module. The dialog writes no database.
//
// The recipe is read at the first activation (FormActivate). When the stored
// recipe of an existing mixture cannot be read the dialog says so and closes
// as cancelled, so that nothing is stored over the real recipe.

#include "app/DBGridNew.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "registers/MixtureArithmetic.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TNorForData;

namespace registers {

class TDigitEdit;

class TSelectIngredientDlg : public QDialog {
    Q_OBJECT
public:
    TSelectIngredientDlg(QWidget *owner, TNorForData &norFor);
    ~TSelectIngredientDlg() override;

    // ---- set by the caller before showing ----
    qint64 MixtureFeedStuffId = -1;
    // OK stores the mixture through this once the recipe is written into the
    // document (the caller's call of the data module). A refusal (an
    // exception) is shown, the component's text cleaned of its technical
    // words, and the dialog stays open with its rows. Unset: OK only writes.
    std::function<void()> Store;
    // An existing mixture: its FeedStuffID, stored id and name. The herd list
    // no longer offers the mixture itself.
    void SetMixture(qint64 feedStuffId, const QString &formattedId, const QString &name);
    // A new mixture: its name only (no id).
    void SetMixtureName(const QString &name);
    // The mixture name as shown (read after OK).
    QString MixtureName() const;

    // ---- the first activation: the recipe is read ----
    void FormActivate();
    bool LoadFailed() const { return loadFailed_; }

    // ---- recipe rows ----
    void AddIngredient();      // the herd list's current feedstuff
    void RemoveIngredient();   // the recipe's current row
    void MoveIngredient(int from, int to);
    // OK: the checks, then the recipe into the document and accept.
    void btnOkClick();

    // ---- finding in the herd list ----
    void edtFindNumberChange();
    void edtFindNameChange();
    void cboFeedGroupClick();
    // ---- totals boxes (on leaving them): false when the total was refused ----
    bool edtGivaTsKoExit();
    bool edtGivaKoExit();
    // ---- drags: the suppression set by a double click or the total box ----
    bool DragSuppressed = false;
    int DragOrigin = -1;
    // A drop on the recipe grid (from the recipe or the herd list) or on the herd list.
    void TempIngredientDrop(QObject *source, int x, int y);
    void HerdFeedStuffDrop(QObject *source);
    bool TempIngredientDragOver(QObject *source);
    bool HerdFeedStuffDragOver(QObject *source);

    TMixtureArithmetic &Arithmetic() { return arith_; }
    platform::ds::ClientDataSet &TempIngredient() { return cdsTempIngredient; }
    platform::ds::ClientDataSet &HerdList() { return cdsHerdFeedStuff; }

    QGroupBox *gbxFeedMixture = nullptr, *gbxTempIngredient = nullptr, *gbxFind = nullptr,
              *gbxHerdFeedStuff = nullptr;
    QLineEdit *edtNumber = nullptr, *edtName = nullptr, *edtPct = nullptr, *edtPctRat = nullptr,
              *edtGivaTsKo = nullptr, *edtGivaKo = nullptr, *edtDM = nullptr, *edtCP = nullptr, *edtNDF = nullptr,
              *edtST = nullptr;
    QLabel *lblDM = nullptr, *lblCP = nullptr, *lblNDF = nullptr, *lblST = nullptr;
    QLabel *lblDMUnit = nullptr, *lblCPUnit = nullptr, *lblNDFUnit = nullptr, *lblSTUnit = nullptr;
    TDBGridNew *dbgTempIngredient = nullptr;
    TDBGridNew *dbgHerdFeedStuff = nullptr;
    TDigitEdit *edtFindNumber = nullptr;
    QLineEdit *edtFindName = nullptr;
    QComboBox *cboFeedGroup = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void makeCopies();
    void setParameterLabels();
    void wireGrids();
    void appendRow(const QVariant &feedStuffId, const QString &formattedId, int mixOrder, const QVariant &amount);
    void showTotals();
    int rowUnder(platform::ds::DataGrid &grid, int y) const;

    TNorForData &nf_;
    platform::ds::ClientDataSet cdsTempIngredient, cdsFeedGroup, cdsHerdFeedStuff, cdsHerdFeedStuffLookup;
    platform::ds::DataSource dsrTempIngredient, dsrHerdFeedStuff;
    TMixtureArithmetic arith_;
    QString formattedId_;
    bool activated_ = false;
    bool loadFailed_ = false;
    bool clearingFind_ = false;
};

} // namespace registers
