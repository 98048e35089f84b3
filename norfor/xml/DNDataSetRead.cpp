// Reading DataSet XML documents. The text is parsed completely before any
// row reaches a table (the tables are emptied first), so a text that does not
// parse, or that the component side refuses, never leaves half of its rows.

#include "norfor/xml/DNDataSet.h"

#include "norfor/xml/DNXmlText.h"
#include "platform/core/Exceptions.h"

#include <QHash>
#include <QMutex>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>
#include <map>

using namespace platform::ds;

namespace {

// How a column's text is checked and converted. prepareTables folds several field types into one
// kind: Smallint, Word, Integer, AutoInc and LargeInt are all Integer and differ just in the range
// stored beside it.
enum class ValueKind { Text, Integer, Float, Boolean, Date };

// What row reading needs to know about a field, collected once per table. The position in
// Target::columns equals the field number, so entries 0 and 1 stand for DiffGramID and
// DiffGramStatus.
struct ColumnInfo {
    ValueKind kind = ValueKind::Text;
    int size = 0;            // text length (0: unlimited)
    qint64 min = 0, max = 0; // integer range
    QString name;
};

// A node of the schema as read: enough of a DOM to follow first children and
// siblings as the schema rules do, with the offsets of its text.
struct Node {
    QString localName;
    QString namespaceUri;
    QString qualifiedName;
    QXmlStreamAttributes attributes;
    QXmlStreamNamespaceDeclarations declarations;
    // Offsets into the reader's text, from the '<' of the start tag to just behind the end tag, so
    // that an element can be cut out again verbatim.
    qsizetype start = 0, end = 0;
    std::vector<Node> children;

    QString attribute(const QString &name) const { return attributes.value(name).toString(); }
    QString attribute(const QString &ns, const QString &name) const
    {
        return attributes.value(ns, name).toString();
    }
};

// From start, follows first children downwards until an element of that
// local name; also gives its parent (for the siblings).
const Node *findElement(const Node *start, const Node *startParent, QStringView localName, const Node **parent)
{
    // Goes down one first child per level and does not look at siblings, so the caller walks
    // parent->children itself for the rest of the list. When nothing matches, *parent is left
    // untouched.
    const Node *p = startParent;
    for (const Node *n = start; n; p = n, n = n->children.empty() ? nullptr : &n->children.front()) {
        if (n->localName == localName) {
            *parent = p;
            return n;
        }
    }
    return nullptr;
}

using Scope = std::vector<std::pair<QString, QString>>;   // prefix -> namespace, in document order

// Appends without replacing older bindings, so a later entry for the same prefix hides an earlier
// one. Callers note scope.size() beforehand and resize back to it when they leave the element.
void pushDeclarations(Scope &scope, const QXmlStreamNamespaceDeclarations &decls)
{
    for (const QXmlStreamNamespaceDeclaration &d : decls)
        scope.emplace_back(d.prefix().toString(), d.namespaceUri().toString());
}

// The declarations a fragment read under `scope` needs where the writer puts
// it (`target`: the bindings in force there).
QString neededDeclarations(const Scope &scope, const std::map<QString, QString> &target)
{
    // Flattens the scope: the later, inner binding of a prefix overwrites the outer one. The
    // sorted map also makes the order of the written declarations independent of the source.
    std::map<QString, QString> inScope;
    for (const auto &[prefix, uri] : scope)
        inScope[prefix] = uri;
    QString out;
    dnxml::XmlOut x(out);
    auto declare = [&](const QString &prefix, const QString &uri) {
        x.attribute(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix, uri);
    };
    for (const auto &[prefix, uri] : inScope) {
        const auto t = target.find(prefix);
        // A prefix unknown at the new place is declared unless its namespace is empty; a known one
        // is declared when it is bound to something else there. With xs bound to the same
        // namespace on both sides, nothing is written.
        if (t == target.end() ? !uri.isEmpty() : t->second != uri)
            declare(prefix, uri);
    }
    // a default namespace at the new place that the fragment did not have
    const auto t = target.find(QString());
    // Without this xmlns="" the unprefixed names of the fragment would fall into the default
    // namespace of the place it is moved to.
    if (t != target.end() && !t->second.isEmpty() && !inScope.count(QString()))
        declare(QString(), QString());
    return out;
}

// The part of `needed` that the element does not declare itself.
QString withoutOwn(const QString &needed, const QXmlStreamNamespaceDeclarations &own)
{
    if (needed.isEmpty() || own.isEmpty())
        return needed;
    QString out;
    int pos = 0;
    // `needed` is a run of ` name="value"` items
    while (pos < needed.size()) {
        // For ` xmlns:a="u"` with pos 0: eq is 8, close is 11, the name is "xmlns:a" and the
        // prefix "a". The search for close starts at eq + 2, just behind the opening quote, and
        // relies on the value holding no raw quote.
        const int eq = needed.indexOf(QLatin1Char('='), pos);
        const int close = needed.indexOf(QLatin1Char('"'), eq + 2);
        const QString name = needed.mid(pos + 1, eq - pos - 1);
        const QString prefix = name == QLatin1String("xmlns") ? QString() : name.mid(6);
        bool declared = false;
        for (const QXmlStreamNamespaceDeclaration &d : own)
            declared = declared || d.prefix() == prefix;
        // Leaving the item in would give the element the same attribute twice, which is not
        // well-formed XML.
        if (!declared)
            out += needed.mid(pos, close + 1 - pos);
        pos = close + 1;
    }
    return out;
}

} // namespace

