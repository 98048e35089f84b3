#include "platform/report/BvlPreviewForm.h"

#include "platform/report/ReportRender.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace platform::report {

// ---------------------------------------------------------------- logic

BvlPreviewLogic::CharCommand BvlPreviewLogic::commandForChar(QChar c)
{
    if (c == QChar(0x1b) || c == QLatin1Char('x'))
        return CharCommand::Close;
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x08))
        return CharCommand::Pass;
    if (!QStringLiteral("eEbBwWfFnNpP+-01234567890.").contains(c))
        return CharCommand::Drop;
    switch (c.toLower().unicode()) {
    case '+':
        return CharCommand::ZoomIn;
    case '-':
        return CharCommand::ZoomOut;
    case 'b':
        return CharCommand::FirstPage;
    case 'e':
        return CharCommand::LastPage;
    case 'f':
        return CharCommand::FitPage;
    case 'w':
        return CharCommand::FitWidth;
    case 'n':
        return CharCommand::NextPage;
    case 'p':
        return CharCommand::PrevPage;
    default:
        return CharCommand::Pass; // digits and "."
    }
}

bool BvlPreviewLogic::zoomTextAllowed(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 || text.size() - dot - 1 <= 1;
}

std::optional<double> BvlPreviewLogic::parseZoom(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<int> BvlPreviewLogic::parsePage(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<int> BvlPreviewLogic::goToPage(const QString &text, int current, int pageCount)
{
    const std::optional<int> n = parsePage(text);
    if (!n || *n < 0 || pageCount < 1)
        return std::nullopt;
    const int page = qBound(1, *n, pageCount);
    if (page == current)
        return std::nullopt;
    return page;
}

QString BvlPreviewLogic::pageCountText(int pageCount) { return QStringLiteral("av ") + QString::number(pageCount); }

QString BvlPreviewLogic::statusText(int page, int pageCount)
{
    return QStringLiteral("Sidan %1 av %2").arg(page).arg(pageCount);
}

QString BvlPreviewLogic::zoomText(double zoom) { return QString::number(zoom, 'f', 1); }

QString BvlPreviewLogic::saveFilter()
{
    return QStringLiteral("Quelmira rapportfil (*.rpt);;PDF-dokument (*.pdf)");
}

// ---------------------------------------------------------------- window

TBvlPreviewForm::TBvlPreviewForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Förhandsgranska"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    preview_ = new ReportPreview(this);
    preview_->SetMarginPercent(5);
    preview_->SetShadowDepth(2);

    auto act = [this](const QString &text, const QString &hint, QKeySequence key, auto slot) {
        auto *a = new QAction(text, this);
        if (!hint.isEmpty())
            a->setToolTip(hint);
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction *print = act(QStringLiteral("S&kriv ut"), QStringLiteral("Skriv ut "), QKeySequence(Qt::CTRL | Qt::Key_U),
                         [this] { PrintReport(); });
    QAction *save = act(QStringLiteral("&Spara som"), QString(), QKeySequence(Qt::CTRL | Qt::Key_M), [this] { saveDialog(); });
    QAction *close = act(QStringLiteral("S&täng"), QStringLiteral("Stäng förhandgranska (Alt+F4)"),
                         QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { this->close(); });
    QAction *open = act(QStringLiteral("Ö&ppna"), QString(), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(), BvlPreviewLogic::saveFilter());
        if (!f.isEmpty())
            OpenReportFile(f);
    });
    open->setVisible(false);
    QAction *zoomIn = act(QStringLiteral("Zooma &In"), QStringLiteral("Zooma in (+)"), {}, [this] { preview_->ZoomIn(); });
    QAction *zoomOut = act(QStringLiteral("Zooma &Ut"), QStringLiteral("Zooma Ut (-)"), {}, [this] { preview_->ZoomOut(); });
    QAction *fitPage = act(QStringLiteral("&Anpassa till Sidan"), QStringLiteral("Zooma hela sidan"),
                           QKeySequence(Qt::CTRL | Qt::Key_F), [this] { preview_->SetZoomFactor(preview_->ZoomPageFactor()); });
    QAction *fitWidth = act(QStringLiteral("Anpassa till Sid&Bredd"), QStringLiteral("Zooma sidbredd "),
                            QKeySequence(Qt::CTRL | Qt::Key_W),
                            [this] { preview_->SetZoomFactor(preview_->ZoomPageWidthFactor()); });
    first_ = act(QStringLiteral("&Första"), QStringLiteral("Första sidan "), QKeySequence(Qt::Key_F6), [this] { preview_->FirstPageCmd(); });
    prev_ = act(QStringLiteral("F&öregående"), QStringLiteral("Föregående sida "), QKeySequence(Qt::Key_F7), [this] { preview_->PrevPage(); });
    next_ = act(QStringLiteral("&Nästa"), QStringLiteral("Nästa sida"), QKeySequence(Qt::Key_F8), [this] { preview_->NextPage(); });
    last_ = act(QStringLiteral("S&ista"), QStringLiteral("Sista sidan"), QKeySequence(Qt::Key_F9), [this] { preview_->LastPage(); });
    QAction *goTo = act(QStringLiteral("&Gå till sidan #"), QString(), QKeySequence(Qt::CTRL | Qt::Key_G), [this] { GoToPageDialog(); });
    QAction *help = act(QStringLiteral("&Förhandsgranska"), QString(), QKeySequence(Qt::Key_F1), [this] {
        if (onHelp)
            onHelp();
    });
    runningActions_ = {print, save, zoomIn, zoomOut, fitPage, fitWidth};
    pageActions_ = {first_, prev_, next_, last_, goTo};

    auto *menu = new QMenuBar(this);
    QMenu *file = menu->addMenu(QStringLiteral("&Arkiv"));
    file->addAction(open);
    file->addAction(save);
    file->addAction(print);
    file->addSeparator();
    file->addAction(close);
    QMenu *page = menu->addMenu(QStringLiteral("&Sida"));
    page->addActions({first_, prev_, next_, last_, goTo});
    QMenu *zoom = menu->addMenu(QStringLiteral("&Zoom"));
    zoom->addActions({zoomIn, zoomOut, fitPage, fitWidth});
    menu->addMenu(QStringLiteral("&Hjälp"))->addAction(help);
    layout->setMenuBar(menu);

    auto *bar = new QToolBar(this);
    bar->addAction(print);
    bar->addAction(save);
    bar->addAction(zoomIn);
    bar->addAction(zoomOut);
    bar->addAction(fitWidth);
    bar->addAction(fitPage);
    bar->addWidget(new QLabel(QStringLiteral(" Zoom "), bar));
    zoomEdit_ = new QLineEdit(QStringLiteral("100.0"), bar);
    zoomEdit_->setMaximumWidth(60);
    bar->addWidget(zoomEdit_);
    bar->addWidget(new QLabel(QStringLiteral("% "), bar));
    bar->addAction(first_);
    bar->addAction(prev_);
    bar->addAction(next_);
    bar->addAction(last_);
    QAction *closeButton = new QAction(QStringLiteral("&Stäng"), this);
    closeButton->setToolTip(QStringLiteral("Stäng förhandgranska (Alt+F4)"));
    connect(closeButton, &QAction::triggered, this, &QDialog::close);
    bar->addAction(closeButton);
    bar->addWidget(new QLabel(QStringLiteral(" Sidan "), bar));
    pageEdit_ = new QLineEdit(bar);
    pageEdit_->setMaximumWidth(50);
    bar->addWidget(pageEdit_);
    pageCount_ = new QLabel(bar);
    bar->addWidget(pageCount_);
    bar->addAction(help);
    layout->addWidget(bar);
    layout->addWidget(preview_, 1);
    status_ = new QStatusBar(this);
    layout->addWidget(status_);

    auto *popup = new QMenu(this);
    popup->addActions({zoomIn, zoomOut});
    preview_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(preview_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->popup(preview_->mapToGlobal(p)); });

    connect(preview_, &ReportPreview::PageChanged, this, &TBvlPreviewForm::onPageChanged);
    connect(preview_, &ReportPreview::ZoomChanged, this, &TBvlPreviewForm::onZoomChanged);
    connect(zoomEdit_, &QLineEdit::editingFinished, this, &TBvlPreviewForm::applyZoomEdit);
    connect(pageEdit_, &QLineEdit::editingFinished, this, &TBvlPreviewForm::applyPageEdit);
    zoomEdit_->installEventFilter(this);
    pageEdit_->installEventFilter(this);
    preview_->installEventFilter(this);
    updateCommands();
}

