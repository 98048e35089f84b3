#pragma once
// Small stand-ins for the windows of other parts of the program: a data
// window that records what the frame asks of it, and a bound data source over
// a list of keys.

#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "TestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DataGrid.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QSqlQuery>

#include <QStringList>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace shelltest {

// The capability words of the two ration windows, and the enable bits of the
// type-ration window (bit 4 goes with them; no command reads it).
inline constexpr std::uint16_t kTypeRationCaps =
    shell::cap::Fsm | shell::cap::Calc | shell::cap::CalcMany | shell::cap::CreateFeedMix;
inline constexpr std::uint16_t kYoungStockCaps = shell::cap::Calc | shell::cap::CalcMany | shell::cap::CreateFeedMix;
inline constexpr std::uint16_t kTypeRationEnables =
    shell::en::Calc | shell::en::CalcMany | shell::en::CreateFeedMix | 0x0010;

// A herd database on a real SQLite file, connected as the current herd's
// database of the database object, with two small tables.
class HerdDbFixture {
public:
    HerdDbFixture()
    {
        previous_ = DbGlobals;
        DbGlobals = &db_;
        db_.CurBesConnection = std::make_unique<TSqlConnection>();
        QFile::remove(dir_.file(u"SE001234.sqlite"_s));
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"herd-setup"_s);
            raw.setDatabaseName(dir_.file(u"SE001234.sqlite"_s));
            raw.open();
            QSqlQuery q(raw);
            q.exec(u"CREATE TABLE rv_bestyp (IDQLMST INTEGER PRIMARY KEY, BENAMN TEXT)"_s);
            q.exec(u"INSERT INTO rv_bestyp VALUES (10, 'Tio'), (20, 'Tjugo'), (30, 'Trettio')"_s);
            q.exec(u"CREATE TABLE rv_besudf (IDUDFST INTEGER PRIMARY KEY, BENAMN TEXT)"_s);
            q.exec(u"INSERT INTO rv_besudf VALUES (20, 'Kvigor'), (30, 'Tjurar')"_s);
            raw.close();
        }
        QSqlDatabase::removeDatabase(u"herd-setup"_s);
        db_.CurBesConnection->open(dir_.file(u"SE001234.sqlite"_s), u"SE001234"_s);
    }
    ~HerdDbFixture()
    {
        db_.CurBesConnection.reset();
        DbGlobals = previous_;
    }
    TSqlConnection *herd() const { return db_.CurBesConnection.get(); }
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q = herd()->query(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    // A table of the herd database with its data source, opened.
    struct Table {
        std::unique_ptr<TUniTable> table;
        std::unique_ptr<TDataSource> source;
    };
    Table open(const QString &name) const
    {
        Table t;
        t.table = std::make_unique<TUniTable>(herd()->database(), name);
        t.table->Open();
        t.source = std::make_unique<TDataSource>(t.table.get());
        return t;
    }

private:
    testsupport::TempDir dir_;
    TDbGlobals db_;
    TDbGlobals *previous_ = nullptr;
};


// A data window that registers like the real ones and records the calls.
class FakeChild : public shell::TShellChild {
public:
    FakeChild(shell::TMainForm &frame, const QString &cls, int tag, std::uint16_t caps, std::uint8_t flags,
              TDataSource *source, QString caption)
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
    TDataSource *source_;
};

// A herd window with a grid of one amount (0 to 99) per row: what a cell
// stores is recorded as "<window> <amount>"; with `failWrites` the database
// fails every write (a read-only file).
class GridChild : public FakeChild {
public:
    GridChild(shell::TMainForm &f, const QString &cls, QStringList &stored)
        : FakeChild(f, cls, 1, 0x0200, 0, nullptr, cls)
    {
        table.AddField("GIVA", platform::ds::FieldType::Float);
        table.CreateDataSet();
        table.AppendRecord({4.5});
        table.FieldByName("GIVA").SetMinValue(0);
        table.FieldByName("GIVA").SetMaxValue(99);
        table.First();
        grid = new platform::ds::DataGrid(this);
        grid->SetDataSource(&source);
        grid->SetSelected({"GIVA\t8\tGiva\tF\t"});
        grid->OnFieldChanged = [this, &stored, cls](platform::ds::DataGrid &, platform::ds::Field *f) {
            ++writes;
            if (failWrites)
                throw platform::EDatabaseError(u"attempt to write a readonly database"_s);
            stored << cls + u' ' + f->AsString();
        };
        (new QVBoxLayout(this))->addWidget(grid);
    }
    platform::ds::ClientDataSet table;
    platform::ds::DataSource source{&table};
    platform::ds::DataGrid *grid = nullptr;
    bool failWrites = false;
    int writes = 0;   // the writes tried
};

// A stay-on-top editor beside the herd table (the feedstuff editor): its name
// is required; it settles as the program's end or a herd switch asks, and
// through the frame's routine at its own close, as the real one does. Each
// settling is logged with the name it settles.
class StayOnTopEditor : public QWidget, public shell::TSettlingWindow {
public:
    inline static const QString kNameRequired = u"Fältet 'Namn' måste ha ett värde"_s;
    StayOnTopEditor(shell::TMainForm &frame, QStringList &log) : QWidget(&frame, Qt::Window), log_(log)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        name = new QLineEdit(u"Korn"_s, this);
        (new QVBoxLayout(this))->addWidget(name);
        frame.SetHerdFeedStuffEditor(this);
    }
    bool SettleTypedInput() override
    {
        log_ << u"editor settles '%1'"_s.arg(name->text());
        if (!name->text().isEmpty())
            return true;
        shell::ShellMessage(kNameRequired, shell::smInformation);
        return false;
    }
    QLineEdit *name = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (!shell::SettleClosingWindow(*this))
            event->ignore();
    }

private:
    QStringList &log_;
};

// A test with the frame shown, on no registered windows of another test.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::ClearWindowRegistry();
        frame = std::make_unique<shell::TMainForm>();
        frame->resize(1000, 700);
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        shell::ClearWindowRegistry();
    }
    std::unique_ptr<shell::TMainForm> frame;
};

} // namespace shelltest
