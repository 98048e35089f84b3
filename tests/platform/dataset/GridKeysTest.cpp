// A typed key acts only on the cell it was typed into: the grid has no
// type-to-search, a character on a cell that cannot be edited does nothing,
// and a check-box cell changes by Space or a click only, never through a text
// editor. Also: closing a window over a refused cell of a grid with frozen
// columns tells Qt of no editor that belongs to another view.

#include <gtest/gtest.h>

#include "CellTyping.h"

#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/SpinCellEditor.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/FocusTakingMessages.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace platform::ds;

namespace {

constexpr int kFeedName = 0, kFeedAmount = 1, kFeedLocked = 2, kFeedDays = 3;

// Four feeds in a dialog: the name column is read-only, "Lås" a Boolean.
struct LockedFeeds {
    QStringList errors;
    ClientDataSet cds;
    DataSource src{&cds};
    QDialog dialog;
    DataGrid *grid = new DataGrid(&dialog);

    explicit LockedFeeds(int frozen = 0)
    {
        cds.AddField("BENAMN", FieldType::String, 20);
        Field &amount = cds.AddField("VIGIVA", FieldType::Float);
        amount.SetMinValue(0);
        amount.SetMaxValue(99.99);
        cds.AddField("KDLAAS", FieldType::Boolean);
        cds.AddField("ANDAG", FieldType::Integer);
        cds.CreateDataSet();
        cds.AppendRecord({"Korn", 1.0, false, 1});
        cds.AppendRecord({"Havre", 2.5, false, 2});
        cds.AppendRecord({"Ensilage", 12.0, true, 1});
        cds.AppendRecord({"Xtra mineral", 0.1, false, 1});
        cds.First();
        grid->SetDataSource(&src);
        grid->SetSelected({"BENAMN\t12\tFodermedel\tT\t", "VIGIVA\t7\tGiva, kg\tF\t", "KDLAAS\t4\tLås\tF\t",
                           "ANDAG\t5\tDagar\tF\t"});
        grid->SetFixedCols(frozen);
        grid->SetCellEditor("VIGIVA", [](QWidget *parent) {
            auto *spin = new SpinCellEditor(parent);
            spin->setDecimals(2);
            spin->setRange(0, 99.99);
            return spin;
        });
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(grid);
        SetDataErrorHandler([this](const QString &m) { errors << m; });
        dialog.resize(500, 250);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    ~LockedFeeds() { SetDataErrorHandler(nullptr); }

    QModelIndex cell(int row, int col) const { return grid->Model()->index(row, col); }
    void focusCell(int row, int col)
    {
        grid->setFocus();
        grid->setCurrentIndex(cell(row, col));
    }
    // Whether a cell editor is open anywhere in the grid.
    bool editorOpen() const
    {
        for (int r = 0; r < grid->Model()->rowCount(); ++r)
            for (int c = 0; c < grid->ColumnCount(); ++c)
                if (grid->indexWidget(cell(r, c)))
                    return true;
        return false;
    }
    // What the rows hold, for "nothing stored".
    QVariantList values()
    {
        QVariantList all;
        for (int r = 0; r < cds.BufferRowCount(); ++r)
            for (int c = 0; c < grid->ColumnCount(); ++c)
                all << cds.BufferValue(r, *grid->ColumnField(c));
        return all;
    }
};

// Warnings Qt writes while a scope runs.
struct QtWarnings {
    static QStringList &seen()
    {
        static QStringList texts;
        return texts;
    }
    QtMessageHandler previous;
    QtWarnings()
    {
        seen().clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                seen() << text;
        });
    }
    ~QtWarnings() { qInstallMessageHandler(previous); }
};

} // namespace

