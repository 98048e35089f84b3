/*
 * Lets a whole synchronisation run be driven from a test and inspected afterwards, with no window
 * to click in. A test queues answers in messages and ui, sets component and server.handler, calls
 * a method of run, and then reads what the doubles recorded. Answers must be queued before the
 * call that uses them, since the dialogs are answered inside it. The component double keeps its
 * record in a State owned by the fixture, so a test can read it while the run owns the component.
 * SetUp replaces process-wide objects and settings, and TearDown must put them back for the next
 * test.
 */
#pragma once
// The synchronisation's test ground: a program folder with the shipped SQL
// scripts and WSDL files pointed at a local HTTP server, the settings object
// and the database object on a temporary instance with Common open, herds
// created by the real lifecycle, the secret store's double, scripted
// messages, a scripted window side of the run and a component double.

#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/WebServiceLogin.h"
#include "CommonSql/DbDef.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/report/ReportSystem.h"
#include "platform/soap/Soap.h"
#include "platform/ui/ScriptedMessages.h"
#include "synchronize/SynchronizeRun.h"
#include "tests/platform/soap/SoapTestServer.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>

#include "tests/support/PrintQString.h"

namespace synctest {

// The report windows: the print goes to the preview, which keeps the document.
class ScriptedReportUi : public platform::report::ReportSystemUi {
public:
    // Holds the latest document only; each preview overwrites the one before, while previews goes
    // on counting.
    platform::report::ReportDocument previewed;
    int previews = 0;
    bool Setup(platform::report::ReportSystem &, platform::report::BvlSetupLogic &logic) override
    {
        // Forces the preview and reports the set-up as accepted, so a report runs through without
        // a printer or a user.
        logic.destination = platform::report::Destination::Preview;
        return true;
    }
    // The callback is dropped, so nothing in a test can trigger it through the status window.
    void StatusStart(platform::report::ReportSystem &, std::function<void()>) override {}
    void StatusShow(const QString &) override {}
    void StatusWaitForConfirmation() override {}
    void StatusEnd() override {}
    void Preview(platform::report::ReportSystem &, const platform::report::ReportDocument &doc) override
    {
        previewed = doc;
        ++previews;
    }
    // Every text of the previewed pages, in order.
    QStringList texts() const
    {
        // Goes through pages and their operations in stored order and skips whatever isn't text.
        QStringList out;
        for (const auto &page : previewed.pages)
            for (const auto &op : page.ops)
                if (op.code == platform::report::OpCode::Text)
                    out << op.text;
        return out;
    }
};

// The window side of the run. What the run tells the window is recorded, and what it asks is
// answered from the two queues, front first, without ever waiting.
class RunUi : public TSyncRunUi {
public:
    QStringList statuses;
    QList<bool> startEnabled;
    // With ok false the entry is a cancelled dialog, and user and password are ignored.
    struct Login {
        bool ok;
        QString user, password;
    };
    std::deque<Login> logins;          // answers of the login dialog
    int loginsShown = 0;
    std::deque<std::optional<QString>> tokens;   // answers of "Ange nyckel" (nullopt: Cancel)
    int tokensAsked = 0;
    QString shownCaption;
    QStringList shownLines;
    int timerStarts = 0;
    int closes = 0;
    ScriptedReportUi report;

