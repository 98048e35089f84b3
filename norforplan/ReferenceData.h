#pragma once
// The shipped NorFor reference data (data/norfor/): one tab-separated UTF-8 file
// per reference table, the NorFor feed table with one column per feedstuff
// parameter, and a version file. Loaded into the offline database on first use
// and again whenever the shipped version differs or a refresh is asked for.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace norforplan {

// A tab-separated file: first non-comment line the column names, then rows.
// Lines that begin with "#" and blank lines are skipped; an empty cell is null.
struct TsvFile {
    QString path;
    QStringList header;
    QVector<QStringList> rows;
    QVector<int> lineNumbers;  // source line of each row, for messages

    static TsvFile read(const QString &path);
    int columnIndex(const QString &name) const;  // exact name, -1 when absent
};

struct ReferenceDataVersion {
    QString dataVersion;   // changes whenever any shipped file changes
    QString fstVersion;    // feedstuff table (GetFSTVersion)
    QString frcVersion;    // ration-control parameters (GetFRCVersion)
    QString ofcVersion;    // feeding-check parameters (GetOFCVersion)
    QString published;     // date of the data, "yyyy-MM-dd"
};

// programDir()/data/norfor.
QString defaultReferenceDataDir();

// Reads "Version.tsv" of the folder.
ReferenceDataVersion readReferenceDataVersion(const QString &dir);

// The version last loaded into the database; empty when reference data were never loaded.
ReferenceDataVersion storedReferenceDataVersion(QSqlDatabase db);

// Replaces every reference table and the NorFor feed table by the folder's files, in one
// transaction (nothing changes when any file is faulty). The herds' tables are not touched.
// Raises platform::Exception with the file, line and column of the first fault.
void loadReferenceData(QSqlDatabase db, const QString &dir);

// A feed row's ids: FeedStuffID = group x 10000 + code; formatted "ggg-cccc".
qint64 norForFeedStuffId(int feedGroupId, int feedCode);
QString formattedNorForFeedStuffId(int feedGroupId, int feedCode);

// Record columns of the feed file that are not parameter columns.
QStringList feedFileRecordColumns();

} // namespace norforplan
