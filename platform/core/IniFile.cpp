/*
 * Keeps an INI file as a list of its text lines, so that comments, blank lines and unrecognised
 * lines survive a save. Typed reads parse what ReadString returns and typed writes hand formatted
 * text to WriteString. Names are compared without regard to case. In WriteThrough mode an access
 * first reloads the file if its stamp has changed, and a change is saved at once; otherwise
 * changes wait in memory for UpdateFile. A failed save is told to one process-wide handler, then
 * thrown as EIniFileException.
 */
#include "platform/core/IniFile.h"

#include "platform/core/FileReplace.h"
#include "platform/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QSet>

#include <sys/stat.h>

#include <utility>

namespace platform {
namespace {

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString unquoted(const QString &value)
{
    // One matching outer pair is taken off, so ""x"" becomes "x". A lone quote is too short to be
    // a pair and stays.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// A value must stay on its line: line breaks would start new entries.
QString oneLine(const QString &value)
{
    QString v = value;
    // The pair goes first, so that a Windows line break becomes one space and not two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

// The files whose last save failed and whose failure was told.
struct FailureNotices {
    // Guards both members below, which all IniFile objects share.
    QMutex mutex;
    // Absolute paths, each from its first told failure until a save succeeds or the handler is
    // changed.
    QSet<QString> told;
    IniFile::WriteFailureHandler handler;
};

FailureNotices &failureNotices()
{
    static FailureNotices notices;
    return notices;
}

// A relative and an absolute name of one file give the same key; links are not resolved.
QString noticeKey(const QString &fileName) { return QFileInfo(fileName).absoluteFilePath(); }

void tellWriteFailure(const QString &fileName, const QString &text)
{
    // The handler is copied under the lock and called outside it, so it may itself save an IniFile
    // or change the handler without a deadlock.
    IniFile::WriteFailureHandler handler;
    {
        FailureNotices &n = failureNotices();
        const QMutexLocker lock(&n.mutex);
        if (!n.handler || n.told.contains(noticeKey(fileName)))
            return;
        // Noted before the call: a save of the same file that fails inside the handler does not
        // call it again.
        n.told.insert(noticeKey(fileName));
        handler = n.handler;
    }
    handler(fileName, text);
}

void clearWriteFailure(const QString &fileName)
{
    FailureNotices &n = failureNotices();
    const QMutexLocker lock(&n.mutex);
    // The next failure of this file is told anew.
    n.told.remove(noticeKey(fileName));
}

} // namespace

IniFile::WriteFailureHandler IniFile::SetWriteFailureHandler(WriteFailureHandler handler)
{
    FailureNotices &n = failureNotices();
    const QMutexLocker lock(&n.mutex);
    // A new handler hears of files that still fail, even if the former one was told. The former is
    // returned so that the caller can put it back.
    n.told.clear();
    return std::exchange(n.handler, std::move(handler));
}

IniFile::IniFile(const QString &fileName, Mode mode) : fileName_(fileName), mode_(mode) { load(); }

IniFile::Stamp IniFile::currentStamp() const
{
    Stamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(fileName_).constData(), &st) == 0) {
        s.exists = true;
        s.device = static_cast<qint64>(st.st_dev);
        // ReplaceFile puts a new file in place at each save, so the inode can show a change that
        // left size and time alike.
        s.inode = static_cast<qint64>(st.st_ino);
        s.size = static_cast<qint64>(st.st_size);
        s.mtimeNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return s;
}

void IniFile::load() const
{
    // Unsaved changes are dropped here. A file that is missing or can't be opened leaves an empty
    // list and raises nothing.
    lines_.clear();
    modified_ = false;
    crlf_ = false;
    // Taken before the bytes are read: a change during the reading then shows as a differing stamp
    // at the next refresh() instead of going unnoticed.
    stamp_ = currentStamp();
    QFile file(fileName_);
    if (!stamp_.exists || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const QString text = DecodeUtf8Or1252(bytes);
    // One CRLF anywhere makes save() end every line with CRLF.
    crlf_ = text.contains(QLatin1String("\r\n"));
    QStringList rows = text.split(u'\n');
    // "a\nb\n" splits into "a", "b" and an empty piece. save() ends each line itself, so keeping
    // that piece would add a blank line at every save.
    if (!rows.isEmpty() && rows.back().isEmpty())
        rows.removeLast();
    // Entries above the first header stay plain text and are not found as keys.
    bool inSection = false;
    lines_.reserve(rows.size());
    for (QString row : rows) {
        if (row.endsWith(u'\r'))
            row.chop(1);
        Line line;
        line.text = row;
        const QString trimmed = row.trimmed();
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            line.kind = Line::Section;
            // In "[Main]" close is 5 and the 4 characters after the bracket are the name. Without
            // a closing bracket the rest of the line is taken.
            line.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
            inSection = true;
        } else if (inSection && !trimmed.startsWith(u';')) {
            const qsizetype eq = trimmed.indexOf(u'=');
            // The first equals sign divides: "a=b=c" is key "a" with value "b=c". A line without
            // one, or starting with one, stays plain text.
            if (eq > 0) {
                line.name = trimmed.left(eq).trimmed();
                if (!line.name.isEmpty()) {
                    line.kind = Line::Key;
                    line.value = trimmed.mid(eq + 1).trimmed();
                }
            }
        }
        lines_.push_back(std::move(line));
    }
}

void IniFile::refresh() const
{
    // In the other mode the file is read only on construction and by Reload(). A reload drops a
    // change whose save had failed.
    if (mode_ == Mode::WriteThrough && !(currentStamp() == stamp_))
        load();
}

void IniFile::afterWrite()
{
    // Set before saving, so it remains true when save() throws.
    modified_ = true;
    if (mode_ == Mode::WriteThrough)
        save();
}

void IniFile::Reload() { load(); }

void IniFile::UpdateFile() { save(); }

void IniFile::save()
{
    const QString eol = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const Line &line : lines_) {
        text += line.text;
        text += eol;
    }
    try {
        // Saved as UTF-8, whatever encoding the file was read in.
        ReplaceFile(fileName_, text.toUtf8(), MissingFolder::Create);
    } catch (const EFileWriteError &e) {
        // Told before the throw, so the handler hears of it even if the caller swallows the
        // exception. The lines stay in memory and modified_ is left as it was.
        tellWriteFailure(fileName_, e.message());
        throw EIniFileException(e.message());
    }
    clearWriteFailure(fileName_);
    // Takes in the program's own write; otherwise the next refresh() would read the file back for
    // nothing.
    stamp_ = currentStamp();
    modified_ = false;
}

bool IniFile::sectionMatches(int i, const QString &section) const
{
    return lines_[i].kind == Line::Section && sameName(lines_[i].name, section);
}

int IniFile::firstSectionIndex(const QString &section) const
{
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        if (sectionMatches(i, section))
            return i;
    }
    return -1;
}

