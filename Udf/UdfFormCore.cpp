#include "Udf/UdfFormCore.h"

#include "CommonSql/ExtUtils.h"
#include "Qlmst/CreateFeedMixture.h"
#include "Qlmst/RationNumbers.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/shell/CommandTable.h"
#include "app/shell/ShellSupport.h"
#include "norfor/FoderstatNF.h"
#include "norfor/NorForDataModule.h"
#include "platform/core/Exceptions.h"
#include "registers/ResyncFeedRows.h"

#include <QScopedValueRollback>

using namespace Qt::Literals::StringLiterals;
using qlmst::TGridKind;
using qlmst::TRemoval;

namespace udf {

namespace {

const QString kArchivedFilter = u"KDARKIV <> True"_s;

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

QVariantMap rowValues(const TDataSet &ds)
{
    QVariantMap row;
    if (!ds.Active() || ds.IsEmpty())
        return row;
    for (TField *f : ds.Fields())
        row.insert(f->FieldName().toUpper(), f->Value());
    return row;
}

QString removalNoun(TGridKind grid, TRemoval what, bool plural)
{
    switch (what) {
    case TRemoval::Lock: return u"lås"_s;
    case TRemoval::Lower: return grid == TGridKind::Feed ? u"mingivor"_s : u"minvärde"_s;
    case TRemoval::Upper: return grid == TGridKind::Feed ? u"maxgivor"_s : u"maxvärde"_s;
    }
    Q_UNUSED(plural);
    return {};
}

} // namespace

qlmst::TLevelGridTables YoungStockGrids()
{
    return {u"RV_BESUDFF"_s, u"RV_BESUDFFK"_s, {u"IDUDFST"_s}, {u"IDUDFST"_s}, kIntervals};
}

QStringList IntervalRemovalCaptions(TGridKind grid, TRemoval what)
{
    const QString lead = u"Ta bort "_s + removalNoun(grid, what, true);
    return {lead + u" för aktuellt tillväxtintervall"_s, lead + u" för alla tillväxtintervall"_s};
}

QString IntervalRemovalQuestion(TGridKind grid, TRemoval what)
{
    return u"Ta bort "_s + removalNoun(grid, what, true) + u" för alla tillväxtintervall?"_s;
}

TUdFstFormCore::TUdFstFormCore(TSqlConnection *herd, int planPeriod)
    : TRationCore(YoungStockGrids(), herd, planPeriod)
{
    dsrBesUdf.Name = u"dsrBesUdf"_s;
    dsrBesUdf.SetDataSet(&BesUdf);
    dsrBesUdfK.SetDataSet(&BesUdfK);
    dsrBesUdfF.SetDataSet(&BesUdfF);
    dsrBesUdfFK.SetDataSet(&BesUdfFK);
}

TUdFstFormCore::~TUdFstFormCore()
{
    BesUdf.AfterRefresh = nullptr;
    BesUdf.BeforeScroll = BesUdf.AfterScroll = nullptr;
}

void TUdFstFormCore::Open()
{
    openTable(BesVar, u"rv_besvar"_s, {});
    // parameter-selection mode 16: the young-stock controls, group 2, report 52
    openTable(RappDefNF, u"rv_rappdefnf"_s, u"PARAMID"_s, u"IDGROUP = ? AND IDREPORT = ?"_s, {2, 52});
    openTable(BesRasIns, u"rv_besrasins"_s, u"KDRAS;KDKOEN"_s);
    openTable(BesFFod, u"rv_besffod"_s, u"IDRADNR"_s, u"IDPNR = ? AND IDFSTGRP = ?"_s, {planPeriod_, 0});
    openTable(BesFGrp, u"rv_besfgrp"_s, u"IDFSTGRP"_s, u"IDPNR = ?"_s, {planPeriod_});
    addGridFields();
    addListFields();
    openTable(BesUdfFK, u"rv_besudffk"_s, u"IDUDFST;IDRADNR"_s, u"IDUDFST = ?"_s, {0});
    openTable(BesUdfF, u"rv_besudff"_s, u"IDUDFST;IDRADNR"_s, u"IDUDFST = ?"_s, {0});
    BesUdf.SetFilter(kArchivedFilter);
    BesUdf.SetFiltered(!showArchived_);
    openTable(BesUdf, u"rv_besudf"_s, u"IDUDFST DESC"_s);
    BesUdf.SetReadOnly(true);
    openTable(BesUdfK, u"rv_besudfk"_s, u"IDUDFSTK"_s, u"IDUDFST = ? AND KDAKTIV = 1"_s, {IdUdFst()});
    // another ration is shown only when the grids' edits are stored
    postBeforeScroll(BesUdf);
    BesUdf.AfterScroll = [this](TDataSet &) { RationChanged(); };
    BesUdf.AfterRefresh = [this](TDataSet &) { AfterListRefresh(); };
    RationChanged();
}

void TUdFstFormCore::addListFields()
{
    using platform::ds::FieldType;
    if (!BesUdf.FindField(u"BEUDFSTTYP"_s))
        BesUdf.AddCalculatedField(u"BEUDFSTTYP"_s, FieldType::String, 24);
    BesUdf.OnCalcFields = [](TDataSet &ds) {
        ds.FieldByName(u"BEUDFSTTYP"_s)
            .SetValue(ListTypeText(ds.FieldByName(u"KDUDFTYP"_s).Value(), ds.FieldByName(u"KDDJTYP"_s).Value()));
    };
}

void TUdFstFormCore::Close()
{
    BesUdf.BeforeScroll = BesUdf.AfterScroll = nullptr;
    BesUdf.AfterRefresh = nullptr;
    for (TUniTable *t : {&BesUdfK, &BesUdf, &BesUdfF, &BesUdfFK, &BesFFod, &BesFGrp, &BesRasIns, &RappDefNF, &BesVar})
        t->Close();
}

// ---- current ration and interval -------------------------------------------------------------

QVariantMap TUdFstFormCore::Header() const { return rowValues(BesUdf); }

QVariantMap TUdFstFormCore::Interval() const { return rowValues(BesUdfK); }

int TUdFstFormCore::IdUdFst() const { return HasRation() ? BesUdf.FieldByName(u"IDUDFST"_s).AsInteger() : 0; }

int TUdFstFormCore::IdUdFstK() const
{
    return BesUdfK.Active() && !BesUdfK.IsEmpty() ? BesUdfK.FieldByName(u"IDUDFSTK"_s).AsInteger() : 0;
}

QVariant TUdFstFormCore::Alternative() const
{
    return HasRation() ? BesUdf.FieldByName(u"IDFSTGRP"_s).Value() : QVariant();
}

bool TUdFstFormCore::Archived() const { return HasRation() && BesUdf.FieldByName(u"KDARKIV"_s).AsBoolean(); }

std::uint16_t TUdFstFormCore::RationEnableBits() const
{
    return shell::en::Calc | shell::en::CalcMany | shell::en::CreateFeedMix;
}

QStringList TUdFstFormCore::IntervalTitles() const
{
    QStringList titles;
    for (int n = 1; n <= kIntervals; ++n)
        titles << QString();
    if (!BesUdfK.Active())
        return titles;
    const QVariant basis = HasRation() ? BesUdf.FieldByName(u"KDUDFTYP"_s).Value() : QVariant();
    TField &k = BesUdfK.FieldByName(u"IDUDFSTK"_s);
    for (int row = 0; row < BesUdfK.BufferRowCount(); ++row) {
        const int n = BesUdfK.BufferValue(row, k).toInt();
        if (n < 1 || n > kIntervals)
            continue;
        QVariantMap interval;
        for (const char *f : {"FOM", "TOM"})
            interval.insert(QLatin1String(f), BesUdfK.BufferValue(row, BesUdfK.FieldByName(QLatin1String(f))));
        titles[n - 1] = IntervalTitle(basis, interval);
    }
    return titles;
}

QVariant TUdFstFormCore::AdultWeight() const
{
    if (!HasRation() || !BesRasIns.Active())
        return {};
    const int kind = BesUdf.FieldByName(u"KDDJTYP"_s).AsInteger();
    const QVariant v = BesRasIns.Lookup(u"KDRAS;KDKOEN"_s,
                                        QVariantList{BesUdf.FieldByName(u"KDRAS"_s).Value(), KoenFromDjurTyp(kind)},
                                        kind == 4 ? u"VIFVUXVIK2"_s : u"VIFVUXVIKT"_s);
    return v;
}

QVariant TUdFstFormCore::BirthWeight() const
{
    if (!HasRation() || !BesRasIns.Active())
        return {};
    const int kind = BesUdf.FieldByName(u"KDDJTYP"_s).AsInteger();
    return BesRasIns.Lookup(u"KDRAS;KDKOEN"_s,
                            QVariantList{BesUdf.FieldByName(u"KDRAS"_s).Value(), KoenFromDjurTyp(kind)},
                            u"VIFOEDVIKT"_s);
}

bool TUdFstFormCore::HasBreedSettings() const
{
    if (!HasRation() || !BesRasIns.Active())
        return false;
    const int kind = BesUdf.FieldByName(u"KDDJTYP"_s).AsInteger();
    const QVariant found = BesRasIns.Lookup(
        u"KDRAS;KDKOEN"_s, QVariantList{BesUdf.FieldByName(u"KDRAS"_s).Value(), KoenFromDjurTyp(kind)}, u"KDRAS"_s);
    return found.isValid() && !found.isNull();
}

void TUdFstFormCore::EnterInterval(int n)
{
    if (n < 1 || n > kIntervals)
        return;
    CurrentInterval = n;
    BesUdfK.Locate(u"IDUDFSTK"_s, n);
}

bool TUdFstFormCore::LocateRation(int idUdFst) { return BesUdf.Locate(u"IDUDFST"_s, idUdFst); }

void TUdFstFormCore::SetShowArchived(bool show)
{
    showArchived_ = show;
    if (!BesUdf.Active()) {
        BesUdf.SetFiltered(!show);
        return;
    }
    const int current = IdUdFst();
    qlmst::WithListQuiet(BesUdf, [&] {
        BesUdf.SetFilter(kArchivedFilter);
        BesUdf.SetFiltered(!show);
        if (!BesUdf.Locate(u"IDUDFST"_s, current))
            BesUdf.First();
    });
    RationChanged();
}

// ---- ration change and feed rows ---------------------------------------------------------------

void TUdFstFormCore::RationChanged()
{
    // a refused cell text stops here, once, before anything is re-read
    PostGrids();
    {
        QScopedValueRollback<bool> guard(changingRation_, true);
        BesUdfK.SetFilterSQL(u"IDUDFST = ? AND KDAKTIV = 1"_s, {IdUdFst()});
        if (CurrentInterval < 1 || !BesUdfK.Locate(u"IDUDFSTK"_s, CurrentInterval))
            BesUdfK.First();
    }
    BesFGrp.SetFilterSQL(u"IDPNR = ?"_s, {planPeriod_});
    BesFFod.SetFilterSQL(u"IDPNR = ? AND IDFSTGRP = ? AND IDRADNR BETWEEN 0 AND 99"_s,
                         {planPeriod_, Alternative().toInt()});
    if (HasRation() && FeedRowsFollowAlternative()) {
        try {
            SyncFeedRows();
        } catch (...) {
            shell::ReportException(std::current_exception());
        }
    }
    BesUdfF.CheckBrowseMode();
    BesUdfF.DisableControls();
    BesUdfF.SetFilterSQL(u"IDUDFST = ? AND IDRADNR BETWEEN 0 AND 99"_s, {IdUdFst()});
    BesUdfF.EnableControls();
    if (HasRation()) {
        BesUdfFK.CheckBrowseMode();
        BesUdfFK.SetFilterSQL(u"IDUDFST = ?"_s, {IdUdFst()});
        BesUdfFK.First();
    }
    if (OnRowsChanged)
        OnRowsChanged();
}

void TUdFstFormCore::SyncFeedRows()
{
    BesUdfF.CheckBrowseMode();
    TUniTable rows;
    OpenOwnerFeedRows(rows, herd_, u"RV_BESUDFF"_s, {{u"IDUDFST"_s}, {IdUdFst()}, {}});
    // a failure part-way rolls the whole synchronisation back
    ResyncYoungStockRation(herd_, BesFFod, rows, IdUdFst());
    refreshKeep(BesUdfF);
}

void TUdFstFormCore::AfterListRefresh()
{
    for (TUniTable *t : {&BesFGrp, &BesFFod, &BesRasIns, &RappDefNF, &BesUdfF, &BesUdfFK})
        refreshKeep(*t);
    if (BesVar.Active())
        RefreshDataSet(BesVar, false);
    RationChanged();
    if (Calc)
        Calc->ReloadBreedSettings();
}

// ---- calculation ----------------------------------------------------------------------------------

void TUdFstFormCore::stampInterval(int n, bool calculated)
{
    qlmst::StampConsequence(*herd_, u"rv_besudf"_s, {u"IDUDFST"_s}, GridKeyValues(), n, calculated);
}

void TUdFstFormCore::clearIntervalResults(int n)
{
    stampInterval(n, false);
    // the interval's values and the limits the calculation gave go; the
    // user's locked limits, the rows and the other intervals stay
    const QString s = QString::number(n);
    herd_->exec(u"UPDATE rv_besudffk SET FKVARDE"_s + s + u" = NULL, MINVARDE"_s + s + u" = CASE WHEN KDLAASFK"_s + s +
                    u" = 1 THEN MINVARDE"_s + s + u" END, MAXVARDE"_s + s + u" = CASE WHEN KDLAASFK"_s + s +
                    u" = 1 THEN MAXVARDE"_s + s + u" END WHERE IDUDFST = ?"_s,
                GridKeyValues());
}

void TUdFstFormCore::RecalculateRation(int mode, const QString &where)
{
    QScopedValueRollback<bool> busy(Busy, true);
    BesUdfF.DisableControls();
    BesUdfFK.DisableControls();
    TUniBookmark feedRow;
    auto cleanUp = [&] {
        BesUdfF.EnableControls();
        BesUdfFK.EnableControls();
        const int feed = UniBookmarkValid(feedRow) ? 1 : 0;
        RefreshDataSet(BesUdf, true);   // re-runs the ration change
        if (feed)
            GotoUniBookmark(BesUdfF, feedRow);
    };
    try {
        PostGrids();
        if (BesUdfF.Active() && !BesUdfF.IsEmpty())
            GetUniBookmark(BesUdfF, feedRow);
        const bool all = where.trimmed() == u"ALL";
        int n = 1;
        QString clause = where;
        if (where.trimmed().isEmpty()) {
            if (IdUdFst() < 1 && IdUdFstK() < 1) {
                info(u"Felaktiga inställningar!"_s);
                cleanUp();
                return;
            }
            n = IdUdFstK() > 0 ? IdUdFstK() : 1;
            clause = u"IDUDFST="_s + QString::number(IdUdFst()) + u" AND IDUDFSTK="_s + QString::number(n);
        }
        if (mode == 0)
            CalcNote = {};
        if (mode == 0 && (Alternative().isNull() || !Alternative().isValid())) {
            clearIntervalResults(n);
            if (!all)
                CalcNote = {IdUdFst(), n, u"foderstatsalternativ"_s};
        } else if (all && BesUdfK.IsEmpty()) {
            info(u"Felaktiga inställningar!"_s);
        } else {
            if (!Calc)
                throw platform::Exception(u"Beräkningskomponenten saknas"_s);
            const bool calculated = all ? Calc->CalcAllGrowthIntervals(IdUdFst(), mode)
                                        : Calc->CalcYoungStockRation(clause, mode, IdUdFst());
            // a consequence calculation is stamped only when it ran; an
            // optimisation's status is the calculation's own
            if (mode == 0)
                stampInterval(n, calculated);
            if (mode == 0 && !all && !calculated)
                CalcNote = {IdUdFst(), n, qlmst::MissingItems(Calc->MissingNote)};
        }
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

void TUdFstFormCore::AmountEdited()
{
    const int n = Level();
    qlmst::RunAmountEditCalculation(
        *herd_, BesUdfF, AmountCalcRunning, [this] { RecalculateRation(0, QString()); },
        [this, n] {
            stampInterval(n, false);   // the rolled-back results are no calculation of the interval
            for (TUniTable *t : {&BesUdf, &BesUdfF, &BesUdfFK})
                refreshKeep(*t);
        });
}

// ---- title menus ------------------------------------------------------------------------------------

bool TUdFstFormCore::RemoveSettings(TGridKind grid, TRemoval what, bool allIntervals, int level)
{
    PostGrids();
    if (allIntervals && ShowMessageDlg(IntervalRemovalQuestion(grid, what), mtConfirmation, mbOKCancel) != mrOk)
        return false;
    const qlmst::TStatement st = qlmst::RemovalStatement(
        Tables, grid, what, allIntervals ? qlmst::TScope::AllLevels : qlmst::TScope::Level, level, GridKeyValues());
    try {
        herd_->exec(st.Sql, st.Values);
    } catch (...) {
        return false;   // a failing statement is passed over, and the grid is not refreshed
    }
    refreshKeep(grid == TGridKind::Feed ? BesUdfF : BesUdfFK);
    return true;
}

// ---- feed mixture ------------------------------------------------------------------------------------

bool TUdFstFormCore::CreateFeedMixture(TNorForData &norFor, QWidget *owner)
{
    PostGrids();
    return qlmst::CreateFeedMixtureFromLevel(norFor, BesUdfF, Lvl("VIGIVA", Level()), owner, true);
}

// ---- layout -----------------------------------------------------------------------------------------

TUdFstFormCore::TLayout TUdFstFormCore::StoredLayout() const { return qlmst::ReadRationWindowLayout(BesVar, u"UDF"_s); }

void TUdFstFormCore::StoreLayout(const TLayout &layout)
{
    if (!BesVar.Active() || BesVar.IsEmpty())
        return;
    BesVar.Edit();
    BesVar.FieldByName(u"UDFSPLITV"_s).SetValue(layout.SplitV);
    BesVar.FieldByName(u"UDFSPLITH"_s).SetValue(layout.SplitH);
    BesVar.FieldByName(u"UDFSPLITHL"_s).SetValue(layout.SplitHL);
    BesVar.FieldByName(u"UDFSELECT"_s).SetValue(layout.Select);
    BesVar.FieldByName(u"UDFARCHIVED"_s).SetValue(layout.Archived);
    BesVar.Post();
}

} // namespace udf