TEST(GridKeys, ACharacterOnACellThatCannotBeEditedDoesNothing)
{
    enum class Lock { Column, Field, Grid, DataSet };
    struct Case {
        const char *name;
        Lock lock;
        int column;
        QString typed;   // a key that a search would take to another row
    };
    const Case cases[] = {
        {"a read-only column", Lock::Column, kFeedName, "h"},
        {"a read-only column, two letters", Lock::Column, kFeedName, "ex"},
        {"a read-only field", Lock::Field, kFeedDays, "2"},
        {"a read-only grid", Lock::Grid, kFeedAmount, "2"},
        {"a read-only grid, a letter", Lock::Grid, kFeedName, "X"},
        {"a read-only data set", Lock::DataSet, kFeedAmount, "12"},
    };
    for (const Case &c : cases) {
        LockedFeeds d;
        if (c.lock == Lock::Field)
            d.cds.FieldByName("ANDAG").SetReadOnly(true);
        else if (c.lock == Lock::Grid)
            d.grid->SetReadOnly(true);
        else if (c.lock == Lock::DataSet)
            d.cds.SetReadOnly(true);
        const QVariantList before = d.values();
        d.focusCell(0, c.column);
        QTest::keyClicks(d.grid, c.typed);
        QTest::keyClick(d.grid, Qt::Key_Return);
        EXPECT_EQ(d.grid->currentIndex(), d.cell(0, c.column)) << c.name;
        EXPECT_EQ(d.cds.RecNo(), 1) << c.name;
        EXPECT_FALSE(d.editorOpen()) << c.name << ": an editor opened";
        EXPECT_EQ(d.values(), before) << c.name;
        EXPECT_EQ(d.cds.State(), DataSetState::Browse) << c.name;
        EXPECT_TRUE(d.errors.isEmpty()) << c.name << ": " << d.errors.join('|').toStdString();
    }
}

TEST(GridKeys, AnEditableCellStillOpensOnTheKeyTypedIntoIt)
{
    LockedFeeds d;
    d.focusCell(1, kFeedDays);
    QTest::keyClicks(d.grid, "7");
    QWidget *editor = d.grid->indexWidget(d.cell(1, kFeedDays));
    ASSERT_TRUE(editor);
    EXPECT_EQ(celltyping::EditorText(editor), "7");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(d.cds.FieldByName("ANDAG").AsInteger(), 7);
    EXPECT_EQ(d.cds.RecNo(), 2);
}

TEST(GridKeys, ACheckBoxCellChangesBySpaceOrAClickOnlyAndNeverOpensATextEditor)
{
    struct Case {
        const char *name;
        QString typed;
        bool toggled;
    };
    const Case cases[] = {
        {"a letter", "x", false},
        {"a number with a comma", "1,5", false},
        {"a digit", "1", false},
        {"Space", " ", true},
    };
    for (const Case &c : cases) {
        LockedFeeds d;
        d.focusCell(0, kFeedLocked);
        QTest::keyClicks(d.grid, c.typed);
        EXPECT_FALSE(d.editorOpen()) << c.name << ": a text editor opened";
        // the keys that commit a cell find nothing to write
        QTest::keyClick(d.grid, Qt::Key_Tab);
        d.cds.CheckBrowseMode();
        EXPECT_EQ(d.cds.FieldByName("KDLAAS").AsBoolean(), c.toggled) << c.name;
        EXPECT_TRUE(d.errors.isEmpty()) << c.name << ": " << d.errors.join('|').toStdString();
        EXPECT_EQ(d.cds.RecNo(), 1) << c.name;
    }
    // a click on the box ticks it; a double click beside it opens no text editor
    LockedFeeds d;
    d.focusCell(1, kFeedLocked);
    const QRect box = d.grid->visualRect(d.cell(1, kFeedLocked));
    QStyleOptionViewItem option;
    option.rect = box;
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect indicator = d.grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, d.grid);
    QTest::mouseClick(d.grid->viewport(), Qt::LeftButton, {}, indicator.center());
    d.cds.CheckBrowseMode();
    EXPECT_TRUE(d.cds.FieldByName("KDLAAS").AsBoolean());
    QTest::mouseDClick(d.grid->viewport(), Qt::LeftButton, {}, QPoint(box.right() - 2, box.center().y()));
    EXPECT_FALSE(d.editorOpen());
    EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join('|').toStdString();
}

