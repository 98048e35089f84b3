// Qt's standard dialogs speak Swedish once the program has loaded Qt's catalogue.
#include "platform/ui/QtTranslations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(QtTranslations, StandardDialogsShowSwedishButtonTexts)
{
    // Loaded before either dialog is built, since the buttons take their texts when created; a
    // failed load ends the test here.
    ASSERT_TRUE(platform::ui::InstallQtTranslations());
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    // The mnemonic ampersand is dropped from a copy of the text, so "&Spara" and "Spara" both
    // match.
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().remove(u'&'), QStringLiteral("Spara"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Avbryt"));

    QFileDialog dialog(nullptr, QStringLiteral("Återställning"));
    // Qt's own widgets are needed: a native dialog would leave no QPushButton children for the
    // search below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList texts;
    for (const QPushButton *button : dialog.findChildren<QPushButton *>())
        texts << button->text().remove(u'&');
    EXPECT_TRUE(texts.contains(QStringLiteral("Öppna"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Avbryt"))) << texts.join(u'|').toStdString();
}
