#include "app/shell/HelpViewer.h"

#include "platform/core/Paths.h"
#include "platform/ui/MainWindowRef.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace shell {

namespace {

QPointer<QWidget> gWindow;
QPointer<QTextBrowser> gBrowser;

QWidget *ensureWindow()
{
    if (gWindow)
        return gWindow;
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(u"HelpWindow"_s);
    window->setWindowTitle(u"Quelmira - Hjälp"_s);
    window->resize(640, 560);
    auto *layout = new QVBoxLayout(window);
    auto *buttons = new QHBoxLayout;
    auto *contents = new QPushButton(u"&Innehåll"_s, window);
    auto *back = new QPushButton(u"&Bakåt"_s, window);
    auto *forward = new QPushButton(u"&Framåt"_s, window);
    auto *close = new QPushButton(u"&Stäng"_s, window);
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *browser = new QTextBrowser(window);
    browser->setObjectName(u"HelpBrowser"_s);
    browser->setOpenExternalLinks(false);
    browser->setSearchPaths({HelpFolder()});
    layout->addLayout(buttons);
    layout->addWidget(browser, 1);
    QObject::connect(contents, &QPushButton::clicked, browser, [browser] {
        browser->setSource(QUrl::fromLocalFile(HelpPageFile(1)));
    });
    QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    QObject::connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    QObject::connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    QObject::connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    back->setEnabled(false);
    forward->setEnabled(false);
    gWindow = window;
    gBrowser = browser;
    return window;
}

} // namespace

QString HelpFolder() { return platform::paths::join(platform::paths::programDir(), u"data/help"_s); }

QString HelpPageFile(int helpContext)
{
    const QString name = helpContext == kHelpOnHelpContext ? u"hjalp"_s : QString::number(helpContext);
    const QString file = platform::paths::join(HelpFolder(), name + u".html"_s);
    if (QFileInfo::exists(file))
        return file;
    return platform::paths::join(HelpFolder(), u"1.html"_s);
}

void ShowHelp(int helpContext)
{
    QWidget *window = ensureWindow();
    gBrowser->setSource(QUrl::fromLocalFile(HelpPageFile(helpContext <= 0 && helpContext != kHelpOnHelpContext
                                                              ? 1
                                                              : helpContext)));
    // help asked for in a modal dialog is read and closed while that dialog
    // stays open: the help window belongs to the dialog, which then does not
    // block it (another modal dialog over the main window blocks it again
    // until help is asked for there). While a window kept above the others is
    // up (the feedstuff editors, the notes kept above, the search), the help
    // window is kept above too, and shows whole over it as it comes.
    QWidget *owner = platform::ui::dialogOwner(window);
    const bool above = owner && platform::ui::isKeptAbove(owner);
    if (above != bool(window->windowFlags() & Qt::WindowStaysOnTopHint)) {
        // (the window is made anew, hidden: it comes back where it was)
        const QRect bounds = window->geometry();
        const bool shown = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, above);
        if (shown)
            window->setGeometry(bounds);
    }
    window->winId();
    if (QWindow *handle = window->windowHandle()) {
        QWidget *modal = QApplication::activeModalWidget();
        handle->setTransientParent(modal && modal != window ? modal->windowHandle() : nullptr);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget *HelpWindow() { return gWindow; }
QTextBrowser *HelpBrowser() { return gBrowser; }

void QuitHelp()
{
    if (gWindow)
        gWindow->close();
}

int HelpContextOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const int context = w->property("helpContext").toInt();
        if (context > 0)
            return context;
    }
    return 0;
}

bool HandleHelpKey(QObject *receiver, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !receiver->isWidgetType())
        return false;
    const auto *widget = static_cast<const QWidget *>(receiver);
    const QWidget *window = widget->window();
    // The main window answers F1 with its own menu command; the help window has no context.
    if (!window || window->inherits("QMainWindow") || window == gWindow)
        return false;
    const int context = HelpContextOf(widget);
    if (context <= 0)
        return false;
    ShowHelp(context);
    return true;
}

} // namespace shell
