/*
 * Carries one synchronisation of the herds' feedstuff tables through, from the confirmations to
 * the printed list of changes. StartSynchronize wraps run, which gets a key into Token, makes sure
 * component_ exists, deals with new program versions, and only then sends the herd ids and
 * receives the reply. The reply drives ApplyChangedBatchNumbers, which repeats the service's
 * renames in the local herd databases and fills ReportLines for PrintReport. BuildHerdIdArray has
 * to run before the exchange, because it also fills ChosenHerdIds, from which the sync times are
 * stamped afterwards. Dialogs and status texts that belong to the window go through ui_.
 */
#include "synchronize/SynchronizeRun.h"

#include "app/BvlWS.h"
#include "app/Globals.h"
#include "app/MessageDlg.h"
#include "app/Trace.h"
#include "CommonSql/DbDef.h"
#include "CommonSql/ExtUtils.h"
#include "norfor/xml/DotNetDataSet.h"
#include "platform/core/FileReplace.h"
#include "platform/core/Fpu.h"
#include "platform/core/Paths.h"
#include "platform/report/ReportSystem.h"
#include "platform/soap/Soap.h"
#include "platform/sql/Transaction.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <cxxabi.h>
#include <typeinfo>

namespace {

const QString kConfirmClear = QStringLiteral(
    "Detta kommer att radera all data i alla\rbesättningars fodermedelstabeller!\r\rVill du fortsätta?");
const QString kConfirmDownloadOnly = QStringLiteral(
    "Du har bara behörighet att hämta data till besättningars fodermedelstabeller!\r\r"
    "Vill du fortsätta med enbart hämtning?");

// The class name of an exception without its namespaces.
QString className(const std::exception &e)
{
    // A status other than 0 means the name could not be demangled, and the raw type name is used
    // instead. The buffer comes from malloc, so it is released with free, which also accepts null.
    int status = 0;
    char *demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(e).name());
    std::free(demangled);
    // The text after the last "::" is kept: "platform::EDatabaseError" becomes "EDatabaseError". A
    // name without "::" is returned whole.
    const qsizetype colon = name.lastIndexOf(QStringLiteral("::"));
    return colon >= 0 ? name.mid(colon + 2) : name;
}

