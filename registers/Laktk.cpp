/*
 * Computes standard lactation curves for a herd from its breed, expected yield, fat and protein,
 * and stores them in rv_beslaktk. TBesLaktDlg edits those four values in the herd's settings row;
 * its OK posts them and then runs TBlkFskDlg, whose timer calls ComputeStandardCurves. That
 * function reads the settings back from the database, fetches the breed's eight coefficients over
 * the common connection, calculates in memory and writes in one transaction. The posted row is
 * what carries the values from one dialog to the other, so it must be stored before the
 * calculation starts. A step callback passes progress from the loops to the bar.
 */
#include "registers/Laktk.h"
#include "registers/MedLaktCurves.h"

#include "app/KtoBer.h"
#include "app/MessageDlg.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtData.h"
#include "CommonSql/ExtUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/sql/Transaction.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a numbered column name: col("PCFETT", 3) gives PCFETT3.
QString col(const char *name, int n) { return QString::fromLatin1(name) + QString::number(n); }

} // namespace

// Each value is taken over only when its column is not NULL, so the defaults of TStdCurveBasis
// stand in for gaps and for a missing row. A database exception is swallowed too: the caller gets
// whatever was filled in up to then and is not told.
TStdCurveBasis ReadStdCurveBasis(TSqlConnection *herd)
{
    TStdCurveBasis basis;
    try {
        QSqlQuery q = herd->query(u"SELECT KDRAS, VISTDAVK, PCSTDFETT, PCSTDPROT FROM rv_mjkprvar LIMIT 1"_s);
        if (!q.next())
            return basis;
        if (!q.value(0).isNull())
            basis.KdRas = q.value(0).toInt();
        // The yield is held as a whole number, with halves rounded away from zero: 9500.5 becomes
        // 9501.
        if (!q.value(1).isNull())
            basis.ViStdAvk = int(std::lround(q.value(1).toDouble()));
        if (!q.value(2).isNull())
            basis.PcStdFett = q.value(2).toDouble();
        if (!q.value(3).isNull())
            basis.PcStdProt = q.value(3).toDouble();
    } catch (const platform::Exception &) {
    }
    return basis;
}

// Returns false when the breed has no row and then leaves the parameters untouched. The column
// order of the SELECT is the array layout that CalculateStdCurves indexes: a1 to d1 in 0 to 3, a2
// to d2 in 4 to 7. A NULL coefficient is read as 0.
bool ReadCurveParameters(TSqlConnection *common, int kdRas, TCurveParameters &parameters)
{
    QSqlQuery q = common->query(u"SELECT a1, b1, c1, d1, a2, b2, c2, d2 FROM "_s + DbTableName(2, u"RASINS"_s) +
                                    u" WHERE kdras = ?"_s,
                                {kdRas});
    if (!q.next())
        return false;
    for (int i = 0; i < 8; ++i)
        parameters[size_t(i)] = q.value(i).toDouble();
    return true;
}

// Evaluates a + b * ecmStd - c * t + d * ln(t) for each lactation and month, then turns the result
// into milk with the herd's standard fat and protein. Touches no database; step may be empty.
TStdMilk CalculateStdCurves(const TStdCurveBasis &basis, const TCurveParameters &parameters,
                            const std::function<void()> &step)
{
    // Zero-filled on purpose: lactations and months are indexed from 1, and the months past the
    // tenth are never assigned, so WriteStdCurves finds 0 there.
    TStdMilk milk{};
    const double ecmStd = EcmKgRounded(basis.ViStdAvk, basis.PcStdFett, basis.PcStdProt, 0);
    for (int p = 1; p <= 3; ++p) {
        // There are two coefficient sets for three lactations: p = 1 gives k = 0 and elements 0 to
        // 3, while p = 2 and p = 3 both give k = 1 and elements 4 to 7.
        const int k = std::min(p, 2) - 1;
        const double a = parameters[size_t(k * 4)], b = parameters[size_t(k * 4 + 1)];
        const double c = parameters[size_t(k * 4 + 2)], d = parameters[size_t(k * 4 + 3)];
        for (int m = 1; m <= kLaktMonths; ++m) {
            if (step)
                step();
            // The logarithm below needs t above zero, already for m = 1.
            const double t = kLaktDaysPerMonth * m - 15.22;
            if (m <= 10) {
                const double ecm = a + b * ecmStd - c * t + d * std::log(t);
                milk[size_t(p)][size_t(m)] = MilkFromEcm(ecm, basis.PcStdFett, basis.PcStdProt, 1);
            }
        }
    }
    return milk;
}

