// Young-stock templates in Common: slots per basis, replacing, refusing the
// 50th, failures that change nothing, and fetching into a ration.
#include "UdfHerd.h"

#include "Udf/UdfPick.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace udftest;
using platform::ui::mrNo;
using platform::ui::mrOk;
using platform::ui::mrYes;

namespace {

void fillBasis(UdfHerd &herd, int basis, int count)
{
    for (int i = 1; i <= count; ++i)
        herd.commonExec(u"INSERT INTO rv_sudfhuv (IDLOPNR, KDUDFTYP, BENAMN) VALUES (?, ?, ?)"_s,
                        {basis * udf::kSlotsPerBasis + i, basis, u"Mall %1"_s.arg(i)});
}

QString commonDump(UdfHerd &herd)
{
    QStringList out;
    for (const QString &t : {u"rv_sudfhuv"_s, u"rv_sudfdef"_s, u"rv_sudfkdef"_s}) {
        QSqlQuery q = herd.commonDb().query(u"SELECT * FROM "_s + t + u" ORDER BY 1, 2"_s);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            out << t + u':' + cells.join(u'|');
        }
    }
    return out.join(u'\n');
}

} // namespace

TEST(UdfTemplates, SlotsPerBasisAndTheFiftiethRefused)
{
    UdfHerd herd;
    herd.addRation(1, u"Kvigor"_s);
    fillBasis(herd, 0, 48);
    fillBasis(herd, 1, 3);
    udf::TUdfTemplates store(&herd.commonDb());
    store.SetBasis(0);
    EXPECT_EQ(store.FreeSlots(), QList<int>{49});
    store.SetBasis(1);
    EXPECT_EQ(store.FreeSlots().first(), 54);
    EXPECT_EQ(store.FreeSlots().last(), 99);

    auto core = herd.makeCore(true, 1);
    herd.templateName = u"Ny mall"_s;
    core->SaveTemplate(true);   // the 49th
    EXPECT_EQ(herd.commonScalar(u"SELECT IDLOPNR FROM rv_sudfhuv WHERE BENAMN = 'Ny mall'"_s).toInt(), 49);
    EXPECT_EQ(herd.commonScalar(u"SELECT COUNT(*) FROM rv_sudfkdef WHERE IDLOPNR = 49"_s).toInt(), 12);
    herd.templateName = u"En till"_s;
    core->SaveTemplate(true);
    EXPECT_EQ(herd.messages.last().text, u"Kan inte spara 'En till'. Fler än 48 st sparade!"_s);
    EXPECT_FALSE(herd.commonScalar(u"SELECT 1 FROM rv_sudfhuv WHERE BENAMN = 'En till'"_s).isValid());

    // replacing (letter case ignored) keeps the slot; the other basis's namesake stays
    herd.commonExec(u"UPDATE rv_sudfhuv SET BENAMN = 'Mall 5' WHERE IDLOPNR = 52"_s);   // an age-based namesake
    herd.templateName = u"MALL 5"_s;
    herd.messages.answer(mrYes);
    core->SaveTemplate(true);
    EXPECT_TRUE(herd.messages.last().text.startsWith(u"'MALL 5' finns redan."_s));
    EXPECT_EQ(herd.commonScalar(u"SELECT IDLOPNR FROM rv_sudfhuv WHERE BENAMN = 'MALL 5'"_s).toInt(), 5);
    EXPECT_EQ(herd.commonScalar(u"SELECT COUNT(*) FROM rv_sudfhuv WHERE IDLOPNR = 5"_s).toInt(), 1);
    EXPECT_EQ(herd.commonScalar(u"SELECT BENAMN FROM rv_sudfhuv WHERE IDLOPNR = 52"_s).toString(), u"Mall 5"_s);
    // declining writes nothing
    const QString before = commonDump(herd);
    herd.messages.answer(mrNo);
    core->SaveTemplate(true);
    EXPECT_EQ(commonDump(herd), before);
    core->Close(false);
}

TEST(UdfTemplates, AFailedSaveOrDeleteChangesNothing)
{
    UdfHerd herd;
    herd.addRation(1, u"Kvigor"_s);
    auto core = herd.makeCore(true, 1);
    herd.templateName = u"Kvigmall"_s;
    core->SaveTemplate(false);
    const QString before = commonDump(herd);
    herd.commonExec(u"CREATE TRIGGER fail_huv BEFORE INSERT ON rv_sudfhuv BEGIN SELECT RAISE(ABORT, 'stopp'); END"_s);
    herd.messages.answer(mrYes);
    core->SaveTemplate(false);
    EXPECT_EQ(herd.messages.last().text, u"Kan inte spara 'Kvigmall' !"_s);
    EXPECT_EQ(commonDump(herd), before);   // the replaced template is whole
    herd.commonExec(u"DROP TRIGGER fail_huv"_s);

    herd.commonExec(u"CREATE TRIGGER fail_del BEFORE DELETE ON rv_sudfhuv BEGIN SELECT RAISE(ABORT, 'stopp'); END"_s);
    udf::TUdfTemplates store(&herd.commonDb());
    store.SetBasis(0);
    EXPECT_ANY_THROW(store.DeleteTemplate(u"kvigmall"_s));
    EXPECT_EQ(commonDump(herd), before);
    herd.commonExec(u"DROP TRIGGER fail_del"_s);
    EXPECT_EQ(store.DeleteTemplate(u"kvigmall"_s), 1);
    EXPECT_EQ(commonDump(herd), QString());
    core->Close(false);
}

TEST(UdfTemplates, FetchTakesValuesButNotTheNameAndEmptiesUnknownReferences)
{
    UdfHerd herd;
    herd.addRation(1, u"Källa"_s);
    herd.addRation(2, u"Mål"_s);
    herd.herdExec(u"UPDATE rv_besudf SET VISTVIKT = 120, IDFSTGRP = 2 WHERE IDUDFST = 1"_s);
    herd.herdExec(u"UPDATE rv_besudfk SET TOM = 180, VITILLVXTD = 900 WHERE IDUDFST = 1 AND IDUDFSTK = 1"_s);
    auto core = herd.makeCore(true, 1);
    herd.templateName = u"Mall"_s;
    core->SaveTemplate(false);
    // a template from a herd with an alternative 9 and breed 55
    herd.commonExec(u"UPDATE rv_sudfdef SET IDFSTGRP = 9, KDRAS = 55"_s);
    ASSERT_TRUE(core->BesUdf.Locate(u"IDUDFST"_s, 2));
    core->AfterArrive();
    herd.pickedName = u"mall"_s;
    core->FetchTemplate();
    EXPECT_EQ(herd.head(2, u"BENAMN"_s).toString(), u"Mål"_s);
    EXPECT_EQ(herd.head(2, u"VISTVIKT"_s).toInt(), 120);
    EXPECT_TRUE(herd.head(2, u"IDFSTGRP"_s).isNull());
    EXPECT_TRUE(herd.head(2, u"KDRAS"_s).isNull());
    EXPECT_EQ(herd.interval(2, 1, u"TOM"_s).toInt(), 180);
    EXPECT_EQ(herd.interval(2, 2, u"FOM"_s).toInt(), 200);   // a set FOM is not moved
    EXPECT_EQ(herd.interval(2, 1, u"VITILLVXTD"_s).toInt(), 900);
    core->Close(false);
}
