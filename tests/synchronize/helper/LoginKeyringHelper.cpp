// Second process of the keyring test: stores and reads the web-service login
// with the desktop's secret service and prints what happened.
#include "app/Globals.h"
#include "app/WebServiceLogin.h"
#include "CommonSql/ExtData.h"
#include "platform/core/IniFile.h"
#include "platform/core/SecretStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

// Runs three rounds on one temporary folder tree, each with a new TGlobals: read a login planted
// in the ini file, read it again and replace it, then read the replacement. Wrong values show only
// in the key=value lines on stdout; the exit code is 1 only when a std::exception is caught.
int main(int argc, char **argv)
{
    // Has to precede the QApplication constructor, which picks the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir root;
    const TGlobals::Folders folders{root.filePath(QStringLiteral("program")), root.filePath(QStringLiteral("data")),
                                    root.filePath(QStringLiteral("config"))};
    QDir().mkpath(folders.programDir);
    try {
        auto keychain = std::make_unique<platform::KeychainSecretStore>();
        // Asked before the move below, which leaves keychain null. A 0 is printed but does not
        // stop the run.
        out << "available=" << (keychain->IsSecretServiceAvailable() ? 1 : 0) << Qt::endl;
        SetWebServiceSecretStore(std::move(keychain));
        {
            TGlobals g(folders);
            // This IniFile is a temporary, destroyed before ReadWebServiceLogin runs, so the
            // scrambled password must be on disk by then.
            platform::IniFile(g.IniFileName, platform::IniFile::Mode::WriteThrough)
                .WriteString(QStringLiteral("Settings"), QStringLiteral("Setting2"),
                             ScrambleText(QStringLiteral("E"), QStringLiteral("gammalt lösen")));
            g.ReadWebServiceLogin();
            out << "migrated=" << g.WebServicePassword << Qt::endl;
            out << "file=" << (platform::IniFile(g.IniFileName).ValueExists("Settings", "Setting2") ? "kept" : "removed")
                << Qt::endl;
        }
        {
            TGlobals g(folders);
            g.ReadWebServiceLogin();
            out << "read=" << g.WebServicePassword << Qt::endl;
            g.WebServiceUser = QStringLiteral("bwa1");
            g.WebServicePassword = QStringLiteral("nytt lösen");
            out << "written=" << (g.WriteWebServiceLogin() ? 1 : 0) << Qt::endl;
        }
        {
            // A new object, so the fields set in the previous block cannot supply the printed
            // values.
            TGlobals g(folders);
            g.ReadWebServiceLogin();
            out << "again=" << g.WebServiceUser << ' ' << g.WebServicePassword << Qt::endl;
        }
        // The desktop's secret service keeps its entries outside root, so deleting the temporary
        // folder would not remove this one.
        WebServiceSecretStore().DeletePassword(kWebServiceSecretService, kWebServiceSecretAccount);
        SetWebServiceSecretStore(nullptr);
    } catch (const std::exception &e) {
        out << "error=" << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
