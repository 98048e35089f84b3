#include "budget/FodBdgForm.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/ExtDates.h"
#include "CommonSql/ExtUtils.h"
#include "CommonSql/FormatSettings.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/MessageDlg.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "budget/AddFodBdg.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataSetModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabBar>
#include <QToolTip>
#include <QVBoxLayout>

using namespace platform::ds;

namespace fodbdg {

namespace {

class TFlag {
public:
    explicit TFlag(bool &flag) : flag_(flag) { flag_ = true; }
    ~TFlag() { flag_ = false; }

private:
    bool &flag_;
};

std::optional<double> Opt(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}

QVariant Var(const std::optional<double> &v) { return v ? QVariant(*v) : QVariant(); }

const QString kTabCaptions[] = {QStringLiteral("Behovsberäkning"), QStringLiteral("Lagerjämförelse"),
                                QStringLiteral("Behov Mjölkkor"),  QStringLiteral("Behov Kvigor"),
                                QStringLiteral("Behov Tjurar"),    QStringLiteral("Behov Stutar")};

// Shows a refusal through the message dialog and rejects the value.
[[noreturn]] void Refuse(const QString &message)
{
    ShowMessageDlg(message, mtInformation, mbOKOnly);
    throw platform::EAbort();
}

// Refuses a number outside its range with the platform's range message.
void CheckRange(Field &f, double minimum, double maximum, const QString &name)
{
    if (f.IsNull() || (f.AsFloat() >= minimum && f.AsFloat() <= maximum))
        return;
    ShowRangeMessage(f.AsFloat(), name, minimum, maximum, QMetaType::Double);
    throw platform::EAbort();
}

void Guard(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        shell::ReportException(std::current_exception());
    }
}

QString NeedOverviewSql()
{
    QString cols;
    for (int k = 0; k <= 4; ++k) {
        for (int m = 1; m <= kMaxMonths; ++m)
            cols += QStringLiteral(", f%1.VIGIVAKGTSSUM%2 AS vigivakgtssum%2_%1").arg(k).arg(m);
        cols += QStringLiteral(", f%1.VIGIVAKGTSTOTAL AS vigivakgtstotal_%1").arg(k);
    }
    QString joins;
    for (int k = 1; k <= 4; ++k)
        joins += QStringLiteral(" LEFT JOIN rv_besfbf f%1 ON f%1.IDFB = f0.IDFB AND f%1.KDDJTYP = %1 AND f%1.IDFODNR = f0.IDFODNR")
                     .arg(k);
    return QStringLiteral("SELECT f0.IDFB AS idfb, f0.KDDJTYP AS kddjtyp, f0.IDFODNR AS idfodnr, f0.PCTS AS pcts, "
                          "f0.PCSPILL AS pcspill") + cols
         + QStringLiteral(" FROM rv_besfbf f0") + joins + QStringLiteral(" WHERE f0.IDFB = :idfb AND f0.KDDJTYP = 0");
}

} // namespace

// ---- timeline bar ---------------------------------------------------------------------

TTimelineBar::TTimelineBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(18);
    setMouseTracking(true);
}

void TTimelineBar::SetSegments(int barWidth, std::vector<TTimelineSegment> segments)
{
    barWidth_ = barWidth;
    segments_ = std::move(segments);
    setFixedWidth(std::max(barWidth_, 1));
    setVisible(barWidth_ > 0);
    update();
}

const TTimelineSegment *TTimelineBar::SegmentAt(int x) const
{
    for (const TTimelineSegment &s : segments_)
        if (x >= s.left && x < s.left + s.width)
            return &s;
    return nullptr;
}

void TTimelineBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().mid().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    for (const TTimelineSegment &s : segments_) {
        const QRect r(s.left, 1, s.width, height() - 2);
        p.fillRect(r, s.calculated ? kCalculatedColor : kNotCalculatedColor);
        if (s.separatorLeft >= 0)
            p.fillRect(QRect(s.separatorLeft, 1, 1, height() - 2), kSeparatorColor);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, FitTextToWidth(QFontMetrics(font()), s.name, s.width));
    }
}

