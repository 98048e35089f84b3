/*
 * Connects the reports with the program's settings object, its settings file and its message box.
 * LoadReportPageSettings gathers everything the page layout needs into one record, with callbacks
 * for what should happen only during printing. The settings store and the string-list printer are
 * thin adapters that let platform code use the same settings file and print system. The objects
 * here keep no copies of settings between calls.
 */
#include "reports/ReportSettings.h"

#include "CommonSql/FormatSettings.h"
#include "app/Globals.h"
#include "app/StrlistShdlg.h"
#include "platform/core/IniFile.h"
#include "norforplan/ComXmlClient.h"
#include "platform/report/ReportSystem.h"
#include "platform/ui/MessageSeam.h"
#include "reports/PReport.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

TReportPageSettings LoadReportPageSettings(const TGlobals &globals, platform::sql::Connection *herd, int group)
{
    TReportPageSettings s;
    s.HeaderLogo = globals.HeaderLogo;
    s.LogoBitmapPath = globals.LogoBitmapPath();
    s.HerdName = globals.CurrentHerdName;
    s.HerdNumberText = globals.CurrentHerdNumberText();
    s.ProductName = globals.GetProductName();
    // An empty product name would leave the text header and the version line without a name, so
    // the record's default is put back.
    if (s.ProductName.isEmpty())
        s.ProductName = u"Quelmira"_s;
    s.ProductVersion = globals.GetProductVersion();
    // The date is fixed when the record is loaded, so a job that runs past midnight carries one
    // date on all its pages.
    s.Today = FormatDateTime(FormatSettings().ShortDateFormat, QDateTime::currentDateTime());

    platform::IniFile ini(globals.IniFileName, platform::IniFile::Mode::WriteThrough);
    // Must run before the reads below, or values still under the old logo keys would be missed.
    MigrateLogoKeys(ini);
    const QString p = u"Utskrift"_s;
    const QString r = u"Reg"_s;
    s.Logo = ini.ReadString(p, u"Logo"_s, QString());
    // The fallbacks here and below equal the defaults in TReportPageSettings; change them
    // together, so that a record filled without the file gives the same layout.
    s.LogoWidth = ini.ReadInteger(p, u"LogoWidth"_s, 40);
    s.MemoFontSize = ini.ReadInteger(p, u"MemoFontSize"_s, 14);
    s.MemoTop = ini.ReadInteger(p, u"MemoTop"_s, 30);
    s.MemoLeft = ini.ReadInteger(p, u"MemoLeft"_s, 20);
    s.MemoRight = ini.ReadInteger(p, u"MemoRight"_s, 20);
    s.MemoBottom = ini.ReadInteger(p, u"MemoBottom"_s, 0);
    s.Org = ini.ReadString(r, u"Org"_s, QString());
    s.Namn = ini.ReadString(r, u"Namn"_s, QString());
    s.Adress = ini.ReadString(r, u"Adress"_s, QString());
    s.PadrAdress = ini.ReadString(r, u"PadrAdress"_s, QString());
    s.Telefon = ini.ReadString(r, u"Telefon"_s, QString());
    s.Epost = ini.ReadString(r, u"Epost"_s, QString());
    // Without a herd connection the notes stay empty, and the cover page then skips the memo.
    if (herd)
        s.Notes = ReadCoverNotes(*herd, group);

    // The cover page asks the NorFor Plan component for its version; its errors pass out to the report form.
    norforplan::ComponentSettings component;
    // An empty host or name leaves the component's own default in place instead of overwriting it.
    if (!globals.NorForDBHost.isEmpty())
        component.dbHost = globals.NorForDBHost;
    if (!globals.NorForDBName.isEmpty())
        component.dbName = globals.NorForDBName;
    // The settings are captured by value because the callback outlives this function. The client
    // is created only when the callback is called, so loading the record does not query the
    // version, and a report without a cover page does not need it.
    s.NorForVersion = [component] { return norforplan::ComXmlClient(component).GetVersion(); };
    s.ShowError = [](const QString &text) {
        platform::ui::MessageDlg(text, platform::ui::mtError, platform::ui::mbOKOnly);
    };
    return s;
}

// The file is opened anew for each call under the name globals_ holds at that moment. globals_ is
// a reference, so the settings object must outlive this store.
int TGlobalsReportSettings::ReadInteger(const QString &section, const QString &key, int defaultValue)
{
    return platform::IniFile(globals_.IniFileName, platform::IniFile::Mode::WriteThrough)
        .ReadInteger(section, key, defaultValue);
}

void TGlobalsReportSettings::WriteInteger(const QString &section, const QString &key, int value)
{
    platform::IniFile(globals_.IniFileName, platform::IniFile::Mode::WriteThrough).WriteInteger(section, key, value);
}

// The options must be set before PrintStringList, which gets them through the system. They remain
// in the system afterwards, so a caller that reuses it keeps the last job's titles.
bool PrintStrlistJob(platform::report::ReportSystem &system, const StrlistPrintJob &job)
{
    system.options.setupTitle = job.setupTitle;
    system.options.statusTitle = job.statusTitle;
    system.options.previewTitle = job.previewTitle;
    system.options.statusFormatFile = job.fileStatusText;
    system.options.statusFormatPrinter = job.printerStatusText;
    system.options.jobTitle = job.jobTitle;
    return platform::report::PrintStringList(system, job.lines, job.leftMarginMm, job.topMarginMm,
                                             job.bottomMarginMm);
}

void InstallStrlistPrinter()
{
    SetStrlistPrinter([](QWidget *owner, const StrlistPrintJob &job) {
        // A new system for each job keeps one job's options from carrying over to the next. It
        // lives on the stack, so the job must be finished when the callback returns.
        platform::report::ReportSystem system;
        system.SetParent(owner);
        PrintStrlistJob(system, job);
    });
}
