#include "platform/core/VersionInfo.h"

#include "platform/core/FileReplace.h"
#include "platform/core/IniFile.h"

#include <QFileInfo>

#include <utility>

namespace platform::version {
namespace {
#include "VersionBlocks.inc"

const QString kSection = QStringLiteral("Version");

template <std::size_t N>
Block makeBlock(const VersionField (&fields)[N])
{
    Block block;
    for (const VersionField &f : fields)
        block.values.append({QString::fromUtf16(f.first), QString::fromUtf16(f.second)});
    return block;
}
} // namespace

QString Block::value(const QString &name) const
{
    for (const auto &v : values) {
        if (v.first.compare(name, Qt::CaseInsensitive) == 0)
            return v.second;
    }
    return QString();
}

QString Block::iniText() const
{
    QString text = u'[' + kSection + QStringLiteral("]\n");
    for (const auto &v : values)
        text += v.first + u'=' + v.second + u'\n';
    return text;
}

const Block &Quelmira()
{
    static const Block block = makeBlock(kQuelmiraBlock);
    return block;
}

const Block &Velkatun()
{
    static const Block block = makeBlock(kVelkatunBlock);
    return block;
}

QString VersionFileFor(const QString &programFile)
{
    const QFileInfo info(programFile);
    QString name = info.fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return info.path() + u'/' + name + QStringLiteral(".version");
}

QString ReadVersionValue(const QString &programFile, const QString &name)
{
    if (programFile.isEmpty() || name.isEmpty())
        return QString();
    const QString file = VersionFileFor(programFile);
    if (!QFileInfo(file).isFile())
        return QString();
    return IniFile(file).ReadString(kSection, name, QString());
}

bool WriteVersionFile(const QString &programFile, const Block &block)
{
    try {
        ReplaceFile(VersionFileFor(programFile), block.iniText().toUtf8());
        return true;
    } catch (const EFileWriteError &) {
        return false;
    }
}

} // namespace platform::version
