#pragma once
// TDBConvertDlg: the one window of the rebuild program. Shown modally, it
// runs the whole conversion once, right after it first appears, showing what
// is converted and the progress (one step per old table file); then it closes
// itself after a successful run started by the main program, or waits for OK.
// While the run goes on the window has no close button and refuses Escape and
// closing. The work is TDbConversion's (Conversion.h).

#include "rebuild/Conversion.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class TDbGlobals;

namespace rebuild {

class TDBConvertDlg : public QDialog, public TConversionView {
    Q_OBJECT
public:
    TDBConvertDlg(TDbGlobals &db, const TRebuildSettings &settings, QWidget *parent = nullptr);
    ~TDBConvertDlg() override;

    bool AutoExit = false;

    QFrame *Bevel1 = nullptr;
    QLabel *lblInfo = nullptr;
    QLabel *lblGauge = nullptr;
    QProgressBar *pbrProgress = nullptr;
    QLabel *lblMsg = nullptr;
    QPushButton *bbnOk = nullptr;
    QTimer tmrAutoExit;

    // The run; the dialog starts it once after it first shows. True when
    // every table converted.
    bool FormActivate();
    bool Running() const { return running_; }
    bool Succeeded() const { return succeeded_; }
    TDbConversion &Conversion() { return *conversion_; }

    // TConversionView
    void SetInfo(const QString &text) override;
    void SetGauge(const QString &text) override;
    void HideGauge() override;
    void SetProgressMax(int max) override;
    void StepProgress() override;
    void Repaint() override;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void tmrAutoExitTimer();

    std::unique_ptr<TDbConversion> conversion_;
    bool activated_ = false;
    bool running_ = false;
    bool succeeded_ = false;
};

} // namespace rebuild
