// The report values taken from the settings object and the data settings
// file, the preview's settings store over that file, and the string-list
// window's printing through the report platform.
#include "app/Globals.h"
#include "app/StrlistShdlg.h"
#include "norforplan/ComXmlClient.h"
#include "platform/core/IniFile.h"
#include "platform/report/ReportOutputs.h"
#include "platform/report/ReportRender.h"
#include "platform/report/ReportSystem.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Script.h"
#include "platform/ui/ScriptedMessages.h"
#include "reports/PReport.h"
#include "reports/ReportSettings.h"
#include "PageOps.h"
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

using namespace platform::report;
using namespace Qt::Literals::StringLiterals;

namespace {

// Checks the values that LoadReportPageSettings gathers from TGlobals, the ini file and, when one
// is passed, the herd database, and then what the cover page and page header print from them. Each
// fixture test works in its own temporary folder tree: keys go in through ini(), makeGlobals()
// builds the settings object over the same folders, and the loaded settings are handed to the
// print functions. Printed pages are judged by the operations recorded in the ReportDocument, not
// by pixels. The last test needs no fixture; it runs the string-list job through a ReportSystem
// whose user interface is replaced by a recording one.
class ReportSettingsEnv : public ::testing::Test {
protected:
    // The folders must exist before ini() is used, because the settings file lies in data.
    // HeaderLogo starts as false, so a test that wants the header logo has to write true itself.
    void SetUp() override
    {
        for (const char *d : {"program", "data", "config"})
            QDir().mkpath(dir.file(QString::fromLatin1(d)));
        ini().WriteBool(u"Utskrift"_s, u"HeaderLogo"_s, false);
    }
    // Globals is a plain pointer, and the object behind it is freed with the fixture. It is
    // cleared if it points at this fixture's object, so the next test doesn't meet a dangling
    // pointer; a pointer to something else is left alone.
    void TearDown() override
    {
        if (Globals == globals.get())
            Globals = nullptr;
    }
    // Each call opens the file anew, so a check made through ini() sees what other objects have
    // written to the file and not values held from an earlier read.
    platform::IniFile ini() const
    {
        return platform::IniFile(dir.file(u"data/quelmira.ini"_s), platform::IniFile::Mode::WriteThrough);
    }
    // A second call acts as a restart of the program over the same folders. The new object is
    // built before the old one is destroyed, and references returned by earlier calls dangle from
    // then on.
    TGlobals &makeGlobals()
    {
        globals = std::make_unique<TGlobals>(
            TGlobals::Folders{dir.file(u"program"_s), dir.file(u"data"_s), dir.file(u"config"_s)});
        return *globals;
    }

    // Declared before globals, so it is destroyed after it: the folders still exist while TGlobals
    // is torn down.
    testsupport::TempDir dir;
    std::unique_ptr<TGlobals> globals;
};

// Paints a recognisable test logo, saves it as BMP and returns the path it was given, so a call
// can stand directly where a setting's value is expected.
QString bitmap(const QString &path, QColor color, QSize size = {240, 100})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QPainter painter(&img);
    // Leaves a coloured frame 8 pixels wide: at the default 240 x 100 the white inside is 224 x
    // 84.
    painter.fillRect(img.rect().adjusted(8, 8, -8, -8), Qt::white);
    painter.setPen(color);
    painter.setFont(QFont(u"Arial"_s, size.height() / 4, QFont::Bold));
    painter.drawText(img.rect(), Qt::AlignCenter, u"LOGO"_s);
    // Painting has to end before the image is saved, as the painter is still active on it until
    // then.
    painter.end();
    // QImage::save doesn't create missing folders, so the target's folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    img.save(path, "BMP");
    return path;
}

} // namespace