void TTimelineBar::mouseMoveEvent(QMouseEvent *e)
{
    setCursor(SegmentAt(int(e->position().x())) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TTimelineBar::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (const TTimelineSegment *s = SegmentAt(int(e->position().x())); s && s->id > 0 && OnSegmentDblClick)
        OnSegmentDblClick(*s);
}

// ---- creation -------------------------------------------------------------------------

TFodBdgForm::TFodBdgForm(shell::TMainForm &frame, TSqlConnection &herd, TSqlConnectionPtr norFor)
    : TShellChild(frame, shell::wnd::FodBdg, 1), herd_(herd), norFor_(std::move(norFor))
{
    setObjectName(QStringLiteral("FodBdgForm"));
    setWindowTitle(QStringLiteral("Foderbudget"));
    setProperty("helpContext", 2510);
    if (NorForData) {
        if (NorForData->cdsHerdFeedStuff.Active()) {
            CloneClientCursor(NorForData->cdsHerdFeedStuff, cdsHerdFeedStuff, true);
            cdsHerdFeedStuff.SetIndexFieldNames(QStringLiteral("FormattedFeedStuffID"));
        }
        if (NorForData->cdsHerdParameterValue.Active()) {
            CloneClientCursor(NorForData->cdsHerdParameterValue, cdsHerdParameterValue, true);
            cdsHerdParameterValue.SetIndexFieldNames(QStringLiteral("FeedStuffID;FSTParameterID"));
        }
    }
    if (!norFor_)
        norFor_ = NewSqlServerConnection(Globals->NorForDBHost, Globals->NorForDBName);
    calc_ = std::make_unique<TFodBdgCalc>(herd_, norFor_->database(), Globals ? qint64(Globals->HerdKey()) : 0);
    calc_->OnRunStarting = [this] { showPanel(true); };
    buildControls();
    refreshFeedInfo();
    openData();
    hookData();
}

TFodBdgForm::~TFodBdgForm()
{
    // the grids go before the data sets they show
    for (DataGrid *g : {dbgSelect, dbgFbPlanQlmst, dbgFbPlanUdFst, dbgFbF, dbgBehov, dbgFodInv})
        if (g)
            g->SetDataSource(nullptr);
    // no handler may run while the members go (the list's source tells the plan tables it goes)
    for (TDataSet *ds : std::initializer_list<TDataSet *>{&uteBesFb, &uteBesFbPlanQlmst, &uteBesFbPlanUdFst, &uteBesFbF,
                                                          &uteBesFodInv, &uqyBehov}) {
        ds->BeforeScroll = ds->AfterScroll = ds->AfterRefresh = ds->BeforeRefresh = nullptr;
        ds->AfterPost = ds->AfterDelete = ds->OnCalcFields = nullptr;
        ds->OnFilterRecord = nullptr;
    }
    uteBesFbPlanQlmst.SetMasterSource(nullptr);
    uteBesFbPlanUdFst.SetMasterSource(nullptr);
}

void TFodBdgForm::buildControls()
{
    auto grid = [this](const QString &name) {
        auto *g = new DataGrid(this);
        g->setObjectName(name);
        g->SetTitleLines(2);
        return g;
    };
    dbgSelect = grid(QStringLiteral("dbgSelect"));
    dbgSelect->SetReadOnly(true);
    dbgSelect->SetRowSelect(true);
    dbgFbPlanQlmst = grid(QStringLiteral("dbgFbPlanQlmst"));
    dbgFbPlanUdFst = grid(QStringLiteral("dbgFbPlanUdFst"));
    dbgFbF = grid(QStringLiteral("dbgFbF"));
    dbgBehov = grid(QStringLiteral("dbgBehov"));
    dbgFodInv = grid(QStringLiteral("dbgFodInv"));

    // the list
    btnHideList = new QPushButton(QStringLiteral("<"), this);
    btnHideList->setObjectName(QStringLiteral("btnHideList"));
    btnShowList = new QPushButton(QStringLiteral(">"), this);
    btnShowList->setObjectName(QStringLiteral("btnShowList"));
    for (QPushButton *b : {btnHideList, btnShowList})
        b->setFixedWidth(22);
    btnArchived = new QPushButton(QStringLiteral("Visar inte arkiverade"), this);
    btnArchived->setObjectName(QStringLiteral("btnArchived"));
    btnArchived->setCheckable(true);
    connect(btnHideList, &QPushButton::clicked, this, [this] { SetListVisible(false); });
    connect(btnShowList, &QPushButton::clicked, this, [this] { SetListVisible(true); });
    connect(btnArchived, &QPushButton::clicked, this, [this](bool on) { Guard([&] { SetShowArchived(on); }); });

    pmuSelect = new QMenu(this);
    mniArchive = pmuSelect->addAction(QStringLiteral("&Arkivera..."));
    mniShowArchived = pmuSelect->addAction(QStringLiteral("&Visa arkiverade"));
    mniShowArchived->setCheckable(true);
    connect(mniArchive, &QAction::triggered, this, [this] { Guard([this] { ArchiveBudget(); }); });
    connect(mniShowArchived, &QAction::triggered, this, [this](bool on) { Guard([&] { SetShowArchived(on); }); });
    dbgSelect->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgSelect, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        mniShowArchived->setChecked(GetShowArchived());
        pmuSelect->popup(dbgSelect->viewport()->mapToGlobal(pos));
    });

    // properties panel
    pnlProperties = new QWidget(this);
    dbeBeNamn = new QLineEdit(pnlProperties);
    dbeBeNamn->setObjectName(QStringLiteral("dbeBeNamn"));
    dbeBeNamn->setMaxLength(30);
    dbeDaFom = new QLineEdit(pnlProperties);
    dbeDaFom->setObjectName(QStringLiteral("dbeDaFom"));
    dbeDaTom = new QLineEdit(pnlProperties);
    dbeDaTom->setObjectName(QStringLiteral("dbeDaTom"));
    dbeDtBer = new QLineEdit(pnlProperties);
    dbeDtBer->setObjectName(QStringLiteral("dbeDtBer"));
    dbeDtBer->setReadOnly(true);
    for (QLineEdit *e : {dbeDaFom, dbeDaTom})
        e->setMaximumWidth(90);
    connect(dbeBeNamn, &QLineEdit::editingFinished, this, [this] {
        if (dbeBeNamn->isModified())
            Guard([this] { SetBudgetName(dbeBeNamn->text()); });
    });
    connect(dbeDaFom, &QLineEdit::editingFinished, this, [this] {
        if (dbeDaFom->isModified())
            Guard([this] { SetBudgetDate(true, dbeDaFom->text()); });
    });
    connect(dbeDaTom, &QLineEdit::editingFinished, this, [this] {
        if (dbeDaTom->isModified())
            Guard([this] { SetBudgetDate(false, dbeDaTom->text()); });
    });
    auto *props = new QGridLayout(pnlProperties);
    props->setContentsMargins(4, 4, 4, 4);
    auto *nav = new QHBoxLayout;
    nav->addWidget(btnHideList);
    nav->addWidget(btnShowList);
    nav->addWidget(btnArchived);
    nav->addStretch();
    props->addLayout(nav, 0, 0, 1, 4);
    props->addWidget(new QLabel(QStringLiteral("Namn"), pnlProperties), 1, 0);
    props->addWidget(dbeBeNamn, 1, 1, 1, 3);
    props->addWidget(new QLabel(QStringLiteral("Datum"), pnlProperties), 2, 0);
    props->addWidget(dbeDaFom, 2, 1);
    props->addWidget(new QLabel(QStringLiteral("-"), pnlProperties), 2, 2);
    props->addWidget(dbeDaTom, 2, 3);
    props->addWidget(new QLabel(QStringLiteral("Beräknad"), pnlProperties), 3, 0);
    props->addWidget(dbeDtBer, 3, 1, 1, 3);
    props->setRowStretch(4, 1);

    // top strip: properties and plan grids
    pnlTop = new QWidget(this);
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(pnlProperties);
    top->addWidget(dbgFbPlanQlmst, 3);
    top->addWidget(dbgFbPlanUdFst, 3);

    // middle strip: timeline
    auto *timeline = new QWidget(this);
    auto *tl = new QGridLayout(timeline);
    tl->setContentsMargins(4, 2, 4, 2);
    tl->setVerticalSpacing(1);
    const QString labels[] = {QStringLiteral("Mjölkkor"), QStringLiteral("Kvigor"), QStringLiteral("Tjurar"),
                              QStringLiteral("Stutar")};
    for (int i = 0; i < 4; ++i) {
        bars[i] = new TTimelineBar(timeline);
        bars[i]->setObjectName(QStringLiteral("shpBar%1").arg(i + 1));
        tl->addWidget(new QLabel(labels[i], timeline), i, 0);
        tl->addWidget(bars[i], i, 1, Qt::AlignLeft);
        const bool type = i == 0;
        bars[i]->OnSegmentDblClick = [this, type](const TTimelineSegment &s) {
            Guard([&] { type ? OpenQlmst(s.id, false) : OpenUdFst(s.id, false); });
        };
    }
    chkShowFeedStuff = new QCheckBox(QStringLiteral("&Ingående fodermedel"), timeline);
    chkShowFeedStuff->setObjectName(QStringLiteral("chkShowFeedStuff"));
    connect(chkShowFeedStuff, &QCheckBox::toggled, this, [this] {
        for (DataGrid *g : {dbgFbF, dbgBehov, dbgFodInv})
            g->viewport()->update();
    });
    tl->addWidget(chkShowFeedStuff, 0, 2);
    tl->setColumnStretch(2, 1);

    // results
    tbcFbF = new QTabBar(this);
    tbcFbF->setObjectName(QStringLiteral("tbcFbF"));
    for (const QString &c : kTabCaptions)
        tbcFbF->addTab(c);
    connect(tbcFbF, &QTabBar::currentChanged, this, [this](int tab) { Guard([&] { SelectTab(tab); }); });
    auto *results = new QWidget(this);
    auto *rl = new QVBoxLayout(results);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    rl->addWidget(timeline);
    rl->addWidget(tbcFbF);
    rl->addWidget(dbgBehov, 1);
    rl->addWidget(dbgFbF, 1);
    dbgFbF->hide();

    // bottom strip: inventory and information lines
    pnlBottom = new QWidget(this);
    auto *bl = new QVBoxLayout(pnlBottom);
    bl->setContentsMargins(0, 0, 0, 0);
    auto *invHead = new QHBoxLayout;
    invHead->addWidget(new QLabel(QStringLiteral("Inventering"), pnlBottom));
    chkFiltInv = new QCheckBox(QStringLiteral("&Visa inventering för aktuell rad"), pnlBottom);
    chkFiltInv->setObjectName(QStringLiteral("chkFiltInv"));
    connect(chkFiltInv, &QCheckBox::toggled, this, [this] {
        Guard([this] {
            ApplyInventoryFilter();
            UpdateEditState();
        });
    });
    invHead->addWidget(chkFiltInv);
    invHead->addStretch();
    bl->addLayout(invHead);
    bl->addWidget(dbgFodInv, 1);
    lbxInfo = new QListWidget(pnlBottom);
    lbxInfo->setObjectName(QStringLiteral("lbxInfo"));
    lbxInfo->setMaximumHeight(60);
    lbxInfo->setMouseTracking(true);
    QPalette pal = lbxInfo->palette();
    pal.setColor(QPalette::Text, Qt::red);
    lbxInfo->setPalette(pal);
    lbxInfo->hide();
    connect(lbxInfo, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        Guard([&] {
            const int id = item->data(Qt::UserRole).toInt();
            if (item->data(Qt::UserRole + 1).toBool())
                return;
            // a ration that is not calculated: its own window
            if (item->data(Qt::UserRole + 2).toBool()) {
                const int young = item->data(Qt::UserRole + 3).toInt();
                young > 0 ? OpenUdFst(young, false) : OpenQlmst(id, false);
                return;
            }
            bool fkiko = false;
            QueryBoolean(&herd_, QStringLiteral("SELECT KDFKIKO FROM rv_bestyp WHERE IDQLMST = ?"), fkiko, {id});
            fkiko ? OpenQlmst(id, true) : EditQlmst(id);
        });
    });
    connect(lbxInfo, &QListWidget::itemEntered, this, [this](QListWidgetItem *item) {
        lbxInfo->viewport()->setCursor(item->data(Qt::UserRole + 1).toBool() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    });
    bl->addWidget(lbxInfo);

    splitV = new QSplitter(Qt::Vertical, this);
    splitV->addWidget(pnlTop);
    splitV->addWidget(results);
    splitV->addWidget(pnlBottom);
    splitV->setStretchFactor(1, 1);
    splitH = new QSplitter(Qt::Horizontal, this);
    splitH->setObjectName(QStringLiteral("splitH"));
    splitH->addWidget(dbgSelect);
    splitH->addWidget(splitV);
    splitH->setStretchFactor(1, 1);
    dbgSelect->setMinimumWidth(121);
    dbgSelect->setMaximumWidth(390);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitH);

    pnlInfo = new QLabel(QStringLiteral("Beräknar foderbudget..."), this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setAlignment(Qt::AlignCenter);
    pnlInfo->setFrameShape(QFrame::Panel);
    pnlInfo->setAutoFillBackground(true);
    pnlInfo->setFixedSize(240, 40);
    pnlInfo->hide();
}

void TFodBdgForm::refreshFeedInfo()
{
    feedInfo_.clear();
    if (!cdsHerdFeedStuff.Active())
        return;
    for (cdsHerdFeedStuff.First(); !cdsHerdFeedStuff.Eof(); cdsHerdFeedStuff.Next()) {
        TFeedInfo info;
        info.name = cdsHerdFeedStuff.FieldByName(QStringLiteral("Name")).AsString();
        const QVariant id = cdsHerdFeedStuff.FieldByName(QStringLiteral("FeedStuffID")).Value();
        if (cdsHerdParameterValue.Active()
            && cdsHerdParameterValue.Locate(QStringLiteral("FeedStuffID;FSTParameterID"),
                                            QVariantList{id, QStringLiteral("DM_pct")})) {
            const QVariant v = cdsHerdParameterValue.FieldByName(QStringLiteral("Value")).Value();
            if (!v.isNull() && std::abs(v.toDouble()) < 1e180)
                info.dmPct = v.toDouble();
        }
        feedInfo_.insert(cdsHerdFeedStuff.FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString(), info);
    }
}

QString TFodBdgForm::FeedDesc(const QString &idfodnr) const
{
    const auto it = feedInfo_.find(idfodnr);
    return ShortFeedStuffId(idfodnr) + QLatin1Char(' ') + (it == feedInfo_.end() ? QString() : it->name);
}

std::optional<double> TFodBdgForm::NorForDryMatter(const QString &idfodnr) const
{
    const auto it = feedInfo_.find(idfodnr);
    return it == feedInfo_.end() ? std::nullopt : it->dmPct;
}

