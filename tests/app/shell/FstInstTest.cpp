// The feed-calculation settings dialog: spin rules, and its undo transaction
// on a real herd database.
#include "platform/ui/ScriptedMessages.h"
#include "ShellTestEnv.h"

#include "app/SpinNew.h"
#include "app/shell/FstInst.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataSetModel.h"
#include "tests/support/CloseButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace shell;
using namespace shelltest;
using namespace Qt::Literals::StringLiterals;

// Plays the spin rules on plain values, without a dialog. A triple is start, step and end. Moving
// the start takes the end along, a new step resets the end to start plus step, and the end moves
// by whole steps.
TEST(FstInst, YieldLevelSpinRules)
{
    // A rule changes the triple in place and returns whether it did. For a refusal, before and
    // after are equal, so a rule that returns false but has altered something also fails.
    struct Case {
        const char *name;
        bool (*rule)(TYieldLevels &);
        TYieldLevels before, after;
        bool taken;
    };
    // In the second row the start goes from 93 to 94 and the end would become 100; that is above
    // 99, so one step of 2 is taken off and it ends at 98. For 20, 3, 77 the levels number (77 -
    // 20) / 3 + 1 = 20, so another step is refused. From 80, 5, 95 the next end would be 100.
    const Case cases[] = {
        {"start up refused above 94", yield::StartUp, {94, 2, 98}, {94, 2, 98}, false},
        {"start up pulls an end above 99 back", yield::StartUp, {93, 2, 99}, {94, 2, 98}, true},
        {"start up", yield::StartUp, {20, 2, 30}, {21, 2, 31}, true},
        {"start down", yield::StartDown, {20, 2, 30}, {19, 2, 29}, true},
        {"start down refused below 1", yield::StartDown, {1, 2, 9}, {1, 2, 9}, false},
        {"step up sets the end", yield::StepUp, {20, 2, 30}, {20, 3, 23}, true},
        {"step up refused above 5", yield::StepUp, {20, 5, 30}, {20, 5, 30}, false},
        {"step down", yield::StepDown, {20, 2, 30}, {20, 1, 21}, true},
        {"step down refused below 1", yield::StepDown, {20, 1, 30}, {20, 1, 30}, false},
        {"end up", yield::EndUp, {20, 3, 23}, {20, 3, 26}, true},
        {"end up stops at 20 levels", yield::EndUp, {20, 3, 77}, {20, 3, 77}, false},
        {"end up stops at 99", yield::EndUp, {80, 5, 95}, {80, 5, 95}, false},
        {"end down", yield::EndDown, {20, 2, 30}, {20, 2, 28}, true},
        {"end down stops at the start", yield::EndDown, {20, 2, 21}, {20, 2, 21}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TYieldLevels y = c.before;
        EXPECT_EQ(c.rule(y), c.taken);
        EXPECT_EQ(y, c.after);
    }
    // End up is allowed while the end stays within 20 levels of step 3 from 20.
    TYieldLevels y{20, 3, 23};
    int steps = 0;
    // Ends on the refusal, when the rule returns false. From 23 to 77 in steps of 3 makes 54 / 3 =
    // 18 steps.
    while (yield::EndUp(y))
        ++steps;
    EXPECT_EQ(y.end, 77);
    EXPECT_EQ(steps, 18);
    // Zero and the empty text stand for each other, so an empty edit field can be read back
    // without an error.
    EXPECT_EQ(yield::Text(0), QString());
    EXPECT_EQ(yield::FromText(QString()), 0);
}

// Steps a field of an in-memory table by 0.01 within limits set here, so no herd database is
// needed.
TEST(FstInst, FeedAmountStepSpin)
{
    TClientDataSet set;
    set.AddField(u"SIFODGIVA"_s, platform::ds::FieldType::Float);
    set.CreateDataSet();
    // The record starts with a null amount, which is the case the first step up is about.
    set.AppendRecord({QVariant()});
    TField &f = set.FieldByName(u"SIFODGIVA"_s);
    f.SetMinValue(0.01);
    f.SetMaxValue(1.0);
    FeedStepUp(f);
    EXPECT_DOUBLE_EQ(f.AsFloat(), 0.01);   // empty, up: 0.01
    FeedStepDown(f);
    EXPECT_DOUBLE_EQ(f.AsFloat(), 0.01);   // at the minimum it stays
    f.SetAsFloat(0.30);
    FeedStepUp(f);
    EXPECT_DOUBLE_EQ(f.AsFloat(), 0.31);
    // 0.995 + 0.01 gives 1.005, which is above the maximum of 1.0.
    f.SetAsFloat(0.995);
    FeedStepUp(f);
    EXPECT_DOUBLE_EQ(f.AsFloat(), 1.0);    // refused sum: the maximum
    FeedStepUp(f);
    EXPECT_DOUBLE_EQ(f.AsFloat(), 1.0);
    f.SetAsFloat(0.02);
    FeedStepDown(f);
    EXPECT_DOUBLE_EQ(f.AsFloat(), 0.01);
}

namespace {

// Gives each test its own databases with herd 7-123. The assertion in SetUp keeps a test from
// running when the herd could not be made. The message boxes are collected in messages, so that
// none waits for a user.
class FstInstDb : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(env.AddHerd(7, 123, u"Testgården"_s)); }
    ShellDbEnv env;
    platform::ui::ScriptedMessages messages;
};

} // namespace

