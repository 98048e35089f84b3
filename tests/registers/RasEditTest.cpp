// The herd's breed settings and the saved sets in the Common database.
#include "registers/RasEdit.h"

#include "../app/HerdEnv.h"

#include "CommonSql/DbErrors.h"
#include "CommonSql/ExtData.h"
#include "platform/core/Exceptions.h"

#include <QComboBox>
#include <QPushButton>

using herdtest::HerdEnv;
using namespace Qt::Literals::StringLiterals;
using platform::ui::mrNo;
using platform::ui::mrOk;
using platform::ui::mrYes;

namespace {

// Fixture that adds lookups by breed (KDRAS) and sex (KDKOEN) to HerdEnv. Each test declares it
// before the editor, so the databases whose addresses the editor gets outlive it.
struct BreedHerd : HerdEnv {
    // Clearing every numbered set makes the first SaveSet take number 1 and lets headers() count
    // only what the test saved. Rows at 0 or below stay.
    BreedHerd() { commonExec(u"DELETE FROM rv_srasinshuv WHERE IDLOPNR > 0"_s); }
    // The column name is pasted into the SQL because an identifier cannot be bound, so pass only
    // literals. The keys are bound.
    QVariant herdValue(const QString &column, int ras, int koen)
    {
        return herdScalar(u"SELECT "_s + column + u" FROM rv_besrasins WHERE KDRAS = ? AND KDKOEN = ?"_s, {ras, koen});
    }
    // The value rows carry only the set's number, so the name is looked up through the header
    // table.
    QVariant setValue(const QString &name, const QString &column, int ras, int koen)
    {
        return commonScalar(u"SELECT d."_s + column +
                                u" FROM rv_srasinsdef d JOIN rv_srasinshuv h ON h.IDLOPNR = d.IDLOPNR "
                                u"WHERE h.BENAMN = ? AND d.KDRAS = ? AND d.KDKOEN = ?"_s,
                            {name, ras, koen});
    }
    int headers() { return commonScalar(u"SELECT COUNT(*) FROM rv_srasinshuv WHERE IDLOPNR > 0"_s).toInt(); }
};

} // namespace

