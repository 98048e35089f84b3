// The list reports on the real NorFor data module: the catalogues of the
// ration lists and the feedstuff table's data are read from its lists.

#include "../../norfor/NorForDataFixture.h"

#include "ListFixtures.h"

#include "reports/centre/FeedStuffTableReport.h"

namespace {

class ListDataModuleTest : public nfdtest::NorForDataTest {};

TEST_F(ListDataModuleTest, CataloguesAndFeedTableComeFromTheModulesLists)
{
    // Korn gets a NELp20 of 7.1, so the blank cell expected for it at the end cannot come from a
    // missing value.
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Korn"), false,
             {{QStringLiteral("DM"), 860}, {QStringLiteral("DM_pct"), 86}, {QStringLiteral("NELp20"), 7.1}}, 10, true);
    herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("Ärter"), false, {{QStringLiteral("DM"), 870}});
    loadHerd();

    const TListCatalogues cat = LoadListCatalogues(data.get(), 13);
    // The assertion comes first because value() on an absent key returns a default entry, which
    // would hide the real cause behind a wrong name.
    ASSERT_TRUE(cat.Feeds.contains(QStringLiteral("010-0001-001")));
    EXPECT_EQ(cat.Feeds.value(QStringLiteral("010-0001-001")).Name, QStringLiteral("Korn"));
    EXPECT_NEAR(cat.Feeds.value(QStringLiteral("010-0001-001")).DmPct.toDouble(), 86, 0.01);
    ASSERT_TRUE(cat.Params.contains(QStringLiteral("DMI")));
    EXPECT_EQ(cat.Params.value(QStringLiteral("DMI")).ShortName, QStringLiteral("TS-intag"));
    EXPECT_EQ(cat.Params.value(QStringLiteral("DMI")).Decimals, 1);

    TReportJobChoices c = listtest::feedTableChoices();
    c.ReportId = 3;
    // Replaces the parameters of the shared choices, so only these two columns are asked for; the
    // open selection ranges are kept and let both feeds through.
    c.ReportParams = {QStringLiteral("DM"), QStringLiteral("NELp20")};
    TFeedTableData table;
    LoadFeedTableData(table, *data, nullptr, c, 202601);
    ASSERT_TRUE(table.Params.contains(QStringLiteral("DM")));
    EXPECT_FALSE(table.TypeNames.isEmpty());
    TFeedTableLayout layout(c, table, TReportPageSettings{});
    ASSERT_EQ(layout.Included().size(), 2);
    // CellText takes only a parameter and reads the feed from the current record, so the data set
    // must be placed on Korn before the two cells are compared.
    ASSERT_TRUE(table.Feeds.Locate(QStringLiteral("FormattedFeedStuffID"), QStringLiteral("010-0001-001")));
    EXPECT_EQ(layout.CellText(QStringLiteral("DM")), QStringLiteral("860"));
    EXPECT_EQ(layout.CellText(QStringLiteral("NELp20")), QString()); // a hidden analysis
}

} // namespace
