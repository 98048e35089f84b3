// A writer killed with SIGKILL in the middle of its work must leave a database
// that opens, is sound and holds every row it had committed. The test binary
// runs itself as the writer.
#include "platform/sql/Admin.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Instance.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace platform::sql;

namespace {
const char *WriterEnv = "QUELMIRA_CRASH_WRITER_DB";
}

TEST(CrashWriter, Child)
{
    const QString file = qEnvironmentVariable(WriterEnv);
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as the child of KilledWriterLosesNoCommittedRow";
    Connection c;
    c.open(file);
    for (int batch = 0;; ++batch) {
        c.startTransaction();
        for (int i = 0; i < 20; ++i)
            c.exec(QStringLiteral("INSERT INTO rows (batch, pad) VALUES (?, ?)"), {batch, QString(300, QLatin1Char('x'))});
        c.setSavepoint(QStringLiteral("inner"));
        c.exec(QStringLiteral("INSERT INTO rows (batch, pad) VALUES (?, 'undone')"), {batch});
        c.rollbackToSavepoint(QStringLiteral("inner"));
        c.commit();
        std::printf("committed %d\n", batch);
        std::fflush(stdout);
    }
}

TEST(CrashWriter, KilledWriterLosesNoCommittedRow)
{
    testsupport::TempDir dir;
    const Instance inst(dir.path());
    inst.create(QStringLiteral("SE000001"));
    {
        Connection c;
        c.open(inst, QStringLiteral("SE000001"));
        c.exec(QStringLiteral("CREATE TABLE rows (id INTEGER PRIMARY KEY, batch INTEGER, pad TEXT)"));
    }
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(WriterEnv), inst.databaseFile(QStringLiteral("SE000001")));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CrashWriter.Child")});
        ASSERT_TRUE(child.waitForStarted());
        int lastCommitted = -1;
        QByteArray buffer;
        const int target = 40 + round * 37;
        while (lastCommitted < target && child.state() == QProcess::Running) {
            child.waitForReadyRead(2000);
            buffer += child.readAllStandardOutput();
            qsizetype nl;
            while ((nl = buffer.indexOf('\n')) >= 0) {
                const QByteArray line = buffer.left(nl);
                buffer.remove(0, nl + 1);
                if (line.startsWith("committed "))
                    lastCommitted = line.mid(10).toInt();
            }
        }
        ASSERT_GE(lastCommitted, target);
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        // Whatever the child printed after our last read is committed too, so
        // count what we saw as the lower bound.
        Connection c;
        c.open(inst, QStringLiteral("SE000001"));
        EXPECT_TRUE(integrityProblems(c.handle()).isEmpty());
        const int committedBatches
            = c.scalar(QStringLiteral("SELECT count(DISTINCT batch) FROM rows WHERE batch <= ?"), {lastCommitted}).toInt();
        EXPECT_EQ(committedBatches, lastCommitted + 1);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM rows WHERE batch <= ?"), {lastCommitted}).toInt(),
                  20 * (lastCommitted + 1));
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM rows WHERE pad = 'undone'")).toInt(), 0);
        // Only whole batches: no half-written transaction survives.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM (SELECT batch FROM rows GROUP BY batch HAVING count(*) <> 20)")).toInt(), 0);
        c.exec(QStringLiteral("DELETE FROM rows"));
    }
}
