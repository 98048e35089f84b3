/*
 * Shows and edits the herd's mean lactation curves in a child window of the frame: a chart, three
 * rows of fifteen monthly values for the parity group chosen, and panels describing the basis. The
 * edits, the spin buttons and the recalculation dialog change Curves in memory, and the window
 * then repaints itself from Curves. SaveCurves writes them when the window is left or closed, or
 * before a command of the frame. unsaved_ marks a save that failed and recalculated_ a
 * recalculation not yet stored; together they decide whether Escape gives up one month or the
 * whole set.
 */
#include "registers/MedLakt.h"

#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/NewCtrls.h"
#include "app/SpinNew.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtData.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/sql/Faults.h"
#include "platform/ui/LeaveCheck.h"
#include "platform/ui/WaitCursor.h"
#include "registers/Laktk.h"
#include "registers/Scaler.h"

#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMdiArea>
#include <QTabBar>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QValueAxis>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Looked up at each call, so a connection changed in DbGlobals is the one the next call uses. The
// pointer is borrowed; DbGlobals keeps the ownership.
TSqlConnection *herdDb() { return DbGlobals->CurBesConnection.get(); }
TSqlConnection *commonDb() { return DbGlobals->CommonConnection.get(); }

// Grey serves both the chart's groups that are not current and the panels of a curve edited by
// hand; red marks the current group and the current month.
const QColor kGrey(128, 128, 128);   // TColor 8421504
const QColor kRed(255, 0, 0);        // TColor 255

// The box is a child of the dialog, which deletes it. OK and Cancel go through the virtual
// accept() and reject(), so the dialogs' own overrides run. The help context is captured by value
// because the connection outlives this call.
QDialogButtonBox *standardButtons(QDialog *dialog, int helpContext)
{
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Avbryt"_s);
    buttons->button(QDialogButtonBox::Help)->setText(u"&Hjälp"_s);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, dialog,
                     [helpContext] { platform::ui::showHelpContext(helpContext); });
    return buttons;
}

} // namespace

// ---------------------------------------------------------------------------
// TLaktChart

TLaktChart::TLaktChart(QWidget *parent) : QWidget(parent)
{
    chart_ = new QChart();
    chart_->setMargins(QMargins(5, 5, 5, 5));
    chart_->legend()->setVisible(true);
    chart_->legend()->setAlignment(Qt::AlignRight);
    axisX_ = new QValueAxis(chart_);
    // Fifteen ticks over 1 to 15 give 14 intervals of exactly one month, so each tick falls on a
    // whole number and the "%d" labels round nothing away.
    axisX_->setRange(1, 15);
    axisX_->setTickCount(15);
    axisX_->setLabelFormat(u"%d"_s);
    axisY_ = new QValueAxis(chart_);
    axisY_->setRange(10, 70);
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    // The line style is what tells the three parity groups apart, as the colour is used to show
    // which group is current.
    const Qt::PenStyle styles[3] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
    for (int i = 0; i < 3; ++i) {
        auto *s = new QLineSeries(chart_);
        s->setPointsVisible(true);
        s->setMarkerSize(6);
        QPen pen = s->pen();
        pen.setStyle(styles[i]);
        pen.setWidth(2);
        s->setPen(pen);
        // A series can be attached only to axes of the chart it belongs to, so it is added to the
        // chart before the two attachAxis() calls.
        chart_->addSeries(s);
        s->attachAxis(axisX_);
        s->attachAxis(axisY_);
        series_[size_t(i)] = s;
    }
    // The view takes ownership of the chart, which was created without a parent.
    view_ = new QChartView(chart_, this);
    view_->setRubberBand(QChartView::NoRubberBand);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setInteractive(false);
    // A graphics view receives its mouse events through its viewport, so a filter on the view
    // itself would miss the clicks.
    view_->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    pmuInst_ = new QMenu(this);
    pmuInst_->addAction(u"&Inställningar..."_s, this, [this] {
        if (OnSettings)
            OnSettings();
    });
}

bool TLaktChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (OnSettings)
                OnSettings();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            // popup() returns at once, so the filter runs no event loop of its own; the menu's
            // action calls OnSettings later.
            pmuInst_->popup(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Fills the three series from the curves. valuesOnly leaves out the axis title alone, for a change
// of values that cannot change the kind of curve; points, range and colours are set on each call.
void TLaktChart::Build(const TLaktCurves &curves, const TLaktChartSettings &settings, int currentGroup,
                       bool valuesOnly)
{
    if (!valuesOnly) {
        const QString titles[4] = {QString(), u"Mjölk kg"_s, u"ECM kg"_s, u"Fetthalt %"_s};
        axisY_->setTitleText(settings.Type >= 1 && settings.Type <= 3 ? titles[settings.Type] : QString());
    }
    const QString names[3] = {u"Kalvn nr 1"_s, u"Kalvn nr 2"_s, u"Kalvn nr 3+"_s};
    for (int p = 1; p <= 3; ++p) {
        QLineSeries *s = series_[size_t(p - 1)];
        QList<QPointF> points;
        if (settings.Show[size_t(p)]) {
            s->setName(names[p - 1]);
            for (int m = 1; m <= 15; ++m)
                points << QPointF(m, curves.ChartValue(settings, p, m));
        }
        // a group not shown has no points (the value the chart does not draw)
        s->replace(points);
    }
    // The ranges are fixed, not fitted to the values: fat % gets 1 to 10 and both kg scales get 10
    // to 70. Curves therefore keep their scale while a month is edited, and a value outside the
    // range falls outside the plot.
    if (settings.Type == 3)
        axisY_->setRange(1, 10);
    else
        axisY_->setRange(10, 70);
    // Only the pen's colour is replaced, so the style and width from the constructor remain.
    // currentGroup counts from 1 and i from 0: group 2 makes the series with i = 1 red.
    for (int i = 0; i < 3; ++i) {
        QPen pen = series_[size_t(i)]->pen();
        pen.setColor(i == currentGroup - 1 ? kRed : kGrey);
        series_[size_t(i)]->setPen(pen);
        series_[size_t(i)]->setColor(pen.color());
    }
}

// ---------------------------------------------------------------------------
// TInstLaktDlg

TInstLaktDlg::TInstLaktDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Inställningar - diagram"_s);
    setProperty("helpContext", 269);
    auto *box = new QGroupBox(u"Innehåll"_s, this);
    auto *boxLayout = new QVBoxLayout(box);
    const QString captions[4] = {QString(), u"1:a kalvare"_s, u"2:a kalvare"_s, u">= 3:e kalvare"_s};
    for (int p = 1; p <= 3; ++p) {
        CheckBox[size_t(p)] = new QCheckBox(captions[p], box);
        boxLayout->addWidget(CheckBox[size_t(p)]);
    }
    auto *sort = new QGroupBox(u"Sort"_s, this);
    auto *sortLayout = new QVBoxLayout(sort);
    const QString items[3] = {u"Mjölk kg"_s, u"ECM kg"_s, u"Fetthalt %"_s};
    for (int i = 0; i < 3; ++i) {
        Radiobox1[size_t(i)] = new QRadioButton(items[i], sort);
        sortLayout->addWidget(Radiobox1[size_t(i)]);
    }
    const TLaktChartSettings s = ReadLaktChartSettings(herdDb());
    for (int p = 1; p <= 3; ++p)
        CheckBox[size_t(p)]->setChecked(s.Show[size_t(p)]);
    // A stored type outside 1 to 3 leaves no button checked, a state that accept() handles as its
    // own case.
    if (s.Type >= 1 && s.Type <= 3)
        Radiobox1[size_t(s.Type - 1)]->setChecked(true);
    auto *row = new QHBoxLayout();
    row->addWidget(box);
    row->addWidget(sort);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(standardButtons(this, 269));
}

