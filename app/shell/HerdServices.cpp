#include "app/shell/HerdServices.h"

#include "app/Globals.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtUtils.h"
#include "platform/core/Exceptions.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace shell::herd {

namespace {

TSqlConnection *common() { return DbGlobals ? DbGlobals->CommonConnection.get() : nullptr; }
TSqlConnection *herdDb() { return DbGlobals && DbGlobals->CurBesConnected() ? DbGlobals->CurBesConnection.get() : nullptr; }

QDateTime dateTime(const QVariant &v)
{
    if (v.isNull())
        return {};
    QDateTime d = v.toDateTime();
    if (!d.isValid())
        d = QDateTime(v.toDate(), QTime(0, 0));
    return d;
}

int toNumber(const QString &part)
{
    bool ok = false;
    const int n = part.toInt(&ok);
    if (!ok)
        throw platform::EConvertError(u"'%1' is not a valid integer value"_s.arg(part));
    return n;
}

} // namespace

bool ParseHerdNumber(const QString &text, int &association, int &herd)
{
    const int dash = text.indexOf(u'-');
    if (dash != 1 && dash != 2)
        return false;
    const QString normal = NormalizeHerdId(text).left(9);
    if (normal.size() < 3 || normal.at(2) != u'-')
        return false;
    const int a = toNumber(normal.left(2));
    const int h = toNumber(normal.mid(3, 6));
    if (a <= 0 || h <= 0)
        return false;
    association = a;
    herd = h;
    return true;
}

bool SelectHerd(TGlobals &g, int association, int herd, const QString &name, const TRegisterValues &values,
                bool openDatabase, bool reportFailures)
{
    g.IDFORNR = association;
    g.IDBESNR = herd;
    g.CurrentHerdName = name.left(28);
    g.DAANDRING = values.DAANDRING;
    g.DAHAMTNING = values.DAHAMTNING;
    g.KDIMPORT = values.KDIMPORT;
    g.DAPROV = values.DAPROV;
    g.DTLASTSYNC = values.DTLASTSYNC;
    if (!openDatabase || !DbGlobals)
        return false;
    if (association < 1 || herd < 1)
        return DbGlobals->CloseCurBes();
    return DbGlobals->OpenCurBes(TDbGlobals::HerdDbName(herd), reportFailures);
}

bool SelectHerdByNumber(TGlobals &g, const QString &typed, const QString &name, const TRegisterValues &values)
{
    int association = 0, herd = 0;
    if (!ParseHerdNumber(typed, association, herd))
        return false;
    SelectHerd(g, association, herd, name, values, false, false);
    return true;
}

TRegisterValues CurrentValues(const TGlobals &g)
{
    TRegisterValues v;
    v.DAANDRING = g.DAANDRING;
    v.DAHAMTNING = g.DAHAMTNING;
    v.KDIMPORT = g.KDIMPORT;
    v.DAPROV = g.DAPROV;
    v.DTLASTSYNC = g.DTLASTSYNC;
    return v;
}

bool OpenHerd(TGlobals &g, int association, int herd, bool reportFailures)
{
    TSqlConnection *c = common();
    if (!c)
        return false;
    QSqlQuery q = c->query(u"SELECT IDFORNR, IDBESNR, BEBESNAMN, DAANDRING, DAHAMTNING, KDIMPORT, DAPROV, DTLASTSYNC "
                           u"FROM rv_besreg WHERE KDAPPL1 = 1 AND IDFORNR = ? AND IDBESNR = ?"_s,
                           {association, herd});
    if (!q.next())
        return false;
    TRegisterValues v;
    v.DAANDRING = dateTime(q.value(3));
    v.DAHAMTNING = dateTime(q.value(4));
    v.KDIMPORT = q.value(5).toInt() == 1;
    v.DAPROV = dateTime(q.value(6));
    v.DTLASTSYNC = dateTime(q.value(7));
    return SelectHerd(g, q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), v, true, reportFailures);
}

bool LoadCurrentHerd(TGlobals &g)
{
    TSqlConnection *h = herdDb();
    TSqlConnection *c = common();
    if (!h || !c || g.IDFORNR <= 0 || g.IDBESNR <= 0)
        return false;
    QSqlQuery q = c->query(u"SELECT BEBESNAMN, DAANDRING, DAHAMTNING, KDIMPORT, DAPROV, DTLASTSYNC FROM rv_besreg "
                           u"WHERE KDAPPL1 = 1 AND IDFORNR = ? AND IDBESNR = ?"_s,
                           {g.IDFORNR, g.IDBESNR});
    if (q.next()) {
        g.CurrentHerdName = q.value(0).toString().left(28);
        g.DAANDRING = dateTime(q.value(1));
        g.DAHAMTNING = dateTime(q.value(2));
        g.KDIMPORT = q.value(3).toInt() == 1;
        g.DAPROV = dateTime(q.value(4));
        g.DTLASTSYNC = dateTime(q.value(5));
    }
    QSqlQuery places = h->query(u"SELECT KOPLATSER FROM rv_besupp LIMIT 1"_s);
    g.CowPlaces = places.next() ? places.value(0).toInt() : 0;
    ReadReportChoices(g);
    return true;
}