// Only the first section of a name counts (as with the Windows profile
// functions); a later section of the same name is not searched.
int IniFile::findKeyIndex(const QString &section, const QString &key) const
{
    const int at = firstSectionIndex(section);
    if (at < 0)
        return -1;
    for (int i = at + 1; i < static_cast<int>(lines_.size()) && lines_[i].kind != Line::Section; ++i) {
        if (lines_[i].kind == Line::Key && sameName(lines_[i].name, key))
            return i;
    }
    return -1;
}

const IniFile::Line *IniFile::findKey(const QString &section, const QString &key) const
{
    const int i = findKeyIndex(section, key);
    // Points into lines_, so it holds only until the next change or reload.
    return i < 0 ? nullptr : &lines_[i];
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    refresh();
    const Line *line = findKey(section, key);
    // Quotes are taken off the stored value, not the default. A key with an empty value gives an
    // empty text, not the default.
    return line ? unquoted(line->value) : defaultValue;
}

QString IniFile::ReadRawString(const QString &section, const QString &key, const QString &defaultValue) const
{
    refresh();
    const Line *line = findKey(section, key);
    return line ? line->value : defaultValue;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // load() stores names trimmed, so an untrimmed key would never be found again and would be
    // added at each write.
    const QString name = key.trimmed();
    if (name.isEmpty())
        return;
    refresh();
    const QString v = oneLine(value);
    const int existing = findKeyIndex(section, name);
    if (existing >= 0) {
        Line &line = lines_[existing];
        // Keeps the spelling the name has in the file. A line such as "a = 1" differs from "a=1"
        // and is rewritten once, without its spaces.
        const QString text = line.name + u'=' + v;
        if (line.text == text)
            return;   // the line stands as written: nothing to save (a full disk keeps quiet)
        line.value = v.trimmed();
        line.text = text;
        afterWrite();
        return;
    }
    Line line;
    line.kind = Line::Key;
    line.name = name;
    // Trimmed as load() would do, so that a read gives the same before and after a reload.
    line.value = v.trimmed();
    line.text = name + u'=' + v;
    // After the last non-blank line of the first section of that name.
    const int sectionAt = firstSectionIndex(section);
    if (sectionAt >= 0) {
        // With the header at 4, a key at 5, a blank line at 6 and the next header at 7, the entry
        // goes in at 6 and the blank line still parts the sections.
        int insertAt = sectionAt + 1;
        for (int i = sectionAt + 1; i < static_cast<int>(lines_.size()) && lines_[i].kind != Line::Section; ++i) {
            if (!isBlank(lines_[i].text))
                insertAt = i + 1;
        }
        lines_.insert(lines_.begin() + insertAt, std::move(line));
    } else {
        // A new section is parted from what stands above it by one blank line.
        if (!lines_.empty() && !isBlank(lines_.back().text))
            lines_.push_back(Line{});
        Line header;
        header.kind = Line::Section;
        header.name = oneLine(section).trimmed();
        header.text = u'[' + header.name + u']';
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(line));
    }
    afterWrite();
}

