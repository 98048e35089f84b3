#pragma once
// The small stay-on-top information window shown while a long step runs (the
// creation or update of a database): one line of text in a bevel, no border
// icons, centred on the main window. Its user sets the caption and the text,
// shows it without waiting, and deletes it when the work is done.

#include <QDialog>

class QFrame;
class QLabel;

class TInfoMsgDlg : public QDialog {
    Q_OBJECT
public:
    explicit TInfoMsgDlg(QWidget *parent = nullptr);

    // Shows the window without waiting, centred on the main window, and paints
    // it at once (the work that follows runs on the same thread).
    void ShowNow();
    void SetInfo(const QString &text);

    QFrame *Bevel1 = nullptr;
    QLabel *LabelInfo = nullptr;
};
