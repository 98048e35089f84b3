/*
 * Lets the user put together the recipe of a feed mixture: feedstuffs are picked from the herd's
 * list into a temporary dataset, given amounts and reordered. The constructor clones the NorFor
 * module's datasets and builds the controls, and the rows are loaded once, after the first show.
 * Changes to amounts go through arith_, which works on the temporary dataset and calls back to
 * refresh the totals line. Nothing is written to the module's recipe table until OK has passed its
 * checks, after which the optional Store callback runs. The flags activated_ and loadFailed_ keep
 * rows from being added or stored before loading or after a failed load.
 */
#include "registers/SelectIngredientDlg.h"

#include "CommonSql/ExtUtils.h"
#include "CommonSql/SqlDataSets.h"
#include "app/Globals.h"
#include "app/GridUtils.h"
#include "app/MessageDlg.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/ui/LeaveCheck.h"
#include "platform/ui/MainWindowRef.h"
#include "platform/ui/WaitCursor.h"
#include "registers/FeedStuffGridSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

namespace {

const QString kFeedStuffID = u"FeedStuffID"_s;
const QString kFormatted = u"FormattedFeedStuffID"_s;
const QString kMixOrder = u"MixOrder"_s;

// The feedstuff's value of a parameter column as a whole number; null when missing.
QVariant wholeValue(const DataSet &lookup, const QString &parameterId)
{
    const Field *f = lookup.FindField(parameterId);
    // NaN has to be caught before the rounding, as llround has no defined result for it.
    if (!f || f->IsNull() || IsNanValue(f->AsFloat()))
        return QVariant();
    // Halves round away from zero, so 12.5 becomes 13.
    return qlonglong(std::llround(f->AsFloat()));
}

// Changes only the displayed text; the field keeps the full formatted id that indexes, searches
// and saving use. Clearing the text first leaves a null or blank id as an empty cell, and an id
// that cannot be shortened is shown in full.
void shortIdText(Field &f, QString &text, bool)
{
    text.clear();
    if (f.IsNull() || f.AsString().trimmed().isEmpty())
        return;
    try {
        text = ShortFeedStuffId(f.AsString());
    } catch (const platform::Exception &) {
        text = f.AsString();
    }
}

// The parent owns the box. An editable one is just enabled here; its value is taken by the leave
// checks set up in buildControls.
QLineEdit *totalBox(QWidget *parent, bool editable)
{
    auto *e = new QLineEdit(parent);
    e->setAlignment(Qt::AlignRight);
    e->setEnabled(editable);
    e->setMaximumWidth(62);
    return e;
}

} // namespace

// The order of the calls matters: the copies come first because the group box is filled from one
// of them, the labels need the controls and the grid's column lines, and the totals callback is
// attached last because showTotals writes to the boxes.
TSelectIngredientDlg::TSelectIngredientDlg(QWidget *owner, TNorForData &norFor)
    : QDialog(owner), nf_(norFor), arith_(cdsTempIngredient)
{
    setObjectName(u"SelectIngredientDlg"_s);
    setWindowTitle(u"Foderblandning"_s);
    setProperty("helpContext", 128);
    dsrTempIngredient.SetDataSet(&cdsTempIngredient);
    makeCopies();
    buildControls();
    setParameterLabels();
    wireGrids();
    arith_.OnTotalsChanged = [this] { showTotals(); };
    resize(991, 474);
    platform::ui::centreOnMainWindow(this);
}

// The grids are child widgets, which QObject deletes only after the members of this class are
// gone. Detaching them here keeps them from reaching datasets and data sources that no longer
// exist, and clearing the callback keeps arith_ from writing to the boxes during the teardown.
TSelectIngredientDlg::~TSelectIngredientDlg()
{
    arith_.OnTotalsChanged = nullptr;
    dbgTempIngredient->SetDataSource(nullptr);
    dbgHerdFeedStuff->SetDataSource(nullptr);
}

// Gives the dialog cursors of its own, so sorting, filtering and searching here leave the
// positions in the module alone. The two datasets the dialog cannot do without are opened if
// needed.
void TSelectIngredientDlg::makeCopies()
{
    if (!nf_.cdsFeedGroup.Active())
        nf_.cdsFeedGroup.Open();
    if (!nf_.cdsHerdFeedStuff.Active())
        nf_.cdsHerdFeedStuff.Open();
    CloneClientCursor(nf_.cdsFeedGroup, cdsFeedGroup, true);
    cdsFeedGroup.SetIndexFieldNames(u"FeedGroupID"_s);
    CloneClientCursor(nf_.cdsHerdFeedStuff, cdsHerdFeedStuff, true);
    cdsHerdFeedStuff.SetIndexFieldNames(kFormatted);
    // This list is for choosing only; amounts are edited in the temporary dataset.
    cdsHerdFeedStuff.SetReadOnly(true);
    // a mixture is no ingredient of itself
    cdsHerdFeedStuff.OnFilterRecord = [this](DataSet &ds, bool &accept) {
        // The id is read each time the filter runs, so SetMixture only has to run it again. For a
        // new mixture the id is 0 or less and all rows pass.
        accept = MixtureFeedStuffId <= 0 || ds.FieldByName(kFeedStuffID).AsLargeInt() != MixtureFeedStuffId;
    };
    cdsHerdFeedStuff.SetFiltered(true);
    // A second copy without a filter, sorted by id, lets appendRow find a feed without moving the
    // visible list. When its source is closed the copy stays closed, and rows then get neither
    // name nor analysis values.
    if (nf_.cdsHerdFeedStuffs.Active()) {
        CloneClientCursor(nf_.cdsHerdFeedStuffs, cdsHerdFeedStuffLookup, true);
        cdsHerdFeedStuffLookup.SetIndexFieldNames(kFeedStuffID);
    }
    if (Field *f = cdsHerdFeedStuff.FindField(kFormatted))
        f->OnGetText = shortIdText;
    if (Field *f = cdsTempIngredient.FindField(kFormatted))
        f->OnGetText = shortIdText;
    dsrHerdFeedStuff.SetDataSet(&cdsHerdFeedStuff);
}