// Reads a document in two steps. parse() goes through the whole text, collecting schema, rows and
// new tables in the members here, and raises on what it refuses; commit() then moves the result
// into the data set. Call parse() once and commit() only after it has returned. Until commit() the
// reader owns the new tables, so an exception in between discards them. The text is held by
// reference and must outlive the reader.
class TDNDocumentReader {
public:
    TDNDocumentReader(TDNDataSet &doc, const QString &text, bool schemaOnly)
        : doc_(doc), text_(text), schemaOnly_(schemaOnly), strict_(doc.KeepRowStates), xr_(text)
    {
    }

    void parse();
    void commit();

private:
    // A table that can take rows. `table` points either to one the document already has or to the
    // one in `pending`; moving `pending` into the document leaves the pointer valid, since the
    // table object itself stays where it is.
    struct Target {
        TDNDataSetTable *table = nullptr;
        std::unique_ptr<TDNDataSetTable> pending;   // built from this schema, not yet in the document
        QVector<ColumnInfo> columns;
        QHash<QString, int> byName;
    };
    // A row as read, before it reaches a table. `values` has one entry per field number. The
    // offsets let the row's text serve later as a before-image, and line and column let commit()
    // report a refused row at its place after the parser has moved on.
    struct ParsedRow {
        int target = -1;
        QString id;
        int state = 0;   // 0 unchanged, 1 modified, 2 inserted
        QVariantList values;
        qsizetype start = 0, end = 0;
        int nameEnd = 0;
        QString namespaces;
        qint64 line = 0, column = 0;
    };

    [[noreturn]] void fail(const QString &detail, qint64 line, qint64 column) const
    {
        throw platform::Exception(QStringLiteral("There is an error in XML document (%1, %2). %3")
                                      .arg(line)
                                      .arg(column)
                                      .arg(detail));
    }
    // Uses the parser's present position, so it fits errors noticed at the current token. Where
    // reading has already moved past the spot, the position is saved first and passed to fail().
    [[noreturn]] void failHere(const QString &detail) const { fail(detail, xr_.lineNumber(), xr_.columnNumber()); }
    void checkParser() const
    {
        if (xr_.hasError())
            failHere(xr_.errorString());
    }

    // To be called directly after a StartElement token, when the offset stands just behind the
    // tag. A raw '<' cannot occur inside an attribute value, so the nearest one backwards opens
    // this tag: for `<a b="1">` at the start of the text the offset is 9 and the result 0.
    qsizetype tagStart() const { return text_.lastIndexOf(QLatin1Char('<'), xr_.characterOffset() - 1); }
    Node readNode();
    void prepareTables();
    TDNDataSetTable *buildTable(const Node &tableElement);
    int targetOf(QStringView name);
    int fieldOf(Target &t, QStringView name, int expected);
    void readRows(std::vector<ParsedRow> &into, const QString &namespaces);
    bool convert(const ColumnInfo &c, QString &&text, QVariant &out) const;

    TDNDataSet &doc_;
    const QString &text_;
    const bool schemaOnly_;
    // Component-side reading (KeepRowStates): unknown tables and columns and values that do not
    // convert raise an error instead of being skipped or read as null.
    const bool strict_;
    QXmlStreamReader xr_;

    // Namespace bindings in force at the parser's position, outermost first. Kept by hand because
    // a fragment cut out of the text loses the declarations of its ancestors.
    Scope scope_;
    Node schema_;
    bool haveSchemaChild_ = false, haveDiffGramChild_ = false, shapeOk_ = false;
    int rootChildren_ = 0;
    bool diffGramHasChildren_ = false;
    // Points into schema_, so schema_ must not be assigned or its children changed once this is
    // set.
    const Node *dataSetElement_ = nullptr;
    bool isDataSet_ = false;
    QString schemaFragment_;
    std::vector<Target> targets_;
    QHash<QString, int> targetByName_;
    // Index found by the last targetOf call, -1 when that name was unknown. Neighbouring rows of
    // one table are thereby found without a hash lookup.
    int lastTarget_ = -1;
    std::vector<ParsedRow> rows_, beforeRows_;
    // identities met per table, for the rows and for the before-images
    QHash<int, QSet<QString>> rowIds_, beforeIds_;
    // A table whose schema element stands inside another table's (a nested
    // relation): its rows would come inside the parent's rows. Such a
    // document is refused, never read with rows missing.
    struct NestedTable {
        QString name, parent;
        qsizetype offset = 0;
    };
    std::vector<NestedTable> nested_;
    void noteNestedTables(const Node &tableElement);
    [[noreturn]] void failAt(const QString &detail, qsizetype offset) const;
    // The text of a column element; false (and the name of the first child
    // element) when it holds elements, as a nested row does.
    bool readValueText(QString &text, QString &childName);
};

// Expects the parser on a start element and consumes everything up to its end element, calling
// itself for the children; text between them is dropped. A syntax error ends the loops through
// atEnd() and is raised by checkParser() in parse().
Node TDNDocumentReader::readNode()
{
    Node n;
    n.localName = xr_.name().toString();
    n.namespaceUri = xr_.namespaceUri().toString();
    n.qualifiedName = xr_.qualifiedName().toString();
    n.attributes = xr_.attributes();
    n.declarations = xr_.namespaceDeclarations();
    n.start = tagStart();
    while (!xr_.atEnd()) {
        const auto token = xr_.readNext();
        if (token == QXmlStreamReader::StartElement)
            n.children.push_back(readNode());
        else if (token == QXmlStreamReader::EndElement)
            break;
    }
    n.end = xr_.characterOffset();
    return n;
}

void TDNDocumentReader::failAt(const QString &detail, qsizetype offset) const
{
    const QStringView before = QStringView(text_).left(offset);
    const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
    fail(detail, before.count(u'\n') + 1, offset - lineStart + 1);
}

