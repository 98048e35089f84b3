#include "Udf/UdfForm.h"

#include "Qlmst/CreateFeedMixture.h"
#include "Qlmst/EditorDialog.h"
#include "Qlmst/FeedAmountEditor.h"
#include "app/DBGridNew.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/KtoBer.h"
#include "app/MessageDlg.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtDates.h"
#include "norfor/FoderstatNF.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/FormGeometry.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using platform::ds::Field;
using qlmst::TGridKind;
using qlmst::TLevelRole;
using qlmst::TRemoval;

namespace udf {

namespace {

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }
QString text(const QVariant &v) { return isNull(v) ? QString() : v.toString(); }
QString choice(const QVariant &v, const QStringList &texts) { return isNull(v) ? QString() : texts.value(v.toInt()); }

} // namespace

// One read-only line of the property panel; the caption may follow the ration.
struct TUdFstForm::TProperty {
    QString Key;
    QLabel *Label = nullptr;
    QLabel *Value = nullptr;
    std::function<QString()> Caption;
    std::function<QString()> Text;
    std::function<QString()> Hint;
    std::function<bool()> Enabled;
    std::function<void()> DoubleClick;
};

TUdFstForm::TUdFstForm(shell::TMainForm &frame, std::unique_ptr<TFoderstatNF> calc)
    : TShellChild(frame, shell::wnd::UdFst, 1), calc_(std::move(calc))
{
    setWindowTitle(u"Ungdjursfoderstat"_s);
    setProperty("helpContext", 1230);
    if (!calc_) {
        try {
            calc_ = std::make_unique<TFoderstatNF>(this);
        } catch (...) {
            // without the component the window still edits; calculations are refused
        }
    }
    core_ = std::make_unique<TUdFstFormCore>(DbGlobals->CurBesConnection.get(),
                                             PeriodAddMonths(Globals ? Globals->IdPnr : 0, 1));
    core_->Calc = calc_.get();
    if (NorForData && NorForData->cdsHerdFeedStuff.Active()) {
        CloneClientCursor(NorForData->cdsHerdFeedStuff, feedStuffClone_, false);
        feedStuffClone_.SetIndexFieldNames(u"FormattedFeedStuffID"_s);
    }
    core_->FeedName = [this](const QString &id) {
        return feedStuffClone_.Active() ? text(feedStuffClone_.Lookup(u"FormattedFeedStuffID"_s, id, u"Name"_s))
                                        : QString();
    };
    core_->ControlLabel = [](const QString &id) {
        if (!NorForData || !NorForData->cdsFRCParameter.Active())
            return QString();
        const QVariantList v =
            NorForData->cdsFRCParameter.Lookup(u"FRCParameterID"_s, id, u"ShortName;Unit"_s).toList();
        return v.isEmpty() || isNull(v.value(0)) ? QString() : v.value(0).toString() + u", "_s + v.value(1).toString();
    };
    core_->OnRationChanged = [this] {
        if (!closing_) {
            BuildGridColumns();
            applyArchivedState();
        }
    };
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splHorizontal_ = new QSplitter(Qt::Horizontal, this);
    splHorizontal_->setChildrenCollapsible(false);
    layout->addWidget(splHorizontal_);
    buildList();
    buildProperties();
    buildGrids();
    splHorizontal_->setStretchFactor(2, 1);
    splHorizontal_->setSizes({170, 250, 800});
    core_->Open();
    wireGrids();
    BuildGridColumns();
    applyArchivedState();
}

TUdFstForm::~TUdFstForm()
{
    closing_ = true;
    core_->OnRationChanged = nullptr;
    for (TDBGridNew *g : {dbgSelect_, dbgFoder_, dbgKontroll_})
        if (g)
            g->SetDataSource(nullptr);
    qDeleteAll(properties_);
}

shell::TShellChild *NewUdFstForm(shell::TMainForm &frame)
{
    if (!DbGlobals || !DbGlobals->CurBesConnected())
        return nullptr;
    return new TUdFstForm(frame);
}

// ---- widgets ------------------------------------------------------------------------------------

