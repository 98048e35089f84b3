/*
 * Builds an in-memory list of parameters for a selection mode and answers simple searches in it.
 * Build empties the list, appends the constant entries of the mode and then, for modes 11, 13 and
 * 17, appends feeds read from the herd database and ration controls read from the NorFor module.
 * The lookups walk the list from the start and return the first match, so the order of appending
 * decides what they find. Data sources that are closed, or queries that throw a standard
 * exception, shorten the list instead of stopping the build.
 */
#include "registers/SelNFParCatalogue.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/ExtDates.h"
#include "app/Globals.h"
#include "norfor/NorForDataModule.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// The members point at UTF-16 literals, which live as long as the program, so a table owns no
// text. addFixed turns them into QStrings on each build.
struct TFixedEntry {
    int typeId;
    const char16_t *typeName;
    const char16_t *paramId;
    const char16_t *paramName;
};

// The tables are function-local statics, built on the first call, and the reference returned stays
// valid afterwards. A mode without a case gets the empty list, which is how mode 13 starts with no
// fixed entries and takes its whole content from Build.
const QList<TFixedEntry> &fixedEntries(int mode)
{
    static const QList<TFixedEntry> none;
    static const QList<TFixedEntry> herdTable{{1001, u"Behandling", u"ProcessingName", u"Behandling"}};
    static const QList<TFixedEntry> columns{{1001, u"Basdata", u"NF_FodNamn", u"Namn"},
                                            {1001, u"Basdata", u"NF_FodTyp", u"Fodertyp"}};
    static const QList<TFixedEntry> rows{{1001, u"Basdata", u"NF_FodTyp", u"Fodertyp"}};
    static const QList<TFixedEntry> recipe{
        {1001, u"Recept foderblandning", u"NF_FMAndel", u"Andel %"},
        {1001, u"Recept foderblandning", u"NF_FMDMperc", u"TS-halt %"},
        {1001, u"Recept foderblandning", u"NF_FMDMcow", u"TS kg/ko"},
        {1001, u"Recept foderblandning", u"NF_FMKgPKo", u"Mängd kg/ko"},
        {1001, u"Recept foderblandning", u"NF_FMAltViTot", u"I blandning kg (grundalt och alt 1-4)"},
        {1001, u"Recept foderblandning", u"NF_FMAltViAck", u"Ackumulerat kg (grundalt och alt 1-4)"},
        {1003, u"Varierande TS-halter", u"NF_FMTSHalt", u"TS-halt %"},
        {1003, u"Varierande TS-halter", u"NF_FMTSVitot", u"I sats kg"},
        {1003, u"Varierande TS-halter", u"NF_FMTSViSats", u"Satsstorlek kg"},
        {1003, u"Varierande TS-halter", u"NF_FMTSHaSa", u"TS-halt i sats %"},
        {1004, u"Grupputfodring", u"NF_FMGrAnKo", u"Antal kor"},
        {1004, u"Grupputfodring", u"NF_FMGrKgPKo", u"Mängd Kg/ko"},
        {1004, u"Grupputfodring", u"NF_FMGrViTot", u"Total kg"}};
    static const QList<TFixedEntry> animals{
        {1001, u"Djurdata", u"An_FodID", u"Födelseidentitet"},
        {1001, u"Djurdata", u"An_Lopnr", u"Löpnr"},
        {1001, u"Djurdata", u"An_Placenr", u"Platsnr"},
        {1001, u"Djurdata", u"An_Groupnr", u"Gruppnr"},
        {1001, u"Djurdata", u"An_BodCon", u"Hull"},
        {1001, u"Djurdata", u"An_BodConDate", u"Hulldatum"},
        {1001, u"Djurdata", u"An_LactDay", u"Dagar efter kalvning"},
        {1001, u"Djurdata", u"An_LactNr", u"Kalvningsnr"},
        {1001, u"Djurdata", u"An_InsDay", u"Senaste ins/bet"},
        {1001, u"Djurdata", u"An_ExpCalv", u"Beräknad kalvning"},
        {1001, u"Djurdata", u"An_ExpDown", u"Beräknad nedtrappning"},
        {1001, u"Djurdata", u"An_ExpDry", u"Beräknad sinläggning"},
        {1001, u"Djurdata", u"An_ExpUp", u"Beräknad tillvänjning"},
        {1001, u"Djurdata", u"An_KdPregSt", u"Dräktighetsstatus"},
        {1001, u"Djurdata", u"An_Yield", u"Avkastning kg ECM"},
        {1001, u"Djurdata", u"An_TarYeild", u"Målavkastning kg ECM"},
        {1001, u"Djurdata", u"An_CorrSCC", u"Korrigerad cellhalt"},
        {1001, u"Djurdata", u"An_SCC", u"Okorrigerad cellhalt"}};
    static const QList<TFixedEntry> check{{1001, u"Basdata", u"F_UtfKgPerDag", u"Utfodrat kg/dag"},
                                          {1001, u"Basdata", u"F_UtfKgTsPerDag", u"Utfodrat kg TS/dag"},
                                          {1001, u"Basdata", u"F_SpillKgPerDag", u"Spill kg/dag"},
                                          {1001, u"Basdata", u"F_BortKgPerDag", u"Borttaget kg/dag"},
                                          {1001, u"Basdata", u"F_BortKrPerDag", u"Borttaget kr/dag"}};
    static const QList<TFixedEntry> young{{1001, u"Indata", u"FL_AnDagar", u"Antal dagar"},
                                          {1001, u"Indata", u"FL_Tillvaxt", u"Tillväxt"},
                                          {1001, u"Indata", u"FL_DrDagar", u"Dräktighetsdagar"},
                                          {1001, u"Indata", u"FL_AnDjur", u"Antal djur"}};
    // Several modes share a table: 4, 6 and 8 give the two entries NF_FodNamn and NF_FodTyp, while
    // 5 and 7 give NF_FodTyp alone.
    switch (mode) {
    case 0: case 1: return herdTable;
    case 4: case 6: case 8: return columns;
    case 5: case 7: return rows;
    case 9: return recipe;
    case 11: return animals;
    case 15: case 19: return check;
    case 17: return young;
    default: return none;
    }
}

