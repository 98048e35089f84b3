#pragma once
// What a ration window (type rations, young stock) asks of its window-free
// core, and the data both cores hold the same way. TQlmstFormCore and
// TUdFstFormCore derive from it; TRationWindow (RationWindow.h) drives it.
// What both do alike is built here once: posting and re-reading the grids,
// the control-settings clipboard and the control colours.
//
// Data (herd connection, owned by the core): BesVar, the herd's settings row
// (the amount step, the stored layout); BesFFod, the feed list of the
// ration's alternative in the planning period; BesFGrp, the alternatives;
// BesRasIns, the breed settings; RappDefNF, the control definitions behind
// the control colours. The core's own tables are the ration list, its feed
// rows and its control rows, which the grids show through the three data
// sources below. The calculation object belongs to the window; the core
// borrows it (Calc).
//
// A ration's level (a yield level of a type-ration column, a growth interval
// of a young-stock ration) is the unit of the grids' five columns.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"
#include "Qlmst/QlmstLevelGrid.h"
#include "Qlmst/RationNumbers.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>

class TFoderstatNF;

namespace qlmst {

class TRationCore {
public:
    TRationCore(TLevelGridTables tables, TSqlConnection *herd, int planPeriod);
    virtual ~TRationCore() = default;
    TRationCore(const TRationCore &) = delete;
    TRationCore &operator=(const TRationCore &) = delete;

    TUniTable BesVar, BesFFod, BesFGrp, BesRasIns, RappDefNF;
    TFoderstatNF *Calc = nullptr;
    TLevelGridTables Tables;
    TControlClipboard Clipboard;
    // Why the last consequence calculation of a level did not run.
    TCalcNote CalcNote;
    // Set for the whole of a recalculation.
    bool Busy = false;
    // The names the grids show: a herd feedstuff's Name by its formatted id,
    // a control's "ShortName, Unit" by its PARAMID (empty: unknown).
    std::function<QString(const QString &formattedId)> FeedName;
    std::function<QString(const QString &paramId)> ControlLabel;
    // Runs after the grids' rows changed with the column (type rations) or
    // the ration (young stock): the window rebuilds its grid columns.
    std::function<void()> OnRowsChanged;

    // ---- what the grids show ----
    virtual TDataSource &ListSource() = 0;
    virtual TDataSource &FeedSource() = 0;
    virtual TDataSource &ControlSource() = 0;
    virtual TUniTable &FeedRows() = 0;
    virtual TUniTable &ControlRows() = 0;

    // Opens the data sets in the window's order and shows the first ration.
    virtual void Open() = 0;
    // The key values of the grids' rows (the ration; for type rations also the column).
    virtual QVariantList GridKeyValues() const = 0;

    // ---- the current ration and level ----
    virtual QVariantMap Header() const = 0;
    virtual int RationId() const = 0;
    virtual bool HasRation() const = 0;
    virtual bool Archived() const = 0;
    virtual QVariant Alternative() const = 0;   // IDFSTGRP of the ration
    // Whether the feed rows follow the alternative now: the ration has one and
    // its feed list of the planning period (BesFFod, ranged to it) holds feeds.
    // A ration whose alternative is missing from the period or empty (a
    // converted one) keeps its rows.
    bool FeedRowsFollowAlternative() const;
    virtual int Level() const = 0;              // the current level, 1 before any
    virtual bool LocateRation(int id) = 0;
    // The enable bits of the frame's commands that a ration in use sets and an archived one clears.
    virtual std::uint16_t RationEnableBits() const = 0;
    std::uint16_t EnableBits() const { return Archived() ? 0 : RationEnableBits(); }

    // ---- archived rations ----
    bool GetShowArchived() const { return showArchived_; }
    virtual void SetShowArchived(bool show) = 0;

    // ---- grids, refresh and calculation ----
    // Posts an edit of the feed or control rows.
    void PostGrids();
    // Re-reads the list keeping its position; its AfterRefresh re-reads the rest.
    void Refresh();
    // mode 0 consequence, 1 optimisation, 2 auto-balancing; where: empty (the
    // current level), "ALL" or (type rations) the clause of one column.
    virtual void RecalculateRation(int mode, const QString &where) = 0;
    // The consequence calculation after an amount edit, in its own transaction.
    virtual void AmountEdited() = 0;
    // Whether that calculation runs now (an edit it makes starts none).
    virtual bool AmountCalcRuns() const = 0;

    // ---- control settings and colours ----
    bool CopyControlSettings(int level);
    // The copied settings into the level; the control rows are re-read also after a failure.
    void PasteControlSettings(int level);
    int ControlStateAt(int level);   // of the control rows' current row

    // ---- layout in RV_BESVAR ----
    using TLayout = TRationWindowLayout;
    virtual TLayout StoredLayout() const = 0;
    virtual void StoreLayout(const TLayout &layout) = 0;

protected:
    void openTable(TUniTable &t, const QString &table, const QString &order, const QString &condition = {},
                   const QVariantList &values = {});
    // The grids' calculated fields: a feed row's "FeedDesc" (short id and
    // name), a control row's "ParamLabel", the separator columns "Line<n>".
    void addGridFields();
    // Re-reads an open table keeping its position.
    static void refreshKeep(TDataSet &t);
    // The grids' edits are posted before `list` moves; a refused cell text
    // (reported once) keeps it where it is.
    void postBeforeScroll(TDataSet &list);

    TSqlConnection *herd_;
    int planPeriod_;
    bool showArchived_ = false;
    bool changingRation_ = false;
};

} // namespace qlmst
