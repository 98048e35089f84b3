/*
 * Tests the report windows and the printing flow behind them, from the choice of destination to
 * the finished preview, file or print. Rules such as enabled controls, key filters and page limits
 * are tested on the logic classes without a window, and then through the forms that use them.
 * Reports come from the shared sample or from a list of strings, and hooks for the set-up and the
 * printer replace dialogs and devices, so nothing waits for a user. Settings live in a map that
 * outlasts the forms, which lets a test check what a closed window leaves for the next one.
 */
#include "platform/report/BvlPreviewForm.h"
#include "platform/report/KtoStatusForm.h"
#include "platform/report/PreviewForm.h"
#include "platform/report/ReportOutputs.h"
#include "platform/report/ReportSystem.h"
#include "platform/ui/FormGeometry.h"
#include "SampleReport.h"
#include "TestSupport.h"
#include "tests/support/PrintGeometry.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform::report;

namespace {

// A settings store in memory. Its map is public so that tests can seed values before a window
// opens and look at them after it has closed.
class MapSettings : public ReportSettingsStore {
public:
    QMap<QString, int> values;
    // Section and key are joined with a slash, as in "Utskrift/Width". A value that was not
    // written yields the caller's default.
    int ReadInteger(const QString &s, const QString &k, int d) override { return values.value(s + u'/' + k, d); }
    void WriteInteger(const QString &s, const QString &k, int v) override { values[s + u'/' + k] = v; }
};

// The sample report written into the folder's report file.
QString writeSampleReportFile(const testsupport::TempDir &dir)
{
    const QString rpt = ReportFilePath(dir.path());
    ReportFiler r;
    r.SetPortraitGeometry({});
    // The name has to be set before Execute for the report to be written to that file.
    r.SetFileName(rpt);
    // Ten rows fit on one page, which the page label and the disabled page buttons in the tests
    // below rely on.
    sample::bind(r, 10);
    r.Execute();
    return rpt;
}

} // namespace

TEST(SetupWindow, DestinationsFollowThePrinterAndWhatTheSystemAllows)
{
    SetupChoices choices;
    choices.allowFile = true;
    choices.defaultDestination = Destination::Printer;

    // The choices ask for the printer, but none is installed, so the destination falls back to the
    // preview.
    BvlSetupLogic none(BvlSetupLogic::Mode::ReportSetup, choices, false, {}, {}, 0);
    EXPECT_EQ(none.destination, Destination::Preview);
    auto e = none.enabled();
    EXPECT_FALSE(e.printerDest);
    // File output is allowed by the choices, yet it is not offered while there is no printer.
    EXPECT_FALSE(e.fileDest);
    EXPECT_TRUE(e.previewDest);
    EXPECT_FALSE(e.copies || e.collate || e.duplex || e.printerSetup);
    EXPECT_EQ(none.printerLabel(), QStringLiteral("No printers installed!"));

    BvlSetupLogic with(BvlSetupLogic::Mode::ReportSetup, choices, true, QStringLiteral("Kontoret"), QStringLiteral("usb"), 0);
    EXPECT_EQ(with.printerLabel(), QStringLiteral("Kontoret on usb"));
    EXPECT_EQ(with.destination, Destination::Printer);
    e = with.enabled();
    EXPECT_TRUE(e.printerDest && e.fileDest && e.previewDest && e.copies && e.printerSetup);
    // The name belongs to the file destination and stays disabled while the printer is chosen.
    EXPECT_FALSE(e.fileName);
    with.destination = Destination::Preview;
    // enabled() is worked out anew from the current fields, so a changed destination shows at the
    // next call.
    EXPECT_FALSE(with.enabled().copies);
    with.destination = Destination::File;
    e = with.enabled();
    EXPECT_TRUE(e.fileName && e.browse && e.format);
    EXPECT_FALSE(e.printerSetup);
    EXPECT_FALSE(e.ok); // empty name
    with.fileName = QStringLiteral("  ");
    // A name of spaces only counts as empty.
    EXPECT_FALSE(with.enabled().ok);
    with.fileName = QStringLiteral(" /tmp/mapp.x/rapport ");
    EXPECT_TRUE(with.enabled().ok);
    // The name is trimmed and format 0 adds ".rpt". The dot in the folder "mapp.x" must not be
    // taken for a file extension.
    EXPECT_EQ(with.resultFileName(), QStringLiteral("/tmp/mapp.x/rapport.rpt"));
    with.format = 1;
    EXPECT_EQ(with.resultFileName(), QStringLiteral("/tmp/mapp.x/rapport.pdf"));
    with.fileName = QStringLiteral("rapport.txt");
    // A name that has an extension keeps it, even though format 1 is still chosen.
    EXPECT_EQ(with.resultFileName(), QStringLiteral("rapport.txt"));

    choices.allowPreview = false;
    BvlSetupLogic noPreview(BvlSetupLogic::Mode::ReportSetup, choices, false, {}, {}, 0);
    // Without a printer and with the preview ruled out, the fallback is not offered either.
    EXPECT_FALSE(noPreview.enabled().previewDest);
}

