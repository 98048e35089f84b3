// The recipe report rendered to a PDF on a herd with a mixture of four
// ingredients, its print conditions and group rows.

#include "reports/centre/RecipeReport.h"

#include "../../app/HerdEnv.h"
#include "PdfText.h"

#include "reports/ReportSettings.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Only mixture 900 has ingredients. extraIngredients makes the recipe longer than a page.
TRecipeCatalogues catalogues(int extraIngredients = 0)
{
    TRecipeCatalogues c;
    c.Mixtures.insert(u"090-0001-001"_s, {900, u"Mixen på gården"_s});
    // The dry matter percent turns dry kg into fresh kg: 7.0 / 0.35 = 20 for the silage and 8.7 /
    // 0.87 = 10 for the barley.
    c.Feeds.insert(u"001-0001-001"_s, {u"Ensilage, vall"_s, 35.0});
    c.Feeds.insert(u"002-0002-001"_s, {u"Kornkross"_s, 87.0});
    c.Feeds.insert(u"003-0003-001"_s, {u"Mineralfoder"_s, QVariant()});   // no dry matter
    c.LoadIngredients = [extraIngredients](const QVariant &id) {
        QList<TRecipeIngredient> out;
        if (id.toInt() != 900)
            return out;
        out << TRecipeIngredient{u"001-0001-001"_s, u"Ensilage, vall"_s, 7.0}
            << TRecipeIngredient{u"002-0002-001"_s, u"Kornkross"_s, 8.7}
            << TRecipeIngredient{u"003-0003-001"_s, u"Mineralfoder"_s, 0.2}
            << TRecipeIngredient{u"999-0009-999"_s, u"Okänt foder"_s, 1.0};   // not a herd feedstuff
        // Each extra row is 0.87 kg at 87 percent, exactly 1 kg fresh. The names are numbered so
        // that the rows can be told apart, though they share one feed id.
        for (int i = 0; i < extraIngredients; ++i)
            out << TRecipeIngredient{u"002-0002-001"_s, u"Kornkross %1"_s.arg(i), 0.87};
        return out;
    };
    return c;
}

struct RecipeHerd : herdtest::HerdEnv {
    RecipeHerd()
    {
        // The basic alternative is 50 cows, with 30 and 60 beside it. The silage varies around 35
        // percent in 3 steps of 2 each way, which gives the outer values 29,0 and 41,0.
        herdExec(u"INSERT INTO rv_rappinsfb (IDFODNR, KDBLANDTYP, ANKORG, ANKORA1, ANKORA2, KDBLANDPR, KDPRONLYG, "
                 u"IDFODVTS1, PCFODVTS1, PCVARTS1, ANVARTS1) VALUES "
                 u"('090-0001-001', 1, 50, 30, 60, 0, 0, '001-0001-001', 35.0, 2, 3)"_s);
        herdExec(u"INSERT INTO rv_besdjgrp (IDDJGRP, BENAMN) VALUES (1, 'Högmjölkare'), (2, 'Sinkor'), (3, 'Kvigor')"_s);
        // Group 2 has no cows and must be left out. The 200.7 kg shows that the total is cut and
        // not rounded: 1200 + 200 = 1400, where rounding would give 1401.
        herdExec(u"INSERT INTO rv_rappifbgrp (IDFODNR, IDGRPNR, ANKOR, VIKGPKG, VIKGTOT) VALUES "
                 u"('090-0001-001', 1, 40, 30.0, 1200), ('090-0001-001', 2, 0, NULL, NULL), "
                 u"('090-0001-001', 3, 10, 20.0, 200.7)"_s);
    }
    QString rpt() { return g().DataPath() + u"/RPFIL.RPT"_s; }
    QStringList columns = {u"NF_FMAndel"_s, u"NF_FMDMperc"_s, u"NF_FMDMcow"_s, u"NF_FMKgPKo"_s, u"NF_FMAltViAck"_s,
                           u"NF_FMAltViTot"_s, u"NF_FMTSHalt"_s, u"NF_FMTSVitot"_s, u"NF_FMTSViSats"_s,
                           u"NF_FMTSHaSa"_s, u"NF_FMGrAnKo"_s, u"NF_FMGrKgPKo"_s, u"NF_FMGrViTot"_s};

    // Holds copies of what the tests need, since the form is gone when render() returns.
    struct Run {
        int result = 0;
        QString text;
        double sumFresh = 0;
        QString status;
    };
    // Runs the whole job as a preview with PDF. The text is filled only when the job is done;
    // landscape is the default because portrait is too narrow for all the columns and raises the
    // width question.
    Run render(const QString &mixture = u"090-0001-001"_s, int extra = 0, bool landscape = true)
    {
        TReportPageSettings page = LoadReportPageSettings(g(), &herdDb(), 0);
        page.HeaderLogo = false;
        TReceptRappForm form(rpt(), herdDb(), catalogues(extra), page);
        form.Choices.GroupId = 0;
        form.Choices.ReportId = 5;
        form.Choices.Preview = true;
        form.Choices.CreatePdf = true;
        form.Choices.Landscape = landscape;
        form.Choices.ColumnMargin = 2;
        form.Choices.ReportParams = columns;
        form.Choices.SelectedMixtureFormattedId = mixture;
        form.Choices.ObjectId = 900;
        Run run;
        run.result = form.RunJob();
        // The sum and the status are taken before the early return, so an aborted run can be
        // checked as well.
        run.sumFresh = form.SumFresh;
        run.status = form.FinalStatus;
        if (run.result != TReportForm::ResultDone)
            return run;
        run.text = pctest::OutputPdfText(rpt(), u"recipe%1.pdf"_s.arg(extra));
        return run;
    }
};

} // namespace