void TInstLaktDlg::accept()
{
    TLaktChartSettings s;
    int type = 0;
    for (int i = 0; i < 3; ++i)
        if (Radiobox1[size_t(i)]->isChecked())
            type = i + 1;
    // With no kind of curve chosen the checkboxes are not read: milk kg is stored with all three
    // groups shown. Index 0 of Show stands for no group and stays false.
    if (type == 0) {
        s.Show = {false, true, true, true};
        s.Type = 1;
    } else {
        for (int p = 1; p <= 3; ++p)
            s.Show[size_t(p)] = CheckBox[size_t(p)]->isChecked();
        s.Type = type;
    }
    try {
        // The settings are written to the first row of RV_MJKPRVAR, so that row has to exist
        // before the write.
        EnsureMjkPrVarRow(herdDb());
        WriteLaktChartSettings(herdDb(), s);
    } catch (const platform::Exception &e) {
        ShowMessageDlg(ErrorTextInSwedish(e), mtError, mbOKOnly);
        // Returning before the base accept() keeps the dialog open with the choices as made.
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// TOmBerLaktDlg

TOmBerLaktDlg::TOmBerLaktDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Omräkning medellaktationskurvor"_s);
    setProperty("helpContext", 268);
    // The row must exist before the table is opened, as the edits and checkboxes below work on its
    // current record.
    EnsureMjkPrVarRow(herdDb());
    uteMjkPrVar_ = std::make_unique<platform::ds::SqlTable>(herdDb()->database(), DbTableName(2, u"MJKPRVAR"_s));
    uteMjkPrVar_->Name = u"uteMjkPrVar"_s;
    uteMjkPrVar_->Open();
    const char *fields[4] = {nullptr, "HSANKHEL", "HSANK150", "HSANKFETT"};
    const QString labels[4] = {u"Återgå till grunduppgifter"_s, u"Höjning/sänkning av hela kurvan, %"_s,
                               u"Sänkning efter 150 dagar i laktationen, %"_s, u"Höjning/sänkning av fetthalten, %"_s};
    for (int i = 1; i <= 3; ++i) {
        platform::ds::Field &f = uteMjkPrVar_->FieldByName(QString::fromLatin1(fields[i]));
        f.SetDisplayLabel(labels[i]);
        // A percentage within these limits gives a factor strictly between -1 and 1 when accept()
        // divides it by 100.
        f.SetMinValue(-99.9);
        f.SetMaxValue(99.9);
        // The reduction after 150 days is shown with a minus whatever its stored sign, which
        // agrees with accept(): 5 and -5 both count as a reduction of 5 %.
        f.SetDisplayFormat(i == 2 ? u"-#.#;-#.#"_s : u"#0.#"_s);
    }
    dsr_ = std::make_unique<platform::ds::DataSource>(uteMjkPrVar_.get());

    auto *grid = new QGridLayout();
    auto *group = new QButtonGroup(this);
    // The button ids 1 to 4 are the values accept() puts in OmrTyp. Choice 1 has no percentage, so
    // the edits are numbered one lower: button 2 belongs to DBEdit[1] and HSANKHEL, button 4 to
    // DBEdit[3] and HSANKFETT.
    for (int i = 1; i <= 4; ++i) {
        RadioButton[size_t(i)] = new QRadioButton(labels[i - 1], this);
        group->addButton(RadioButton[size_t(i)], i);
        grid->addWidget(RadioButton[size_t(i)], i - 1, 0);
        connect(RadioButton[size_t(i)], &QRadioButton::clicked, this, &TOmBerLaktDlg::RadioButtonClick);
        if (i >= 2) {
            DBEdit[size_t(i - 1)] = new platform::ds::DBEdit(this);
            DBEdit[size_t(i - 1)]->SetDataSource(dsr_.get());
            DBEdit[size_t(i - 1)]->SetDataField(QString::fromLatin1(fields[i - 1]));
            DBEdit[size_t(i - 1)]->setMaximumWidth(60);
            DBEdit[size_t(i - 1)]->setAlignment(Qt::AlignRight);
            grid->addWidget(DBEdit[size_t(i - 1)], i - 1, 1);
        }
    }
    LabelOn = new QLabel(u"Utför ändringarna på:"_s, this);
    grid->addWidget(LabelOn, 4, 0);
    const QString boxes[4] = {QString(), u"Förstakalvare"_s, u"Andrakalvare"_s, u"Tredjekalvare och äldre kor"_s};
    const char *boxFields[4] = {nullptr, "HSANKLAKT1", "HSANKLAKT2", "HSANKLAKT3"};
    for (int p = 1; p <= 3; ++p) {
        CheckBox[size_t(p)] = new QCheckBox(boxes[p], this);
        CheckBox[size_t(p)]->setChecked(true);
        CheckBox[size_t(p)]->setEnabled(false);
        // A value that cannot be read as a boolean leaves the box ticked, the state set just
        // above.
        try {
            CheckBox[size_t(p)]->setChecked(uteMjkPrVar_->FieldByName(QString::fromLatin1(boxFields[p])).AsBoolean());
        } catch (const platform::Exception &) {
        }
        grid->addWidget(CheckBox[size_t(p)], 4 + p, 0);
    }
    LabelOn->setEnabled(false);
    auto *buttons = standardButtons(this, 268);
    // The action role sends neither accepted nor rejected, so this button does not close the
    // dialog by itself; BtnUnderlagClick decides that.
    BtnUnderlag = buttons->addButton(u"Underlag..."_s, QDialogButtonBox::ActionRole);
    connect(BtnUnderlag, &QPushButton::clicked, this, &TOmBerLaktDlg::BtnUnderlagClick);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

// Defined here, where the dataset types are complete, because the unique_ptr members need the full
// types to delete their objects.
TOmBerLaktDlg::~TOmBerLaktDlg() = default;

// Choice 1 goes back to the basis and disables the group boxes. They keep their ticks while
// disabled, and accept() stores them for each of the choices.
void TOmBerLaktDlg::RadioButtonClick()
{
    const bool on = !RadioButton[1]->isChecked();
    LabelOn->setEnabled(on);
    for (int p = 1; p <= 3; ++p)
        CheckBox[size_t(p)]->setEnabled(on);
}

// TBesLaktDlg ends accepted only when it has written new standard curves. Type 5 then tells
// RecalculateCurves to read them from the database, although this dialog itself ends as rejected.
void TOmBerLaktDlg::BtnUnderlagClick()
{
    TBesLaktDlg dlg(this);
    if (shell::ExecDialog(dlg) == QDialog::Accepted) {
        Recalc.OmrTyp = 5;
        // ends without OK: the percentages and boxes are not stored
        if (uteMjkPrVar_->Active() && uteMjkPrVar_->State() != platform::ds::DataSetState::Browse)
            uteMjkPrVar_->Cancel();
        QDialog::reject();
    }
}

// Works in a fixed order: the edits go into the record, then the boxes, then one Post stores both,
// and last the factor is taken from the record's fields. The caller reads the outcome from Recalc
// and StorageFault.
void TOmBerLaktDlg::accept()
{
    // write what the edits hold; a refused value keeps the dialog open
    if (!platform::ds::GuardDataAction([&] {
            // OK without anything typed finds the dataset in Browse; it has to be in an edit state
            // before the boxes' values can be set on its fields.
            if (uteMjkPrVar_->State() == platform::ds::DataSetState::Browse)
                uteMjkPrVar_->Edit();
            uteMjkPrVar_->UpdateRecord();
        }))
        return;
    try {
        const char *boxFields[4] = {nullptr, "HSANKLAKT1", "HSANKLAKT2", "HSANKLAKT3"};
        for (int p = 1; p <= 3; ++p)
            uteMjkPrVar_->FieldByName(QString::fromLatin1(boxFields[p])).SetAsBoolean(CheckBox[size_t(p)]->isChecked());
        uteMjkPrVar_->Post();
    } catch (const platform::Exception &e) {
        if (uteMjkPrVar_->State() != platform::ds::DataSetState::Browse)
            uteMjkPrVar_->Cancel();
        // a herd that cannot be written (a read-only file, a full disk) refuses
        // the recalculation as it refuses the frame's commit: told by the frame
        if (platform::sql::faultOfText(e.message()) != platform::sql::StorageFault::None) {
            // The exception is carried out of the dialog in this member, and RecalculateCurves
            // throws it again once the dialog has ended, so it does not have to pass through the
            // event loop.
            StorageFault = std::current_exception();
            QDialog::reject();
            return;
        }
        platform::ds::ReportDataError(e.message());
    }
    // Stays 0 when no button is checked, and RecalculateCurves then recalculates nothing.
    Recalc.OmrTyp = 0;
    for (int i = 1; i <= 4; ++i)
        if (RadioButton[size_t(i)]->isChecked())
            Recalc.OmrTyp = i;
    auto value = [&](const char *name) { return uteMjkPrVar_->FieldByName(QString::fromLatin1(name)).AsFloat(); };
    // Turns a percentage into a signed fraction: HSANKHEL of -2.5 gives -0.025. Choice 3 is made
    // negative whatever sign was typed, so 4 and -4 both give -0.04. Choice 1 needs no factor and
    // gets 0.
    switch (Recalc.OmrTyp) {
    case 2: Recalc.OmrFaktor = value("HSANKHEL") / 100; break;
    case 3: Recalc.OmrFaktor = -std::abs(value("HSANK150")) / 100; break;
    case 4: Recalc.OmrFaktor = value("HSANKFETT") / 100; break;
    default: Recalc.OmrFaktor = 0; break;
    }
    for (int p = 1; p <= 3; ++p)
        Recalc.OmrLakt[size_t(p)] = CheckBox[size_t(p)]->isChecked();
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// TMedLaktForm

TMedLaktForm::TMedLaktForm(shell::TMainForm &frame) : TShellChild(frame, shell::wnd::MedLakt, 1)
{
    // Calculation stays disallowed in the frame until FormActivate has loaded the curves and
    // allows it again.
    Frame().SetCalcAllowed(false);
    setWindowTitle(u"Medellaktationskurvor"_s);
    setProperty("helpContext", 264);
    buildForm();
    ChartFX1->OnSettings = [this] { ShowChartSettings(); };

    TScalerDesign design;
    design.Xdevelop = 800;
    design.Ydevelop = 600;
    design.ClientWidth = 670;
    design.ClientHeight = 362;
    design.FormFontWidth = 6;
    design.FormFontHeight = 13;
    design.ScrollWidth = 16;
    design.ScrollHeight = 16;
    // the controls reach below the stored client height: the fit counts them
    QRect used;
    // Only direct children are measured, since their geometry is in the window's own coordinates;
    // a grandchild's would be relative to its group box.
    for (const QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow())
            used |= w->geometry();   // also those shown only with their data
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. GroupBox2 starts at y
    // 296 with height 80, so its bottom is 375 and the design height grows from 362 to at least
    // 376.
    design.ClientWidth = std::max(design.ClientWidth, used.right() + 1);
    design.ClientHeight = std::max(design.ClientHeight, used.bottom() + 1);
    Scaler1 = new TScaler(this, design);
    Scaler1->Options.LimitScale = TScalerLimitScaling::NoDownScale;
    Scaler1->Options.ScaleRuntime = false;
    Scaler1->Options.ScalePercent = 100;
    // the settings decide whether the window is scaled and how far
    Scaler1->Options.OnScale = [this](bool, bool &cancel) {
        cancel = !(Globals && Globals->ScalerMedLakt);
        Scaler1->Options.ScalePercent = Globals ? Globals->ScalerPercent : 100;
    };
    // a data window of the frame has the frame's window area for its screen
    TScalerScreen screen = Scaler1->CurrentScreen();
    // An area without a width yet is passed over, and the scaler's own screen is used unreduced.
    if (const QMdiArea *area = Frame().MdiArea(); area && area->viewport()->width() > 0) {
        screen.Width = std::min(screen.Width, area->viewport()->width());
        // less the frame's tab strip, which the window's own tab brings out
        const QTabBar *tabs = Frame().TabSet();
        const int strip = tabs && tabs->isHidden() ? tabs->sizeHint().height() : 0;
        screen.Height = std::min(screen.Height, area->viewport()->height() - strip);
    }
    Scaler1->Load(screen);
    Frame().UpdateTabSet(this);
}

TMedLaktForm::~TMedLaktForm() = default;

// Places the controls at fixed design pixels and not in layouts, because the scaler fits the
// window from these geometries. The chart and the three group boxes are built hidden; FormActivate
// shows them once there are curves to fill them with.
void TMedLaktForm::buildForm()
{
    // the font of the design cell (6 x 13 pixels); the scaler takes it from there
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(670, 362);
    ChartFX1 = new TLaktChart(this);
    ChartFX1->setGeometry(4, 2, 661, 150);

    auto *radio = new QGroupBox(u"Kalvn nr"_s, this);
    radio->setGeometry(4, 154, 58, 96);
    const QString items[3] = {u"1"_s, u"2"_s, u"3+"_s};
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        RadioGroup1[size_t(i)] = new QRadioButton(items[i], radio);
        RadioGroup1[size_t(i)]->setGeometry(8, 20 + i * 24, 46, 20);
        group->addButton(RadioGroup1[size_t(i)], i);
    }
    // idClicked is sent for a click but not for setChecked(), so code that checks a button must
    // also call RadioGroup1Click itself, as heldMonth and FormActivate do.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { RadioGroup1Click(id); });

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(66, 154, 600, 140);
    auto *caption = new QLabel(u"Laktationsmånad"_s, GroupBox1);
    caption->setGeometry(76, 16, 200, 14);
    // The month labels, edits and animal counts share these columns, 29 pixels apart and 27 wide.
    // Month 15 starts at 76 + 14 x 29 = 482, and the spin buttons follow at 76 + 15 x 29 + 2 =
    // 513.
    const int x0 = 76, dx = 29;
    for (int m = 1; m <= 15; ++m) {
        LabelLakt[size_t(m)] = new QLabel(QString::number(m), GroupBox1);
        LabelLakt[size_t(m)]->setAlignment(Qt::AlignCenter);
        LabelLakt[size_t(m)]->setGeometry(x0 + (m - 1) * dx, 30, dx - 2, 14);
    }
    const QString rowNames[4] = {u"Mjölk kg"_s, u"Fett %"_s, u"Protein %"_s, u"Antal kor"_s};
    for (int r = 0; r < 4; ++r) {
        auto *l = new QLabel(rowNames[r], GroupBox1);
        l->setGeometry(6, 46 + r * 21, 68, 19);
        if (r == 3)
            Label1 = l;
    }
    for (int r = 0; r < 3; ++r) {
        for (int m = 1; m <= 15; ++m) {
            auto *e = new TLaktMonthEdit(GroupBox1);
            e->SetAlignment(Qt::AlignRight);
            e->setAlignment(Qt::AlignRight);
            e->setGeometry(x0 + (m - 1) * dx, 46 + r * 21, dx - 2, 19);
            // eventFilter recognises a month edit by these properties and reads its row and month
            // from them.
            e->setProperty("lakRow", r);
            e->setProperty("lakMonth", m);
            e->installEventFilter(this);
            // The callbacks copy row and month but read CurKalvNr when they run, so the same 45
            // edits serve whichever parity group is shown.
            e->ValueText = [this, r, m] { return Curves.Text(TLaktRow(r), CurKalvNr, m); };
            // A month counts as unwritten only after a save has failed; a value accepted since the
            // last good save is not held. When the failure belongs to no single month, each edit
            // reports itself as held, so that Escape in whichever one has the focus can give the
            // curves up.
            e->Unwritten = [this, r, m] {
                return unsaved_ && (Curves.MonthChanged(TLaktRow(r), CurKalvNr, m) || heldByNoMonth());
            };
            // Giving up goes through the window because it may concern the whole set of curves and
            // not just this month.
            e->GiveUp = [this, r, m] { giveUpMonth(TLaktRow(r), m); };
            platform::ui::CheckOnLeave(e, [this, r, m] { return EditLaktExit(TLaktRow(r), m); });
            Edit[size_t(r)][size_t(m)] = e;
        }
        auto *spin = new TSpinButtonNew(GroupBox1);
        spin->setGeometry(x0 + 15 * dx + 2, 46 + r * 21, 16, 19);
        spin->OnUpClick = [this, r](TSpinButtonNew &) { SpinClick(TLaktRow(r), true); };
        spin->OnDownClick = [this, r](TSpinButtonNew &) { SpinClick(TLaktRow(r), false); };
        SpinButton[size_t(r)] = spin;
    }
    for (int m = 1; m <= 15; ++m) {
        auto *e = new QLineEdit(GroupBox1);
        e->setReadOnly(true);
        e->setEnabled(false);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignRight);
        e->setGeometry(x0 + (m - 1) * dx, 46 + 3 * 21, dx - 2, 19);
        EditAntal[size_t(m)] = e;
    }
    auto *sumTitle = new QLabel(u"Summa / ko och år"_s, GroupBox1);
    sumTitle->setGeometry(6, 118, 120, 17);
    auto *kgLabel = new QLabel(u"Kg mjölk"_s, GroupBox1);
    kgLabel->setGeometry(134, 118, 56, 17);
    MaskEditNew1 = new QLineEdit(GroupBox1);
    MaskEditNew1->setGeometry(192, 117, 60, 19);
    auto *ecmLabel = new QLabel(u"Kg ECM"_s, GroupBox1);
    ecmLabel->setGeometry(266, 118, 56, 17);
    MaskEditNew2 = new QLineEdit(GroupBox1);
    MaskEditNew2->setGeometry(324, 117, 60, 19);
    for (QLineEdit *e : {MaskEditNew1, MaskEditNew2}) {
        e->setReadOnly(true);
        e->setEnabled(false);
        e->setAlignment(Qt::AlignRight);
    }

    GroupBox2 = new QGroupBox(u"Underlag"_s, this);
    GroupBox2->setGeometry(4, 296, 662, 80);
    const QString headers[4] = {QString(), u"1:a kalvare   "_s, u"2:a kalvare   "_s, u"3:e kalvare +"_s};
    for (int p = 1; p <= 3; ++p) {
        const int y = 18 + (p - 1) * 20;
        auto panel = [&](const QString &text, int x, int w) {
            auto *l = new QLabel(text, GroupBox2);
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setGeometry(x, y, w, 19);
            return l;
        };
        panel(headers[p], 6, 84);
        PrMjUppPanel[size_t(p)] = panel(QString(), 92, 230);
        SankHelPanel[size_t(p)] = panel(QString(), 324, 120);
        Sank150Panel[size_t(p)] = panel(QString(), 446, 106);
        SankFettPanel[size_t(p)] = panel(QString(), 554, 102);
    }
    for (QWidget *w : {static_cast<QWidget *>(ChartFX1), static_cast<QWidget *>(radio),
                       static_cast<QWidget *>(GroupBox1), static_cast<QWidget *>(GroupBox2)})
        w->setVisible(false);
}

// ---------------------------------------------------------------------------
// TLaktMonthEdit

bool TLaktMonthEdit::HoldsEditInProgress() const { return Typed() || (Unwritten && Unwritten()); }

// Runs in two steps: the stored change is given up first, and the text is then fetched again, so
// that the edit shows the value as it is after the giving up. Text that was merely typed needs
// only the second step.
void TLaktMonthEdit::DropPendingInput()
{
    // a text typed over a value a failed save left gives both up
    if (Unwritten && Unwritten() && GiveUp)
        GiveUp();
    if (ValueText)
        setText(ValueText());
}

// True means the edit can be left: nothing is typed, or the leave check has accepted the text.
// False means the refused text is still there.
bool TLaktMonthEdit::EndEditInProgress()
{
    // a value left unwritten has nothing to end: the window's save writes it
    return !Typed() || platform::ui::RunLeaveCheck(this);
}

// A focus-out event handled while the edit has the focus again is no real leaving, so the base
// class does not get it.
void TLaktMonthEdit::focusOutEvent(QFocusEvent *e)
{
    if (hasFocus())
        return;
    TMaskEditNew::focusOutEvent(e);
}

// ---------------------------------------------------------------------------

bool TMedLaktForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<TLaktMonthEdit *>(watched);
    if (edit && edit->property("lakRow").isValid()) {
        // The focus event is only observed here and goes on to the base class, so the edit takes
        // the focus as usual.
        if (event->type() == QEvent::FocusIn)
            EditLaktEnter(TLaktRow(edit->property("lakRow").toInt()), edit->property("lakMonth").toInt());
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The keypad modifier is masked out, so it does not make Escape a different key. When
            // the edit has nothing to drop, escapeMonth returns false and the key continues on its
            // way.
            if (key->key() == Qt::Key_Escape && !(key->modifiers() & ~Qt::KeypadModifier) && escapeMonth(*edit))
                return true;
            const QString text = key->text();
            if (text == u".") {   // the keypad's point is the decimal comma
                // insert() replaces a selection, as typing the comma would.
                edit->insert(u","_s);
                return true;
            }
            // a key with Ctrl or Alt is a command (Ctrl+A selects), no character
            const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            // Keys without text, such as the arrows, pass through. Those with text, Backspace
            // among them, are put to LaktEditAcceptsKey by their first character, and a refused
            // one is swallowed with a beep.
            if (!command && !text.isEmpty() && !LaktEditAcceptsKey(text.at(0))) {
                QApplication::beep();
                return true;
            }
        }
    }
    return TShellChild::eventFilter(watched, event);
}

