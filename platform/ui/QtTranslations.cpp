#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform::ui {
namespace {

// The one Swedish catalogue that Qt's translation package carries names the
// standard button texts under the button box; Qt 6 asks for them under the
// platform theme. The same texts are taken from there. So are the file
// types and sizes the file dialog's list asks for under the icon provider
// and the file-system model: the catalogue has them under the file dialog.
class QtCatalogue : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            text = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        if (text.isEmpty() && (qstrcmp(context, "QAbstractFileIconProvider") == 0 || qstrcmp(context, "QFileSystemModel") == 0))
            text = QTranslator::translate("QFileDialog", sourceText, disambiguation, n);
        return text;
    }
};

// The program's own Swedish for the texts of Qt's dialogs that Qt's
// catalogue lacks (the file dialog's "Look in:", its side bar and menus, the
// file types of its list). Asked after Qt's catalogue.
class ProgramCatalogue : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        static const QHash<QString, QString> texts = {
            {QStringLiteral("Look in:"), QStringLiteral("Leta i:")},
            {QStringLiteral("Computer"), QStringLiteral("Dator")},
            {QStringLiteral("Recent Places"), QStringLiteral("Senaste platser")},
            {QStringLiteral("Remove"), QStringLiteral("Ta bort")},
            {QStringLiteral("&New Folder"), QStringLiteral("&Ny mapp")},
            {QStringLiteral("&Choose"), QStringLiteral("&Välj")},
            {QStringLiteral("Show "), QStringLiteral("Visa ")},
            {QStringLiteral("Folder"), QStringLiteral("Mapp")},
            {QStringLiteral("File Folder"), QStringLiteral("Filmapp")},
            {QStringLiteral("%1 File"), QStringLiteral("%1-fil")},
            {QStringLiteral("Alias"), QStringLiteral("Alias")},
            {QStringLiteral("Shortcut"), QStringLiteral("Genväg")},
            {QStringLiteral("Sidebar"), QStringLiteral("Sidopanel")},
            {QStringLiteral("Files"), QStringLiteral("Filer")},
            {QStringLiteral("Invalid filename"), QStringLiteral("Ogiltigt filnamn")},
            {QStringLiteral("Are you sure you want to delete '%1'?"), QStringLiteral("Vill du ta bort '%1'?")},
        };
        return texts.value(QString::fromUtf8(sourceText));
    }
};

} // namespace

bool InstallQtTranslations()
{
    static QTranslator *installed = nullptr;
    static QTranslator *own = nullptr;
    if (installed)
        return true;
    // Installed first, so asked last: Qt's catalogue answers what it has.
    if (!own) {
        own = new ProgramCatalogue(QCoreApplication::instance());
        QCoreApplication::installTranslator(own);
    }
    auto *translator = new QtCatalogue(QCoreApplication::instance());
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qtbase" where Qt ships it per module, else the one catalogue "qt".
    if (!translator->load(swedish, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
        !translator->load(swedish, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace platform::ui
