#include "reports/centre/Install.h"

#include "app/Globals.h"
#include "app/shell/ChildWindow.h"
#include "app/shell/CommandTable.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShellSupport.h"
#include "CommonSql/DbDef.h"
#include "norfor/NorForDataModule.h"
#include "reports/ReportSettings.h"
#include "reports/centre/AnvInst.h"
#include "reports/centre/EfkReport.h"
#include "reports/centre/FodBdgReport.h"
#include "reports/centre/RecipeConditions.h"
#include "reports/centre/RecipeReport.h"
#include "reports/centre/KoUppRap.h"
#include "reports/centre/Memo.h"
#include "reports/centre/PrintCentral.h"
#include "reports/centre/FeedStuffTableReport.h"
#include "reports/centre/RationList.h"
#include "reports/centre/UdfFeedList.h"

namespace {

platform::sql::Connection *HerdConnection()
{
    return DbGlobals && DbGlobals->CurBesConnection ? DbGlobals->CurBesConnection.get() : nullptr;
}

} // namespace

static TReportForm *CreateRationListForm(QWidget *owner, const TReportJobChoices &choices)
{
    platform::sql::Connection *herd = HerdConnection();
    if (!Globals || !herd)
        return nullptr;
    auto *form = new TQlmodlRappForm(Globals->DataPath() + QStringLiteral("/RPFIL.RPT"), *herd,
                                     LoadListCatalogues(NorForData, 13), LoadReportPageSettings(*Globals, herd, 8),
                                     Globals->IdPnr, owner);
    form->Choices = choices;
    form->IdQlmst = choices.ObjectId;
    form->ShowInterpolated = choices.ExtraOption;
    return form;
}

static TReportForm *CreateFeedTableForm(QWidget *owner, const TReportJobChoices &choices)
{
    platform::sql::Connection *herd = HerdConnection();
    if (!Globals || !herd || !NorForData)
        return nullptr;
    auto *form = new TFodmNFRappForm(Globals->DataPath() + QStringLiteral("/RPFIL.RPT"), *NorForData, herd,
                                     LoadReportPageSettings(*Globals, herd, 0), Globals->IdPnr, owner);
    form->Choices = choices;
    return form;
}

static TReportForm *CreateUdfFeedListForm(QWidget *owner, const TReportJobChoices &choices)
{
    platform::sql::Connection *herd = HerdConnection();
    if (!Globals || !herd)
        return nullptr;
    auto *form = new TUdfFodlRappForm(Globals->DataPath() + QStringLiteral("/RPFIL.RPT"), *herd,
                                      DbGlobals->CommonConnection ? DbGlobals->CommonConnection.get() : nullptr,
                                      LoadListCatalogues(NorForData, 17), LoadReportPageSettings(*Globals, herd, 7),
                                      Globals->IdPnr, owner);
    form->Choices = choices;
    form->IdUdFst = choices.ObjectId;
    return form;
}

static int RunPrintCentral(shell::TMainForm &frame, QVariantMap &io)
{
    platform::sql::Connection *herd = HerdConnection();
    if (!Globals || !herd)
        return 0;
    TPrintCentralDlg dlg(*Globals, *herd, NorForData ? &NorForData->cdsFeedMixtures : nullptr, &frame, &frame);
    if (io.contains(QStringLiteral("ObjectNumber")))
        dlg.PresetObjectId = io.value(QStringLiteral("ObjectNumber")).toInt();
    if (io.contains(QStringLiteral("Group"))) {
        dlg.SelectGroup(io.value(QStringLiteral("Group")).toInt());
        if (io.contains(QStringLiteral("Report")))
            dlg.SelectReport(io.value(QStringLiteral("Report")).toInt());
        if (io.contains(QStringLiteral("Object")))
            dlg.SelectObject(io.value(QStringLiteral("Object")).toInt());
    }
    return shell::ExecDialog(dlg);
}