// True when the edit held something and it was dropped. False leaves Escape to its ordinary
// handling, where keyPressEvent may give up a whole set of curves.
bool TMedLaktForm::escapeMonth(TLaktMonthEdit &edit)
{
    if (!edit.HoldsEditInProgress())
        return false;
    // the typed text, refused or not, is dropped unchecked; a value a failed
    // save left is given up for the stored one, the other months kept
    edit.DropPendingInput();
    edit.selectAll();
    // the month as it shows now is what leaving it compares with: nothing changed
    EnterText = edit.text();
    return true;
}

// True when a save has failed and no single month can answer for it: the curves come from a
// recalculation, or no month differs in the three groups. Escape then gives up the whole set,
// because dropping one month would not settle it.
bool TMedLaktForm::heldByNoMonth() const
{
    if (!unsaved_)
        return false;
    return recalculated_ || !(Curves.MonthsChanged(1) || Curves.MonthsChanged(2) || Curves.MonthsChanged(3));
}

// Takes the Escape that a child has left unhandled, for instance with the focus on a radio button.
// It acts only on curves held as a whole; single months are given up in their own edits.
void TMedLaktForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier) && heldByNoMonth()) {
        giveUpCurves();
        return;
    }
    TShellChild::keyPressEvent(event);
}

