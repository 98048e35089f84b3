#pragma once
// What the frame needs of parts of the program that are built apart from it:
// the NorFor data module and the herd feed-mixture update. Each is an
// interface that its own part installs at start (from the program's main);
// until one is installed the frame skips the steps that need it and writes a
// trace line, and the commands that need it stay disabled.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace shell {

class TShellNorFor {
public:
    virtual ~TShellNorFor() = default;
    // Creates the data module (it prepares its database connection); true
    // when it exists afterwards. Errors are thrown.
    virtual bool CreateDataModule() = 0;
    virtual bool DataModuleExists() const = 0;
    virtual void FreeDataModule() = 0;
    // The data module's NorFor login succeeded.
    virtual bool LoggedIn() const = 0;
    // Logs in to NorFor Plan and loads the basic reference tables. Errors are thrown.
    virtual bool OpenBasicData() = 0;
    // The user's right to the herd (false when the login fails or NorFor
    // answers "HerdNotAuthorized").
    virtual bool IsHerdAuthorized(qint64 herdKey) = 0;
    // The last IsHerdAuthorized could not ask (a fault of the disk, already
    // shown): its false is no denial of the right.
    virtual bool HerdCheckFailed() const { return false; }
    virtual bool LoadHerdFeedStuffs(qint64 herdKey) = 0;
    virtual bool LoadIngredientLookup() = 0;
    // The NorFor feedstuff table (cdsNorForFeedStuffs).
    virtual bool LoadNorForFeedStuffs() = 0;
    // cdsFSTParameters is open and has rows.
    virtual bool ParametersReady() const = 0;
    // ValidateMin/ValidateMax of the animal parameter "Forage_appetite"; false when there is none.
    virtual bool ForageAppetiteRange(int &minimum, int &maximum) = 0;
    // The four version lines of the About box: "NorFor Plan x", "FST x", "FRC x", "OFC x".
    // Errors (a missing component) are thrown.
    virtual QStringList VersionTexts() = 0;
    // After the parameter-column dialog: apply the chosen parameters to the
    // current feedstuff (NorFor table, mode 2) or herd feedstuff (mode 0).
    virtual void ApplyParamSelection(bool norForTable, const QVariant &feedStuffId, int choice) = 0;
    // Remembers cdsHerdFeedStuffs' row while `work` refreshes another list.
    virtual void KeepHerdFeedStuffsRow(const std::function<void()> &work) { work(); }
};

void SetShellNorFor(TShellNorFor *norFor);
TShellNorFor *ShellNorFor();

// The herd's feed-mixture update (forced: rebuild unconditionally; else only
// when the herd database's structure is older than "6.36").
using TUpdateHerdMixtures = std::function<void(bool forced)>;
void SetUpdateHerdMixtures(TUpdateHerdMixtures update);
const TUpdateHerdMixtures &UpdateHerdMixturesHook();

} // namespace shell
