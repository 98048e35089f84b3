// The NorFor data module: small services, basic data, lists, usage bits,
// display texts, hooks and calculated fields, on real files with our component.
#include "NorForDataFixture.h"

#include "norforplan/ComXmlClient.h"
#include "norforplan/ComponentTexts.h"
#include "norforplan/engine/EngineError.h"
#include "platform/core/Exceptions.h"

using namespace nfdtest;
using namespace platform::ds;

// ---------------------------------------------------------------------------
// Small services

TEST(NorForDataServices, DisplayFormatsSecretParameterAndMissingValues)
{
    // One zero follows the point for each decimal place; 0 and negative numbers give whole
    // numbers.
    EXPECT_EQ(TNorForData::DisplayFormatFor(0), QStringLiteral("#0"));
    EXPECT_EQ(TNorForData::DisplayFormatFor(-2), QStringLiteral("#0"));
    EXPECT_EQ(TNorForData::DisplayFormatFor(1), QStringLiteral("#0.0"));
    EXPECT_EQ(TNorForData::DisplayFormatFor(3), QStringLiteral("#0.000"));
    EXPECT_TRUE(TNorForData::IsSecretParameter(QStringLiteral("ME")));
    // Upper and lower case differ here, so "me" is another parameter.
    EXPECT_FALSE(TNorForData::IsSecretParameter(QStringLiteral("me")));
    // The mark for a missing value is recognised by its size with either sign. 1e179, a tenth of
    // it, is still an ordinary value.
    EXPECT_TRUE(IsNanValue(1e180));
    EXPECT_TRUE(IsNanValue(-1e180));
    EXPECT_FALSE(IsNanValue(1e179));
    // The rule is all or nothing: up to PS 6 a feed counts as 0 % roughage, above that as 100 %.
    // There is no sliding scale between 6 and 6.5.
    EXPECT_EQ(ForagePctByPs(0), 0);
    EXPECT_EQ(ForagePctByPs(6), 0);
    EXPECT_EQ(ForagePctByPs(6.5), 100);
    EXPECT_EQ(ConcentratePctByPs(6), 100);
}

