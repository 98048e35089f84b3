#include "Qlmst/QlmsmDlg.h"

#include "Qlmst/FeedAmountEditor.h"
#include "app/DBGridNew.h"
#include "app/GaugeDlg.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/MessageDlg.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtDates.h"
#include "norfor/FoderstatNF.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/MessageSeam.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

namespace {
constexpr int kHelpContext = 1310;
}

TQlmsmDlg::TQlmsmDlg(QWidget *parent, int idQlmst, int idQlmstK, std::unique_ptr<TFoderstatNF> calc)
    : QDialog(parent), calc_(std::move(calc))
{
    setWindowTitle(u"Quelmirastat - fodergivor"_s);
    setObjectName(u"QlmsmDlg"_s);
    setProperty("helpContext", kHelpContext);
    resize(860, 460);
    if (!calc_) {
        try {
            calc_ = std::make_unique<TFoderstatNF>(this);
        } catch (...) {
            // without the component an update reports it
        }
    }
    core_ = std::make_unique<TQlmsmCore>(DbGlobals->CurBesConnection.get(),
                                         PeriodAddMonths(Globals ? Globals->IdPnr : 0, 1));
    core_->Calc = calc_.get();
    core_->IdQlmst = idQlmst;
    core_->IdQlmstK = idQlmstK;
    core_->FeedName = [this](const QString &id) { return feedNames_.Name(id); };

    auto *v = new QVBoxLayout(this);
    tbsTypGrp_ = new QTabBar(this);
    tbsTypGrp_->setObjectName(u"tbsTypGrp"_s);
    tbsTypGrp_->setExpanding(false);
    v->addWidget(tbsTypGrp_);
    auto *middle = new QHBoxLayout;
    v->addLayout(middle, 1);
    dbgFoder_ = new TDBGridNew(this);
    dbgFoder_->setObjectName(u"dbgFoder"_s);
    dbgFoder_->SetScrollBars(TDBGridNew::TScrollStyle::Both);
    middle->addWidget(dbgFoder_, 1);
    auto *side = new QVBoxLayout;
    middle->addLayout(side);
    side->addWidget(new QLabel(u"Kopiera givor till följande flikar"_s, this));
    clbTypGrp_ = new QListWidget(this);
    clbTypGrp_->setObjectName(u"clbTypGrp"_s);
    clbTypGrp_->setMinimumWidth(200);
    side->addWidget(clbTypGrp_, 1);
    btnSelectAll_ = new QPushButton(u"Välj &alla"_s, this);
    btnSelectAll_->setObjectName(u"btnSelectAll"_s);
    side->addWidget(btnSelectAll_);
    btnUpdate_ = new QPushButton(u"&Uppdatera"_s, this);
    btnUpdate_->setObjectName(u"btnUpdate"_s);
    side->addWidget(btnUpdate_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"btnOk"_s);
    ok->setDefault(true);
    btnCancel_ = new QPushButton(u"Avbryt"_s, this);
    btnCancel_->setObjectName(u"btnCancel"_s);
    auto *help = new QPushButton(u"&Hjälp"_s, this);
    buttons->addWidget(ok);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(help);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { platform::ui::showHelpContext(kHelpContext); });
    connect(btnSelectAll_, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < clbTypGrp_->count(); ++i)
            clbTypGrp_->item(i)->setCheckState(Qt::Checked);
    });
    connect(btnUpdate_, &QPushButton::clicked, this, [this] { Update(); });
    connect(tbsTypGrp_, &QTabBar::currentChanged, this, [this](int index) {
        if (filling_ || index < 0)
            return;
        try {
            core_->BesQNFsm.CheckBrowseMode();
        } catch (...) {
        }
        if (!core_->SelectTab(tbsTypGrp_->tabText(index))) {
            // the tab does not change
            const QSignalBlocker block(tbsTypGrp_);
            tbsTypGrp_->setCurrentIndex(core_->Tabs.indexOf(core_->SelectedTab));
            return;
        }
        fillCheckList();
        dbgFoder_->viewport()->update();
    });
}

TQlmsmDlg::~TQlmsmDlg()
{
    if (dbgFoder_)
        dbgFoder_->SetDataSource(nullptr);
    if (!closed_) {
        try {
            core_->Close(false);
        } catch (...) {
        }
    }
}

void TQlmsmDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Activate();
}

