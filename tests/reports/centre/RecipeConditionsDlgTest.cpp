// The recipe print-conditions dialog on a herd: a new row, the alternatives'
// order, the ingredient boxes, the group rows and the closing checks.

#include "reports/centre/RecipeConditions.h"

#include "../../app/HerdEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace {

const QString kMix = u"090-0001-001"_s;

// The seeded group rows are both ones the dialog must drop: 0 is the group 'Ingen', and 7 does not
// exist in rv_besdjgrp. The herd must be declared before the dialog in a test, so that the
// database and the lists outlive it.
struct DlgHerd : herdtest::HerdEnv {
    DlgHerd()
    {
        herdExec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN) VALUES (0, 'Ingen'), (1, 'Högmjölkare'), (2, 'Sinkor')"_s);
        herdExec(u"INSERT INTO rv_rappifbgrp (IDFODNR, IDGRPNR, ANKOR) VALUES (?, 0, 5), (?, 7, 5)"_s, {kMix, kMix});
    }
    // The number is the dry matter in kg; in feeds below it is the dry matter in percent.
    QList<TRecipeIngredient> ingredients = {{u"001-0001-001"_s, u"Ensilage, vall"_s, 7.0},
                                            {u"002-0002-001"_s, u"Kornkross"_s, 8.7},
                                            {u"003-0003-001"_s, u"Mineralfoder"_s, 0.2}};
    QHash<QString, TRecipeFeed> feeds = {{kMix, {u"Mixen"_s, 55.0}},
                                         {u"001-0001-001"_s, {u"Ensilage, vall"_s, 35.0}},
                                         {u"002-0002-001"_s, {u"Kornkross"_s, 87.0}},
                                         {u"003-0003-001"_s, {u"Mineralfoder"_s, 98.0}}};
    std::unique_ptr<TDlgRecipeDef> open(const QString &id = kMix)
    {
        return std::make_unique<TDlgRecipeDef>(herdDb(), id, ingredients, feeds);
    }
    // QLineEdit::setText does not emit textEdited or editingFinished, so both are emitted here to
    // run what typing in a box and leaving it would run.
    static void type(QLineEdit *e, const QString &text)
    {
        e->setText(text);
        emit e->textEdited(text);
        emit e->editingFinished();
    }
    // Counts in the database and not in the grid, so a test can see that the rows were really
    // added or removed.
    int groupRows() { return herdScalar(u"SELECT COUNT(*) FROM rv_rappifbgrp WHERE IDFODNR = ?"_s, {kMix}).toInt(); }
};

} // namespace