// Builds the layout from the mixture line down to the buttons and then connects the signals. The
// column headings set here are defaults that setParameterLabels may replace afterwards.
void TSelectIngredientDlg::buildControls()
{
    // ---- the mixture and its totals line ----
    gbxFeedMixture = new QGroupBox(u"&Blandning"_s, this);
    auto *totals = new QGridLayout(gbxFeedMixture);
    edtNumber = new QLineEdit(gbxFeedMixture);
    edtNumber->setEnabled(false);
    edtNumber->setMaximumWidth(90);
    edtName = new QLineEdit(gbxFeedMixture);
    edtName->setEnabled(false);
    edtName->setMinimumWidth(160);
    edtPct = totalBox(gbxFeedMixture, false);
    edtPctRat = totalBox(gbxFeedMixture, false);
    edtGivaTsKo = totalBox(gbxFeedMixture, true);
    edtGivaTsKo->setObjectName(u"edtGivaTsKo"_s);
    edtGivaKo = totalBox(gbxFeedMixture, true);
    edtGivaKo->setObjectName(u"edtGivaKo"_s);
    edtDM = totalBox(gbxFeedMixture, false);
    edtCP = totalBox(gbxFeedMixture, false);
    edtNDF = totalBox(gbxFeedMixture, false);
    edtST = totalBox(gbxFeedMixture, false);
    lblDM = new QLabel(u"TS"_s, gbxFeedMixture);
    lblCP = new QLabel(u"Råprot"_s, gbxFeedMixture);
    lblNDF = new QLabel(u"NDF"_s, gbxFeedMixture);
    lblST = new QLabel(u"Stä"_s, gbxFeedMixture);
    lblDMUnit = new QLabel(u"g"_s, gbxFeedMixture);
    lblCPUnit = new QLabel(u"g"_s, gbxFeedMixture);
    lblNDFUnit = new QLabel(u"g"_s, gbxFeedMixture);
    lblSTUnit = new QLabel(u"g"_s, gbxFeedMixture);
    // Places a box under a two-line heading: rows 0 and 1 hold the text, row 2 the box.
    const auto titled = [&](int column, const QString &a, const QString &b, QLineEdit *box) {
        totals->addWidget(new QLabel(a, gbxFeedMixture), 0, column, Qt::AlignRight);
        totals->addWidget(new QLabel(b, gbxFeedMixture), 1, column, Qt::AlignRight);
        totals->addWidget(box, 2, column);
    };
    totals->addWidget(new QLabel(u"Nr"_s, gbxFeedMixture), 1, 0);
    totals->addWidget(edtNumber, 2, 0);
    totals->addWidget(new QLabel(u"Namn"_s, gbxFeedMixture), 1, 1);
    totals->addWidget(edtName, 2, 1);
    titled(2, u"Totalt"_s, u"% av TS"_s, edtPct);
    titled(3, u"Totalt"_s, u"%"_s, edtPctRat);
    titled(4, u"Giva"_s, u"kg TS/ko"_s, edtGivaTsKo);
    titled(5, u"Giva"_s, u"kg/ko"_s, edtGivaKo);
    // Does the same with labels kept as members, since their texts are set again once the
    // parameter names are known.
    const auto param = [&](int column, QLabel *name, QLabel *unit, QLineEdit *box) {
        totals->addWidget(name, 0, column, Qt::AlignRight);
        totals->addWidget(unit, 1, column, Qt::AlignRight);
        totals->addWidget(box, 2, column);
    };
    param(6, lblDM, lblDMUnit, edtDM);
    param(7, lblCP, lblCPUnit, edtCP);
    param(8, lblNDF, lblNDFUnit, edtNDF);
    param(9, lblST, lblSTUnit, edtST);
    totals->setColumnStretch(1, 1);

    // ---- the recipe ----
    gbxTempIngredient = new QGroupBox(u"B&landningens fodermedel"_s, this);
    dbgTempIngredient = new TDBGridNew(gbxTempIngredient);
    dbgTempIngredient->setObjectName(u"dbgTempIngredient"_s);
    dbgTempIngredient->SetTitleLines(2);
    dbgTempIngredient->SetFixedCols(2);
    dbgTempIngredient->SetShowIndicator(true);
    dbgTempIngredient->SetDataSource(&dsrTempIngredient);
    // The tilde in a title parts its two lines. The last four titles come from the fields' display
    // labels, which is why they are written anew when those labels change.
    dbgTempIngredient->SetSelected({
        FormatSelectedEntry(kMixOrder, 4, u"Rad~nr"_s, true, QString()),
        FormatSelectedEntry(u"Name"_s, 25, u"Fodermedel~ "_s, true, QString()),
        FormatSelectedEntry(u"MixturePct"_s, 7, u"Andel~% av TS"_s, false, QString()),
        FormatSelectedEntry(u"MixturePctRation"_s, 5, u"Andel~%"_s, false, QString()),
        FormatSelectedEntry(u"MixtureDMRation"_s, 8, u"Giva~kg TS/ko"_s, false, QString()),
        FormatSelectedEntry(u"MixtureRation"_s, 7, u"Giva~kg/ko"_s, false, QString()),
        FormatSelectedEntry(u"DM_pct"_s, 5, cdsTempIngredient.FieldByName(u"DM_pct"_s).DisplayLabel(), true, QString()),
        FormatSelectedEntry(u"CP"_s, 7, cdsTempIngredient.FieldByName(u"CP"_s).DisplayLabel(), true, QString()),
        FormatSelectedEntry(u"NDF"_s, 7, cdsTempIngredient.FieldByName(u"NDF"_s).DisplayLabel(), true, QString()),
        FormatSelectedEntry(u"ST"_s, 7, cdsTempIngredient.FieldByName(u"ST"_s).DisplayLabel(), true, QString()),
    });
    auto *recipe = new QVBoxLayout(gbxTempIngredient);
    recipe->addWidget(dbgTempIngredient);

    // ---- finding and the herd's feedstuffs ----
    gbxFind = new QGroupBox(u"S&ök"_s, this);
    auto *find = new QHBoxLayout(gbxFind);
    edtFindNumber = new TDigitEdit(12, true, gbxFind);
    edtFindNumber->setObjectName(u"edtFindNumber"_s);
    edtFindNumber->setMaximumWidth(100);
    edtFindName = new QLineEdit(gbxFind);
    edtFindName->setMaxLength(25);
    find->addWidget(edtFindNumber);
    find->addWidget(edtFindName, 1);

    gbxHerdFeedStuff = new QGroupBox(u"Besättningens &fodermedel"_s, this);
    cboFeedGroup = new QComboBox(gbxHerdFeedStuff);
    // Position 0 stands for no restriction; the number search and the group filter both test the
    // position rather than the item data.
    cboFeedGroup->addItem(u"Alla"_s, 0);
    if (cdsFeedGroup.Active())
        for (cdsFeedGroup.First(); !cdsFeedGroup.Eof(); cdsFeedGroup.Next()) {
            const int id = cdsFeedGroup.FieldByName(u"FeedGroupID"_s).AsInteger();
            cboFeedGroup->addItem(QString::number(id) + u" - "_s + cdsFeedGroup.FieldByName(u"Name"_s).AsString(), id);
        }
    // The selection is made before the signal is connected, so building the dialog does not
    // trigger the group filter.
    cboFeedGroup->setCurrentIndex(0);
    dbgHerdFeedStuff = new TDBGridNew(gbxHerdFeedStuff);
    dbgHerdFeedStuff->setObjectName(u"dbgHerdFeedStuff"_s);
    dbgHerdFeedStuff->SetReadOnly(true);
    dbgHerdFeedStuff->SetRowSelect(true);
    dbgHerdFeedStuff->SetShowIndicator(false);
    dbgHerdFeedStuff->SetScrollBars(TDBGridNew::TScrollStyle::Vertical);
    dbgHerdFeedStuff->SetDataSource(&dsrHerdFeedStuff);
    dbgHerdFeedStuff->SetSelected({FormatSelectedEntry(kFormatted, 10, u"Nr"_s, true, QString()),
                                   FormatSelectedEntry(u"Name"_s, 30, u"Namn"_s, true, QString())});
    auto *herd = new QVBoxLayout(gbxHerdFeedStuff);
    herd->addWidget(cboFeedGroup);
    herd->addWidget(dbgHerdFeedStuff, 1);

    btnOk = new QPushButton(u"OK"_s, this);
    btnCancel = new QPushButton(u"Avbryt"_s, this);
    btnHelp = new QPushButton(u"&Hjälp"_s, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);

    auto *left = new QVBoxLayout;
    left->addWidget(gbxFeedMixture);
    left->addWidget(gbxTempIngredient, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(gbxFind);
    right->addWidget(gbxHerdFeedStuff, 1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    // OK goes through the checks, while Cancel just rejects and leaves the rows in the temporary
    // dataset unsaved.
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { shell::ShowHelp(shell::HelpContextOf(this)); });
    connect(edtFindNumber, &QLineEdit::textChanged, this, [this] { edtFindNumberChange(); });
    connect(edtFindName, &QLineEdit::textChanged, this, [this] { edtFindNameChange(); });
    connect(cboFeedGroup, &QComboBox::currentIndexChanged, this, [this] { cboFeedGroupClick(); });
    // These four widgets hand their key presses to eventFilter first, where Enter gets a meaning
    // of its own instead of pressing a dialog button.
    for (QWidget *w : std::initializer_list<QWidget *>{edtGivaTsKo, edtGivaKo, edtFindNumber, dbgHerdFeedStuff})
        w->installEventFilter(this);
    // a total is taken as its box is left; a refused one stays there to be corrected
    for (QLineEdit *box : {edtGivaTsKo, edtGivaKo})
        platform::ui::CheckOnLeave(box, [this, box] {
            // only a typed total is taken: leaving an untouched box changes nothing
            if (!box->isModified())
                return true;
            const bool taken = box == edtGivaTsKo ? edtGivaTsKoExit() : edtGivaKoExit();
            // Once taken, the text counts as untouched, so leaving the box a second time does not
            // apply the same total again. After a refusal the mark stays and the next attempt
            // checks the text anew.
            if (taken)
                box->setModified(false);
            return taken;
        });
}

// Takes names and units from the parameter table and puts them in three places: the field labels,
// the labels over the totals and the titles of the recipe grid. If the table is closed, the
// defaults from buildControls remain.
void TSelectIngredientDlg::setParameterLabels()
{
    if (!nf_.cdsFSTParameter.Active())
        return;
    ClientDataSet params;
    CloneClientCursor(nf_.cdsFSTParameter, params, true);
    const struct {
        QString id, field;
        QLabel *name, *unit;
    } items[] = {{u"DM"_s, u"DM_pct"_s, lblDM, lblDMUnit},
                 {u"CP"_s, u"CP"_s, lblCP, lblCPUnit},
                 {u"NDF"_s, u"NDF"_s, lblNDF, lblNDFUnit},
                 {u"ST"_s, u"ST"_s, lblST, lblSTUnit}};
    for (const auto &item : items) {
        // A parameter that is not found keeps its default texts, and the loop goes on with the
        // others.
        if (!params.Locate(u"FSTParameterID"_s, item.id))
            continue;
        const QString shortName = params.FieldByName(u"ShortName"_s).AsString();
        const QString unit = params.FieldByName(u"Unit"_s).AsString();
        // The label has the same form as the grid's titles: a short name TS with the unit g
        // becomes TS~g, giving a heading of two lines.
        cdsTempIngredient.FieldByName(item.field).SetDisplayLabel(shortName + u'~' + unit);
        item.name->setText(shortName);
        item.unit->setText(unit);
    }
    // the grid's titles follow the labels
    QStringList lines = dbgTempIngredient->Selected();
    for (QString &line : lines) {
        GridColumn c;
        // Only the four analysis columns are rewritten. A line that does not parse stays as it
        // was, so its column is not lost.
        if (ParseColumnLine(line, c) && (c.FieldName == u"DM_pct"_s || c.FieldName == u"CP"_s
                                         || c.FieldName == u"NDF"_s || c.FieldName == u"ST"_s)) {
            c.Title = cdsTempIngredient.FieldByName(c.FieldName).DisplayLabel();
            line = FormatColumnLine(c);
        }
    }
    // The lines are a copy taken from the grid, so the new titles take effect only when the list
    // is handed back.
    dbgTempIngredient->SetSelected(lines);
}

// Connects the grids' events to the recipe methods. Dragging and double clicking lead to the same
// actions: from the herd's list to the recipe adds, from the recipe to the list removes, and
// within the recipe moves.
void TSelectIngredientDlg::wireGrids()
{
    dbgTempIngredient->OnFieldChanged = [this](DataGrid &, Field *f) { arith_.FieldChanged(f); };
    dbgTempIngredient->OnCalcCellColors = [](DataGrid &, Field *f, bool, CellAttributes &a) {
        // Greys the read-only figures; the row number and the name are read-only too but keep the
        // normal colour.
        if (f && f->ReadOnly() && f->FieldName() != kMixOrder && f->FieldName() != u"Name"_s)
            a.Text = QColor(Qt::gray);
    };
    dbgTempIngredient->OnCalcTitleAttributes = [](DataGrid &, Field *f, TitleAttributes &a) {
        a.Alignment = (f ? f->Alignment() : Qt::AlignLeft) | Qt::AlignVCenter;
    };
    dbgTempIngredient->OnDblClick = [this](DataGrid &) {
        // A double click also brings mouse presses. The flag makes the next press or drag-over end
        // early, so that removing a row does not turn into dragging another one.
        DragSuppressed = true;
        RemoveIngredient();
    };
    dbgTempIngredient->OnMouseDown = [this](DataGrid &g, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        // The flag is used up here: one press is ignored and the one after it works as usual.
        if (DragSuppressed) {
            DragSuppressed = false;
            return;
        }
        QPoint press(-1, -1);
        int column = -1;
        if (b != Qt::LeftButton || GridTitleMouseDown(g, x, y, column, press) != 4 || cdsTempIngredient.IsEmpty())
            return;
        // The origin is kept as the row's order number, not its position on screen, because
        // MoveIngredient expects order numbers. It is read before the drag begins, while the
        // pressed row is current.
        DragOrigin = cdsTempIngredient.FieldByName(kMixOrder).AsInteger();
        g.BeginDrag(false);
    };
    dbgTempIngredient->OnDragOver = [this](DataGrid &, QObject *source, int, int, bool &accept) {
        accept = TempIngredientDragOver(source);
    };
    dbgTempIngredient->OnDragDrop = [this](DataGrid &, QObject *source, int x, int y) {
        TempIngredientDrop(source, x, y);
    };

    dbgHerdFeedStuff->OnDblClick = [this](DataGrid &) { AddIngredient(); };
    dbgHerdFeedStuff->OnMouseDown = [this](DataGrid &g, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        if (DragSuppressed) {
            DragSuppressed = false;
            return;
        }
        // A press in a list without the focus does not start a drag.
        if (b == Qt::LeftButton && g.hasFocus())
            g.BeginDrag(false);
    };
    dbgHerdFeedStuff->OnDragOver = [this](DataGrid &, QObject *source, int, int, bool &accept) {
        accept = HerdFeedStuffDragOver(source);
    };
    dbgHerdFeedStuff->OnDragDrop = [this](DataGrid &, QObject *source, int, int) { HerdFeedStuffDrop(source); };
}

// ---- caller's settings ----------------------------------------------------------------------------

void TSelectIngredientDlg::SetMixture(qint64 feedStuffId, const QString &formattedId, const QString &name)
{
    // The id has to be in place before the filter is run again below, since the filter compares
    // with it.
    MixtureFeedStuffId = feedStuffId;
    formattedId_ = formattedId;
    // Switching the filter off and on makes it judge the rows again with the new id, which hides
    // this mixture from the herd's list.
    cdsHerdFeedStuff.SetFiltered(false);
    cdsHerdFeedStuff.SetFiltered(true);
    try {
        edtNumber->setText(formattedId.isEmpty() ? QString() : ShortFeedStuffId(formattedId));
    } catch (const platform::Exception &) {
        edtNumber->setText(formattedId);
    }
    edtName->setText(name);
}

// Changes the shown name alone; the id and the filter stay. The title changes only for a mixture
// that has no id yet.
void TSelectIngredientDlg::SetMixtureName(const QString &name)
{
    edtName->setText(name);
    if (MixtureFeedStuffId <= 0)
        setWindowTitle(u"Ny foderblandning"_s);
}

QString TSelectIngredientDlg::MixtureName() const { return edtName->text(); }

// ---- the first activation ------------------------------------------------------------------------

void TSelectIngredientDlg::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The zero timer puts the loading off until the event loop runs again, so the show event is
    // finished before a message box or a reject can occur.
    if (!activated_)
        QTimer::singleShot(0, this, [this] { FormActivate(); });
}

