#include "Qlmst/QlmstForm.h"

#include "Qlmst/CreateFeedMixture.h"
#include "Qlmst/EditorDialog.h"
#include "Qlmst/FeedAmountEditor.h"
#include "Qlmst/QlmsmDlg.h"
#include "app/DBGridNew.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/KtoBer.h"
#include "app/MessageDlg.h"
#include "app/shell/CommandTable.h"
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
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using platform::ds::Field;

namespace qlmst {

namespace {

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

QString text(const QVariant &v) { return isNull(v) ? QString() : v.toString(); }

QString number(const QVariant &v, int decimals)
{
    return isNull(v) ? QString() : QLocale(QLocale::Swedish).toString(v.toDouble(), 'f', decimals);
}

QString choice(const QVariant &v, const QStringList &texts)
{
    return isNull(v) ? QString() : texts.value(v.toInt());
}

} // namespace

// One read-only line of the property panel.
struct TQlmstForm::TProperty {
    QString Caption;
    QLabel *Label = nullptr;
    QLabel *Value = nullptr;
    std::function<QString()> Text;
    std::function<QString()> Hint;
    std::function<bool()> Enabled;   // empty: enabled unless archived
    std::function<void()> DoubleClick;
    bool KeepsEnabled = false;       // stays enabled for archived rations
};

TQlmstForm::TQlmstForm(shell::TMainForm &frame, std::unique_ptr<TFoderstatNF> calc)
    : TShellChild(frame, shell::wnd::Qlmst, 1), calc_(std::move(calc))
{
    setWindowTitle(u"Quelmirastat"_s);
    setProperty("helpContext", 990);
    if (!calc_) {
        try {
            calc_ = std::make_unique<TFoderstatNF>(this);
        } catch (...) {
            // without the component the window still edits; calculations are refused
        }
    }
    const int plan = PeriodAddMonths(Globals ? Globals->IdPnr : 0, 1);
    core_ = std::make_unique<TQlmstFormCore>(DbGlobals->CurBesConnection.get(), plan);
    core_->Calc = calc_.get();
    if (NorForData && NorForData->cdsHerdFeedStuff.Active()) {
        CloneClientCursor(NorForData->cdsHerdFeedStuff, feedStuffClone_, false);
        feedStuffClone_.SetIndexFieldNames(u"FormattedFeedStuffID"_s);
    }
    core_->FeedName = [this](const QString &id) {
        if (!feedStuffClone_.Active())
            return QString();
        const QVariant name = feedStuffClone_.Lookup(u"FormattedFeedStuffID"_s, id, u"Name"_s);
        return isNull(name) ? QString() : name.toString();
    };
    core_->ControlLabel = [](const QString &id) {
        if (!NorForData || !NorForData->cdsFRCParameter.Active())
            return QString();
        const QVariantList v =
            NorForData->cdsFRCParameter.Lookup(u"FRCParameterID"_s, id, u"ShortName;Unit"_s).toList();
        return v.isEmpty() || isNull(v.value(0)) ? QString() : v.value(0).toString() + u", "_s + v.value(1).toString();
    };
    core_->OnColumnChanged = [this] {
        if (!closing_) {
            BuildGridColumns();
            applyArchivedState();
        }
    };
    buildWidgets();
    core_->Open();
    wireGrids();
    BuildGridColumns();
    applyArchivedState();
}

TQlmstForm::~TQlmstForm()
{
    closing_ = true;
    core_->OnColumnChanged = nullptr;
    for (TDBGridNew *g : {dbgSelect_, dbgFoder_, dbgKontroll_})
        if (g)
            g->SetDataSource(nullptr);
    qDeleteAll(properties_);
}

shell::TShellChild *NewQlmstForm(shell::TMainForm &frame)
{
    if (!DbGlobals || !DbGlobals->CurBesConnected())
        return nullptr;
    return new TQlmstForm(frame);
}

// ---- widgets ------------------------------------------------------------------------------------

void TQlmstForm::buildWidgets()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splHorizontal_ = new QSplitter(Qt::Horizontal, this);
    splHorizontal_->setObjectName(u"splHorizontal"_s);
    splHorizontal_->setChildrenCollapsible(false);
    layout->addWidget(splHorizontal_);
    buildList();
    buildProperties();
    buildGrids();
    splHorizontal_->setStretchFactor(2, 1);
    splHorizontal_->setSizes({140, 310, 800});
}

