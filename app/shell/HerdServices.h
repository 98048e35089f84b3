#pragma once
// The settings object's operations on the current herd that the frame uses:
// parsing a typed herd number, selecting and opening a herd, loading its
// register row, period and calculation flags, and the yes/no questions that
// the herd switch and the menus ask.
//
// They work on TGlobals' current-herd fields, the herd register of Common
// and the herd's own database through the database object.

#include <QDateTime>
#include <QString>

class TGlobals;

namespace shell::herd {

// The register values of a herd beside its numbers and name.
struct TRegisterValues {
    QDateTime DAANDRING, DAHAMTNING, DAPROV, DTLASTSYNC;
    bool KDIMPORT = false;
};

// "FF-BBBBBB": the first "-" must be the 2nd or 3rd character; both numbers
// above 0. A part that is no number raises the conversion error.
bool ParseHerdNumber(const QString &text, int &association, int &herd);

// Stores the herd as the current one; with `openDatabase` opens its database
// (or closes the herd database for association or herd below 1). The result
// of opening or closing.
bool SelectHerd(TGlobals &g, int association, int herd, const QString &name, const TRegisterValues &values,
                bool openDatabase, bool reportFailures);
// Parses the typed number and selects it without opening; the parse result.
bool SelectHerdByNumber(TGlobals &g, const QString &typed, const QString &name, const TRegisterValues &values);
// Selects the herd from its register row and opens its database; true when
// the row exists and the database opened.
bool OpenHerd(TGlobals &g, int association, int herd, bool reportFailures);
// Re-reads the current herd's register row, cow places and report choices.
bool LoadCurrentHerd(TGlobals &g);
bool LoadCurrentPeriod(TGlobals &g);
TRegisterValues CurrentValues(const TGlobals &g);

int CountHerds();
bool HerdExists(int association, int herd);
// The herd register row's last synchronisation (null when never).
QDateTime LastSync(int association, int herd);

// The herd's calculation settings in RV_BESVAR.
void ReadCalcFlags(TGlobals &g);
bool WriteCalcFlags(const TGlobals &g);
void ReadReportChoices(TGlobals &g);
// The lowest period with a start date (0 when none).
int FirstStartedPeriod();
bool LatestPeriodCalculated();
bool HasLactationCurves();
// Animal group 0 follows the herd's own row.
void UpdateHerdAnimalGroup();
// Marks the herd for the backup at exit (KDAPPL3).
void MarkForBackup(int association, int herd);

} // namespace shell::herd