TEST(RasEdit, NewBreedRowsTabsAndFieldChecks)
{
    BreedHerd h;
    // Set up before Activate, which is what fills in rows: breed 31 is new and inactive, and breed
    // 2 lacks both its sexes.
    h.commonExec(u"INSERT INTO rv_rasins (KDRAS, BERASK, BERASL, KDAKTIV) VALUES (31, 'WAG', 'Wagyu', 0)"_s);
    h.herdExec(u"DELETE FROM rv_besrasins WHERE KDRAS = 2"_s);
    TRasEditor e(&h.herdDb(), &h.commonDb());
    // Must be set before Activate, which opens on this tab. Tab 1 holds KDKOEN 1 and tab 0 holds
    // KDKOEN 2, so the two numbers must not be mixed up.
    e.KoenTab = 1;
    ASSERT_TRUE(e.Activate());
    // both sexes of every breed, with only the keys set
    const int breeds = h.commonScalar(u"SELECT COUNT(*) FROM rv_rasins"_s).toInt();
    EXPECT_EQ(h.herdScalar(u"SELECT COUNT(*) FROM rv_besrasins"_s).toInt(), 2 * breeds);
    EXPECT_TRUE(h.herdValue(u"VIFOEDVIKT"_s, 31, 2).isNull());
    // Selecting the constant 1 tests that the row exists. A value column would be null in a
    // freshly made row too.
    EXPECT_TRUE(h.herdScalar(u"SELECT 1 FROM rv_besrasins WHERE KDRAS = 2 AND KDKOEN = 1"_s).isValid());
    // the males' tab shows the active breeds only, without condition columns
    EXPECT_EQ(e.Tab(), 1);
    EXPECT_EQ(e.CurrentKoen(), 1);
    TUniTable &t = e.BreedSettings();
    const int active = h.commonScalar(u"SELECT COUNT(*) FROM rv_rasins WHERE KDAKTIV = 1"_s).toInt();
    EXPECT_EQ(t.RecordCount(), active);
    // Breed 31 has its rows in the table, as the count above shows, but the inactive breed is
    // filtered out of the grid.
    EXPECT_FALSE(t.Locate(u"KDRAS"_s, 31));
    const QStringList males = e.TabChange(1);
    EXPECT_EQ(males.size(), 6);
    EXPECT_TRUE(males.join(u'\n').contains(u"Stutar"_s));
    EXPECT_FALSE(males.join(u'\n').contains(u"KDHULLSTART"_s));
    EXPECT_TRUE(t.FieldByName(u"VIFVUXVIK2"_s).Required());
    // Required depends on the tab: VIKDHULL is optional here, while on the females' tab its
    // absence stops the Post below.
    EXPECT_FALSE(t.FieldByName(u"VIKDHULL"_s).Required());
    // rows are neither inserted nor deleted in the grid
    EXPECT_THROW(t.Append(), platform::EAbort);
    EXPECT_THROW(t.Delete(), platform::EAbort);
    // the calculated names
    ASSERT_TRUE(t.Locate(u"KDRAS"_s, 1));
    EXPECT_EQ(t.FieldByName(u"BENAMN"_s).AsString(), u"SRB-Svensk röd och vit boskap"_s);

    // the females' tab: the condition values are required
    e.TabChange(0);
    e.FilterKoen();
    EXPECT_EQ(e.CurrentKoen(), 2);
    ASSERT_TRUE(t.Locate(u"KDRAS"_s, 2));
    t.Edit();
    try {
        // The range is checked on assignment, before any Post. 2000 is the first whole number
        // above the limit of 1999.
        t.FieldByName(u"VIFVUXVIKT"_s).SetAsInteger(2000);
        ADD_FAILURE() << "2000 kg was taken";
    } catch (const platform::ERangeError &err) {
        EXPECT_EQ(TranslateDbErrorText(err.message()),
                  u"2000 är inte ett giltigt värde för fältet 'Förväntad vuxenvikt, kg'. Tillåtna värden är mellan 0 "
                  u"och 1999"_s);
    }
    EXPECT_THROW(t.FieldByName(u"KDHULLSTART"_s).SetAsFloat(5.5), platform::ERangeError);
    // Both weights are now valid, so the missing condition values are all that is left for Post to
    // refuse.
    t.FieldByName(u"VIFOEDVIKT"_s).SetAsInteger(42);
    t.FieldByName(u"VIFVUXVIKT"_s).SetAsInteger(650);
    try {
        t.Post();
        ADD_FAILURE() << "posted without the condition values";
    } catch (const platform::Exception &err) {
        EXPECT_EQ(TranslateDbErrorText(err.message()), u"Fältet 'Vikt/hullpoäng kg' måste ha ett värde"_s);
    }
    EXPECT_FALSE(e.Close(true));   // a pending edit that cannot be posted keeps the dialog open
    // Dropping the pending edit leaves Close(true) nothing to post, so the same call now succeeds.
    t.Cancel();
    EXPECT_TRUE(e.Close(true));
}

TEST(RasEdit, SaveAndLoadASetKeepingNulls)
{
    BreedHerd h;
    TRasEditor e(&h.herdDb(), &h.commonDb());
    ASSERT_TRUE(e.Activate());
    // Read after Activate and before the updates, as the value that Close(false) has to bring
    // back.
    const QVariant before = h.herdValue(u"VIFVUXVIKT"_s, 1, 2);
    h.herdExec(u"UPDATE rv_besrasins SET VIFOEDVIKT = 40, VIFVUXVIKT = 600, VIKDHULL = NULL WHERE KDRAS = 1 AND KDKOEN = 2"_s);
    // SaveSet copies from the herd's table: the 600 and the NULL written just above by plain SQL
    // both reach the set.
    ASSERT_TRUE(e.Sets.SaveSet(u"Min gård"_s));
    EXPECT_EQ(h.messages.count(), 0);
    EXPECT_EQ(h.setValue(u"Min gård"_s, u"VIFVUXVIKT"_s, 1, 2).toInt(), 600);
    EXPECT_TRUE(h.setValue(u"Min gård"_s, u"VIKDHULL"_s, 1, 2).isNull());
    EXPECT_EQ(h.commonScalar(u"SELECT IDLOPNR FROM rv_srasinshuv WHERE BENAMN = 'Min gård'"_s).toInt(), 1);

    // loading puts back the saved values and leaves the herd's where the set has none
    h.herdExec(u"UPDATE rv_besrasins SET VIFVUXVIKT = 700, VIKDHULL = 55 WHERE KDRAS = 1 AND KDKOEN = 2"_s);
    e.Load(u"Min gård"_s);
    EXPECT_EQ(h.herdValue(u"VIFVUXVIKT"_s, 1, 2).toInt(), 600);
    EXPECT_EQ(h.herdValue(u"VIKDHULL"_s, 1, 2).toInt(), 55);
    // a name that is gone changes nothing
    EXPECT_FALSE(e.Sets.LoadSet(u"Ingen"_s));

    // Cancel keeps the saved set and undoes the herd's changes
    EXPECT_TRUE(e.Close(false));
    EXPECT_EQ(h.herdValue(u"VIFVUXVIKT"_s, 1, 2), before);
    // The set lives in the Common database, so undoing the herd's changes does not remove it.
    EXPECT_EQ(h.headers(), 1);
}

