#include "Qlmst/QlmstPropagate.h"

#include "registers/ResyncFeedRows.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace qlmst {

const QStringList &SnapshotHeaderFields()
{
    static const QStringList fields = {
        u"BENAMN"_s,     u"IDFSTGRP"_s,   u"KDUFSYSKRF"_s, u"IDDJGRP"_s,    u"KDRAS"_s,
        u"ANTDFKLVKO"_s, u"ANTDFKLVFK"_s, u"ANTDEKLVKO"_s, u"ANTDEKLVFK"_s, u"VITAVKKO"_s,
        u"VITAVKFK"_s,   u"KDAVKMJK"_s,   u"KDFKIKO"_s,    u"VILVIKTFK"_s,  u"PCFK"_s,
        u"PCAVKFK"_s,    u"VILVIKTSKO"_s, u"VILVIKTSFK"_s, u"KDARKIV"_s};
    return fields;
}

const QStringList &SnapshotColumnFields()
{
    static const QStringList fields = [] {
        QStringList f = {u"IDFSTTYP"_s, u"KDAKTIV"_s,   u"ANDAGEKLVF"_s, u"ANDAGEKLVT"_s, u"ANDAGEKLV"_s,
                         u"ANDRDAG"_s,  u"ANDJUR"_s,    u"VILEVVIKT"_s,  u"KDHULLAND"_s,  u"PCFETT"_s,
                         u"PCPROT"_s};
        for (int n = 1; n <= kLevels; ++n)
            f << Lvl("VIAVK", n);
        return f;
    }();
    return fields;
}

bool ValuesDiffer(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an != bn;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
        bool okA = false, okB = false;
        const double da = a.toDouble(&okA), db = b.toDouble(&okB);
        if (okA && okB)
            return da != db;
        return a.toString() != b.toString();
    }
    return a.toDouble() != b.toDouble();
}

QVector<QVariantMap> SelectRows(TSqlConnection *connection, const QString &sql, const QVariantList &values)
{
    QVector<QVariantMap> rows;
    QSqlQuery q = connection->query(sql, values);
    const QSqlRecord rec = q.record();
    while (q.next()) {
        QVariantMap row;
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i).toUpper(), q.value(i));
        rows << row;
    }
    return rows;
}

QVector<QVariantMap> DataSetRows(TDataSet &dataSet)
{
    QVector<QVariantMap> rows;
    const int count = dataSet.BufferRowCount();
    for (int r = 0; r < count; ++r) {
        QVariantMap row;
        for (TField *f : dataSet.Fields())
            row.insert(f->FieldName().toUpper(), dataSet.BufferValue(r, *f));
        rows << row;
    }
    return rows;
}

TQlmstPropagate::TQlmstPropagate(TSqlConnection *herd, int planPeriod, TDataSet &headerSnapshot,
                                 TDataSet &columnSnapshot)
    : herd_(herd), planPeriod_(planPeriod)
{
    for (const QVariantMap &h : DataSetRows(headerSnapshot))
        headerSnap_.insert(Int(h, u"IDQLMST"_s), h);
    for (const QVariantMap &c : DataSetRows(columnSnapshot))
        columnSnap_.insert({Int(c, u"IDQLMST"_s), Int(c, u"IDQLMSTK"_s)}, c);
}

void RunInTransaction(TSqlConnection *connection, const std::function<void()> &work)
{
    TSqlTransaction transaction;
    StartSqlTransaction(connection, transaction);
    try {
        work();
        CommitSqlTransaction(transaction);
    } catch (...) {
        try {
            RollbackSqlTransaction(transaction);
        } catch (...) {
        }
        throw;
    }
}

void TQlmstPropagate::PropagateChanges()
{
    RunInTransaction(herd_, [this] {
        for (const QVariantMap &header : SelectRows(herd_, u"SELECT * FROM rv_bestyp ORDER BY IDQLMST"_s))
            propagateRation(header);
    });
}

