/*
 * Keeps the tables of a .NET DataSet document in memory and writes them out again as a schema with
 * a DiffGram. Two leading fields in every table hold the row's identity and its status: 0
 * unchanged, 1 modified, 2 inserted, 3 deleted. Rows taken in while loading count as unchanged
 * unless they bring a status, and later posts number and mark them. WriteXML puts together the
 * schema, the current rows and the earlier images of rows that are no longer unchanged. A schema
 * must have been read, directly or through CreateTables, before anything can be written.
 */
#include "norfor/xml/DNDataSet.h"

#include "norfor/xml/DNXmlText.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/Collation.h"


#include <algorithm>

using namespace platform::ds;
using dnxml::XmlOut;

namespace {
// Declared early because RecNosInDocumentOrder uses it ahead of its definition.
std::vector<int> documentOrder(const QString &name, const QStringList &ids);
} // namespace

// ---------------------------------------------------------------------------
// TDNDataSetTable

TDNDataSetTable::TDNDataSetTable(const QString &tableName, const QString &targetNamespace, int maxStringLength)
    : targetNamespace_(targetNamespace)
{
    Name = tableName;
    // These two must stay first: the code reads them as fields 0 and 1 and takes the schema's
    // columns to begin at 2.
    AddField(QStringLiteral("DiffGramID"), FieldType::String, maxStringLength);
    AddField(QStringLiteral("DiffGramStatus"), FieldType::Word);
    // the rows of a reading show in document order: the identity index is
    // there for writing and for the caller
    AddIndex(QStringLiteral("DiffGramID"), QStringLiteral("DiffGramID"), ixUnique);
}

TDNDataSetTable::~TDNDataSetTable() = default;

int TDNDataSetTable::nextFreeNumber(int number) const
{
    // The identity of a new row is the table name and row counter + id
    // offset; the offset comes from the first row read only, so the number
    // may already be taken (sparse identities in the reading). Then the next
    // free number is used. Deleted rows keep their identity: it stands in
    // diffgr:before.
    if (!store_)
        return number;
    // The cache below holds only plain digits, so a number with a minus sign is looked up among
    // the rows as text.
    if (number < 0) {   // identities read with a negative offset: compared one by one
        const auto taken = [this](const QString &id) {
            return std::any_of(store_->rows.begin(), store_->rows.end(), [&](const auto &r) {
                return !r->values.isEmpty() && r->values.at(0).toString() == id;
            });
        };
        while (taken(Name + QString::number(number)))
            ++number;
        return number;
    }
    // This runs for every row appended to a document: the numbers taken are
    // kept between the posts and read from the rows again only after some
    // other change of the table.
    if (!idCacheValid_ || idCacheVersion_ != store_->version) {
        idNumbers_.clear();
        const QStringView prefix(Name);
        for (const auto &r : store_->rows) {
            if (r->values.isEmpty() || r->values.at(0).typeId() != QMetaType::QString)
                continue;
            // The type was tested just above, which makes the cast valid; the text is read in
            // place without a copy.
            const QString &text = *static_cast<const QString *>(r->values.at(0).constData());
            if (!text.startsWith(prefix))
                continue;
            const QStringView digits = QStringView(text).mid(prefix.size());
            // only the canonical spelling can equal Name + QString::number(n)
            if (digits.isEmpty() || digits.size() > 9 || (digits.size() > 1 && digits.front() == u'0'))
                continue;
            int n = 0;
            bool allDigits = true;
            for (QChar c : digits) {
                if (c < u'0' || c > u'9') {
                    allDigits = false;
                    break;
                }
                n = n * 10 + (c.unicode() - u'0');
            }
            if (allDigits)
                idNumbers_.insert(n);
        }
        idCacheVersion_ = store_->version;
        idCacheValid_ = true;
    }
    // The numbers are walked upwards from the wanted one until a gap appears. With 3, 4 and 6
    // taken and 3 wanted, number goes to 4, then 5, and stops at 6, so 5 is given.
    for (auto it = idNumbers_.lower_bound(number); it != idNumbers_.end() && *it == number; ++it)
        ++number;
    return number;
}

