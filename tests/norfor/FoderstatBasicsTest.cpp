// The calculation object without the component's calculations: small
// functions, lists, breeds, limit lists, look-ups, notes, the price check, the
// animal data of type rations, young stock and checks, and the interpolated
// amounts.

#include "FoderstatFixture.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace ftest;
using namespace Qt::StringLiterals;

// Works on free functions, so it needs no herd or component. The expected values are fixed
// numbers, and the calls near a limit pin both sides of it.
TEST(FoderstatFunctions, SmallCalculations)
{
    // Animal types 1 and 2 give sex code 2, types 3 and 4 give 1, and an unknown type gives 0. The
    // same codes are the second index of Breeds and the KDKOEN of the breed rows, so a changed
    // mapping would pick the wrong weights.
    EXPECT_EQ(KoenFromDjurTyp(1), 2);
    EXPECT_EQ(KoenFromDjurTyp(2), 2);
    EXPECT_EQ(KoenFromDjurTyp(3), 1);
    EXPECT_EQ(KoenFromDjurTyp(4), 1);
    EXPECT_EQ(KoenFromDjurTyp(7), 0);
    EXPECT_EQ(AnimalParameterSuffix(2), u"_H"_s);
    EXPECT_EQ(AnimalParameterSuffix(4), u"_S"_s);
    EXPECT_EQ(AnimalParameterSuffix(1), QString());
    // The value at the upper point is passed before the value at the lower one: 10 + (22 - 20) /
    // (25 - 20) x (12 - 10) = 10.8. With the last two arguments swapped the result would be 11.2.
    EXPECT_DOUBLE_EQ(LinearInterpolate(22, 20, 25, 12, 10), 10.8);
    // A number counts as a value while its magnitude is below 1e180. The limit itself, with either
    // sign, and a null variant mean that there is none.
    EXPECT_TRUE(HasNorForValue(QVariant(1e179)));
    EXPECT_FALSE(HasNorForValue(QVariant(1e180)));
    EXPECT_FALSE(HasNorForValue(QVariant(-1e180)));
    EXPECT_FALSE(HasNorForValue(QVariant()));
    // close-up gestation day: breed 2 carries 278 days
    EXPECT_EQ(CloseUpGestDay(1, 2, 21, 30), 257);
    // Level 3 takes the second day count, 278 - 30 = 248, where level 1 took the first, 278 - 21 =
    // 257. Level 4 is calving itself, day 278, and a level outside the known ones gives 0.
    EXPECT_EQ(CloseUpGestDay(3, 2, 21, 30), 248);
    EXPECT_EQ(CloseUpGestDay(4, 2, 21, 30), 278);
    EXPECT_EQ(CloseUpGestDay(5, 2, 21, 30), 0);
    // heifers: conception = round(26 x 30.44) - 280 = 511
    EXPECT_EQ(HeiferGestDay(2, true, 500, 700, 1, 26), 89);
    // The day counts from conception to the middle of the interval. 500 to 700 has its middle at
    // 600, so 600 - 511 = 89; here the middle is 363, before day 511, and the result is 0 rather
    // than negative.
    EXPECT_EQ(HeiferGestDay(2, true, 300, 426, 1, 26), 0);     // conception after the middle
    // The middle is day 1000, and 1000 - 511 = 489 is past calving, hence the cap at 280.
    EXPECT_EQ(HeiferGestDay(2, true, 900, 1100, 1, 26), 280);  // capped at the gestation length
    // The same interval that gave 280 gives 0 for animal type 3, and below also for type 2 when
    // the flag is false, so both conditions must hold before a day is calculated.
    EXPECT_EQ(HeiferGestDay(3, true, 900, 1100, 1, 26), 0);
    EXPECT_EQ(HeiferGestDay(2, false, 900, 1100, 1, 26), 0);
}

// A caption is found after a known suffix such as _H, _S or _B is taken off the id. An unknown
// ending is left on, so milk_x does not become the caption of milk, and an id without a caption
// comes back unchanged.
TEST(FoderstatFunctions, ParameterCaptions)
{
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"milk", u"mjölkavkastning"}, {u"BW_birth_H", u"födelsevikt"}, {u"Lactation", u"kalvningsnummer"},
        {u"PricePerKgMilk", u"mjölkpris"}, {u"gest_day_S", u"dräktighetsdagar"}, {u"Carcass_B", u"slutvikt"},
        {u"Unknown_x", u"Unknown_x"}, {u"milk_x", u"milk_x"}};
    for (const auto &[id, caption] : cases)
        EXPECT_EQ(TFoderstatNF::AnimalParameterCaption(QString::fromUtf16(id)), QString::fromUtf16(caption));
}

// The id joins column and level with a hyphen, and parsing must give back the same two numbers.
// Text without a hyphen raises an exception instead of leaving the caller with a half-filled pair.
TEST(FoderstatFunctions, AnimalIds)
{
    EXPECT_EQ(TFoderstatNF::ColumnAnimalId(3, 12), u"3-12"_s);
    int column = 0, level = 0;
    TFoderstatNF::ParseAnimalId(u"3-12"_s, column, level);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(level, 12);
    EXPECT_THROW(TFoderstatNF::ParseAnimalId(u"7"_s, column, level), platform::EConvertError);
}

