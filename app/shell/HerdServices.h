#pragma once
// The frame's calls on the current herd. The operations themselves belong to
// the settings object (app/Globals.h); these forward to it and add the two
// register look-ups that only the frame needs.

#include "app/Globals.h"

#include <QDateTime>
#include <QString>

namespace shell::herd {

using TRegisterValues = THerdRegisterValues;

inline bool ParseHerdNumber(const QString &text, int &association, int &herd)
{
    return ::ParseHerdNumber(text, association, herd);
}
inline bool SelectHerd(TGlobals &g, int association, int herd, const QString &name, const TRegisterValues &values,
                       bool openDatabase, bool reportFailures)
{
    return g.SelectHerd(association, herd, name, values, openDatabase, reportFailures);
}
inline bool SelectHerdByNumber(TGlobals &g, const QString &typed, const QString &name, const TRegisterValues &values)
{
    return g.SelectHerdByNumber(typed, name, values);
}
inline bool OpenHerd(TGlobals &g, int association, int herd, bool reportFailures)
{
    return g.OpenHerd(association, herd, reportFailures);
}
inline bool LoadCurrentHerd(TGlobals &g) { return g.LoadCurrentHerd(); }
inline bool LoadCurrentPeriod(TGlobals &g) { return g.LoadCurrentPeriod(); }
inline TRegisterValues CurrentValues(const TGlobals &g) { return g.CurrentRegisterValues(); }
inline void ReadCalcFlags(TGlobals &g) { g.ReadCalcFlags(); }
inline bool WriteCalcFlags(TGlobals &g) { return g.WriteCalcFlags(); }
inline void ReadReportChoices(TGlobals &g) { g.ReadReportChoices(); }
inline bool ReadListIndexes(TGlobals &g) { return g.ReadListIndexes(); }
// The current herd's import flag and test date in the register, from the
// current period's test-milking date; a storage fault (a read-only or full
// disk) leaves them as stored without a word.
void UpdateImportState(TGlobals &g);

// The questions that do not depend on the settings object's state go through
// the program's one object.
int CountHerds();
bool HerdExists(int association, int herd);
int FirstStartedPeriod();
bool LatestPeriodCalculated();
bool HasLactationCurves();
// The herd's own animal group in line with the herd's data; a storage fault
// (a read-only or full disk) leaves it as stored without a word.
void UpdateHerdAnimalGroup();

// The herd register row's last synchronisation (null when never).
QDateTime LastSync(int association, int herd);
// Marks the herd for the backup at exit (KDAPPL3). Nothing is raised: a disk
// that takes no mark is traced, any other failure shown as the frame shows errors.
void MarkForBackup(int association, int herd);

} // namespace shell::herd
