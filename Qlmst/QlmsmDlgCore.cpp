#include "Qlmst/QlmsmDlgCore.h"

#include "Qlmst/QlmstDerived.h"
#include "Qlmst/QlmstLevelGrid.h"
#include "Qlmst/RationNumbers.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "app/shell/ShellSupport.h"
#include "norfor/FoderstatNF.h"
#include "platform/core/Exceptions.h"
#include "registers/ResyncFeedRows.h"

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

namespace {

bool isSet(const QVariantMap &row, const QString &field) { return !IsNull(row, field); }

const QStringList kCopiedPresetFields = {u"VIGIVA"_s, u"VIMINGIVA"_s, u"VIMAXGIVA"_s, u"KDOVRLAAS"_s, u"KDREMLAAS"_s};

} // namespace

void ApplyPresetToFeedRow(const QVariantMap &preset, TDataSet &feedRow, const QVariantMap &column, TLevelMarks &marks)
{
    const int category = Int(column, u"IDFSTTYP"_s);
    const bool dryCows = category == 4 || category == 5;
    const bool removeLocks = Flag(preset, u"KDREMLAAS"_s);
    const bool overwrite = Flag(preset, u"KDOVRLAAS"_s);
    for (int n = 1; n <= kLevels; ++n) {
        if (!dryCows && IsNull(column, Lvl("VIAVK", n)))
            continue;
        TField &lock = feedRow.FieldByName(Lvl("KDLAASGI", n));
        TField &amount = feedRow.FieldByName(Lvl("VIGIVA", n));
        if (removeLocks) {
            lock.SetAsBoolean(false);
            marks[n] = true;
        }
        if (!overwrite && lock.AsBoolean())
            continue;   // a locked amount stays
        if (isSet(preset, u"VIGIVA"_s)) {
            amount.SetValue(preset.value(u"VIGIVA"_s));
            lock.SetAsBoolean(true);
            marks[n] = true;
        } else {
            if (overwrite) {
                amount.Clear();
                marks[n] = true;
            }
            if (isSet(preset, u"VIMINGIVA"_s) && isSet(preset, u"VIMAXGIVA"_s)) {
                lock.SetAsBoolean(false);
                marks[n] = true;
            }
        }
        for (const auto &[source, target] : {std::pair{u"VIMINGIVA"_s, "VIMINGIV"}, std::pair{u"VIMAXGIVA"_s, "VIMAXGIV"}}) {
            TField &bound = feedRow.FieldByName(Lvl(target, n));
            if (isSet(preset, source)) {
                bound.SetValue(preset.value(source));
                marks[n] = true;
            } else {
                bound.Clear();
            }
        }
    }
}

TQlmsmCore::TQlmsmCore(TSqlConnection *herd, int planPeriod) : herd_(herd), planPeriod_(planPeriod)
{
    dsrBesQNFsm.SetDataSet(&BesQNFsm);
}

TQlmsmCore::~TQlmsmCore() = default;

void TQlmsmCore::trace(const QString &text) { Trace(text, TRACE_LOCATION); }

