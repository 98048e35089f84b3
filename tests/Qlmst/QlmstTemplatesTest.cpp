// Templates in Common (slots, replacing, a failed save, fetching) and the
// mean level from the herd's lactation curves.
#include "QlmstHerd.h"

#include "Qlmst/QlmstPick.h"

#include <gtest/gtest.h>

using namespace qlmsttest;
using namespace qlmst;
using platform::ui::mrNo;
using platform::ui::mrYes;

namespace {

// Starts each test with ration 1 and an editor core made for it; the ration is added first because
// the core is asked for by its number.
struct Templates : QlmstHerd {
    Templates()
    {
        addRation(1, u"Ett"_s);
        core = makeCore(true, 1);
    }
    // Writes the name and definition rows but no column rows. KDRAS is 2 where a save from ration
    // 1 writes 1, so a later read tells an old definition from a replaced one.
    void addTemplate(int slot, const QString &name)
    {
        commonExec(u"INSERT INTO rv_sqnsthuv (IDLOPNR, BENAMN) VALUES (?, ?)"_s, {slot, name});
        commonExec(u"INSERT INTO rv_sqnstdef (IDLOPNR, BENAMN, KDRAS) VALUES (?, 'x', 2)"_s, {slot});
    }
    // Compares the name exactly, letter case included, so T4 and t4 count as different here; -1
    // means no template has that name.
    int slotOf(const QString &name)
    {
        const QVariant v = commonScalar(u"SELECT IDLOPNR FROM rv_sqnsthuv WHERE BENAMN = ?"_s, {name});
        return v.isValid() ? v.toInt() : -1;
    }
    std::unique_ptr<TQlmstEditCore> core;
};

} // namespace

TEST(QlmstTemplates, SlotsAndReplacing)
{
    Templates t;
    // Slots 1, 2 and 4 leave a gap, so the next new template must get 3, not 5.
    for (int s : {1, 2, 4})
        t.addTemplate(s, u"T"_s + QString::number(s));
    // The apostrophe would end a quoted SQL literal, so the name also checks that it reaches the
    // table intact.
    t.templateName = u"Sommar's"_s;
    t.core->SaveTemplate(true);
    EXPECT_EQ(t.slotOf(u"Sommar's"_s), 3);
    EXPECT_EQ(t.commonScalar(u"SELECT COUNT(*) FROM rv_sqnstkdef WHERE IDLOPNR = 3"_s).toInt(), 11);
    EXPECT_EQ(t.commonScalar(u"SELECT VIAVK3 FROM rv_sqnstkdef WHERE IDLOPNR = 3 AND IDQLMSTK = 1"_s).toInt(), 28);
    EXPECT_EQ(t.commonScalar(u"SELECT KDRAS FROM rv_sqnstdef WHERE IDLOPNR = 3"_s).toInt(), 1);

    // the same name in other letters: asked, and No saves nothing
    t.templateName = u"t4"_s;
    t.messages.clear();
    // The answer is queued before the call, because the question is put and answered inside
    // SaveTemplate.
    t.messages.answer(mrNo);
    t.core->SaveTemplate(true);
    EXPECT_EQ(t.messages.at(0).text, u"'t4' finns redan.\rVill du ersätta den?"_s);
    EXPECT_EQ(t.slotOf(u"T4"_s), 4);
    // Yes replaces the template of that slot
    t.messages.answer(mrYes);
    t.core->SaveTemplate(true);
    EXPECT_EQ(t.slotOf(u"T4"_s), -1);
    EXPECT_EQ(t.slotOf(u"t4"_s), 4);
    // One row means the old definition was replaced, not joined by a second one under the same
    // slot.
    EXPECT_EQ(t.commonScalar(u"SELECT COUNT(*) FROM rv_sqnstdef WHERE IDLOPNR = 4"_s).toInt(), 1);
    EXPECT_EQ(t.commonScalar(u"SELECT KDRAS FROM rv_sqnstdef WHERE IDLOPNR = 4"_s).toInt(), 1);

    // a cancelled editor keeps the templates
    t.core->Close(false);
    EXPECT_EQ(t.slotOf(u"Sommar's"_s), 3);

    TQlmstTemplates store(&t.commonDb());
    // Deleting returns the slot that was freed and takes the column rows with it; an unknown name
    // gives -1.
    EXPECT_EQ(store.DeleteTemplate(u"Sommar's"_s), 3);
    EXPECT_EQ(t.commonScalar(u"SELECT COUNT(*) FROM rv_sqnstkdef WHERE IDLOPNR = 3"_s).toInt(), 0);
    EXPECT_EQ(store.DeleteTemplate(u"Saknas"_s), -1);
}

