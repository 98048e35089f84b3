#pragma once
// Two grids of amounts one above the other that scroll together, for the tests of an edit
// held through a resize or a press on a scroll bar.

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"

#include <QApplication>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

namespace gridview {

// Feeds with a number and a name frozen at the left and ten amounts of at most 100.
struct Amounts {
    platform::ds::ClientDataSet cds;
    platform::ds::DataSource src{&cds};
    platform::ds::DataGrid *grid;
    explicit Amounts(QWidget *window) : grid(new platform::ds::DataGrid(window))
    {
        cds.AddField("NR", platform::ds::FieldType::Integer);
        cds.AddField("NAMN", platform::ds::FieldType::String, 40);
        QStringList lines{"NR\t4\tNr\tT\t", "NAMN\t20\tNamn\tT\t"};
        for (int c = 1; c <= 10; ++c) {
            cds.AddField(QStringLiteral("V%1").arg(c), platform::ds::FieldType::Float).SetMaxValue(100);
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

// Two such grids one above the other in a window, scrolling together, the window shown at
// `width` x `height` and active.
struct TwoGrids {
    QWidget window;
    Amounts upper{&window}, lower{&window};
    TwoGrids(int width, int height)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(upper.grid);
        layout->addWidget(lower.grid);
        platform::ds::DataGrid::ScrollTogether(upper.grid, lower.grid);
        window.resize(width, height);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
};

} // namespace gridview