void TUdFstForm::buildList()
{
    pnlSelect_ = new QWidget(splHorizontal_);
    pnlSelect_->setObjectName(u"pnlSelect"_s);
    pnlSelect_->setMinimumWidth(121);
    pnlSelect_->setMaximumWidth(211);
    auto *v = new QVBoxLayout(pnlSelect_);
    v->setContentsMargins(2, 2, 2, 2);
    sbnShowArchived_ = new QToolButton(pnlSelect_);
    sbnShowArchived_->setObjectName(u"sbnShowArchived"_s);
    sbnShowArchived_->setCheckable(true);
    sbnShowArchived_->setText(u"Visar inte arkiverade"_s);
    connect(sbnShowArchived_, &QToolButton::clicked, this, [this](bool down) { SetShowArchived(down); });
    v->addWidget(sbnShowArchived_);
    dbgSelect_ = new TDBGridNew(pnlSelect_);
    dbgSelect_->setObjectName(u"dbgSelect"_s);
    dbgSelect_->SetDataSource(&core_->dsrBesUdf);
    dbgSelect_->SetReadOnly(true);
    dbgSelect_->SetRowSelect(true);
    dbgSelect_->SetFillLastColumn(true);
    dbgSelect_->SetShowIndicator(false);
    dbgSelect_->OnDblClick = [this](platform::ds::DataGrid &) { UdFstEdit(this); };
    dbgSelect_->OnCalcCellColors = [this](platform::ds::DataGrid &, Field *, bool, platform::ds::CellAttributes &a) {
        if (core_->Archived())
            a.Text = palette().color(QPalette::Disabled, QPalette::Text);
    };
    v->addWidget(dbgSelect_, 1);
}