TEST(RecipeConditionsDlg, NewRowGroupsAndSave)
{
    DlgHerd h;
    auto dlg = h.open();
    // No conditions are stored for the mixture in this test, so the 100 comes from the new row.
    EXPECT_EQ(dlg->edtBlProc[0]->text(), u"100"_s);
    // Groups 0 and 7 are gone, groups 1 and 2 have rows at once.
    EXPECT_EQ(h.groupRows(), 2);
    EXPECT_EQ(dlg->dbgUtfPerGrupp->rowCount(), 2);
    EXPECT_EQ(dlg->dbgUtfPerGrupp->item(0, 1)->text(), u"Högmjölkare"_s);
    // 50 cows and 1200 kg give 24.0 kg per cow; 20 kg per cow for 50 cows give 1000 kg.
    dlg->dbgUtfPerGrupp->item(0, 2)->setText(u"50"_s);
    // Column 2 holds the cows, 3 the kg per cow and 4 the total. An entry in 3 or 4 recalculates
    // the other one from the cows, so the cows are entered first.
    dlg->dbgUtfPerGrupp->item(0, 4)->setText(u"1200"_s);
    EXPECT_EQ(dlg->dbgUtfPerGrupp->item(0, 3)->text(), u"24,0"_s);
    dlg->dbgUtfPerGrupp->item(1, 2)->setText(u"50"_s);
    dlg->dbgUtfPerGrupp->item(1, 3)->setText(u"20"_s);
    EXPECT_EQ(dlg->dbgUtfPerGrupp->item(1, 4)->text(), u"1000"_s);
    // An empty total is refused.
    dlg->dbgUtfPerGrupp->item(1, 4)->setText(QString());
    EXPECT_EQ(h.messages.last().text, u"Totalt kg måste anges!"_s);
    // After the refusal the cell must show the former total again, since that value is saved
    // later.
    EXPECT_EQ(dlg->dbgUtfPerGrupp->item(1, 4)->text(), u"1000"_s);
    // Saves a picture of the dialog to the file named by the variable. Without the variable the
    // dialog is never shown.
    if (qEnvironmentVariableIsSet("KEEP_PNG")) {
        dlg->show();
        dlg->grab().save(qEnvironmentVariable("KEEP_PNG"));
    }
    // Cows 30, 30, 60 are accepted on OK and stored.
    dlg->rbnAnKor->click();
    // Box 0 is the basic number of cows, stored in ANKORG. Boxes 1 to 3 are the alternatives, and
    // two equal neighbours are allowed among them.
    DlgHerd::type(dlg->edtAnkor[0], u"50"_s);
    DlgHerd::type(dlg->edtAnkor[1], u"30"_s);
    DlgHerd::type(dlg->edtAnkor[2], u"30"_s);
    DlgHerd::type(dlg->edtAnkor[3], u"60"_s);
    EXPECT_TRUE(dlg->OKBtn->isEnabled());
    // done() runs the closing checks and stores the conditions, so the tests call it directly
    // instead of clicking the button.
    dlg->done(QDialog::Accepted);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // In SQL a NULL makes the whole joined text NULL, so this comparison also shows that all four
    // columns were filled.
    EXPECT_EQ(h.herdScalar(u"SELECT KDBLANDTYP || '/' || ANKORG || '/' || ANKORA2 || '/' || PCBLANDG FROM rv_rappinsfb WHERE IDFODNR = ?"_s,
                           {kMix})
                  .toString(),
              u"1/50/30/100"_s);
    // Group 2 is the second grid row, whose total was calculated from 50 cows at 20 kg.
    EXPECT_DOUBLE_EQ(h.herdScalar(u"SELECT VIKGTOT FROM rv_rappifbgrp WHERE IDFODNR = ? AND IDGRPNR = 2"_s, {kMix}).toDouble(), 1000);
}

