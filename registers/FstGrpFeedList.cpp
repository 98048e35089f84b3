// The feed list of the current alternative: including, excluding and moving
// feeds, the field rules of the feed rows and the lock-removal ticks.

#include "registers/FstGrpEditor.h"

#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "CommonSql/ExtData.h"
#include "CommonSql/ExtUtils.h"
#include "platform/core/Exceptions.h"

#include <vector>

namespace {

// The row number orders the grid, names a row in drag and drop and is the target of inserts and
// moves. The methods below keep the numbers of one alternative running from 1 without gaps,
// because IncludeFeed takes the row count plus one as the next free number.
const QString kRowNo = QStringLiteral("IDRADNR");
const QString kFeedId = QStringLiteral("IDFODNR");

void info(const QString &text) { ShowMessageDlg(text, mtInformation, mbOKOnly); }

// An identifier that ShortFeedStuffId refuses with a platform exception is shown in full, so one
// odd row cannot stop the grid or a message from being drawn.
QString shortId(const QString &id)
{
    try {
        return ShortFeedStuffId(id);
    } catch (const platform::Exception &) {
        return id;
    }
}

// Holds back a data set's controls for a scope.
struct ControlsDisabled {
    // The destructor enables the controls again on early returns and on exceptions such as the one
    // from a refused post, so the grid cannot stay frozen.
    explicit ControlsDisabled(TDataSet &ds) : ds_(ds) { ds_.DisableControls(); }
    ~ControlsDisabled() { ds_.EnableControls(); }
    TDataSet &ds_;
};

} // namespace

void TFstGrpEditor::openFeedTable()
{
    using platform::ds::FieldType;
    uteBesFFod.SetConnection(connection_->database());
    uteBesFFod.SetTableName(QStringLiteral("RV_BESFFOD"));
    uteBesFFod.AddCalculatedField(QStringLiteral("FeedDesc"), FieldType::String, 60);
    uteBesFFod.AddCalculatedField(QStringLiteral("KDREMLAAS"), FieldType::Boolean);
    // The calculated fields and their handler are set up before Open, so that the rows it loads
    // already find them.
    uteBesFFod.OnCalcFields = [this](TDataSet &ds) { feedCalcFields(ds); };
    uteBesFFod.SetIndexFieldNames(kRowNo);
    // Alternatives are numbered from 1, so this filter matches no alternative and the table opens
    // without rows until FeedRowFilter's condition replaces it.
    uteBesFFod.SetFilter(QStringLiteral("IDFSTGRP=-1"));
    uteBesFFod.SetFiltered(true);
    uteBesFFod.Open();

    struct Rule {
        const char *field;
        const char *label;
    };
    for (const Rule &r : {Rule{"ANUTFDAG", "Kor"}, Rule{"ANUTFDAGQN", "Quelmirastat"},
                          Rule{"ANUTFDAGUD", "Ungdjursfoderst."}}) {
        TField &f = uteBesFFod.FieldByName(QString::fromLatin1(r.field));
        f.SetDisplayLabel(QString::fromUtf8(r.label));
        // These three fields must hold 1 to 9 before a row can be posted, which is why IncludeFeed
        // fills them with 1 on a new row.
        f.SetRequired(true);
        f.SetMinValue(1);
        f.SetMaxValue(9);
        f.SetDisplayFormat(QStringLiteral("0"));
    }
    for (const Rule &r : {Rule{"VIMINGIVA", "Min kg/ko"}, Rule{"VIMAXGIVA", "Max kg/ko"}}) {
        TField &f = uteBesFFod.FieldByName(QString::fromLatin1(r.field));
        f.SetDisplayLabel(QString::fromUtf8(r.label));
        f.SetMinValue(0);
        f.SetMaxValue(99.99);
        f.SetDisplayFormat(QStringLiteral("#0.00"));
        // The range check sees one field at a time; the comparison between the two limits needs
        // this handler. Neither limit is required, so a row may have one, both or none.
        f.OnValidate = [this](TField &field) { writeLimitRule(field); };
    }
    TField &feedId = uteBesFFod.FieldByName(kFeedId);
    // The feed of an existing row is not to be typed over in the grid. IncludeFeed lifts the lock
    // for its single write. The text handler changes the display alone; the field keeps the full
    // identifier that lookups and FeedIds use.
    feedId.SetReadOnly(true);
    feedId.OnGetText = [](TField &field, QString &text, bool) { text = shortId(field.AsString()); };
    uteBesFFod.FieldByName(QStringLiteral("FeedDesc")).SetDisplayLabel(QStringLiteral("Fodermedel"));
    TField &tick = uteBesFFod.FieldByName(QStringLiteral("KDREMLAAS"));
    tick.SetDisplayLabel(QStringLiteral("Ta bort lås"));
    tick.SetDisplayValues(QStringLiteral("Sann;Falsk"));
}

