/*
 * Builds the dialog class behind the program's questions and text input, and the free functions
 * that run it modally. The run helper constructs a TFoEingabe, logs its title and prompt, runs
 * exec and copies the field's text back only on acceptance. The dialog lays itself out on first
 * show, opens the barcode port then, and closes the port in done. openDialog follows the dialog
 * last activated or laid out, so other windows can keep it in front. A file-wide flag and
 * ShowHighVoltageOn keep every open dialog's high-voltage sign in step.
 */
#include "InputDialog.h"

#include "Log.h"
#include "Translate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace orvex {
namespace {

// A guarded pointer that becomes null by itself when the dialog is destroyed, so OpenDialog never
// returns a dangling pointer.
QPointer<QDialog> openDialog;
// Read by each new dialog's constructor, so a dialog opened while the output is on shows the sign
// from the start.
bool highVoltageOn = false;

struct KindTexts {
    QString caption, ok, cancel;  // no cancel text: no cancel button
};

// Notice leaves the switch and reaches the final return, whose empty cancel text hides the cancel
// button.
KindTexts texts(TFoEingabe::Kind k)
{
    switch (k) {
    case TFoEingabe::Kind::Input:
        return {TranslateText(QStringLiteral("Eingabe")), TranslateText(QStringLiteral("OK")),
                TranslateText(QStringLiteral("ESC"))};
    case TFoEingabe::Kind::Question:
        return {TranslateText(QStringLiteral("Frage")), TranslateText(QStringLiteral("&Ja")),
                TranslateText(QStringLiteral("&Nein"))};
    case TFoEingabe::Kind::Warning:
        return {TranslateText(QStringLiteral("Achtung")), TranslateText(QStringLiteral("&Ja")),
                TranslateText(QStringLiteral("&Nein"))};
    case TFoEingabe::Kind::Notice: break;
    }
    return {TranslateText(QStringLiteral("Hinweis")), TranslateText(QStringLiteral("&Weiter")), QString()};
}

// A warning sign of 48 x 64 pixels.
QPixmap warningSign()
{
    QPixmap p(48, 64);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(255, 204, 0));
    g.setPen(QPen(Qt::black, 3));
    g.drawPolygon(QPolygonF({QPointF(24, 8), QPointF(45, 50), QPointF(3, 50)}));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(30);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(0, 14, 48, 36), Qt::AlignCenter, QStringLiteral("!"));
    return p;
}

}  // namespace

QDialog* OpenDialog() { return openDialog; }

// Escapes the HTML special characters, so a name inside a rich-text prompt is shown literally.
QString AsWritten(const QString& name) { return name.toHtmlEscaped(); }

