// Documents in the forms the .NET DataSet writes them (no namespace, a
// namespace, before-images, row errors, nulls, dates with and without zone,
// extreme doubles) through our writer and both readers: every round trip
// gives the same tables, rows, states and values. Nested tables and an
// identity given twice are refused, naming the table and the row.

#include <gtest/gtest.h>

#include "XmlFixtures.h"
#include "norfor/xml/DotNetDataSet.h"
#include "platform/core/Exceptions.h"

#include <QXmlStreamReader>

#include <cmath>
#include <limits>

using namespace platform::ds;

namespace {

const QString kXs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kMsData = QStringLiteral("urn:schemas-microsoft-com:xml-msdata");
const QString kDiffGr = QStringLiteral("urn:schemas-microsoft-com:xml-diffgram-v1");

// The schema opening .NET writes with and without a target namespace.
QString schemaOpen(const QString &name, const QString &ns)
{
    // A prefix cannot be bound to an empty name, so without a namespace targetNamespace and mstns
    // are left out altogether instead of being written empty. The writer is held to the same rule
    // in the round trips below.
    if (ns.isEmpty())
        return QStringLiteral("  <xs:schema id=\"%1\" xmlns=\"\" xmlns:xs=\"%2\" xmlns:msdata=\"%3\">\n")
            .arg(name, kXs, kMsData);
    return QStringLiteral("  <xs:schema id=\"%1\" targetNamespace=\"%2\" xmlns:mstns=\"%2\" xmlns=\"%2\" "
                          "xmlns:xs=\"%3\" xmlns:msdata=\"%4\" attributeFormDefault=\"qualified\" "
                          "elementFormDefault=\"qualified\">\n")
        .arg(name, ns, kXs, kMsData);
}

// One column for each kind of value the forms need: whole number, text, double, dateTime and
// boolean. Name has no type attribute but a nested simpleType, so a reader must not take every
// element with content below a table for a nested table.
QString cowTable()
{
    // Name as .NET writes a text column with a MaxLength
    return QStringLiteral(
        "          <xs:element name=\"Cow\">\n"
        "            <xs:complexType>\n"
        "              <xs:sequence>\n"
        "                <xs:element name=\"CowID\" type=\"xs:int\" />\n"
        "                <xs:element name=\"Name\" minOccurs=\"0\">\n"
        "                  <xs:simpleType>\n"
        "                    <xs:restriction base=\"xs:string\">\n"
        "                      <xs:maxLength value=\"20\" />\n"
        "                    </xs:restriction>\n"
        "                  </xs:simpleType>\n"
        "                </xs:element>\n"
        "                <xs:element name=\"Weight\" type=\"xs:double\" minOccurs=\"0\" />\n"
        "                <xs:element name=\"Born\" type=\"xs:dateTime\" minOccurs=\"0\" />\n"
        "                <xs:element name=\"Dry\" type=\"xs:boolean\" minOccurs=\"0\" />\n"
        "              </xs:sequence>\n"
        "            </xs:complexType>\n"
        "          </xs:element>\n");
}

// A whole document as .NET writes it: DataSet.WriteXml(XmlWriteMode.DiffGram)
// after WriteXmlSchema, indented.
QString dotNetDocument(const QString &name, const QString &ns, const QString &tables, const QString &rows,
                       const QString &tail = QString())
{
    QString s = QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>\n<%1>\n").arg(name);
    s += schemaOpen(name, ns);
    s += QStringLiteral("    <xs:element name=\"%1\" msdata:IsDataSet=\"true\" msdata:UseCurrentLocale=\"true\">\n"
                        "      <xs:complexType>\n"
                        "        <xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">\n")
             .arg(name);
    s += tables;
    // The DiffGram declares msdata again because the schema's declaration ends with the schema
    // element, and rowOrder on the rows needs the prefix.
    s += QStringLiteral("        </xs:choice>\n      </xs:complexType>\n    </xs:element>\n  </xs:schema>\n"
                        "  <diffgr:diffgram xmlns:msdata=\"%1\" xmlns:diffgr=\"%2\">\n")
             .arg(kMsData, kDiffGr);
    // Declared as the default on this element, the namespace passes to the rows and columns inside
    // it, which is why cow and v never mention one.
    s += ns.isEmpty() ? QStringLiteral("    <%1>\n").arg(name) : QStringLiteral("    <%1 xmlns=\"%2\">\n").arg(name, ns);
    s += rows;
    s += QStringLiteral("    </%1>\n").arg(name);
    // The tail stands beside the dataset element and not inside it. Its rows inherit no default
    // namespace even in the form that has one, so before-images have to be matched to their rows
    // all the same.
    s += tail;
    s += QStringLiteral("  </diffgr:diffgram>\n</%1>").arg(name);
    return s;
}

// The extra attributes go straight after the rowOrder value, so the text passed has to start with
// its own blank. The values are whole column lines as v makes them; a null column is expressed by
// leaving its line out.
QString cow(const QString &id, int order, const QString &values, const QString &extra = QString())
{
    return QStringLiteral("      <Cow diffgr:id=\"%1\" msdata:rowOrder=\"%2\"%3>\n%4      </Cow>\n")
        .arg(id)
        .arg(order)
        .arg(extra, values);
}

QString v(const QString &column, const QString &text)
{
    // The text goes in unescaped, so it must not hold markup characters.
    return QStringLiteral("        <%1>%2</%1>\n").arg(column, text);
}

// Every row of every table, deleted rows of the change log included: identity,
// DiffGramStatus, change-log state, the values and the old values.
QStringList snapshot(TDNDataSet &doc)
{
    auto text = [](const QVariant &value) {
        // A null gets a mark of its own, or it would look the same as an empty text in the
        // comparison.
        if (value.isNull() || !value.isValid())
            return QStringLiteral("<null>");
        // With 17 significant digits two different doubles do not print alike: 0.1 + 0.2 gives
        // 0.30000000000000004, while 0.3 gives 0.29999999999999999. A NaN becomes plain text here
        // and so equals itself, which it would not do as a number.
        if (value.typeId() == QMetaType::Double)
            return QString::number(value.toDouble(), 'g', 17);
        return value.toString();
    };
    QStringList out;
    for (int i = 0; i < doc.TableCount(); ++i) {
        TDNDataSetTable &t = *doc.GetTable(i);
        if (!t.Active())
            t.Open();
        QStringList fields;
        for (int f = 0; f < t.FieldCount(); ++f)
            fields << t.FieldByNumber(f).FieldName() + u':' + FieldTypeName(t.FieldByNumber(f).DataType());
        out << t.TableName() + u' ' + fields.join(u',');
        const UpdateStatusSet saved = t.StatusFilter();
        // The usual filter hides deleted rows, so they are added to it. Sorting by identity makes
        // two snapshots comparable even when the documents list their rows in a different order.
        t.SetStatusFilter(usDefault | usDeleted);
        t.SetIndexName(QStringLiteral("DiffGramID"));
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList row{QString::number(int(t.GetUpdateStatus()))};
            for (int f = 0; f < t.FieldCount(); ++f) {
                row << text(t.FieldByNumber(f).Value());
                if (t.GetUpdateStatus() == UpdateStatus::Modified)
                    row << QStringLiteral("was ") + text(t.FieldByNumber(f).OldValue());
            }
            out << row.join(u'|');
        }
        // Index and filter must be reset before the next use of the table, as a writer or a row
        // count would otherwise meet the deleted rows. The cursor is not put back: after a
        // snapshot the caller has to position the table again.
        t.SetIndexName(QString());
        t.SetStatusFilter(saved);
    }
    return out;
}

// Qt's reader also takes an undeclared prefix for an error, so this catches a copied row whose
// namespace declarations were lost on the way.
bool wellFormed(const QString &xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    return !r.hasError();
}

// The row count leaves out deleted rows. In the forms with before-images four identities occur,
// but Cow3 stands only under diffgr:before, so the program reads 3.
struct Form {
    const char *what;
    QString text;
    int rows;   // rows the program reads
};

std::vector<Form> dotNetForms()
{
    const QString rows = cow("Cow1", 0, v("CowID", "1") + v("Name", "Stjärna") + v("Weight", "650.5"))
                         + cow("Cow2", 1, v("CowID", "2"));   // nulls: no element
    // The third value, rounded to 15 digits, lies just above the largest double,
    // 1.7976931348623157E+308. Plain parsing would overflow, yet the reader has to give the
    // largest double back. 5E-324 is the smallest one above zero, and INF, -INF and NaN are the
    // spellings of XML Schema.
    const QString extreme =
        cow("Cow1", 0, v("CowID", "1") + v("Weight", "1.7976931348623157E+308"))
        + cow("Cow2", 1, v("CowID", "2") + v("Weight", "-1.7976931348623157E+308"))
        + cow("Cow3", 2, v("CowID", "3") + v("Weight", "1.79769313486232E+308"))   // .NET Framework's 15 digits
        + cow("Cow4", 3, v("CowID", "4") + v("Weight", "5E-324"))
        + cow("Cow5", 4, v("CowID", "5") + v("Weight", "0.30000000000000004"))
        + cow("Cow6", 5, v("CowID", "6") + v("Weight", "INF"))
        + cow("Cow7", 6, v("CowID", "7") + v("Weight", "-INF"))
        + cow("Cow8", 7, v("CowID", "8") + v("Weight", "NaN"));
    // Applying the zone would show in the fourth row: midnight at -05:00 is still the evening of
    // 30 January further west, so a reader that converts to local time could lose a day.
    const QString dates = cow("Cow1", 0, v("CowID", "1") + v("Born", "2010-05-12T14:03:09.123+02:00"))
                          + cow("Cow2", 1, v("CowID", "2") + v("Born", "2010-05-12T14:03:09"))
                          + cow("Cow3", 2, v("CowID", "3") + v("Born", "2010-05-12T12:03:09Z"))
                          + cow("Cow4", 3, v("CowID", "4") + v("Born", "2011-01-31T00:00:00-05:00"));
    const QString changed = cow("Cow1", 0, v("CowID", "1") + v("Name", "Stjärna") + v("Dry", "true"),
                                QStringLiteral(" diffgr:hasChanges=\"modified\""))
                            + cow("Cow2", 1, v("CowID", "2") + v("Name", "Rosa"))
                            + cow("Cow4", 2, v("CowID", "4") + v("Name", "Ny"),
                                  QStringLiteral(" diffgr:hasChanges=\"inserted\""));
    // Rows are paired by identity. Cow1 is in both parts, with Dry going from false to true, and
    // is modified; Cow3 occurs only here and is deleted; Cow4 occurs only among the current rows
    // and is inserted. Cow2 needs no entry because it did not change.
    const QString before = QStringLiteral("    <diffgr:before>\n")
                           + cow("Cow1", 0, v("CowID", "1") + v("Name", "Stjärna") + v("Dry", "false"))
                           + cow("Cow3", 2, v("CowID", "3") + v("Name", "Borta"))
                           + QStringLiteral("    </diffgr:before>\n");
    const QString withErrors =
        cow("Cow1", 0, v("CowID", "1") + v("Name", "Fel"),
            QStringLiteral(" diffgr:hasChanges=\"modified\" diffgr:hasErrors=\"true\""))
        + cow("Cow2", 1, v("CowID", "2"), QStringLiteral(" diffgr:hasErrors=\"true\""));
    // The errors block repeats the identities Cow1 and Cow2 on elements without columns. They must
    // not be read as rows, or they would clash with the real ones. Cow2 also has an error without
    // a change, so hasErrors alone must not mark a row as modified.
    const QString errors = QStringLiteral("    <diffgr:before>\n") + cow("Cow1", 0, v("CowID", "1") + v("Name", "Rätt"))
                           + QStringLiteral("    </diffgr:before>\n    <diffgr:errors>\n"
                                            "      <Cow diffgr:id=\"Cow1\" diffgr:Error=\"Namnet är fel\" />\n"
                                            "      <Cow diffgr:id=\"Cow2\" diffgr:Error=\"Raden saknar vikt\" />\n"
                                            "    </diffgr:errors>\n");
    const QString ns = QStringLiteral("http://tempuri.org/HerdDataset.xsd");
    // Tests pick some of these by position (2 for the doubles, 3 for the dates, 4 for the first
    // before-images), so new forms belong at the end.
    return {
        {"no namespace", dotNetDocument("NewDataSet", QString(), cowTable(), rows), 2},
        {"a namespace", dotNetDocument("HerdDataset", ns, cowTable(), rows), 2},
        {"extreme doubles", dotNetDocument("NewDataSet", QString(), cowTable(), extreme), 8},
        {"dates with and without zone", dotNetDocument("HerdDataset", ns, cowTable(), dates), 4},
        {"before-images, no namespace", dotNetDocument("NewDataSet", QString(), cowTable(), changed, before), 3},
        {"before-images, a namespace", dotNetDocument("HerdDataset", ns, cowTable(), changed, before), 3},
        {"row errors", dotNetDocument("NewDataSet", QString(), cowTable(), withErrors, errors), 2},
        {"no rows", dotNetDocument("NewDataSet", QString(), cowTable(), QString()), 0},
    };
}

} // namespace

