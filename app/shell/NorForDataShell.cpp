// The frame's view of the NorFor data module.
#include "app/shell/NorForDataShell.h"

#include "app/shell/ShellHooks.h"
#include "norfor/NorForDataMixtures.h"
#include "norfor/NorForDataModule.h"
#include "norforplan/ComXmlClient.h"

#include <memory>

namespace shell {

namespace {

// Owns the module through module_ and forwards to it. Forwarding calls test module_ first, so
// before CreateDataModule and after FreeDataModule they return false or do nothing instead of
// dereferencing null. VersionTexts works in either state.
class TNorForDataShell : public TShellNorFor {
public:
    bool CreateDataModule() override
    {
        // A repeated call keeps the existing module and its state. If construction throws, module_
        // stays null and a later call can try again.
        if (!module_)
            module_ = std::make_unique<TNorForData>();
        return true;
    }
    bool DataModuleExists() const override { return module_ != nullptr; }
    void FreeDataModule() override { module_.reset(); }
    bool LoggedIn() const override { return module_ && !module_->NotLoggedIn; }
    bool OpenBasicData() override { return module_ && module_->OpenBasicData(); }
    bool IsHerdAuthorized(qint64 herdKey) override { return module_ && module_->IsHerdAuthorized(herdKey); }
    bool HerdCheckFailed() const override { return module_ && module_->HerdCheckFailed; }
    bool LoadHerdFeedStuffs(qint64 herdKey) override { return module_ && module_->LoadHerdFeedStuffs(herdKey); }
    bool LoadIngredientLookup() override { return module_ && module_->LoadIngredientLookup(); }
    bool LoadNorForFeedStuffs() override { return module_ && module_->LoadNorForFeedStuffs(false); }
    bool ParametersReady() const override
    {
        return module_ && module_->cdsFSTParameters.Active() && !module_->cdsFSTParameters.IsEmpty();
    }
    bool ForageAppetiteRange(int &minimum, int &maximum) override
    {
        if (!module_ || !module_->cdsAnimalParameter.Active())
            return false;
        // The two requested fields come back as a list, minimum first. A result that is no such
        // pair fails the size check below, and the caller's minimum and maximum keep their values.
        const QVariantList range = module_->cdsAnimalParameter
                                       .Lookup(QStringLiteral("AnimalParameterID"), QStringLiteral("Forage_appetite"),
                                               QStringLiteral("ValidateMin;ValidateMax"))
                                       .toList();
        if (range.size() != 2)
            return false;
        minimum = range.at(0).toInt();
        maximum = range.at(1).toInt();
        return true;
    }
    QStringList VersionTexts() override
    {
        std::unique_ptr<norforplan::ComXmlClient> client;
        if (module_) {
            client = module_->NewClient();
        } else {
            // A temporary module supplies the client, so asking for the versions leaves module_
            // null and DataModuleExists false.
            TNorForData probe;
            client = probe.NewClient();
        }
        // A login the module already has is reused; the client logs in here only when there is
        // none.
        QString login = module_ ? module_->LoginId : QString();
        if (login.isEmpty())
            login = client->Login(752);
        // Braced initializers run left to right, so the four queries keep this order. If one
        // throws, the caller gets no list at all.
        return {QStringLiteral("NorFor Plan ") + client->GetVersion(), QStringLiteral("FST ") + client->GetFSTVersion(login),
                QStringLiteral("FRC ") + client->GetFRCVersion(login), QStringLiteral("OFC ") + client->GetOFCVersion(login)};
    }
    void ApplyParamSelection(bool norForTable, const QVariant &feedStuffId, int choice) override
    {
        if (!module_)
            return;
        if (norForTable)
            module_->ApplyNorForParamSelection(feedStuffId, choice);
        else
            module_->ApplyHerdParamSelection(feedStuffId, choice);
    }
    void KeepHerdFeedStuffsRow(const std::function<void()> &work) override
    {
        // t points into module_, so `work` must not free the module. The id stays invalid when the
        // table is closed or empty, and then no row is sought afterwards.
        platform::ds::ClientDataSet *t = module_ ? &module_->cdsHerdFeedStuffs : nullptr;
        const QVariant id = t && t->Active() && !t->IsEmpty() ? t->FieldByName(QStringLiteral("FeedStuffID")).Value()
                                                              : QVariant();
        work();
        // Active is tested again because `work` may have closed the table.
        if (t && t->Active() && id.isValid())
            t->Locate(QStringLiteral("FeedStuffID"), id);
    }

private:
    std::unique_ptr<TNorForData> module_;
};

} // namespace

void InstallNorForDataShell()
{
    // SetShellNorFor keeps only the raw pointer, so the object must outlive every use of the hook;
    // being static, it lasts until the program ends.
    static TNorForDataShell shell;
    SetShellNorFor(&shell);
    SetUpdateHerdMixtures([](bool forced) { UpdateCurrentHerdMixtures(forced); });
}

} // namespace shell