void TQlmstPropagate::propagateRation(const QVariantMap &header)
{
    if (IsNull(header, u"IDFSTGRP"_s))
        return;   // archived, or no alternative
    const int ration = Int(header, u"IDQLMST"_s);
    const int alternative = Int(header, u"IDFSTGRP"_s);
    const QVector<QVariantMap> columns =
        SelectRows(herd_, u"SELECT * FROM rv_bestypk WHERE IDQLMST = ? ORDER BY IDQLMSTK"_s, {ration});
    TChangeMarks marks;
    const auto snap = headerSnap_.constFind(ration);
    if (snap == headerSnap_.constEnd()) {
        // created while the editor was open: feed rows for the first time
        for (const QVariantMap &c : columns)
            ResyncColumnRows(ration, Int(c, u"IDQLMSTK"_s), alternative, marks);
        return;
    }
    const QVariantMap &old = *snap;
    QStringList ignored = {u"BENAMN"_s,     u"ANTDFKLVKO"_s, u"ANTDFKLVFK"_s, u"ANTDEKLVKO"_s, u"ANTDEKLVFK"_s,
                           u"VITAVKKO"_s,   u"VITAVKFK"_s,   u"VILVIKTSKO"_s, u"VILVIKTSFK"_s};
    if (!Flag(old, u"KDFKIKO"_s))
        ignored << u"VILVIKTFK"_s << u"PCFK"_s << u"PCAVKFK"_s;
    for (const QString &f : SnapshotHeaderFields())
        if (!ignored.contains(f) && ValuesDiffer(old.value(f), header.value(f)))
            marks.H = true;

    const bool included = Flag(header, u"KDFKIKO"_s);
    for (const QVariantMap &c : columns) {
        marks.ClearColumnMarks();
        const int k = Int(c, u"IDQLMSTK"_s);
        const auto cs = columnSnap_.constFind({ration, k});
        if (cs != columnSnap_.constEnd()) {
            for (const QString &f : SnapshotColumnFields()) {
                if (f == u"ANDJUR" || !ValuesDiffer(cs->value(f), c.value(f)))
                    continue;
                if (f.startsWith(u"VIAVK"_s)) {
                    const int n = f.mid(5).toInt();
                    marks.L[n] = marks.Y = true;
                    marks.OldYield[n] = cs->value(f);
                    marks.NewYield[n] = c.value(f);
                } else {
                    marks.W = true;
                }
            }
        }
        const int cat = Int(c, u"IDFSTTYP"_s);
        if (cat == 4 || cat == 5) {
            if (ValuesDiffer(old.value(u"VILVIKTSKO"_s), header.value(u"VILVIKTSKO"_s))) {
                if (included) {
                    marks.W = true;
                } else {
                    marks.D = marks.L[1] = true;
                    if (cat == 5)
                        marks.L[2] = true;
                }
            }
            if (ValuesDiffer(old.value(u"VILVIKTSFK"_s), header.value(u"VILVIKTSFK"_s))) {
                if (included) {
                    marks.W = true;
                } else {
                    marks.D = true;
                    if (cat == 4)
                        marks.L[2] = true;
                    else
                        marks.L[3] = marks.L[4] = true;
                }
            }
            if (included && ValuesDiffer(old.value(u"PCFK"_s), header.value(u"PCFK"_s)))
                marks.W = true;
        }
        if (!marks.Any())
            continue;
        if (marks.Y)
            MoveLevelData(ration, k, marks);
        ResyncColumnRows(ration, k, alternative, marks);
        clearLevelResults(ration, k, marks);
    }
}

void TQlmstPropagate::clearLevelResults(int ration, int column, const TChangeMarks &marks)
{
    QStringList sets;
    for (int n = 1; n <= kLevels; ++n)
        if (marks.W || marks.L[n])
            sets << Lvl("DAOPT", n) + u" = NULL"_s << Lvl("KDOPTTYP", n) + u" = NULL"_s
                 << Lvl("KDOPTSTA", n) + u" = NULL"_s;
    if (!sets.isEmpty())
        herd_->exec(u"UPDATE rv_bestypk SET "_s + sets.join(u", "_s) + u" WHERE IDQLMST = ? AND IDQLMSTK = ?"_s,
                    {ration, column});
}

namespace {

// One UPDATE per row: the level fields of level n take the row's own values of level m.
void moveRowLevels(TSqlConnection *db, const QString &table, const QStringList &bases,
                   const QVector<QVariantMap> &rows, const QList<QPair<int, int>> &moves, const QStringList &key)
{
    for (const QVariantMap &row : rows) {
        QStringList sets;
        QVariantList values;
        for (const auto &[n, m] : moves)
            for (const QString &b : bases) {
                sets << b + QString::number(n) + u" = ?"_s;
                values << row.value(b + QString::number(m));
            }
        QStringList where;
        for (const QString &k : key) {
            where << k + u" = ?"_s;
            values << row.value(k);
        }
        db->exec(u"UPDATE "_s + table + u" SET "_s + sets.join(u", "_s) + u" WHERE "_s + where.join(u" AND "_s),
                 values);
    }
}

} // namespace

