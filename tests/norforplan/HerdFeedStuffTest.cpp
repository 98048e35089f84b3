// Herd feedstuffs and mixtures through the component, the way the program's data module calls it:
// documents read on the program's side, edited, written as DiffGrams and sent back.

#include "ComponentFixture.h"
#include "norforplan/ComponentTexts.h"
#include "norforplan/ServerStore.h"

#include <cmath>

using namespace nftest;
using namespace norforplan;

namespace {

// Key 5010050, the herd the helpers below work on; only add() can be given another.
const qint64 kHerd = herdKey(5, 10050);

// The program's field attributes of the herd feedstuff document (the rules that matter here).
void programAttributes(TDNDataSet &, const QString &table, const QString &field, int &size, bool &required,
                       bool &readOnly)
{
    // Fields of other tables keep the attributes they came with.
    if (table != QLatin1String("HerdFeedStuff"))
        return;
    // Fields that identify the record: it must have them, and they are not edited on an existing
    // one.
    static const QStringList requiredReadOnly = {"FeedStuffID", "FormattedFeedStuffID", "FeedGroupID", "FeedCode",
                                                 "CountryID", "HerdID"};
    // Read-only without being required, so a new row may leave them empty.
    static const QStringList readOnlyOnly = {"SequenceNumber", "SecretAnalysis", "LastEdited", "FSTVersion",
                                             "FRCVersion", "NorForLastEdited", "IsMixture", "SyncTimestamp",
                                             "IsSyncDirty", "IntegrityHash"};
    if (requiredReadOnly.contains(field)) {
        required = true;
        readOnly = true;
    } else if (readOnlyOnly.contains(field)) {
        readOnly = true;
    } else if (field == QLatin1String("Name")) {
        required = true;
        size = 50;
    }
}

// The helpers play the program's part of the exchange: read an answer into a data set, edit its
// tables, write the changes with UpdateData() and send the XML back. idOf() and valueOf() ask the
// component anew on each call, so the tests compare what is stored and not what a document in
// memory still holds.
class HerdFeedStuffTest : public ComponentTest {
protected:
    // Like ComponentTest::read(), but with the program's field attributes. The handler and the
    // settings must be in place before GetData(), which builds the tables.
    std::unique_ptr<TDotNetDataSet> programRead(const QString &xml)
    {
        auto ds = std::make_unique<TDotNetDataSet>();
        ds->MaxStringLength = 50;
        ds->TablesClosedAfterGet = false;
        ds->OnSetFieldAttributes = programAttributes;
        ds->XML = xml;
        EXPECT_TRUE(ds->GetData(true));
        return ds;
    }

    // Adds a NorFor feedstuff; answers its formatted id.
    QString add(const QString &norForId, const QString &name = QString(), qint64 herd = kHerd)
    {
        auto reply = programRead(client->AddNorForFeedStuff(login, herd, norForId, name, {}));
        TDNDataSetTable &t = *reply->GetTable("HerdFeedStuff");
        // One call adds one feedstuff, so the id below is read from the only row.
        EXPECT_EQ(t.RecordCount(), 1);
        return t.FieldByName("FormattedFeedStuffID").AsString();
    }

    // Looks in kHerd only. For an unknown id the component raises its error here, before any field
    // is read.
    qint64 idOf(const QString &formattedId)
    {
        auto doc = programRead(client->GetHerdFeedStuff(login, kHerd, formattedId, {}));
        return doc->GetTable("HerdFeedStuff")->FieldByName("FeedStuffID").AsLargeInt();
    }

    // The stored value of a parameter (NAN when none) and its origin.
    double valueOf(const QString &formattedId, const QString &parameter, QString *origin = nullptr)
    {
        // Asks for the one parameter only; an empty list, as in update(), brings the values of all
        // parameters.
        auto doc = programRead(client->GetHerdFeedStuff(login, kHerd, formattedId, {parameter}));
        TDNDataSetTable &v = *doc->GetTable("HerdParameterValue");
        // Leaves *origin untouched, so after a NAN the caller's string still holds the origin of
        // an earlier call.
        if (!v.Locate("FSTParameterID", parameter))
            return NAN;
        if (origin)
            *origin = v.FieldByName("OriginID").AsString();
        return v.FieldByName("Value").AsFloat();
    }