void TQlmstForm::buildList()
{
    pnlSelect_ = new QWidget(splHorizontal_);
    pnlSelect_->setObjectName(u"pnlSelect"_s);
    pnlSelect_->setMinimumWidth(121);
    auto *v = new QVBoxLayout(pnlSelect_);
    v->setContentsMargins(2, 2, 2, 2);
    sbnShowArchived_ = new QToolButton(pnlSelect_);
    sbnShowArchived_->setObjectName(u"sbnShowArchived"_s);
    sbnShowArchived_->setCheckable(true);
    sbnShowArchived_->setText(u"Visar inte arkiverade"_s);
    sbnShowArchived_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(sbnShowArchived_, &QToolButton::clicked, this, [this](bool down) { SetShowArchived(down); });
    sbnShowArchived_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    v->addWidget(sbnShowArchived_);
    dbgSelect_ = new TDBGridNew(pnlSelect_);
    dbgSelect_->setObjectName(u"dbgSelect"_s);
    dbgSelect_->SetDataSource(&core_->dsrBesTyp);
    dbgSelect_->SetSelected({FormatSelectedEntry(u"BENAMN"_s, 20, u"Namn"_s, true, QString())});
    dbgSelect_->SetReadOnly(true);
    dbgSelect_->SetRowSelect(true);
    dbgSelect_->SetFillLastColumn(true);
    dbgSelect_->SetShowIndicator(false);
    dbgSelect_->OnDblClick = [this](platform::ds::DataGrid &) { QlmstEdit(this); };
    dbgSelect_->OnCalcCellColors = [this](platform::ds::DataGrid &, Field *, bool, platform::ds::CellAttributes &a) {
        if (core_->BesTyp.Active() && core_->BesTyp.FindField(u"KDARKIV"_s) &&
            core_->BesTyp.FieldByName(u"KDARKIV"_s).AsBoolean())
            a.Text = palette().color(QPalette::Disabled, QPalette::Text);
    };
    v->addWidget(dbgSelect_, 1);
    pmuSelect_ = new QMenu(this);
    pmuSelect_->addAction(u"&Inställningar..."_s, this, [this] { QlmstEdit(this); });
    pmuSelect_->addSeparator();
    QAction *archived = pmuSelect_->addAction(u"&Visa arkiverade"_s);
    archived->setCheckable(true);
    connect(archived, &QAction::triggered, this, [this](bool on) { SetShowArchived(on); });
    connect(pmuSelect_, &QMenu::aboutToShow, this, [this, archived] { archived->setChecked(GetShowArchived()); });
    dbgSelect_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgSelect_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmuSelect_->exec(dbgSelect_->viewport()->mapToGlobal(p)); });
}