// Platform exceptions carry their text as a QString and are asked for it directly; for other
// exceptions the bytes of what() are read as UTF-8.
QString errorText(const std::exception &e)
{
    if (const auto *p = dynamic_cast<const platform::Exception *>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

// Gives the open Common connection or throws, so callers need no null test. DbGlobals keeps the
// ownership; the pointer must not be deleted or kept beyond the connection's life.
TSqlConnection *common()
{
    if (!DbGlobals || !DbGlobals->CommonConnection || !DbGlobals->CommonConnection->isOpen())
        throw platform::EDatabaseError(QStringLiteral("Databasen Common är inte öppen"));
    return DbGlobals->CommonConnection.get();
}

// The control word is fetched for the line in both cases; reread only selects which trace call
// writes it.
void traceFpu(const QString &prefix, bool reread)
{
    const QString line = prefix + platform::fpu::ControlWordText();
    if (reread)
        TraceInit(line, TRACE_LOCATION);
    else
        Trace(line, TRACE_LOCATION);
}

} // namespace

TSynchronizeRun::TSynchronizeRun(TGlobals &globals, TSyncRunUi &ui) : globals_(globals), ui_(ui) {}

TSynchronizeRun::~TSynchronizeRun() = default;

// --- Component -------------------------------------------------------------------

bool TSynchronizeRun::CreateComponent()
{
    // Nothing thrown in here leaves the method: a missing factory, a factory that returns null and
    // a failing factory all end in the same message box and a false result, on which run stops.
    try {
        const TSyncComponentFactory factory = SyncComponentFactory();
        if (!factory)
            throw platform::Exception(QStringLiteral("NorFor Plan-komponenten är inte installerad"));
        component_ = factory();
        if (!component_)
            throw platform::Exception(QStringLiteral("NorFor Plan-komponenten är inte installerad"));
        return true;
    } catch (const std::exception &e) {
        ShowMessageDlg(QStringLiteral("Fel vid skapande av ComXML: ") + className(e) + QStringLiteral(" / ")
                           + errorText(e),
                       mtInformation, mbOKCancel);
        return false;
    }
}

// Afterwards component_ is null, so the next run creates a new component before it uses one.
void TSynchronizeRun::ReleaseComponent() { component_.reset(); }

// --- Herd lists --------------------------------------------------------------------

QString TSynchronizeRun::HerdCaption(int association, int herd, const QString &name)
{
    // The two spaces end the number part. LoadHerds cuts the caption at the first space to compare
    // it with PreselectedHerd, and BuildHerdIdArray finds chosen herds by the whole caption, so a
    // change of format must suit both.
    return TDbGlobals::HerdNumberText(association, herd) + QStringLiteral("  ") + name;
}

// Fills AllHerds with the herds that have a database of their own, and ChosenHerds with those to
// be selected from the start. A chosen herd stands in both lists, so whoever shows the available
// ones has to leave the chosen out.
void TSynchronizeRun::LoadHerds()
{
    AllHerds.clear();
    ChosenHerds.clear();
    try {
        QSqlQuery q = common()->query(QStringLiteral("SELECT IDFORNR, IDBESNR, BEBESNAMN, KDAPPL2 FROM rv_besreg "
                                                     "WHERE KDAPPL1 = 1 ORDER BY IDFORNR, IDBESNR"));
        while (q.next()) {
            const int herd = q.value(1).toInt();
            if (!DbGlobals->HerdDbExists(herd))
                continue;
            const QString caption = HerdCaption(q.value(0).toInt(), herd, q.value(2).toString());
            // Two ways to be chosen: the number equals PreselectedHerd, whatever the flags, or
            // kKeepChoice is set and KDAPPL2 holds the 1 that BuildHerdIdArray stored in an
            // earlier run. A NULL in KDAPPL2 reads as 0 and does not select.
            if (caption.section(u' ', 0, 0) == PreselectedHerd || ((Flags & kKeepChoice) && q.value(3).toInt() == 1))
                ChosenHerds << caption;
            AllHerds << caption;
        }
    } catch (...) {
        // The lists hold what could be read.
    }
    // This replaces the numeric order of the query with the order of the caption texts.
    AllHerds.sort();
    ChosenHerds.sort();
}

// Turns the chosen captions into the numeric ids for the service. ChosenHerdIds is filled on the
// way with the padded text form, which run needs after the exchange; the choice is also stored
// when kKeepChoice is set.
QList<qint64> TSynchronizeRun::BuildHerdIdArray()
{
    ChosenHerdIds.clear();
    TSqlConnection *c = common();
    struct Row {
        int association, herd;
        bool chosen;
    };
    // The rows are collected first and the query is closed at the end of its block, so that no
    // read of rv_besreg is still open when the loop below updates the same table.
    QList<Row> rows;
    {
        QSqlQuery q = c->query(QStringLiteral("SELECT IDFORNR, IDBESNR, BEBESNAMN FROM rv_besreg "
                                              "WHERE KDAPPL1 = 1 ORDER BY IDFORNR, IDBESNR"));
        while (q.next()) {
            const int association = q.value(0).toInt(), herd = q.value(1).toInt();
            // The caption is built anew from the database and must equal the one in ChosenHerds to
            // the letter. A herd whose name has changed since LoadHerds no longer matches and
            // counts as not chosen.
            rows << Row{association, herd,
                        ChosenHerds.contains(HerdCaption(association, herd, q.value(2).toString()))};
        }
    }
    for (const Row &r : rows) {
        if (r.chosen)
            ChosenHerdIds << TDbGlobals::PaddedHerdId(r.association, r.herd);
        // Herds that are not chosen are written too, with 0. Otherwise a herd deselected now would
        // come back as chosen at the next LoadHerds.
        if (Flags & kKeepChoice)
            c->exec(QStringLiteral("UPDATE rv_besreg SET KDAPPL2 = ? WHERE IDFORNR = ? AND IDBESNR = ?"),
                    {r.chosen ? 1 : 0, r.association, r.herd});
    }
    QList<qint64> ids;
    if (!ChosenHerdIds.isEmpty()) {
        // One number per chosen herd, in the same order; the text "01123456" gives 1123456. A text
        // that is not a number gives 0, so the two lists keep the same length.
        for (const QString &id : ChosenHerdIds) {
            bool ok = false;
            const qint64 n = id.toLongLong(&ok);
            ids << (ok ? n : 0);
        }
    } else {
        // With no herd chosen, a single id picked by the user category is sent instead.
        // ChosenHerdIds stays empty in that case, so run stamps no herd with a sync time.
        const int category = globals_.UserCategory();
        ids << (category == 0 ? -1 : category == 1 ? 1987654 : 90123456);
    }
    return ids;
}

// --- Login and token ---------------------------------------------------------------

bool TSynchronizeRun::Login(bool restart)
{
    // The dialog works on copies, so a cancelled one leaves both the login in use and the stored
    // login as they were.
    QString user = globals_.WebServiceUser, password = globals_.WebServicePassword;
    if (!ui_.LoginDialog(user, password))
        return false;
    globals_.WebServiceUser = user;
    globals_.WebServicePassword = password;
    globals_.WriteWebServiceLogin();
    // The timer is started only when the caller asks for a restart and the dialog runs by itself;
    // obtainToken asks for it after a failed key request, but not when it merely fills in a
    // missing login.
    if (restart && (Flags & kAutoStart))
        ui_.StartTimer();
    return true;
}

// Sorts a reply or error text by its content. known tells whether it was recognised as an error;
// if not, the text comes back unchanged.
QString TSynchronizeRun::TranslateServiceError(const QString &text, bool &known)
{
    known = true;
    if (text.contains(QStringLiteral("A string literal was expected, but no opening quote character was found")))
        return QStringLiteral("Kontrollera inställningar och försök igen!");
    // The search is case-sensitive and covers the whole text, so a reply counts as a key only when
    // neither word occurs in it.
    if (!text.contains(QStringLiteral("Error")) && !text.contains(QStringLiteral("Exception"))) {
        known = false;
        return text;
    }
    QString s = text;
    ReplaceFirstNoCase(s, QStringLiteral("Error - DB:"), QString());
    ReplaceFirstNoCase(s, QStringLiteral("ExceptionType:"), QString());
    ReplaceFirstNoCase(s, QStringLiteral("HerdNotAuthorizedByToken"), QString());
    ReplaceFirstNoCase(s, QStringLiteral("token"), QStringLiteral("nyckel"));
    s.replace(QStringLiteral("Herdid"), QStringLiteral("Bes.nr"), Qt::CaseInsensitive);
    ReplaceFirstNoCase(s, QStringLiteral("message=The"), QString());
    ReplaceFirstNoCase(s, QStringLiteral("is not authorized by the token"), QStringLiteral("behörighet saknas"));
    ReplaceFirstNoCase(s, QStringLiteral("connection to the server has been lost"),
                       QStringLiteral("Anslutningen till servern har brutits, försök synkronisera färre besättningar"));
    return s;
}

// True means that the text is no recognised service error and that nothing has been shown; false
// means that the user has already seen the translated message. Callers rely on this to avoid a
// second message box.
bool TSynchronizeRun::CheckServiceError(const QString &text)
{
    bool known = false;
    const QString message = TranslateServiceError(text, known);
    if (!known)
        return true;
    ShowMessageDlg(message, mtError, mbOKOnly);
    return false;
}

// Puts the key for the stored login into Token. A false result makes obtainToken ask for the login
// again and end the run.
bool TSynchronizeRun::GetServiceToken()
{
    // In the test modes the result is true whatever came of the request, so no new login is asked
    // for; run still stops if Token is blank.
    if (Mode == 1 || Mode == 2) {
        GetTestServiceToken({-1});
        return true;
    }
    const QString path = ProgramWsdlFile(QStringLiteral("NorforServicev2.wsdl"));
    if (!QFileInfo(path).isFile()) {
        ShowMessageDlg(QStringLiteral("Hittar ej filen: ") + path, mtInformation, mbOKOnly);
        return false;
    }
    try {
        platform::soap::SoapClient client;
        client.SetWsdl(path, QStringLiteral("NorForServiceV2"), QStringLiteral("NorForServiceV2Soap"));
        // The time-outs are applied first because the client takes its own from the defaults on
        // the next line.
        ApplyWebServiceTimeouts();
        client.timeouts = platform::soap::DefaultTimeouts();
        traceFpu(QString(), false);
        const QString reply = client.Call(QStringLiteral("GetNorForToken"),
                                          {{QStringLiteral("UID"), globals_.WebServiceUser},
                                           {QStringLiteral("PWD"), globals_.WebServicePassword},
                                           {QStringLiteral("Tickets"), QString()}});
        // The control word is reset on the normal path and in both handlers below, with a trace
        // before and after a successful call.
        platform::fpu::ResetControlWord();
        traceFpu(QString(), false);
        // The service can deliver an error as an ordinary reply, so the text is checked before it
        // is accepted. A rejected reply never reaches Token.
        if (CheckServiceError(reply)) {
            Token = reply;
            return true;
        }
        return false;
    } catch (const platform::soap::SoapError &e) {
        // No answer from the service (no network, unknown host, time-out,
        // HTTP error): not a service error, and not a wrong login.
        platform::fpu::ResetControlWord();
        reportTransportError(e.message());
        return false;
    } catch (const platform::Exception &e) {
        platform::fpu::ResetControlWord();
        CheckServiceError(e.message());
        return false;
    }
}

void TSynchronizeRun::reportTransportError(const QString &error)
{
    Trace(QStringLiteral("Webbtjänsten svarar inte: ") + error, TRACE_LOCATION);
    ShowMessageDlg(QStringLiteral("Kontrollera internetanslutning!"), mtInformation, mbOKOnly);
}

// Gets the key from one of the two test servers, with the WSDL file chosen by Mode. A missing file
// or a failed connection is shown here; a fault answered by the service is passed on to the
// caller.
void TSynchronizeRun::GetTestServiceToken(const QList<qint64> &herdIds)
{
    const QString path = ProgramWsdlFile(Mode == 2 ? QStringLiteral("SweTestServiceNationalNorForDotNet.wsdl")
                                                   : QStringLiteral("TestServiceNationalNorForDotNet.wsdl"));
    if (!QFileInfo(path).isFile()) {
        ShowMessageDlg(QStringLiteral("Hittar ej filen: ") + path, mtError, mbOKOnly);
        return;
    }
    QString transportError;
    // Shared by the fault path and the normal path, so the control word is traced and reset before
    // the fault is thrown on or a message is shown.
    const auto finish = [&] {
        traceFpu(QString(), true);
        platform::fpu::ResetControlWord();
    };
    try {
        platform::soap::SoapClient client;
        client.SetWsdl(path, QStringLiteral("NationalNorForDotNet"), QStringLiteral("NationalNorForDotNetSoap"));
        ApplyWebServiceTimeouts();
        client.timeouts = platform::soap::DefaultTimeouts();
        Token = client.Call(QStringLiteral("GetToken"), {{QStringLiteral("herdIDs"), QVariant::fromValue(herdIds)},
                                                         {QStringLiteral("languageID"), QStringLiteral("SE")},
                                                         {QStringLiteral("countryID"), QStringLiteral("SE")}});
    } catch (const platform::soap::SoapFault &) {
        finish();
        throw;
    } catch (const platform::Exception &e) {
        // An empty transportError means success further down, so an exception without text is
        // given "?" to be reported all the same.
        transportError = e.message().isEmpty() ? QStringLiteral("?") : e.message();
    }
    finish();
    if (!transportError.isEmpty())
        reportTransportError(transportError);
}

// --- New software --------------------------------------------------------------------

QString TSynchronizeRun::InstallationFile()
{
    return platform::paths::join(platform::paths::cacheDir(), QStringLiteral("uppdnorf.bat"));
}

// Saves the installation lines from the component as a batch file and tells the user how to run
// it. True means that the instructions were shown and run has to end, since the installation
// starts with closing the synchronisation; false means that there were no lines and nothing was
// written.
bool TSynchronizeRun::FetchNewSoftWare()
{
    const QStringList lines = component_->GetNewSoftwareLines(Token);
    if (lines.isEmpty())
        return false;
    const QString file = InstallationFile();
    // The folder may not exist yet, and it has to before the file is written.
    platform::paths::makeDir(QFileInfo(file).absolutePath());
    QByteArray text;
    // Encoded in the system's local 8-bit code page rather than UTF-8, as the file is meant for
    // the command interpreter.
    for (const QString &line : lines)
        text += (line + u'\n').toLocal8Bit();
    platform::ReplaceFile(file, text);
    // The lines are never run from here: without a signature check of the
    // program they start, the user installs by hand.
    ui_.ShowLines(QStringLiteral("Installationsanvisning!"),
                  {QStringLiteral("En ny version av NorFor Plan har laddats ner till din dator"), QString(),
                   QStringLiteral("Gör följande för att installera den:"),
                   QStringLiteral("1) Stäng av synkroniseringen."),
                   QStringLiteral("2) Se till att du är inloggad som administratör."),
                   QStringLiteral("3) Kör filen ") + QDir::toNativeSeparators(file)
                       + QStringLiteral(" (kör som administratör)")});
    return true;
}

// --- The run -----------------------------------------------------------------------

bool TSynchronizeRun::StartSynchronize()
{
    ui_.SetStartEnabled(false);
    // A local object whose destructor enables the start button and clears the status, so this
    // happens on every early return from run and also when an exception passes through.
    struct Ending {
        TSyncRunUi &ui;
        ~Ending()
        {
            ui.SetStartEnabled(true);
            ui.SetStatus(QString());
        }
    } ending{ui_};
    // Cleared first, so that an exception from run leaves false and not the result of an earlier
    // run.
    Result = false;
    Result = run();
    return Result;
}

// Asks what has to be asked before anything is changed, and settles the direction of the transfer.
// False means that the user declined and the run ends without contact with the service.
bool TSynchronizeRun::askConfirmations(bool &downloadOnly)
{
    downloadOnly = OnlyDownload;
    if (ClearLocalDb)
        return ShowMessageDlg(kConfirmClear, mtConfirmation, mbOKCancel) == mrOk;
    // Category 3 may only download. With OnlyDownload off, such a user gets the question, and OK
    // turns downloadOnly on for this run while OnlyDownload itself keeps its value; with
    // OnlyDownload on there is nothing to ask.
    if (!downloadOnly && globals_.UserCategory() == 3) {
        if (ShowMessageDlg(kConfirmDownloadOnly, mtConfirmation, mbOKCancel) != mrOk)
            return false;
        downloadOnly = true;
    }
    return true;
}

// Gets Token by typing or from the service. ended is what run looks at: it is set only when the
// service request failed and the login has been asked for again.
bool TSynchronizeRun::obtainToken(bool &ended)
{
    ended = false;
    if (EditToken) {
        // A cancelled question leaves Token as it was; a blank one is caught by run.
        QString typed;
        if (ui_.AskToken(typed))
            Token = typed;
        return true;
    }
    // A cancelled login is not an end in itself. The test below then skips the request, and run
    // stops on the blank Token with its own message.
    if (IsBlank(globals_.WebServiceUser) || IsBlank(globals_.WebServicePassword))
        Login(false);
    ui_.SetStatus(QStringLiteral("Startar kommunikation..."));
    if (!IsBlank(globals_.WebServiceUser) && !IsBlank(globals_.WebServicePassword)) {
        if (!GetServiceToken()) {
            ui_.SetStatus(QString());
            Login(true);
            ended = true;
            return false;
        }
    }
    return true;
}

// Makes the one call that transfers data and leaves the answer in reply.XML. Errors are shown here
// and give false, so run stops before any sync time is set.
bool TSynchronizeRun::exchange(bool downloadOnly, const QList<qint64> &herdIds, TDotNetDataSet &reply)
{
    try {
        QString answer;
        if (downloadOnly) {
            answer = component_->DownloadOnly(Token, herdIds);
        } else {
            // Only the two-way exchange loads the empty data set first. The answer replaces this
            // XML afterwards, and its rows are read by ApplyChangedBatchNumbers.
            const QString schema = component_->GetEmptyDataSet(QStringLiteral("HerdFeedStuffDataSet"));
            reply.XML = schema;
            if (!IsBlank(schema))
                reply.GetData(false);
            answer = component_->Synchronize(Token, herdIds);
        }
        reply.XML = answer;
        return true;
    } catch (const platform::EAbort &) {
        // An abort is passed on without a message and has to be caught before the general handler,
        // which would show it as an error.
        throw;
    } catch (const std::exception &e) {
        // A service error is shown translated; any other error is shown as
        // it stands, so that the run never ends without a word.
        const QString text = errorText(e);
        Trace(QStringLiteral("Synkroniseringen avbröts: ") + text, TRACE_LOCATION);
        // True here means that nothing has been shown yet, so the raw text is; the user sees
        // exactly one message either way.
        if (CheckServiceError(text))
            ShowMessageDlg(text, mtError, mbOKOnly);
        return false;
    }
}

// The steps of a run in their fixed order. Each false return has been preceded by a message or by
// the user's own choice, and true is reached only after the dialog has been told to close.
bool TSynchronizeRun::run()
{
    bool downloadOnly = false;
    if (!askConfirmations(downloadOnly))
        return false;

    bool ended = false;
    obtainToken(ended);
    if (ended)
        return false;

    // Created after the questions and the login, and active until the method returns.
    platform::ui::WaitCursor cursor;
    if (IsBlank(Token)) {
        ShowMessageDlg(QStringLiteral("Synkronisering kan ej utföras pga av saknad nyckel!"), mtInformation, mbOKOnly);
        return false;
    }
    ui_.SetStatus(QStringLiteral("Nyckel erhållen"));
    ui_.SetStatus(QStringLiteral("Kontrollerar ny version..."));
    // The component is kept between runs and created only when there is none.
    if (!component_ && !CreateComponent())
        return false;

    if (component_->IsNewVersionAvailable(Token)) {
        ShowMessageDlg(QStringLiteral("Ny version finns tillgänglig"), mtInformation, mbOKOnly);
        // A version that is already fetched is not fetched again: the user is told that it exists
        // and the synchronisation goes on. It also goes on when the fetch gave no lines.
        if (!component_->IsNewVersionFetched(Token)) {
            if (FetchNewSoftWare())
                return false;
            ShowMessageDlg(QStringLiteral("Synkronisering bör ske före uppgradering!"), mtInformation, mbOKOnly);
        }
    }

    // The local data is cleared before the exchange, so that what the exchange brings in is not
    // cleared with it.
    if (ClearLocalDb) {
        ui_.SetStatus(QStringLiteral("Rensar lokal databas..."));
        component_->ClearLocalDatabase();
    }

    ui_.SetStatus(QStringLiteral("Synkroniserar..."));
    const QList<qint64> herdIds = BuildHerdIdArray();

    TDotNetDataSet reply;
    reply.Name = QStringLiteral("dndRejectedHerdFeedStuffs");
    reply.TablesClosedAfterGet = false;
    if (!exchange(downloadOnly, herdIds, reply))
        return false;

    const QDateTime now = QDateTime::currentDateTime();
    // One moment is used for the general time and for all chosen herds, so they compare as equal.
    // The times are set before the renames, and a rename that throws leaves them set.
    globals_.DTLASTSYNC = now;
    // The padded id is split by position, two digits for the association and six for the herd:
    // "01123456" gives 1 and 123456.
    for (const QString &id : ChosenHerdIds)
        globals_.SetHerdLastSync(id.left(2).toInt(), id.mid(2, 6).toInt(), now);

    ApplyChangedBatchNumbers(reply);
    if (!ReportLines.isEmpty())
        PrintReport();

    ui_.SetStatus(QStringLiteral("Synkronisering klar"));
    // An automatic run closes without this box, which would otherwise wait for a click.
    if (!(Flags & kAutoStart))
        ShowMessageDlg(QStringLiteral("Synkronisering klar!"), mtInformation, mbOKOnly);
    ui_.CloseDialog();
    return true;
}

// --- Batch-number renames -------------------------------------------------------------

const QStringList &TSynchronizeRun::RenamePairs()
{
    // Each entry is "table;column", taken apart by renameInHerd. A table with several columns that
    // hold feedstuff ids has one entry per column, as RAPPINSFB with four and BESUU with eight.
    static const QStringList pairs = {
        QStringLiteral("INDAKTF;IDFODNR"),     QStringLiteral("INDPFODF;IDFODNR"),   QStringLiteral("INDPMF;IDFODNR"),
        QStringLiteral("INDRESFMNF;IDFODNR"),  QStringLiteral("RAPPINSFB;IDFODNR"),  QStringLiteral("RAPPINSFB;IDFODVTS1"),
        QStringLiteral("RAPPINSFB;IDFODVTS2"), QStringLiteral("RAPPINSFB;IDFODVTS3"), QStringLiteral("RAPPIFBGRP;IDFODNR"),
        QStringLiteral("RAPPDEFNF;PARAMID"),   QStringLiteral("BESFFOD;IDFODNR"),    QStringLiteral("BESFSMF;IDFODNR"),
        QStringLiteral("BESHFDAG;IDFODNR"),    QStringLiteral("BESHFOD;IDFODNR"),    QStringLiteral("BESRESFMNF;IDFODNR"),
        QStringLiteral("BESTABHNF;IDFODNR"),   QStringLiteral("BESBLANDHNF;IDFODNR"), QStringLiteral("BESBLANDHNF;IDINGRIDNT"),
        QStringLiteral("BESQLM;IDFODNR"),      QStringLiteral("BESQNFSM;IDFODNR"),   QStringLiteral("BESEFKF;IDFODNR"),
        QStringLiteral("BESUDFF;IDFODNR"),     QStringLiteral("BESUU;FODNR1"),       QStringLiteral("BESUU;FODNR2"),
        QStringLiteral("BESUU;FODNR3"),        QStringLiteral("BESUU;FODNR4"),       QStringLiteral("BESUU;FODNR5"),
        QStringLiteral("BESUU;FODNR6"),        QStringLiteral("BESUU;FODNR7"),       QStringLiteral("BESUU;FODNR8"),
    };
    return pairs;
}

// Builds one rename. Plain mode changes columns that hold exactly the old id; replaceMode is for a
// column where the id is the end of a longer text.
TRenameSql TSynchronizeRun::BuildRenameSql(const QString &table, const QString &column, const QString &newId,
                                           const QString &oldId, bool replaceMode)
{
    // Table and column come from the fixed list above; the ids are bound.
    if (replaceMode) {
        // The wildcards in the id are escaped so that they match only themselves: "A_1" becomes
        // "A\_1". The backslash has to be doubled first, or the ones added for % and _ would be
        // doubled as well.
        QString pattern = oldId;
        pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
        return {QStringLiteral("UPDATE %1 SET %2 = REPLACE(%2, ?, ?) WHERE %2 LIKE ? ESCAPE '\\'").arg(table, column),
                {oldId, newId, QStringLiteral("%") + pattern}};
    }
    return {QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(table, column), {newId, oldId}};
}

// Recognises SQLite's own wording for these two errors. If the message is wrapped or translated on
// its way here, renameInHerd treats the error as fatal.
bool TSynchronizeRun::IsMissingTableOrColumn(const QString &errorText)
{
    return errorText.contains(QLatin1String("no such table"), Qt::CaseInsensitive)
        || errorText.contains(QLatin1String("no such column"), Qt::CaseInsensitive);
}

QString TSynchronizeRun::FormatHerdKey(qint64 herdKey)
{
    // The last six digits are the herd and the rest is the association: 1123456 gives 1 and
    // 123456, 12000034 gives 12 and 34. A zero or negative part, as in 1000000 or -1, gives an
    // empty text.
    const qint64 association = herdKey / 1000000, herd = herdKey % 1000000;
    if (association <= 0 || herd <= 0)
        return QString();
    return TDbGlobals::HerdNumberText(int(association), int(herd));
}

// Shortens an id for the report by dropping leading zeros and the parts that are zero:
// "001-0000-0123" becomes "1-123". Parts that are not numbers are kept trimmed, and an empty part
// stays, so "1--2" is unchanged.
QString TSynchronizeRun::ShortFeedStuffId(const QString &formattedId)
{
    QStringList parts;
    for (const QString &part : formattedId.split(u'-')) {
        bool ok = false;
        const qint64 n = part.trimmed().toLongLong(&ok);
        if (!ok)
            parts << part.trimmed();
        else if (n != 0)
            parts << QString::number(n);
    }
    return parts.join(u'-');
}

// Carries one rename through all the listed columns of one herd's database, in a single
// transaction. False means that the database could not be opened in a usable version and nothing
// was changed.
bool TSynchronizeRun::renameInHerd(qint64 herdKey, const QString &oldId, const QString &newId)
{
    // Padding to eight digits puts the herd number at a fixed place whatever the length of the
    // association: 1123456 becomes "01123456", and "123456" is cut out.
    const QString herdText = QString::number(herdKey).rightJustified(8, u'0').mid(2, 6);
    const QString database = TDbGlobals::HerdDbNameFromText(herdText);
    TSqlConnectionPtr connection;
    bool versionError = false;
    if (!DbGlobals || !DbGlobals->OpenDatabase(connection, versionError, false, database) || versionError)
        return false;
    // a connection of its own: the transaction is never a savepoint and is
    // traced under its database's name
    platform::sql::Transaction transaction(*connection);
    const QString name = connection->databaseName();
    Trace(QStringLiteral("StartTransaction(SqlTransaction) ") + name, TRACE_LOCATION);
    try {
        for (const QString &pair : RenamePairs()) {
            const QString table = pair.section(u';', 0, 0), column = pair.section(u';', 1, 1);
            // RAPPDEFNF is the only table in the list handled in replace mode; for the others the
            // column must equal the old id.
            const TRenameSql rename = BuildRenameSql(DbTableName(2, table), column, newId, oldId,
                                                     table == QLatin1String("RAPPDEFNF"));
            try {
                connection->exec(rename.sql, rename.values);
            } catch (const platform::EDatabaseError &e) {
                // A table or column this database lacks leaves the other renames
                // to go on; any other failure (a locked database, a disk error)
                // undoes this herd's renames and ends the run.
                if (!IsMissingTableOrColumn(e.message()))
                    throw;
            }
        }
        Trace(QStringLiteral("CommitTransaction(SqlTransaction) ") + name, TRACE_LOCATION);
        transaction.commit();
    } catch (const std::exception &) {
        Trace(QStringLiteral("RollbackTransaction(SqlTransaction) ") + name + QStringLiteral(" Exception"), TRACE_LOCATION);
        // Thrown on without a commit, so the transaction ends undone when it leaves scope, which
        // happens before its connection is released. Renames committed by earlier calls stay.
        throw;
    }
    return true;
}

// Reads the two result tables of the reply: one with ids the service has changed, which are
// repeated locally, and one with feedstuffs it did not accept, which are only reported.
// ReportLines stays empty when both are missing or empty, and run then prints nothing.
void TSynchronizeRun::ApplyChangedBatchNumbers(TDotNetDataSet &reply)
{
    ReportLines.clear();
    reply.GetData(true);
    const QString tab = QStringLiteral("\t");

    if (TDNDataSetTable *changed = reply.GetTable(QStringLiteral("ChangedHerdFeedStuff"));
        changed && changed->Active() && changed->RecordCount() > 0) {
        ui_.SetStatus(QStringLiteral("Uppdaterar ändrade partinummer..."));
        ReportLines << QStringLiteral("Fodermedel med ändrade partinummer:") << QStringLiteral("\tBes.\tFoder");
        struct Change {
            qint64 herd;
            QString oldId, newId;
        };
        QList<Change> changes;
        // The rows are copied out because they have to be sorted and then walked backwards.
        for (changed->First(); !changed->Eof(); changed->Next())
            changes << Change{changed->FieldByName(QStringLiteral("HerdID")).AsLargeInt(),
                              changed->FieldByName(QStringLiteral("OldFormattedFeedStuffID")).AsString(),
                              changed->FieldByName(QStringLiteral("NewFormattedFeedStuffID")).AsString()};
        // The sort covers all herds together, by the old id. The report lines are added in the
        // loop below and so come out in the descending order of the renames.
        std::stable_sort(changes.begin(), changes.end(),
                         [](const Change &a, const Change &b) { return a.oldId < b.oldId; });
        // From the last to the first, so that a chain of renames in one herd
        // (2 to 3, then 1 to 2) never merges two feedstuffs.
        for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
            ReportLines << tab + FormatHerdKey(it->herd) + tab + ShortFeedStuffId(it->oldId)
                               + QStringLiteral(" ändrad till ") + ShortFeedStuffId(it->newId);
            renameInHerd(it->herd, it->oldId, it->newId);
        }
    }

    if (TDNDataSetTable *rejected = reply.GetTable(QStringLiteral("HerdFeedStuff"));
        rejected && rejected->Active() && rejected->RecordCount() > 0) {
        ReportLines << QString() << QStringLiteral("Fodermedel som inte synkroniserats (nyare värden nedladdade)")
                    << QStringLiteral("\tBes.\tFoder");
        for (rejected->First(); !rejected->Eof(); rejected->Next())
            ReportLines << tab + FormatHerdKey(rejected->FieldByName(QStringLiteral("HerdID")).AsLargeInt()) + tab
                               + ShortFeedStuffId(rejected->FieldByName(QStringLiteral("FormattedFeedStuffID")).AsString())
                               + u' ' + rejected->FieldByName(QStringLiteral("Name")).AsString();
    }
}

