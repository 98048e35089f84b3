#include "Qlmst/QlmstFormCore.h"

#include "Qlmst/RationNumbers.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/shell/CommandTable.h"
#include "app/shell/ShellSupport.h"
#include "norfor/FoderstatNF.h"
#include "platform/core/Exceptions.h"
#include "registers/ResyncFeedRows.h"

#include <QDateTime>
#include <QScopedValueRollback>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

namespace {

const QString kArchivedFilter = u"KDARKIV <> True"_s;


void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

} // namespace

TQlmstFormCore::TQlmstFormCore(TSqlConnection *herd, int planPeriod)
    : TRationCore(TypeRationGrids(), herd, planPeriod)
{
    dsrBesTyp.Name = u"dsrBesTyp"_s;
    dsrBesTyp.SetDataSet(&BesTyp);
    dsrBesTypK.SetDataSet(&BesTypK);
    dsrBesQlm.SetDataSet(&BesQlm);
    dsrBesQlmK.SetDataSet(&BesQlmK);
}

TQlmstFormCore::~TQlmstFormCore()
{
    BesTyp.AfterRefresh = nullptr;
    for (TUniTable *t : {&BesTyp, &BesTypK})
        t->BeforeScroll = t->AfterScroll = nullptr;
}

void TQlmstFormCore::Open()
{
    openTable(BesVar, u"rv_besvar"_s, {});
    int report = 51, group = 2;
    if (Globals)
        Globals->ReportDefKey(10, report, group, 0);
    openTable(RappDefNF, u"rv_rappdefnf"_s, u"PARAMID"_s, u"IDGROUP = ? AND IDREPORT = ?"_s, {group, report});
    openTable(BesRasIns, u"rv_besrasins"_s, u"KDRAS;KDKOEN"_s);
    openTable(BesFFod, u"rv_besffod"_s, u"IDRADNR"_s, u"IDPNR = ? AND IDFSTGRP = ?"_s, {planPeriod_, 0});
    openTable(BesFGrp, u"rv_besfgrp"_s, u"IDFSTGRP"_s, u"IDPNR = ?"_s, {planPeriod_});
    openTable(BesDjGrp, u"rv_besdjgrp"_s, u"IDDJGRP"_s);
    addGridFields();
    openTable(BesQlmK, u"rv_besqlmk"_s, u"IDQLMST;IDQLMSTK;IDRADNR"_s, u"IDQLMST = ? AND IDQLMSTK = ?"_s, {0, 0});
    openTable(BesQlm, u"rv_besqlm"_s, u"IDQLMST;IDQLMSTK;IDRADNR"_s, u"IDQLMST = ? AND IDQLMSTK = ?"_s, {0, 0});
    BesTyp.SetFilter(kArchivedFilter);
    BesTyp.SetFiltered(!showArchived_);
    openTable(BesTyp, u"rv_bestyp"_s, u"IDQLMST DESC"_s);
    BesTyp.SetReadOnly(true);
    openTable(BesTypK, u"rv_bestypk"_s, u"IDQLMSTK"_s, u"IDQLMST = ? AND KDAKTIV = 1"_s, {IdQlmst()});
    // another ration or column is shown only when the grids' edits are stored
    postBeforeScroll(BesTyp);
    postBeforeScroll(BesTypK);
    BesTyp.AfterScroll = [this](TDataSet &) { rationChanged(); };
    BesTyp.AfterRefresh = [this](TDataSet &) { AfterListRefresh(); };
    BesTypK.AfterScroll = [this](TDataSet &) {
        if (!changingRation_)
            ColumnChanged();
    };
    ColumnChanged();
}

void TQlmstFormCore::Close()
{
    BesTyp.AfterRefresh = nullptr;
    for (TUniTable *t : {&BesTyp, &BesTypK})
        t->BeforeScroll = t->AfterScroll = nullptr;
    for (TUniTable *t : {&BesTypK, &BesTyp, &BesQlm, &BesQlmK, &BesFFod, &BesFGrp, &BesDjGrp, &BesRasIns, &RappDefNF,
                         &BesVar})
        t->Close();
}

// ---- current ration, column and level ----------------------------------------------------

int TQlmstFormCore::IdQlmst() const
{
    return HasRation() ? BesTyp.FieldByName(u"IDQLMST"_s).AsInteger() : 0;
}

