#pragma once
// The warnings Qt writes while an object of this class lives, instead of on
// the error output: debug and info lines left out, and the offscreen
// platform's notes on what it cannot do (raising a window and the like).

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

class QtWarnings {
public:
    QtWarnings()
    {
        seen().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith(QLatin1String("This plugin does not support")))
                seen() << text;
        });
    }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    QtWarnings(const QtWarnings &) = delete;
    QtWarnings &operator=(const QtWarnings &) = delete;

    QStringList texts() const { return seen(); }

private:
    static QStringList &seen()
    {
        static QStringList texts;
        return texts;
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace testsupport