    // Runs when the fixture object is destroyed, after TearDown. ADD_FAILURE marks the test as
    // failed without leaving the function, so both queues are looked at.
    ~RunUi() override
    {
        // an answer left over was meant for a dialog that never came
        if (!logins.empty())
            ADD_FAILURE() << logins.size() << " scripted login(s) never used, the first for \""
                          << logins.front().user.toStdString() << "\"";
        if (!tokens.empty())
            ADD_FAILURE() << tokens.size() << " scripted key answer(s) never used";
    }
    void SetStatus(const QString &text) override { statuses << text; }
    void SetStartEnabled(bool enabled) override { startEnabled << enabled; }
    std::function<void()> onLogin;   // runs as the login dialog opens
    // An empty queue counts as a cancel, and so does an entry with ok false. In both cases the
    // caller's user and password keep their values.
    bool LoginDialog(QString &user, QString &password) override
    {
        ++loginsShown;
        // Called before the queue is looked at, so a test sees the state at the moment the dialog
        // opens and could even queue the answer here.
        if (onLogin)
            onLogin();
        if (logins.empty())
            return false;
        const Login l = logins.front();
        logins.pop_front();
        if (l.ok) {
            user = l.user;
            password = l.password;
        }
        return l.ok;
    }
    bool AskToken(QString &token) override
    {
        ++tokensAsked;
        // The test for an empty queue must come first, since front() on an empty deque is
        // undefined. A queued nullopt is taken out before the return, otherwise the destructor
        // would report it as unused.
        if (tokens.empty() || !tokens.front()) {
            if (!tokens.empty())
                tokens.pop_front();
            return false;
        }
        token = *tokens.front();
        tokens.pop_front();
        return true;
    }
    void ShowLines(const QString &caption, const QStringList &lines) override
    {
        shownCaption = caption;
        shownLines = lines;
    }
    // Counts and does nothing more: a restart that the run asks for doesn't take place by itself.
    void StartTimer() override { ++timerStarts; }
    void CloseDialog() override { ++closes; }
    platform::report::ReportSystemUi *ReportUi() override { return &report; }
    void PrepareReport(platform::report::ReportSystem &system) override { system.SetPortraitGeometry({}); }
};

// The component's double: records the calls, answers as set.
class FakeComponent : public TSyncComponent {
public:
    // Lives apart from the double because the run owns the component. A test sets the answers and
    // reads the calls here, without needing a pointer to the component.
    struct State {
        QStringList calls;
        QList<qint64> herds;
        QString token;
        bool newVersion = false;
        bool fetched = false;
        QStringList softwareLines;
        QString reply;
        QString error;   // raised by Synchronize / DownloadOnly when set
    };
    explicit FakeComponent(State &state) : s(state) {}
    // Keeps the token as well, so a test can see it even when the run stops after the version
    // check.
    bool IsNewVersionAvailable(const QString &token) override
    {
        s.calls << QStringLiteral("IsNewVersionAvailable");
        s.token = token;
        return s.newVersion;
    }
    bool IsNewVersionFetched(const QString &) override
    {
        s.calls << QStringLiteral("IsNewVersionFetched");
        return s.fetched;
    }
    QStringList GetNewSoftwareLines(const QString &) override
    {
        s.calls << QStringLiteral("GetNewSoftwareLines");
        return s.softwareLines;
    }
    void ClearLocalDatabase() override { s.calls << QStringLiteral("ClearLocalDatabase"); }
    QString Synchronize(const QString &token, const QList<qint64> &herds) override
    {
        return answer(QStringLiteral("Synchronize"), token, herds);
    }
    QString DownloadOnly(const QString &token, const QList<qint64> &herds) override
    {
        return answer(QStringLiteral("DownloadOnly"), token, herds);
    }
    QString GetEmptyDataSet(const QString &name) override
    {
        // The data set's name becomes part of the entry, as in "GetEmptyDataSet
        // HerdFeedStuffDataSet".
        s.calls << QStringLiteral("GetEmptyDataSet ") + name;
        return QString();
    }

private:
    // Common path of both kinds of exchange. The call, token and herds are recorded before the
    // error is thrown, so a failed exchange can be inspected too. The error stays set until the
    // test changes it.
    QString answer(const QString &call, const QString &token, const QList<qint64> &herds)
    {
        s.calls << call;
        s.token = token;
        s.herds = herds;
        if (!s.error.isEmpty())
            throw platform::Exception(s.error);
        return s.reply;
    }
    State &s;
};

class SyncFixture : public ::testing::Test {
protected:
    // The order matters: folders and files come first, then the settings object that is built on
    // them, then the database, and the run last. A fatal failure here makes GoogleTest skip the
    // test body, but TearDown is still called.
    void SetUp() override
    {
        program = dir.file(QStringLiteral("program"));
        QDir().mkpath(program + QStringLiteral("/data"));
        // The scripts are linked, but the WSDL files are written anew with the local server's
        // address. Tests may therefore change or delete the WSDL files without touching the source
        // tree.
        QFile::link(testsupport::sourceDir() + QStringLiteral("/sql"), program + QStringLiteral("/sql"));
        for (const char *wsdl : {"NorforServicev2.wsdl", "TestServiceNationalNorForDotNet.wsdl",
                                 "SweTestServiceNationalNorForDotNet.wsdl", "VidErudaVivudiv.wsdl"}) {
            const QString name = QString::fromLatin1(wsdl);
            ASSERT_TRUE(server.writeWsdl(testsupport::sourceDir() + QStringLiteral("/data/") + name,
                                         program + QStringLiteral("/data/") + name));
        }
        platform::paths::setProgramDir(program);

        TGlobals::Folders f{program, dir.file(QStringLiteral("data")), dir.file(QStringLiteral("config"))};
        QDir().mkpath(f.dataDir);
        // The host name must be on disk before TGlobals is made from the same folders. It points
        // the database at an instance inside the temporary folder.
        platform::IniFile(f.dataDir + QStringLiteral("/quelmira.ini"), platform::IniFile::Mode::WriteThrough)
            .WriteString(QStringLiteral("Settings"), QStringLiteral("DBHostName"),
                         dir.file(QStringLiteral("instance/QUELMIRA")));
        previousGlobals = Globals;
        globals = std::make_unique<TGlobals>(f);
        Globals = globals.get();
        previousDb = DbGlobals;
        DbGlobals = &db;
        ASSERT_TRUE(db.EnsureServerRunning());
        ASSERT_TRUE(db.OpenCommon(false));

        auto store = std::make_unique<platform::MemorySecretStore>(true);
        SetWebServiceSecretStore(std::move(store));
        // The factory captures the fixture and must be in place before CreateComponent. TearDown
        // clears it so that no later call reaches a destroyed fixture.
        SetSyncComponentFactory([this] { return std::make_unique<FakeComponent>(component); });
        run = std::make_unique<TSynchronizeRun>(*globals, ui);
        ASSERT_TRUE(run->CreateComponent());
    }
    void TearDown() override
    {
        // The run goes first because it was built on globals and ui, and its component refers to
        // the fixture's State. The databases are closed while the settings object still exists.
        run.reset();
        SetSyncComponentFactory({});
        SetWebServiceSecretStore(nullptr);
        db.CloseCurBes();
        db.CloseCommon();
        DbGlobals = previousDb;
        globals.reset();
        Globals = previousGlobals;
        platform::paths::setProgramDir(QString());
        // Time-outs are process-wide, so shortened ones would otherwise carry over into the next
        // test.
        platform::soap::ResetDefaultTimeouts();
    }

