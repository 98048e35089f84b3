// The export record and file of a one-day feeding check, on a scripted herd
// with the component's herd feedstuffs.
#include "ExportFixture.h"

#include "budget/ExportCheck.h"

#include "tests/app/QStringPrinter.h"

using namespace exporttest;

namespace {

QString crlfLines(const QStringList &lines)
{
    QString text;
    for (const QString &l : lines)
        text += l + QStringLiteral("\r\n");
    return text;
}

} // namespace

TEST_F(ExportTest, RecordMatchesTheHandBuiltOneCharacterByCharacter)
{
    TExportCheckResult r;
    ASSERT_TRUE(ExportCheck(env.g().DataPath(), TExportKind::OneDayCheck, 1, r)) << r.Error.toStdString();
    EXPECT_EQ(r.RecordCount, 1);
    EXPECT_FALSE(r.NelMissing);
    EXPECT_FALSE(r.AatMissing);
    // no end date: the start date twice, in the record and in the period
    EXPECT_EQ(r.SentPeriods, QStringList{QStringLiteral("2026-11-02;2026-11-02;U")});

    const QString expected = expectedRecord();
    ASSERT_EQ(expected.size(), 114);
    const QByteArray bytes = exportBytes();
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_GE(lines.size(), 3);
    const QString row = QString::fromLatin1(lines.at(2));
    ASSERT_TRUE(row.startsWith(QStringLiteral("<Period Row=\""))) << row.toStdString();
    const QString record = row.mid(13, expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(record.at(i), expected.at(i)) << "position " << i + 1;
    EXPECT_EQ(row.mid(13 + expected.size()), QStringLiteral("\"/>\r"));
}

TEST_F(ExportTest, FileHasFourCrLfLinesInCodePage1252)
{
    env.herdExec(QStringLiteral("UPDATE rv_besefk SET DAEFKTOM = '2026-11-04' WHERE IDEFK = 1"));
    TExportCheckResult r;
    ASSERT_TRUE(ExportCheck(env.g().DataPath(), TExportKind::OneDayCheck, 1, r));
    EXPECT_EQ(r.SentPeriods, QStringList{QStringLiteral("2026-11-02;2026-11-04;U")});
    const QString text = crlfLines({QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"),
                                    QStringLiteral("<Foderdata>"),
                                    QStringLiteral("<Period Row=\"") + expectedRecord(QStringLiteral("  984"),
                                                                                      QStringLiteral(" 1030"),
                                                                                      QStringLiteral("20261104"))
                                        + QStringLiteral("\"/>"),
                                    QStringLiteral("</Foderdata>")});
    EXPECT_EQ(exportBytes(), text.toLatin1());
    EXPECT_EQ(exportBytes().size(), 46 + 13 + 131 + 14);
}

TEST_F(ExportTest, MissingBalancesGiveZeroAndTheirFlags)
{
    struct Case {
        bool nel, aat;
        QString message;
    };
    const QString tail = QStringLiteral(" saknas som resultatmått\rmen data sänds ändå till Kvadrantvyen!");
    const Case cases[] = {
        {true, false, QStringLiteral("'NEL-bal, % av behov'") + tail},
        {false, true, QStringLiteral("'AAT-bal, % av behov'") + tail},
        {true, true, QStringLiteral("'NEL-bal, % av behov' och 'AAT-bal, % av behov'") + tail},
    };
    data->cdsOFCParameter.Close();   // the catalogue is opened when closed
    const TBalanceParamNames names = BalanceParamNames();
    EXPECT_TRUE(data->cdsOFCParameter.Active());
    for (const Case &c : cases) {
        setBalance(QStringLiteral("NEL_bal"), c.nel ? QVariant() : QVariant(98.4));
        setBalance(QStringLiteral("AAT_bal"), c.aat ? QVariant() : QVariant(103.0));
        TExportCheckResult r;
        ASSERT_TRUE(ExportCheck(env.g().DataPath(), TExportKind::OneDayCheck, 1, r));
        EXPECT_EQ(r.NelMissing, c.nel);
        EXPECT_EQ(r.AatMissing, c.aat);
        EXPECT_TRUE(exportBytes().contains(expectedRecord(c.nel ? QStringLiteral("   00") : QStringLiteral("  984"),
                                                          c.aat ? QStringLiteral("   00") : QStringLiteral(" 1030"))
                                               .toLatin1()));
        EXPECT_EQ(BalanceMissingMessage(names, r.NelMissing, r.AatMissing), c.message);
    }
    // a catalogue without the measures gives the built-in names
    TClientDataSet &catalogue = data->cdsOFCParameter;
    catalogue.SetReadOnly(false);
    for (const QString &id : {QStringLiteral("NEL_bal"), QStringLiteral("AAT_bal")}) {
        ASSERT_TRUE(catalogue.Locate(QStringLiteral("OFCParameterID"), id));
        catalogue.Delete();
    }
    const TBalanceParamNames fallback = BalanceParamNames();
    EXPECT_EQ(fallback.Nel, QStringLiteral("NEL-bal, %"));
    EXPECT_EQ(fallback.Aat, QStringLiteral("AAT-bal, %"));
}

TEST_F(ExportTest, AFigureThatDoesNotFitFailsWithItsReasonAndWritesNoFile)
{
    setBalance(QStringLiteral("NEL_bal"), 12345.6);   // 123456 in 5 characters
    TExportCheckResult r;
    EXPECT_FALSE(ExportCheck(env.g().DataPath(), TExportKind::OneDayCheck, 1, r));
    EXPECT_EQ(r.RecordCount, -1);
    EXPECT_TRUE(r.SentPeriods.isEmpty());
    EXPECT_TRUE(r.Error.startsWith(QStringLiteral("NEL-balans: "))) << r.Error.toStdString();
    EXPECT_TRUE(r.Error.contains(QStringLiteral("12345,6"))) << r.Error.toStdString();
    EXPECT_FALSE(QFile::exists(exportFile()));
}

TEST_F(ExportTest, ACheckWithoutKnownFeedsOrOfAnotherKindExportsNothing)
{
    env.herdExec(QStringLiteral("UPDATE rv_besefkf SET IDFODNR = '007-0007-007' WHERE IDEFK = 1"));
    TExportCheckResult r;
    EXPECT_FALSE(ExportCheck(env.g().DataPath(), TExportKind::OneDayCheck, 1, r));
    EXPECT_EQ(r.RecordCount, -1);
    EXPECT_TRUE(r.Error.isEmpty());
    EXPECT_FALSE(QFile::exists(exportFile()));
    EXPECT_FALSE(ExportCheck(env.g().DataPath(), TExportKind::HerdFeedUse, 1, r));
    EXPECT_FALSE(ExportCheck(env.g().DataPath(), TExportKind::OneDayCheck, 0, r));
    EXPECT_FALSE(QFile::exists(exportFile()));
}

TEST_F(ExportTest, MixtureShareComesFromItsRecipe)
{
    EXPECT_NEAR(MixtureConcentrateShare(QStringLiteral("099-0001-001")), 0.6, 1e-9);
    EXPECT_EQ(MixtureConcentrateShare(QStringLiteral("099-0099-001")), 1.0);   // no such mixture
}

TEST_F(ExportTest, CheckListHoldsCalculatedChecksWithResultsNewestFirst)
{
    auto check = [this](int id, const char *from, const QVariant &to, const QVariant &calculated, const char *name) {
        env.herdExec(QStringLiteral("INSERT INTO rv_besefk (IDEFK, BENAMN, DAEFKFOM, DAEFKTOM, DAEFKBER) VALUES (?, ?, ?, ?, ?)"),
                     {id, QString::fromUtf8(name), QString::fromLatin1(from), to, calculated});
    };
    check(2, "2026-12-01", QStringLiteral("2026-12-03"), QStringLiteral("2026-12-04"), "December");
    check(3, "2026-12-01", QVariant(), QStringLiteral("2026-12-04"), "Samma dag");
    check(4, "2027-01-10", QVariant(), QVariant(), "Ej beräknad");
    check(5, "2027-01-11", QVariant(), QStringLiteral("2027-01-12"), "Utan resultat");
    for (int id : {2, 3, 4})
        setBalance(QStringLiteral("NEL_bal"), 100.0, id);
    QStringList texts;
    QList<int> ids;
    for (const TSendableCheck &c : SendableChecks()) {
        texts << c.Text;
        ids << c.Id;
    }
    EXPECT_EQ(ids, (QList<int>{3, 2, 1}));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("2026-12-01 Samma dag"), QStringLiteral("2026-12-01 - 2026-12-03 December"),
                                  QStringLiteral("2026-11-02 Novemberkontroll")}));
}