void TFodBdgForm::openData()
{
    const QSqlDatabase db = herd_.database();
    qryQlmst.SetConnection(db);
    qryQlmst.SetSQL(QStringLiteral("SELECT IDQLMST, COALESCE(BENAMN, '') || CASE WHEN KDARKIV = 1 THEN ' (arkiverad)' ELSE '' END "
                                   "AS Name, KDARKIV FROM rv_bestyp ORDER BY IDQLMST"));
    qryUdFst.SetConnection(db);
    qryUdFst.SetSQL(QStringLiteral("SELECT IDUDFST, COALESCE(BENAMN, '') || CASE WHEN KDARKIV = 1 THEN ' (arkiverad)' ELSE '' END "
                                   "AS Name, KDARKIV, KDDJTYP FROM rv_besudf ORDER BY IDUDFST"));
    qryQlmst.Open();
    qryUdFst.Open();

    uteBesFb.SetConnection(db);
    uteBesFb.SetTableName(QStringLiteral("rv_besfb"));
    uteBesFb.SetIndexFieldNames(QStringLiteral("IDFB DESC"));
    dsrBesFb.SetDataSet(&uteBesFb);

    auto plan = [&](TUniTable &t, TDataSource &src, bool type) {
        t.SetConnection(db);
        t.SetTableName(QStringLiteral("rv_besfbplan"));
        t.SetFilterSQL(type ? QStringLiteral("NOT IDQLMST IS NULL") : QStringLiteral("NOT IDUDFST IS NULL"));
        t.SetIndexFieldNames(QStringLiteral("IDFBPLAN"));
        t.SetMasterSource(&dsrBesFb);
        t.SetMasterFields(QStringLiteral("IDFB"));
        t.AddCalculatedField(type ? QStringLiteral("QlmstDesc") : QStringLiteral("UdFstDesc"), FieldType::String, 60);
        t.AddCalculatedField(QStringLiteral("Beraknad"), FieldType::Boolean);
        if (!type)
            t.AddCalculatedField(QStringLiteral("DjurTyp"), FieldType::String, 10);
        src.SetDataSet(&t);
    };
    plan(uteBesFbPlanQlmst, dsrBesFbPlanQlmst, true);
    plan(uteBesFbPlanUdFst, dsrBesFbPlanUdFst, false);

    uteBesFbF.SetConnection(db);
    uteBesFbF.SetTableName(QStringLiteral("rv_besfbf"));
    uteBesFbF.SetIndexFieldNames(QStringLiteral("IDFODNR"));
    uteBesFbF.SetFilterSQL(QStringLiteral("IDFB = ? AND KDDJTYP = ?"), {0, 0});
    uteBesFbF.AddCalculatedField(QStringLiteral("FeedDesc"), FieldType::String, 60);
    uteBesFbF.AddCalculatedField(QStringLiteral("DM_pct"), FieldType::Float);
    uteBesFbF.AddCalculatedField(QStringLiteral("PcTs0"), FieldType::Float);
    uteBesFbF.AddCalculatedField(QStringLiteral("PcSpillCalc"), FieldType::Float);
    for (int m = 1; m <= kMaxMonths; ++m) {
        uteBesFbF.AddCalculatedField(QStringLiteral("vigivasum%1").arg(m), FieldType::Float);
        uteBesFbF.AddCalculatedField(QStringLiteral("vitillg%1").arg(m), FieldType::Float);
    }
    uteBesFbF.AddCalculatedField(QStringLiteral("vigivatotal"), FieldType::Float);
    uteBesFbF.AddCalculatedField(QStringLiteral("vitillgtotal"), FieldType::Float);
    dsrBesFbF.SetDataSet(&uteBesFbF);

    uqyBehov.SetConnection(db);
    uqyBehov.SetSQL(NeedOverviewSql());
    uqyBehov.ParamByName(QStringLiteral("idfb")).SetValue(0);
    uqyBehov.SetUpdatingTable(QStringLiteral("rv_besfbf"));
    uqyBehov.SetKeyFields(QStringLiteral("idfb;kddjtyp;idfodnr"));
    uqyBehov.SetIndexFieldNames(QStringLiteral("idfodnr"));
    uqyBehov.AddCalculatedField(QStringLiteral("FeedDesc"), FieldType::String, 60);
    for (int k = 0; k <= 4; ++k) {
        for (int m = 1; m <= kMaxMonths; ++m)
            uqyBehov.AddCalculatedField(QStringLiteral("vigivasum%1_%2").arg(m).arg(k), FieldType::Float);
        uqyBehov.AddCalculatedField(QStringLiteral("vigivatotal_%1").arg(k), FieldType::Float);
    }
    dsrBehov.SetDataSet(&uqyBehov);

    uteBesFodInv.SetConnection(db);
    uteBesFodInv.SetTableName(QStringLiteral("rv_besfodinv"));
    uteBesFodInv.SetIndexFieldNames(QStringLiteral("IDFODNR;DAINV"));
    uteBesFodInv.AddCalculatedField(QStringLiteral("FeedDesc"), FieldType::String, 60);
    dsrBesFodInv.SetDataSet(&uteBesFodInv);

    uteBesFb.Open();
    uteBesFbPlanQlmst.Open();
    uteBesFbPlanUdFst.Open();
    uteBesFbF.Open();
    uqyBehov.Open();
    uteBesFodInv.Open();

    dbgSelect->SetDataSource(&dsrBesFb);
    dbgSelect->SetSelected({FormatSelectedEntry(QStringLiteral("BENAMN"), 20, QStringLiteral("Namn"), true, QString()),
                            FormatSelectedEntry(QStringLiteral("DAFOM"), 10, QStringLiteral("Fr o m"), true, QString()),
                            FormatSelectedEntry(QStringLiteral("DATOM"), 10, QStringLiteral("T o m"), true, QString()),
                            FormatSelectedEntry(QStringLiteral("DTBER"), 16, QStringLiteral("Beräknad"), true, QString())});
    dbgFbPlanQlmst->SetDataSource(&dsrBesFbPlanQlmst);
    dbgFbPlanQlmst->SetSelected({FormatSelectedEntry(QStringLiteral("QlmstDesc"), 30, QStringLiteral("Quelmirastat"), false, QString()),
                                 FormatSelectedEntry(QStringLiteral("DAFOM"), 12, QStringLiteral("Fr o m"), false, QString()),
                                 FormatSelectedEntry(QStringLiteral("DATOM"), 12, QStringLiteral("T o m"), false, QString()),
                                 FormatSelectedEntry(QStringLiteral("Beraknad"), 8, QStringLiteral("Beräknad"), true, QString())});
    dbgFbPlanUdFst->SetDataSource(&dsrBesFbPlanUdFst);
    dbgFbPlanUdFst->SetSelected({FormatSelectedEntry(QStringLiteral("UdFstDesc"), 23, QStringLiteral("Ungdjursfoderstat"), false, QString()),
                                 FormatSelectedEntry(QStringLiteral("DjurTyp"), 6, QStringLiteral("Djurtyp"), true, QString()),
                                 FormatSelectedEntry(QStringLiteral("DAFOM"), 12, QStringLiteral("Fr o m"), false, QString()),
                                 FormatSelectedEntry(QStringLiteral("DATOM"), 12, QStringLiteral("T o m"), false, QString()),
                                 FormatSelectedEntry(QStringLiteral("Beraknad"), 8, QStringLiteral("Beräknad"), true, QString())});
    dbgFbF->SetDataSource(&dsrBesFbF);
    dbgBehov->SetDataSource(&dsrBehov);
    dbgFodInv->SetDataSource(&dsrBesFodInv);
    dbgFodInv->SetSelected({FormatSelectedEntry(QStringLiteral("FeedDesc"), 30, QStringLiteral("Fodermedel~ "), false, QString()),
                            FormatSelectedEntry(QStringLiteral("DAINV"), 12, QStringLiteral("Inventerings-~datum"), false, QString()),
                            FormatSelectedEntry(QStringLiteral("PCTS"), 6, QStringLiteral("TS~%"), false, QString()),
                            FormatSelectedEntry(QStringLiteral("VIFOD"), 10, QStringLiteral("Mängd~kg"), false, QString()),
                            FormatSelectedEntry(QStringLiteral("VIFODKGTS"), 10, QStringLiteral("Mängd~kg TS"), false, QString()),
                            FormatSelectedEntry(QStringLiteral("KDSKORD"), 8, QStringLiteral("Skördad~mängd?"), false, QString())});
    dbgFodInv->SetCalcFieldsEditable(true);
    for (DataGrid *g : {dbgFbF, dbgBehov})
        g->SetFixedCols(3);
}

// ---- wiring ---------------------------------------------------------------------------

void TFodBdgForm::hookData()
{
    uteBesFb.AfterScroll = [this](DataSet &) {
        if (!scrolling_)
            budgetScrolled();
    };
    uteBesFb.OnCalcFields = nullptr;
    hookPlanTable(uteBesFbPlanQlmst, true);
    hookPlanTable(uteBesFbPlanUdFst, false);
    hookResults();
    hookInventory();
    dbgSelect->OnCalcCellColors = [this](DataGrid &g, Field *, bool, CellAttributes &a) {
        const int row = g.PaintingRow();
        if (row >= 0 && uteBesFb.BufferValue(row, uteBesFb.FieldByName(QStringLiteral("KDARKIV"))).toBool())
            a.Text = palette().color(QPalette::Disabled, QPalette::Text);
    };
    for (auto [grid, kind] : {std::pair{dbgFbPlanQlmst, TActiveGrid::PlanQlmst}, std::pair{dbgFbPlanUdFst, TActiveGrid::PlanUdFst},
                              std::pair{dbgFodInv, TActiveGrid::Inventory}}) {
        connect(qApp, &QApplication::focusChanged, grid, [this, grid, kind](QWidget *old, QWidget *now) {
            const bool had = old && (old == grid || grid->isAncestorOf(old));
            const bool has = now && (now == grid || grid->isAncestorOf(now));
            if (!had && has)
                Guard([&] { EnterGrid(kind); });
            else if (had && !has && activeGrid_ == kind)
                Guard([this] { LeaveGrid(); });
        });
    }
    auto titleUp = [](DataGrid &g, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        if (b != Qt::LeftButton)
            return;
        int column = -1;
        QPoint press = g.property("pressPos").toPoint();
        if (GridTitleMouseUp(g, x, y, column, press) == 5 && column >= 0)
            g.SetSelectedField(g.ColumnField(column) ? g.ColumnField(column)->FieldName() : QString());
    };
    auto titleDown = [](DataGrid &g, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        int column = -1;
        QPoint press;
        GridTitleMouseDown(g, x, y, column, press);
        g.setProperty("pressPos", press);
    };
    for (DataGrid *g : {dbgFbF, dbgBehov, dbgFbPlanQlmst, dbgFbPlanUdFst}) {
        g->OnMouseDown = titleDown;
        g->OnMouseUp = titleUp;
    }
}