bool TQlmsmCore::Activate()
{
    if (Activated)
        return true;
    Activated = true;
    bool undo = true;
    if (!SqlTransactionStarted(CurBesTransaction)) {
        try {
            StartSqlTransaction(herd_, CurBesTransaction);
            trace(u"StartTransaction(CurBesTransaction) "_s + SqlTransactionName(CurBesTransaction));
        } catch (...) {
            undo = false;
            ShowMessageDlg(u"Ångrafunktion ej aktiverad pga ett fel!"_s, mtInformation, mbOKOnly);
        }
    }
    const QSqlDatabase db = herd_->database();
    auto open = [&](TUniTable &t, const QString &table, const QString &order, const QString &condition,
                    const QVariantList &values) { OpenHerdTable(t, db, table, order, condition, values); };
    open(BesTyp, u"rv_bestyp"_s, u"IDQLMST"_s, {}, {});
    open(BesTypK, u"rv_bestypk"_s, u"IDQLMSTK"_s, u"IDQLMST = ?"_s, {IdQlmst});
    if (!BesQNFsm.FindField(u"FeedDesc"_s)) {
        BesQNFsm.AddCalculatedField(u"FeedDesc"_s, platform::ds::FieldType::String, 50);
        BesQNFsm.OnCalcFields = [this](TDataSet &ds) {
            const TField &id = ds.FieldByName(u"IDFODNR"_s);
            if (!id.IsNull())
                ds.FieldByName(u"FeedDesc"_s).SetAsString(ShortFeedStuffId(id.AsString()) + u' ' +
                                                          (FeedName ? FeedName(id.AsString()) : QString()));
        };
    }
    open(BesQNFsm, u"rv_besqnfsm"_s, u"IDQLMST;IDQLMSTK;IDRADNR"_s, {}, {});
    open(BesFFod, u"rv_besffod"_s, u"IDRADNR"_s, u"IDPNR = ? AND IDFSTGRP = ? AND IDRADNR BETWEEN 0 AND 99"_s,
         {planPeriod_, 0});
    wireFieldRules();
    if (BesTyp.Locate(u"IDQLMST"_s, IdQlmst)) {
        fillColumnLists(1);
        BesFFod.SetFilterSQL(u"IDPNR = ? AND IDFSTGRP = ? AND IDRADNR BETWEEN 0 AND 99"_s,
                             {planPeriod_, BesTyp.FieldByName(u"IDFSTGRP"_s).AsInteger()});
    } else {
        ShowMessageDlg(u"Lyckades ej hitta foderstatsalternativ!"_s, mtError, mbOKOnly);
    }
    if (IdQlmstK > 0 && BesTypK.Locate(u"IDQLMSTK"_s, IdQlmstK)) {
        const QString title = ColumnTitle();
        if (Tabs.contains(title))
            SelectTab(title);
    }
    return undo;
}

void TQlmsmCore::Close(bool ok)
{
    BesQNFsm.CheckBrowseMode();
    if (SqlTransactionStarted(CurBesTransaction)) {
        const QString name = SqlTransactionName(CurBesTransaction);
        if (ok) {
            CommitSqlTransaction(CurBesTransaction);
            trace(u"CommitTransaction(CurBesTransaction) "_s + name);
        } else {
            RollbackSqlTransaction(CurBesTransaction);
            trace(u"RollbackTransaction(CurBesTransaction) "_s + name);
        }
    }
    BesQNFsm.Close();
}

QString TQlmsmCore::ColumnTitle() const
{
    if (!BesTypK.Active() || BesTypK.IsEmpty())
        return {};
    return QlmstColumnTitle(BesTypK.FieldByName(u"IDFSTTYP"_s).AsInteger(),
                            BesTypK.FieldByName(u"ANDAGEKLVF"_s).Value(), BesTypK.FieldByName(u"ANDAGEKLVT"_s).Value());
}

void TQlmsmCore::fillColumnLists(int mode)
{
    QStringList titles;
    const platform::ds::Bookmark position = BesTypK.GetBookmark();
    for (BesTypK.First(); !BesTypK.Eof(); BesTypK.Next())
        if (BesTypK.FieldByName(u"KDAKTIV"_s).AsBoolean())
            titles << ColumnTitle();
    if (!position.IsEmpty() && BesTypK.BookmarkValid(position))
        BesTypK.GotoBookmark(position);
    if (mode == 1) {
        Tabs = titles;
        CheckTitles.clear();
        Checked.clear();
        return;
    }
    CheckTitles = titles;
    Checked.clear();
    for (const QString &t : titles)
        Checked << (t == SelectedTab);
}

int TQlmsmCore::FindColumnByTitle(const QString &title, bool select)
{
    for (BesTypK.First(); !BesTypK.Eof(); BesTypK.Next()) {
        if (ColumnTitle() == title) {
            const int k = BesTypK.FieldByName(u"IDQLMSTK"_s).AsInteger();
            if (select)
                IdQlmstK = k;
            return k;
        }
    }
    return 0;
}

