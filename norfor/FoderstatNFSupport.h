#pragma once
// Internal helpers of the ration calculation units: the herd tables, numbered
// field names and the dumps of the print-XML switch.

#include "CommonSql/SqlDataSets.h"
#include "CommonSql/SqlUtils.h"

#include <QString>
#include <QVariantList>

#include <memory>

namespace foderstat {

TSqlConnection &herdConnection();
TSqlConnection *commonConnection();
// A herd table ("BESTYP" -> rv_bestyp) ordered by a former index name; opened
// with an optional SQL condition whose values are bound.
std::unique_ptr<TUniTable> herdTable(const QString &name, const QString &index, const QString &condition = QString(),
                                     const QVariantList &values = {});
// "VIGIVA" + n (the names asked for are kept: the level fields are named again and
// again in every calculation).
QString nf(const char *base, int n);
// A field that is set (not null).
inline bool isSet(const TDataSet &ds, const QString &name) { return !ds.FieldByName(name).IsNull(); }
inline double num(const TDataSet &ds, const QString &name) { return ds.FieldByName(name).AsFloat(); }
inline int intOf(const TDataSet &ds, const QString &name) { return ds.FieldByName(name).AsInteger(); }
inline bool flag(const TDataSet &ds, const QString &name) { return ds.FieldByName(name).AsBoolean(); }
// The platform's standard message box, information or error, OK.
void infoBox(const QString &text);
void errorBox(const QString &text);
// "yyyyMMddhhmmss" of now.
QString timeStamp();
// A client-side filter text set and switched on, first row.
void filterFirst(TDataSet &ds, const QString &filter);

} // namespace foderstat
