#include "platform/dbf/DbfTable.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Paths.h"
#include "platform/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform::dbf {
namespace {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr char kFieldTerminator = 0x0D;
constexpr char kMemoEnd = 0x1A;

quint32 le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

quint16 le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | (u[1] << 8));
}

QByteArray rightTrimmed(QByteArray bytes)
{
    qsizetype n = bytes.size();
    while (n > 0 && (bytes[n - 1] == ' ' || bytes[n - 1] == '\0'))
        --n;
    bytes.truncate(n);
    return bytes;
}

bool isDosLetter(unsigned char b)
{   // å ä ö Å Ä Ö in 437 and 850
    return b == 0x86 || b == 0x84 || b == 0x94 || b == 0x8F || b == 0x8E || b == 0x99;
}

bool isWindowsLetter(unsigned char b)
{   // å ä ö Å Ä Ö in 1252
    return b == 0xE5 || b == 0xE4 || b == 0xF6 || b == 0xC5 || b == 0xC4 || b == 0xD6;
}

QString nativeName(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace

DbfTable::DbfTable(const QString &path) : path_(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Kan inte öppna filen %1").arg(nativeName(path)));
    data_ = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Kan inte läsa filen %1").arg(nativeName(path)));
    file.close();
    readHeader();
    readMemoFile();
    checkMemoPointers();
    chooseCodePage();
    First();
}

void DbfTable::fail(const QString &reason) const { throw Exception(reason); }

void DbfTable::readHeader()
{
    const QString name = nativeName(path_);
    const QString badHeader = QStringLiteral("Filen %1 har ett felaktigt filhuvud.").arg(name);
    if (data_.size() < kHeaderSize + 1)
        fail(badHeader);
    const char *h = data_.constData();
    version_ = static_cast<unsigned char>(h[0]);
    const int level = version_ & 0x07;
    if (level < 3 || level > 5)
        fail(badHeader);
    recordCount_ = int(le32(h + 4));
    headerLength_ = le16(h + 8);
    recordLength_ = le16(h + 10);
    if (le32(h + 4) > 0x7FFFFFFFu || headerLength_ < kHeaderSize + 1 || headerLength_ > data_.size() || recordLength_ < 1)
        fail(badHeader);

    int width = 1;
    int pos = kHeaderSize;
    while (true) {
        if (pos >= headerLength_)
            fail(badHeader);   // no terminator within the header
        if (h[pos] == kFieldTerminator)
            break;
        if (pos + kDescriptorSize > headerLength_)
            fail(badHeader);
        const char *d = h + pos;
        DbfField f;
        f.name = QString::fromLatin1(QByteArray(d, qstrnlen(d, 11))).trimmed().toUpper();
        f.type = static_cast<char>(QChar::fromLatin1(d[11]).toUpper().toLatin1());
        f.length = static_cast<unsigned char>(d[16]);
        f.decimals = static_cast<unsigned char>(d[17]);
        f.offset = width - 1;
        if (f.name.isEmpty() || f.length == 0)
            fail(badHeader);
        width += f.length;
        fields_.append(f);
        pos += kDescriptorSize;
    }
    if (fields_.isEmpty() || width > recordLength_)
        fail(badHeader);

    const qint64 needed = qint64(headerLength_) + qint64(recordCount_) * recordLength_;
    if (needed > data_.size())
        fail(QStringLiteral("Filen %1 är avkortad: %2 poster väntades, men filen slutar efter %3.")
                 .arg(name)
                 .arg(recordCount_)
                 .arg((data_.size() - headerLength_) / recordLength_));
}

void DbfTable::readMemoFile()
{
    bool hasMemo = false;
    for (const DbfField &f : fields_)
        hasMemo = hasMemo || f.type == 'M';
    if (!hasMemo)
        return;
    const QFileInfo info(path_);
    const QString memoName = info.completeBaseName() + QStringLiteral(".DBT");
    memoPath_ = paths::findNoCase(info.absolutePath(), memoName);
    if (memoPath_.isEmpty())
        fail(QStringLiteral("Memofilen %1 till %2 saknas.")
                 .arg(nativeName(paths::join(info.absolutePath(), memoName)), nativeName(path_)));
    QFile file(memoPath_);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Kan inte öppna filen %1").arg(nativeName(memoPath_)));
    memo_ = file.readAll();
    if (memo_.size() < 512)
        fail(QStringLiteral("Memofilen %1 till %2 har ett felaktigt filhuvud.").arg(nativeName(memoPath_), nativeName(path_)));
    // dBase IV keeps its block size in the header; dBase III always uses 512.
    const int size = le16(memo_.constData() + 20);
    const bool dbase4 = (version_ & 0x08) != 0;   // 0x8B, 0xCB: dBase IV with memos
    memoBlockSize_ = (dbase4 && size >= 32) ? size : 512;
}

void DbfTable::checkMemoPointers()
{
    if (memo_.isEmpty())
        return;
    for (int r = 0; r < recordCount_; ++r) {
        if (record(r)[0] == '*')
            continue;
        for (int i = 0; i < fields_.size(); ++i) {
            if (fields_[i].type != 'M')
                continue;
            const QByteArray pointer = cell(i).trimmed();
            if (pointer.isEmpty())
                continue;
            bool ok = false;
            const qint64 block = pointer.toLongLong(&ok);
            const qint64 offset = block * memoBlockSize_;
            bool past = !ok || block < 0 || offset >= memo_.size();
            if (!past && memo_.mid(offset, 4) == QByteArray("\xFF\xFF\x08\x00", 4)) {
                if (offset + 8 > memo_.size() || offset + qint64(le32(memo_.constData() + offset + 4)) > memo_.size())
                    past = true;
            }
            if (past)
                fail(QStringLiteral("Memofältet %1 i post %2 av %3 pekar utanför memofilen %4.")
                         .arg(fields_[i].name)
                         .arg(r + 1)
                         .arg(nativeName(path_), nativeName(memoPath_)));
        }
    }
}

void DbfTable::chooseCodePage()
{
    const unsigned char mark = static_cast<unsigned char>(data_[29]);
    codePage_ = CodePageOfMark(mark);
    codePageGuessed_ = codePage_ == 0;
    if (!codePageGuessed_)
        return;
    QByteArray text;
    for (int r = 0; r < recordCount_; ++r) {
        if (record(r)[0] == '*')
            continue;
        const int saved = current_;
        current_ = r;
        for (int i = 0; i < fields_.size(); ++i) {
            if (fields_[i].type == 'C')
                text += cell(i);
            else if (fields_[i].type == 'M')
                text += memoBytes(i);
        }
        current_ = saved;
    }
    codePage_ = GuessCodePage(text);
}

int DbfTable::CodePageOfMark(unsigned char mark)
{
    switch (mark) {
    case 0x01: case 0x15: return 437;
    case 0x02: case 0x16: return 850;
    case 0x03: case 0x57: case 0x58: return 1252;
    default: return 0;
    }
}

int DbfTable::GuessCodePage(const QByteArray &textBytes)
{
    bool dos = false;
    for (char c : textBytes) {
        const auto b = static_cast<unsigned char>(c);
        if (isWindowsLetter(b))
            return 1252;
        dos = dos || isDosLetter(b);
    }
    return dos ? 850 : 1252;
}

QString DbfTable::decode(const QByteArray &bytes) const
{
    switch (codePage_) {
    case 437: return DecodeCp437(bytes);
    case 850: return DecodeCp850(bytes);
    default: return DecodeCp1252(bytes);
    }
}

int DbfTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const char *DbfTable::record(int index) const
{
    return data_.constData() + headerLength_ + qsizetype(index) * recordLength_;
}

QByteArray DbfTable::cell(int field) const
{
    const DbfField &f = fields_[field];
    return QByteArray(record(current_) + 1 + f.offset, f.length);
}

QByteArray DbfTable::memoBytes(int field) const
{
    bool ok = false;
    const qint64 block = cell(field).trimmed().toLongLong(&ok);
    if (!ok || block <= 0)
        return QByteArray();
    const qint64 offset = block * memoBlockSize_;
    if (offset + 8 <= memo_.size() && memo_.mid(offset, 4) == QByteArray("\xFF\xFF\x08\x00", 4)) {
        const qint64 length = le32(memo_.constData() + offset + 4);
        return length > 8 ? memo_.mid(offset + 8, length - 8) : QByteArray();
    }
    const qsizetype end = memo_.indexOf(kMemoEnd, offset);
    return memo_.mid(offset, (end < 0 ? memo_.size() : end) - offset);
}

void DbfTable::skipDeleted()
{
    while (current_ < recordCount_ && record(current_)[0] == '*')
        ++current_;
}

void DbfTable::First()
{
    current_ = 0;
    skipDeleted();
}

void DbfTable::Next()
{
    if (current_ < recordCount_)
        ++current_;
    skipDeleted();
}

QVariant DbfTable::value(const QString &name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? QVariant() : value(i);
}

QVariant DbfTable::value(int field) const
{
    if (Eof() || field < 0 || field >= fields_.size())
        return QVariant();
    const DbfField &f = fields_[field];
    switch (f.type) {
    case 'N':
    case 'F': {
        const QByteArray t = cell(field).trimmed();
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        if (f.decimals == 0) {
            const qint64 n = t.toLongLong(&ok);
            if (ok)
                return n;
        }
        const double d = t.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case 'D': {
        const QByteArray t = cell(field).trimmed();
        const QDate d = QDate::fromString(QString::fromLatin1(t), QStringLiteral("yyyyMMdd"));
        return t.size() == 8 && d.isValid() ? QVariant(d) : QVariant();
    }
    case 'L': {
        const QByteArray t = cell(field).trimmed();
        if (t.size() != 1)
            return QVariant();
        switch (t[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        default: return QVariant();
        }
    }
    case 'M': {
        const QByteArray bytes = memoBytes(field);
        return bytes.isEmpty() ? QVariant() : QVariant(decode(bytes));
    }
    default: {
        const QByteArray t = rightTrimmed(cell(field));
        return t.isEmpty() ? QVariant() : QVariant(decode(t));
    }
    }
}

QString DbfTable::text(int field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::Double: return QString::number(v.toDouble(), 'f', fields_[field].decimals);
    default: return v.toString();
    }
}

} // namespace platform::dbf
