#include "app/shell/AboutDlg.h"

#include "app/shell/ShellHooks.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "norforplan/ComXmlClient.h"
#include "platform/core/VersionInfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace shell {

namespace {

QString versionValue(const char *name) { return platform::version::Quelmira().value(QString::fromLatin1(name)); }

void centreOn(QWidget *window, QWidget *owner)
{
    window->adjustSize();
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry() : window->screen()->availableGeometry();
    window->move(area.center() - window->rect().center());
}

// The common body of both windows: logos, version lines and the NorFor text.
QVBoxLayout *fillBody(QWidget *window, QLabel *&version, QLabel *&dbVersion)
{
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(8);
    layout->addWidget(NewProductLogo(window), 0, Qt::AlignHCenter);
    version = new QLabel(VersionText(), window);
    version->setObjectName(u"VersionLabel"_s);
    dbVersion = new QLabel(DatabaseVersionText(), window);
    dbVersion->setObjectName(u"DatabaseVersionLabel"_s);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addWidget(dbVersion, 0, Qt::AlignHCenter);
    auto *line = new QFrame(window);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    layout->addWidget(NewNorForLogo(window), 0, Qt::AlignHCenter);
    auto *text = new QLabel(kNorForText, window);
    text->setObjectName(u"NorForText"_s);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    return layout;
}

} // namespace

QWidget *NewProductLogo(QWidget *parent)
{
    auto *logo = new QLabel(parent);
    logo->setObjectName(u"ProductLogo"_s);
    logo->setTextFormat(Qt::RichText);
    logo->setText(u"<span style='font-size:28pt; font-weight:bold; color:#1f5f8b'>Quel</span>"
                  u"<span style='font-size:28pt; font-weight:bold; color:#3c8d2f'>mira</span>"_s);
    return logo;
}

QWidget *NewNorForLogo(QWidget *parent)
{
    auto *logo = new QLabel(parent);
    logo->setObjectName(u"NorForLogo"_s);
    logo->setTextFormat(Qt::RichText);
    logo->setText(u"<span style='font-size:16pt; font-weight:bold; color:#006633'>NorFor</span>"_s);
    return logo;
}

QString AboutCaption() { return u"Om "_s + versionValue("FileDescription"); }
QString VersionText()
{
    return u"Version "_s + versionValue("ProductVersion") + u" ("_s + versionValue("FileVersion") + u")"_s;
}
QString DatabaseVersionText() { return u"Databasversion "_s + versionValue("DatabaseVersion"); }

TSplashDlg::TSplashDlg(QWidget *owner, int closeAfterMs)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"SplashDlg"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(AboutCaption());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    fillBody(this, version_, dbVersion_);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TSplashDlg::release);
    timer_->start(closeAfterMs);
    centreOn(this, owner);
    qApp->installEventFilter(this);
}

bool TSplashDlg::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::Show && object != this && object->isWidgetType()) {
        auto *window = static_cast<QWidget *>(object);
        if (window->isWindow() && window->isModal() && isVisible())
            QTimer::singleShot(0, this, &TSplashDlg::release);
    }
    return false;
}

void TSplashDlg::mousePressEvent(QMouseEvent *) { release(); }

void TSplashDlg::release()
{
    timer_->stop();
    close();
}

void TSplashDlg::closeEvent(QCloseEvent *event)
{
    emit closed();
    QWidget::closeEvent(event);
}

TAboutBox::TAboutBox(QWidget *owner) : QDialog(owner)
{
    setObjectName(u"AboutBox"_s);
    setWindowTitle(AboutCaption());
    QVBoxLayout *layout = fillBody(this, version_, dbVersion_);
    const char *design[] = {"NorFor Plan", "FST", "FRC", "OFC"};
    for (int i = 0; i < 4; ++i) {
        norFor_[i] = new QLabel(QString::fromLatin1(design[i]), this);
        norFor_[i]->setObjectName(u"NorForVersion%1"_s.arg(i));
        layout->addWidget(norFor_[i], 0, Qt::AlignHCenter);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    fill();
    centreOn(this, owner);
}

void TAboutBox::fill()
{
    try {
        if (DbGlobals && DbGlobals->CommonConnection && DbGlobals->CommonConnection->isOpen()) {
            QString product, full;
            if (GetServerVersion(DbGlobals->CommonConnection.get(), product, full))
                dbVersion_->setToolTip(full);
        }
        TShellNorFor *norFor = ShellNorFor();
        if (!norFor) {
            // Without the data module there is no login for the FST, FRC and OFC versions: only the
            // component's own version is filled, the other labels keep their design texts.
            norFor_[0]->setText(u"NorFor Plan "_s + norforplan::ComXmlClient().GetVersion());
            SHELL_TRACE(u"About: NorFor data module not available, FST/FRC/OFC versions not filled"_s);
            return;
        }
        const QStringList texts = norFor->VersionTexts();
        for (int i = 0; i < 4 && i < texts.size(); ++i)
            norFor_[i]->setText(texts[i]);
    } catch (...) {
        // The box is shown all the same; the labels not yet filled keep their design texts.
        ReportException(std::current_exception());
    }
}

} // namespace shell
