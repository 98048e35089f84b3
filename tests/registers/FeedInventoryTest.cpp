// The feed inventory of the detail editor on a real herd database, and the
// particle-size dialog (with the C locale: the decimal comma is its own).
#include "tests/app/HerdEnv.h"
#include "tests/app/QStringPrint.h"

#include "app/shell/ShellSupport.h"
#include "platform/core/Exceptions.h"
#include "registers/EditPsDlg.h"
#include "registers/FeedInventory.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <clocale>

using namespace registers;
using namespace Qt::Literals::StringLiterals;
using platform::ds::DataSetState;

namespace {

// Runs the feed inventory against a real herd database, and the particle-size dialog by itself.
// The inventory tests work as an editor would: a feed is shown, a row inserted, a field set,
// FieldChanged told which field that was, and PostPending asked to store the row. FieldChanged
// derives the other amount from the one entered, so it has to follow the assignment and come
// before the post. The dialog tests go through the text box and FormCloseQuery, with the C locale
// in force during the test.
class Inventory : public ::testing::Test {
protected:
    herdtest::HerdEnv env;
    // Declared after env because it is constructed from env's database; members are built in this
    // order and destroyed in reverse.
    TFeedInventory inv{env.herdDb().database()};
    platform::ds::SqlTable &t() { return inv.Table(); }
    // Leaves the row in insert state with its date set and nothing posted; the test adds the
    // amounts and calls PostPending.
    void newRow(const QDate &date)
    {
        inv.NewRow();
        t().FieldByName(u"DAINV"_s).SetAsDate(date);
    }
};

TEST_F(Inventory, AmountsFollowEachOtherBothWays)
{
    inv.ShowFeedStuff(u"010-0001-001"_s, 35.0);
    newRow(QDate(2026, 11, 1));
    EXPECT_DOUBLE_EQ(t().FieldByName(u"PCTS"_s).AsFloat(), 35);
    EXPECT_FALSE(t().FieldByName(u"KDSKORD"_s).AsBoolean());
    EXPECT_EQ(t().FieldByName(u"IDFODNR"_s).AsString(), u"010-0001-001"_s);
    t().FieldByName(u"VIFOD"_s).SetAsFloat(1000);
    // 1000 kg at 35 % dry matter gives 1000 * 35 / 100 = 350. The other way, further down, 700 kg
    // DM gives 700 * 100 / 35 = 2000.
    inv.FieldChanged(u"VIFOD"_s);
    EXPECT_DOUBLE_EQ(t().FieldByName(u"VIFODKGTS"_s).AsFloat(), 350);
    t().FieldByName(u"VIFODKGTS"_s).SetAsFloat(700);
    inv.FieldChanged(u"VIFODKGTS"_s);
    EXPECT_DOUBLE_EQ(t().FieldByName(u"VIFOD"_s).AsFloat(), 2000);
    // with PCTS 0 a kg DM amount leaves the kg amount alone
    t().FieldByName(u"PCTS"_s).SetAsFloat(0);
    inv.FieldChanged(u"PCTS"_s);
    EXPECT_DOUBLE_EQ(t().FieldByName(u"VIFODKGTS"_s).AsFloat(), 0);
    t().FieldByName(u"VIFODKGTS"_s).SetAsFloat(500);
    inv.FieldChanged(u"VIFODKGTS"_s);
    EXPECT_DOUBLE_EQ(t().FieldByName(u"VIFOD"_s).AsFloat(), 2000);
    EXPECT_TRUE(inv.PostPending());
    EXPECT_EQ(env.herdScalar(u"SELECT VIFOD FROM rv_besfodinv WHERE IDFODNR = '010-0001-001'"_s).toDouble(), 2000);
    EXPECT_TRUE(t().FieldByName(u"DAINV"_s).ReadOnly());   // the date is fixed after a post
}

TEST_F(Inventory, ADuplicateDateIsRefusedAndOtherErrorsAreShown)
{
    inv.ShowFeedStuff(u"010-0001-001"_s, 35.0);
    newRow(QDate(2026, 11, 1));
    t().FieldByName(u"VIFOD"_s).SetAsFloat(1000);
    inv.FieldChanged(u"VIFOD"_s);
    ASSERT_TRUE(inv.PostPending());
    newRow(QDate(2026, 11, 1));
    t().FieldByName(u"VIFOD"_s).SetAsFloat(10);
    inv.FieldChanged(u"VIFOD"_s);
    // The first row already holds this date, so the post is turned down with one message and the
    // row remains an unposted insert; moving its date to the 2nd is enough to store it.
    EXPECT_FALSE(inv.PostPending());
    EXPECT_EQ(env.messages.texts(), QStringList{u"Felaktigt datum!"_s});
    EXPECT_EQ(t().State(), DataSetState::Insert);
    t().FieldByName(u"DAINV"_s).SetAsDate(QDate(2026, 11, 2));
    EXPECT_TRUE(inv.PostPending());
    EXPECT_EQ(env.herdScalar(u"SELECT COUNT(*) FROM rv_besfodinv"_s).toInt(), 2);
    // another database error is shown too, and the row stays for correction
    env.messages.clear();
    newRow(QDate(2026, 11, 3));
    t().FieldByName(u"PCTS"_s).Clear();
    EXPECT_FALSE(inv.PostPending());
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_NE(env.messages.texts().value(0), u"Felaktigt datum!"_s);
    EXPECT_NE(t().State(), DataSetState::Browse);
    t().Cancel();
    EXPECT_EQ(TFeedInventory::PostErrorText(u"Key violation."_s), u"Felaktigt datum!"_s);
}

TEST_F(Inventory, AHarvestedRowIsLocked)
{
    // The first row by date carries KDSKORD 1 and is the locked one; the second gives the cursor
    // somewhere to go, so that the first can be left and entered again.
    env.herdExec(u"INSERT INTO rv_besfodinv (IDFODNR, DAINV, PCTS, VIFOD, VIFODKGTS, KDSKORD) VALUES "
                 "('010-0001-001', '2026-08-01', 30, 1000, 300, 1), ('010-0001-001', '2026-09-01', 30, 500, 150, 0)"_s);
    inv.ShowFeedStuff(u"010-0001-001"_s, QVariant());
    ASSERT_EQ(t().RecordCount(), 2);
    t().First();
    EXPECT_TRUE(t().FieldByName(u"VIFOD"_s).ReadOnly());
    EXPECT_TRUE(t().FieldByName(u"VIFODKGTS"_s).ReadOnly());
    EXPECT_TRUE(t().FieldByName(u"DAINV"_s).ReadOnly());
    // unticked, left and entered again: editable
    t().Edit();
    t().FieldByName(u"KDSKORD"_s).SetAsBoolean(false);
    t().Next();
    t().First();
    EXPECT_FALSE(t().FieldByName(u"VIFOD"_s).ReadOnly());
    EXPECT_FALSE(t().FieldByName(u"VIFODKGTS"_s).ReadOnly());
    // The ceiling for kg DM follows the row's own dry matter share: 99999999 kg at 30 % is
    // 29999999.7.
    EXPECT_DOUBLE_EQ(t().FieldByName(u"VIFODKGTS"_s).MaxValue(), 30 * 99999999.0 / 100);
}

class ParticleSize : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setlocale returns a pointer to storage that a later call may overwrite, so the name is
        // copied into a string before the locale changes.
        previous_ = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, previous_.c_str());
        QLocale::setDefault(QLocale::system());
    }
    platform::ui::ScriptedMessages messages;
    std::string previous_;
};

