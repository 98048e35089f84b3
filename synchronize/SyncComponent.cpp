#include "synchronize/SyncComponent.h"

namespace {
TSyncComponentFactory &installed()
{
    static TSyncComponentFactory factory;
    return factory;
}
} // namespace

TSyncComponentFactory SyncComponentFactory() { return installed(); }

void SetSyncComponentFactory(TSyncComponentFactory factory) { installed() = std::move(factory); }