// --- The list of changes -------------------------------------------------------------

bool TSynchronizeRun::PrintReport()
{
    using namespace platform::report;
    ReportSystem system;
    system.SetUi(ui_.ReportUi());
    ui_.PrepareReport(system);
    // The print callback holds its own copy of the lines and does not depend on the member while
    // the report runs.
    const QStringList lines = ReportLines;
    system.OnBeforePrint = [](BaseReport &r) {
        r.SetMarginLeft(15);
        r.SetMarginTop(8);
        r.SetMarginBottom(12);
        r.ClearTabs();
        // The tabs fit the lines built in ApplyChangedBatchNumbers: the first leads to a
        // right-justified column with the herd number, the second to a left-justified one with the
        // feedstuff. Headings without a tab start at the margin.
        r.SetTab(r.MarginLeft(), Justify::Right, 20, 0, BoxLineNone, 0);
        r.SetTab(NA, Justify::Left, 60, 0, BoxLineNone, 0);
    };
    system.OnPrintHeader = [](BaseReport &r) {
        r.SetFont(QStringLiteral("Arial"), 10);
        const double right = r.PageWidth() - r.MarginRight() - 2;
        r.Home();
        r.PrintRight(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), right);
        r.NewLine();
        r.PrintRight(QStringLiteral("Sida ") + QString::number(r.CurrentPage()), right);
        r.NewLine();
        r.NewLine();
    };
    system.OnPrint = [lines](BaseReport &r) {
        r.SetFont(QStringLiteral("Arial"), 10);
        for (const QString &line : lines) {
            // Tested before each line, so a new page is begun only when there is another line to
            // put on it.
            if (r.LinesLeft() <= 0)
                r.NewPage();
            r.PrintLn(line);
        }
    };
    return system.Execute();
}