TEST(SetupWindow, PreviewPrintingOffersThePagesAndKeysAreFiltered)
{
    // The last argument is the page count; it fills the fields with the whole document, 1 to 7.
    BvlSetupLogic logic(BvlSetupLogic::Mode::PreviewPrinting, {}, true, QStringLiteral("P"), {}, 7);
    EXPECT_EQ(logic.from, QStringLiteral("1"));
    EXPECT_EQ(logic.to, QStringLiteral("7"));
    EXPECT_EQ(logic.selection, QStringLiteral("1-7"));
    // The filled-in range does not count until the range option is chosen, so all pages are still
    // printed.
    EXPECT_EQ(logic.pageChoice().kind, PageChoice::All);
    logic.pages = BvlSetupLogic::Pages::Range;
    logic.from = QStringLiteral("2");
    logic.to = QStringLiteral("3");
    EXPECT_TRUE(logic.enabled().range);
    // The typed texts pass through pageChoice into the same choosePages that printing uses.
    EXPECT_EQ(choosePages(logic.pageChoice(), 7), (QList<int>{2, 3}));
    EXPECT_TRUE(BvlSetupLogic::acceptNumberKey(QLatin1Char('7')));
    // The hyphen is refused in a single page number but needed in a selection, where it forms
    // ranges such as "1-7".
    EXPECT_FALSE(BvlSetupLogic::acceptNumberKey(QLatin1Char('-')));
    EXPECT_TRUE(BvlSetupLogic::acceptSelectionKey(QLatin1Char('-')));
    EXPECT_TRUE(BvlSetupLogic::acceptSelectionKey(QLatin1Char(',')));
    EXPECT_FALSE(BvlSetupLogic::acceptSelectionKey(QLatin1Char('a')));

    // The window keeps OK disabled for the file destination without a name.
    SetupChoices choices;
    choices.allowFile = true;
    choices.defaultDestination = Destination::File;
    BvlSetupLogic fileLogic(BvlSetupLogic::Mode::ReportSetup, choices, true, QStringLiteral("P"), {}, 0);
    // The form works on the caller's logic object: the name typed further down is read back from
    // fileLogic.
    TBvlSetupForm form(fileLogic);
    QPushButton *ok = nullptr;
    for (QPushButton *b : form.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("OK"))
            ok = b;
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->isEnabled());
    QLineEdit *name = nullptr;
    // The loop keeps the last enabled edit, so the test relies on that being the file name field.
    for (QLineEdit *e : form.findChildren<QLineEdit *>())
        if (e->isEnabled())
            name = e;
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("utskrift"));
    // Setting the text alone must update the logic and the button, with no focus change in
    // between.
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(fileLogic.resultFileName(), QStringLiteral("utskrift.rpt"));
}