    // Sets (or with NAN removes, as the program sends it: -1e180) parameter values of one feedstuff.
    QString update(const QString &formattedId, const QList<QPair<QString, double>> &values)
    {
        // Needs the complete document: a stored value that was not in it would be appended as a
        // new row instead of edited.
        auto doc = programRead(client->GetHerdFeedStuff(login, kHerd, formattedId, {}));
        const qint64 id = doc->GetTable("HerdFeedStuff")->FieldByName("FeedStuffID").AsLargeInt();
        TDNDataSetTable &v = *doc->GetTable("HerdParameterValue");
        for (const auto &[parameter, value] : values) {
            // Only a stored value can be removed, as the marker is written in this branch alone;
            // pass NAN just for parameters the feedstuff has. OriginID is left as it was, and the
            // component itself marks the edited value as entered.
            if (v.Locate("FSTParameterID", parameter)) {
                v.Edit();
                v.FieldByName("Value").SetAsFloat(std::isnan(value) ? -1e180 : value);
            } else {
                v.Append();
                v.FieldByName("FeedStuffID").SetAsFloat(double(id));
                v.FieldByName("FSTParameterID").SetAsString(parameter);
                v.FieldByName("OriginID").SetAsString("ENT");
                v.FieldByName("Value").SetAsFloat(value);
            }
            // Each row is posted before the next Locate() moves the cursor.
            v.Post();
        }
        // Has to come before doc->XML is read: it writes the posted edits into the XML.
        EXPECT_TRUE(doc->UpdateData());
        return client->UpdateHerdFeedStuffs(login, kHerd, doc->XML, {});
    }

    // A new mixture built as the program builds it: the empty documents, one inserted header row and
    // the ingredient rows (kg dry matter).
    QString newMixture(int code, const QString &name, const QList<QPair<QString, double>> &recipe)
    {
        auto header = programRead(client->GetEmptyDataSet("HerdFeedStuffDataset"));
        TDNDataSetTable &h = *header->GetTable("HerdFeedStuff");
        h.Append();
        // Stands in until the component gives the real id. The ingredient rows carry the same -1
        // in FeedMixtureID and so point to this header.
        h.FieldByName("FeedStuffID").SetAsFloat(-1);
        h.FieldByName("FormattedFeedStuffID").SetAsString("000-0000-000");
        // Group 99 and the given code make up the final number: code 1 comes back as 099-0001-001,
        // in place of the zeros set above.
        h.FieldByName("FeedGroupID").SetAsFloat(99);
        h.FieldByName("FeedTypeID").SetAsFloat(1);
        h.FieldByName("RegionID").SetAsFloat(1);
        h.FieldByName("ProcessingID").SetAsFloat(1);
        h.FieldByName("CountryID").SetAsString("SE");
        // Herd keys have at most eight digits, far below the 2^53 up to which a double holds whole
        // numbers exactly.
        h.FieldByName("HerdID").SetAsFloat(double(kHerd));
        h.FieldByName("Name").SetAsString(name);
        h.FieldByName("FeedCode").SetAsInteger(code);
        h.FieldByName("SequenceNumber").SetAsInteger(1);
        h.FieldByName("CreateDate").SetAsString("2024-05-02T10:30:00");   // as the program writes it
        h.Post();
        EXPECT_TRUE(header->UpdateData());
        auto recipeDoc = programRead(client->GetEmptyDataSet("RecipeDataset"));
        TDNDataSetTable &r = *recipeDoc->GetTable("Ingredient");
        int order = 0;
        for (const auto &[formatted, amount] : recipe) {
            r.Append();
            r.FieldByName("FeedMixtureID").SetAsFloat(-1);
            // The ingredient must be stored already, so a mixture used in another one has to be
            // built first.
            r.FieldByName("FeedStuffID").SetAsFloat(double(idOf(formatted)));
            r.FieldByName("FormattedFeedStuffID").SetAsString(formatted);
            r.FieldByName("Amount").SetAsFloat(amount);
            // Numbered from 1 in the order of the recipe.
            r.FieldByName("MixOrder").SetAsInteger(++order);
            r.Post();
        }
        // Header and recipe are separate documents, each with its own changes to write before both
        // go out in one call.
        EXPECT_TRUE(recipeDoc->UpdateData());
        auto reply = programRead(client->NewMixture(login, kHerd, header->XML, recipeDoc->XML));
        return reply->GetTable("HerdFeedStuff")->FieldByName("FormattedFeedStuffID").AsString();
    }
};

} // namespace