bool LoadCurrentPeriod(TGlobals &g)
{
    g.IdPnr = 0;
    g.DAPROVMJK = g.DAPERSLUT = g.DAPERSTART = QDateTime();
    TSqlConnection *h = herdDb();
    if (!h)
        return false;
    QSqlQuery q = h->query(u"SELECT IDPNR, DAPROVMJK, DAPERSLUT, DAPERSTART FROM rv_bespm ORDER BY IDPNR DESC LIMIT 1"_s);
    if (!q.next())
        return false;
    g.IdPnr = q.value(0).toInt();
    g.DAPROVMJK = dateTime(q.value(1));
    g.DAPERSLUT = dateTime(q.value(2));
    g.DAPERSTART = dateTime(q.value(3));
    return true;
}

int CountHerds()
{
    TSqlConnection *c = common();
    if (!c)
        return 0;
    QSqlQuery q = c->query(u"SELECT COUNT(*) FROM rv_besreg WHERE KDAPPL1 = 1"_s);
    return q.next() ? q.value(0).toInt() : 0;
}

bool HerdExists(int association, int herd)
{
    TSqlConnection *c = common();
    if (!c)
        return false;
    QSqlQuery q = c->query(u"SELECT 1 FROM rv_besreg WHERE KDAPPL1 = 1 AND IDFORNR = ? AND IDBESNR = ?"_s,
                           {association, herd});
    return q.next();
}

QDateTime LastSync(int association, int herd)
{
    TSqlConnection *c = common();
    if (!c)
        return {};
    QSqlQuery q = c->query(u"SELECT DTLASTSYNC FROM rv_besreg WHERE IDFORNR = ? AND IDBESNR = ?"_s, {association, herd});
    return q.next() ? dateTime(q.value(0)) : QDateTime();
}

void ReadCalcFlags(TGlobals &g)
{
    TSqlConnection *h = herdDb();
    if (!h)
        return;
    QSqlQuery q = h->query(u"SELECT KDFSTFLAG, KDPARAFLAG FROM rv_besvar LIMIT 1"_s);
    if (q.next()) {
        g.KDFSTFLAG = q.value(0).toInt() == 1;
        g.KDPARAFLAG = q.value(1).toInt() == 1;
    }
}

bool WriteCalcFlags(const TGlobals &g)
{
    TSqlConnection *h = herdDb();
    if (!h)
        return false;
    try {
        h->exec(u"UPDATE rv_besvar SET KDFSTFLAG = ?, KDPARAFLAG = ?"_s, {g.KDFSTFLAG ? 1 : 0, g.KDPARAFLAG ? 1 : 0});
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void ReadReportChoices(TGlobals &g)
{
    TSqlConnection *h = herdDb();
    if (!h)
        return;
    QSqlQuery q = h->query(
        u"SELECT KDSKVIFST, KDSKVIPML, KDSKVISJK, KDSAMIFST, KDSAMIPML, KDSAMISJK FROM rv_besvar LIMIT 1"_s);
    if (q.next()) {
        g.KDSKVIFST = q.value(0).toInt() == 1;
        g.KDSKVIPML = q.value(1).toInt() == 1;
        g.KDSKVISJK = q.value(2).toInt() == 1;
        g.KDSAMIFST = q.value(3).toInt() == 1;
        g.KDSAMIPML = q.value(4).toInt() == 1;
        g.KDSAMISJK = q.value(5).toInt() == 1;
    }
}

int FirstStartedPeriod()
{
    TSqlConnection *h = herdDb();
    if (!h)
        return 0;
    QSqlQuery q = h->query(u"SELECT MIN(IDPNR) FROM rv_bespm WHERE DAPERSTART IS NOT NULL"_s);
    return q.next() ? q.value(0).toInt() : 0;
}

bool LatestPeriodCalculated()
{
    TSqlConnection *h = herdDb();
    if (!h)
        return false;
    QSqlQuery q = h->query(u"SELECT PERBER FROM rv_bespm ORDER BY IDPNR DESC LIMIT 1"_s);
    return q.next() && q.value(0).toInt() == 1;
}

bool HasLactationCurves()
{
    TSqlConnection *h = herdDb();
    if (!h)
        return false;
    QSqlQuery q = h->query(u"SELECT 1 FROM rv_beslaktk LIMIT 1"_s);
    return q.next();
}

void UpdateHerdAnimalGroup()
{
    TSqlConnection *h = herdDb();
    if (!h)
        return;
    QSqlQuery own = h->query(u"SELECT KOPLATSER, STALLTYP, BETESGANG FROM rv_besupp LIMIT 1"_s);
    if (!own.next())
        return;
    auto kind = [](const QVariant &v) {
        switch (v.toInt()) {
        case 11: return 1;
        case 20: return 2;
        default: return 0;
        }
    };
    const QVariant places = own.value(0);
    const int stall = kind(own.value(1));
    const int pasture = kind(own.value(2));
    QSqlQuery group = h->query(u"SELECT 1 FROM rv_besdjgrp WHERE IDDJGRP = 0"_s);
    if (!group.next())
        h->exec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN, KDBETEAKT) VALUES (0, ?, 0)"_s, {u"Besättning"_s});
    if (!places.isNull())
        h->exec(u"UPDATE rv_besdjgrp SET ANPLATSER = ? WHERE IDDJGRP = 0"_s, {places});
    h->exec(u"UPDATE rv_besdjgrp SET KDSTALLTYP = ?, KDBETE = ? WHERE IDDJGRP = 0"_s, {stall, pasture});
}

void MarkForBackup(int association, int herd)
{
    if (TSqlConnection *c = common())
        c->exec(u"UPDATE rv_besreg SET KDAPPL3 = 1 WHERE IDFORNR = ? AND IDBESNR = ?"_s, {association, herd});
}

} // namespace shell::herd
