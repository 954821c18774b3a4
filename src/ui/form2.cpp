/*
 * Builds the fixed-size results window: the list of converted files, the media player, the
 * output-folder box with its browse button, and the Back and Save buttons, then links their
 * signals to the Form2 handlers. Its tab chain starts at Save Results and threads the player's own
 * focusable controls between Back and the list. Each show that the program itself asks for moves
 * the focus back to Save Results.
 */
#include "ui/form2.h"
#include "results/media_player.h"
#include "ui/design.h"
#include "ui/focus_order.h"

#include <QShowEvent>

// mainWindow_ is held by reference, so the main window must stay alive as long as this window uses
// it.
Form2::Form2(shell::AppContext& context, QWidget& mainWindow)
    : context_(context), mainWindow_(mainWindow), pointer_(*this) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Preview"));
    // A height of 9465 twips, against Form1's 4965, makes room for the 5895-twip player.
    ui::makeFixedWindow(*this, 8040, 9465);
    setFont(ui::windowFont());
    ui::paintWhite(*this);
    buildControls();
    wireEvents();
}

Form2::~Form2() = default;

void Form2::buildControls() {
    ListView1 = new ui::ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(ui::twipsRect(120, 120, 7800, 1815));

    WindowsMediaPlayer1 = new results::MediaPlayer(this);
    WindowsMediaPlayer1->setObjectName(QStringLiteral("WindowsMediaPlayer1"));
    WindowsMediaPlayer1->setGeometry(ui::twipsRect(120, 2040, 7800, 5895));

    Frame1 = new QGroupBox(QStringLiteral("Save Result(s) To This Folder"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(ui::twipsRect(120, 8040, 7815, 810));
    ui::paintWhite(*Frame1);
    // Text1 and PushButton7 sit inside Frame1, so their rectangles are measured from the frame.
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(ui::twipsRect(240, 300, 6660, 345));
    PushButton7 = new ui::PushButton(QStringLiteral("..."), Frame1);
    PushButton7->setObjectName(QStringLiteral("PushButton7"));
    PushButton7->setGeometry(ui::twipsRect(6960, 300, 600, 345));

    PushButton8 = new ui::PushButton(QStringLiteral("< Back"), this);
    PushButton8->setObjectName(QStringLiteral("PushButton8"));
    PushButton8->setGeometry(ui::twipsRect(120, 8955, 3720, 405));
    PushButton6 = new ui::PushButton(QStringLiteral("Save Results"), this);
    PushButton6->setObjectName(QStringLiteral("PushButton6"));
    PushButton6->setGeometry(ui::twipsRect(3960, 8955, 3960, 405));

    // The player's own controls take its place in the order, after "< Back".
    QList<QWidget*> order = {PushButton6, PushButton8};
    // Only the player's children that take Tab focus and are not hidden at this moment join the
    // chain, in the player's own order; controls it adds later stay out.
    order += ui::focusableChildren(*WindowsMediaPlayer1);
    order += {ListView1, Frame1, Text1, PushButton7};
    ui::setTabOrder(order);
    // Frame1 keeps its link between ListView1 and Text1 but takes no focus.
    ui::keepOutOfFocus({Frame1});
}

void Form2::showEvent(QShowEvent* event) {
    // "Save Results" holds the focus each time the window opens, not the button that was
    // pressed when it was last left ("< Back" under the focus would discard everything on
    // a stray Space). A window restored by the window system keeps its focus.
    if (!event->spontaneous())
        PushButton6->setFocus();
    QWidget::showEvent(event);
}

void Form2::wireEvents() {
    connect(ListView1, &ui::ListView::itemClicked, this, &Form2::ListView1_ItemClick);
    connect(PushButton6, &QPushButton::clicked, this, &Form2::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form2::PushButton7_Click);
    connect(PushButton8, &QPushButton::clicked, this, &Form2::PushButton8_Click);
    connect(Text1, &QLineEdit::textChanged, this, &Form2::Text1_Change);
    pointer_.watch({PushButton6, PushButton7, PushButton8},
                   {this, ListView1, ListView1->viewport(), Frame1});
}
