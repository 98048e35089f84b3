#pragma once
// The report file: a finished report as pages of drawing operations in
// millimetres. A report form writes it through `ReportFiler`; the preview, the
// printer and the PDF output read it. On disk it is a compact, versioned
// QDataStream ("QMRP", version 1): header, image table (lossless PNG bytes),
// pages with their operations. Coordinates are single-precision millimetres
// from the top-left corner of the paper; text positions are baselines with the
// left end of the text already placed by the page engine, so every renderer
// draws the same layout.

#include <QByteArray>
#include <QColor>
#include <QIODevice>
#include <QList>
#include <QString>

namespace platform::report {

// Font style bits, as the report rows' style bytes use them.
enum FontStyleBits : quint8 {
    StyleBold = 0x01,
    StyleItalic = 0x02,
    StyleUnderline = 0x04,
    StyleStrikeOut = 0x08,
};

enum class OpCode : quint8 {
    Font = 1,      // text: family, a: size in points, style: FontStyleBits
    TextColor = 2, // color
    Pen = 3,       // color, a: width in mm (0 = hairline), style: 0 solid, 1 dash, 2 dot, 255 none
    Brush = 4,     // color, style: 0 none, 1 solid
    Text = 5,      // a: left x, b: baseline y, text
    Line = 6,      // a, b -> c, d with the pen
    Rect = 7,      // a, b, c, d with pen and brush
    FillRect = 8,  // a, b, c, d filled with color, no outline
    Image = 9,     // a, b, c, d: target rectangle; arg: image index
};

struct PageOp {
    OpCode code = OpCode::Text;
    float a = 0, b = 0, c = 0, d = 0;
    QString text;
    quint32 arg = 0;
    quint8 style = 0;
    QRgb color = 0xff000000;

    bool operator==(const PageOp &o) const = default;
};

struct ReportPage {
    float width = 210;   // mm, as the page is printed (landscape: the long side)
    float height = 297;
    QList<PageOp> ops;

    bool landscape() const { return width > height; }
    bool operator==(const ReportPage &o) const = default;
};

class ReportDocument {
public:
    static constexpr quint32 Magic = 0x514D5250; // "QMRP"
    static constexpr quint16 Version = 1;

    QString title;
    QList<QByteArray> images; // PNG bytes, referenced by Image ops
    QList<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
    bool operator==(const ReportDocument &o) const = default;

    // Writes/reads the stream form; read throws platform::Exception with a
    // Swedish text when the data is no report file or is damaged.
    void write(QIODevice &device) const;
    static ReportDocument read(QIODevice &device);

    // File forms: save throws EFCreateError, load EFOpenError / Exception.
    void save(const QString &fileName) const;
    static ReportDocument load(const QString &fileName);
    // True when the file starts with the report file's magic.
    static bool isReportFile(const QString &fileName);
};

} // namespace platform::report