// Loads the recipe once. The guard covers a second timer, which is possible when the dialog is
// shown twice before the first has fired. An existing mixture must load or the dialog closes; a
// new one begins with no rows.
void TSelectIngredientDlg::FormActivate()
{
    if (activated_)
        return;
    activated_ = true;
    // Marks the rows now arriving as loaded rather than typed. The flag is taken back on the
    // failure path as well as after the totals are worked out.
    arith_.Loading = true;
    const bool existing = MixtureFeedStuffId > 0;
    setWindowTitle(existing ? u"Foderblandning"_s : u"Ny foderblandning"_s);
    bool loaded = false;
    try {
        loaded = nf_.LoadRecipe(existing ? formattedId_ : QString());
    } catch (const platform::EAbort &) {
        // An abort is passed on as it is, and is not turned into the load error below. Its handler
        // must stand before the general one, or that one would catch it first.
        throw;
    } catch (const std::exception &) {
        loaded = false;
    }
    // For a new mixture a failed load does not close the editor; the test for the Ingredient table
    // in btnOkClick decides later whether the recipe can be written.
    if (!loaded && existing) {
        // an empty editor would store an empty recipe over the real one
        arith_.Loading = false;
        loadFailed_ = true;
        // The button is disabled before the message appears, since events are handled while the
        // message box is open.
        btnOk->setEnabled(false);
        ShowMessageDlg(u"Receptet för blandningen kunde inte läsas från NorFor. Blandningen ändras inte."_s, mtError,
                       mbOKOnly);
        reject();
        return;
    }
    // The grid is held still while rows are appended, and is released after the totals.
    cdsTempIngredient.DisableControls();
    if (existing) {
        ClientDataSet &ingredients = nf_.cdsIngredientFeedStuffs;
        // The ingredients are fetched only when the module holds those of another mixture.
        if (nf_.IngredientsMixtureId != MixtureFeedStuffId)
            nf_.LoadIngredients(MixtureFeedStuffId);
        // A clone sorted by order number brings the rows in recipe order without moving the
        // module's cursor.
        ClientDataSet rows;
        CloneClientCursor(ingredients, rows, true);
        rows.SetIndexFieldNames(kMixOrder);
        for (rows.First(); !rows.Eof(); rows.Next())
            appendRow(rows.FieldByName(kFeedStuffID).Value(), rows.FieldByName(kFormatted).AsString(),
                      rows.FieldByName(kMixOrder).AsInteger(), rows.FieldByName(u"Amount"_s).Value());
    }
    // The amounts just loaded went into the dry matter column, so the totals are worked out with
    // dry matter as the entered quantity.
    arith_.EntryMode = TEnteredQuantity::KgDryMatter;
    arith_.UpdateTotals();
    cdsTempIngredient.EnableControls();
    arith_.Loading = false;
    // The fields are locked only now, because appendRow writes to them directly.
    arith_.SetFieldsLocked(true);
    cdsTempIngredient.First();
}

