/*
 * Draws the page header and the cover page on a BaseReport from the values in a
 * TReportPageSettings record. Both kinds of page share the brand and the herd lines, and their
 * bitmaps come from one cache. The cover page is worked out from the bottom up: the user block is
 * placed first, the company logo is fitted beside it, and the notes get the space left below the
 * title. Text measurements depend on the font set at that moment, so the order of the font changes
 * is part of the layout.
 */
#include "reports/ReportPages.h"

#include "CommonSql/DbDef.h"
#include "platform/sql/Connection.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QHash>
#include <QRectF>

using platform::report::BaseReport;

namespace {

bool IsBlankText(const QString &s) { return s.trimmed().isEmpty(); }

// Bitmaps read once per file and change; the same image object lets the
// report file store it once.
QImage loadBitmap(const QString &path)
{
    // The modification time is kept with the image so that a bitmap replaced under the same path
    // is read again. A file that cannot be decoded is cached as a null image until it changes; a
    // file that does not exist is not cached.
    struct Entry {
        QDateTime modified;
        QImage image;
    };
    static QHash<QString, Entry> cache;
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    auto it = cache.find(path);
    if (it == cache.end() || it->modified != info.lastModified())
        it = cache.insert(path, Entry{info.lastModified(), QImage(path)});
    // QImage shares its pixels between copies, so callers get the cached image without a second
    // copy of the data.
    return it->image;
}

void reportMissing(const TReportPageSettings &s, const QString &path)
{
    if (s.ShowError)
        s.ShowError(MissingBitmapText(path));
}

// Line height, ascent and descent of the current face at another size.
struct SizeMetrics {
    double lineHeight, ascent, descent;
};
// Sets the size, measures and puts the old size back, so the caller's font is unchanged. Face and
// style are those in force at the call.
SizeMetrics metricsAt(BaseReport &r, double size)
{
    const double keep = r.FontSize();
    r.SetFontSize(size);
    const SizeMetrics m{r.LineHeight(), r.FontAscent(), r.FontDescent()};
    r.SetFontSize(keep);
    return m;
}
double lineHeightAt(BaseReport &r, double size) { return metricsAt(r, size).lineHeight; }

// Leaves the cursor on the second line without a line feed; both callers set the vertical position
// themselves afterwards.
void printHerdLines(BaseReport &r, const TReportPageSettings &s)
{
    const double right = r.PageWidth() - r.RightWaste() - 2;
    r.PrintLeft(s.HerdName, r.LeftWaste());
    r.PrintRight(s.Today, right);
    r.NewLine();
    r.PrintLeft(s.HerdNumberText, r.LeftWaste());
    r.PrintRight(QStringLiteral("Sida ") + QString::number(r.CurrentPage()), right);
}

} // namespace

QString MissingBitmapText(const QString &path)
{
    return QStringLiteral("Kan inte hitta filen: ") + path + QStringLiteral("\r\r") +
           QStringLiteral("Ändra i Inställningar - Användarinställningar");
}

QString CoverNotesColumn(int group)
{
    switch (group) {
    case 7:
        return QStringLiteral("UDFSTMEMO");
    case 8:
        return QStringLiteral("QLMSTMEMO");
    case 9:
        return QStringLiteral("EFKMEMO");
    default:
        return QStringLiteral("PREPAGMEMO");
    }
}

void PrintReportHeader(BaseReport &r, int baseSize, const TReportPageSettings &s)
{
    const double left = r.LeftWaste();
    if (s.HeaderLogo) {
        const QImage logo = loadBitmap(s.LogoBitmapPath);
        if (logo.isNull() || logo.width() <= 0) {
            // A blank path means no logo was configured and stays silent; a path that gives no
            // image is reported. In neither case is the product name printed instead.
            if (!IsBlankText(s.LogoBitmapPath))
                reportMissing(s, s.LogoBitmapPath);
            return;
        }
        // The logo keeps at least the same distance from the top edge as from the left one.
        const double top = qMax(r.TopWaste(), left);
        // Keeps the bitmap's proportions: 340 by 100 pixels at a width of 17 mm gives a height of
        // 5 mm.
        const double height = double(logo.height()) * HeaderLogoWidth / logo.width();
        r.PrintBitmapRect(left, top, left + HeaderLogoWidth, top + height, logo);
        return;
    }
    r.SetFont(QStringLiteral("Arial"), ScaledFontSize(baseSize, 12));
    r.SetBold(true);
    r.PrintLeft(s.ProductName, left);
    r.NewLine();
    r.SetFont(QStringLiteral("Arial"), baseSize);
}

void PrintPageHeader(BaseReport &r, int baseSize, const TReportFont &normalFont, bool coverPage,
                     const TReportPageSettings &s)
{
    // Applied before the early return, so that page 1 after a cover page also continues in the
    // normal font.
    ApplyReportFont(r, normalFont);
    if (coverPage && r.CurrentPage() == 1)
        return;
    r.Home();
    PrintReportHeader(r, baseSize, s);
    // The header brand may have changed the font to Arial, so the normal font is set again for the
    // herd lines.
    ApplyReportFont(r, normalFont);
    printHerdLines(r, s);
    // The title line depends on the top margin and the base size alone, not on how tall the brand
    // was. With a margin of 10, size 9 gives 25 and size 12 gives 30.
    r.SetYPos(r.MarginTop() + baseSize * 15.0 / 9.0);
}