// Known technical texts are removed or translated one after another, and only the first occurrence
// of each. With "message=a message=b" the second "message=" therefore stays.
TEST(NorForDataServices, CleanNorForErrorReplacesEachTextOnceWithoutRegardToCase)
{
    struct Case {
        const char *in;
        const char *out;
    };
    // The expected texts keep the spaces around what was removed: three words gone from the sixth
    // case leave two spaces before the colon. A caller that wants no such spaces must trim the
    // result itself.
    const Case cases[] = {
        {"ExceptionType:HerdNotAuthorized message=Ingen behörighet", " Ingen behörighet"},
        {"ExceptionType:FeedStuffNotFound message=Fodermedel 1-1 finns inte", " Fodermedel 1-1 finns inte"},
        {"message=a message=b", "a message=b"},
        {"MESSAGE=x", "x"},
        {"There is an error in XML document (1, 2). Bad", "Fel i XML-dokument (1, 2). Bad"},
        {"BusinessLogicValidationFailed ParameterValueValidationFailed Systemerror: errorDescription=fel",
         "  : fel"},
        {"Exception from HRESULT: 0x1 DatasetStructure dataset=OptimizationConstraintDataset", " 0x1  "},
        {"There are no valid constraints specified for animal 1",
         "Det finns inga giltiga optimeringsgränser för djur 1"},
        {"At least one constraint should have a min or max value",
         "Åtminstone en parameter måste ha både min- och maxvärde"},
    };
    // The literals hold Swedish letters in UTF-8, so both sides are converted explicitly.
    for (const Case &c : cases)
        EXPECT_EQ(CleanNorForError(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The raw texts come from the component's own functions instead of being typed in here. A changed
// wording in the component therefore fails here if CleanNorForError does not follow.
TEST(NorForDataServices, ComponentErrorsReachTheUserWithoutPrefixes)
{
    using norforplan::engine::EngineError;
    struct Case {
        QString raw;
        const char *shown;
    };
    // The key 5010050 is shown as association and herd, 5-10050. A structure error shows its data
    // set in brackets, as with AnimalDataset, but the name OptimizationConstraintDataset
    // disappears from the text.
    const Case cases[] = {
        {norforplan::herdNotAuthorizedText(5010050), "Besättning 5-10050 saknar behörighet i NorFor"},
        {norforplan::feedStuffNotFoundText(5010050, QStringLiteral("1-1")), "Fodermedel 1-1 finns inte i besättning 5-10050"},
        {norforplan::systemErrorText(QStringLiteral("Kan inte skapa mappen /x")), "Kan inte skapa mappen /x"},
        {norforplan::structureErrorText(QStringLiteral("Dokumentet saknar tabellen Animal")),
         "Dokumentet saknar tabellen Animal"},
        {EngineError(EngineError::Kind::BusinessLogic, QStringLiteral("Okänt fodermedel 9")).message(), "Okänt fodermedel 9"},
        {EngineError(EngineError::Kind::ParameterValue, QStringLiteral("Vikt saknas")).message(), "Vikt saknas"},
        {EngineError(EngineError::Kind::System, QStringLiteral("Slut på minne")).message(), "Slut på minne"},
        {EngineError(EngineError::Kind::DatasetStructure, QStringLiteral("Djur utan AnimalID"), QStringLiteral("AnimalDataset"))
             .message(),
         "Djur utan AnimalID (AnimalDataset)"},
        {EngineError(EngineError::Kind::DatasetStructure, QStringLiteral("There are no valid constraints specified for animal 1-1"),
                     QStringLiteral("OptimizationConstraintDataset"))
             .message(),
         "Det finns inga giltiga optimeringsgränser för djur 1-1"},
    };
    // Trimmed because a removed prefix leaves its space behind.
    for (const Case &c : cases)
        EXPECT_EQ(CleanNorForError(c.raw).trimmed(), QString::fromUtf8(c.shown)) << c.raw.toStdString();
    // The callers still tell the denial and the missing feedstuff apart.
    EXPECT_TRUE(norforplan::herdNotAuthorizedText(5010050).contains(QLatin1String("HerdNotAuthorized")));
    EXPECT_TRUE(norforplan::feedStuffNotFoundText(5010050, QStringLiteral("1-1")).contains(QLatin1String("FeedStuffNotFound")));
}

TEST_F(NorForDataTest, CreationStateAndConnectionFromTheSettings)
{
    // Creating the module opens no client yet; OpenBasicData turns this flag and the next one
    // around.
    EXPECT_FALSE(data->ClientCreated);
    EXPECT_TRUE(data->NotLoggedIn);
    EXPECT_EQ(data->CountryId, QStringLiteral("SE"));
    EXPECT_EQ(data->FeedParamSet, QStringLiteral("Total"));
    EXPECT_EQ(data->AllParamSetYoung, QStringLiteral("TotalBHS_SE"));
    EXPECT_EQ(data->StandardParamSetYoung, QStringLiteral("StandardBHS"));
    EXPECT_EQ(data->NutritionParamSet, QStringLiteral("StandardNutrition"));
    EXPECT_EQ(data->SelectionMode, 1);
    // The offline database is a file in the DBHost directory, named DBName with .sqlite added.
    EXPECT_EQ(data->NorForConnection().databaseName(),
              QDir(settings.DBHost).filePath(QStringLiteral("NorForOffline.sqlite")));
    // The constructor also makes the module reachable through the global pointer.
    EXPECT_EQ(NorForData, data.get());
}

TEST_F(NorForDataTest, ACreationWithAnUnusableHostFails)
{
    // A copy of the working settings, so that only the host and the name can cause the failure.
    TNorForConnectionSettings bad = settings;
    bad.DBHost = QStringLiteral("no instance here");
    bad.DBName = QStringLiteral("bad/name");
    // The error comes out of the constructor, so no half-made module is left for a caller to use.
    EXPECT_THROW(TNorForData module(bad), platform::Exception);
}

// ---------------------------------------------------------------------------
// Basic data

TEST_F(NorForDataTest, BasicDataLoadsEveryTableWithFiltersDerivedTablesAndIncompleteRegions)
{
    // The lowest group is marked deleted, so the filtered table must not contain it after loading.
    exec(QStringLiteral("UPDATE FeedGroup SET Deleted = 1 WHERE FeedGroupID = (SELECT MIN(FeedGroupID) FROM FeedGroup)"));
    // a region marked in lower case is listed, one marked with a capital E is not
    const QVariant lower = scalar(QStringLiteral("SELECT MIN(RegionID) FROM Region WHERE instr(Name, 'ej komplett') = 0"));
    // The lowest and the highest of the unmarked regions are taken, so each spelling gets a region
    // of its own; the check below makes sure they differ.
    const QVariant upper = scalar(QStringLiteral("SELECT MAX(RegionID) FROM Region WHERE instr(Name, 'ej komplett') = 0"));
    ASSERT_NE(lower, upper);
    exec(QStringLiteral("UPDATE Region SET Name = Name || ' ej komplett' WHERE RegionID = ?"), {lower});
    exec(QStringLiteral("UPDATE Region SET Name = Name || ' Ej komplett' WHERE RegionID = ?"), {upper});
    // Marking a group deleted leaves its row in the table, so the lowest ID is still that of the
    // group marked above.
    const QString deletedGroup = scalar(QStringLiteral("SELECT MIN(FeedGroupID) FROM FeedGroup")).toString();
    // Collected with the same case-sensitive search that the module is expected to follow, since
    // the shipped data may already hold marked regions.
    QStringList incomplete;
    QSqlQuery regions(data->NorForConnection());
    regions.exec(QStringLiteral("SELECT RegionID FROM Region WHERE instr(Name, 'ej komplett') > 0 ORDER BY RegionID"));
    while (regions.next())
        incomplete << regions.value(0).toString();
    // Makes sure that the two spellings really fell on different sides before the module is judged
    // by this list.
    ASSERT_TRUE(incomplete.contains(lower.toString()));
    ASSERT_FALSE(incomplete.contains(upper.toString()));

    ASSERT_TRUE(data->OpenBasicData());
    EXPECT_TRUE(data->ClientCreated);
    EXPECT_FALSE(data->NotLoggedIn);
    EXPECT_FALSE(data->LoginId.isEmpty());
    for (const QString &name : TNorForData::BasicTableNames()) {
        ClientDataSet *t = data->BasicTable(name);
        ASSERT_TRUE(t && t->Active()) << name.toStdString();
        EXPECT_EQ(data->BasicSource(name)->GetDataSet(), t);
    }
    EXPECT_EQ(data->cdsFSTParameter.RecordCount(), scalar(QStringLiteral("SELECT COUNT(*) FROM FSTParameter")).toInt());
    // The parameter table is locked against editing, while the contractors stay open for it.
    EXPECT_TRUE(data->cdsFSTParameter.ReadOnly());
    EXPECT_FALSE(data->cdsContractor.ReadOnly());
    EXPECT_FALSE(data->cdsFeedGroup.Locate(QStringLiteral("FeedGroupID"), deletedGroup.toDouble()));
    EXPECT_EQ(data->cdsFeedGroup.RecordCount(), scalar(QStringLiteral("SELECT COUNT(*) FROM FeedGroup WHERE Deleted = 0")).toInt());
    // Both lists are sorted as text before comparing, because the query sorts by the numeric ID: 9
    // comes before 10 there, but after "10" as text.
    QStringList listed = data->IncompleteRegions;
    listed.sort();
    incomplete.sort();
    EXPECT_EQ(listed, incomplete);

    // the derived tables: parameters by sort order, the types in use by the types' own order
    EXPECT_EQ(data->cdsFSTParameters.RecordCount(), data->cdsFSTParameter.RecordCount());
    data->cdsFSTParameters.First();
    EXPECT_EQ(data->cdsFSTParameters.FieldByName(QStringLiteral("FSTParameterID")).AsString(),
              scalar(QStringLiteral("SELECT FSTParameterID FROM FSTParameter ORDER BY SortOrder LIMIT 1")).toString());
    // Only types that at least one parameter uses are listed, hence DISTINCT over the parameters
    // and not a count of the types.
    EXPECT_EQ(data->cdsFSTParameterTypes.RecordCount(),
              scalar(QStringLiteral("SELECT COUNT(DISTINCT FSTParameterTypeID) FROM FSTParameter")).toInt());
    // Compares neighbours only, and equal sort orders are allowed.
    int last = -1;
    for (data->cdsFSTParameterTypes.First(); !data->cdsFSTParameterTypes.Eof(); data->cdsFSTParameterTypes.Next()) {
        const int order = data->cdsFSTParameterTypes.FieldByName(QStringLiteral("SortOrder")).AsInteger();
        EXPECT_GE(order, last);
        last = order;
    }
    // a detail follows its master
    ASSERT_TRUE(data->cdsFSTParameterSet.Locate(QStringLiteral("SetName"), QStringLiteral("Total")));
    EXPECT_EQ(data->cdsFSTParameterSetting.RecordCount(),
              scalar(QStringLiteral("SELECT COUNT(*) FROM FSTParameterSetting WHERE SetName = 'Total'")).toInt());
}

// Windows stay bound to the module's tables over a reload, so the data sets, their fields and the
// current record must survive it.
TEST_F(NorForDataTest, ASecondLoadRefreshesInPlaceWithoutDoublingFilters)
{
    ASSERT_TRUE(data->OpenBasicData());
    // Stands in for a window's binding to the table.
    DataSource bound(&data->cdsFeedGroup);
    const int groups = data->cdsFeedGroup.RecordCount();
    // Moved away from the first record, where a table would stand after a plain reopen, so that a
    // kept position can be told from a lost one.
    data->cdsFeedGroup.Last();
    const QVariant current = data->cdsFeedGroup.FieldByName(QStringLiteral("FeedGroupID")).Value();
    Field *nameField = data->cdsFeedGroup.FindField(QStringLiteral("Name"));

    const int incomplete = int(data->IncompleteRegions.size());
    // Marks exactly one more region, the lowest one without the mark, so the list must grow by
    // one.
    exec(QStringLiteral("UPDATE Region SET Name = Name || ' ej komplett' WHERE instr(Name, 'ej komplett') = 0 "
                        "AND RegionID = (SELECT MIN(RegionID) FROM Region WHERE instr(Name, 'ej komplett') = 0)"));
    ASSERT_TRUE(data->OpenBasicData());
    EXPECT_EQ(bound.GetDataSet(), &data->cdsFeedGroup);
    EXPECT_EQ(data->cdsFeedGroup.FindField(QStringLiteral("Name")), nameField);   // the same fields: bindings hold
    // The condition must stand there once, not joined to itself by the second load.
    EXPECT_EQ(data->cdsFeedGroup.Filter(), QStringLiteral("Deleted = 'False'"));
    EXPECT_EQ(data->cdsFeedGroup.RecordCount(), groups);
    // The position is found again by the group's ID.
    EXPECT_EQ(data->cdsFeedGroup.FieldByName(QStringLiteral("FeedGroupID")).Value(), current);
    EXPECT_EQ(data->IncompleteRegions.size(), incomplete + 1);   // filled anew, not appended to
    // The derived table must not double its rows either.
    EXPECT_EQ(data->cdsFSTParameters.RecordCount(), data->cdsFSTParameter.RecordCount());
}

TEST_F(NorForDataTest, ParameterSetArrayListsTheSetsParameters)
{
    ASSERT_TRUE(data->OpenBasicData());
    // The list is built through a client, which is why basic data is opened first.
    auto client = data->NewClient();
    norforplan::ComHelper helper;
    data->BuildParameterSetArray(*client, helper, QStringLiteral("Total"));
    EXPECT_EQ(data->ParameterSetArray.size(),
              scalar(QStringLiteral("SELECT COUNT(*) FROM FSTParameterSetting WHERE SetName = 'Total'")).toInt());
    EXPECT_TRUE(data->ParameterSetArray.contains(QStringLiteral("DM")));
    // An unknown set empties the list; the parameters of "Total" must not linger from the call
    // before.
    data->BuildParameterSetArray(*client, helper, QStringLiteral("NoSuchSet"));
    EXPECT_TRUE(data->ParameterSetArray.isEmpty());
}

// ---------------------------------------------------------------------------
// Lists

TEST_F(NorForDataTest, NorForListHasOneColumnPerParameterOfTheSetAndValuesInSelectionOrder)
{
    ASSERT_TRUE(data->OpenBasicData());
    data->HerdServices.ReportParams = [](int mode) {
        return mode == 3 ? QStringList{QStringLiteral("NDF"), QStringLiteral("CP")} : QStringList();
    };
    ASSERT_TRUE(data->LoadNorForFeedStuffs(true));
    ClientDataSet &t = data->cdsNorForFeedStuffs;
    EXPECT_EQ(t.RecordCount(), scalar(QStringLiteral("SELECT COUNT(*) FROM NorForFeedStuff")).toInt());
    EXPECT_EQ(t.IndexName(), QStringLiteral("FormattedFeedStuffID"));
    int columns = 0;
    // Tag 1 marks the columns made from the parameter set, which tells them from the fixed ones.
    for (Field *f : t.Fields())
        columns += f->Tag == 1;
    EXPECT_EQ(columns, scalar(QStringLiteral("SELECT COUNT(*) FROM FSTParameterSetting WHERE SetName = 'Total'")).toInt());
    Field &dm = t.FieldByName(QStringLiteral("DM"));
    EXPECT_EQ(dm.DataType(), FieldType::Float);
    EXPECT_EQ(dm.DisplayFormat(), TNorForData::DisplayFormatFor(
                                      scalar(QStringLiteral("SELECT DecimalPlaces FROM FSTParameter WHERE FSTParameterID='DM'")).toInt()));
    EXPECT_DOUBLE_EQ(dm.MaxValue(), 1000);
    // The global flag must be down again after loading, or the program would still take itself to
    // be loading.
    EXPECT_FALSE(NorForDataLoading);

    // the values of the current feedstuff: chosen parameters first, in the user's order
    t.First();
    ClientDataSet &v = data->cdsNorForParameterValues;
    ASSERT_TRUE(v.Active());
    // Three rows are needed, because the third must be the first one that was not chosen.
    ASSERT_GT(v.RecordCount(), 2);
    v.First();
    EXPECT_EQ(v.FieldByName(QStringLiteral("FSTParameterID")).AsString(), QStringLiteral("NDF"));
    // Chosen parameters are numbered from 1 in the order the hook gives them, not by name: NDF
    // gets 1 and CP 2.
    EXPECT_EQ(v.FieldByName(QStringLiteral("SelectionSortOrder")).AsInteger(), 1);
    v.Next();
    EXPECT_EQ(v.FieldByName(QStringLiteral("FSTParameterID")).AsString(), QStringLiteral("CP"));
    v.Next();
    const QString third = v.FieldByName(QStringLiteral("FSTParameterID")).AsString();
    // Parameters not chosen get 10000 plus their ordinary sort order. They come after the chosen
    // ones and keep their usual order among themselves.
    EXPECT_EQ(v.FieldByName(QStringLiteral("SelectionSortOrder")).AsInteger(),
              10000 + scalar(QStringLiteral("SELECT SortOrder FROM FSTParameter WHERE FSTParameterID = ?"), {third}).toInt());
    EXPECT_FALSE(v.FieldByName(QStringLiteral("FSTParameterName")).AsString().isEmpty());

    // a new selection re-sorts the feedstuff's values
    data->HerdServices.ReportParams = [](int) { return QStringList{QStringLiteral("DM")}; };
    // Needs the feedstuff's ID and the mode, and works on the table already loaded.
    data->ApplyNorForParamSelection(t.FieldByName(QStringLiteral("FeedStuffID")).Value(), 3);
    v.First();
    EXPECT_EQ(v.FieldByName(QStringLiteral("FSTParameterID")).AsString(), QStringLiteral("DM"));
    // Writing the new sort numbers must not leave the table open for editing.
    EXPECT_TRUE(v.ReadOnly());
}

// Every herd feedstuff has a value row for every parameter, also where nothing is stored, so that
// a value list can show and fill the empty ones.
TEST_F(NorForDataTest, HerdListsValuesForEveryParameterAndMixturesOnly)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Korn"), false, {{QStringLiteral("DM"), 860}});
    herdFeed(2, QStringLiteral("099-0001-001"), QStringLiteral("Blandning"), true);
    // One part is the whole recipe here; the mixture has no values of its own.
    ingredient(2, 1, 5, 1);
    loadHerd();
    // The herd key is kept both as text and as a number.
    EXPECT_EQ(data->ParamHerdId, QStringLiteral("5010050"));
    EXPECT_EQ(data->HerdId, kHerd);
    EXPECT_EQ(data->cdsHerdFeedStuffs.RecordCount(), 2);
    EXPECT_EQ(data->cdsFeedMixtures.RecordCount(), 1);
    // The column is named by its ID, DM, but the user sees the Swedish label.
    EXPECT_EQ(data->cdsHerdFeedStuffs.FieldByName(QStringLiteral("DM")).DisplayLabel(), QStringLiteral("TS"));
    const int params = data->cdsFSTParameter.RecordCount();
    // The value table itself follows the current feedstuff. A clone that drops these settings sees
    // the rows of both, hence twice the number of parameters.
    ClientDataSet all;
    all.CloneCursor(data->cdsHerdParameterValues, true);
    EXPECT_EQ(all.RecordCount(), 2 * params);
    ASSERT_TRUE(all.Locate(QStringLiteral("FeedStuffID;FSTParameterID"), QVariantList{1, QStringLiteral("DM")}));
    EXPECT_DOUBLE_EQ(all.FieldByName(QStringLiteral("Value")).AsFloat(), 860);
    // The origin that herdFeed() stored comes along with the value.
    EXPECT_EQ(all.FieldByName(QStringLiteral("OriginID")).AsString(), QStringLiteral("ENT"));
    ASSERT_TRUE(all.Locate(QStringLiteral("FeedStuffID;FSTParameterID"), QVariantList{2, QStringLiteral("DM")}));
    // The row exists, but its value is empty and not 0.
    EXPECT_TRUE(all.FieldByName(QStringLiteral("Value")).IsNull());

    // reloading keeps the columns in step with the set
    data->FeedParamSet = QStringLiteral("NoSuchSet");
    // An unknown set has no parameters, so the DM column must disappear on the reload and return
    // when "Total" is back.
    ASSERT_TRUE(data->LoadHerdFeedStuffs(kHerd));
    EXPECT_EQ(data->cdsHerdFeedStuffs.FindField(QStringLiteral("DM")), nullptr);
    data->FeedParamSet = QStringLiteral("Total");
    ASSERT_TRUE(data->LoadHerdFeedStuffs(kHerd));
    EXPECT_NE(data->cdsHerdFeedStuffs.FindField(QStringLiteral("DM")), nullptr);
}

// A feedstuff's usage joins its own bits with those of the mixtures that contain it, directly or
// through one more mixture; a third level no longer counts.
TEST_F(NorForDataTest, UsageBitsFollowTwoLevelsOfMixtures)
{
    // A in M1, M1 in M2, M2 in M3; B in nothing. M1 is used in alternative 3, M2 in 5, M3 in 7.
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("A"), false);
    herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("B"), false);
    herdFeed(11, QStringLiteral("099-0001-001"), QStringLiteral("M1"), true);
    herdFeed(12, QStringLiteral("099-0002-001"), QStringLiteral("M2"), true);
    herdFeed(13, QStringLiteral("099-0003-001"), QStringLiteral("M3"), true);
    ingredient(11, 1, 5, 1);
    ingredient(12, 11, 5, 1);
    ingredient(13, 12, 5, 1);
    ASSERT_TRUE(data->OpenBasicData());
    const QHash<QString, int> alternatives{{QStringLiteral("099-0001-001"), 3},
                                           {QStringLiteral("099-0002-001"), 5},
                                           {QStringLiteral("099-0003-001"), 7}};
    // Alternative n sets bit n-1: 3 gives 0x4, 5 gives 0x10 and 7 gives 0x40. 0x10000 says that
    // the feed is part of a mixture. The hook has to be set before the load, which works out the
    // usage.
    data->HerdServices.FeedStuffUsage = [&](const QString &id, bool inMixture) {
        const int alt = alternatives.value(id);
        return (alt ? 1 << (alt - 1) : 0) | (inMixture ? 0x10000 : 0);
    };
    ASSERT_TRUE(data->LoadHerdFeedStuffs(kHerd));
    const auto usage = [&](qint64 id) {
        return data->cdsHerdFeedStuffs.Lookup(QStringLiteral("FeedStuffID"), id, QStringLiteral("InUse")).toInt();
    };
    // B is in no mixture and in no alternative, so not even 0x10000 is set.
    EXPECT_EQ(usage(2), 0);
    // A is in M1, and M1 is in M2; M3 would be the third level.
    EXPECT_EQ(usage(1), 0x10000 | 0x4 | 0x10);           // M1's and M2's bits, not M3's
    EXPECT_EQ(usage(11), 0x10000 | 0x4 | 0x10 | 0x40);   // its own, M2's and M3's
    // M3 is used in alternative 7 but is part of nothing, so 0x10000 is missing.
    EXPECT_EQ(usage(13), 0x40);
    EXPECT_EQ(data->cdsHerdFeedStuffs.ChangeCount(), 0);  // written without a pending change
    // The separate mixture table must carry the same bits: M2's own 0x10, M3's 0x40 and the mark
    // for being an ingredient.
    EXPECT_EQ(data->cdsFeedMixtures.Lookup(QStringLiteral("FeedStuffID"), 12, QStringLiteral("InUse")).toInt(),
              0x10000 | 0x10 | 0x40);
}