TFoEingabe::TFoEingabe(Kind kind, const QString& prompt, const QString& value, int left, int top,
                       const QString& barcodePort, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      kind_(kind), left_(left), top_(top), barcodePort_(barcodePort)
{
    setObjectName(QStringLiteral("FoEingabe"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(16);
    setFont(f);
    setMinimumSize(476, 120);
    const KindTexts t = texts(kind);
    setWindowTitle(t.caption);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::RichText);
    // CR LF becomes <BR> because the label renders rich text, where a plain line end would
    // collapse; only the input prompt is also trimmed.
    QString p = prompt;
    p.replace(QStringLiteral("\r\n"), QStringLiteral("<BR>"));
    Label1->setText(kind == Kind::Input ? p.trimmed() : p);
    Label1->move(11, 10);
    Warnschild = new QLabel(this);
    Warnschild->setPixmap(warningSign());
    Warnschild->setGeometry(15, 10, 48, 64);
    // The sign covers x 15 to 63, so a warning's prompt moves right to x 80 to clear it.
    Warnschild->setVisible(kind == Kind::Warning);
    if (kind == Kind::Warning) Label1->move(80, 10);

    StrEdit = new QLineEdit(value, this);
    StrEdit->setObjectName(QStringLiteral("StrEdit"));
    StrEdit->setVisible(kind == Kind::Input);
    portProblem_ = new QLabel(this);
    portProblem_->setStyleSheet(QStringLiteral("color: #c00000;"));
    portProblem_->hide();
    // Parented to the dialog, so it goes with it; its visibility starts from the file-wide flag.
    outputOn_ = NewHighVoltageSign(this);
    outputOn_->setVisible(highVoltageOn);

    OKBtn = new QPushButton(t.ok, this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setToolTip(TranslateText(QStringLiteral("Daten übernehmen")));
    ESCBtn = new QPushButton(t.cancel, this);
    ESCBtn->setObjectName(QStringLiteral("ESCBtn"));
    ESCBtn->setToolTip(TranslateText(QStringLiteral("abbrechen")));
    // The button exists for every kind but is hidden without a cancel text; keyPressEvent checks
    // that visibility for Esc.
    ESCBtn->setVisible(!t.cancel.isEmpty());
    for (QPushButton* b : {OKBtn, ESCBtn}) b->resize(110, 34);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ESCBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Default button and focus: the warning's default is "no".
    QPushButton* def = kind == Kind::Warning ? ESCBtn : OKBtn;
    // Auto-default is off on both buttons, so moving focus to the other button does not change
    // which one is the default.
    OKBtn->setAutoDefault(false);
    ESCBtn->setAutoDefault(false);
    def->setDefault(true);
    if (kind == Kind::Input) StrEdit->setFocus();
    else def->setFocus();

    // Single shot: a scanned line accepts the dialog once, kBarcodeConfirmMs after its line end,
    // unless Esc or done stops the timer first.
    confirm_.setSingleShot(true);
    confirm_.setInterval(kBarcodeConfirmMs);
    connect(&confirm_, &QTimer::timeout, this, &QDialog::accept);
    connect(&BCReader, &QSerialPort::readyRead, this, &TFoEingabe::barcodeRead);
    // Starts at the minimum size; layoutOnce sets the real size when the dialog is first shown.
    resize(minimumSize());
}

TFoEingabe::~TFoEingabe()
{
    // done already closes the port on every normal end; this covers a dialog destroyed without
    // going through done.
    if (BCReader.isOpen()) BCReader.close();
}

QString TFoEingabe::Text() const { return StrEdit->text(); }
// Empty unless showEvent failed to open the port and showed the reason.
QString TFoEingabe::PortProblem() const { return portProblem_->isVisible() ? portProblem_->text() : QString(); }

// Once when the dialog appears (not at every repaint): the text selected with the
// caret at its end, the barcode reader opened, its buffer empty.
void TFoEingabe::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // shown_ limits the selection and the port opening to the first show; showing the dialog again
    // would otherwise reopen the port and clear the buffer.
    if (shown_) return;
    shown_ = true;
    layoutOnce();
    if (StrEdit->isVisible()) {
        StrEdit->end(false);
        StrEdit->selectAll();
    }
    BarcodeBuffer.clear();
    if (!barcodePort_.isEmpty()) {
        BCReader.setPortName(barcodePort_);
        BCReader.setBaudRate(9600);
        BCReader.setDataBits(QSerialPort::Data8);
        BCReader.setParity(QSerialPort::NoParity);
        BCReader.setStopBits(QSerialPort::OneStop);
        BCReader.setFlowControl(QSerialPort::NoFlowControl);
        if (BCReader.open(QIODevice::ReadOnly)) {
            // DTR and RTS are held low, and clear() drops whatever the port had buffered, so only
            // a scan made while the dialog is open counts.
            BCReader.setDataTerminalReady(false);
            BCReader.setRequestToSend(false);
            BCReader.clear();
        } else {
            // The dialog stays usable by hand.
            portProblem_->setText(TranslateText(QStringLiteral("Barcodeleser nicht bereit: ")) + barcodePort_ +
                                  QStringLiteral(" (") + BCReader.errorString() + u')');
            portProblem_->adjustSize();
            // Placed just above the buttons: its bottom sits 6 pixels above them. layoutOnce has
            // already run, so height() is final.
            portProblem_->move(11, height() - OKBtn->height() - 10 - portProblem_->height() - 6);
            portProblem_->show();
        }
    }
}

bool TFoEingabe::event(QEvent* e)
{
    // Every activation makes this the dialog that OpenDialog returns, so with nested dialogs the
    // one activated last is kept in front.
    if (e->type() == QEvent::WindowActivate) openDialog = this;
    return QDialog::event(e);
}

// The layout the first time the dialog appears; it is then held on the screen.
void TFoEingabe::layoutOnce()
{
    if (laidOut_) return;
    laidOut_ = true;
    openDialog = this;
    Label1->adjustSize();
    int w = width(), h = height();
    if (StrEdit->isVisible()) {
        // The field is at least 440 wide; with 22 pixels of margins that gives 462, so the minimum
        // width of 476 still governs.
        StrEdit->resize(std::max(StrEdit->width(), 440), StrEdit->sizeHint().height());
        w = std::max(StrEdit->width(), Label1->width()) + 22;
        StrEdit->move(11, Label1->y() + Label1->height() + 16);
        h = StrEdit->y() + StrEdit->height() + 100;
    } else {
        // Without a field the width is the label's end plus 10, capped at the current width; the
        // max below raises it to at least the label's end plus 10 in any case.
        w = std::min(Label1->x() + Label1->width() + 10, w);
        // The lower of the label and the warning sign, plus 60 for the button row.
        h = std::max(Label1->y() + Label1->height(), Warnschild->isVisible() ? Warnschild->geometry().bottom() : 0) + 60;
    }
    w = std::max({w, minimumWidth(), Label1->x() + Label1->width() + 10});
    h = std::max(h, minimumHeight());
    // Room for both buttons and their margins: 10 + 110 + 10 + 110 + 30 = 270, below the minimum
    // width of 476 as long as the buttons keep their size.
    const int needed = 10 + ESCBtn->width() + 10 + OKBtn->width() + 30;
    if (w < needed) w = needed;
    resize(w, h);
    // The buttons at the bottom right, 10 pixels from the edges.
    OKBtn->move(w - OKBtn->width() - 10, h - OKBtn->height() - 10);
    ESCBtn->move(OKBtn->x() - ESCBtn->width() - 10, OKBtn->y());
    outputOn_->adjustSize();
    // The high-voltage sign sits at the left of the button row, centred on the OK button's height.
    outputOn_->move(11, OKBtn->y() + (OKBtn->height() - outputOn_->height()) / 2);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect frame = frameGeometry();
    // A coordinate above 0 is used as given and the other is kept; with neither, the dialog is
    // centred on the available desktop. Example: left 200 and top 0 move only x to 200.
    if (left_ > 0 || top_ > 0) frame.moveTopLeft(QPoint(left_ > 0 ? left_ : frame.x(), top_ > 0 ? top_ : frame.y()));
    else frame.moveCenter(desk.center());
    // Held on the screen.
    if (frame.left() < desk.left()) frame.moveLeft(desk.left());
    // Left and top are clamped before right and bottom, so a frame larger than the desktop ends up
    // flush with its right and bottom edges.
    if (frame.top() < desk.top()) frame.moveTop(desk.top());
    if (frame.right() > desk.right()) frame.moveRight(desk.right());
    if (frame.bottom() > desk.bottom()) frame.moveBottom(desk.bottom());
    move(frame.topLeft());
    raise();
}

void TFoEingabe::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The default button; never into the text field.
        (kind_ == Kind::Warning ? ESCBtn : OKBtn)->click();
        return;
    case Qt::Key_Escape:
        confirm_.stop();  // an Esc within the barcode's half second wins
        if (ESCBtn->isVisible()) ESCBtn->click();
        return;  // the notice has no cancel: Esc does nothing there
    // Other keys go to QDialog; Enter and Esc never reach it, so its own handling of them is
    // bypassed.
    default: QDialog::keyPressEvent(e);
    }
}