void TBvlPreviewForm::StartPreview(const ReportDocument &doc)
{
    if (preview_->Running())
        return;
    preview_->Start(doc);
    onPageChanged();
    onZoomChanged();
    updateCommands();
}

void TBvlPreviewForm::OpenReportFile(const QString &fileName)
{
    const ReportDocument doc = ReportDocument::load(fileName);
    preview_->Finish();
    fileName_ = fileName;
    StartPreview(doc);
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" - [ ") + QFileInfo(fileName).fileName() +
                   QStringLiteral(" ]"));
}

void TBvlPreviewForm::SaveAs(const QString &fileName, int filterIndex)
{
    platform::ui::WaitCursor wait;
    if (filterIndex == 0) {
        if (!fileName_.isEmpty() && QFileInfo::exists(fileName_)) {
            QFile::remove(fileName);
            if (!QFile::copy(fileName_, fileName))
                preview_->Document().save(fileName);
        } else {
            preview_->Document().save(fileName);
        }
    } else {
        renderToPdf(preview_->Document(), fileName);
    }
}

void TBvlPreviewForm::saveDialog()
{
    const QStringList filters = BvlPreviewLogic::saveFilter().split(QStringLiteral(";;"));
    QString selected = filters.value(1);
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Spara fil"), QString(), BvlPreviewLogic::saveFilter(),
                                                &selected);
    if (name.isEmpty())
        return;
    const int index = qMax(0, int(filters.indexOf(selected)));
    if (!QFileInfo(name).fileName().contains(QLatin1Char('.')))
        name += index == 1 ? QStringLiteral(".pdf") : QStringLiteral(".rpt");
    SaveAs(name, index);
}

