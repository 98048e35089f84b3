#pragma once
// The herd's feed windows on the desktop: a herd of the feedstuff tests with the
// registers installed and their refusals told as the program tells them, the
// program's own boxes recorded (and answered as a test says), the main window
// shown where the window manager puts it, and where a list window shows a feed.
#include "DesktopSession.h"

#include "tests/registers/FeedStuffEnv.h"
#include "tests/support/GridCells.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/MainWindow.h"
#include "registers/FeedStuffTableForm.h"
#include "registers/Install.h"

#include <optional>

namespace desktop {

class FeedWindows : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        shell::InstallDataErrorHandler();
        boxes.emplace();
    }
    void TearDown() override
    {
        boxes.reset();
        destroyFrame();
        platform::ds::SetDataErrorHandler(nullptr);
        shell::ClearWindowRegistry();
        FeedStuffEnv::TearDown();
    }

    // The main window shown by the window manager at `place`, active.
    void showFrame(QRect place)
    {
        shell::TMainForm &f = frame();
        f.setGeometry(place);
        f.show();
        ASSERT_TRUE(WaitShown(&f));
        ASSERT_TRUE(WaitActive(&f));
    }

    // Where a list window shows a feed's name (or the cell `right` columns beyond it), once
    // the window is shown as the main window's active child; no viewport when it is not.
    testsupport::CellSpot cellOf(registers::TFeedStuffTableForm &list, platform::ds::ClientDataSet &rows, qint64 id,
                                 int right = 0)
    {
        using namespace Qt::Literals::StringLiterals;
        if (!WaitUntil([&] { return list.Grid()->isVisible() && frame().ActiveChild() == &list; }))
            return {};
        platform::ds::DataGrid &grid = *list.Grid();
        for (int row = 0; row < rows.BufferRowCount(); ++row)
            if (rows.BufferValue(row, rows.FieldByName(u"FeedStuffID"_s)).toLongLong() == id)
                return testsupport::CellShownAt(
                    grid, grid.Model()->index(row, grid.Model()->ColumnOfField(u"Name"_s) + right));
        return {};
    }

    // the program's own boxes, each recorded as it shows
    std::optional<ModalScript> boxes;
};

} // namespace desktop
