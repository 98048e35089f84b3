/*
 * Builds two modal dialogs in code and guards what they hand back. The new-check dialog only
 * collects choices, which the caller reads through the accessors, and it stores nothing itself.
 * The removed-feed dialog copies the check's fed rows into a data set in memory, spreads a typed
 * total over them and writes to the database when it is accepted. There the calculate button and
 * OK are enabled in turn, so that any later change calls for a new calculation before OK. Public
 * fields such as CopyAllowed and CheckId must be set before the dialog is shown, because the show
 * events read them.
 */
#include "EFK/EfkDialogs.h"

#include "EFK/EfkCalc.h"
#include "Qlmst/EditorDialog.h"
#include "app/DialogButtons.h"
#include "app/MessageDlg.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/Field.h"
#include "platform/ui/MessageSeam.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using platform::ds::FieldType;

namespace efk {

constexpr int kRemovedFeedHelpContext = 1280;

// ---- new check ---------------------------------------------------------------------------

TAddEfkDlg::TAddEfkDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"AddEfkDlg"_s);
    setWindowTitle(u"Ny endagars foderstatskontroll"_s);
    auto *layout = new QVBoxLayout(this);
    auto *kind = new QGroupBox(u"Foderstatskontrollen ska räkna på:"_s, this);
    auto *kindLayout = new QHBoxLayout(kind);
    rbnCows_ = new QRadioButton(u"&Mjölkkor"_s, kind);
    rbnCows_->setObjectName(u"rbnMjolkkor"_s);
    rbnWeight_ = new QRadioButton(u"&Vikt"_s, kind);
    rbnWeight_->setObjectName(u"rbnVikt"_s);
    rbnAge_ = new QRadioButton(u"Å&lder"_s, kind);
    rbnAge_->setObjectName(u"rbnAlder"_s);
    rbnCows_->setChecked(true);
    kindLayout->addWidget(rbnCows_);
    kindLayout->addSpacing(16);
    kindLayout->addWidget(new QLabel(u"Ungdjur:"_s, kind));
    kindLayout->addWidget(rbnWeight_);
    kindLayout->addWidget(rbnAge_);
    layout->addWidget(kind);
    auto *form = new QFormLayout;
    edtName_ = new QLineEdit(this);
    edtName_->setObjectName(u"edtName"_s);
    edtName_->setMaxLength(20);
    auto *nameLabel = new QLabel(u"&Namn:"_s, this);
    nameLabel->setBuddy(edtName_);
    cboEfk_ = new QComboBox(this);
    cboEfk_->setObjectName(u"cboEfk"_s);
    cboEfk_->setMinimumWidth(200);
    // Lets eventFilter refill the list at the moment the user enters it.
    cboEfk_->installEventFilter(this);
    lblCopy_ = new QLabel(u"&Kopiera från:"_s, this);
    lblCopy_->setBuddy(cboEfk_);
    form->addRow(nameLabel, edtName_);
    form->addRow(lblCopy_, cboEfk_);
    layout->addLayout(form);
    AddOkCancelButtons(*this, *layout);
    // The clicked signal comes from the user and not from setChecked, so the initial choice in the
    // constructor does not query the database.
    for (QRadioButton *b : {rbnCows_, rbnWeight_, rbnAge_})
        connect(b, &QRadioButton::clicked, this, [this] { FillCopyList(); });
    edtName_->setFocus();   // the name is what the user types first; the kind is a click or Alt+letter away
}

// Any index other than 0 or 1 gives the age button.
QRadioButton *TAddEfkDlg::KindButton(int i) const { return i == 0 ? rbnCows_ : i == 1 ? rbnWeight_ : rbnAge_; }
// Weight and age both give kind 1; AgeBased tells them apart.
int TAddEfkDlg::Kind() const { return rbnCows_->isChecked() ? 0 : 1; }
// Also answers 1 while cows are chosen. That does no harm: CopyCandidates ignores the value for
// kind 0, and the editor stores 0 for cows.
int TAddEfkDlg::AgeBased() const { return rbnWeight_->isChecked() ? 0 : 1; }
// stored as every one-line field stores its text: no tabs or line breaks
QString TAddEfkDlg::CheckName() const { return platform::ds::OneLineText(edtName_->text()); }
// 0 means no copy. It comes from the blank first entry as well as from a hidden or empty list.
int TAddEfkDlg::CopyFromId() const
{
    return CopyAllowed && cboEfk_->currentIndex() >= 0 ? cboEfk_->currentData().toInt() : 0;
}

// The caller sets CopyAllowed after construction, so the visibility of the copy row can't be
// settled in the constructor.
void TAddEfkDlg::showEvent(QShowEvent *event)
{
    lblCopy_->setVisible(CopyAllowed);
    cboEfk_->setVisible(CopyAllowed);
    if (CopyAllowed)
        FillCopyList();
    QDialog::showEvent(event);
}

