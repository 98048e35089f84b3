#pragma once
// One synchronisation of the herds' NorFor data with the NorFor servers, as
// the dialog "Synkronisera NorFor Plan" runs it, without the window: the
// herd lists, the token from the token web service, the version check, the
// exchange through the NorFor Plan component, the last-synchronisation stamps,
// the renames of feedstuff batch numbers the servers changed in every herd
// database, and the printed list of changes.
//
// The dialog (SynchronizeDlg.h) owns one run, fills its options from its
// controls and implements TSyncRunUi; tests drive a run directly with a
// scripted TSyncRunUi and the message seam.

#include "synchronize/SyncComponent.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class TDotNetDataSet;
class TGlobals;

namespace platform::report {
class ReportSystem;
class ReportSystemUi;
}

// The windows of a run besides messages.
class TSyncRunUi {
public:
    virtual ~TSyncRunUi() = default;
    virtual void SetStatus(const QString &text) = 0;
    virtual void SetStartEnabled(bool enabled) = 0;
    // The login dialog ("Inloggning") with the given values; true on OK with the new ones.
    virtual bool LoginDialog(QString &user, QString &password) = 0;
    // The text entry "Ange nyckel" / "Nyckel:" (at most 50 characters); true on OK.
    virtual bool AskToken(QString &token) = 0;
    // The read-only text window with a caption.
    virtual void ShowLines(const QString &caption, const QStringList &lines) = 0;
    // Starts a run again shortly (after a successful login with option bit 3).
    virtual void StartTimer() = 0;
    // Closes the dialog after a completed run.
    virtual void CloseDialog() = 0;
    // Where the list of changes prints: null for the program's print windows.
    virtual platform::report::ReportSystemUi *ReportUi() { return nullptr; }
    // Lets the owner adjust the print job (parent window, page geometry).
    virtual void PrepareReport(platform::report::ReportSystem &) {}
};

// One rename statement: SQL text with the values to bind, in order.
struct TRenameSql {
    QString sql;
    QVariantList values;
};

class TSynchronizeRun {
public:
    // Option bits.
    static constexpr int kEditableLists = 1;   // the herd lists can be changed
    static constexpr int kKeepChoice = 2;      // the choice is kept in KDAPPL2 of rv_besreg
    static constexpr int kShowLogin = 4;       // the login command is shown
    static constexpr int kAutoStart = 8;       // starts at once, no final message

    TSynchronizeRun(TGlobals &globals, TSyncRunUi &ui);
    ~TSynchronizeRun();

    // --- Set by the caller / the dialog ---
    int Flags = 7;
    int Mode = 0;                  // 0 normal, 1 test server, 2 Swedish test server
    QString PreselectedHerd;       // "association-herd" without leading zeros, or empty
    bool ClearLocalDb = false;     // "Rensa lokal databas"
    bool EditToken = false;        // "Mata in nyckel"
    bool OnlyDownload = false;     // "Endast hämtning ..."

    // --- State ---
    bool Result = false;           // a run completed
    QString Token;
    QStringList AllHerds;          // captions of every herd offered
    QStringList ChosenHerds;       // captions of the chosen herds
    QStringList ChosenHerdIds;     // 8-digit ids of the last run
    QStringList ReportLines;

    // Creates the component through the factory. On failure shows
    // "Fel vid skapande av ComXML: <class> / <text>" and answers false.
    bool CreateComponent();
    TSyncComponent *Component() const { return component_.get(); }
    void ReleaseComponent();

    // Reads the herds of rv_besreg with KDAPPL1 set whose database exists
    // into AllHerds; those preselected (or, with bit 1, marked in KDAPPL2)
    // into ChosenHerds. Errors while reading are ignored.
    void LoadHerds();

    // One run; true when it completed.
    bool StartSynchronize();
    // The login dialog; on OK the login is stored, and with bit 3 and
    // `restart` a new run is started by the timer.
    bool Login(bool restart = true);

    // --- Token ---
    bool GetServiceToken();
    void GetTestServiceToken(const QList<qint64> &herdIds);
    // False (with the message) for a known service error text, true otherwise.
    bool CheckServiceError(const QString &text);
    // A web-service call that got no answer: the cause into the trace, then
    // "Kontrollera internetanslutning!".
    void reportTransportError(const QString &error);
    // The Swedish form of a known service error text; `known` tells whether it is one.
    static QString TranslateServiceError(const QString &text, bool &known);

    // --- Steps ---
    QList<qint64> BuildHerdIdArray();
    bool FetchNewSoftWare();
    // Reads the reply, renames changed batch numbers and fills ReportLines.
    void ApplyChangedBatchNumbers(TDotNetDataSet &reply);
    // Prints ReportLines; false when the print was cancelled.
    bool PrintReport();

    // --- Helpers ---
    static TRenameSql BuildRenameSql(const QString &table, const QString &column, const QString &newId,
                                     const QString &oldId, bool replaceMode);
    // The 30 table;column pairs the renames touch, in order.
    static const QStringList &RenamePairs();
    // Whether a rename's error says only that the herd database lacks its table or column.
    static bool IsMissingTableOrColumn(const QString &errorText);
    // "association-herd" of a herd key; empty unless both parts are above 0.
    static QString FormatHerdKey(qint64 herdKey);
    // A feedstuff id's parts without leading zeros, zero parts left out. Unlike
    // the shared ShortFeedStuffId it takes every part and keeps a part that is
    // no number: the ids come from the service's reply, and a malformed one
    // must not stop the renames and the change list.
    static QString ShortFeedStuffId(const QString &formattedId);
    static QString HerdCaption(int association, int herd, const QString &name);
    // The file the installation lines go to ("uppdnorf.bat" in the cache folder).
    static QString InstallationFile();

private:
    bool run();
    bool askConfirmations(bool &downloadOnly);
    bool obtainToken(bool &ended);
    bool exchange(bool downloadOnly, const QList<qint64> &herdIds, TDotNetDataSet &reply);
    bool renameInHerd(qint64 herdKey, const QString &oldId, const QString &newId);

    TGlobals &globals_;
    TSyncRunUi &ui_;
    std::unique_ptr<TSyncComponent> component_;
};
