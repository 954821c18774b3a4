/*
 * Checks that BitrateChoice reads the bitrate back from the settings only when the stored text
 * exactly matches one of the entries, and otherwise falls back to 128 kbps for a missing, unknown,
 * unitless or differently cased value. Storing writes the whole entry text under the kbps key.
 */
#include "convert/bitrate_choice.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

TEST(BitrateChoice, TheStoredChoiceStandsOnlyWhenItIsOneOfTheEntries) {
    fakes::TestApp app;
    convert::BitrateChoice choice(app.settings, app.messages);
    EXPECT_EQ(choice.stored(), QStringLiteral("128 kbps")) << "nothing stored yet";
    for (const QString& strange : {QStringLiteral("999 kbps"), QStringLiteral("128"),
                                   QStringLiteral("96 KBPS"), QString()}) {
        app.settings.values[QStringLiteral("kbps")] = strange;
        EXPECT_EQ(choice.stored(), QStringLiteral("128 kbps")) << strange.toStdString();
    }
    // The full text with its unit is what is stored and read back.
    choice.store(QStringLiteral("320 kbps"));
    EXPECT_EQ(app.settings.writes, QStringList{QStringLiteral("kbps=320 kbps")});
    EXPECT_EQ(choice.stored(), QStringLiteral("320 kbps"));
    EXPECT_EQ(convert::bitrateEntries().size(), 18);
    EXPECT_EQ(convert::bitrateEntries().indexOf(QStringLiteral("320 kbps")), 17);
}