TEST_F(ReportSettingsEnv, PageRecordFromTheSettingsObjectAndTheMigratedSettingsFile)
{
    {
        // The block destroys this writer before TGlobals is built on the same file.
        platform::IniFile f = ini();
        f.WriteString(u"Reg"_s, u"Logo"_s, u"/tmp/gammal-logo.bmp"_s);
        f.WriteInteger(u"Reg"_s, u"LogoBredd"_s, 35);
        f.WriteInteger(u"Utskrift"_s, u"MemoFontSize"_s, 12);
        f.WriteInteger(u"Utskrift"_s, u"MemoBottom"_s, 5);
        f.WriteString(u"Reg"_s, u"Org"_s, u"Växa Sverige"_s);
        f.WriteString(u"Reg"_s, u"Namn"_s, u"Åsa Öberg"_s);
        f.WriteString(u"Reg"_s, u"Epost"_s, u"asa@example.se"_s);
    }
    TGlobals &g = makeGlobals();
    g.IDFORNR = 7;
    g.IDBESNR = 123;
    g.CurrentHerdName = u"Solbacka gård"_s;

    // No herd database is passed here, which is why Notes is expected to be empty further down.
    const TReportPageSettings s = LoadReportPageSettings(g, nullptr, 8);
    EXPECT_FALSE(s.HeaderLogo);
    EXPECT_EQ(s.LogoBitmapPath, g.LogoBitmapPath());
    EXPECT_EQ(s.HerdName, u"Solbacka gård"_s);
    // IDFORNR and IDBESNR joined by a hyphen: 7 and 123 give "7-123".
    EXPECT_EQ(s.HerdNumberText, u"7-123"_s);
    EXPECT_EQ(s.ProductName, u"Quelmira"_s);
    EXPECT_EQ(s.Today, QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    // The old logo keys moved before reading; the rest from the file or the defaults.
    EXPECT_EQ(s.Logo, u"/tmp/gammal-logo.bmp"_s);
    EXPECT_EQ(s.LogoWidth, 35);
    EXPECT_EQ(s.MemoFontSize, 12);
    // No key was written for the top, left and right margins, so 30, 20 and 20 are the defaults;
    // the bottom margin shows the 5 from the file.
    EXPECT_EQ(s.MemoTop, 30);
    EXPECT_EQ(s.MemoLeft, 20);
    EXPECT_EQ(s.MemoRight, 20);
    EXPECT_EQ(s.MemoBottom, 5);
    EXPECT_EQ(s.Org, u"Växa Sverige"_s);
    EXPECT_EQ(s.Namn, u"Åsa Öberg"_s);
    EXPECT_EQ(s.Adress, QString());
    EXPECT_EQ(s.Epost, u"asa@example.se"_s);
    EXPECT_EQ(s.Notes, QString());
    // The version is a callable and not a stored text. It is asserted before the call because an
    // empty one can't be called.
    ASSERT_TRUE(s.NorForVersion);
    EXPECT_EQ(s.NorForVersion(), norforplan::ComXmlClient().GetVersion());
    ASSERT_TRUE(s.ShowError);
    // Has to exist before ShowError runs, so that the message is recorded here and can be
    // examined.
    platform::ui::ScriptedMessages messages;
    s.ShowError(MissingBitmapText(s.Logo));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.startsWith(u"Kan inte hitta filen: /tmp/gammal-logo.bmp"_s));
    EXPECT_EQ(messages.last().kind, platform::ui::mtError);
    // Opened after the load to see the file as it now stands. The width 35 has moved from
    // LogoBredd under Reg to LogoWidth under Utskrift; the fallback 0 would reveal a key that was
    // dropped instead of moved.
    const platform::IniFile after = ini();
    EXPECT_FALSE(after.ValueExists(u"Reg"_s, u"Logo"_s));
    EXPECT_FALSE(after.ValueExists(u"Reg"_s, u"LogoBredd"_s));
    EXPECT_EQ(after.ReadInteger(u"Utskrift"_s, u"LogoWidth"_s, 0), 35);
}