bool TQlmsmCore::SelectTab(const QString &title)
{
    BesQNFsm.CheckBrowseMode();
    if (FindColumnByTitle(title, true) <= 0) {
        ShowMessageDlg(u"Lyckades ej byta grupp!"_s, mtError, mbOKOnly);
        return false;
    }
    SelectedTab = title;
    filterPresets();
    syncPresetRows();
    fillColumnLists(0);
    return true;
}

void TQlmsmCore::SelectAll()
{
    for (bool &c : Checked)
        c = true;
}

void TQlmsmCore::filterPresets()
{
    BesQNFsm.SetFilterSQL(u"IDQLMST = ? AND IDQLMSTK = ?"_s, {IdQlmst, IdQlmstK});
    BesQNFsm.First();
}

void TQlmsmCore::syncPresetRows()
{
    TUniTable rows;
    OpenOwnerFeedRows(rows, herd_, u"RV_BESQNFSM"_s, {{u"IDQLMST"_s, u"IDQLMSTK"_s}, {IdQlmst, IdQlmstK}, {}});
    ResyncFeedAmountPresets(herd_, BesFFod, rows, IdQlmst, IdQlmstK);
    RefreshDataSet(BesQNFsm, true);
}

void TQlmsmCore::wireFieldRules()
{
    TField &amount = BesQNFsm.FieldByName(u"VIGIVA"_s);
    TField &overwrite = BesQNFsm.FieldByName(u"KDOVRLAAS"_s);
    TField &removeLocks = BesQNFsm.FieldByName(u"KDREMLAAS"_s);
    TField &lower = BesQNFsm.FieldByName(u"VIMINGIVA"_s);
    TField &upper = BesQNFsm.FieldByName(u"VIMAXGIVA"_s);
    amount.OnChange = [&removeLocks](TField &f) {
        if (!f.IsNull())
            removeLocks.SetAsBoolean(false);
    };
    overwrite.OnChange = [&removeLocks](TField &f) {
        if (f.AsBoolean())
            removeLocks.SetAsBoolean(false);
    };
    removeLocks.OnChange = [&amount, &overwrite](TField &f) {
        if (f.AsBoolean()) {
            amount.Clear();
            overwrite.SetAsBoolean(false);
        }
    };
    lower.OnValidate = [&upper](TField &f) {
        if (!MinMaxInRange(f, upper))
            throw platform::Exception(u"Orimlig mingräns!"_s);
    };
    upper.OnValidate = [&lower](TField &f) {
        if (!MinMaxInRange(lower, f))
            throw platform::Exception(u"Orimlig maxgräns!"_s);
    };
}

bool TQlmsmCore::Update()
{
    BesQNFsm.CheckBrowseMode();
    TSqlTransaction local;
    StartSqlTransaction(herd_, local);
    trace(u"StartTransaction(LocalCurBesTransaction) "_s + SqlTransactionName(local));
    bool failed = false;
    try {
        if (Checked.contains(true) && Progress.Show)
            Progress.Show(QString(), u"Vänta..."_s, u"Konsekvensberäknar alla avkastningsnivåer..."_s, 0);
        for (int i = 0; i < CheckTitles.size() && !failed; ++i) {
            if (!Checked.value(i))
                continue;
            const QString &entry = CheckTitles.at(i);
            const int column = FindColumnByTitle(entry, false);
            if (column <= 0) {
                ShowMessageDlg(u"Lyckades ej uppdatera grupp "_s + entry, mtError, mbOKOnly);
                failed = true;
            } else if (applyColumn(column, entry != SelectedTab) < 0) {
                failed = true;
            }
        }
    } catch (...) {
        failed = true;
        shell::ReportException(std::current_exception());
    }
    const QString name = SqlTransactionName(local);
    if (!failed) {
        CommitSqlTransaction(local);
        trace(u"CommitTransaction(LocalCurBesTransaction) "_s + name);
    } else {
        RollbackSqlTransaction(local);
        trace(u"RollbackTransaction(LocalCurBesTransaction) "_s + name);
    }
    RefreshDataSet(BesQNFsm, true);
    return !failed;
}

