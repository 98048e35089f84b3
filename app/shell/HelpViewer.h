#pragma once
// The help viewer: HTML pages by help context number. Each context n has the
// page "<n>.html" in the program folder's data/help/; "1.html" holds the
// contents. A context without a page of its own shows the contents.

#include <QPointer>
#include <QString>

class QEvent;
class QObject;
class QTextBrowser;
class QWidget;

namespace shell {

// The folder of the help pages.
QString HelpFolder();
// The page file of a context (the contents page when the context has none).
QString HelpPageFile(int helpContext);

// The help on using help (the menu item "&Använda hjälp").
inline constexpr int kHelpOnHelpContext = -1;

// Shows the page of the context in the help window (created on first use).
void ShowHelp(int helpContext);
// The help window, when it exists (tests).
QWidget *HelpWindow();
QTextBrowser *HelpBrowser();
// Closes the help window (the program's end).
void QuitHelp();

// The help context of a widget: its own "helpContext" property, else that of
// the nearest parent inside its window that has one (0: none).
int HelpContextOf(const QWidget *widget);
// F1 in a window without a help command of its own (the dialogs): shows the
// page of the focused control's context. True when the key was taken.
bool HandleHelpKey(QObject *receiver, QEvent *event);

} // namespace shell
