#pragma once
// The mark of a conversion run of the rebuild program, so that a run cut off
// (killed, the session ended, a power cut) is never taken for a whole one.
//
// The run writes the mark into the folder of the databases, beside the
// programs' locks, before its first write there, and removes it after its
// last step. Each version of the mark is written beside the old one and
// renamed over it once it is on the disk (platform/core/FileReplace.h). It
// holds, while the run converts, the databases that were there before it,
// so every database the run made (master and Common included) is told by its
// name; and, once every table is converted, the renames that finish the run
// (the prepared settings file over the settings file, the old herd register
// to its new name). Writing those renames is the point from which the run is
// whole.
//
// A start of the program or of the rebuild program that finds a mark (each
// holds the folder of the databases, so no run is going on) settles it: a run
// cut off while converting is undone, every database it made dropped, and a
// run cut off in its renames is finished. Either way the mark goes; one that
// cannot be removed stops the start, which names it, since at a later start
// it would take every database made since for one of the run's.

#include <QList>
#include <QString>
#include <QStringList>

// The hand-over: the program that holds the folder of the databases starts
// the rebuild program with "/ALLOWSTART" and its own process id in this
// variable of the environment. The rebuild program runs beside a running
// program only when that process started it and holds the folder's lock.
inline constexpr char kHandOverProcessVariable[] = "QUELMIRA_OVERLAMNANDE";

// A rename that finishes a run: `From` is put in the place of `To`.
struct TRebuildRename {
    QString From;
    QString To;
};

// The mark's file in the folder of the databases of the server.
QString RebuildMarkFile(const QString &server);

// Marks a run about to begin: the databases there now, and the files the run
// may leave half made that an undo removes (`scratch`). Raises
// platform::Exception with the Swedish cause when the mark cannot be written.
void BeginRebuildRun(const QString &server, const QStringList &scratch);

// Every table of the run is converted: the renames go into the mark, then are
// done, then the mark is removed. Raises platform::Exception when the mark
// cannot be written (the run is then still one to undo).
void FinishRebuildRun(const QString &server, const QList<TRebuildRename> &renames);

enum class TCutRebuildOutcome {
    None,       // no mark: the last run ended as it should
    Undone,     // the run was cut off while converting: what it made is dropped
    Finished,   // the run was cut off in its renames: they are done now
    Failed,     // a database the run made cannot be dropped, or the mark
                // cannot be removed: the mark stays
};

struct TCutRebuild {
    TCutRebuildOutcome Outcome = TCutRebuildOutcome::None;
    QStringList Dropped;   // the databases dropped
    QString Failure;       // Failed: the file that stays, why and what to do
};

// Settles what a run cut off left (see above), whatever state the cut left
// its files in: the starts settle it before they open any database there.
// No connection of this process may hold a database the run made. With no
// mark left, what a start cut off while making master or Common left unmade
// (Instance::isUnmade: master without its header, Common without a table of
// its own) is dropped, to be made anew as a missing one; a master with a
// header and a Common with a table are never dropped here.
TCutRebuild SettleCutRebuild(const QString &server);

// Where a test cuts a run off as a power cut would: the process is killed on
// the spot when the environment's QUELMIRA_REBUILD_CUT names the point
// ("master": before Common is made, "herd": after a table of a herd is
// written, "finish": after the first rename that finishes the run).
void RebuildCutPoint(const char *point);

// The one box of a start that undid a cut run. With `rebuildProgram` empty
// the conversion runs again now; else the user is told to run that program.
QString CutRebuildText(const TCutRebuild &cut, const QString &rebuildProgram = QString());
