// "Fodermedelsuppgifter" as it opens on a desktop: opened by a double-click on a
// feed in the herd table, by the tool bar's "Detaljer" or from the mixture
// window, it is centred on the main window, whole on the screen, and it is the
// window manager's active window with the keyboard in its first field, so that
// Escape and Alt+F4 are the editor's; the list keeps the row opened.
#include "FeedWindows.h"

#include "registers/FeedMixtureForm.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/HerdFeedStuffForm.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace desktop;
using registers::HerdFeedStuffEditForm;

enum class Opening { TableDoubleClick, ToolBarDetails, MixtureDoubleClick };

// each way with what the user does and the test's name
struct OpeningNames {
    const char *done;
    const char *test;
};
constexpr OpeningNames kOpenings[] = {
    {"a double-click in the herd table", "TableDoubleClick"},
    {"the tool bar's Detaljer", "ToolBarDetails"},
    {"a double-click in the mixture window", "MixtureDoubleClick"},
};
const char *openingName(Opening way) { return kOpenings[int(way)].done; }

// Barley and a protein feed, a mixture of barley; the main window smaller than
// the screen and off its centre, with the herd table or the mixture window.
class EditorAtOpening : public FeedWindows {
protected:
    void SetUp() override
    {
        FeedWindows::SetUp();
        barley = add({u"010-0001"_s});
        protein = add({u"012-0005"_s});
        mixture = addMixture(barley, u"010-0001-001"_s);
        ASSERT_NE(mixture, 0);
    }

    // The list window the editor is opened from, with the feed `formatted` current.
    registers::TFeedStuffTableForm *openList(Opening way)
    {
        shell::TMainForm &f = frame();
        if (way == Opening::MixtureDoubleClick)
            return qobject_cast<registers::TFeedMixtureForm *>(f.OpenChildWindow(shell::wnd::Mix));
        f.RegHerdFeedItemClick();
        return qobject_cast<registers::THerdFeedStuffForm *>(f.FindChild(shell::wnd::HerdFeed));
    }

    static platform::ds::ClientDataSet &rowsOf(TNorForData &data, bool mixtures)
    {
        return mixtures ? data.cdsFeedMixtures : data.cdsHerdFeedStuffs;
    }

    // The editor opened as the user opens it, on `id` (barley or the mixture).
    void open(Opening way, registers::TFeedStuffTableForm &list, qint64 id)
    {
        platform::ds::ClientDataSet &rows = rowsOf(*data, way == Opening::MixtureDoubleClick);
        const testsupport::CellSpot spot = cellOf(list, rows, id);
        ASSERT_TRUE(spot.viewport);
        if (way == Opening::ToolBarDetails) {
            Click(spot.viewport, spot.center);
            ASSERT_TRUE(WaitUntil([&] { return rows.FieldByName(u"FeedStuffID"_s).AsLargeInt() == id; }));
            QToolButton *details = nullptr;
            for (QObject *shown : frame().Button(shell::TBtn::FormBtn)->associatedObjects())
                if (auto *b = qobject_cast<QToolButton *>(shown))
                    details = b;
            ASSERT_TRUE(details);
            ASSERT_TRUE(WaitUntil([&] { return details->isVisible() && details->isEnabled(); }));
            Click(details);
        } else {
            DoubleClick(spot.viewport, spot.center);
        }
        ASSERT_TRUE(WaitUntil([] { return HerdFeedStuffEditForm && HerdFeedStuffEditForm->isVisible(); }));
        ASSERT_TRUE(WaitShown(HerdFeedStuffEditForm));
    }

    qint64 barley = 0, protein = 0, mixture = 0;
};

class EditorOpened : public EditorAtOpening, public ::testing::WithParamInterface<Opening> {};

