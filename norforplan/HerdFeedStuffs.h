#pragma once
// The herd feedstuff operations of the component on the offline database:
// adding NorFor feedstuffs to a herd, copying, reading, updating through a
// DiffGram (with the calculated values derived again from the entered ones),
// deleting, and mixtures with their recipes (mixture values from the
// ingredients, mixtures of mixtures, no cycles). Every operation that writes is
// one unit of work: a document is applied whole or not at all.

#include "norforplan/ComponentError.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class TDNDataSetTable;

namespace norforplan {

class OfflineDatabase;

// "ggg-cccc-bbb" of a herd feedstuff or mixture.
QString formatHerdFeedStuffId(int group, int code, int batch);
// "ggg-cccc" of a NorFor feedstuff.
QString formatNorForFeedStuffId(int group, int code);
// Reads "g-c-b" (each part digits, at most 3/4/3 of them; leading zeros optional) into its three numbers;
// false for anything else. With two parts (a NorFor id) batch is 0 and allowTwoParts must be set.
bool parseFeedStuffId(const QString &text, int &group, int &code, int &batch, bool allowTwoParts = false);

// The local bookkeeping the synchronisation needs besides the offline database's tables: feedstuffs
// deleted locally after they were synchronised (so that the next upload deletes them on the server).
void createSyncTables(OfflineDatabase &db);

class HerdFeedStuffs {
public:
    explicit HerdFeedStuffs(OfflineDatabase &db) : db_(db) {}

    QString add(qint64 herd, const QString &norForFormattedId, const QString &name, const QStringList &parameterIds);
    QString copy(qint64 herd, const QString &herdFormattedId, const QString &newName, const QStringList &parameterIds);
    QString get(qint64 herd, const QString &formattedId, const QStringList &parameterIds);
    QString update(qint64 herd, const QString &changedXml, const QStringList &parameterIds);
    void remove(qint64 herd, const QString &formattedId);
    QString newMixture(qint64 herd, const QString &herdFeedStuffXml, const QString &recipeXml);
    QString saveMixture(qint64 herd, const QString &herdFeedStuffXml, const QString &recipeXml);
    QString recipe(qint64 herd, const QString &formattedId);

    // The herd feedstuff document of these feedstuffs: their records and their stored values of the listed
    // parameters (every stored value for an empty list).
    QString document(const QList<qint64> &ids, const QStringList &parameterIds);

    // Derives the calculated values of a feedstuff (dry matter in % from g/kg or back, the three prices
    // of each kind from the one entered); `entered` names the parameters entered just now.
    void deriveValues(qint64 feedStuffId, const QSet<QString> &entered);
    // Computes a mixture's values from its ingredients, then every mixture that contains it.
    void recomputeMixture(qint64 mixtureId);
    // Recomputes every mixture that holds one of these feedstuffs, directly or through other mixtures.
    void recomputeMixturesContaining(const QList<qint64> &feedStuffIds);

    // The FeedStuffID of a formatted id in a herd; raises the not-found error when there is none.
    qint64 idOf(qint64 herd, const QString &formattedId);
    // A FeedStuffID that no local feedstuff uses and that is above `atLeast`.
    qint64 newFeedStuffId(qint64 atLeast = 0);
    // The next free batch number of a group and code in a herd (locally).
    int nextBatch(qint64 herd, int group, int code, int atLeast = 1);

private:
    void requireHerd(qint64 herd);
    QString now() const;
    void setValue(qint64 id, const QString &parameter, double value, const QString &origin);
    void removeValue(qint64 id, const QString &parameter);
    bool value(qint64 id, const QString &parameter, double &out);
    QList<qint64> mixturesContaining(qint64 feedStuffId);
    bool reaches(qint64 from, qint64 target, QSet<qint64> &seen);
    void computeMixture(qint64 mixtureId, QSet<qint64> &stack);
    void applyRecipe(qint64 herd, qint64 mixtureId, TDNDataSetTable *ingredients, bool creating);
    void applyRecord(qint64 herd, TDNDataSetTable &rows, QList<qint64> &touched);
    void applyValues(qint64 herd, TDNDataSetTable &rows, QHash<qint64, QSet<QString>> &entered);

    OfflineDatabase &db_;
};

} // namespace norforplan
