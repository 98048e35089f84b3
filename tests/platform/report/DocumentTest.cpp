#include "platform/core/Exceptions.h"
#include "platform/report/ReportOutputs.h"
#include "SampleReport.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace platform::report;

namespace {

QByteArray bytesOf(const ReportDocument &doc)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    doc.write(buf);
    return bytes;
}

} // namespace

TEST(ReportFile, WrittenAndReadBackIdentically)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("RPFIL.RPT"));
    ReportFiler r;
    r.SetPortraitGeometry({});
    r.SetFileName(file);
    sample::bind(r, 150);
    r.Execute();
    const ReportDocument &written = r.Document();
    ASSERT_GE(written.pageCount(), 2);
    ASSERT_EQ(written.images.size(), 1); // the logo of every page header is stored once

    // Every kind of operation is in the sample.
    QSet<int> kinds;
    for (const ReportPage &p : written.pages)
        for (const PageOp &op : p.ops)
            kinds.insert(int(op.code));
    for (OpCode c : {OpCode::Font, OpCode::Pen, OpCode::Brush, OpCode::Text, OpCode::Line, OpCode::Rect,
                     OpCode::FillRect, OpCode::Image})
        EXPECT_TRUE(kinds.contains(int(c))) << int(c);

    EXPECT_TRUE(ReportDocument::isReportFile(file));
    const ReportDocument read = ReportDocument::load(file);
    EXPECT_EQ(read, written);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytesOf(read), f.readAll());
}

TEST(ReportFile, RejectsForeignDamagedAndNewerFiles)
{
    testsupport::TempDir dir;
    const QByteArray good = bytesOf(sample::document(10));

    auto readBytes = [](QByteArray bytes) {
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        return ReportDocument::read(buf);
    };
    EXPECT_THROW(readBytes(QByteArray("%PDF-1.4 not a report")), platform::Exception);
    EXPECT_THROW(readBytes(good.left(good.size() / 2)), platform::Exception);
    QByteArray newer = good;
    newer[4] = char(ReportDocument::Version + 1); // little-endian version after the magic
    try {
        readBytes(newer);
        FAIL();
    } catch (const platform::Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nyare version")));
    }
    EXPECT_THROW(ReportDocument::load(dir.file(QStringLiteral("saknas.rpt"))), platform::EFOpenError);
    EXPECT_FALSE(ReportDocument::isReportFile(dir.file(QStringLiteral("saknas.rpt"))));
}