static TReportForm *CreateEfkReportForm(QWidget *owner, const TReportJobChoices &choices)
{
    platform::sql::Connection *herd = HerdConnection();
    if (!Globals || !herd)
        return nullptr;
    auto *form = new TEfkRappForm(Globals->DataPath() + QStringLiteral("/RPFIL.RPT"), *herd, LoadEfkCatalogues(NorForData),
                                  LoadReportPageSettings(*Globals, herd, 9), owner);
    form->Choices = choices;
    form->IdEfk = choices.ObjectId;
    return form;
}

static TReportForm *CreateRecipeReportForm(QWidget *owner, const TReportJobChoices &choices)
{
    platform::sql::Connection *herd = HerdConnection();
    if (!Globals || !herd)
        return nullptr;
    auto *form = new TReceptRappForm(Globals->DataPath() + QStringLiteral("/RPFIL.RPT"), *herd,
                                     LoadRecipeCatalogues(NorForData), LoadReportPageSettings(*Globals, herd, 0), owner);
    form->Choices = choices;
    return form;
}

static TReportForm *CreateBudgetReportForm(QWidget *owner, const TReportJobChoices &choices)
{
    platform::sql::Connection *herd = HerdConnection();
    if (!Globals || !herd)
        return nullptr;
    auto *form = new TFodBdgRappForm(Globals->DataPath() + QStringLiteral("/RPFIL.RPT"), *herd,
                                     LoadFodBdgCatalogues(NorForData), LoadReportPageSettings(*Globals, herd, 10), owner);
    form->Choices = choices;
    form->IdFb = choices.ObjectId;
    return form;
}

void InstallPrintCentre()
{
    shell::RegisterDialog(shell::wnd::PrintCentral, RunPrintCentral);
    shell::RegisterDialog(shell::wnd::AnvInst, [](shell::TMainForm &frame, QVariantMap &) {
        if (!Globals)
            return 0;
        TAnvInstDlg dlg(*Globals, &frame);
        return shell::ExecDialog(dlg);
    });
    shell::RegisterMemoWindow([](shell::TMainForm &frame) -> shell::TShellMemo * {
        platform::sql::Connection *herd = HerdConnection();
        if (!Globals || !herd)
            return nullptr;
        return new TMemoForm(*Globals, *herd, &frame);
    });
    shell::RegisterReportForm(2, 0, [](QWidget *owner, const TReportJobChoices &choices) -> TReportForm * {
        platform::sql::Connection *herd = HerdConnection();
        if (!Globals || !herd)
            return nullptr;
        auto *form = new TKoUppRappForm(Globals->DataPath() + QStringLiteral("/RPFIL.RPT"), *herd,
                                        LoadReportPageSettings(*Globals, herd, 2), owner);
        form->Choices = choices;
        return form;
    });
    for (int report = 0; report <= 3; ++report)
        shell::RegisterReportForm(8, report, [](QWidget *owner, const TReportJobChoices &choices) -> TReportForm * {
            return CreateRationListForm(owner, choices);
        });
    shell::RegisterReportForm(9, 0, CreateEfkReportForm);
    shell::RegisterReportForm(0, 5, CreateRecipeReportForm);
    shell::RegisterDialog(shell::wnd::RecipeDef, [](shell::TMainForm &frame, QVariantMap &io) {
        platform::sql::Connection *herd = HerdConnection();
        if (!herd)
            return 0;
        return RunRecipeDefDialog(&frame, *herd, io, LoadRecipeCatalogues(NorForData));
    });
    shell::RegisterReportForm(10, 0, CreateBudgetReportForm);
    for (int report = 0; report <= 4; ++report)
        shell::RegisterReportForm(0, report, [](QWidget *owner, const TReportJobChoices &choices) -> TReportForm * {
            return CreateFeedTableForm(owner, choices);
        });
    for (int report = 0; report <= 2; ++report)
        shell::RegisterReportForm(7, report, [](QWidget *owner, const TReportJobChoices &choices) -> TReportForm * {
            return CreateUdfFeedListForm(owner, choices);
        });
}
