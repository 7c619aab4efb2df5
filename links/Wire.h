#pragma once
// Wire format of the instrument and panel lines: cutting the received stream into
// lines, reading numbers, showing bytes. Plain functions, no port.
#include <QByteArray>
#include <QString>
#include <QStringList>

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
    int vr = -1, ir = -1, rr = -1, br = -1, setpoint = -1;  // -1: not in the line
    bool changedSettings() const { return vr >= 0 || ir >= 0 || rr >= 0 || br >= 0 || setpoint >= 0; }
};
ParsedReply ParseReplyLine(const QByteArray& line);

// One line of the operator panel.
struct PanelEvent {
    enum class Kind { None, Select, Turn };
    Kind kind = Kind::None;
    char letter = 0;  // A, B, C, D (select and turn), F, S (select only)
    int sign = 1;
    int count = 1;
};
PanelEvent ParsePanelLine(const QByteArray& line);

}  // namespace orvex
