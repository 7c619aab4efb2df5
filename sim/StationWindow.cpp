/*
 * Builds a compact control window for a Station: buttons, a spin box, a combo box and check boxes
 * forward operator actions to the station's panel, fault, object and line methods. The refresh
 * method reads them back by taking a status snapshot and the instrument's range tables and writing
 * the lamp, the state text and the object description. Refresh runs once at construction, on every
 * changed signal of the station and every 500 ms. ShowBeside places the window over the chart area
 * of the primary screen and re-raises it each second while it is visible.
 */
#include "StationWindow.h"

#include "Station.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace sim {

StationWindow::StationWindow(Station& station, QWidget* parent) : QWidget(parent), station_(station)
{
    setWindowTitle("Orvex virtuelle Station");
    // Compact, so that it covers little of the program's window beside it.
    QFont small = font();
    // One point smaller than the inherited font, but never below 7 points: 9 becomes 8, 7.5
    // becomes 7.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    setFont(small);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(3);

    auto* instrument = new QGroupBox("Messgerät");
    auto* il = new QHBoxLayout(instrument);
    il->setContentsMargins(4, 2, 4, 2);
    lamp_ = new QLabel;
    lamp_->setFixedSize(24, 24);
    state_ = new QLabel;
    state_->setTextFormat(Qt::PlainText);
    il->addWidget(lamp_);
    il->addWidget(state_, 1);
    top->addWidget(instrument);

    auto* panel = new QGroupBox("Bedienpanel");
    auto* pl = new QGridLayout(panel);
    pl->setContentsMargins(4, 2, 4, 2);
    pl->setSpacing(2);
    auto* steps = new QSpinBox;
    steps->setRange(1, 100);
    steps->setPrefix("Schritte: ");
    pl->addWidget(steps, 0, 0, 1, 3);
    auto* keyF = new QPushButton("F");
    auto* keyS = new QPushButton("S");
    keyS->setToolTip("Start/Stop");
    connect(keyF, &QPushButton::clicked, this, [this] { station_.panelLine("F"); });
    connect(keyS, &QPushButton::clicked, this, [this] { station_.panelLine("S"); });
    pl->addWidget(keyF, 0, 3);
    pl->addWidget(keyS, 0, 4);
    const char* knobs[] = {"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k) {
        const QString letter = knobs[k];
        auto* minus = new QPushButton(letter + " −");
        auto* press = new QPushButton(letter);
        auto* plus = new QPushButton(letter + " +");
        // The step count is read from the spin box at click time, so with the box at 5 the B plus
        // button sends "B+5".
        connect(minus, &QPushButton::clicked, this, [=, this] { station_.panelLine(letter + "-" + QString::number(steps->value())); });
        connect(plus, &QPushButton::clicked, this, [=, this] { station_.panelLine(letter + "+" + QString::number(steps->value())); });
        connect(press, &QPushButton::clicked, this, [=, this] { station_.panelLine(letter); });
        // Two knobs a row: A and B above, C and D below.
        const int row = 1 + k / 2, col = (k % 2) * 3;
        auto* knob = new QHBoxLayout;
        knob->setSpacing(1);
        for (QPushButton* b : {minus, press, plus}) {
            b->setMinimumWidth(30);
            knob->addWidget(b);
        }
        // Left knobs span grid columns 0 to 2 and right knobs columns 3 and 4, matching the F and
        // S keys above them.
        pl->addLayout(knob, row, col, 1, 3 - (k % 2));
    }
    top->addWidget(panel);

    auto* objectBox = new QGroupBox("Prüfling");
    auto* ol = new QVBoxLayout(objectBox);
    ol->setContentsMargins(4, 2, 4, 2);
    objects_ = new QComboBox;
    for (const std::string& n : TestObjectNames()) objects_->addItem(QString::fromStdString(n));
    objects_->setCurrentText(QString::fromStdString(station_.status().object));
    // Connected only after the initial selection is set, so building the list does not call
    // setObject.
    connect(objects_, &QComboBox::currentTextChanged, this, [this](const QString& n) { station_.setObject(n.toStdString()); });
    object_ = new QLabel;
    object_->setWordWrap(true);
    ol->addWidget(objects_);
    ol->addWidget(object_);
    top->addWidget(objectBox);

    auto* faults = new QGroupBox("Fehler");
    auto* fl = new QGridLayout(faults);
    fl->setContentsMargins(4, 2, 4, 2);
    fl->setSpacing(2);
    for (int d = 0; d <= 9; ++d) {
        auto* b = new QPushButton(QString("ZE%1").arg(d));
        connect(b, &QPushButton::clicked, this, [this, d] { station_.fault(QString("ZE%1").arg(d)); });
        // ZE0 to ZE5 fill row 0 and ZE6 to ZE9 columns 0 to 3 of row 1, leaving column 4 for ZF.
        fl->addWidget(b, d / 6, d % 6);
    }
    auto* zf = new QPushButton("ZF");
    connect(zf, &QPushButton::clicked, this, [this] { station_.fault("ZF"); });
    fl->addWidget(zf, 1, 4);
    auto* silent = new QCheckBox("stumm");
    silent->setToolTip("Das Messgerät antwortet nicht mehr");
    auto* noTrigger = new QCheckBox("kein Trigger");
    auto* plugged = new QCheckBox("gesteckt");
    plugged->setToolTip("Die Leitung des Messgeräts ist gesteckt");
    plugged->setChecked(true);
    connect(silent, &QCheckBox::toggled, this, [this](bool on) { station_.setSilent(on); });
    connect(noTrigger, &QCheckBox::toggled, this, [this](bool on) { station_.setNoTrigger(on); });
    // Checking replugs and unchecking unplugs, both with the default argument, so only the
    // instrument line and never the panel line is affected.
    connect(plugged, &QCheckBox::toggled, this, [this](bool on) { on ? station_.replug() : station_.unplug(); });
    fl->addWidget(silent, 2, 0, 1, 2);
    fl->addWidget(noTrigger, 2, 2, 1, 2);
    fl->addWidget(plugged, 2, 4, 1, 2);
    // findChildren also catches ZF, so every fault button gets the same minimum width.
    for (QPushButton* b : faults->findChildren<QPushButton*>()) b->setMinimumWidth(30);
    top->addWidget(faults);

    connect(&station_, &Station::changed, this, &StationWindow::refresh);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &StationWindow::refresh);
    timer->start(500);
    refresh();
}

