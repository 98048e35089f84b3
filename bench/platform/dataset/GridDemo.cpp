// Shows a data set in the data grid with grouped titles, a frozen column, the
// indicator and the alternating row colour, for a look in a real window.
// Usage: platform_dataset_griddemo [milliseconds before quitting]
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataGrid.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

using namespace platform::ds;

// Fills an in-memory data set with eight feeds, connects it through a DataSource to a grid in a
// plain window and hands over to the Qt event loop. Two callbacks on the grid then colour single
// cells and titles. The data set and its source are declared before the window, so they outlive
// the grid, which the window owns.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ClientDataSet cds;
    cds.AddField("BENAMN", FieldType::String, 30);
    cds.AddField("VIKONS", FieldType::Float);
    cds.AddField("VIREST", FieldType::Float);
    cds.AddField("VIKONS1", FieldType::Float);
    cds.AddField("KDLAAS1", FieldType::Boolean);
    cds.AddField("VIKONS2", FieldType::Float);
    cds.AddField("KDLAAS2", FieldType::Boolean);
    cds.CreateDataSet();
    const char *feeds[] = {"Vallfoder, ensilage", "Korn", "Havre", "Ärtor", "Rapsmjöl", "Åkerböna", "Mineralfoder",
                           "Öl-drav"};
    for (int i = 0; i < 8; ++i)
        cds.AppendRecord({QString::fromUtf8(feeds[i]), 10.0 - i, i / 4.0, 9.5 - i, i % 3 == 0, 8.0 - i / 2.0, i == 2});
    for (const char *f : {"VIKONS", "VIREST", "VIKONS1", "VIKONS2"})
        cds.FieldByName(f).SetDisplayFormat("#0.0");
    // Puts the cursor on the second row, "Korn", so that the current row is not simply the top
    // one.
    cds.First();
    cds.Next();
    DataSource src(&cds);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Foderstat - datanät"));
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new DataGrid(&window);
    layout->addWidget(grid);
    grid->SetDataSource(&src);
    grid->SetTitleLines(2);
    grid->SetFixedCols(1);
    grid->SetAlternatingRowColor(QColor(0xE3, 0xDF, 0xE0));
    // The parts of an entry are separated by tabs, with the field name first and the title third.
    // Neighbouring columns that end in the same text, such as "Kor tidig", belong under one group
    // title.
    grid->SetSelected({"BENAMN\t24\tFodermedel\tT\t", "VIKONS\t9\tKons, kg\tT\tTotalt", "VIREST\t9\tRest, kg\tT\tTotalt",
                       "VIKONS1\t9\tKons, kg\tF\tKor tidig", "KDLAAS1\t4\tLås\tF\tKor tidig",
                       "VIKONS2\t9\tKons, kg\tF\tKor sen", "KDLAAS2\t4\tLås\tF\tKor sen"});
    grid->OnCalcCellColors = [](DataGrid &, Field *f, bool highlight, CellAttributes &a) {
        // VIREST is i / 4, so rows 5 to 7 (1.25 to 1.75) turn red, while row 4 with exactly 1.0
        // does not. A highlighted cell keeps its own text colour.
        if (!highlight && f->FieldName() == QLatin1String("VIREST") && f->AsFloat() > 1)
            a.Text = Qt::red;
    };
    grid->OnCalcTitleAttributes = [](DataGrid &, Field *f, TitleAttributes &a) {
        if (f && f->FieldName() == QLatin1String("VIKONS1"))
            a.Background = QColor(0xE3, 0xDF, 0xE0);
    };
    window.resize(720, 300);
    window.show();
    // An argument that is not a number converts to 0 and quits as soon as the event loop runs.
    if (argc > 1)
        QTimer::singleShot(QString::fromLatin1(argv[1]).toInt(), &app, &QApplication::quit);
    return app.exec();
}