TEST(FoderstatObject, ListsOfAlternativesAndGroups)
{
    // The rows are written before the object is created, because the object is expected to have
    // its alternatives loaded as soon as it exists. The row of period 202612 must stay out of the
    // list.
    Herd h;
    h.exec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDANDRAD, KDUFSYSKRF) VALUES (202701, 2, 'Alternativ två långt', 1, 2)"_s);
    h.exec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDANDRAD, KDUFSYSKRF) VALUES (202701, 3, 'Tre', 0, 0)"_s);
    h.exec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (202612, 4, 'Fel period', 0)"_s);
    h.exec(u"UPDATE rv_besupp SET STALLTYP = 2"_s);
    // The update has no effect on an empty table, so a row is inserted in that case. Either way
    // the herd's housing is type 2 before the object reads it.
    if (h.scalar(u"SELECT count(*) FROM rv_besupp"_s).toInt() == 0)
        h.exec(u"INSERT INTO rv_besupp (STALLTYP) VALUES (2)"_s);
    auto o = h.object();
    EXPECT_EQ(o->Alternatives.Period, 202701);
    EXPECT_EQ(o->Alternatives.Count, 3);
    // The name is cut to 12 characters: "Alternativ" has ten, then come the space and the first
    // letter of the next word.
    EXPECT_EQ(o->Alternatives.Entries[2].Name, u"Alternativ t"_s);
    EXPECT_EQ(o->Alternatives.Strategy(2), u"Seperate"_s);
    EXPECT_EQ(o->Alternatives.Strategy(3), u"TMR"_s);
    // Alternative 4 exists, but in period 202612 and not in the current 202701, so its strategy is
    // empty like that of an unknown number.
    EXPECT_EQ(o->Alternatives.Strategy(4), QString());
    // no animal groups: the herd, stable from the herd's housing
    EXPECT_EQ(o->AnimalGroups.Groups[0].Name, u"Besättning"_s);
    // There is no group 7, so the question falls back to entry 0, the herd, whose housing type 2
    // reads "Tied up".
    EXPECT_EQ(o->StableOf(7), u"Tied up"_s);

    // These groups arrive after the object was created, so Load has to be called again before
    // StableOf can see them. Group 0 now comes from a row instead of being made up from the herd.
    h.exec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN, KDSTALLTYP, KDBETEAKT) VALUES (0, 'Alla', 1, 0)"_s);
    h.exec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN, KDSTALLTYP, KDBETEAKT) VALUES (1, 'Bundna', 2, 0)"_s);
    h.exec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN, KDSTALLTYP, KDBETEAKT) VALUES (2, 'Bete', 2, 1)"_s);
    ASSERT_TRUE(o->AnimalGroups.Load());
    EXPECT_EQ(o->StableOf(1), u"Tied up"_s);
    // Groups 1 and 2 have the same KDSTALLTYP 2 and differ in KDBETEAKT. When that is 1 it
    // outweighs the housing type, and the group counts as loose.
    EXPECT_EQ(o->StableOf(2), u"lose housing"_s);
    // The entries are changed in memory without another Load. The herd entry is set to a text that
    // group 2 did not have before, so the answer can come from the fallback alone.
    o->AnimalGroups.Groups[2].Stable.clear();
    o->AnimalGroups.Groups[0].Stable = u"Tied up"_s;
    EXPECT_EQ(o->StableOf(2), u"Tied up"_s);   // an empty stable is the herd's
}