int TQlmstFormCore::IdQlmstK() const
{
    return BesTypK.Active() && !BesTypK.IsEmpty() ? BesTypK.FieldByName(u"IDQLMSTK"_s).AsInteger() : 0;
}

QVariant TQlmstFormCore::Alternative() const
{
    return HasRation() ? BesTyp.FieldByName(u"IDFSTGRP"_s).Value() : QVariant();
}

bool TQlmstFormCore::Archived() const { return HasRation() && BesTyp.FieldByName(u"KDARKIV"_s).AsBoolean(); }

std::uint16_t TQlmstFormCore::RationEnableBits() const
{
    // bit 4 goes with the others as it always has; no command of the frame reads it
    constexpr std::uint16_t kUnreadBit4 = 0x0010;
    return shell::en::Calc | shell::en::CalcMany | shell::en::CreateFeedMix | kUnreadBit4;
}

QStringList TQlmstFormCore::LevelTitles() const
{
    QStringList titles;
    const QVariantMap header = Header(), column = Column();
    for (int n = 1; n <= kLevels; ++n)
        titles << (column.isEmpty() ? QString() : LevelTitle(header, column, n));
    return titles;
}

QVariant TQlmstFormCore::CurrentWeight() const { return qlmst::CurrentWeight(Header(), Column(), Level()); }

QVariant TQlmstFormCore::GestationDay() const { return qlmst::GestationDay(Header(), Column(), Level()); }

QString TQlmstFormCore::UnitText() const
{
    return HasRation() && BesTyp.FieldByName(u"KDAVKMJK"_s).AsBoolean() ? u" kg mjölk"_s : u" kg ECM"_s;
}

void TQlmstFormCore::MoveToColumn(int idQlmstK)
{
    if (idQlmstK == IdQlmstK() || BesTypK.IsEmpty())
        return;
    const bool forward = idQlmstK > IdQlmstK();
    while (IdQlmstK() != idQlmstK) {
        if (forward) {
            BesTypK.Next();
            if (BesTypK.Eof())
                break;
        } else {
            BesTypK.Prior();
            if (BesTypK.Bof())
                break;
        }
    }
}

void TQlmstFormCore::PriorColumn()
{
    PostGrids();
    BesTypK.Prior();
}

void TQlmstFormCore::NextColumn()
{
    PostGrids();
    CurrentLevel = 1;
    BesTypK.Next();
}

bool TQlmstFormCore::LocateRation(int idQlmst) { return BesTyp.Locate(u"IDQLMST"_s, idQlmst); }

// ---- archived rations -----------------------------------------------------------------------

void TQlmstFormCore::SetShowArchived(bool show)
{
    showArchived_ = show;
    if (!BesTyp.Active()) {
        BesTyp.SetFiltered(!show);
        return;
    }
    const int current = IdQlmst();
    WithListQuiet(BesTyp, [&] {
        BesTyp.SetFilter(kArchivedFilter);
        BesTyp.SetFiltered(!show);
        if (!BesTyp.Locate(u"IDQLMST"_s, current))
            BesTyp.First();
    });
    if (IdQlmst() != current || !BesTypK.Active() || BesTypK.FilterSQL().isEmpty())
        rationChanged();
}

// ---- column change and feed rows ------------------------------------------------------------

void TQlmstFormCore::rationChanged()
{
    {
        QScopedValueRollback<bool> guard(changingRation_, true);
        BesTypK.SetFilterSQL(u"IDQLMST = ? AND KDAKTIV = 1"_s, {IdQlmst()});
        BesTypK.First();
    }
    ColumnChanged();
}

