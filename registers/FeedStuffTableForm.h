#pragma once
// What the herd feedstuff table and the NorFor feedstuff table have in
// common: an MDI child over one list of the NorFor data module with one
// column per FST parameter, the user's two column sets ("Visa urval" down and
// up) stored per view kind, sorting by a click on a column title, origin
// fonts, hints, and the feed-group and feed-type combos of the filter panel.
//
// The rows belong to the data module; the window keeps cursor clones of the
// reference tables it looks values up in, each with its own index, and frees
// them with itself.

#include "app/DBGridNew.h"
#include "app/shell/ChildWindow.h"
#include "platform/dataset/ClientDataSet.h"
#include "registers/FeedStuffGridSupport.h"

#include <QPoint>

class QComboBox;
class QLabel;
class TNorForData;

namespace registers {

class TFeedStuffTableForm : public shell::TShellChild {
    Q_OBJECT
public:
    TFeedStuffTableForm(shell::TMainForm &frame, const QString &className, int tag, TNorForData &norFor);
    ~TFeedStuffTableForm() override;

    TNorForData &NorFor() const { return nf_; }
    TDBGridNew *Grid() const { return grid_; }
    bool ShowSelection() const { return showSelection_; }
    const QStringList &ColumnList() const { return columnList_; }
    const QStringList &SortList() const { return sortList_; }
    QString FilterText;

    QVariant CurrentValue(const QString &name) const override;
    // Closing: the table's detail window closes first, through its own close
    // handling (the table stays when it does); then the tab goes and the
    // frame hears of it.
    bool FormCloseQuery() override;

    // ---- column sets ----
    void SetShowSelection(bool show) override;
    void ApplySelection() override;
    void SaveSelection() override { StoreGridColumns(); }
    void LoadGridColumns();
    // Saves the columns shown for the view; a failure is a trace line, never a message.
    void StoreGridColumns();
    void BuildColumnList();
    // Selection kind of the view shown (0/1 herd, 2/3 NorFor).
    int ViewKind() const { return viewKind(showSelection_); }

    // ---- combos ----
    void FillFeedGroupCombo();
    void FillFeedTypeList(int groupId);
    int ChosenGroupId() const;
    int ChosenTypeId() const;

    // ---- title clicks and hints ----
    void GridMouseDown(Qt::MouseButton button, int x, int y);
    void GridMouseUp(Qt::MouseButton button, int x, int y);
    // The hint of a grid position (empty: none), as the mouse-move handler sets it.
    QString HintAt(int x, int y);

    QComboBox *cboFeedGroup = nullptr;
    QComboBox *cboFeedType = nullptr;
    QLabel *lblRecordCount = nullptr;

protected:
    // ---- what the two tables differ in ----
    virtual platform::ds::ClientDataSet &list() const = 0;
    virtual int viewKind(bool selection) const = 0;
    virtual QList<TFixedColumn> fixedColumns() const = 0;
    virtual QString sortSuffix() const = 0;
    // Whether every parameter column is read-only (values calculated, never typed).
    virtual bool parametersReadOnly() const { return false; }
    // The parameter values the colours and hints read (herd or NorFor).
    virtual platform::ds::ClientDataSet &parameterValueSource() const = 0;
    // The hint of a data cell of a fixed column ("" for none).
    virtual QString fixedCellHint(const QString &fieldName);
    virtual void detailViewSetShowSelection(bool) {}
    // A press on the row the list stands on (no scroll follows it): the user chose that row,
    // which the detail editor shows when a filter or a refresh moved the list under it.
    virtual void currentRowPressed() {}
    // Background of an editable fixed cell (the herd table's name).
    virtual void extraCellColors(platform::ds::Field *, bool, platform::ds::CellAttributes &) {}

    // Closes the detail windows the table owns (its stay-on-top tool windows)
    // through their own close handling; false when one stays (it told why),
    // which is then in front.
    bool closeDetailWindows();
    // The lookup clones and the grid's hooks; false when the reference tables are not open.
    bool makeClones();
    void wireGrid();
    void calcCellColors(platform::ds::Field *field, bool highlight, platform::ds::CellAttributes &attrs);
    void calcTitleAttributes(platform::ds::Field *field, platform::ds::TitleAttributes &attrs);

    TNorForData &nf_;
    TDBGridNew *grid_ = nullptr;
    platform::ds::ClientDataSet cdsParameterValue, cdsFeedGroup, cdsFeedType, cdsFSTParameter, cdsFSTParameterType,
        cdsOrigin, cdsRegion;
    QStringList columnList_, sortList_;
    bool showSelection_ = false;
    bool firstView_ = false;   // the column set was applied since the last activation
    QPoint titlePress_{-1, -1};
    int lastHintColumn_ = -1;
};

} // namespace registers