// Finds the column list in the same way as buildTable and only records what it meets. parse()
// raises the error once the whole text has been read, so a syntax error further on is reported in
// preference.
void TDNDocumentReader::noteNestedTables(const Node &tableElement)
{
    const Node *parent = nullptr;
    const Node *first = findElement(tableElement.children.empty() ? nullptr : &tableElement.children.front(),
                                    &tableElement, u"element", &parent);
    if (!first)
        return;
    bool started = false;
    for (const Node &col : parent->children) {
        started = started || &col == first;
        // a column of a restricted type holds an xs:simpleType; a nested table an xs:complexType
        if (!started || col.localName != QLatin1String("element"))
            continue;
        const bool table = std::any_of(col.children.begin(), col.children.end(),
                                       [](const Node &n) { return n.localName == QLatin1String("complexType"); });
        if (table)
            nested_.push_back({col.attribute(QStringLiteral("name")), tableElement.attribute(QStringLiteral("name")),
                               col.start});
    }
}

// Joins the pieces of text, so `a<!--x-->b` reads as "ab". On false the parser stands inside the
// child element, which suits the one caller because it raises at once. On a syntax error the part
// read so far is returned with true, and checkParser() raises later.
bool TDNDocumentReader::readValueText(QString &text, QString &childName)
{
    while (!xr_.atEnd()) {
        const auto token = xr_.readNext();
        if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference)
            text += xr_.text();
        else if (token == QXmlStreamReader::EndElement)
            return true;
        else if (token == QXmlStreamReader::StartElement) {
            childName = xr_.name().toString();
            return false;
        }
    }
    return true;
}

void TDNDocumentReader::parse()
{
    // document element
    while (!xr_.atEnd() && xr_.readNext() != QXmlStreamReader::StartElement) {
    }
    checkParser();
    if (xr_.tokenType() != QXmlStreamReader::StartElement)
        failHere(QStringLiteral("Dokumentet saknar rotelement."));
    // The root's declarations hold for the whole document. rootScope marks where they end, and the
    // scope is cut back to it after each child of the root.
    pushDeclarations(scope_, xr_.namespaceDeclarations());
    const size_t rootScope = scope_.size();
    while (!xr_.atEnd()) {
        const auto token = xr_.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The position counts as well as the name: the schema must be the first child element of
        // the root and the DiffGram the second. The names are compared without their namespace.
        if (rootChildren_ == 0 && xr_.name() == u"schema") {
            const size_t mark = scope_.size();
            pushDeclarations(scope_, xr_.namespaceDeclarations());
            schema_ = readNode();
            haveSchemaChild_ = true;
            // the schema's own declarations stay in scope for the data-set element
            const Node *parent = nullptr;
            dataSetElement_ = findElement(schema_.children.empty() ? nullptr : &schema_.children.front(), &schema_,
                                          u"element", &parent);
            if (dataSetElement_) {
                // declarations along the way down to it
                Scope path(scope_.begin(), scope_.end());
                // Collects the declarations of the elements between the schema and the data-set
                // element. Those of the data-set element itself are left out, since they are
                // already part of the copied fragment.
                for (const Node *n = schema_.children.empty() ? nullptr : &schema_.children.front();
                     n && n != dataSetElement_; n = n->children.empty() ? nullptr : &n->children.front())
                    pushDeclarations(path, n->declarations);
                const QString ns = schema_.attribute(QStringLiteral("targetNamespace"));
                // the bindings the writer gives the schema (mstns only with a namespace)
                std::map<QString, QString> target{{QString(), ns},
                                                  {QStringLiteral("xs"), dnxml::XsNamespace()},
                                                  {QStringLiteral("msdata"), dnxml::MsDataNamespace()}};
                if (!ns.isEmpty())
                    target.emplace(QStringLiteral("mstns"), ns);
                const QString needed = withoutOwn(neededDeclarations(path, target), dataSetElement_->declarations);
                // Length of '<' plus the qualified name, 11 for "<xs:element". The missing
                // declarations are inserted at that point, before the element's own attributes.
                const int nameEnd = 1 + int(dataSetElement_->qualifiedName.size());
                const QStringView src(text_);
                schemaFragment_ = src.mid(dataSetElement_->start, nameEnd).toString() + needed
                                  + src.mid(dataSetElement_->start + nameEnd,
                                            dataSetElement_->end - dataSetElement_->start - nameEnd)
                                        .toString();
                isDataSet_ = dataSetElement_->attribute(dnxml::MsDataNamespace(), QStringLiteral("IsDataSet"))
                             == QLatin1String("true");
            }
            scope_.resize(mark);
        } else if (rootChildren_ == 1 && haveSchemaChild_ && xr_.name() == u"diffgram") {
            haveDiffGramChild_ = true;
            const size_t mark = scope_.size();
            pushDeclarations(scope_, xr_.namespaceDeclarations());
            // Must come before the rows: readRows finds its tables and columns through what
            // prepareTables sets up. Without the IsDataSet mark no table is built and the children
            // below are skipped.
            if (isDataSet_)
                prepareTables();
            int child = 0;
            while (!xr_.atEnd()) {
                const auto t = xr_.readNext();
                if (t == QXmlStreamReader::EndElement)
                    break;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                diffGramHasChildren_ = true;
                // The first child holds the rows, whatever its name. A later diffgr:before is read
                // on the component side alone; other children, such as diffgr:errors, are skipped.
                const bool data = child == 0;
                const bool before = child > 0 && strict_ && xr_.name() == u"before"
                                    && xr_.namespaceUri() == dnxml::DiffGramNamespace();
                ++child;
                if (!isDataSet_ || schemaOnly_ || (!data && !before)) {
                    // Leaves the parser on the child's end element. Without it the loop would take
                    // an end element inside the child for the end of the DiffGram.
                    xr_.skipCurrentElement();
                    continue;
                }
                const size_t inner = scope_.size();
                pushDeclarations(scope_, xr_.namespaceDeclarations());
                static const std::map<QString, QString> beforeTarget{
                    {QStringLiteral("msdata"), dnxml::MsDataNamespace()},
                    {QStringLiteral("diffgr"), dnxml::DiffGramNamespace()}};
                // Worked out once for the whole block, against the prefixes bound where the
                // before-images are written. readRows then removes from it what a row declares
                // itself.
                const QString needed = neededDeclarations(scope_, beforeTarget);
                readRows(data ? rows_ : beforeRows_, needed);
                scope_.resize(inner);
            }
            scope_.resize(mark);
        } else {
            xr_.skipCurrentElement();
        }
        ++rootChildren_;
        scope_.resize(rootScope);
    }
    // Reads on behind the root element, so that text which is not well-formed at the very end is
    // also refused before commit() changes the document.
    while (!xr_.atEnd())
        xr_.readNext();
    checkParser();
    // Exactly two child elements, schema and DiffGram. A third one, whatever it is, makes the
    // shape wrong and commit() then loads nothing.
    shapeOk_ = rootChildren_ == 2 && haveSchemaChild_ && haveDiffGramChild_;
    // Comes after checkParser(), so a malformed text is reported as such. The first nested table
    // found is named, at the place of its element in the schema.
    if (shapeOk_ && isDataSet_ && !nested_.empty())
        failAt(QStringLiteral("Tabellen %1 ligger kapslad i tabellen %2; kapslade tabeller kan inte läsas.")
                   .arg(nested_.front().name, nested_.front().parent),
               nested_.front().offset);
}