// ---------------------------------------------------------------------------
// Display texts, value fields, hooks, calculated fields

TEST_F(NorForDataTest, ValueTextsShowNanFormatsAndHideSecretAnalyses)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Hemlig"), false,
             {{QStringLiteral("ME"), 12.34}, {QStringLiteral("DM"), 1e180}, {QStringLiteral("CP"), 123.456}}, 10, true);
    loadHerd();
    EXPECT_EQ(data->ParameterValueText(QStringLiteral("DM"), 1e180), QStringLiteral("nan"));
    EXPECT_EQ(data->ParameterValueText(QStringLiteral("DM"), -1e180), QStringLiteral("nan"));
    // Just below the limit the number is formatted like any other.
    EXPECT_EQ(data->ParameterValueText(QStringLiteral("DM"), 1e179).isEmpty(), false);
    // An empty value gives an empty text and not "nan", which is kept for NorFor's own mark.
    EXPECT_EQ(data->ParameterValueText(QStringLiteral("DM"), QVariant()), QString());
    // Without a known parameter there is no number of decimals to format with, so nothing is
    // shown.
    EXPECT_EQ(data->ParameterValueText(QStringLiteral("NoSuchParameter"), 5.0), QString());

    ClientDataSet &t = data->cdsHerdFeedStuffs;
    t.First();
    EXPECT_EQ(t.FieldByName(QStringLiteral("DM")).DisplayText(), QStringLiteral("nan"));
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("ME")).AsFloat(), 12.34);   // kept in the data set
    EXPECT_EQ(t.FieldByName(QStringLiteral("ME")).DisplayText(), QString());    // never shown
    EXPECT_EQ(t.FieldByName(QStringLiteral("ME")).Text(), QString());           // nor edited or copied
    // Typing into the hidden field must change nothing: the user sees an empty text there and
    // would otherwise overwrite a value without knowing it.
    t.Edit();
    t.FieldByName(QStringLiteral("ME")).SetText(QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("ME")).AsFloat(), 12.34);
    t.Cancel();
    // CP belongs to the same secret analysis and is still shown, so the hiding applies to the
    // secret parameter and not to the whole record.
    EXPECT_EQ(t.FieldByName(QStringLiteral("CP")).DisplayText(),
              FormatFloat(TNorForData::DisplayFormatFor(
                              scalar(QStringLiteral("SELECT DecimalPlaces FROM FSTParameter WHERE FSTParameterID='CP'")).toInt()),
                          123.456));
}