TEST_F(HerdFeedStuffTest, AddAndCopyNumberBatchesInTheThreePartForm)
{
    EXPECT_EQ(add("008-0001"), "008-0001-001");
    // The short form without leading zeros names the same feedstuff, so this is the second batch
    // and not a new series.
    EXPECT_EQ(add("8-1", "Eget korn"), "008-0001-002");
    EXPECT_EQ(add("001-0001"), "001-0001-001");
    auto copy = programRead(client->CopyHerdFeedStuff(login, kHerd, "008-0001-002", "Korn 2024", {"DM", "NELp20"}));
    // A reference into the data set that copy owns; it is good only while copy lives.
    TDNDataSetTable &c = *copy->GetTable("HerdFeedStuff");
    // The copy takes the next free number of the series, 3, and no number below the batch it was
    // made from.
    EXPECT_EQ(c.FieldByName("FormattedFeedStuffID").AsString(), "008-0001-003");
    EXPECT_EQ(c.FieldByName("Name").AsString(), "Korn 2024");
    EXPECT_EQ(c.FieldByName("HerdID").AsLargeInt(), kHerd);
    EXPECT_EQ(c.FieldByName("SequenceNumber").AsInteger(), 3);
    EXPECT_GT(c.FieldByName("FeedStuffID").AsLargeInt(), idOf("008-0001-002"));
    EXPECT_EQ(copy->GetTable("HerdParameterValue")->RecordCount(), 2);   // the listed parameters only

    // Short forms are accepted for the three-part id too. The original keeps its name after the
    // copy was renamed.
    auto original = programRead(client->GetHerdFeedStuff(login, kHerd, "8-1-2", {}));
    EXPECT_EQ(original->GetTable("HerdFeedStuff")->FieldByName("Name").AsString(), "Eget korn");
    EXPECT_GT(original->GetTable("HerdParameterValue")->RecordCount(), 40);
    QString origin;
    // Only the first call is given the pointer, so origin is that of DM_pct in whichever order the
    // two are evaluated.
    EXPECT_NEAR(valueOf("008-0001-001", "DM_pct", &origin), valueOf("008-0001-001", "DM") / 10, 1e-9);
    EXPECT_EQ(origin, "CAL");

    EXPECT_TRUE(errorOf([&] { client->AddNorForFeedStuff(login, kHerd, "077-0077", "", {}); })
                    .contains("FeedStuffNotFound"));
    // The series exists but has only three batches; a missing batch is refused like an unknown
    // feedstuff.
    EXPECT_TRUE(errorOf([&] { client->CopyHerdFeedStuff(login, kHerd, "008-0001-009", "", {}); })
                    .contains("FeedStuffNotFound"));
}