// A minimum above a present maximum, or a maximum below a present minimum, is
// refused with a message and the write abandoned.
void TFstGrpEditor::writeLimitRule(TField &field)
{
    // Clearing a limit is accepted whatever the other one holds.
    if (field.IsNull())
        return;
    const bool minimum = field.FieldName().compare(QStringLiteral("VIMINGIVA"), Qt::CaseInsensitive) == 0;
    const TField &other = uteBesFFod.FieldByName(minimum ? QStringLiteral("VIMAXGIVA") : QStringLiteral("VIMINGIVA"));
    if (other.IsNull())
        return;
    // Equal limits pass. The check runs against the value the other field holds now, so the order
    // of entry matters: to go from 2 and 4 to 5 and 8, the maximum must be written first, since a
    // minimum of 5 is refused while the maximum is still 4.
    if (minimum && other.AsFloat() < field.AsFloat()) {
        info(QStringLiteral("Mingiva måste vara mindre än maxgiva!"));
        platform::Abort();
    }
    if (!minimum && field.AsFloat() < other.AsFloat()) {
        info(QStringLiteral("Maxgiva måste vara större än mingiva!"));
        platform::Abort();
    }
}

void TFstGrpEditor::feedCalcFields(TDataSet &ds)
{
    const TField &feedId = ds.FieldByName(kFeedId);
    // A row under construction has no feed yet; its calculated fields are left as they are.
    if (feedId.IsNull())
        return;
    ds.FieldByName(QStringLiteral("FeedDesc")).SetAsString(FeedDescription(feedId.AsString()));
    TField &tick = ds.FieldByName(QStringLiteral("KDREMLAAS"));
    const QVariantList key{ds.FieldByName(QStringLiteral("IDPNR")).Value(),
                           ds.FieldByName(QStringLiteral("IDFSTGRP")).Value(), ds.FieldByName(kRowNo).Value()};
    // The tick has no column in RV_BESFFOD, so its value comes from cdsTemp, where
    // FeedFieldChanged stores it. Rows can be calculated while cdsTemp is still closed, hence the
    // test for Active. A row without an entry shows as unticked.
    if (cdsTemp.Active() && cdsTemp.Locate(QStringLiteral("IDPNR;IDFSTGRP;IDRADNR"), key))
        tick.SetValue(cdsTemp.FieldByName(QStringLiteral("KDREMLAAS")).Value());
    else
        tick.SetAsBoolean(false);
}

QString TFstGrpEditor::FeedDescription(const QString &feedId) const
{
    // The name is looked up in FeedNames and not in cdsHerdFeedStuffs, whose filter may hide the
    // feed and whose current record is the user's selection. Without a name the result is the
    // short identifier and a space.
    const QVariant name = FeedNames.Active()
        ? FeedNames.Lookup(QStringLiteral("FormattedFeedStuffID"), feedId, QStringLiteral("Name"))
        : QVariant();
    return shortId(feedId) + QLatin1Char(' ') + name.toString();
}

// Tab index 1 in planning period 7 asks for IDPNR 7 and IDFSTGRP 2. Without a tab the alternative
// is 0, which no alternative has.
QString TFstGrpEditor::FeedRowFilter() const
{
    QString filter;
    AddCondition(filter, QStringLiteral("IDPNR=") + QString::number(PlanningPeriod), QStringLiteral("AND"));
    AddCondition(filter, QStringLiteral("IDFSTGRP=") + QString::number(CurrentAlternative()), QStringLiteral("AND"));
    return filter;
}

void TFstGrpEditor::rebuildFeedIds()
{
    FeedIds.clear();
    // The identifiers are read from the buffered rows, and the record number is put back
    // afterwards so that the user's current row stays. An empty table has no position to restore.
    const int before = uteBesFFod.RecNo();
    for (int row = 0; row < uteBesFFod.BufferRowCount(); ++row)
        FeedIds << uteBesFFod.BufferValue(row, uteBesFFod.FieldByName(kFeedId)).toString();
    if (before > 0)
        uteBesFFod.SetRecNo(before);
}

int TFstGrpEditor::feedRowCount() const { return uteBesFFod.RecordCount(); }

bool TFstGrpEditor::locateFeedRow(int rowNumber) { return uteBesFFod.Locate(kRowNo, rowNumber); }

// Posting a new number moves the row within the index order. A loop that calls this must therefore
// go in a direction where the order holds, or collect bookmarks first.
void TFstGrpEditor::setFeedNumber(int number)
{
    uteBesFFod.Edit();
    uteBesFFod.FieldByName(kRowNo).SetAsInteger(number);
    uteBesFFod.Post();
}