// Suspending events silences the windows' handlers, not the module's own work: the single record
// and the price views must still follow the current feedstuff.
TEST_F(NorForDataTest, SuspendedEventsStillPositionThePriceViewsAndTheRecord)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("A"), false, {{QStringLiteral("Price_Kg"), 150}});
    herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("B"), false,
             {{QStringLiteral("Price_Kg"), 250}, {QStringLiteral("PriceActual_KgDM"), 300}});
    loadHerd();
    int scrolls = 0;
    const QObject window;
    // The handler is registered with an object as its owner and merely counts its calls.
    data->OnHerdFeedStuffsAfterScroll.Set(&window, [&](DataSet &) { ++scrolls; });
    data->cdsHerdFeedStuffs.First();
    EXPECT_EQ(scrolls, 1);
    data->DisableEvents();
    data->cdsHerdFeedStuffs.Next();
    // The move itself happened, but the handler was not called.
    EXPECT_EQ(scrolls, 1);
    // The single-record table followed to B although events are suspended.
    EXPECT_EQ(data->cdsHerdFeedStuff.FieldByName(QStringLiteral("FeedStuffID")).AsInteger(), 2);
    EXPECT_DOUBLE_EQ(data->cdsHerdParameterValuePriceKg.FieldByName(QStringLiteral("Value")).AsFloat(), 250);
    EXPECT_DOUBLE_EQ(data->cdsHerdParameterValuePriceActualKgDM.FieldByName(QStringLiteral("Value")).AsFloat(), 300);
    data->EnableEvents();
    data->cdsHerdFeedStuffs.First();
    // Only the new move is counted; the one made during the suspension is not reported afterwards.
    EXPECT_EQ(scrolls, 2);
    EXPECT_DOUBLE_EQ(data->cdsHerdParameterValuePriceKg.FieldByName(QStringLiteral("Value")).AsFloat(), 150);
}

