#include "Qlmst/HerdFeedNames.h"

#include "norfor/NorForDataModule.h"

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

THerdFeedNames::THerdFeedNames()
{
    if (NorForData && NorForData->cdsHerdFeedStuff.Active()) {
        CloneClientCursor(NorForData->cdsHerdFeedStuff, clone_, false);
        clone_.SetIndexFieldNames(u"FormattedFeedStuffID"_s);
    }
}

QString THerdFeedNames::Name(const QString &formattedId) const
{
    if (!clone_.Active())
        return {};
    const QVariant name = clone_.Lookup(u"FormattedFeedStuffID"_s, formattedId, u"Name"_s);
    return name.isNull() ? QString() : name.toString();
}

} // namespace qlmst