TEST(DotNetForms, RoundTripsThroughTheWriterAndBothReadersKeepTablesRowsStatesAndValues)
{
    for (const Form &form : dotNetForms()) {
        SCOPED_TRACE(form.what);
        // program side: every row unchanged
        TDNDataSet program;
        // The hook changes nothing; having one set is what makes Born a date field instead of
        // text. Each reader whose snapshot is compared with this one needs it too, since the field
        // types are part of the snapshot.
        program.OnSetFieldAttributes = [](TDNDataSet &, const QString &, const QString &, int &, bool &, bool &) {};
        ASSERT_NO_THROW(program.ReadXML(form.text));
        ASSERT_EQ(program.TableCount(), 1);
        EXPECT_EQ(program.GetTable(0)->RecordCount(), form.rows);
        const QString written = program.WriteXML();
        ASSERT_TRUE(wellFormed(written)) << written.toStdString();
        EXPECT_FALSE(written.contains(u"DiffGramStatus"));
        EXPECT_FALSE(written.contains(u"targetNamespace=\"\""));
        EXPECT_FALSE(written.contains(u"xmlns:mstns=\"\""));
        TDNDataSet programAgain;
        programAgain.OnSetFieldAttributes = program.OnSetFieldAttributes;
        ASSERT_NO_THROW(programAgain.ReadXML(written)) << written.toStdString();
        EXPECT_EQ(snapshot(programAgain), snapshot(program));
        EXPECT_EQ(programAgain.TargetNamespace(), program.TargetNamespace());
        EXPECT_EQ(programAgain.DataSetName(), program.DataSetName());

        // component side: row states as sent, deleted rows from diffgr:before
        TDNDataSet component;
        // No hook is set on this side, so Born is text here and keeps its zone through the writer.
        component.KeepRowStates = true;
        ASSERT_NO_THROW(component.ReadXML(form.text));
        const QString answered = component.WriteXML();
        ASSERT_TRUE(wellFormed(answered)) << answered.toStdString();
        TDNDataSet componentAgain;
        componentAgain.KeepRowStates = true;
        ASSERT_NO_THROW(componentAgain.ReadXML(answered)) << answered.toStdString();
        EXPECT_EQ(snapshot(componentAgain), snapshot(component));

        // what the component wrote reads on the program side as the original does
        TDNDataSet programFromComponent;
        programFromComponent.OnSetFieldAttributes = program.OnSetFieldAttributes;
        ASSERT_NO_THROW(programFromComponent.ReadXML(answered));
        // Cow3 has to stand under diffgr:before again in the component's answer; among the current
        // rows it would give the program a fourth row.
        EXPECT_EQ(snapshot(programFromComponent), snapshot(program));
    }
}