TEST(RasEdit, NamesReplacingReservedWordAndNinetyNineSets)
{
    BreedHerd h;
    TRasEditor e(&h.herdDb(), &h.commonDb());
    ASSERT_TRUE(e.Activate());
    ASSERT_TRUE(e.Sets.SaveSet(u"Vinter"_s));
    ASSERT_TRUE(e.Sets.SaveSet(u"Sommar"_s));
    // the same name in another case: Yes replaces and keeps the number
    h.messages.answer(mrYes);
    ASSERT_TRUE(e.Sets.SaveSet(u"VINTER"_s));
    EXPECT_EQ(h.messages.last().text, u"'VINTER' finns redan.\rVill du ersätta den?"_s);
    EXPECT_EQ(h.commonScalar(u"SELECT IDLOPNR FROM rv_srasinshuv WHERE BENAMN = 'VINTER'"_s).toInt(), 1);
    EXPECT_EQ(h.headers(), 2);
    // No: nothing is saved
    h.messages.clear();
    h.messages.answer(mrNo);
    // Declining the replacement ends in the same message as running out of numbers, which is why
    // its text names both causes.
    EXPECT_FALSE(e.Sets.SaveSet(u"sommar"_s));
    EXPECT_EQ(h.messages.last().text, u"Kan inte spara 'sommar'. Finns\rredan eller fler än 99 st sparade!"_s);
    // the reserved word
    h.messages.clear();
    // The word is refused anywhere in the name, not only when it is the whole name.
    EXPECT_FALSE(e.Sets.SaveSet(u"Ny Grundinställning"_s));
    EXPECT_EQ(h.messages.at(0).text, u"Namnet får inte innehålla ordet 'Grundinställning'"_s);
    // names go in as values: a quote is no problem
    ASSERT_TRUE(e.Sets.SaveSet(u"O'Brien"_s));
    // DeleteSet ignores case and returns the number of the deleted set. Here that is 3, the lowest
    // left after 1 and 2, and it is free again for the loop below.
    EXPECT_EQ(e.Sets.DeleteSet(u"o'brien"_s), 3);

    // 99 sets: a new name cannot be saved, replacing still can
    for (int n = 3; n <= 99; ++n)
        h.commonExec(u"INSERT INTO rv_srasinshuv (IDLOPNR, BENAMN) VALUES (?, ?)"_s, {n, u"Set %1"_s.arg(n)});
    // The rows were inserted behind the back of Sets, so its names and free numbers must be read
    // again before the limit can show.
    e.Sets.LoadNames();
    EXPECT_TRUE(e.Sets.FreeNumbers.isEmpty());
    h.messages.clear();
    EXPECT_FALSE(e.Sets.SaveSet(u"Höst"_s));
    EXPECT_TRUE(h.messages.last().text.startsWith(u"Kan inte spara 'Höst'"_s));
    h.messages.answer(mrYes);
    // A replacement keeps its own number, 50, and so needs no free one.
    EXPECT_TRUE(e.Sets.SaveSet(u"Set 50"_s));
    EXPECT_TRUE(e.Close(true));
}

