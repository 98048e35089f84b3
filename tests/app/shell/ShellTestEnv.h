#pragma once
// The program's databases for the shell tests: a database host whose
// instance and backup folders lie in a temporary folder, the shipped SQL
// scripts, Common created by the real lifecycle and herds created in it.

#include "CommonSql/DbDef.h"
#include "CommonSql/DbHost.h"
#include "platform/core/Paths.h"
#include "platform/core/VersionInfo.h"
#include "TestSupport.h"

#include <QDir>
#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

namespace shelltest {

class ShellDbHost : public TDbHost {
public:
    TDbSettings settings;
    QStringList messages;
    QStringList traces;

    explicit ShellDbHost(const QString &root)
    {
        settings.DbHostName = root + QStringLiteral("/instance/QUELMIRA");
        settings.BackupPath = root + QStringLiteral("/Backup");
        settings.BackupServiceDataPath = root + QStringLiteral("/service");
        settings.BackupServiceLocalDataPath = root + QStringLiteral("/service/local");
        settings.UseBackupService = false;
        settings.IniFile = root + QStringLiteral("/quelmira.ini");
        settings.InstIniFile = root + QStringLiteral("/quelmirainst.ini");
        settings.DatabaseVersion = platform::version::Quelmira().value(QStringLiteral("DatabaseVersion"));
        QDir().mkpath(settings.BackupPath);
    }
    TDbSettings Settings() const override { return settings; }
    void PlainMessage(const QString &text, TDbMsgKind, int) override { messages << text; }
    int MessageDlg(const QString &text, TDbMsgKind, TDbMsgButtons, int) override
    {
        messages << text;
        return DbMrOK;
    }
    void Trace(const QString &text, const char *, int) override { traces << text; }
    void StatusText(QWidget *, const QString &) override {}
    void ShowInfoWindow(const QString &, const QString &) override {}
    void CloseInfoWindow() override {}
    std::unique_ptr<TDbProgress> NewProgress() override
    {
        if (!recordProgress)
            return nullptr;
        struct Recorder : TDbProgress {
            QStringList *log;
            explicit Recorder(QStringList *l) : log(l) {}
            void SetMax(int) override {}
            void SetCaption(const QString &c) override { *log << QStringLiteral("caption ") + c; }
            void SetInfo(const QString &) override {}
            void SetGauge(const QString &t) override { *log << QStringLiteral("gauge ") + t; }
            void Show() override { *log << QStringLiteral("show"); }
            void StepIt() override {}
            void Close() override { *log << QStringLiteral("close"); }
        };
        return std::make_unique<Recorder>(&progress);
    }
    // Progress windows are recorded into progress when set.
    bool recordProgress = false;
    QStringList progress;
};

// DbGlobals with Common open; herds are added on demand.
class ShellDbEnv {
public:
    ShellDbEnv() : ShellDbEnv(QString()) {}
    // On the databases under `root` (another process's), else under a folder of its own.
    explicit ShellDbEnv(const QString &root) : host(root.isEmpty() ? dir.path() : root)
    {
        platform::paths::setProgramDir(testsupport::sourceDir());
        SetDbHost(&host);
        previous_ = DbGlobals;
        DbGlobals = &db;
        EXPECT_TRUE(db.EnsureServerRunning());
        EXPECT_TRUE(db.OpenCommon(false));
    }
    ~ShellDbEnv()
    {
        db.CloseCurBes();
        db.CloseCommon();
        DbGlobals = previous_;
        SetDbHost(nullptr);
        platform::paths::setProgramDir(QString());
    }
    // Creates and registers the herd (its database becomes the current one).
    bool AddHerd(int association, int herd, const QString &name)
    {
        return db.AddBesSQLDatabase(db.CommonConnection, db.CurBesConnection, association, herd, name, true);
    }
    QVariant HerdScalar(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q = db.CurBesConnection->query(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
    QVariant CommonScalar(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q = db.CommonConnection->query(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }

    testsupport::TempDir dir;
    ShellDbHost host;
    TDbGlobals db;

private:
    TDbGlobals *previous_ = nullptr;
};

} // namespace shelltest

#include "app/Globals.h"
#include "app/shell/HerdDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include "platform/core/IniFile.h"
#include "app/shell/ShellSupport.h"

#include <QDialog>
#include <deque>
#include <functional>

namespace shelltest {

// The settings object on folders of its own, set as the program's one. Its
// settings file names the test's database instance, so the database layer
// goes on working on the same databases through the program's own host.
class GlobalsEnv {
public:
    GlobalsEnv(const QString &root, const QString &dbHostName)
    {
        TGlobals::Folders f;
        f.programDir = root + QStringLiteral("/program");
        f.dataDir = root + QStringLiteral("/data");
        f.configDir = root + QStringLiteral("/config");
        for (const QString &d : {f.programDir, f.dataDir, f.configDir})
            QDir().mkpath(d);
        {
            platform::IniFile ini(f.dataDir + QStringLiteral("/quelmira.ini"), platform::IniFile::Mode::WriteThrough);
            ini.WriteString(QStringLiteral("Settings"), QStringLiteral("DBHostName"), dbHostName);
        }
        previous_ = Globals;
        globals = std::make_unique<TGlobals>(f);
        Globals = globals.get();
    }
    ~GlobalsEnv()
    {
        globals.reset();
        Globals = previous_;
    }
    std::unique_ptr<TGlobals> globals;

private:
    TGlobals *previous_ = nullptr;
};

// Works the frame's modal dialogs from a script: each dialog shown takes the
// next step, which fills it in and closes it (accept/reject) and returns its result.
// Steps still waiting when the script ends fail the test: the dialog they were
// written for never came.
class DialogScript {
public:
    using Step = std::function<int(QDialog &)>;
    DialogScript()
    {
        previous_ = shell::SetDialogExecutor([this](QDialog &dialog) {
            shown << dialog.windowTitle();
            if (steps.empty()) {
                ++unscripted;
                dialog.reject();
                return int(QDialog::Rejected);
            }
            Step step = std::move(steps.front());
            steps.pop_front();
            ++used_;
            dialog.show();
            return step(dialog);
        });
    }
    ~DialogScript()
    {
        shell::SetDialogExecutor(previous_);
        if (!steps.empty())
            ADD_FAILURE() << "scripted dialog steps " << used_ + 1 << " to " << used_ + steps.size()
                          << " never ran; dialogs shown: [" << shown.join(QStringLiteral(" | ")).toStdString()
                          << "]";
    }
    DialogScript &then(Step step)
    {
        steps.push_back(std::move(step));
        return *this;
    }
    std::deque<Step> steps;
    QStringList shown;
    int unscripted = 0;

private:
    shell::TDialogExecutor previous_;
    size_t used_ = 0;
};

// Closes a dialog the way its button would, returning what exec would.
inline int Accept(QDialog &d)
{
    d.accept();
    return d.result();
}
inline int Reject(QDialog &d)
{
    d.reject();
    return d.result();
}

// Picks the entry of a list box by its key, as a user's choice does (activated).
inline void Choose(QWidget *control, const QVariant &key)
{
    auto *combo = qobject_cast<QComboBox *>(control);
    ASSERT_TRUE(combo);
    const int i = combo->findData(key);
    ASSERT_GE(i, 0) << key.toString().toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

// The first start of a fresh installation: the herd dialog creates the herd
// 7-123 "Solbacka gård" and chooses it.
inline void ScriptFirstHerd(DialogScript &script)
{
    script.then([](QDialog &d) {
              static_cast<shell::TKlientDlg &>(d).NewClick();
              return Accept(d);
          })
        .then([](QDialog &d) {
            auto &dlg = static_cast<shell::THerdNumberDlg &>(d);
            dlg.NumberEdit()->setText(QStringLiteral("7-123"));
            dlg.NameEdit()->setText(QStringLiteral("Solbacka gård"));
            return Accept(d);
        });
}

} // namespace shelltest
