// A grid's cell text whose write the database failed (a write-protected file)
// against one the grid's field change refused: the failed write is held in
// its editor, told at each try (Enter, a press on another cell), and written by
// the first try once the file is writable again; a menu opening or another
// window taking the focus is no try and tells nothing.
// A refusal is held too, told once in its grid and not tried again by a press
// there. The grid stands over a real SQLite file on a platform connection.
// The grid and a data-aware control tell a failure from a refusal by one rule:
// a database error, a full disk, a failing disk, a read-only file and a file
// another program holds locked (a second connection's write transaction, past
// the busy time-out) are failures; a silent abort, a required field left empty
// and every other error refuse the text.
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/SqlDataSet.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Faults.h"
#include "platform/sql/Sqlite.h"
#include "tests/support/GridCells.h"
#include "tests/support/ReadOnlyFile.h"
#include "tests/support/TestSupport.h"
#include "CellTyping.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace platform::ds;

namespace failedwrite {

// Three rows of amounts in a herd-like database; the grid stores what is typed
// at once, as the program's ration grids do, and so does a data-aware control
// beside it through its field's OnSetText, as the feedstuff editor's fields do.
struct AmountGrid {
    AmountGrid()
    {
        file = dir.file(QStringLiteral("SE001234.sqlite"));
        {
            platform::sql::RawDb db(file, platform::sql::RawDb::Create);
            platform::sql::execRaw(db.handle(), QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER);"
                                                               "INSERT INTO t VALUES (1, 10), (2, 20), (3, 30)"));
        }
        SetDataErrorHandler([this](const QString &text) { told << text; });
    }
    ~AmountGrid() { SetDataErrorHandler(nullptr); }

    // Opens the database (read-only when its file is so now) and shows the grid.
    void show()
    {
        connection.open(file, QStringLiteral("SE001234"));
        // another program's lock is met at once instead of after the program's ten seconds
        connection.exec(QStringLiteral("PRAGMA busy_timeout = 50"));
        table = std::make_unique<SqlTable>(connection.database(), QStringLiteral("t"));
        table->SetIndexFieldNames(QStringLiteral("id"));
        table->Open();
        source = std::make_unique<DataSource>(table.get());
        grid = new DataGrid(&window);
        grid->SetDataSource(source.get());
        grid->SetSelected({"id\t4\tNr\tT\t", "v\t8\tAntal djur\tF\t"});
        grid->OnFieldChanged = [this](DataGrid &, Field *) {
            if (onFieldChanged)
                onFieldChanged();
            table->Post();
        };
        auto *layout = new QVBoxLayout(&window);
        menuBar = new QMenuBar(&window);
        menu = menuBar->addMenu(QStringLiteral("&Arkiv"));
        menu->addAction(QStringLiteral("Besättningsval..."));
        layout->setMenuBar(menuBar);
        layout->addWidget(grid);
        amount = new DBEdit(&window);
        amount->SetDataSource(source.get());
        amount->SetDataField(QStringLiteral("v"));
        layout->addWidget(amount);
        layout->addWidget(new QLineEdit(&window));
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QModelIndex cell(int row) const { return grid->Model()->index(row, grid->Model()->ColumnOfField("v")); }
    // What the file holds for a row, read on a connection of its own.
    int stored(int id) const
    {
        platform::sql::Connection other;
        other.open(file);
        return other.scalar(QStringLiteral("SELECT v FROM t WHERE id = ?"), {id}).toInt();
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
    }
    // "35" typed into the first row's amount in the grid and Enter; the editor.
    QWidget *enterInGrid()
    {
        QWidget *editor = celltyping::TypeIntoCell(grid, 0, "v", QStringLiteral("35"));
        if (editor)
            press(Qt::Key_Return);
        return editor;
    }
    // "35" typed into the control (the first row's amount) and Tab; it stores at once.
    void tabInControl()
    {
        table->FieldByName(QStringLiteral("v")).OnSetText = [this](Field &f, const QString &text) {
            if (onFieldChanged)
                onFieldChanged();
            f.SetAsString(text);
            f.GetDataSet().Post();
        };
        amount->setFocus();
        QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(amount, QStringLiteral("35"));
        press(Qt::Key_Tab);
    }

    testsupport::TempDir dir;
    QString file;
    platform::sql::Connection connection;
    std::unique_ptr<SqlTable> table;
    std::unique_ptr<DataSource> source;
    QWidget window;
    DataGrid *grid = nullptr;
    QMenuBar *menuBar = nullptr;
    QMenu *menu = nullptr;
    DBEdit *amount = nullptr;
    std::function<void()> onFieldChanged;   // what the write meets before it stores
    QStringList told;
};

