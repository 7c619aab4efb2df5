/*
 * Runs the program's one message window. The free functions pass each request to the main thread,
 * create the window on first use and call ShowMessage, ShowSysInfo or ShowProgramEnd. A message
 * shows with a header coloured by its kind, is logged, and hides after the configured time unless
 * asked to stay; a standing system notice returns after each timed message. Once the program-end
 * flag is set no further message is shown; the end is signalled at once, or when the last
 * TProgramEndHold is destroyed.
 */
#include "MessageWindow.h"

#include "Config.h"
#include "InputDialog.h"
#include "Log.h"
#include "SettingsCheck.h"
#include "Startup.h"
#include "TextFunctions.h"
#include "Translate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace orvex {
namespace {

// Guarded: becomes null when the window is deleted, so ensureWindow then makes a new one.
QPointer<TFoMsg> instance;
// The number of live TProgramEndHold objects; while it is above 0, a program-end request is only
// marked in endPending.
int endHolds = 0;
bool endPending = false;

struct KindLook {
    const char* caption;
    QColor start, end, text;
    bool errorPicture;
    const char* logWord;
};

KindLook look(TFoMsg::Kind k)
{
    switch (k) {
    case TFoMsg::Kind::Error:
        return {" F e h l e r ", QColor(255, 128, 128), QColor(255, 0, 0), Qt::red, true, "ErrInfo"};
    case TFoMsg::Kind::Notice:
        return {" H i n w e i s ", QColor(0, 255, 128), QColor(0, 255, 0), Qt::black, false, "Info"};
    case TFoMsg::Kind::System:
        return {" S Y S T E M - H i n w e i s ", QColor(255, 255, 255), QColor(0, 255, 255), Qt::black, false, "SysInfo"};
    case TFoMsg::Kind::ProgramEnd:
        break;
    }
    // ProgramEnd takes the notice's colours with the system log word.
    return {" H i n w e i s ", QColor(0, 255, 128), QColor(0, 255, 0), Qt::black, false, "SysInfo"};
}

// The header caption of a kind, translated each time it is drawn.
QString caption(TFoMsg::Kind k)
{
    switch (k) {
    case TFoMsg::Kind::Error: return TranslateText(QStringLiteral(" F e h l e r "));
    case TFoMsg::Kind::System: return TranslateText(QStringLiteral(" S Y S T E M - H i n w e i s "));
    case TFoMsg::Kind::Notice:
    case TFoMsg::Kind::ProgramEnd: break;
    }
    return TranslateText(QStringLiteral(" H i n w e i s "));
}

constexpr int kHeader = 26;
constexpr int kPicture = 106;

// Runs f on the main thread: at once there, queued from any other thread.
template <typename F>
void onMain(F f)
{
    // Without an application object the call is dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) f();
    else QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

}  // namespace

QString BreakLines(const QString& text)
{
    QString t = text;
    // Case-insensitive, so <br> and <Br> also break lines.
    t.replace(QStringLiteral("<BR>"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    return t;
}

// On top only while a message asks to stay (ShowInfo with stay); shown without taking
// the keyboard from the main window.
TFoMsg::TFoMsg(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("FoMsg"));
    setWindowTitle(TranslateText(QStringLiteral("Meldung")));
    // A message on screen follows a change of language (the header is drawn anew).
    connect(&Translator(), &TTranslator::languageChanged, this, [this] {
        setWindowTitle(TranslateText(QStringLiteral("Meldung")));
        // The shown text and the standing notice are both translated again; the header follows on
        // repaint through caption().
        text_->setText(TranslateAgain(text_->text()));
        standingNotice_ = TranslateAgain(standingNotice_);
        update();
    });
    setFixedSize(739, 171);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    text_ = new QLabel(this);
    text_->setGeometry(kPicture, kHeader, width() - kPicture - 8, height() - kHeader);
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    // Line breaks are the only mark-up of a message: names in it are shown as written.
    text_->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Arial Rounded MT Bold"));
    f.setPixelSize(24);
    f.setBold(true);
    text_->setFont(f);
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);

    const QString P = QStringLiteral("PROGRAMM");
    const int shown = IniReadInteger(P, QStringLiteral("Fehlermeldezeit"), 2000);
    displayTimeMs_ = CheckSetting(P, QStringLiteral("Fehlermeldezeit"), shown, shown > 0, 2000);
    fehlerX_ = IniReadInteger(P, QStringLiteral("FehlerAnzeige_X"), 0);
    fehlerY_ = IniReadInteger(P, QStringLiteral("FehlerAnzeige_Y"), 0);
    fehlerX1_ = IniReadInteger(P, QStringLiteral("FehlerAnzeige_X1"), 0);
    fehlerX2_ = IniReadInteger(P, QStringLiteral("FehlerAnzeige_X2"), 0);

    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TFoMsg::TimerEvent);
    // Placement 0 is applied at once, so the window has a position before its first message.
    PlaceWindow(0);
}