// Numbers and marks the row before it is posted. Outside loading an edit gives status 1 and a new
// row gets an identity with status 2; while loading, only what an inserted row lacks is filled in.
void TDNDataSetTable::Post()
{
    const DataSetState state = State();
    // Stays -1 when no identity is given out, so the number cache is left alone after the post.
    int newNumber = -1;
    if (Active() && (state == DataSetState::Edit || state == DataSetState::Insert)) {
        Field &id = FieldByNumber(0);
        Field &status = FieldByNumber(1);
        if (!loading_) {
            if (state == DataSetState::Edit) {
                // An inserted row edited again stays inserted, since there is no stored row it
                // could be a change of.
                if (status.AsInteger() != 2)
                    status.SetAsInteger(1);
            } else {
                ++rowCounter_;
                // In a table named Ingredient with the counter at 2 and an offset of 0, the next
                // row asks for 3 and becomes "Ingredient3" if that is free.
                newNumber = nextFreeNumber(rowCounter_ + idOffset_);
                id.SetAsString(Name + QString::number(newNumber));
                status.SetAsInteger(2);
            }
        } else if (state == DataSetState::Insert && id.IsNull()) {
            ++rowCounter_;
            id.SetAsString(Name + QString::number(rowCounter_));
            if (status.IsNull())
                status.SetAsInteger(0);
        }
    }
    // Has to be asked before the post, which itself moves the store's version.
    const bool numbersCurrent = store_ && idCacheValid_ && idCacheVersion_ == store_->version;
    ClientDataSet::Post();
    // Adding the one number saves reading all rows again for every appended row. Negative numbers
    // are never in the cache and are left out.
    if (newNumber >= 0 && numbersCurrent && store_ && store_->version == idCacheVersion_ + 1) {
        // the post added just this row (a handler that changed more leaves the
        // version further on, and the numbers are read again)
        idNumbers_.insert(newNumber);
        idCacheVersion_ = store_->version;
    }
}

// Takes the values in the order of the schema's columns, without identity or status: value 0 goes
// to field 2, value 1 to field 3, and so on. The row gets the next number and status 0, and
// bypasses Post.
void TDNDataSetTable::LoadAnswerRow(const QVariantList &values)
{
    const auto &fields = Fields();
    QVariantList row;
    row.reserve(fields.size());
    ++rowCounter_;
    row << QVariant(Name + QString::number(rowCounter_)) << QVariant::fromValue<qlonglong>(0);
    for (int i = 2; i < fields.size(); ++i) {
        // A list shorter than the columns gives invalid values here, which leaves the remaining
        // fields empty.
        const QVariant v = values.value(i - 2);
        // a text field holds one line, as when the field is set
        if (platform::ds::IsOneLineText(fields[i]->DataType(), fields[i]->Size()) && v.metaType().id() == QMetaType::QString)
            row << QVariant(platform::ds::OneLineText(v.toString()));
        else
            row << v;
    }
    LoadRecord(std::move(row));
}

void TDNDataSetTable::EndLoading() { loading_ = false; }
// Until EndLoading, posted rows are taken as read from a document: edits are not marked and new
// rows get status 0.
void TDNDataSetTable::BeginLoading() { loading_ = true; }

// Gives the record numbers of the visible rows in the order the document writer uses. The walk
// leaves the cursor at the end of the table.
QList<int> TDNDataSetTable::RecNosInDocumentOrder()
{
    CheckBrowseMode();
    if (!Active())
        Open();
    QStringList ids;
    const Field &idField = FieldByNumber(0);
    for (First(); !Eof(); Next())
        ids << idField.AsString();
    QList<int> out;
    out.reserve(ids.size());
    // Positions count from 0, record numbers from 1.
    for (int i : documentOrder(Name, ids))
        out << i + 1;
    return out;
}

