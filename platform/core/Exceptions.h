#pragma once
// The exception family the whole program raises. Like the platform it stands
// in for, the program declares no exception classes of its own: it raises the
// general `Exception` with a Swedish text, or the silent `EAbort` to leave an
// operation without a message. The database layer also raises the fixed-text
// database, range and file errors below.

#include <QString>
#include <exception>
#include <string>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.c_str(); }
    // Help context number carried to the message box, 0 for none.
    int helpContext = 0;

private:
    QString message_;
    std::string utf8_;
};

// The silent abort: a handler vetoes an action by throwing it; the operation
// boundary swallows it without showing anything.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

class EDatabaseError : public Exception { using Exception::Exception; };
// A required field left empty ("Field 'X' must have a value"): a database error
// by its words that refuses the value as it stands; the database took no harm
// and nothing typed is lost by dropping an empty text.
class ERequiredField : public EDatabaseError { using EDatabaseError::EDatabaseError; };
class ERangeError : public Exception { using Exception::Exception; };
class EConvertError : public Exception { using Exception::Exception; };
class EFOpenError : public Exception { using Exception::Exception; };
class EFCreateError : public Exception { using Exception::Exception; };

// Leaves the current operation silently.
[[noreturn]] inline void Abort() { throw EAbort(); }

} // namespace platform
