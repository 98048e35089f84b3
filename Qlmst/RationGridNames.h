#pragma once
// The names the ration windows' grids (and the feed-amount dialog's) show
// beside the ids of their rows, from the NorFor data module: a herd
// feedstuff's name by its formatted id ("FormattedFeedStuffID"), a control
// parameter's label by its id. Without the module's tables open every name is
// empty.

#include "CommonSql/SqlDataSets.h"

#include <QString>

namespace qlmst {

// Herd feedstuff names, read from a clone of the module's herd feedstuff
// table made when the object is.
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

// A control parameter's "ShortName, Unit" by its FRCParameterID; empty when unknown.
QString ControlParameterLabel(const QString &paramId);

} // namespace qlmst
