#pragma once
// The lactation-curve window ("Medellaktationskurvor"), its chart, the chart
// settings dialog and the recalculation dialog.
//
// The window holds a TLaktCurves (MedLaktCurves.h): loaded on every real
// activation, saved on every real deactivation and on closing; activations and
// deactivations that the frame forwards for an application switch do
// neither. A save writes only what changed, so that curves nobody changed
// hold nothing, also on a herd that cannot be written. After a failed save
// the curves in memory are kept (no load over them) and the window does not
// close until a save succeeds; each month the save left unwritten is held
// input of its edit: Escape there gives up that month alone (its stored value
// back), the others stay for the next save. A failed save shows the month
// that holds with its parity group, the focus in it. What a recalculation
// (F11) changed is held by no month of its own: after a failed save every
// month holds it, and Escape in the window puts the curves back as stored.
// While it loads or saves, the frame's recalculation gate is closed. Only the
// first activation asks for a standard basis when the herd has no curves:
// never one that a close of another window brings.
//
// A month edit is a field checked as it is left (platform/ui/LeaveCheck.h): a
// refused text stays, selected, with the focus, and Escape puts the month's
// value back. Its value goes to memory only; the frame's commands (the menu
// and its keys, another window chosen) take the month being typed first and
// write the curves (PostHeaderEdits): a failed write holds the command, told
// in one box with what stays. The program's end, a herd switch and the
// window's closes settle the window (SettleBeforeClose) by taking the month
// and writing the curves, a failure told once per try in Swedish. The frame's
// recalculation command (F11) calls RecalculateCurves inside its transaction;
// when the frame rolls that back, the window shows the curves as stored
// (ReloadStored). Percentages the herd cannot store (a read-only file, a full
// disk) refuse the recalculation so too, told once by the frame.
//
// The controls are placed by coordinates on the design size of the form, so
// that the scaler can resize the window with everything on it.

#include "app/NewCtrls.h"
#include "app/shell/ChildWindow.h"
#include "platform/ui/InputRules.h"
#include "registers/MedLaktCurves.h"

#include <QDialog>

#include <array>
#include <exception>
#include <memory>

class QButtonGroup;
class QChart;
class QChartView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QLineSeries;
class QMenu;
class QRadioButton;
class QValueAxis;
class TSpinButtonNew;
class TScaler;

namespace platform::ds {
class DataSource;
class DBEdit;
class SqlTable;
} // namespace platform::ds

// The chart of the curves: three line series with markers and a legend; the
// user can neither drag, resize nor edit.
class TLaktChart : public QWidget {
    Q_OBJECT
public:
    explicit TLaktChart(QWidget *parent = nullptr);
    // Builds the chart from the curves (valuesOnly leaves the axis title).
    void Build(const TLaktCurves &curves, const TLaktChartSettings &settings, int currentGroup, bool valuesOnly);
    QLineSeries *Series(int i) const { return series_[size_t(i)]; }
    QValueAxis *AxisY() const { return axisY_; }
    QChartView *View() const { return view_; }
    std::function<void()> OnSettings;   // double click and the menu item
    QMenu *PopupMenu() const { return pmuInst_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QChartView *view_;
    QChart *chart_;
    std::array<QLineSeries *, 3> series_{};
    QValueAxis *axisX_;
    QValueAxis *axisY_;
    QMenu *pmuInst_;
};

// "Inställningar - diagram".
class TInstLaktDlg : public QDialog {
    Q_OBJECT
public:
    explicit TInstLaktDlg(QWidget *parent = nullptr);
    void accept() override;
    std::array<QCheckBox *, 4> CheckBox{};
    std::array<QRadioButton *, 3> Radiobox1{};
};

// "Omräkning medellaktationskurvor".
class TOmBerLaktDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOmBerLaktDlg(QWidget *parent = nullptr);
    ~TOmBerLaktDlg() override;
    TLaktRecalc Recalc;
    // The error of a percentage or box the herd could not store (a read-only
    // file, a full disk): the dialog closes and the recalculation passes it on.
    std::exception_ptr StorageFault;
    void accept() override;
    void RadioButtonClick();
    void BtnUnderlagClick();
    platform::ds::SqlTable &Settings() const { return *uteMjkPrVar_; }

    std::array<QRadioButton *, 5> RadioButton{};
    std::array<QCheckBox *, 4> CheckBox{};
    std::array<platform::ds::DBEdit *, 4> DBEdit{};
    QLabel *LabelOn = nullptr;
    QPushButton *BtnUnderlag = nullptr;

private:
    std::unique_ptr<platform::ds::SqlTable> uteMjkPrVar_;
    std::unique_ptr<platform::ds::DataSource> dsr_;
};

