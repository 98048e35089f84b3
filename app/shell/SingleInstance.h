#pragma once
// One running copy per user: the named lock "Quelmira" is held for the life
// of the process, and a local socket beside it lets a second start ask the
// running copy to come to the front (what the private message 0x1400 and the
// window search did) before it ends without a message.

#include <QObject>
#include <QString>

class QLocalServer;

namespace shell {

inline const QString kInstanceLockName = QStringLiteral("Quelmira");
// The message a second start sends.
inline const QByteArray kBringToFrontMessage = QByteArrayLiteral("0x1400");

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(QString name = kInstanceLockName, QObject *parent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock; true when another process holds it (this start must end).
    bool OtherInstanceRunning();
    // After OtherInstanceRunning: the lock folder when the lock could not be
    // taken at all (the folder cannot be created or written), else empty.
    QString UnusableLockFolder() const { return unusableFolder_; }
    // Starts listening for second starts (only while this process holds the lock).
    bool Listen();
    // Asks the running copy to come to the front; true when a running copy took the message.
    bool SignalRunningInstance(int timeoutMs = 2000) const;
    QString ServerName() const;

signals:
    // A second start asked this copy to come to the front.
    void bringToFront();

private:
    QString name_;
    QLocalServer *server_ = nullptr;
    QString unusableFolder_;
};

} // namespace shell