// Builds an empty table from a table element of the schema and adds it to targets_, which owns it
// until commit(); the returned pointer does not pass ownership. A table without column elements is
// still created. An error of any kind, also one from the hook, ends as the silent abort.
TDNDataSetTable *TDNDocumentReader::buildTable(const Node &tableElement)
{
    const QString tableName = tableElement.attribute(QStringLiteral("name"));
    try {
        if (tableName.isEmpty())
            throw platform::EAbort();
        auto table = std::unique_ptr<TDNDataSetTable>(
            new TDNDataSetTable(tableName, schema_.attribute(QStringLiteral("targetNamespace")), doc_.MaxStringLength));
        const Node *parent = nullptr;
        const Node *first = findElement(tableElement.children.empty() ? nullptr : &tableElement.children.front(),
                                        &tableElement, u"element", &parent);
        if (first) {
            bool started = false;
            for (const Node &col : parent->children) {
                started = started || &col == first;
                if (!started || col.localName != QLatin1String("element"))
                    continue;
                const QString name = col.attribute(QStringLiteral("name"));
                const QString type = col.attribute(QStringLiteral("type"));
                // The schema's marks are read first and then offered to the hook, which may
                // overrule them. What follows uses the values as the hook left them, so a column
                // it makes read-only is no longer auto-incremented.
                bool required = col.attribute(QStringLiteral("nillable")) == QLatin1String("false");
                bool readOnly =
                    col.attribute(dnxml::MsDataNamespace(), QStringLiteral("ReadOnly")) == QLatin1String("true");
                int size = 0;
                if (doc_.OnSetFieldAttributes)
                    doc_.OnSetFieldAttributes(doc_, tableName, name, size, required, readOnly);
                const bool autoInc =
                    !readOnly
                    && col.attribute(dnxml::MsDataNamespace(), QStringLiteral("AutoIncrement")) == QLatin1String("true");
                // Integer types that can exceed the 32-bit range become Float unless
                // auto-incremented: the largest xs:unsignedInt, 4294967295, lies above the
                // 2147483647 allowed for an Integer field.
                FieldType kind = FieldType::String;
                int length = 0;
                if (type == QLatin1String("xs:boolean"))
                    kind = FieldType::Boolean;
                else if (type == QLatin1String("xs:byte") || type == QLatin1String("xs:short"))
                    kind = FieldType::Smallint;
                else if (type == QLatin1String("xs:int"))
                    kind = autoInc ? FieldType::AutoInc : FieldType::Integer;
                else if (type == QLatin1String("xs:unsignedShort"))
                    kind = FieldType::Word;
                else if (type == QLatin1String("xs:unsignedInt") || type == QLatin1String("xs:unsignedLong"))
                    kind = autoInc ? FieldType::AutoInc : FieldType::Float;
                else if (type == QLatin1String("xs:long") || type == QLatin1String("xs:integer")
                         || type == QLatin1String("xs:nonNegativeInteger")
                         || type == QLatin1String("xs:positiveInteger")
                         || type == QLatin1String("xs:nonPositiveInteger")
                         || type == QLatin1String("xs:negativeInteger") || type == QLatin1String("xs:decimal")
                         || type == QLatin1String("xs:float") || type == QLatin1String("xs:double"))
                    kind = FieldType::Float;
                else if (type == QLatin1String("xs:dateTime") && doc_.OnSetFieldAttributes && !readOnly)
                    kind = FieldType::DateTime;
                else if (type == QLatin1String("xs:dateTime"))
                    length = 35;
                else
                    length = size > 0 ? size : doc_.MaxStringLength;
                if (name.isEmpty())
                    throw platform::EAbort();
                table->AddField(name, kind, length, required);   // a name given twice raises
                // Just noted here. Setting the mark has to wait for finishReading(), when the rows
                // are in.
                if (readOnly && !required)
                    table->readOnlyColumns_ << name;
            }
        }
        table->CreateDataSet();
        // Loading rows must not appear as changes in the log. finishReading() turns logging on
        // again.
        table->SetLogChanges(false);
        TDNDataSetTable *out = table.get();
        Target t;
        t.pending = std::move(table);
        t.table = out;
        targets_.push_back(std::move(t));
        return out;
    } catch (...) {
        // any error while building: the table cannot be built
        throw platform::EAbort();
    }
}

