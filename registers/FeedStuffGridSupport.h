#pragma once
// What the feedstuff grids share (the herd table, the NorFor table and the
// mixture window): the column-definition lines of the parameter columns with
// their sort keys, the fonts that show a value's origin, the hint texts of
// titles and cells, the alternative combo with its usage filter, the filter
// expressions of the filter panels, and the identity fields that take digits
// only.
//
// Everything here works on the NorFor data module's tables and on plain
// values, so that the windows stay thin and the rules can be tested without
// a window.

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <exception>

class QComboBox;
class QFontMetrics;

namespace registers {

// "*** Saknas ***": the hint of a thing that is not in its table.
QString MissingHint();

// A value, a feedstuff or a mixture that could not be stored: the component's
// refusal shown with its text cleaned of the technical words
// (CleanNorForError), any other error as the program reports errors.
void ShowComponentFailure(std::exception_ptr error);

// ---- column entries ----

// A fixed column of a feedstuff grid: its definition line and its sort key.
struct TFixedColumn {
    QString field;
    int width = 0;
    QString title;
    bool readOnly = true;
    QString group;
    QString sortKey;
};

// The column list and the sort list of a feedstuff grid: the fixed entries,
// then one entry per FST parameter (in SortOrder) that is a field of `list`.
// `params` are the FST parameters, `paramTypes` the parameter types (any
// cursor; looked up by id), `sortSuffix` what follows a parameter's id in its
// sort key (";FeedGroupID;FeedCode;SequenceNumber"), `pixelsPerChar` the
// grid's pixels per character, `font` the grid's font. A parameter column is
// read-only when the parameter is not editable, and always with
// `parametersReadOnly` (a grid whose values are calculated). A parameter whose
// type is missing gets no column but keeps its sort key.
void BuildFeedStuffColumnList(const platform::ds::DataSet &list, platform::ds::ClientDataSet &params,
                              platform::ds::ClientDataSet &paramTypes, const QList<TFixedColumn> &fixed,
                              bool parametersReadOnly, const QString &sortSuffix, const QFont &font,
                              double pixelsPerChar, QStringList &columns, QStringList &sortList);

// Width in characters of a parameter column: the widest of the short name,
// the unit and (bold) the field's minimum and maximum in its display format.
int ParameterColumnWidth(const platform::ds::Field &field, const QString &shortName, const QString &unit,
                         const QFont &font, double pixelsPerChar);

// ---- origins ----

// Font and text colour of a value by its origin ("ANA" bold, "CAL" the
// desktop's sans-serif size 9 italic, "ENT" blue, "STD" regular); other
// origins leave both unchanged. True when the origin was known.
bool ApplyOriginFont(const QString &originId, QFont &font, QColor &text);

// ---- hints ----

// The Name of the row whose `keyField` equals `key` in `table`; "*** Saknas ***" when none.
QString NameHint(const platform::ds::DataSet &table, const QString &keyField, const QVariant &key);
// The hint of a parameter's value cell: the origin's name, "*** Saknas ***"
// when the value row or its origin is missing.
QString ValueOriginHint(const platform::ds::DataSet &values, const platform::ds::DataSet &origins,
                        const QVariant &feedStuffId, const QString &parameterId);

// ---- usage filter of the alternative combo ----

// Items of the alternative combo before the alternatives themselves.
enum TUsageItem { uiAll = 0, uiInAlternatives = 1, uiRemovable = 2, uiFirstAlternative = 3 };
// Whether a feedstuff with usage word `inUse` passes the combo's item; for
// the items of the alternatives `alternative` is the alternative's number
// (the item's data).
bool UsageFilterAccepts(int item, int alternative, qint64 inUse);
// Whether a feedstuff with usage word `inUse` can be taken out of the herd's
// table: used nowhere, or only in locked history periods.
bool UsageAllowsRemoval(qint64 inUse);
// Fills the combo with "Alla", "Alla i foderstatsalternativ", "Alla som kan
// tas bort" and "Foderstatsalt. n - name" for each alternative of the period
// (item data: 0, 0, 0, then IDFSTGRP), keeping the chosen text when it is
// still there at a position above 0.
void FillAlternativeCombo(QComboBox &combo, int period);

// ---- filter expressions ----

struct THerdFilterInput {
    bool concentrates = true;   // "&Kraftfoder"
    bool roughage = true;       // "&Grovfoder"
    QString group, code, batch; // the identity fields as typed
    int groupId = 0;            // feed-group combo (0 "Alla")
    int typeId = 0;             // feed-type combo (0 "Alla")
    bool historical = false;    // the hidden "&Historiska fodermedel"
};
QString HerdFeedStuffFilter(const THerdFilterInput &in);

struct TNorForFilterInput {
    bool organic = false;       // "Eko&logiska"
    bool concentrates = true;   // "Kraftf&oder"
    bool roughage = true;       // "&Grovfoder"
    bool krav = false;          // "&KRAV" chosen (else "&NorFor")
    QString group, code;
    int typeId = 0;
};
QString NorForFeedStuffFilter(const TNorForFilterInput &in);

// The region condition of a dialog mode (1 Swedish, 2 complete, 3 all) and
// the feed group (0 for all).
QString RegionModeFilter(int mode, int groupId);

// "FeedStuffID=0 OR FSTParameterID='id' ..." for the chosen parameter ids
// (quotes in an id doubled): only the chosen parameters, none for an empty
// choice.
QString ParameterSelectionFilter(const QStringList &parameterIds);

// Shows only the chosen parameters of a parameter-value list (show), or all.
void SetParameterSelection(platform::ds::ClientDataSet &values, bool show, const QStringList &chosen);

// Colours of the Value and origin columns of a parameter-value list (the row
// being drawn): the secret value of a secret analysis in the background
// colour, else the origin's font unless the cell is highlighted.
void ParameterValueCellColors(const platform::ds::DataSet &values, const platform::ds::Field *field,
                              bool secretAnalysis, const QColor &base, bool highlight,
                              platform::ds::CellAttributes &attrs);

// The typed digits as a number; -1 when the text holds anything but digits or is blank.
int TypedNumber(const QString &text);

// ---- identity fields ----

// A line edit that takes digits only (and, with `dash`, "-"), typed or
// pasted; any other key beeps.
class TDigitEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDigitEdit(int maxLength, bool dash = false, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool dash_;
};

} // namespace registers
