// ComXmlClient as the calculation object's component.

#include "norfor/FoderstatNFComponent.h"
#include "norfor/NorForDataModule.h"

namespace {

// Passes the calculation object's component operations on to a ComXmlClient that the adapter owns,
// so the object depends on the TFoderstatComponent interface alone. The functions below build such
// adapters and collect the sources the object reads from: lists, login, error cleaner and
// component factory. DefaultFoderstatNFSources chooses between installed sources and those of the
// data module, and the factory in the chosen sources makes the adapter when it is called.
class TComXmlClientComponent : public TFoderstatComponent {
public:
    // The client must not be null, as it is dereferenced here. client_ refers to the object owned_
    // holds, so owned_ has to stay declared before client_: members are initialised in the order
    // of declaration.
    explicit TComXmlClientComponent(std::unique_ptr<norforplan::ComXmlClient> client) : owned_(std::move(client)), client_(*owned_) {}

    QString GetEmptyDataSet(const QString &name) override { return client_.GetEmptyDataSet(name); }
    QString CalculateRation(const QString &login, qint64 herd, const QString &animalXml, const QString &rationXml,
                            const QStringList &parameterIds) override
    {
        return client_.CalculateRation(login, herd, animalXml, rationXml, parameterIds);
    }
    QString GetRecommendations(const QString &login, const QString &animalXml, const QStringList &parameterIds) override
    {
        return client_.GetRecommendations(login, animalXml, parameterIds);
    }
    QString OptimizeRation(const QString &login, qint64 herd, const QString &animalXml, const QString &feedstuffXml,
                           const QString &constraintXml, bool autoBalance) override
    {
        return client_.OptimizeRation(login, herd, animalXml, feedstuffXml, constraintXml, autoBalance);
    }
    QString CalculateFeedingCheck(const QString &login, qint64 herd, const QString &animalXml,
                                  const QString &rationXml, const QStringList &parameterIds,
                                  const QDateTime &when) override
    {
        return client_.CalculateFeedingCheck(login, herd, animalXml, rationXml, parameterIds, when);
    }
    // Announces that the document variants below can be used in place of XML text.
    // CalculateFeedingCheck has no such variant here and takes text.
    bool TakesDocuments() const override { return true; }
    std::unique_ptr<TDNDataSet> CalculateRationDocuments(const QString &login, qint64 herd, TDNDataSet &animals,
                                                         TDNDataSet &ration, const QStringList &parameterIds) override
    {
        return client_.CalculateRationDataSet(login, herd, animals, ration, parameterIds);
    }
    std::unique_ptr<TDNDataSet> GetRecommendationsDocuments(const QString &login, TDNDataSet &animals,
                                                            const QStringList &parameterIds) override
    {
        return client_.GetRecommendationsDataSet(login, animals, parameterIds);
    }
    std::unique_ptr<TDNDataSet> OptimizeRationDocuments(const QString &login, qint64 herd, TDNDataSet &animals,
                                                        TDNDataSet &feedstuffs, TDNDataSet &constraints,
                                                        bool autoBalance) override
    {
        return client_.OptimizeRationDataSet(login, herd, animals, feedstuffs, constraints, autoBalance);
    }

private:
    std::unique_ptr<norforplan::ComXmlClient> owned_;
    norforplan::ComXmlClient &client_;
};

} // namespace

std::unique_ptr<TFoderstatComponent> NewComXmlClientComponent(const norforplan::ComponentSettings &settings)
{
    return std::make_unique<TComXmlClientComponent>(std::make_unique<norforplan::ComXmlClient>(settings));
}

std::unique_ptr<TFoderstatComponent> NewComXmlClientComponent(std::unique_ptr<norforplan::ComXmlClient> client)
{
    return std::make_unique<TComXmlClientComponent>(std::move(client));
}

TFoderstatNFSources FoderstatNFSourcesOf(TNorForData &data)
{
    // The sources keep pointers and references into data, so data must outlive them. The login is
    // read at each call, which lets a later change of data.LoginId take effect, and each
    // NewComponent call gets a client of its own.
    TFoderstatNFSources s;
    s.HerdFeedStuffs = &data.cdsHerdFeedStuffs;
    s.FRCParameters = &data.cdsFRCParameter;
    s.OFCParameters = &data.cdsOFCParameter;
    s.AnimalParameters = &data.cdsAnimalParameter;
    s.LoginId = [&data] { return data.LoginId; };
    s.CleanNorForError = [](const QString &text) { return CleanNorForError(text); };
    s.NewComponent = [&data] { return NewComXmlClientComponent(data.NewClient()); };
    return s;
}

TFoderstatNFSources DefaultFoderstatNFSources()
{
    // Installed sources count only when they can make a component; otherwise the data module is
    // tried. The empty result has no NewComponent, so that member must be tested before it is
    // called.
    if (FoderstatNFSources().NewComponent)
        return FoderstatNFSources();
    if (NorForData)
        return FoderstatNFSourcesOf(*NorForData);
    return {};
}