QString TFoMsg::Text() const { return text_->text(); }

void TFoMsg::PlaceWindow(int placement)
{
    QPoint p = pos();
    switch (placement) {
    case 0:
        // Non-zero configured coordinates win; only when both are 0 is the window centred on the
        // primary screen. Example: a 1920 x 1080 screen gives (591, 455).
        if (fehlerX_ != 0 || fehlerY_ != 0) {
            if (fehlerX_ != 0) p.setX(fehlerX_);
            if (fehlerY_ != 0) p.setY(fehlerY_);
        } else if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect r = s->geometry();
            p = QPoint(r.width() / 2 - width() / 2, r.height() / 2 - height() / 2);
        }
        break;
    // Placements 1 and 2 change only x and keep the current y; any other number leaves the window
    // where it is.
    case 1: p.setX(fehlerX1_); break;
    case 2: p.setX(fehlerX2_); break;
    default: break;
    }
    move(p);
}

void TFoMsg::StopTimeout() { timer_.stop(); }

void TFoMsg::StartTimeout()
{
    // Restarted with the configured time, so each new message gets the full time.
    timer_.stop();
    timer_.setInterval(displayTimeMs_);
    timer_.start();
}

void TFoMsg::present(Kind kind, const QString& text)
{
    kind_ = kind;
    const KindLook l = look(kind);
    const QString shown = BreakLines(text);
    text_->setText(shown);
    QPalette pal = text_->palette();
    pal.setColor(QPalette::WindowText, l.text);
    text_->setPalette(pal);
    update();
    show();
    raise();
    // An open input dialog stays in front: the message shows behind it.
    if (QDialog* dialog = OpenDialog()) dialog->raise();
    WriteLog(QLatin1String(l.logWord), shown);
}

void TFoMsg::ShowMessage(Kind kind, const QString& text, int placement, bool stay)
{
    if (ProgramEndRequested) return;
    PlaceWindow(placement);
    StopTimeout();
    present(kind, text);
    // Changing window flags hides a visible widget, hence the show after it; a staying error only
    // skips the timer.
    if (!stay) StartTimeout();
    else if (kind == Kind::Notice && !(windowFlags() & Qt::WindowStaysOnTopHint)) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);  // and stays so for later messages
        show();
    }
}

void TFoMsg::ShowSysInfo(const QString& text)
{
    if (ProgramEndRequested) return;
    // Remembered so TimerEvent can bring it back after a timed message; no timer starts, so it
    // stays until something replaces it.
    standingNotice_ = text;
    StopTimeout();
    present(Kind::System, text);
}

void TFoMsg::ShowProgramEnd()
{
    ProgramEndRequested = true;
    StopTimeout();
    present(Kind::ProgramEnd, TranslateText(QStringLiteral("Programm wird beendet")));
    // While a hold is alive, the signal waits for the last hold's destructor.
    if (endHolds > 0) endPending = true;
    else emit programEndRequested();
}

