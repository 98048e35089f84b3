#pragma once
// The herd's feed mixtures in its feed history: for every period calculated
// with NorFor, one row per ingredient of each mixture (rv_besblandhnf) with
// its amount, mixing order and analysis values, and the mixture's own values
// (dry matter, price, particle size, own-crop, organic and roughage shares)
// derived from its ingredients. The recipes come from the NorFor database.
//
// And the resets of the ration-control (FRC) and feeding-check (OFC)
// parameter selections of a herd from a NorFor parameter set.

#include <QSqlDatabase>
#include <QString>

namespace platform::ds {
class DataSet;
}
class TNorForData;

struct THerdMixtureContext {
    QSqlDatabase herd;      // the herd database (rv_bestabhnf, rv_besblandhnf, rv_bespm)
    QSqlDatabase norFor;    // the NorFor database (HerdFeedStuff, Ingredient, HerdParameterValue)
    qint64 herdKey = 0;     // association x 1,000,000 + herd
    // The herd feedstuffs with their parameter columns (the data module's cdsHerdFeedStuffs).
    platform::ds::DataSet *herdFeedStuffs = nullptr;
};

// Rebuilds when forced or when the herd database's structure version (as read
// before its update) is below "6.36" as a decimal number; the rebuild's answer,
// else false.
bool UpdateHerdMixtures(const THerdMixtureContext &context, bool forced, const QString &structureVersion);
// Rebuilds the ingredient rows and mixture values of every NorFor period; true.
// Database errors (also of the delete of stale ingredient rows) reach the caller.
bool RebuildHerdMixtures(const THerdMixtureContext &context);

// Roughage share (% of dry matter) and roughage price of a mixture over all its
// levels of ingredients; false when the mixture has no ingredient to weigh.
bool CalcMixtureRoughage(const QSqlDatabase &norFor, const QString &formattedId, qint64 herdKey, double &share,
                         double &price);

// The program's update of the current herd: the settings object's herd, the
// database object's herd connection and structure version, the data module.
void UpdateCurrentHerdMixtures(bool forced);

// Replaces the rv_rappdefnf rows of (group, report) in the herd database with the
// parameters of a ration-control parameter set, in type and sort order; false
// (nothing changed) when the set does not exist. standardOnly: only the set's
// standard parameters, marked to have their limits calculated.
bool ResetFrcReportDefinition(TNorForData &data, const QSqlDatabase &herd, const QString &setName, int group,
                              int report, bool standardOnly);
// The same for a feeding-check parameter set, always its standard parameters.
bool ResetOfcReportDefinition(TNorForData &data, const QSqlDatabase &herd, const QString &setName, int group,
                              int report);