// Appends one row and fills in what the herd's feedstuffs know about it. The amount is kg dry
// matter per cow and may be null, in which case the as-fed amount stays empty too. Callers have
// unlocked the fields and take care of unique order numbers and of updating the totals.
void TSelectIngredientDlg::appendRow(const QVariant &feedStuffId, const QString &formattedId, int mixOrder,
                                     const QVariant &amount)
{
    ClientDataSet &t = cdsTempIngredient;
    const bool found = cdsHerdFeedStuffLookup.Active() && cdsHerdFeedStuffLookup.Locate(kFeedStuffID, feedStuffId);
    // Raised here but never lowered here; RemoveIngredient asks for a new check when such a feed
    // goes.
    if (IsGroup12Code5(formattedId))
        arith_.HasGroup12Code5Feed = true;
    QString name;
    try {
        name = ShortFeedStuffId(formattedId);
    } catch (const platform::Exception &) {
        name = formattedId;
    }
    if (found)
        name += u' ' + cdsHerdFeedStuffLookup.FieldByName(u"Name"_s).AsString();
    t.Append();
    try {
        t.FieldByName(u"FeedMixtureID"_s).SetValue(MixtureFeedStuffId);
        t.FieldByName(kFeedStuffID).SetValue(feedStuffId);
        t.FieldByName(kFormatted).SetValue(formattedId);
        t.FieldByName(kMixOrder).SetValue(mixOrder);
        // The short id and the name together are cut to 50 characters.
        t.FieldByName(u"Name"_s).SetValue(name.left(50));
        t.FieldByName(u"MixtureDMRation"_s).SetValue(amount);
        if (found) {
            t.FieldByName(u"DM_pct"_s).SetValue(wholeValue(cdsHerdFeedStuffLookup, u"DM"_s));
            t.FieldByName(u"CP"_s).SetValue(wholeValue(cdsHerdFeedStuffLookup, u"CP"_s));
            t.FieldByName(u"NDF"_s).SetValue(wholeValue(cdsHerdFeedStuffLookup, u"NDF"_s));
            t.FieldByName(u"ST"_s).SetValue(wholeValue(cdsHerdFeedStuffLookup, u"ST"_s));
        }
        const double dm = t.FieldByName(u"DM_pct"_s).AsFloat();
        // The dry matter value is per thousand, hence the factor. An amount of 2 kg dry matter at
        // 350 gives 2 * 1000 / 350 = 5.714, stored as 5.71. A missing or zero value would mean
        // dividing by zero, so the field is then left empty.
        if (dm > 0 && !amount.isNull() && amount.isValid())
            t.FieldByName(u"MixtureRation"_s).SetValue(RoundToDecimals(2, amount.toDouble() * 1000 / dm));
        t.Post();
    } catch (...) {
        // Drops the unfinished row before passing the error on, so the dataset is not left in
        // insert state.
        t.Cancel();
        throw;
    }
}

