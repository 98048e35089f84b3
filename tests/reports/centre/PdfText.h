#pragma once
// The text of a PDF as pdftotext lays it out (pages separated by form feeds),
// and the output phase of a finished job turned into that text.

#include "reports/ReportForm.h"

#include <QFile>
#include <QProcess>
#include <QString>

namespace pctest {

inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Turns the report file into its PDF (beside it) and returns the PDF's text;
// with KEEP_PDF set the PDF is also copied to that prefix + keepName.
inline QString OutputPdfText(const QString &reportFile, const QString &keepName)
{
    TReportOutputUi ui;
    ui.openFile = [](const QString &) {};
    RunReportOutput(reportFile, true, true, true, ui);
    const QString pdf = PdfFileFor(reportFile);
    if (qEnvironmentVariableIsSet("KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("KEEP_PDF") + keepName);
    return pdfText(pdf);
}

// The neighbouring headings of a heading line that a PDF's text shows run
// together, without a blank between them.
inline QStringList RunTogether(const QString &text, const QStringList &headings)
{
    QStringList joined;
    for (qsizetype i = 0; i + 1 < headings.size(); ++i)
        if (text.contains(headings[i] + headings[i + 1]))
            joined << headings[i] + headings[i + 1];
    return joined;
}

} // namespace pctest