// A column in a savepoint of its own, kept only when it changed a level: a
// skipped column leaves its presets and feed rows (their bounds) as they were.
int TQlmsmCore::applyColumn(int column, bool copy)
{
    TSqlTransaction unit;
    StartSqlTransaction(herd_, unit);
    int result = -1;
    try {
        result = ApplyFeedAmounts(column, copy);
    } catch (...) {
        try {
            RollbackSqlTransaction(unit);
        } catch (...) {
        }
        throw;
    }
    if (result > 0)
        CommitSqlTransaction(unit);
    else
        RollbackSqlTransaction(unit);
    return result;
}

bool TQlmsmCore::copyPresets(int column, const QString &)
{
    TUniTable rows;
    OpenOwnerFeedRows(rows, herd_, u"RV_BESQNFSM"_s, {{u"IDQLMST"_s, u"IDQLMSTK"_s}, {IdQlmst, column}, {}});
    TResyncSteps steps;
    steps.OnChildRow = [](TDataSet &master, TDataSet &child, bool) {
        for (const QString &f : kCopiedPresetFields)
            child.FieldByName(f).SetValue(master.FieldByName(f).Value());
    };
    ResyncFeedAmountPresets(herd_, BesQNFsm, rows, IdQlmst, column, steps);
    return true;
}

int TQlmsmCore::ApplyFeedAmounts(int column, bool copy)
{
    if (!BesTypK.Locate(u"IDQLMSTK"_s, column)) {
        ShowMessageDlg(u"Lyckades ej uppdatera foder!"_s, mtInformation, mbOKOnly);
        return -1;
    }
    const QVariantMap columnRow = RowValues(BesTypK);
    const QString title = ColumnTitle();
    const QString clause = u"IDQLMST="_s + QString::number(IdQlmst) + u" AND IDQLMSTK="_s + QString::number(column);
    if (copy)
        copyPresets(column, clause);

    TUniTable presets;
    OpenOwnerFeedRows(presets, herd_, u"RV_BESQNFSM"_s, {{u"IDQLMST"_s, u"IDQLMSTK"_s}, {IdQlmst, column}, {}});
    TUniTable feeds;
    OpenOwnerFeedRows(feeds, herd_, u"RV_BESQLM"_s, {{u"IDQLMST"_s, u"IDQLMSTK"_s}, {IdQlmst, column}, {}});
    TLevelMarks marks{};
    TResyncSteps steps;
    steps.OnChildRow = [&](TDataSet &preset, TDataSet &feed, bool) {
        ApplyPresetToFeedRow(RowValues(preset), feed, columnRow, marks);
    };
    ResyncTypeRationColumn(herd_, presets, feeds, IdQlmst, column, steps);

    const int count = int(std::count(marks.begin(), marks.end(), true));
    if (count == 0)
        return 0;   // nothing to calculate: the column is left as it is
    if (Progress.Show)
        Progress.Show(u"Beräknar quelmirastat"_s, u"Quelmiragrupp: "_s + title,
                      u"Konsekvensberäknar alla avkastningsnivåer..."_s, count);
    if (!Calc)
        throw platform::Exception(u"Beräkningskomponenten saknas"_s);
    // the marked levels of the column in one calculation
    QList<int> levels;
    for (int n = 1; n <= kLevels; ++n)
        if (marks[n])
            levels << n;
    QSet<int> calculated;
    try {
        calculated = Calc->CalcCowLevels(clause, IdQlmst, levels);
    } catch (...) {
        shell::ReportException(std::current_exception());
        return -1;
    }
    for (int n : levels) {
        StampConsequence(*herd_, u"rv_bestypk"_s, {u"IDQLMST"_s, u"IDQLMSTK"_s}, {IdQlmst, column}, n,
                         calculated.contains(n));
        if (Progress.Step)
            Progress.Step();
    }
    return 1;
}

} // namespace qlmst
