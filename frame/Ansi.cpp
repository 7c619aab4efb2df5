/*
 * Converts between QString and Windows-1252 bytes with a 32-entry table for 0x80..0x9F and a
 * one-to-one mapping elsewhere, and converts other code pages through iconv. ToAnsi and FromAnsi
 * pass the five undefined bytes through as the same code point, so those bytes survive a read
 * followed by a write. SplitLines and JoinAnsiLines read and write CR LF line files. FromCodePage
 * and ToCodePage fall back to the table when the code page is 1252, zero or negative, or unknown
 * to iconv.
 */
#include "Ansi.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <string_view>

namespace orvex {
namespace {
// Code points of 0x80..0x9F; 0 where Windows-1252 leaves the byte undefined.
constexpr char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
}  // namespace

QByteArray ToAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) { out += char(u); continue; }
        // The five bytes Windows-1252 leaves undefined were read as these code points.
        if (u >= 0x80 && u < 0xA0 && kHigh[u - 0x80] == 0) { out += char(u); continue; }
        // Any other code point is looked up in the table. U+20AC is found at index 0 and becomes
        // 0x80, and U+2122 at index 25 becomes 0x99. One not in the table, such as each half of a
        // surrogate pair, becomes '?'.
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u) { b = char(0x80 + i); break; }
        out += b;
    }
    return out;
}

QString FromAnsi(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes 0x80..0x9F take their table code point, so 0x80 reads as U+20AC. An undefined byte
        // keeps its own value as its code point, and ToAnsi writes that value back unchanged.
        if (b >= 0x80 && b < 0xA0) out += QChar(kHigh[b - 0x80] ? kHigh[b - 0x80] : b);
        else out += QChar(b);
    }
    return out;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << cur;
            cur.clear();
            // A CR LF or LF CR pair ends one line, but CR CR or LF LF ends two, so "a\n\nb" gives
            // a, an empty line, and b.
            if (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n') && text[i + 1] != c) ++i;
        } else {
            cur += c;
        }
    }
    // A trailing break adds no empty last line: "a\r\n" gives one line, and empty text gives an
    // empty list.
    if (!cur.isEmpty()) lines << cur;
    return lines;
}

QByteArray JoinAnsiLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines) out += ToAnsi(l) + "\r\n";
    return out;
}

}  // namespace orvex

namespace orvex {
namespace {

// Converts through iconv; false when the code page is unknown to the system.
bool convert(const char* to, const char* from, const QByteArray& in, QByteArray& out, char replacement)
{
    const iconv_t cd = ::iconv_open(to, from);
    if (cd == iconv_t(-1)) return false;
    out.clear();
    // iconv advances a non-const input pointer, so it works on a copy of the input.
    QByteArray src = in;
    char* inp = src.data();
    size_t inLeft = size_t(src.size());
    char buf[4096];
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        const size_t r = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
        // E2BIG only means the 4096-byte buffer is full. What was written is kept, and the loop
        // goes on with an emptied buffer.
        out.append(buf, qsizetype(sizeof buf - outLeft));
        if (r == size_t(-1) && errno != E2BIG) {
            if (errno == EINVAL) break;  // an incomplete sequence at the end
            // A character the other side cannot hold: one replacement, and on.
            out.append(replacement);
            // The character that cannot be converted is skipped as one unit of the source: two
            // bytes when the source is UTF-16LE, otherwise one byte.
            const size_t skip = std::string_view(from) == "UTF-16LE" ? 2 : 1;
            inp += std::min(skip, inLeft);
            inLeft -= std::min(skip, inLeft);
        }
    }
    ::iconv_close(cd);
    return true;
}

// 1251 gives "CP1251", the name passed to iconv.
QByteArray iconvName(int codePage) { return "CP" + QByteArray::number(codePage); }

}  // namespace

QString FromCodePage(const QByteArray& bytes, int codePage)
{
    if (codePage == 1252 || codePage <= 0) return FromAnsi(bytes);
    QByteArray utf16;
    if (!convert("UTF-16LE", iconvName(codePage).constData(), bytes, utf16, '\0')) return FromAnsi(bytes);
    // The converter wrote UTF-16LE bytes, two to each QChar; an odd last byte is dropped.
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QByteArray ToCodePage(const QString& text, int codePage)
{
    if (codePage == 1252 || codePage <= 0) return ToAnsi(text);
    QByteArray out;
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    if (!convert(iconvName(codePage).constData(), "UTF-16LE", utf16, out, '?')) return ToAnsi(text);
    return out;
}

}  // namespace orvex