TEST(QlmstTemplates, AFailedSaveLeavesTheOldTemplateWhole)
{
    Templates t;
    t.templateName = u"Kor"_s;
    t.core->SaveTemplate(true);
    ASSERT_EQ(t.slotOf(u"Kor"_s), 1);
    // ABORT undoes only the failing insert, not the statements before it, so the old template
    // survives only if the save rolls back as a whole. A TEMP trigger acts only on the connection
    // that created it.
    t.commonExec(u"CREATE TEMP TRIGGER fail_columns BEFORE INSERT ON rv_sqnstkdef WHEN NEW.IDQLMSTK = 5 "
                 u"BEGIN SELECT RAISE(ABORT, 'full'); END"_s);
    t.messages.clear();
    t.messages.answer(mrYes);
    t.core->SaveTemplate(true);
    EXPECT_EQ(t.messages.last().text, u"Kan inte spara 'Kor' !"_s);
    EXPECT_EQ(t.slotOf(u"Kor"_s), 1);
    EXPECT_EQ(t.commonScalar(u"SELECT COUNT(*) FROM rv_sqnstkdef WHERE IDLOPNR = 1"_s).toInt(), 11);

    // a full store refuses
    t.commonExec(u"DROP TRIGGER fail_columns"_s);
    // With Kor in slot 1, these fill 2 to 99, so no slot is left for a new name.
    for (int s = 2; s <= 99; ++s)
        t.commonExec(u"INSERT INTO rv_sqnsthuv (IDLOPNR, BENAMN) VALUES (?, ?)"_s, {s, u"M"_s + QString::number(s)});
    t.templateName = u"Ny"_s;
    t.core->SaveTemplate(true);
    EXPECT_EQ(t.messages.last().text, u"Kan inte spara 'Ny'. Fler än 99 st sparade!"_s);
    EXPECT_EQ(t.slotOf(u"Ny"_s), -1);
}

TEST(QlmstTemplates, FetchingKeepsTheNameAndLeavesUnknownReferencesEmpty)
{
    Templates t;
    t.commonExec(u"INSERT INTO rv_sqnsthuv (IDLOPNR, BENAMN) VALUES (7, 'Mall')"_s);
    // The definition carries another name than the header row, and neither may replace the
    // ration's own name.
    t.commonExec(u"INSERT INTO rv_sqnstdef (IDLOPNR, BENAMN, IDFSTGRP, IDDJGRP, KDRAS, ANTDFKLVKO, VILVIKTSKO) "
                 u"VALUES (7, 'Annan', 9, 1, 2, 14, NULL)"_s);
    // Column 12 has no counterpart among the ration's 11 columns and must not add one. The 40
    // animals are there to show that the count is not taken from the template.
    t.commonExec(u"INSERT INTO rv_sqnstkdef (IDLOPNR, IDQLMSTK, IDFSTTYP, ANDAGEKLVF, ANDJUR, VIAVK1, PCFETT) "
                 u"VALUES (7, 1, 1, 1, 40, 30, 4.4), (7, 12, 1, 1, 40, 30, 4.4)"_s);
    t.herdExec(u"UPDATE rv_bestypk SET ANDJUR = 3 WHERE IDQLMSTK = 10"_s);
    t.pickedSlot = 7;
    t.core->FetchTemplate();
    EXPECT_EQ(t.head(1, u"BENAMN"_s).toString(), u"Ett"_s);
    EXPECT_TRUE(t.head(1, u"IDFSTGRP"_s).isNull());   // alternative 9 does not exist here
    EXPECT_EQ(t.head(1, u"KDRAS"_s).toInt(), 2);
    EXPECT_EQ(t.head(1, u"ANTDFKLVKO"_s).toInt(), 14);
    EXPECT_TRUE(t.head(1, u"VILVIKTSKO"_s).isNull());
    EXPECT_TRUE(t.col(1, 1, u"ANDJUR"_s).isNull());
    EXPECT_EQ(t.col(1, 1, u"VIAVK1"_s).toInt(), 30);
    EXPECT_TRUE(t.col(1, 1, u"VIAVK2"_s).isNull());
    EXPECT_EQ(t.col(1, 10, u"ANDJUR"_s).toInt(), 3);   // no template row: left alone
    EXPECT_EQ(t.count(u"rv_bestypk"_s), 11);
    EXPECT_EQ(t.core->BesTyp.FieldByName(u"KDRAS"_s).AsInteger(), 2);   // the editor shows it
    t.messages.clear();
    // The reference emptied by the fetch must be filled in before the header validates; the
    // message comes first, then the abort.
    EXPECT_THROW(t.core->ValidateHeader(), platform::EAbort);
    EXPECT_EQ(t.messages.last().text, u"Foderstatsalternativ måste anges!"_s);
}