// Copies the finished texts from arith_ to the boxes. Since setText clears a QLineEdit's modified
// mark, totals written here do not count as typed when the box is left.
void TSelectIngredientDlg::showTotals()
{
    const TMixtureTotals &t = arith_.Totals;
    edtGivaTsKo->setText(t.GivaTsKo);
    edtGivaKo->setText(t.GivaKo);
    edtPct->setText(t.Pct);
    edtPctRat->setText(t.PctRat);
    edtDM->setText(t.DM);
    edtCP->setText(t.CP);
    edtNDF->setText(t.NDF);
    edtST->setText(t.ST);
    QPalette p = edtPctRat->palette();
    const QColor colour = t.PctRatColor == TMixtureTotals::TColor::Red    ? QColor(Qt::red)
                          : t.PctRatColor == TMixtureTotals::TColor::Gray ? palette().color(QPalette::Disabled, QPalette::Text)
                                                                          : palette().color(QPalette::Text);
    // The colour is set for all three palette groups because this box is disabled, and a disabled
    // box takes its text colour from the Disabled group.
    p.setColor(QPalette::Active, QPalette::Text, colour);
    p.setColor(QPalette::Inactive, QPalette::Text, colour);
    p.setColor(QPalette::Disabled, QPalette::Text, colour);
    edtPctRat->setPalette(p);
    // Whether the dry matter total may be typed depends on the recipe, so it is decided anew at
    // each refresh.
    edtGivaTsKo->setEnabled(arith_.GivaTsKoEnabled());
}

