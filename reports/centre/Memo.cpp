#include "reports/centre/Memo.h"

#include "app/Globals.h"
#include "CommonSql/FormatSettings.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/sql/Connection.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "platform/ui/FormGeometry.h"
#include "platform/ui/InputRules.h"
#include "platform/ui/LeaveCheck.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;
using namespace platform::ds;

namespace {

const std::array<QString, 5> kTextColumns = {u"MEMO"_s, u"QLMSTMEMO"_s, u"UDFSTMEMO"_s, u"EFKMEMO"_s, u"PREPAGMEMO"_s};
const std::array<QString, 5> kSizeColumns = {u"MEMGENFS"_s, u"MEMQLMFS"_s, u"MEMUDFFS"_s, u"MEMEFKFS"_s, u"MEMOTHERFS"_s};
const QString kSection = u"Anteckningar"_s;

} // namespace

TMemoForm::TMemoForm(TGlobals &globals, platform::sql::Connection &herd, QWidget *parent)
    : shell::TShellMemo(parent), globals_(globals), herd_(herd), herdFile_(herd.filePath())
{
    setWindowTitle(u"Anteckningar"_s);
    setProperty("helpContext", 35);
    auto *main = new QVBoxLayout(this);
    auto *toolbar = new QHBoxLayout;
    auto tool = [&](const QString &text, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint);
        toolbar->addWidget(b);
        return b;
    };
    QToolButton *sbnClose = tool(u"&Stäng"_s, u"Stäng"_s);
    QToolButton *sbnDate = tool(u"Datum"_s, u"Lägg till dagens datum i texten"_s);
    QToolButton *sbnCut = tool(u"Klipp ut"_s, u"Klipp ut"_s);
    QToolButton *sbnCopy = tool(u"Kopiera"_s, u"Kopiera"_s);
    QToolButton *sbnPaste = tool(u"Klistra in"_s, u"Klistra in"_s);
    QToolButton *sbnHelp = tool(u"Hjälp"_s, u"Hjälp"_s);
    toolbar->addSpacing(12);
    toolbar->addWidget(new QLabel(u"Teckenstorlek:"_s, this));
    dbcFontSize = new QComboBox(this);
    for (int i = 10; i <= 20; ++i)
        dbcFontSize->addItem(QString::number(i));
    toolbar->addWidget(dbcFontSize);
    toolbar->addStretch(1);
    main->addLayout(toolbar);

    tclMemo = new QTabWidget(this);
    auto *general = new QWidget(tclMemo);
    auto *gl = new QVBoxLayout(general);
    gl->setContentsMargins(0, 0, 0, 0);
    auto *cover = new QWidget(tclMemo);
    auto *cl = new QVBoxLayout(cover);
    cl->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 5; ++i) {
        Memos[i] = new DBMemo(i == 0 ? general : cover);
        Memos[i]->setFont(QFont(u"Tahoma"_s, 10));
        (i == 0 ? gl : cl)->addWidget(Memos[i]);
    }
    tbsPrePageMemo = new QTabBar(cover);
    tbsPrePageMemo->setShape(QTabBar::RoundedSouth);
    for (const QString &c : {u"Quelmiralistor"_s, u"Ungdjur"_s, u"Endagars utfodringskontroll"_s, u"Övriga"_s})
        tbsPrePageMemo->addTab(c);
    cl->addWidget(tbsPrePageMemo);
    tclMemo->addTab(general, u"Allmänt"_s);
    tclMemo->addTab(cover, u"Försättsblad"_s);
    main->addWidget(tclMemo, 1);

    // (a change of the window's kind places it anew: made first)
    SetStayOnTop(globals.StayOnTopAnteckningar);
    // the designed place and size until the window was first closed; then the
    // bounds it had, in pixels, not scaled again
    platform::IniFile ini(globals.IniFileName);
    const QRect bounds(ini.ReadInteger(kSection, u"Left"_s, 125), ini.ReadInteger(kSection, u"Top"_s, 145),
                       ini.ReadInteger(kSection, u"Width"_s, 401), ini.ReadInteger(kSection, u"Height"_s, 225));
    if (ini.ValueExists(kSection, u"Width"_s) && ini.ValueExists(kSection, u"Height"_s))
        platform::ui::SetKeptGeometry(this, bounds);
    else
        setGeometry(bounds);

    table_ = std::make_unique<SqlTable>(herd.database(), u"rv_besvar"_s);
    source_ = std::make_unique<DataSource>(table_.get());
    table_->Open();
    for (int i = 0; i < 5; ++i) {
        Memos[i]->SetDataSource(source_.get());
        Memos[i]->SetDataField(kTextColumns[i]);
    }
    ShowPage(0);
    ApplyFontSize();

    // a text whose write failed stays in view: the page or tab stays with it
    connect(tclMemo, &QTabWidget::currentChanged, this, [this](int page) {
        if (switching_)
            return;
        if (!writeRow()) {
            ShowPage(page_);
            return;
        }
        ShowPage(page);
        ApplyFontSize();
    });
    connect(tbsPrePageMemo, &QTabBar::currentChanged, this, [this](int tab) {
        if (switching_)
            return;
        if (!writeRow()) {
            ShowPrePage(prePage_);
            return;
        }
        ShowPrePage(tab);
        ApplyFontSize();
    });
    // a text typed anew is tried again by the next leave of the window
    for (DBMemo *memo : Memos)
        connect(memo, &QPlainTextEdit::textChanged, this, [this] { writeFailureTold_ = false; });
    connect(dbcFontSize, &QComboBox::activated, this, [this] { dbcFontSizeChange(); });
    connect(sbnClose, &QToolButton::clicked, this, &QWidget::close);
    connect(sbnDate, &QToolButton::clicked, this, &TMemoForm::sbnDateClick);
    connect(sbnCut, &QToolButton::clicked, this, [this] {
        if (ShownMemo()->BeginEdit())
            ShownMemo()->cut();
    });
    connect(sbnCopy, &QToolButton::clicked, this, [this] { ShownMemo()->copy(); });
    connect(sbnPaste, &QToolButton::clicked, this, [this] { ShownMemo()->paste(); });
    connect(sbnHelp, &QToolButton::clicked, this, [] { platform::ui::showHelpContext(35); });
}