void TDNDataSetTable::UseDiffGramIndex()
{
    // There is room for one saved order only. A second call before RestoreIndex would overwrite it
    // with the DiffGramID index.
    savedIndexName_ = IndexName();
    savedIndexFields_ = IndexFieldNames();
    if (IndexName() != QLatin1String("DiffGramID"))
        SetIndexName(QStringLiteral("DiffGramID"));
}

void TDNDataSetTable::RestoreIndex()
{
    // A saved field list goes before a saved name. The index name is also set when only a field
    // list has come into force since, because the name alone would not show that.
    if (!savedIndexFields_.isEmpty()) {
        if (IndexFieldNames() != savedIndexFields_)
            SetIndexFieldNames(savedIndexFields_);
    } else if (IndexName() != savedIndexName_ || !IndexFieldNames().isEmpty()) {
        SetIndexName(savedIndexName_);
    }
}

void TDNDataSetTable::PushFilter(const QString &filter)
{
    // One filter is remembered, not a stack of them, so each push needs its pop before the next.
    savedFilter_ = Filter();
    savedFiltered_ = Filtered();
    SetFilter(filter);
    // An empty filter leaves the switch as it was, so a table that was not filtered stays that
    // way.
    if (!filter.isEmpty())
        SetFiltered(true);
}

void TDNDataSetTable::PopFilter()
{
    SetFilter(savedFilter_);
    SetFiltered(savedFiltered_);
}

bool TDNDataSetTable::IsChanged(const QString &diffGramId)
{
    // An identity that is no longer among the rows counts as changed, as for a deleted row. The
    // locate moves the cursor when it succeeds.
    if (!Locate(QStringLiteral("DiffGramID"), diffGramId))
        return true;
    return FieldByNumber(1).AsInteger() != 0;
}

void TDNDataSetTable::DeleteRow()
{
    Delete();
    // The counter goes back with the row, so a later row may ask for a number still in use;
    // outside loading nextFreeNumber then steps past it.
    --rowCounter_;
}

// Appends the source's visible rows under new identities. UseDiffGramIndex must have been called
// on this table first, because the copy ends with RestoreIndex on success and on failure alike.
void TDNDataSetTable::CopyRowsFrom(TDNDataSetTable &source)
{
    loading_ = true;
    if (!source.Active())
        source.Open();
    if (!Active())
        Open();
    // target column <- source field of the same name (the identity is renumbered)
    const int n = FieldCount();
    // Filled once per column, not once per row. The loop begins at 1, so the status is copied
    // along with the columns, while a column the source lacks stays empty.
    QVector<const Field *> map(n, nullptr);
    for (int i = 1; i < n; ++i)
        if (const Field *sf = source.FindField(FieldByNumber(i).FieldName()); sf && sf->Index() > 0)
            map[i] = sf;
    try {
        // The rows are read through the view, which leaves the source's cursor where it is.
        for (const detail::Row *row : source.view()) {
            QVariantList values(n);
            for (int i = 1; i < n; ++i)
                if (map[i])
                    values[i] = source.rowValue(row, map[i]);
            ++rowCounter_;
            values[0] = Name + QString::number(rowCounter_);
            LoadRecord(std::move(values));
        }
    } catch (...) {
        // The failure path ends the loading, restores the order and clears the flag just as the
        // normal one does; a flag left set would keep later edits from being marked.
        EndLoadRecords();
        RestoreIndex();
        loading_ = false;
        throw;
    }
    EndLoadRecords();
    RestoreIndex();
    loading_ = false;
}

// ---------------------------------------------------------------------------
// TDNDataSet

TDNDataSet::TDNDataSet() = default;
TDNDataSet::~TDNDataSet() = default;

TDNDataSetTable *TDNDataSet::GetTable(int index) const
{
    // An index out of range gives null, like an unknown name in the other form, so callers have to
    // test the result.
    if (index < 0 || index >= int(tables_.size()))
        return nullptr;
    return tables_[size_t(index)].get();
}

TDNDataSetTable *TDNDataSet::GetTable(const QString &name) const
{
    // The name must match exactly, including upper and lower case.
    for (const auto &t : tables_)
        if (t->Name == name)
            return t.get();
    return nullptr;
}