TEST(RecipeReportForm, PrintsTheRecipeVaryingAndGroupTables)
{
    RecipeHerd h;
    const auto run = h.render();
    ASSERT_EQ(run.result, TReportForm::ResultDone);
    const QString &t = run.text;
    for (const QString &s : {u"Recept foderblandning - Mixen på gården"_s, u"Fodermedelsnummer: 90-1-1"_s,
                             u"Grundalternativ för 50 djur"_s, u"Antal kor: 30"_s, u"Antal kor: 50"_s, u"Antal kor: 60"_s,
                             u"Ackum"_s, u"I blandn"_s, u"Varierande TS-halter - Mixen på gården"_s, u"29,0"_s, u"41,0"_s,
                             u"Grupputfodring - Mixen på gården"_s, u"Högmjölkare"_s, u"Kvigor"_s, u"Summa"_s})
        EXPECT_TRUE(t.contains(s)) << s.toStdString();
    EXPECT_FALSE(t.contains(u"Sinkor"_s));   // 0 cows
    // Fresh kg per cow: 20 + 10 (the mineral and the unknown feed have none).
    EXPECT_DOUBLE_EQ(run.sumFresh, 30.0);
    // The pair's alternative text stands before 30 cows' batch: 30 x 20 kg of silage.
    EXPECT_TRUE(t.contains(u"600"_s));
    // Group sum: 50 cows and 1200 + 200 kg.
    EXPECT_TRUE(t.contains(u"1400"_s));
    // The alternatives come in order of cows, with the basic 50 sorted in between 30 and 60,
    // although it is stored in a field of its own.
    EXPECT_TRUE(t.indexOf(u"Antal kor: 30"_s) < t.indexOf(u"Antal kor: 50"_s));
    EXPECT_TRUE(t.indexOf(u"Antal kor: 50"_s) < t.indexOf(u"Antal kor: 60"_s));
}

TEST(RecipeReportForm, WidthQuestionYesAbortsTheJob)
{
    RecipeHerd h;
    // The answer must be queued before rendering, because the question comes during the job.
    h.messages.answer(platform::ui::mrYes);
    EXPECT_EQ(h.render(u"090-0001-001"_s, 0, false).result, TReportForm::ResultAborted);
    EXPECT_EQ(h.messages.count(), 1) << h.messages.texts().join(u'|').toStdString();
}

TEST(RecipeReportForm, MissingMixturePrintsNothing)
{
    RecipeHerd h;
    // The object id is still 900 here, so it is the formatted number, absent from the catalogue,
    // that stops the job.
    const auto run = h.render(u"090-0099-001"_s);
    EXPECT_EQ(run.result, TReportForm::ResultAborted);
    EXPECT_EQ(run.status, u"\rFel Foderblandning saknas!"_s);
}

TEST(RecipeReportForm, LongRecipeContinuesUnderTheHeadings)
{
    RecipeHerd h;
    // Portrait: the alternative columns do not all fit; asked once, No prints what fits.
    h.messages.answer(platform::ui::mrNo);
    const auto run = h.render(u"090-0001-001"_s, 60, false);
    ASSERT_EQ(run.result, TReportForm::ResultDone);
    EXPECT_EQ(h.messages.texts(), QStringList{u"Rapporten bredare än sidan. Ska utskriften avbrytas?"_s});
    // A form feed separates the pages in the extracted text. The second page must repeat the
    // title, the feed number and the column headings.
    const QStringList pages = run.text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages.at(1).contains(u"Recept foderblandning - Mixen"_s));
    EXPECT_TRUE(pages.at(1).contains(u"Fodermedelsnummer"_s));
    EXPECT_TRUE(pages.at(1).contains(u"Fodermedel"_s));
    // Every extra ingredient printed once.
    int count = 0;
    // The character after the number keeps "Kornkross 1" from matching "Kornkross 10". A name can
    // be followed by a space or by a line end, so both are counted.
    for (int i = 0; i < 60; ++i)
        count += run.text.count(u"Kornkross %1 "_s.arg(i)) + (run.text.contains(u"Kornkross %1\n"_s.arg(i)) ? 1 : 0);
    EXPECT_GE(count, 60);
    // 20 + 10 + 60 x 1.
    EXPECT_DOUBLE_EQ(run.sumFresh, 90.0);
}