// ---- recipe rows ------------------------------------------------------------------------------------

void TSelectIngredientDlg::AddIngredient()
{
    // Before activation the loading has yet to fill the dataset, and after a failed load a row
    // would make an incomplete recipe look usable.
    if (!activated_ || loadFailed_ || !cdsHerdFeedStuff.Active() || cdsHerdFeedStuff.IsEmpty())
        return;
    ClientDataSet &t = cdsTempIngredient;
    const QVariant id = cdsHerdFeedStuff.FieldByName(kFeedStuffID).Value();
    // An edit in progress is stored first, so that it is not lost and the clone below sees it.
    if (t.State() != DataSetState::Browse)
        t.Post();
    // The three guards last until the method returns, also on the early return or an exception,
    // and are released in reverse order, with the display first.
    TMixtureArithmetic::TUnlockedFields unlocked(arith_);
    platform::FlagGuard loading(arith_.Loading);
    platform::ds::ControlsDisabled held(t);
    // The search for duplicates and the highest number runs on a clone, so the recipe's current
    // row stays where it is.
    ClientDataSet probe;
    CloneClientCursor(t, probe, true);
    // A feed may occur once in a recipe; adding it again does nothing and gives no message.
    if (probe.Locate(kFeedStuffID, id))
        return;
    // The new row goes last: orders 1, 2 and 3 lead to 4, and an empty recipe starts at 1.
    int highest = 0;
    for (probe.First(); !probe.Eof(); probe.Next())
        highest = std::max(highest, probe.FieldByName(kMixOrder).AsInteger());
    // The first feed starts with 1 kg dry matter, while later ones have no amount until the user
    // enters it.
    appendRow(id, cdsHerdFeedStuff.FieldByName(kFormatted).AsString(), highest + 1,
              t.IsEmpty() ? QVariant(1.0) : QVariant());
    arith_.EntryMode = TEnteredQuantity::KgDryMatter;
    arith_.UpdateTotals();
}