void TQlmstFormCore::ColumnChanged()
{
    // a refused cell text stops here, once, before anything is re-read
    PostGrids();
    BesFGrp.SetFilterSQL(u"IDPNR = ?"_s, {planPeriod_});
    BesFFod.SetFilterSQL(u"IDPNR = ? AND IDFSTGRP = ? AND IDRADNR BETWEEN 0 AND 99"_s,
                         {planPeriod_, Alternative().toInt()});
    if (IdQlmstK() > 0 && FeedRowsFollowAlternative()) {
        try {
            SyncFeedRows();
        } catch (...) {
            shell::ReportException(std::current_exception());
        }
    }
    BesQlm.CheckBrowseMode();
    BesQlm.DisableControls();
    BesQlm.SetFilterSQL(u"IDQLMST = ? AND IDQLMSTK = ? AND IDRADNR BETWEEN 0 AND 99"_s, {IdQlmst(), IdQlmstK()});
    BesQlm.EnableControls();
    BesQlmK.CheckBrowseMode();
    BesQlmK.SetFilterSQL(u"IDQLMST = ? AND IDQLMSTK = ?"_s, {IdQlmst(), IdQlmstK()});
    BesQlmK.First();
    if (HasRation())
        BesRasIns.Locate(u"KDRAS;KDKOEN"_s, QVariantList{BesTyp.FieldByName(u"KDRAS"_s).Value(), 2});
    if (HasRation() && !BesTyp.FieldByName(u"IDDJGRP"_s).IsNull())
        BesDjGrp.Locate(u"IDDJGRP"_s, BesTyp.FieldByName(u"IDDJGRP"_s).Value());
    if (OnRowsChanged)
        OnRowsChanged();
}

void TQlmstFormCore::SyncFeedRows()
{
    BesQlm.CheckBrowseMode();
    TUniTable rows;
    OpenOwnerFeedRows(rows, herd_, u"RV_BESQLM"_s, {{u"IDQLMST"_s, u"IDQLMSTK"_s}, {IdQlmst(), IdQlmstK()}, {}});
    ResyncTypeRationColumn(herd_, BesFFod, rows, IdQlmst(), IdQlmstK());
    if (BesQlm.Active())
        refreshKeep(BesQlm);
}

void TQlmstFormCore::AfterListRefresh()
{
    for (TUniTable *t : {&BesDjGrp, &BesFGrp, &BesFFod, &BesRasIns, &RappDefNF, &BesQlm, &BesQlmK})
        refreshKeep(*t);
    if (BesVar.Active())
        RefreshDataSet(BesVar, false);
    {
        QScopedValueRollback<bool> guard(changingRation_, true);
        const int column = IdQlmstK();
        BesTypK.SetFilterSQL(u"IDQLMST = ? AND KDAKTIV = 1"_s, {IdQlmst()});
        if (!BesTypK.Locate(u"IDQLMSTK"_s, column))
            BesTypK.First();
    }
    ColumnChanged();
    if (Calc)
        Calc->ReloadBreedSettings();
}

// ---- calculation ------------------------------------------------------------------------------

void TQlmstFormCore::stampLevel(int level, bool calculated)
{
    StampConsequence(*herd_, u"rv_bestypk"_s, Tables.ColumnKeys, GridKeyValues(), level, calculated);
}

void TQlmstFormCore::clearLevelResults(int level)
{
    stampLevel(level, false);
    // The level's values and the limits the calculation gave go; the user's
    // locked limits, the rows and the other levels stay.
    const QString n = QString::number(level);
    herd_->exec(u"UPDATE "_s + Tables.ControlTable + u" SET FKVARDE"_s + n + u" = NULL, MINVARDE"_s + n +
                    u" = CASE WHEN KDLAASFK"_s + n + u" = 1 THEN MINVARDE"_s + n + u" END, MAXVARDE"_s + n +
                    u" = CASE WHEN KDLAASFK"_s + n + u" = 1 THEN MAXVARDE"_s + n + u" END WHERE "_s +
                    KeyCondition(Tables.ColumnKeys),
                GridKeyValues());
}

void TQlmstFormCore::runCalculation(int mode, const QString &clause, int level, const QString &where)
{
    if (!Calc)
        throw platform::Exception(u"Beräkningskomponenten saknas"_s);
    const bool stamps = mode == 0 && level >= 1 && level <= kLevels;
    try {
        bool calculated = false;
        if (where == u"ALL") {
            calculated = Calc->CalcAllCowLevels(IdQlmst(), mode);
        } else {
            calculated = Calc->CalcCowRation(clause, mode, IdQlmst(), level);
        }
        if (stamps)
            stampLevel(level, calculated);
        if (stamps && !calculated)
            CalcNote = {IdQlmstK(), level, MissingItems(Calc->MissingNote)};
    } catch (...) {
        if (stamps) {
            try {
                stampLevel(level, false);
            } catch (...) {
            }
        }
        throw;
    }
}

