#pragma once
// The hand-over to an outside backup service: after a backup of all databases
// the fresh backup files are copied into the program's hand-over folder, which
// is emptied first, and the list file the service reads ("quelmira.config") is
// written.

#include <QString>
#include <QStringList>

class TBackupServiceHandler {
public:
    QStringList FileList;   // full paths of the files to hand over, in order
    QString Folder;         // the hand-over folder
    QString ListFile;       // the list file's path

    // Deletes every file of the hand-over folder (not its sub-folders). Refuses
    // (false, nothing deleted) a folder that is or holds the program's data,
    // backup or database folders, the home folder or the root.
    bool ClearFolder();
    // Empties the folder, copies the files (keeping their dates; a file that
    // cannot be copied is left out) and writes the list file. False without
    // doing anything when the list file's folder does not exist or the folder
    // is refused. A list file that cannot be written raises EFCreateError.
    bool Execute();

    // The list file's text (lines end with CR LF; the paths are XML-escaped).
    static QString ListText(const QStringList &copies);
};