TEST(RecipeConditionsDlg, OrderAndRangeMessages)
{
    DlgHerd h;
    auto dlg = h.open();
    dlg->rbnAnKor->click();
    DlgHerd::type(dlg->edtAnkor[1], u"30"_s);
    DlgHerd::type(dlg->edtAnkor[3], u"60"_s);   // 30, 0, 60
    EXPECT_EQ(h.messages.last().text, u"Alt 1-4 för Antal kor måste anges i stigande ordning"_s);
    EXPECT_FALSE(dlg->OKBtn->isEnabled());
    dlg->done(QDialog::Accepted);
    // Accepted is 1, so a result that is still 0 shows that done() refused to accept.
    EXPECT_EQ(dlg->result(), 0);   // still open
    DlgHerd::type(dlg->edtAnkor[2], u"30"_s);
    EXPECT_TRUE(dlg->OKBtn->isEnabled());
    // Box 2: choosing the barley fills its dry matter; the lists exclude each other.
    dlg->cboDropDown(1);
    // cboDropDown fills the list, so it must come before findData, and cboCloseUp takes over the
    // choice.
    dlg->cboIdFodVTs[1]->setCurrentIndex(dlg->cboIdFodVTs[1]->findData(u"002-0002-001"_s));
    dlg->cboCloseUp(1);
    EXPECT_EQ(dlg->edtPcFodVTs[1]->text(), u"87,0"_s);
    dlg->cboDropDown(0);
    EXPECT_EQ(dlg->cboIdFodVTs[0]->findData(u"002-0002-001"_s), -1);
    // Three ingredients less the barley chosen in the other box, plus the empty item, make 3.
    EXPECT_EQ(dlg->cboIdFodVTs[0]->count(), 3);
    // The interval is missing, then 95 % with 2 and 3 passes 100 %.
    dlg->done(QDialog::Accepted);
    EXPECT_EQ(h.messages.last().text, u"Utskriftsintervall TS-halt måste anges"_s);
    // The interval goes the step times the count to each side: 95 + 3 x 2 = 101, just above the
    // limit.
    DlgHerd::type(dlg->edtPcVarTs[1], u"2"_s);
    DlgHerd::type(dlg->edtAnVarTs[1], u"3"_s);
    DlgHerd::type(dlg->edtPcFodVTs[1], u"95"_s);
    dlg->done(QDialog::Accepted);
    EXPECT_EQ(h.messages.last().text, u"Intervallet av TS-halter överstiger 100%"_s);
    // 35 - 5 x 10 = -15 is below zero, while the upper end, 85, is allowed. Only the lower limit
    // can give the message.
    DlgHerd::type(dlg->edtPcFodVTs[1], u"35"_s);
    DlgHerd::type(dlg->edtPcVarTs[1], u"10"_s);
    DlgHerd::type(dlg->edtAnVarTs[1], u"5"_s);
    dlg->done(QDialog::Accepted);
    EXPECT_EQ(h.messages.last().text, u"Intervallet av TS-halter understiger 0%"_s);
    // The empty item clears percent, interval and count.
    dlg->cboIdFodVTs[1]->setCurrentIndex(0);
    dlg->cboCloseUp(1);
    EXPECT_TRUE(dlg->edtPcFodVTs[1]->text().isEmpty());
    // The value must be gone from the edited row too, not just from the box. Otherwise the
    // interval check could still stop the closing.
    EXPECT_FALSE(dlg->Editor().Value(u"PCVARTS2"_s).isValid());
    dlg->done(QDialog::Accepted);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST(RecipeConditionsDlg, CancelKeepsTheConditionsAndGroupsFollowTheEditor)
{
    DlgHerd h;
    h.herdExec(u"INSERT INTO rv_rappinsfb (IDFODNR, KDBLANDTYP, ANKORG, PCBLANDG) VALUES (?, 2, 40, 100)"_s, {kMix});
    auto dlg = h.open();
    EXPECT_TRUE(dlg->rbnKgTot->isChecked());
    dlg->rbnAnKor->click();
    DlgHerd::type(dlg->edtAnkor[0], u"99"_s);
    // Takes the place of the group editor: one group is added and one deleted while the dialog is
    // open, and the grid must follow when the call returns.
    dlg->EditGroups = [&h] {
        h.herdExec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN) VALUES (3, 'Kvigor')"_s);
        h.herdExec(u"DELETE FROM rv_besdjgrp WHERE IDDJGRP = 2"_s);
    };
    dlg->btnGrupperClick();
    EXPECT_EQ(dlg->dbgUtfPerGrupp->rowCount(), 2);
    EXPECT_EQ(dlg->dbgUtfPerGrupp->item(1, 1)->text(), u"Kvigor"_s);
    dlg->done(QDialog::Rejected);
    EXPECT_EQ(h.herdScalar(u"SELECT KDBLANDTYP || '/' || ANKORG FROM rv_rappinsfb WHERE IDFODNR = ?"_s, {kMix}).toString(),
              u"2/40"_s);
    // Cancelling keeps the stored conditions but does not bring back the old group rows: 2 stays
    // removed and 3 stays added.
    EXPECT_EQ(h.herdScalar(u"SELECT group_concat(IDGRPNR) FROM rv_rappifbgrp WHERE IDFODNR = ?"_s, {kMix}).toString(), u"1,3"_s);
}

TEST(RecipeConditionsDlg, UnknownMixture)
{
    DlgHerd h;
    // An empty id finds no row, so the controls are disabled and accepting must not create one.
    auto dlg = h.open(QString());
    EXPECT_FALSE(dlg->Editor().Found());
    EXPECT_FALSE(dlg->rbnAnKor->isEnabled());
    dlg->done(QDialog::Accepted);
    EXPECT_EQ(h.herdScalar(u"SELECT COUNT(*) FROM rv_rappinsfb"_s).toInt(), 0);
}
