// A press in the grid's window on something that takes no focus (a window
// tab, a title band) ends the cell edit in progress as a press into another
// control does: the typed amount is written, or refused with its message and
// kept open while the press does nothing more; the keys that follow move in
// the grid and start a new edit.
#include <gtest/gtest.h>

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "platform/dataset/SpinCellEditor.h"
#include "platform/ui/InputRules.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

using namespace platform::ds;

namespace {

constexpr int kLevel1 = 1, kLevel2 = 2, kNote = 3;

// A window of the program's kind: a search box, a title band, the amounts of one feed on two
// levels and a note typed in the grid's own text editor, and the tabs of the open windows below,
// which take no focus.
struct AmountWindow {
    QStringList errors;
    ClientDataSet cds;
    DataSource src{&cds};
    QWidget window;
    QLineEdit *search = new QLineEdit(&window);
    QLabel *band = new QLabel(QStringLiteral("Fodergivor"), &window);
    DataGrid *grid = new DataGrid(&window);
    QTabBar *tabs = new QTabBar(&window);
    int tabClicks = 0;
    int fieldChanges = 0;

    AmountWindow()
    {
        cds.AddField("BENAMN", FieldType::String, 20);
        for (const char *name : {"VIGIVA1", "VIGIVA2"}) {
            Field &amount = cds.AddField(name, FieldType::Float);
            amount.SetMinValue(0);
            amount.SetMaxValue(99.99);
        }
        cds.AddField("ANM", FieldType::String, 30);
        cds.CreateDataSet();
        cds.AppendRecord({"Korn, krossat", 1.0, 2.0, "Egen skörd"});
        cds.First();
        grid->SetDataSource(&src);
        grid->SetSelected({"BENAMN\t16\tFodermedel\tT\t", "VIGIVA1\t7\tNivå 1\tF\t", "VIGIVA2\t7\tNivå 2\tF\t",
                           "ANM\t12\tAnmärkning\tF\t"});
        grid->OnFieldChanged = [this](DataGrid &, Field *) { ++fieldChanges; };
        for (const char *name : {"VIGIVA1", "VIGIVA2"})
            grid->SetCellEditor(name, [](QWidget *parent) {
                auto *spin = new SpinCellEditor(parent);
                spin->setDecimals(2);
                spin->setRange(0, 99.99);
                return spin;
            });
        band->setAutoFillBackground(true);
        tabs->addTab(QStringLiteral("Fodergivor"));
        tabs->addTab(QStringLiteral("Besättningens fodermedelstabell"));
        QObject::connect(tabs, &QTabBar::tabBarClicked, tabs, [this] { ++tabClicks; });
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(search);
        layout->addWidget(band);
        layout->addWidget(grid, 1);
        layout->addWidget(tabs);
        SetDataErrorHandler([this](const QString &m) { errors << m; });
        window.resize(500, 260);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ~AmountWindow() { SetDataErrorHandler(nullptr); }
    double amount(const char *field) { return cds.FieldByName(field).AsFloat(); }
    QWidget *openEditor() const { return grid->indexWidget(grid->currentIndex()); }
};

} // namespace

TEST(PressBesideTheGrid, AClickOnATabOrATitleBandEndsTheCellEditAndLaterKeysStartANewOne)
{
    const struct {
        const char *name;
        std::function<QWidget *(AmountWindow &)> target;
    } places[] = {
        {"the window's own tab", [](AmountWindow &w) -> QWidget * { return w.tabs; }},
        {"the title band", [](AmountWindow &w) -> QWidget * { return w.band; }},
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.name);
        AmountWindow w;
        QWidget *target = place.target(w);
        const QPoint at = target == w.tabs ? w.tabs->tabRect(0).center() : target->rect().center();
        w.grid->setFocus();
        w.grid->setCurrentIndex(w.grid->Model()->index(0, kLevel2));
        // "3" typed on level 2, then the click
        testsupport::TypeKeys("3");
        ASSERT_TRUE(w.openEditor());
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        EXPECT_EQ(w.amount("VIGIVA2"), 3.0);
        EXPECT_FALSE(w.openEditor());
        EXPECT_TRUE(w.grid->hasFocus());
        EXPECT_EQ(w.tabClicks, target == w.tabs ? 1 : 0) << "the click itself does what it does";
        // Left and Right move the current cell; "-5" starts a new edit there and is refused as
        // that cell refuses it
        testsupport::PressKey(Qt::Key_Left);
        EXPECT_EQ(w.grid->currentIndex().column(), kLevel1);
        testsupport::PressKey(Qt::Key_Right);
        EXPECT_EQ(w.grid->currentIndex().column(), kLevel2);
        testsupport::TypeKeys("-5\n");
        QApplication::processEvents();
        EXPECT_EQ(w.errors, QStringList{"-5 is not a valid value for field 'Nivå 2'. The allowed range is 0 to 99,99"});
        EXPECT_EQ(w.amount("VIGIVA2"), 3.0);
        EXPECT_EQ(w.amount("VIGIVA1"), 1.0);
    }
}

