// A window with two grids that scroll together, the last amount typed in the upper one, then the window made narrower, narrower than the frozen columns, and wide again: no
// resize ends the edit or tells anything, the cell stays in view with its editor (the frozen
// columns giving it room while the edit is open), and the lower grid stands at the same column
// although the grids take their new sizes one after the other.
#include <gtest/gtest.h>

#include "LinkedScroll.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace platform::ds;

// (the folder's tests are compiled together: the names here are this file's own)
namespace resize_open_editor {
namespace {

// Feeds with a number and a name frozen at the left and ten amounts of at most 100.
struct Amounts {
    ClientDataSet cds;
    DataSource src{&cds};
    DataGrid *grid;
    explicit Amounts(QWidget *window) : grid(new DataGrid(window))
    {
        cds.AddField("NR", FieldType::Integer);
        cds.AddField("NAMN", FieldType::String, 40);
        QStringList lines{"NR\t4\tNr\tT\t", "NAMN\t20\tNamn\tT\t"};
        for (int c = 1; c <= 10; ++c) {
            cds.AddField(QStringLiteral("V%1").arg(c), FieldType::Float).SetMaxValue(100);
            lines << QStringLiteral("V%1\t8\tNivå %1\tF\t").arg(c);
        }
        cds.CreateDataSet();
        for (int r = 1; r <= 6; ++r)
            cds.AppendRecord({r, QStringLiteral("Fodermedel %1").arg(r), 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0});
        cds.First();
        grid->SetDataSource(&src);
        grid->SetSelected(lines);
        grid->SetFixedCols(2);
    }
    // The first feed's amounts V1 to V10 as the data set holds them (written, not yet posted too).
    std::string held()
    {
        QStringList values;
        for (int c = 1; c <= 10; ++c)
            values << cds.BufferValue(0, cds.FieldByName(QStringLiteral("V%1").arg(c))).toString();
        return values.join(QLatin1Char(' ')).toStdString();
    }
};

} // namespace

TEST(ResizeWithAnOpenEditor, KeepsTheEditAndTheGridsTogether)
{
    const struct {
        const char *typed, *more;
        bool refused;
        const char *written;   // what Enter writes
    } cases[] = {{"500", "", true, nullptr}, {"7", "5", false, "75"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        platform::ui::ScriptedMessages messages;
        SetDataErrorHandler([](const QString &m) { platform::ui::MessageDlg(m, platform::ui::mtError, platform::ui::mbOKOnly); });
        QWidget window;
        Amounts upper(&window), lower(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(upper.grid);
        layout->addWidget(lower.grid);
        DataGrid::ScrollTogether(upper.grid, lower.grid);
        const int cw = upper.grid->CharWidth();
        window.resize(cw * 60 + 80, 420);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        // the last amount typed into, the grids scrolled to their end: made narrower, the upper
        // grid goes further than the lower one could go before it took its own new size
        QScrollBar *across = upper.grid->horizontalScrollBar();
        ASSERT_GT(across->maximum(), 0) << "the window is too narrow for every amount";
        across->setValue(across->maximum());
        QApplication::processEvents();
        const int whole = gridview::LastWholeNumberColumn(*upper.grid, 0);
        ASSERT_EQ(whole, upper.grid->ColumnCount() - 1);
        upper.grid->setFocus();
        upper.grid->setCurrentIndex(upper.grid->Model()->index(0, whole));
        testsupport::TypeKeys(QString::fromLatin1(c.typed));
        ASSERT_TRUE(upper.grid->HoldsEditInProgress());
        EXPECT_EQ(gridview::EditHeldThroughResizes(
                      *upper.grid, *lower.grid, &window, QString::fromLatin1(c.typed), [&] { return messages.texts(); },
                      [&] { return upper.held(); },
                      {QSize(cw * 40, 420), QSize(cw * 20, 300), QSize(cw * 60 + 80, 420)}),
                  "");
        testsupport::TypeKeys(QString::fromLatin1(c.more) + QLatin1Char('\n'));
        EXPECT_EQ(messages.count(), c.refused ? 1 : 0);
        EXPECT_EQ(upper.grid->HoldsEditInProgress(), c.refused);
        QStringList after{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        if (c.written)
            after[whole - 2] = QString::fromLatin1(c.written);
        EXPECT_EQ(upper.held(), after.join(QLatin1Char(' ')).toStdString());
        SetDataErrorHandler(nullptr);
    }
}

} // namespace resize_open_editor