void TUdFstForm::buildProperties()
{
    pnlProperties_ = new QWidget(splHorizontal_);
    pnlProperties_->setFocusPolicy(Qt::ClickFocus);
    pnlProperties_->setObjectName(u"pnlProperties"_s);
    pnlProperties_->setMinimumWidth(200);
    auto *v = new QVBoxLayout(pnlProperties_);
    v->setContentsMargins(4, 4, 4, 4);
    QFont bold = font();
    bold.setBold(true);
    lblName_ = new QLabel(pnlProperties_);
    lblName_->setObjectName(u"lblBenamn"_s);
    lblName_->setAlignment(Qt::AlignCenter);
    lblName_->setFont(bold);
    lblName_->installEventFilter(this);
    lblInterval_ = new QLabel(pnlProperties_);
    lblInterval_->setObjectName(u"lblBeudfstk"_s);
    lblInterval_->setAlignment(Qt::AlignCenter);
    lblInterval_->setFont(bold);
    lblBasis_ = new QLabel(pnlProperties_);
    lblBasis_->setAlignment(Qt::AlignCenter);
    v->addWidget(lblName_);
    v->addWidget(lblInterval_);
    v->addWidget(lblBasis_);
    auto *form = new QFormLayout;
    // the fields scroll when the window is lower than they are
    v->addWidget(platform::ui::ScrolledLayout(form, pnlProperties_, Qt::Vertical), 1);

    TUdFstFormCore &c = *core_;
    auto header = [&c](const char *f) { return c.HasRation() ? c.BesUdf.FieldByName(QLatin1String(f)).Value() : QVariant(); };
    auto interval = [&c](const char *f) {
        return c.BesUdfK.Active() && !c.BesUdfK.IsEmpty() ? c.BesUdfK.FieldByName(QLatin1String(f)).Value() : QVariant();
    };
    auto byWeight = [header] { return !isNull(header("KDUDFTYP")) && header("KDUDFTYP").toInt() == 0; };
    auto live = [header] { return header("KDLIV").toBool(); };
    auto add = [&](const QString &key, std::function<QString()> caption, std::function<QString()> textOf,
                   std::function<void()> dbl = {}, std::function<QString()> hint = {},
                   std::function<bool()> enabled = {}) {
        auto *p = new TProperty;
        p->Key = key;
        p->Caption = caption ? std::move(caption) : [key] { return key; };
        p->Label = new QLabel(key, pnlProperties_);
        p->Value = new QLabel(pnlProperties_);
        p->Value->setFrameShape(QFrame::StyledPanel);
        p->Value->setMinimumWidth(70);
        // a click on a read-only field takes the keys there, away from the grids
        p->Value->setFocusPolicy(Qt::ClickFocus);
        p->Value->setObjectName(key);
        p->Text = std::move(textOf);
        p->DoubleClick = std::move(dbl);
        p->Hint = std::move(hint);
        p->Enabled = std::move(enabled);
        for (QLabel *l : {p->Label, p->Value})
            l->installEventFilter(this);
        form->addRow(p->Label, p->Value);
        properties_ << p;
    };
    add(u"Djurtyp"_s, {}, [=] { return AnimalTypeName(header("KDDJTYP").toInt()); });
    add(u"Djuren föds upp till"_s, {}, [=] { return RaisingText(header("KDLIV")); });
    auto stamp = [&c, header](const char *base) { return header(Lvl(base, c.Level()).toLatin1().constData()); };
    add(
        u"Sen beräkning"_s, {},
        [stamp, &c] {
            const QVariant date = stamp("DAOPT"), kind = stamp("KDOPTTYP");
            if (isNull(date) && c.CalcNote.Applies(c.IdUdFst(), c.Level()))
                return c.CalcNote.Text();
            QString t = isNull(date) ? QString() : date.toDateTime().toString(u"yyyy-MM-dd hh:mm"_s);
            if (!isNull(kind))
                t += u"  "_s + ConstraintKindText(kind.toInt(), stamp("KDOPTSTA").toInt(), false);
            return t;
        },
        [this] { guarded([this] { Frame().RunCommand(shell::TCmd::InstOpt); }); },
        [stamp, &c]() -> QString {
            const QVariant kind = stamp("KDOPTTYP"), code = stamp("KDOPTSTA");
            if (isNull(stamp("DAOPT")) && c.CalcNote.Applies(c.IdUdFst(), c.Level()))
                return c.CalcNote.Hint();
            if (kind.toInt() == 1)
                return u"Konsekvensberäkning"_s;
            return isNull(code) ? QString() : LpStatusText(code.toInt());
        });
    add(
        u"Foderstatsalt nr"_s, {}, [=] { return text(header("IDFSTGRP")); }, [this] { FstGrpEdit(); },
        [=] { return Globals ? Globals->FeedGroupName(header("IDFSTGRP").toInt()) : QString(); });
    add(
        u"Ras nr"_s, {}, [=] { return text(header("KDRAS")); }, [this] { RasEdit(); },
        [=] { return Globals ? Globals->BreedAbbreviation(header("KDRAS").toInt()) : QString(); });
    add(u"Krf blandat i grf"_s, {}, [=] { return choice(header("KDUFSYSKRF"), {u"Allt"_s, u"Del av"_s, u"Inget"_s}); });
    add(u"Stall"_s, {}, [&c, header] {
        // bound only while the ration's breed settings are found
        return !c.HasBreedSettings()
                   ? QString()
                   : choice(header("KDSTALLTYP"), {u"Lösdrift - kall"_s, u"Lösdrift - varm"_s, u"Uppbundet"_s});
    });
    add(u"Förväntad vuxenvikt kg"_s, {}, [&c] { return text(c.AdultWeight()); }, [this] { RasEdit(); });
    add(u"Födelsevikt kg"_s, {}, [&c] { return text(c.BirthWeight()); }, [this] { RasEdit(); });
    add(u"Startvikt kg"_s, {}, [=] { return text(header("VISTVIKT")); });
    add(u"Startålder dagar"_s, {}, [=] { return text(header("ANDAGST")); });
    add(u"Slaktkroppsvikt kg"_s, [=] { return live() ? u"Slutvikt (levande) kg"_s : u"Slaktkroppsvikt kg"_s; },
        [=] { return text(header("VISLVIKT")); });
    add(u"Ålder vid slakt månad"_s, [=] { return live() ? u"Slutålder månad"_s : u"Ålder vid slakt månad"_s; },
        [=] { return text(header("ANMANSL")); });
    add(u"Avräkningspris kr/kg"_s, {}, [=] {
        return isNull(header("PRAVRAKN")) ? QString()
                                          : QLocale(QLocale::Swedish).toString(header("PRAVRAKN").toDouble(), 'f', 2);
    });
    add(u"Antal djur"_s, {}, [=] { return text(interval("ANDJUR")); });
    add(u"Antal dagar"_s, {}, [&c] { return c.BesUdfK.IsEmpty() ? QString() : text(c.View().Days); });
    add(u"Vikt kg/Tillväxt g/dag"_s, [=] { return byWeight() ? u"Tillväxt g/dag"_s : u"Vikt kg"_s; },
        [=] { return text(interval(byWeight() ? "VITILLVXTD" : "VISTVIKT")); });
    add(u"Tillväxt g/dag/Ålder dagar"_s, [=] { return byWeight() ? u"Ålder dagar"_s : u"Tillväxt g/dag"_s; },
        [=] { return text(interval(byWeight() ? "ANSTAALDER" : "VITILLVXTD")); });
    add(u"Medelvikt kg/Medelålder dagar"_s, [=] { return byWeight() ? u"Medelvikt kg"_s : u"Medelålder dagar"_s; },
        [&c] { return c.BesUdfK.IsEmpty() ? QString() : text(c.View().MeanValue); });
    add(u"Dräktighetsdag"_s, {}, [&c] { return c.BesUdfK.IsEmpty() ? QString() : QString::number(c.View().GestDay); },
        {}, {}, [=] { return header("KDDJTYP").toInt() == 2; });
}