TMemoForm::~TMemoForm()
{
    for (DBMemo *m : Memos)
        m->SetDataSource(nullptr);
}

int TMemoForm::memoIndex() const
{
    if (page_ == 0)
        return 0;
    return prePage_ >= 0 && prePage_ <= 2 ? prePage_ + 1 : 4;
}

DBMemo *TMemoForm::ShownMemo() const { return Memos[memoIndex()]; }

void TMemoForm::ShowPage(int page)
{
    page_ = page == 1 ? 1 : 0;
    switching_ = true;
    tclMemo->setCurrentIndex(page_);
    tbsPrePageMemo->setVisible(page_ == 1);
    switching_ = false;
    for (int i = 0; i < 5; ++i)
        Memos[i]->setVisible(i == memoIndex());
}

void TMemoForm::ShowPrePage(int tab)
{
    prePage_ = tab >= 0 && tab <= 2 ? tab : 3;
    switching_ = true;
    tbsPrePageMemo->setCurrentIndex(prePage_);
    switching_ = false;
    for (int i = 0; i < 5; ++i)
        Memos[i]->setVisible(i == memoIndex());
}

bool TMemoForm::onOwnHerd() const { return herd_.isOpen() && herd_.filePath() == herdFile_; }

void TMemoForm::postRow()
{
    if (!onOwnHerd()) {
        // the texts of this window's herd are never written into another one
        if (table_->Modified())
            throw platform::EDatabaseError(u"Ett inskrivet värde kan inte sparas."_s);
        table_->Cancel();
        return;
    }
    table_->CheckBrowseMode();
}

void TMemoForm::postPending()
{
    if (table_ && table_->Active())
        postRow();
}

void TMemoForm::ApplyFontSize()
{
    if (!table_->Active())
        return;
    postPending();
    const Field &size = table_->FieldByName(kSizeColumns[memoIndex()]);
    const int points = size.IsNull() || size.AsInteger() < 10 ? 10 : size.AsInteger();
    QFont f = ShownMemo()->font();
    f.setPointSize(points);
    ShownMemo()->setFont(f);
    dbcFontSize->setCurrentText(QString::number(points));
    table_->Edit();
}

bool TMemoForm::writeRow()
{
    // a try tells its own failure: one the leave left untold goes
    platform::ui::DropLeaveFailure(this);
    if (!table_ || !table_->Active())
        return true;
    if (!platform::ui::EndPendingInput(this))
        return false;
    try {
        postRow();
    } catch (...) {
        shell::ReportException(std::current_exception());
        writeFailureTold_ = true;
        return false;
    }
    writeFailureTold_ = false;
    return true;
}

void TMemoForm::writeOnLeave()
{
    platform::ui::LeaveWrite leave(this);
    if (!writeRow())
        leave.Hold([memo = QPointer<TMemoForm>(this)] {
            // the box told, the text it tells of takes the keys, so that Escape gives it up
            if (!memo)
                return;
            platform::ui::AskActivation(memo);
            memo->ShownMemo()->setFocus(Qt::OtherFocusReason);
        });
}