int TBvlPreviewForm::PrintReport()
{
    if (!print_.allowPrint || !preview_->Running())
        return 0;
    QPrinter printer(QPrinter::HighResolution);
    if (print_.configurePrinter)
        print_.configurePrinter(printer);
    PrintOptions options;
    if (print_.allowSetup) {
        BvlSetupLogic logic(BvlSetupLogic::Mode::PreviewPrinting, print_.choices, printer.isValid(), printer.printerName(),
                            QString(), preview_->PageCount());
        bool ok = false;
        if (print_.runSetup) {
            ok = print_.runSetup(logic);
        } else {
            TBvlSetupForm form(logic, this);
            ok = form.exec() == QDialog::Accepted;
        }
        if (!ok)
            return 0;
        options.pages = logic.pageChoice();
        if (print_.choices.allowCopies)
            options.copies = logic.copies;
        if (print_.choices.allowCollate)
            options.collate = logic.collate;
        if (print_.choices.allowDuplex)
            options.duplex = logic.duplex;
    }
    if (!printer.isValid())
        return 0;
    return printDocument(preview_->Document(), printer, options);
}

bool TBvlPreviewForm::HandleChar(QChar c)
{
    using C = BvlPreviewLogic::CharCommand;
    switch (BvlPreviewLogic::commandForChar(c)) {
    case C::Pass:
        return false;
    case C::Drop:
        return true;
    case C::Close:
        close();
        return true;
    case C::ZoomIn:
        preview_->ZoomIn();
        break;
    case C::ZoomOut:
        preview_->ZoomOut();
        break;
    case C::FirstPage:
        preview_->FirstPageCmd();
        break;
    case C::LastPage:
        preview_->LastPage();
        break;
    case C::FitPage:
        preview_->SetZoomFactor(preview_->ZoomPageFactor());
        break;
    case C::FitWidth:
        preview_->SetZoomFactor(preview_->ZoomPageWidthFactor());
        break;
    case C::NextPage:
        preview_->NextPage();
        break;
    case C::PrevPage:
        preview_->PrevPage();
        break;
    }
    selectEdits();
    return true;
}

bool TBvlPreviewForm::HandleKey(int key, Qt::KeyboardModifiers mods)
{
    mods &= ~Qt::KeypadModifier;
    const bool plainOrCtrl = mods == Qt::NoModifier || mods == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_PageUp:
        if (!plainOrCtrl)
            return false;
        preview_->ScreenUp();
        return true;
    case Qt::Key_PageDown:
        if (!plainOrCtrl)
            return false;
        preview_->ScreenDown();
        return true;
    case Qt::Key_Home:
        if (!plainOrCtrl)
            return false;
        preview_->PageStart();
        return true;
    case Qt::Key_End:
        if (!plainOrCtrl)
            return false;
        preview_->PageEnd();
        return true;
    case Qt::Key_Up:
        if (!plainOrCtrl)
            return false;
        preview_->LineUp();
        return true;
    case Qt::Key_Down:
        if (!plainOrCtrl)
            return false;
        preview_->LineDown();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = key == Qt::Key_Left;
        if (mods == Qt::ControlModifier) {
            left ? preview_->LineLeft() : preview_->LineRight();
            return true;
        }
        if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            left ? preview_->ScreenLeft() : preview_->ScreenRight();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void TBvlPreviewForm::GoToPageDialog()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Gå till sida"), QStringLiteral("Ange sidnummer:"),
                                               QLineEdit::Normal, QString::number(preview_->CurrentPage()), &ok);
    if (!ok)
        return;
    if (const std::optional<int> page = BvlPreviewLogic::goToPage(text, preview_->CurrentPage(), preview_->PageCount()))
        preview_->SetPage(*page);
}