// Goes back to the unchanged curves in memory without a connection to the database; ReloadStored
// is the way that reads the rows again. Both flags are cleared, as nothing is left to save.
void TMedLaktForm::giveUpCurves()
{
    Curves.DropChanges();
    unsaved_ = false;
    recalculated_ = false;
    showCurves();
}

// GrayPanels both stores and paints the flag, so handing it the stored value only brings the
// panels' colour in line with Curves.
void TMedLaktForm::showCurves()
{
    for (int p = 1; p <= 3; ++p)
        GrayPanels(p, Curves.KdGrayed[size_t(p)]);
    RefreshPanels();
    DoEditPaint();
}

// Finds the edit to point the user to after a failed save: the focused one if it holds something,
// the current month's milk edit when no single month is to blame, otherwise the first changed
// month. It may switch the parity group shown, and returns null when nothing is found.
TLaktMonthEdit *TMedLaktForm::heldMonth(TLaktMonthEdit *focused)
{
    if (focused && isAncestorOf(focused) && focused->HoldsEditInProgress())
        return focused;
    if (heldByNoMonth())
        return Edit[0][size_t(CurMan)];
    // the group shown first, then the others
    for (int p : {CurKalvNr, 1, 2, 3}) {
        // The loop's list took its copy of CurKalvNr before the first round, so the switch below
        // does not disturb the order. The group shown comes up a second time but is skipped again,
        // as it had no changes the first time.
        if (!Curves.MonthsChanged(p))
            continue;
        if (p != CurKalvNr) {
            RadioGroup1[size_t(p - 1)]->setChecked(true);
            RadioGroup1Click(p - 1);
        }
        // The edits show one group at a time, so the right group has to be showing before one of
        // them is returned; otherwise the edit would display another group's value.
        for (int r = 0; r < 3; ++r)
            for (int m = 1; m <= 15; ++m)
                if (Curves.MonthChanged(TLaktRow(r), p, m))
                    return Edit[size_t(r)][size_t(m)];
    }
    return nullptr;
}

