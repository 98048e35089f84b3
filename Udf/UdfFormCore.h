#pragma once
// The young-stock window without its widgets: the data sets it shows, the
// current growth interval, and the operations behind its grids and the
// frame's commands (ration change with the feed-row synchronisation, the
// recalculation entry, the amount edit, the two-scope removals, the
// control-settings clipboard, archived rations, the feed mixture from the
// current interval and the stored layout).
//
// It is the type-ration window's twin with the growth intervals in place of
// the yield levels and the ration in place of the column: the feed and
// control rows hang on the ration (RV_BESUDFF, RV_BESUDFFK by IDUDFST) and
// the calculation status sits in the header (DAOPTn, KDOPTTYPn, KDOPTSTAn).
// The level grids' rules are Qlmst/QlmstLevelGrid.h's with 12 levels.
//
// Data (herd connection, written through at once): BesUdf, the list, highest
// number first, archived rations hidden by a filter; BesUdfK, the active
// intervals of the current ration (its current row is the current interval);
// BesUdfF and BesUdfFK, the ration's feed and control rows; BesFFod, the feed
// list of the ration's alternative in the planning period; BesVar, BesFGrp,
// BesRasIns and RappDefNF for the panel and the control colours. The
// calculation object belongs to the window; the core borrows it (Calc).

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "Qlmst/QlmstLevelGrid.h"
#include "Qlmst/RationNumbers.h"
#include "Udf/UdfDerived.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class TFoderstatNF;
class TNorForData;
class QWidget;

namespace udf {

// The young-stock ration's grids: RV_BESUDFF / RV_BESUDFFK by IDUDFST, 12 levels.
qlmst::TLevelGridTables YoungStockGrids();
// "Ta bort lås för aktuellt tillväxtintervall", "... för alla tillväxtintervall".
QStringList IntervalRemovalCaptions(qlmst::TGridKind grid, qlmst::TRemoval what);
// The question of the "alla" item ("Ta bort lås för alla tillväxtintervall?").
QString IntervalRemovalQuestion(qlmst::TGridKind grid, qlmst::TRemoval what);

class TUdFstFormCore {
public:
    TUdFstFormCore(TSqlConnection *herd, int planPeriod);
    ~TUdFstFormCore();
    TUdFstFormCore(const TUdFstFormCore &) = delete;
    TUdFstFormCore &operator=(const TUdFstFormCore &) = delete;

    TUniTable BesUdf, BesUdfK, BesUdfF, BesUdfFK, BesVar, BesFFod, BesFGrp, BesRasIns, RappDefNF;
    TDataSource dsrBesUdf, dsrBesUdfK, dsrBesUdfF, dsrBesUdfFK;
    TFoderstatNF *Calc = nullptr;
    qlmst::TLevelGridTables Tables = YoungStockGrids();
    qlmst::TControlClipboard Clipboard;
    // The interval of the grid column last entered (0: none yet).
    int CurrentInterval = 0;
    bool Busy = false;
    static inline bool AmountCalcRunning = false;
    // Runs after every ration change (the window rebuilds its grid columns and labels).
    std::function<void()> OnRationChanged;
    std::function<QString(const QString &formattedId)> FeedName;
    std::function<QString(const QString &paramId)> ControlLabel;

    void Open();
    void Close();

    // ---- current ration and interval ----
    QVariantMap Header() const;
    QVariantMap Interval() const;
    TIntervalView View() const { return DeriveInterval(Header(), Interval()); }
    int IdUdFst() const;
    int IdUdFstK() const;
    QVariant Alternative() const;
    bool Archived() const;
    bool HasRation() const { return BesUdf.Active() && !BesUdf.IsEmpty(); }
    int Level() const { return CurrentInterval > 0 ? CurrentInterval : 1; }
    // The titles of intervals 1..12 (empty for an interval that is not active).
    QStringList IntervalTitles() const;
    // 0x04C0 (recalculate, recalculate many, create feed mixture) unless archived.
    std::uint16_t EnableBits() const { return Archived() ? 0 : 0x04C0; }
    // The breed settings' adult weight (the second one for steers) and birth weight.
    QVariant AdultWeight() const;
    QVariant BirthWeight() const;
    // Whether the herd has breed settings for the ration's breed and sex ("Stall" is bound only then).
    bool HasBreedSettings() const;
    // Entering a grid column of interval n: it becomes current and its row is located.
    void EnterInterval(int n);
    bool LocateRation(int idUdFst);

    bool GetShowArchived() const { return showArchived_; }
    void SetShowArchived(bool show);

    // ---- ration change and feed rows ----
    void RationChanged();
    void SyncFeedRows();
    void PostGrids();
    void Refresh();
    void AfterListRefresh();

    // ---- calculation ----
    // mode 0 consequence, 1 optimisation, 2 auto-balancing; where: empty (the
    // current interval) or "ALL" (every active interval of the ration).
    void RecalculateRation(int mode, const QString &where);
    // The consequence calculation after an amount edit, in its own transaction.
    void AmountEdited();
    // Why the last consequence calculation of an interval did not run (column: the ration).
    qlmst::TCalcNote CalcNote;

    // ---- title menus ----
    // allIntervals: the "alla" item (asked first); else the current interval.
    bool RemoveSettings(qlmst::TGridKind grid, qlmst::TRemoval what, bool allIntervals, int level);
    bool CopyControlSettings(int level);
    void PasteControlSettings(int level);
    QVariantList KeyValues() const { return {IdUdFst()}; }
    int ControlStateAt(int level) const;

    // ---- feed mixture ----
    // The current interval's amounts into a new mixture; a new batch is refused
    // with "Kopiering orimligt val !".
    bool CreateFeedMixture(TNorForData &norFor, QWidget *owner = nullptr);

    // ---- layout in RV_BESVAR ----
    using TLayout = qlmst::TRationWindowLayout;
    TLayout StoredLayout() const;
    void StoreLayout(const TLayout &layout);

private:
    void openTable(TUniTable &t, const QString &table, const QString &order, const QString &condition = {},
                   const QVariantList &values = {});
    void addGridFields();
    void stampInterval(int n, bool calculated);
    void clearIntervalResults(int n);
    void refreshKeep(TDataSet &t);

    TSqlConnection *herd_;
    int planPeriod_;
    bool showArchived_ = false;
    bool changingRation_ = false;
};

} // namespace udf