TEST(PreviewWindow, EditRulesAndGoToPage)
{
    EXPECT_TRUE(BvlPreviewLogic::zoomTextAllowed(QStringLiteral("85.5")));
    // One decimal is the limit, which matches the single decimal that zoomText writes.
    EXPECT_FALSE(BvlPreviewLogic::zoomTextAllowed(QStringLiteral("85.55")));
    EXPECT_TRUE(BvlPreviewLogic::zoomTextAllowed(QStringLiteral("120")));
    EXPECT_EQ(BvlPreviewLogic::zoomText(100), QStringLiteral("100.0"));
    EXPECT_FALSE(BvlPreviewLogic::parsePage(QStringLiteral("2.5")));
    // Go to page: no number does nothing; page 0 clamps to the first page,
    // too high to the last; the current page changes nothing.
    EXPECT_FALSE(BvlPreviewLogic::goToPage(QStringLiteral("tre"), 2, 5));
    EXPECT_EQ(BvlPreviewLogic::goToPage(QStringLiteral("0"), 2, 5), 1);
    EXPECT_EQ(BvlPreviewLogic::goToPage(QStringLiteral("99"), 2, 5), 5);
    EXPECT_FALSE(BvlPreviewLogic::goToPage(QStringLiteral("2"), 2, 5));
    // A negative number is ignored and not clamped, unlike 0, which goes to the first page.
    EXPECT_FALSE(BvlPreviewLogic::goToPage(QStringLiteral("-1"), 2, 5));

    using C = BvlPreviewLogic::CharCommand;
    // Pass leaves the key to the edit fields, which need digits and the decimal point, while Drop
    // swallows it. Capitals work for the page and fit commands, but closing takes the small x
    // only.
    const std::pair<char, C> table[] = {{'x', C::Close}, {'+', C::ZoomIn}, {'-', C::ZoomOut}, {'b', C::FirstPage},
                                        {'E', C::LastPage}, {'f', C::FitPage}, {'W', C::FitWidth}, {'n', C::NextPage},
                                        {'P', C::PrevPage}, {'5', C::Pass}, {'.', C::Pass}, {'q', C::Drop},
                                        {'X', C::Drop}};
    for (const auto &[c, cmd] : table)
        EXPECT_EQ(BvlPreviewLogic::commandForChar(QLatin1Char(c)), cmd) << c;
}

