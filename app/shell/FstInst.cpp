/*
 * Edits a herd's calculation settings and a separate set of yield levels in one dialog. The table
 * fields are changed through data-bound controls and click handlers; the levels are worked on as a
 * copy, moved by the rules in `yield`, and reach the caller's object only on OK. The constructor
 * opens the table, the first showing starts the transaction, and done() posts and commits or
 * cancels and rolls back. The transaction has to start before the Post, since a rollback covers
 * only what was written inside it.
 */
#include "app/shell/FstInst.h"

#include "app/SpinNew.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/ShellHooks.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataControls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace shell {

namespace yield {

// Moves the whole range up by one and drops the top level when the end would pass 99: 79/2/99
// (start/step/end) becomes 80/2/100 and then 80/2/98, so the end stays a whole number of steps
// above the start.
bool StartUp(TYieldLevels &y)
{
    // The limit 94 leaves room for one step of the largest size, 94 + 5 = 99, so StepUp and
    // StepDown can set the end without testing it.
    if (y.start + 1 > kMaxStart)
        return false;
    ++y.start;
    ++y.end;
    if (y.end > kMaxEnd)
        y.end -= y.step;
    return true;
}

bool StartDown(TYieldLevels &y)
{
    if (y.start - 1 < kMinStart)
        return false;
    --y.start;
    --y.end;
    return true;
}

// A new step size discards the old end, which might not lie on the new grid, and leaves two
// levels: 20/2/30 becomes 20/3/23.
bool StepUp(TYieldLevels &y)
{
    if (y.step + 1 > kMaxStep)
        return false;
    ++y.step;
    y.end = y.start + y.step;
    return true;
}

bool StepDown(TYieldLevels &y)
{
    if (y.step - 1 < 1)
        return false;
    --y.step;
    y.end = y.start + y.step;
    return true;
}

bool EndUp(TYieldLevels &y)
{
    const int next = y.end + y.step;
    // Twenty levels span 19 steps: with start 20 and step 2 the end can reach 20 + 19 * 2 = 58,
    // and a click there is refused.
    if (next > kMaxEnd || next > y.start + (kMaxLevels - 1) * y.step)
        return false;
    y.end = next;
    return true;
}

bool EndDown(TYieldLevels &y)
{
    const int next = y.end - y.step;
    // The end may come down to the start itself, which leaves a single level.
    if (next < y.start)
        return false;
    y.end = next;
    return true;
}

QString Text(int value) { return value < 1 ? QString() : QString::number(value); }

int FromText(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace yield

namespace {

constexpr double kFeedStepMin = 0.01;
constexpr double kFeedStepMax = 1.0;

// Rounding to two decimals keeps the binary error of repeated 0.01 steps from building up in the
// stored value.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

// A value the field refuses with a platform exception is replaced by the limit, so the click ends
// at the bound instead of in an error message.
void setOrLimit(TField &field, double value, double limit)
{
    try {
        field.SetAsFloat(cents(value));
    } catch (const platform::Exception &) {
        field.SetAsFloat(limit);
    }
}

} // namespace

void FeedStepUp(TField &field)
{
    field.GetDataSet().Edit();
    if (field.IsNull()) {
        field.SetAsFloat(kFeedStepMin);
        return;
    }
    const double v = field.AsFloat();
    if (v >= kFeedStepMax)
        return;
    setOrLimit(field, v + kFeedStepMin, kFeedStepMax);
}

void FeedStepDown(TField &field)
{
    field.GetDataSet().Edit();
    if (field.IsNull())
        return;
    const double v = field.AsFloat();
    if (v > kFeedStepMin)
        setOrLimit(field, v - kFeedStepMin, kFeedStepMin);
    // Only a stored value that rounds to zero, such as 0 or 0.004, is emptied here; 0.01 is not
    // above the minimum and stays as it is.
    if (!field.IsNull() && cents(field.AsFloat()) == 0.0)
        field.Clear();
}

TFstInstDlg::TFstInstDlg(QWidget *owner, TYieldLevels &levels, std::function<void()> saveSettings)
    : QDialog(owner), levels_(levels), shown_(levels), saveSettings_(std::move(saveSettings))
{
    setObjectName(u"FstInstDlg"_s);
    setWindowTitle(u"Foderstatsberäkning"_s);
    setProperty("helpContext", 82);
    activated_ = false;

    // The table of the herd's settings row.
    if (!DbGlobals || !DbGlobals->CurBesConnected())
        throw platform::Exception(u"Ingen besättning är vald!"_s);
    // The table uses the same herd connection that firstActivation() later opens the transaction
    // on, so the Post in done() falls under it.
    table_ = std::make_unique<TUniTable>(DbGlobals->CurBesConnection->database(), DbTableName(2, u"BESVAR"_s));
    table_->Open();
    source_ = std::make_unique<TDataSource>(table_.get());
    auto field = [this](const char *name) -> TField & { return table_->FieldByName(QString::fromLatin1(name)); };
    TField &step = field("SIFODGIVA");
    step.SetDisplayLabel(u"Fodergivor kg"_s);
    step.SetDisplayFormat(u"#0.00"_s);
    step.SetMinValue(kFeedStepMin);
    step.SetMaxValue(kFeedStepMax);
    TField &growth = field("VIKGFKTILL");
    growth.SetDisplayLabel(u"Tillväxt 1:a kalvare, kg/dag"_s);
    growth.SetDisplayFormat(u"#0.00"_s);
    growth.SetMinValue(0);
    growth.SetMaxValue(3);
    TField &price = field("PROREECM");
    price.SetDisplayLabel(u"Mjölkpris, öre per kg ECM"_s);
    price.SetMinValue(0);
    price.SetMaxValue(999);
    TField &appetite = field("PCGRFAPTIT");
    appetite.SetDisplayLabel(u"Grovfoderaptit %"_s);
    int minimum = 0, maximum = 0;
    // Without the module, or a range from it, the appetite field gets no limits here.
    if (TShellNorFor *norFor = ShellNorFor(); norFor && norFor->ForageAppetiteRange(minimum, maximum)) {
        appetite.SetMinValue(minimum);
        appetite.SetMaxValue(maximum);
    }
    // An empty table gets a new row for the controls to work on; it stays pending until done()
    // posts or cancels it.
    if (table_->IsEmpty())
        table_->Append();
    else
        table_->First();

    auto *layout = new QVBoxLayout(this);
    auto bound = [this](const char *name, QWidget *parent) {
        auto *edit = new platform::ds::DBEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->SetDataSource(source_.get());
        edit->SetDataField(QString::fromLatin1(name));
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(70);
        return edit;
    };
    auto labelled = [](QGroupBox *box, const QString &caption, QWidget *edit, QWidget *extra = nullptr) {
        auto *row = new QHBoxLayout(box);
        auto *label = new QLabel(caption, box);
        label->setBuddy(edit);
        row->addWidget(label);
        row->addWidget(edit);
        if (extra)
            row->addWidget(extra);
        row->addStretch(1);
        return row;
    };

    auto *stepBox = new QGroupBox(u"Stegningsintervall"_s, this);
    feedSpin_ = new TSpinButtonNew(stepBox);
    feedSpin_->setObjectName(u"FeedStepSpin"_s);
    feedSpin_->setFixedSize(16, 22);
    feedSpin_->OnUpClick = [this](TSpinButtonNew &) { FeedStepUp(table_->FieldByName(u"SIFODGIVA"_s)); };
    feedSpin_->OnDownClick = [this](TSpinButtonNew &) { FeedStepDown(table_->FieldByName(u"SIFODGIVA"_s)); };
    labelled(stepBox, u"Fodergivo&r kg:"_s, bound("SIFODGIVA", stepBox), feedSpin_);
    layout->addWidget(stepBox);

    auto *growthBox = new QGroupBox(u"Tillväxt 1:a kalvare"_s, this);
    useGrowth_ = new QCheckBox(growthBox);
    useGrowth_->setObjectName(u"KDFKTILL"_s);
    labelled(growthBox, u"kg/&dag:"_s, bound("VIKGFKTILL", growthBox), useGrowth_);
    // clicked fires on user action, not on setChecked(), so showGrowthFlag() can update the box
    // without coming back here.
    connect(useGrowth_, &QCheckBox::clicked, this, [this](bool on) {
        table_->Edit();
        table_->FieldByName(u"KDFKTILL"_s).SetAsInteger(on ? 1 : 0);
        showGrowthFlag();
    });
    showGrowthFlag();
    layout->addWidget(growthBox);

    auto *priceBox = new QGroupBox(u"Mjölkpris"_s, this);
    labelled(priceBox, u"Öre per kg E&CM:"_s, bound("PROREECM", priceBox));
    layout->addWidget(priceBox);

    auto *levelBox = new QGroupBox(u"Quelmirastat"_s, this);
    auto *grid = new QGridLayout(levelBox);
    grid->addWidget(new QLabel(u"Standardavkastning (mjölk/ECM):"_s, levelBox), 0, 0, 1, 6);
    const QString captions[3] = {u"Min"_s, u"Steg"_s, u"Max"_s};
    bool (*ups[3])(TYieldLevels &) = {yield::StartUp, yield::StepUp, yield::EndUp};
    bool (*downs[3])(TYieldLevels &) = {yield::StartDown, yield::StepDown, yield::EndDown};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(captions[i], levelBox), 1, i * 2);
        levelEdits_[i] = new QLineEdit(levelBox);
        levelEdits_[i]->setObjectName(u"Level"_s + captions[i]);
        levelEdits_[i]->setReadOnly(true);
        levelEdits_[i]->setAlignment(Qt::AlignRight);
        levelEdits_[i]->setMaximumWidth(40);
        auto *spin = new TSpinButtonNew(levelBox);
        spin->setObjectName(u"LevelSpin"_s + captions[i]);
        spin->setFixedSize(16, 22);
        // The function pointers are copied into the lambdas, since the local arrays are gone when
        // a click comes.
        auto *up = ups[i];
        auto *down = downs[i];
        spin->OnUpClick = [this, up](TSpinButtonNew &) { levelClick(up); };
        spin->OnDownClick = [this, down](TSpinButtonNew &) { levelClick(down); };
        levelSpins_[i] = spin;
        auto *cell = new QHBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(levelEdits_[i]);
        cell->addWidget(spin);
        grid->addLayout(cell, 2, i * 2, 1, 2);
    }
    layout->addWidget(levelBox);
    showLevels();

