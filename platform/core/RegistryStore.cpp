#include "platform/core/RegistryStore.h"

#include "platform/core/Paths.h"

namespace platform {
namespace {

struct RootName {
    RegistryRoot root;
    const char *longName;
    const char *shortName;
};

constexpr RootName kRoots[] = {
    {RegistryRoot::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RegistryRoot::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RegistryRoot::Users, "HKEY_USERS", "HKU"},
    {RegistryRoot::PerformanceData, "HKEY_PERFORMANCE_DATA", "HKPD"},
    {RegistryRoot::CurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
    {RegistryRoot::DynData, "HKEY_DYN_DATA", "HKDD"},
};

const QString kDwordPrefix = QStringLiteral("dword:");

QString normalisedKey(const QString &key)
{
    QStringList parts = QString(key).replace(u'/', u'\\').split(u'\\', Qt::SkipEmptyParts);
    for (QString &p : parts)
        p = p.trimmed();
    parts.removeAll(QString());
    return parts.join(u'\\');
}

} // namespace

bool IsPredefinedRegistryRoot(quint32 value)
{
    return value >= quint32(RegistryRoot::ClassesRoot) && value <= quint32(RegistryRoot::DynData);
}

QString RegistryRootName(RegistryRoot root)
{
    for (const RootName &r : kRoots) {
        if (r.root == root)
            return QLatin1String(r.longName);
    }
    return QString();
}

QString RegistryStore::DefaultFileName() { return paths::join(paths::configDir(), QStringLiteral("registry.ini")); }

RegistryStore::RegistryStore(const QString &fileName) : ini_(fileName, IniFile::Mode::WriteThrough) {}

bool RegistryStore::SplitPath(const QString &path, RegistryRoot &root, QString &key)
{
    const QString p = normalisedKey(path);
    const QString head = p.section(u'\\', 0, 0);
    for (const RootName &r : kRoots) {
        if (head.compare(QLatin1String(r.longName), Qt::CaseInsensitive) == 0
            || head.compare(QLatin1String(r.shortName), Qt::CaseInsensitive) == 0) {
            root = r.root;
            key = p.section(u'\\', 1);
            return true;
        }
    }
    return false;
}

QString RegistryStore::section(RegistryRoot root, const QString &key)
{
    const QString k = normalisedKey(key);
    return k.isEmpty() ? RegistryRootName(root) : RegistryRootName(root) + u'\\' + k;
}

QString RegistryStore::entry(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("@");
    if (name.contains(u'=') || name.contains(u'\n') || name.contains(u'\r') || name.trimmed() != name
        || name.startsWith(u';') || name.startsWith(u'['))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    return name;
}

bool RegistryStore::KeyExists(RegistryRoot root, const QString &key) const
{
    const QString s = section(root, key);
    for (const QString &name : ini_.ReadSections()) {
        if ((name.compare(s, Qt::CaseInsensitive) == 0 || name.startsWith(s + u'\\', Qt::CaseInsensitive))
            && ini_.SectionExists(name))
            return true;
    }
    return false;
}

bool RegistryStore::ValueExists(RegistryRoot root, const QString &key, const QString &name) const
{
    return ini_.ValueExists(section(root, key), name.isEmpty() ? QStringLiteral("@") : name);
}

QStringList RegistryStore::ValueNames(RegistryRoot root, const QString &key) const
{
    QStringList names = ini_.ReadSection(section(root, key));
    for (QString &n : names) {
        if (n == u'@')
            n.clear();
    }
    return names;
}

QString RegistryStore::raw(RegistryRoot root, const QString &key, const QString &name, bool &found) const
{
    const QString s = section(root, key);
    const QString e = name.isEmpty() ? QStringLiteral("@") : name;
    found = ini_.ValueExists(s, e);
    return found ? ini_.ReadRawString(s, e, QString()) : QString();
}

QString RegistryStore::ReadString(RegistryRoot root, const QString &key, const QString &name) const
{
    bool found = false;
    const QString value = raw(root, key, name, found);
    if (found && value.startsWith(kDwordPrefix, Qt::CaseInsensitive))
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2);
    return value;
}

int RegistryStore::ReadInteger(RegistryRoot root, const QString &key, const QString &name) const
{
    bool found = false;
    const QString value = raw(root, key, name, found);
    if (!found)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (!value.startsWith(kDwordPrefix, Qt::CaseInsensitive))
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    bool ok = false;
    const uint n = value.mid(kDwordPrefix.size()).trimmed().toUInt(&ok, 16);
    if (!ok)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    return static_cast<int>(n);
}

void RegistryStore::WriteString(RegistryRoot root, const QString &key, const QString &name, const QString &value)
{
    const QString e = entry(name);
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    ini_.WriteString(section(root, key), e, u'"' + value + u'"');
}

void RegistryStore::WriteInteger(RegistryRoot root, const QString &key, const QString &name, int value)
{
    ini_.WriteString(section(root, key), entry(name),
                     kDwordPrefix + QStringLiteral("%1").arg(static_cast<uint>(value), 8, 16, QLatin1Char('0')));
}

void RegistryStore::DeleteValue(RegistryRoot root, const QString &key, const QString &name)
{
    ini_.DeleteKey(section(root, key), name.isEmpty() ? QStringLiteral("@") : name);
}

void RegistryStore::DeleteKey(RegistryRoot root, const QString &key)
{
    const QString s = section(root, key);
    for (const QString &name : ini_.ReadSections()) {
        if (name.compare(s, Qt::CaseInsensitive) == 0 || name.startsWith(s + u'\\', Qt::CaseInsensitive))
            ini_.EraseSection(name);
    }
}

} // namespace platform
