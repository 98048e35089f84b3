#pragma once
// A test herd wired to our NorFor Plan component: the component's offline
// database holds the herd's feedstuffs (the engine's test feeds), the data
// module's lists hold the same feeds and the FRC/OFC parameters, and the
// login is made. Shared by the end-to-end tests and the benchmark.

#include "FoderstatFixture.h"

#include "norforplan/ComXmlClient.h"
#include "norforplan/OfflineDatabase.h"
#include "tests/norforplan/CalcDocFixture.h"

#include <QSqlQuery>

#include <memory>

namespace ftest {

struct ComponentHerd {
    norforplan::ComponentSettings settings;
    std::unique_ptr<norforplan::OfflineDatabase> offline;
    QString login;

    // The feed's formatted id in the herd ("group-code-batch").
    static QString formatted(qint64 feed)
    {
        return QStringLiteral("%1-%2-001").arg(feed / 10000, 3, 10, QLatin1Char('0')).arg(feed % 10000, 4, 10, QLatin1Char('0'));
    }

    void open(Herd &h)
    {
        settings.dbHost = h.dir.file(QStringLiteral("norfor"));
        settings.dbName = QStringLiteral("NorForOffline");
        settings.serverStorePath = h.dir.file(QStringLiteral("store.sqlite"));
        settings.referenceDataDir = testsupport::sourceDir() + QStringLiteral("/data/norfor");
        offline = std::make_unique<norforplan::OfflineDatabase>(norforplan::OfflineDatabase::Options{
            settings.dbHost, settings.dbName, settings.referenceDataDir, {}});
        offline->open();
        calctest::insertHerdFeeds(*offline);
        const norforplan::engine::FeedTable feeds = enginetest::testFeeds();
        for (auto it = feeds.constBegin(); it != feeds.constEnd(); ++it)
            h.addFeed(int(calctest::hf(it.key())), formatted(it.key()), it.value().value(QStringLiteral("DM")),
                      it.value().value(QStringLiteral("Price_Kg"), 0), it.value().value(QStringLiteral("Price_Kg"), 0));
        QSqlQuery frc(offline->connection());
        frc.exec(QStringLiteral("SELECT FRCParameterID, DecimalPlaces FROM FRCParameter"));
        while (frc.next())
            h.frcParams.AppendRecord({frc.value(0), frc.value(1)});
        QSqlQuery ofc(offline->connection());
        ofc.exec(QStringLiteral("SELECT OFCParameterID, DecimalPlaces FROM OFCParameter"));
        while (ofc.next())
            h.ofcParams.AppendRecord({ofc.value(0), ofc.value(1)});
        login = norforplan::ComXmlClient(settings).Login(752);
        h.exec(QStringLiteral("UPDATE rv_besvar SET PROREECM = 450"));
        h.exec(QStringLiteral("INSERT INTO rv_besfgrp (IDPNR, IDFSTGRP, BENAMN, KDUFSYSKRF) VALUES (202701, 1, 'Ett', 0)"));
    }
};

} // namespace ftest
