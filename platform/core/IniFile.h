#pragma once
// INI files with the semantics of the Windows profile functions: sections and
// keys are found without regard to case; the order of sections and keys and
// every line the file holds besides them (comments, blank lines, lines without
// "=") are kept when the file is written back; values are read with their
// surrounding blanks and one pair of enclosing quotes removed.
//
// A key is looked up in the first section of its name only. Files are read
// as UTF-16 when they start with its byte-order mark, otherwise line by line:
// a well-formed UTF-8 line as UTF-8, any other line as code page 1252 (files
// of the Windows generation, or one line edited there); always written as UTF-8,
// beside the old file and renamed over it when complete (FileReplace.h): a
// save that fails (a full disk, a read-only folder) leaves the old file as it
// was, raises EIniFileException with the Swedish reason and tells the write-
// failure handler, once for a file until a save of it succeeds again. Writing
// a key the very line it has already changes nothing and saves nothing. A file that uses
// CR LF line ends keeps them. A missing file reads as empty; the file and its
// folder are created by the first save.
//
// Two modes:
//  - Buffered: the file is read once; changes stay in memory until
//    UpdateFile() (like a memory INI file).
//  - WriteThrough: every write goes to disk at once and every read first
//    re-reads the file when it changed on disk, so several objects and
//    processes on one file see each other's writes (the behaviour of the
//    Windows profile functions). The settings object (TGlobals) and every
//    other reader/writer of the shared settings files use this mode.
//
// Text forms of the typed values:
//  - integer: decimal, read also as hexadecimal with "0x" or "$"; a value that
//    is no integer reads as the default;
//  - Boolean: written "1"/"0"; read as true for any non-zero integer, the
//    default when the value is no integer;
//  - real: written with the Swedish decimal comma ("0,1", 15 significant
//    digits); read with a comma or a point;
//  - date: "yyyy-MM-dd"; date-time: "yyyy-MM-dd HH:mm:ss" (read also without
//    seconds, without time, or with "T" between date and time);
//  a value that does not convert reads as the default.
//
// Section existence follows the Windows profile rule: a section exists when it
// holds at least one key.

#include "platform/core/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace platform {

// Raised when an INI file cannot be written.
class EIniFileException : public Exception {
    using Exception::Exception;
};

class IniFile {
public:
    enum class Mode { Buffered, WriteThrough };

    explicit IniFile(const QString &fileName, Mode mode = Mode::Buffered);

    const QString &FileName() const { return fileName_; }
    Mode mode() const { return mode_; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    // The value as stored (blanks trimmed, enclosing quotes kept).
    QString ReadRawString(const QString &section, const QString &key, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    void WriteInteger(const QString &section, const QString &key, int value);
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    void WriteBool(const QString &section, const QString &key, bool value);
    double ReadFloat(const QString &section, const QString &key, double defaultValue) const;
    void WriteFloat(const QString &section, const QString &key, double value);
    QDate ReadDate(const QString &section, const QString &key, const QDate &defaultValue) const;
    void WriteDate(const QString &section, const QString &key, const QDate &value);
    QDateTime ReadDateTime(const QString &section, const QString &key, const QDateTime &defaultValue) const;
    void WriteDateTime(const QString &section, const QString &key, const QDateTime &value);

    // Key names of a section, in file order (first spelling of each).
    QStringList ReadSection(const QString &section) const;
    // Section names, in file order.
    QStringList ReadSections() const;
    // "key=value" for every key of the section (values as ReadString gives them).
    QStringList ReadSectionValues(const QString &section) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);

    // Writes the file (Buffered mode); raises EIniFileException on failure.
    void UpdateFile();

    // Told of a failed save: the file and the Swedish text of the failure.
    // Settings are saved from many places that go on after a failure; the
    // handler is how the user hears of it, once per file until a save of it
    // succeeds. None by default; returns the handler it replaces.
    using WriteFailureHandler = std::function<void(const QString &fileName, const QString &text)>;
    static WriteFailureHandler SetWriteFailureHandler(WriteFailureHandler handler);
    // Drops unsaved changes and reads the file again.
    void Reload();
    bool Modified() const { return modified_; }

    // The typed text forms, shared with other readers of these files.
    static bool ParseInteger(const QString &text, int &value);
    static bool ParseFloat(const QString &text, double &value);
    static QString FormatFloat(double value);
    static QDate ParseDate(const QString &text);
    static QDateTime ParseDateTime(const QString &text);

private:
    struct Line {
        enum Kind { Section, Key, Other } kind = Other;
        QString text;   // the line as stored (regenerated when a key changes)
        QString name;   // section or key name
        QString value;  // raw value (trimmed) of a key line
    };
    struct Stamp {
        bool exists = false;
        qint64 device = 0, inode = 0, size = 0, mtimeNs = 0;
        bool operator==(const Stamp &) const = default;
    };

    void load() const;
    void refresh() const;     // WriteThrough: reload when the file changed
    void afterWrite();        // WriteThrough: save now
    Stamp currentStamp() const;
    void save();
    const Line *findKey(const QString &section, const QString &key) const;
    int findKeyIndex(const QString &section, const QString &key) const;
    bool sectionMatches(int sectionIndex, const QString &section) const;
    int firstSectionIndex(const QString &section) const;

    QString fileName_;
    Mode mode_;
    mutable std::vector<Line> lines_;
    mutable Stamp stamp_;
    mutable bool crlf_ = false;
    mutable bool modified_ = false;
};

} // namespace platform