// Stores the same curves under KDBER 0 and 1, for lactations 1 to 3: six rows, with one step each.
// It opens no transaction itself; ComputeStandardCurves wraps it in one.
void WriteStdCurves(TSqlConnection *herd, const TStdCurveBasis &basis, const TStdMilk &milk,
                    const std::function<void()> &step)
{
    for (int kdBer = 0; kdBer <= 1; ++kdBer) {
        for (int p = 1; p <= 3; ++p) {
            if (step)
                step();
            // A missing row is created with its keys alone, so that the UPDATE below always has a
            // row to hit.
            if (!herd->scalar(u"SELECT 1 FROM rv_beslaktk WHERE KDBER = ? AND KDDJUR = ?"_s, {kdBer, p}).isValid())
                herd->exec(u"INSERT INTO rv_beslaktk (KDDJUR, KDBER) VALUES (?, ?)"_s, {p, kdBer});
            // These settings are reset along with the curves; being literals, they take no place
            // in the list of bound values.
            QStringList sets{u"DAPRSENBER = NULL"_s, u"PCSANKHEL = 100"_s, u"PCSANK150 = 100.0"_s,
                             u"PCSANKFETT = 100.0"_s};
            QVariantList values;
            for (int n = 1; n <= kLaktMonths; ++n) {
                const double v = milk[size_t(p)][size_t(n)];
                // Three placeholders per month, in the order milk, fat, protein; the values
                // appended below must keep that order, since they are bound by position.
                sets << col("KGMLKMAN", n) + u" = ?"_s << col("PCFETT", n) + u" = ?"_s << col("PCPROT", n) + u" = ?"_s
                     << col("ANTDJUR", n) + u" = 0"_s << col("PRVIMAN", n) + u" = NULL"_s;
                // A month without positive milk gets 0 for fat and protein as well, not the herd's
                // standard percentages. This covers the months past the tenth and a formula result
                // of zero or less.
                if (v > 0)
                    values << v << basis.PcStdFett << basis.PcStdProt;
                else
                    values << 0.0 << 0.0 << 0.0;
            }
            // The two keys come last because the WHERE clause follows the SET list, KDBER before
            // KDDJUR.
            values << kdBer << p;
            herd->exec(u"UPDATE rv_beslaktk SET "_s + sets.join(u", "_s) + u" WHERE KDBER = ? AND KDDJUR = ?"_s, values);
        }
    }
}

void ClearPrX(TSqlConnection *herd) { herd->exec(u"UPDATE rv_indprog SET PRINDEX = NULL"_s); }

QString MissingBreedMessage(int kdRas)
{
    return u"Ras nr %1 finns inte i rasregistret.\rInga laktationskurvor har beräknats."_s.arg(kdRas);
}

// Returns false, after telling the user, when the breed has no coefficients; nothing has been
// written then. Database exceptions from the later steps pass on to the caller.
bool ComputeStandardCurves(TSqlConnection *herd, TSqlConnection *common, const std::function<void()> &step)
{
    const TStdCurveBasis basis = ReadStdCurveBasis(herd);
    TCurveParameters parameters{};
    if (!ReadCurveParameters(common, basis.KdRas, parameters)) {
        ShowMessageDlg(MissingBreedMessage(basis.KdRas), mtInformation, mbOKOnly);
        return false;
    }
    const TStdMilk milk = CalculateStdCurves(basis, parameters, step);
    // Opened only after the reading, the message box and the calculation, so the transaction spans
    // just the writes. The new curves and the cleared PRINDEX values are committed together; an
    // exception in between skips the commit.
    platform::sql::Transaction unit(*herd);
    WriteStdCurves(herd, basis, milk, step);
    ClearPrX(herd);
    unit.commit();
    return true;
}

// Gives the dialog a row to edit. An existing row is left as it is, even if some of its columns
// are NULL.
void EnsureMjkPrVarRow(TSqlConnection *herd)
{
    if (!herd->scalar(u"SELECT 1 FROM rv_mjkprvar LIMIT 1"_s).isValid())
        herd->exec(u"INSERT INTO rv_mjkprvar (KDRAS, VISTDAVK, PCSTDFETT, PCSTDPROT, LCHLAKT1, LCHLAKT2, LCHLAKT3, "
                   u"LCHTYP, HSANKHEL, HSANK150, HSANKFETT, HSANKLAKT1, HSANKLAKT2, HSANKLAKT3) "
                   u"VALUES (1, 10000, 4.0, 3.4, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1)"_s);
}

