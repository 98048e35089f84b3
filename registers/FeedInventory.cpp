/*
 * Keeps the stock rows of one feedstuff in a filtered table and applies the rules for typing them.
 * ShowFeedStuff selects the feedstuff and must come first, as NewRow does nothing on a closed
 * table. Table events then fill in defaults and set locks, FieldChanged keeps the two amounts in
 * step, and PostPending stores the row. A caller that switches feedstuff should post first,
 * because an unposted row of the old one is cancelled.
 */
#include "registers/FeedInventory.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/ExtData.h"
#include "app/MessageDlg.h"
#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FlagGuard.h"

#include <QDate>

using namespace platform::ds;
using namespace Qt::Literals::StringLiterals;

namespace registers {

namespace {
constexpr double kMaxAmount = 99999999;
}

TFeedInventory::TFeedInventory(const QSqlDatabase &herd) : db_(herd), table_(herd, DbTableName(2, u"BESFODINV"_s))
{
    table_.SetIndexFieldNames(u"DAINV"_s);
    source_.SetDataSet(&table_);
    table_.OnNewRecord = [this](DataSet &ds) {
        ds.FieldByName(u"IDFODNR"_s).SetAsString(formattedId_);
        // Without a known DM % the field is left unset, and FieldChanged then leaves the amounts
        // alone.
        if (dmPct_.isValid() && !dmPct_.isNull())
            ds.FieldByName(u"PCTS"_s).SetAsFloat(dmPct_.toDouble());
        ds.FieldByName(u"KDSKORD"_s).SetAsBoolean(false);
    };
    table_.AfterInsert = [](DataSet &ds) { ds.FieldByName(u"DAINV"_s).SetReadOnly(false); };
    table_.AfterPost = [](DataSet &ds) { ds.FieldByName(u"DAINV"_s).SetReadOnly(true); };
    table_.AfterScroll = [this](DataSet &) { ApplyLocks(); };
}

TFeedInventory::~TFeedInventory() = default;

void TFeedInventory::ShowFeedStuff(const QString &formattedId, const QVariant &dmPct)
{
    // the same feedstuff shown again (its record refreshed) keeps the row typed for it
    if (HoldsRow() && formattedId == formattedId_) {
        // The new DM % serves the next new row; the row being typed is not changed.
        dmPct_ = dmPct;
        return;
    }
    // Only a row typed for another feedstuff gets this far, and it is dropped before the filter
    // changes.
    if (table_.Active() && table_.State() != DataSetState::Browse)
        table_.Cancel();
    formattedId_ = formattedId;
    dmPct_ = dmPct;
    table_.Close();
    table_.SetFilterSQL(u"IDFODNR = ?"_s, {formattedId});
    table_.Open();
    if (Field *f = table_.FindField(u"PCTS"_s)) {
        f->SetDisplayFormat(u"#0.0"_s);
        f->SetMinValue(0);
        f->SetMaxValue(100);
    }
    for (const QString &name : {u"VIFOD"_s, u"VIFODKGTS"_s})
        if (Field *f = table_.FindField(name))
            f->SetDisplayFormat(u"#0"_s);
    ApplyLocks();
    // Comes after ApplyLocks, which sets this same flag from the harvested mark and would
    // overwrite it.
    table_.FieldByName(u"DAINV"_s).SetReadOnly(true);
}

void TFeedInventory::NewRow()
{
    if (!table_.Active())
        return;
    table_.Append();
}

void TFeedInventory::FieldChanged(const QString &fieldName)
{
    // Should writing an amount below bring a call back here, changing_ ends it; otherwise the two
    // amounts could keep recalculating each other.
    if (changing_ || !table_.Active() || table_.State() == DataSetState::Browse)
        return;
    platform::FlagGuard guard(changing_);
    Field &pcts = table_.FieldByName(u"PCTS"_s);
    Field &kg = table_.FieldByName(u"VIFOD"_s);
    Field &kgDm = table_.FieldByName(u"VIFODKGTS"_s);
    if (fieldName.compare(u"PCTS"_s, Qt::CaseInsensitive) == 0 ||
        fieldName.compare(u"VIFOD"_s, Qt::CaseInsensitive) == 0) {
        // 200 kg at 85 % gives 170 kg DM. If either value is null the other amount stays as it is.
        if (!kg.IsNull() && !pcts.IsNull())
            kgDm.SetAsFloat(kg.AsFloat() * pcts.AsFloat() / 100);
    } else if (fieldName.compare(u"VIFODKGTS"_s, Qt::CaseInsensitive) == 0) {
        // The reverse: 170 kg DM at 85 % gives 200 kg. A DM % of 0 is skipped, as it would divide
        // by zero.
        if (!pcts.IsNull() && pcts.AsFloat() != 0 && !kgDm.IsNull())
            kg.SetAsFloat(kgDm.AsFloat() / pcts.AsFloat() * 100);
    }
}

namespace {
bool isKeyViolation(const QString &databaseError)
{
    return databaseError.contains(u"UNIQUE constraint failed"_s) || databaseError.contains(u"Key violation."_s) ||
           databaseError.contains(u"Primary Key Violation"_s);
}
} // namespace

QString TFeedInventory::PostErrorText(const QString &databaseError)
{
    return isKeyViolation(databaseError) ? u"Felaktigt datum!"_s : TranslateDbErrorText(databaseError);
}

bool TFeedInventory::HoldsRow() const { return table_.Active() && table_.State() != DataSetState::Browse; }

bool TFeedInventory::PostPending(bool tell)
{
    // Nothing pending counts as success, so callers can simply go on.
    if (!HoldsRow())
        return true;
    try {
        table_.Post();
        return true;
    } catch (const platform::EAbort &) {
        // An abort is a silent refusal: no message is shown, even when tell is true.
        return false;
    } catch (const platform::Exception &e) {
        // the row stays in edit for correction, or for the next try
        if (!tell)
            return false;
        if (isKeyViolation(e.message()))
            ShowMessageDlg(PostErrorText(e.message()), mtInformation, mbOKOnly);
        else
            shell::ReportException(std::current_exception());
        return false;
    }
}

void TFeedInventory::ApplyLocks()
{
    if (!table_.Active())
        return;
    // An empty table has no harvested row, so its fields are left open for typing.
    const bool harvested = !table_.IsEmpty() && table_.FieldByName(u"KDSKORD"_s).AsBoolean();
    table_.FieldByName(u"DAINV"_s).SetReadOnly(harvested);
    table_.FieldByName(u"VIFOD"_s).SetReadOnly(harvested);
    table_.FieldByName(u"VIFODKGTS"_s).SetReadOnly(harvested);
    // the limits of the row
    table_.FieldByName(u"VIFOD"_s).SetMaxValue(kMaxAmount);
    // The DM limit is the kg limit at the row's DM %, so both amounts reach their top together: at
    // 50 % it is 49999999.5.
    const double pcts = table_.IsEmpty() ? 100 : table_.FieldByName(u"PCTS"_s).AsFloat();
    table_.FieldByName(u"VIFODKGTS"_s).SetMaxValue(pcts * kMaxAmount / 100);
}

} // namespace registers