TEST(FoderstatObject, BreedSettingsAndFallbacks)
{
    Herd h;
    // One row per breed and sex. The second row has two adult weights, 1000 for animal type 3 and
    // 800 for type 4, and zeros in the hull columns to test the missing value.
    h.exec(u"INSERT INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT, VIFVUXVIK2, VIKDHULL, KDHULLSTART, KDHULLSLUT) "
           "VALUES (2, 2, 42, 680, 0, 60, 3.5, 3.25), (2, 1, 45, 1000, 800, 70, 0, 0)"_s);
    auto o = h.object();
    EXPECT_EQ(o->Breeds[2][2].NorForRace, u"SLB"_s);
    // The animal type is turned into a sex before the look-up: type 1 reads the row with KDKOEN 2,
    // types 3 and 4 the row with KDKOEN 1. Types 3 and 4 share the birth weight 45 but not the
    // adult weight.
    EXPECT_EQ(o->BreedAdultWeight(2, 1), 680);
    EXPECT_EQ(o->BreedAdultWeight(2, 3), 1000);
    EXPECT_EQ(o->BreedAdultWeight(2, 4), 800);
    EXPECT_EQ(o->BreedBirthWeight(2, 4), 45);
    EXPECT_EQ(o->BreedHullStart(2, 2), 3.5);
    // A stored 0 comes back as -1 here, the mark for no value, whereas the adult weight of a breed
    // without a herd row stays 0 further down. Callers have to treat the two differently.
    EXPECT_EQ(o->BreedHullEnd(2, 3), -1);
    // Breeds 0 and 101 and animal type 5 lie outside the tables and give -1 instead of an access
    // beyond the array.
    EXPECT_EQ(o->BreedAdultWeight(0, 1), -1);
    EXPECT_EQ(o->BreedAdultWeight(101, 1), -1);
    EXPECT_EQ(o->BreedAdultWeight(2, 5), -1);
    // a breed of the common table without a herd row: names known, weights 0
    EXPECT_EQ(o->Breeds[4][2].NorForRace, u"JER"_s);
    EXPECT_EQ(o->BreedAdultWeight(4, 1), 0);
    // race: the breed, else the fallback, else the herd's dominant breed (SRB without animals)
    EXPECT_EQ(o->NorForRaceOf(4, 2), u"JER"_s);
    EXPECT_EQ(o->NorForRaceOf(0, 2), u"SLB"_s);
    EXPECT_EQ(o->NorForRaceOf(0, 0), u"SRB"_s);
    // The animals are added after the object was created and after a first question answered SRB,
    // so the dominant breed must be worked out anew at the call. Breed 2 has two rows against one
    // for breed 4, and breed number 150 is unknown, which leads to this fallback.
    h.exec(u"INSERT INTO rv_indakt (KDRAS1, KDRAS2, ANLAKT) VALUES (2, 0, 1), (2, 0, 2), (0, 4, 1)"_s);
    EXPECT_EQ(o->NorForRaceOf(150, 0), u"SLB"_s);
    double mn = 0, mx = 0;
    EXPECT_TRUE(o->GetAnimalParamLimits(u"BW_cur"_s, mn, mx));
    EXPECT_EQ(mn, 250);
    // Race is a text parameter without numeric limits, so the function returns false.
    EXPECT_FALSE(o->GetAnimalParamLimits(u"Race"_s, mn, mx));
    // Clearing the variable keeps the next check from passing on the 250 left by the first call.
    mn = 0;
    EXPECT_TRUE(o->GetAnimalParamLimits(u"bw_CUR"_s, mn, mx));   // ids without regard to case
    EXPECT_EQ(mn, 250);
    EXPECT_TRUE(o->IsAnimalParameter(u"PricePerKgLW"_s));
    // Unlike the look-up of limits, this test of the name does regard case, so an id has to be
    // spelled exactly.
    EXPECT_FALSE(o->IsAnimalParameter(u"pricePerKgLW"_s));
}

TEST(FoderstatObject, RecommendedLimitListAndLookups)
{
    // Feed 11 has 350 g dry matter per kg and feed 12 has 0, which gives the conversion factors
    // below both a normal case and the division by zero to avoid.
    Herd h;
    h.addFeed(11, u"001-0001-001"_s, 350);
    h.addFeed(12, u"001-0002-001"_s, 0);
    // Group 3 of the table holds the parameters with recommended limits and group 2 the results to
    // show. The object reads the results of report 51 by itself, while the test hands over the
    // limit rows.
    h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID, KDCALC) VALUES (3, 1, 0, 'DMI', 0), (3, 1, 1, 'ECM_NEL', 0)"_s);
    h.exec(u"INSERT INTO rv_rappdefnf (IDGROUP, IDREPORT, SORTORDER, PARAMID) VALUES (2, 51, 0, 'DMI'), (2, 51, 1, 'NEL_bal')"_s);
    auto o = h.object();
    EXPECT_EQ(o->ResultParams, (QStringList{u"DMI"_s, u"NEL_bal"_s}));
    auto rapp = std::make_unique<TUniTable>(h.db.CurBesConnection->database(), u"rv_rappdefnf"_s);
    rapp->SetFilterSQL(u"IDGROUP = 3"_s);
    rapp->Open();
    o->BuildCalcParamArray(*rapp, 1);
    // With KDCALC 0 on both rows no parameter is chosen by the user. The call with 1 still asks
    // for NEL, and ECM_NEL goes to the separate list of extra limits instead of into the array.
    EXPECT_TRUE(o->CalcParams.isEmpty());
    EXPECT_EQ(o->CalcParamArray, QStringList{u"NEL"_s});
    EXPECT_EQ(o->ExtraLimitParams, QStringList{u"ECM_NEL"_s});
    // The list is emptied by hand, so the check after the second build shows that this build adds
    // nothing to it.
    o->ExtraLimitParams.clear();
    h.exec(u"UPDATE rv_rappdefnf SET KDCALC = 1 WHERE PARAMID = 'DMI' AND IDGROUP = 3"_s);
    // The table was opened before the update, so its rows are read again; otherwise the second
    // build would work on the old KDCALC.
    rapp->Refresh();
    o->BuildCalcParamArray(*rapp, 0);
    EXPECT_EQ(o->CalcParamArray, QStringList{u"DMI"_s});
    EXPECT_TRUE(o->ExtraLimitParams.isEmpty());

    // feed look-ups and the note of a feed outside the herd's table (once)
    TClientDataSet clone;
    // The object gets its own cursor over the herd's feeds. Its look-ups can then move the
    // position without moving that of the data module's list.
    o->HerdFeeds = std::make_unique<TClientDataSet>();
    CloneClientCursor(h.herdFeeds, *o->HerdFeeds, true);
    o->MissingNote.clear();
    // The look-up also leaves the cursor on the feed found, and DmFactor, which takes no feed,
    // reads the dry matter there. Calling them in another order would convert with the previous
    // feed's content.
    EXPECT_EQ(o->HerdFeedStuffIdOf(u"001-0001-001"_s), 11);
    // True gives the factor from fresh weight to dry matter, 350 / 1000 = 0.35, and false the way
    // back, 1000 / 350 = 2.857. A dry matter of 0 gives 1 both ways, so amounts pass through
    // unchanged.
    EXPECT_DOUBLE_EQ(o->DmFactor(true), 0.35);
    EXPECT_DOUBLE_EQ(o->DmFactor(false), 1000.0 / 350);
    EXPECT_EQ(o->HerdFeedStuffIdOf(u"001-0002-001"_s), 12);
    EXPECT_DOUBLE_EQ(o->DmFactor(true), 1);
    EXPECT_DOUBLE_EQ(o->DmFactor(false), 1);
    o->CalcOk = true;
    // An unknown feed gives -1, clears CalcOk and adds a note. The second unknown feed must not
    // add the same note again.
    EXPECT_EQ(o->HerdFeedStuffIdOf(u"009-0009-009"_s), -1);
    EXPECT_EQ(o->HerdFeedStuffIdOf(u"009-0009-008"_s), -1);
    EXPECT_FALSE(o->CalcOk);
    EXPECT_EQ(o->MissingNote, u", fodermedel i besättningstabellen"_s);
    EXPECT_EQ(o->FormattedIdOf(12), u"001-0002-001"_s);
    EXPECT_EQ(o->FormattedIdOf(99), QString());
    // A note already in the text is skipped, so a cause met in several levels or feeds reaches the
    // user once.
    o->AddMissingNote(u", optimeringsinställningar"_s);
    o->AddMissingNote(u", optimeringsinställningar"_s);
    EXPECT_EQ(o->MissingNote, u", fodermedel i besättningstabellen, optimeringsinställningar"_s);
}

