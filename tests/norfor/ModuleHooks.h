#pragma once
// Every list hook of the NorFor data module with the owners of the handlers
// registered on it, for the tests that no window keeps a hook past its end.

#include "norfor/NorForDataModule.h"

#include <QObject>
#include <QStringList>

namespace nfdtest {

// `visit(slotName, owner)` for each handler registered on the module's hooks, the slots in the module's order.
template <typename Visit>
void VisitHookOwners(const TNorForData &d, Visit visit)
{
    const auto each = [&visit](const char *slot, const auto &hook) {
        for (const QObject *owner : hook.Owners())
            visit(QString::fromLatin1(slot), owner);
    };
#define QUELMIRA_HOOK(slot) each(#slot, d.slot)
    QUELMIRA_HOOK(OnNorForFeedStuffsAfterScroll);
    QUELMIRA_HOOK(OnHerdFeedStuffBeforeEdit);
    QUELMIRA_HOOK(OnHerdParameterValuesBeforeEdit);
    QUELMIRA_HOOK(OnHerdFeedStuffsAfterInsert);
    QUELMIRA_HOOK(OnHerdFeedStuffsAfterRefresh);
    QUELMIRA_HOOK(OnHerdFeedStuffsAfterScroll);
    QUELMIRA_HOOK(OnHerdFeedStuffsBeforeDelete);
    QUELMIRA_HOOK(OnHerdFeedStuffsBeforeEdit);
    QUELMIRA_HOOK(OnHerdFeedStuffsBeforeInsert);
    QUELMIRA_HOOK(OnHerdFeedStuffsBeforeRefresh);
    QUELMIRA_HOOK(OnHerdFeedStuffsBeforeScroll);
    QUELMIRA_HOOK(OnHerdFeedStuffsFilterRecord);
    QUELMIRA_HOOK(OnHerdFeedStuffsDataChange);
    QUELMIRA_HOOK(OnFeedMixturesAfterInsert);
    QUELMIRA_HOOK(OnFeedMixturesAfterRefresh);
    QUELMIRA_HOOK(OnFeedMixturesAfterScroll);
    QUELMIRA_HOOK(OnFeedMixturesBeforeDelete);
    QUELMIRA_HOOK(OnFeedMixturesBeforeEdit);
    QUELMIRA_HOOK(OnFeedMixturesBeforeInsert);
    QUELMIRA_HOOK(OnFeedMixturesBeforeRefresh);
    QUELMIRA_HOOK(OnFeedMixturesBeforeScroll);
    QUELMIRA_HOOK(OnFeedMixturesFilterRecord);
    QUELMIRA_HOOK(OnFeedMixturesDataChange);
#undef QUELMIRA_HOOK
}

// "Slot: Owner" for each handler registered on the module's hooks (the owner's
// object name, else its class).
inline QStringList HookedSlots(const TNorForData &d)
{
    QStringList hooked;
    VisitHookOwners(d, [&hooked](const QString &slot, const QObject *owner) {
        hooked << slot + QStringLiteral(": ")
                      + (owner->objectName().isEmpty() ? QString::fromLatin1(owner->metaObject()->className())
                                                       : owner->objectName());
    });
    return hooked;
}

// The handlers registered by an owner not among `open`, as "Slot: Owner".
inline QStringList HookedSlotsOutside(const TNorForData &d, const QList<const QObject *> &open)
{
    QStringList hooked;
    VisitHookOwners(d, [&](const QString &slot, const QObject *owner) {
        if (!open.contains(owner))
            hooked << slot + QStringLiteral(": ") + owner->objectName();
    });
    return hooked;
}

} // namespace nfdtest
