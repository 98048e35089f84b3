#pragma once
// The report values the settings object and the settings file hold: the page
// and cover-page record, the preview's stored placement and zoom, and the
// line-list printer of the string-list window.

#include "platform/report/PreviewForm.h"
#include "reports/ReportPages.h"

class TGlobals;
struct StrlistPrintJob;
namespace platform::report {
class ReportSystem;
}
namespace platform::sql {
class Connection;
}

// Fills the page record for a report group: header logo, herd and product
// from the settings object, the user block and cover keys from the data
// settings file (after moving its old logo keys), the herd's notes from the
// herd connection (when given), today's date in the short date form; the
// NorFor version from the NorFor Plan component and the platform's error box.
TReportPageSettings LoadReportPageSettings(const TGlobals &globals, platform::sql::Connection *herd, int group);

// The preview's INI values in the data settings file.
class TGlobalsReportSettings : public platform::report::ReportSettingsStore {
public:
    explicit TGlobalsReportSettings(const TGlobals &globals) : globals_(globals) {}
    int ReadInteger(const QString &section, const QString &key, int defaultValue) override;
    void WriteInteger(const QString &section, const QString &key, int value) override;

private:
    const TGlobals &globals_;
};

// Runs one print job of the string-list window on a report system: the
// window's texts for the set-up, status and preview windows, its lines on
// as many pages as they need. True when the job ran to its end.
bool PrintStrlistJob(platform::report::ReportSystem &system, const StrlistPrintJob &job);

// Lets the string-list window print through the report platform (the
// program's start calls it once).
void InstallStrlistPrinter();