void TQlmstForm::buildProperties()
{
    pnlProperties_ = new QWidget(splHorizontal_);
    pnlProperties_->setFocusPolicy(Qt::ClickFocus);
    pnlProperties_->setObjectName(u"pnlProperties"_s);
    pnlProperties_->setMinimumWidth(178);
    auto *v = new QVBoxLayout(pnlProperties_);
    v->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    sbnHideSelect_ = new QToolButton(pnlProperties_);
    sbnHideSelect_->setObjectName(u"sbnHideSelect"_s);
    sbnHideSelect_->setText(u"<"_s);
    connect(sbnHideSelect_, &QToolButton::clicked, this, [this] { showList(false); });
    sbnShowSelect_ = new QToolButton(pnlProperties_);
    sbnShowSelect_->setText(u">"_s);
    sbnShowSelect_->setObjectName(u"sbnShowSelect"_s);
    sbnShowSelect_->hide();
    connect(sbnShowSelect_, &QToolButton::clicked, this, [this] { showList(true); });
    lblName_ = new QLabel(pnlProperties_);
    lblName_->setObjectName(u"lblBenamn"_s);
    lblName_->setAlignment(Qt::AlignCenter);
    QFont bold = lblName_->font();
    bold.setBold(true);
    lblName_->setFont(bold);
    lblName_->installEventFilter(this);
    top->addWidget(sbnHideSelect_);
    top->addWidget(sbnShowSelect_);
    top->addWidget(lblName_, 1);
    v->addLayout(top);
    auto *columnRow = new QHBoxLayout;
    dbnQlmstPrior_ = new QToolButton(pnlProperties_);
    dbnQlmstPrior_->setObjectName(u"dbnQlmstPrior"_s);
    dbnQlmstPrior_->setArrowType(Qt::LeftArrow);
    connect(dbnQlmstPrior_, &QToolButton::clicked, this, [this] {
        core_->PostGrids();
        core_->BesTypK.Prior();
    });
    dbnQlmstNext_ = new QToolButton(pnlProperties_);
    dbnQlmstNext_->setObjectName(u"dbnQlmstNext"_s);
    dbnQlmstNext_->setArrowType(Qt::RightArrow);
    connect(dbnQlmstNext_, &QToolButton::clicked, this, [this] {
        core_->PostGrids();
        core_->CurrentLevel = 1;   // the dry-cow weight follows level 1 on arrival
        core_->BesTypK.Next();
    });
    lblColumn_ = new QLabel(pnlProperties_);
    lblColumn_->setObjectName(u"lblBeqlmstk"_s);
    lblColumn_->setAlignment(Qt::AlignCenter);
    lblColumn_->setFont(bold);
    columnRow->addWidget(dbnQlmstPrior_);
    columnRow->addWidget(lblColumn_, 1);
    columnRow->addWidget(dbnQlmstNext_);
    v->addLayout(columnRow);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    // the fields scroll when the window is lower than they are
    v->addWidget(platform::ui::ScrolledLayout(form, pnlProperties_, Qt::Vertical), 1);
    TQlmstFormCore &c = *core_;
    auto header = [&c](const char *f) { return c.HasRation() ? c.BesTyp.FieldByName(QLatin1String(f)).Value() : QVariant(); };
    auto column = [&c](const QString &f) {
        return c.BesTypK.Active() && !c.BesTypK.IsEmpty() ? c.BesTypK.FieldByName(f).Value() : QVariant();
    };
    auto level = [&c](const char *base) { return Lvl(base, c.Level()); };
    auto firstCalvers = [header] { return header("KDFKIKO").toBool(); };
    auto cmd = [this](shell::TCmd command, bool swallow = false) {
        return [this, command, swallow] { runFrameCommand(command, swallow); };
    };
    auto add = [&](const QString &caption, std::function<QString()> textOf, std::function<void()> dbl = {},
                   std::function<QString()> hint = {}, std::function<bool()> enabled = {}) {
        auto *p = new TProperty;
        p->Caption = caption;
        p->Label = new QLabel(caption, pnlProperties_);
        p->Value = new QLabel(pnlProperties_);
        p->Value->setFrameShape(QFrame::StyledPanel);
        p->Value->setMinimumWidth(90);
        // a click on a read-only field takes the keys there, away from the grids
        p->Value->setFocusPolicy(Qt::ClickFocus);
        p->Value->setObjectName(caption);
        p->Text = std::move(textOf);
        p->DoubleClick = std::move(dbl);
        p->Hint = std::move(hint);
        p->Enabled = std::move(enabled);
        if (p->DoubleClick) {
            p->Label->installEventFilter(this);
            p->Value->installEventFilter(this);
        }
        form->addRow(p->Label, p->Value);
        properties_ << p;
    };
    add(u"Sen beräkning"_s,
        [=, &c] {
            const QVariant date = column(level("DAOPT")), kind = column(level("KDOPTTYP"));
            if (isNull(date) && c.CalcNote.Applies(c.IdQlmstK(), c.Level()))
                return c.CalcNote.Text();
            QString t = isNull(date) ? QString() : date.toDateTime().toString(u"yyyy-MM-dd"_s);
            if (!isNull(kind))
                t += u"  "_s + ConstraintKindText(kind.toInt(), column(level("KDOPTSTA")).toInt(), false);
            return t;
        },
        cmd(shell::TCmd::InstOpt),
        [=, &c] {
            const QVariant kind = column(level("KDOPTTYP")), code = column(level("KDOPTSTA"));
            if (isNull(column(level("DAOPT"))) && c.CalcNote.Applies(c.IdQlmstK(), c.Level()))
                return c.CalcNote.Hint();
            if (kind.toInt() == 1)
                return u"Konsekvensberäkning"_s;
            return isNull(code) ? QString() : LpStatusText(code.toInt());
        });
    add(
        u"Grupp nr"_s, [=] { return header("IDDJGRP").toInt() == 0 ? QString() : text(header("IDDJGRP")); },
        cmd(shell::TCmd::InstGrp),
        [=] { return Globals ? Globals->AnimalGroupName(header("IDDJGRP").toInt()) : QString(); });
    add(u"Antal djur"_s, [=] { return text(column(u"ANDJUR"_s)); });
    add(
        u"Foderstatsalt nr"_s, [=] { return text(header("IDFSTGRP")); }, [this] { FstGrpEdit(); },
        [=] { return Globals ? Globals->FeedGroupName(header("IDFSTGRP").toInt()) : QString(); });
    add(
        u"Ras nr"_s, [=] { return text(header("KDRAS")); }, cmd(shell::TCmd::InstRas, true),
        [=] { return Globals ? Globals->BreedAbbreviation(header("KDRAS").toInt()) : QString(); });
    add(u"Andel 1:a kalvare %"_s, [=] { return firstCalvers() ? text(header("PCFK")) : QString(); }, {}, {},
        firstCalvers);
    add(u"Avk 1:a kalvare %"_s, [=] { return firstCalvers() ? text(header("PCAVKFK")) : QString(); }, {}, {},
        firstCalvers);
    add(u"Avkastning"_s, [=] { return text(column(level("VIAVK"))); });
    add(u"Fett %"_s, [=] { return number(column(u"PCFETT"_s), 1); });
    add(u"Protein %"_s, [=] { return number(column(u"PCPROT"_s), 1); });
    add(u"Dagar efter kalvning"_s, [=] { return text(column(u"ANDAGEKLV"_s)); });
    add(u"Dräktighetsdagar"_s, [&c] { return c.BesTypK.IsEmpty() ? QString() : text(c.GestationDay()); });
    add(u"Aktuell vikt kg"_s, [&c] { return c.BesTypK.IsEmpty() ? QString() : text(c.CurrentWeight()); });
    add(u"Akt vikt 1:a kalvare kg"_s, [=] { return firstCalvers() ? text(header("VILVIKTFK")) : QString(); }, {}, {},
        firstCalvers);
    auto breed = [&c](const char *f) {
        return c.BesRasIns.Active() && !c.BesRasIns.IsEmpty() && c.HasRation() &&
                       c.BesRasIns.FieldByName(u"KDRAS"_s).AsInteger() == c.BesTyp.FieldByName(u"KDRAS"_s).AsInteger()
                   ? text(c.BesRasIns.FieldByName(QLatin1String(f)).Value())
                   : QString();
    };
    auto settings = [&c](const char *f) {
        return c.BesVar.Active() && !c.BesVar.IsEmpty() ? c.BesVar.FieldByName(QLatin1String(f)).Value() : QVariant();
    };
    add(u"Förväntad vuxenvikt kg"_s, [=] { return breed("VIFVUXVIKT"); }, cmd(shell::TCmd::InstRas, true));
    add(u"Tillväxt 1:a kalvare kg/dag"_s, [=] { return number(settings("VIKGFKTILL"), 1); },
        cmd(shell::TCmd::InstFst, true), {},
        [=] { return column(u"IDFSTTYP"_s).toInt() != 1 || firstCalvers(); });
    add(u"Vikt/hullpoäng kg"_s, [=] { return breed("VIKDHULL"); }, cmd(shell::TCmd::InstRas, true));
    add(u"Mjölkpris öre/kg ECM"_s, [=] { return text(settings("PROREECM")); }, cmd(shell::TCmd::InstFst, true));
    auto group = [&c](const char *f) {
        return c.BesDjGrp.Active() && !c.BesDjGrp.IsEmpty() && c.HasRation() &&
                       c.BesDjGrp.FieldByName(u"IDDJGRP"_s).AsInteger() == c.BesTyp.FieldByName(u"IDDJGRP"_s).AsInteger()
                   ? c.BesDjGrp.FieldByName(QLatin1String(f)).Value()
                   : QVariant();
    };
    add(u"Stall"_s, [=] { return choice(group("KDSTALLTYP"), {u"Lösdrift - kall"_s, u"Lösdrift - varm"_s, u"Uppbundet"_s}); },
        cmd(shell::TCmd::InstGrp));
    add(u"Krf blandat i grf"_s, [=] { return choice(header("KDUFSYSKRF"), {u"Allt"_s, u"Del av"_s, u"Inget"_s}); },
        [this] { FstGrpEdit(); });
    add(u"Bete"_s, [=] { return choice(group("KDBETE"), {u"Produktion"_s, u"Motion"_s, u"Dispens"_s}); },
        cmd(shell::TCmd::InstGrp));
    add(u"Bete aktuellt"_s, [=] { return isNull(group("KDBETEAKT")) ? QString() : (group("KDBETEAKT").toBool() ? u"Ja"_s : u"Nej"_s); },
        cmd(shell::TCmd::InstGrp));
}

