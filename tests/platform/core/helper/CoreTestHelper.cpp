// Second process for the platform core tests.
//   hold-lock <name>      takes the named lock, prints "held" or "busy", then
//                         waits until its input closes or it is killed
//   lock-exists <name>    prints "exists" or "free"
//   keyring-roundtrip     writes, reads and deletes a password in the
//                         desktop's secret service; prints what happened
#include "platform/core/NamedLock.h"
#include "platform/core/SecretStore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() == 3 && args[1] == QLatin1String("hold-lock")) {
        out << (platform::AcquireNamedLock(args[2]) ? "held" : "busy") << Qt::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("lock-exists")) {
        out << (platform::NamedLockExists(args[2]) ? "exists" : "free") << Qt::endl;
        return 0;
    }
    if (args.size() == 2 && args[1] == QLatin1String("keyring-roundtrip")) {
        try {
            platform::KeychainSecretStore store;
            out << "available=" << (store.IsSecretServiceAvailable() ? 1 : 0) << Qt::endl;
            const QString service = QStringLiteral("Quelmira test"), account = QStringLiteral("anv\u00e4ndare");
            out << "before=" << (store.ReadPassword(service, account) ? "found" : "none") << Qt::endl;
            store.WritePassword(service, account, QStringLiteral("h\u00e4mligt l\u00f6senord"));
            const auto read = store.ReadPassword(service, account);
            out << "read=" << (read ? *read : QStringLiteral("<none>")) << Qt::endl;
            store.DeletePassword(service, account);
            store.DeletePassword(service, account);
            out << "after=" << (store.ReadPassword(service, account) ? "found" : "none") << Qt::endl;
            auto chosen = platform::CreateSecretStore();
            out << "chosen=" << (dynamic_cast<platform::KeychainSecretStore *>(chosen.get()) ? "keychain" : "memory")
                << Qt::endl;
        } catch (const std::exception &e) {
            out << "error=" << e.what() << Qt::endl;
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: hold-lock NAME | lock-exists NAME | keyring-roundtrip\n");
    return 2;
}