QString TBvlPreviewForm::StatusBarText() const { return status_->currentMessage(); }
QString TBvlPreviewForm::PageCountLabel() const { return pageCount_->text(); }

void TBvlPreviewForm::keyPressEvent(QKeyEvent *event)
{
    if (HandleKey(event->key(), event->modifiers()))
        return;
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    const QString t = event->text();
    if (!t.isEmpty() && HandleChar(t.at(0)))
        return;
    QDialog::keyPressEvent(event);
}

bool TBvlPreviewForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (HandleKey(k->key(), k->modifiers()))
            return true;
        const QString t = k->text();
        if (k->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (!t.isEmpty() && t.at(0).isPrint()) {
            const QChar c = t.at(0);
            if (HandleChar(c))
                return true;
            if (o == zoomEdit_ && c.isDigit()) {
                QString result = zoomEdit_->text();
                if (zoomEdit_->hasSelectedText())
                    result.replace(zoomEdit_->selectionStart(), zoomEdit_->selectedText().size(), c);
                else
                    result.insert(zoomEdit_->cursorPosition(), c);
                if (!BvlPreviewLogic::zoomTextAllowed(result))
                    return true;
            }
            if (o == pageEdit_ && c == QLatin1Char('.'))
                return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TBvlPreviewForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    setWindowState(windowState() | Qt::WindowMaximized);
    preview_->setFocus();
}

void TBvlPreviewForm::closeEvent(QCloseEvent *event)
{
    preview_->Finish();
    closed_ = true;
    updateCommands();
    QDialog::closeEvent(event);
}

void TBvlPreviewForm::onPageChanged()
{
    const int page = preview_->CurrentPage();
    const int count = preview_->PageCount();
    pageEdit_->setText(QString::number(page));
    pageCount_->setText(BvlPreviewLogic::pageCountText(count));
    pageCount_->setFixedWidth(pageCount_->fontMetrics().horizontalAdvance(pageCount_->text()) + 8);
    status_->showMessage(BvlPreviewLogic::statusText(page, count));
    updateCommands();
}

void TBvlPreviewForm::onZoomChanged() { zoomEdit_->setText(BvlPreviewLogic::zoomText(preview_->ZoomFactor())); }

void TBvlPreviewForm::applyZoomEdit()
{
    const std::optional<double> z = BvlPreviewLogic::parseZoom(zoomEdit_->text());
    if (z && std::abs(*z - preview_->ZoomFactor()) > 1e-9)
        preview_->SetZoomFactor(*z);
    onZoomChanged();
    zoomEdit_->selectAll();
}

void TBvlPreviewForm::applyPageEdit()
{
    const std::optional<int> p = BvlPreviewLogic::parsePage(pageEdit_->text());
    if (p && *p != preview_->CurrentPage() && *p >= 1 && *p <= preview_->PageCount())
        preview_->SetPage(*p);
    pageEdit_->setText(QString::number(preview_->CurrentPage()));
}

void TBvlPreviewForm::updateCommands()
{
    const bool running = preview_->Running();
    for (QAction *a : runningActions_)
        a->setEnabled(running);
    for (QAction *a : pageActions_)
        a->setEnabled(running);
    if (running) {
        const int page = preview_->CurrentPage();
        first_->setEnabled(page > 1);
        prev_->setEnabled(page > 1);
        next_->setEnabled(page < preview_->PageCount());
        last_->setEnabled(page < preview_->PageCount());
    }
    runningActions_.first()->setEnabled(running && print_.allowPrint);
}

void TBvlPreviewForm::selectEdits()
{
    zoomEdit_->selectAll();
    pageEdit_->selectAll();
}

} // namespace platform::report
