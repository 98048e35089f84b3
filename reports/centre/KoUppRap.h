#pragma once
// "Besättningens anteckningar": the herd's general notes (RV_BESVAR.MEMO) as
// one framed block of text under the common page header, flowing over as
// many pages as it needs, optionally after a cover page.

#include "reports/ReportForm.h"
#include "reports/ReportPages.h"

namespace platform::sql {
class Connection;
}

class TKoUppRappForm : public TReportForm {
    Q_OBJECT
public:
    TKoUppRappForm(const QString &reportFile, platform::sql::Connection &herd, const TReportPageSettings &pageSettings,
                   QWidget *parent = nullptr);

    static QString Title() { return QStringLiteral("Besättningens anteckningar"); }
    // Where the frame of the notes began and ended on its last page (tests).
    double FrameTop = 0, FrameBottom = 0;

protected:
    void BindReport(platform::report::BaseReport &report) override;

private:
    void printHeader(platform::report::BaseReport &r);
    void printNotes(platform::report::BaseReport &r);
    platform::sql::Connection &herd_;
    TReportPageSettings pageSettings_;
    int base_ = 9;
    TReportFont textFont_, titleFont_, headingFont_;
    bool prePagePending_ = false;
};