// Fills targets_ with the document's existing tables first and then the new ones from the schema.
// Rows refer to a target by its index, so the order must not change afterwards. An existing table
// keeps its columns even where this schema gives it others.
void TDNDocumentReader::prepareTables()
{
    // tables that exist take their rows by name, whether or not this schema has them
    for (const auto &t : doc_.tables_) {
        Target target;
        target.table = t.get();
        targets_.push_back(std::move(target));
    }
    const Node *parent = nullptr;
    const Node *first = findElement(dataSetElement_->children.empty() ? nullptr : &dataSetElement_->children.front(),
                                    dataSetElement_, u"element", &parent);
    if (first) {
        bool started = false;
        for (const Node &tableElement : parent->children) {
            started = started || &tableElement == first;
            if (!started || tableElement.localName != QLatin1String("element"))
                continue;
            noteNestedTables(tableElement);
            const QString name = tableElement.attribute(QStringLiteral("name"));
            bool exists = false;
            // Looks in targets_ and not in the document, so a table the schema names twice is also
            // built just once: the first buildTable call has already added it here.
            for (const Target &t : targets_)
                exists = exists || t.table->Name == name;
            if (!exists)
                buildTable(tableElement);
        }
    }
    for (int i = 0; i < int(targets_.size()); ++i) {
        Target &t = targets_[size_t(i)];
        // With two tables of the same name the first takes the rows. The columns below follow the
        // same rule.
        if (!targetByName_.contains(t.table->Name))
            targetByName_.insert(t.table->Name, i);
        for (int f = 0; f < t.table->FieldCount(); ++f) {
            const Field &field = t.table->FieldByNumber(f);
            ColumnInfo c;
            c.name = field.FieldName();
            switch (field.DataType()) {
            case FieldType::Smallint:
                c.kind = ValueKind::Integer;
                c.min = std::numeric_limits<qint16>::min();
                c.max = std::numeric_limits<qint16>::max();
                break;
            case FieldType::Word:
                c.kind = ValueKind::Integer;
                // The lower limit stays 0 from the initialiser, so a negative number is refused
                // for a Word field.
                c.max = std::numeric_limits<quint16>::max();
                break;
            case FieldType::Integer:
            case FieldType::AutoInc:
                c.kind = ValueKind::Integer;
                c.min = std::numeric_limits<qint32>::min();
                c.max = std::numeric_limits<qint32>::max();
                break;
            case FieldType::LargeInt:
                c.kind = ValueKind::Integer;
                c.min = std::numeric_limits<qint64>::min();
                c.max = std::numeric_limits<qint64>::max();
                break;
            case FieldType::Float:
            case FieldType::Currency:
                c.kind = ValueKind::Float;
                break;
            case FieldType::Boolean:
                c.kind = ValueKind::Boolean;
                break;
            case FieldType::Date:
            case FieldType::DateTime:
                c.kind = ValueKind::Date;
                break;
            default:
                c.kind = ValueKind::Text;
                // Just String fields have a length that cuts the text; other text-like types keep
                // 0 and are stored in full.
                c.size = field.DataType() == FieldType::String ? field.Size() : 0;
            }
            t.columns << c;
            if (!t.byName.contains(c.name))
                t.byName.insert(c.name, f);
        }
    }
}

// Index of the table a row element belongs to, -1 when there is none. The comparison is exact,
// case included, unlike that of columns in fieldOf.
int TDNDocumentReader::targetOf(QStringView name)
{
    if (lastTarget_ >= 0 && targets_[size_t(lastTarget_)].table->Name == name)
        return lastTarget_;
    const auto it = targetByName_.constFind(name.toString());
    lastTarget_ = it == targetByName_.constEnd() ? -1 : it.value();
    return lastTarget_;
}