bool TMemoForm::SettleBeforeClose()
{
    if (writeRow())
        return true;
    ShownMemo()->setFocus(Qt::OtherFocusReason);
    return false;
}

void TMemoForm::dbcFontSizeChange()
{
    if (!writeRow()) {
        dbcFontSize->setCurrentText(QString::number(ShownMemo()->font().pointSize()));
        return;
    }
    table_->Edit();
    table_->FieldByName(kSizeColumns[memoIndex()]).SetAsInteger(dbcFontSize->currentText().toInt());
    // a size that cannot be written is told and given up: the stored one shows again
    if (!writeRow()) {
        table_->Cancel();
        writeFailureTold_ = false;
    }
    ApplyFontSize();
}

void TMemoForm::sbnDateClick()
{
    const QString today = FormatDateTime(FormatSettings().ShortDateFormat, QDate::currentDate());
    QApplication::clipboard()->setText(today);
    if (ShownMemo()->BeginEdit())
        ShownMemo()->insertPlainText(today);
}

void TMemoForm::SetTabs(int textTab, int pageTab)
{
    // a text not written stays in view as it is: this is no try of the user's to store it
    if (table_->Active() && table_->Modified())
        return;
    ShowPrePage(textTab);
    ShowPage(pageTab);
    ApplyFontSize();
}

void TMemoForm::SetStayOnTop(bool onTop)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // a window's kind changed hides it: an open notes window stays open where it was
    const bool shown = isVisible();
    const QRect place = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) {
        setGeometry(place);
        show();
    }
}

void TMemoForm::RunModal()
{
    setWindowFlag(Qt::Window, true);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    setProperty("modalLoop", QVariant::fromValue(static_cast<QObject *>(&loop)));
    show();
    loop.exec();
}

void TMemoForm::showEvent(QShowEvent *event)
{
    shell::TShellMemo::showEvent(event);
    postPending();
    if (onOwnHerd())
        table_->Refresh();
}

void TMemoForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && table_->Active()) {
        if (isActiveWindow()) {
            // back after the user was elsewhere: others may have written the row
            // meanwhile; a text whose write failed stays as typed (the window
            // manager's own doings took the window nowhere: nothing is refreshed)
            if (std::exchange(left_, false) && !table_->Modified() && onOwnHerd()) {
                try {
                    postPending();
                    table_->Refresh();
                } catch (...) {
                    shell::ReportException(std::current_exception());
                }
            }
        } else if (!QApplication::activeModalWidget()) {
            // the window left for another one, or the program for another program: the
            // text is written (a message or a dialog over the program, and the window
            // manager's own doings, are no leave, and a failed write is tried again by the
            // next try of the user's, not by every leave); its failure is told once the
            // user's choice there is known
            platform::ui::WhenWindowLeft(this, [this] {
                left_ = true;
                if (!writeFailureTold_ && table_->Active())
                    writeOnLeave();
            });
        }
    }
    shell::TShellMemo::changeEvent(event);
}

void TMemoForm::closeEvent(QCloseEvent *event)
{
    // the text is written before the window goes, through the frame's one settling of a
    // window's close; a failed write keeps it open with the text
    if (!shell::SettleClosingWindow(*this)) {
        event->ignore();
        return;
    }
    try {
        platform::IniFile ini(globals_.IniFileName, platform::IniFile::Mode::WriteThrough);
        const QRect g = geometry();
        ini.WriteInteger(kSection, u"Top"_s, g.top());
        ini.WriteInteger(kSection, u"Left"_s, g.left());
        ini.WriteInteger(kSection, u"Height"_s, g.height());
        ini.WriteInteger(kSection, u"Width"_s, g.width());
    } catch (const platform::EIniFileException &) {
        // the window's place is kept as before; the settings' notice told why
    }
    if (auto *loop = qobject_cast<QEventLoop *>(property("modalLoop").value<QObject *>()))
        loop->quit();
    event->accept();
}

void TMemoForm::keyPressEvent(QKeyEvent *event)
{
    // Escape gives up a text whose write failed: the stored text shows again
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && table_->Active()
        && table_->Modified()) {
        table_->Cancel();
        writeFailureTold_ = false;
        return;
    }
    shell::TShellMemo::keyPressEvent(event);
}

void TMemoForm::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_D && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
        sbnDateClick();
        return;
    }
    shell::TShellMemo::keyReleaseEvent(event);
}