// Drops the change of one month in the group shown, or the whole set when heldByNoMonth() says so.
// The edit's own text is not set here: DropPendingInput fetches it after this returns.
void TMedLaktForm::giveUpMonth(TLaktRow row, int month)
{
    if (heldByNoMonth()) {
        giveUpCurves();
        return;
    }
    Curves.DropMonth(row, CurKalvNr, month);
    // The flag is read after the drop, so the panels show whatever state DropMonth left the group
    // in.
    GrayPanels(CurKalvNr, Curves.KdGrayed[size_t(CurKalvNr)]);
    UpdateMMgd(CurKalvNr);
    Chart1(true);
    if (!Curves.Changed())
        unsaved_ = false;   // nothing left for a save to write
}

// The callers pass CurMan unchecked, so a month without a label is ignored here.
void TMedLaktForm::setLabelColour(int month, bool red)
{
    if (month < 1 || month > 15)
        return;
    QPalette pal = LabelLakt[size_t(month)]->palette();
    pal.setColor(QPalette::WindowText, red ? kRed : QColor(Qt::black));
    LabelLakt[size_t(month)]->setPalette(pal);
}

void TMedLaktForm::FormActivate(QObject *sender)
{
    if (sender == &Frame())
        return;   // an application switch forwarded by the frame
    // Calculation is disallowed while the curves are loaded. It is allowed again on both ways out,
    // in the catch block and at the end, so a failed load does not leave the frame locked.
    Frame().SetCalcAllowed(false);
    platform::ui::WaitCursor::Pause normal;   // the window opens under its opener's wait cursor
    try {
        // the basis is asked for as the window opens, never as another window's close brings it in front
        if (FirstActivate && !herdDb()->scalar(u"SELECT 1 FROM rv_beslaktk LIMIT 1"_s).isValid()) {
            // With no rows stored the basis dialog comes first, as its calculation writes the rows
            // that Load() reads next. Its result is not looked at: after Cancel the loading goes
            // on with the table as it is.
            TBesLaktDlg dlg(this);
            shell::ExecDialog(dlg);
        }
        // the rows as they are now, also those the basis dialog just wrote;
        // curves whose save failed stay as the user left them
        if (!unsaved_)
            Curves.Load(herdDb(), commonDb());
    } catch (...) {
        Frame().SetCalcAllowed(true);
        throw;
    }
    for (int p = 1; p <= 3; ++p)
        GrayPanels(p, Curves.KdGrayed[size_t(p)]);
    RefreshPanels();
    for (QWidget *w : {static_cast<QWidget *>(ChartFX1), static_cast<QWidget *>(RadioGroup1[0]->parentWidget()),
                       static_cast<QWidget *>(GroupBox1), static_cast<QWidget *>(GroupBox2)})
        w->setVisible(true);
    // RadioGroup1Click is called by hand because setChecked() sends no click, and it also paints
    // the edits. FirstActivate is cleared only here, so after a load that throws, the next
    // activation goes through the first-time steps again.
    if (FirstActivate) {
        CurMan = 1;
        CurKalvNr = 1;
        RadioGroup1[0]->setChecked(true);
        RadioGroup1Click(0);
        FirstActivate = false;
    } else {
        DoEditPaint();
    }
    Frame().SetChildButtons(shell::cap::Calc);
    Frame().UpdateTabSet(this);
    Frame().SetCalcAllowed(true);
}