void TFstGrpEditor::IncludeFeed(int position)
{
    // Without a tab there is no alternative to add to, and without a herd feed there is nothing to
    // add; both end silently.
    if (tabIndex_ < 0 || !cdsHerdFeedStuffs.Active() || cdsHerdFeedStuffs.IsEmpty())
        return;
    const QString id = cdsHerdFeedStuffs.FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString();
    if (IsBlank(id))
        return;
    // A feed may stand once in an alternative. FeedIds holds full identifiers, so the comparison
    // does not depend on the shortened text.
    if (FeedIds.contains(id)) {
        info(QStringLiteral("Fodermedel '") + shortId(id) + QStringLiteral("' finns redan!"));
        return;
    }
    // A pending edit is posted before the cursor moves and the numbers change.
    uteBesFFod.CheckBrowseMode();
    ControlsDisabled hold(uteBesFFod);
    int number = feedRowCount() + 1;
    // With rows 1 to 4 and position 2, the rows 4, 3 and 2 become 5, 4 and 3, the loop stops at 1,
    // and the new row gets 2. Starting from the highest number means the target number is free at
    // each step.
    if (position >= 0) {
        // from the last row backwards every row from the position moves down one
        for (uteBesFFod.Last(); !uteBesFFod.Bof(); uteBesFFod.Prior()) {
            const int n = uteBesFFod.FieldByName(kRowNo).AsInteger();
            if (n < position)
                break;
            setFeedNumber(n + 1);
        }
        number = position;
    }
    TField &feedId = uteBesFFod.FieldByName(kFeedId);
    uteBesFFod.Append();
    uteBesFFod.FieldByName(QStringLiteral("IDPNR")).SetAsInteger(PlanningPeriod);
    uteBesFFod.FieldByName(QStringLiteral("IDFSTGRP")).SetAsInteger(CurrentAlternative());
    uteBesFFod.FieldByName(kRowNo).SetAsInteger(number);
    feedId.SetReadOnly(false);
    feedId.SetAsString(id);
    feedId.SetReadOnly(true);
    for (const char *f : {"ANUTFDAG", "ANUTFDAGQN", "ANUTFDAGUD"})
        uteBesFFod.FieldByName(QString::fromLatin1(f)).SetAsInteger(1);
    uteBesFFod.Post();
    // The mark comes after Post, so a refused row does not make the alternative count as changed.
    markChanged(CurrentAlternative(), fcFeedRows);
    FeedIds << id;
}

void TFstGrpEditor::ExcludeFeed()
{
    if (tabIndex_ < 0)
        return;
    uteBesFFod.CheckBrowseMode();
    // The row to remove is the dragged one, named by its number in DragSource, not the row under
    // the cursor.
    if (!locateFeedRow(DragSource))
        return;
    const QString id = uteBesFFod.FieldByName(kFeedId).AsString();
    // During a period closing OK copies the planning list into the current period, so a feed that
    // the current period's list of the same number holds may not be removed.
    if (PeriodClosing
        && connection_
                   ->scalar(QStringLiteral("SELECT COUNT(*) FROM RV_BESFFOD WHERE IDPNR = ? AND IDFSTGRP = ? AND "
                                           "IDFODNR = ?"),
                            {CurrentPeriod, CurrentAlternative(), id})
                   .toInt() > 0) {
        info(QStringLiteral("Fodermedel '") + id + QStringLiteral("' kan inte tas bort\r")
             + QStringLiteral("eftersom det ingår i föregående periodavslut!"));
        return;
    }
    ControlsDisabled hold(uteBesFFod);
    const int deleted = uteBesFFod.FieldByName(kRowNo).AsInteger();
    uteBesFFod.Delete();
    // The rows after the deleted one are collected before any is renumbered, because each post
    // changes the index that the loop walks. Deleting row 2 of 4 then turns 3 into 2 and 4 into 3,
    // in that order.
    std::vector<platform::ds::Bookmark> later;
    for (uteBesFFod.First(); !uteBesFFod.Eof(); uteBesFFod.Next())
        if (uteBesFFod.FieldByName(kRowNo).AsInteger() > deleted)
            later.push_back(uteBesFFod.GetBookmark());
    for (const auto &bm : later) {
        uteBesFFod.GotoBookmark(bm);
        setFeedNumber(uteBesFFod.FieldByName(kRowNo).AsInteger() - 1);
    }
    // The cursor lands on the row that took over the number, or on the last row when the deleted
    // one was last.
    if (!locateFeedRow(deleted))
        uteBesFFod.Last();
    FeedIds.removeAll(id);
    markChanged(CurrentAlternative(), fcFeedRows);
}

