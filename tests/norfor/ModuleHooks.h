#pragma once
// Every list hook of the NorFor data module with the owners of the handlers
// registered on it, for the tests that no window keeps a hook past its end:
// a handler left by an owner destroyed without taking it off counts too.

#include "norfor/NorForDataModule.h"

#include <QObject>
#include <QStringList>

namespace nfdtest {

// `visit(slotName, owner)` for each handler registered on the module's hooks, the slots in the
// module's order; the owner null for each handler its owner abandoned (destroyed without taking
// it off).
template <typename Visit>
void VisitHookOwners(const TNorForData &d, Visit visit)
{
    const auto each = [&visit](const char *slot, const auto &hook) {
        for (const QObject *owner : hook.Owners())
            visit(QString::fromLatin1(slot), owner);
        for (int i = 0; i < hook.Abandoned(); ++i)
            visit(QString::fromLatin1(slot), nullptr);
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

// An owner as the lists below name it: its object name, else its class; "abandoned" for none.
inline QString HookOwnerName(const QObject *owner)
{
    if (!owner)
        return QStringLiteral("abandoned");
    return owner->objectName().isEmpty() ? QString::fromLatin1(owner->metaObject()->className())
                                         : owner->objectName();
}

// "Slot: Owner" for each handler registered on the module's hooks.
inline QStringList HookedSlots(const TNorForData &d)
{
    QStringList hooked;
    VisitHookOwners(d, [&hooked](const QString &slot, const QObject *owner) {
        hooked << slot + QStringLiteral(": ") + HookOwnerName(owner);
    });
    return hooked;
}

// The handlers registered by an owner not among `open` (an abandoned one included), as "Slot: Owner".
inline QStringList HookedSlotsOutside(const TNorForData &d, const QList<const QObject *> &open)
{
    QStringList hooked;
    VisitHookOwners(d, [&](const QString &slot, const QObject *owner) {
        if (!owner || !open.contains(owner))
            hooked << slot + QStringLiteral(": ") + HookOwnerName(owner);
    });
    return hooked;
}

// The slots an open owner holds handlers on: "Slot" for each of `owner`'s.
inline QStringList SlotsOf(const TNorForData &d, const QObject *owner)
{
    QStringList held;
    VisitHookOwners(d, [&](const QString &slot, const QObject *o) {
        if (o && o == owner)
            held << slot;
    });
    return held;
}

} // namespace nfdtest