TEST_F(HerdFeedStuffTest, UpdateRecomputesDryMatterAndPricesAndRemovesValues)
{
    const QString barley = add("008-0001");
    // Kept for the prices per MJ below. It is per kg dry matter, so the changes of DM in this test
    // do not alter it.
    const double nel = valueOf(barley, "NELp20");
    ASSERT_GT(nel, 0);
    // The value must be there first, or its removal below would prove nothing.
    ASSERT_FALSE(std::isnan(valueOf(barley, "CP")));

    // 850 g/kg is 0.85 kg dry matter per kg feed, so 170 per kg feed makes 170 / 0.85 = 200 per kg
    // dry matter, and 200 / nel per MJ. The three changes travel in one document, and the reply
    // already holds the derived values.
    auto reply = programRead(update(barley, {{"DM", 850}, {"Price_Kg", 170}, {"CP", NAN}}));
    TDNDataSetTable &values = *reply->GetTable("HerdParameterValue");
    EXPECT_FALSE(values.Locate("FSTParameterID", "CP"));   // "-1e180" removed it
    ASSERT_TRUE(values.Locate("FSTParameterID", "Price_KgDM"));
    EXPECT_NEAR(values.FieldByName("Value").AsFloat(), 200.0, 1e-9);
    EXPECT_EQ(values.FieldByName("OriginID").AsString(), "CAL");
    QString origin;
    EXPECT_NEAR(valueOf(barley, "DM_pct", &origin), 85.0, 1e-9);
    EXPECT_NEAR(valueOf(barley, "Price_MJ_20", &origin), 200.0 / nel, 1e-9);
    EXPECT_EQ(origin, "CAL");
    EXPECT_NEAR(valueOf(barley, "DM", &origin), 850.0, 1e-9);
    // An entered value stays ENT; only what the component derives from it becomes CAL.
    EXPECT_EQ(origin, "ENT");
    EXPECT_TRUE(std::isnan(valueOf(barley, "CP")));

    // a price per kg dry matter entered: the price per kg feed follows
    update(barley, {{"Price_KgDM", 300}});
    // 300 x 0.85 = 255. The price entered last leads, and the earlier 170 is replaced by a
    // calculated value.
    EXPECT_NEAR(valueOf(barley, "Price_Kg", &origin), 255.0, 1e-9);
    EXPECT_EQ(origin, "CAL");
    // dry matter in per cent entered: g/kg and the prices follow
    update(barley, {{"DM_pct", 80}});
    EXPECT_NEAR(valueOf(barley, "DM"), 800.0, 1e-9);
    // The entered 300 per kg dry matter stays and the price per kg feed moves: 300 x 0.8 = 240.
    // Were the price per kg feed held instead, it would still be 255.
    EXPECT_NEAR(valueOf(barley, "Price_Kg"), 240.0, 1e-9);
    // a price per MJ entered
    update(barley, {{"PriceActual_MJ_20", 20}});
    // Backwards through the energy, 20 x nel per kg dry matter, and then with DM now at 800
    // through 0.8 to the price per kg feed.
    EXPECT_NEAR(valueOf(barley, "PriceActual_KgDM"), 20 * nel, 1e-9);
    EXPECT_NEAR(valueOf(barley, "PriceActual_Kg"), 20 * nel * 0.8, 1e-9);
    // removing the entered price removes the derived ones
    update(barley, {{"Price_KgDM", NAN}});
    // Both were calculated from the removed price and would otherwise stay behind as prices
    // without a source.
    EXPECT_TRUE(std::isnan(valueOf(barley, "Price_Kg")));
    EXPECT_TRUE(std::isnan(valueOf(barley, "Price_MJ_20")));

    // a row deleted in the document (sent in diffgr:before only) removes the value too
    auto doc = programRead(client->GetHerdFeedStuff(login, kHerd, barley, {}));
    TDNDataSetTable &v = *doc->GetTable("HerdParameterValue");
    ASSERT_TRUE(v.Locate("FSTParameterID", "Ash"));
    // Another way to remove than the -1e180 used above: the row itself goes, and no value is sent
    // for it.
    v.Delete();
    ASSERT_TRUE(doc->UpdateData());
    client->UpdateHerdFeedStuffs(login, kHerd, doc->XML, {});
    EXPECT_TRUE(std::isnan(valueOf(barley, "Ash")));

    // record fields: the name changes, the identity does not
    auto record = programRead(client->GetHerdFeedStuff(login, kHerd, barley, {}));
    TDNDataSetTable &r = *record->GetTable("HerdFeedStuff");
    r.Edit();
    r.FieldByName("Name").SetAsString("Korn från Gården");
    r.FieldByName("AdvisorComment").SetAsString("Analys <2024> & \"vår\"");
    r.FieldByName("HarvestDate").SetAsDateTime(QDateTime(QDate(2024, 8, 20), QTime(0, 0)));
    r.Post();
    ASSERT_TRUE(record->UpdateData());
    auto after = programRead(client->UpdateHerdFeedStuffs(login, kHerd, record->XML, {}));
    TDNDataSetTable &a = *after->GetTable("HerdFeedStuff");
    // Letters outside ASCII, angle brackets, ampersand and quotes must come through the XML in
    // both directions unchanged.
    EXPECT_EQ(a.FieldByName("Name").AsString(), "Korn från Gården");
    EXPECT_EQ(a.FieldByName("AdvisorComment").AsString(), "Analys <2024> & \"vår\"");
    EXPECT_EQ(a.FieldByName("FormattedFeedStuffID").AsString(), barley);
    // A saved change leaves the record marked as not yet synchronised.
    EXPECT_TRUE(a.FieldByName("IsSyncDirty").AsBoolean());
    // Read straight from the table to check the stored form: ISO text with a time part, even for a
    // plain date.
    EXPECT_EQ(scalar(*client, "SELECT HarvestDate FROM HerdFeedStuff WHERE FormattedFeedStuffID = ?", {barley}).toString(),
              "2024-08-20T00:00:00");
}

