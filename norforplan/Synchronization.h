#pragma once
// The exchange of the herds' feedstuffs between the offline database and the
// server store (Synchronize, DownloadOnly), and the emptying of the offline
// database (ClearLocalDatabase).
//
// Upload (Synchronize only), per herd: feedstuffs deleted locally after their
// last synchronisation are deleted in the store unless the store holds a newer
// version; feedstuffs never synchronised get a FeedStuffID the store does not
// use and, when the store already holds their formatted id in that herd, the
// next free batch number (reported in "ChangedHerdFeedStuff"); every locally
// changed feedstuff is written to the store with a new version stamp, unless
// the store's version is newer than the one it was changed from: then it is
// not uploaded and is reported in "HerdFeedStuff" (the newer values are
// downloaded instead).
// Download, per herd: every store version that differs from the local one
// replaces it, values and recipe included; a locally changed feedstuff whose
// store version is newer is replaced too and reported; feedstuffs the store no
// longer holds are deleted locally unless they were changed locally.
// Then the reference data are refreshed. Nothing is applied unless everything
// is: the herds are checked first and each database is one transaction.

#include "norforplan/ComponentError.h"

#include <QList>
#include <QString>

namespace norforplan {

class OfflineDatabase;
class ServerStore;

QString synchronizeHerds(OfflineDatabase &db, ServerStore &store, const QString &token, const QList<qint64> &herds,
                         bool upload);

// Deletes every herd's feedstuffs, values and recipes and the local deletion marks, and reloads the
// reference data.
void clearLocalDatabase(OfflineDatabase &db);

} // namespace norforplan