// ---------------------------------------------------------------------------
// TBesLaktDlg

TBesLaktDlg::TBesLaktDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Beräkna laktationskurvor"_s);
    setProperty("helpContext", 267);
    TSqlConnection *herd = DbGlobals->CurBesConnection.get();
    TSqlConnection *common = DbGlobals->CommonConnection.get();
    QSqlQuery q = common->query(
        u"SELECT kdras, berask FROM rv_rasins WHERE kdaktiv = 1 AND benffrcras IS NOT NULL ORDER BY kdras"_s);
    while (q.next())
        breedItems_ << QString::number(q.value(0).toInt()) + u' ' + q.value(1).toString();
    // Must run before the table is opened below, or a herd without settings would show no record.
    EnsureMjkPrVarRow(herd);

    uteMjkPrVar_ = std::make_unique<platform::ds::SqlTable>(herd->database(), DbTableName(2, u"MJKPRVAR"_s));
    uteMjkPrVar_->Name = u"uteMjkPrVar"_s;
    uteMjkPrVar_->Open();
    auto limit = [&](const char *name, const QString &label, double max, const QString &format) {
        platform::ds::Field &f = uteMjkPrVar_->FieldByName(QString::fromLatin1(name));
        f.SetDisplayLabel(label);
        f.SetMinValue(0);
        f.SetMaxValue(max);
        if (!format.isEmpty()) {
            f.SetDisplayFormat(format);
            f.SetEditFormat(format);
        }
    };
    limit("VISTDAVK", u"Förväntad medelavkastning, kg mjölk/ko och år"_s, 20000, u"#0"_s);
    limit("PCSTDFETT", u"Fetthalt, %"_s, 19.99, u"#0.00"_s);
    limit("PCSTDPROT", u"Proteinhalt, %"_s, 9.99, u"#0.00"_s);
    dsr_ = std::make_unique<platform::ds::DataSource>(uteMjkPrVar_.get());

    auto *group = new QGroupBox(u"Standardlaktationskurvor"_s, this);
    auto *form = new QFormLayout(group);
    dbcKdRas = new QComboBox(group);
    dbcKdRas->addItems(breedItems_);
    edtAvk = new platform::ds::DBEdit(group);
    edtFett = new platform::ds::DBEdit(group);
    edtProt = new platform::ds::DBEdit(group);
    edtAvk->SetDataSource(dsr_.get());
    edtAvk->SetDataField(u"VISTDAVK"_s);
    edtFett->SetDataSource(dsr_.get());
    edtFett->SetDataField(u"PCSTDFETT"_s);
    edtProt->SetDataSource(dsr_.get());
    edtProt->SetDataField(u"PCSTDPROT"_s);
    for (QWidget *w : {static_cast<QWidget *>(edtAvk), static_cast<QWidget *>(edtFett), static_cast<QWidget *>(edtProt)})
        w->setMaximumWidth(90);
    form->addRow(u"&Ras:"_s, dbcKdRas);
    form->addRow(u"Förväntad &medelavkastning, kg mjölk/ko och år:"_s, edtAvk);
    form->addRow(u"&Fetthalt, %:"_s, edtFett);
    form->addRow(u"P&roteinhalt, %:"_s, edtProt);
    // the breed code shows as "code abbreviation"; a chosen item writes the code before its blank
    showBreed();
    // The activated signal comes only from a choice by the user, so the setCurrentIndex in
    // showBreed does not put the table in edit state.
    connect(dbcKdRas, &QComboBox::activated, this, [this](int) {
        const QString text = dbcKdRas->currentText();
        if (text.trimmed().isEmpty())
            return;
        platform::ds::GuardDataAction([&] {
            if (uteMjkPrVar_->State() == platform::ds::DataSetState::Browse)
                uteMjkPrVar_->Edit();
            uteMjkPrVar_->FieldByName(u"KDRAS"_s).SetAsInteger(LeadingInteger(text));
        });
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Avbryt"_s);
    buttons->button(QDialogButtonBox::Help)->setText(u"&Hjälp"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { platform::ui::showHelpContext(267); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);

    // Held as a replaceable function, which ApplyOk calls after posting; it returns whether curves
    // were written.
    RunCalculation = [](QWidget *parent) {
        TBlkFskDlg progress(parent);
        progress.exec();
        return progress.Written();
    };
}

TBesLaktDlg::~TBesLaktDlg() = default;

// Selects the item whose leading number equals the stored KDRAS.
void TBesLaktDlg::showBreed()
{
    const int code = uteMjkPrVar_->FieldByName(u"KDRAS"_s).AsInteger();
    int index = -1;
    for (int i = 0; i < breedItems_.size(); ++i)
        if (LeadingInteger(breedItems_[i]) == code)
            index = i;
    // A stored breed that is not among the active ones is added as its bare code, so that it still
    // shows. With KDRAS NULL and no match the index stays -1 and nothing is selected.
    if (index < 0 && !uteMjkPrVar_->FieldByName(u"KDRAS"_s).IsNull()) {
        dbcKdRas->addItem(QString::number(code));
        index = dbcKdRas->count() - 1;
    }
    dbcKdRas->setCurrentIndex(index);
}

// Returns false only when the post fails, which keeps the dialog open. The outcome of the
// calculation goes to computed_ instead, for accept to read.
bool TBesLaktDlg::ApplyOk()
{
    const bool posted = platform::ds::GuardDataAction([&] {
        // Post needs an edit state, also when the user changed nothing; UpdateRecord then brings
        // in text still standing in an edit control.
        if (uteMjkPrVar_->State() == platform::ds::DataSetState::Browse)
            uteMjkPrVar_->Edit();
        uteMjkPrVar_->UpdateRecord();
        uteMjkPrVar_->Post();
    });
    if (!posted)
        return false;
    uteMjkPrVar_->Close();
    computed_ = RunCalculation && RunCalculation(this);
    return true;
}

void TBesLaktDlg::accept()
{
    if (!ApplyOk())
        return;
    // a calculation that wrote nothing (told by it) ends the dialog without curves
    if (computed_)
        QDialog::accept();
    else
        QDialog::done(QDialog::Rejected);
}

// Drops an edit that was not posted. The table may already be closed, hence the Active test first.
void TBesLaktDlg::reject()
{
    if (uteMjkPrVar_->Active() && uteMjkPrVar_->State() != platform::ds::DataSetState::Browse)
        uteMjkPrVar_->Cancel();
    QDialog::reject();
}

// ---------------------------------------------------------------------------
// TBlkFskDlg

TBlkFskDlg::TBlkFskDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Beräkna laktationskurvor"_s);
    label_ = new QLabel(u"Vänta..."_s, this);
    bar_ = new QProgressBar(this);
    // The steps are three lactations times kLaktMonths from the calculation plus six rows from the
    // writing; 45 + 6 = 51 with fifteen months.
    bar_->setRange(0, 51);
    bar_->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    setMinimumWidth(320);
    tmrExecute_ = new QTimer(this);
    tmrExecute_->setSingleShot(true);
    tmrExecute_->setInterval(1);
    connect(tmrExecute_, &QTimer::timeout, this, &TBlkFskDlg::execute);
}

// The work starts from a timer rather than here, so that it runs from the event loop of exec, once
// the dialog has been shown.
void TBlkFskDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    tmrExecute_->start();
}

void TBlkFskDlg::execute()
{
    tmrExecute_->stop();
    label_->setText(u"Beräknar från standardlaktationskurvor..."_s);
    // Painted at once, because the calculation below holds the event loop.
    label_->repaint();
    platform::ui::WaitCursor wait;
    try {
        // If this throws, the assignment does not take place and written_ keeps its earlier value,
        // which decides the dialog result below.
        written_ = ComputeStandardCurves(DbGlobals->CurBesConnection.get(), DbGlobals->CommonConnection.get(),
                                         [this] { bar_->setValue(bar_->value() + 1); });
    } catch (const platform::Exception &e) {
        // Lifts the wait cursor while the error message waits for an answer.
        platform::ui::WaitCursor::Pause normal;
        ShowMessageDlg(TranslateDbErrorText(e.message()), mtError, mbOKOnly);
    }
    wait.restore();
    done(written_ ? QDialog::Accepted : QDialog::Rejected);
}
