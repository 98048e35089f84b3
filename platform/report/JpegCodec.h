#pragma once
// JPEG coding with libjpeg for the images of PDF output.

#include <QByteArray>
#include <QImage>

namespace platform::report {

// Baseline RGB JPEG of the image (transparency laid on white) at the quality
// 1..100, with the resolution in dots per inch in its JFIF header.
QByteArray encodeJpeg(const QImage &image, int quality, int dpi);

// Decodes JPEG bytes with libjpeg; a null image when the bytes are no JPEG.
QImage decodeJpeg(const QByteArray &jpeg);

} // namespace platform::report