void TUdFstForm::buildGrids()
{
    auto *data = new QWidget(splHorizontal_);
    data->setObjectName(u"pnlData"_s);
    auto *v = new QVBoxLayout(data);
    v->setContentsMargins(0, 0, 0, 0);
    splVertical_ = new QSplitter(Qt::Vertical, data);
    splVertical_->setChildrenCollapsible(false);
    v->addWidget(splVertical_);
    pnlDataTop_ = new QWidget(splVertical_);
    auto *top = new QVBoxLayout(pnlDataTop_);
    top->setContentsMargins(0, 0, 0, 0);
    dbgFoder_ = new TDBGridNew(pnlDataTop_);
    dbgFoder_->setObjectName(u"dbgFoder"_s);
    dbgFoder_->SetScrollBars(TDBGridNew::TScrollStyle::Both);
    top->addWidget(dbgFoder_);
    auto *bottomPanel = new QWidget(splVertical_);
    auto *bottom = new QVBoxLayout(bottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    dbgKontroll_ = new TDBGridNew(bottomPanel);
    dbgKontroll_->setObjectName(u"dbgKontroll"_s);
    dbgKontroll_->SetScrollBars(TDBGridNew::TScrollStyle::Both);
    bottom->addWidget(dbgKontroll_);
    splVertical_->setSizes({300, 300});
}

void TUdFstForm::wireGrids()
{
    dbgSelect_->SetSelected({FormatSelectedEntry(u"BENAMN"_s, 20, u"Namn"_s, true, QString()),
                             FormatSelectedEntry(u"BEUDFSTTYP"_s, 10, u"Typ"_s, true, QString())});
    dbgFoder_->SetDataSource(&core_->dsrBesUdfF);
    dbgKontroll_->SetDataSource(&core_->dsrBesUdfFK);
    for (TDBGridNew *g : {dbgFoder_, dbgKontroll_}) {
        g->SetFixedCols(1);
        g->SetFillLastColumn(false);
        g->OnColEnter = [this](platform::ds::DataGrid &grid) { columnEntered(grid); };
        g->OnMouseDown = [this](platform::ds::DataGrid &grid, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
            titleMouse(grid, b, x, y, true);
        };
        g->OnMouseUp = [this](platform::ds::DataGrid &grid, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
            titleMouse(grid, b, x, y, false);
        };
        g->OnCalcTitleAttributes = [this](platform::ds::DataGrid &, Field *f, platform::ds::TitleAttributes &a) {
            if (f && f->Tag == core_->Level() && core_->CurrentInterval > 0)
                a.Background = palette().color(QPalette::Light);
        };
    }
    dbgFoder_->SetTitleLines(2);
    dbgKontroll_->SetTitleLines(1);
    dbgFoder_->OnFieldChanged = [this](platform::ds::DataGrid &, Field *f) { feedFieldChanged(f); };
    dbgKontroll_->OnFieldChanged = [this](platform::ds::DataGrid &, Field *f) { controlFieldChanged(f); };
    dbgFoder_->OnDblClick = [this](platform::ds::DataGrid &) {
        if (!isNull(core_->Alternative()))
            FstGrpEdit();
    };
    dbgKontroll_->OnDblClick = [this](platform::ds::DataGrid &) { ControlsEdit(); };
    dbgKontroll_->OnCalcCellColors = [this](platform::ds::DataGrid &, Field *f, bool, platform::ds::CellAttributes &a) {
        if (!f || qlmst::RoleOfField(TGridKind::Control, f->FieldName()) != TLevelRole::Value)
            return;
        const qlmst::TStateLook look = qlmst::ControlStateLook(core_->ControlStateAt(f->Tag));
        a.Text = look.Text;
        a.Font.setBold(look.Bold);
        if (look.Background.isValid())
            a.Background = look.Background;
    };
    connect(dbgFoder_->horizontalScrollBar(), &QScrollBar::valueChanged, dbgKontroll_->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(dbgKontroll_->horizontalScrollBar(), &QScrollBar::valueChanged, dbgFoder_->horizontalScrollBar(),
            &QScrollBar::setValue);
}

void TUdFstForm::BuildGridColumns()
{
    if (!dbgFoder_)
        return;
    const QStringList titles = core_->IntervalTitles();
    const QString selected = dbgFoder_->SelectedField() ? dbgFoder_->SelectedField()->FieldName() : QString();
    dbgFoder_->SetSelected(qlmst::FeedGridLines(titles));
    dbgKontroll_->SetSelected(qlmst::ControlGridLines(titles));
    qlmst::TagLevelFields(core_->BesUdfF, kIntervals);
    qlmst::TagLevelFields(core_->BesUdfFK, kIntervals);
    const double step = qlmst::FeedAmountStep(core_->BesVar.Active() && !core_->BesVar.IsEmpty()
                                                  ? core_->BesVar.FieldByName(u"SIFODGIVA"_s).Value()
                                                  : QVariant());
    for (int n = 1; n <= kIntervals; ++n) {
        if (titles.value(n - 1).isEmpty())
            continue;
        for (TLevelRole role : {TLevelRole::Value, TLevelRole::Lower, TLevelRole::Upper}) {
            const QString name = qlmst::LevelField(TGridKind::Feed, role, n);
            core_->BesUdfF.FieldByName(name).SetDisplayFormat(u"#0.00"_s);
            dbgFoder_->SetCellEditor(name, [this, step, name](QWidget *parent) {
                return qlmst::NewFeedAmountEditor(parent, step, [this, name](double v) {
                    return qlmst::WriteSteppedAmount(core_->BesUdfF, name, v,
                                                     [this](Field *f) { feedFieldChanged(f); });
                });
            });
        }
        core_->BesUdfFK.FieldByName(qlmst::LevelField(TGridKind::Control, TLevelRole::Value, n))
            .SetDisplayFormat(u"#0.00"_s);
    }
    // the current interval follows the rebuilt grid: F11 and the panel address an interval it shows
    const int interval = qlmst::LevelShownAfterRebuild(titles, core_->CurrentInterval);
    if (interval > 0 && interval != core_->CurrentInterval)
        core_->EnterInterval(interval);
    if (!selected.isEmpty() && dbgFoder_->Model()->ColumnOfField(selected) >= 0)
        dbgFoder_->SetSelectedField(selected);
    else if (interval > 0)
        dbgFoder_->SetSelectedField(qlmst::LevelField(TGridKind::Feed, TLevelRole::Value, interval));
    columnEntered(*dbgFoder_);
}

// ---- protocol -------------------------------------------------------------------------------------

void TUdFstForm::FormActivate(QObject *sender)
{
    if ((sender == &Frame() && Frame().AppActivating) || core_->Busy)
        return;
    Frame().SetActiveDataSource(this, &core_->dsrBesUdf, 12, 0);
    Frame().SetChildButtons(0x4600);
    if (!layoutRestored_)
        restoreLayout();
    Frame().UpdateTabSet(this);
    Frame().RefreshActiveData();
    BuildGridColumns();
    applyArchivedState();
    activated_ = true;
    if (core_->BesUdf.IsEmpty() && !QApplication::activeModalWidget())
        UdFstEdit(this);
}

void TUdFstForm::FormDeactivate(QObject *sender)
{
    if ((sender == &Frame() && Frame().AppDeactivating) || core_->Busy)
        return;
    if (!closing_ && Frame().ActiveChild() == this)
        return;
    Frame().ClearActiveDataSource();
}

bool TUdFstForm::FormCloseQuery()
{
    closing_ = true;
    try {
        core_->PostGrids();
    } catch (...) {
        core_->BesUdfF.Cancel();
        core_->BesUdfFK.Cancel();
    }
    storeLayout();
    return true;
}

QVariant TUdFstForm::CurrentValue(const QString &name) const
{
    if (name == u"IDUDFST")
        return core_->IdUdFst();
    if (name == u"IDUDFSTK")
        return core_->IdUdFstK();
    if (name == u"IDFSTGRP")
        return core_->Alternative();
    return {};
}

void TUdFstForm::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
}

// ---- layout ----------------------------------------------------------------------------------------

void TUdFstForm::restoreLayout()
{
    const TUdFstFormCore::TLayout layout = core_->StoredLayout();
    qlmst::RestoreRationSplitters(splHorizontal_, splVertical_, layout);
    pnlSelect_->setVisible(isNull(layout.Select) || layout.Select.toBool());
    if (!isNull(layout.Archived))
        SetShowArchived(layout.Archived.toBool());
    layoutRestored_ = true;
}

void TUdFstForm::storeLayout()
{
    TUdFstFormCore::TLayout layout;
    layout.SplitV = pnlDataTop_->height();
    layout.SplitHL = splHorizontal_->sizes().value(0);
    layout.SplitH = pnlProperties_->width();
    layout.Select = !pnlSelect_->isHidden();
    layout.Archived = GetShowArchived();
    guarded([&] { core_->StoreLayout(layout); });
}

// ---- archived state and panel -----------------------------------------------------------------------

void TUdFstForm::SetShowArchived(bool show)
{
    guarded([&] { core_->SetShowArchived(show); });
    qlmst::SetArchivedToggle(sbnShowArchived_, show);
    applyArchivedState();
}

void TUdFstForm::applyArchivedState()
{
    const bool archived = core_->Archived();
    dbgFoder_->SetReadOnly(archived);
    dbgKontroll_->SetReadOnly(archived);
    if (Frame().ActiveChild() == this || !activated_) {
        const std::uint16_t bits = 0x04C0;
        Frame().SetChildEnabled(archived ? std::uint16_t(Frame().ChildEnabled & ~bits)
                                         : std::uint16_t(Frame().ChildEnabled | bits));
    }
    refreshPanel();
}

void TUdFstForm::refreshPanel()
{
    if (properties_.isEmpty())
        return;
    const bool archived = core_->Archived();
    const QVariantMap header = core_->Header();
    lblName_->setText(header.value(u"BENAMN"_s).toString());
    lblInterval_->setText(core_->BesUdfK.IsEmpty() ? QString() : core_->View().Title);
    const QVariant basis = header.value(u"KDUDFTYP"_s);
    lblBasis_->setText(isNull(basis) ? QString() : basis.toInt() == 0 ? u"Beräkna på vikt"_s : u"Beräkna på ålder"_s);
    for (TProperty *p : properties_) {
        const bool enabled = !archived && (!p->Enabled || p->Enabled());
        p->Label->setText(p->Caption());
        p->Label->setEnabled(enabled);
        p->Value->setEnabled(enabled);
        p->Value->setText(p->Text ? p->Text() : QString());
        p->Value->setToolTip(p->Hint ? p->Hint() : QString());
    }
    lblName_->setEnabled(!archived);
}

QString TUdFstForm::PropertyText(const QString &key) const
{
    for (const TProperty *p : properties_)
        if (p->Key == key)
            return p->Value->text();
    return {};
}

QString TUdFstForm::PropertyCaption(const QString &key) const
{
    for (const TProperty *p : properties_)
        if (p->Key == key)
            return p->Label->text();
    return {};
}

bool TUdFstForm::PropertyEnabled(const QString &key) const
{
    for (const TProperty *p : properties_)
        if (p->Key == key)
            return p->Value->isEnabled();
    return false;
}

bool TUdFstForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && !core_->Archived()) {
        if (watched == lblName_) {
            UdFstEdit(this);
            return true;
        }
        for (TProperty *p : properties_)
            if ((watched == p->Label || watched == p->Value) && p->DoubleClick) {
                p->DoubleClick();
                return true;
            }
    }
    return TShellChild::eventFilter(watched, event);
}

