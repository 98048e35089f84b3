// The editor core on a real herd database: opening, header checks, new,
// delete, move and archive, OK and Cancel.
#include "QlmstHerd.h"
#include "../app/BudgetPlanLines.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace qlmsttest;
using namespace qlmst;
using platform::ui::mrYes;
using platform::ui::mrOk;

TEST(QlmstEditOpen, WhatTheEditorStartsOn)
{
    {   // an empty herd: the unnamed ration, read only
        QlmstHerd h;
        auto core = h.makeCore();
        EXPECT_TRUE(core->IsEmpty());
        EXPECT_TRUE(core->ReadOnly);
        EXPECT_EQ(core->CurrentId(), 1);
        EXPECT_EQ(h.count(u"rv_bestypk"_s, u"IDQLMST = 1"_s), 11);
        EXPECT_EQ(h.col(1, 9, u"ANDAGEKLV"_s), 200);
        EXPECT_EQ(h.col(1, 11, u"IDFSTTYP"_s), 5);
    }
    {   // only archived rations: they are shown instead
        QlmstHerd h;
        h.addRation(1, u"Gammal"_s, QVariant(), true);
        auto core = h.makeCore();
        EXPECT_TRUE(core->GetShowArchived());
        EXPECT_EQ(h.count(u"rv_bestyp"_s), 1);
        EXPECT_TRUE(core->ReadOnly);
        EXPECT_FALSE(core->IsEmpty());
    }
    {   // a start number that does not exist: the first of the list
        QlmstHerd h;
        h.addRation(1, u"Ett"_s);
        h.addRation(2, u"Två"_s);
        auto core = h.makeCore(true, 7);
        EXPECT_EQ(core->CurrentId(), 2);
        EXPECT_FALSE(core->ReadOnly);
        auto other = h.makeCore(true, 1);
        EXPECT_EQ(other->CurrentId(), 1);
        EXPECT_EQ(other->BesTypK.RecordCount(), 11);
    }
}