// `expected` is the field after the one read last. When a column is left out, say field 3 between
// 2 and 4, the guess fails and the name lookup finds 4. After the last field `expected` equals the
// column count, hence the range check.
int TDNDocumentReader::fieldOf(Target &t, QStringView name, int expected)
{
    // columns mostly come in field order
    if (expected < t.columns.size() && t.columns[expected].name == name)
        return expected;
    const auto it = t.byName.constFind(name.toString());
    if (it != t.byName.constEnd())
        return it.value();
    // as the fields of a data set: found without regard to case
    for (int i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Turns the text of a column into the value to store. False means that it does not convert, and
// `out` is then unchanged; the caller decides between an error and null. The text is taken over
// and must not be used afterwards.
bool TDNDocumentReader::convert(const ColumnInfo &c, QString &&text, QVariant &out) const
{
    switch (c.kind) {
    case ValueKind::Text:
        // Too long a text is cut and not refused, on the component side as well: "ABCDE" in a
        // column of size 3 is stored as "ABC".
        if (c.size > 0 && text.size() > c.size)
            text.truncate(c.size);
        out = std::move(text);
        return true;
    case ValueKind::Integer: {
        qint64 n = 0;
        // The range belongs to the field type: 70000 is a valid number but is refused for a
        // Smallint, whose maximum is 32767.
        if (!dnxml::ParseInteger(text, n) || n < c.min || n > c.max)
            return false;
        out = QVariant::fromValue<qlonglong>(n);
        return true;
    }
    case ValueKind::Float: {
        double d = 0;
        if (!dnxml::ParseFloat(text, d))
            return false;
        out = d;
        return true;
    }
    case ValueKind::Boolean: {
        bool b = false;
        if (!dnxml::ParseBoolean(text, b))
            return false;
        out = b;
        return true;
    }
    case ValueKind::Date: {
        QDate d;
        if (!dnxml::ParseDate(text, d))
            return false;
        // Only the date is taken from the text; the value stands at midnight whatever time of day
        // was given.
        out = QDateTime(d, QTime(0, 0));
        return true;
    }
    }
    return false;
}

// Reads the rows inside the current element, up to its end, into `into`. Serves both the data and
// the before-images, which differ here just in the set used to find repeated identities. No table
// is touched; commit() loads the rows.
void TDNDocumentReader::readRows(std::vector<ParsedRow> &into, const QString &namespaces)
{
    static const QString idName = QStringLiteral("id");
    static const QString hasChangesName = QStringLiteral("hasChanges");
    while (!xr_.atEnd()) {
        const auto token = xr_.readNext();
        if (token == QXmlStreamReader::EndElement)
            return;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const int target = targetOf(xr_.name());
        if (target < 0) {
            if (strict_)
                failHere(QStringLiteral("Tabellen %1 finns inte i dokumentets schema.").arg(xr_.name()));
            xr_.skipCurrentElement();
            continue;
        }
        Target &t = targets_[size_t(target)];
        ParsedRow row;
        row.target = target;
        row.line = xr_.lineNumber();
        row.column = xr_.columnNumber();
        row.start = tagStart();
        row.nameEnd = 1 + int(xr_.qualifiedName().size());
        row.namespaces = withoutOwn(namespaces, xr_.namespaceDeclarations());
        const QXmlStreamAttributes attributes = xr_.attributes();
        row.id = attributes.value(dnxml::DiffGramNamespace(), idName).toString();
        // Chosen by which vector is being filled, since a modified row rightly has the same
        // identity once in the data and once in diffgr:before. A row without an id attribute
        // counts as having an empty identity, so a second one in the same table is refused.
        QSet<QString> &ids = (&into == &rows_ ? rowIds_ : beforeIds_)[target];
        if (ids.contains(row.id))
            failHere(QStringLiteral("Raden %1 finns två gånger i tabellen %2.").arg(row.id, t.table->Name));
        ids.insert(row.id);
        if (strict_) {
            const QStringView changes = attributes.value(dnxml::DiffGramNamespace(), hasChangesName);
            // Other marks, or none, count as unchanged. The program side does not look at the mark
            // and leaves the state at 0.
            row.state = changes == u"modified" ? 1 : changes == u"inserted" ? 2 : 0;
        }
        // The new entries are invalid variants, so a column the row does not mention stays null.
        row.values.resize(t.columns.size());
        row.values[0] = row.id;
        row.values[1] = QVariant::fromValue<qlonglong>(0);
        // Fields 0 and 1 are the identity and the state, so the first data column is field 2.
        int expected = 2;
        while (!xr_.atEnd()) {
            const auto inner = xr_.readNext();
            if (inner == QXmlStreamReader::EndElement)
                break;
            if (inner != QXmlStreamReader::StartElement)
                continue;
            const int f = fieldOf(t, xr_.name(), expected);
            // Position and name are taken now because readValueText moves the parser on, and an
            // error should point at the column's start tag.
            const qint64 line = xr_.lineNumber(), column = xr_.columnNumber();
            const QString columnName = xr_.name().toString();
            QString text, childName;
            if (!readValueText(text, childName))
                fail(QStringLiteral("Raden %1 i tabellen %2 har kapslade rader (%3 i %4); kapslade tabeller kan inte "
                                    "läsas.")
                         .arg(row.id, t.table->Name, childName, columnName),
                     line, column);
            // Checked after the text has been read, so the program side can simply go on with the
            // next column, and nested rows are refused even under a column the table does not
            // have.
            if (f < 0) {
                if (strict_)
                    fail(QStringLiteral("Tabellen %1 har ingen kolumn %2.").arg(t.table->Name, columnName), line,
                         column);
                continue;
            }
            expected = f + 1;
            QVariant v;
            if (convert(t.columns[f], std::move(text), v)) {
                row.values[f] = std::move(v);
            } else {
                // When the text breaks off inside a value, the fragment may fail to convert. The
                // error is then left to checkParser(), which names the real cause. On the program
                // side an unreadable value becomes null.
                if (strict_ && !xr_.hasError())
                    fail(QStringLiteral("Värdet i kolumnen %1 (%2) kan inte läsas som %3.")
                             .arg(t.columns[f].name, row.id,
                                  FieldTypeName(t.table->FieldByNumber(f).DataType())),
                         line, column);
                row.values[f] = QVariant();
            }
        }
        row.end = xr_.characterOffset();
        into.push_back(std::move(row));
    }
}

// Moves what parse() collected into the document: schema data first, then the new tables, then the
// rows. On the component side an error may still come halfway; ReadXML then removes the new tables
// and empties the others.
void TDNDocumentReader::commit()
{
    // On the program side the document keeps the schema data of its last reading here, and tables
    // built from this text are dropped together with the reader.
    if (!shapeOk_) {
        if (strict_)
            fail(QStringLiteral("Dokumentet har inte ett schema följt av ett DiffGram."), 1, 1);
        return;
    }
    doc_.targetNamespace_ = schema_.attribute(QStringLiteral("targetNamespace"));
    doc_.dataSetName_ = schema_.attribute(QStringLiteral("id"));
    doc_.haveSchema_ = dataSetElement_ != nullptr;
    doc_.schemaElement_ = schemaFragment_;
    doc_.haveDiffGram_ = diffGramHasChildren_ && !schemaOnly_;
    // The kept rows are offsets into this text, so source_ and kept_ must be replaced together.
    // Without a DiffGram to write back, the text is not held.
    doc_.source_ = doc_.haveDiffGram_ ? text_ : QString();
    doc_.kept_.clear();
    if (!isDataSet_) {
        if (strict_)
            fail(QStringLiteral("Schemat beskriver inget DataSet (msdata:IsDataSet)."), 1, 1);
        return;
    }
    // New tables follow the existing ones, in schema order. From here on the document owns them,
    // while Target::table goes on pointing to them for the rows below.
    for (Target &t : targets_)
        if (t.pending)
            doc_.tables_.push_back(std::move(t.pending));
    if (schemaOnly_)
        return;

    auto keep = [this](const ParsedRow &r) {
        TDNDataSet::KeptRow k;
        k.table = targets_[size_t(r.target)].table->Name;
        k.id = r.id;
        k.start = r.start;
        k.end = r.end;
        k.nameEnd = r.nameEnd;
        k.namespaces = r.namespaces;
        doc_.kept_.push_back(std::move(k));
    };
    // Keeps the numbers from which Post() forms new identities. The offset comes from the first
    // identity that leaves a number once the table name is removed: rows Feed7, Feed8 and Feed9 of
    // a table Feed give the counter 3 and the offset 7. While no number is found it stays -1 and
    // the next row is tried.
    auto noteRow = [](TDNDataSetTable &table, const QString &id) {
        ++table.rowCounter_;
        if (table.idOffset_ == -1) {
            QString rest = id;
            const int at = rest.indexOf(table.Name);
            if (at >= 0)
                rest.remove(at, table.Name.size());
            bool ok = false;
            const int n = rest.toInt(&ok);
            if (ok)
                table.idOffset_ = n;
        }
    };

    if (!strict_) {
        // Every row is kept as a possible before-image, since it is unknown yet which ones the
        // program will edit. Counting and keeping come before loading, so they include a row that
        // the table then refuses.
        for (ParsedRow &r : rows_) {
            TDNDataSetTable &table = *targets_[size_t(r.target)].table;
            noteRow(table, r.id);
            keep(r);
            try {
                table.LoadRecord(std::move(r.values));
            } catch (const platform::Exception &) {
                // a row the table refuses (an identity given twice) is left out
            }
        }
        return;
    }

    // component side: states, before-images as old values, deleted rows
    std::map<std::pair<int, QString>, ParsedRow *> before;
    for (ParsedRow &b : beforeRows_)
        before.emplace(std::make_pair(b.target, b.id), &b);
    std::map<std::pair<int, QString>, bool> present;
    for (ParsedRow &r : rows_) {
        TDNDataSetTable &table = *targets_[size_t(r.target)].table;
        noteRow(table, r.id);
        present[{r.target, r.id}] = true;
        const auto b = before.find({r.target, r.id});
        ParsedRow *image = b == before.end() ? nullptr : b->second;
        // What a later write can use as before-image: the one sent along, or the row itself when
        // it is unchanged. An inserted row has no earlier state, and for a modified row without an
        // image nothing is known, so neither keeps anything.
        if (image && r.state != 2)
            keep(*image);
        else if (r.state == 0)
            keep(r);
        QVariantList original;
        if (r.state == 1 && image)
            original = image->values;
        // The state goes into the DiffGramStatus field and, as UpdateStatus, into the change log.
        // The two must agree. A modified row without an image is loaded with empty old values.
        r.values[1] = QVariant::fromValue<qlonglong>(r.state);
        const UpdateStatus status =
            r.state == 1 ? UpdateStatus::Modified : r.state == 2 ? UpdateStatus::Inserted : UpdateStatus::Unmodified;
        try {
            table.LoadRecord(std::move(r.values), status, std::move(original));
        } catch (const platform::Exception &e) {
            // Here a refused row is an error, unlike on the program side. The parser is at the end
            // of the text by now, hence the position saved with the row.
            fail(QStringLiteral("Raden %1 kan inte läsas: %2").arg(r.id, e.message()), r.line, r.column);
        }
    }
    // An image whose row is absent from the data describes a deleted row. It is loaded from the
    // image twice: as the current values with status 3 and as the old values with status 0.
    for (ParsedRow &b : beforeRows_) {
        if (present.count({b.target, b.id}))
            continue;
        TDNDataSetTable &table = *targets_[size_t(b.target)].table;
        keep(b);
        QVariantList values = b.values;
        values[1] = QVariant::fromValue<qlonglong>(3);
        table.LoadRecord(std::move(values), UpdateStatus::Deleted, b.values);
    }
}

// ---------------------------------------------------------------------------

void TDNDataSet::finishReading()
{
    // The order matters: the read-only marks must not hinder the loading of rows, loading ends
    // before a table may be closed, and logging comes last so that nothing done here counts as a
    // change. ReadXML also calls this after a failed reading, so that the tables can be used
    // again.
    for (const auto &t : tables_) {
        for (const QString &name : t->readOnlyColumns_)
            if (Field *f = t->FindField(name))
                f->SetReadOnly(true);
        t->EndLoading();
        if (t->Active())
            t->EndLoadRecords();
        if (TablesClosedAfterRead)
            t->Close();
        else if (!t->Active())
            t->Open();
        t->SetLogChanges(true);
    }
}

namespace {

// The tables a document without rows builds (an empty document, the definition of an
// answer): read once from the text, then built from what was read.
struct DocumentShape {
    // Holds the finished field type and length and not the schema type, so building from a shape
    // needs no mapping. The identity and state fields are not listed, since the table brings them
    // itself.
    struct Column {
        QString name;
        FieldType type;
        int size;
        bool required;
    };
    struct Table {
        QString name, targetNamespace;
        QList<Column> columns;
        QStringList readOnlyColumns;
    };
    QList<Table> tables;
    QString targetNamespace, dataSetName, schemaElement;
    bool haveSchema = false;
    bool haveDiffGram = false;   // an empty DiffGram element (a row-less document's)
};

// Counted in QString characters, 65536 in all. Longer texts are parsed anew each time, which
// limits what the stored keys can take up.
constexpr qsizetype kShapeTextMax = 64 * 1024;

// Guards shapes(), which is shared by all data sets of the process. Hold it for each access to the
// hash; a shape taken out can be used without it, as it is constant and reference-counted.
QMutex &shapeMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, std::shared_ptr<const DocumentShape>> &shapes()
{
    static QHash<QString, std::shared_ptr<const DocumentShape>> s;
    return s;
}

// a program's and a component's reading of a text differ where it is no DataSet document
QString shapeKey(const QString &text, int maxStringLength, bool schemaOnly, bool strict)
{
    // Whatever changes the result for the same text is part of the key: with the length 30, a full
    // reading by the program gives "30dp" followed by the text. The schemaOnly letter matters
    // because a text with rows may be remembered when read without them, and must not then answer
    // a full reading.
    return QString::number(maxStringLength) + (schemaOnly ? u's' : u'd') + (strict ? u'k' : u'p') + text;
}

} // namespace

bool TDNDataSet::buildKnownShape(const QString &text, bool schemaOnly)
{
    // Existing tables would have to be kept with their own columns, and a hook may answer
    // differently from one call to the next, so in both cases the text is really read.
    if (!tables_.empty() || OnSetFieldAttributes || text.size() > kShapeTextMax)
        return false;
    std::shared_ptr<const DocumentShape> shape;
    {
        // The lock covers just the lookup. The shared pointer keeps the shape alive while the
        // tables are built outside the lock.
        QMutexLocker lock(&shapeMutex());
        shape = shapes().value(shapeKey(text, MaxStringLength, schemaOnly, KeepRowStates));
    }
    if (!shape)
        return false;
    for (const DocumentShape::Table &t : shape->tables) {
        // Written with new because the constructor is private: this class is a friend of the
        // table, std::make_unique is not.
        auto table = std::unique_ptr<TDNDataSetTable>(new TDNDataSetTable(t.name, t.targetNamespace, MaxStringLength));
        for (const DocumentShape::Column &c : t.columns)
            table->AddField(c.name, c.type, c.size, c.required);
        table->readOnlyColumns_ = t.readOnlyColumns;
        table->CreateDataSet();
        // The same state as after buildTable, so that finishReading() can end both ways of reading
        // alike.
        table->SetLogChanges(false);
        tables_.push_back(std::move(table));
    }
    targetNamespace_ = shape->targetNamespace;
    dataSetName_ = shape->dataSetName;
    haveSchema_ = shape->haveSchema;
    schemaElement_ = shape->schemaElement;
    haveDiffGram_ = shape->haveDiffGram;
    // An empty DiffGram leaves haveDiffGram_ false, so the text is then not held. There are no
    // rows and so no before-images to cut from it.
    source_ = haveDiffGram_ ? text : QString();
    kept_.clear();
    finishReading();
    return true;
}

void TDNDataSet::rememberShape(const QString &text, bool schemaOnly)
{
    // Kept rows mean that the text had rows, and a shape cannot give those back. Without a schema
    // there is nothing worth storing. A reading that raised does not get here, so a faulty text
    // raises its error anew each time.
    if (OnSetFieldAttributes || text.size() > kShapeTextMax || !haveSchema_ || !kept_.empty())
        return;
    auto shape = std::make_shared<DocumentShape>();
    for (const auto &t : tables_) {
        if (t->RecordCount() != 0 || t->ChangeCount() != 0)
            return;
        DocumentShape::Table table{t->Name, t->targetNamespace_, {}, t->readOnlyColumns_};
        // the identity and the state come with every table
        for (int i = 2; i < t->FieldCount(); ++i) {
            const platform::ds::Field &f = t->FieldByNumber(i);
            table.columns.append({f.FieldName(), f.DataType(), f.Size(), f.Required()});
        }
        shape->tables.append(table);
    }
    shape->targetNamespace = targetNamespace_;
    shape->dataSetName = dataSetName_;
    shape->schemaElement = schemaElement_;
    shape->haveSchema = haveSchema_;
    shape->haveDiffGram = haveDiffGram_;
    QMutexLocker lock(&shapeMutex());
    // Once 64 shapes are stored, further ones are not added and none is removed, so the memory
    // used has an upper limit.
    if (shapes().size() < 64)
        shapes().insert(shapeKey(text, MaxStringLength, schemaOnly, KeepRowStates), shape);
}

void TDNDataSet::ReadXML(const QString &text, bool schemaOnly)
{
    if (buildKnownShape(text, schemaOnly))
        return;
    // Noted before reading, which may add tables. Only when there were none do the tables come
    // from this text alone, as a remembered shape requires.
    const bool fresh = tables_.empty();
    for (const auto &t : tables_) {
        // Logging goes off before the table is emptied, otherwise the removed rows would be logged
        // as deletions. A closed table is opened first, since it is to be emptied and loaded.
        t->SetLogChanges(false);
        if (!t->Active())
            t->Open();
        t->EmptyDataSet();
        t->BeginLoading();
    }
    const size_t before = tables_.size();
    try {
        TDNDocumentReader reader(*this, text, schemaOnly);
        reader.parse();
        reader.commit();
    } catch (...) {
        // the component side never keeps half a document
        if (KeepRowStates) {
            // Frees the tables that commit() had already added, then empties the older ones of
            // rows loaded before the error. The program side needs neither: its errors come from
            // parse(), before any table has been added or filled.
            tables_.resize(before);
            for (const auto &t : tables_)
                if (t->Active())
                    t->EmptyDataSet();
        }
        finishReading();
        throw;
    }
    finishReading();
    if (fresh)
        rememberShape(text, schemaOnly);
}