TEST(DotNetForms, ValuesAsTheFormsHoldThem)
{
    const std::vector<Form> forms = dotNetForms();
    TDNDataSet doc;
    doc.OnSetFieldAttributes = [](TDNDataSet &, const QString &, const QString &, int &, bool &, bool &) {};
    doc.ReadXML(forms[2].text);   // extreme doubles
    TDNDataSetTable &t = *doc.GetTable("Cow");
    const double expected[] = {std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::denorm_min(),
                               0.1 + 0.2,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
    t.First();
    for (double d : expected) {
        ASSERT_FALSE(t.FieldByName("Weight").IsNull()) << d;
        EXPECT_EQ(t.FieldByName("Weight").AsFloat(), d);
        t.Next();
    }
    // The loop has moved past the seven expected values to the eighth row. NaN is unequal to
    // everything, itself included, so it cannot be one of them.
    EXPECT_TRUE(std::isnan(t.FieldByName("Weight").AsFloat()));

    doc.ReadXML(forms[3].text);   // dates: a date-time field takes the date as written
    TDNDataSetTable &dated = *doc.GetTable("Cow");
    dated.First();
    // No zone is applied to any of the four: the day is the one that stands in the text.
    for (const QDate d : {QDate(2010, 5, 12), QDate(2010, 5, 12), QDate(2010, 5, 12), QDate(2011, 1, 31)}) {
        EXPECT_EQ(dated.FieldByName("Born").AsDateTime().date(), d);
        dated.Next();
    }

    // without a field-attribute hook a date-time column is text and keeps the zone
    TDNDataSet plain;
    plain.ReadXML(forms[3].text);
    plain.GetTable("Cow")->First();
    EXPECT_EQ(plain.GetTable("Cow")->FieldByName("Born").AsString(), "2010-05-12T14:03:09.123+02:00");
    TDNDataSet plainAgain;
    plainAgain.ReadXML(plain.WriteXML());
    EXPECT_EQ(snapshot(plainAgain), snapshot(plain));

    // the component keeps the states: modified with its old values, inserted, deleted
    TDNDataSet component;
    component.KeepRowStates = true;
    component.ReadXML(forms[4].text);
    const QStringList rows = snapshot(component);
    // One heading line for the table and four rows, so the rows start at index 1.
    ASSERT_EQ(rows.size(), 5);
    // The line starts with the change-log state 1, then gives each column with its old value
    // behind it. DiffGramStatus reads 1, was 0, because the before-image counts as an unchanged
    // row; CowID and Name are the same on both sides.
    EXPECT_TRUE(rows[1].startsWith(u"1|Cow1|was Cow1|1|was 0|1|was 1|Stjärna|was Stjärna")) << rows[1].toStdString();
    EXPECT_TRUE(rows[1].endsWith(u"|true|was false")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith(u"0|Cow2|0|2|Rosa")) << rows[2].toStdString();
    // A deleted row shows its values from diffgr:before once, without old ones, and carries 3 both
    // as state and as DiffGramStatus.
    EXPECT_TRUE(rows[3].startsWith(u"3|Cow3|3|3|Borta")) << rows[3].toStdString();
    EXPECT_TRUE(rows[4].startsWith(u"2|Cow4|2|4|Ny")) << rows[4].toStdString();
}

TEST(DotNetForms, DocumentsWithoutANamespaceAsTheWriterAndTheEmptyDocumentBuilderMakeThem)
{
    TDNSchema schema;
    schema.DataSetName = QStringLiteral("NewDataSet");
    schema.Tables = {{QStringLiteral("Cow"), {{QStringLiteral("CowID"), QStringLiteral("xs:int"), true}}}};
    const QString empty = schema.EmptyDocument();
    EXPECT_FALSE(empty.contains(u"targetNamespace")) << empty.toStdString();
    EXPECT_FALSE(empty.contains(u"mstns")) << empty.toStdString();
    ASSERT_TRUE(wellFormed(empty)) << empty.toStdString();
    for (bool component : {false, true}) {
        TDNDataSet doc;
        doc.KeepRowStates = component;
        ASSERT_NO_THROW(doc.ReadXML(empty));
        ASSERT_EQ(doc.TableCount(), 1);
        TDNDataSetTable &t = *doc.GetTable("Cow");
        // The table has been read without rows, so the new one gets number 0, from the counter 1
        // and the offset -1.
        t.Append();
        t.FieldByName("CowID").SetAsInteger(7);
        t.Post();
        const QString written = doc.WriteXML();
        // the rows stand in no namespace, as in a .NET document without one
        EXPECT_TRUE(written.contains(u"<NewDataSet><Cow diffgr:id=\"Cow0\" msdata:rowOrder=\"0\" "
                                     u"diffgr:hasChanges=\"inserted\"><CowID>7</CowID></Cow></NewDataSet>"))
            << written.toStdString();
        TDNDataSet back;
        // Needed even when the text was written with the states off: a lenient reading marks each
        // row unchanged, and the 2 expected below would be 0.
        back.KeepRowStates = true;
        ASSERT_NO_THROW(back.ReadXML(written)) << written.toStdString();
        ASSERT_EQ(back.GetTable("Cow")->RecordCount(), 1);
        EXPECT_EQ(back.GetTable("Cow")->FieldByName("DiffGramStatus").AsInteger(), 2);
    }
}

TEST(DotNetForms, NestedTablesAndAnIdentityGivenTwiceAreRefusedNamingTableAndRow)
{
    // Cow sits in the sequence of Herd as an element with its own complexType. That makes it a
    // table within a table, unlike the simpleType under Name in cowTable.
    const QString nestedTables = QStringLiteral(
        "          <xs:element name=\"Herd\">\n"
        "            <xs:complexType>\n"
        "              <xs:sequence>\n"
        "                <xs:element name=\"HerdID\" type=\"xs:int\" minOccurs=\"0\" />\n"
        "                <xs:element name=\"Cow\" minOccurs=\"0\" maxOccurs=\"unbounded\">\n"
        "                  <xs:complexType>\n"
        "                    <xs:sequence>\n"
        "                      <xs:element name=\"CowID\" type=\"xs:int\" minOccurs=\"0\" />\n"
        "                    </xs:sequence>\n"
        "                  </xs:complexType>\n"
        "                </xs:element>\n"
        "              </xs:sequence>\n"
        "            </xs:complexType>\n"
        "          </xs:element>\n");
    const QString nestedRows = QStringLiteral(
        "      <Herd diffgr:id=\"Herd1\" msdata:rowOrder=\"0\">\n"
        "        <HerdID>1</HerdID>\n"
        "        <Cow diffgr:id=\"Cow1\" msdata:rowOrder=\"0\">\n"
        "          <CowID>7</CowID>\n"
        "        </Cow>\n"
        "      </Herd>\n");
    // The two rows called Cow2 differ in CowID, 2 and 3, so it is the identity alone that makes
    // them clash.
    const QString twice = cow("Cow1", 0, v("CowID", "1")) + cow("Cow2", 1, v("CowID", "2"))
                          + cow("Cow2", 2, v("CowID", "3"));
    struct Case {
        const char *what;
        QString text;
        QStringList named;
    };
    // The second case has no rows, so the nested schema is enough to be refused. Put the most
    // telling name first in each list, because the check of the traced line uses only that one.
    const Case cases[] = {
        {"nested rows", dotNetDocument("NewDataSet", QString(), nestedTables, nestedRows), {"Herd1", "Herd", "Cow"}},
        {"nested schema", dotNetDocument("NewDataSet", QString(), nestedTables, QString()), {"Herd", "Cow"}},
        {"identity twice", dotNetDocument("NewDataSet", QString(), cowTable(), twice), {"Cow2", "Cow"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (bool component : {false, true}) {
            TDNDataSet doc;
            doc.KeepRowStates = component;
            // Stays empty when nothing is thrown, so the search for the names fails then too and
            // no separate check for the exception is needed.
            QString error;
            try {
                doc.ReadXML(c.text);
            } catch (const platform::Exception &e) {
                error = e.message();
            }
            for (const QString &name : c.named)
                EXPECT_TRUE(error.contains(name)) << error.toStdString();
            // Whether the refused text leaves tables behind is left open; those that exist must
            // hold no rows, not even the ones read before the clash.
            for (int i = 0; i < doc.TableCount(); ++i)
                EXPECT_EQ(doc.GetTable(i)->RecordCount(), 0);
        }
        // the program's wrapper reports the reading as failed and traces why
        QStringList traced;
        TDotNetDataSet program;
        program.OnTrace = [&](const QString &line) { traced << line; };
        program.XML = c.text;
        // KeepRowStates is off here, so these two faults go beyond what lenient reading passes
        // over, unlike an unknown table or column.
        EXPECT_FALSE(program.GetData(true));
        ASSERT_EQ(traced.size(), 1);
        EXPECT_TRUE(traced.first().contains(c.named.first())) << traced.first().toStdString();
    }
}