void StationWindow::ShowBeside()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::Tool, true);
    resize(minimumSizeHint().expandedTo(QSize(300, 0)));
    // The program fills the screen: its top bar above, its settings panel at the right
    // and the chart's axes at the left and bottom stay free. Over the chart's top left,
    // where a characteristic (current rising with the voltage) never runs.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // The chart area excludes 80 pixels at the left, 70 at the top and 50 at the bottom, plus
        // a right panel of 16 % of the width clamped to 230 to 420 pixels and a 20 pixel gap. On a
        // 1920 pixel wide screen the panel is 307, leaving a chart width of 1513.
        const QRect chart(r.left() + 80, r.top() + 70, r.width() - 80 - std::clamp(r.width() * 16 / 100, 230, 420) - 20,
                          r.height() - 70 - 50);
        QRect frame = frameGeometry();
        frame.moveTopLeft(chart.topLeft());
        // A window taller than the chart area is moved up so that its bottom meets the screen's
        // bottom, but its top is kept at or below the screen's top.
        if (frame.height() > chart.height()) frame.moveTop(std::max(r.top(), r.bottom() - frame.height() + 1));
        move(frame.topLeft());
    }
    show();
    raise_ = new QTimer(this);
    // The timer is created on each call to ShowBeside.
    connect(raise_, &QTimer::timeout, this, [this] {
        if (isVisible()) raise();
    });
    raise_->start(1000);
}

void StationWindow::refresh()
{
    const StationStatus s = station_.status();
    const RangeTables& t = station_.instrument().tables();
    static const char* elements[] = {"Aus", "1 +", "1 -", "2 +", "2 -", " ~ "};
    // The last rate index means single pulses; any lower index r shows as one of r + 1, so rr = 2
    // gives "1 aus 3".
    const QString rate = s.rr >= t.rates - 1 ? "Single" : QString("1 aus %1").arg(s.rr + 1);
    lamp_->setStyleSheet(QString("border-radius: 24px; background: %1;").arg(s.outputOn ? "red" : "#400"));
    // Indices outside the table show as "?" instead of reading past the vector.
    auto at = [](const std::vector<std::string>& v, int i) {
        return i >= 0 && i < int(v.size()) ? QString::fromStdString(v[i]) : QString("?");
    };
    state_->setText(QString("Hochspannung %1, Sollwert %2 ‰\n%3, %4\nElement %5, %6\nPulse %7, an das Scope %8")
                        .arg(s.outputOn ? "EIN" : "aus")
                        .arg(s.setpoint)
                        .arg(at(t.voltageText, s.vr))
                        .arg(at(t.currentText, s.ir))
                        .arg(s.br >= 0 && s.br < 6 ? elements[s.br] : "?")
                        .arg(rate)
                        .arg(s.pulses)
                        .arg(s.delivered));
    // The object may also be chosen on standard input: the list shows the one in use.
    if (objects_->currentText() != QString::fromStdString(s.object)) {
        // Blocking signals keeps this programmatic change from reaching setObject and sending the
        // name back to the station.
        const QSignalBlocker quiet(objects_);
        objects_->setCurrentText(QString::fromStdString(s.object));
    }
    // A fresh object is built from the name on every refresh only to produce its description; the
    // station's own object is not touched.
    TestObject o;
    MakeTestObject(s.object, o);
    object_->setText(QString::fromStdString(o.describe()));
}

}  // namespace sim
