/*
 * Gives tests a working database host that lives entirely inside a temporary folder. Constructing
 * TestDbHost fills in the settings, prepares the folders, redirects the program directory and
 * registers the object with SetDbHost, so code that asks the host for settings, messages or
 * progress reaches this object. What it is told ends up in public string lists, which the test
 * reads afterwards. The program directory and the registered host are shared by the whole process,
 * so two of these hosts must not be alive at once. Scripts have to be written after construction
 * and before the code that reads them runs.
 */
#pragma once
// A database host for the tests: settings pointing into a temporary folder,
// messages, trace lines and status texts recorded instead of shown, and small
// creation and update scripts in the program folder's sql/.

#include "CommonSql/DbDef.h"
#include "CommonSql/DbHost.h"
#include "platform/core/Paths.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <ostream>

#include "tests/support/PrintQString.h"

// Writes one text per call into a single list, so a test can compare the order of the calls as
// well as their arguments: SetMax(3), Show(), StepIt() leaves "max 3", "show", "step".
struct TestProgress : TDbProgress {
    // Not owned. It points to the host's progress list, which therefore has to outlive this object
    // and stays readable after it is gone.
    QStringList *log;
    explicit TestProgress(QStringList *l) : log(l) {}
    void SetMax(int steps) override { *log << QStringLiteral("max %1").arg(steps); }
    void SetCaption(const QString &c) override { *log << QStringLiteral("caption ") + c; }
    void SetInfo(const QString &t) override { *log << QStringLiteral("info ") + t; }
    void SetGauge(const QString &t) override { *log << QStringLiteral("gauge ") + t; }
    void Show() override { *log << QStringLiteral("show"); }
    void StepIt() override { *log << QStringLiteral("step"); }
    void Close() override { *log << QStringLiteral("close"); }
};

class TestDbHost : public TDbHost {
public:
    // Declared first, so it is destroyed after the other members; the paths in the settings are
    // built from it.
    testsupport::TempDir dir;
    // Returned by value from Settings(), so a test may change a field after construction and the
    // next call picks it up.
    TDbSettings settings;
    QStringList messages;   // "plain|dlg <kind>: text"
    QStringList traces;
    QStringList status;
    QStringList progress;

    TestDbHost()
    {
        // A folder path takes the place of a server name here, and instanceFolder() returns the
        // same path. The constructor does not create this folder.
        settings.DbHostName = dir.file(QStringLiteral("instance/QUELMIRA"));
        settings.BackupPath = dir.file(QStringLiteral("Backup"));
        settings.BackupServiceDataPath = dir.file(QStringLiteral("service"));
        settings.BackupServiceLocalDataPath = dir.file(QStringLiteral("service/local"));
        settings.UseBackupService = false;
        settings.IniFile = dir.file(QStringLiteral("quelmira.ini"));
        settings.InstIniFile = dir.file(QStringLiteral("program/quelmirainst.ini"));
        settings.DatabaseVersion = QStringLiteral("6.40");
        QDir().mkpath(settings.BackupPath);
        QDir().mkpath(dir.file(QStringLiteral("program/sql")));
        platform::paths::setProgramDir(dir.file(QStringLiteral("program")));
        // Registered last, so the settings and folders are complete before the host can be
        // reached.
        SetDbHost(this);
    }
    ~TestDbHost() override
    {
        // Unregistered before the members go, so no pointer to a destroyed host is left behind.
        SetDbHost(nullptr);
        platform::paths::setProgramDir(QString());
    }

    TDbSettings Settings() const override { return settings; }
    void PlainMessage(const QString &text, TDbMsgKind kind, int) override
    {
        // The text is appended after arg() has run, so a "%1" inside a message is kept and not
        // taken for a placeholder.
        messages << QStringLiteral("plain %1: ").arg(int(kind)) + text;
    }
    int MessageDlg(const QString &text, TDbMsgKind kind, TDbMsgButtons, int) override
    {
        messages << QStringLiteral("dlg %1: ").arg(int(kind)) + text;
        // Answers OK at once whichever buttons were offered, so the calling code goes on along its
        // OK path and nothing waits for a user.
        return DbMrOK;
    }
    void Trace(const QString &text, const char *, int) override { traces << text; }
    void StatusText(QWidget *, const QString &text) override { status << text; }
    std::unique_ptr<TDbProgress> NewProgress() override { return std::make_unique<TestProgress>(&progress); }

    QString script(const QString &name) const { return dir.file(QStringLiteral("program/sql/") + name); }
    void writeScript(const QString &name, const QString &text) const
    {
        QFile f(script(name));
        // Truncate lets a test replace a default script with its own text under the same name.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toUtf8());
    }
    // Small stand-ins for the shipped scripts, at version 6.40.
    void writeDefaultScripts() const
    {
        writeScript(QStringLiteral("CreateCommonDbDefaultItems.sql"),
                    QStringLiteral("-- version 6.40\n"
                                   "CREATE TABLE rv_besreg (idfornr INTEGER NOT NULL, idbesnr INTEGER NOT NULL,"
                                   " bebesnamn TEXT COLLATE SV_CI, kdappl1 BOOLEAN NOT NULL DEFAULT 0,"
                                   " kdappl3 BOOLEAN NOT NULL DEFAULT 0, kdimport BOOLEAN NOT NULL DEFAULT 0,"
                                   " PRIMARY KEY (idfornr, idbesnr));\nGO\n"));
        // Two version blocks: rv_rasins belongs to 6.36 and rv_ktovar to 6.40, so the tables
        // present tell which blocks have run. IF NOT EXISTS lets a block run again without an
        // error.
        writeScript(QStringLiteral("UpdateCommonDbItems.sql"),
                    QStringLiteral("-- version 6.36\nCREATE TABLE IF NOT EXISTS rv_rasins (kdras INTEGER PRIMARY KEY);\n"
                                   "-- version 6.40\nCREATE TABLE IF NOT EXISTS rv_ktovar (kdtyp INTEGER);\n"));
        writeScript(QStringLiteral("CreateSeDbDefaultItems.sql"),
                    QStringLiteral("-- version 6.40\n"
                                   "CREATE TABLE rv_besupp (idfornr INTEGER NOT NULL, idbesnr INTEGER NOT NULL);\nGO\n"
                                   "CREATE TABLE rv_bestyp (idqlmst INTEGER PRIMARY KEY, benamn TEXT);\nGO\n"));
        writeScript(QStringLiteral("UpdateSeDbItems.sql"),
                    QStringLiteral("-- version 6.40\nCREATE TABLE IF NOT EXISTS rv_besudf (idudfst INTEGER PRIMARY KEY);\n"));
    }
    QString instanceFolder() const { return settings.DbHostName; }
    bool hasMessage(const QString &part) const
    {
        // A substring match, so the test need not know the "plain 1: " prefix that the recorder
        // puts in front.
        for (const QString &m : messages)
            if (m.contains(part))
                return true;
        return false;
    }
};