void TQlmsmDlg::Activate()
{
    if (core_->Activated)
        return;
    if (!core_->Activate())
        btnCancel_->setEnabled(false);
    dbgFoder_->SetDataSource(&core_->dsrBesQNFsm);
    dbgFoder_->SetTitleLines(2);
    dbgFoder_->SetSelected({FormatSelectedEntry(u"FeedDesc"_s, 30, u"Fodermedel~ "_s, true, QString()),
                            FormatSelectedEntry(u"VIGIVA"_s, 7, u"Giva~kg"_s, false, QString()),
                            FormatSelectedEntry(u"KDOVRLAAS"_s, 12, u"Skriv över~låsta givor"_s, false, QString()),
                            FormatSelectedEntry(u"VIMINGIVA"_s, 7, u"Min~kg"_s, false, QString()),
                            FormatSelectedEntry(u"VIMAXGIVA"_s, 7, u"Max~kg"_s, false, QString()),
                            FormatSelectedEntry(u"KDREMLAAS"_s, 8, u"Ta bort~lås"_s, false, QString()),
                            FormatSelectedEntry(u"VIOKN"_s, 7, u"Ökn~kg/ko"_s, false, QString()),
                            FormatSelectedEntry(u"VIMINSKN"_s, 8, u"Minskn~kg/ko"_s, false, QString())});
    for (const char *f : {"VIGIVA", "VIMINGIVA", "VIMAXGIVA"}) {
        core_->BesQNFsm.FieldByName(QLatin1String(f)).SetDisplayFormat(u"#0.00"_s);
        dbgFoder_->SetCellEditor(QLatin1String(f), [](QWidget *parent) {
            return NewFeedAmountEditor(parent, FeedAmountStep(QVariant()), {});
        });
    }
    fillTabs();
    fillCheckList();
}

void TQlmsmDlg::fillTabs()
{
    filling_ = true;
    while (tbsTypGrp_->count() > 0)
        tbsTypGrp_->removeTab(0);
    for (const QString &t : core_->Tabs)
        tbsTypGrp_->addTab(t);
    tbsTypGrp_->setCurrentIndex(core_->Tabs.indexOf(core_->SelectedTab));
    filling_ = false;
}

void TQlmsmDlg::fillCheckList()
{
    clbTypGrp_->clear();
    for (int i = 0; i < core_->CheckTitles.size(); ++i) {
        auto *item = new QListWidgetItem(core_->CheckTitles[i], clbTypGrp_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(core_->Checked.value(i) ? Qt::Checked : Qt::Unchecked);
    }
}

void TQlmsmDlg::readChecks()
{
    core_->Checked.clear();
    for (int i = 0; i < clbTypGrp_->count(); ++i)
        core_->Checked << (clbTypGrp_->item(i)->checkState() == Qt::Checked);
}

void TQlmsmDlg::Update()
{
    platform::ui::WaitCursor wait;
    try {
        core_->BesQNFsm.CheckBrowseMode();
    } catch (...) {
    }
    readChecks();
    dbgFoder_->setEnabled(false);
    progress_ = std::make_unique<TGaugeProgressDlg>(this);
    core_->Progress.Show = [this](const QString &caption, const QString &info, const QString &gauge, int max) {
        if (!caption.isEmpty())
            progress_->setWindowTitle(caption);
        progress_->SetMax(std::max(1, max));
        progress_->SetInfo(info);
        progress_->SetStepText(gauge);
        progress_->ShowNow();
    };
    core_->Progress.Step = [this] { progress_->StepIt(); };
    try {
        core_->Update();
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
    core_->Progress = {};
    progress_.reset();
    dbgFoder_->setEnabled(true);
    if (shell::MainForm())
        shell::MainForm()->RefreshActiveData();
}

void TQlmsmDlg::done(int result)
{
    if (!closed_) {
        try {
            core_->BesQNFsm.CheckBrowseMode();
        } catch (...) {
        }
        try {
            core_->Close(result == QDialog::Accepted);
        } catch (...) {
            shell::ReportException(std::current_exception());
        }
        closed_ = true;
    }
    QDialog::done(result);
}

int RunQlmsmDialog(QWidget *owner, int idQlmst, int idQlmstK, int &lastColumn)
{
    TQlmsmDlg dlg(owner, idQlmst, idQlmstK);
    dlg.Activate();
    const int result = shell::ExecDialog(dlg);
    lastColumn = dlg.IdQlmstK();
    return result;
}

} // namespace qlmst