void TMedLaktForm::FormDeactivate(QObject *sender)
{
    // A switch to another application does not leave the window, so nothing is saved for it.
    if (sender == &Frame())
        return;
    if (closingSaved_)
        return;   // saved on closing
    // The result can be ignored: SaveCurves has told a failure itself, and unsaved_ keeps the next
    // FormActivate from loading over the changes.
    SaveCurves();
}

// Writes the curves and returns whether that succeeded. A failure is told here in a message box,
// so callers must not report it again.
bool TMedLaktForm::SaveCurves()
{
    // the month the user is in, as the box of a failure takes the focus
    const QPointer<TLaktMonthEdit> focused = qobject_cast<TLaktMonthEdit *>(QApplication::focusWidget());
    Frame().SetCalcAllowed(false);
    bool ok = true;
    try {
        Curves.Save(herdDb());
    } catch (const platform::Exception &e) {
        ok = false;
        platform::ui::WaitCursor::Pause normal;
        ShowMessageDlg(u"Medellaktationskurvorna kunde inte sparas.\r"_s + TranslateDbErrorText(e.message()), mtError,
                       mbOKOnly);
    }
    // Set before heldMonth() runs, because heldByNoMonth() and the edits' Unwritten callbacks read
    // it. recalculated_ is cleared only after a good save; after a failure it still tells that the
    // whole set is held.
    unsaved_ = !ok;
    if (ok)
        recalculated_ = false;
    // the month left unwritten that holds, shown where the focus goes after the box
    else if (TLaktMonthEdit *held = heldMonth(focused))
        platform::ui::MarkHeldInput(held);
    Frame().SetCalcAllowed(true);
    return ok;
}