TEST(GridKeys, ClosingOverARefusedCellWarnsOfNoEditorOfAnotherView)
{
    // a refused text in the frozen part's editor or in the scrolling part's;
    // then a menu over it, its grid hidden while the window stays active, the
    // window closed, or the window deleted after its editors were cancelled
    // (as the program's end does): nothing is stored, and no view hears of an
    // editor that is not its own
    enum class Close { Menu, GridHidden, Dialog, Delete };
    for (const bool inFrozen : {true, false})
        for (const Close how : {Close::Menu, Close::GridHidden, Close::Dialog, Close::Delete}) {
            SCOPED_TRACE(testing::Message() << "frozen " << inFrozen << ", close " << int(how));
            auto d = std::make_unique<LockedFeeds>(inFrozen ? 2 : 1);
            auto *other = new QLineEdit(&d->dialog);
            d->dialog.layout()->addWidget(other);
            const QVariantList before = d->values();
            QWidget *editor = nullptr;
            if (inFrozen) {
                QTableView *frozen = nullptr;
                for (QTableView *v : d->grid->findChildren<QTableView *>())
                    if (v != d->grid)
                        frozen = v;
                ASSERT_TRUE(frozen);
                const QPoint at = frozen->visualRect(d->cell(0, kFeedAmount)).center();
                QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, at);
                editor = frozen->indexWidget(d->cell(0, kFeedAmount));
                ASSERT_TRUE(editor);
                editor->setFocus();
                QTest::keyClicks(editor, "-5");
            } else {
                editor = celltyping::TypeIntoCell(d->grid, 0, "ANDAG", "x");
                ASSERT_TRUE(editor);
            }
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_EQ(d->errors.size(), 1);
            QtWarnings warnings;
            if (how == Close::Menu) {
                QMenu menu(&d->dialog);
                menu.addAction("Avsluta");
                menu.popup(d->dialog.mapToGlobal(QPoint(10, 10)));
                QApplication::processEvents();
                menu.close();
            } else if (how == Close::GridHidden) {
                // the grid's window goes and another takes the focus
                d->grid->hide();
                other->setFocus(Qt::OtherFocusReason);
            } else if (how == Close::Dialog) {
                d->dialog.close();
            } else {
                d->grid->CancelEditing();
            }
            QApplication::processEvents();
            EXPECT_EQ(d->values(), before);
            d.reset();
            EXPECT_TRUE(QtWarnings::seen().filter("does not belong to this view").isEmpty())
                << QtWarnings::seen().join('\n').toStdString();
        }
}

// An arrow or a page key in the grid's own editor leaves the cell as a press on another cell
// does: a valid text is written and the cell moves; a refused one is told once (the key pressed
// again tells nothing more) and keeps its cell, its editor and the keys.
TEST(GridKeys, AnArrowOrPageKeyInAnEditorWritesItsTextOrHoldsARefusedOne)
{
    const struct {
        Qt::Key key;
        int to;   // the row a written text moves to
    } keys[] = {{Qt::Key_Up, 0}, {Qt::Key_Down, 2}, {Qt::Key_PageUp, 0}, {Qt::Key_PageDown, 3}};
    for (const auto &[key, to] : keys)
        for (const char *typed : {"x", "5"}) {
            SCOPED_TRACE(testing::Message() << "key " << key << ", " << typed);
            LockedFeeds d;
            QWidget *editor = celltyping::TypeIntoCell(d.grid, 1, "ANDAG", typed);
            ASSERT_TRUE(editor);
            const bool refused = QByteArray(typed) == "x";
            for (int press = 1; press <= (refused ? 2 : 1); ++press) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QApplication::processEvents();
            }
            if (refused) {
                EXPECT_EQ(d.errors.size(), 1) << d.errors.join('|').toStdString();
                EXPECT_EQ(d.grid->currentIndex(), d.cell(1, kFeedDays));
                ASSERT_EQ(d.grid->CellEditor(d.cell(1, kFeedDays)), editor);
                QTest::keyClicks(QApplication::focusWidget(), "1");
                EXPECT_EQ(celltyping::EditorText(editor), "x1");
                EXPECT_EQ(d.cds.BufferValue(1, d.cds.FieldByName("ANDAG")).toInt(), 2);
            } else {
                EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join('|').toStdString();
                EXPECT_FALSE(d.editorOpen());
                EXPECT_EQ(d.grid->currentIndex(), d.cell(to, kFeedDays));
                EXPECT_EQ(d.cds.BufferValue(1, d.cds.FieldByName("ANDAG")).toInt(), 5);
            }
        }
}

namespace {

// Feeds with a number and a name frozen at the left and two amounts beside them; the name of a
// feed in a closed period cannot be changed: the data set's edit of its row is refused with a
// message box (that takes the focus, as the real one does).
struct FrozenNames {
    platform::ui::ScriptedMessages answers;
    testsupport::FocusTakingMessages boxes;
    ClientDataSet cds;
    DataSource src{&cds};
    QDialog dialog;
    DataGrid *grid = new DataGrid(&dialog);
    static constexpr int kClosedRow = 3;

