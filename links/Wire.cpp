/*
 * Plain functions for the line protocols. TakeLines and BoundBuffer cut the received stream into
 * lines and cap what is left. LeadingNumber reads a field's number and VisibleText shows bytes for
 * a log. ParseReplyLine and ParsePanelLine turn one instrument or panel line into a struct.
 */
#include "Wire.h"

#include <algorithm>

namespace orvex {

QList<QByteArray> TakeLines(QByteArray& buffer)
{
    QList<QByteArray> lines;
    for (;;) {
        const qsizetype crlf = buffer.indexOf("\r\n");
        const qsizetype lfcr = buffer.indexOf("\n\r");
        // The larger of the two first positions ends the line, and a missing pattern's -1 loses.
        // E.g. for "AB\n\rCD" the line is "AB", the LF goes with it, and the loop below drops the
        // CR, leaving "CD".
        const qsizetype p = std::max(crlf, lfcr);
        if (p < 0) break;
        lines << buffer.left(p);
        buffer.remove(0, p + 1);
        qsizetype k = 0;
        while (k < buffer.size() && (buffer[k] == '\r' || buffer[k] == '\n')) ++k;
        buffer.remove(0, k);
    }
    return lines;
}

void BoundBuffer(QByteArray& buffer, qsizetype limit)
{
    if (buffer.size() > limit) buffer.remove(0, buffer.size() - limit);
}

int LeadingNumber(const QByteArray& text)
{
    const QByteArray t = text.trimmed();
    qsizetype n = 0;
    while (n < t.size() && (std::isdigit(static_cast<unsigned char>(t[n])) || t[n] == '+' || t[n] == '-' ||
                            t[n] == ',' || t[n] == '.'))
        ++n;
    bool ok = false;
    const int v = t.left(n).toInt(&ok, 10);
    // Anything toInt rejects, an empty start included, gives 0: " 12V" gives 12, "-5A" gives -5
    // and "V12" gives 0.
    return ok ? v : 0;
}

QString VisibleText(const QByteArray& text)
{
    QString out;
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        const bool kept = (b >= 32 && b <= 128) || b == 181 || b == 196 || b == 214 || b == 220 || b == 223 ||
                          b == 228 || b == 246 || b == 252;
        // Byte 128 shows as U+20AC and every other kept byte as the character with its code; a
        // byte that is not kept appears as its number in angle brackets, e.g. 7 as "<7>".
        if (kept) out += b == 128 ? QChar(0x20AC) : QChar(b);
        else out += u'<' + QString::number(b) + u'>';
    }
    return out;
}

ParsedReply ParseReplyLine(const QByteArray& line)
{
    ParsedReply r;
    // Only the first Z sets the state; a Z followed by any other character leaves State::None.
    if (const qsizetype z = line.indexOf('Z'); z >= 0) {
        const char c = z + 1 < line.size() ? line[z + 1] : '\0';
        if (c == '0') r.state = ParsedReply::State::Off;
        else if (c == '1') r.state = ParsedReply::State::On;
        else if (c == 'F') {
            r.state = ParsedReply::State::Error;
            r.errorDigit = 0;
            r.errorCode = "ZF";
        } else if (c == 'E') {
            r.state = ParsedReply::State::Error;
            const char d = z + 2 < line.size() ? line[z + 2] : '\0';
            r.errorCode = d >= '0' && d <= '9' ? QByteArray("ZE") + d : QByteArray("ZE");
            if (d >= '0' && d <= '9') r.errorDigit = d - '0';
            else {
                // No digit: an error all the same, answered like "ZF".
                r.errorDigit = 0;
                r.errorUnknown = true;
            }
        }
    }
    auto field = [&](const char* code, std::optional<int>& out) {
        // Up to three characters after the first occurrence of the code are read, e.g. "VR012"
        // gives 12.
        if (const qsizetype p = line.indexOf(code); p >= 0) out = LeadingNumber(line.mid(p + 2, 3));
    };
    field("VR", r.vr);
    field("IR", r.ir);
    field("RR", r.rr);
    field("BR", r.br);
    if (const qsizetype s = line.indexOf('S'); s >= 0) r.setpoint = LeadingNumber(line.mid(s + 1, 4));
    return r;
}

PanelEvent ParsePanelLine(const QByteArray& line)
{
    PanelEvent e;
    if (line.isEmpty()) return e;
    const char letter = line[0];
    QByteArray rest = line.mid(1);
    const bool knob = letter >= 'A' && letter <= 'D';
    if (!knob && letter != 'F' && letter != 'S') return e;
    e.letter = letter;
    if (rest.isEmpty()) {
        e.kind = PanelEvent::Kind::Select;
        return e;
    }
    if (!knob) return e;  // "F" or "S" with more characters: ignored
    e.kind = PanelEvent::Kind::Turn;
    if (rest[0] == '+' || rest[0] == '-') {
        e.sign = rest[0] == '-' ? -1 : 1;
        rest.remove(0, 1);
    }
    bool ok = false;
    long long value = rest.toLongLong(&ok, 10);
    // Digits too many for any integer are a count beyond the limit as well.
    if (!ok && !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        ok = true;
        value = kMaxPanelCount;
    }
    // E.g. "A-5" gives count -5 and "B+99999" gives 1000; with no usable digits, as in "A-", the
    // count is just the sign.
    e.count = ok ? int(std::clamp<long long>(value, 0, kMaxPanelCount)) * e.sign : e.sign;
    return e;
}

}  // namespace orvex