TEST_F(HerdFeedStuffTest, AFaultyDocumentChangesNothing)
{
    const QString barley = add("008-0001");
    const double dm = valueOf(barley, "DM");
    auto doc = programRead(client->GetHerdFeedStuff(login, kHerd, barley, {}));
    TDNDataSetTable &v = *doc->GetTable("HerdParameterValue");
    // CP gets an acceptable value and DM a faulty one in the same document. If rows were stored
    // one by one, CP could be changed before DM is refused; the checks after the error show that
    // neither was.
    ASSERT_TRUE(v.Locate("FSTParameterID", "CP"));
    v.Edit();
    v.FieldByName("Value").SetAsFloat(99);
    v.Post();
    ASSERT_TRUE(v.Locate("FSTParameterID", "DM"));
    v.Edit();
    v.FieldByName("Value").SetAsFloat(1200);   // beyond 1000 g/kg
    v.Post();
    ASSERT_TRUE(doc->UpdateData());
    const QString error = errorOf([&] { client->UpdateHerdFeedStuffs(login, kHerd, doc->XML, {}); });
    EXPECT_TRUE(error.contains("ParameterValueValidationFailed")) << error.toStdString();
    EXPECT_NE(valueOf(barley, "CP"), 99);
    EXPECT_EQ(valueOf(barley, "DM"), dm);

    // a record without its required processing (a sender that does not check the schema)
    auto record = programRead(client->GetHerdFeedStuff(login, kHerd, barley, {}));
    TDNDataSetTable &r = *record->GetTable("HerdFeedStuff");
    // Relaxes the rule in this data set only, so that the empty field can be posted and sent; the
    // refusal then has to come from the component.
    r.FieldByName("ProcessingID").SetRequired(false);
    r.Edit();
    r.FieldByName("ProcessingID").Clear();
    r.FieldByName("Name").SetAsString("Nytt namn");
    r.Post();
    ASSERT_TRUE(record->UpdateData());
    EXPECT_TRUE(errorOf([&] { client->UpdateHerdFeedStuffs(login, kHerd, record->XML, {}); })
                    .contains("BusinessLogicValidationFailed"));
    // The new name was valid in itself, but it stood in the refused record and must not be stored
    // either.
    EXPECT_NE(programRead(client->GetHerdFeedStuff(login, kHerd, barley, {}))
                  ->GetTable("HerdFeedStuff")->FieldByName("Name").AsString(), "Nytt namn");

    // the same document sent for another herd: that herd has no such feedstuff
    EXPECT_TRUE(errorOf([&] { client->UpdateHerdFeedStuffs(login, herdKey(7, 1), doc->XML, {}); })
                    .contains("FeedStuffNotFound"));
    // not a document at all
    EXPECT_FALSE(errorOf([&] { client->UpdateHerdFeedStuffs(login, kHerd, "<HerdFeedStuffDataset>", {}); }).isEmpty());
    // Asked once more, as doc still holds CP 99 and was sent a second time, for the other herd.
    EXPECT_NE(valueOf(barley, "CP"), 99);
}