TEST(FoderstatObject, FeedPriceCheck)
{
    Herd h;
    // The last two arguments are Price_Kg and PriceActual_Kg. Feeds 1 to 3 lack the first in three
    // ways, as 0, null and 1e180, and feed 4 has a good first price but -1 as the second.
    h.addFeed(1, u"001-0001-001"_s, 350, 0.0, 100.0);
    h.addFeed(2, u"001-0002-001"_s, 880, QVariant(), 100.0);
    h.addFeed(3, u"001-0003-001"_s, 880, 1e180, 100.0);
    h.addFeed(4, u"001-0004-001"_s, 880, 250.0, -1.0);
    // The ration row leads to the feeds through its alternative: rv_bestyp points to alternative 2
    // with all four feeds, rv_besudf to alternative 3 with feed 4.
    h.exec(u"INSERT INTO rv_bestyp (IDQLMST, IDFSTGRP) VALUES (1, 2)"_s);
    h.exec(u"INSERT INTO rv_besudf (IDUDFST, IDFSTGRP) VALUES (1, 3)"_s);
    for (int i = 1; i <= 4; ++i)
        h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 2, ?, ?)"_s,
               {i, u"001-000%1-001"_s.arg(i)});
    h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202701, 3, 1, '001-0004-001')"_s);
    // Feed 1 has no optimisation price, so if this old period were read, the check of alternative
    // 3 would fail.
    h.exec(u"INSERT INTO rv_besffod (IDPNR, IDFSTGRP, IDRADNR, IDFODNR) VALUES (202612, 3, 1, '001-0001-001')"_s);
    auto o = h.object();
    o->HerdFeeds = std::make_unique<TClientDataSet>();
    CloneClientCursor(h.herdFeeds, *o->HerdFeeds, true);
    EXPECT_FALSE(o->LoadFeedPrices(u"rv_bestyp"_s, u"Price_Kg"_s, u"idqlmst = 1"_s));
    EXPECT_EQ(o->MissingNote, u", optimeringspris för foder 001-0001-001, 001-0002-001 och 001-0003-001"_s);
    // The result is false on the second call too, but the note is not repeated. The return value
    // and the note must therefore be judged apart.
    EXPECT_FALSE(o->LoadFeedPrices(u"rv_bestyp"_s, u"Price_Kg"_s, u"idqlmst = 1"_s));   // not twice
    EXPECT_EQ(o->MissingNote.count(u"optimeringspris"_s), 1);
    o->MissingNote.clear();
    EXPECT_TRUE(o->LoadFeedPrices(u"rv_besudf"_s, u"Price_Kg"_s, u"idudfst = 1"_s));   // only the latest period
    EXPECT_FALSE(o->LoadFeedPrices(u"rv_besudf"_s, u"PriceActual_Kg"_s, u"idudfst = 1"_s));
    EXPECT_EQ(o->MissingNote, u", gårdspris för foder 001-0004-001"_s);
    // A condition that continues with OR raises a database error; a plain false would look like a
    // missing price.
    EXPECT_THROW(o->LoadFeedPrices(u"rv_bestyp"_s, u"Price_Kg"_s, u"idqlmst = 1 OR 1=1"_s), platform::EDatabaseError);
}

