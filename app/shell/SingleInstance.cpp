/*
 * Keeps the program to one running copy by means of a named lock and a local socket.
 * OtherInstanceRunning comes first, as it tries to take the lock. The copy that gets it calls
 * Listen; a later copy calls SignalRunningInstance, which makes the first emit bringToFront.
 */
#include "app/shell/SingleInstance.h"

#include "platform/core/NamedLock.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace shell {

TSingleInstance::TSingleInstance(QString name, QObject *parent) : QObject(parent), name_(std::move(name)) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::ServerName() const
{
    // Beside the lock files: one per user, like the lock itself.
    return QDir(platform::NamedLockDir()).filePath(name_ + QStringLiteral(".socket"));
}

bool TSingleInstance::OtherInstanceRunning()
{
    const platform::NamedLockResult result = platform::TakeNamedLock(name_);
    // An unusable lock folder is remembered but counts as no other instance, so the result is
    // false.
    unusableFolder_ = result == platform::NamedLockResult::Unusable ? platform::NamedLockDir() : QString();
    return result == platform::NamedLockResult::HeldElsewhere;
}

bool TSingleInstance::Listen()
{
    // Only the lock holder may go on, since removeServer below would otherwise delete a running
    // copy's socket.
    if (!platform::NamedLockHeldHere(name_))
        return false;
    // A repeated call reports the state of the first attempt; a failed listen is not retried.
    if (server_)
        return server_->isListening();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a copy that died is ours to replace: we hold the lock.
    QLocalServer::removeServer(ServerName());
    if (!server_->listen(ServerName()))
        return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // One signal may cover several waiting connections, so the queue is emptied.
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray message = socket->readAll().trimmed();
                // Any message is answered, but only the known one raises the signal.
                socket->write("ok");
                socket->flush();
                if (message == kBringToFrontMessage)
                    emit bringToFront();
            });
        }
    });
    return true;
}

bool TSingleInstance::SignalRunningInstance(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kBringToFrontMessage);
    socket.flush();
    // The timeout applies to connecting and to the answer separately: with 500 the call may take
    // about 1000 ms.
    const bool answered = socket.waitForReadyRead(timeoutMs) && socket.readAll() == "ok";
    socket.disconnectFromServer();
    return answered;
}

} // namespace shell