// Deletes the current row and keeps the order numbers without gaps. With no rows it does nothing.
void TSelectIngredientDlg::RemoveIngredient()
{
    ClientDataSet &t = cdsTempIngredient;
    if (!t.Active() || t.IsEmpty())
        return;
    // Unlike AddIngredient this discards an unfinished edit, because the row being edited is the
    // one about to go.
    if (t.State() != DataSetState::Browse)
        t.Cancel();
    platform::ds::ControlsDisabled held(t);
    TMixtureArithmetic::TUnlockedFields unlocked(arith_);
    // Number and code are read before the delete, after which another row is current.
    const int n = t.FieldByName(kMixOrder).AsInteger();
    const bool code5 = IsGroup12Code5(t.FieldByName(kFormatted).AsString());
    t.Delete();
    // the rows after it close the gap
    QList<Bookmark> after;
    // The rows are collected first and changed afterwards, so the edits cannot disturb the walk
    // through the dataset. Removing row 2 of 4 collects the old rows 3 and 4, which then become 2
    // and 3.
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName(kMixOrder).AsInteger() > n)
            after << t.GetBookmark();
    int next = n;
    for (const Bookmark &bm : after) {
        t.GotoBookmark(bm);
        t.Edit();
        t.FieldByName(kMixOrder).SetValue(next++);
        t.Post();
    }
    // Only the loss of such a feed can change the answer, so other removals skip the check.
    if (code5)
        arith_.RecheckGroup12Code5();
    arith_.UpdateTotals();
    // The row that took over the number becomes current. If the last one was removed, no row has
    // that number and the new last row is taken.
    if (!t.Locate(kMixOrder, n))
        t.Last();
}

// Both arguments are order numbers, not grid rows. A row dropped on itself leaves the data alone
// and just sets the field lock; otherwise the fields are unlocked while MoveRecipeRow works.
void TSelectIngredientDlg::MoveIngredient(int from, int to)
{
    ClientDataSet &t = cdsTempIngredient;
    if (from == to) {
        arith_.SetFieldsLocked(true);
        return;
    }
    platform::ui::WaitCursor wait;
    platform::ds::ControlsDisabled held(t);
    TMixtureArithmetic::TUnlockedFields unlocked(arith_);
    MoveRecipeRow(t, from, to);
}

// ---- drags ---------------------------------------------------------------------------------------------

int TSelectIngredientDlg::rowUnder(DataGrid &grid, int y) const
{
    // Subtracting the title rows makes the first data row 0, so a point in the title gives a
    // negative number: with one title row, grid row 3 is data row 2 and grid row 0 is -1.
    const GridCoord c = grid.MouseCoord(1, y);
    return c.Y - grid.TitleRowCount();
}

// Accepts drags from a data grid, its own included, since that is how rows are moved. A pending
// suppression is used up here and cancels the drag in both grids.
bool TSelectIngredientDlg::TempIngredientDragOver(QObject *source)
{
    if (DragSuppressed) {
        DragSuppressed = false;
        dbgHerdFeedStuff->CancelDrag();
        dbgTempIngredient->CancelDrag();
        return false;
    }
    return qobject_cast<DataGrid *>(source) != nullptr;
}

// Refuses a drag that began in this same list, as dropping a feed back on it has no meaning.
bool TSelectIngredientDlg::HerdFeedStuffDragOver(QObject *source)
{
    if (DragSuppressed) {
        DragSuppressed = false;
        dbgTempIngredient->CancelDrag();
        return false;
    }
    return qobject_cast<DataGrid *>(source) != nullptr && source != dbgHerdFeedStuff;
}

// The source decides the action: the recipe's own grid moves a row, the herd's list adds its
// current feed, and other sources change nothing.
void TSelectIngredientDlg::TempIngredientDrop(QObject *source, int x, int y)
{
    if (source == dbgTempIngredient) {
        const GridCoord c = dbgTempIngredient->MouseCoord(x, y);
        const int row = c.Y - dbgTempIngredient->TitleRowCount();
        // The drop must hit a data row that is filled, and a drag must have noted its origin. A
        // drop below the last row or on the title therefore moves nothing.
        if (c.Y > 0 && row >= 0 && row < cdsTempIngredient.BufferRowCount() && DragOrigin > 0)
            MoveIngredient(DragOrigin,
                           cdsTempIngredient.BufferValue(row, cdsTempIngredient.FieldByName(kMixOrder)).toInt());
    } else if (source == dbgHerdFeedStuff) {
        AddIngredient();
    }
    // The origin is forgotten whatever happened, so a later drop cannot reuse an old number.
    DragOrigin = -1;
    dbgTempIngredient->viewport()->update();
    dbgTempIngredient->setFocus();
}

void TSelectIngredientDlg::HerdFeedStuffDrop(QObject *source)
{
    // Removes the current row, which is the one the drag started from.
    if (source == dbgTempIngredient)
        RemoveIngredient();
}

// ---- finding ---------------------------------------------------------------------------------------------

void TSelectIngredientDlg::edtFindNumberChange()
{
    // True while the other search box is clearing this one; without the test the two handlers
    // would wipe out what the user is typing.
    if (clearingFind_)
        return;
    const QString text = edtFindNumber->text().trimmed();
    if (!text.isEmpty()) {
        try {
            // With all groups shown the digits are matched against the formatted id, with a group
            // chosen against its feed code. The index is set first, so the list is sorted by the
            // field being searched and the nearest row makes sense.
            if (cboFeedGroup->currentIndex() <= 0) {
                cdsHerdFeedStuff.SetIndexFieldNames(kFormatted);
                cdsHerdFeedStuff.Locate(kFormatted, FormatFieldsByMasks(text, u"000-0000-000"_s, u"-"_s),
                                        loPartialKey | loNearest);
            } else {
                cdsHerdFeedStuff.SetIndexFieldNames(u"FeedCode"_s);
                cdsHerdFeedStuff.Locate(u"FeedCode"_s, FormatFieldsByMasks(text, u"#0"_s, u"-"_s).toInt(), loNearest);
            }
        } catch (const platform::Exception &) {
            // a search that fails leaves the list where it is
        }
    }
    // Clearing the name box fires its change signal at once, so the flag has to be up before the
    // clearing and down after it.
    clearingFind_ = true;
    edtFindName->clear();
    clearingFind_ = false;
}