void PrintCoverPage(BaseReport &r, const QString &title, int a, const TReportPageSettings &s)
{
    const double keptLeft = r.MarginLeft();
    // The margin is moved to the unprintable border for the user block, and NorForVersion may
    // throw after that; the guard covers both ways out.
    struct Restore {
        BaseReport &r;
        double left;
        ~Restore() { r.SetMarginLeft(left); }
    } restore{r, keptLeft};

    r.ResetSection();
    r.Home();
    PrintReportHeader(r, a, s);
    r.SetFont(QStringLiteral("Arial"), a);
    printHerdLines(r, s);
    r.SetYPos(r.MarginTop() + a * 15.0 / 9.0);

    const int notesSize = CoverNotesSize(s.MemoFontSize);
    r.SetFontSize(CoverTitleSize(notesSize));
    r.SetBold(false);
    r.SetItalic(false);
    r.SetUnderline(false);
    r.PrintCenter(title, r.PageWidth() / 2);
    r.NewLine();

    // The user block starts at B and ends at the bottom of the printable
    // area: the e-mail line's descenders stay above the unprintable border.
    const SizeMetrics org = metricsAt(r, CoverOrgSize(a));
    const SizeMetrics base = metricsAt(r, a);
    const double lastBaseline = r.PageHeight() - r.BottomWaste() - base.descent;
    // Counts back from the e-mail line to the organisation line: one organisation line feed, then
    // four at base size. With a last baseline of 291 and line heights of 6 and 4, the organisation
    // line lands on 269 and the five lines below it on 275, 279, 283, 287 and 291.
    const double bottomLine = lastBaseline - (org.lineHeight + 4 * base.lineHeight);
    const double rightEdge = r.PageWidth() - r.RightWaste() - 2;

    // The company logo stands right of the block with its bottom on the phone
    // line. Beside a long organisation line it is scaled down to stay below it.
    const QImage logo = loadBitmap(s.Logo);
    QRectF logoRect;
    if (!logo.isNull() && logo.width() > 0 && s.LogoWidth > 0) {
        const double logoBottom = bottomLine + org.lineHeight + 3 * base.lineHeight;
        double width = s.LogoWidth;
        double height = double(logo.height()) * width / logo.width();
        // TextWidth measures in the current font, so the organisation size must be set first.
        r.SetFontSize(CoverOrgSize(a));
        const double orgRight = r.LeftWaste() + r.TextWidth(s.Org);
        const double orgBottom = bottomLine + org.descent;
        // Scaling is needed only when the organisation text reaches under the logo's left edge and
        // the logo also rises above the bottom of that text. A logo 40 by 40 with its bottom at
        // 287 and the text's bottom at 270 shrinks to 17 by 17. With no room left the rectangle
        // becomes empty and the logo is not drawn.
        if (orgRight > rightEdge - width && logoBottom - height < orgBottom) {
            height = qMax(0.0, logoBottom - orgBottom);
            width = height * logo.width() / logo.height();
        }
        logoRect = QRectF(QPointF(rightEdge - width, logoBottom - height), QPointF(rightEdge, logoBottom));
    }

    // The notes end above the organisation line and above the logo.
    r.SetFontSize(notesSize);
    const double top = r.YPos() + s.MemoTop;
    const double left = r.MarginLeft() + s.MemoLeft;
    const double right = rightEdge - s.MemoRight;
    double bottom = bottomLine - org.ascent;
    // The logo limits the notes only when it extends into their column; otherwise they may run
    // down beside it.
    if (!logoRect.isEmpty() && logoRect.left() < right)
        bottom = qMin(bottom, logoRect.top());
    bottom -= s.MemoBottom;
    // When the title and the memo margins leave no height, the notes are left out.
    if (!s.Notes.isEmpty() && bottom > top)
        r.PrintMemo(s.Notes, left, top, right, bottom);

    r.NewLine();
    r.SetMarginLeft(r.LeftWaste());
    r.SetFontSize(a);
    r.GotoXY(r.MarginLeft(), bottomLine);
    r.SetFontSize(CoverOrgSize(a));
    r.PrintLeft(s.Org, r.MarginLeft());
    // This line feed must come while the organisation size is still set, because bottomLine
    // allowed one org.lineHeight here.
    r.NewLine();
    r.SetFontSize(a);
    for (const QString &line : {s.Namn, s.Adress, s.PadrAdress, s.Telefon}) {
        r.PrintLeft(line, r.MarginLeft());
        r.NewLine();
    }
    // Remembers the e-mail line's position, so that the version text can be set on the same line
    // at the right edge.
    const double ye = r.YPos();
    r.PrintLeft(s.Epost, r.MarginLeft());
    r.NewLine();

    if (!logoRect.isEmpty()) {
        r.PrintBitmapRect(logoRect.left(), logoRect.top(), logoRect.right(), logoRect.bottom(), logo);
    } else if ((logo.isNull() || logo.width() <= 0) && !IsBlankText(s.Logo)) {
        reportMissing(s, s.Logo);
    }

    r.GotoXY(r.LeftWaste(), ye);
    const QString norfor = s.NorForVersion ? s.NorForVersion() : QString();
    r.PrintRight(s.ProductName + QLatin1Char(' ') + s.ProductVersion + QStringLiteral(" (NorFor Plan ") + norfor +
                     QLatin1Char(')'),
                 rightEdge);
    r.ResetSection();
}

// Column and table names cannot be bound as SQL parameters, so they are inserted into the text; a
// group number can only select one of the names in CoverNotesColumn.
QString ReadCoverNotes(platform::sql::Connection &herd, int group)
{
    // The column comes from the fixed list above, never from outside.
    QSqlQuery q = herd.query(QStringLiteral("SELECT %1 FROM %2 LIMIT 1")
                                 .arg(CoverNotesColumn(group), DbTableName(2, QStringLiteral("BESVAR"))));
    if (!q.next())
        return {};
    return q.value(0).toString();
}