void TQlmstForm::buildGrids()
{
    pnlData_ = new QWidget(splHorizontal_);
    pnlData_->setObjectName(u"pnlData"_s);
    auto *v = new QVBoxLayout(pnlData_);
    v->setContentsMargins(0, 0, 0, 0);
    splVertical_ = new QSplitter(Qt::Vertical, pnlData_);
    splVertical_->setChildrenCollapsible(false);
    v->addWidget(splVertical_);
    pnlDataTop_ = new QWidget(splVertical_);
    pnlDataTop_->setObjectName(u"pnlDataTop"_s);
    auto *top = new QVBoxLayout(pnlDataTop_);
    top->setContentsMargins(0, 0, 0, 0);
    dbgFoder_ = new TDBGridNew(pnlDataTop_);
    dbgFoder_->setObjectName(u"dbgFoder"_s);
    dbgFoder_->SetScrollBars(TDBGridNew::TScrollStyle::Both);
    top->addWidget(dbgFoder_);
    pnlDataBottom_ = new QWidget(splVertical_);
    pnlDataBottom_->setObjectName(u"pnlDataBottom"_s);
    auto *bottom = new QVBoxLayout(pnlDataBottom_);
    bottom->setContentsMargins(0, 0, 0, 0);
    dbgKontroll_ = new TDBGridNew(pnlDataBottom_);
    dbgKontroll_->setObjectName(u"dbgKontroll"_s);
    dbgKontroll_->SetScrollBars(TDBGridNew::TScrollStyle::Both);
    bottom->addWidget(dbgKontroll_);
    splVertical_->setSizes({300, 300});
}