// ---- Animal data ---------------------------------------------------------------------------------

namespace {
// The parameter rows of one animal of the document the object built: "id=value".
QStringList parameters(TFoderstatNF &o, const QString &animal)
{
    // Leaves the animal table at its end, so callers must not rely on its position. Numbers are
    // written with six significant digits, which turns a sum like 0.7 x 640 + 0.3 x 560 into
    // exactly "616".
    QStringList out;
    TDNDataSetTable *t = o.AnimalValueTable;
    for (t->First(); !t->Eof(); t->Next()) {
        if (t->FieldByName(u"AnimalID"_s).AsString() != animal)
            continue;
        const TField &d = t->FieldByName(u"DecimalValue"_s);
        // Each row fills either the number or the text, so a null DecimalValue means that the
        // value is in StringValue.
        out << t->FieldByName(u"AnimalParameterID"_s).AsString() + u'=' +
                   (d.IsNull() ? t->FieldByName(u"StringValue"_s).AsString() : QString::number(d.AsFloat()));
    }
    return out;
}
} // namespace

TEST(FoderstatAnimals, CowLevels)
{
    Herd h;
    h.exec(u"INSERT INTO rv_besrasins (KDRAS, KDKOEN, VIFOEDVIKT, VIFVUXVIKT, VIKDHULL, KDHULLSTART, KDHULLSLUT) "
           "VALUES (2, 2, 42, 680, 60, 3.5, 3.25)"_s);
    h.exec(u"UPDATE rv_besvar SET PROREECM = 420, KDFKTILL = 1, VIKGFKTILL = 0.3"_s);
    h.exec(u"INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (202701, 1, 'Ett', 0)"_s);
    // PCFK 30 and KDFKIKO 1 make a level a mix of 30 % first-calvers and 70 % older cows, and the
    // weights of both are given here for the expected averages.
    h.exec(u"INSERT INTO rv_bestyp (IDQLMST, IDFSTGRP, KDRAS, IDDJGRP, KDFKIKO, PCFK, VILVIKTFK, VILVIKTSKO, VILVIKTSFK, "
           "ANTDFKLVKO, ANTDFKLVFK) VALUES (1, 1, 2, 0, 1, 30, 560, 650, 560, 21, 30)"_s);
    h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, VIAVK2, VIAVK3, PCFETT, PCPROT, VILEVVIKT, ANDAGEKLV, ANDRDAG) "
           "VALUES (1, 1, 1, 1, 30, 35, 4.2, 3.4, 640, 100, 60)"_s);
    // Columns 2 and 3 are the far-off and close-up dry cows. They have no yields, since their
    // levels are fixed groups and not milk amounts.
    h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP) VALUES (1, 2, 1, 4), (1, 3, 1, 5)"_s);
    h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, VIAVK1, PCPROT, VILEVVIKT) VALUES (1, 4, 1, 2, 25, 3.3, 560)"_s);
    auto o = h.object();
    ASSERT_TRUE(o->PrepareAnimalDataset());
    auto typ = std::make_unique<TUniTable>(h.db.CurBesConnection->database(), u"rv_bestyp"_s);
    auto typk = std::make_unique<TUniTable>(h.db.CurBesConnection->database(), u"rv_bestypk"_s);
    typ->Open();
    typk->SetIndexFieldNames(u"IDQLMSTK"_s);
    typk->Open();
    o->HerdFeeds = std::make_unique<TClientDataSet>();
    CloneClientCursor(h.herdFeeds, *o->HerdFeeds, true);
    // The steps the public calculations take before building are set by hand here: bind the rows
    // and the level range, then clear the note and the flag, which otherwise carry over from the
    // column before. A failed ASSERT in here leaves the lambda, not the test.
    auto build = [&](int column, int first, int last) {
        ASSERT_TRUE(typk->Locate(u"IDQLMSTK"_s, column));
        o->Bind(typ.get(), typk.get(), first, last, 0);
        o->MissingNote.clear();
        o->CalcOk = true;
        o->MilkPrice = 420;
        o->FirstCalverGainOn = true;
        o->FirstCalverGain = 0.3;
        o->BuildCowAnimals();
    };
    // lactating column, levels 1..21: level 1 has no yield and no animal
    build(1, 1, 21);
    // Column 1 has yields at levels 2 and 3 alone, so the range 1 to 21 gives two animals and the
    // empty levels are passed over without a note.
    EXPECT_EQ(o->AnimalTable->RecordCount(), 2);
    EXPECT_TRUE(o->CalcOk) << o->MissingNote.toStdString();
    const QStringList l2 = parameters(*o, u"1-2"_s);
    EXPECT_TRUE(l2.contains(u"Animal_ID=1-2"_s));
    EXPECT_TRUE(l2.contains(u"Dry=No"_s));
    EXPECT_TRUE(l2.contains(u"Race=SLB"_s));
    EXPECT_TRUE(l2.contains(u"FeedingStrategy=TMR"_s));
    EXPECT_TRUE(l2.contains(u"f_milk=42"_s));
    EXPECT_TRUE(l2.contains(u"BW_cur=616"_s)) << l2.join(u' ').toStdString();   // 0.7 x 640 + 0.3 x 560
    // The first-calvers' gain is spread over the group: 0.3 kg x 30 % = 0.09.
    EXPECT_TRUE(l2.contains(u"gain_P1=0.09"_s));
    EXPECT_TRUE(l2.contains(u"gest_day=60"_s));
    EXPECT_TRUE(l2.contains(u"PricePerKgECM=420"_s));
    EXPECT_TRUE(l2.contains(u"BW_exp=680"_s));
    EXPECT_TRUE(l2.contains(u"Lactation=2"_s));
    EXPECT_FALSE(l2.join(u' ').contains(u"change_BCS"_s));

    // far-off dry cows fed with the first-calvers: 0.7 x 650 + 0.3 x 560 = 623
    o->PrepareAnimalDataset();
    build(2, 1, 2);
    EXPECT_TRUE(parameters(*o, u"2-1"_s).contains(u"BW_cur=623"_s));
    EXPECT_TRUE(parameters(*o, u"2-1"_s).contains(u"gest_day=220"_s));
    EXPECT_TRUE(parameters(*o, u"2-2"_s).contains(u"Dry=Yes"_s));
    EXPECT_TRUE(parameters(*o, u"2-1"_s).contains(u"f_milk=0"_s));   // -1 clamped to the minimum

    // close-up level 1 of breed 2 with 21 days before calving
    o->PrepareAnimalDataset();
    build(3, 1, 4);
    EXPECT_TRUE(parameters(*o, u"3-1"_s).contains(u"gest_day=257"_s));
    // Levels 1 and 2 of a close-up column are older cows, 3 and 4 first-calvers, so the lactation
    // number changes within one column.
    EXPECT_TRUE(parameters(*o, u"3-3"_s).contains(u"Lactation=1"_s));

    // a first-calver level with yield but without fat: mandatory fat missing, noted once
    o->PrepareAnimalDataset();
    build(4, 1, 1);
    EXPECT_FALSE(o->CalcOk);
    EXPECT_EQ(o->MissingNote, u", parametervärde fetthalt för avkastningsnivå 25"_s);

    // no milk price: noted, and the value still sent (clamped)
    o->PrepareAnimalDataset();
    ASSERT_TRUE(typk->Locate(u"IDQLMSTK"_s, 1));
    o->Bind(typ.get(), typk.get(), 2, 2, 1);
    o->MissingNote.clear();
    o->CalcOk = true;
    o->MilkPrice = -1;
    o->MilkPriceValue();
    o->MilkPriceValue();
    EXPECT_EQ(o->MissingNote, u", mjölkpris"_s);
    // The same missing price under kind 2 is no error: the value is 0 and CalcOk stays true.
    o->Bind(typ.get(), typk.get(), 2, 2, 2);
    o->CalcOk = true;
    EXPECT_EQ(o->MilkPriceValue(), 0);   // auto-balancing sends 0
    EXPECT_TRUE(o->CalcOk);

    // captions of levels in messages
    typk->Locate(u"IDQLMSTK"_s, 1);
    // The type comes from the argument and not from the current row, which stays on column 1
    // throughout. A level without yield gives a single space, and the close-up levels name the
    // group and its days before calving.
    EXPECT_EQ(o->ColumnCaption(1, 2, u"21"_s, u"30"_s), u"Avkastning (2): 30"_s);
    EXPECT_EQ(o->ColumnCaption(1, 1, u"21"_s, u"30"_s), u" "_s);
    EXPECT_EQ(o->ColumnCaption(5, 1, u"21"_s, u"30"_s), u"Äldre kor -21 f klv"_s);
    EXPECT_EQ(o->ColumnCaption(5, 4, u"21"_s, u"30"_s), u"1:a kalvare vid klv"_s);
    EXPECT_EQ(o->ColumnCaption(4, 2, u"21"_s, u"30"_s), u"1:a kalvare"_s);
}

