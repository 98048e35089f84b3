#include "Qlmst/RationCore.h"

#include "CommonSql/SqlUtils.h"
#include "Qlmst/QlmstDerived.h"
#include "app/Globals.h"

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

TRationCore::TRationCore(TLevelGridTables tables, TSqlConnection *herd, int planPeriod)
    : Tables(std::move(tables)), herd_(herd), planPeriod_(planPeriod)
{
}

void TRationCore::openTable(TUniTable &t, const QString &table, const QString &order, const QString &condition,
                            const QVariantList &values)
{
    OpenHerdTable(t, herd_->database(), table, order, condition, values);
}

void TRationCore::addGridFields()
{
    using platform::ds::FieldType;
    TUniTable &feed = FeedRows(), &controls = ControlRows();
    if (!feed.FindField(u"FeedDesc"_s)) {
        feed.AddCalculatedField(u"FeedDesc"_s, FieldType::String, 50);
        controls.AddCalculatedField(u"ParamLabel"_s, FieldType::String, 30);
        for (int n = 1; n <= Tables.Levels; ++n) {
            feed.AddCalculatedField(Lvl("Line", n), FieldType::String, 1);
            controls.AddCalculatedField(Lvl("Line", n), FieldType::String, 1);
        }
    }
    feed.OnCalcFields = [this](TDataSet &ds) {
        const TField &id = ds.FieldByName(u"IDFODNR"_s);
        if (id.IsNull())
            return;
        ds.FieldByName(u"FeedDesc"_s).SetAsString(ShortFeedStuffId(id.AsString()) + u' ' +
                                                  (FeedName ? FeedName(id.AsString()) : QString()));
    };
    controls.OnCalcFields = [this](TDataSet &ds) {
        const QString label = ControlLabel ? ControlLabel(ds.FieldByName(u"PARAMID"_s).AsString()) : QString();
        if (!label.isEmpty())
            ds.FieldByName(u"ParamLabel"_s).SetAsString(label);
    };
}

void TRationCore::refreshKeep(TDataSet &t)
{
    if (t.Active())
        RefreshDataSet(t, true);
}

bool TRationCore::FeedRowsFollowAlternative() const
{
    return Alternative().toInt() > 0 && BesFFod.Active() && !BesFFod.IsEmpty();
}

void TRationCore::PostGrids()
{
    FeedRows().CheckBrowseMode();
    ControlRows().CheckBrowseMode();
}

void TRationCore::postBeforeScroll(TDataSet &list)
{
    list.BeforeScroll = [this](TDataSet &) { PostGrids(); };
}

void TRationCore::Refresh()
{
    PostGrids();
    RefreshDataSet(*ListSource().GetDataSet(), true);   // AfterRefresh: the rest
}

bool TRationCore::CopyControlSettings(int level) { return Clipboard.Copy(*herd_, Tables, GridKeyValues(), level); }

void TRationCore::PasteControlSettings(int level)
{
    ControlRows().CheckBrowseMode();
    try {
        Clipboard.Paste(*herd_, Tables, GridKeyValues(), level);
    } catch (...) {
        refreshKeep(ControlRows());
        throw;
    }
    refreshKeep(ControlRows());
}

int TRationCore::ControlStateAt(int level)
{
    TUniTable &rows = ControlRows();
    if (!rows.Active() || rows.IsEmpty())
        return 0;
    auto value = [&](TLevelRole role) { return rows.FieldByName(LevelField(TGridKind::Control, role, level)).Value(); };
    const QVariantList limits =
        RappDefNF.Lookup(u"PARAMID"_s, rows.FieldByName(u"PARAMID"_s).Value(), u"MINVALUE;MAXVALUE"_s).toList();
    return ControlState(value(TLevelRole::Value), value(TLevelRole::Lower), value(TLevelRole::Upper), limits.value(0),
                        limits.value(1));
}

} // namespace qlmst
