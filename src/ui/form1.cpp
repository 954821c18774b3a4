/*
 * Builds the fixed-size main window, links its controls to the Form1 handlers and runs its
 * start-up sequence. The constructor lays out the controls and connects them; Form_Load, called
 * separately, applies the skin, shows the splash and fills the list column and bitrate choices.
 * The results window is made only on the first call to form2.
 */
#include "ui/form1.h"
#include "shell/error_report.h"
#include "shell/path_helpers.h"
#include "shell/startup.h"
#include "ui/design.h"
#include "ui/focus_order.h"
#include "ui/form2.h"
#include "ui/splash.h"
#include "ui/window_setup.h"

#include <QCloseEvent>

// Controls must exist before wireEvents, which connects the pointers that buildControls sets.
Form1::Form1(shell::AppContext& context) : context_(context), pointer_(*this) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // The size is given in twips, like every rectangle made through twipsRect here.
    ui::makeFixedWindow(*this, 8040, 4965);
    setFont(ui::windowFont());
    ui::paintWhite(*this);
    buildControls();
    wireEvents();
}

Form1::~Form1() = default;

void Form1::buildControls() {
    ListView1 = new ui::ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(ui::twipsRect(120, 120, 7800, 1815));
    ListView1->setToolTip(QStringLiteral(
        "Drag and drop files here. Double-click item to remove it. Move bar to right and out "
        "of window to reveal full names."));
    ListView1->setAcceptsFileDrops(true);

    // Makes a named push button on this window at a twips rectangle and returns it for the member
    // to keep.
    const auto button = [this](const char* name, const QString& caption, QRect where) {
        auto* made = new ui::PushButton(caption, this);
        made->setObjectName(QLatin1String(name));
        made->setGeometry(where);
        return made;
    };
    PushButton1 = button("PushButton1", QStringLiteral("Add FLAC File(s)"),
                         ui::twipsRect(120, 2025, 3840, 405));
    PushButton3 = button("PushButton3", QStringLiteral("Add All FLAC File(s) In Folder"),
                         ui::twipsRect(4080, 2025, 3840, 405));
    PushButton4 =
        button("PushButton4", QStringLiteral("Clear List"), ui::twipsRect(120, 2525, 3840, 405));
    PushButton5 = button("PushButton5", QStringLiteral("Load Sample/Example Files"),
                         ui::twipsRect(4080, 2520, 3840, 405));

    Frame2 = new QGroupBox(QStringLiteral("KBPS"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(ui::twipsRect(120, 2990, 7800, 800));
    ui::paintWhite(*Frame2);
    // Combo1 is a child of Frame2, so its rectangle is measured from the frame's corner, not the
    // window's.
    Combo1 = new QComboBox(Frame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false);
    Combo1->setGeometry(ui::twipsRect(240, 300, 7335, 345));

    PushButton2 = button("PushButton2", QStringLiteral("Start Converting"),
                         ui::twipsRect(120, 3900, 7800, 405));
    ProgressBar1 = new ui::ProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(ui::twipsRect(120, 4420, 7800, 405));

    // Off the left edge: never seen, but first in the tab order so it holds the focus.
    Command1 = new QPushButton(QStringLiteral("Command1"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(ui::hiddenButtonFont());
    // A left edge at -720 twips and a width of 615 put the right edge at -105, wholly outside the
    // window.
    Command1->setGeometry(ui::twipsRect(-720, 2640, 615, 495));
    Command1->setAutoDefault(false);

    // Tab runs from Command1 to the list, then through the bitrate combo and the buttons;
    // ProgressBar1 and Frame2 are passed over once keepOutOfFocus runs.
    ui::setTabOrder({Command1, ListView1, ProgressBar1, Frame2, Combo1, PushButton1, PushButton3,
                     PushButton2, PushButton4, PushButton5});
    // Their places in the order are kept, but a frame or a display never takes the focus.
    ui::keepOutOfFocus({ProgressBar1, Frame2});
    // The focus is set after the chain is built, so the first Tab leaves Command1 for ListView1.
    Command1->setFocus();
}

void Form1::wireEvents() {
    connect(ListView1, &ui::ListView::keyDown, this, &Form1::ListView1_KeyDown);
    connect(ListView1, &ui::ListView::doubleClicked, this, &Form1::ListView1_DblClick);
    // Queued: the drag source hears that the drop was taken before a long scan starts.
    connect(ListView1, &ui::ListView::filesDropped, this, &Form1::ListView1_OLEDragDrop,
            Qt::QueuedConnection);
    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(Combo1, &QComboBox::activated, this, &Form1::Combo1_Click);
    connect(Combo1, &QComboBox::currentTextChanged, this, &Form1::Combo1_Change);
    pointer_.watch({PushButton1, PushButton2, PushButton3, PushButton4, PushButton5},
                   {this, ListView1, ListView1->viewport(), Frame2});
}

void Form1::Form_Load() {
    // The steps run in this order inside one runGuarded call: skin and pointer set-up, then the
    // splash, then the list column and bitrate entries.
    shell::runGuarded(context_.platform.messages, this, [this] {
        shell::ApplySkin(*this, SkinFramework1, context_.appFolder);
        ui::setUpWorkingWindow(*this, pointer_, context_.appFolder);
        shell::OpenHomePageByChance(context_.platform.random, context_.platform.clock,
                                    context_.platform.shell);
        // splash_ keeps the splash alive after Form_Load returns.
        splash_ = std::make_unique<Splash>(context_);
        splash_->SplashShow();
        setUpSourceListColumn();
        fillBitrateList();
    });
}

void Form1::setUpSourceListColumn() {
    ListView1->addColumn(QStringLiteral("FLAC File(s)"));
    // Column 0 gets 6500 of the list's 7800 twips of width.
    ListView1->setColumnWidthTwips(0, 6500);
}

Form2& Form1::form2() {
    // form2_ is made and loaded once; later calls return the same window without loading it again.
    if (!form2_) {
        form2_ = std::make_unique<Form2>(context_, *this);
        form2_->Form_Load();
    }
    return *form2_;
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program at once, whatever else is loaded.
    event->accept();
    context_.lifetime.endProgram();
}