// Only the text before the first line end counts; it is shown for half a second,
// then the dialog confirms itself. Later characters are ignored.
void TFoEingabe::barcodeRead()
{
    // Read before the scanned_ check, so the port is drained even after a whole line has been
    // taken.
    const QByteArray bytes = BCReader.readAll();
    if (scanned_) return;
    BarcodeBuffer += bytes;
    const qsizetype end = BarcodeBuffer.indexOf("\r\n");
    if (end < 0) {
        // Without a line end only the first kBarcodeLimit bytes are kept; a line end that comes
        // later is still found in the kept part plus the new bytes. Example: 300 bytes with no
        // line end leave 256.
        if (BarcodeBuffer.size() > kBarcodeLimit) BarcodeBuffer.truncate(kBarcodeLimit);
        return;
    }
    scanned_ = true;
    // Latin-1 turns each byte into one character. Example: "AB12\r\nX" puts "AB12" in the field
    // and drops the X.
    StrEdit->setText(QString::fromLatin1(BarcodeBuffer.left(std::min<qsizetype>(end, kBarcodeLimit))));
    BarcodeBuffer.clear();
    confirm_.start();
}

void TFoEingabe::done(int result)
{
    // Every end passes through here (buttons, Enter, Esc, close box, confirm timer), so the timer,
    // the port and openDialog are released in one place.
    confirm_.stop();
    if (BCReader.isOpen()) BCReader.close();
    // Cleared only while it still names this dialog, so a later dialog that has taken over is
    // kept.
    if (openDialog == this) openDialog = nullptr;
    QDialog::done(result);
}