TEST(FoderstatAnimals, YoungStockAndCheckValues)
{
    Herd h;
    // Ration 1 goes by weight, KDUDFTYP 0, and is for live animals, so FOM and TOM are kg. Ration
    // 2 goes by age and is for slaughter, where the same columns are days and VISLVIKT is a
    // carcass weight.
    h.exec(u"INSERT INTO rv_besudf (IDUDFST, KDUDFTYP, KDDJTYP, KDRAS, KDLIV, KDSTALLTYP, VISTVIKT, VISLVIKT, ANMANSL, PRAVRAKN) "
           "VALUES (1, 0, 2, 1, 1, 2, 40, 600, 26, 15.5)"_s);
    h.exec(u"INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, FOM, TOM, VITILLVXTD, ANDJUR, ANSTAALDER) "
           "VALUES (1, 1, 1, 200, 300, 800, 12, 300)"_s);
    h.exec(u"INSERT INTO rv_besudf (IDUDFST, KDUDFTYP, KDDJTYP, KDRAS, KDLIV, VISLVIKT, PRAVRAKN) VALUES (2, 1, 3, 1, 0, 330, 40)"_s);
    h.exec(u"INSERT INTO rv_besudfk (IDUDFST, IDUDFSTK, KDAKTIV, FOM, TOM) VALUES (2, 1, 1, 150, 239)"_s);
    auto o = h.object();
    ASSERT_TRUE(o->PrepareAnimalDataset());
    auto udf = std::make_unique<TUniTable>(h.db.CurBesConnection->database(), u"rv_besudf"_s);
    auto udfk = std::make_unique<TUniTable>(h.db.CurBesConnection->database(), u"rv_besudfk"_s);
    udf->Open();
    udfk->Open();
    o->HerdFeeds = std::make_unique<TClientDataSet>();
    CloneClientCursor(h.herdFeeds, *o->HerdFeeds, true);

    ASSERT_TRUE(udf->Locate(u"IDUDFST"_s, 1));
    ASSERT_TRUE(udfk->Locate(u"IDUDFST"_s, 1));
    // Both ends of the interval count, so 200 to 300 kg is 101 kg. At 800 g a day that takes 126
    // whole days, added to the starting age of 300.
    EXPECT_EQ(TFoderstatNF::IntervalEndAge(*udfk, *udf), 426);   // 101 / 0.8 = 126.25 days
    EXPECT_EQ(TFoderstatNF::GrowthIntervalText(0, u"150"_s, u"200"_s), u"Beräkna på vikt 150-200 kg"_s);
    o->Bind(udf.get(), udfk.get(), 1, 1, 0);
    o->CalcOk = true;
    o->MissingNote.clear();
    ASSERT_TRUE(o->AddYoungStockAnimal(*udfk));
    QStringList p = parameters(*o, u"1"_s);
    EXPECT_TRUE(p.contains(u"animal_count=12"_s));
    // The animal is placed in the middle of its interval, (200 + 300) / 2 = 250 kg. Its age is
    // left out because this ration is defined by weight.
    EXPECT_TRUE(p.contains(u"BW_cur_H=250"_s));
    EXPECT_FALSE(p.join(u' ').contains(u"Age_actual_day_H"_s));
    EXPECT_TRUE(p.contains(u"BW_end_H=600"_s));
    EXPECT_FALSE(p.join(u' ').contains(u"Carcass_H"_s));
    EXPECT_FALSE(p.join(u' ').contains(u"PricePerKgCW_H"_s));   // NorFor has the live-weight price
    EXPECT_TRUE(p.contains(u"PricePerKgLW=15.5"_s));
    EXPECT_TRUE(p.contains(u"Stable=Tied up"_s));
    EXPECT_TRUE(p.contains(u"Race=SRB"_s));

    // a slaughter bull by age: the carcass weight, no final live weight
    ASSERT_TRUE(udf->Locate(u"IDUDFST"_s, 2));
    ASSERT_TRUE(udfk->Locate(u"IDUDFST"_s, 2));
    // By age the result is the number of days with both ends counted, 239 - 150 + 1 = 90.
    EXPECT_EQ(TFoderstatNF::IntervalEndAge(*udfk, *udf), 90);
    // Both animals have the id "1", so the dataset is prepared again; otherwise the heifer's rows
    // would be read together with the bull's.
    o->PrepareAnimalDataset();
    o->Bind(udf.get(), udfk.get(), 1, 1, 0);
    // True means that the animal was added, not that its data are complete: the missing start
    // weight shows in CalcOk and in the note.
    ASSERT_TRUE(o->AddYoungStockAnimal(*udfk));
    p = parameters(*o, u"1"_s);
    EXPECT_TRUE(p.contains(u"Carcass_B=330"_s));
    EXPECT_FALSE(p.join(u' ').contains(u"BW_end_B"_s));
    EXPECT_TRUE(p.contains(u"PricePerKgCW_B=40"_s));
    // The middle of 150 and 239 is 194.5, sent as the whole day 194.
    EXPECT_TRUE(p.contains(u"Age_actual_day_B=194"_s));
    EXPECT_FALSE(o->CalcOk);   // the bull's start weight is mandatory and empty
    EXPECT_TRUE(o->MissingNote.contains(u", parametervärde startvikt för Beräkna på ålder 150-239 dagar"_s));

    // a cow check without produced milk: milk and fat sent as -1, clamped
    h.exec(u"INSERT INTO rv_besefk (IDEFK, KDEFKTYP, KDRAS) VALUES (1, 0, 1)"_s);
    h.exec(u"INSERT INTO rv_besefkk (IDEFK, IDEFKTYP, ANDJUR, VILEVVIKT, ANDAGEKLV) VALUES (1, 1, 10, 600, 120)"_s);
    auto efk = std::make_unique<TUniTable>(h.db.CurBesConnection->database(), u"rv_besefk"_s);
    auto efkk = std::make_unique<TUniTable>(h.db.CurBesConnection->database(), u"rv_besefkk"_s);
    // Both tables hold one row, so opening them already places the cursors where Bind needs them.
    efk->Open();
    efkk->Open();
    o->PrepareAnimalDataset();
    o->Bind(efk.get(), efkk.get(), 1, 1, 0);
    ASSERT_TRUE(o->AddFeedingCheckAnimal(*efkk));
    p = parameters(*o, u"1"_s);
    EXPECT_TRUE(p.contains(u"milk=0"_s));
    EXPECT_TRUE(p.contains(u"f_milk=0"_s));
    EXPECT_TRUE(p.contains(u"Delivery_pct=100"_s));
    EXPECT_TRUE(p.contains(u"Dry=No"_s));
    // The value Animal_ID has the form column and level, with 0 for a check without levels, while
    // the key of the rows is plain "1".
    EXPECT_TRUE(p.contains(u"Animal_ID=1-0"_s));
    EXPECT_EQ(TFoderstatNF::FeedingCheckCategoryText(*efkk, *efk), u"Äldre kor"_s);
}

