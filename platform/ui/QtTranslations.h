#pragma once
// Qt's own texts (the buttons of the standard dialogs, the file dialog, the
// context menus of text fields) in Swedish, like every other text of the
// program. The catalogues come with Qt's translation package.

namespace platform::ui {

// Installs Qt's Swedish catalogue into the running application (once; later
// calls do nothing). False when no catalogue was found: Qt then speaks English.
bool InstallQtTranslations();

} // namespace platform::ui