TProgramEndHold::TProgramEndHold() { ++endHolds; }

TProgramEndHold::~TProgramEndHold()
{
    // Only the last hold releases a pending end, and only once, since endPending is cleared before
    // the signal.
    if (--endHolds > 0 || !endPending) return;
    endPending = false;
    if (instance) emit instance->programEndRequested();
}

void TFoMsg::ReleaseMessage()
{
    if (ProgramEndRequested) return;
    // Lets a staying message time out from now on; ignored once the program is ending.
    StartTimeout();
}

void TFoMsg::TimerEvent()
{
    timer_.stop();
    // Once the program is ending, a timeout closes the window instead of hiding it.
    if (ProgramEndRequested) {
        close();
        return;
    }
    if (isVisible()) hide();
    // A standing notice takes the place of the timed message that has just gone.
    if (!standingNotice_.isEmpty()) ShowSysInfo(standingNotice_);
}

// A click anywhere hides the message; the text label lets mouse events pass, so clicks on the text
// reach here too.
void TFoMsg::mousePressEvent(QMouseEvent*) { hide(); }

bool TFoMsg::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) emit activated();
    return QWidget::event(e);
}

void TFoMsg::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Emitted on every hide, whether by a click, the timer or closing.
    emit hidden();
}

void TFoMsg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const KindLook l = look(kind_);
    QLinearGradient g(0, 0, 0, kHeader);
    g.setColorAt(0, l.start);
    g.setColorAt(1, l.end);
    p.fillRect(0, 0, width(), kHeader, g);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(19);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, width(), kHeader), Qt::AlignCenter, caption(kind_));
    // Picture: a red sign for errors, a blue "i" for notices.
    const QRect pic((kPicture - 48) / 2, kHeader + (height() - kHeader - 64) / 2, 48, 64);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(l.errorPicture ? QColor(220, 0, 0) : QColor(0, 90, 200));
    // The ellipse is 8 pixels shorter at top and bottom, so it is a 48 x 48 circle.
    p.drawEllipse(pic.adjusted(0, 8, 0, -8));
    p.setPen(Qt::white);
    QFont sign(QStringLiteral("Arial"));
    sign.setPixelSize(36);
    sign.setBold(true);
    p.setFont(sign);
    p.drawText(pic, Qt::AlignCenter, l.errorPicture ? QStringLiteral("!") : QStringLiteral("i"));
}

TFoMsg* FoMsg() { return instance; }
void SetFoMsg(TFoMsg* window) { instance = window; }

static TFoMsg* ensureWindow()
{
    // Made without a parent on first use; the guarded pointer lets a deleted window be replaced.
    if (!instance) instance = new TFoMsg;
    return instance;
}

void ShowError(const QString& text, int placement, bool stay)
{
    if (ProgramEndRequested) return;
    // The arguments are captured by value, since the call may run later on the main thread.
    onMain([=] { ensureWindow()->ShowMessage(TFoMsg::Kind::Error, text, placement, stay); });
}

void ShowInfo(const QString& text, bool stay, int placement)
{
    if (ProgramEndRequested) return;
    onMain([=] { ensureWindow()->ShowMessage(TFoMsg::Kind::Notice, text, placement, stay); });
}

void ShowSysInfo(const QString& text)
{
    if (ProgramEndRequested) return;
    onMain([=] { ensureWindow()->ShowSysInfo(text); });
}

void ShowProgramEnd()
{
    // The flag is set at once, whatever thread asks; the window follows on the main thread.
    ProgramEndRequested = true;
    onMain([] { ensureWindow()->ShowProgramEnd(); });
}

void ReleaseMessage()
{
    onMain([] {
        // Checked on the main thread: with no window yet there is nothing to release.
        if (instance) instance->ReleaseMessage();
    });
}

}  // namespace orvex