// The tables are owned here, so pointers handed out by GetTable are no longer valid after this.
void TDNDataSet::ClearTables() { tables_.clear(); }

bool TDNDataSet::HasChanges() const
{
    // Goes by the tables' change logs and not by DiffGramStatus, so rows copied with logging off
    // do not count.
    for (const auto &t : tables_)
        if (t->ChangeCount() > 0)
            return true;
    return false;
}

void TDNDataSet::PushFilters(const QString &filter)
{
    for (const auto &t : tables_)
        t->PushFilter(filter);
}

void TDNDataSet::PopFilters()
{
    for (const auto &t : tables_)
        t->PopFilter();
}

void TDNDataSet::BuildDiffGram(TDNDataSet &full, const QString &filter)
{
    // The kept rows belong to a document read earlier. They are dropped here, so no before images
    // are written for the rows copied below.
    haveDiffGram_ = false;
    kept_.clear();
    source_.clear();
    // The filter is set on the source tables and decides which rows are copied. It has to be taken
    // off on both ways out, as the source is the caller's and would otherwise stay filtered.
    full.PushFilters(filter);
    try {
        // Tables are paired by position and not by name, so both sets need the same order; surplus
        // tables on either side are left untouched.
        const int n = std::min(TableCount(), full.TableCount());
        for (int i = 0; i < n; ++i) {
            TDNDataSetTable &t = *tables_[size_t(i)];
            t.UseDiffGramIndex();
            // Logging is off while the table is emptied and filled, so that the copy is not
            // recorded as the user's changes.
            t.SetLogChanges(false);
            if (!t.Active())
                t.Open();
            t.EmptyDataSet();
            try {
                t.CopyRowsFrom(*full.tables_[size_t(i)]);
            } catch (...) {
                t.SetLogChanges(true);
                throw;
            }
            t.SetLogChanges(true);
        }
    } catch (...) {
        full.PopFilters();
        throw;
    }
    full.PopFilters();
}

namespace {

enum class WriteKind { Skip, Text, Integer, Float, Boolean, DateTime };

WriteKind writeKindOf(const Field &f)
{
    switch (f.DataType()) {
    case FieldType::Boolean:
        return WriteKind::Boolean;
    case FieldType::Float:
    case FieldType::Currency:
        return WriteKind::Float;
    case FieldType::Date:
    case FieldType::DateTime:
        return WriteKind::DateTime;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        return WriteKind::Integer;
    // Types without a form of their own are written as text.
    default:
        return WriteKind::Text;
    }
}

const QString &hasChangesText(int status)
{
    static const QString texts[] = {QString(), QStringLiteral("modified"), QStringLiteral("inserted"),
                                    QStringLiteral("deleted")};
    // Status indexes the array directly, so the caller must have made sure that it lies between 0
    // and 3.
    return texts[status];
}

// The XML declaration, the document element and the opening tag of the
// schema, as the .NET DataSet writes them: a document without a target
// namespace declares no targetNamespace and no mstns prefix (an empty prefix
// binding is not allowed in XML) and keeps its elements in no namespace.
void openDocument(XmlOut &x, const QString &dataSetName, const QString &targetNamespace)
{
    // Leaves both the document element and the schema element open; the callers write the schema's
    // content and close the two.
    x.raw(QLatin1StringView("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<"));
    x.raw(dataSetName);
    x.raw(QLatin1StringView("><xs:schema"));
    x.attribute(QLatin1StringView("id"), dataSetName);
    if (!targetNamespace.isEmpty()) {
        x.attribute(QLatin1StringView("targetNamespace"), targetNamespace);
        x.attribute(QLatin1StringView("xmlns:mstns"), targetNamespace);
    }
    // Written even when the namespace is empty: xmlns="" is allowed and places the elements in no
    // namespace.
    x.attribute(QLatin1StringView("xmlns"), targetNamespace);
    x.attribute(QLatin1StringView("xmlns:xs"), dnxml::XsNamespace());
    x.attribute(QLatin1StringView("xmlns:msdata"), dnxml::MsDataNamespace());
    if (!targetNamespace.isEmpty())
        x.raw(QLatin1StringView(" attributeFormDefault=\"qualified\" elementFormDefault=\"qualified\""));
    x.raw(QLatin1Char('>'));
}

} // namespace

