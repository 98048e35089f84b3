#pragma once
// The frame over a herd whose windows hold typed input in grids and fields: three
// herd feedstuffs and a mixture of one of them, a one-day check, a type ration and
// a heifer ration on them, a feed budget and the standard lactation curves. The
// ways a window is left (or the program, or the herd), the faults a write meets
// (a refused text, a full disk, another program's lock of a file) and how the
// windows are opened and typed into, for the tables of cases over them.
#include "tests/EFK/OneDayCheckRows.h"
#include "tests/Qlmst/BaseFeedGroup.h"
#include "tests/Udf/YoungStockRation.h"
#include "tests/platform/dataset/CellTyping.h"
#include "tests/registers/FeedStuffEnv.h"

#include "EFK/Install.h"
#include "Qlmst/Install.h"
#include "Qlmst/RationWindow.h"
#include "Udf/Install.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/ShellSupport.h"
#include "budget/Install.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/sql/Connection.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"
#include "registers/Install.h"
#include "registers/Laktk.h"
#include "reports/centre/Install.h"
#include "tests/support/CloseButton.h"
#include "tests/support/GridCells.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <optional>

namespace progtest {

using namespace Qt::Literals::StringLiterals;

enum class Fault { Refused, FullDisk, Locked, None };
enum class Way { Stang, CtrlF4, StangAlla, ToolBarClose, WindowClose, Quit, HerdSwitch };
enum class File { Herd, NorFor };

inline const char *wayName(Way way)
{
    switch (way) {
    case Way::Stang: return "Arkiv > Stäng";
    case Way::CtrlF4: return "Ctrl+F4";
    case Way::StangAlla: return "Arkiv > Stäng alla";
    case Way::ToolBarClose: return "the tool bar's close";
    case Way::WindowClose: return "the window's own close";
    case Way::Quit: return "Arkiv > Avsluta";
    case Way::HerdSwitch: return "a herd switch";
    }
    return "";
}

inline const char *faultName(Fault fault)
{
    switch (fault) {
    case Fault::Refused: return "a refused text";
    case Fault::FullDisk: return "a full disk";
    case Fault::Locked: return "another program's lock";
    case Fault::None: return "a valid text";
    }
    return "";
}

// What the box of a held try says of the way out, after why the text holds.
inline QString heldSentence(Way way)
{
    const QString esc = u" Tryck Esc i fältet för att lämna det osparat."_s;
    switch (way) {
    case Way::Quit: return u"Quelmira avslutas inte förrän värdet är sparat."_s + esc;
    case Way::HerdSwitch: return u"Besättningen byts inte förrän värdet är sparat."_s + esc;
    default: return u"Fönstret stängs inte förrän värdet är sparat."_s + esc;
    }
}

// What the box of a text that holds its window says as the user chose another window.
inline const QString kLeaveHeld =
    u"Fönstret lämnas inte förrän värdet är sparat. Tryck Esc i fältet för att lämna det osparat."_s;

// Another program's write transaction on a database file, held while the object lives.
class FileLock {
public:
    explicit FileLock(const QString &file)
    {
        other_.open(file, u"lock"_s);
        other_.exec(u"BEGIN IMMEDIATE"_s);
    }
    ~FileLock() { other_.exec(u"ROLLBACK"_s); }

private:
    platform::sql::Connection other_;
};

class ProgramWindows : public regtest::FeedStuffEnv {
protected:
    testsupport::FixedToday today{QDate(2027, 1, 20)};
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        InstallEfk();
        InstallQlmst();
        InstallUdf();
        InstallBudget();
        InstallPrintCentre();
        shell::InstallDataErrorHandler();
        const QStringList feeds = {u"010-0001"_s, u"001-0002"_s, u"013-0001"_s};
        add(feeds);
        barley = data->cdsHerdFeedStuffs.Locate(u"FormattedFeedStuffID"_s, u"010-0001-001"_s)
                     ? data->cdsHerdFeedStuffs.FieldByName(u"FeedStuffID"_s).AsLargeInt()
                     : 0;
        ASSERT_GT(barley, 0);
        mixture = addMixture(barley, u"010-0001-001"_s);
        ASSERT_GT(mixture, 0);
        efktest::AddOneDayCheck(*herd, feeds);
        // the check's feed group fed once a day, a type ration and a heifer ration on it
        herd->herdExec(u"UPDATE rv_besffod SET ANUTFDAG = 1, ANUTFDAGQN = 1, ANUTFDAGUD = 1"_s);
        qlmsttest::AddWinterRation(*herd);
        herd->herdExec(u"INSERT OR IGNORE INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT) VALUES (1, 2, 40, 650)"_s);
        QStringList herdFeeds;
        for (const QString &feed : feeds)
            herdFeeds << feed + u"-001"_s;
        udftest::AddHeiferRation(*herd, 1, 2, herdFeeds);
        // a feed budget, its window on the module's NorFor database
        herd->g().NorForDBHost = settings.DBHost;
        herd->g().NorForDBName = settings.DBName;
        herd->herdExec(u"INSERT INTO rv_besfb (IDFB, BENAMN, DAFOM, DATOM) VALUES (1, 'Budget 2027', '2027-01-01', '2027-12-31')"_s);
        // the herd's standard lactation curves
        ASSERT_TRUE(ComputeStandardCurves(&herd->herdDb(), &herd->commonDb()));
        // another program's lock is met at once instead of after the connections' wait
        herd->herdExec(u"PRAGMA busy_timeout = 50"_s);
        QSqlQuery(data->NorForConnection()).exec(u"PRAGMA busy_timeout = 50"_s);
        herdFile = herd->herdDb().database().databaseName();
        norForFile = data->NorForConnection().databaseName();
        ASSERT_TRUE(QFileInfo::exists(herdFile)) << herdFile.toStdString();
        ASSERT_TRUE(QFileInfo::exists(norForFile)) << norForFile.toStdString();
        shell::TMainForm &f = frame();
        f.resize(1366, 768);
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    }
    void TearDown() override
    {
        platform::ds::SetDataErrorHandler(nullptr);
        shell::ClearWindowRegistry();
        FeedStuffEnv::TearDown();
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A value of the NorFor database's file, read on its own connection.
    QString inNorFor(const QString &sql, qint64 id)
    {
        platform::sql::Connection c;
        c.open(norForFile, u"read"_s);
        return c.scalar(sql, {id}).toString();
    }
    QString inHerd(const QString &sql)
    {
        platform::sql::Connection c;
        c.open(herdFile, u"read"_s);
        return c.scalar(sql).toString();
    }
    QString storedPrice() { return inNorFor(u"SELECT Value FROM HerdParameterValue WHERE FeedStuffID = ? AND FSTParameterID = 'Price_Kg'"_s, barley); }

    // A fault every write of a file meets while the object lives: the disk full (the
    // write-ahead logs emptied first, so that any write has to grow a file) or another
    // program's lock of the file; nothing for a refused or a valid text.
    class HeldFault {
    public:
        HeldFault(ProgramWindows &env, Fault fault, File file)
        {
            if (fault == Fault::FullDisk) {
                env.herd->herdExec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
                QSqlQuery(env.data->NorForConnection()).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
                full_.emplace(16);
            } else if (fault == Fault::Locked) {
                lock_.emplace(file == File::Herd ? env.herdFile : env.norForFile);
            }
        }

    private:
        std::optional<testsupport::FileSizeLimit> full_;
        std::optional<FileLock> lock_;
    };

    // One way out tried (a quit answered Nej when it asks, so the program stays).
    void run(Way way)
    {
        shell::TMainForm &f = frame();
        switch (way) {
        case Way::Stang: f.RunCommand(shell::TCmd::FileClose); break;
        case Way::CtrlF4: QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier); break;
        case Way::StangAlla: f.RunCommand(shell::TCmd::FileCloseAll); break;
        case Way::ToolBarClose: toolBarClose(); break;
        case Way::WindowClose: windowClose(); break;
        case Way::Quit:
            herd->messages.answer(platform::ui::mrNo);
            f.RunCommand(shell::TCmd::FileExit);
            break;
        case Way::HerdSwitch:
            f.HerdSwitching = true;
            f.CloseHerdWindows();
            f.HerdSwitching = false;
            break;
        }
        settle();
    }
    // A click on the tool bar's close button, as the user clicks it.
    void toolBarClose()
    {
        QToolButton *button = nullptr;
        for (QObject *shown : frame().Button(shell::TBtn::CloseBtn)->associatedObjects())
            if (auto *b = qobject_cast<QToolButton *>(shown))
                button = b;
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The close button of the window in front: the window system's close of the
    // feedstuff editor or the notes, or a click on the close button of the active
    // data window, maximised, among its buttons in the menu bar.
    void windowClose()
    {
        if (QWidget *active = QApplication::activeWindow(); active && active != &frame()) {
            active->close();
            return;
        }
        ASSERT_TRUE(testsupport::ClickMaximisedWindowsClose(frame())) << "the maximised window's buttons in the menu bar";
    }

    // Types over the text of a grid's cell on the current row, without leaving it.
    static void typeInCell(platform::ds::DataGrid *grid, const QString &field, const QString &text)
    {
        QWidget *editor = celltyping::OpenCellEditor(grid, grid->currentIndex().row(), field);
        ASSERT_TRUE(editor);
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(editor, text);
    }
    static void typeOver(QWidget *edit, const QString &text) { testsupport::TypeOver(edit, text); }

    // A text typed over a cell's: in its editor opened as F2 does, or (`onCell`) on the
    // cell as a user does, the first key opening its editor.
    static void typeIn(platform::ds::DataGrid *grid, const QModelIndex &cell, const QString &text, bool onCell)
    {
        if (onCell) {
            grid->setFocus();
            grid->setCurrentIndex(cell);
            testsupport::TypeKeys(text);
            return;
        }
        QWidget *editor = celltyping::OpenCellEditor(grid, cell.row(), grid->Model()->ColumnAt(cell.column()).FieldName);
        ASSERT_TRUE(editor);
        typeOver(editor, text);
    }

    registers::THerdFeedStuffForm *openTable()
    {
        frame().RegHerdFeedItemClick();
        auto *table = qobject_cast<registers::THerdFeedStuffForm *>(frame().FindChild(shell::wnd::HerdFeed));
        if (!table)
            return nullptr;
        table->SetShowSelection(false);
        settle();
        gotoFeed(u"010-0001-001"_s);
        return table;
    }

    // "Fodermedelsuppgifter" opened from the herd table (or brought back), active.
    QWidget *openEditor()
    {
        registers::THerdFeedStuffForm *table = openTable();
        if (!table)
            return nullptr;
        if (!registers::HerdFeedStuffEditForm)
            table->EditFormClick();
        QWidget *editor = registers::HerdFeedStuffEditForm.data();
        if (editor) {
            editor->activateWindow();
            QTest::qWaitForWindowActive(editor);
        }
        return editor;
    }

    // A button of "Fodermedelsuppgifter" by its caption; nullptr when it has none.
    static QPushButton *editorButton(const QString &caption)
    {
        if (registers::HerdFeedStuffEditForm)
            for (QPushButton *b : registers::HerdFeedStuffEditForm->findChildren<QPushButton *>())
                if (b->text() == caption)
                    return b;
        return nullptr;
    }
    // "Stäng" of "Fodermedelsuppgifter" clicked.
    static void clickEditorsStang()
    {
        QPushButton *close = editorButton(u"Stäng"_s);
        ASSERT_TRUE(close);
        QTest::mouseClick(close, Qt::LeftButton);
        settle();
    }
    // The "Namn" of another row of a list window's grid clicked, the list being on record
    // `recNo`: the frame chosen, and the row clicked when the frame keeps the keys.
    void clickAnotherRow(platform::ds::DataGrid &grid, int recNo)
    {
        const testsupport::CellSpot spot = testsupport::CellShownAt(
            grid, grid.Model()->index(recNo == 1 ? 1 : 0, grid.Model()->ColumnOfField(u"Name"_s)));
        QApplication::setActiveWindow(&frame());
        settle();
        if (QApplication::activeWindow() == &frame())
            QTest::mouseClick(spot.viewport, Qt::LeftButton, {}, spot.center);
        settle();
    }
    // A click on another feed's name in the herd table, as the user makes it from the
    // detail editor.
    void clickAnotherFeed()
    {
        auto *table = qobject_cast<registers::THerdFeedStuffForm *>(frame().FindChild(shell::wnd::HerdFeed));
        ASSERT_TRUE(table);
        clickAnotherRow(*table->Grid(), data->cdsHerdFeedStuffs.RecNo());
    }

    // A ration window opened (or brought back) on its ration 1.
    QWidget *openRation(shell::TCmd command, const QString &windowClass)
    {
        frame().RunCommand(command);
        auto *w = qobject_cast<qlmst::TRationWindow *>(frame().FindChild(windowClass));
        if (!w || !w->RationCore().LocateRation(1))
            return nullptr;
        return w;
    }
    // A ration window's feed grid, opened (or brought back) on its ration 1, with the
    // first feed's "Giva" of the first level current.
    platform::ds::DataGrid *rationGrid(shell::TCmd command, const QString &windowClass)
    {
        auto *w = qobject_cast<qlmst::TRationWindow *>(openRation(command, windowClass));
        if (!w)
            return nullptr;
        platform::ds::DataGrid *grid = w->FeedGrid();
        grid->setFocus();
        grid->setCurrentIndex(grid->Model()->index(0, grid->Model()->ColumnOfField(u"VIGIVA1"_s)));
        return grid;
    }
    // A ration window's "Giva" of a level (the first) for its first feed, typed over.
    void typeRationAmount(const QString &windowClass, const QString &text, const QString &field = u"VIGIVA1"_s)
    {
        auto *w = qobject_cast<qlmst::TRationWindow *>(frame().FindChild(windowClass));
        ASSERT_TRUE(w);
        w->FeedGrid()->setFocus();
        QWidget *editor = celltyping::OpenCellEditor(w->FeedGrid(), 0, field);
        ASSERT_TRUE(editor);
        typeOver(editor, text);
    }

    qint64 barley = 0;
    qint64 mixture = 0;
    QString herdFile, norForFile;
};

} // namespace progtest
