#pragma once
// Text files written by the Windows generation of the program are in code
// page 1252; everything this program writes is UTF-8. These helpers read
// either and write 1252 where a file format asks for it.

#include <QByteArray>
#include <QString>

namespace platform {

// Decodes code page 1252 (the five unassigned bytes map to their C1 controls).
QString DecodeCp1252(const QByteArray &bytes);

// Decodes the DOS code pages 437 and 850 (old dBase tables).
QString DecodeCp437(const QByteArray &bytes);
QString DecodeCp850(const QByteArray &bytes);

// Encodes into code page 1252; characters it cannot hold become '?'.
QByteArray EncodeCp1252(QStringView text);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const QByteArray &bytes);

// UTF-16 of either byte order when the bytes start with its byte-order mark;
// otherwise line by line: a well-formed UTF-8 line as UTF-8, any other line as
// code page 1252 (a leading UTF-8 byte-order mark is dropped).
QString DecodeUtf8Or1252(const QByteArray &bytes);

} // namespace platform