TEST(PressBesideTheGrid, ARefusedAmountStaysOpenAndTheClickDoesNothingMore)
{
    AmountWindow w;
    w.grid->setFocus();
    w.grid->setCurrentIndex(w.grid->Model()->index(0, kLevel1));
    testsupport::TypeKeys("150");
    QWidget *editor = w.openEditor();
    ASSERT_TRUE(editor);
    QTest::mouseClick(w.tabs, Qt::LeftButton, {}, w.tabs->tabRect(1).center());
    QApplication::processEvents();
    EXPECT_EQ(w.errors, QStringList{"150 is not a valid value for field 'Nivå 1'. The allowed range is 0 to 99,99"});
    EXPECT_EQ(w.openEditor(), editor);
    EXPECT_TRUE(editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(w.tabClicks, 0);
    EXPECT_EQ(w.tabs->currentIndex(), 0);
    EXPECT_EQ(w.amount("VIGIVA1"), 1.0);
    // corrected, it is written by the next click
    testsupport::PressKey(Qt::Key_Backspace);
    QTest::mouseClick(w.band, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w.amount("VIGIVA1"), 15.0);
    EXPECT_FALSE(w.openEditor());
    EXPECT_EQ(w.errors.size(), 1);
}

// An editor opened by F2 with nothing typed in it closes at the press too and writes nothing:
// the record is not taken into editing (no change heard, nothing to save or cancel), and the
// next keys start a new edit from the grid. Both kinds of editor: a spin box on an amount and
// the grid's own text editor on the note. The same when the window's typed input is ended from
// another window in front of it (as the program's end settles a window behind): the editor
// closes although the grid gets no focus event there, and the grid has the keys when its window
// comes back.
TEST(PressBesideTheGrid, AnEditorOpenedByF2WithoutTypingClosesAtThePress)
{
    enum class Way { Tab, Band, FromAnotherWindow };
    for (const int column : {kLevel2, kNote}) {
        for (const Way way : {Way::Tab, Way::Band, Way::FromAnotherWindow}) {
            SCOPED_TRACE(column == kNote ? "the note" : "level 2");
            SCOPED_TRACE(way == Way::Tab ? "the window's own tab" : way == Way::Band ? "the title band" : "from another window");
            AmountWindow w;
            w.grid->setFocus();
            w.grid->setCurrentIndex(w.grid->Model()->index(0, column));
            testsupport::PressKey(Qt::Key_F2);
            ASSERT_TRUE(w.openEditor());
            if (way == Way::Tab) {
                QTest::mouseClick(w.tabs, Qt::LeftButton, {}, w.tabs->tabRect(0).center());
            } else if (way == Way::Band) {
                QTest::mouseClick(w.band, Qt::LeftButton);
            } else {
                QWidget other;
                other.resize(200, 100);
                other.show();
                QApplication::setActiveWindow(&other);
                QApplication::processEvents();
                ASSERT_TRUE(w.openEditor()) << "another window taking the activation is no leave";
                EXPECT_TRUE(platform::ui::EndPendingInput(&w.window));
                EXPECT_FALSE(w.openEditor());
                other.hide();
                QApplication::setActiveWindow(&w.window);
            }
            QApplication::processEvents();
            EXPECT_FALSE(w.openEditor());
            EXPECT_FALSE(w.grid->HoldsEditInProgress());
            EXPECT_TRUE(w.grid->hasFocus());
            EXPECT_EQ(w.cds.State(), DataSetState::Browse) << "a record taken into editing with nothing changed";
            EXPECT_EQ(w.fieldChanges, 0);
            EXPECT_EQ(w.amount("VIGIVA2"), 2.0);
            EXPECT_EQ(w.cds.FieldByName("ANM").AsString(), "Egen skörd");
            testsupport::TypeKeys("4\n");
            QApplication::processEvents();
            EXPECT_EQ(column == kNote ? w.cds.FieldByName("ANM").AsString() : QString::number(w.amount("VIGIVA2")), "4");
            EXPECT_EQ(w.fieldChanges, 1);
            EXPECT_TRUE(w.errors.isEmpty());
            EXPECT_TRUE(w.search->text().isEmpty());
        }
    }
}