void TFodBdgForm::hookPlanTable(TUniTable &t, bool type)
{
    const QString idField = type ? QStringLiteral("IDQLMST") : QStringLiteral("IDUDFST");
    const QString descField = type ? QStringLiteral("QlmstDesc") : QStringLiteral("UdFstDesc");
    DataGrid *grid = type ? dbgFbPlanQlmst : dbgFbPlanUdFst;
    TUniQuery &list = type ? qryQlmst : qryUdFst;
    grid->SetCalcFieldsEditable(true);
    // "Öppna quelmirastat..." / "Öppna ungdjursfoderstat...": refused without a message on an empty grid
    auto *menu = new QMenu(grid);
    menu->setObjectName(type ? QStringLiteral("pmuFbPlanQlmst") : QStringLiteral("pmuFbPlanUdFst"));
    QAction *openItem = menu->addAction(type ? QStringLiteral("Öppna quelmirastat...") : QStringLiteral("Öppna ungdjursfoderstat..."));
    openItem->setObjectName(type ? QStringLiteral("pmuFbPlanQlmstOpen") : QStringLiteral("pmuFbPlanUdFstOpen"));
    connect(openItem, &QAction::triggered, this, [this, type, idField, &t] {
        Guard([&] {
            const int id = t.FieldByName(idField).AsInteger();
            type ? OpenQlmst(id, false) : OpenUdFst(id, false);
        });
    });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [menu, grid, &t](const QPoint &pos) {
        if (t.Active() && !t.IsEmpty())
            menu->popup(grid->viewport()->mapToGlobal(pos));
    });

    t.BeforeInsert = [this](DataSet &) {
        if (!IsEditable())
            throw platform::EAbort();
    };
    t.OnNewRecord = [this](DataSet &ds) {
        ds.FieldByName(QStringLiteral("IDFB")).SetValue(CurrentBudget());
        ds.FieldByName(QStringLiteral("IDFBPLAN")).SetValue(NextPlanLineId(herd_));
        ds.FieldByName(QStringLiteral("KDBER")).SetValue(false);
    };
    t.OnCalcFields = [this, type, idField, descField](DataSet &ds) {
        const QVariant id = ds.FieldByName(idField).Value();
        ds.FieldByName(descField).SetValue(id.isNull() ? QVariant() : QVariant(rationName(type, id.toInt())));
        ds.FieldByName(QStringLiteral("Beraknad")).SetValue(!id.isNull() && (type ? QlmstCalculated(herd_, id.toInt())
                                                                               : UdFstCalculated(herd_, id.toInt())));
        if (!type)
            ds.FieldByName(QStringLiteral("DjurTyp")).SetValue(AnimalKindText(ds.FieldByName(QStringLiteral("KDDJTYP")).AsInteger()));
    };
    // choosing a ration by its list name
    t.FieldByName(descField).OnSetText = [&list, idField, &t](Field &, const QString &text) {
        if (list.Locate(QStringLiteral("Name"), text))
            t.FieldByName(idField).SetValue(list.FieldByName(idField).Value());
    };
    grid->SetCellEditor(descField, [this, &list, idField](QWidget *parent) -> QWidget * {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("dlc") + idField);
        QStringList names;
        for (list.First(); !list.Eof(); list.Next())
            names.prepend(list.FieldByName(QStringLiteral("Name")).AsString());   // id descending
        combo->addItems(names);
        return combo;
    });
    t.FieldByName(idField).OnChange = [this, type, &t](Field &f) {
        if (!type && !f.IsNull()) {
            if (const auto kind = YoungStockKind(herd_, f.AsInteger()))
                t.FieldByName(QStringLiteral("KDDJTYP")).SetValue(*kind);
        }
        if (t.State() != DataSetState::Insert || choosingRation_ || f.IsNull())
            return;
        TFlag flag(choosingRation_);
        TPlanLine line;
        line.idfb = CurrentBudget();
        line.idfbplan = t.FieldByName(QStringLiteral("IDFBPLAN")).AsInteger();
        (type ? line.idqlmst : line.idudfst) = f.AsInteger();
        line.kind = t.FieldByName(QStringLiteral("KDDJTYP")).AsInteger();
        line.from = t.FieldByName(QStringLiteral("DAFOM")).AsDate();
        line.to = t.FieldByName(QStringLiteral("DATOM")).AsDate();
        DefaultPlanDates(herd_, BudgetFrom(), BudgetTo(), line);
        if (line.from.isValid() && t.FieldByName(QStringLiteral("DAFOM")).IsNull())
            t.FieldByName(QStringLiteral("DAFOM")).SetAsDate(line.from);
        if (line.to.isValid() && t.FieldByName(QStringLiteral("DATOM")).IsNull())
            t.FieldByName(QStringLiteral("DATOM")).SetAsDate(line.to);
        ApplyPlanGate(type);
    };
    auto lineOf = [this, type, &t, idField]() {
        TPlanLine line;
        line.idfb = CurrentBudget();
        line.idfbplan = t.FieldByName(QStringLiteral("IDFBPLAN")).AsInteger();
        (type ? line.idqlmst : line.idudfst) = t.FieldByName(idField).AsInteger();
        line.kind = t.FieldByName(QStringLiteral("KDDJTYP")).AsInteger();
        return line;
    };
    t.FieldByName(QStringLiteral("DAFOM")).OnValidate = [this, lineOf, &t](Field &f) {
        if (checkingFrom_)
            return;
        TFlag flag(checkingFrom_);
        TPlanLine line = lineOf();
        line.to = t.FieldByName(QStringLiteral("DATOM")).AsDate();
        const QString message = CheckPlanFrom(herd_, BudgetFrom(), BudgetTo(), line, f.AsDate());
        if (!message.isEmpty())
            Refuse(message);
    };
    t.FieldByName(QStringLiteral("DATOM")).OnValidate = [this, lineOf, &t](Field &f) {
        if (checkingTo_)
            return;
        TFlag flag(checkingTo_);
        TPlanLine line = lineOf();
        line.from = t.FieldByName(QStringLiteral("DAFOM")).AsDate();
        const QString message = CheckPlanTo(herd_, BudgetTo(), line, f.AsDate());
        if (!message.isEmpty())
            Refuse(message);
    };
    t.BeforePost = [type, idField](DataSet &ds) {
        if (ds.FieldByName(idField).IsNull())
            throw platform::EDatabaseError(MissingRationText(type));
        ds.FieldByName(QStringLiteral("KDBER")).SetValue(true);
    };
    t.BeforeDelete = [this, type, idField](DataSet &ds) {
        const QString name = rationName(type, ds.FieldByName(idField).AsInteger());
        if (ShowMessageDlg(QStringLiteral("Ta bort '") + name + QStringLiteral("'?"), mtConfirmation, mbOKCancel) != mrOk)
            throw platform::EAbort();
    };
    t.AfterPost = [this, type](DataSet &) { afterPlanChange(type); };
    t.AfterDelete = [this, type](DataSet &) { afterPlanChange(type); };
    t.BeforeRefresh = [this](DataSet &) {
        qryQlmst.Refresh();
        qryUdFst.Refresh();
    };
    t.AfterRefresh = [this, type](DataSet &) { type ? ShowQlmstTimeline() : ShowUdFstTimeline(); };
    t.AfterScroll = [this, type](DataSet &) {
        if (!scrolling_ && activated_)
            planLineChanged(type);
        ApplyPlanGate(type);
    };
    grid->OnColEnter = [this, type](DataGrid &) { ApplyPlanGate(type); };
}

