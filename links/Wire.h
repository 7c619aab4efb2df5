#pragma once
// Wire format of the instrument and panel lines: cutting the received stream into
// lines, reading numbers, showing bytes. Plain functions, no port.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// Cuts complete lines (ended by CR LF or LF CR) from the front of the buffer. With both
// pairs present a line ends at the later one, as the instrument firmware's reader did.
// Characters after the last terminator stay in the buffer.
QList<QByteArray> TakeLines(QByteArray& buffer);
// Bounds a buffer that never sees a line end: keeps its newest `limit` bytes.
void BoundBuffer(QByteArray& buffer, qsizetype limit);

int LeadingNumber(const QByteArray& text);
QString VisibleText(const QByteArray& text);

// One reply line of the instrument.
struct ParsedReply {
    enum class State { None, Off, On, Error };
    State state = State::None;
    int errorDigit = -1;      // 0..9 for "ZE" digit and "ZF"
    bool errorUnknown = false; // "ZE" without a digit: treated like "ZF"
    QByteArray errorCode;      // the code as received: "ZE3", "ZF", "ZE"
    // Empty where the code is not in the line; a reported number may be negative.
    std::optional<int> vr, ir, rr, br, setpoint;
    bool changedSettings() const { return vr || ir || rr || br || setpoint; }
};
ParsedReply ParseReplyLine(const QByteArray& line);

// One line of the operator panel. A count beyond this is taken as this many steps, so
// that no product with it can overflow and turn the direction round.
constexpr int kMaxPanelCount = 1000;
struct PanelEvent {
    enum class Kind { None, Select, Turn };
    Kind kind = Kind::None;
    char letter = 0;  // A, B, C, D (select and turn), F, S (select only)
    int sign = 1;
    int count = 1;
};
PanelEvent ParsePanelLine(const QByteArray& line);

}  // namespace orvex