TEST_F(HerdFeedStuffTest, MixtureValuesComeFromTwoLevelsOfIngredients)
{
    // Three single feedstuffs for a tree of two levels: m1 holds barley and silage, m2 holds m1
    // and rape.
    const QString barley = add("008-0001"), silage = add("001-0002"), rape = add("009-0001");
    // The prices differ widely, so a wrong weighting shows in the mixture's price.
    update(barley, {{"Price_Kg", 170}});
    update(silage, {{"Price_Kg", 60}});
    update(rape, {{"Price_Kg", 350}});
    // Reads from the component on each call, so the same expression gives new values after an
    // update.
    auto v = [&](const QString &f, const char *p) { return valueOf(f, p); };

    // 4 and 6 kg dry matter, so barley counts for 40 % and silage for 60 % of values per kg dry
    // matter.
    const QString m1 = newMixture(1, "Grundblandning", {{barley, 4}, {silage, 6}});
    EXPECT_EQ(m1, "099-0001-001");
    // A mixture goes in as an ingredient by its formatted id like any feedstuff; it makes up 5 of
    // the 6 kg.
    const QString m2 = newMixture(2, "Fullfoder", {{m1, 5}, {rape, 1}});
    EXPECT_EQ(m2, "099-0002-001");
    EXPECT_EQ(scalar(*client, "SELECT CreateDate FROM HerdFeedStuff WHERE FormattedFeedStuffID = ?", {m1}).toString(),
              "2024-05-02T10:30:00");
    EXPECT_EQ(scalar(*client, "SELECT IsMixture FROM HerdFeedStuff WHERE FormattedFeedStuffID = ?", {m1}).toInt(), 1);

    // per kg dry matter: weighted by kg dry matter
    const double nel1 = (4 * v(barley, "NELp20") + 6 * v(silage, "NELp20")) / 10;
    EXPECT_NEAR(v(m1, "NELp20"), nel1, 1e-9);
    // Built on nel1 and not on the stored value of m1, so an error in the lower level shows here
    // too.
    EXPECT_NEAR(v(m2, "NELp20"), (5 * nel1 + 1 * v(rape, "NELp20")) / 6, 1e-9);
    // dry matter and price per kg feed: through the fresh weights
    const double fresh1 = 4000 / v(barley, "DM") + 6000 / v(silage, "DM");
    // With barley at 800 and silage at 300 g/kg, 4 and 6 kg dry matter weigh 5 and 20 kg fresh, so
    // the mixture has 10000 / 25 = 400 g/kg. Weighting DM by dry matter would give 500.
    EXPECT_NEAR(v(m1, "DM"), 10000 / fresh1, 1e-9);
    // In the same example 5 x 170 + 20 x 60 = 2050 for 25 kg, or 82 per kg feed. Per kg dry matter
    // that is 82 / 0.4 = 205, which the next check reaches by the plain weighting.
    EXPECT_NEAR(v(m1, "Price_Kg"), (4000 / v(barley, "DM") * 170 + 6000 / v(silage, "DM") * 60) / fresh1, 1e-9);
    EXPECT_NEAR(v(m1, "Price_KgDM"), (4 * v(barley, "Price_KgDM") + 6 * v(silage, "Price_KgDM")) / 10, 1e-6);
    // per kg NDF: weighted by the NDF
    const double ndfB = 4 * v(barley, "NDF"), ndfS = 6 * v(silage, "NDF");
    // iNDF is a share of the NDF, so an ingredient counts by the NDF it brings: 4 kg at 200 g and
    // 6 kg at 500 g give the weights 800 and 3000, not 4 and 6.
    EXPECT_NEAR(v(m1, "iNDF"), (ndfB * v(barley, "iNDF") + ndfS * v(silage, "iNDF")) / (ndfB + ndfS), 1e-9);
    QString origin;
    // Called for the origin alone; values of a mixture count as calculated.
    valueOf(m2, "CP", &origin);
    EXPECT_EQ(origin, "CAL");

    // the recipe as the program reads it
    auto recipe = programRead(client->GetRecipe(login, kHerd, m2));
    TDNDataSetTable &r = *recipe->GetTable("Ingredient");
    ASSERT_EQ(r.RecordCount(), 2);
    r.First();
    EXPECT_EQ(r.FieldByName("FormattedFeedStuffID").AsString(), m1);
    EXPECT_EQ(r.FieldByName("Amount").AsFloat(), 5);
    // The numbering given by newMixture() is kept.
    EXPECT_EQ(r.FieldByName("MixOrder").AsInteger(), 1);

    // an ingredient changes: both levels follow
    update(barley, {{"NELp20", 8.0}});
    const double nel1b = (4 * 8.0 + 6 * v(silage, "NELp20")) / 10;
    // No call touched the mixtures: updating the ingredient alone recomputes m1, and through it
    // m2.
    EXPECT_NEAR(v(m1, "NELp20"), nel1b, 1e-9);
    EXPECT_NEAR(v(m2, "NELp20"), (5 * nel1b + v(rape, "NELp20")) / 6, 1e-9);

    // saving the mixture with a new amount, as the mixture window does
    auto header = programRead(client->GetHerdFeedStuff(login, kHerd, m1, {}));
    TDNDataSetTable &h = *header->GetTable("HerdFeedStuff");
    h.Edit();
    h.FieldByName("Name").SetAsString("Grundblandning vår");
    h.Post();
    ASSERT_TRUE(header->UpdateData());
    auto recipe1 = programRead(client->GetRecipe(login, kHerd, m1));
    TDNDataSetTable &i1 = *recipe1->GetTable("Ingredient");
    // By formatted id, as the recipe rows carry it beside the numeric one.
    ASSERT_TRUE(i1.Locate("FormattedFeedStuffID", silage));
    i1.Edit();
    i1.FieldByName("Amount").SetAsFloat(4);
    i1.Post();
    ASSERT_TRUE(recipe1->UpdateData());
    // Header and recipe go together, so the new name and the new amount are saved in one call.
    auto saved = programRead(client->SaveMixture(login, kHerd, header->XML, recipe1->XML));
    EXPECT_EQ(saved->GetTable("HerdFeedStuff")->FieldByName("Name").AsString(), "Grundblandning vår");
    // The silage went from 6 to 4 kg, so the divisor is now 8.
    EXPECT_NEAR(v(m1, "NELp20"), (4 * 8.0 + 4 * v(silage, "NELp20")) / 8, 1e-9);

    // a cycle is refused and leaves the recipe as it was
    auto again = programRead(client->GetHerdFeedStuff(login, kHerd, m1, {}));
    // m2 already contains m1. Putting m2 into m1 would close the circle m1, m2, m1, and neither
    // could be calculated from its ingredients.
    auto recipe2 = programRead(client->GetRecipe(login, kHerd, m1));
    TDNDataSetTable &i2 = *recipe2->GetTable("Ingredient");
    i2.Append();
    // The mixture exists by now, so the row carries its real id and not the -1 of a new one.
    i2.FieldByName("FeedMixtureID").SetAsFloat(double(idOf(m1)));
    i2.FieldByName("FeedStuffID").SetAsFloat(double(idOf(m2)));
    i2.FieldByName("FormattedFeedStuffID").SetAsString(m2);
    i2.FieldByName("Amount").SetAsFloat(1);
    i2.FieldByName("MixOrder").SetAsInteger(3);
    i2.Post();
    ASSERT_TRUE(recipe2->UpdateData());
    const QString cycle = errorOf([&] { client->SaveMixture(login, kHerd, again->XML, recipe2->XML); });
    EXPECT_TRUE(cycle.contains("kan inte ingå i sig själv")) << cycle.toStdString();
    EXPECT_EQ(programRead(client->GetRecipe(login, kHerd, m1))->GetTable("Ingredient")->RecordCount(), 2);

    // an ingredient cannot go while a mixture holds it; a mixture can
    EXPECT_TRUE(errorOf([&] { client->DeleteHerdFeedStuff(login, kHerd, barley); }).contains(m1));
    // Nothing holds m2, as the attempt to put it into m1 was refused.
    client->DeleteHerdFeedStuff(login, kHerd, m2);
    EXPECT_TRUE(errorOf([&] { client->GetRecipe(login, kHerd, m2); }).contains("FeedStuffNotFound"));
    // Deleting m2 takes away its own recipe only; m1 was an ingredient of it and keeps both of its
    // rows.
    EXPECT_EQ(scalar(*client, "SELECT COUNT(*) FROM Ingredient WHERE FeedMixtureID = ?", {idOf(m1)}).toInt(), 2);
}