// A required field left blank is stopped when the record is posted, with a text meant for the
// user.
TEST_F(NorForDataTest, PostingABlankRequiredNameFailsWithTheSwedishMessage)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("A"), false);
    loadHerd();
    data->cdsHerdFeedStuff.First();
    data->cdsHerdFeedStuff.Edit();
    data->cdsHerdFeedStuff.FieldByName(QStringLiteral("Name")).SetAsString(QString());
    // Caught by hand instead of with EXPECT_THROW, because the text of the message is checked too.
    try {
        data->cdsHerdFeedStuff.Post();
        FAIL() << "posted";
    } catch (const platform::EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Fältet 'Name' måste ha ett värde"));
    }
    // The failed post leaves the record in editing, so the change is thrown away before the module
    // is taken down.
    data->cdsHerdFeedStuff.Cancel();
}

// The recipe amounts are kg of dry matter; share and ration are calculated for each row when the
// ingredients are loaded.
TEST_F(NorForDataTest, IngredientRowsShowSharesRationsAndMissingValues)
{
    // DM is given in grams per kg here. CP holds the negative form of the mark for a missing
    // value.
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Ensilage"), false,
             {{QStringLiteral("DM"), 350}, {QStringLiteral("CP"), -1e180}});
    herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("Mineral"), false);
    herdFeed(3, QStringLiteral("099-0001-001"), QStringLiteral("Fullfoder"), true);
    ingredient(3, 1, 6, 1);
    ingredient(3, 2, 4, 2);
    loadHerd();
    ASSERT_TRUE(data->LoadIngredients(3));
    ClientDataSet &t = data->cdsIngredientFeedStuffs;
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Ensilage"));
    // 6 of 6 + 4.
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("MixturePct")).AsFloat(), 60.0);
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("MixtureDMRation")).AsFloat(), 6);
    // 6 kg dry matter at 350 g per kg is 17.14 kg of feed.
    EXPECT_NEAR(t.FieldByName(QStringLiteral("MixtureRation")).AsFloat(), 6.0 / 350 * 1000, 1e-9);
    // The missing value does not arrive as the stored -1e180; this table uses a mark of its own,
    // so code that reads it must not compare with the stored one.
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("CP")).AsFloat(), -9.9999999e200);
    t.Next();
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("MixturePct")).AsFloat(), 40.0);
    // The mineral feed has no DM value, so its weight as fed cannot be worked out and stays empty
    // instead of 0.
    EXPECT_TRUE(t.FieldByName(QStringLiteral("MixtureRation")).IsNull());
    // The total stands on every row looked at, here the second: 6 + 4.
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("AmountTotal")).AsFloat(), 10);
}

