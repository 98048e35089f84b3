#pragma once
// The feeding-system dialog "Utfodring": which other places take a new
// feeding system of an alternative. Five boxes, all unticked; the roughage
// system offers only "Övriga foderstatsalternativ".

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

class TChangeUtfSysDlg : public QDialog {
    Q_OBJECT
public:
    explicit TChangeUtfSysDlg(QWidget *parent = nullptr);
    // " - Grovfoder" with only chkOvrFstGrp shown, or " - Kraftfoder" with all five.
    void SetRoughage(bool roughage);

    QGroupBox *gbxUpdate = nullptr;
    QCheckBox *chkBesUpp = nullptr;
    QCheckBox *chkOvrFstGrp = nullptr;
    QCheckBox *chkQlmst = nullptr;
    QCheckBox *chkUdFst = nullptr;
    QCheckBox *chkEfk = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};