// ---- grids --------------------------------------------------------------------------------------------

void TUdFstForm::columnEntered(platform::ds::DataGrid &grid)
{
    Field *f = grid.SelectedField();
    if (!f)
        return;
    const int n = qlmst::LevelOfField(f->FieldName(), kIntervals);
    if (n >= 1) {
        core_->EnterInterval(n);
        grid.SetReadOnly(f->FieldName().startsWith(u"Line", Qt::CaseInsensitive) || core_->Archived());
    }
    for (TDBGridNew *g : {dbgFoder_, dbgKontroll_}) {
        g->viewport()->update();
        g->horizontalHeader()->viewport()->update();
    }
    refreshPanel();
}

void TUdFstForm::EnterColumn(bool feedGrid, const QString &field)
{
    TDBGridNew *g = feedGrid ? dbgFoder_ : dbgKontroll_;
    g->SetSelectedField(field);
    columnEntered(*g);
}

void TUdFstForm::feedFieldChanged(Field *field)
{
    if (!field)
        return;
    qlmst::TEditOutcome outcome = qlmst::TEditOutcome::Nothing;
    try {
        outcome = qlmst::ApplyLevelEdit(TGridKind::Feed, core_->BesUdfF, field->FieldName(), kIntervals);
    } catch (const platform::Exception &e) {
        field->SetValue(field->OldValue());
        ShowMessageDlg(e.message(), mtError, mbOKOnly);
        throw platform::EAbort();
    }
    if (outcome != qlmst::TEditOutcome::AmountChanged || TUdFstFormCore::AmountCalcRunning)
        return;
    core_->EnterInterval(field->Tag);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        core_->AmountEdited();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        shell::ReportException(std::current_exception());
        refreshPanel();
        throw platform::EAbort();
    }
    QApplication::restoreOverrideCursor();
    refreshPanel();
}