// Rebuilds the list from the database for the chosen kind. An earlier pick is dropped, so a check
// of another kind can't stay selected after the kind changes.
void TAddEfkDlg::FillCopyList()
{
    if (!CopyAllowed)
        return;
    cboEfk_->clear();
    // The blank entry carries id 0 and is selected at the end, so copying is something the user
    // has to choose.
    cboEfk_->addItem(QString(), 0);
    for (const auto &[name, id] : CopyCandidates(Kind(), AgeBased()))
        cboEfk_->addItem(name, id);
    cboEfk_->setCurrentIndex(0);
}

// Refills before the combo box handles the event, then passes the event on to the base class so
// that it still takes effect.
bool TAddEfkDlg::eventFilter(QObject *watched, QEvent *event)
{
    // the pop-up closing over a pick gives the focus back: no refill then
    if (watched == cboEfk_ && qlmst::EntersControl(event))
        FillCopyList();
    return QDialog::eventFilter(watched, event);
}

// Returning without QDialog::done keeps the dialog open with the name selected for retyping.
// Cancel skips the check, and so does the case where copying is not allowed.
void TAddEfkDlg::done(int result)
{
    if (result == QDialog::Accepted && CopyAllowed && NameTaken(CheckName())) {
        ShowMessageDlg(u"Endagars utfodringskontroll måste ha ett unikt namn!"_s, mtInformation, mbOKOnly);
        edtName_->setFocus();
        edtName_->selectAll();
        return;
    }
    QDialog::done(result);
}

// ---- removed feed ----------------------------------------------------------------------------

TFodBortDlg::TFodBortDlg(QWidget *parent, TClientDataSet *herdFeedStuffs) : QDialog(parent)
{
    setObjectName(u"FodBortDlg"_s);
    setWindowTitle(u"Beräkna borttaget foder"_s);
    setProperty("helpContext", kRemovedFeedHelpContext);
    // A cursor of its own lets this dialog set an index and look up names without disturbing the
    // caller's data set. Without an active source, feedNames_ stays closed and the labels are
    // built with an empty name.
    if (herdFeedStuffs && herdFeedStuffs->Active()) {
        CloneClientCursor(*herdFeedStuffs, feedNames_, true);
        feedNames_.SetIndexFieldNames(u"FormattedFeedStuffID"_s);
    }
    cdsFodBort_.Name = u"cdsFodBort"_s;
    cdsFodBort_.AddField(u"IDRADNR"_s, FieldType::Integer);
    cdsFodBort_.AddField(u"IDFODNR"_s, FieldType::String, 12);
    cdsFodBort_.AddField(u"VIUTF"_s, FieldType::Float);
    cdsFodBort_.AddField(u"KDBORT"_s, FieldType::Boolean);
    cdsFodBort_.AddField(u"VIBORT"_s, FieldType::Float);
    cdsFodBort_.AddCalculatedField(u"FeedDesc"_s, FieldType::String, 50);
    cdsFodBort_.OnCalcFields = [this](TDataSet &ds) {
        const QString id = ds.FieldByName(u"IDFODNR"_s).AsString();
        QString name;
        if (feedNames_.Active() && feedNames_.FindField(u"Name"_s))
            name = feedNames_.Lookup(u"FormattedFeedStuffID"_s, id, u"Name"_s).toString();
        // A label that can't be built must not stop the row from being shown; the bare feed number
        // takes its place.
        try {
            ds.FieldByName(u"FeedDesc"_s).SetValue(FeedLabel(id, name));
        } catch (...) {
            ds.FieldByName(u"FeedDesc"_s).SetValue(id);
        }
    };
    cdsFodBort_.CreateDataSet();
    cdsFodBort_.FieldByName(u"VIBORT"_s).SetDisplayFormat(u"0.0"_s);
    source_ = std::make_unique<TDataSource>(&cdsFodBort_);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"Borttaget foder, kg:"_s, this));
    medViBort_ = new QLineEdit(this);
    medViBort_->setObjectName(u"medViBort"_s);
    medViBort_->setAlignment(Qt::AlignRight);
    medViBort_->setFixedWidth(90);
    // a whole number of kg: digits and control keys only, and nothing else pasted
    medViBort_->installEventFilter(new qlmst::TDigitKeyFilter(medViBort_));
    // The pattern also accepts an empty text, which SpreadRemoved counts as a total of 0.
    medViBort_->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d*"_s), medViBort_));
    top->addWidget(medViBort_);
    top->addStretch(1);
    layout->addLayout(top);
    auto *box = new QGroupBox(u"Utfodrade fodermedel"_s, this);
    auto *boxLayout = new QVBoxLayout(box);
    grid_ = new platform::ds::DataGrid(box);
    grid_->setObjectName(u"dbgFeedStuff"_s);
    grid_->SetDataSource(source_.get());
    grid_->SetTitleLines(2);
    grid_->SetSelected({u"FeedDesc\t25\tFodermedel~ \tT\t"_s, u"KDBORT\t7\tBorttaget~?\tF\t"_s,
                        u"VIBORT\t7\tBorttaget~kg\tT\t"_s});
    grid_->SetShowIndicator(false);
    boxLayout->addWidget(grid_);
    layout->addWidget(box, 1);
    auto *buttons = new QHBoxLayout;
    btnCalc_ = new QPushButton(u"&Beräkna"_s, this);
    btnCalc_->setObjectName(u"bbnCalc"_s);
    btnOk_ = new QPushButton(u"OK"_s, this);
    btnOk_->setObjectName(u"btnOk"_s);
    auto *cancel = new QPushButton(u"Avbryt"_s, this);
    cancel->setObjectName(u"btnCancel"_s);
    auto *help = new QPushButton(u"Hjälp"_s, this);
    // Both buttons wait for a first change: changed() enables the calculation, and SpreadRemoved()
    // then enables OK.
    btnCalc_->setEnabled(false);
    btnOk_->setEnabled(false);
    buttons->addWidget(btnCalc_);
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(btnCalc_, &QPushButton::clicked, this, [this] { SpreadRemoved(); });
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { platform::ui::showHelpContext(kRemovedFeedHelpContext); });
    connect(medViBort_, &QLineEdit::textChanged, this, [this] { changed(); });
    grid_->OnFieldChanged = [this](platform::ds::DataGrid &, TField *) { changed(); };
    resize(460, 320);
}

