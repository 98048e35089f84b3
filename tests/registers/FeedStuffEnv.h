#pragma once
// A herd for the feedstuff windows: the settings object and a herd database
// (tests/app/HerdEnv.h), the NorFor data module on our component with a
// private offline database loaded from the shipped data/norfor, the herd's
// feedstuffs added from the NorFor table through the module, and the main
// window the tables are children of. Dialogs are worked by a script whose
// steps must all run.

#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "norfor/NorForDataModule.h"
#include "norfor/xml/DNDataSet.h"
#include "registers/SelectIngredientDlg.h"
#include "tests/app/HerdEnv.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>

#include <deque>
#include <functional>
#include <memory>

namespace regtest {

class FeedStuffEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        herd = std::make_unique<herdtest::HerdEnv>();
        settings.DBHost = herd->dir.file(QStringLiteral("NORFOR"));
        QDir().mkpath(settings.DBHost);
        settings.DBName = QStringLiteral("NorForOffline");
        settings.ServerStorePath = herd->dir.file(QStringLiteral("server/NorForServer.sqlite"));
        settings.ReferenceDataDir = testsupport::sourceDir() + QStringLiteral("/data/norfor");
        settings.Log = [](const QString &) {};
        NorForDataLoading = false;
        NorForEventsSuspended = false;
        data = std::make_unique<TNorForData>(settings);
        ASSERT_TRUE(data->OpenBasicData());
        ASSERT_TRUE(data->LoadHerdFeedStuffs(herd->g().HerdKey()));
        previousExecutor_ = shell::SetDialogExecutor([this](QDialog &d) {
            dialogs << d.windowTitle();
            if (steps.empty()) {
                d.reject();
                return int(QDialog::Rejected);
            }
            auto step = std::move(steps.front());
            steps.pop_front();
            return step(d);
        });
    }
    void TearDown() override
    {
        frame_.reset();
        data.reset();
        herd.reset();
        shell::SetDialogExecutor(previousExecutor_);
        expectStepsUsed();
    }
    // A step left over was written for a dialog that never came.
    void expectStepsUsed()
    {
        if (!steps.empty())
            ADD_FAILURE() << steps.size() << " scripted dialog step(s) never ran; dialogs shown: ["
                          << dialogs.join(QStringLiteral(" | ")).toStdString() << "]";
    }

    // The main window, made on first use.
    shell::TMainForm &frame()
    {
        if (!frame_)
            frame_ = std::make_unique<shell::TMainForm>();
        return *frame_;
    }
    // The main window destroyed as it stands (not closed); the next frame() makes a new one.
    void destroyFrame() { frame_.reset(); }

    // Adds NorFor feedstuffs ("ggg-cccc") to the herd; the FeedStuffID of the last.
    qint64 add(const QStringList &ids)
    {
        qint64 id = 0;
        data->AddNorForFeedStuffs(ids, nullptr, id);
        return id;
    }
    // A mixture "Blandning" (group 99, code 10) of 5 kg dry matter of one herd
    // feedstuff; the FeedStuffID of the mixture. Another mixture takes another code.
    qint64 addMixture(qint64 ingredient, const QString &formatted, int code = 10,
                      const QString &name = QStringLiteral("Blandning"))
    {
        if (!data->LoadRecipe(QString()))
            return 0;
        TDNDataSetTable *ingredients = data->DotNetDataSetRecipe.GetTable(QStringLiteral("Ingredient"));
        if (!ingredients)
            return 0;
        ingredients->Append();
        ingredients->FieldByName(QStringLiteral("FeedMixtureID")).SetAsInteger(-1);
        ingredients->FieldByName(QStringLiteral("FeedStuffID")).SetAsInteger(int(ingredient));
        ingredients->FieldByName(QStringLiteral("FormattedFeedStuffID")).SetAsString(formatted);
        ingredients->FieldByName(QStringLiteral("Amount")).SetAsFloat(5);
        ingredients->FieldByName(QStringLiteral("MixOrder")).SetAsInteger(1);
        ingredients->Post();
        if (!data->NewMixture(99, code, name))
            return 0;
        return data->cdsFeedMixtures.FieldByName(QStringLiteral("FeedStuffID")).AsLargeInt();
    }
    bool gotoFeed(const QString &formatted)
    {
        return data->cdsHerdFeedStuffs.Locate(QStringLiteral("FormattedFeedStuffID"), formatted);
    }
    // A value row of the module (every feedstuff's, not only the current one's).
    QVariant storedValue(qint64 feedStuffId, const QString &param) { return stored(feedStuffId, param, QStringLiteral("Value")); }
    QString storedOrigin(qint64 feedStuffId, const QString &param)
    {
        return stored(feedStuffId, param, QStringLiteral("OriginID")).toString();
    }
    QVariant stored(qint64 feedStuffId, const QString &param, const QString &column)
    {
        platform::ds::ClientDataSet all;
        all.CloneCursor(data->cdsHerdParameterValue, true);
        return all.Lookup(QStringLiteral("FeedStuffID;FSTParameterID"), QVariantList{feedStuffId, param}, column);
    }
    // A period closing of the last 16 months that uses the feedstuff.
    void inRecentHistory(const QString &formatted)
    {
        herd->herdExec(QStringLiteral("INSERT INTO rv_bestabhnf (IDPNR, IDFODNR) VALUES (?, ?)"),
                       {herd->g().IdPnr ? herd->g().IdPnr : 202612, formatted});
    }

    // The recipe editor's part of a script: ingredients by stored id and kg dry matter.
    static int ComposeRecipe(QDialog &d, const QList<QPair<QString, double>> &feeds, const QString &total = QString())
    {
        auto &dlg = static_cast<registers::TSelectIngredientDlg &>(d);
        dlg.FormActivate();
        for (const auto &[id, kg] : feeds) {
            EXPECT_TRUE(dlg.HerdList().Locate(QStringLiteral("FormattedFeedStuffID"), id)) << id.toStdString();
            dlg.AddIngredient();
            if (kg > 0) {
                platform::ds::ClientDataSet &t = dlg.TempIngredient();
                EXPECT_TRUE(t.Locate(QStringLiteral("FormattedFeedStuffID"), id));
                t.Edit();
                t.FieldByName(QStringLiteral("MixtureDMRation")).SetValue(kg);
                dlg.Arithmetic().FieldChanged(t.FindField(QStringLiteral("MixtureDMRation")));
            }
        }
        if (!total.isEmpty()) {
            dlg.edtGivaTsKo->setText(total);
            dlg.edtGivaTsKoExit();
        }
        dlg.btnOkClick();
        return dlg.result();
    }

    QStringList messages() const { return herd->messages.texts(); }

    std::unique_ptr<herdtest::HerdEnv> herd;
    TNorForConnectionSettings settings;
    std::unique_ptr<TNorForData> data;
    std::deque<std::function<int(QDialog &)>> steps;
    QStringList dialogs;

private:
    std::unique_ptr<shell::TMainForm> frame_;
    shell::TDialogExecutor previousExecutor_;
};

} // namespace regtest
