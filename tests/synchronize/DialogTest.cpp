// The form "Synkronisera NorFor Plan" offscreen: herd lists, buttons, the
// advanced area and the hidden token command.
#include "SyncFixture.h"
#include "synchronize/SynchronizeDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

using namespace synctest;

namespace {
// Drives the dialog through its public controls and commands, without a user, and checks what it
// shows against what it hands to its Run member. Flags, mode and preselected herd are set before
// show(), and the lists, buttons and Run are read after each step. The token test puts its own
// answers into the fixture's server, and the last test goes through RunSynchronizeDialog, where
// settings and result travel in one map. The helper here returns a list's texts from top to
// bottom, so that order is compared too.
QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}
} // namespace

TEST_F(SyncFixture, DialogHerdListsMoveHerdsAndFollowTheOptionBits)
{
    ASSERT_TRUE(addHerd(1, 5084, QStringLiteral("Ekgården")));
    ASSERT_TRUE(addHerd(2, 33, QStringLiteral("Backa")));
    ASSERT_TRUE(addHerd(3, 700, QStringLiteral("Lund")));
    TSynchronizeDlg dlg(*globals);
    // The flags are bits: 1 leaves the herd lists open to change, 4 shows the login button and 8
    // starts the run at once.
    dlg.SetFlags(1);
    // The herd is named by its key alone, and the dialog finds the entry "2-33  Backa" and puts it
    // among the chosen ones.
    dlg.SetPreselectedHerd(QStringLiteral("2-33"));
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Synkronisera NorFor Plan"));
    EXPECT_EQ(items(dlg.lbxDstList), QStringList{"2-33  Backa"});
    EXPECT_EQ(items(dlg.lbxSrcList), (QStringList{"1-5084  Ekgården", "3-700  Lund"}));
    EXPECT_FALSE(dlg.btnInst->isVisible());
    EXPECT_TRUE(dlg.sbnInclude->isEnabled() && dlg.sbnExAll->isEnabled());

    // Item 1 is the last one, 3-700. When it has moved, index 1 no longer exists in the source
    // list, so the selection has to fall back to item 0.
    dlg.lbxSrcList->item(1)->setSelected(true);
    dlg.Include();
    EXPECT_EQ(items(dlg.lbxDstList), (QStringList{"2-33  Backa", "3-700  Lund"}));
    EXPECT_EQ(items(dlg.lbxSrcList), QStringList{"1-5084  Ekgården"});
    EXPECT_TRUE(dlg.lbxSrcList->item(0)->isSelected());   // past the end: the last item
    // Run.ChosenHerds has to follow the right-hand list at every move, since the run reads its
    // herds from there and not from the list box.
    EXPECT_EQ(dlg.Run.ChosenHerds, (QStringList{"2-33  Backa", "3-700  Lund"}));

    dlg.lbxDstList->item(0)->setSelected(true);
    dlg.Exclude();
    EXPECT_EQ(items(dlg.lbxDstList), QStringList{"3-700  Lund"});
    EXPECT_EQ(items(dlg.lbxSrcList), (QStringList{"1-5084  Ekgården", "2-33  Backa"}));

    dlg.IncludeAll();
    EXPECT_EQ(dlg.lbxDstList->count(), 3);
    EXPECT_EQ(dlg.lbxSrcList->count(), 0);
    // With nothing left to move the buttons of that direction are off; the same is checked for the
    // other direction after ExcludeAll.
    EXPECT_FALSE(dlg.sbnInclude->isEnabled());
    EXPECT_FALSE(dlg.sbnIncAll->isEnabled());
    dlg.ExcludeAll();
    EXPECT_EQ(dlg.lbxDstList->count(), 0);
    EXPECT_EQ(dlg.lbxSrcList->count(), 3);
    EXPECT_TRUE(dlg.Run.ChosenHerds.isEmpty());
    EXPECT_FALSE(dlg.sbnExclude->isEnabled());

    dlg.SetFlags(4);   // lists fixed, login shown
    // All three herds are in the source list here, so the button is off because bit 1 is missing
    // from the flags and not because the list is empty.
    EXPECT_FALSE(dlg.sbnInclude->isEnabled());
    EXPECT_TRUE(dlg.btnInst->isVisible());
}

