#include "platform/qt_dialogs.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QProxyStyle>
#include <QTest>
#include <gtest/gtest.h>

// The open dialog lists FLAC files whatever the letter case of their extension.
TEST(OpenFilesDialog, ListsFlacFilesInAnyLetterCase) {
    const QString folder = testenv::freshFolder();
    for (const char* name : {"a.flac", "B.FLAC", "c.Flac", "d.mp3", "e.txt"})
        testenv::writeFile(folder + QLatin1Char('/') + QLatin1String(name), "x");
    const auto dialog = platform::makeOpenFilesDialog(
        nullptr, QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files"),
        QStringLiteral("Flac Files (*.flac)"));
    dialog->setDirectory(folder);
    dialog->show();
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    QStringList shown;
    ASSERT_TRUE(testenv::waitUntil([&] {
        shown.clear();
        const QModelIndex parent = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(parent); ++row)
            shown << view->model()->index(row, 0, parent).data().toString();
        return shown.size() >= 3;
    }));
    shown.sort();
    EXPECT_EQ(shown, QStringList({"B.FLAC", "a.flac", "c.Flac"}));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
}

// A message box with a short text still shows its whole title, and its buttons carry
// their captions only.
TEST(MessageBox, IsWideEnoughForItsTitleAndItsButtonsHaveNoStandInIcons) {
    for (const auto buttons : {platform::MsgButtons::Ok, platform::MsgButtons::YesNo}) {
        // Details, when given, are offered behind a button of their own.
        const QString details =
            buttons == platform::MsgButtons::Ok ? QStringLiteral("a.flac: why") : QString();
        const auto box =
            platform::makeMessageBox(QStringLiteral("Done."), QStringLiteral("Ondavell"),
                                     platform::MsgIcon::None, buttons, details);
        EXPECT_EQ(box->detailedText(), details);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_GE(box->width(),
                  box->fontMetrics().horizontalAdvance(QStringLiteral("Ondavell")) + 160);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Ondavell"));
        EXPECT_EQ(box->text(), QStringLiteral("Done."));
        ASSERT_FALSE(box->buttons().isEmpty());
        for (QAbstractButton* button : box->buttons())
            EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
        box->hide();
    }
}

namespace {
// A style that orders a box's buttons as one desktop does (GNOME puts "Show Details..."
// ahead of OK, where it takes the focus first).
class ButtonLayoutStyle : public QProxyStyle {
  public:
    explicit ButtonLayoutStyle(int layout)
        : QProxyStyle(QStringLiteral("Fusion")), layout_(layout) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_DialogButtonLayout)
            return layout_;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

  private:
    int layout_;
};
} // namespace

// Return presses the box's default button (OK, or Yes), whichever way the desktop lays
// out its buttons, and never opens the details.
TEST(MessageBox, ReturnPressesTheDefaultButtonInEveryButtonLayout) {
    const QString startStyle = QApplication::style()->name();
    for (const int layout :
         {QDialogButtonBox::WinLayout, QDialogButtonBox::MacLayout, QDialogButtonBox::KdeLayout,
          QDialogButtonBox::GnomeLayout, QDialogButtonBox::AndroidLayout}) {
        QApplication::setStyle(new ButtonLayoutStyle(layout));
        for (const auto buttons : {platform::MsgButtons::Ok, platform::MsgButtons::YesNo}) {
            const auto box = platform::makeMessageBox(
                QStringLiteral("Failed to convert file(s)."), QStringLiteral("Ondavell"),
                platform::MsgIcon::Exclamation, buttons, QStringLiteral("a.flac: why"));
            box->show();
            box->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
            ASSERT_TRUE(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            const auto wanted =
                buttons == platform::MsgButtons::Ok ? QMessageBox::Ok : QMessageBox::Yes;
            EXPECT_EQ(box->clickedButton(), box->button(wanted)) << "layout " << layout;
            EXPECT_FALSE(box->isVisible()) << "layout " << layout;
        }
    }
    QApplication::setStyle(startStyle);
}
