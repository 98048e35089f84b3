#include "app/StrlistShdlg.h"

#include "platform/ui/MainWindowRef.h"
#include "platform/ui/MessageSeam.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
StrlistPrinter &printer()
{
    static StrlistPrinter p;
    return p;
}
} // namespace

void SetStrlistPrinter(StrlistPrinter p) { printer() = std::move(p); }

bool HasStrlistPrinter() { return bool(printer()); }

TDlgShowStrlist::TDlgShowStrlist(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setWindowTitle(platform::ui::applicationTitle());   // until the caller gives its caption
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    // a long line wraps at the window's edge instead of being cut
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CloseBtn = new QPushButton(QStringLiteral("&Stäng"), this);
    CloseBtn->setDefault(true);
    PrintBtn = new QPushButton(QStringLiteral("Skriv ut "), this);
    PrintBtn->setEnabled(HasStrlistPrinter());
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PrintBtn, &QPushButton::clicked, this, &TDlgShowStrlist::Print);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(PrintBtn);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    resize(537, 371);
}

void TDlgShowStrlist::SetLines(const QStringList &lines) { Memo1->setPlainText(lines.join(QLatin1Char('\n'))); }

QStringList TDlgShowStrlist::Lines() const
{
    const QString text = Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TDlgShowStrlist::AddLine(const QString &line) { Memo1->appendPlainText(line); }

void TDlgShowStrlist::SetWidth(int width) { resize(width, height()); }

StrlistPrintJob TDlgShowStrlist::PrintJob() const
{
    StrlistPrintJob job;
    job.caption = windowTitle();
    job.lines = Lines();
    return job;
}

void TDlgShowStrlist::Print()
{
    if (printer())
        printer()(this, PrintJob());
}

void TDlgShowStrlist::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    PrintBtn->setEnabled(HasStrlistPrinter());
    platform::ui::centreOnMainWindow(this);
}