// A recipe may name a feed that the herd does not have. Its ID and name must then come from
// NorFor's own feedstuffs, whether or not that list has been loaded.
TEST_F(NorForDataTest, AnIngredientThatIsNotTheHerdsShowsNorForsIdAndName)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Ensilage"), false);
    herdFeed(3, QStringLiteral("099-0001-001"), QStringLiteral("Fullfoder"), true);
    const QVariant norForId = scalar(QStringLiteral("SELECT MIN(FeedStuffID) FROM NorForFeedStuff"));
    const QString formatted =
        scalar(QStringLiteral("SELECT FormattedFeedStuffID FROM NorForFeedStuff WHERE FeedStuffID = ?"), {norForId}).toString();
    const QString name = scalar(QStringLiteral("SELECT Name FROM NorForFeedStuff WHERE FeedStuffID = ?"), {norForId}).toString();
    // scalar() gives an empty text on failure, which could match an equally empty field below and
    // hide the error.
    ASSERT_FALSE(formatted.isEmpty());
    ASSERT_FALSE(name.isEmpty());
    ingredient(3, 1, 6, 1);
    ingredient(3, norForId.toLongLong(), 4, 2);
    loadHerd();
    // with NorFor's list not read yet, and read
    for (const bool listRead : {false, true}) {
        SCOPED_TRACE(listRead);
        // The unread case has to run first, since the list stays loaded afterwards.
        if (listRead)
            ASSERT_TRUE(data->LoadNorForFeedStuffs(true));
        ASSERT_TRUE(data->LoadIngredients(3));
        ClientDataSet &t = data->cdsIngredientFeedStuffs;
        ASSERT_EQ(t.RecordCount(), 2);
        t.First();
        EXPECT_EQ(t.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Ensilage"));
        t.Next();
        EXPECT_EQ(t.FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString(), formatted);
        EXPECT_EQ(t.FieldByName(QStringLiteral("Name")).AsString(), name);
        EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("Amount")).AsFloat(), 4);
        // The foreign feed counts in the recipe's sum like the herd's own: 4 of 10.
        EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("MixturePct")).AsFloat(), 40.0);
    }
}

