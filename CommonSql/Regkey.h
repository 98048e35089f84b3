#pragma once
// TRegistryKey reads one value of the registry store and can restore a
// scrambled value (ScrambleText mode "D"); the settings object reads the
// installation's fallback web-service login with it.

#include "platform/core/RegistryStore.h"

#include <QObject>
#include <QString>

class TRegistryKey : public QObject {
    Q_OBJECT
public:
    explicit TRegistryKey(QObject *owner = nullptr,
                          const QString &storeFile = platform::RegistryStore::DefaultFileName());

    QString ValueName;
    QString Key;
    // The stored value is scrambled and is restored when read.
    bool Crypteted = true;

    quint32 RootKey() const { return rootKey_; }
    // Only the seven predefined roots are accepted; another value raises
    // platform::Exception "Error wrong Rootkey".
    void SetRootKey(quint32 root);
    void SetRootKey(platform::RegistryRoot root) { SetRootKey(static_cast<quint32>(root)); }

    // The value, restored when Crypteted; empty text when the key does not
    // exist or the value is empty. A value that is not text raises the
    // registry's error; a scrambled value that is damaged raises
    // platform::EConvertError.
    QString ReadValue() const;

private:
    platform::RegistryStore registry_;
    quint32 rootKey_ = static_cast<quint32>(platform::RegistryRoot::CurrentUser);
};
