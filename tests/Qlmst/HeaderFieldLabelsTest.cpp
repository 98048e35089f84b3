// What the type-ration editor tells about a text that is no number in a header
// field: the field is named as the user reads it beside the field (its caption,
// with the row it stands in where one caption names several fields), never by
// its column in the database.

#include "QlmstHerd.h"

#include "Qlmst/QlmstEdit.h"
#include "app/shell/ShellSupport.h"
#include "platform/dataset/DataControls.h"
#include "platform/dataset/DataSetModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct LabelCase {
    const char *field;
    QString label;
};

// Every header field that takes typing: "abc" typed and Tab; the refusal names
// the field's label. Escape then drops the text before the next field.
void ExpectLabelsNamed(qlmst::TQlmstEditDlg &dlg, platform::ui::ScriptedMessages &messages,
                       const std::vector<LabelCase> &cases)
{
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QStringList covered;
    for (const LabelCase &c : cases) {
        const QString field = QLatin1String(c.field);
        covered << field;
        auto *edit = qobject_cast<QLineEdit *>(dlg.HeaderControl(field));
        ASSERT_TRUE(edit && edit->isEnabled() && !edit->isReadOnly()) << c.field;
        messages.clear();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, u"abc"_s);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(messages.texts(), QStringList{u"'abc' är inte ett giltigt heltal för fältet '"_s + c.label + u"'"_s})
            << c.field;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible()) << c.field;
    }
    // every number field of the header that takes typing is among them
    for (auto *edit : dlg.findChildren<QLineEdit *>()) {
        const auto *data = dynamic_cast<platform::ds::FieldControl *>(edit);
        if (!data || !data->GetField() || !platform::ds::IsNumericType(data->GetField()->DataType()) ||
            !edit->isEnabled() || edit->isReadOnly() || dlg.HeaderControl(data->DataField()) != edit)
            continue;
        EXPECT_TRUE(covered.contains(data->DataField())) << data->DataField().toStdString() << " left out";
    }
}

} // namespace

TEST(HeaderFieldLabels, EveryNumberFieldOfTheHeaderIsNamedByItsLabel)
{
    qlmsttest::QlmstHerd herd;
    herd.addRation(1, u"Vinter"_s);
    // first-calvers counted with the older cows: their weight and yield share are typed too
    herd.herdExec(u"UPDATE rv_bestyp SET KDFKIKO = 1, VILVIKTFK = 540, PCAVKFK = 90, PCFK = 30 WHERE IDQLMST = 1"_s);
    shell::InstallDataErrorHandler();
    qlmst::TQlmstEditDlg dlg;
    dlg.SetIdQlmst(1);
    ExpectLabelsNamed(dlg, herd.messages,
                      {
                          {"VILVIKTSKO", u"Vikt, kg (sinkor, äldre kor)"_s},
                          {"VILVIKTSFK", u"Vikt, kg (sinkor, 1:a kalvare)"_s},
                          {"ANTDFKLVKO", u"Start, dagar före kalvning (äldre kor)"_s},
                          {"ANTDFKLVFK", u"Start, dagar före kalvning (1:a kalvare)"_s},
                          {"ANTDEKLVKO", u"Slutgiva, dagar efter kalvning (äldre kor)"_s},
                          {"ANTDEKLVFK", u"Slutgiva, dagar efter kalvning (1:a kalvare)"_s},
                          {"VITAVKKO", u"Slutgiva, avkastningsnivå (äldre kor)"_s},
                          {"VITAVKFK", u"Slutgiva, avkastningsnivå (1:a kalvare)"_s},
                          {"VILVIKTFK", u"Vikt, kg"_s},
                          {"PCAVKFK", u"Avk %"_s},
                          {"PCFK", u"Andel %"_s},
                      });
    platform::ds::SetDataErrorHandler(nullptr);
}

// The dry cows' weights are small integers: a weight beyond their range is
// refused with the range and the field's label, and a weight within it is taken.
TEST(HeaderFieldLabels, ADryCowWeightBeyondItsSmallIntegerRangeIsRefused)
{
    qlmsttest::QlmstHerd herd;
    herd.addRation(1, u"Vinter"_s);
    shell::InstallDataErrorHandler();
    qlmst::TQlmstEditDlg dlg;
    dlg.SetIdQlmst(1);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    const LabelCase cases[] = {{"VILVIKTSKO", u"Vikt, kg (sinkor, äldre kor)"_s},
                               {"VILVIKTSFK", u"Vikt, kg (sinkor, 1:a kalvare)"_s}};
    for (const LabelCase &c : cases) {
        SCOPED_TRACE(c.field);
        auto *edit = qobject_cast<QLineEdit *>(dlg.HeaderControl(QLatin1String(c.field)));
        ASSERT_TRUE(edit);
        const auto *data = dynamic_cast<platform::ds::FieldControl *>(edit);
        ASSERT_TRUE(data && data->GetField());
        const auto typeAndLeave = [&](const QString &text) {
            herd.messages.clear();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Tab);
            QApplication::processEvents();
        };
        typeAndLeave(u"650620"_s);
        EXPECT_EQ(herd.messages.texts(), QStringList{u"650620 är inte ett giltigt värde för fältet '"_s + c.label
                                                     + u"'. Tillåtna värden är mellan -32768 och 32767"_s});
        EXPECT_NE(data->GetField()->AsInteger(), 650620);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        typeAndLeave(u"650"_s);
        EXPECT_TRUE(herd.messages.texts().isEmpty()) << herd.messages.texts().join(u'|').toStdString();
        EXPECT_EQ(data->GetField()->AsInteger(), 650);
    }
    platform::ds::SetDataErrorHandler(nullptr);
}
