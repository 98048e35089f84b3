#pragma once
// TOvrInstDlg ("Övriga inställningar"): hints, lactation-curve scaling, the
// notes window's stay-on-top and open-at-herd-choice switches, all kept in
// the settings file. Nothing is written on Cancel.

#include <QDialog>

class QCheckBox;
class QSlider;

namespace shell {

class TOvrInstDlg : public QDialog {
    Q_OBJECT
public:
    // `lactationWindowOpen`: whether the lactation-curve window is open (a
    // change of its scaling then takes effect the next time it opens).
    TOvrInstDlg(QWidget *owner, bool lactationWindowOpen);

    QCheckBox *HintsBox() const { return hints_; }
    QCheckBox *ScaleBox() const { return scale_; }
    QSlider *PercentBar() const { return percent_; }
    QCheckBox *OnTopBox() const { return onTop_; }
    QCheckBox *ShowNotesBox() const { return showNotes_; }

    void accept() override;

private:
    bool lactationOpen_;
    bool scaleBefore_ = true;
    int percentBefore_ = 100;
    QCheckBox *hints_, *scale_, *onTop_, *showNotes_;
    QSlider *percent_;
};

} // namespace shell