// Rows are written through this class so that it may read the tables' rows
// by position without moving their cursors.
namespace {

// The positions of the identities in ascending order compared as text, as a
// document carries its rows.
std::vector<int> documentOrder(const QString &name, const QStringList &ids)
{
    // Identities of the usual form (the table name and a number) compare
    // as text the same way code unit by code unit: no collation key needed.
    bool plain = true;
    // One identity of another form is enough to send the whole list through the collation keys,
    // since the two kinds of key cannot be compared with each other.
    for (const QString &id : ids) {
        if (!id.startsWith(name) || id.size() == name.size()
            || !std::all_of(id.begin() + name.size(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            plain = false;
            break;
        }
    }
    std::vector<std::pair<QByteArray, int>> keyed;
    keyed.reserve(size_t(ids.size()));
    // Plain identities are sorted by their digits as text, not as numbers: Row1, Row2 and Row10
    // give the keys "1", "2" and "10" and come out as Row1, Row10, Row2.
    for (int i = 0; i < ids.size(); ++i)
        keyed.emplace_back(plain ? QStringView(ids.at(i)).mid(name.size()).toLatin1() : detail::TextSortKey(ids.at(i), false), i);
    // A stable sort keeps rows with equal keys in the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<int> out;
    out.reserve(keyed.size());
    for (const auto &k : keyed)
        out.push_back(k.second);
    return out;
}

} // namespace

class TDNDocumentWriter {
public:
    static void writeRows(TDNDataSetTable &t, XmlOut &x)
    {
        t.CheckBrowseMode();
        // every visible row, in ascending order of DiffGramID compared as text
        const Field &idField = t.FieldByNumber(0);
        const QString &name = t.Name;
        QStringList ids;
        ids.reserve(t.view().size());
        for (const detail::Row *r : t.view())
            ids << t.rowValue(r, &idField).toString();
        // The order is already settled by documentOrder; the key part stays empty and is not used
        // for sorting.
        std::vector<std::pair<QByteArray, const detail::Row *>> keyed;
        keyed.reserve(ids.size());
        for (int i : documentOrder(name, ids))
            keyed.emplace_back(QByteArray(), t.view().at(i));

        const int n = t.FieldCount();
        // Each column's kind is worked out once, before the rows. Those left at Skip, such as
        // calculated fields, are not written.
        std::vector<WriteKind> kinds(size_t(n), WriteKind::Skip);
        // the schema's columns only: DiffGramID and DiffGramStatus travel as
        // the row's diffgr:id and diffgr:hasChanges
        for (int i = 2; i < n; ++i)
            if (t.FieldByNumber(i).Kind() == FieldKind::Data)
                kinds[size_t(i)] = writeKindOf(t.FieldByNumber(i));
        int order = 0;
        for (const auto &[key, row] : keyed) {
            x.raw(QLatin1Char('<'));
            x.raw(name);
            x.attribute(QLatin1StringView("diffgr:id"), t.rowValue(row, &idField).toString());
            // rowOrder counts from 0 in the order written, not in the order the rows were added.
            x.attribute(QLatin1StringView("msdata:rowOrder"), QString::number(order++));
            const int status = t.rowValue(row, &t.FieldByNumber(1)).toInt();
            // An unchanged row, status 0, carries no hasChanges attribute at all.
            if (status >= 1 && status <= 3)
                x.attribute(QLatin1StringView("diffgr:hasChanges"), hasChangesText(status));
            x.raw(QLatin1Char('>'));
            for (int i = 2; i < n; ++i) {
                const WriteKind kind = kinds[size_t(i)];
                if (kind == WriteKind::Skip)
                    continue;
                const Field &f = t.FieldByNumber(i);
                const QVariant v = t.rowValue(row, &f);
                // An empty value writes no element, which is how the document tells null from an
                // empty text.
                if (v.isNull() || !v.isValid())
                    continue;
                switch (kind) {
                case WriteKind::Text:
                    x.element(f.FieldName(), v.toString());
                    break;
                case WriteKind::Integer:
                    x.element(f.FieldName(), QString::number(v.toLongLong()));
                    break;
                case WriteKind::Float:
                    x.element(f.FieldName(), dnxml::FloatText(v.toDouble()));
                    break;
                case WriteKind::Boolean:
                    x.element(f.FieldName(), v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
                    break;
                case WriteKind::DateTime:
                    // A bare date is written as midnight of that day.
                    x.element(f.FieldName(), dnxml::DateTimeText(v.typeId() == QMetaType::QDate
                                                                     ? QDateTime(v.toDate(), QTime(0, 0))
                                                                     : v.toDateTime()));
                    break;
                case WriteKind::Skip:
                    break;
                }
            }
            x.raw(QLatin1StringView("</"));
            x.raw(name);
            x.raw(QLatin1Char('>'));
        }
    }

    // identity -> DiffGramStatus of the visible rows
    static QHash<QString, int> statuses(TDNDataSetTable &t)
    {
        QHash<QString, int> out;
        const Field &idField = t.FieldByNumber(0);
        const Field &statusField = t.FieldByNumber(1);
        for (const detail::Row *r : t.view())
            out.insert(t.rowValue(r, &idField).toString(), t.rowValue(r, &statusField).toInt());
        return out;
    }
};

// Writes the earlier form of rows that were changed or deleted since the document was read, copied
// as text from the source that was kept. Nothing is written when no such source is held.
void TDNDataSet::writeBeforeImages(QString &out)
{
    if (!haveDiffGram_ || kept_.empty())
        return;
    XmlOut x(out);
    QHash<QString, QHash<QString, int>> statusByTable;
    bool opened = false;
    for (const KeptRow &k : kept_) {
        TDNDataSetTable *t = GetTable(k.table);
        if (!t)
            continue;
        auto it = statusByTable.find(k.table);
        // The statuses of a table are gathered at its first kept row and used again for the
        // others.
        if (it == statusByTable.end())
            it = statusByTable.insert(k.table, TDNDocumentWriter::statuses(*t));
        // A kept row that is no longer in the table was deleted, and its image is written too;
        // only one still there with status 0 is left out.
        const auto found = it->constFind(k.id);
        if (found != it->constEnd() && found.value() == 0)
            continue;   // unchanged
        // The element is opened at the first image needed, so a document without changes gets no
        // empty one.
        if (!opened) {
            x.raw(QLatin1StringView("<diffgr:before>"));
            opened = true;
        }
        const QStringView src(source_);
        // nameEnd is counted from start, and the namespaces go in at that point. With start 100,
        // nameEnd 11 and end 180, the first 11 characters are written, then the namespaces, then
        // the 69 characters from 111 on.
        x.raw(src.mid(k.start, k.nameEnd));
        x.raw(k.namespaces);
        x.raw(src.mid(k.start + k.nameEnd, k.end - k.start - k.nameEnd));
    }
    if (opened)
        x.raw(QLatin1StringView("</diffgr:before>"));
}

QString TDNDataSet::WriteXML()
{
    if (!haveSchema_)
        throw platform::Exception(
            QStringLiteral("DataSet-dokumentet %1 kan inte skrivas: inget schema har lästs").arg(dataSetName_));
    QString out;
    // Only a guess for the reserve, at 64 characters a field; a longer document still grows as
    // needed.
    qsizetype estimate = schemaElement_.size() + 1024;
    for (const auto &t : tables_) {
        if (!t->Active())
            t->Open();
        estimate += qsizetype(t->RecordCount()) * 64 * t->FieldCount();
    }
    out.reserve(estimate);
    XmlOut x(out);
    openDocument(x, dataSetName_, targetNamespace_);
    // The schema goes back as the text it was read as, so it is not rebuilt from the tables.
    x.raw(schemaElement_);
    x.raw(QLatin1StringView("</xs:schema><diffgr:diffgram"));
    x.attribute(QLatin1StringView("xmlns:msdata"), dnxml::MsDataNamespace());
    x.attribute(QLatin1StringView("xmlns:diffgr"), dnxml::DiffGramNamespace());
    x.raw(QLatin1StringView("><"));
    x.raw(dataSetName_);
    if (!targetNamespace_.isEmpty())
        x.attribute(QLatin1StringView("xmlns"), targetNamespace_);
    x.raw(QLatin1Char('>'));
    for (const auto &t : tables_)
        TDNDocumentWriter::writeRows(*t, x);
    x.raw(QLatin1StringView("</"));
    x.raw(dataSetName_);
    x.raw(QLatin1Char('>'));
    // The before images belong inside the diffgram but after the data element, so they are
    // appended between the two closing tags.
    writeBeforeImages(out);
    x.raw(QLatin1StringView("</diffgr:diffgram></"));
    x.raw(dataSetName_);
    x.raw(QLatin1Char('>'));
    return out;
}

// ---------------------------------------------------------------------------
// definitions (component side)

namespace {

// Builds a document with the whole schema and an empty diffgram, in the form ReadXML takes, so
// tables defined in code are made the same way as tables read from a document.
QString schemaDocument(const TDNSchema &schema)
{
    QString s;
    XmlOut x(s);
    openDocument(x, schema.DataSetName, schema.TargetNamespace);
    x.raw(QLatin1StringView("<xs:element"));
    x.attribute(QLatin1StringView("name"), schema.DataSetName);
    x.raw(QLatin1StringView(" msdata:IsDataSet=\"true\"><xs:complexType>"
                            "<xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">"));
    for (const TDNTableSchema &t : schema.Tables) {
        x.raw(QLatin1StringView("<xs:element"));
        x.attribute(QLatin1StringView("name"), t.Name);
        x.raw(QLatin1StringView("><xs:complexType><xs:sequence>"));
        for (const TDNColumnSchema &c : t.Columns) {
            x.raw(QLatin1StringView("<xs:element"));
            x.attribute(QLatin1StringView("name"), c.Name);
            if (c.ReadOnly)
                x.raw(QLatin1StringView(" msdata:ReadOnly=\"true\""));
            if (c.AutoIncrement)
                x.raw(QLatin1StringView(" msdata:AutoIncrement=\"true\""));
            x.attribute(QLatin1StringView("type"), c.Type);
            // A required column is marked as not nillable; any other may be missing from a row.
            x.raw(c.Required ? QLatin1StringView(" nillable=\"false\" />") : QLatin1StringView(" minOccurs=\"0\" />"));
        }
        x.raw(QLatin1StringView("</xs:sequence></xs:complexType></xs:element>"));
    }
    x.raw(QLatin1StringView("</xs:choice></xs:complexType></xs:element></xs:schema><diffgr:diffgram"));
    x.attribute(QLatin1StringView("xmlns:msdata"), dnxml::MsDataNamespace());
    x.attribute(QLatin1StringView("xmlns:diffgr"), dnxml::DiffGramNamespace());
    x.raw(QLatin1StringView(" /></"));
    x.raw(schema.DataSetName);
    x.raw(QLatin1Char('>'));
    return s;
}

} // namespace

// Leaves the tables open, with logging off and loading on, ready to be filled. Until EndLoading is
// called, posted rows count as unchanged.
void TDNDataSet::CreateTables(const TDNSchema &schema)
{
    ClearTables();
    ReadXML(schemaDocument(schema), true);
    for (const auto &t : tables_) {
        if (!t->Active())
            t->Open();
        t->SetLogChanges(false);
        t->BeginLoading();
    }
}

QString TDNSchema::EmptyDocument() const
{
    // A temporary set is built from the schema and written at once; having no rows, it gives only
    // the schema and an empty data element.
    TDNDataSet doc;
    doc.CreateTables(*this);
    return doc.WriteXML();
}