TEST_F(SyncFixture, DialogAdvancedAreaAndTokenCommandNeverShowTheToken)
{
    TSynchronizeDlg dlg(*globals);
    // Mode 2 is the test server, which the window title has to tell the user.
    dlg.SetMode(2);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Synkronisera NorFor Plan (SWE Test Server)"));
    EXPECT_EQ(dlg.height(), TSynchronizeDlg::kHeightHidden);
    EXPECT_FALSE(dlg.AdvancedShown());
    EXPECT_FALSE(dlg.chkClearLocalDB->isVisible());
    dlg.btnSpecial->click();
    EXPECT_EQ(dlg.height(), TSynchronizeDlg::kHeightShown);
    EXPECT_EQ(dlg.btnSpecial->text(), QStringLiteral("&Dölj  <<"));
    EXPECT_TRUE(dlg.chkClearLocalDB->isVisible());
    EXPECT_TRUE(dlg.rbnUpAndDown->isChecked());
    EXPECT_EQ(dlg.rbnUpAndDown->text(),
              QStringLiteral("Besättningsdata både sänds från Quelmira till NorFor och hämtas från NorFor"));
    EXPECT_FALSE(dlg.btnCreateToken->isVisible());
    // The area is closed again so that TokenCommand below has to open it by itself.
    dlg.btnSpecial->click();
    EXPECT_EQ(dlg.btnSpecial->text(), QStringLiteral("Ava&ncerat >>"));

    dlg.TokenCommand();
    EXPECT_TRUE(dlg.AdvancedShown());
    EXPECT_TRUE(dlg.btnCreateToken->isVisible());
    EXPECT_FALSE(dlg.edtToken->isVisible());

    // Set before the click, because the click fetches the token from this server.
    server.handler = [](const soaptest::Request &) {
        return soaptest::Answer{200, "OK",
                                soaptest::ResultEnvelope(QStringLiteral("http://norfor.info/NorFor.Server.NationalNorForDotNet"),
                                                         QStringLiteral("GetToken"), QStringLiteral("HEMLIG-NYCKEL"))};
    };
    dlg.btnCreateToken->click();
    EXPECT_EQ(dlg.Run.Token, QStringLiteral("HEMLIG-NYCKEL"));
    EXPECT_TRUE(dlg.edtToken->isVisible());
    // The field only confirms that a token came; the token itself stays in Run.Token and is not
    // displayed.
    EXPECT_EQ(dlg.edtToken->text(), QStringLiteral("Nyckel erhållen"));
    EXPECT_FALSE(dlg.btnCreateToken->isVisible());

    server.handler = [](const soaptest::Request &) {
        return soaptest::Answer{200, "OK",
                                soaptest::ResultEnvelope(QStringLiteral("http://norfor.info/NorFor.Server.NationalNorForDotNet"),
                                                         QStringLiteral("GetToken"), QString())};
    };
    // The button hid itself after the first token, so the command is given again to bring it back.
    dlg.TokenCommand();
    dlg.btnCreateToken->click();
    // The list holds this one text, which also shows that the successful fetch before it gave no
    // message.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Lyckades inte erhålla nyckel!")});
}

TEST_F(SyncFixture, DialogEntryRunsAndReportsTheResult)
{
    // Bit 3 starts the run by the timer; the typed token leads through a run
    // with the component's double, and the dialog closes itself.
    QVariantMap io{{QStringLiteral("TestMode"), 1}, {QStringLiteral("Flags"), 8}, {QStringLiteral("HideProductVersion"), true}};
    storedLoginWithTokenService();
    // A guard against a run that would leave the window open.
    QTimer::singleShot(20000, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    // The call returns when the modal dialog closes. Had the guard closed the window instead, the
    // result would be Rejected, so a run that hangs fails here and does not block the test
    // program.
    EXPECT_EQ(RunSynchronizeDialog(nullptr, io), QDialog::Accepted);
    EXPECT_TRUE(io.value(QStringLiteral("Success")).toBool());
    EXPECT_EQ(component.calls.last(), QStringLiteral("Synchronize"));
    // No herd was chosen in `io`, and the component then receives the single value -1 in place of
    // herd keys.
    EXPECT_EQ(component.herds, (QList<qint64>{-1}));
    EXPECT_EQ(messages.count(), 0);
}