TEST(QlmstEditHeader, ChecksInOrder)
{
    QlmstHerd h;
    h.addRation(1, u"Ett"_s);
    h.addRation(2, u"Två"_s);   // a lone ration without a name counts as none
    struct Case {
        const char *what;
        QString sql;
        QString message;
        QString field;
    } cases[] = {
        {"blank name", u"UPDATE rv_bestyp SET BENAMN = '  '"_s, u"Namn måste anges!"_s, u"BENAMN"_s},
        {"no group", u"UPDATE rv_bestyp SET IDDJGRP = NULL"_s, u"Grupp måste anges!"_s, u"IDDJGRP"_s},
        {"no alternative", u"UPDATE rv_bestyp SET IDFSTGRP = NULL"_s, u"Foderstatsalternativ måste anges!"_s,
         u"IDFSTGRP"_s},
        {"no breed", u"UPDATE rv_bestyp SET KDRAS = NULL"_s, u"Ras måste anges!"_s, u"KDRAS"_s},
        {"first-calvers included without weight", u"UPDATE rv_bestyp SET KDFKIKO = 1, PCAVKFK = 90, PCFK = 30"_s,
         u"Vikt, kg måste anges!"_s, u"VILVIKTFK"_s},
        {"without yield share", u"UPDATE rv_bestyp SET KDFKIKO = 1, VILVIKTFK = 560, PCFK = 30"_s,
         u"Avk % måste anges!"_s, u"PCAVKFK"_s},
        {"without share", u"UPDATE rv_bestyp SET KDFKIKO = 1, VILVIKTFK = 560, PCAVKFK = 90"_s,
         u"Andel % måste anges!"_s, u"PCFK"_s},
    };
    for (const Case &c : cases) {
        h.herdExec(u"UPDATE rv_bestyp SET BENAMN = 'R' || IDQLMST, IDDJGRP = 1, IDFSTGRP = 1, KDRAS = 1, KDFKIKO = 0, "
                   u"VILVIKTFK = NULL, PCAVKFK = NULL, PCFK = NULL"_s);
        h.herdExec(c.sql + u" WHERE IDQLMST = 1"_s);
        auto core = h.makeCore(true, 1);
        h.messages.clear();
        h.focused.clear();
        EXPECT_THROW(core->ValidateHeader(), platform::EAbort) << c.what;
        EXPECT_TRUE(core->CheckFailed) << c.what;
        EXPECT_EQ(h.messages.texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(h.focused, QStringList{c.field}) << c.what;
        core->Close(false);
    }
    h.herdExec(u"UPDATE rv_bestyp SET BENAMN = 'R' || IDQLMST, KDFKIKO = 0"_s);
    auto core = h.makeCore();
    h.messages.clear();
    EXPECT_NO_THROW(core->ValidateHeader());
    EXPECT_EQ(h.messages.count(), 0);
}

TEST(QlmstEditHeader, NamesAreUniqueWithCase)
{
    QlmstHerd h;
    h.addRation(1, u"Kor"_s);
    h.addRation(2, u"Ett"_s);
    auto core = h.makeCore(true, 2);
    core->BesTyp.Edit();
    EXPECT_THROW(core->BesTyp.FieldByName(u"BENAMN"_s).SetValue(u"Kor"_s), platform::EAbort);
    EXPECT_EQ(h.messages.last().text, u"Quelmirastaten måste ha ett unikt namn!"_s);
    EXPECT_EQ(core->BesTyp.FieldByName(u"BENAMN"_s).AsString(), u"Ett"_s);
    core->BesTyp.FieldByName(u"BENAMN"_s).SetValue(u"kor"_s);
    core->BesTyp.Post();
    EXPECT_EQ(h.head(2, u"BENAMN"_s).toString(), u"kor"_s);
}

TEST(QlmstEditGrid, TypedDaysAreCheckedAndChained)
{
    QlmstHerd h;
    h.addRation(1, u"Ett"_s);
    h.herdExec(u"UPDATE rv_bestypk SET ANDAGEKLVT = 60 WHERE IDQLMSTK = 1"_s);
    h.herdExec(u"UPDATE rv_bestypk SET ANDAGEKLVF = 61, ANDAGEKLVT = 90, VILEVVIKT = 620 WHERE IDQLMSTK = 2"_s);
    h.herdExec(u"UPDATE rv_bestypk SET ANDAGEKLVF = 91, ANDAGEKLVT = 120, VILEVVIKT = 620 WHERE IDQLMSTK = 3"_s);
    auto core = h.makeCore(true, 1);
    ASSERT_TRUE(core->BesTypK.Locate(u"IDQLMSTK"_s, 2));
    core->BesTypK.Edit();
    EXPECT_THROW(core->BesTypK.FieldByName(u"ANDAGEKLVT"_s).SetValue(120), platform::EAbort);
    EXPECT_EQ(h.messages.last().text, DayRangeMessage(120, {61, 119}));
    core->BesTypK.FieldByName(u"ANDAGEKLVT"_s).SetValue(100);
    core->GridFieldChanged(u"ANDAGEKLVT"_s);
    EXPECT_EQ(h.col(1, 2, u"ANDAGEKLVT"_s), 100);
    EXPECT_EQ(h.col(1, 2, u"ANDAGEKLV"_s), 81);
    EXPECT_EQ(h.col(1, 3, u"ANDAGEKLVF"_s), 101);
    EXPECT_EQ(core->BesTypK.FieldByName(u"IDQLMSTK"_s).AsInteger(), 2);   // the grid keeps its row

    // emptying a level closes the gap in the row being edited
    ASSERT_TRUE(core->BesTypK.Locate(u"IDQLMSTK"_s, 1));
    core->BesTypK.Edit();
    core->BesTypK.FieldByName(u"VIAVK2"_s).Clear();
    core->GridFieldChanged(u"VIAVK2"_s);
    core->BesTypK.Post();
    EXPECT_EQ(h.col(1, 1, u"VIAVK2"_s), 28);
    EXPECT_TRUE(h.col(1, 1, u"VIAVK3"_s).isNull());

    // the yield unit is stored when the grid is left
    h.milkUnit = true;
    core->GridExit();
    EXPECT_EQ(h.head(1, u"KDAVKMJK"_s).toInt(), 1);
}

TEST(QlmstEditRations, NewFreshCopiedAndTakenOver)
{
    QlmstHerd h;
    auto core = h.makeCore();   // the unnamed ration 1
    h.newRationAnswers = {{u"Sommar"_s, 0}};
    core->NewQlmst(false);
    EXPECT_EQ(h.count(u"rv_bestyp"_s), 1);
    EXPECT_EQ(h.head(1, u"BENAMN"_s).toString(), u"Sommar"_s);
    EXPECT_EQ(h.count(u"rv_bestypk"_s, u"IDQLMST = 1"_s), 11);
    EXPECT_FALSE(core->IsEmpty());
    EXPECT_FALSE(core->ReadOnly);
    EXPECT_EQ(core->CurrentId(), 1);

    h.herdExec(u"UPDATE rv_bestyp SET IDFSTGRP = 1, KDRAS = 1, KDFKIKO = 1, VILVIKTSKO = 650 WHERE IDQLMST = 1"_s);
    h.herdExec(u"UPDATE rv_bestypk SET VILEVVIKT = 640, ANDJUR = 5, KDOPTTYP1 = 1 WHERE IDQLMST = 1"_s);
    h.newRationAnswers = {{u"Vinter"_s, 1}};
    core->NewQlmst(false);
    EXPECT_EQ(core->CurrentId(), 2);
    EXPECT_EQ(h.head(2, u"BENAMN"_s).toString(), u"Vinter"_s);
    EXPECT_EQ(h.head(2, u"KDFKIKO"_s).toInt(), 1);
    EXPECT_EQ(h.head(2, u"VILVIKTSKO"_s).toInt(), 650);
    EXPECT_EQ(h.head(2, u"IDDJGRP"_s).toInt(), 0);
    EXPECT_EQ(h.col(2, 1, u"VILEVVIKT"_s).toInt(), 640);
    EXPECT_TRUE(h.col(2, 10, u"VILEVVIKT"_s).isNull());
    EXPECT_TRUE(h.col(2, 11, u"VILEVVIKT"_s).isNull());
    EXPECT_TRUE(h.col(2, 1, u"KDOPTTYP1"_s).isNull());
    EXPECT_EQ(h.count(u"rv_besqlm"_s, u"IDQLMST = 2"_s), 0);

}

TEST(QlmstEditRations, NoMoreThan32767)
{
    QlmstHerd h;
    h.addRation(32767, u"Sist"_s);
    auto core = h.makeCore();
    h.newRationAnswers = {{u"Ny"_s, 0}};
    core->NewQlmst(false);
    EXPECT_EQ(h.messages.last().text, u"Man kan inte ha fler än 32767 quelmirastater!"_s);
    EXPECT_EQ(h.count(u"rv_bestyp"_s), 1);
    EXPECT_EQ(h.newRationAnswers.size(), 1u);   // the name was never asked for
    h.newRationAnswers.clear();
}

TEST(QlmstEditRations, DeleteAndMoveRenumberAllTablesAndSnapshots)
{
    QlmstHerd h;
    for (int i = 1; i <= 5; ++i)
        h.addRation(i, u"R"_s + QString::number(i));
    // rations that differ in what OK compares: a snapshot left on its old number sees a change
    h.herdExec(u"UPDATE rv_bestyp SET KDUFSYSKRF = IDQLMST % 3"_s);
    h.herdExec(u"UPDATE rv_bestypk SET PCFETT = 4.0 + IDQLMST / 10.0 WHERE IDQLMSTK = 1"_s);
    const QString qlmBefore = h.numbers(u"rv_besqlm"_s);
    auto core = h.makeCore(true, 3);
    h.messages.answer(mrYes);
    core->DeleteQlmst();
    EXPECT_EQ(h.messages.at(0).text, u"Radera quelmirastat 'R3' ?"_s);
    EXPECT_EQ(h.numbers(u"rv_bestyp"_s), u"1,2,3,4"_s);
    EXPECT_EQ(h.head(3, u"BENAMN"_s).toString(), u"R4"_s);
    EXPECT_EQ(h.head(4, u"BENAMN"_s).toString(), u"R5"_s);
    for (const QString &t : {u"rv_bestypk"_s, u"rv_besqlm"_s, u"rv_besqlmk"_s, u"rv_besqnfsm"_s})
        EXPECT_EQ(h.count(t, u"IDQLMST = 5"_s), 0) << t.toStdString();
    EXPECT_EQ(h.count(u"rv_besqlm"_s, u"IDQLMST = 4"_s), 6);

    // drag 2 onto 4: the old 2 becomes 4, the old 4 (R5) 3, the old 3 (R4) 2
    core->MoveQlmst(2, 4);
    EXPECT_EQ(h.head(4, u"BENAMN"_s).toString(), u"R2"_s);
    EXPECT_EQ(h.head(3, u"BENAMN"_s).toString(), u"R5"_s);
    EXPECT_EQ(h.head(2, u"BENAMN"_s).toString(), u"R4"_s);
    EXPECT_EQ(h.count(u"rv_besqlmk"_s, u"IDQLMST = 4"_s), 2);
    EXPECT_EQ(h.count(u"rv_besqnfsm"_s), 8);
    EXPECT_EQ(core->CurrentId(), 4);
    core->MoveQlmst(3, 3);   // onto itself: nothing

    // OK sees nothing changed: amounts, controls and results stay
    const double sumBefore = h.herdScalar(u"SELECT SUM(VIGIVA1 + VIGIVA2 + VIGIVA3) FROM rv_besqlm"_s).toDouble();
    EXPECT_TRUE(core->CloseQuery(true));
    core->Close(true);
    EXPECT_EQ(h.herdScalar(u"SELECT SUM(VIGIVA1 + VIGIVA2 + VIGIVA3) FROM rv_besqlm"_s).toDouble(), sumBefore);
    EXPECT_EQ(h.count(u"rv_besqlmk"_s, u"FKVARDE2 = 20"_s), 8);
    EXPECT_EQ(h.count(u"rv_bestypk"_s, u"KDOPTTYP2 = 2"_s), 4);
    EXPECT_NE(qlmBefore, h.numbers(u"rv_besqlm"_s));
}

// The list is sorted highest first: a ration archived out of sight leaves the
// type-ration list on the row that took its place (the next lower number).
TEST(QlmstEditRations, ArchivingOutOfSightStaysWhereTheRationWas)
{
    QlmstHerd h;
    for (int i = 1; i <= 3; ++i)
        h.addRation(i, u"R"_s + QString::number(i));
    auto core = h.makeCore(true, 2);
    h.messages.answer(mrOk);
    core->ArchiveQlmst(false);
    EXPECT_EQ(core->CurrentId(), 1);
    core->Close(false);
}

TEST(QlmstEditRations, BudgetPlanLinesFollowTheirRations)
{
    QlmstHerd h;
    for (int i = 1; i <= 5; ++i)
        h.addRation(i, u"R"_s + QString::number(i));
    // line 1 on ration 4, line 2 on ration 3, line 3 on young-stock ration 3
    herdtest::budgetPlanLine(h, 1, 4, {});
    herdtest::budgetPlanLine(h, 2, 3, {});
    herdtest::budgetPlanLine(h, 3, {}, 3);
    const auto lines = [&h] { return herdtest::budgetPlanLines(h); };
    auto core = h.makeCore(true, 3);
    // a failing plan line leaves the rations as they were too
    h.herdExec(u"CREATE TRIGGER fail_plan BEFORE UPDATE ON rv_besfbplan BEGIN SELECT RAISE(ABORT, 'stopp'); END"_s);
    h.messages.answer(mrYes);
    core->DeleteQlmst();
    EXPECT_TRUE(h.messages.last().text.contains(u"stopp"_s));
    EXPECT_EQ(h.numbers(u"rv_bestyp"_s), u"1,2,3,4,5"_s);
    EXPECT_EQ(lines(), u"1:4:- 2:3:- 3:-:3"_s);
    h.herdExec(u"DROP TRIGGER fail_plan"_s);

    ASSERT_EQ(core->CurrentId(), 3);
    h.messages.answer(mrYes);
    core->DeleteQlmst();
    EXPECT_EQ(h.head(3, u"BENAMN"_s).toString(), u"R4"_s);
    EXPECT_EQ(lines(), u"1:3:- 3:-:3"_s);   // the line of R4 follows it, the line of R3 went with it
    core->MoveQlmst(3, 1);
    EXPECT_EQ(h.head(1, u"BENAMN"_s).toString(), u"R4"_s);
    EXPECT_EQ(lines(), u"1:1:- 3:-:3"_s);
    core->MoveQlmst(1, 4);
    EXPECT_EQ(lines(), u"1:4:- 3:-:3"_s);
    core->Close(false);
    EXPECT_EQ(lines(), u"1:4:- 2:3:- 3:-:3"_s);
}

TEST(QlmstEditRations, ArrowsSkipHiddenArchivedRations)
{
    QlmstHerd h;
    h.addRation(1, u"R1"_s);
    h.addRation(2, u"Arkiv"_s, QVariant(), true);
    h.addRation(3, u"R3"_s);
    auto core = h.makeCore(true, 3);
    EXPECT_EQ(core->NextLowerIdQlmst(3, false), 1);
    EXPECT_EQ(core->NextLowerIdQlmst(3, true), 2);
    EXPECT_EQ(core->NextHigherIdQlmst(3, false), 3);
    core->MoveDown();
    EXPECT_EQ(h.head(1, u"BENAMN"_s).toString(), u"R3"_s);
    EXPECT_EQ(h.head(2, u"BENAMN"_s).toString(), u"R1"_s);
    EXPECT_EQ(h.head(3, u"BENAMN"_s).toString(), u"Arkiv"_s);
}

TEST(QlmstEditRations, ArchiveTakesTheRationOutOfUse)
{
    QlmstHerd h;
    h.addRation(1, u"Enda"_s);
    auto core = h.makeCore(true, 1);
    h.messages.answer(mrOk);
    core->ArchiveQlmst(true);
    EXPECT_EQ(h.messages.at(0).text, u"Arkivera 'Enda' ?"_s);
    EXPECT_EQ(h.head(1, u"KDARKIV"_s).toInt(), 1);
    EXPECT_TRUE(h.head(1, u"IDFSTGRP"_s).isNull());
    EXPECT_TRUE(core->GetShowArchived());   // the last listed ration: the list shows the archived
    EXPECT_TRUE(core->ReadOnly);
    EXPECT_TRUE(core->CloseQuery(true));
    core->Close(true);
    EXPECT_EQ(h.count(u"rv_besqlm"_s, u"IDQLMST = 1"_s), 6);   // columns, feeds and results stay
}

TEST(QlmstEditClose, CancelUndoesEverything)
{
    QlmstHerd h;
    h.addRation(1, u"R1"_s);
    h.addRation(2, u"R2"_s);
    auto core = h.makeCore(true, 2);
    h.newRationAnswers = {{u"Ny"_s, 0}};
    core->NewQlmst(false);
    h.messages.answer(mrYes);
    core->DeleteQlmst();
    core->MoveQlmst(1, 2);
    core->Close(false);
    EXPECT_EQ(h.numbers(u"rv_bestyp"_s), u"1,2"_s);
    EXPECT_EQ(h.head(1, u"BENAMN"_s).toString(), u"R1"_s);
    EXPECT_EQ(h.count(u"rv_besqlm"_s), 12);
}

TEST(QlmstEditRations, DeletingTheOnlyRationLeavesTheUnnamedOne)
{
    QlmstHerd h;
    h.addRation(1, u"Enda"_s);
    auto core = h.makeCore(true, 1);
    h.messages.answer(mrYes);
    core->DeleteQlmst();
    EXPECT_TRUE(core->IsEmpty());
    EXPECT_TRUE(core->ReadOnly);
    EXPECT_EQ(h.count(u"rv_bestyp"_s), 1);
    EXPECT_TRUE(h.head(1, u"BENAMN"_s).isNull());
    EXPECT_EQ(h.count(u"rv_besqlm"_s), 0);
    EXPECT_EQ(h.count(u"rv_bestypk"_s), 11);
}

TEST(QlmstEditClose, TheArchivedToggle)
{
    QlmstHerd h;
    h.addRation(1, u"Ett"_s);
    h.addRation(2, u"Arkiv"_s, QVariant(), true);
    auto core = h.makeCore(true, 1);
    EXPECT_EQ(core->BesTyp.RecordCount(), 1);
    core->ShowArchivedClick(true);
    EXPECT_TRUE(core->GetShowArchived());
    EXPECT_EQ(core->BesTyp.RecordCount(), 2);
    EXPECT_EQ(core->CurrentId(), 1);
    // a refused check keeps the list as it is
    h.herdExec(u"UPDATE rv_bestyp SET IDDJGRP = NULL WHERE IDQLMST = 1"_s);
    core->BesTyp.Refresh();
    EXPECT_THROW(core->ShowArchivedClick(false), platform::EAbort);
    EXPECT_TRUE(core->GetShowArchived());
}

// OK while the list holds only a ration without a name (the unnamed ration of
// an empty herd, or one "Lägg till" made with a blank name) stores no ration:
// the name is asked for once and the editor stays; Cancel then leaves nothing.
TEST(QlmstEditClose, OkStoresNoRationWithoutAName)
{
    for (const bool blankNameAdded : {false, true}) {
        SCOPED_TRACE(blankNameAdded ? "a blank name given to Lägg till" : "the unnamed ration untouched");
        QlmstHerd h;
        auto core = h.makeCore();
        if (blankNameAdded) {
            h.newRationAnswers = {{QString(), 0}};
            core->NewQlmst(true);
            ASSERT_EQ(h.count(u"rv_bestyp"_s), 1);
        }
        h.messages.clear();
        EXPECT_FALSE(core->CloseQuery(true));
        EXPECT_EQ(h.messages.texts(), QStringList{u"Namn måste anges!"_s});
        EXPECT_EQ(h.focused, QStringList{u"BENAMN"_s});
        core->Close(false);
        EXPECT_EQ(h.count(u"rv_bestyp"_s), 0);
        EXPECT_EQ(h.count(u"rv_bestypk"_s), 0);
    }
}
