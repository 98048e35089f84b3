#pragma once
// The registry of the Windows generation, kept as an INI file in the user's
// configuration folder: one section per key path, named by the root and the
// path ("HKEY_LOCAL_MACHINE\Software\Brunvall\WebService"), one entry per
// value. Key paths and value names are found without regard to case, like the
// registry's. Text values are stored in double quotes, integer values as
// "dword:" and eight hexadecimal digits (the .reg notation); the default
// value of a key has the name "@". Every write goes to disk at once.

#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"

#include <QString>
#include <QStringList>

namespace platform {

enum class RegistryRoot : quint32 {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
    PerformanceData = 0x80000004u,
    CurrentConfig = 0x80000005u,
    DynData = 0x80000006u,
};

// True for the seven predefined roots, HKEY_CLASSES_ROOT to HKEY_DYN_DATA.
bool IsPredefinedRegistryRoot(quint32 value);
// "HKEY_LOCAL_MACHINE" and so on.
QString RegistryRootName(RegistryRoot root);

// The registry's errors, with the registry object's own texts.
class ERegistryException : public Exception {
    using Exception::Exception;
};

class RegistryStore {
public:
    // The store file: paths::configDir() + "/registry.ini".
    static QString DefaultFileName();

    explicit RegistryStore(const QString &fileName = DefaultFileName());

    // Splits "HKLM\Software\X" (or "HKEY_LOCAL_MACHINE\Software\X") into root
    // and key; false when the text names no predefined root.
    static bool SplitPath(const QString &path, RegistryRoot &root, QString &key);

    // The key or one of its sub-keys holds a value.
    bool KeyExists(RegistryRoot root, const QString &key) const;
    bool ValueExists(RegistryRoot root, const QString &key, const QString &name) const;
    // Names of the values of a key.
    QStringList ValueNames(RegistryRoot root, const QString &key) const;

    // A missing value reads as empty text; an integer value raises
    // "Invalid data type for '<name>'".
    QString ReadString(RegistryRoot root, const QString &key, const QString &name) const;
    // A missing value raises "Failed to get data for '<name>'"; a text value
    // "Invalid data type for '<name>'".
    int ReadInteger(RegistryRoot root, const QString &key, const QString &name) const;

    void WriteString(RegistryRoot root, const QString &key, const QString &name, const QString &value);
    void WriteInteger(RegistryRoot root, const QString &key, const QString &name, int value);
    void DeleteValue(RegistryRoot root, const QString &key, const QString &name);
    // Removes the key with its values and sub-keys.
    void DeleteKey(RegistryRoot root, const QString &key);

    const QString &FileName() const { return ini_.FileName(); }

private:
    static QString section(RegistryRoot root, const QString &key);
    static QString entry(const QString &name);
    QString raw(RegistryRoot root, const QString &key, const QString &name, bool &found) const;

    IniFile ini_;
};

} // namespace platform