void TUdFstForm::controlFieldChanged(Field *field)
{
    if (!field)
        return;
    try {
        qlmst::ApplyLevelEdit(TGridKind::Control, core_->BesUdfFK, field->FieldName(), kIntervals);
    } catch (const platform::Exception &e) {
        field->SetValue(field->OldValue());
        ShowMessageDlg(e.message(), mtError, mbOKOnly);
        throw platform::EAbort();
    }
}

void TUdFstForm::titleMouse(platform::ds::DataGrid &grid, Qt::MouseButton button, int x, int y, bool press)
{
    const bool feed = &grid == dbgFoder_;
    QPoint &pressPos = feed ? titlePressFeed_ : titlePressControl_;
    int column = -1;
    const int code =
        press ? GridTitleMouseDown(grid, x, y, column, pressPos) : GridTitleMouseUp(grid, x, y, column, pressPos);
    Field *f = column >= 0 ? grid.ColumnField(column) : nullptr;
    if (!f)
        return;
    if (button == Qt::LeftButton && code == 5) {
        EnterColumn(feed, f->FieldName());
        return;
    }
    if (button != Qt::RightButton || !press || !(code == 3 || code == 5 || code == 2))
        return;
    guarded([&] { (feed ? core_->BesUdfF : core_->BesUdfFK).CheckBrowseMode(); });
    EnterColumn(feed, f->FieldName());
    const QStringList items = TitleMenuItems(feed, f->FieldName());
    if (items.isEmpty())
        return;
    QMenu menu(this);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i] == u"-") {
            menu.addSeparator();
            continue;
        }
        QAction *a = menu.addAction(items[i]);
        a->setData(i);
        if (items[i] == u"Klistra in inställningar")
            a->setEnabled(!core_->Clipboard.IsEmpty());
    }
    if (QAction *chosen = menu.exec(grid.mapToGlobal(QPoint(x, y))))
        RunTitleMenuItem(feed, f->FieldName(), chosen->data().toInt());
}