// What the field change met decides: the database failing the write is no
// refusal, a refusal of the grid's field change stays one.
TEST(FailedWrite, AFailedWriteIsTriedAgainAtEachPressARefusalIsToldOnceInItsGrid)
{
    const struct {
        const char *name;
        bool refusal;
    } causes[] = {{"a write-protected file", false}, {"a refusal of the field change", true}};
    for (const auto &cause : causes) {
        SCOPED_TRACE(cause.name);
        AmountGrid g;
        std::unique_ptr<testsupport::ReadOnlyFile> readOnly;
        if (cause.refusal) {
            g.onFieldChanged = [] {
                throw platform::Exception(QStringLiteral("Antal djur: värdet 35 ligger utanför gränserna 0 - 30"));
            };
        } else {
            readOnly = std::make_unique<testsupport::ReadOnlyFile>(g.file);
            if (!readOnly->held())
                GTEST_SKIP() << "no file here refuses writing to this process";
        }
        g.show();
        QPointer<QWidget> editor = celltyping::TypeIntoCell(g.grid, 0, "v", QStringLiteral("35"));
        ASSERT_TRUE(editor);
        g.press(Qt::Key_Return);
        ASSERT_EQ(g.told.size(), 1) << g.told.join(u" | ").toStdString();
        ASSERT_TRUE(editor);
        EXPECT_EQ(celltyping::EditorText(editor), QStringLiteral("35"));
        EXPECT_EQ(g.grid->HoldsRefusedText(), cause.refusal);
        EXPECT_EQ(g.grid->HoldsFailedWrite(), !cause.refusal);
        // a press on another cell of the grid: a failed write is tried (and told)
        // again, a refusal told in its grid is refused again without a word
        testsupport::ClickCell(*g.grid, g.cell(1));
        QApplication::processEvents();
        EXPECT_EQ(g.told.size(), cause.refusal ? 1 : 2) << g.told.join(u" | ").toStdString();
        ASSERT_TRUE(editor);
        EXPECT_EQ(celltyping::EditorText(editor), QStringLiteral("35"));
        EXPECT_EQ(g.grid->currentIndex(), g.cell(0));
        EXPECT_EQ(g.grid->HoldsRefusedText(), cause.refusal);
        // Enter tries it again and tells it again, either way
        const qsizetype before = g.told.size();
        editor->setFocus();
        g.press(Qt::Key_Return);
        EXPECT_EQ(g.told.size(), before + 1);
        ASSERT_TRUE(editor);
        EXPECT_EQ(g.stored(1), 10);
    }
}

// The read-only herd made writable again: the next Enter stores 35. Before it,
// a menu opening and a dialog over the window leave the failed write waiting,
// without a word.
TEST(FailedWrite, AFailedWriteWaitsThroughAMenuAndADialogAndIsStoredOnceTheFileIsWritable)
{
    AmountGrid g;
    testsupport::ReadOnlyFile readOnly(g.file);
    if (!readOnly.held())
        GTEST_SKIP() << "no file here refuses writing to this process";
    g.show();
    QPointer<QWidget> editor = celltyping::TypeIntoCell(g.grid, 0, "v", QStringLiteral("35"));
    ASSERT_TRUE(editor);
    g.press(Qt::Key_Return);
    ASSERT_EQ(g.told.size(), 1);
    EXPECT_EQ(platform::sql::faultOfText(g.told.at(0)), platform::sql::StorageFault::ReadOnly) << g.told.at(0).toStdString();

    // the window's menu opens, by a click on its title and by its key, and closes again
    const struct {
        const char *name;
        std::function<void()> open;
    } ways[] = {
        {"a click", [&] { QTest::mouseClick(g.menuBar, Qt::LeftButton, {}, g.menuBar->actionGeometry(g.menu->menuAction()).center()); }},
        {"Alt+A", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        way.open();
        QApplication::processEvents();
        EXPECT_TRUE(g.menu->isVisible());
        g.menu->close();
        QApplication::processEvents();
        EXPECT_EQ(g.told.size(), 1) << g.told.join(u" | ").toStdString();
        ASSERT_TRUE(editor);
        EXPECT_TRUE(g.grid->HoldsFailedWrite());
        editor->setFocus();
    }

    // a dialog takes the focus, its button closes it
    {
        QDialog chooser(&g.window);
        chooser.show();
        chooser.activateWindow();
        QApplication::processEvents();
        chooser.reject();
        QApplication::processEvents();
    }
    g.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g.window));
    EXPECT_EQ(g.told.size(), 1) << g.told.join(u" | ").toStdString();
    ASSERT_TRUE(editor);
    EXPECT_EQ(celltyping::EditorText(editor), QStringLiteral("35"));

    readOnly.makeWritable();
    editor->setFocus();
    g.press(Qt::Key_Return);
    EXPECT_EQ(g.told.size(), 1) << g.told.join(u" | ").toStdString();
    EXPECT_FALSE(g.grid->HoldsEditInProgress());
    EXPECT_EQ(g.stored(1), 35);
    EXPECT_EQ(g.grid->Model()->data(g.cell(0)).toString(), QStringLiteral("35"));
}

// Another program holding the file: a write transaction open on a connection of its own.
class OtherProgramsLock {
public:
    explicit OtherProgramsLock(const QString &file) : db_(file, platform::sql::RawDb::ReadWrite)
    {
        platform::sql::execRaw(db_.handle(), QStringLiteral("BEGIN IMMEDIATE"));
    }
    void release() { platform::sql::execRaw(db_.handle(), QStringLiteral("ROLLBACK")); }

private:
    platform::sql::RawDb db_;
};

