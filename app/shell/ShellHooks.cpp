/*
 * Stores the two hooks for the whole program; until they are set, readers get a null pointer or an
 * empty function and must test for it.
 */
#include "app/shell/ShellHooks.h"

namespace shell {

namespace {
TShellNorFor *gNorFor = nullptr;
TUpdateHerdMixtures &mixturesHook()
{
    static TUpdateHerdMixtures hook;
    return hook;
}
} // namespace

void SetShellNorFor(TShellNorFor *norFor) { gNorFor = norFor; }
TShellNorFor *ShellNorFor() { return gNorFor; }

void SetUpdateHerdMixtures(TUpdateHerdMixtures update) { mixturesHook() = std::move(update); }
const TUpdateHerdMixtures &UpdateHerdMixturesHook() { return mixturesHook(); }

} // namespace shell