// Takes an optional sign, then decimal digits or hexadecimal ones after "0x" or "$". On failure
// `value` is left untouched.
bool IniFile::ParseInteger(const QString &text, int &value)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    // A bare "0x" stays decimal and fails at the x below.
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && t.size() > 2) {
        t.remove(0, 2);
        base = 16;
    } else if (t.startsWith(u'$')) {
        t.remove(0, 1);
        base = 16;
    }
    if (t.isEmpty())
        return false;
    for (QChar c : t) {
        // Checked by hand because toLongLong would take a second sign, as in "--5". The limit at
        // 0x7F shuts out digits of other scripts, which isDigit accepts.
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c))) || c.unicode() > 0x7F)
            return false;
    }
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    const qlonglong signedValue = negative ? -n : n;
    // An unsigned 32-bit pattern is taken as its signed twin: "$80000000" is 2147483648 and gives
    // -2147483648. With a minus sign the ordinary range check applies.
    if (base == 16 && !negative && signedValue <= 0xFFFFFFFFLL && signedValue > 0x7FFFFFFFLL) {
        value = static_cast<int>(static_cast<quint32>(signedValue)); // "$FFFFFFFF" is -1
        return true;
    }
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

bool IniFile::ParseFloat(const QString &text, double &value)
{
    QString t = text.trimmed();
    // Comma and point both serve as the decimal sign, and at most one may occur: "1,5" is 1.5,
    // while "1.234,5" is refused.
    if (t.isEmpty() || t.count(u',') + t.count(u'.') > 1)
        return false;
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

QString IniFile::FormatFloat(double value)
{
    // Fifteen digits hide binary noise: 0.1 + 0.2 is written "0,3". Some doubles therefore do not
    // come back bit for bit.
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', u',');
    return text;
}

QDate IniFile::ParseDate(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

QDateTime IniFile::ParseDateTime(const QString &text)
{
    QString t = text.trimmed();
    // "2024-05-01T08:30" is read like the form with a space. A date alone gives midnight.
    t.replace(u'T', u' ');
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return {};
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    int value = defaultValue;
    // The empty default fails to parse, so a missing key and an unreadable value both end in
    // defaultValue.
    return ParseInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any integer but 0 is true; a word such as "true" is no integer and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double IniFile::ReadFloat(const QString &section, const QString &key, double defaultValue) const
{
    double value = defaultValue;
    return ParseFloat(ReadString(section, key, QString()), value) ? value : defaultValue;
}

void IniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    WriteString(section, key, FormatFloat(value));
}

QDate IniFile::ReadDate(const QString &section, const QString &key, const QDate &defaultValue) const
{
    const QDate d = ParseDate(ReadString(section, key, QString()));
    return d.isValid() ? d : defaultValue;
}

void IniFile::WriteDate(const QString &section, const QString &key, const QDate &value)
{
    // An invalid date becomes an empty text, which ReadDate answers with its default.
    WriteString(section, key, value.toString(QStringLiteral("yyyy-MM-dd")));
}

QDateTime IniFile::ReadDateTime(const QString &section, const QString &key, const QDateTime &defaultValue) const
{
    const QDateTime dt = ParseDateTime(ReadString(section, key, QString()));
    return dt.isValid() ? dt : defaultValue;
}

void IniFile::WriteDateTime(const QString &section, const QString &key, const QDateTime &value)
{
    // Milliseconds are dropped.
    WriteString(section, key, value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QStringList IniFile::ReadSection(const QString &section) const
{
    refresh();
    QStringList keys;
    const int at = firstSectionIndex(section);
    if (at < 0)
        return keys;
    for (int i = at + 1; i < static_cast<int>(lines_.size()) && lines_[i].kind != Line::Section; ++i) {
        const Line &line = lines_[i];
        // A repeated key is listed once, in its first spelling, which is also the entry
        // findKeyIndex finds.
        if (line.kind == Line::Key && !keys.contains(line.name, Qt::CaseInsensitive))
            keys << line.name;
    }
    return keys;
}

QStringList IniFile::ReadSections() const
{
    refresh();
    QStringList sections;
    for (const Line &line : lines_) {
        if (line.kind == Line::Section && !sections.contains(line.name, Qt::CaseInsensitive))
            sections << line.name;
    }
    return sections;
}

QStringList IniFile::ReadSectionValues(const QString &section) const
{
    QStringList values;
    // Each ReadString may reload the file; a key removed meanwhile then gives an empty value.
    for (const QString &key : ReadSection(section))
        values << key + u'=' + ReadString(section, key, QString());
    return values;
}

// A header without keys counts as no section.
bool IniFile::SectionExists(const QString &section) const { return !ReadSection(section).isEmpty(); }

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    refresh();
    return findKey(section, key) != nullptr;
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    refresh();
    bool removed = false;
    // Repeated until none is left in the section; otherwise a duplicate further down would come
    // into force.
    for (int i; (i = findKeyIndex(section, key)) >= 0;) {
        lines_.erase(lines_.begin() + i);
        removed = true;
    }
    if (removed)
        afterWrite();
}

void IniFile::EraseSection(const QString &section)
{
    refresh();
    bool removed = false;
    // Erases every section of the name, not just the first: a later one would otherwise become the
    // one that lookups find.
    for (int i = 0; i < static_cast<int>(lines_.size());) {
        if (!sectionMatches(i, section)) {
            ++i;
            continue;
        }
        // The header and its lines up to its last non-blank one; the blank
        // lines that separate it from the next section stay.
        int last = i;
        for (int j = i + 1; j < static_cast<int>(lines_.size()) && lines_[j].kind != Line::Section; ++j) {
            if (!isBlank(lines_[j].text))
                last = j;
        }
        // i stays put, since the line after the erased block now stands there.
        lines_.erase(lines_.begin() + i, lines_.begin() + last + 1);
        // Avoid a doubled blank line where the section stood.
        if (i > 0 && isBlank(lines_[i - 1].text) && (i == static_cast<int>(lines_.size()) || isBlank(lines_[i].text))) {
            lines_.erase(lines_.begin() + i - 1);
            // The lines moved up by one, so i steps back to the same line.
            --i;
        }
        removed = true;
    }
    // Nothing found means no write, and so no possible save failure.
    if (removed)
        afterWrite();
}

} // namespace platform