// Shares have one decimal, and an exact half goes to the even neighbour. Both shares here can be
// held exactly in binary, so they are true halves.
TEST_F(NorForDataTest, IngredientSharesRoundHalvesToEven)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Ensilage"), false);
    herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("Mineral"), false);
    herdFeed(3, QStringLiteral("099-0001-001"), QStringLiteral("Fullfoder"), true);
    ingredient(3, 2, 1, 1);    // 6.25 % of 16 kg
    ingredient(3, 1, 15, 2);   // 93.75 %
    loadHerd();
    ASSERT_TRUE(data->LoadIngredients(3));
    ClientDataSet &t = data->cdsIngredientFeedStuffs;
    // Collected by name, so the check does not depend on the order of the rows.
    QMap<QString, double> shares;
    for (t.First(); !t.Eof(); t.Next())
        shares.insert(t.FieldByName(QStringLiteral("Name")).AsString(), t.FieldByName(QStringLiteral("MixturePct")).AsFloat());
    // 6.25 lies between 6.2 and 6.3 and goes to the even 6.2; 93.75 goes to 93.8. Rounding halves
    // up would give 6.3 and a sum of 100.1.
    EXPECT_DOUBLE_EQ(shares.value(QStringLiteral("Mineral")), 6.2);
    EXPECT_DOUBLE_EQ(shares.value(QStringLiteral("Ensilage")), 93.8);
}