void TFodBdgForm::hookResults()
{
    auto calcNeed = [this](DataSet &ds) {
        const QString fod = ds.FieldByName(QStringLiteral("IDFODNR")).AsString();
        ds.FieldByName(QStringLiteral("FeedDesc")).SetValue(FeedDesc(fod));
        const auto norFor = NorForDryMatter(fod);
        if (ds.FindField(QStringLiteral("DM_pct")))
            ds.FieldByName(QStringLiteral("DM_pct")).SetValue(Var(norFor));
        const bool known = feedInfo_.contains(fod);
        const auto zero = kindZero_.value(fod);
        if (ds.FindField(QStringLiteral("PcTs0"))) {
            ds.FieldByName(QStringLiteral("PcTs0")).SetValue(Var(zero.first));
            ds.FieldByName(QStringLiteral("PcSpillCalc")).SetValue(Var(zero.second));
        }
        const std::optional<double> user = ds.FindField(QStringLiteral("PcTs0")) ? zero.first
                                                                                 : Opt(ds.FieldByName(QStringLiteral("pcts")).Value());
        const std::optional<double> p = known ? EffectiveDryMatter(user, norFor) : std::nullopt;
        auto shown = [&](const QString &target, const QString &source) {
            ds.FieldByName(target).SetValue(Var(KgAsFed(Opt(ds.FieldByName(source).Value()), p)));
        };
        if (ds.FindField(QStringLiteral("PcTs0"))) {
            for (int m = 1; m <= kMaxMonths; ++m) {
                shown(QStringLiteral("vigivasum%1").arg(m), QStringLiteral("VIGIVAKGTSSUM%1").arg(m));
                shown(QStringLiteral("vitillg%1").arg(m), QStringLiteral("VITILLGKGTS%1").arg(m));
            }
            shown(QStringLiteral("vigivatotal"), QStringLiteral("VIGIVAKGTSTOTAL"));
            shown(QStringLiteral("vitillgtotal"), QStringLiteral("VITILLGKGTSTOTAL"));
        } else {
            for (int k = 0; k <= 4; ++k) {
                for (int m = 1; m <= kMaxMonths; ++m)
                    shown(QStringLiteral("vigivasum%1_%2").arg(m).arg(k), QStringLiteral("vigivakgtssum%1_%2").arg(m).arg(k));
                shown(QStringLiteral("vigivatotal_%1").arg(k), QStringLiteral("vigivakgtstotal_%1").arg(k));
            }
        }
    };
    uteBesFbF.OnCalcFields = calcNeed;
    uqyBehov.OnCalcFields = calcNeed;
    for (TDataSet *ds : {static_cast<TDataSet *>(&uteBesFbF), static_cast<TDataSet *>(&uqyBehov)}) {
        // "TS %" shows the stored value, else NorFor's
        Field &pcts = ds->FieldByName(QStringLiteral("pcts"));
        pcts.SetDisplayFormat(QStringLiteral("#0.0"));
        pcts.OnGetText = [this, ds](Field &f, QString &text, bool) {
            const QString fod = ds->FieldByName(QStringLiteral("IDFODNR")).AsString();
            std::optional<double> v = Opt(f.Value());
            if (ds == &uteBesFbF && tbcFbF->currentIndex() > 1)
                v = kindZero_.value(fod).first;
            if (!v)
                v = NorForDryMatter(fod);
            text = v ? ::FormatFloat(QStringLiteral("#0.0"), *v) : QString();
        };
        ds->FieldByName(QStringLiteral("pcts")).OnValidate = [](Field &f) { CheckRange(f, 0, 100, QStringLiteral("TS %")); };
        ds->FieldByName(QStringLiteral("pcspill")).SetDisplayFormat(QStringLiteral("#0.0"));
        ds->FieldByName(QStringLiteral("pcspill")).OnValidate = [](Field &f) { CheckRange(f, 0, 50, QStringLiteral("Spill %")); };
        for (Field *f : ds->Fields())
            if (f->FieldName().startsWith(QLatin1String("vigiva")) || f->FieldName().startsWith(QLatin1String("vitillg")))
                f->SetDisplayFormat(QStringLiteral("#0"));
    }
    uteBesFbF.FieldByName(QStringLiteral("PcSpillCalc")).SetDisplayFormat(QStringLiteral("#0.0"));
    for (DataGrid *g : {dbgFbF, dbgBehov}) {
        g->OnFieldChanged = [this](DataGrid &grid, Field *f) {
            if (!f || !f->FieldName().contains(QLatin1String("pcspill"), Qt::CaseInsensitive))
                return;
            TDataSet *ds = grid.GetDataSet();
            QMetaObject::invokeMethod(this, [this, ds] { Guard([&] { spillChanged(*ds); }); }, Qt::QueuedConnection);
        };
        g->OnCalcCellColors = [this](DataGrid &grid, Field *f, bool, CellAttributes &a) {
            if (!f)
                return;
            TDataSet *ds = grid.GetDataSet();
            const int row = grid.PaintingRow();
            const QString fod = ds->BufferValue(row, ds->FieldByName(QStringLiteral("IDFODNR"))).toString();
            const QString name = f->FieldName();
            const bool percent = name.contains(QLatin1String("pcts"), Qt::CaseInsensitive)
                              || name.contains(QLatin1String("pcspill"), Qt::CaseInsensitive);
            a.Text = Qt::black;
            if (FeedGreyed(fod)) {
                a.Text = palette().color(QPalette::Disabled, QPalette::Text);
                if (percent)
                    a.Background = palette().color(QPalette::Window);
                return;
            }
            if (percent) {
                a.Background = palette().color(QPalette::Window);
                const bool set = (ds == &uteBesFbF && name.compare(QLatin1String("pcts"), Qt::CaseInsensitive) == 0)
                                   ? kindZero_.value(fod).first.has_value()
                                   : !ds->BufferValue(row, *f).isNull();
                if (set)
                    a.Text = Qt::blue;
            }
            if (name.startsWith(QLatin1String("vitillg"))) {
                const QVariant v = ds->BufferValue(row, *f);
                a.Text = !v.isNull() && v.toDouble() < 0 ? Qt::red : Qt::blue;
            }
        };
    }
    dbgFbF->setMouseTracking(true);
    dbgFbF->OnMouseMove = [this](DataGrid &g, Qt::KeyboardModifiers, int x, int y) {
        int column = -1, row = -1;
        const int hit = GridHintHitTest(g, x, y, column, row);
        if (hit == 0 || hit == 2 || hit == 3)
            return;
        g.setToolTip(QString());
        QToolTip::hideText();
        if (hit != 4 || column < 0)
            return;
        Field *f = g.ColumnField(column);
        const QString hint = f ? StockHint(row, f->FieldName()) : QString();
        g.setToolTip(hint);
        if (!hint.isEmpty())
            QToolTip::showText(g.mapToGlobal(QPoint(x, y)), hint, &g);
    };
    uteBesFbF.AfterScroll = [this](DataSet &) {
        if (chkFiltInv->isChecked() && activated_)
            ApplyInventoryFilter();
    };
    uqyBehov.AfterScroll = uteBesFbF.AfterScroll;
    // a dry matter or spill saved in either grid: the other grid and the colours follow
    auto saved = [this](DataSet &ds) {
        QMetaObject::invokeMethod(this, [this, &ds] {
            Guard([&] {
                if (spillRunning_ || ds.State() != DataSetState::Browse)
                    return;
                TFlag flag(scrolling_);
                refreshResults();
            });
        }, Qt::QueuedConnection);
    };
    uteBesFbF.AfterPost = saved;
    uqyBehov.AfterPost = saved;
}

void TFodBdgForm::hookInventory()
{
    TUniTable &t = uteBesFodInv;
    t.OnFilterRecord = [this](DataSet &ds, bool &accept) {
        const QString fod = ds.FieldByName(QStringLiteral("IDFODNR")).AsString();
        const QDate d = ds.FieldByName(QStringLiteral("DAINV")).AsDate();
        accept = inventoryFeeds_.contains(fod) && d.isValid() && d >= BudgetFrom() && d <= BudgetTo()
              && (!chkFiltInv->isChecked() || fod == inventoryCurrentFeed_);
    };
    t.OnCalcFields = [this](DataSet &ds) {
        const QString fod = ds.FieldByName(QStringLiteral("IDFODNR")).AsString();
        ds.FieldByName(QStringLiteral("FeedDesc")).SetValue(fod.isEmpty() ? QVariant() : QVariant(FeedDesc(fod)));
    };
    t.BeforeInsert = [this](DataSet &) {
        if (chkFiltInv->isChecked() || !IsEditable())
            throw platform::EAbort();
        dbgFodInv->viewport()->update();
    };
    t.OnNewRecord = [](DataSet &ds) { ds.FieldByName(QStringLiteral("KDSKORD")).SetValue(false); };
    // the feedstuff chosen by its display name among the needed ones
    t.FieldByName(QStringLiteral("FeedDesc")).OnSetText = [this, &t](Field &, const QString &text) {
        for (const QString &fod : std::as_const(inventoryFeeds_))
            if (FeedDesc(fod) == text)
                t.FieldByName(QStringLiteral("IDFODNR")).SetValue(fod);
    };
    dbgFodInv->SetCellEditor(QStringLiteral("FeedDesc"), [this](QWidget *parent) -> QWidget * {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("dlcFodInvFeed"));
        QStringList feeds(inventoryFeeds_.begin(), inventoryFeeds_.end());
        feeds.sort();
        for (const QString &fod : feeds)
            combo->addItem(FeedDesc(fod));
        return combo;
    });
    t.FieldByName(QStringLiteral("DAINV")).OnValidate = [this](Field &f) {
        const QDate v = f.AsDate();
        if (v.isValid() && BudgetFrom().isValid() && v < BudgetFrom())
            Refuse(QStringLiteral("Fr o m-datum ska vara senare eller lika med '") + ShortDate(BudgetFrom()) + QStringLiteral("'"));
        if (v.isValid() && BudgetTo().isValid() && v > BudgetTo())
            Refuse(QStringLiteral("Fr o m-datum ska vara tidigare eller lika med '") + ShortDate(BudgetTo()) + QStringLiteral("'"));
    };
    auto convert = [this, &t](const QString &changed) {
        if (converting_)
            return;
        TFlag flag(converting_);
        const QString fod = t.FieldByName(QStringLiteral("IDFODNR")).AsString();
        TInventoryAmounts in{Opt(t.FieldByName(QStringLiteral("PCTS")).Value()), Opt(t.FieldByName(QStringLiteral("VIFOD")).Value()),
                             Opt(t.FieldByName(QStringLiteral("VIFODKGTS")).Value())};
        const TInventoryAmounts out = ConvertInventory(in, changed, NorForDryMatter(fod).has_value());
        if (out.vifod != in.vifod)
            t.FieldByName(QStringLiteral("VIFOD")).SetValue(Var(out.vifod));
        if (out.vifodkgts != in.vifodkgts)
            t.FieldByName(QStringLiteral("VIFODKGTS")).SetValue(Var(out.vifodkgts));
    };
    t.FieldByName(QStringLiteral("IDFODNR")).OnChange = [this, &t](Field &f) {
        if (converting_)
            return;
        TFlag flag(converting_);
        if (const auto dm = NorForDryMatter(f.AsString()))
            t.FieldByName(QStringLiteral("PCTS")).SetValue(*dm);
    };
    for (const QString &name : {QStringLiteral("PCTS"), QStringLiteral("VIFOD"), QStringLiteral("VIFODKGTS")})
        t.FieldByName(name).OnChange = [convert, name](Field &) { convert(name); };
    t.FieldByName(QStringLiteral("PCTS")).OnValidate = [](Field &f) { CheckRange(f, 0, 100, QStringLiteral("TS %")); };
    t.FieldByName(QStringLiteral("VIFOD")).OnValidate = [](Field &f) { CheckRange(f, 0, 99999999, QStringLiteral("Mängd kg")); };
    t.FieldByName(QStringLiteral("VIFODKGTS")).OnValidate = [&t](Field &f) {
        CheckRange(f, 0, InventoryDmLimit(t.FieldByName(QStringLiteral("PCTS")).AsFloat()), QStringLiteral("Mängd kg TS"));
    };
    for (const QString &name : {QStringLiteral("PCTS"), QStringLiteral("VIFODKGTS")})
        t.FieldByName(name).SetDisplayFormat(name == QLatin1String("PCTS") ? QStringLiteral("#0.0") : QStringLiteral("#0"));
    t.FieldByName(QStringLiteral("VIFOD")).SetDisplayFormat(QStringLiteral("#0"));
    // a second inventory of a feedstuff on one day
    t.BeforePost = [this](DataSet &ds) {
        const QString fod = ds.FieldByName(QStringLiteral("IDFODNR")).AsString();
        const QDate day = ds.FieldByName(QStringLiteral("DAINV")).AsDate();
        const bool keyChanged = ds.State() == DataSetState::Insert
                             || ds.FieldByName(QStringLiteral("IDFODNR")).OldValue().toString() != fod
                             || ds.FieldByName(QStringLiteral("DAINV")).OldValue().toDate() != day;
        if (keyChanged && !fod.isEmpty() && day.isValid()
            && herd_.scalar(QStringLiteral("SELECT 1 FROM rv_besfodinv WHERE IDFODNR = ? AND date(DAINV) = ?"),
                            {fod, day.toString(Qt::ISODate)}).isValid()) {
            ShowMessageDlg(QStringLiteral("Felaktigt datum!"), mtError, mbOKOnly);
            throw platform::EAbort();
        }
    };
    t.BeforeDelete = [this](DataSet &ds) {
        const QString name = FeedDesc(ds.FieldByName(QStringLiteral("IDFODNR")).AsString());
        if (ShowMessageDlg(QStringLiteral("Ta bort '") + name + QStringLiteral("'?"), mtConfirmation, mbOKCancel) != mrOk)
            throw platform::EAbort();
    };
    auto supply = [this](DataSet &) {
        QMetaObject::invokeMethod(this, [this] { Guard([this] { CalculateBudget(true); }); }, Qt::QueuedConnection);
    };
    t.AfterPost = supply;
    t.AfterDelete = supply;
    dbgFodInv->OnCalcCellColors = [this](DataGrid &g, Field *, bool, CellAttributes &a) {
        const int row = g.PaintingRow();
        const QString fod = uteBesFodInv.BufferValue(row, uteBesFodInv.FieldByName(QStringLiteral("IDFODNR"))).toString();
        a.Text = FeedGreyed(fod) ? palette().color(QPalette::Disabled, QPalette::Text) : QColor(Qt::black);
    };
}