// Settles typed text and unsaved curves before a command of the frame goes on. Throwing EAbort is
// how it stops that command; the user has been told by then.
void TMedLaktForm::PostHeaderEdits()
{
    if (!platform::ui::EndPendingInput(this))
        throw platform::EAbort();   // told, and kept in its edit
    // Before the first activation has finished there are no loaded curves to write, and unchanged
    // ones need no save.
    if (FirstActivate || !Curves.Changed())
        return;
    // written before the command takes the user elsewhere: a failure is told
    // in one box with what stays, and the month that holds takes the focus
    {
        // what a command of the frame held by curves that could not be written says of it, in the same box
        platform::ui::MessageNote note(platform::ui::kLeaveHeldNote);
        if (SaveCurves())
            return;
        note.Held();
    }
    // SaveCurves has marked the edit that holds, if it found one; the focus is moved before EAbort
    // ends the command.
    platform::ui::FocusHeldInput(this);
    throw platform::EAbort();
}

// The order matters: typed text that is accepted changes Curves, and SaveCurves then writes it.
// Unlike PostHeaderEdits, this reports a refusal by returning false and does not throw.
bool TMedLaktForm::SettleBeforeClose()
{
    // the month being typed is checked as leaving it checks it (told, and kept, when refused)
    if (!platform::ui::EndPendingInput(this))
        return false;
    // written whatever other windows are open; a failed write is told and keeps the curves
    return FirstActivate || SaveCurves();
}

// closingSaved_ is set only after everything has been settled. A close that was refused therefore
// leaves FormDeactivate saving as before.
bool TMedLaktForm::FormCloseQuery()
{
    if (!SettleBeforeClose())
        return false;   // the window stays open with what was not taken
    // the frame's deactivation of an only child then has nothing more to do
    closingSaved_ = true;
    return true;
}

// The index must be 0 to 2, as it picks the caption unchecked, and it becomes CurKalvNr 1 to 3.
// The current month stays the same from group to group.
void TMedLaktForm::RadioGroup1Click(int index)
{
    CurKalvNr = index + 1;
    const QString captions[3] = {u"1:a kalvare"_s, u"2:a kalvare"_s, u"3:e kalvare och äldre"_s};
    GroupBox1->setTitle(captions[index]);
    setLabelColour(CurMan, true);
    DoEditPaint();
}

// Replaces the text of all the month edits, so typed text must be settled or dropped before this
// is called. RecalculateCurves does that with EndPendingInput.
void TMedLaktForm::DoEditPaint()
{
    const int p = CurKalvNr;
    for (int m = 1; m <= 15; ++m) {
        for (int r = 0; r < 3; ++r)
            Edit[size_t(r)][size_t(m)]->setText(Curves.Text(TLaktRow(r), p, m));
        EditAntal[size_t(m)]->setText(QString::number(Curves.AntDjur[size_t(p)][size_t(m)]));
        EditAntal[size_t(m)]->setVisible(Curves.ProvMjk);
    }
    Label1->setVisible(Curves.ProvMjk);
    UpdateMMgd(p);
    Chart1(false);
}

// The yearly sums are worked out from Curves at each call and not kept, so this has to follow each
// change of a value in the group shown.
void TMedLaktForm::UpdateMMgd(int p)
{
    MaskEditNew1->setText(QString::number(Curves.BerAvkPar(p)));
    MaskEditNew2->setText(QString::number(Curves.BerEcmPar(p)));
}

void TMedLaktForm::RefreshPanels()
{
    for (int p = 1; p <= 3; ++p) {
        PrMjUppPanel[size_t(p)]->setText(Curves.BasisText[size_t(p)]);
        SankHelPanel[size_t(p)]->setText(Curves.SankHelText(p));
        Sank150Panel[size_t(p)]->setText(Curves.Sank150Text(p));
        SankFettPanel[size_t(p)]->setText(Curves.SankFettText(p));
    }
}

