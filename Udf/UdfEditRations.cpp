// The young-stock editor's operations on whole rations: new, copy, delete,
// move, archive, templates and the growth calculator.
#include "Udf/UdfEditCore.h"

#include "CommonSql/ExtUtils.h"
#include "Qlmst/QlmstPropagate.h"
#include "Qlmst/RationNumbers.h"
#include "Udf/UdfPick.h"
#include "app/MessageDlg.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace udf {

using qlmst::RunInTransaction;
using qlmst::SelectRows;

namespace {

const QStringList kCopiedHeaderFields = {u"KDDJTYP"_s,  u"KDRAS"_s,    u"IDFSTGRP"_s, u"KDSTALLTYP"_s,
                                         u"KDUFSYSKRF"_s, u"KDLIV"_s,  u"VISTVIKT"_s, u"ANDAGST"_s,
                                         u"VISLVIKT"_s, u"ANMANSL"_s,  u"PRAVRAKN"_s};
const QStringList kCopiedIntervalFields = {u"KDAKTIV"_s,    u"DASTART"_s,  u"FOM"_s,        u"TOM"_s, u"VISTVIKT"_s,
                                           u"ANSTAALDER"_s, u"VITILLVXTD"_s, u"ANDJUR"_s};


void writeRow(TSqlConnection *db, const QString &table, const QVariantMap &values, const QString &where = {},
              const QVariantList &keys = {})
{
    qlmst::WriteRow(db, table, values, where, keys);
}

QVariantMap present(const QVariantMap &row, const QStringList &fields)
{
    QVariantMap values;
    for (const QString &f : fields)
        if (!IsNull(row, f))
            values.insert(f, row.value(f));
    return values;
}

} // namespace

// ---- new ration -------------------------------------------------------------------

bool TUdFstEditCore::NewUdFst(bool check)
{
    if (check)
        ValidateHeader();
    const bool unnamed = BesUdf.RecordCount() > 0 && (CurrentBasis().isNull() || !CurrentBasis().isValid());
    const int number = std::max(1, unnamed ? CurrentId() : MaxIdUdFst() + 1);
    if (!roomFor(number, kMaxIdUdFst, u"foderstater"_s))
        return false;
    int basis = 0, copyFrom = 0;
    QString name;
    if (!Hooks.AskNewRation || !Hooks.AskNewRation(basis, name, copyFrom))
        return false;
    const bool written = writeNew([&] { writeNewRation(number, basis, name, copyFrom); });
    CheckFailed = false;
    afterRationsChanged(number);
    SuppressChecks = false;
    return written;
}

void TUdFstEditCore::writeNewRation(int number, int basis, const QString &name, int copyFrom)
{
    const bool takeOver = herd_->scalar(u"SELECT 1 FROM rv_besudf WHERE IDUDFST = ?"_s, {number}).isValid();
    QVariantMap header = {{u"BENAMN"_s, name}, {u"KDUDFTYP"_s, basis}};
    QVector<QVariantMap> sourceIntervals;
    if (copyFrom > 0) {
        const QVector<QVariantMap> source = SelectRows(herd_, u"SELECT * FROM rv_besudf WHERE IDUDFST = ?"_s, {copyFrom});
        if (!source.isEmpty())
            header.insert(present(source.first(), kCopiedHeaderFields));
        sourceIntervals = IntervalRows(copyFrom);
    }
    if (takeOver) {
        writeRow(herd_, u"rv_besudf"_s, header, u"IDUDFST = ?"_s, {number});
    } else {
        header.insert(u"IDUDFST"_s, number);
        writeRow(herd_, u"rv_besudf"_s, header);
    }
    for (const QVariantMap &source : sourceIntervals) {
        const QVariantMap values = present(source, kCopiedIntervalFields);
        const QVariant k = source.value(u"IDUDFSTK"_s);
        if (herd_->scalar(u"SELECT 1 FROM rv_besudfk WHERE IDUDFST = ? AND IDUDFSTK = ?"_s, {number, k}).isValid()) {
            writeRow(herd_, u"rv_besudfk"_s, values, u"IDUDFST = ? AND IDUDFSTK = ?"_s, {number, k});
        } else {
            QVariantMap row = values;
            row.insert(u"IDUDFST"_s, number);
            row.insert(u"IDUDFSTK"_s, k);
            writeRow(herd_, u"rv_besudfk"_s, row);
        }
    }
    // every ration has its twelve intervals
    for (int k = 1; k <= kIntervals; ++k)
        herd_->exec(u"INSERT OR IGNORE INTO rv_besudfk (IDUDFST, IDUDFSTK) VALUES (?, ?)"_s, {number, k});
}