TEST(PreviewWindow, PagesZoomSaveAndPrint)
{
    testsupport::TempDir dir;
    const ReportDocument doc = sample::document(170);
    // Three pages are needed for stepping back from the last page and for printing pages 2 to 3
    // below.
    ASSERT_GE(doc.pageCount(), 3);
    const QString rpt = dir.file(QStringLiteral("RPFIL.RPT"));
    doc.save(rpt);

    TBvlPreviewForm form;
    form.resize(900, 700);
    form.OpenReportFile(rpt);
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" - [ RPFIL.RPT ]")));
    EXPECT_EQ(form.StatusBarText(), QStringLiteral("Sidan 1 av %1").arg(doc.pageCount()));
    EXPECT_EQ(form.PageCountLabel(), QStringLiteral("av %1").arg(doc.pageCount()));
    EXPECT_EQ(form.ZoomEdit()->text(), QStringLiteral("100.0"));

    EXPECT_TRUE(form.HandleChar(QLatin1Char('e')));
    EXPECT_EQ(form.Preview()->CurrentPage(), doc.pageCount());
    EXPECT_EQ(form.PageEdit()->text(), QString::number(doc.pageCount()));
    EXPECT_TRUE(form.HandleChar(QLatin1Char('p')));
    EXPECT_EQ(form.Preview()->CurrentPage(), doc.pageCount() - 1);
    EXPECT_TRUE(form.HandleChar(QLatin1Char('B')));
    EXPECT_EQ(form.Preview()->CurrentPage(), 1);
    EXPECT_TRUE(form.HandleChar(QLatin1Char('+')));
    EXPECT_EQ(form.ZoomEdit()->text(), QStringLiteral("110.0"));
    // True means the key was dealt with, and that includes a dropped one. Only a key meant for the
    // edit fields, like the 7 below, returns false.
    EXPECT_TRUE(form.HandleChar(QLatin1Char('q'))); // dropped
    EXPECT_FALSE(form.HandleChar(QLatin1Char('7')));

    // A second decimal typed into the zoom edit is refused.
    form.ZoomEdit()->setText(QStringLiteral("85.5"));
    // Position 4 is the end of "85.5", so the key would make it "85.55".
    form.ZoomEdit()->setCursorPosition(4);
    QTest::keyClick(form.ZoomEdit(), Qt::Key_5);
    EXPECT_EQ(form.ZoomEdit()->text(), QStringLiteral("85.5"));

    // Saving: our format is the file unchanged, the other one a PDF.
    form.SaveAs(dir.file(QStringLiteral("kopia.rpt")), 0);
    QFile a(rpt), b(dir.file(QStringLiteral("kopia.rpt")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    form.SaveAs(dir.file(QStringLiteral("kopia.pdf")), 1);
    EXPECT_EQ(sample::pdfPages(dir.file(QStringLiteral("kopia.pdf"))), doc.pageCount());
    // Writing the PDF goes through every page, but must not move the page on view.
    EXPECT_EQ(form.Preview()->CurrentPage(), 1);

    // Printing pages 2 to 3 through the set-up in preview-printing mode.
    const QString printed = dir.file(QStringLiteral("utskrift.pdf"));
    form.PrintSettings().configurePrinter = [&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(printed);
    };
    // Starts at the other mode, so the check below fails if the set-up hook is not called or gets
    // the wrong mode.
    BvlSetupLogic::Mode seenMode = BvlSetupLogic::Mode::ReportSetup;
    // Stands in for the set-up window: it fills in the logic as a user would, and true means OK.
    form.PrintSettings().runSetup = [&](BvlSetupLogic &logic) {
        seenMode = logic.mode();
        logic.pages = BvlSetupLogic::Pages::Range;
        logic.from = QStringLiteral("2");
        logic.to = QStringLiteral("3");
        return true;
    };
    // The result counts the passes sent to the printer, not the pages: two pages in one copy give
    // 1.
    EXPECT_EQ(form.PrintReport(), 1);
    EXPECT_EQ(seenMode, BvlSetupLogic::Mode::PreviewPrinting);
    EXPECT_EQ(sample::pdfPages(printed), 2);
    // A cancelled set-up prints nothing, so the number of passes is 0.
    form.PrintSettings().runSetup = [](BvlSetupLogic &) { return false; };
    EXPECT_EQ(form.PrintReport(), 0);
}

TEST(PreviewWindow, PreviewImageMatchesThePdfPage)
{
    testsupport::TempDir dir;
    const ReportDocument doc = sample::document(40);
    ReportPreview view;
    view.resize(800, 600);
    view.Start(doc);
    // At 100 percent the page is drawn at the screen's own resolution, so pdftoppm is given the
    // widget's logical dots per inch to get an image of equal size.
    view.SetZoomFactor(100);
    const QImage shown = view.PageImage();
    const double dpi = view.logicalDpiX();
    const QString pdf = dir.file(QStringLiteral("p.pdf"));
    renderToPdf(doc, pdf);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, dir.file(QStringLiteral("p"))});
    p.waitForFinished(60000);
    const QImage fromPdf(dir.file(QStringLiteral("p.png")));
    // Also catches a pdftoppm that did not start or failed, as it leaves no image to load.
    ASSERT_FALSE(fromPdf.isNull());
    ASSERT_LE(std::abs(shown.width() - fromPdf.width()), 1);
    ASSERT_LE(std::abs(shown.height() - fromPdf.height()), 1);
    EXPECT_LT(sample::meanDifference(shown, fromPdf), 3.0);
}