void TQlmstForm::wireGrids()
{
    dbgFoder_->SetDataSource(&core_->dsrBesQlm);
    dbgKontroll_->SetDataSource(&core_->dsrBesQlmK);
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
            if (!f)
                return;
            a.Alignment = f->Alignment() | Qt::AlignVCenter;
            if (f->Tag == core_->Level() && core_->CurrentLevel > 0)
                a.Background = palette().color(QPalette::Light);
        };
    }
    // the group half and a title half of two lines ("Fodermedel~ ", "Giva, kg")
    dbgFoder_->SetTitleLines(4);
    dbgKontroll_->SetTitleLines(1);
    dbgFoder_->OnFieldChanged = [this](platform::ds::DataGrid &, Field *f) { feedFieldChanged(f); };
    dbgKontroll_->OnFieldChanged = [this](platform::ds::DataGrid &, Field *f) { controlFieldChanged(f); };
    dbgFoder_->OnDblClick = [this](platform::ds::DataGrid &) {
        if (!isNull(core_->Alternative()))
            runFrameCommand(shell::TCmd::InstFstGrp);
    };
    dbgKontroll_->OnDblClick = [this](platform::ds::DataGrid &) { ControlsEdit(); };
    dbgFoder_->OnCalcCellColors = [this](platform::ds::DataGrid &, Field *f, bool, platform::ds::CellAttributes &a) {
        if (f && RoleOfField(TGridKind::Feed, f->FieldName()) == TLevelRole::Separator)
            a.Background = palette().color(QPalette::Button);
    };
    dbgKontroll_->OnCalcCellColors = [this](platform::ds::DataGrid &, Field *f, bool, platform::ds::CellAttributes &a) {
        a.Text = Qt::black;
        a.Font.setBold(false);
        if (f && RoleOfField(TGridKind::Control, f->FieldName()) == TLevelRole::Separator)
            a.Background = palette().color(QPalette::Button);
        if (!f || RoleOfField(TGridKind::Control, f->FieldName()) != TLevelRole::Value)
            return;
        const TStateLook look = ControlStateLook(core_->ControlStateAt(f->Tag));
        a.Text = look.Text;
        a.Font.setBold(look.Bold);
        if (look.Background.isValid())
            a.Background = look.Background;
    };
    dbgKontroll_->OnMouseMove = [this](platform::ds::DataGrid &, Qt::KeyboardModifiers, int x, int y) { controlHint(x, y); };
    dbgFoder_->setMouseTracking(true);
    dbgKontroll_->setMouseTracking(true);
    connect(dbgFoder_->horizontalScrollBar(), &QScrollBar::valueChanged, dbgKontroll_->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(dbgKontroll_->horizontalScrollBar(), &QScrollBar::valueChanged, dbgFoder_->horizontalScrollBar(),
            &QScrollBar::setValue);
}

void TQlmstForm::BuildGridColumns()
{
    if (!dbgFoder_)
        return;
    const QStringList titles = core_->LevelTitles();
    const QString selected = dbgFoder_->SelectedField() ? dbgFoder_->SelectedField()->FieldName() : QString();
    dbgFoder_->SetSelected(FeedGridLines(titles));
    dbgKontroll_->SetSelected(ControlGridLines(titles));
    for (TDBGridNew *g : {dbgFoder_, dbgKontroll_})
        for (int c = 0; c < g->ColumnCount(); ++c)
            if (Field *f = g->ColumnField(c); f && f->FieldName().startsWith(u"Line"))
                g->setColumnWidth(c, 6);
    TagLevelFields(core_->BesQlm, core_->Tables.Levels);
    TagLevelFields(core_->BesQlmK, core_->Tables.Levels);
    const double step = FeedAmountStep(core_->BesVar.Active() && !core_->BesVar.IsEmpty()
                                           ? core_->BesVar.FieldByName(u"SIFODGIVA"_s).Value()
                                           : QVariant());
    for (int n = 1; n <= core_->Tables.Levels; ++n) {
        if (titles.value(n - 1).isEmpty())
            continue;
        for (TLevelRole role : {TLevelRole::Value, TLevelRole::Lower, TLevelRole::Upper}) {
            const QString name = LevelField(TGridKind::Feed, role, n);
            core_->BesQlm.FieldByName(name).SetDisplayFormat(u"#0.00"_s);
            dbgFoder_->SetCellEditor(name, [this, step, name](QWidget *parent) {
                return NewFeedAmountEditor(parent, step, [this, name](double v) {
                    return WriteSteppedAmount(core_->BesQlm, name, v, [this](Field *f) { feedFieldChanged(f); });
                });
            });
        }
    }
    // the current level follows the rebuilt grid: F11 and the panel address a level it shows
    const int level = LevelShownAfterRebuild(titles, core_->CurrentLevel);
    if (!selected.isEmpty() && dbgFoder_->Model()->ColumnOfField(selected) >= 0)
        dbgFoder_->SetSelectedField(selected);
    else if (level > 0)
        dbgFoder_->SetSelectedField(LevelField(TGridKind::Feed, TLevelRole::Value, level));
    if (!dbgFoder_->SelectedField() || LevelOfField(dbgFoder_->SelectedField()->FieldName(), core_->Tables.Levels) < 1)
        core_->CurrentLevel = level;
    // the column-enter step; the first-calver fields and the yield caption follow the ration
    columnEntered(*dbgFoder_);
}

// ---- protocol -------------------------------------------------------------------------------------

void TQlmstForm::FormActivate(QObject *sender)
{
    if ((sender == &Frame() && Frame().AppActivating) || core_->Busy)
        return;
    Frame().SetActiveDataSource(this, &core_->dsrBesTyp, shell::src::New | shell::src::Delete, 0);
    Frame().SetChildButtons(0x4680);
    if (QAction *fsm = Frame().Button(shell::TBtn::FsmBtn))
        if (QAction *item = Frame().Action(shell::TCmd::InstQlmsm))
            fsm->setToolTip(item->toolTip());
    if (!layoutRestored_)
        restoreLayout();
    Frame().UpdateTabSet(this);
    Frame().RefreshActiveData();
    BuildGridColumns();
    applyArchivedState();
    activated_ = true;
    if (core_->BesTyp.IsEmpty() && !QApplication::activeModalWidget())
        QlmstEdit(this);
}