TEST_P(EditorOpened, IsActiveCentredOnTheMainWindowWithTheKeysInItsFirstFieldAndItsOwnEscapeAndAltF4)
{
    const Opening way = GetParam();
    SCOPED_TRACE(openingName(way));
    showFrame(QRect(100, 40, 1160, 690));
    registers::TFeedStuffTableForm *list = openList(way);
    ASSERT_TRUE(list);
    const qint64 id = way == Opening::MixtureDoubleClick ? mixture : barley;
    platform::ds::ClientDataSet &rows = rowsOf(*data, way == Opening::MixtureDoubleClick);
    ASSERT_NO_FATAL_FAILURE(open(way, *list, id));
    QPointer<registers::THerdFeedStuffEditForm> editor = HerdFeedStuffEditForm.data();

    // the window manager's active window, holding the keyboard, in its first field
    const XWindow x = XWindowOf(editor);
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == x && FocusWindow() == x; }))
        << "active " << ActiveWindow() << ", editor " << x;
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == editor->edtName; }));
    // its frame centred on the main window's, whole on the screen, above the main window
    const QRect frameOfEditor = FrameGeometry(x);
    const QPoint offCentre = frameOfEditor.center() - FrameGeometry(XWindowOf(&frame())).center();
    EXPECT_LE(offCentre.manhattanLength(), 2)
        << "editor " << frameOfEditor.x() << "," << frameOfEditor.y() << " " << frameOfEditor.width() << "x"
        << frameOfEditor.height();
    EXPECT_TRUE(ScreenGeometry().contains(frameOfEditor));
    EXPECT_TRUE(StackedAbove(x, XWindowOf(&frame())));
    // the list kept the row opened, and the editor shows it
    EXPECT_EQ(rows.FieldByName(u"FeedStuffID"_s).AsLargeInt(), id);
    const QString stored = editor->edtName->text();
    EXPECT_EQ(stored, rows.FieldByName(u"Name"_s).AsString());

    // Escape is the editor's: a name typed is given up, the window stays
    Key(u"End"_s);
    Type(u" ändrat"_s);
    ASSERT_TRUE(WaitUntil([&] { return editor->edtName->text() == stored + u" ändrat"_s; }))
        << editor->edtName->text().toStdString();
    Key(u"Escape"_s);
    EXPECT_TRUE(WaitUntil([&] { return editor->edtName->text() == stored; })) << editor->edtName->text().toStdString();
    EXPECT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(rows.FieldByName(u"Name"_s).AsString(), stored);

    // Alt+F4 closes the editor, not the program
    Key(u"alt+F4"_s);
    EXPECT_TRUE(WaitUntil([&] { return !editor; }));
    EXPECT_TRUE(WaitActive(&frame()));
    EXPECT_TRUE(frame().isVisible());
    EXPECT_EQ(boxes->count(), 0) << boxes->titles().join(u", "_s).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, EditorOpened,
                         ::testing::Values(Opening::TableDoubleClick, Opening::ToolBarDetails,
                                           Opening::MixtureDoubleClick),
                         [](const ::testing::TestParamInfo<Opening> &info) {
                             return std::string(kOpenings[int(info.param)].test);
                         });

TEST_F(EditorAtOpening, OverAMainWindowAtTheScreensCornerItIsKeptWholeOnTheScreen)
{
    // most of the main window right of and below the screen's middle: centred on it the
    // editor would reach past the screen's right and bottom edges
    showFrame(QRect(700, 380, 640, 360));
    registers::TFeedStuffTableForm *list = openList(Opening::TableDoubleClick);
    ASSERT_TRUE(list);
    ASSERT_NO_FATAL_FAILURE(open(Opening::TableDoubleClick, *list, barley));
    const QRect editor = FrameGeometry(XWindowOf(HerdFeedStuffEditForm));
    EXPECT_TRUE(ScreenGeometry().contains(editor))
        << editor.x() << "," << editor.y() << " " << editor.width() << "x" << editor.height();
    EXPECT_TRUE(WaitActive(HerdFeedStuffEditForm));
}

// Opened before from the herd table and moved aside by the user, then opened again from the
// table or from the mixture window (param: the mixture window).
class EditorOpenedAgain : public EditorAtOpening, public ::testing::WithParamInterface<bool> {};

TEST_P(EditorOpenedAgain, ComesToTheFrontWithTheKeysWhereTheUserPutIt)
{
    const bool fromMixtures = GetParam();
    SCOPED_TRACE(fromMixtures ? "from the mixture window" : "from the herd table");
    showFrame(QRect(100, 40, 1160, 690));
    registers::TFeedStuffTableForm *table = openList(Opening::TableDoubleClick);
    ASSERT_TRUE(table);
    ASSERT_NO_FATAL_FAILURE(open(Opening::TableDoubleClick, *table, barley));
    QPointer<registers::THerdFeedStuffEditForm> editor = HerdFeedStuffEditForm.data();
    ASSERT_TRUE(WaitActive(editor));
    // moved aside by its title bar, off the lists' rows
    ASSERT_TRUE(DragByTitle(editor, QPoint(420, 0)));
    const QRect movedTo = FrameGeometry(XWindowOf(editor));

    // back in the main window: a click beside the other feed's name (where the double-click
    // comes), the editor following the table's row
    registers::TFeedStuffTableForm *list = fromMixtures ? openList(Opening::MixtureDoubleClick) : table;
    ASSERT_TRUE(list);
    platform::ds::ClientDataSet &rows = rowsOf(*data, fromMixtures);
    const qint64 id = fromMixtures ? mixture : protein;
    const testsupport::CellSpot beside = cellOf(*list, rows, id, 1);
    const testsupport::CellSpot name = cellOf(*list, rows, id);
    ASSERT_TRUE(beside.viewport && name.viewport);
    Click(beside.viewport, beside.center);
    ASSERT_TRUE(WaitActive(&frame()));
    ASSERT_TRUE(WaitUntil([&] { return rows.FieldByName(u"FeedStuffID"_s).AsLargeInt() == id; }));

    // the double-click brings the same editor back, on that feed, with the keys, where it was
    DoubleClick(name.viewport, name.center);
    EXPECT_TRUE(WaitActive(editor));
    EXPECT_EQ(HerdFeedStuffEditForm.data(), editor.data());
    EXPECT_EQ(FocusWindow(), XWindowOf(editor));
    EXPECT_EQ(editor->DataMode(), fromMixtures ? 1 : 0);
    EXPECT_EQ(rows.FieldByName(u"FeedStuffID"_s).AsLargeInt(), id);
    EXPECT_EQ(FrameGeometry(XWindowOf(editor)), movedTo);
}

INSTANTIATE_TEST_SUITE_P(FromTheTableOrTheMixtures, EditorOpenedAgain, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Mixtures" : "Table");
                         });

} // namespace