TEST_F(NorForDataTest, ValueListsPriceViewsAndMixtureTotalsShowTheirTexts)
{
    // The secret mark is set, DM is missing and ME is the parameter to hide; the price is there to
    // show that other values stay visible.
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("Ensilage"), false,
             {{QStringLiteral("DM"), 1e180}, {QStringLiteral("Price_KgDM"), 123.456}, {QStringLiteral("ME"), 11.5}}, 10,
             true);
    herdFeed(2, QStringLiteral("010-0002-001"), QStringLiteral("Korn"), false, {{QStringLiteral("DM"), 860}});
    herdFeed(3, QStringLiteral("099-0001-001"), QStringLiteral("Fullfoder"), true, {{QStringLiteral("DM_pct"), 50}});
    ingredient(3, 1, 6, 1);
    ingredient(3, 2, 4, 2);
    loadHerd();
    // The value list and the price views follow this record, so it must be the current one first.
    ASSERT_TRUE(data->cdsHerdFeedStuffs.Locate(QStringLiteral("FeedStuffID"), 1));
    ClientDataSet &v = data->cdsHerdParameterValues;
    ASSERT_TRUE(v.Locate(QStringLiteral("FSTParameterID"), QStringLiteral("DM")));
    EXPECT_EQ(v.FieldByName(QStringLiteral("Value")).DisplayText(), QStringLiteral("nan"));
    ASSERT_TRUE(v.Locate(QStringLiteral("FSTParameterID"), QStringLiteral("ME")));
    EXPECT_EQ(v.FieldByName(QStringLiteral("Value")).DisplayText(), QString());   // secret analysis
    // Prices are shown with one decimal, also for a secret analysis.
    EXPECT_EQ(data->cdsHerdParameterValuePriceKgDM.FieldByName(QStringLiteral("Value")).DisplayText(),
              FormatFloat(QStringLiteral("#0.0"), 123.456));

    // The totals are read from the current mixture record, so the mixture is found before its
    // ingredients are loaded.
    ASSERT_TRUE(data->cdsFeedMixtures.Locate(QStringLiteral("FeedStuffID"), 3));
    ASSERT_TRUE(data->LoadIngredients(3));
    ClientDataSet &m = data->cdsFeedMixtures;
    EXPECT_EQ(m.FieldByName(QStringLiteral("MixturePctTotal")).DisplayText(), QStringLiteral("100"));
    EXPECT_EQ(m.FieldByName(QStringLiteral("MixtureDMRationTotal")).DisplayText(), FormatFloat(QStringLiteral("#0.00"), 10));
    // 10 kg dry matter at the mixture's own DM_pct of 50 is 20 kg. A sum over the ingredients
    // could not give this, since the first one has no usable DM.
    EXPECT_EQ(m.FieldByName(QStringLiteral("MixtureRationTotal")).DisplayText(), FormatFloat(QStringLiteral("#0.00"), 20));
}

// The module looks up the feedstuff's usage and leaves the decision to the herd program's hook,
// whose answer it returns.
TEST_F(NorForDataTest, ChangeCheckDecidesWithTheFeedStuffsUsage)
{
    herdFeed(1, QStringLiteral("010-0001-001"), QStringLiteral("A"), false);
    ASSERT_TRUE(data->OpenBasicData());
    // Set before the load, so that feedstuff 1 has usage 0x4000 in the herd's table.
    data->HerdServices.FeedStuffUsage = [](const QString &, bool) { return 0x4000; };
    ASSERT_TRUE(data->LoadHerdFeedStuffs(kHerd));
    QList<std::pair<int, unsigned>> asked;
    // Records each question and allows a change only for an unused feedstuff.
    data->HerdServices.CheckFeedStuffChange = [&](int usage, unsigned actions) {
        asked.append({usage, actions});
        return usage == 0;
    };
    // Usage 0x4000 is not 0, so the hook refuses.
    EXPECT_FALSE(data->CanChangeFeedStuff(1, 2));
    EXPECT_TRUE(data->CanChangeFeedStuff(99, 1 | 4));   // not in the herd's table: usage 0
    // One question for each call: the hook is asked even for a feedstuff that the table does not
    // know.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0), std::make_pair(0x4000, 2u));
    // The action bits 1 and 4 arrive together and unchanged as 5.
    EXPECT_EQ(asked.at(1), std::make_pair(0, 5u));
}
