#pragma once
// The names of the herd's feedstuffs by formatted id ("FormattedFeedStuffID"),
// for the feed rows of the ration windows and the feed-amount dialog. It reads
// a clone of the NorFor data module's herd feedstuff table, made when the
// object is; without that table open every name is empty.

#include "CommonSql/SqlDataSets.h"

#include <QString>

namespace qlmst {

class THerdFeedNames {
public:
    THerdFeedNames();
    THerdFeedNames(const THerdFeedNames &) = delete;
    THerdFeedNames &operator=(const THerdFeedNames &) = delete;

    // The Name of the feedstuff; empty when it is unknown.
    QString Name(const QString &formattedId) const;

private:
    TClientDataSet clone_;
};

} // namespace qlmst
