/*
 * Builds a complete surrounding for the ration calculation and replaces only the outside
 * component, the host windows and the data module's lists. A test fills the tables and lists, sets
 * handlers that return replies, and asks Herd for a calculation object. That object creates its
 * component through the sources; the component records the documents it is sent in a shared record
 * and answers through the test's handlers. Replies are built and sent documents are read with the
 * same schemas, so tests work with plain rows instead of XML. Herd installs itself in process-wide
 * pointers, so only one may exist at a time and it must outlive the objects it makes.
 */
#pragma once
// A herd to calculate on: the settings object, a Common and a herd database made
// by the shipped creation scripts in a temporary instance folder, the NorFor data
// module's lists the calculation object reads (animal parameters from the shipped
// reference data), and a component whose answers the test decides.

#include "norfor/FoderstatNF.h"

#include "CommonSql/DbDef.h"
#include "CommonSql/DbHost.h"
#include "app/Globals.h"
#include "norfor/xml/DNDataSet.h"
#include "norforplan/ComponentDocuments.h"
#include "platform/sql/Instance.h"
#include "platform/sql/Script.h"
#include "platform/ui/ScriptedMessages.h"
#include "TestSupport.h"
#include "tests/CommonSql/DbTestHost.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

namespace ftest {

using platform::ds::FieldType;

// The documents of the calculation as the component defines them.
inline TDNSchema schemaOf(const QString &name)
{
    // Column order in the schemas below matters: replyOf fills values by position, so moving a
    // column silently changes the meaning of every reply that uses the table.
    auto col = [](const char *n, const char *t) { return TDNColumnSchema{QString::fromLatin1(n), QString::fromLatin1(t)}; };
    TDNSchema s;
    s.DataSetName = name;
    s.TargetNamespace = QStringLiteral("http://tempuri.org/") + name + QStringLiteral(".xsd");
    if (name == QLatin1String("AnimalDataset")) {
        s.Tables = {{QStringLiteral("Animal"), {col("AnimalID", "xs:string"), col("AnimalTypeID", "xs:int")}},
                    {QStringLiteral("AnimalParameterValue"),
                     {col("AnimalID", "xs:string"), col("AnimalParameterID", "xs:string"),
                      col("DecimalValue", "xs:double"), col("StringValue", "xs:string")}}};
    } else if (name == QLatin1String("RationDataset")) {
        s.Tables = {{QStringLiteral("RationIngredient"),
                     {col("FeedStuffID", "xs:int"), col("AnimalID", "xs:string"), col("Amount", "xs:double")}}};
    } else if (name == QLatin1String("OptimizationFeedstuffDataset")) {
        // This document spells the column FeedStuffId, while the ration and result documents use
        // FeedStuffID. Tests name the columns as spelled here.
        s.Tables = {{QStringLiteral("OptimizationFeedstuff"), {col("FeedStuffId", "xs:int")}},
                    {QStringLiteral("FeedstuffLimit"),
                     {col("FeedStuffId", "xs:int"), col("AnimalID", "xs:string"), col("Min", "xs:double"),
                      col("Max", "xs:double")}}};
    } else if (name == QLatin1String("OptimizationConstraintDataset")) {
        s.Tables = {{QStringLiteral("OptimizationConstraint"),
                     {col("ParameterID", "xs:string"), col("AnimalID", "xs:string"), col("Min", "xs:double"),
                      col("Max", "xs:double")}}};
    } else if (name == QLatin1String("FRCResult")) {
        // The animal comes before the parameter here, but the recommendations have the parameter
        // first, so rows cannot be copied from one kind of reply to the other.
        s.Tables = {{QStringLiteral("FRCParameterValue"),
                     {col("AnimalID", "xs:string"), col("FRCParameterID", "xs:string"), col("Value", "xs:double")}}};
    } else if (name == QLatin1String("OptimizationResult")) {
        s.Tables = {{QStringLiteral("OptimizationStatus"), {col("AnimalID", "xs:string"), col("Code", "xs:int")}},
                    {QStringLiteral("OptimizedRation"),
                     {col("AnimalID", "xs:string"), col("FeedStuffID", "xs:int"), col("Amount", "xs:double")}},
                    {QStringLiteral("OptimizationParameterValue"),
                     {col("AnimalID", "xs:string"), col("ParameterID", "xs:string"), col("Value", "xs:double")}}};
    } else if (name == QLatin1String("RecommendationResult")) {
        s.Tables = {{QStringLiteral("FRCRecommendation"),
                     {col("FRCParameterID", "xs:string"), col("AnimalID", "xs:string"),
                      col("MinRecommendation", "xs:double"), col("MaxRecommendation", "xs:double")}}};
    } else if (name == QLatin1String("OFCResult")) {
        s.Tables = {{QStringLiteral("OFCParameterValue"),
                     {col("OFCParameterID", "xs:string"), col("Value", "xs:double"),
                      col("MinRecommendation", "xs:double"), col("MaxRecommendation", "xs:double"),
                      col("AnimalID", "xs:string")}}};
    }
    // An unknown name gives a schema with a name and namespace but no tables.
    return s;
}

// Rows of a reply: table -> rows of values in column order.
using Rows = std::map<QString, QList<QVariantList>>;

// Builds a reply as the XML text the component would return. Tables left out of the rows stay
// empty. Each table name must belong to the schema, and a row may not hold more values than the
// table has columns.
inline QString replyOf(const QString &schema, const Rows &rows)
{
    TDNDataSet doc;
    doc.CreateTables(schemaOf(schema));
    for (const auto &[table, list] : rows) {
        TDNDataSetTable *t = doc.GetTable(table);
        for (const QVariantList &values : list) {
            t->Append();
            // The schema's columns start at the third field of the table, hence the offset of 2.
            // For an FRCResult row, the values 1-1, DMI and 21.234 go to fields 2, 3 and 4, that
            // is AnimalID, FRCParameterID and Value. A shorter row leaves its last columns unset.
            for (int i = 0; i < values.size(); ++i)
                t->Fields().at(i + 2)->SetValue(values.at(i));
            t->Post();
        }
    }
    return doc.WriteXML();
}

// Reads a document the object sent: the rows of one table as "a|b|c" texts.
inline QStringList rowsOf(const QString &xml, const QString &table, const QStringList &columns)
{
    TDNDataSet doc;
    doc.ReadXML(xml);
    QStringList out;
    TDNDataSetTable *t = doc.GetTable(table);
    // A table that is missing gives the same empty list as one without rows, so an expected empty
    // list does not prove that the table was sent.
    if (!t)
        return out;
    for (t->First(); !t->Eof(); t->Next()) {
        QStringList parts;
        for (const QString &c : columns) {
            const TField &f = t->FieldByName(c);
            // amounts computed by the ration travel exactly: compared to 12 digits here
            const QVariant v = f.Value();
            // A null becomes an empty text, so a row without limits reads ECM_NEL|1-2||. Twelve
            // digits hide the last-bit error of a product such as 8 * 0.88, which then compares as
            // 7.04, and a whole number prints without decimals, as 14.
            parts << (f.IsNull()                             ? QString()
                      : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 12)
                                                         : v.toString());
        }
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

// The component: empty documents from the schemas above; answers decided by the test.
struct FakeComponent : TFoderstatComponent {
    // What the component was sent. The log grows with every call, but the documents and params
    // hold only the latest ones, so after a run animalXml is that of the last call made.
    struct Calls {
        QStringList log;
        QString animalXml, rationXml, feedXml, constraintXml;
        QStringList params;
        bool autoBalance = false;
        QStringList blankSchemas;
    };
    // Held by shared pointer so that the record can outlive the component, which belongs to the
    // calculation object. Herd replaces this default with its own record.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    std::function<QString()> onCalculate, onOptimize, onRecommend, onCheck;

    QString GetEmptyDataSet(const QString &name) override
    {
        // A blank text instead of a document, for testing a component that delivers no usable
        // schema.
        if (calls->blankSchemas.contains(name))
            return QStringLiteral("  ");
        // the component's own definitions of the input documents
        TDNSchema schema;
        // The application's own definitions are tried first, so the input documents match what the
        // program uses; the schemas above serve only the names it does not define.
        if (norforplan::emptyDataSetSchema(name, schema))
            return schema.EmptyDocument();
        return schemaOf(name).EmptyDocument();
    }
    // The arguments are recorded before the handler runs. A handler can therefore read the
    // documents of its own call, and a call that ends in an exception is still logged.
    QString CalculateRation(const QString &, qint64, const QString &animalXml, const QString &rationXml,
                            const QStringList &parameterIds) override
    {
        calls->log << QStringLiteral("CalculateRation");
        calls->animalXml = animalXml;
        calls->rationXml = rationXml;
        calls->params = parameterIds;
        return onCalculate ? onCalculate() : replyOf(QStringLiteral("FRCResult"), {});
    }
    // The parameter ids go into the log text and not into params, which keeps the list of the
    // calculation that follows.
    QString GetRecommendations(const QString &, const QString &animalXml, const QStringList &parameterIds) override
    {
        calls->log << QStringLiteral("GetRecommendations ") + parameterIds.join(QLatin1Char(','));
        calls->animalXml = animalXml;
        return onRecommend ? onRecommend() : replyOf(QStringLiteral("RecommendationResult"), {});
    }
    QString OptimizeRation(const QString &, qint64, const QString &animalXml, const QString &feedXml,
                           const QString &constraintXml, bool autoBalance) override
    {
        calls->log << QStringLiteral("OptimizeRation");
        calls->animalXml = animalXml;
        calls->feedXml = feedXml;
        calls->constraintXml = constraintXml;
        calls->autoBalance = autoBalance;
        return onOptimize ? onOptimize() : replyOf(QStringLiteral("OptimizationResult"), {});
    }
    QString CalculateFeedingCheck(const QString &, qint64, const QString &animalXml, const QString &rationXml,
                                  const QStringList &parameterIds, const QDateTime &) override
    {
        calls->log << QStringLiteral("CalculateFeedingCheck");
        calls->animalXml = animalXml;
        calls->rationXml = rationXml;
        calls->params = parameterIds;
        return onCheck ? onCheck() : replyOf(QStringLiteral("OFCResult"), {});
    }
};

// Every progress window writes to the same list, so the texts of a run stand in the order they
// were shown. The windows hold a pointer to it and must not outlive the host.
struct RecordingHost : TDbHost {
    QStringList progress;
    std::unique_ptr<TDbProgress> NewProgress() override { return std::make_unique<TestProgress>(&progress); }
};

class Herd {
public:
    // Declared first and so destroyed last: the database connections below are closed before the
    // folder object goes.
    testsupport::TempDir dir;
    std::unique_ptr<TGlobals> globals;
    TDbGlobals db;
    RecordingHost host;
    platform::ui::ScriptedMessages messages;
    TClientDataSet herdFeeds, frcParams, ofcParams, animalParams;
    // Not owned. The calculation object holds the component, so the pointer is valid only as long
    // as that object keeps it.
    FakeComponent *component = nullptr;   // the one the object created last
    // One record for all objects made from this herd. Calls of an earlier object stay in the log
    // until the test clears it.
    std::shared_ptr<FakeComponent::Calls> calls = std::make_shared<FakeComponent::Calls>();
    std::function<QString()> onCalculate, onOptimize, onRecommend, onCheck;
    QStringList lists;   // string-list windows: "caption: line | line"

    Herd()
    {
        QDir().mkpath(dir.file(QStringLiteral("prog")));
        globals = std::make_unique<TGlobals>(
            TGlobals::Folders{dir.file(QStringLiteral("prog")), dir.file(QStringLiteral("data")), dir.file(QStringLiteral("config"))});
        // The globals are in place before anything that may read them, and the destructor takes
        // these pointers back.
        Globals = globals.get();
        SetDbHost(&host);
        Globals->IDFORNR = 5;
        Globals->IDBESNR = 10050;
        Globals->IdPnr = 202612;
        const platform::sql::Instance instance(dir.file(QStringLiteral("inst")));
        // Both databases must exist before they are opened, and the scripts below then create the
        // tables through the open connections.
        instance.create(QStringLiteral("Common"));
        instance.create(QStringLiteral("SE010050"));
        db.CommonConnection = std::make_unique<TSqlConnection>();
        db.CommonConnection->open(instance, QStringLiteral("Common"));
        db.CurBesConnection = std::make_unique<TSqlConnection>();
        db.CurBesConnection->open(instance, QStringLiteral("SE010050"));
        platform::sql::runScriptFile(*db.CommonConnection, testsupport::sourceDir() + QStringLiteral("/sql/CreateCommonDbDefaultItems.sql"));
        platform::sql::runScriptFile(*db.CurBesConnection, testsupport::sourceDir() + QStringLiteral("/sql/CreateSeDbDefaultItems.sql"));
        // Published only when both databases have their tables.
        DbGlobals = &db;
        // the tests state their own parameter selections and breed settings
        exec(QStringLiteral("DELETE FROM rv_rappdefnf"));
        exec(QStringLiteral("DELETE FROM rv_besrasins"));
        makeLists();
        // Shows no window: caption and lines are joined into one text for comparison. The lambda
        // holds this herd's address, which is why the destructor must remove it.
        SetFoderstatListPresenter([this](const QString &caption, const QStringList &lines, int) {
            lists << caption + QStringLiteral(": ") + lines.join(QStringLiteral(" | "));
        });
    }
    ~Herd()
    {
        // The presenter and the three pointers refer to members of this herd. They are cleared
        // here, before the members are destroyed, so that nothing is left pointing at them for the
        // next test.
        SetFoderstatListPresenter({});
        SetDbHost(nullptr);
        DbGlobals = nullptr;
        Globals = nullptr;
    }

    void exec(const QString &sql, const QVariantList &values = {}) { db.CurBesConnection->exec(sql, values); }
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        return db.CurBesConnection->scalar(sql, values);
    }

    // Hands out pointers to the herd's lists and lambdas that capture the herd, so changes a test
    // makes after creating the object are seen by it.
    TFoderstatNFSources sources()
    {
        TFoderstatNFSources s;
        s.HerdFeedStuffs = &herdFeeds;
        s.FRCParameters = &frcParams;
        s.OFCParameters = &ofcParams;
        s.AnimalParameters = &animalParams;
        s.LoginId = [] { return QStringLiteral("login"); };
        // Removes the prefix wherever it occurs: "NorFor.Exception: Inga giltiga gränser" becomes
        // "Inga giltiga gränser", the form the expected messages use.
        s.CleanNorForError = [](const QString &t) {
            QString r = t;
            r.remove(QStringLiteral("NorFor.Exception: "));
            return r;
        };
        s.NewComponent = [this]() -> std::unique_ptr<TFoderstatComponent> {
            auto c = std::make_unique<FakeComponent>();
            c->calls = calls;
            // The herd's handler is looked up at each call, not copied when the component is made.
            // A test can therefore set or change onOptimize while the object lives. Without a
            // handler the reply is an empty result.
            c->onCalculate = [this] { return onCalculate ? onCalculate() : replyOf(QStringLiteral("FRCResult"), {}); };
            c->onOptimize = [this] { return onOptimize ? onOptimize() : replyOf(QStringLiteral("OptimizationResult"), {}); };
            c->onRecommend = [this] { return onRecommend ? onRecommend() : replyOf(QStringLiteral("RecommendationResult"), {}); };
            c->onCheck = [this] { return onCheck ? onCheck() : replyOf(QStringLiteral("OFCResult"), {}); };
            // Taken before the component is handed over; moving the unique_ptr does not move the
            // object, so the address stays right.
            component = c.get();
            return c;
        };
        return s;
    }
    // The object uses this herd until it is destroyed. In the tests it is a local of the test body
    // and so goes before the fixture's herd.
    std::unique_ptr<TFoderstatNF> object() { return std::make_unique<TFoderstatNF>(sources()); }

    // A herd feedstuff of the data module's list.
    void addFeed(int id, const QString &formatted, double dm, QVariant price = 150.0, QVariant farmPrice = 120.0)
    {
        // Values are matched by position to the fields defined in makeLists. Prices are variants,
        // so a test can pass an empty one for a feed without a price.
        herdFeeds.AppendRecord({id, formatted, dm, price, farmPrice});
    }

private:
    void makeLists()
    {
        // The field order here is the order addFeed appends in, and CreateDataSet must have run
        // before the first record is added.
        herdFeeds.AddField(QStringLiteral("FeedStuffID"), FieldType::Integer);
        herdFeeds.AddField(QStringLiteral("FormattedFeedStuffID"), FieldType::String, 20);
        herdFeeds.AddField(QStringLiteral("DM"), FieldType::Float);
        herdFeeds.AddField(QStringLiteral("Price_Kg"), FieldType::Float);
        herdFeeds.AddField(QStringLiteral("PriceActual_Kg"), FieldType::Float);
        herdFeeds.CreateDataSet();
        // Starts empty: a test appends the parameters whose decimals it needs, as id and number of
        // decimals.
        frcParams.AddField(QStringLiteral("FRCParameterID"), FieldType::String, 30);
        frcParams.AddField(QStringLiteral("DecimalPlaces"), FieldType::Integer);
        frcParams.CreateDataSet();
        ofcParams.AddField(QStringLiteral("OFCParameterID"), FieldType::String, 30);
        ofcParams.AddField(QStringLiteral("DecimalPlaces"), FieldType::Integer);
        ofcParams.CreateDataSet();
        animalParams.AddField(QStringLiteral("AnimalParameterID"), FieldType::String, 30);
        animalParams.AddField(QStringLiteral("AnimalTypeID"), FieldType::Integer);
        animalParams.AddField(QStringLiteral("Mandatory"), FieldType::Boolean);
        animalParams.AddField(QStringLiteral("IsDecimal"), FieldType::Boolean);
        animalParams.AddField(QStringLiteral("ValidStringValues"), FieldType::String, 200);
        animalParams.AddField(QStringLiteral("ValidateMin"), FieldType::Float);
        animalParams.AddField(QStringLiteral("ValidateMax"), FieldType::Float);
        animalParams.CreateDataSet();
        QFile f(testsupport::sourceDir() + QStringLiteral("/data/norfor/AnimalParameter.tsv"));
        f.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextStream in(&f);
        in.setEncoding(QStringConverter::Utf8);
        // The first line holds the column headings.
        in.readLine();
        while (!in.atEnd()) {
            // Split keeps empty columns, so the fixed positions hold for rows with gaps. Rows with
            // fewer than 12 columns are skipped, as are those with 1 in the last column read,
            // index 11.
            const QStringList c = in.readLine().split(QLatin1Char('\t'));
            if (c.size() < 12 || c.at(11) == QLatin1String("1"))
                continue;
            // An empty text becomes null rather than 0, so a parameter without a bound is not
            // given a bound of 0.
            auto real = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t.toDouble()); };
            // Reorders the file's columns into the list's fields: for instance Mandatory is read
            // from index 6, IsDecimal from 10, and the minimum and maximum from 7 and 8.
            animalParams.AppendRecord({c.at(0), c.at(1).toInt(), c.at(6) == QLatin1String("1"),
                                       c.at(10) == QLatin1String("1"), c.at(9), real(c.at(7)), real(c.at(8))});
        }
    }
};

} // namespace ftest
