/*
 * Lets the user pick a calculated feeding check, start its transfer and see the herd's send log.
 * The constructor builds the controls first, since opening the log and filling the check list both
 * work on them, and reads the stored login last. A press of the start button passes the chosen id
 * to Send, which calls back through the TExportSendUi methods for focus, settings, the sending
 * panel and the result list. When Send reports success the log table is read again, so the grid
 * shows the rows Send inserted on the herd connection.
 */
#include "budget/ExportDlg.h"

#include "app/DBGridNew.h"
#include "app/Globals.h"
#include "app/StrlistShdlg.h"
#include "budget/KommInst.h"
#include "CommonSql/DbDef.h"
#include "platform/ui/MessageSeam.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kWidth = 560;
constexpr int kGap = 8;
constexpr int kRadioStep = 24;   // the place of the hidden "Besättningens foderåtgång"

} // namespace

// Send gets *this while the dialog is still being built; that works because the TExportSend
// constructor only stores the reference. dsrBesSend takes the address of uteBesSend, which is
// declared before it and so already exists.
TExportDlg::TExportDlg(TGlobals &globals, QWidget *parent)
    : QDialog(parent), Send(globals, *this), dsrBesSend(&uteBesSend), globals_(globals)
{
    setWindowTitle(QStringLiteral("Sänd data"));
    setProperty("helpContext", kHelpContext);
    createControls();
    // Only the one-day feeding check is offered; the group is drawn without
    // the row of the hidden choices.
    rbnBesRes->hide();
    chkPlanUtf->hide();
    rbnEfk->setChecked(true);
    // The button and its list move up by the 24 pixels of the hidden row: from y 48 to 24 and from
    // 74 to 50. createControls has already taken the same step off the group's height and off what
    // lies below it.
    rbnEfk->move(rbnEfk->x(), rbnEfk->y() - kRadioStep);
    cboEfk->move(cboEfk->x(), cboEfk->y() - kRadioStep);
    rbnClick();
    openSendLog();
    fillCheckList();
    // Start refuses to send while the address, user or password in globals_ is blank, so the login
    // is loaded before the button can be pressed.
    globals_.ReadWebServiceLogin();
}

TExportDlg::~TExportDlg()
{
    // The grid is a child widget, destroyed by the QWidget base after the members uteBesSend and
    // dsrBesSend are gone, so it must let go of the data source here.
    dbgBesSend->SetDataSource(nullptr);
    uteBesSend.Close();
}

void TExportDlg::createControls()
{
    gbxSend = new QGroupBox(QStringLiteral("S&änd till Kvadrantvyen"), this);
    gbxSend->setGeometry(kGap, kGap, kWidth - 2 * kGap, 112 - kRadioStep);
    rbnBesRes = new QRadioButton(QStringLiteral("Besättningens foderåtgång"), gbxSend);
    rbnBesRes->setGeometry(16, 24, 260, 22);
    rbnEfk = new QRadioButton(QStringLiteral("Endagars utfodringskontroll"), gbxSend);
    rbnEfk->setGeometry(16, 24 + kRadioStep, 260, 22);
    cboEfk = new QComboBox(gbxSend);
    cboEfk->setGeometry(36, 50 + kRadioStep, kWidth - 2 * kGap - 52, 26);
    chkPlanUtf = new QCheckBox(QStringLiteral("Planerad utfodring"), gbxSend);
    chkPlanUtf->setGeometry(290, 24, 150, 22);

    gbxLast = new QGroupBox(QStringLiteral("Senast"), this);
    gbxLast->setGeometry(kGap, 128 - kRadioStep, kWidth - 2 * kGap, 190);
    dbgBesSend = new TDBGridNew(gbxLast);
    dbgBesSend->setGeometry(10, 22, kWidth - 2 * kGap - 20, 158);
    dbgBesSend->SetScrollBars(TDBGridNew::TScrollStyle::Vertical);

    pnlInfo = new QLabel(this);
    pnlInfo->setGeometry(kGap, 326 - kRadioStep, kWidth - 2 * kGap, 26);
    pnlInfo->setAlignment(Qt::AlignCenter);
    pnlInfo->setFrameShape(QFrame::Panel);
    pnlInfo->setFrameShadow(QFrame::Raised);
    pnlInfo->hide();

    btnStart = new QPushButton(QStringLiteral("S&tarta"), this);
    btnInst = new QPushButton(QStringLiteral("&Inställning"), this);
    btnClose = new QPushButton(QStringLiteral("Stäng"), this);
    btnHelp = new QPushButton(QStringLiteral("&Hjälp"), this);
    int x = kGap;
    for (QPushButton *b : {btnStart, btnInst, btnClose, btnHelp}) {
        b->setGeometry(x, 360 - kRadioStep, 104, 28);
        // Push buttons in a QDialog are auto-default, so the one with focus would take Enter; with
        // that off, Enter stays with btnStart.
        b->setAutoDefault(false);
        x += 104 + 12;
    }
    btnStart->setDefault(true);
    setFixedSize(kWidth, 396 - kRadioStep);

    connect(rbnEfk, &QRadioButton::toggled, this, &TExportDlg::rbnClick);
    connect(rbnBesRes, &QRadioButton::toggled, this, &TExportDlg::rbnClick);
    connect(btnStart, &QPushButton::clicked, this, &TExportDlg::StartBtnClick);
    connect(btnInst, &QPushButton::clicked, this, &TExportDlg::InstBtnClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { platform::ui::showHelpContext(kHelpContext); });
}

