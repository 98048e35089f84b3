// A window destroyed with a text typed in one of its grid's cells (as the program's
// own end or a test's end destroys it): nothing is checked, written or told, whether
// the text would be taken or refused. A window's close settles its cells first, in
// its own close handling; its destruction has nothing left to do with them.
#include <gtest/gtest.h>

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"
#include "platform/ui/ScriptedMessages.h"
#include "tests/support/TypeKeys.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

using namespace platform::ds;

namespace grid_window_destroyed {

TEST(GridWindowDestroyed, ChecksWritesAndTellsNothing)
{
    // the grid's own window, or a part of a window that stays (a child window in the frame)
    for (const bool part : {false, true})
    for (const char *typed : {"500", "7"}) {
        SCOPED_TRACE(typed);
        SCOPED_TRACE(part ? "a part of a window" : "its own window");
        platform::ui::ScriptedMessages messages;
        SetDataErrorHandler([](const QString &m) { platform::ui::MessageDlg(m, platform::ui::mtError, platform::ui::mbOKOnly); });
        ClientDataSet cds;
        cds.AddField("NAMN", FieldType::String, 20);
        cds.AddField("KG", FieldType::Float).SetMaxValue(100);
        cds.CreateDataSet();
        cds.AppendRecord({QStringLiteral("Korn"), 3.0});
        cds.First();
        DataSource src(&cds);
        int changed = 0;
        {
            QWidget frame;
            (new QVBoxLayout(&frame));
            auto *window = new QWidget(part ? &frame : nullptr);
            if (part)
                frame.layout()->addWidget(window);
            auto *grid = new DataGrid(window);
            (new QVBoxLayout(window))->addWidget(grid);
            grid->SetDataSource(&src);
            grid->SetSelected({"NAMN\t20\tNamn\tT\t", "KG\t8\tKg\tF\t"});
            grid->OnFieldChanged = [&](DataGrid &, Field *) { ++changed; };
            QWidget *shown = part ? &frame : window;
            shown->resize(400, 200);
            shown->show();
            QApplication::setActiveWindow(shown);
            QApplication::processEvents();
            grid->setFocus();
            grid->setCurrentIndex(grid->Model()->index(0, 1));
            testsupport::TypeKeys(QString::fromLatin1(typed));
            ASSERT_TRUE(grid->HoldsEditInProgress());
            delete window;
            QApplication::processEvents();
        }
        EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(cds.FieldByName("KG").AsFloat(), 3.0);
        SetDataErrorHandler(nullptr);
    }
}

} // namespace grid_window_destroyed