    bool addHerd(int association, int herd, const QString &name)
    {
        return db.AddBesSQLDatabase(db.CommonConnection, db.CurBesConnection, association, herd, name, true);
    }
    // Gives the first column of the first row. A query without rows and a NULL value both come
    // back as a null QVariant, so isNull() can't tell them apart.
    QVariant common(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = db.CommonConnection->query(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
    // Web-service time-outs of 300 ms in the registry store; answers its file.
    QString shortWebServiceTimeouts()
    {
        // The caller must remove the returned file when done, or the short time-outs would stay in
        // the store for later tests.
        platform::RegistryStore store;
        for (const char *name : {"ConnectionTimeout", "SendTimeout", "ReceiveTimeout"})
            store.WriteInteger(platform::RegistryRoot::LocalMachine, QStringLiteral("Software\\Brunvall\\WebService"),
                               QString::fromLatin1(name), 300);
        return store.FileName();
    }
    // Sets the login in memory alone; storedLoginWithTokenService also writes it to the secret
    // store.
    void login(const QString &user, const QString &password)
    {
        globals->WebServiceUser = user;
        globals->WebServicePassword = password;
    }
    // A stored web-service login and a token service that answers "T", as the window reads them.
    void storedLoginWithTokenService()
    {
        server.handler = [](const soaptest::Request &) {
            return soaptest::Answer{200, "OK",
                                    soaptest::ResultEnvelope(QStringLiteral("http://norfor.info/NorFor.Server.NationalNorForDotNet"),
                                                             QStringLiteral("GetToken"), QStringLiteral("T"))};
        };
        login(QStringLiteral("ba1"), QStringLiteral("p"));
        // Must follow login(), whose values are the ones being stored.
        globals->WriteWebServiceLogin();
    }

    // Members are destroyed in reverse order, so the folder outlasts everything that keeps files
    // in it, and ui and component outlast run.
    testsupport::TempDir dir;
    QString program;
    soaptest::SoapTestServer server;
    platform::ui::ScriptedMessages messages;
    std::unique_ptr<TGlobals> globals;
    TDbGlobals db;
    RunUi ui;
    FakeComponent::State component;
    std::unique_ptr<TSynchronizeRun> run;

private:
    TGlobals *previousGlobals = nullptr;
    TDbGlobals *previousDb = nullptr;
};

} // namespace synctest
