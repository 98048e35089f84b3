#pragma once
// Documents in the form the .NET side writes them (indented, schema first,
// rows in a DiffGram) for the tests of the DataSet XML classes.

#include "norfor/xml/DNDataSet.h"

#include <QRegularExpression>
#include <QString>

#include <ostream>
#include <QStringList>

// readable texts in test failures
#include "tests/support/PrintQString.h"
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(QLatin1String(", ")).toStdString(); }

namespace fixtures {

inline const QString kNs = QStringLiteral("http://tempuri.org/AnimalDataset.xsd");

// One column of a schema: <xs:element name=... type=... extra />.
inline QString column(const QString &name, const QString &type, const QString &extra = QString())
{
    return QStringLiteral("                <xs:element name=\"%1\" type=\"%2\"%3 />\n")
        .arg(name, type, extra.isEmpty() ? QString() : QLatin1Char(' ') + extra);
}

inline QString table(const QString &name, const QString &columns)
{
    return QStringLiteral("          <xs:element name=\"%1\">\n            <xs:complexType>\n"
                          "              <xs:sequence>\n%2              </xs:sequence>\n"
                          "            </xs:complexType>\n          </xs:element>\n")
        .arg(name, columns);
}

// A row: <Name diffgr:id="Name<n>" msdata:rowOrder="..." [hasChanges]> values </Name>.
inline QString row(const QString &table, const QString &id, int order, const QStringList &pairs,
                   const QString &changes = QString(), const QString &ns = QString())
{
    QString s = QStringLiteral("      <%1 diffgr:id=\"%2\" msdata:rowOrder=\"%3\"").arg(table, id).arg(order);
    if (!changes.isEmpty())
        s += QStringLiteral(" diffgr:hasChanges=\"%1\"").arg(changes);
    if (!ns.isEmpty())
        s += QStringLiteral(" xmlns=\"%1\"").arg(ns);
    s += QStringLiteral(">\n");
    for (int i = 0; i + 1 < pairs.size(); i += 2)
        s += QStringLiteral("        <%1>%2</%1>\n").arg(pairs[i], pairs[i + 1]);
    s += QStringLiteral("      </%1>\n").arg(table);
    return s;
}

inline QString document(const QString &tables, const QString &rows, const QString &before = QString(),
                        const QString &name = QStringLiteral("AnimalDataset"))
{
    QString s = QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<%1>\n"
                    "  <xs:schema id=\"%1\" targetNamespace=\"%2\" xmlns:mstns=\"%2\" xmlns=\"%2\" "
                    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:msdata=\"urn:schemas-microsoft-com:xml-msdata\" "
                    "attributeFormDefault=\"qualified\" elementFormDefault=\"qualified\">\n"
                    "    <xs:element name=\"%1\" msdata:IsDataSet=\"true\">\n      <xs:complexType>\n"
                    "        <xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\">\n")
                    .arg(name, kNs);
    s += tables;
    s += QStringLiteral("        </xs:choice>\n      </xs:complexType>\n    </xs:element>\n  </xs:schema>\n"
                        "  <diffgr:diffgram xmlns:msdata=\"urn:schemas-microsoft-com:xml-msdata\" "
                        "xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\">\n"
                        "    <%1 xmlns=\"%2\">\n")
             .arg(name, kNs);
    s += rows;
    s += QStringLiteral("    </%1>\n").arg(name);
    if (!before.isEmpty())
        s += QStringLiteral("    <diffgr:before>\n%1    </diffgr:before>\n").arg(before);
    s += QStringLiteral("  </diffgr:diffgram>\n</%1>\n").arg(name);
    return s;
}

// The animal document of a type ration: Animal and AnimalParameterValue.
inline QString animalTables()
{
    return table(QStringLiteral("Animal"), column("AnimalID", "xs:string", "nillable=\"false\"")
                                               + column("AnimalTypeID", "xs:string", "minOccurs=\"0\""))
           + table(QStringLiteral("AnimalParameterValue"),
                   column("AnimalID", "xs:string") + column("AnimalParameterID", "xs:string")
                       + column("DecimalValue", "xs:double", "minOccurs=\"0\"")
                       + column("StringValue", "xs:string", "minOccurs=\"0\""));
}

inline QString animalRows(int count, int firstId = 1)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += row(QStringLiteral("Animal"), QStringLiteral("Animal%1").arg(firstId + i), i,
                 {QStringLiteral("AnimalID"), QStringLiteral("1-%1").arg(i + 1), QStringLiteral("AnimalTypeID"),
                  QStringLiteral("1")});
    return s;
}

// Ids of the elements named `element` in order of appearance, from `from` on.
inline QStringList idsOf(const QString &xml, const QString &element, qsizetype from = 0)
{
    QStringList out;
    QRegularExpression re(QStringLiteral("<%1 [^>]*diffgr:id=\"([^\"]+)\"").arg(element));
    auto it = re.globalMatch(xml, from);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

// The text between <diffgr:before> and </diffgr:before>; empty when none.
inline QString beforePart(const QString &xml)
{
    const qsizetype a = xml.indexOf(QLatin1String("<diffgr:before>"));
    if (a < 0)
        return QString();
    const qsizetype b = xml.indexOf(QLatin1String("</diffgr:before>"), a);
    return xml.mid(a + 15, b - a - 15);
}

// The data element's part of a written document.
inline QString dataPart(const QString &xml)
{
    const qsizetype a = xml.indexOf(QLatin1String("<diffgr:diffgram"));
    const qsizetype b = xml.indexOf(QLatin1String("<diffgr:before>"), a);
    return xml.mid(a, (b < 0 ? xml.size() : b) - a);
}

} // namespace fixtures