// ---- templates ------------------------------------------------------------------------

void TUdFstEditCore::writeTemplate(const QString &name)
{
    TUdfTemplates store(common_);
    store.SetBasis(CurrentBasis().toInt());
    const int slot = store.AllocateSlot(name);
    saveInSlot(slot, name, store.HighestSlot() - store.LowestSlot(),
               [&] { store.Save(slot, name, HeaderRow(), IntervalRows(CurrentId())); });
}

void TUdFstEditCore::FetchTemplate()
{
    if (ReadOnly)
        return;
    const int basis = CurrentBasis().toInt();
    QString name;
    if (!Hooks.PickTemplate || !Hooks.PickTemplate(basis, name))
        return;
    platform::ui::WaitCursor wait;
    TUdfTemplates store(common_);
    store.SetBasis(basis);
    QVariantMap header;
    QVector<QVariantMap> intervals;
    if (!store.Read(name, header, intervals))
        return;
    BesUdf.CheckBrowseMode();
    BesUdfK.CheckBrowseMode();
    const int ration = CurrentId();
    // a reference this herd cannot resolve is left empty for the header check
    auto known = [this](const QString &field, const QVariant &value) { return referenceKnown(field, value); };
    try {
        RunInTransaction(herd_, [&] {
            QVariantMap values;
            for (auto it = header.cbegin(); it != header.cend(); ++it) {
                if (it.key() == u"BENAMN" || it.key() == u"IDLOPNR" || !BesUdf.FindField(it.key()))
                    continue;
                values.insert(it.key(), known(it.key(), it.value()) ? it.value() : QVariant());
            }
            writeRow(herd_, u"rv_besudf"_s, values, u"IDUDFST = ?"_s, {ration});
            for (const QVariantMap &row : intervals) {
                QVariantMap fields;
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    if (it.key() != u"IDLOPNR" && it.key() != u"IDUDFSTK" && BesUdfK.FindField(it.key()))
                        fields.insert(it.key(), it.value());
                writeRow(herd_, u"rv_besudfk"_s, fields, u"IDUDFST = ? AND IDUDFSTK = ?"_s,
                         {ration, row.value(u"IDUDFSTK"_s)});
            }
        });
    } catch (...) {
        reportError();
    }
    RefreshDataSet(BesUdf, true);
    RefreshDataSet(BesUdfK, true);
    RefreshLayout();
}

// ---- the growth calculator ------------------------------------------------------------

void TUdFstEditCore::OpenGrowthCalculator(bool check)
{
    if (check)
        ValidateHeader();
    const QVector<QVariantMap> first =
        SelectRows(herd_, u"SELECT FOM, DASTART FROM rv_besudfk WHERE IDUDFST = ? AND IDUDFSTK = 1"_s, {CurrentId()});
    const QVariant weight = first.isEmpty() ? QVariant() : first.first().value(u"FOM"_s);
    const QVariant date = first.isEmpty() ? QVariant() : first.first().value(u"DASTART"_s);
    if (Hooks.ShowGrowthCalculator)
        Hooks.ShowGrowthCalculator(weight, date);
}

} // namespace udf