void TQlmstPropagate::MoveLevelData(int ration, int column, TChangeMarks &marks)
{
    // copies as they are now: every move reads the state before the moves
    const QVariantList owner = {ration, column};
    const QVector<QVariantMap> col =
        SelectRows(herd_, u"SELECT * FROM rv_bestypk WHERE IDQLMST = ? AND IDQLMSTK = ?"_s, owner);
    const QVector<QVariantMap> feeds =
        SelectRows(herd_, u"SELECT * FROM rv_besqlm WHERE IDQLMST = ? AND IDQLMSTK = ?"_s, owner);
    const QVector<QVariantMap> controls =
        SelectRows(herd_, u"SELECT * FROM rv_besqlmk WHERE IDQLMST = ? AND IDQLMSTK = ?"_s, owner);
    QList<QPair<int, int>> moves;
    std::array<bool, kLevels + 1> changed{};
    for (int n = 1; n <= 20; ++n)
        changed[n] = ValuesDiffer(marks.OldYield[n], marks.NewYield[n]);
    for (int n = 1; n <= 20; ++n) {
        if (!changed[n] || marks.NewYield[n].isNull() || !marks.NewYield[n].isValid())
            continue;
        for (int m = 1; m <= 20; ++m) {
            if (changed[m] && !marks.OldYield[m].isNull() && marks.OldYield[m].isValid() &&
                !ValuesDiffer(marks.OldYield[m], marks.NewYield[n])) {
                moves << qMakePair(n, m);
                marks.L[n] = false;
                break;
            }
        }
    }
    if (moves.isEmpty())
        return;
    const QStringList columnKey = {u"IDQLMST"_s, u"IDQLMSTK"_s};
    const QStringList rowKey = {u"IDQLMST"_s, u"IDQLMSTK"_s, u"IDRADNR"_s};
    moveRowLevels(herd_, u"rv_bestypk"_s, {u"DAOPT"_s, u"KDOPTTYP"_s, u"KDOPTSTA"_s}, col, moves, columnKey);
    moveRowLevels(herd_, u"rv_besqlm"_s, {u"VIGIVA"_s, u"KDLAASGI"_s, u"VIMINGIV"_s, u"VIMAXGIV"_s, u"VIGIVAKGTS"_s},
                  feeds, moves, rowKey);
    moveRowLevels(herd_, u"rv_besqlmk"_s, {u"FKVARDE"_s, u"KDLAASFK"_s, u"MINVARDE"_s, u"MAXVARDE"_s}, controls,
                  moves, rowKey);
}

void TQlmstPropagate::ResyncColumnRows(int ration, int column, int alternative, const TChangeMarks &marks)
{
    TUniTable master, child;
    OpenAlternativeFeedList(master, herd_, planPeriod_, alternative);
    OpenOwnerFeedRows(child, herd_, u"RV_BESQLM"_s, {{u"IDQLMST"_s, u"IDQLMSTK"_s}, {ration, column}, {}});
    TResyncSteps steps;
    steps.OnChildRow = [&marks](TDataSet &, TDataSet &row, bool) {
        for (int n = 1; n <= kLevels; ++n) {
            if (marks.L[n]) {
                for (const char *b : {"VIGIVA", "KDLAASGI", "VIMINGIV", "VIMAXGIV", "VIGIVAKGTS"})
                    row.FieldByName(Lvl(b, n)).Clear();
            } else if ((marks.H || marks.W) && !row.FieldByName(Lvl("VIGIVA", n)).IsNull() &&
                       !row.FieldByName(Lvl("KDLAASGI", n)).AsBoolean()) {
                row.FieldByName(Lvl("VIGIVA", n)).Clear();
                row.FieldByName(Lvl("VIGIVAKGTS", n)).Clear();
            }
        }
    };
    ResyncTypeRationColumn(herd_, master, child, ration, column, steps);

    if (!marks.Any()) {
        herd_->exec(u"DELETE FROM rv_besqlmk WHERE IDQLMST = ? AND IDQLMSTK = ?"_s, {ration, column});
        return;
    }
    QStringList sets;
    for (int n = 1; n <= kLevels; ++n)
        if (marks.H || marks.W || marks.L[n])
            for (const char *b : {"FKVARDE", "KDLAASFK", "MINVARDE", "MAXVARDE"})
                sets << Lvl(b, n) + u" = NULL"_s;
    if (!sets.isEmpty())
        herd_->exec(u"UPDATE rv_besqlmk SET "_s + sets.join(u", "_s) + u" WHERE IDQLMST = ? AND IDQLMSTK = ?"_s,
                    {ration, column});
}

} // namespace qlmst
