// The stored results of a herd's rations against those kept in
// tests/norfor/data/WholeHerdResults.txt: consequence calculations, optimisations
// and auto-balancing of every type-ration column and young-stock interval, and
// single levels as the type-ration window and the feed-amount dialog calculate
// them. Every amount, control value and status must come out exactly as kept.
// QUELMIRA_WRITE_RESULTS=1 writes the file anew from the present run.

#include "WholeHerd.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ftest;
using namespace Qt::StringLiterals;

namespace {

QString expectedFile() { return testsupport::sourceDir() + u"/tests/norfor/data/WholeHerdResults.txt"_s; }

// The whole run's results, section by section.
QString runAll(WholeHerd &w, TFoderstatNF &o)
{
    QString out;
    const std::pair<const char *, int> runs[] = {{"konsekvens", 0}, {"optimering", 1}, {"autobalansering", 2}};
    for (const auto &[name, kind] : runs) {
        EXPECT_TRUE(w.calculateAll(o, kind)) << name << ' ' << w.h.lists.join(u' ').toStdString();
        out += u"== "_s + QLatin1String(name) + u'\n' + w.results();
    }
    // single levels of a column: consequence (the feed-amount dialog), optimisation (the window's F12 on a level)
    w.h.exec(u"UPDATE rv_besqlm SET VIGIVA7 = VIGIVA7 + 1 WHERE IDQLMST = 1 AND IDQLMSTK = 2"_s);
    EXPECT_TRUE(o.CalcCowRation(u"IDQLMST=1 AND IDQLMSTK=2"_s, 0, 1, 7));
    EXPECT_TRUE(o.CalcCowRation(u"IDQLMST=1 AND IDQLMSTK=3"_s, 1, 1, 4));
    out += u"== nivåer\n"_s + w.results();
    return out;
}

void compareWithKept(const QString &got)
{
    if (qEnvironmentVariableIntValue("QUELMIRA_WRITE_RESULTS") == 1) {
        QFile f(expectedFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(got.toUtf8());
        return;
    }
    QFile f(expectedFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << expectedFile().toStdString();
    const QStringList want = QString::fromUtf8(f.readAll()).split(u'\n');
    const QStringList have = got.split(u'\n');
    for (qsizetype i = 0; i < std::min(want.size(), have.size()); ++i)
        ASSERT_EQ(have.at(i).toStdString(), want.at(i).toStdString()) << "line " << i + 1;
    EXPECT_EQ(have.size(), want.size());
}

} // namespace

TEST(FoderstatResults, WholeHerdAsKeptThroughTheDocumentsAsText)
{
    WholeHerd w({1, 11, 21, 1, 12});
    auto o = w.object();
    compareWithKept(runAll(w, *o));
}