TEST(ExportRules, SendKindsAndAddresses)
{
    EXPECT_EQ(SendKindText(QStringLiteral("R")), QStringLiteral("Månad"));
    EXPECT_EQ(SendKindText(QStringLiteral("S")), QStringLiteral("Utfodringsperiod"));
    EXPECT_EQ(SendKindText(QStringLiteral("U")), QStringLiteral("Utfodringskontroll"));
    EXPECT_EQ(SendKindText(QStringLiteral("P")), QStringLiteral("Planerad utfodring"));
    EXPECT_EQ(SendKindText(QStringLiteral("X")), QString());

    const std::pair<const char *, bool> addresses[] = {
        {"https://ws.brunvall.se/bvljservice/viderudavivudiv.asmx", true},
        {"HTTPS://ws.brunvall.se/x", true},
        {"http://127.0.0.1:8080/service.asmx", true},
        {"http://localhost/service.asmx", true},
        {"http://[::1]:81/s", true},
        {"http://www.brunvall.se/bvljservice/viderudavivudiv.asmx", false},
        {"http://127.0.0.1.example.com/x", false},
        {"ftp://127.0.0.1/x", false},
        {"ws.brunvall.se", false},
    };
    for (const auto &[address, ok] : addresses)
        EXPECT_EQ(IsSecureSendAddress(QString::fromLatin1(address)), ok) << address;
}
