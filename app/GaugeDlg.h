#pragma once
// The modeless progress window of long runs (backups, calculations of many
// levels): an information label in a bevel, a step label and a progress bar.
//
//     TGaugeProgressDlg progress;
//     progress.SetMax(databases.size());
//     progress.setWindowTitle(title);
//     progress.SetInfo(QStringLiteral("Vänta..."));
//     progress.ShowNow();
//     for (...) { progress.SetStepText(QStringLiteral("Säkerhetskopierar ") + name); ...; progress.StepIt(); }

#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;

class TGaugeProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGaugeProgressDlg(QWidget *parent = nullptr);

    void SetMax(int steps);
    int GetMax() const;
    // Advances the bar by one step (it stops at the maximum).
    void StepIt();
    // Empty texts, bar range 0 to 100 at 0, window size width x height.
    void Reset(int width, int height);

    // The information and step texts, painted at once.
    void SetInfo(const QString &text);
    void SetStepText(const QString &text);
    // Shows the window without waiting, centred on the main window, painted.
    void ShowNow();

    QFrame *Bevel1 = nullptr;
    QLabel *LabelInfo = nullptr;
    QLabel *LabelGauge = nullptr;
    QProgressBar *ProgressBar = nullptr;
};
