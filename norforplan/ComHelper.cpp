/*
 * Builds and accesses string and 64-bit integer lists, throwing ComponentError for a negative size
 * or an index outside the list before anything is changed.
 */
#include "norforplan/ComXmlClient.h"

namespace norforplan {

namespace {
void checkIndex(qsizetype size, int index)
{
    // With three entries, 2 passes while 3 and -1 throw; an empty list rejects every index.
    if (index < 0 || index >= size)
        throw ComponentError(QStringLiteral("Index %1 utanför listan (0..%2)").arg(index).arg(size - 1));
}
} // namespace

QStringList ComHelper::NewBstrArray(int count)
{
    if (count < 0)
        throw ComponentError(QStringLiteral("Ogiltig liststorlek %1").arg(count));
    QStringList l;
    // reserve() only sets capacity, so the loop must append real entries before SetBstr can reach
    // an index.
    l.reserve(count);
    for (int i = 0; i < count; ++i)
        l << QString();
    return l;
}

QString ComHelper::GetBstr(const QStringList &list, int index)
{
    checkIndex(list.size(), index);
    return list.at(index);
}

void ComHelper::SetBstr(QStringList &list, int index, const QString &value)
{
    checkIndex(list.size(), index);
    list[index] = value;
}

QList<qint64> ComHelper::NewInt64Array(int count)
{
    if (count < 0)
        throw ComponentError(QStringLiteral("Ogiltig liststorlek %1").arg(count));
    return QList<qint64>(count, 0);
}

void ComHelper::SetInt64(QList<qint64> &list, int index, qint64 value)
{
    checkIndex(list.size(), index);
    list[index] = value;
}

} // namespace norforplan
