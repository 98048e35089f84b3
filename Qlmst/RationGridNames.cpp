/*
 * Looks up display texts in the NorFor tables that are already open: feedstuff names through a
 * clone private to the object, control labels straight from the module's own table.
 */
#include "Qlmst/RationGridNames.h"

#include "norfor/NorForDataModule.h"

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

THerdFeedNames::THerdFeedNames()
{
    // The clone is attempted here and nowhere else: if the table is closed now, Name returns empty
    // for the life of this object.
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

QString ControlParameterLabel(const QString &paramId)
{
    if (!NorForData || !NorForData->cdsFRCParameter.Active())
        return {};
    const QVariantList v =
        NorForData->cdsFRCParameter.Lookup(u"FRCParameterID"_s, paramId, u"ShortName;Unit"_s).toList();
    return v.isEmpty() || v.value(0).isNull() ? QString() : v.value(0).toString() + u", "_s + v.value(1).toString();
}

} // namespace qlmst