// ---- the current budget -------------------------------------------------------------

int TFodBdgForm::CurrentBudget() const
{
    return uteBesFb.Active() && !uteBesFb.IsEmpty() ? uteBesFb.FieldByName(QStringLiteral("IDFB")).AsInteger() : 0;
}

QDate TFodBdgForm::BudgetFrom() const
{
    return CurrentBudget() ? uteBesFb.FieldByName(QStringLiteral("DAFOM")).AsDate() : QDate();
}

QDate TFodBdgForm::BudgetTo() const
{
    return CurrentBudget() ? uteBesFb.FieldByName(QStringLiteral("DATOM")).AsDate() : QDate();
}

QVariant TFodBdgForm::CurrentValue(const QString &name) const
{
    if (name.compare(QLatin1String("IDFB"), Qt::CaseInsensitive) == 0 && CurrentBudget())
        return CurrentBudget();
    return {};
}

bool TFodBdgForm::IsEditable() const
{
    return uteBesFb.Active() && !uteBesFb.IsEmpty() && !uteBesFb.FieldByName(QStringLiteral("KDARKIV")).AsBoolean();
}

QString TFodBdgForm::rationName(bool type, int id) const
{
    const TUniQuery &list = type ? qryQlmst : qryUdFst;
    return list.Lookup(type ? QStringLiteral("IDQLMST") : QStringLiteral("IDUDFST"), id, QStringLiteral("Name")).toString();
}

int TFodBdgForm::CurrentTab() const { return tbcFbF->currentIndex(); }

void TFodBdgForm::refreshHeaderEdits()
{
    const bool has = CurrentBudget() != 0;
    dbeBeNamn->setText(has ? uteBesFb.FieldByName(QStringLiteral("BENAMN")).AsString() : QString());
    dbeDaFom->setText(ShortDate(BudgetFrom()));
    dbeDaTom->setText(ShortDate(BudgetTo()));
    const QDateTime ber = has ? uteBesFb.FieldByName(QStringLiteral("DTBER")).AsDateTime() : QDateTime();
    dbeDtBer->setText(ber.isValid() ? DateTimeToText(ber) : QString());
    for (QLineEdit *e : {dbeBeNamn, dbeDaFom, dbeDaTom})
        e->setModified(false);
}

void TFodBdgForm::refreshResults()
{
    const int idfb = CurrentBudget();
    kindZero_.clear();
    QSqlQuery q = herd_.query(QStringLiteral("SELECT IDFODNR, PCTS, PCSPILL FROM rv_besfbf WHERE IDFB = ? AND KDDJTYP = 0"), {idfb});
    while (q.next())
        kindZero_.insert(q.value(0).toString(), {Opt(q.value(1)), Opt(q.value(2))});
    uteBesFbF.SetFilterSQL(QStringLiteral("IDFB = ? AND KDDJTYP = ?"), {idfb, ResultAnimalKind(CurrentTab())});
    RefreshDataSet(uteBesFbF, true);
    uqyBehov.ParamByName(QStringLiteral("idfb")).SetValue(idfb);
    RefreshDataSet(uqyBehov, true);
}

void TFodBdgForm::budgetScrolled()
{
    TFlag flag(scrolling_);
    refreshHeaderEdits();
    refreshResults();
    RefreshInventory();
    BuildResultColumns();
    UpdateEditState();
    ShowQlmstTimeline();
    ShowUdFstTimeline();
    if (activated_)
        FillInfoLines();
}

// ---- protocol -------------------------------------------------------------------------

void TFodBdgForm::FormActivate(QObject *sender)
{
    if (sender == &Frame())
        return;
    RegisterDataSource();
    Frame().SetChildButtons(shell::cap::Calc);
    if (!activated_) {
        restoreLayout();
        activated_ = true;
        UpdateEditState();
        releaseFeedLists();
        ApplyInventoryFilter();
    }
    Frame().UpdateTabSet(this);
    RefreshDataSet(uteBesFb, true);
    budgetScrolled();
    SelectTab(CurrentTab());
    QApplication::restoreOverrideCursor();
    if (uteBesFb.IsEmpty() && !addDialogShowing_)
        NewRecord();
}

void TFodBdgForm::FormDeactivate(QObject *sender)
{
    if (sender == &Frame() || Frame().AppDeactivating)
        return;
    if (Frame().ActiveChild() && Frame().ActiveChild() != this)
        CommitActiveGrid();
    if (!closing_ && Frame().ActiveChild() == this)
        return;
    Frame().ClearActiveDataSource();
}

bool TFodBdgForm::FormCloseQuery()
{
    // pending edits are saved; one that cannot be saved keeps the window open with its error shown
    try {
        if (uteBesFb.Active())
            uteBesFb.CheckBrowseMode();
        for (TActiveGrid grid : {TActiveGrid::PlanQlmst, TActiveGrid::PlanUdFst, TActiveGrid::Inventory})
            commitGrid(grid);
    } catch (...) {
        shell::ReportException(std::current_exception());
        return false;
    }
    closing_ = true;
    Guard([this] { saveLayout(); });
    return true;
}

void TFodBdgForm::RegisterDataSource()
{
    TDataSource *source = &dsrBesFb;
    std::uint8_t flags = shell::src::New | shell::src::Delete;
    switch (activeGrid_) {
    case TActiveGrid::PlanQlmst: source = &dsrBesFbPlanQlmst; break;
    case TActiveGrid::PlanUdFst: source = &dsrBesFbPlanUdFst; break;
    case TActiveGrid::Inventory:
        source = &dsrBesFodInv;
        if (chkFiltInv->isChecked())
            flags = shell::src::Delete;
        break;
    default: break;
    }
    Frame().SetActiveDataSource(this, source, flags, 0);
}

