#pragma once
// The export of a calculated one-day feeding check to the dashboard service
// Kvadrantvyen, without a window.
//
// ExportCheck condenses the check (its head counts, fed feeds and result
// rows in the herd database; the feeds' values in the NorFor data module's
// herd feedstuff list) into one fixed-width record and writes it as a small
// XML document to "mcexp.dat" in the data folder, code page 1252, each line
// ended by CR LF. Every number goes through FormatFixedWidth, which refuses a
// figure that does not fit its field: the export then fails with the
// field's reason and writes no file, so the service never reads a cut
// figure.
//
// The rest are the small rules the send-data dialog and its settings share:
// the send address that may carry the password, the names of the balance
// measures, the texts of the send log, and the internet probe that tests
// replace.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Kinds of export: the herd's feed use (offered by no window) and the one-day
// feeding check, the only one built.
enum class TExportKind { HerdFeedUse = 0, OneDayCheck = 1 };

struct TExportCheckResult {
    int RecordCount = -1;     // records written (1), -1 when nothing was exported
    bool NelMissing = false;  // the check has no "NEL_bal" result row
    bool AatMissing = false;  // ... no "AAT_bal" result row
    // Per record: from date ";" to date ";U" (short date form).
    QStringList SentPeriods;
    // Why the export failed (a field that did not fit, a file that could not
    // be written); empty when it failed because no fed feed was known.
    QString Error;
};

// A calculated check that has result rows: what the dialog's list offers.
struct TSendableCheck {
    int Id = 0;
    QString Text;   // "from name" or "from - to name"
};
// The current herd's sendable checks, newest first (from date, then id, descending).
QList<TSendableCheck> SendableChecks();

// The export file of a data folder.
QString ExportFileName(const QString &dataFolder);

// Exports one check (a one-day check, id above 0) of the current herd; true when the
// file was written. Reads the database object's herd connection, the
// settings object's herd and the NorFor data module's herd feedstuffs.
bool ExportCheck(const QString &dataFolder, TExportKind kind, int checkId, TExportCheckResult &result);

// The concentrate share (0 to 1) of a herd mixture: 1 less its roughage share
// of dry matter; 1 when the share cannot be calculated.
double MixtureConcentrateShare(const QString &formattedId);

// Display names of the two balance measures ("ShortName, Unit" of the result
// measure catalogue, else "NEL-bal, %" and "AAT-bal, %").
struct TBalanceParamNames {
    QString Nel;
    QString Aat;
};
TBalanceParamNames BalanceParamNames();
// The warning about missing balance rows; empty when neither is missing.
QString BalanceMissingMessage(const TBalanceParamNames &names, bool nelMissing, bool aatMissing);

// The record's dates of one sent period ("from;to;type").
struct TSentPeriod {
    QDate From;
    QDate To;
    QString Type;
};
QString SentPeriodText(const QDate &from, const QDate &to, const QString &type);
bool ParseSentPeriod(const QString &text, TSentPeriod &period);

// The display text of a send log's source (`KDTYP`).
QString SendKindText(const QString &kind);

// Whether the password may go to the address: "https://", or a loopback host.
bool IsSecureSendAddress(const QString &address);
inline QString InsecureSendAddressMessage() { return QStringLiteral("Adressen måste börja med https://"); }

// Whether the system has an internet connection; tests replace the probe
// (an empty function restores IsInternetConnected).
bool ExportInternetConnected();
void SetExportInternetProbe(std::function<bool()> probe);