    auto *cowBox = new QGroupBox(u"Mjölkkor"_s, this);
    labelled(cowBox, u"&Grovfoderaptit %:"_s, bound("PCGRFAPTIT", cowBox));
    layout->addWidget(cowBox);

    auto *buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(u"Avbryt"_s, QDialogButtonBox::RejectRole);
    QPushButton *help = buttons->addButton(u"&Hjälp"_s, QDialogButtonBox::HelpRole);
    ok_->setDefault(true);
    // accept() and reject() both end in done(), the one place where the work is kept or dropped;
    // Escape and the window's close button also arrive there through reject().
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelp(82); });
    layout->addWidget(buttons);
    ok_->setFocus();
}

TFstInstDlg::~TFstInstDlg()
{
    // A dialog destroyed without closing undoes its work like Cancel.
    if (!closed_ && SqlTransactionStarted(transaction_)) {
        // An exception must not leave a destructor, so a failing rollback is swallowed.
        try {
            RollbackSqlTransaction(transaction_);
        } catch (...) {
        }
    }
}

// Sets tick and caption from the field, where only the value 1 counts as used, so the box shows
// what the table holds.
void TFstInstDlg::showGrowthFlag()
{
    const bool on = table_->FieldByName(u"KDFKTILL"_s).AsInteger() == 1;
    useGrowth_->setChecked(on);
    useGrowth_->setText(on ? u"&Använd    "_s : u"&Använd ej"_s);
}