QStringList TUdFstForm::TitleMenuItems(bool feedGrid, const QString &field) const
{
    const TGridKind grid = feedGrid ? TGridKind::Feed : TGridKind::Control;
    const QStringList clipboard{u"Kopiera inställningar"_s, u"Klistra in inställningar"_s};
    QStringList items;
    switch (qlmst::RoleOfField(grid, field)) {
    case TLevelRole::Lock: items = IntervalRemovalCaptions(grid, TRemoval::Lock); break;
    case TLevelRole::Lower: items = IntervalRemovalCaptions(grid, TRemoval::Lower); break;
    case TLevelRole::Upper: items = IntervalRemovalCaptions(grid, TRemoval::Upper); break;
    case TLevelRole::Value: return feedGrid ? QStringList() : clipboard;
    default: return {};
    }
    if (!feedGrid)
        items << u"-"_s << clipboard;
    return items;
}

void TUdFstForm::RunTitleMenuItem(bool feedGrid, const QString &field, int item)
{
    const TGridKind grid = feedGrid ? TGridKind::Feed : TGridKind::Control;
    const TLevelRole role = qlmst::RoleOfField(grid, field);
    const int level = qlmst::LevelOfField(field, kIntervals);
    if (level == 0)
        return;
    guarded([&] {
        if (!feedGrid && (role == TLevelRole::Value || item >= 3)) {
            const int clip = role == TLevelRole::Value ? item : item - 3;
            if (clip == 0)
                core_->CopyControlSettings(level);
            else if (!core_->Clipboard.IsEmpty())
                core_->PasteControlSettings(level);
            return;
        }
        if (item < 0 || item > 1)
            return;
        const TRemoval what = role == TLevelRole::Lock    ? TRemoval::Lock
                              : role == TLevelRole::Lower ? TRemoval::Lower
                                                          : TRemoval::Upper;
        // "aktuellt" is the interval made current by the title click
        core_->RemoveSettings(grid, what, item == 1, core_->Level());
    });
}