// Lends the herd connection, which CurBesConnection goes on owning. The result is null without
// DbGlobals or without an open connection, so callers test it before querying.
TSqlConnection *herd() { return DbGlobals && DbGlobals->CurBesConnected() ? DbGlobals->CurBesConnection.get() : nullptr; }

} // namespace

// Appends without looking for duplicates. When an id occurs twice both entries stay in the list,
// and the lookups answer from the earlier one.
void TBasicParamData::add(int typeId, const QString &typeName, const QString &paramId, const QString &paramName)
{
    entries_.append(TBasicParamEntry{typeId, typeName, paramId, paramName});
}

// Starting from an empty list makes repeated calls independent of each other. The order is fixed
// entries, feeds, controls. For example, mode 17 with idFstGrp 0 gives the four FL_ entries, then
// the feeds of ration idObject, then the controls of selection 16.
void TBasicParamData::Build(int mode, int idFstGrp, int idObject)
{
    entries_.clear();
    addFixed(mode);
    switch (mode) {
    case 11:
        // Mode 11 has no ration to fall back on, so a group below 1 goes straight through and the
        // query then takes in all alternatives of the period.
        addAlternativeFeeds(idFstGrp);
        addControls(10);
        break;
    case 13:
        // Here a group below 1 means the ration idObject supplies the feeds. With a group of 1 or
        // more idObject is not used.
        if (idFstGrp < 1)
            addRationFeeds(u"rv_besqlm"_s, u"IDQLMST"_s, idObject);
        else
            addAlternativeFeeds(idFstGrp);
        addControls(10);
        break;
    case 17:
        if (idFstGrp < 1)
            addRationFeeds(u"rv_besudff"_s, u"IDUDFST"_s, idObject);
        else
            addAlternativeFeeds(idFstGrp);
        addControls(16);
        break;
    default:
        break;
    }
}

void TBasicParamData::addFixed(int mode)
{
    for (const TFixedEntry &e : fixedEntries(mode))
        add(e.typeId, QString::fromUtf16(e.typeName), QString::fromUtf16(e.paramId), QString::fromUtf16(e.paramName));
}

// Static and independent of the list, so it can caption a feed that was never added. An id that
// cannot be shortened is shown as it came, and a feed without a name gets the id alone.
QString TBasicParamData::FeedCaption(const QString &formattedId)
{
    QString caption;
    try {
        caption = ShortFeedStuffId(formattedId);
    } catch (const std::exception &) {
        caption = formattedId;
    }
    if (NorForData && NorForData->cdsHerdFeedStuffs.Active()) {
        // The search runs on a cloned cursor, so the shared feedstuff dataset keeps its own
        // position.
        platform::ds::ClientDataSet feeds;
        feeds.CloneCursor(NorForData->cdsHerdFeedStuffs, true);
        const QVariant name = feeds.Lookup(u"FormattedFeedStuffID"_s, formattedId, u"Name"_s);
        if (name.isValid() && !name.isNull())
            caption += u' ' + name.toString().left(20);
    }
    return caption;
}

