#pragma once
// The calculation operations of the component on their documents: the
// animal, ration, feedstuff and constraint documents the program sends are
// read into the engine's structures, the herd's feedstuffs come from the
// offline database, and the engine's answer goes back as a reply document that
// always holds all of its tables with the same columns.
//
// Feed ids in the ration and feedstuff documents are the FeedStuffID of the
// herd's feedstuffs (HerdFeedStuff of that herd, mixtures included); a feed of
// another herd or a reference feed id is unknown. Parameter ids are compared
// without regard to case, as the database compares them; AnimalID and the
// requested parameter ids come back exactly as sent.
//
// Every failure is a ComponentError whose text carries the prefixes the
// program's error cleaner strips (the engine's texts pass unchanged).

#include "norforplan/ComponentError.h"
#include "norfor/xml/DNDataSet.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace norforplan {

class OfflineDatabase;

// Consequence calculation -> "FRCParameterValue" (AnimalID, FRCParameterID, Value,
// MaxRecommendation: the upper recommendation at the ration, a mineral's at the
// ration's own intake).
QString CalculateRationDocument(OfflineDatabase &db, qint64 herd, const QString &animalXml,
                                const QString &rationXml, const QStringList &parameterIds, const LogSink &log);
// -> "FRCRecommendation" (FRCParameterID, AnimalID, MinRecommendation, MaxRecommendation).
QString GetRecommendationsDocument(OfflineDatabase &db, const QString &animalXml,
                                   const QStringList &parameterIds, const LogSink &log);
// -> "OptimizationStatus" (AnimalID, Code), "OptimizedRation" (AnimalID, FeedStuffID, Amount),
//    "OptimizationParameterValue" (AnimalID, ParameterID, Value, MaxRecommendation at the answer).
QString OptimizeRationDocument(OfflineDatabase &db, qint64 herd, const QString &animalXml,
                               const QString &feedstuffXml, const QString &constraintXml,
                               bool autoBalance, const LogSink &log);
// -> "OFCParameterValue" (OFCParameterID, Value, MinRecommendation, MaxRecommendation, AnimalID).
QString CalculateFeedingCheckDocument(OfflineDatabase &db, qint64 herd, const QString &animalXml,
                                      const QString &rationXml, const QStringList &parameterIds,
                                      const QDateTime &when, const LogSink &log);

// The same operations on the documents themselves, for the program that runs the
// component in its own process: its documents are read as they stand (no text on
// either side) and the reply is the document, with the tables and columns of the
// reply's text above.
std::unique_ptr<TDNDataSet> CalculateRationDataSet(OfflineDatabase &db, qint64 herd, TDNDataSet &animals,
                                                   TDNDataSet &ration, const QStringList &parameterIds,
                                                   const LogSink &log);
std::unique_ptr<TDNDataSet> GetRecommendationsDataSet(OfflineDatabase &db, TDNDataSet &animals,
                                                      const QStringList &parameterIds, const LogSink &log);
std::unique_ptr<TDNDataSet> OptimizeRationDataSet(OfflineDatabase &db, qint64 herd, TDNDataSet &animals,
                                                  TDNDataSet &feedstuffs, TDNDataSet &constraints, bool autoBalance,
                                                  const LogSink &log);

// Names of the calculation documents.
namespace calcdoc {
inline constexpr const char *Animal = "AnimalDataset";
inline constexpr const char *Ration = "RationDataset";
inline constexpr const char *OptimizationFeedstuff = "OptimizationFeedstuffDataset";
inline constexpr const char *OptimizationConstraint = "OptimizationConstraintDataset";
inline constexpr const char *CalculationResult = "CalculationResultDataset";      // CalculateRation
inline constexpr const char *Recommendation = "RecommendationDataset";            // GetRecommendations
inline constexpr const char *OptimizationResult = "OptimizationResultDataset";    // OptimizeRation
inline constexpr const char *FeedingCheckResult = "FeedingCheckResultDataset";    // CalculateFeedingCheck
} // namespace calcdoc

// The definition of a calculation document by name (the four the program sends
// and the four replies); an empty DataSetName for any other name.
// calcDocumentSchema(name).EmptyDocument() is the empty document.
TDNSchema calcDocumentSchema(const QString &name);

} // namespace norforplan