// Sorts the list by name and goes to the nearest one beginning with the text, ignoring case. An
// empty text leaves sorting and position alone but still clears the number box.
void TSelectIngredientDlg::edtFindNameChange()
{
    if (clearingFind_)
        return;
    const QString text = edtFindName->text();
    if (!text.isEmpty()) {
        try {
            cdsHerdFeedStuff.SetIndexFieldNames(u"Name"_s);
            cdsHerdFeedStuff.Locate(u"Name"_s, text, loCaseInsensitive | loPartialKey | loNearest);
        } catch (const platform::Exception &) {
        }
    }
    clearingFind_ = true;
    edtFindNumber->clear();
    clearingFind_ = false;
}

// Restricts the list to the chosen group. The filter expression works beside the record filter
// from makeCopies, so the mixture itself stays hidden in its own group too.
void TSelectIngredientDlg::cboFeedGroupClick()
{
    // The data source is off while the filter changes and is switched on again only if rows
    // remain. The next group with rows brings the list back.
    dsrHerdFeedStuff.SetEnabled(false);
    const int group = cboFeedGroup->currentIndex() > 0 ? cboFeedGroup->currentData().toInt() : 0;
    cdsHerdFeedStuff.SetFiltered(false);
    // Group 3 gives FeedGroupID=3; an empty expression lifts the restriction.
    cdsHerdFeedStuff.SetFilter(group > 0 ? u"FeedGroupID="_s + QString::number(group) : QString());
    cdsHerdFeedStuff.SetFiltered(true);
    if (!cdsHerdFeedStuff.IsEmpty())
        dsrHerdFeedStuff.SetEnabled(true);
}

// ---- total boxes -------------------------------------------------------------------------------------------

bool TSelectIngredientDlg::edtGivaTsKoExit()
{
    // The press that takes the focus from this box may land in a grid. The flag keeps that press
    // from starting a drag while the new total is being worked out.
    DragSuppressed = true;
    return arith_.GivaTsKoExit(edtGivaTsKo->text());
}

// False means the text was refused, which makes the leave check hold the focus in the box.
bool TSelectIngredientDlg::edtGivaKoExit() { return arith_.GivaKoExit(edtGivaKo->text()); }

// Gives Enter a meaning in the watched widgets. Returning true uses up the key, so the dialog does
// not also press its default button; other keys and widgets go on to QDialog.
bool TSelectIngredientDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtFindNumber) {
                AddIngredient();
                // The text is selected so that the next number typed replaces it, which lets feeds
                // be added one after another from the keyboard.
                edtFindNumber->selectAll();
                return true;
            }
            if (watched == dbgHerdFeedStuff) {
                AddIngredient();
                return true;
            }
            if (watched == edtGivaTsKo || watched == edtGivaKo) {
                // Enter takes the total as leaving the box does; a taken one lets the focus go
                auto *box = static_cast<QWidget *>(watched);
                // A refused total leaves the focus, and with it the text to be corrected, in the
                // box.
                if (platform::ui::RunLeaveCheck(box))
                    box->clearFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- OK ------------------------------------------------------------------------------------------------------

void TSelectIngredientDlg::btnOkClick()
{
    // Without a loaded recipe there is nothing to store, so OK then acts as Cancel.
    if (loadFailed_ || !activated_) {
        reject();
        return;
    }
    ClientDataSet &t = cdsTempIngredient;
    // The row still being edited must be posted, or its last value would be missing from the
    // checks and from the recipe written.
    if (t.State() != DataSetState::Browse)
        t.Post();
    // The check counts rows, not amounts; two feeds are enough to pass here, and the shares are
    // tested next.
    if (t.RecordCount() < 2) {
        ShowMessageDlg(u"Minst två fodermedel måste ingå i en blandning!"_s, mtInformation, mbOKOnly);
        return;
    }
    // The dry matter check runs only when the shares have passed. On a failure the dialog stays
    // open with the rows unchanged.
    if (!arith_.CheckShares() || !arith_.CheckTotalDryMatter())
        return;
    // This also catches a new mixture whose recipe structure could not be loaded, a case
    // FormActivate lets through.
    TDNDataSetTable *ingredient = nf_.DotNetDataSetRecipe.GetTable(u"Ingredient"_s);
    if (!ingredient) {
        ShowMessageDlg(u"Receptet för blandningen kunde inte läsas från NorFor. Blandningen ändras inte."_s, mtError,
                       mbOKOnly);
        return;
    }
    if (!ingredient->Active())
        ingredient->Open();
    // Store comes after this because the recipe table has to hold the rows first. If Store throws,
    // the table keeps what was written, and the next OK calls WriteRecipe again with the current
    // rows.
    WriteRecipe(t, *ingredient, MixtureFeedStuffId);
    // The callback is optional; without it the dialog closes as accepted with the recipe table
    // filled.
    if (Store) {
        // a refusal keeps the dialog and every row as the user left them
        try {
            // Declared inside the try block, the wait cursor is gone before the failure message is
            // shown.
            platform::ui::WaitCursor wait;
            Store();
        } catch (...) {
            ShowComponentFailure(std::current_exception());
            return;
        }
    }
    accept();
}

} // namespace registers
