/*
 * Carries one DataSet document from XML text into tables and back. GetData lets its event supply
 * the text, then parses it into the full document and, with PartialUpdate, a second time into the
 * partial one, from which UpdateData later builds the diffgram.
 */
#include "norfor/xml/DotNetDataSet.h"

#include "platform/core/Exceptions.h"

namespace {

TDNTraceSink &defaultSink()
{
    // Created at first use, so a sink can be set even during static initialization.
    static TDNTraceSink sink;
    return sink;
}

} // namespace

TDotNetDataSet::TDotNetDataSet() = default;
TDotNetDataSet::~TDotNetDataSet() = default;

void TDotNetDataSet::SetDefaultTraceSink(TDNTraceSink sink) { defaultSink() = std::move(sink); }

void TDotNetDataSet::trace(const QString &error) const
{
    const QString line = QStringLiteral("%1.GetData: %2")
                             .arg(Name.isEmpty() ? QStringLiteral("TDotNetDataSet") : Name, error);
    if (OnTrace)
        OnTrace(line);
    else if (defaultSink())
        defaultSink()(line);
}

void TDotNetDataSet::configure(TDNDataSet &doc) const
{
    doc.MaxStringLength = MaxStringLength;
    doc.TablesClosedAfterRead = TablesClosedAfterGet;
    doc.OnSetFieldAttributes = OnSetFieldAttributes;
    doc.KeepRowStates = KeepRowStates;
}

bool TDotNetDataSet::GetData(bool ClearTables)
{
    try {
        if (OnGetData)
            OnGetData(*this);
        if (ClearTables)
            full_.ClearTables();
        // Done after OnGetData, so settings changed in that handler still apply to this reading.
        configure(full_);
        full_.ReadXML(XML, false);
        if (PartialUpdate) {
            partial_.ClearTables();
            configure(partial_);
            partial_.KeepRowStates = false;
            partial_.ReadXML(XML, true);
        }
        return true;
    } catch (const platform::EAbort &) {
        trace(QStringLiteral("Empty DataSetTable"));
    } catch (const platform::Exception &e) {
        trace(e.message());
    } catch (const std::exception &e) {
        trace(QString::fromUtf8(e.what()));
    }
    return false;
}

bool TDotNetDataSet::UpdateData(const QString &Filter)
{
    // Reading may leave tables closed (TablesClosedAfterGet); they are opened before changes are
    // looked for.
    for (int i = 0; i < full_.TableCount(); ++i)
        if (!full_.GetTable(i)->Active())
            full_.GetTable(i)->Open();
    // Without changes both texts stay as they were and OnUpdateData is not fired.
    if (!full_.HasChanges())
        return true;
    if (!PartialUpdate) {
        XML = full_.WriteXML();
    } else {
        partial_.BuildDiffGram(full_, Filter);
        XMLUpdate = partial_.WriteXML();
    }
    if (OnUpdateData)
        OnUpdateData(*this);
    return true;
}
