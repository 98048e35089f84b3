#pragma once
// The page furniture every report prints: the header brand (the program's
// logo or its name), the page-header lines (herd, date, herd number, page) and
// the cover page with the herd's notes, the user block, the company logo and
// the version line. The values come in one record, filled from the settings
// object, the settings file and the herd database by the caller, so that the
// layout is the same whoever gathers them.

#include "reports/PReport.h"

#include <QImage>
#include <functional>

struct TReportPageSettings {
    // Page header.
    bool HeaderLogo = true;       // the program's logo instead of its name
    QString LogoBitmapPath;       // the program's header logo
    QString HerdName;
    QString HerdNumberText;
    QString ProductName = QStringLiteral("Quelmira");
    QString ProductVersion;
    QString Today;                // today's date in the short date form

    // Cover page (settings file, sections `Utskrift` and `Reg`).
    QString Logo;                 // the company logo bitmap
    int LogoWidth = 40;
    int MemoFontSize = 14;
    int MemoTop = 30;
    int MemoLeft = 20;
    int MemoRight = 20;
    int MemoBottom = 0;
    QString Org, Namn, Adress, PadrAdress, Telefon, Epost;
    QString Notes;                // the herd's notes for the report group
    // The NorFor Plan component's version text; errors pass out of the cover page.
    std::function<QString()> NorForVersion;

    // Shows an error box (the platform's standard message box).
    std::function<void(const QString &)> ShowError;
};

// Header width of the program's logo, mm.
inline constexpr double HeaderLogoWidth = 17;

// The header brand at the top of a page, right after the cursor went home.
void PrintReportHeader(BaseReport &report, int baseSize, const TReportPageSettings &s);
// The lines at the top of every page (nothing more than the normal font on
// page 1 after a cover page); leaves the cursor on the title line.
void PrintPageHeader(BaseReport &report, int baseSize, const TReportFont &normalFont, bool coverPage,
                     const TReportPageSettings &s);
// The cover page; the caller starts a new page afterwards. The left margin is
// restored also when an error passes out.
void PrintCoverPage(BaseReport &report, const QString &title, int baseSize, const TReportPageSettings &s);

// The memo column of the herd settings row that holds a report group's
// cover-page notes: 7 UDFSTMEMO, 8 QLMSTMEMO, 9 EFKMEMO, any other PREPAGMEMO.
QString CoverNotesColumn(int group);
// The herd's cover-page notes for a report group, read from the herd
// settings table; empty when the table has no row or the notes are null.
namespace platform::sql {
class Connection;
}
QString ReadCoverNotes(platform::sql::Connection &herd, int group);

// The text of the missing-bitmap error box.
QString MissingBitmapText(const QString &path);
