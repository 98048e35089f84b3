#pragma once
// The text of a PDF as pdftotext lays it out (pages separated by form feeds).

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

} // namespace pctest