void TFstInstDlg::showLevels()
{
    levelEdits_[0]->setText(yield::Text(shown_.start));
    levelEdits_[1]->setText(yield::Text(shown_.step));
    levelEdits_[2]->setText(yield::Text(shown_.end));
}

// The rule runs on a copy read back from the read-only fields, so a refused step leaves both the
// fields and shown_ as they were.
void TFstInstDlg::levelClick(bool (*rule)(TYieldLevels &))
{
    TYieldLevels y{yield::FromText(levelEdits_[0]->text()), yield::FromText(levelEdits_[1]->text()),
                   yield::FromText(levelEdits_[2]->text())};
    if (rule(y)) {
        shown_ = y;
        showLevels();
    }
}

void TFstInstDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    firstActivation();
}

void TFstInstDlg::firstActivation()
{
    if (activated_)
        return;
    // Set before the attempt, so a failed start is reported once and not tried again at the next
    // showing.
    activated_ = true;
    if (SqlTransactionStarted(transaction_))
        return;
    try {
        StartSqlTransaction(DbGlobals->CurBesConnection.get(), transaction_);
        SHELL_TRACE(u"StartTransaction(CurBesTransaction) "_s + SqlTransactionName(transaction_));
    } catch (...) {
        // Cancel is switched off because there would be no transaction to roll back.
        transaction_ = TSqlTransaction();
        cancel_->setEnabled(false);
        ShellMessage(u"Ångrafunktion ej aktiverad pga ett fel!"_s, smInformation);
    }
}

void TFstInstDlg::done(int result)
{
    // Covers a dialog closed without having been shown: the transaction must be started before the
    // Post below.
    firstActivation();
    if (result == QDialog::Accepted) {
        try {
            if (table_->State() != platform::ds::DataSetState::Browse)
                table_->Post();
        } catch (...) {
            ReportException(std::current_exception());
            return;   // the dialog stays open with the value to mend
        }
        // The caller's levels change only after the Post has succeeded, and before saveSettings_
        // runs, so that it finds the new values in place.
        levels_ = {yield::FromText(levelEdits_[0]->text()), yield::FromText(levelEdits_[1]->text()),
                   yield::FromText(levelEdits_[2]->text())};
        if (saveSettings_)
            saveSettings_();
        if (SqlTransactionStarted(transaction_)) {
            const QString name = SqlTransactionName(transaction_);
            CommitSqlTransaction(transaction_);
            SHELL_TRACE(u"CommitTransaction(CurBesTransaction) "_s + name);
        }
    } else {
        // The pending edit is dropped first, then the transaction; an error from Cancel must not
        // keep the rollback from running.
        try {
            table_->Cancel();
        } catch (...) {
        }
        if (SqlTransactionStarted(transaction_)) {
            const QString name = SqlTransactionName(transaction_);
            RollbackSqlTransaction(transaction_);
            SHELL_TRACE(u"RollbackTransaction(CurBesTransaction) "_s + name + u" User"_s);
        }
    }
    // From here on the destructor leaves the transaction alone.
    closed_ = true;
    table_->Close();
    QDialog::done(result);
}

} // namespace shell