TEST(FoderstatAmounts, InterpolatedBetweenLevels)
{
    Herd h;
    // The four columns cover a full set of yields, a gap at level 2, a column number of two digits
    // and an inactive column. They share the feed and its amounts, so differences come from the
    // yields and KDAKTIV.
    h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, VIAVK1, VIAVK2, VIAVK3) VALUES (1, 1, 1, 1, 20, 25, 30)"_s);
    h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, VIAVK1, VIAVK3) VALUES (1, 2, 1, 1, 20, 30)"_s);
    h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, VIAVK1, VIAVK2) VALUES (1, 10, 1, 1, 20, 30)"_s);
    h.exec(u"INSERT INTO rv_bestypk (IDQLMST, IDQLMSTK, KDAKTIV, IDFSTTYP, VIAVK1, VIAVK2) VALUES (1, 3, 0, 1, 20, 30)"_s);
    for (int column : {1, 2, 3, 10})
        h.exec(u"INSERT INTO rv_besqlm (IDQLMST, IDQLMSTK, IDRADNR, IDFODNR, VIGIVA1, VIGIVA2, VIGIVA3) VALUES (1, ?, 1, 'A', 10, 12, 15)"_s,
               {column});
    TClientDataSet table;
    InterpolateQlmstAmounts(table, 1);
    ASSERT_TRUE(table.Active());
    // One row per whole kg of milk from 20 to 30 for the single feed; the columns share these rows
    // and each has its own amount field.
    EXPECT_EQ(table.RecordCount(), 11);
    auto amount = [&](int yield, int column) {
        // The text "none" stands for a missing row. It is neither null nor a matching number, so
        // it fails both kinds of check instead of passing as an empty amount.
        return table.Locate(u"IDAVK;IDFODNR"_s, QVariantList{yield, u"A"_s})
                   ? table.FieldByName(u"VIGIVA"_s + QString::number(column)).Value()
                   : QVariant(u"none"_s);
    };
    // Between 20 and 25 kg: 10 + 2/5 x (12 - 10) = 10.8. At 27 kg the next pair applies: 12 + 2/5
    // x (15 - 12) = 13.2.
    EXPECT_NEAR(amount(22, 1).toDouble(), 10.8, 1e-9);
    EXPECT_NEAR(amount(27, 1).toDouble(), 13.2, 1e-9);
    EXPECT_DOUBLE_EQ(amount(30, 1).toDouble(), 15);
    // the gap of column 2: only the own yields (level 3's from its own store? no: levels end at 19 + 1)
    EXPECT_DOUBLE_EQ(amount(20, 2).toDouble(), 10);
    // Without a yield at level 2 no line is drawn from level 1 to level 3, so the yields between
    // stay null.
    EXPECT_TRUE(amount(25, 2).isNull());
    EXPECT_TRUE(amount(22, 3).isNull());   // inactive column
    // a second call adds to the same table
    h.exec(u"UPDATE rv_besqlm SET VIGIVA1 = 11 WHERE IDQLMSTK = 1"_s);
    InterpolateQlmstAmounts(table, 1);
    // The row for 20 kg is overwritten; a second row for the same yield and feed would leave the
    // old 10 to be found first.
    EXPECT_DOUBLE_EQ(amount(20, 1).toDouble(), 11);
}

TEST(FoderstatObject, CreationNeedsTheComponent)
{
    Herd h;
    // The default constructor takes its sources from this shared setting. Without a way to create
    // the component it throws, so no half-working object comes into being.
    SetFoderstatNFSources({});
    EXPECT_THROW(TFoderstatNF o, platform::Exception);
    SetFoderstatNFSources(h.sources());
    TFoderstatNF o;
    EXPECT_NE(o.XmlClient, nullptr);
    EXPECT_EQ(o.LoginId(), u"login"_s);
    // The setting outlives the test, so it is emptied while the herd still exists.
    SetFoderstatNFSources({});
}
