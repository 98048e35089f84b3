#pragma once
// Small stand-ins for the windows of other parts of the program: a data
// window that records what the frame asks of it, and a bound data source over
// a list of keys.

#include "app/shell/ChildWindow.h"
#include "app/shell/MainWindow.h"

#include <QStringList>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace shelltest {

// A row list with a cursor, standing in for an SQL table.
class FakeSource : public shell::TBoundSource {
public:
    FakeSource(QString table, QList<int> keys, bool sqlTable = true)
        : table_(std::move(table)), keys_(std::move(keys)), sql_(sqlTable) {}
    bool IsSqlTable() const override { return sql_; }
    QString TableName() const override { return table_; }
    bool GotoCurrentOf(const shell::TBoundSource &other) override
    {
        const auto &o = static_cast<const FakeSource &>(other);
        const int i = keys_.indexOf(o.Current());
        pos_ = i < 0 ? 0 : i;
        changed();
        return i >= 0;
    }
    bool CheckBrowseMode() override
    {
        if (failPost)
            throw std::runtime_error("post failed");
        if (editing && !stayEditing)
            editing = false;
        return !editing;
    }
    void Refresh(bool) override { ++refreshes; }
    bool IsEmpty() const override { return keys_.isEmpty(); }
    void Insert() override { editing = true; ++inserts; }
    void Delete() override
    {
        keys_.removeAt(pos_);
        pos_ = qMin(pos_, int(keys_.size()) - 1);
        changed();
    }
    void First() override { pos_ = 0; changed(); }
    void Prior() override { pos_ = qMax(0, pos_ - 1); changed(); }
    void Next() override { pos_ = qMin(int(keys_.size()) - 1, pos_ + 1); changed(); }
    void Last() override { pos_ = int(keys_.size()) - 1; changed(); }
    bool Bof() const override { return pos_ <= 0; }
    bool Eof() const override { return pos_ >= int(keys_.size()) - 1; }
    bool Active() const override { return true; }
    int Current() const { return pos_ >= 0 && pos_ < keys_.size() ? keys_[pos_] : -1; }
    void SetPos(int p) { pos_ = p; }
    int Count() const { return int(keys_.size()); }

    bool editing = false;
    bool stayEditing = false;
    bool failPost = false;
    int refreshes = 0;
    int inserts = 0;

private:
    QString table_;
    QList<int> keys_;
    bool sql_;
    int pos_ = 0;
};

// A data window that registers like the real ones and records the calls.
class FakeChild : public shell::TShellChild {
public:
    FakeChild(shell::TMainForm &frame, const QString &cls, int tag, std::uint16_t caps, std::uint8_t flags,
              FakeSource *source, QString caption)
        : TShellChild(frame, cls, tag), caps_(caps), flags_(flags), source_(source)
    {
        setWindowTitle(caption);
    }
    void FormActivate(QObject *sender) override
    {
        log << u"activate"_s + (sender == &Frame() ? u"(app)"_s : QString());
        if (sender == &Frame() && Frame().AppActivating && ignoresAppSwitch)
            return;
        Frame().SetChildButtons(caps_);
        if (source_)
            positioned = Frame().SetActiveDataSource(this, source_, flags_, 0);
        Frame().UpdateTabSet(this);
    }
    void FormDeactivate(QObject *sender) override
    {
        log << u"deactivate"_s + (sender == &Frame() ? u"(app)"_s : QString());
        if (sender == &Frame() && Frame().AppDeactivating && ignoresAppSwitch)
            return;
        Frame().ClearActiveDataSource();
    }
    void PostGrids() override { log << u"PostGrids"_s; }
    void CommitActiveGrid() override { log << u"CommitActiveGrid"_s; }
    void RecalculateRation(int kind, const QString &selection) override
    {
        log << u"RecalculateRation %1 [%2]"_s.arg(kind).arg(selection);
        if (onCalc)
            onCalc();
    }
    void RecalculateCurves() override { log << u"RecalculateCurves"_s; if (onCalc) onCalc(); }
    void Calculate(int mode) override { log << u"Calculate %1"_s.arg(mode); if (onCalc) onCalc(); }
    void Recalculate() override { log << u"Recalculate"_s; if (onCalc) onCalc(); }
    void RecalculateFeedStuffs() override { log << u"RecalculateFeedStuffs"_s; if (onCalc) onCalc(); }
    void EditRecord(QObject *) override { log << u"EditRecord"_s; }
    void NewRecord() override { log << u"NewRecord"_s; }
    void DeleteRecord() override { log << u"DeleteRecord"_s; }
    void AddRemove() override { log << u"AddRemove"_s; }
    void SetShowSelection(bool show) override { log << u"SetShowSelection %1"_s.arg(show); }
    bool CheckFeedStuffs() override { log << u"CheckFeedStuffs"_s; return leaveAnswer; }
    QVariant CurrentValue(const QString &name) const override { return values.value(name); }

    QStringList log;
    bool ignoresAppSwitch = false;
    bool leaveAnswer = true;
    bool positioned = false;
    std::function<void()> onCalc;
    QVariantMap values;

private:
    std::uint16_t caps_;
    std::uint8_t flags_;
    FakeSource *source_;
};

} // namespace shelltest
