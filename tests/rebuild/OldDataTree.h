#pragma once
// An old data tree as the old program left it, names in upper case: a herd
// register of three herds of which two are in use, the common tables with a
// dBase IV memo table and a template table with rows numbered 0 and below,
// and per herd a folder with memos, a table flagged for an index it lacks, no
// BESEFK, and the moskel tables BESVAR and RAPPDEFNF.

#include "OldData.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <tuple>

namespace rebuildtest {

using testsupport::OldTable;

inline const QString kAddress = QStringLiteral("Gårdsvägen 4, Älmhult");

inline QString longMemo(const QString &what)
{
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("%1, rad %2: utfodring med ensilage.\r\n").arg(what).arg(i);
    return text;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One herd's folder (association 7 unless told): BESUPP with memos, BESTYP flagged for an index it lacks,
// no BESEFK, and the moskel tables BESVAR and RAPPDEFNF.
inline void writeHerd(const QString &kto, int herd, bool truncatedTypes, int association = 7,
                      const QString &owner = QStringLiteral("Anna Ek"))
{
    const QString folder = kto + QStringLiteral("/%1%2").arg(association, 2, 10, QLatin1Char('0')).arg(herd, 6, 10, QLatin1Char('0'));
    OldTable upp(QStringLiteral("BESUPP"));
    upp.row({{QStringLiteral("IDFORNR"), association}, {QStringLiteral("IDBESNR"), herd}, {QStringLiteral("NAMN"), owner},
             {QStringLiteral("ADRESS"), kAddress}, {QStringLiteral("ANTECKN"), longMemo(QStringLiteral("Anteckning"))},
             {QStringLiteral("EKOPROD"), true}, {QStringLiteral("DAHPROVMJ"), QDate(2004, 5, 17)}});
    ASSERT_TRUE(upp.write(folder + QStringLiteral("/BESUPP.DBF")));

    OldTable types(QStringLiteral("BESTYP"));
    types.writer().indexFlag = 1;   // BESTYP.MDX does not exist
    for (int i = 1; i <= 2; ++i)
        types.row({{QStringLiteral("IDQLMST"), i}, {QStringLiteral("BENAMN"), QStringLiteral("Typ %1").arg(i)},
                   {QStringLiteral("PCFK"), 30 + i}});
    ASSERT_TRUE(types.write(folder + QStringLiteral("/BESTYP.DBF")));
    if (truncatedTypes) {
        QFile f(folder + QStringLiteral("/BESTYP.DBF"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.resize(f.size() - 40);
    }

    OldTable besvar(QStringLiteral("BESVAR"));
    besvar.row({{QStringLiteral("KDFSTFLAG"), true}, {QStringLiteral("SIFODGIVA"), 0.75}, {QStringLiteral("PCGRFAPTIT"), 90},
                {QStringLiteral("MEMO"), longMemo(QStringLiteral("Memo"))}, {QStringLiteral("QLMSTMEMO"), QStringLiteral("Typfoderstater")}});
    ASSERT_TRUE(besvar.write(folder + QStringLiteral("/MOSKEL/BESVAR.DBF")));

    OldTable selections(QStringLiteral("RAPPDEFNF"));
    selections.row({{QStringLiteral("IDGROUP"), 2}, {QStringLiteral("IDREPORT"), 51}, {QStringLiteral("SORTORDER"), 1},
                    {QStringLiteral("PARAMETID"), QStringLiteral("NEL")}});
    ASSERT_TRUE(selections.write(folder + QStringLiteral("/MOSKEL/RAPPDEFNF.DBF")));
}

// The old data: three herds of which two are in use, the common tables with
// a memo table and a template table with rows numbered 0 and below.
inline void writeOldData(const QString &kto, bool brokenSecondHerd)
{
    OldTable reg(QStringLiteral("BESREG"));
    const QList<std::tuple<int, QString, bool>> herds = {{1002, QStringLiteral("Björkhaga"), true},
                                                          {1003, QStringLiteral("Gamla gården"), false},
                                                          {1001, QStringLiteral("Ekgården"), true}};
    for (const auto &[herd, name, inUse] : herds)
        reg.row({{QStringLiteral("IDFORNR"), 7}, {QStringLiteral("IDBESNR"), herd}, {QStringLiteral("BEBESNAMN"), name},
                 {QStringLiteral("KDAPPL1"), inUse}});
    ASSERT_TRUE(reg.write(kto + QStringLiteral("/BESREG.DBF")));
    writeFile(kto + QStringLiteral("/BESREG.MDX"), QByteArray("index", 5));

    OldTable news(QStringLiteral("KTOVAR"));
    news.writer().memoFormat = testsupport::DbfWriter::MemoFormat::DBase4;
    news.row({{QStringLiteral("KDTYP"), 1}, {QStringLiteral("MEDDELANDE"), longMemo(QStringLiteral("Nyhet"))}});
    ASSERT_TRUE(news.write(kto + QStringLiteral("/KTOVAR.DBF")));

    OldTable templates(QStringLiteral("SRAPPDEF"));
    for (int n : {0, -1, 1, 2})
        templates.row({{QStringLiteral("IDLOPNR"), n}, {QStringLiteral("IDGROUP"), 1}, {QStringLiteral("IDREPORT"), 1},
                       {QStringLiteral("IDCOLUMN"), 5}, {QStringLiteral("IDSELECTED"), 1}});
    ASSERT_TRUE(templates.write(kto + QStringLiteral("/SRAPPDEF.DBF")));

    writeHerd(kto, 1001, false);
    writeHerd(kto, 1002, brokenSecondHerd);
}

} // namespace rebuildtest