TEST(RasEdit, AFailedReplaceKeepsTheOldSet)
{
    BreedHerd h;
    TRasEditor e(&h.herdDb(), &h.commonDb());
    ASSERT_TRUE(e.Activate());
    h.herdExec(u"UPDATE rv_besrasins SET VIFOEDVIKT = 41 WHERE KDRAS = 1 AND KDKOEN = 1"_s);
    ASSERT_TRUE(e.Sets.SaveSet(u"Vinter"_s));
    // Replacing a set inserts its header anew, which this trigger stops. RAISE(ABORT) undoes only
    // the failing statement and leaves the transaction open, so SaveSet itself has to roll back to
    // restore the old set.
    h.commonExec(u"CREATE TRIGGER fail_huv BEFORE INSERT ON rv_srasinshuv BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    h.herdExec(u"UPDATE rv_besrasins SET VIFOEDVIKT = 45 WHERE KDRAS = 1 AND KDKOEN = 1"_s);
    h.messages.answer(mrYes);
    EXPECT_FALSE(e.Sets.SaveSet(u"Vinter"_s));
    EXPECT_EQ(h.messages.last().text, u"Kan inte spara 'Vinter' !"_s);
    // The herd held 45 at the failed save, so 41 shows that the first set's values survived.
    EXPECT_EQ(h.setValue(u"Vinter"_s, u"VIFOEDVIKT"_s, 1, 1).toInt(), 41);
    EXPECT_FALSE(h.commonDb().inTransaction());
    EXPECT_TRUE(e.Close(false));
}

TEST(RasEdit, PickerListsDeletesAndKeepsTheBasicSet)
{
    BreedHerd h;
    TRasEditor e(&h.herdDb(), &h.commonDb());
    // Saved before the picker is built so that its list includes the set. Saving works here
    // without Activate.
    ASSERT_TRUE(e.Sets.SaveSet(u"Vinter"_s));
    TRasInsPickDlg picker(e.Sets);
    // The basic set comes first and is listed beside the saved one, though headers() does not
    // count it.
    EXPECT_EQ(picker.cboName->count(), 2);
    EXPECT_EQ(picker.cboName->itemText(0), u"Grundinställning"_s);
    EXPECT_TRUE(picker.btnOk->isEnabled());
    picker.cboName->setCurrentIndex(0);
    h.messages.answer(mrOk);
    picker.btnDeleteClick();
    EXPECT_EQ(h.messages.last().text, u"Grundinställning får inte raderas!"_s);
    EXPECT_EQ(picker.cboName->count(), 2);
    picker.cboName->setCurrentIndex(1);
    h.messages.answer(mrOk);
    picker.btnDeleteClick();
    EXPECT_EQ(h.messages.at(h.messages.count() - 1).text, u"Radera 'Vinter' ?"_s);
    EXPECT_EQ(picker.cboName->count(), 1);
    EXPECT_EQ(h.headers(), 0);
    // The picker works on the editor's own Sets, so a deletion there returns the number to the
    // editor at once: all 99 are free.
    EXPECT_EQ(e.Sets.FreeNumbers.size(), 99);
}

// OK whose commit the disk refuses: the box tells the fault in Swedish with what
// to do (not SQLite's words), and nothing of the dialog's edits is kept.
TEST(RasEdit, ACommitTheDiskRefusesIsToldInSwedish)
{
    BreedHerd h;
    const QVariant before = h.herdValue(u"VIFOEDVIKT"_s, 1, 2);
    TRasEditor e(&h.herdDb(), &h.commonDb());
    ASSERT_TRUE(e.Activate());
    TUniTable &t = e.BreedSettings();
    ASSERT_TRUE(t.Locate(u"KDRAS"_s, 1));
    t.Edit();
    t.FieldByName(u"VIFOEDVIKT"_s).SetAsInteger(42);
    // Post succeeds because the size limit is not yet in force, which leaves the commit in Close
    // as the step that fails.
    t.Post();
    {
        // The inner block lifts the limit before the checks below read the database again.
        const testsupport::FileSizeLimit full(16);
        // Close returns true even though the commit fails: the dialog still closes, and the single
        // message box is the only sign of the fault.
        EXPECT_TRUE(e.Close(true));
    }
    ASSERT_EQ(h.messages.count(), 1);
    const QString told = h.messages.at(0).text;
    // The limit may surface as a full disk or as an I/O error, so either text is accepted.
    EXPECT_TRUE(told == SwedishDatabaseError(platform::sql::StorageFault::DiskFull)
                || told == SwedishDatabaseError(platform::sql::StorageFault::IoError))
        << told.toStdString();
    EXPECT_EQ(h.herdValue(u"VIFOEDVIKT"_s, 1, 2), before);
}