TEST_F(HerdFeedStuffTest, HerdRightsAndTheProbe)
{
    // Key 12345678, well formed, so that only the deny list can be the reason for the refusal.
    const qint64 denied = herdKey(12, 345678);
    client->Store().setDenied(denied, true);
    const QString deniedError = errorOf([&] { client->GetHerdFeedStuff(login, denied, "1-1", {}); });
    EXPECT_TRUE(deniedError.contains("HerdNotAuthorized")) << deniedError.toStdString();
    EXPECT_TRUE(errorOf([&] { client->AddNorForFeedStuff(login, denied, "008-0001", "", {}); })
                    .contains("HerdNotAuthorized"));

    // Asking for a feedstuff the herd does not have tells whether the herd is open: the right is
    // checked first, so "not found" means that it was granted.
    const QString probe = errorOf([&] { client->GetHerdFeedStuff(login, kHerd, "1-1", {}); });
    EXPECT_TRUE(probe.contains("FeedStuffNotFound")) << probe.toStdString();
    EXPECT_FALSE(probe.contains("HerdNotAuthorized"));

    // Outside the form in turn: zero, negative, herd number 0 (5000000), association 0 (999999)
    // and association 100 (100000001).
    for (qint64 invalid : {qint64(0), qint64(-1), qint64(5000000), qint64(999999), qint64(100000001)})
        EXPECT_TRUE(errorOf([&] { client->GetHerdFeedStuff(login, invalid, "1-1", {}); }).contains("HerdNotAuthorized"))
            << invalid;
    // The lowest and the highest key that are accepted, 1000001 and 99999999.
    for (qint64 valid : {herdKey(1, 1), herdKey(99, 999999)})
        EXPECT_TRUE(errorOf([&] { client->GetHerdFeedStuff(login, valid, "1-1", {}); }).contains("FeedStuffNotFound"))
            << valid;

    // a herd's feedstuffs are its own
    const QString barley = add("008-0001");
    // The neighbouring herd of the same association. The id is valid in kHerd, so it is looked up
    // together with the herd and not alone.
    EXPECT_TRUE(errorOf([&] { client->GetHerdFeedStuff(login, herdKey(5, 10051), barley, {}); })
                    .contains("FeedStuffNotFound"));
    EXPECT_TRUE(errorOf([&] { client->DeleteHerdFeedStuff(login, herdKey(5, 10051), barley); })
                    .contains("FeedStuffNotFound"));

    // the deny list lifted: granted again
    client->Store().setDenied(denied, false);
    // The error changes from the missing right to the missing feedstuff, so lifting the denial
    // works on the same client without a new login.
    EXPECT_TRUE(errorOf([&] { client->GetHerdFeedStuff(login, denied, "1-1", {}); }).contains("FeedStuffNotFound"));
}