    FrozenNames()
    {
        cds.AddField("NR", FieldType::Integer);
        cds.AddField("NAMN", FieldType::String, 40);
        cds.AddField("V1", FieldType::Float);
        cds.AddField("V2", FieldType::Float);
        cds.CreateDataSet();
        for (int r = 0; r < 7; ++r)
            cds.AppendRecord({r + 1, QStringLiteral("Fodermedel %1").arg(r + 1), 1.0, 2.0});
        cds.First();
        cds.BeforeEdit = [this](DataSet &) {
            if (cds.FieldByName("NR").AsInteger() == kClosedRow + 1) {
                platform::ui::MessageDlg(
                    QStringLiteral("Detta fodermedel ingår i ett eller flera periodavslut och kan inte ändras!"),
                    platform::ui::mtInformation, platform::ui::mbOKOnly);
                throw platform::EAbort();
            }
        };
        grid->SetDataSource(&src);
        grid->SetSelected({"NR\t4\tNr\tT\t", "NAMN\t20\tNamn\tF\t", "V1\t8\tNivå 1\tF\t", "V2\t8\tNivå 2\tF\t"});
        grid->SetFixedCols(2);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(grid);
        dialog.resize(420, 260);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    QModelIndex name(int row) const { return grid->Model()->index(row, grid->Model()->ColumnOfField("NAMN")); }
    QString stored(int row) { return cds.BufferValue(row, cds.FieldByName("NAMN")).toString(); }
};

} // namespace

// The frozen name's editor passes its arrow and page keys to the grid's rule as the scrolling
// part's editors do: over a refused name every key says nothing more, moves nothing and keeps the
// editor with the text; a name that can be written is written and the current cell moves.
TEST(GridKeys, AnArrowOrPageKeyInAFrozenEditorKeepsTheGridsRule)
{
    constexpr int kClosed = FrozenNames::kClosedRow, kFree = kClosed + 1;
    const struct {
        Qt::Key key;
        int to;   // the row a written name moves to from the free feed's
    } keys[] = {{Qt::Key_Up, kFree - 1}, {Qt::Key_Down, kFree + 1}, {Qt::Key_PageUp, 0}, {Qt::Key_PageDown, 6}};
    for (const auto &[key, to] : keys)
        for (const int from : {kClosed, kFree}) {
            SCOPED_TRACE(testing::Message() << "key " << key << " on row " << from);
            FrozenNames d;
            ASSERT_TRUE(d.grid->IsFrozenColumn(d.name(from).column()));
            QWidget *editor = celltyping::TypeIntoCell(d.grid, from, "NAMN", "Korn A");
            ASSERT_TRUE(editor);
            const bool refused = from == kClosed;
            if (refused) {
                testsupport::PressKey(Qt::Key_Return);
                QApplication::processEvents();
                ASSERT_EQ(d.answers.count(), 1);
            }
            for (int press = 1; press <= (refused ? 2 : 1); ++press) {
                testsupport::PressKey(key);
                QApplication::processEvents();
            }
            if (refused) {
                EXPECT_EQ(d.answers.count(), 1) << d.answers.texts().join('|').toStdString();
                EXPECT_EQ(d.grid->currentIndex(), d.name(from));
                EXPECT_EQ(d.cds.RecNo(), from + 1);
                ASSERT_EQ(d.grid->CellEditor(d.name(from)), editor);
                EXPECT_EQ(celltyping::EditorText(editor), "Korn A");
                EXPECT_EQ(QApplication::focusWidget(), editor);
                // Escape drops it, with nothing more said
                testsupport::PressKey(Qt::Key_Escape);
                QApplication::processEvents();
                EXPECT_FALSE(d.grid->HoldsEditInProgress());
                EXPECT_EQ(d.answers.count(), 1);
                EXPECT_EQ(d.stored(from), QStringLiteral("Fodermedel %1").arg(from + 1));
            } else {
                EXPECT_EQ(d.answers.count(), 0) << d.answers.texts().join('|').toStdString();
                EXPECT_FALSE(d.grid->HoldsEditInProgress());
                EXPECT_EQ(d.stored(from), "Korn A");
                EXPECT_EQ(d.grid->currentIndex(), d.name(to));
                EXPECT_EQ(d.cds.RecNo(), to + 1);
            }
        }
}
