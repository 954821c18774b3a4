#include "support/fake_platform.h"
#include "ui/form1.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct SourceList : testing::Test {
    fakes::TestApp app;
    std::unique_ptr<Form1> window = [this] {
        auto made = std::make_unique<Form1>(app.context);
        made->Form_Load();
        return made;
    }();
    QStringList rows() const {
        QStringList all;
        for (int i = 1; i <= window->ListView1->rowCount(); ++i)
            all << window->ListView1->rowText(i);
        return all;
    }
};

} // namespace

TEST_F(SourceList, DeleteAndDoubleClickRemoveOnlyTheSelectedRow) {
    for (const char* path : {"/m/a.flac", "/m/b.flac", "/m/a.flac", "/m/c.flac"})
        window->ListView1->addRow(QLatin1String(path));

    // Nothing selected: no change, no message.
    QTest::keyClick(window->ListView1, Qt::Key_Delete);
    window->ListView1_DblClick();
    EXPECT_EQ(rows().size(), 4);

    // Duplicates stay separate rows; removing one leaves the other.
    window->ListView1->selectRow(3);
    QTest::keyClick(window->ListView1, Qt::Key_Backspace);
    QTest::keyClick(window->ListView1, Qt::Key_A);
    EXPECT_EQ(rows().size(), 4);
    window->ListView1->selectRow(3);
    QTest::keyClick(window->ListView1, Qt::Key_Delete);
    EXPECT_EQ(rows(), QStringList({"/m/a.flac", "/m/b.flac", "/m/c.flac"}));

    // A real double-click on a row removes that row.
    window->show();
    const QRect second = window->ListView1->visualItemRect(window->ListView1->topLevelItem(1));
    QTest::mouseClick(window->ListView1->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(window->ListView1->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(rows(), QStringList({"/m/a.flac", "/m/c.flac"}));
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(SourceList, ClearListEmptiesTheListAndIsHarmlessWhenEmpty) {
    window->PushButton4_Click();
    EXPECT_TRUE(rows().isEmpty());
    window->ListView1->addRow(QStringLiteral("/m/a.flac"));
    window->ListView1->addRow(QStringLiteral("/m/b.flac"));
    QTest::mouseClick(window->PushButton4, Qt::LeftButton);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(SourceList, RowsKeepTheirWholeTextBeyondTheColumnEdge) {
    const QString longPath =
        QStringLiteral("/music/") + QString(400, QLatin1Char('x')) + QStringLiteral(".flac");
    window->ListView1->addRow(longPath);
    EXPECT_EQ(window->ListView1->rowText(1), longPath);
    EXPECT_EQ(window->ListView1->rowText(2), QString());
}
