/*
 * Converts images to JPEG bytes and back in memory through libjpeg. Both directions first install
 * an error manager whose handler jumps back into the function, so a library error ends in an empty
 * result instead of ending the process. Pixels pass row by row as three-byte RGB.
 */
#include "platform/report/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace platform::report {
namespace {

// pub must stay the first member: libjpeg hands back a pointer to it, and onError() casts that to
// the whole struct.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires that this handler never returns; its default one exits the program.
void onError(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr, int) {}

} // namespace

QByteArray encodeJpeg(const QImage &source, int quality, int dpi)
{
    if (source.isNull())
        return {};
    // Transparent parts go onto white paper.
    QImage rgb(source.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    {
        QImage flat = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < flat.height(); ++y) {
            const QRgb *in = reinterpret_cast<const QRgb *>(flat.constScanLine(y));
            uchar *out = rgb.scanLine(y);
            for (int x = 0; x < flat.width(); ++x) {
                const QRgb p = in[x];
                const int a = qAlpha(p);
                // Premultiplied colours are already scaled by alpha, so adding 255 - a lays them
                // on white: red at alpha 128 is (128, 0, 0) and becomes (255, 127, 127).
                out[3 * x] = uchar(qRed(p) + (255 - a));
                out[3 * x + 1] = uchar(qGreen(p) + (255 - a));
                out[3 * x + 2] = uchar(qBlue(p) + (255 - a));
            }
        }
    }

    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    QByteArray result;
    // Must be set before the first call that can fail, since onError() jumps here.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates and grows this buffer itself; the caller has to free it.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space set and resets quality and density, so those follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, qBound(1, quality, 100), TRUE);
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = UINT16(qBound(1, dpi, 65535));
    cinfo.Y_density = UINT16(qBound(1, dpi, 65535));
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copies the bytes, as the buffer is freed below.
    result = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return result;
}

QImage decodeJpeg(const QByteArray &jpeg)
{
    if (jpeg.isEmpty())
        return {};
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    QImage image;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(jpeg.constData()), (unsigned long)jpeg.size());
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    // Must come between reading the header and starting: greyscale files then also yield the three
    // bytes per pixel that the image rows expect.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    image = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

} // namespace platform::report
