#pragma once
// The herd's lactation-curve tables and the standard curves.
//
// RV_BESLAKTK holds six rows: for each parity group (KDDJUR 1 to 3) the curve
// in use (KDBER 1) and the basis curve it can return to (KDBER 0), each with
// 15 lactation months of milk kg, fat % and protein %. RV_MJKPRVAR (its first
// row) holds the basis of the standard curves (breed, yearly yield, fat,
// protein) and the chart and recalculation choices.
//
// The standard curves come from the breed's curve parameters in the Common
// breed register: for parity set k (1 for first parity, 2 for the others) and
// the middle day t of month m (1 to 10),
//     ECM(t) = a_k + b_k x EcmStd - c_k x t + d_k x ln(t)
// converted back to milk with the basis' fat and protein. Months 11 to 15 are
// 0. Both curves of each parity group get the same values, and the animals'
// forecast index (RV_INDPROG.PRINDEX) is cleared, all in one transaction on the
// herd connection (a savepoint inside the caller's).
//
// TBesLaktDlg (the basis) and TBlkFskDlg (the progress window that computes
// and writes) are the windows; the work is in the functions below.

#include "CommonSql/SqlUtils.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QTimer;

namespace platform::ds {
class DataSource;
class DBEdit;
class SqlTable;
} // namespace platform::ds

// The basis of the standard curves, with the defaults of a settings value that
// cannot be read.
struct TStdCurveBasis {
    int KdRas = 1;
    int ViStdAvk = 10000;
    double PcStdFett = 4.0;
    double PcStdProt = 3.4;
};

// a1, b1, c1, d1, a2, b2, c2, d2 of a breed.
using TCurveParameters = std::array<double, 8>;
// Milk kg per day by parity group 1..3 and month 1..15 (index 0 unused).
using TStdMilk = std::array<std::array<double, 16>, 4>;

inline constexpr int kLaktMonths = 15;


// The first RV_MJKPRVAR row's basis; each value that cannot be read keeps its default.
TStdCurveBasis ReadStdCurveBasis(TSqlConnection *herd);
// The breed's parameters from RV_RASINS; false when the breed has no row.
bool ReadCurveParameters(TSqlConnection *common, int kdRas, TCurveParameters &parameters);
// The standard curves; `step` runs once per parity group and month (45 steps).
TStdMilk CalculateStdCurves(const TStdCurveBasis &basis, const TCurveParameters &parameters,
                            const std::function<void()> &step = {});
// Writes both curves of every parity group (creating missing rows); `step`
// runs once per row (6 steps). Belongs to the caller's transaction.
void WriteStdCurves(TSqlConnection *herd, const TStdCurveBasis &basis, const TStdMilk &milk,
                    const std::function<void()> &step = {});
// Clears the forecast index of every animal.
void ClearPrX(TSqlConnection *herd);

// The whole standard calculation: reads the basis and the breed's parameters,
// computes, writes the six rows and clears the forecast index in one
// transaction (a savepoint when one is open). A breed without parameters
// shows a message and writes nothing; an error rolls all of it back and is
// passed on. True when curves were written.
bool ComputeStandardCurves(TSqlConnection *herd, TSqlConnection *common, const std::function<void()> &step = {});

// The message of a breed that has no row in the breed register.
QString MissingBreedMessage(int kdRas);

// "Beräkna laktationskurvor": the basis of the standard curves. OK posts the
// settings row and runs the calculation in its progress window; the dialog
// ends accepted only when the curves were written (a failure is told, in
// Swedish, by the progress window).
class TBesLaktDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBesLaktDlg(QWidget *parent = nullptr);
    ~TBesLaktDlg() override;

    // The breed list: "code abbreviation" of the active breeds that have a NorFor breed.
    QStringList BreedItems() const { return breedItems_; }
    platform::ds::SqlTable &Settings() const { return *uteMjkPrVar_; }

    // OK's work without the window's own closing: posts the settings and runs
    // the calculation. False keeps the dialog open (the post failed).
    bool ApplyOk();
    // Runs the progress window (tests replace it): true when curves were written.
    std::function<bool(QWidget *parent)> RunCalculation;

    void accept() override;
    void reject() override;

    QComboBox *dbcKdRas = nullptr;
    platform::ds::DBEdit *edtAvk = nullptr;
    platform::ds::DBEdit *edtFett = nullptr;
    platform::ds::DBEdit *edtProt = nullptr;

private:
    void showBreed();
    std::unique_ptr<platform::ds::SqlTable> uteMjkPrVar_;
    std::unique_ptr<platform::ds::DataSource> dsr_;
    QStringList breedItems_;
    bool computed_ = false;   // the calculation OK ran wrote the curves
};

// The progress window of the standard calculation: starts from the event
// loop after it is shown, computes, writes and closes itself.
class TBlkFskDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBlkFskDlg(QWidget *parent = nullptr);
    bool Written() const { return written_; }
    QLabel *Label() const { return label_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void execute();
    QLabel *label_;
    QProgressBar *bar_;
    QTimer *tmrExecute_;
    bool written_ = false;
};

// Adds one row to RV_MJKPRVAR when it has none (the first row is the one used).
void EnsureMjkPrVarRow(TSqlConnection *herd);