TFodBortDlg::~TFodBortDlg() = default;

// Loads once per dialog object. Showing it again keeps the ticks and amounts already entered.
void TFodBortDlg::showEvent(QShowEvent *event)
{
    if (!ready_)
        LoadRows();
    QDialog::showEvent(event);
}

// Every row arrives ticked, because FedRows returns just rows with an amount fed, and VIBORT
// starts empty. The values must follow the order of the AddField calls. Setting ready_ last keeps
// changes reported during the loading from enabling the calculation.
void TFodBortDlg::LoadRows()
{
    cdsFodBort_.EmptyDataSet();
    for (const TFedRow &r : FedRows(CheckId))
        cdsFodBort_.AppendRecord({r.RowNo, r.FeedId, r.Row.Fed, r.Row.Ticked, QVariant()});
    cdsFodBort_.First();
    ready_ = true;
}

// A change in the grid counts once the rows are loaded, while typing in the total counts at any
// time. OK is closed again because the amounts in VIBORT no longer match the input.
void TFodBortDlg::changed()
{
    if (!ready_ && sender() != medViBort_)
        return;
    btnCalc_->setEnabled(true);
    btnOk_->setEnabled(false);
}

void TFodBortDlg::SpreadRemoved()
{
    // Posts a tick that is still being edited, so that the loop below reads it.
    cdsFodBort_.CheckBrowseMode();
    bool ok = false;
    // An empty or unreadable total leaves ok false and is spread as 0.
    const double total = medViBort_->text().trimmed().toDouble(&ok);
    QVector<TRemovedRow> rows;
    for (cdsFodBort_.First(); !cdsFodBort_.Eof(); cdsFodBort_.Next())
        rows << TRemovedRow{cdsFodBort_.FieldByName(u"VIUTF"_s).AsFloat(), cdsFodBort_.FieldByName(u"KDBORT"_s).AsBoolean()};
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function that does the arithmetic.
    efk::SpreadRemoved(rows, ok ? total : 0);
    // The second pass runs in the same order as the first, so rows[i] belongs to the current
    // record.
    int i = 0;
    for (cdsFodBort_.First(); !cdsFodBort_.Eof(); cdsFodBort_.Next(), ++i) {
        cdsFodBort_.Edit();
        cdsFodBort_.FieldByName(u"VIBORT"_s).SetValue(rows[i].Removed);
        cdsFodBort_.Post();
    }
    cdsFodBort_.First();
    // Set after the writes, so that a change reported by the loop above can't leave OK disabled.
    btnCalc_->setEnabled(false);
    btnOk_->setEnabled(true);
}

// Accepting stores the amounts before the dialog closes; cancelling leaves the database untouched.
void TFodBortDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        cdsFodBort_.CheckBrowseMode();
        QVector<TFedRow> rows;
        for (cdsFodBort_.First(); !cdsFodBort_.Eof(); cdsFodBort_.Next()) {
            TFedRow r;
            r.RowNo = cdsFodBort_.FieldByName(u"IDRADNR"_s).AsInteger();
            // Taken as a variant, so that an empty amount stays empty and does not become 0. The
            // row number and this value are all WriteRemoved needs.
            r.Row.Removed = cdsFodBort_.FieldByName(u"VIBORT"_s).Value();
            rows << r;
        }
        WriteRemoved(CheckId, rows);
    }
    QDialog::done(result);
}

} // namespace efk