void TQlmstForm::FormDeactivate(QObject *sender)
{
    if ((sender == &Frame() && Frame().AppDeactivating) || core_->Busy)
        return;
    if (!closing_ && Frame().ActiveChild() == this)
        return;
    Frame().ClearActiveDataSource();
}

bool TQlmstForm::FormCloseQuery()
{
    closing_ = true;
    try {
        core_->PostGrids();
    } catch (...) {
        core_->BesQlm.Cancel();
        core_->BesQlmK.Cancel();
    }
    storeLayout();
    return true;
}

QVariant TQlmstForm::CurrentValue(const QString &name) const
{
    if (name == u"IDQLMST")
        return core_->IdQlmst();
    if (name == u"IDQLMSTK")
        return core_->IdQlmstK();
    if (name == u"IDFSTGRP")
        return core_->Alternative();
    return {};
}

void TQlmstForm::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
}

void TQlmstForm::runFrameCommand(shell::TCmd command, bool swallow)
{
    try {
        Frame().RunCommand(command);
    } catch (...) {
        if (!swallow)
            shell::ReportException(std::current_exception());
    }
    refreshPanel();
}

// ---- layout ----------------------------------------------------------------------------------------

void TQlmstForm::restoreLayout()
{
    const TQlmstFormCore::TLayout layout = core_->StoredLayout();
    RestoreRationSplitters(splHorizontal_, splVertical_, layout);
    showList(isNull(layout.Select) || layout.Select.toBool());
    if (!isNull(layout.Archived))
        SetShowArchived(layout.Archived.toBool());
    layoutRestored_ = true;
}

void TQlmstForm::storeLayout()
{
    TQlmstFormCore::TLayout layout;
    layout.SplitV = pnlDataTop_->height();
    layout.SplitHL = pnlSelect_->isVisible() ? pnlSelect_->width() : splHorizontal_->sizes().value(0);
    layout.SplitH = pnlProperties_->width();
    layout.Select = !pnlSelect_->isHidden();
    layout.Archived = GetShowArchived();
    try {
        core_->StoreLayout(layout);
    } catch (...) {
        shell::ReportException(std::current_exception());
    }
}

void TQlmstForm::showList(bool show)
{
    pnlSelect_->setVisible(show);
    sbnHideSelect_->setVisible(show);
    sbnShowSelect_->setVisible(!show);
}

void TQlmstForm::resizeEvent(QResizeEvent *event) { TShellChild::resizeEvent(event); }

// ---- archived state and panel -----------------------------------------------------------------------

void TQlmstForm::SetShowArchived(bool show)
{
    core_->SetShowArchived(show);
    SetArchivedToggle(sbnShowArchived_, show);
    applyArchivedState();
}

