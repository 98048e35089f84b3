/*
 * Checks the version blocks that lie beside the programs. The first test reads the built programs'
 * blocks from the build's output directory and compares them with the values compiled into this
 * test, so the programs must be built first. The second writes a block of its own in a temporary
 * directory and covers what is absent.
 */
#include "platform/core/VersionInfo.h"
#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace platform::version;

TEST(VersionInfo, BuildWritesEachProgramsBlockBesideIt)
{
    const QString bin = QStringLiteral(PROGRAM_BIN_DIR);
    // Pairs each program's file name with a pointer to its compiled-in block, whose fields are
    // then looked up one by one.
    for (const auto &[program, block] : {std::pair{QStringLiteral("quelmira"), &Quelmira()},
                                         std::pair{QStringLiteral("velkatun"), &Velkatun()}}) {
        for (const auto &field : block->values)
            EXPECT_EQ(ReadVersionValue(bin + u'/' + program, field.first), field.second)
                << program.toStdString() << " " << field.first.toStdString();
    }
    // A path ending in ".exe" must find a block as well as the bare name does.
    EXPECT_EQ(ReadVersionValue(bin + QStringLiteral("/velkatun.exe"), QStringLiteral("DatabaseVersion")),
              QStringLiteral("6.00"));
    EXPECT_EQ(ReadVersionValue(bin + QStringLiteral("/velkatun"), QStringLiteral("FileDescription")),
              QStringLiteral("Rekonstruera databas"));
    EXPECT_EQ(ReadVersionValue(bin + QStringLiteral("/quelmira"), QStringLiteral("ProductName")),
              QStringLiteral("Quelmira"));
    EXPECT_EQ(ReadVersionValue(bin + QStringLiteral("/quelmira"), QStringLiteral("ShortName")), QStringLiteral("QN"));
    // The rebuild program's version never sorts after the main program's.
    EXPECT_LE(Velkatun().value(QStringLiteral("DatabaseVersion")), Quelmira().value(QStringLiteral("DatabaseVersion")));
}

TEST(VersionInfo, MissingBlockOrValueIsEmpty)
{
    testsupport::TempDir dir;
    // The test program has no block beside it, which gives an empty string, not an error.
    EXPECT_EQ(ReadVersionValue(QCoreApplication::applicationFilePath(), QStringLiteral("FileVersion")), QString());
    const QString program = dir.file(QStringLiteral("prog"));
    EXPECT_EQ(ReadVersionValue(program, QStringLiteral("FileVersion")), QString());
    ASSERT_TRUE(WriteVersionFile(program, Velkatun()));
    // Value names are matched without regard to case.
    EXPECT_EQ(ReadVersionValue(program, QStringLiteral("fileversion")), Velkatun().value(QStringLiteral("FileVersion")));
    EXPECT_EQ(ReadVersionValue(program, QStringLiteral("NoSuchValue")), QString());
}