TEST(QlmstCurves, MeanLevelFromTheHerdsCurves)
{
    QlmstHerd h;
    h.addRation(1, u"Ett"_s);
    // Days 1 to 60 cover 30.44 days of month 1 and 29.56 of month 2, the weights w1 and w2 below.
    h.herdExec(u"UPDATE rv_bestypk SET ANDAGEKLVT = 60 WHERE IDQLMSTK = 1"_s);
    h.herdExec(u"UPDATE rv_bestypk SET ANDAGEKLV = 200 WHERE IDQLMSTK = 9"_s);
    auto core = h.makeCore(true, 1);
    core->UpdateAverageYield(true);
    EXPECT_EQ(h.messages.last().text, u"Medellaktationskurvor saknas!"_s);

    // class 2: 30 kg in month 1, 32 in month 2; class 3: 40 and 42; 40 and 60 animals
    for (int k = 1; k <= 3; ++k) {
        QString sql = u"INSERT INTO rv_beslaktk (KDDJUR, KDBER"_s;
        QString values = u") VALUES (?, 1"_s;
        QVariantList bound = {k};
        for (int n = 1; n <= 15; ++n) {
            // arg replaces all four markers with the month number; the values bound below must
            // keep this order: milk, fat, protein, animals.
            sql += u", KGMLKMAN%1, PCFETT%1, PCPROT%1, ANTDJUR%1"_s.arg(n);
            values += u", ?, ?, ?, ?"_s;
            // Class 1 gets 60 animals at 30 kg, so counting it would pull month 1 from 36 kg down
            // to 33.75.
            bound << (k == 3 ? 40 : 30) + 2 * (n - 1) << (k == 3 ? 4.0 : 4.4) << 3.4 << (k == 2 ? 40 : 60);
        }
        h.herdExec(sql + values + u')', bound);
    }
    h.messages.clear();
    h.messages.answer(mrNo);
    core->UpdateAverageYield(true);
    EXPECT_EQ(h.messages.at(0).text, u"Uppdatera medelavkastning, fett- och proteinhalt från medellaktationskurvor?"_s);
    EXPECT_TRUE(h.col(1, 1, u"VIAVK21"_s).isNull());
    h.messages.answer(mrYes);
    core->UpdateAverageYield(true);
    const double w1 = 30.44, w2 = 29.56;
    // Month 1 gives 36 kg and month 2 gives 38, weighted to about 36.99 and stored as 37.
    const double milk = (0.4 * (30 * w1 + 32 * w2) + 0.6 * (40 * w1 + 42 * w2)) / (w1 + w2);
    EXPECT_EQ(h.col(1, 1, u"VIAVK21"_s).toInt(), qRound(milk));
    EXPECT_DOUBLE_EQ(h.col(1, 1, u"PCFETT"_s).toDouble(), 4.2);   // 0.4 x 4.4 + 0.6 x 4.0 = 4.16
    EXPECT_DOUBLE_EQ(h.col(1, 1, u"PCPROT"_s).toDouble(), 3.4);
    // cull cows at day 200: month 7 alone, classes 2 and 3 (shares of month 7)
    EXPECT_EQ(h.col(1, 9, u"VIAVK21"_s).toInt(), qRound(0.4 * 42 + 0.6 * 52));
    EXPECT_EQ(h.col(1, 1, u"VIAVK1"_s).toInt(), 24);   // the other levels stay
}