// Each error a write can meet, thrown by the grid's storing and by the
// control's: both hold it as the same kind, a failure tried again or a refusal.
TEST(FailedWrite, TheGridAndTheDataControlsTellAFailureFromARefusalAlike)
{
    const struct {
        const char *name;
        std::function<void()> fail;
        bool failure;
    } cases[] = {
        {"a silent abort", [] { throw platform::EAbort(); }, false},
        {"a refusal", [] { throw platform::Exception(QStringLiteral("Antal djur: värdet 35 ligger utanför gränserna 0 - 30")); }, false},
        {"a number refused", [] { throw platform::EConvertError(QStringLiteral("'35' är inte ett giltigt värde")); }, false},
        {"a required field left empty", [] { throw platform::ERequiredField(QStringLiteral("Field 'Antal djur' must have a value")); }, false},
        {"a database error", [] { throw platform::EDatabaseError(QStringLiteral("no such table: t")); }, true},
        {"a full disk", [] { throw platform::Exception(QStringLiteral("database or disk is full")); }, true},
        {"a failing disk", [] { throw platform::Exception(QStringLiteral("disk I/O error")); }, true},
        {"a read-only file", [] { throw platform::Exception(QStringLiteral("attempt to write a readonly database")); }, true},
        {"a lock", [] { throw platform::Exception(QStringLiteral("ExceptionType:Systemerror errorDescription=database is locked")); }, true},
        {"a table's lock", [] { throw platform::Exception(QStringLiteral("database table is locked")); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            AmountGrid a;
            a.onFieldChanged = c.fail;
            a.show();
            QPointer<QWidget> editor = a.enterInGrid();
            ASSERT_TRUE(editor);
            EXPECT_EQ(a.grid->HoldsFailedWrite(), c.failure);
            EXPECT_EQ(a.grid->HoldsRefusedText(), !c.failure);
            EXPECT_EQ(celltyping::EditorText(editor), QStringLiteral("35"));
        }
        {
            AmountGrid a;
            a.onFieldChanged = c.fail;
            a.show();
            a.tabInControl();
            EXPECT_EQ(QApplication::focusWidget(), a.amount);
            EXPECT_EQ(a.amount->text(), QStringLiteral("35"));
            EXPECT_EQ(a.amount->HoldsFailedWrite(), c.failure);
            EXPECT_EQ(a.amount->HoldsToldRefusal(), !c.failure);
            // the way out drops only a refusal told; a failure is tried (and told) again
            EXPECT_EQ(SettleFieldsForClosing(&a.window), !c.failure);
            EXPECT_EQ(a.amount->text(), c.failure ? QStringLiteral("35") : QStringLiteral("10"));
        }
    }
}

// "35" Tab in the control while another program holds the file: told, kept
// with the focus; the window's way out tries it again and tells it again
// while the lock stays, and writes it without a word once the lock is gone.
// The grid's Enter the same way.
TEST(FailedWrite, AWriteMetByAnotherProgramsLockIsHeldToldAndWrittenOnceTheLockIsGone)
{
    {
        SCOPED_TRACE("a data-aware control");
        AmountGrid a;
        a.show();
        OtherProgramsLock lock(a.file);
        a.tabInControl();
        ASSERT_EQ(a.told.size(), 1);
        EXPECT_EQ(platform::sql::faultOfText(a.told.at(0)), platform::sql::StorageFault::Locked) << a.told.at(0).toStdString();
        EXPECT_EQ(QApplication::focusWidget(), a.amount);
        EXPECT_TRUE(a.amount->HoldsFailedWrite());
        EXPECT_FALSE(SettleFieldsForClosing(&a.window));
        EXPECT_EQ(a.told.size(), 2);
        EXPECT_EQ(a.amount->text(), QStringLiteral("35"));
        EXPECT_EQ(a.stored(1), 10);
        lock.release();
        EXPECT_TRUE(SettleFieldsForClosing(&a.window));
        EXPECT_EQ(a.told.size(), 2) << a.told.join(u" | ").toStdString();
        EXPECT_EQ(a.stored(1), 35);
    }
    {
        SCOPED_TRACE("a grid's cell");
        AmountGrid a;
        a.show();
        OtherProgramsLock lock(a.file);
        QPointer<QWidget> editor = a.enterInGrid();
        ASSERT_TRUE(editor);
        ASSERT_EQ(a.told.size(), 1);
        EXPECT_TRUE(a.grid->HoldsFailedWrite());
        lock.release();
        editor->setFocus();
        a.press(Qt::Key_Return);
        EXPECT_EQ(a.told.size(), 1) << a.told.join(u" | ").toStdString();
        EXPECT_FALSE(a.grid->HoldsEditInProgress());
        EXPECT_EQ(a.stored(1), 35);
    }
}

} // namespace failedwrite
