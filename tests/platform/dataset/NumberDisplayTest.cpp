// Numbers in a field's display format read as they are stored: rounded half
// away from zero from the stored figure's decimal digits, never from a product
// that carries binary noise.

#include <gtest/gtest.h>

#include "platform/dataset/ClientDataSet.h"

using namespace platform::ds;

TEST(NumberDisplay, AFormatRoundsTheStoredFigure)
{
    struct Case {
        const char *format;
        double value;
        QString shown;
    };
    const Case cases[] = {
        {"0.0", 99999999.0, "99999999,0"},
        {"0.0", 99999999.04, "99999999,0"},
        {"0.0", 99999999.05, "99999999,1"},
        {"#0", 99999999.0, "99999999"},
        {"0.000", 999999.999, "999999,999"},
        {"#,##0.0", 99999999.0, "99\u00a0999\u00a0999,0"},
        {"0.00", 2.675, "2,68"},            // 2.67499999... in binary, 2,675 as stored
        {"0.00", 1.005, "1,01"},
        {"0.00", 9.995, "10,00"},          // 9.99499... in binary: the carry runs through every digit
        {"#0.0", 0.05, "0,1"},
        {"0.0", 9.96, "10,0"},
        {"0.0", -0.04, "0,0"},
        {"0.0", -2.25, "-2,3"},
        {"0.0E+00", 9.96, "1,0E+01"},
        {"0.00E+00", 12345, "1,23E+04"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.format), c.value), c.shown) << c.format << " " << c.value;
}

TEST(NumberDisplay, AFieldShowsAStoredFigureAsTyped)
{
    ClientDataSet cds;
    Field &kg = cds.AddField("VIFOD", FieldType::Float);
    kg.SetDisplayFormat("0.0");
    cds.CreateDataSet();
    cds.AppendRecord({99999999.0});
    EXPECT_EQ(kg.DisplayText(), "99999999,0");
    EXPECT_EQ(kg.Text(), "99999999");
}