TEST_F(HerdFeedStuffTest, TextsReachTheDatabaseAsValuesOnly)
{
    // Would end a quoted SQL text and start a statement of its own if it were pasted into one. It
    // is tried as an id, a name, a parameter in the list and a parameter to store.
    const QString hostile = "x'); DROP TABLE HerdFeedStuff; --";
    EXPECT_TRUE(errorOf([&] { client->GetHerdFeedStuff(login, kHerd, hostile, {}); }).contains("FeedStuffNotFound"));
    const QString barley = add("008-0001", hostile);
    auto doc = programRead(client->GetHerdFeedStuff(login, kHerd, barley, {hostile, "DM"}));
    EXPECT_EQ(doc->GetTable("HerdFeedStuff")->FieldByName("Name").AsString(), hostile);
    // The strange parameter matches nothing and is passed over, which leaves DM.
    EXPECT_EQ(doc->GetTable("HerdParameterValue")->RecordCount(), 1);
    // There is no such parameter in the document, so update() appends it as a new row, and the
    // component refuses the unknown name.
    EXPECT_TRUE(errorOf([&] { update(barley, {{hostile, 1}}); }).contains("ParameterValueValidationFailed"));
    // The table is still there and holds the one feedstuff added above.
    EXPECT_EQ(scalar(*client, "SELECT COUNT(*) FROM HerdFeedStuff").toInt(), 1);
}