// ---- commands ---------------------------------------------------------------------------------------

void TUdFstForm::RecalculateRation(int kind, const QString &selection)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        core_->RecalculateRation(kind, selection);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        refreshPanel();
        throw;
    }
    QApplication::restoreOverrideCursor();
    refreshPanel();
}

void TUdFstForm::CreateFeedMixture()
{
    if (core_->Archived() || !NorForData || !core_->HasRation())
        return;
    core_->BesUdfF.DisableControls();
    try {
        core_->CreateFeedMixture(*NorForData, this);
    } catch (...) {
        core_->BesUdfF.EnableControls();
        shell::ReportException(std::current_exception());
        return;
    }
    core_->BesUdfF.EnableControls();
}

void TUdFstForm::FstGrpEdit()
{
    guarded([&] { core_->PostGrids(); });
    QVariantMap io;
    const QVariant alternative = core_->Alternative();
    io[u"StartAlternative"_s] = isNull(alternative) || alternative.toInt() < 1 ? 1 : alternative.toInt();
    guarded([&] { Frame().RunDialog(shell::wnd::FstGrpEdit, io); });
    Frame().RefreshActiveData();
}

void TUdFstForm::RasEdit()
{
    QVariantMap io;
    io[u"KoenTab"_s] = core_->Header().value(u"KDDJTYP"_s).toInt() == 2 ? 0 : 1;
    guarded([&] { Frame().RunDialog(shell::wnd::RasEdit, io); });
    guarded([&] { RefreshDataSet(core_->BesRasIns, true); });
    refreshPanel();
}

void TUdFstForm::ControlsEdit()
{
    QVariantMap io;
    io[u"SelParMode"_s] = 16;
    int result = QDialog::Rejected;
    guarded([&] { result = Frame().RunDialog(shell::wnd::FskEdit, io); });
    if (result == QDialog::Accepted) {
        RefreshDataSet(core_->RappDefNF, true);
        RefreshDataSet(core_->BesUdfFK, true);
    }
}

void TUdFstForm::UdFstEdit(QObject *sender)
{
    guarded([&] { core_->PostGrids(); });
    const bool deleting = sender && (sender == Frame().Button(shell::TBtn::DeleteBtn) ||
                                     sender == Frame().Action(shell::TCmd::EditDelete));
    const bool adding =
        sender && (sender == Frame().Button(shell::TBtn::NewBtn) || sender == Frame().Action(shell::TCmd::EditNew));
    if (deleting && !core_->HasRation())
        return;
    QVariantMap io;
    io[u"ShowArchived"_s] = GetShowArchived();
    if (core_->HasRation())
        io[u"IdUdFst"_s] = core_->IdUdFst();
    io[u"StartAction"_s] = adding ? 1 : deleting ? 2 : 0;
    const bool wasEmpty = core_->BesUdf.IsEmpty();
    int result = QDialog::Rejected;
    guarded([&] { result = Frame().RunDialog(shell::wnd::UdFstEdit, io); });
    const int remembered = result == QDialog::Accepted || wasEmpty ? io.value(u"IdUdFst"_s).toInt() : 0;
    guarded([&] { core_->Refresh(); });
    if (remembered > 0)
        core_->LocateRation(remembered);
    BuildGridColumns();
    applyArchivedState();
}

} // namespace udf