TEST_F(ParticleSize, LimitsAreAcceptedAndAboveIsRefusedWithTheRangeMessage)
{
    TEditPsDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), u"Behandling"_s);
    dlg.MinParticleSize = 0;
    dlg.MaxParticleSize = 20;
    for (double ok : {0.0, 20.0, 12.5}) {
        dlg.SetParticleSize(ok);
        EXPECT_TRUE(dlg.FormCloseQuery()) << ok;
        EXPECT_DOUBLE_EQ(dlg.ParticleSize(), ok);
    }
    EXPECT_EQ(ParticleSizeText(12.5), u"12,5"_s);
    dlg.SetParticleSize(25);
    EXPECT_FALSE(dlg.FormCloseQuery());
    EXPECT_EQ(messages.texts(),
              QStringList{u"'25' är inte ett giltigt värde för fältet 'Partikelstorlek:'. Giltigt område är '0' till '20'"_s});
    EXPECT_EQ(dlg.edtParticleSize->selectedText(), u"25"_s);
    // a text that is no number cannot be converted: the dialog stays open
    messages.clear();
    dlg.edtParticleSize->setText(u"12.5"_s);
    EXPECT_FALSE(dlg.FormCloseQuery());
    EXPECT_EQ(messages.count(), 1);
    EXPECT_THROW(ParticleSizeFromText(u"1,2,3"_s), platform::EConvertError);
}

TEST_F(ParticleSize, KeysTakeDigitsAndTheComma)
{
    TEditPsDlg dlg;
    dlg.edtParticleSize->clear();
    // The letter and the point are swallowed while 1, the comma and 5 pass, which leaves "1,5".
    // The key code is 0, so the character can be told from the event's text alone.
    for (const QString &key : {u"1"_s, u"a"_s, u"."_s, u","_s, u"5"_s}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(dlg.edtParticleSize, &press);
    }
    EXPECT_EQ(dlg.edtParticleSize->text(), u"1,5"_s);
    EXPECT_DOUBLE_EQ(dlg.ParticleSize(), 1.5);
}

} // namespace