void TQlmstFormCore::RecalculateRation(int mode, const QString &where)
{
    QScopedValueRollback<bool> busy(Busy, true);
    BesQlm.DisableControls();
    BesQlmK.DisableControls();
    TUniBookmark feedRow;
    auto cleanUp = [&] {
        BesQlm.EnableControls();
        BesQlmK.EnableControls();
        for (TUniTable *t : {&BesTypK, &BesQlm, &BesQlmK})
            refreshKeep(*t);
        if (UniBookmarkValid(feedRow))
            GotoUniBookmark(BesQlm, feedRow);
        refreshKeep(BesDjGrp);
    };
    try {
        PostGrids();
        if (BesQlm.Active() && !BesQlm.IsEmpty())
            GetUniBookmark(BesQlm, feedRow);
        int level = 99;
        QString clause = where;
        if (where.trimmed().isEmpty()) {
            if (IdQlmst() < 1 || IdQlmstK() < 1) {
                info(u"Felaktiga inställningar!"_s);
                cleanUp();
                return;
            }
            clause = u"IDQLMST="_s + QString::number(IdQlmst()) + u" AND IDQLMSTK="_s + QString::number(IdQlmstK());
            level = Level();
        }
        const bool mayRun = mode != 0 || (!isNull(CurrentWeight()) && !isNull(Alternative()));
        if (mode == 0)
            CalcNote = {};
        if (mayRun) {
            if (where == u"ALL" && BesTypK.IsEmpty())
                info(u"Felaktiga inställningar!"_s);
            else
                runCalculation(mode, clause, level, where);
        } else if (level >= 1 && level <= kLevels) {
            clearLevelResults(level);
            QStringList missing;
            if (isNull(CurrentWeight()))
                missing << u"aktuell vikt"_s;
            if (isNull(Alternative()))
                missing << u"foderstatsalternativ"_s;
            CalcNote = {IdQlmstK(), level, missing.join(u", "_s)};
        }
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

void TQlmstFormCore::AmountEdited()
{
    RunAmountEditCalculation(
        *herd_, BesQlm, AmountCalcRunning, [this] { RecalculateRation(0, QString()); },
        [this] {
            // the rolled-back results are no calculation of this level
            if (IdQlmstK() > 0)
                stampLevel(Level(), false);
            for (TUniTable *t : {&BesTypK, &BesQlm, &BesQlmK})
                refreshKeep(*t);
        });
}

// ---- title menus ------------------------------------------------------------------------------

bool TQlmstFormCore::RemoveSettings(TGridKind grid, TRemoval what, TScope scope, int level)
{
    PostGrids();
    const QString question = RemovalQuestion(grid, what, scope);
    if (!question.isEmpty() && ShowMessageDlg(question, mtConfirmation, mbOKCancel) != mrOk)
        return false;
    const TStatement st = RemovalStatement(Tables, grid, what, scope, level, GridKeyValues());
    bool removed = true;
    try {
        herd_->exec(st.Sql, st.Values);
    } catch (...) {
        removed = false;
        shell::ReportException(std::current_exception());
    }
    refreshKeep(grid == TGridKind::Feed ? BesQlm : BesQlmK);
    return removed;
}

// ---- layout -----------------------------------------------------------------------------------

TQlmstFormCore::TLayout TQlmstFormCore::StoredLayout() const { return ReadRationWindowLayout(BesVar, u"TYP"_s); }

void TQlmstFormCore::StoreLayout(const TLayout &layout)
{
    if (!BesVar.Active() || BesVar.IsEmpty())
        return;
    BesVar.Edit();
    auto store = [&](const QString &field, const QVariant &value) {
        try {
            BesVar.FieldByName(field).SetValue(value);
        } catch (...) {
            try {
                BesVar.FieldByName(field).Clear();
            } catch (...) {
            }
        }
    };
    store(u"TYPSPLITV"_s, layout.SplitV);
    store(u"TYPSPLITHL"_s, layout.SplitHL);
    store(u"TYPSPLITH"_s, layout.SplitH);
    store(u"TYPSELECT"_s, layout.Select);
    store(u"TYPARCHIVED"_s, layout.Archived);
    BesVar.Post();
}

} // namespace qlmst