void TFodBdgForm::UpdateEditState()
{
    const bool editable = IsEditable();
    for (DataGrid *g : {dbgFbF, dbgBehov})
        g->SetReadOnly(!editable);
    ApplyPlanGate(true);
    ApplyPlanGate(false);
    dbgFodInv->SetReadOnly(!editable || chkFiltInv->isChecked());
    for (QWidget *w : pnlProperties->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->setEnabled(editable);
    for (QPushButton *b : {btnHideList, btnShowList, btnArchived})
        b->setEnabled(true);
    dbeDtBer->setEnabled(true);
    std::uint16_t enabled = Frame().ChildEnabled;
    enabled = editable ? (enabled | shell::en::Calc) : (enabled & ~shell::en::Calc);
    Frame().SetChildEnabled(enabled);
}

void TFodBdgForm::CommitActiveGrid()
{
    commitGrid(activeGrid_);
}

TUniTable *TFodBdgForm::tableOf(TActiveGrid grid)
{
    switch (grid) {
    case TActiveGrid::PlanQlmst: return &uteBesFbPlanQlmst;
    case TActiveGrid::PlanUdFst: return &uteBesFbPlanUdFst;
    case TActiveGrid::Inventory: return &uteBesFodInv;
    default: return nullptr;
    }
}

bool TFodBdgForm::commitGrid(TActiveGrid grid)
{
    TUniTable *t = tableOf(grid);
    if (!t || !t->Active())
        return true;
    const QString key = grid == TActiveGrid::PlanQlmst ? QStringLiteral("IDQLMST")
                      : grid == TActiveGrid::PlanUdFst ? QStringLiteral("IDUDFST") : QStringLiteral("IDFODNR");
    if (t->State() == DataSetState::Insert && t->FieldByName(key).IsNull()) {
        t->Cancel();
        return true;
    }
    if (t->State() == DataSetState::Edit || t->State() == DataSetState::Insert)
        t->Post();
    return true;
}

void TFodBdgForm::EnterGrid(TActiveGrid grid)
{
    activeGrid_ = grid;
    RegisterDataSource();
    if (grid == TActiveGrid::PlanQlmst || grid == TActiveGrid::PlanUdFst)
        loadFeedList(grid == TActiveGrid::PlanQlmst);
}

void TFodBdgForm::LeaveGrid()
{
    const TActiveGrid was = activeGrid_;
    activeGrid_ = TActiveGrid::None;
    commitGrid(was);
    if (closing_)
        return;
    RegisterDataSource();
    if (was != TActiveGrid::Inventory)
        releaseFeedLists();
}

void TFodBdgForm::NewRecord()
{
    if (activeGrid_ == TActiveGrid::None) {
        TAddFodBdgDlg dlg(herd_, this);
        TFlag flag(addDialogShowing_);
        if (shell::ExecDialog(dlg) != QDialog::Accepted)
            return;
        const int idfb = NextBudgetId(herd_);
        uteBesFb.Append();
        uteBesFb.FieldByName(QStringLiteral("IDFB")).SetValue(idfb);
        uteBesFb.FieldByName(QStringLiteral("BENAMN")).SetValue(dlg.BudgetName());
        uteBesFb.FieldByName(QStringLiteral("KDARKIV")).SetValue(false);
        uteBesFb.Post();
        uteBesFb.Locate(QStringLiteral("IDFB"), idfb);
        budgetScrolled();
        return;
    }
    if (!IsEditable())
        return;
    if (TUniTable *t = tableOf(activeGrid_))
        t->Append();
}

void TFodBdgForm::DeleteRecord()
{
    if (activeGrid_ == TActiveGrid::None) {
        if (!CurrentBudget())
            return;
        const QString name = uteBesFb.FieldByName(QStringLiteral("BENAMN")).AsString();
        if (ShowMessageDlg(QStringLiteral("Ta bort '") + name + QStringLiteral("'?"), mtConfirmation, mbOKCancel) != mrOk)
            return;
        uteBesFb.Delete();
        RefreshDataSet(uteBesFbPlanQlmst, false);
        RefreshDataSet(uteBesFbPlanUdFst, false);
        budgetScrolled();
        return;
    }
    if (!IsEditable())
        return;
    if (TUniTable *t = tableOf(activeGrid_); t && !t->IsEmpty())
        t->Delete();
}

void TFodBdgForm::Recalculate() { CalculateBudget(false); }

// ---- calculation ------------------------------------------------------------------------

void TFodBdgForm::centrePanel()
{
    pnlInfo->move((width() - pnlInfo->width()) / 2, (height() - pnlInfo->height()) / 2);
}

void TFodBdgForm::resizeEvent(QResizeEvent *event)
{
    TShellChild::resizeEvent(event);
    centrePanel();
}

void TFodBdgForm::showPanel(bool show)
{
    if (show) {
        centrePanel();
        pnlInfo->raise();
        pnlInfo->show();
        pnlInfo->repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (pnlInfo->isVisible()) {
        pnlInfo->hide();
        QApplication::restoreOverrideCursor();
    }
}

bool TFodBdgForm::CalculateBudget(bool supplyOnly)
{
    const int idfb = CurrentBudget();
    if (!idfb)
        return false;
    bool ran = false;
    try {
        ran = calc_->CalculateBudget(idfb, supplyOnly);
    } catch (...) {
        showPanel(false);
        throw;
    }
    if (!ran)
        return false;
    TFlag flag(scrolling_);
    refreshResults();
    RefreshDataSet(uteBesFb, true);
    refreshHeaderEdits();
    showPanel(false);
    BuildResultColumns();
    ApplyInventoryFilter();
    FillInfoLines();
    return true;
}

void TFodBdgForm::afterPlanChange(bool type)
{
    // the save itself is done; the calculation follows once the grid is at rest
    QMetaObject::invokeMethod(this, [this, type] {
        Guard([&] {
            CalculateBudget(false);
            type ? ShowQlmstTimeline() : ShowUdFstTimeline();
            RefreshInventory();
            if (activeGrid_ == (type ? TActiveGrid::PlanQlmst : TActiveGrid::PlanUdFst))
                loadFeedList(type);
        });
    }, Qt::QueuedConnection);
}

void TFodBdgForm::spillChanged(TDataSet &ds)
{
    if (spillRunning_)
        return;
    TFlag flag(spillRunning_);
    if (ds.State() == DataSetState::Edit)
        ds.Post();
    CalculateBudget(false);
}

// ---- header ---------------------------------------------------------------------------

bool TFodBdgForm::SetBudgetName(const QString &name)
{
    const int idfb = CurrentBudget();
    if (!idfb || !IsEditable())
        return false;
    const QString message = CheckBudgetName(herd_, idfb, name);
    if (!message.isEmpty()) {
        ShowMessageDlg(message, mtInformation, mbOKOnly);
        dbeBeNamn->setFocus();
        dbeBeNamn->selectAll();
        return false;
    }
    uteBesFb.Edit();
    uteBesFb.FieldByName(QStringLiteral("BENAMN")).SetValue(name);
    uteBesFb.Post();
    dbeBeNamn->setModified(false);
    return true;
}

bool TFodBdgForm::SetBudgetDate(bool from, const QString &text)
{
    const int idfb = CurrentBudget();
    if (!idfb || !IsEditable())
        return false;
    QLineEdit *edit = from ? dbeDaFom : dbeDaTom;
    const QDate v = text.trimmed().isEmpty() ? QDate() : TextToDate(text.trimmed());
    const QString message = from ? CheckBudgetFrom(herd_, idfb, v, BudgetTo()) : CheckBudgetTo(herd_, idfb, v, BudgetFrom());
    if (!message.isEmpty()) {
        ShowMessageDlg(message, mtInformation, mbOKOnly);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    {
        TFlag flag(scrolling_);
        uteBesFb.Edit();
        uteBesFb.FieldByName(from ? QStringLiteral("DAFOM") : QStringLiteral("DATOM")).SetValue(v.isValid() ? QVariant(v) : QVariant());
        uteBesFb.Post();
    }
    edit->setText(ShortDate(v));
    edit->setModified(false);
    ShowQlmstTimeline();
    ShowUdFstTimeline();
    UpdateEditState();
    if (IsEditable() && !CalculateBudget(false))
        budgetScrolled();
    return true;
}

void TFodBdgForm::ArchiveBudget()
{
    if (!CurrentBudget())
        return;
    const QString name = uteBesFb.FieldByName(QStringLiteral("BENAMN")).AsString();
    if (ShowMessageDlg(QStringLiteral("Arkivera foderbudget '") + name + QStringLiteral("'?"), mtConfirmation, mbOKCancel) != mrOk)
        return;
    uteBesFb.Edit();
    uteBesFb.FieldByName(QStringLiteral("KDARKIV")).SetValue(true);
    uteBesFb.Post();
    SetShowArchived(showArchived_);
    budgetScrolled();
}

void TFodBdgForm::SetShowArchived(bool show)
{
    showArchived_ = show;
    btnArchived->setChecked(show);
    btnArchived->setText(show ? QStringLiteral("Visar arkiverade") : QStringLiteral("Visar inte arkiverade"));
    const QVariant key = CurrentBudget() ? QVariant(CurrentBudget()) : QVariant();
    {
        TFlag flag(scrolling_);
        uteBesFb.SetFilter(show ? QString() : QStringLiteral("KDARKIV <> True"));
        uteBesFb.SetFiltered(!show);
        if (key.isValid())
            uteBesFb.Locate(QStringLiteral("IDFB"), key);
    }
    budgetScrolled();
}

void TFodBdgForm::SetListVisible(bool show)
{
    listVisible_ = show;
    dbgSelect->setVisible(show);
    btnHideList->setVisible(show);
    btnShowList->setVisible(!show);
}

// ---- results --------------------------------------------------------------------------

void TFodBdgForm::SelectTab(int tab)
{
    for (TDataSet *ds : {static_cast<TDataSet *>(&uteBesFbF), static_cast<TDataSet *>(&uqyBehov)})
        if (ds->Active())
            ds->CheckBrowseMode();
    if (tbcFbF->currentIndex() != tab) {
        tbcFbF->setCurrentIndex(tab);   // comes back here
        return;
    }
    {
        TFlag flag(scrolling_);
        refreshResults();
    }
    dbgBehov->setVisible(tab == 0);
    dbgFbF->setVisible(tab != 0);
    BuildResultColumns();
    RefreshInventory();
}

void TFodBdgForm::BuildResultColumns()
{
    const QStringList months = Globals ? Globals->MonthNames : QStringList();
    monthCount_ = MonthCount(BudgetFrom(), BudgetTo());
    const int tab = std::max(CurrentTab(), 1);
    dbgFbF->SetSelected(ResultColumns(tab, BudgetFrom(), BudgetTo(), months));
    dbgBehov->SetSelected(NeedOverviewColumns(BudgetFrom(), BudgetTo(), months));
    for (DataGrid *g : {dbgFbF, dbgBehov})
        g->SetFixedCols(3);
}

QString TFodBdgForm::StockHint(int row, const QString &fieldName) const
{
    if (CurrentTab() != 1 || !fieldName.startsWith(QLatin1String("vitillg")) || row < 0)
        return {};
    const QString suffix = fieldName.mid(7);
    const int n = suffix == QLatin1String("total") ? monthCount_ : suffix.toInt();
    if (n < 1)
        return {};
    TMonthValues stock, need;
    for (int m = 1; m <= kMaxMonths; ++m) {
        stock[size_t(m - 1)] = Opt(uteBesFbF.BufferValue(row, uteBesFbF.FieldByName(QStringLiteral("vitillg%1").arg(m))));
        need[size_t(m - 1)] = Opt(uteBesFbF.BufferValue(row, uteBesFbF.FieldByName(QStringLiteral("vigivasum%1").arg(m))));
    }
    const auto until = StockLastsUntil(BudgetFrom(), stock, need, n);
    return until ? QStringLiteral("Räcker t o m ") + ShortDate(*until) : QString();
}

// ---- inventory --------------------------------------------------------------------------

void TFodBdgForm::ApplyInventoryFilter()
{
    inventoryFeeds_.clear();
    const int idfb = CurrentBudget();
    const int tab = CurrentTab();
    QSqlQuery q = tab <= 0
        ? herd_.query(QStringLiteral("SELECT DISTINCT IDFODNR FROM rv_besfbf WHERE IDFB = ?"), {idfb})
        : herd_.query(QStringLiteral("SELECT IDFODNR FROM rv_besfbf WHERE IDFB = ? AND KDDJTYP = ?"), {idfb, ResultAnimalKind(tab)});
    while (q.next())
        inventoryFeeds_.insert(q.value(0).toString());
    const TDataSet &visible = tab == 0 ? static_cast<const TDataSet &>(uqyBehov) : static_cast<const TDataSet &>(uteBesFbF);
    inventoryCurrentFeed_ = visible.Active() && !visible.IsEmpty() ? visible.FieldByName(QStringLiteral("IDFODNR")).AsString()
                                                                  : QString();
    if (uteBesFodInv.State() == DataSetState::Browse) {
        uteBesFodInv.SetFiltered(true);
        uteBesFodInv.RefilterRecords();
    }
    dbgFodInv->SetReadOnly(!IsEditable() || chkFiltInv->isChecked());
}

void TFodBdgForm::RefreshInventory()
{
    ApplyInventoryFilter();
    if (uteBesFodInv.State() == DataSetState::Browse)
        RefreshDataSet(uteBesFodInv, true);
}

// ---- plan feed lists ----------------------------------------------------------------------

void TFodBdgForm::loadFeedList(bool type)
{
    includedFeeds_.clear();
    feedListLoaded_ = true;
    TUniTable &t = type ? uteBesFbPlanQlmst : uteBesFbPlanUdFst;
    if (t.Active() && !t.IsEmpty()) {
        const QVariant id = t.FieldByName(type ? QStringLiteral("IDQLMST") : QStringLiteral("IDUDFST")).Value();
        QSqlQuery q = herd_.query(type
            ? QStringLiteral("SELECT DISTINCT COALESCE(b.IDINGRIDNT, q.IDFODNR) FROM rv_besqlm q "
                             "LEFT JOIN rv_besblandnf b ON b.IDFODNR = q.IDFODNR WHERE q.IDQLMST = ?")
            : QStringLiteral("SELECT DISTINCT COALESCE(b.IDINGRIDNT, f.IDFODNR) FROM rv_besudff f "
                             "LEFT JOIN rv_besblandnf b ON b.IDFODNR = f.IDFODNR WHERE f.IDUDFST = ?"), {id});
        while (q.next())
            includedFeeds_.insert(q.value(0).toString());
    }
    for (DataGrid *g : {dbgFbF, dbgBehov, dbgFodInv})
        g->viewport()->update();
}

void TFodBdgForm::releaseFeedLists()
{
    includedFeeds_.clear();
    feedListLoaded_ = false;
    for (DataGrid *g : {dbgFbF, dbgBehov, dbgFodInv})
        g->viewport()->update();
}

void TFodBdgForm::planLineChanged(bool type)
{
    // the line's own list; the other grid's is dropped
    loadFeedList(type);
}

bool TFodBdgForm::FeedGreyed(const QString &idfodnr) const
{
    return chkShowFeedStuff->isChecked() && feedListLoaded_ && !includedFeeds_.contains(idfodnr);
}

bool TFodBdgForm::PlanCellEditable(bool type, const QString &fieldName) const
{
    if (!IsEditable() || !BudgetFrom().isValid() || !BudgetTo().isValid())
        return false;
    const TUniTable &t = type ? uteBesFbPlanQlmst : uteBesFbPlanUdFst;
    const bool dateCell = fieldName.compare(QLatin1String("DAFOM"), Qt::CaseInsensitive) == 0
                       || fieldName.compare(QLatin1String("DATOM"), Qt::CaseInsensitive) == 0;
    const bool hasRation = t.Active() && !t.IsEmpty()
                        && !t.FieldByName(type ? QStringLiteral("IDQLMST") : QStringLiteral("IDUDFST")).IsNull();
    return hasRation || !dateCell;
}

void TFodBdgForm::ApplyPlanGate(bool type)
{
    DataGrid *grid = type ? dbgFbPlanQlmst : dbgFbPlanUdFst;
    Field *f = grid->SelectedField();
    // the "Beräknad" column does not move the gate
    if (f && f->FieldName() == QLatin1String("Beraknad"))
        return;
    grid->SetReadOnly(!PlanCellEditable(type, f ? f->FieldName() : QString()));
}

// ---- timeline and information lines --------------------------------------------------------

void TFodBdgForm::ShowQlmstTimeline()
{
    const int width = TimelineBarWidth(BudgetFrom(), BudgetTo());
    bars[0]->SetSegments(width, TimelineSegments(herd_, CurrentBudget(), BudgetFrom(), BudgetTo(), 1));
}

void TFodBdgForm::ShowUdFstTimeline()
{
    const int width = TimelineBarWidth(BudgetFrom(), BudgetTo());
    for (int bar = 2; bar <= 4; ++bar)
        bars[bar - 1]->SetSegments(width, TimelineSegments(herd_, CurrentBudget(), BudgetFrom(), BudgetTo(), bar));
}

void TFodBdgForm::FillInfoLines()
{
    lbxInfo->clear();
    for (const TInfoLine &line : InfoLines(herd_, CurrentBudget())) {
        auto *item = new QListWidgetItem(line.text, lbxInfo);
        item->setData(Qt::UserRole, line.idqlmst);
        item->setData(Qt::UserRole + 1, line.archived);
        item->setData(Qt::UserRole + 2, line.notCalculated);
        item->setData(Qt::UserRole + 3, line.idudfst);
        item->setForeground(Qt::red);
    }
    lbxInfo->setVisible(lbxInfo->count() > 0);
}

// ---- links to the ration windows ------------------------------------------------------------

void TFodBdgForm::OpenQlmst(int id, bool edit)
{
    // nothing for a ration that is not in the list
    if (id > 0 && qryQlmst.Locate(QStringLiteral("IDQLMST"), id))
        openRation(true, id, edit);
}

void TFodBdgForm::OpenUdFst(int id, bool edit)
{
    if (id > 0)
        openRation(false, id, edit);
}

void TFodBdgForm::openRation(bool type, int id, bool edit)
{
    const QString key = type ? QStringLiteral("IDQLMST") : QStringLiteral("IDUDFST");
    const bool archived = (type ? qryQlmst : qryUdFst).Lookup(key, id, QStringLiteral("KDARKIV")).toBool();
    shell::TShellChild *child = Frame().OpenChildWindow(type ? shell::wnd::Qlmst : shell::wnd::UdFst);
    if (!child)
        return;
    if (archived && !child->GetShowArchived())
        child->SetShowArchived(true);
    try {
        if (TDataSet *ds = Frame().BoundDataSet())
            ds->Locate(key, id);
    } catch (...) {
        // the window stays where it was
    }
    if (edit)
        child->EditRecord(nullptr);
}

void TFodBdgForm::EditQlmst(int id)
{
    if (!qryQlmst.Locate(QStringLiteral("IDQLMST"), id))
        return;
    QVariantMap io{{QStringLiteral("IdQlmst"), id},
                   {QStringLiteral("ShowArchived"), qryQlmst.FieldByName(QStringLiteral("KDARKIV")).AsBoolean()}};
    if (Frame().RunDialog(shell::wnd::QlmstEdit, io) == QDialog::Accepted) {
        qryQlmst.Refresh();
        FillInfoLines();
        ShowQlmstTimeline();
    }
}

// ---- layout ---------------------------------------------------------------------------------

void TFodBdgForm::restoreLayout()
{
    QSqlQuery q = herd_.query(QStringLiteral("SELECT FBGSPLITV, FBGSPLITVB, FBGSPLITH, FBGSELECT, FBGARCHIVED, FBGINGFOD, "
                                             "FBGFILTINV FROM rv_besvar LIMIT 1"));
    if (!q.next()) {
        SetListVisible(true);
        SetShowArchived(false);
        return;
    }
    QList<int> v = splitV->sizes(), h = splitH->sizes();
    if (q.value(0).toInt() > 0 && v.size() == 3)
        v[0] = q.value(0).toInt();
    if (q.value(1).toInt() > 0 && v.size() == 3)
        v[2] = q.value(1).toInt();
    splitV->setSizes(v);
    if (q.value(2).toInt() > 0 && h.size() == 2)
        h[0] = std::clamp(q.value(2).toInt(), 121, 390);
    splitH->setSizes(h);
    SetListVisible(q.value(3).isNull() || q.value(3).toBool());
    SetShowArchived(q.value(4).toBool());
    chkShowFeedStuff->setChecked(q.value(5).toBool());
    chkFiltInv->setChecked(q.value(6).toBool());
}

void TFodBdgForm::saveLayout()
{
    const QList<int> v = splitV->sizes(), h = splitH->sizes();
    herd_.exec(QStringLiteral("UPDATE rv_besvar SET FBGSPLITV = ?, FBGSPLITVB = ?, FBGSPLITH = ?, FBGSELECT = ?, FBGARCHIVED = ?, "
                              "FBGINGFOD = ?, FBGFILTINV = ?"),
               {v.value(0), v.value(2), h.value(0), listVisible_, showArchived_, chkShowFeedStuff->isChecked(),
                chkFiltInv->isChecked()});
}

} // namespace fodbdg