// A month edit: its text is held input while it differs from the month's
// value in the window's curves (`ValueText`), and so is a value that a failed
// save left unwritten (`Unwritten`). Dropping it shows the month's value again,
// or gives the unwritten value up (`GiveUp`: the stored value back); ending it
// runs the edit's leave check over a typed text.
class TLaktMonthEdit : public TMaskEditNew, public platform::ui::PendingInput {
    Q_OBJECT
public:
    using TMaskEditNew::TMaskEditNew;
    std::function<QString()> ValueText;
    std::function<bool()> Unwritten;
    std::function<void()> GiveUp;
    bool Typed() const { return ValueText && text() != ValueText(); }
    bool HoldsEditInProgress() const override;
    void DropPendingInput() override;
    bool EndEditInProgress() override;

protected:
    // A refused text that took the focus back was not left: it stays as it is edited.
    void focusOutEvent(QFocusEvent *e) override;
};

class TMedLaktForm : public shell::TShellChild {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 686;
    static constexpr int kDesignHeight = 400;

    explicit TMedLaktForm(shell::TMainForm &frame);
    ~TMedLaktForm() override;

    void FormActivate(QObject *sender) override;
    void FormDeactivate(QObject *sender) override;
    // The month being typed in is taken as leaving it takes it, then the
    // curves are written: before the frame's commands. A refusal or a failed
    // write is told once, kept with the focus in its month, and EAbort.
    void PostHeaderEdits() override;
    // The month being typed in is taken as leaving it takes it, then the curves
    // are written; false (told) when the month was refused or the write failed.
    bool SettleBeforeClose() override;
    bool FormCloseQuery() override;
    void RecalculateCurves() override;
    // The recalculation's transaction was rolled back: the curves as stored.
    void ReloadStored() override;

    void RadioGroup1Click(int index);
    void DoEditPaint();
    void UpdateMMgd(int p);
    void RefreshPanels();
    void GrayPanels(int p, bool on);
    void ShowChartSettings();
    void Chart1(bool valuesOnly);
    // Saves the curves (deactivation, closing); an error is shown and the curves stay in
    // memory, kept over the next activation and keeping the window from closing.
    bool SaveCurves();

    // Month edits: entering and leaving (the handlers of the edits); false
    // when the text left was refused (told, and kept in the edit).
    void EditLaktEnter(TLaktRow row, int month);
    bool EditLaktExit(TLaktRow row, int month);
    void SpinClick(TLaktRow row, bool up);

    TLaktCurves Curves;
    int CurKalvNr = 1;
    int CurMan = 1;
    QString EnterText;
    bool FirstActivate = true;

    // widgets
    TLaktChart *ChartFX1 = nullptr;
    std::array<QRadioButton *, 3> RadioGroup1{};
    QGroupBox *GroupBox1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    std::array<QLabel *, 16> LabelLakt{};
    std::array<std::array<TLaktMonthEdit *, 16>, 3> Edit{};
    std::array<QLineEdit *, 16> EditAntal{};
    QLabel *Label1 = nullptr;
    std::array<TSpinButtonNew *, 3> SpinButton{};
    QLineEdit *MaskEditNew1 = nullptr;
    QLineEdit *MaskEditNew2 = nullptr;
    std::array<QLabel *, 4> PrMjUppPanel{}, SankHelPanel{}, Sank150Panel{}, SankFettPanel{};
    TScaler *Scaler1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Escape in the window over what a failed save left held by no month.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void setLabelColour(int month, bool red);
    // Escape in a month edit: what it holds dropped (a typed text, or the
    // value a failed save left); false when there was nothing to give up.
    bool escapeMonth(TLaktMonthEdit &edit);
    // Whether a failed save left changes that no month holds as its own: a
    // recalculation's, or levels alone. Every month holds them then.
    bool heldByNoMonth() const;
    // The month's stored value back in the curves and the edit; the curves
    // as stored when what the save left is held by no month.
    void giveUpMonth(TLaktRow row, int month);
    // Every curve back as stored, shown.
    void giveUpCurves();
    // The panels, the edits, the sums and the chart of the curves in memory.
    void showCurves();
    // After a failed save: the month edit that holds the user (the one he is
    // in, else the first month left unwritten, its parity group shown).
    TLaktMonthEdit *heldMonth(TLaktMonthEdit *focused);
    bool closingSaved_ = false;
    bool unsaved_ = false;        // the last save failed: the changed curves in memory are the user's
    bool recalculated_ = false;   // a recalculation changed the curves since they were stored
};

// Registers the window and the basis dialog.
void InstallMedLakt();