void TQlmstForm::applyArchivedState()
{
    const bool archived = core_->Archived();
    dbgFoder_->SetReadOnly(archived);
    dbgKontroll_->SetReadOnly(archived);
    for (TProperty *p : properties_)
        for (QLabel *l : {p->Label, p->Value})
            l->setCursor(p->DoubleClick && !archived ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (Frame().ActiveChild() == this || !activated_) {
        const std::uint16_t bits = 0x04D0;
        Frame().SetChildEnabled(archived ? std::uint16_t(Frame().ChildEnabled & ~bits)
                                         : std::uint16_t(Frame().ChildEnabled | bits));
    }
    refreshPanel();
}

void TQlmstForm::refreshPanel()
{
    if (properties_.isEmpty())
        return;
    const bool archived = core_->Archived();
    lblName_->setText(core_->HasRation() ? core_->BesTyp.FieldByName(u"BENAMN"_s).AsString() : QString());
    lblColumn_->setText(core_->BesTypK.Active() && !core_->BesTypK.IsEmpty() ? ColumnTitle(core_->Column()) : QString());
    for (TProperty *p : properties_) {
        const bool enabled = !archived && (!p->Enabled || p->Enabled());
        p->Label->setEnabled(enabled);
        p->Value->setEnabled(enabled);
        p->Value->setText(p->Text ? p->Text() : QString());
        p->Value->setToolTip(p->Hint ? p->Hint() : QString());
        if (p->Caption == u"Avkastning")
            p->Label->setText(u"Avkastning"_s + core_->UnitText());
    }
    lblName_->setEnabled(!archived);
}

QString TQlmstForm::PropertyText(const QString &caption) const
{
    for (const TProperty *p : properties_)
        if (p->Caption == caption)
            return p->Value->text();
    return {};
}

QString TQlmstForm::PropertyHint(const QString &caption) const
{
    for (const TProperty *p : properties_)
        if (p->Caption == caption)
            return p->Value->toolTip();
    return {};
}

bool TQlmstForm::PropertyEnabled(const QString &caption) const
{
    for (const TProperty *p : properties_)
        if (p->Caption == caption)
            return p->Value->isEnabled();
    return false;
}

bool TQlmstForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && !core_->Archived()) {
        if (watched == lblName_) {
            QlmstEdit(this);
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

void TQlmstForm::columnEntered(platform::ds::DataGrid &grid)
{
    Field *f = grid.SelectedField();
    if (!f)
        return;
    const int n = LevelOfField(f->FieldName(), core_->Tables.Levels);
    if (n >= 1) {
        const bool changed = n != core_->CurrentLevel;
        core_->CurrentLevel = n;
        const bool separator = f->FieldName().startsWith(u"Line", Qt::CaseInsensitive);
        grid.SetReadOnly(separator || core_->Archived());
        const int category = core_->Column().value(u"IDFSTTYP"_s).toInt();
        if (changed && (category == 4 || category == 5))
            RefreshDataSet(core_->BesTypK, true);
    }
    dbgFoder_->viewport()->update();
    dbgKontroll_->viewport()->update();
    dbgFoder_->horizontalHeader()->viewport()->update();
    refreshPanel();
}

void TQlmstForm::EnterColumn(bool feedGrid, const QString &field)
{
    TDBGridNew *g = feedGrid ? dbgFoder_ : dbgKontroll_;
    g->SetSelectedField(field);
    columnEntered(*g);
}

void TQlmstForm::feedFieldChanged(Field *field)
{
    if (!field)
        return;
    TEditOutcome outcome = TEditOutcome::Nothing;
    try {
        outcome = ApplyLevelEdit(TGridKind::Feed, core_->BesQlm, field->FieldName(), core_->Tables.Levels);
    } catch (const platform::Exception &e) {
        field->SetValue(field->OldValue());
        ShowMessageDlg(e.message(), mtError, mbOKOnly);
        throw platform::EAbort();
    }
    if (outcome != TEditOutcome::AmountChanged || TQlmstFormCore::AmountCalcRunning)
        return;
    // the amount is stored and its level consequence-calculated at once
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

void TQlmstForm::controlFieldChanged(Field *field)
{
    if (!field)
        return;
    try {
        ApplyLevelEdit(TGridKind::Control, core_->BesQlmK, field->FieldName(), core_->Tables.Levels);
    } catch (const platform::Exception &e) {
        field->SetValue(field->OldValue());
        ShowMessageDlg(e.message(), mtError, mbOKOnly);
        throw platform::EAbort();
    }
}

void TQlmstForm::titleMouse(platform::ds::DataGrid &grid, Qt::MouseButton button, int x, int y, bool press)
{
    const bool feed = &grid == dbgFoder_;
    QPoint &pressPos = feed ? titlePressFeed_ : titlePressControl_;
    int column = -1;
    const int code = press ? GridTitleMouseDown(grid, x, y, column, pressPos) : GridTitleMouseUp(grid, x, y, column, pressPos);
    Field *f = column >= 0 ? grid.ColumnField(column) : nullptr;
    if (!f)
        return;
    if (button == Qt::LeftButton && code == 5) {
        EnterColumn(feed, f->FieldName());
    } else if (button == Qt::RightButton && press && (code == 3 || code == 5 || code == 2)) {
        guarded([&] { (feed ? core_->BesQlm : core_->BesQlmK).CheckBrowseMode(); });
        EnterColumn(feed, f->FieldName());
        openTitleMenu(feed, f->FieldName(), grid.mapToGlobal(QPoint(x, y)));
    }
}

QStringList TQlmstForm::TitleMenuItems(bool feedGrid, const QString &field) const
{
    const TGridKind grid = feedGrid ? TGridKind::Feed : TGridKind::Control;
    const TLevelRole role = RoleOfField(grid, field);
    const QStringList clipboard{u"Kopiera inställningar"_s, u"Klistra in inställningar"_s};
    QStringList items;
    switch (role) {
    case TLevelRole::Lock: items = RemovalCaptions(grid, TRemoval::Lock); break;
    case TLevelRole::Lower: items = RemovalCaptions(grid, TRemoval::Lower); break;
    case TLevelRole::Upper: items = RemovalCaptions(grid, TRemoval::Upper); break;
    case TLevelRole::Value:
        if (!feedGrid)
            return clipboard;
        return {};
    default: return {};
    }
    if (!feedGrid)
        items << u"-"_s << clipboard;
    return items;
}

void TQlmstForm::RunTitleMenuItem(bool feedGrid, const QString &field, int item)
{
    const TGridKind grid = feedGrid ? TGridKind::Feed : TGridKind::Control;
    const TLevelRole role = RoleOfField(grid, field);
    const int level = LevelOfField(field, core_->Tables.Levels);
    if (level == 0)
        return;
    guarded([&] {
        if (!feedGrid && (role == TLevelRole::Value || item >= 4)) {
            const int clip = role == TLevelRole::Value ? item : item - 4;
            if (clip == 0)
                core_->CopyControlSettings(level);
            else if (!core_->Clipboard.IsEmpty())
                core_->PasteControlSettings(level);
            return;
        }
        if (item < 0 || item > 2)
            return;
        const TRemoval what = role == TLevelRole::Lock    ? TRemoval::Lock
                              : role == TLevelRole::Lower ? TRemoval::Lower
                                                          : TRemoval::Upper;
        core_->RemoveSettings(grid, what, TScope(item), level);
    });
}

void TQlmstForm::openTitleMenu(bool feedGrid, const QString &field, const QPoint &globalPos)
{
    const QStringList items = TitleMenuItems(feedGrid, field);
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
    if (QAction *chosen = menu.exec(globalPos))
        RunTitleMenuItem(feedGrid, field, chosen->data().toInt());
}

void TQlmstForm::controlHint(int x, int y)
{
    int column = -1, row = -1;
    const int code = GridHintHitTest(*dbgKontroll_, x, y, column, row);
    Field *f = column >= 0 ? dbgKontroll_->ColumnField(column) : nullptr;
    if (code == 4 && f && f->FieldName() == u"ParamLabel" && row >= 0 && NorForData) {
        QString hint;
        core_->BesQlmK.WithBufferRow(row, [&] {
            const QVariantList v = NorForData->cdsFRCParameter
                                       .Lookup(u"FRCParameterID"_s, core_->BesQlmK.FieldByName(u"PARAMID"_s).Value(),
                                               u"Name;Unit"_s)
                                       .toList();
            if (!v.isEmpty() && !isNull(v.value(0)))
                hint = v.value(0).toString() + u", "_s + v.value(1).toString();
        });
        dbgKontroll_->setToolTip(hint);
    } else if (code != 0) {
        dbgKontroll_->setToolTip(QString());
        QToolTip::hideText();
    }
}

// ---- commands ---------------------------------------------------------------------------------------

void TQlmstForm::RecalculateRation(int kind, const QString &selection)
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

void TQlmstForm::CreateFeedMixture()
{
    if (core_->Archived() || !NorForData || core_->IdQlmstK() < 1)
        return;
    core_->BesQlm.DisableControls();
    try {
        CreateFeedMixtureFromLevel(*NorForData, core_->BesQlm, Lvl("VIGIVA", core_->Level()), this);
    } catch (...) {
        core_->BesQlm.EnableControls();
        shell::ReportException(std::current_exception());
        return;
    }
    core_->BesQlm.EnableControls();
}

void TQlmstForm::QlmsmClick()
{
    guarded([&] { core_->BesQlm.CheckBrowseMode(); });
    if (!core_->HasRation())
        return;
    int lastColumn = 0;
    const int result = RunQlmsmDialog(this, core_->IdQlmst(), core_->IdQlmstK(), lastColumn);
    if (result == QDialog::Accepted && lastColumn != core_->IdQlmstK())
        core_->MoveToColumn(lastColumn);
    Frame().RefreshActiveData();
    BuildGridColumns();
}

void TQlmstForm::FstGrpEdit()
{
    guarded([&] { core_->PostGrids(); });
    QVariantMap io;
    const QVariant alternative = core_->Alternative();
    io[u"StartAlternative"_s] = isNull(alternative) || alternative.toInt() < 1 ? 1 : alternative.toInt();
    guarded([&] { Frame().RunDialog(shell::wnd::FstGrpEdit, io); });
    Frame().RefreshActiveData();
}

void TQlmstForm::ControlsEdit()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
    QVariantMap io;
    io[u"Mode"_s] = 10;
    int result = QDialog::Rejected;
    guarded([&] { result = Frame().RunDialog(shell::wnd::FskEdit, io); });
    if (result == QDialog::Accepted) {
        RefreshDataSet(core_->RappDefNF, true);
        RefreshDataSet(core_->BesQlmK, true);
    }
}

void TQlmstForm::QlmstEdit(QObject *sender)
{
    guarded([&] { core_->PostGrids(); });
    // the frame's New and Delete (tool button or menu item) start the editor's action
    const bool deleting = sender && (sender == Frame().Button(shell::TBtn::DeleteBtn) ||
                                     sender == Frame().Action(shell::TCmd::EditDelete));
    const bool adding =
        sender && (sender == Frame().Button(shell::TBtn::NewBtn) || sender == Frame().Action(shell::TCmd::EditNew));
    if (deleting && !core_->HasRation())
        return;
    QVariantMap io;
    io[u"ShowArchived"_s] = GetShowArchived();
    if (core_->HasRation())
        io[u"IdQlmst"_s] = core_->IdQlmst();
    io[u"StartAction"_s] = adding ? 1 : deleting ? 2 : 0;
    const bool wasEmpty = core_->BesTyp.IsEmpty();
    int result = QDialog::Rejected;
    guarded([&] { result = Frame().RunDialog(shell::wnd::QlmstEdit, io); });
    const int remembered = result == QDialog::Accepted || wasEmpty ? io.value(u"IdQlmst"_s).toInt() : 0;
    guarded([&] { core_->Refresh(); });
    if (remembered > 0)
        core_->LocateRation(remembered);
    BuildGridColumns();
    applyArchivedState();
}

} // namespace qlmst
