// Saved parameter sets: numbering, replacing, the standard sets, fetching
// into the herd with the remembered numbers, and one transaction per write.
#include "SelParEnv.h"

#include "norfor/NorForDataModule.h"
#include "registers/NyckGrpSets.h"
#include "registers/Install.h"
#include "app/shell/CommandTable.h"

using namespace Qt::Literals::StringLiterals;
using platform::ui::mrNo;
using platform::ui::mrOk;
using platform::ui::mrYes;

namespace regtest {
namespace {

// Saves, picks, fetches and deletes named parameter sets, and checks the tables, the returned
// numbers and the messages after each step. A set is identified by group, report and a number from
// 1 to 99, with 0 for the standard set; the tests reach it through the picker dialog, through the
// nyckgrp functions or through the registered dialog runner. Saved sets lie in the common database
// and a fetch copies one into the herd's own rows. Answers to questions are queued before the call
// that asks, so their order must follow the order of the questions.
class NyckGrpTest : public SelParEnv {};

TNyckGrpPickDlg *picker(int group, int report)
{
    // The caller owns the dialog. The names are loaded by the time this returns, so a test needs
    // LoadNames only after changing the tables.
    auto *pick = new TNyckGrpPickDlg;
    pick->SetNFMode(true);
    pick->SetIdGroup(group);
    pick->SetIdReport(report);
    return pick;
}

TEST_F(NyckGrpTest, NumbersNamesAndTheStandardSet)
{
    // The numbers 1, 2 and 4 leave a gap, so the next new name must get 3, the lowest free number,
    // and not 5.
    saveSet(1, 1, 51, u"Ettan"_s, {u"DM"_s});
    saveSet(2, 1, 51, u"ärter"_s, {u"DM"_s});
    saveSet(4, 1, 51, u"Bas"_s, {u"DM"_s});
    std::unique_ptr<TNyckGrpPickDlg> pick(picker(1, 51));
    // sorted by name (Swedish order), the first preselected, OK and Radera enabled
    EXPECT_EQ(pick->ComboBoxNyckelNamn->itemText(0), u"Bas"_s);
    // In Swedish order ä comes after z, so ärter is last, behind Ettan.
    EXPECT_EQ(pick->ComboBoxNyckelNamn->itemText(2), u"ärter"_s);
    EXPECT_EQ(pick->ChosenName(), u"Bas"_s);
    EXPECT_TRUE(pick->OKBtn->isEnabled());
    testsupport::SaveScreenshot(pick.get(), u"NyckGrpPick"_s);
    EXPECT_EQ(pick->GetSaveNumber(u"Ny"_s), 3);
    EXPECT_EQ(msg().count(), 0);

    // after deleting set 1 the next new name gets 1; the name is found without regard to case
    EXPECT_EQ(pick->DeleteSet(u"ETTAN"_s), 1);
    // The free numbers follow from the loaded names, so the list is read again after the delete.
    pick->LoadNames();
    EXPECT_EQ(pick->GetSaveNumber(u"Ny"_s), 1);
    // The parameter rows must go with the name; otherwise the next set to get number 1 would
    // inherit them.
    EXPECT_EQ(herd->commonScalar(u"SELECT COUNT(*) FROM rv_srappdefnf WHERE IDLOPNR = 1 AND IDGROUP = 1"_s).toInt(), 0);

    // an existing name: replace after the question keeps its number, No gives none
    msg().answer(mrYes).answer(mrNo);
    // The name matches without regard to case, and the first queued answer, Yes, lets the existing
    // number 4 be used again.
    EXPECT_EQ(pick->GetSaveNumber(u"bas"_s), 4);
    EXPECT_EQ(msg().at(0).text, u"'bas' finns redan.\rVill du ersätta den?"_s);
    EXPECT_EQ(pick->GetSaveNumber(u"Bas"_s), -1);

    // "Grundinställning" anywhere in the name is refused
    msg().clear();
    EXPECT_EQ(pick->GetSaveNumber(u"Min Grundinställning"_s), -1);
    EXPECT_EQ(msg().last().text, u"Namnet får inte innehålla ordet 'Grundinställning'"_s);

    // all 99 numbers used: no number for a new name
    for (int n = 1; n <= 99; ++n)
        herd->commonExec(u"INSERT OR IGNORE INTO rv_srappdhunf (IDLOPNR, IDGROUP, IDREPORT, BENAMN) VALUES (?, 1, 51, ?)"_s,
                         {n, u"Set %1"_s.arg(n)});
    // The numbers already in use were skipped by the inserts above, so all of 1 to 99 are now
    // taken.
    pick->LoadNames();
    EXPECT_TRUE(pick->FreeNumbers().isEmpty());
    EXPECT_EQ(pick->GetSaveNumber(u"Hundra"_s), -1);
}

TEST_F(NyckGrpTest, DeleteRefusesTheStandardSetAndAsksFirst)
{
    saveSet(3, 3, 1, u"Egen"_s, {u"NEL"_s});
    std::unique_ptr<TNyckGrpPickDlg> pick(picker(3, 1));
    pick->SetCaptionWord(u"optimeringsparameterar"_s);
    EXPECT_EQ(pick->windowTitle(), u"Välj optimeringsparameterar"_s);
    pick->ComboBoxNyckelNamn->setCurrentIndex(pick->ComboBoxNyckelNamn->findText(u"Grundinställning"_s));
    msg().answer(mrOk);
    pick->DeleteBtnClick();
    // The question comes even for the standard set, and the refusal follows only after OK. The
    // word set as caption is used in the question too.
    EXPECT_EQ(msg().at(0).text, u"Radera optimeringsparameterar 'Grundinställning' ?"_s);
    EXPECT_EQ(msg().last().text, u"Grundinställning får inte raderas!"_s);
    EXPECT_EQ(herd->commonScalar(u"SELECT COUNT(*) FROM rv_srappdhunf WHERE IDLOPNR = 0 AND IDGROUP = 3 AND IDREPORT = 1"_s).toInt(), 1);

    pick->ComboBoxNyckelNamn->setCurrentIndex(pick->ComboBoxNyckelNamn->findText(u"Egen"_s));
    msg().answer(platform::ui::mrCancel);
    pick->DeleteBtnClick();
    // Cancel leaves both names, the standard set and Egen.
    EXPECT_EQ(pick->ComboBoxNyckelNamn->count(), 2);
    msg().answer(mrOk);
    pick->DeleteBtnClick();
    EXPECT_EQ(pick->ComboBoxNyckelNamn->count(), 1);
    EXPECT_TRUE(setIds(3, 3, 1).isEmpty());
}

// A write that fails half-way (a trigger raises on one row) leaves the set
// that was replaced as it was, shows the caller's message and records nothing.
TEST_F(NyckGrpTest, AFailedSaveLeavesTheOldSet)
{
    // The old set has two parameters, so both a lost row and a changed order would show.
    saveSet(5, 3, 1, u"Femman"_s, {u"NEL"_s, u"AAT"_s});
    herd->commonExec(u"CREATE TRIGGER fail_bad BEFORE INSERT ON rv_srappdefnf WHEN NEW.PARAMID = 'BAD' "
                     u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    // The good row comes first, so the write has already begun when the second one fails. Only a
    // rollback of the whole replacement brings the old rows back.
    const QList<QVariantMap> rows{{{u"SORTORDER"_s, 1}, {u"PARAMID"_s, u"DMI"_s}},
                                  {{u"SORTORDER"_s, 2}, {u"PARAMID"_s, u"BAD"_s}}};
    struct Case {
        nyckgrp::TSaveCaller caller;
        const char16_t *message;
    };
    for (const Case &c : {Case{nyckgrp::TSaveCaller::OptimisationLimits, u"Kan inte spara optimeringsparameterar 'Femman' !"},
                          Case{nyckgrp::TSaveCaller::RationControls, u"Kan inte spara 'Femman' !"},
                          Case{nyckgrp::TSaveCaller::Picker, u"Kan inte spara nyckeltalsgrupp 'Femman' !"}}) {
        msg().clear();
        // Name and answer are queued anew for each caller, since each save asks for both.
        answerName(u"Femman"_s);
        msg().answer(mrYes);
        EXPECT_EQ(nyckgrp::SaveNorForSet(nullptr, c.caller, 3, 1, QString(), rows), -1);
        EXPECT_EQ(msg().last().text, QString::fromUtf16(c.message));
        EXPECT_EQ(setIds(5, 3, 1), (QStringList{u"NEL"_s, u"AAT"_s}));
        EXPECT_EQ(herd->commonScalar(u"SELECT BENAMN FROM rv_srappdhunf WHERE IDLOPNR = 5 AND IDGROUP = 3"_s).toString(), u"Femman"_s);
    }
    // without the failing row the replacement is written under the same number
    answerName(u"Femman"_s);
    msg().answer(mrYes);
    // The trigger is still there but finds no BAD row. The return value is the old number 5, not
    // the free number 1.
    EXPECT_EQ(nyckgrp::SaveNorForSet(nullptr, nyckgrp::TSaveCaller::OptimisationLimits, 3, 1, QString(), rows.mid(0, 1)), 5);
    EXPECT_EQ(setIds(5, 3, 1), QStringList{u"DMI"_s});
}

TEST_F(NyckGrpTest, ANameWithAnApostropheIsSavedFetchedAndDeleted)
{
    // An apostrophe would end a quoted SQL string and the rest would be read as SQL, so this name
    // only works when it is passed as a value.
    const QString name = u"Kalle's' OR 1=1 --"_s;
    answerName(name);
    const int n = nyckgrp::SaveNorForSet(nullptr, nyckgrp::TSaveCaller::Picker, 1, 51, QString(),
                                         {{{u"SORTORDER"_s, 2}, {u"PARAMID"_s, u"DM"_s}},
                                          {{u"SORTORDER"_s, 3}, {u"PARAMID"_s, QString()}},
                                          {{u"SORTORDER"_s, 5}, {u"PARAMID"_s, u"NDF"_s}}});
    EXPECT_EQ(n, 1);
    // The row with an empty parameter id gives this message and is left out, but the rest of the
    // set is saved and the number is returned as usual.
    EXPECT_EQ(msg().last().text, u"Fel vid sparande av valen !"_s);
    EXPECT_EQ(setIds(1, 1, 51), (QStringList{u"DM"_s, u"NDF"_s}));

    nyckgrp::TFetchRequest request{1, 51, name};
    EXPECT_EQ(nyckgrp::FetchSet(request, data.get()), 1);
    // The sort orders are kept as given, so the gap between 2 and 5 survives both the save and the
    // fetch.
    EXPECT_EQ(rows(1, 51), (QStringList{u"2:DM"_s, u"5:NDF"_s}));
    EXPECT_EQ(nyckgrp::DeleteSet(true, 1, 51, name), 1);
    EXPECT_TRUE(nyckgrp::LoadSetNames(true, 1, 51).isEmpty());
}

// Number 0: the limits take the Standard parameters of "Standard" with KDCALC,
// the controls every parameter of the setting, the one-day check its OFC set;
// the number is remembered. A missing setting changes nothing.
TEST_F(NyckGrpTest, FetchingTheStandardSets)
{
    using nyckgrp::TStandardRebuild;
    // Starts from empty groups, so the counts below include nothing but the fetched rows.
    herd->herdExec(u"DELETE FROM rv_rappdefnf WHERE IDGROUP IN (2, 3, 9)"_s);
    struct Case {
        int group, report;
        TStandardRebuild rebuild;
        const char16_t *setting;
        const char16_t *column;
        const char16_t *expected;   // SQL counting the setting's rows
    };
    // Each case pairs the rebuild rule with the column that remembers the number, and a query that
    // counts the rows the rule should pick.
    const Case cases[] = {
        {3, 1, TStandardRebuild::FrcStandardOnly, u"Standard", u"KDOPTINSKO",
         u"SELECT COUNT(*) FROM FRCParameterSetting WHERE SetName = 'Standard' AND Standard = 1"},
        {2, 52, TStandardRebuild::FrcAll, u"StandardBHS", u"KDFSKINSUD",
         u"SELECT COUNT(*) FROM FRCParameterSetting WHERE SetName = 'StandardBHS'"},
        {9, 51, TStandardRebuild::Ofc, u"StandardNutrition", u"KDOFCINSKO",
         u"SELECT COUNT(*) FROM OFCParameterSetting WHERE SetName = 'StandardNutrition' AND Standard = 1"},
        {9, 52, TStandardRebuild::Ofc, u"StandardBHS_SE", u"KDOFCINSUD",
         u"SELECT COUNT(*) FROM OFCParameterSetting WHERE SetName = 'StandardBHS_SE' AND Standard = 1"},
    };
    for (const Case &c : cases) {
        const QString column = QString::fromUtf16(c.column);
        // The standard name is written in lower case here and still has to be recognised.
        nyckgrp::TFetchRequest r{c.group, c.report, u"grundinställning"_s, c.rebuild, QString::fromUtf16(c.setting), column};
        EXPECT_EQ(nyckgrp::FetchSet(r, data.get()), 0) << QString::fromUtf16(c.setting).toStdString();
        QSqlQuery q(data->NorForConnection());
        ASSERT_TRUE(q.exec(QString::fromUtf16(c.expected)) && q.next());
        // The expected count is read from the NorFor database instead of being fixed here, so the
        // test follows the contents of the settings.
        EXPECT_EQ(rows(c.group, c.report).size(), q.value(0).toInt()) << QString::fromUtf16(c.setting).toStdString();
        EXPECT_EQ(besvar(column).toInt(), 0);
    }
    // The count with KDCALC 1 and no limits equals the count of all rows, so every fetched row has
    // to be like that. For group 2 the same comparison is made with KDCALC null.
    EXPECT_EQ(herd->herdScalar(u"SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 3 AND IDREPORT = 1 AND KDCALC = 1 "
                               u"AND MINVALUE IS NULL AND MAXVALUE IS NULL"_s).toInt(),
              rows(3, 1).size());
    EXPECT_EQ(herd->herdScalar(u"SELECT COUNT(*) FROM rv_rappdefnf WHERE IDGROUP = 2 AND KDCALC IS NULL"_s).toInt(),
              rows(2, 52).size());

    // a missing setting: the message, the rows and the remembered number stay
    const QStringList before = rows(3, 1);
    // A 7 can be told from the 0 that a successful fetch of the standard set would store.
    herd->herdExec(u"UPDATE rv_besvar SET KDOPTINSKO = 7"_s);
    nyckgrp::TFetchRequest missing{3, 1, u"Grundinställning"_s, TStandardRebuild::FrcStandardOnly, u"Saknas"_s, u"KDOPTINSKO"_s};
    EXPECT_EQ(nyckgrp::FetchSet(missing, data.get()), -1);
    EXPECT_EQ(msg().last().text, u"Grundinställningen 'Saknas' saknas.\r\rSynkronisera besättningen och försök igen!"_s);
    EXPECT_EQ(rows(3, 1), before);
    EXPECT_EQ(besvar(u"KDOPTINSKO"_s).toInt(), 7);
}

// The report column dialog reaches the picker by name, on the classic sets.
TEST_F(NyckGrpTest, TheRegisteredPickerWorksOnTheClassicSets)
{
    // The runner is looked up by name, which works only after the registration.
    InstallRegisters();
    herd->commonExec(u"INSERT INTO rv_srappdhuv (IDLOPNR, IDGROUP, IDREPORT, BENAMN) VALUES (1, 8, 2, 'Kolumner')"_s);
    const shell::TDialogRunner run = shell::DialogRunner(shell::wnd::NyckGrpPick);
    ASSERT_TRUE(run);
    QVariantMap number{{u"Group"_s, 8}, {u"Report"_s, 2}, {u"Action"_s, u"GetSaveNumber"_s}, {u"Name"_s, u"Nya"_s}};
    run(frame(), number);
    // The map carries the answer back as well. Kolumner holds number 1, so the new name gets 2,
    // and no dialog is shown on this path.
    EXPECT_EQ(number.value(u"Number"_s).toInt(), 2);
    EXPECT_TRUE(dialogs.isEmpty());
    pickSet(u"Kolumner"_s);
    // Without an action the picker itself is shown, and the chosen name comes back in the map.
    QVariantMap fetch{{u"Group"_s, 8}, {u"Report"_s, 2}};
    EXPECT_EQ(run(frame(), fetch), int(QDialog::Accepted));
    EXPECT_EQ(fetch.value(u"Name"_s).toString(), u"Kolumner"_s);
    EXPECT_EQ(dialogs, QStringList{u"Välj nyckeltalsgrupp"_s});
    // The registration is global and would otherwise remain for the tests that follow.
    shell::ClearWindowRegistry();
}

TEST_F(NyckGrpTest, SelectionModeKeys)
{
    struct Case {
        int mode, variant, reportIn, group, report;
    };
    // In mode 12 the variant selects the report: 0 gives 1, 1 gives 2 and 5 gives 0. Mode 11 is
    // the case here that passes a report in, and it comes back unchanged.
    const Case cases[] = {{12, 0, -1, 3, 1}, {12, 1, -1, 3, 2}, {12, 5, -1, 3, 0}, {11, 0, 2, 1, 2},
                          {10, 0, -1, 2, 51}, {16, 0, -1, 2, 52}, {14, 0, -1, 9, 51}, {18, 0, -1, 9, 52}};
    for (const Case &c : cases) {
        // The report goes in and out through the same argument, so each case works on a copy.
        int report = c.reportIn, group = -1;
        herd->g().ReportDefKey(c.mode, report, group, c.variant);
        EXPECT_EQ(group, c.group) << c.mode;
        EXPECT_EQ(report, c.report) << c.mode;
    }
}

} // namespace
} // namespace regtest
