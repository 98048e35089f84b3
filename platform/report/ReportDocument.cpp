/*
 * Turns a report into a binary stream and back. write and read go through the same fields in the
 * same order, with writeOp and readOp storing for each operation only the fields its code uses, so
 * the two sides must be changed together. Every stream is first set up by prepare. Reading checks
 * the stream state and the counts as it goes and throws rather than return a partial document;
 * save and load wrap this for files.
 */
#include "platform/report/ReportDocument.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileReplace.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>

namespace platform::report {
namespace {

QString damaged() { return QStringLiteral("Rapportfilen är skadad eller har fel format."); }

// These settings are part of the file format. The fixed stream version keeps the encoding of
// strings and byte arrays the same under later Qt releases, and single precision stores each float
// in four bytes instead of eight.
void prepare(QDataStream &s)
{
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::LittleEndian);
    s.setFloatingPointPrecision(QDataStream::SinglePrecision);
}

void writeOp(QDataStream &s, const PageOp &op)
{
    s << quint8(op.code);
    switch (op.code) {
    case OpCode::Font:
        s << op.text << op.a << op.style;
        break;
    case OpCode::TextColor:
        s << quint32(op.color);
        break;
    case OpCode::Pen:
        s << quint32(op.color) << op.a << op.style;
        break;
    case OpCode::Brush:
        s << quint32(op.color) << op.style;
        break;
    case OpCode::Text:
        s << op.a << op.b << op.text;
        break;
    case OpCode::Line:
    case OpCode::Rect:
        s << op.a << op.b << op.c << op.d;
        break;
    case OpCode::FillRect:
        s << op.a << op.b << op.c << op.d << quint32(op.color);
        break;
    case OpCode::Image:
        s << op.a << op.b << op.c << op.d << op.arg;
        break;
    }
}

// An operation has no length field, so an unknown code can't be skipped and ends the reading.
// Reading past the end leaves the code at 0, which also lands in the default case.
PageOp readOp(QDataStream &s, qsizetype imageCount)
{
    PageOp op;
    quint8 code = 0;
    quint32 color = 0;
    s >> code;
    op.code = OpCode(code);
    switch (op.code) {
    case OpCode::Font:
        s >> op.text >> op.a >> op.style;
        break;
    case OpCode::TextColor:
        s >> color;
        op.color = color;
        break;
    case OpCode::Pen:
        s >> color >> op.a >> op.style;
        op.color = color;
        break;
    case OpCode::Brush:
        s >> color >> op.style;
        op.color = color;
        break;
    case OpCode::Text:
        s >> op.a >> op.b >> op.text;
        break;
    case OpCode::Line:
    case OpCode::Rect:
        s >> op.a >> op.b >> op.c >> op.d;
        break;
    case OpCode::FillRect:
        s >> op.a >> op.b >> op.c >> op.d >> color;
        op.color = color;
        break;
    case OpCode::Image:
        s >> op.a >> op.b >> op.c >> op.d >> op.arg;
        // Renderers use arg as an index into the image table, so with 3 images only 0 to 2 pass,
        // and with none every image operation is refused.
        if (op.arg >= quint32(imageCount))
            throw Exception(damaged());
        break;
    default:
        throw Exception(damaged());
    }
    return op;
}

} // namespace

void ReportDocument::write(QIODevice &device) const
{
    QDataStream s(&device);
    prepare(s);
    s << Magic << Version << title;
    s << quint32(images.size());
    for (const QByteArray &img : images)
        s << img;
    s << quint32(pages.size());
    for (const ReportPage &page : pages) {
        s << page.width << page.height << quint32(page.ops.size());
        for (const PageOp &op : page.ops)
            writeOp(s, op);
    }
}

ReportDocument ReportDocument::read(QIODevice &device)
{
    QDataStream s(&device);
    prepare(s);
    quint32 magic = 0;
    quint16 version = 0;
    s >> magic >> version;
    // Checked before anything else is read, so a foreign file gets its own message instead of
    // being reported as damaged.
    if (s.status() != QDataStream::Ok || magic != Magic)
        throw Exception(QStringLiteral("Filen är ingen rapportfil."));
    if (version > Version)
        throw Exception(QStringLiteral("Rapportfilen har en nyare version (%1) än programmet kan läsa.").arg(version));
    ReportDocument doc;
    s >> doc.title;
    quint32 imageCount = 0;
    s >> imageCount;
    // The limit stops a corrupt count before the loop starts on it; the page count below is
    // handled the same way.
    if (s.status() != QDataStream::Ok || imageCount > 100000)
        throw Exception(damaged());
    for (quint32 i = 0; i < imageCount; ++i) {
        QByteArray img;
        s >> img;
        doc.images.append(img);
    }
    quint32 pageCount = 0;
    s >> pageCount;
    if (s.status() != QDataStream::Ok || pageCount > 1000000)
        throw Exception(damaged());
    doc.pages.reserve(pageCount);
    for (quint32 p = 0; p < pageCount; ++p) {
        ReportPage page;
        quint32 opCount = 0;
        s >> page.width >> page.height >> opCount;
        if (s.status() != QDataStream::Ok)
            throw Exception(damaged());
        // The count comes from the file and may be as high as 4294967295, so the memory reserved
        // up front is capped. A page with more operations still loads, as the list grows on
        // append.
        page.ops.reserve(qMin<quint32>(opCount, 100000));
        for (quint32 i = 0; i < opCount; ++i) {
            page.ops.append(readOp(s, doc.images.size()));
            // Tested after each operation, so a truncated file stops here at once instead of
            // running through the remaining count.
            if (s.status() != QDataStream::Ok)
                throw Exception(damaged());
        }
        doc.pages.append(std::move(page));
    }
    if (s.status() != QDataStream::Ok)
        throw Exception(damaged());
    return doc;
}

// The whole stream is built in memory first, so the target is touched only once the bytes are
// complete.
void ReportDocument::save(const QString &fileName) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    ReplaceFile(fileName, buffer.data());
}

ReportDocument ReportDocument::load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Kan inte öppna filen %1").arg(fileName));
    return read(file);
}

// Reads just the first four bytes, which in little-endian order are "PRMQ" on disk. True therefore
// doesn't promise that load succeeds: the version and contents aren't looked at. A file that can't
// be opened gives false.
bool ReportDocument::isReportFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream s(&file);
    prepare(s);
    quint32 magic = 0;
    s >> magic;
    return s.status() == QDataStream::Ok && magic == Magic;
}

} // namespace platform::report
