#pragma once
// Named locks between the processes of one user: what the named mutexes of the
// Windows generation did for the single-instance rules ("Quelmira",
// "Rekonstruera databas - Quelmira", "Säkerhetskopiera Quelmira").
//
// A lock is a file in the user's runtime folder ($XDG_RUNTIME_DIR/Quelmira/
// locks, else the cache folder) carrying an open-file-description lock of the
// kernel: it is held exactly as long as the holding process lives; a process
// that dies, also by kill -9, releases it. Lock names are case-sensitive like
// mutex names. The files are not inherited by started programs.
//
// Inside one process the held locks are kept per name: taking a lock the
// process already holds succeeds again (like re-taking an owned mutex).
//
// The same locks can be taken in a named folder instead: the folder of the
// databases carries the programs' locks there, which hold across sessions
// and runtime folders (two desktop sessions of one user, or several users
// of one shared folder).

#include <QString>

namespace platform {

// Takes the lock for the rest of the process's life (or until
// ReleaseNamedLock). True when this process holds it afterwards (newly or
// already), false when another process holds it or it cannot be taken.
bool AcquireNamedLock(const QString &name);

// As AcquireNamedLock, telling a lock held by another process from one that
// cannot be taken at all (the lock folder cannot be created or written).
enum class NamedLockResult { Taken, HeldElsewhere, Unusable };
NamedLockResult TakeNamedLock(const QString &name);

// True when the lock is held, by another process or by this one.
bool NamedLockExists(const QString &name);

// True when this process holds the lock.
bool NamedLockHeldHere(const QString &name);

// True when the process `pid` holds the lock, as the system's record of that
// process's open files tells (another user's process cannot be looked into:
// false).
bool NamedLockHeldBy(const QString &name, qint64 pid);

// Gives up a lock this process holds; nothing happens for one it does not hold.
void ReleaseNamedLock(const QString &name);

// The folder of the lock files.
QString NamedLockDir();

// The lock `name` in `folder` (made when missing): as TakeNamedLock,
// NamedLockExists, ReleaseNamedLock and NamedLockHeldBy for the user's lock
// folder. An empty folder names none: its lock is unusable and never exists.
NamedLockResult TakeFolderLock(const QString &folder, const QString &name);
bool FolderLockExists(const QString &folder, const QString &name);
void ReleaseFolderLock(const QString &folder, const QString &name);
bool FolderLockHeldBy(const QString &folder, const QString &name, qint64 pid);

} // namespace platform
