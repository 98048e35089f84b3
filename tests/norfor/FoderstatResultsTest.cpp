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

// Our component as one in another process would be: the documents and replies as text only.
class TextOnly : public TFoderstatComponent {
public:
    explicit TextOnly(std::unique_ptr<TFoderstatComponent> inner) : inner_(std::move(inner)) {}
    QString GetEmptyDataSet(const QString &name) override { return inner_->GetEmptyDataSet(name); }
    QString CalculateRation(const QString &l, qint64 h, const QString &a, const QString &r, const QStringList &p) override
    {
        return inner_->CalculateRation(l, h, a, r, p);
    }
    QString GetRecommendations(const QString &l, const QString &a, const QStringList &p) override
    {
        return inner_->GetRecommendations(l, a, p);
    }
    QString OptimizeRation(const QString &l, qint64 h, const QString &a, const QString &f, const QString &c, bool b) override
    {
        return inner_->OptimizeRation(l, h, a, f, c, b);
    }
    QString CalculateFeedingCheck(const QString &l, qint64 h, const QString &a, const QString &r, const QStringList &p,
                                  const QDateTime &w) override
    {
        return inner_->CalculateFeedingCheck(l, h, a, r, p, w);
    }

private:
    std::unique_ptr<TFoderstatComponent> inner_;
};

} // namespace

TEST(FoderstatResults, WholeHerdAsKeptThroughTheDocumentsAsText)
{
    WholeHerd w({1, 11, 21, 1, 12});
    auto o = w.object([&] { return std::make_unique<TextOnly>(NewComXmlClientComponent(w.component.settings)); });
    ASSERT_FALSE(o->XmlClient->TakesDocuments());
    compareWithKept(runAll(w, *o));
}

TEST(FoderstatResults, WholeHerdAsKeptWithTheDocumentsInProcess)
{
    WholeHerd w({1, 11, 21, 1, 12});
    auto o = w.object();
    ASSERT_TRUE(o->XmlClient->TakesDocuments());
    compareWithKept(runAll(w, *o));
}

// The feed-amount dialog's calculation of several levels of a column in one call leaves
// every table as the calculations of those levels one by one do, the other levels untouched.
TEST(FoderstatResults, LevelsOfAColumnInOneCallAsOneByOne)
{
    const QList<int> levels = {3, 5, 9, 21};
    QString byLevel, inOneCall;
    for (bool oneCall : {false, true}) {
        WholeHerd w({1, 3, 21, 0, 12});
        auto o = w.object();
        ASSERT_TRUE(w.calculateAll(*o, 0));
        w.h.exec(u"UPDATE rv_besqlm SET VIGIVA3 = VIGIVA3 + 2, VIGIVA5 = VIGIVA5 + 1, VIGIVA9 = 0, VIGIVA21 = 3, "
                 "VIGIVA4 = VIGIVA4 + 5 WHERE IDQLMSTK = 2"_s);
        w.h.exec(u"UPDATE rv_besqlmk SET FKVARDE4 = 99 WHERE IDQLMSTK = 2"_s);
        const QString clause = u"IDQLMST=1 AND IDQLMSTK=2"_s;
        // level 9 has no amount: its own calculation clears its values and answers false
        if (oneCall) {
            EXPECT_EQ(o->CalcCowLevels(clause, 1, levels), QSet<int>({3, 5, 21}));
            inOneCall = w.results();
        } else {
            for (int n : levels)
                EXPECT_EQ(o->CalcCowRation(clause, 0, 1, n), n != 9) << n;
            byLevel = w.results();
        }
    }
    EXPECT_TRUE(byLevel.contains(u"FKVARDE4=99"_s));   // a level not asked for is left as it was
    EXPECT_EQ(inOneCall.toStdString(), byLevel.toStdString());
}