TEST(PrintCentrePreview, SettingsZoomComboAndPageLabel)
{
    testsupport::TempDir dir;
    const QString rpt = writeSampleReportFile(dir);
    EXPECT_TRUE(rpt.endsWith(QStringLiteral("/RPFIL.RPT")));

    // Empty at first, so the form below opens with its default zoom of 100.
    MapSettings settings;
    {
        TPreviewForm form(rpt, settings);
        form.FormActivate();
        EXPECT_EQ(form.Preview()->ZoomFactor(), 100);
        EXPECT_EQ(form.PageLabelText(), QStringLiteral("Sidan 1 av 1"));
        EXPECT_FALSE(form.PrevEnabled());
        EXPECT_FALSE(form.NextEnabled());
        form.ZoomCombo()->setEditText(QStringLiteral("85"));
        // Return applies the typed text, and the combo box then shows it with a percent sign.
        QTest::keyClick(form.ZoomCombo()->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(form.Preview()->ZoomFactor(), 85);
        EXPECT_EQ(form.ZoomCombo()->currentText(), QStringLiteral("85%"));
        form.ZoomCombo()->setEditText(QStringLiteral("stor"));
        // Text that is not a number leaves the zoom where it was.
        form.ComboBoxZoomClick();
        EXPECT_EQ(form.Preview()->ZoomFactor(), 85);
        // This handler enlarges by 10, from 85 to 95, and SBZoomInClick reduces by 10. The two
        // calls below therefore end at 75.
        form.SBZoomOutClick(); // "Förstora"
        EXPECT_EQ(form.Preview()->ZoomFactor(), 95);
        form.SBZoomInClick(); // "Förminska"
        form.SBZoomInClick();
        EXPECT_EQ(form.Preview()->ZoomFactor(), 75);
        // Leaves any maximised state first, so that the size set next is the window's plain size
        // and Maximized is stored as 0.
        form.setWindowState(Qt::WindowNoState);
        form.setGeometry(60, 70, 640, 480);
        // Closing writes the settings that are checked after the block.
        form.close();
    }
    EXPECT_EQ(settings.values.value(QStringLiteral("Utskrift/ZoomFaktor")), 75);
    EXPECT_EQ(settings.values.value(QStringLiteral("Utskrift/Maximized")), 0);
    EXPECT_EQ(settings.values.value(QStringLiteral("Utskrift/Width")), 640);

    QString shown = QStringLiteral("85");
    // The text is passed by reference and tidied: "85" becomes "85%" while 85.0 is returned.
    EXPECT_EQ(PreviewFormLogic::zoomFromCombo(shown, 100), 85.0);
    EXPECT_EQ(shown, QStringLiteral("85%"));
    shown = QStringLiteral("150%");
    EXPECT_EQ(PreviewFormLogic::zoomFromCombo(shown, 100), 150.0);
    shown = QStringLiteral("100%");
    // The combo box already shows the current zoom of 100, so there is nothing to apply and no
    // value comes back.
    EXPECT_FALSE(PreviewFormLogic::zoomFromCombo(shown, 100));
}

TEST(PrintCentrePreview, EscapeKeepsZoomAndPlacementLikeClose)
{
    testsupport::TempDir dir;
    const QString rpt = writeSampleReportFile(dir);

    MapSettings settings;
    // Seeded so that the window does not open maximised and the geometry set below applies.
    settings.values[QStringLiteral("Utskrift/Maximized")] = 0;
    {
        TPreviewForm form(rpt, settings);
        form.setGeometry(60, 70, 640, 480);
        form.open();
        // The key press needs a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.Preview()->SetZoomFactor(150);
        // Leaving with Escape has to store the same settings as closing the window does.
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(settings.values.value(QStringLiteral("Utskrift/ZoomFaktor")), 150);
    EXPECT_EQ(settings.values.value(QStringLiteral("Utskrift/Maximized")), 0);
    EXPECT_TRUE(settings.values.contains(QStringLiteral("Utskrift/Width")));
    // Reopened at the saved zoom.
    TPreviewForm again(rpt, settings);
    // The constructor alone restores the zoom; the window is not shown for this.
    EXPECT_EQ(again.Preview()->ZoomFactor(), 150);
}

// In a font larger than the design font the preview opens as it was when it
// closed: the bounds it keeps are pixels, not a designed size to scale.
TEST(PrintCentrePreview, OpensAtThePlaceAndSizeItHadWhenItClosed)
{
    // The larger font would make designed sizes scale up, which is the condition under which the
    // stored bounds must stay as they are.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    QApplication::setFont(font);
    platform::ui::InstallDesignedGeometry();
    // A fixed screen area keeps the test independent of the real display. The window fits inside
    // it, ending at 60 + 1150 = 1210 across and 70 + 600 = 670 down, so there is no reason to move
    // or shrink it.
    platform::ui::SetScreenArea(QRect(0, 0, 1366, 768));
    testsupport::TempDir dir;
    const QString rpt = writeSampleReportFile(dir);
    MapSettings settings;
    settings.values[QStringLiteral("Utskrift/Maximized")] = 0;
    settings.values[QStringLiteral("Utskrift/Left")] = 60;
    settings.values[QStringLiteral("Utskrift/Top")] = 70;
    settings.values[QStringLiteral("Utskrift/Width")] = 1150;
    settings.values[QStringLiteral("Utskrift/Height")] = 600;
    // Each round opens from what the last one stored on closing, so even a small shift or scaling
    // would add up and show.
    for (int i = 0; i < 3; ++i) {
        TPreviewForm form(rpt, settings);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Lets pending move and resize events take effect before the geometry is read.
        QApplication::processEvents();
        EXPECT_EQ(form.geometry(), QRect(60, 70, 1150, 600)) << "opening " << i + 1;
        form.close();
    }
    // Takes the fixed area away again, as it is set for the whole program and not only for this
    // form.
    platform::ui::SetScreenArea({});
    EXPECT_EQ(settings.values.value(QStringLiteral("Utskrift/Width")), 1150);
    EXPECT_EQ(settings.values.value(QStringLiteral("Utskrift/Height")), 600);
}

namespace {

// Plays the user and the windows for a ReportSystem. The fields set by a test decide the answers,
// and the calls that arrive are recorded for checking afterwards.
class ScriptedUi : public ReportSystemUi {
public:
    bool setupAnswer = true;
    Destination destination = Destination::Preview;
    bool cancelDuringStatus = false;
    QStringList statusTexts;
    std::function<void()> cancel;
    ReportDocument previewed;
    int previews = 0;

    bool Setup(ReportSystem &, BvlSetupLogic &logic) override
    {
        // The destination is written into the logic even when the answer is no, so the answer
        // alone decides whether printing goes on.
        logic.destination = destination;
        return setupAnswer;
    }
    // The callback is kept because it is called later, from within StatusShow.
    void StatusStart(ReportSystem &, std::function<void()> onCancel) override { cancel = std::move(onCancel); }
    void StatusShow(const QString &text) override
    {
        statusTexts << text;
        // Cancels on exactly the second status text, when the report is already under way. The
        // list must be empty at the start of a run for the count to fit.
        if (cancelDuringStatus && statusTexts.size() == 2)
            cancel();
    }
    void StatusWaitForConfirmation() override {}
    void StatusEnd() override {}
    void Preview(ReportSystem &, const ReportDocument &doc) override
    {
        // Stored by value, so the pages can be examined after printing has returned.
        previewed = doc;
        ++previews;
    }
};

// Numbers the lines from 1 to n; zero gives an empty list.
QStringList manyLines(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("Rad %1: fodermedlet ändrades på gården").arg(i);
    return lines;
}

} // namespace

TEST(StringListPrinting, LongListContinuesOnNewPagesInThePreview)
{
    ScriptedUi ui;
    ReportSystem system;
    system.SetUi(&ui);
    system.SetPortraitGeometry({});
    EXPECT_TRUE(PrintStringList(system, manyLines(150)));
    // Must hold before the pages are looked at, since previewed stays an empty document without a
    // preview.
    ASSERT_EQ(ui.previews, 1);
    EXPECT_GE(ui.previewed.pageCount(), 2);
    EXPECT_EQ(ui.previewed.title, QStringLiteral("ReportPrinter Report"));
    // Counts the text operations over all pages: 150 for 150 lines means that none was lost or
    // repeated at a page break.
    int texts = 0;
    for (const ReportPage &page : ui.previewed.pages)
        for (const PageOp &op : page.ops)
            if (op.code == OpCode::Text) {
                ++texts;
                EXPECT_NEAR(op.a, 15, 1e-4);
                // Text must stay at or above 297 - 12 = 285, which shows that the break comes
                // before the foot of the A4 page.
                EXPECT_LE(op.b, 297 - 12);
            }
    EXPECT_EQ(texts, 150);
    EXPECT_EQ(ui.statusTexts.first(), QStringLiteral("Skapar sidan 1"));
}

TEST(StringListPrinting, PrinterCancelAndStatusAbort)
{
    testsupport::TempDir dir;
    ScriptedUi ui;
    ReportSystem system;
    system.SetUi(&ui);
    // Sends the printer's output to a file, so that the pages can be counted without a device.
    system.configurePrinter = [&](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(dir.file(QStringLiteral("lista.pdf")));
    };
    ui.destination = Destination::Printer;
    EXPECT_TRUE(PrintStringList(system, manyLines(100)));
    EXPECT_EQ(system.LastDestination(), Destination::Printer);
    EXPECT_GE(sample::pdfPages(dir.file(QStringLiteral("lista.pdf"))), 2);
    EXPECT_TRUE(ui.statusTexts.first().startsWith(QStringLiteral("Skriver sidan 1")));

    ui.setupAnswer = false;
    // A refused set-up ends the call with false and marks the system as aborted before anything is
    // printed.
    EXPECT_FALSE(PrintStringList(system, manyLines(5)));
    EXPECT_TRUE(system.Aborted());

    ui.setupAnswer = true;
    ui.destination = Destination::Preview;
    ui.cancelDuringStatus = true;
    // The texts of the earlier runs have to go, as the scripted cancel waits for the list to reach
    // exactly two.
    ui.statusTexts.clear();
    ui.previews = 0;
    // The list is long enough to need further pages, which gives the second status text that
    // triggers the cancel.
    EXPECT_FALSE(PrintStringList(system, manyLines(400)));
    EXPECT_TRUE(system.Aborted());
    // A cancelled report must not open a preview of the pages made so far.
    EXPECT_EQ(ui.previews, 0);
}

TEST(StatusWindow, CancelThenConfirm)
{
    TKtoStatusForm form;
    int cancels = 0;
    form.onCancel = [&] { ++cancels; };
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Utskriftsstatus"));
    // While the report runs the button cancels, so the click reaches onCancel.
    form.Button()->click();
    EXPECT_EQ(cancels, 1);
    form.SetOkButton();
    // Clears the flag first, so that only the next click can set it.
    form.ClearDone();
    form.Button()->click();
    EXPECT_TRUE(form.Done());
    // After SetOkButton the same button confirms, and the count stays at 1 because the click no
    // longer cancels.
    EXPECT_EQ(cancels, 1);
}