void TFstGrpEditor::MoveFeedRow(int from, int to)
{
    if (from == to || tabIndex_ < 0)
        return;
    uteBesFFod.CheckBrowseMode();
    ControlsDisabled hold(uteBesFFod);
    if (!locateFeedRow(from)) {
        info(QStringLiteral("Hittade ej post"));
        markChanged(CurrentAlternative(), fcFeedRows);
        return;
    }
    // Number 0 parks the moved row outside the range 1 to n, so its old number is free and the
    // shift below does not touch it.
    setFeedNumber(0);
    const int count = feedRowCount();
    // A target beyond the list is drawn in to its ends: with 5 rows, 9 becomes 5.
    to = std::clamp(to, 1, std::max(1, count));
    const int low = std::min(from, to), high = std::max(from, to);
    std::vector<platform::ds::Bookmark> between;
    for (uteBesFFod.First(); !uteBesFFod.Eof(); uteBesFFod.Next()) {
        const int n = uteBesFFod.FieldByName(kRowNo).AsInteger();
        if (n >= low && n <= high)
            between.push_back(uteBesFFod.GetBookmark());
    }
    // Moving 2 to 4 turns row 3 into 2 and row 4 into 3, lowest first. Moving 4 to 2 turns 3 into
    // 4 and 2 into 3, highest first. Both orders step into a number that was just vacated, and the
    // parked row then takes the target number.
    if (from < to) {
        for (const auto &bm : between) {
            uteBesFFod.GotoBookmark(bm);
            setFeedNumber(uteBesFFod.FieldByName(kRowNo).AsInteger() - 1);
        }
    } else {
        for (auto it = between.rbegin(); it != between.rend(); ++it) {
            uteBesFFod.GotoBookmark(*it);
            setFeedNumber(uteBesFFod.FieldByName(kRowNo).AsInteger() + 1);
        }
    }
    if (locateFeedRow(0))
        setFeedNumber(to);
    markChanged(CurrentAlternative(), fcFeedRows);
}

void TFstGrpEditor::DropOnFeedGrid(TFeedDragSource source, int rowNumber)
{
    if (rowNumber < 0) {
        // Outside the data rows a feed from the herd list is appended, while a dragged feed row
        // stays where it was.
        if (source == TFeedDragSource::HerdList)
            IncludeFeed(-1);
        return;
    }
    if (rowNumber == 0)
        IncludeFeed(-1);
    else if (source == TFeedDragSource::HerdList)
        IncludeFeed(rowNumber);
    else if (source == TFeedDragSource::FeedGrid)
        MoveFeedRow(DragSource, rowNumber);
}

void TFstGrpEditor::SetHerdFeedFilter(int item)
{
    const QString caption = QStringLiteral("Besättningens fodermedel");
    if (item == 1) {
        SetFilterFirst(cdsHerdFeedStuffs, QStringLiteral("InUse=0 OR InUse=32768"));
        SetFilteredFirst(cdsHerdFeedStuffs, true);
        // The count is taken with the filter in force, so the caption tells how many feeds the
        // selection shows.
        herdFeedCaption_ =
            caption + QStringLiteral(" (") + QString::number(cdsHerdFeedStuffs.RecordCount()) + QStringLiteral(" i urval)");
    } else {
        SetFilteredFirst(cdsHerdFeedStuffs, false);
        cdsHerdFeedStuffs.SetFilter(QString());
        herdFeedCaption_ = caption;
    }
}

void TFstGrpEditor::FeedFieldChanged(const TField &field)
{
    if (tabIndex_ < 0)
        return;
    const QString name = field.FieldName().toUpper();
    if (name == QLatin1String("VIMINGIVA") || name == QLatin1String("VIMAXGIVA")) {
        markChanged(CurrentAlternative(), fcLimits);
        return;
    }
    if (name != QLatin1String("KDREMLAAS"))
        return;
    const QVariantList key{uteBesFFod.FieldByName(QStringLiteral("IDPNR")).Value(),
                           uteBesFFod.FieldByName(QStringLiteral("IDFSTGRP")).Value(),
                           uteBesFFod.FieldByName(kRowNo).Value()};
    // The tick is a calculated field and would be lost at the next recalculation; its entry in
    // cdsTemp is what lasts. A later change overwrites the entry for the same key, and an empty
    // value without an entry adds none.
    if (cdsTemp.Locate(QStringLiteral("IDPNR;IDFSTGRP;IDRADNR"), key)) {
        cdsTemp.Edit();
        cdsTemp.FieldByName(QStringLiteral("KDREMLAAS")).SetValue(field.Value());
        cdsTemp.Post();
    } else if (!field.IsNull()) {
        cdsTemp.AppendRecord({key.value(0), key.value(1), key.value(2), field.Value()});
    }
    markChanged(CurrentAlternative(), fcLockRemoval);
}
