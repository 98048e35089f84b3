// A new user's way to a first mixture, offscreen, in the main window:
// "Foderblandningar" opened from the menu, New, "Lägg till foderblandning",
// three feeds put together in the recipe editor with a new total, OK, and
// the mixture listed with its ingredients. With QUELMIRA_SCREENSHOTS set to a
// folder the window and both dialogs are saved there as pictures (run under
// Xvfb for the look of the program).
#include "FeedStuffEnv.h"
#include "tests/app/QStringPrint.h"

#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "platform/dataset/DataSetModel.h"
#include "registers/AddFeedMixtureDlg.h"
#include "registers/FeedMixtureForm.h"
#include "registers/HerdFeedStuffEditForm.h"
#include "registers/Install.h"
#include "registers/SelectIngredientDlg.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

using namespace registers;
using namespace Qt::Literals::StringLiterals;

namespace {

class NewUserMixture : public regtest::FeedStuffEnv {
protected:
    void SetUp() override
    {
        FeedStuffEnv::SetUp();
        herd->g().IdPnr = 202612;
        InstallRegisters();
        add({u"001-0002"_s, u"010-0001"_s, u"010-0002"_s});
    }
    void TearDown() override
    {
        for (const QString &w : {shell::wnd::HerdFeed, shell::wnd::NorForFeed, shell::wnd::Mix})
            shell::UnregisterWindow(w);
        FeedStuffEnv::TearDown();
    }
    // Saves a picture of the widget when QUELMIRA_SCREENSHOTS names a folder.
    static void picture(QWidget *widget, const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUELMIRA_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        for (int round = 0; round < 10; ++round)
            QApplication::processEvents();
        widget->grab().save(folder + u'/' + name + u".png"_s);
    }
};

TEST_F(NewUserMixture, MakesAMixtureOfThreeFeedsChangesTheTotalAndSeesItListed)
{
    shell::TMainForm &f = frame();
    f.resize(1100, 700);
    f.show();
    f.RegMixItemClick();
    auto *window = qobject_cast<TFeedMixtureForm *>(f.FindChild(shell::wnd::Mix));
    ASSERT_TRUE(window);
    EXPECT_EQ(f.ActiveChild(), window);

    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TAddFeedMixtureDlg &>(d);
        dlg.show();
        dlg.edtFeedNameNew->setText(u"Fullfoder sommar"_s);
        picture(&dlg, u"add-feed-mixture"_s);
        dlg.btnOkClick();
        return dlg.result();
    });
    steps.push_back([](QDialog &d) {
        auto &dlg = static_cast<TSelectIngredientDlg &>(d);
        dlg.show();
        dlg.FormActivate();
        for (const QString &id : {u"001-0002-001"_s, u"010-0001-001"_s, u"010-0002-001"_s}) {
            EXPECT_TRUE(dlg.HerdList().Locate(u"FormattedFeedStuffID"_s, id));
            dlg.AddIngredient();
        }
        auto &t = dlg.TempIngredient();
        for (const auto &[order, kg] : {std::pair{2, 3.0}, std::pair{3, 2.0}}) {
            EXPECT_TRUE(t.Locate(u"MixOrder"_s, order));
            t.Edit();
            t.FieldByName(u"MixtureDMRation"_s).SetValue(kg);
            dlg.Arithmetic().FieldChanged(t.FindField(u"MixtureDMRation"_s));
        }
        EXPECT_EQ(dlg.edtGivaTsKo->text(), u"6,00"_s);
        dlg.edtGivaTsKo->setText(u"18"_s);
        dlg.edtGivaTsKoExit();
        EXPECT_EQ(dlg.edtGivaTsKo->text(), u"18,00"_s);
        picture(&dlg, u"mixture-recipe"_s);
        dlg.btnOkClick();
        return dlg.result();
    });
    shell::DeliverGuarded([&] {
        f.EditNewItemClick();
        return true;
    });
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(dialogs, (QStringList{u"Lägg till foderblandning"_s, u"Ny foderblandning"_s}));
    EXPECT_EQ(messages(), QStringList());
    ASSERT_EQ(data->cdsFeedMixtures.RecordCount(), 1);
    EXPECT_EQ(data->cdsFeedMixtures.FieldByName(u"Name"_s).AsString(), u"Fullfoder sommar"_s);
    EXPECT_EQ(window->lblRecordCount->text(), u"1 foder i urval"_s);
    ASSERT_EQ(data->cdsIngredientFeedStuffs.RecordCount(), 3);
    // 1 + 3 + 2 kg at 18 kg in all, by the shares as shown (16,7 / 50,0 / 33,3 %)
    platform::ds::ClientDataSet rows;
    rows.CloneCursor(data->cdsIngredientFeedStuffs, true);
    rows.SetIndexFieldNames(u"MixOrder"_s);
    QList<double> kg;
    for (rows.First(); !rows.Eof(); rows.Next())
        kg << rows.FieldByName(u"Amount"_s).AsFloat();
    ASSERT_EQ(kg.size(), 3);
    EXPECT_NEAR(kg[0], 3.006, 1e-9);
    EXPECT_NEAR(kg[1], 9, 1e-9);
    EXPECT_NEAR(kg[2], 5.994, 1e-9);
    // the window's grids show the mixture and its ingredients
    EXPECT_EQ(window->Grid()->Model()->rowCount(), 1);
    EXPECT_EQ(window->IngredientGrid()->Model()->rowCount(), 3);
    picture(&f, u"feed-mixtures"_s);

    // the detail editor in mixture mode
    window->EditFormClick();
    ASSERT_TRUE(HerdFeedStuffEditForm);
    EXPECT_EQ(HerdFeedStuffEditForm->DataMode(), 1);
    picture(HerdFeedStuffEditForm, u"feed-mixture-details"_s);
    delete HerdFeedStuffEditForm.data();
}

} // namespace
