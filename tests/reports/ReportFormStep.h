#pragma once
// The dialog-script step for a report form: the form prints on its first
// showing (the script has shown it); the step waits until the job has run,
// which starts the form's close timer, and returns what the form would close
// with, without waiting for that timer or a modal loop.

#include "reports/ReportForm.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace reporttest {

inline int RunReportFormStep(QDialog &d)
{
    auto *form = qobject_cast<TReportForm *>(&d);
    EXPECT_TRUE(form) << "not the report form: " << d.windowTitle().toStdString();
    if (!form) {
        d.reject();
        return d.result();
    }
    if (!form->isVisible())
        form->show();
    EXPECT_TRUE(QTest::qWaitFor([form] { return form->Timer1->isActive(); }, 60000)) << "the job never ended";
    form->Timer1->stop();
    return form->JobAborted() ? TReportForm::ResultAborted : TReportForm::ResultDone;
}

} // namespace reporttest
