/*
 * Reads one registry value in two steps: root, Key and ValueName pick the text, then ScrambleText
 * restores it when Crypteted is set. SetRootKey checks a new root before storing it, so a rejected
 * one leaves the earlier root in force.
 */
#include "CommonSql/Regkey.h"

#include "CommonSql/ExtData.h"
#include "platform/core/Exceptions.h"

TRegistryKey::TRegistryKey(QObject *owner, const QString &storeFile) : QObject(owner), registry_(storeFile) {}

void TRegistryKey::SetRootKey(quint32 root)
{
    if (root == rootKey_)
        return;
    if (!platform::IsPredefinedRegistryRoot(root))
        throw platform::Exception(QStringLiteral("Error wrong Rootkey"));
    rootKey_ = root;
}

QString TRegistryKey::ReadValue() const
{
    const auto root = static_cast<platform::RegistryRoot>(rootKey_);
    if (!registry_.KeyExists(root, Key))
        return QString();
    const QString value = registry_.ReadString(root, Key, ValueName);
    if (!Crypteted)
        return value;
    return value.isEmpty() ? QString() : ScrambleText(QStringLiteral("D"), value);
}
