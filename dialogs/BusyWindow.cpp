/*
 * Shows a small always-on-top busy window with an optional looping animation. TAnimation paints
 * one of several scenes from a frame counter that a timer advances through 24 frames. TANIForm
 * holds one such player and sizes itself to it. The free functions share one lazily made window:
 * ShowBusy creates it on first use, while HideBusy acts only when it exists.
 */
#include "BusyWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace orvex {
namespace {

constexpr int kFrames = 24;
// The player's fixed size; the window takes this size whenever an animation is shown.
constexpr QSize kPlayer(272, 60);

void folder(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(120, 90, 0), 1));
    p.setBrush(QColor(240, 200, 60));
    p.drawRect(r.adjusted(0, r.height() * 0.2, 0, 0));
    p.drawRect(QRectF(r.left(), r.top(), r.width() * 0.4, r.height() * 0.25));
}

void sheet(QPainter& p, const QPointF& at, double scale = 1.0)
{
    const QRectF r(at.x() - 9 * scale, at.y() - 12 * scale, 18 * scale, 24 * scale);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    for (int k = 1; k <= 3; ++k) p.drawLine(QPointF(r.left() + 3, r.top() + 5 * k), QPointF(r.right() - 3, r.top() + 5 * k));
}

void bin(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(40, 80, 40), 1));
    p.setBrush(QColor(110, 170, 110));
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right() - 4, r.bottom());
    path.lineTo(r.left() + 4, r.bottom());
    path.closeSubpath();
    p.drawPath(path);
}

void magnifier(QPainter& p, const QPointF& at)
{
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(200, 230, 255, 160));
    p.drawEllipse(at, 9, 9);
    p.drawLine(at + QPointF(6, 6), at + QPointF(14, 14));
}

}  // namespace

TAnimation::TAnimation(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kPlayer);
    // 24 frames at 66 ms each make one cycle of about 1.6 seconds.
    timer_.setInterval(66);
    connect(&timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
}

void TAnimation::Open(int number)
{
    // Selects the scene and goes back to the first frame; the timer starts only with Play.
    number_ = number;
    frame_ = 0;
    update();
}

void TAnimation::Play() { timer_.start(); }

void TAnimation::Stop()
{
    timer_.stop();
    frame_ = 0;
    update();
}

void TAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 128, 128));  // teal
    // t runs from 0 toward 1 over one cycle and never reaches 1.
    const double t = double(frame_) / kFrames;
    const QRectF from(20, 14, 44, 36), to(width() - 64, 14, 44, 36);
    const QPointF a = from.center(), b = to.center();
    // The sheet's arc from one place to the other.
    const QPointF flying(a.x() + (b.x() - a.x()) * t, a.y() - std::sin(M_PI * t) * 22);
    switch (number_) {
    case 1:  // find folder
        folder(p, QRectF(width() / 2 - 22, 14, 44, 36));
        // The magnifier circles the centre once per cycle, 40 pixels to each side and 10 up and
        // down.
        magnifier(p, QPointF(width() / 2 + std::cos(2 * M_PI * t) * 40, 30 + std::sin(2 * M_PI * t) * 10));
        break;
    case 2:  // find file
        sheet(p, QPointF(width() / 2, 30));
        magnifier(p, QPointF(width() / 2 + std::cos(2 * M_PI * t) * 40, 30 + std::sin(2 * M_PI * t) * 10));
        break;
    case 3:  // find computer
        p.setBrush(QColor(220, 220, 220));
        p.setPen(Qt::black);
        p.drawRect(QRectF(width() / 2 - 20, 12, 40, 30));
        p.drawRect(QRectF(width() / 2 - 8, 44, 16, 6));
        magnifier(p, QPointF(width() / 2 + std::cos(2 * M_PI * t) * 40, 30 + std::sin(2 * M_PI * t) * 10));
        break;
    case 4:  // copy files
    case 5:  // copy file
        folder(p, from);
        folder(p, to);
        sheet(p, flying);
        // Scene 4 adds a smaller second sheet trailing the first.
        if (number_ == 4) sheet(p, QPointF(flying.x() - 14, flying.y() + 4), 0.8);
        break;
    case 6:  // recycle file
    case 8:  // delete file
        folder(p, from);
        bin(p, to);
        // Scene 8 shrinks the sheet toward 0.4 of its size by the end of the cycle; scene 6 keeps
        // it whole.
        sheet(p, flying, 1.0 - (number_ == 8 ? 0.6 * t : 0.0));
        break;
    case 7:  // empty recycle bin
        bin(p, QRectF(width() / 2 - 20, 16, 40, 36));
        // The sheet crosses from 80 pixels left of the centre to 80 pixels right, arching up to 16
        // pixels.
        sheet(p, QPointF(width() / 2 + (t - 0.5) * 160, 30 - std::sin(M_PI * t) * 16), 0.8);
        break;
    // Other numbers paint only the teal background.
    default: break;
    }
}

TANIForm::TANIForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                                                          Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ANIForm"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::blue);
    setPalette(pal);
    setAutoFillBackground(true);
    // The window is shown without taking focus from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    Animate1 = new TAnimation(this);
    Animate1->hide();
    resize(335, 79);
}

void TANIForm::ShowBusy(const QString& text, int animation)
{
    // The player is stopped and hidden first, so a new call never leaves the previous animation
    // running.
    Animate1->Stop();
    Animate1->hide();
    setWindowTitle(text);
    // Numbers 9 and above name no animation: only the caption changes.
    if (animation >= 9) return;
    if (animation >= 1) {
        Animate1->Open(animation);
        Animate1->move(0, 0);
        Animate1->show();
        // The window takes exactly the player's size.
        resize(Animate1->width(), Animate1->y() + Animate1->height());
        Animate1->Play();
    } else {
        resize(335, 79);  // 0 and below: the window, with no animation
    }
    // The window is centred on the primary screen's available area; with no screen it stays where
    // it is.
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    // Pending events are processed before and after showing, so the resize, the move and the first
    // paint can run before the caller goes on.
    QCoreApplication::processEvents();
    show();
    raise();
    QCoreApplication::processEvents();
}

void TANIForm::HideBusy()
{
    Animate1->Stop();
    Animate1->hide();
    hide();
}

namespace {
// QPointer turns null when the window is destroyed, so BusyWindow then builds a new one.
QPointer<TANIForm> busy;
}

TANIForm* BusyWindow()
{
    if (!busy) busy = new TANIForm;
    return busy;
}

void ShowBusy(const QString& text, int animation) { BusyWindow()->ShowBusy(text, animation); }
void HideBusy()
{
    // Hiding never creates the window.
    if (busy) busy->HideBusy();
}

}  // namespace orvex
