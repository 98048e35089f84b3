/*
 * Builds a test environment in which the print centre runs whole jobs without a user. The
 * constructor fills the tables, resets the shared job record and registers a factory for each
 * report; open() then makes a dialog whose callbacks answer from, and write to, the environment's
 * own members. The factory reads the job record when a form is created, so a test can still change
 * it after construction. Dialogs keep callbacks that point into the environment and must be
 * destroyed before it.
 */
#pragma once
// A herd with objects in every list of the print centre, a mixture list,
// report forms registered for all sixteen reports (each prints a few lines
// and remembers the choices of its job), and the print centre on it with
// its windows scripted.

#include "../../app/HerdEnv.h"

#include "app/shell/ChildWindow.h"
#include "platform/dataset/ClientDataSet.h"
#include "reports/centre/PrintCentral.h"

#include <QPrinter>

#include <memory>

namespace pctest {

using namespace Qt::StringLiterals;

// A report form that prints numbered lines; abort makes it stop after its own message.
class LinesForm : public TReportForm {
public:
    using TReportForm::TReportForm;
    bool nothing = false;

protected:
    void BindReport(platform::report::BaseReport &report) override
    {
        // Returning here leaves OnPrint unset, so the form has no lines to print.
        if (nothing) {
            SetNothingPrinted();
            return;
        }
        report.OnPrint = [](platform::report::BaseReport &r) {
            r.SetFont(u"Arial"_s, 10);
            for (int i = 0; i < 5; ++i)
                r.PrintLn(u"Rad %1"_s.arg(i + 1));
        };
    }
};

// The list seen gets one entry per form created, in order, also for forms that will print nothing.
// An empty printerFile leaves the form's printer settings untouched.
struct Jobs {
    QList<TReportJobChoices> seen;
    bool nothing = false;
    QString printerFile;
};

inline Jobs &jobs()
{
    // A static local in an inline function is one object for the whole program and outlives each
    // environment, so state would leak between tests if the constructor did not reset it.
    static Jobs j;
    return j;
}

// Pairs of group and report number. Registering and unregistering both walk this list, so a pair
// added here is covered at both ends.
inline const QList<std::pair<int, int>> &AllReports()
{
    static const QList<std::pair<int, int>> all = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {8, 0}, {8, 1},
                                                   {8, 2}, {8, 3}, {2, 0}, {7, 0}, {7, 1}, {7, 2}, {9, 0}, {10, 0}};
    return all;
}

class PrintCentreEnv : public herdtest::HerdEnv {
public:
    PrintCentreEnv(bool registerForms = true)
    {
        herdExec(u"INSERT INTO rv_bestyp (IDQLMST, BENAMN) VALUES (2, 'Sinkor'), (3, 'Mjölkkor'), (5, 'Kvigor')"_s);
        herdExec(u"INSERT INTO rv_besudf (IDUDFST, BENAMN) VALUES (3, 'Kalvar'), (4, 'Ungtjurar')"_s);
        herdExec(u"INSERT INTO rv_besefk (IDEFK, BENAMN, DAEFKFOM, DAEFKTOM) VALUES (1, 'Vår', '2026-03-01', NULL), "
                 u"(2, 'Höst', '2026-09-01', '2026-09-30')"_s);
        herdExec(u"INSERT INTO rv_besfb (IDFB, BENAMN, DAFOM, DATOM) VALUES (7, 'Budget', '2026-01-01', '2026-12-31')"_s);
        mixtures.AddField(u"FeedStuffID"_s, platform::ds::FieldType::Integer);
        mixtures.AddField(u"FormattedFeedStuffID"_s, platform::ds::FieldType::String, 12);
        mixtures.AddField(u"Name"_s, platform::ds::FieldType::String, 40);
        mixtures.AddField(u"FeedGroupID"_s, platform::ds::FieldType::Integer);
        mixtures.AddField(u"FeedCode"_s, platform::ds::FieldType::Integer);
        mixtures.AddField(u"SequenceNumber"_s, platform::ds::FieldType::Integer);
        mixtures.CreateDataSet();
        // Values follow the order of the AddField calls. The formatted number joins the last
        // three: group 90, code 2 and sequence 1 give 090-0002-001. Id 901 goes in before 900, so
        // stored order differs from id order.
        mixtures.AppendRecord({901, u"090-0002-001"_s, u"Egen blandning"_s, 90, 2, 1});
        mixtures.AppendRecord({900, u"090-0001-001"_s, u"Kalvblandning"_s, 90, 1, 1});
        jobs() = Jobs();
        // The printer writes a file here.
        jobs().printerFile = dir.file(u"printer.pdf"_s);
        if (registerForms)
            for (const auto &[grp, rep] : AllReports())
                shell::RegisterReportForm(grp, rep, [this](QWidget *owner, const TReportJobChoices &c) -> TReportForm * {
                    auto *f = new LinesForm(g().DataPath() + u"/RPFIL.RPT"_s, owner);
                    f->Choices = c;
                    f->nothing = jobs().nothing;
                    jobs().seen << c;
                    if (!jobs().printerFile.isEmpty()) {
                        // Sends the job to a PDF file, so no print device is needed.
                        f->ReportPrinter1.Printer().setOutputFormat(QPrinter::PdfFormat);
                        f->ReportPrinter1.Printer().setOutputFileName(jobs().printerFile);
                    }
                    return f;
                });
    }
    ~PrintCentreEnv()
    {
        // The factories capture this environment and must be gone before it is. The loop runs even
        // when registerForms was false.
        for (const auto &[grp, rep] : AllReports())
            shell::UnregisterReportForm(grp, rep);
    }

    std::unique_ptr<TPrintCentralDlg> open(int presetObject = 0)
    {
        auto dlg = std::make_unique<TPrintCentralDlg>(g(), herdDb(), &mixtures, nullptr);
        dlg->PresetObjectId = presetObject;
        dlg->ExecReportForm = [](TReportForm &f) { return f.RunJob(); };
        // Reads the member at each call, so a test can change the answer after open(); saveAs
        // below works the same way.
        dlg->PrinterValid = [this] { return printerValid; };
        dlg->SetFpuCheck = [this](bool on) { fpuChecks << on; };
        dlg->OutputUi.openFile = [this](const QString &file) { opened << file; };
        dlg->OutputUi.askPdfFileName = [this] { return saveAs; };
        dlg->OutputUi.showPreview = [this] { ++previews; };
        dlg->OutputUi.showInfo = [this](const QString &text) { infos << text; };
        return dlg;
    }

    // Sets a print option of the current report.
    static void setOption(TPrintCentralDlg &dlg, const QString &field, const QVariant &value)
    {
        dlg.RappIns().Edit();
        dlg.RappIns().FieldByName(field).SetValue(value);
        dlg.RappIns().Post();
    }

    // Must stay the same path as the one the factory gives LinesForm, or tests would look at the
    // wrong file.
    QString reportFile() { return g().DataPath() + u"/RPFIL.RPT"_s; }

    platform::ds::ClientDataSet mixtures;
    bool printerValid = true;
    QList<bool> fpuChecks;
    QStringList opened, infos;
    QString saveAs;
    int previews = 0;
};

} // namespace pctest
