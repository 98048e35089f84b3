#pragma once
// The splash window of the first activation and the About box of the Help menu.

#include <QDialog>
#include <QWidget>

class QLabel;
class QTimer;

namespace shell {

// The product's picture: the name in the program's colours (shared by both windows).
QWidget *NewProductLogo(QWidget *parent);
QWidget *NewNorForLogo(QWidget *parent);

// The version texts of the program's version block.
QString AboutCaption();          // "Om " + FileDescription
QString VersionText();           // "Version 6.40 (6.40.0.0)"
QString DatabaseVersionText();   // "Databasversion 6.40"
inline const QString kNorForText = QStringLiteral("Foderstatsberäkning enligt NorFor fodervärderingssystem");

// Borderless, on top, centred on the main window; closes itself after five
// seconds or at a click and is then deleted. It is a splash screen, which is
// never a box's owner (platform/ui/MainWindowRef.h): a box or modal dialog
// shown while it is up belongs to the main window, and the splash closes
// for it, so that nothing of the box is hidden under it.
class TSplashDlg : public QWidget {
    Q_OBJECT
public:
    explicit TSplashDlg(QWidget *owner, int closeAfterMs = 5000);
    QLabel *VersionLabel() const { return version_; }
    QLabel *DatabaseVersionLabel() const { return dbVersion_; }

signals:
    void closed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void release();
    QLabel *version_;
    QLabel *dbVersion_;
    QTimer *timer_;
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *owner);
    QLabel *VersionLabel() const { return version_; }
    QLabel *DatabaseVersionLabel() const { return dbVersion_; }
    QLabel *NorForLabel(int i) const { return norFor_[i]; }

private:
    void fill();
    QLabel *version_;
    QLabel *dbVersion_;
    QLabel *norFor_[4];
};

} // namespace shell
