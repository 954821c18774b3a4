#include "ui/splash.h"
#include "ui/design.h"

Splash::Splash(shell::AppContext& context) : QWidget(nullptr), context_(context) {
    setObjectName(QStringLiteral("Splash"));
    setWindowTitle(QStringLiteral("Form2"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    ui::paintWhite(*this);
    resize(ui::twips(4560), ui::twips(3030));
    Image1 = new QLabel(this);
    Image1->setGeometry(ui::twipsRect(120, 240, 1215, 855));
    Check1 = new QCheckBox(QStringLiteral("Hide this at next startup"), this);
    Check1->setFont(ui::windowFont());
    Check1->setGeometry(ui::twipsRect(120, 1200, 4215, 375));
    ui::paintWhite(*Check1);
    const auto line = [this] {
        auto* made = new QFrame(this);
        made->setFrameShape(QFrame::NoFrame);
        made->setAutoFillBackground(true);
        QPalette colours = made->palette();
        colours.setColor(QPalette::Window, Qt::black);
        made->setPalette(colours);
        return made;
    };
    Line1 = line();
    Line2 = line();
    Line3 = line();
    Line4 = line();
    connect(Check1, &QCheckBox::clicked, this, &Splash::Check1_Click);
}

void Splash::SplashShow() {}

void Splash::Pause(double) {}

void Splash::Check1_Click() {}
