#pragma once
// TBasicParamData: the parameters the program itself supplies to a parameter
// selection, beside NorFor's own: basic feedstuff data, the columns of a
// mixture recipe, animal data of the feed lists, the feeds of the planning
// period's alternatives or of one ration, the ration controls as list
// columns, the measured amounts of a one-day check. Build fills the catalogue
// for a selection mode; the lookups answer from it in entry order. The list
// grows as far as a mode needs.
//
// Type ids: 1001 basic data, 1003 varying dry-matter contents, 1004 group
// feeding, 2000 + n the feeds of alternative n (2000 alone the ration's own
// feeds), 3000 ration controls.
//
// Build reads the herd database of DbGlobals, the planning period of Globals,
// the NorFor data module's herd feedstuffs and FRC parameters, and the
// control selections (modes 10 and 16) of the herd; what it cannot open it
// leaves out.

#include <QList>
#include <QString>
#include <QStringList>

struct TBasicParamEntry {
    int TypeId = -1;
    QString TypeName;
    QString ParamId;
    QString ParamName;
};

class TBasicParamData {
public:
    static constexpr int kBasicData = 1001;
    static constexpr int kVaryingDm = 1003;
    static constexpr int kGroupFeeding = 1004;
    static constexpr int kFeeds = 2000;
    static constexpr int kControls = 3000;

    // Fills the catalogue for the mode; idFstGrp below 1 means no alternative,
    // idObject the type ration (13) or young-stock ration (17).
    void Build(int mode, int idFstGrp, int idObject);

    int GetParamType(const QString &paramId) const;
    QString GetParamName(const QString &paramId) const;
    QString GetTypeName(int typeId) const;
    int GetTypeIdByName(const QString &typeName) const;
    QStringList GetParamIds() const;

    const QList<TBasicParamEntry> &Entries() const { return entries_; }
    int Count() const { return int(entries_.size()); }

    // A feed's caption: the short id, a blank and the first 20 characters of
    // the herd feedstuff's name when the module has it.
    static QString FeedCaption(const QString &formattedId);

private:
    void add(int typeId, const QString &typeName, const QString &paramId, const QString &paramName);
    void addFixed(int mode);
    void addAlternativeFeeds(int idFstGrp);
    void addRationFeeds(const QString &table, const QString &keyColumn, int idObject);
    void addControls(int controlMode);

    QList<TBasicParamEntry> entries_;
};