// Stores the flag in Curves as well as painting it. Grey is set when a month is edited or stepped
// by hand, and taken away when the group returns to its basis.
void TMedLaktForm::GrayPanels(int p, bool on)
{
    Curves.KdGrayed[size_t(p)] = on;
    for (QLabel *l : {PrMjUppPanel[size_t(p)], SankHelPanel[size_t(p)], Sank150Panel[size_t(p)],
                      SankFettPanel[size_t(p)]}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, on ? kGrey : QColor(Qt::black));
        l->setPalette(pal);
    }
}

// The settings are read from the herd at each drawing, so a choice just stored by TInstLaktDlg
// takes effect without being handed over.
void TMedLaktForm::Chart1(bool valuesOnly)
{
    ChartFX1->Build(Curves, ReadLaktChartSettings(herdDb()), CurKalvNr, valuesOnly);
}

void TMedLaktForm::ShowChartSettings()
{
    TInstLaktDlg dlg(this);
    shell::ExecDialog(dlg);
    // A full build, because the kind of curve may have changed and the axis title with it. After
    // Cancel it draws the same settings again.
    Chart1(false);
}

void TMedLaktForm::EditLaktEnter(TLaktRow row, int month)
{
    // the month's value as the edit shows it untouched (also when the focus
    // comes back to a refused text, which is no new entry)
    EnterText = Curves.Text(row, CurKalvNr, month);
    // The old month loses its colour before CurMan moves on; in the other order its label would
    // stay red, for instance after a change of group has coloured it. CurMan keeps its month when
    // the focus leaves, and the spin buttons work on it.
    setLabelColour(CurMan, false);
    CurMan = month;
    setLabelColour(CurMan, true);
}

// The leave check of a month edit; false means the text was refused.
bool TMedLaktForm::EditLaktExit(TLaktRow row, int month)
{
    TLaktMonthEdit *e = Edit[size_t(row)][size_t(month)];
    bool changed = false, refused = false;
    // ExitEdit gets the present text and the text from the time of entry, and answers through
    // changed and refused. Only a real change greys the panels and redraws the sums and the chart,
    // so passing through the months leaves the group as it was.
    const QString shown = Curves.ExitEdit(row, CurKalvNr, month, e->text(), EnterText, changed, &refused);
    if (refused)
        return false;   // told; the text stays for the user to correct or drop by Escape
    e->setText(shown);
    setLabelColour(month, false);
    if (changed) {
        GrayPanels(CurKalvNr, true);
        UpdateMMgd(CurKalvNr);
        Chart1(true);
    }
    return true;
}

// Steps month CurMan of the group shown, by 0.1 for milk and 0.01 for fat and protein. The edit's
// text is then fetched from Curves, so it shows the value Spin() actually left.
void TMedLaktForm::SpinClick(TLaktRow row, bool up)
{
    const double step = row == TLaktRow::Milk ? 0.1 : 0.01;
    Curves.Spin(row, CurKalvNr, CurMan, up ? step : -step);
    Edit[size_t(row)][size_t(CurMan)]->setText(Curves.Text(row, CurKalvNr, CurMan));
    GrayPanels(CurKalvNr, true);
    UpdateMMgd(CurKalvNr);
    Chart1(true);
}

// Runs the recalculation dialog and applies its choice to the curves in memory; nothing is saved
// here. A storage fault from the dialog is thrown on to the caller.
void TMedLaktForm::RecalculateCurves()
{
    // the month being typed counts first: a refused one stops the recalculation (told, and kept)
    if (!platform::ui::EndPendingInput(this))
        return;
    TOmBerLaktDlg dlg(this);
    dlg.Recalc.OmrTyp = 0;
    const int result = shell::ExecDialog(dlg);
    if (dlg.StorageFault)
        std::rethrow_exception(dlg.StorageFault);   // the frame rolls back and shows the curves as stored
    // Tested without regard to result, as the dialog ends rejected with type 5. The curves are
    // read anew and the panels lose their grey, since the values now are the basis.
    if (dlg.Recalc.OmrTyp == 5) {
        Curves.GetUrspung(herdDb(), commonDb());
        for (int p = 1; p <= 3; ++p)
            GrayPanels(p, false);
    } else if (result == QDialog::Accepted && dlg.Recalc.OmrTyp != 0) {
        // Types 1 to 4 are worked out in memory. Type 1 returns to the basis, so the grey goes;
        // for the others the panels' flags are left as they are after Recalculate().
        Curves.Recalculate(dlg.Recalc, herdDb());
        if (dlg.Recalc.OmrTyp == 1)
            for (int p = 1; p <= 3; ++p)
                GrayPanels(p, false);
    }
    // the frame's command wrote the curves before it: what differs from the
    // rows now is the recalculation's (one that changed nothing holds nothing)
    if (Curves.Changed())
        recalculated_ = true;
    RefreshPanels();
    DoEditPaint();
}

// Loads even when unsaved_ is set, unlike FormActivate, so changes in memory are given up. The
// flags are cleared after the load, and so stay as they were if it throws.
void TMedLaktForm::ReloadStored()
{
    // what the recalculation changed was not stored: the curves as the database holds them
    Curves.Load(herdDb(), commonDb());
    unsaved_ = false;
    recalculated_ = false;
    showCurves();
}

// ---------------------------------------------------------------------------

void InstallMedLakt()
{
    // The window and the dialog are registered under their ids with the shell, which creates them
    // through these functions when asked.
    shell::RegisterChildWindow(shell::wnd::MedLakt, [](shell::TMainForm &f) { return new TMedLaktForm(f); });
    // The dialog lives on the stack for the length of its modal run. srOk means that the standard
    // curves were written, the one case in which TBesLaktDlg ends accepted.
    shell::RegisterDialog(shell::wnd::BesLakt, [](shell::TMainForm &f, QVariantMap &) {
        TBesLaktDlg dlg(&f);
        return shell::ExecDialog(dlg) == QDialog::Accepted ? int(shell::srOk) : int(shell::srCancel);
    });
}