QLabel* NewHighVoltageSign(QWidget* parent, bool compact)
{
    auto* sign = new QLabel(parent);
    // ShowHighVoltageSign finds the sign among a window's direct children by this object name.
    sign->setObjectName(QStringLiteral("HochspannungEin"));
    sign->setStyleSheet(QStringLiteral("background: #c00000; color: white; font-weight: bold; padding: ") +
                        (compact ? QStringLiteral("1px 4px;") : QStringLiteral("4px 8px;")));
    sign->setText(compact ? TranslateText(QStringLiteral("HV ein")) : TranslateText(QStringLiteral("Hochspannung ein")));
    sign->setToolTip(TranslateText(QStringLiteral("Hochspannung ein: Esc, dann S schaltet sie ab")));
    return sign;
}

// Over the window's lower left corner, in front of whatever lies there (the upper left
// when the field is down there), in the language in force; made the first time it is needed.
void ShowHighVoltageSign(QWidget* window, bool shown, const QWidget* field)
{
    // Direct children only, so a sign belonging to a nested widget is not taken for this window's
    // sign.
    auto* sign = window->findChild<QLabel*>(QStringLiteral("HochspannungEin"), Qt::FindDirectChildrenOnly);
    if (!shown) {
        if (sign) sign->hide();
        return;
    }
    if (!sign) sign = NewHighVoltageSign(window);
    // The text and tooltip are set on every show, so a sign made earlier follows the current
    // language.
    sign->setText(TranslateText(QStringLiteral("Hochspannung ein")));
    sign->setToolTip(TranslateText(QStringLiteral("Hochspannung ein: Esc, dann S schaltet sie ab")));
    sign->adjustSize();
    // Bottom left, 4 pixels in; if the field's full-width row overlaps it, the sign moves to the
    // top. Example: window 400 high, sign 24 gives y 372; a field at y 365, 22 high, overlaps, so
    // y becomes 4.
    QRect at(QPoint(4, window->height() - sign->height() - 4), sign->size());
    // The field is considered only if it lies in this window.
    if (field && field->window() == window) {
        const QRect row(0, field->mapTo(window, QPoint(0, 0)).y(), window->width(), field->height());
        if (row.intersects(at)) at.moveTop(4);
    }
    sign->move(at.topLeft());
    sign->raise();
    sign->show();
}

void ShowHighVoltageOn(bool on)
{
    highVoltageOn = on;
    // Only top-level widgets are searched; the dialogs made by run have no parent, so each of them
    // is reached.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFoEingabe*>(w)) d->outputOn_->setVisible(on);
}

namespace {

int run(TFoEingabe::Kind kind, const QString& prompt, QString* value, int left = 0, int top = 0,
        const QString& barcodePort = {})
{
    // Pending events are handled first for every kind except the notice, so the screen is current
    // before the modal loop starts.
    if (kind != TFoEingabe::Kind::Notice) QCoreApplication::processEvents();
    TFoEingabe dialog(kind, prompt, value ? *value : QString(), left, top, barcodePort);
    WriteLog(QStringLiteral("DLG"), dialog.windowTitle() + u' ' + prompt);
    const int result = dialog.exec();
    // The value is copied back only on acceptance; a null value, as for the yes/no kinds, is never
    // touched.
    if (result == QDialog::Accepted && value) *value = dialog.Text();
    QCoreApplication::processEvents();
    return result;
}

}  // namespace

bool EingabeText(const QString& prompt, QString& value, int left, const QString& barcodePort, int top)
{
    // Accepted by OK, by Enter, or by the confirm timer after a barcode.
    return run(TFoEingabe::Kind::Input, prompt, &value, left, top, barcodePort) == QDialog::Accepted;
}

bool FrageJaNein(const QString& prompt) { return run(TFoEingabe::Kind::Question, prompt, nullptr) == QDialog::Accepted; }

bool AchtungJaNein(const QString& prompt) { return run(TFoEingabe::Kind::Warning, prompt, nullptr) == QDialog::Accepted; }

void HinweisWeiter(const QString& prompt) { run(TFoEingabe::Kind::Notice, prompt, nullptr); }

}  // namespace orvex