// Cancel has to undo a row that was already posted, leave the caller's yield levels as they were
// and not call the save function.
TEST_F(FstInstDb, CancelUndoesTheRowAndKeepsTheYieldLevels)
{
    const QVariant before = env.HerdScalar(u"SELECT PROREECM FROM rv_besvar"_s);
    TYieldLevels levels{20, 2, 30};
    int saved = 0;
    {
        TFstInstDlg dlg(nullptr, levels, [&] { ++saved; });
        dlg.show();
        EXPECT_TRUE(dlg.UndoActive());
        dlg.Table().Edit();
        dlg.Table().FieldByName(u"PROREECM"_s).SetAsInteger(412);
        dlg.Table().Post();
        // The new value can be read from the table before Cancel, so what follows tests a rollback
        // and not just the dropping of an open edit.
        EXPECT_EQ(env.HerdScalar(u"SELECT PROREECM FROM rv_besvar"_s).toInt(), 412);
        // Spin 1 belongs to the step: 2 becomes 3, and the end shown in edit 2 becomes 20 + 3 =
        // 23. The change stays in the dialog until OK.
        dlg.LevelSpin(1)->OnUpClick(*dlg.LevelSpin(1));
        EXPECT_EQ(dlg.LevelEdit(2)->text(), u"23"_s);
        dlg.reject();
    }
    EXPECT_EQ(env.HerdScalar(u"SELECT PROREECM FROM rv_besvar"_s), before);
    EXPECT_EQ(levels, (TYieldLevels{20, 2, 30}));
    EXPECT_EQ(saved, 0);
    EXPECT_FALSE(env.db.CurBesConnection->inTransaction());
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Starts the dialog while a transaction is already open on the same connection. OK must then keep
// its changes without committing the outer transaction, which still decides about them.
TEST_F(FstInstDb, OkCommitsInsideAnOpenTransactionAsASavepoint)
{
    TYieldLevels levels{20, 2, 30};
    int saved = 0;
    TSqlTransaction outer;
    StartSqlTransaction(env.db.CurBesConnection.get(), outer);
    {
        TFstInstDlg dlg(nullptr, levels, [&] { ++saved; });
        dlg.show();
        dlg.Table().Edit();
        dlg.Table().FieldByName(u"PROREECM"_s).SetAsInteger(355);
        dlg.UseGrowthBox()->click();
        EXPECT_EQ(dlg.UseGrowthBox()->text(), u"&Använd    "_s);
        dlg.LevelSpin(0)->OnUpClick(*dlg.LevelSpin(0));
        // The row is still being edited, as no Post was called, so OK has to write it itself: 355
        // is read back below.
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // Spin 0 moved the start from 20 to 21 and took the end from 30 to 31; OK hands the result to
    // the caller's variable.
    EXPECT_EQ(levels, (TYieldLevels{21, 2, 31}));
    EXPECT_EQ(saved, 1);
    // Still inside the outer transaction: the dialog's savepoint was released into it.
    EXPECT_TRUE(env.db.CurBesConnection->inTransaction());
    EXPECT_EQ(env.HerdScalar(u"SELECT PROREECM FROM rv_besvar"_s).toInt(), 355);
    EXPECT_EQ(env.HerdScalar(u"SELECT KDFKTILL FROM rv_besvar"_s).toInt(), 1);
    // Rolling back the outer transaction takes the row saved by the dialog with it, which would
    // fail if OK had really committed.
    RollbackSqlTransaction(outer);
    EXPECT_NE(env.HerdScalar(u"SELECT PROREECM FROM rv_besvar"_s).toInt(), 355);
}

// The range is checked as the value is set on the field, before any Post, and a value outside it
// arrives as an exception.
TEST_F(FstInstDb, ValueOutsideItsRangeKeepsTheDialogOpen)
{
    TYieldLevels levels;
    TFstInstDlg dlg(nullptr, levels, nullptr);
    dlg.show();
    dlg.Table().Edit();
    EXPECT_THROW(dlg.Table().FieldByName(u"PROREECM"_s).SetAsInteger(1000), platform::ERangeError);
    EXPECT_THROW(dlg.Table().FieldByName(u"SIFODGIVA"_s).SetAsFloat(1.5), platform::ERangeError);
    EXPECT_THROW(dlg.Table().FieldByName(u"VIKGFKTILL"_s).SetAsFloat(3.5), platform::ERangeError);
    dlg.reject();
}

TEST_F(FstInstDb, NoUndoWhenTheTransactionCannotStart)
{
    TYieldLevels levels;
    TFstInstDlg dlg(nullptr, levels, nullptr);
    // Closed after the dialog is constructed and before it is shown, so that showing it is what
    // meets the failure.
    env.db.CurBesConnection->close();   // the start of the transaction fails
    dlg.show();
    EXPECT_FALSE(dlg.UndoActive());
    // Without a transaction there is nothing Cancel could undo, so the button is disabled and the
    // user is told why.
    EXPECT_FALSE(dlg.CancelButton()->isEnabled());
    EXPECT_EQ(messages.texts(), QStringList{u"Ångrafunktion ej aktiverad pga ett fel!"_s});
    dlg.reject();
}

// "-5" typed into "Öre per kg ECM": Avbryt (also after the refusal was shown
// on Tab) and the close button close the dialog at the first press, Escape
// once it has undone the price; none shows a refusal or stores anything.
TEST_F(FstInstDb, AvbrytEscapeAndTheCloseButtonLeaveARefusedPriceAtTheFirstPress)
{
    enum class Way { Avbryt, Escape, CloseButton };
    const struct {
        const char *name;
        bool tabbed;
        Way way;
    } cases[] = {
        {"Avbryt", false, Way::Avbryt},
        {"Avbryt after the refusal", true, Way::Avbryt},
        {"Escape", false, Way::Escape},
        {"Escape after the refusal", true, Way::Escape},
        {"the close button", true, Way::CloseButton},
    };
    const QVariant before = env.HerdScalar(u"SELECT PROREECM FROM rv_besvar"_s);
    // Sends refusals of the data controls to the message boxes that are counted below. The handler
    // is global, so it is taken out again at the end.
    InstallDataErrorHandler();
    for (const auto &c : cases) {
        messages.clear();
        TYieldLevels levels{20, 2, 30};
        TFstInstDlg dlg(nullptr, levels, nullptr);
        dlg.show();
        dlg.activateWindow();
        // Focus changes and key presses need an active window; without the wait the typed text
        // could miss the field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        auto *price = dlg.findChild<QLineEdit *>(u"PROREECM"_s);
        ASSERT_TRUE(price);
        QTest::mouseClick(price, Qt::LeftButton);
        price->selectAll();
        QTest::keyClicks(price, u"-5"_s);
        if (c.tabbed) {
            QTest::keyClick(price, Qt::Key_Tab);
            ASSERT_EQ(messages.count(), 1) << c.name;
        }
        // One box if Tab has already shown the refusal, otherwise none. Comparing with this number
        // later shows that leaving the dialog added no further box.
        const int shown = messages.count();
        if (c.way == Way::Avbryt)
            QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
        else if (c.way == Way::Escape) {
            // The first Escape goes to the field and restores the price, so the dialog must still
            // be visible; the second one closes it.
            QTest::keyClick(price, Qt::Key_Escape);
            EXPECT_TRUE(dlg.isVisible()) << c.name;
            QTest::keyClick(price, Qt::Key_Escape);
        } else
            testsupport::PressCloseButton(&dlg);
        EXPECT_FALSE(dlg.isVisible()) << c.name;
        EXPECT_EQ(dlg.result(), int(QDialog::Rejected)) << c.name;
        EXPECT_EQ(messages.count(), shown) << c.name << " " << messages.texts().join(u" | "_s).toStdString();
        EXPECT_EQ(env.HerdScalar(u"SELECT PROREECM FROM rv_besvar"_s), before) << c.name;
        EXPECT_FALSE(env.db.CurBesConnection->inTransaction()) << c.name;
    }
    platform::ds::SetDataErrorHandler(nullptr);
}