void TExportDlg::openSendLog()
{
    uteBesSend.Name = QStringLiteral("uteBesSend");
    uteBesSend.SetConnection(DbGlobals->CurBesConnection->database());
    uteBesSend.SetTableName(DbTableName(2, QStringLiteral("BESSEND")));
    DbGlobals->SetIndex(uteBesSend, QStringLiteral("PRIMARY"));
    // The table only feeds the grid; Send inserts new log rows through the herd connection
    // instead.
    uteBesSend.SetReadOnly(true);
    uteBesSend.Open();
    uteBesSend.FieldByName(QStringLiteral("KDTYP")).OnGetText = [](TField &field, QString &text, bool) {
        text = SendKindText(field.AsString());
    };
    dbgBesSend->SetDataSource(&dsrBesSend);
    dbgBesSend->SetSelected({QStringLiteral("DASEND\t10\tSänd-datum\tT\t"), QStringLiteral("TISEND\t7\tSänd-tid\tT\t"),
                             QStringLiteral("DAFOM\t10\tFr o m-datum\tT\t"),
                             QStringLiteral("DATOM\t10\tT o m-datum\tT\t"), QStringLiteral("KDTYP\t15\tKälla\tT\t")});
    dbgBesSend->SetReadOnly(true);
    dbgBesSend->SetRowSelect(true);
    // The widths count characters of the grid's digits, which are wider
    // than its average character; applied again whenever the rows are read.
    auto widen = [this] {
        const int digit = dbgBesSend->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        const QList<platform::ds::GridColumn> columns = dbgBesSend->Columns();
        // The last column is left out and keeps its own width. With digits 8 pixels wide, a
        // 10-character date column gets 10 * 8 + 16 = 96 pixels.
        for (int i = 0; i + 1 < columns.size(); ++i)
            dbgBesSend->setColumnWidth(i, columns.at(i).Width * digit + 16);
    };
    connect(dbgBesSend->Model(), &QAbstractItemModel::modelReset, dbgBesSend, widen);
    widen();
}

void TExportDlg::fillCheckList()
{
    cboEfk->clear();
    for (const TSendableCheck &check : SendableChecks())
        cboEfk->addItem(check.Text, check.Id);
    // Adding the first item to an empty combo box selects it, so the choice is cleared.
    // ChosenCheck then gives 0 and Start asks for a check, rather than sending the newest one
    // unasked.
    cboEfk->setCurrentIndex(-1);
}

int TExportDlg::ChosenCheck() const
{
    return cboEfk->currentIndex() < 0 ? 0 : cboEfk->currentData().toInt();
}

void TExportDlg::rbnClick() { cboEfk->setEnabled(rbnEfk->isChecked()); }

void TExportDlg::InstBtnClick()
{
    TKommInstDlg settings(globals_, this);
    settings.pctPages->setCurrentWidget(settings.ttsWebService);
    settings.exec();
}

void TExportDlg::StartBtnClick()
{
    if (Send.Start(rbnEfk->isChecked(), ChosenCheck(), this))
        uteBesSend.Refresh();
}

void TExportDlg::FocusCheckList() { cboEfk->setFocus(); }

void TExportDlg::OpenSettings() { InstBtnClick(); }

void TExportDlg::ShowSending(bool shown)
{
    if (shown) {
        pnlInfo->setText(QStringLiteral("Sänder via Internet..."));
        pnlInfo->show();
        // repaint() draws at once; show() alone leaves the painting to the event loop, which may
        // not run before the send that follows.
        pnlInfo->repaint();
    } else {
        pnlInfo->hide();
    }
}

QWidget *TExportDlg::InfoControl() { return pnlInfo; }

void TExportDlg::ShowResult(const QString &caption, int width, int height, const QStringList &lines)
{
    TDlgShowStrlist list(this);
    list.setWindowTitle(caption);
    list.resize(width, height);
    list.SetLines(lines);
    list.exec();
}

int RunExportDialog(QWidget *parent)
{
    TExportDlg dialog(*Globals, parent);
    return dialog.exec();
}