// Adds one group of entries per alternative, with the feeds in row order. An alternative without
// feeds leaves no trace in the list, because the type name is stored only together with a feed.
void TBasicParamData::addAlternativeFeeds(int idFstGrp)
{
    TSqlConnection *h = herd();
    if (!h || !Globals)
        return;
    try {
        // The alternatives are read for the period one month after the one in Globals, not for the
        // current one.
        const int period = PeriodAddMonths(Globals->IdPnr, 1);
        // The group is bound twice: once to switch the condition off when it is below 1, once to
        // compare. With 0 all groups match, with 3 only group 3.
        QSqlQuery alternatives = h->query(
            u"SELECT IDFSTGRP, BENAMN FROM rv_besfgrp WHERE IDPNR = ? AND (? < 1 OR IDFSTGRP = ?) ORDER BY IDFSTGRP"_s,
            {period, idFstGrp, idFstGrp});
        while (alternatives.next()) {
            const int alternative = alternatives.value(0).toInt();
            const QString typeName = u"Fst alt "_s + QString::number(alternative) + u' ' + alternatives.value(1).toString();
            QSqlQuery feeds = h->query(
                u"SELECT IDFODNR FROM rv_besffod WHERE IDPNR = ? AND IDFSTGRP = ? ORDER BY IDRADNR"_s,
                {period, alternative});
            while (feeds.next()) {
                const QString feed = feeds.value(0).toString();
                // The alternative goes into both type and id. Feed F in alternative 3 gets type
                // 2003 and id 3_F, so the same feed in alternative 4, as 4_F, remains a separate
                // parameter.
                add(kFeeds + alternative, typeName, QString::number(alternative) + u'_' + feed, FeedCaption(feed));
            }
        }
    } catch (const std::exception &) {
        // without the alternatives no feeds are offered
    }
}

// The table and column names are joined into the SQL text, since identifiers cannot be bound. They
// must therefore be constants of the program, as Build passes them; idObject is bound as a value.
void TBasicParamData::addRationFeeds(const QString &table, const QString &keyColumn, int idObject)
{
    TSqlConnection *h = herd();
    if (!h)
        return;
    try {
        // IDRADNR is selected as well because DISTINCT combined with ORDER BY needs the sort
        // column in the select list.
        QSqlQuery feeds = h->query(u"SELECT DISTINCT IDRADNR, IDFODNR FROM "_s + table + u" WHERE "_s + keyColumn
                                       + u" = ? ORDER BY IDRADNR"_s,
                                   {idObject});
        while (feeds.next()) {
            const QString feed = feeds.value(1).toString();
            // The prefix 0_ stands where an alternative's number would, which keeps the ids of a
            // ration's feeds apart from those of alternatives numbered from 1.
            add(kFeeds, u"Foder "_s, u"0_"_s + feed, FeedCaption(feed));
        }
    } catch (const std::exception &) {
    }
}

// The entries follow the order of the stored selection, not that of the parameter table. With no
// stored selection the id list is empty and nothing is added.
void TBasicParamData::addControls(int controlMode)
{
    if (!Globals || !NorForData || !NorForData->cdsFRCParameter.Active())
        return;
    const QStringList ids = Globals->ReportParams(controlMode).value_or(QStringList());
    platform::ds::ClientDataSet frc;
    frc.CloneCursor(NorForData->cdsFRCParameter, true);
    for (const QString &id : ids) {
        const QVariant name = frc.Lookup(u"FRCParameterID"_s, id, u"Name"_s);
        // An id that the parameter dataset does not know, or that has no name there, is dropped,
        // so a control in the list has a name to show.
        if (name.isValid() && !name.isNull())
            add(kControls, u"Foderstatskontroller"_s, id, name.toString());
    }
}

// The comparison is exact, including upper and lower case and any alternative prefix. An unknown
// id gives -1, which no entry built here uses as its type.
int TBasicParamData::GetParamType(const QString &paramId) const
{
    for (const TBasicParamEntry &e : entries_)
        if (e.ParamId == paramId)
            return e.TypeId;
    return -1;
}

// An unknown id gives a null QString, which callers can tell with isEmpty.
QString TBasicParamData::GetParamName(const QString &paramId) const
{
    for (const TBasicParamEntry &e : entries_)
        if (e.ParamId == paramId)
            return e.ParamName;
    return QString();
}

// Entries of one type repeat the type name, so the first one found answers for the whole group.
QString TBasicParamData::GetTypeName(int typeId) const
{
    for (const TBasicParamEntry &e : entries_)
        if (e.TypeId == typeId)
            return e.TypeName;
    return QString();
}

// The name must match to the last character; the ration's feeds, for instance, carry a trailing
// blank in their type name.
int TBasicParamData::GetTypeIdByName(const QString &typeName) const
{
    for (const TBasicParamEntry &e : entries_)
        if (e.TypeName == typeName)
            return e.TypeId;
    return -1;
}

// Trimming serves only the test for blank ids; the ids are handed out unchanged and so still match
// in GetParamType and GetParamName.
QStringList TBasicParamData::GetParamIds() const
{
    QStringList ids;
    for (const TBasicParamEntry &e : entries_)
        if (!e.ParamId.trimmed().isEmpty())
            ids << e.ParamId;
    return ids;
}