// A sample report as the report forms print it: the cover page with the
// herd's notes, then a page with the page header and a small table. With
// QUELMIRA_SAMPLE_DIR set the PDF is kept there to be looked at.
TEST_F(ReportSettingsEnv, SampleReportWithCoverPageFromTheSettings)
{
    {
        platform::IniFile f = ini();
        f.WriteBool(u"Utskrift"_s, u"HeaderLogo"_s, true);
        f.WriteString(u"Utskrift"_s, u"Logo"_s, bitmap(dir.file(u"firma.bmp"_s), QColor(200, 120, 0)));
        f.WriteString(u"Reg"_s, u"Org"_s, u"Växa Sverige"_s);
        f.WriteString(u"Reg"_s, u"Namn"_s, u"Åsa Öberg"_s);
        f.WriteString(u"Reg"_s, u"Adress"_s, u"Ängsvägen 3"_s);
        f.WriteString(u"Reg"_s, u"PadrAdress"_s, u"915 95 Lövånger"_s);
        f.WriteString(u"Reg"_s, u"Telefon"_s, u"0910-123 45"_s);
        f.WriteString(u"Reg"_s, u"Epost"_s, u"asa.oberg@example.se"_s);
    }
    TGlobals &g = makeGlobals();
    // Comes after makeGlobals() because the path of the header logo is asked from the settings
    // object.
    bitmap(g.LogoBitmapPath(), QColor(0, 90, 40), {240, 60});   // a short, wide brand
    g.IDFORNR = 7;
    g.IDBESNR = 123;
    g.CurrentHerdName = u"Solbacka gård"_s;

    const QString herdFile = dir.file(u"SE007123.sqlite"_s);
    {
        // SQLite takes a zero-byte file for an empty database, so this gives the connection an
        // existing file for the script to fill. The block closes the file before the connection
        // opens it.
        QFile f(herdFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    platform::sql::Connection herd;
    herd.open(herdFile, u"SE007123"_s);
    platform::sql::runScriptFile(herd, testsupport::sourceDir() + u"/sql/CreateSeDbDefaultItems.sql"_s);
    // The update has no WHERE and inserts nothing, so it relies on the script having created the
    // row in rv_besvar; without one the notes would stay empty and the check on Notes below would
    // fail.
    herd.exec(u"UPDATE rv_besvar SET QLMSTMEMO = ?"_s,
              {u"Vinterns foderstater för mjölkkorna. Ensilaget från första skörden räcker till mars; "
               u"därefter byts det mot andra skörden. Kraftfodret ges i tre givor per dag."_s});

    // With a herd connection and the same third argument 8, Notes is read from QLMSTMEMO.
    TReportPageSettings s = LoadReportPageSettings(g, &herd, 8);
    s.ProductVersion = u"6.40"_s;   // the version block of the build is not in the test's program folder
    ASSERT_TRUE(s.Notes.startsWith(u"Vinterns foderstater"_s));

    ReportFiler r;
    PageGeometry paper;   // a laser printer's unprintable borders
    paper.leftWaste = paper.topWaste = paper.rightWaste = 4.2;
    paper.bottomWaste = 5;
    r.SetPortraitGeometry(paper);
    r.SetMarginLeft(15);
    r.SetMarginTop(10);
    r.SetMarginBottom(10);
    r.SetFileName(dir.file(u"RPFIL.RPT"_s));
    const TReportFont normal{u"Arial"_s, 9, 0};
    const TReportFont heading{u"Arial"_s, 9, 1};
    // The handlers hold s, normal and heading by reference, so these must stay alive until
    // Execute() has returned.
    r.OnPrintHeader = [&](BaseReport &rep) { PrintPageHeader(rep, 9, normal, true, s); };
    r.OnPrint = [&](BaseReport &rep) {
        PrintCoverPage(rep, u"Foderstatslista - Vinter"_s, 9, s);
        // Ends the cover page; what follows lands on the second page, below its header.
        rep.NewPage();
        ApplyReportFont(rep, TReportFont{u"Arial"_s, ScaledFontSize(9, 16), 1});
        rep.PrintCenter(u"Foderstatslista - Vinter"_s, rep.PageWidth() / 2);
        rep.NewLine();
        TReportColumns columns;
        // The two strings in braces are the column's two heading lines, printed further down as
        // Heading(0) and Heading(1). The feed column has an empty upper line, so its name stands
        // level with "kr/kg".
        columns.AddColumn(rep, heading, normal, 1, {QString(), u"Fodermedel"_s}, u"Ensilage, första skörd"_s, Justify::Left);
        columns.AddColumn(rep, heading, normal, 1, {QString(), u"Kg ts"_s}, u"000,0"_s, Justify::Right);
        columns.AddColumn(rep, heading, normal, 1, {u"Kg"_s, u"foder"_s}, u"000,0"_s, Justify::Right);
        columns.AddColumn(rep, heading, normal, 1, {u"Pris"_s, u"kr/kg"_s}, u"00,00"_s, Justify::Right);
        // The tab stops come from the columns added above, so this follows the last AddColumn and
        // precedes the first tabbed line.
        columns.SetReportTabs(rep, 1);
        TStyleBytes bold{};
        bold.fill(1);
        ApplyReportFont(rep, heading);
        PrintTabbedLine(rep, columns.Heading(0), bold);
        PrintTabbedLine(rep, columns.Heading(1), bold);
        ApplyReportFont(rep, normal);
        TStyleBytes plain{};
        // Each row starts with a tab, which puts its first text at the first tab stop; four tabs
        // serve the four columns.
        const QStringList rows = {u"\tEnsilage, första skörd\t8,4\t24,0\t0,95"_s, u"\tKorn\t3,1\t3,6\t2,10"_s,
                                  u"\tRapsmjöl\t1,8\t2,0\t3,40"_s, u"\tMineralfoder\t0,2\t0,2\t9,50"_s,
                                  u"\tHö, tidig skörd\t2,0\t2,3\t1,60"_s};
        int row = 0;
        for (const QString &line : rows) {
            // The shade is set before its line is printed. The counter is raised first, so the
            // five rows ask for shades 1 to 5.
            rep.SetTabShade(ShadePercent(++row));
            PrintTabbedLine(rep, line, plain);
        }
    };
    r.Execute();
    const ReportDocument &doc = r.Document();
    ASSERT_EQ(doc.pageCount(), 2);
    // Compares whole text operations, not parts of them: "7-123" is found if it was printed as a
    // text of its own.
    auto hasText = [](const ReportPage &page, const QString &text) {
        for (const PageOp &op : opsOf(page, OpCode::Text))
            if (op.text == text)
                return true;
        return false;
    };
    EXPECT_TRUE(hasText(doc.pages[0], u"Åsa Öberg"_s));
    EXPECT_TRUE(hasText(doc.pages[0], u"Quelmira 6.40 (NorFor Plan "_s + norforplan::ComXmlClient().GetVersion() + u")"_s));
    EXPECT_EQ(opsOf(doc.pages[0], OpCode::Image).size(), 2);   // header logo and company logo
    EXPECT_TRUE(hasText(doc.pages[1], u"Solbacka gård"_s));
    EXPECT_TRUE(hasText(doc.pages[1], u"7-123"_s));
    // The cover page counts as page 1 although the table is the first page with a header, hence
    // "Sida 2".
    EXPECT_TRUE(hasText(doc.pages[1], u"Sida 2"_s));
    EXPECT_TRUE(hasText(doc.pages[1], u"Rapsmjöl"_s));

    if (const QString keep = qEnvironmentVariable("QUELMIRA_SAMPLE_DIR"); !keep.isEmpty())
        renderToPdf(doc, keep + u"/sample-report.pdf"_s);
}

// A fresh installation: the program folder ships its data, the data folder
// is new. The header logo is in the data folder and a page shows it; with
// QUELMIRA_SAMPLE_DIR set the page is kept there as a picture.
TEST_F(ReportSettingsEnv, FreshDataFolderHasTheShippedLogoAndAPageShowsIt)
{
    // SetUp made the program folder but no data folder inside it, which leaves the name free for
    // the link.
    ASSERT_TRUE(QFile::link(testsupport::sourceDir() + u"/data"_s, dir.file(u"program/data"_s)));
    ini().WriteBool(u"Utskrift"_s, u"HeaderLogo"_s, true);
    // Created before the settings object, so messages raised while TGlobals starts up are caught
    // as well.
    platform::ui::ScriptedMessages messages;
    TGlobals &g = makeGlobals();
    ASSERT_TRUE(QFileInfo::exists(g.LogoBitmapPath()));

    // Prints a cover page and one headed page with the given settings. The document is returned by
    // value because the filer that owns it ends with the call.
    const auto printPage = [&](const TReportPageSettings &s) {
        ReportFiler r;
        PageGeometry paper;
        paper.leftWaste = paper.topWaste = paper.rightWaste = 4.2;
        paper.bottomWaste = 5;
        r.SetPortraitGeometry(paper);
        r.SetMarginTop(10);
        r.SetFileName(dir.file(u"RPFIL.RPT"_s));
        r.OnPrintHeader = [&](BaseReport &rep) { PrintPageHeader(rep, 9, TReportFont{u"Arial"_s, 9, 0}, true, s); };
        r.OnPrint = [](BaseReport &rep) {
            rep.NewPage();   // the first page is the cover page, without header
            rep.PrintLeft(u"Foderstatslista"_s, 20);
        };
        r.Execute();
        return r.Document();
    };
    TReportPageSettings settings = LoadReportPageSettings(g, nullptr, 8);
    // A fixed version text keeps the printing independent of the version the NorFor client
    // reports.
    settings.NorForVersion = [] { return u"1.0"_s; };
    const ReportDocument doc = printPage(settings);
    ASSERT_EQ(doc.pageCount(), 2);
    const auto images = opsOf(doc.pages[1], OpCode::Image);
    ASSERT_EQ(images.size(), 1);
    QImage shown;
    // The operation's arg is the key of the picture in the document's image table, and the bytes
    // there are decoded to learn its pixel size.
    ASSERT_TRUE(shown.loadFromData(doc.images.value(int(images[0].arg))));
    EXPECT_EQ(shown.size(), QSize(240, 72));
    // a and c are the left and right edges, b and d the top and bottom. At 240 x 72 pixels a width
    // of 17 mm gives a height of 17 * 72 / 240 = 5.1 mm.
    EXPECT_NEAR(images[0].c - images[0].a, 17.0, 1e-3);   // 17 mm wide, height to scale
    EXPECT_NEAR(images[0].d - images[0].b, 17.0 * 72 / 240, 1e-3);
    EXPECT_TRUE(messages.texts().isEmpty());
    if (const QString keep = qEnvironmentVariable("QUELMIRA_SAMPLE_DIR"); !keep.isEmpty())
        renderPageImage(doc, 1, 300).save(keep + u"/fresh-logo-page.png"_s);

    // Removed while the program runs: the page says it is missing; the next start brings it back.
    ASSERT_TRUE(QFile::remove(g.LogoBitmapPath()));
    settings = LoadReportPageSettings(g, nullptr, 8);
    settings.NorForVersion = [] { return u"1.0"_s; };
    const ReportDocument without = printPage(settings);
    EXPECT_TRUE(opsOf(without.pages[1], OpCode::Image).isEmpty());
    // The recorder has been collecting since before startup, so this also proves that the missing
    // file was reported once and not repeated within the printing.
    EXPECT_EQ(messages.texts(), QStringList{MissingBitmapText(g.LogoBitmapPath())});
    // From here g refers to a destroyed object; the path must be asked from the new one.
    TGlobals &again = makeGlobals();
    EXPECT_TRUE(QFileInfo::exists(again.LogoBitmapPath()));
}

TEST_F(ReportSettingsEnv, PreviewSettingsLiveInTheDataSettingsFile)
{
    TGlobalsReportSettings store(makeGlobals());
    // The key doesn't exist yet, so the caller's fallback comes back.
    EXPECT_EQ(store.ReadInteger(u"Utskrift"_s, u"PreviewZoom"_s, 100), 100);
    store.WriteInteger(u"Utskrift"_s, u"PreviewZoom"_s, 150);
    // Read through a separate IniFile with fallback 0, so 150 can come from nowhere but the file.
    EXPECT_EQ(ini().ReadInteger(u"Utskrift"_s, u"PreviewZoom"_s, 0), 150);
    EXPECT_EQ(store.ReadInteger(u"Utskrift"_s, u"PreviewZoom"_s, 100), 150);
    // SetUp wrote false and the fallback is true, so losing the key would show up as a failure.
    EXPECT_TRUE(ini().ReadBool(u"Utskrift"_s, u"HeaderLogo"_s, true) == false);   // other keys untouched
}

namespace {

// Stands in for the dialogs of the report system: it chooses the preview, lets the job go on and
// keeps what it is shown, so the test can look at it after the job has ended.
class PreviewOnlyUi : public ReportSystemUi {
public:
    QStringList statusTexts;
    ReportDocument previewed;
    QString previewTitle;
    bool Setup(ReportSystem &, BvlSetupLogic &logic) override
    {
        logic.destination = Destination::Preview;
        return true;
    }
    void StatusStart(ReportSystem &, std::function<void()>) override {}
    void StatusShow(const QString &text) override { statusTexts << text; }
    void StatusWaitForConfirmation() override {}
    void StatusEnd() override {}
    void Preview(ReportSystem &system, const ReportDocument &doc) override
    {
        // Copied, since the reference is handed over for the duration of this call while the
        // checks run later.
        previewed = doc;
        previewTitle = system.options.previewTitle;
    }
};

} // namespace

TEST(StrlistPrinting, TheWindowsJobRunsOnTheReportSystem)
{
    StrlistPrintJob job;
    job.caption = u"Felmeddelanden från beräkningen!"_s;
    // Enough lines to overflow one page, which the page count below depends on.
    for (int i = 1; i <= 120; ++i)
        job.lines << u"Rad %1: gränsvärdet för råprotein överskrids"_s.arg(i);
    job.leftMarginMm = 20;
    job.jobTitle = u"Felmeddelanden"_s;
    PreviewOnlyUi ui;
    ReportSystem system;
    system.SetUi(&ui);
    system.SetPortraitGeometry({});
    EXPECT_TRUE(PrintStrlistJob(system, job));
    EXPECT_GE(ui.previewed.pageCount(), 2);
    EXPECT_EQ(ui.previewed.title, u"Felmeddelanden"_s);
    EXPECT_EQ(ui.previewTitle, u"Förhandsgranska"_s);
    // value(0) gives an empty string when no status was shown, so the check fails cleanly instead
    // of reading outside the list.
    EXPECT_EQ(ui.statusTexts.value(0), u"Skapar sidan 1"_s);
    const auto texts = opsOf(ui.previewed.pages[0], OpCode::Text);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first().text, job.lines.first());
    // The first text on the page is the first line of the list, and it starts at the job's left
    // margin of 20 mm.
    EXPECT_NEAR(texts.first().a, 20, 1e-4);

    // The installed printer outlives a single test. It is emptied first to show that
    // InstallStrlistPrinter() is what sets it, and emptied again at the end so later tests start
    // without one.
    SetStrlistPrinter({});
    EXPECT_FALSE(HasStrlistPrinter());
    InstallStrlistPrinter();
    EXPECT_TRUE(HasStrlistPrinter());
    SetStrlistPrinter({});
}
