// The spreadsheet export: our own BIFF8 records (Excel 97-2003) in the "Workbook"
// stream of an OLE2 compound file that libgsf makes.
#include "Export.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <QtEndian>

#include <cstring>
#include <mutex>

namespace orvex {
namespace {

// Record types.
enum : quint16 {
    BOF = 0x0809, EOF_ = 0x000A, CODEPAGE = 0x0042, WINDOW1 = 0x003D, FONT = 0x0031, XF = 0x00E0,
    STYLE = 0x0293, BOUNDSHEET = 0x0085, SST = 0x00FC, CONTINUE = 0x003C, EXTSST = 0x00FF,
    DIMENSIONS = 0x0200, COLINFO = 0x007D, WINDOW2 = 0x023E, LABELSST = 0x00FD, NUMBER = 0x0203,
};
constexpr int kMaxRecordData = 8224;  // longer contents go on in CONTINUE records
constexpr quint16 kXfRight = 15, kXfLeft = 16;

class Stream {
public:
    QByteArray bytes;
    qsizetype Size() const { return bytes.size(); }
    void record(quint16 type, const QByteArray& data)
    {
        u16(type, bytes);
        u16(quint16(data.size()), bytes);
        bytes += data;
    }
    static void u8(quint8 v, QByteArray& b) { b += char(v); }
    static void u16(quint16 v, QByteArray& b)
    {
        char c[2];
        qToLittleEndian(v, c);
        b.append(c, 2);
    }
    static void u32(quint32 v, QByteArray& b)
    {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
    }
    static void f64(double v, QByteArray& b)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char c[8];
        qToLittleEndian(bits, c);
        b.append(c, 8);
    }
};

// Characters of a BIFF8 string: one byte each when every character fits, else two.
bool compressible(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

void chars(const QString& s, bool oneByte, QByteArray& b)
{
    for (QChar c : s) {
        if (oneByte) Stream::u8(quint8(c.unicode()), b);
        else Stream::u16(c.unicode(), b);
    }
}

// A string with an 8-bit length (sheet and font names).
QByteArray shortString(const QString& s)
{
    QByteArray b;
    const bool one = compressible(s);
    Stream::u8(quint8(s.size()), b);
    Stream::u8(one ? 0 : 1, b);
    chars(s, one, b);
    return b;
}

QByteArray bofRecord(quint16 type)
{
    QByteArray d;
    Stream::u16(0x0600, d);  // BIFF8
    Stream::u16(type, d);
    Stream::u16(0x0DBB, d);  // build
    Stream::u16(0x07CC, d);  // year
    Stream::u32(0x00000041, d);
    Stream::u32(0x00000006, d);
    return d;
}

QByteArray fontRecord(bool bold)
{
    QByteArray d;
    Stream::u16(200, d);               // 10 points
    Stream::u16(0, d);                 // options
    Stream::u16(0x7FFF, d);            // automatic colour
    Stream::u16(bold ? 700 : 400, d);  // weight
    Stream::u16(0, d);                 // escapement
    Stream::u8(0, d);                  // underline
    Stream::u8(0, d);                  // family
    Stream::u8(0, d);                  // character set
    Stream::u8(0, d);
    d += shortString(QStringLiteral("Arial"));
    return d;
}

QByteArray xfRecord(bool style, quint8 alignment, quint8 used)
{
    QByteArray d;
    Stream::u16(0, d);                         // font
    Stream::u16(0, d);                         // number format: General
    Stream::u16(style ? 0xFFF5 : 0x0001, d);   // style XF (parent none) / cell XF of style 0, locked
    Stream::u8(alignment, d);                  // horizontal | bottom
    Stream::u8(0, d);                          // rotation
    Stream::u8(0, d);                          // indent
    Stream::u8(used, d);
    Stream::u32(0, d);                         // borders
    Stream::u32(0, d);
    Stream::u16(0x20C0, d);                    // pattern colours: system window text and background
    return d;
}

struct SstPlace {
    quint32 streamPos;  // where the string starts in the stream
    quint16 inRecord;   // its offset from the start of its record's header
};

// The shared strings: SST and as many CONTINUE records as needed; a string whose
// characters run past a record goes on after a new option byte.
std::vector<SstPlace> writeSst(Stream& out, const QStringList& strings, quint32 total)
{
    std::vector<SstPlace> places;
    QByteArray data;
    Stream::u32(total, data);
    Stream::u32(quint32(strings.size()), data);
    quint16 type = SST;
    qsizetype recordStart = out.Size();
    auto flush = [&] {
        out.record(type, data);
        data.clear();
        type = CONTINUE;
        recordStart = out.Size();
    };
    for (const QString& s : strings) {
        const bool one = compressible(s);
        const int charSize = one ? 1 : 2;
        // The length and option byte never split from the first character.
        if (data.size() + 3 + charSize > kMaxRecordData) flush();
        places.push_back({quint32(recordStart + 4 + data.size()), quint16(4 + data.size())});
        Stream::u16(quint16(s.size()), data);
        Stream::u8(one ? 0 : 1, data);
        qsizetype done = 0;
        while (done < s.size()) {
            const qsizetype room = (kMaxRecordData - data.size()) / charSize;
            if (room <= 0) {
                flush();
                Stream::u8(one ? 0 : 1, data);  // the continuation's own option byte
                continue;
            }
            const qsizetype n = std::min(room, s.size() - done);
            chars(s.mid(done, n), one, data);
            done += n;
        }
    }
    if (!data.isEmpty() || type == SST) flush();
    return places;
}

}  // namespace

QByteArray XlsWorkbookStream(const TSeriesSnapshot& s, int decimals, QChar mark,
                             const std::function<void(int, int)>& progress)
{
    // The cells as the spreadsheet export had them: every value as text first, and a
    // text that reads as a number (with "," taken as ".") is a number.
    struct Cell {
        bool number;
        double value;
        int sst;
    };
    QStringList strings;
    quint32 total = 0;
    auto text = [&](const QString& t) {
        ++total;
        qsizetype at = strings.indexOf(t);
        if (at < 0) {
            at = strings.size();
            strings << t;
        }
        return int(at);
    };
    const int rows = s.Count();
    std::vector<Cell> cells;
    cells.reserve(size_t(rows) * 2 + 2);
    cells.push_back({false, 0, text(QStringLiteral("U (") + s.EinheitU + u')')});
    cells.push_back({false, 0, text(QStringLiteral("I (") + s.EinheitI + u')')});
    for (int r = 0; r < rows; ++r)
        for (double v : {s.U[r], s.I[r]}) {
            QString t = QString::number(v, 'f', decimals);
            t.replace(u'.', mark);
            QString read = t;
            read.replace(u',', u'.');
            bool ok = false;
            const double n = read.toDouble(&ok);
            cells.push_back(ok ? Cell{true, n, -1} : Cell{false, 0, text(t)});
        }

    Stream out;
    // Workbook globals.
    out.record(BOF, bofRecord(0x0005));
    QByteArray d;
    Stream::u16(1200, d);  // strings are Unicode
    out.record(CODEPAGE, d);
    d.clear();
    for (quint16 v : {quint16(0), quint16(0), quint16(0x4000), quint16(0x2000), quint16(0x0038), quint16(0), quint16(0),
                      quint16(1), quint16(0x0258)})
        Stream::u16(v, d);
    out.record(WINDOW1, d);
    for (int f = 0; f < 4; ++f) out.record(FONT, fontRecord(false));
    // The fifteen style XFs, then the right- and the left-aligned cell XF.
    out.record(XF, xfRecord(true, 0x20, 0x00));
    for (int x = 1; x < 15; ++x) out.record(XF, xfRecord(true, 0x20, 0xF4));
    out.record(XF, xfRecord(false, 0x23, 0x10));  // 15: right
    out.record(XF, xfRecord(false, 0x21, 0x10));  // 16: left
    d.clear();
    Stream::u16(0x8000, d);  // built-in style of XF 0: "Normal"
    Stream::u8(0, d);
    Stream::u8(0xFF, d);
    out.record(STYLE, d);
    const qsizetype sheetPosAt = out.Size() + 4;  // patched once the sheet's place is known
    d.clear();
    Stream::u32(0, d);
    Stream::u8(0, d);  // visible
    Stream::u8(0, d);  // worksheet
    d += shortString(QStringLiteral("Kennlinie"));
    out.record(BOUNDSHEET, d);
    const std::vector<SstPlace> places = writeSst(out, strings, total);
    d.clear();
    const quint16 perBucket = std::max<quint16>(8, quint16((strings.size() + 127) / 128));
    Stream::u16(perBucket, d);
    for (size_t k = 0; k < places.size(); k += perBucket) {
        Stream::u32(places[k].streamPos, d);
        Stream::u16(places[k].inRecord, d);
        Stream::u16(0, d);
    }
    out.record(EXTSST, d);
    out.record(EOF_, {});

    // The sheet.
    const quint32 sheetPos = quint32(out.Size());
    qToLittleEndian(sheetPos, out.bytes.data() + sheetPosAt);
    out.record(BOF, bofRecord(0x0010));
    d.clear();
    Stream::u32(0, d);
    Stream::u32(quint32(rows + 1), d);
    Stream::u16(0, d);
    Stream::u16(2, d);
    Stream::u16(0, d);
    out.record(DIMENSIONS, d);
    d.clear();
    Stream::u16(0, d);          // columns A ...
    Stream::u16(1, d);          // ... to B
    Stream::u16(10 * 256, d);   // width 10
    Stream::u16(kXfRight, d);
    Stream::u16(0, d);
    Stream::u16(0, d);
    out.record(COLINFO, d);
    d.clear();
    for (quint16 v : {quint16(0x06B6), quint16(0), quint16(0), quint16(0x40), quint16(0), quint16(0), quint16(0), quint16(0),
                      quint16(0)})
        Stream::u16(v, d);
    out.record(WINDOW2, d);
    for (size_t c = 0; c < cells.size(); ++c) {
        const Cell& cell = cells[c];
        d.clear();
        Stream::u16(quint16(c / 2), d);
        Stream::u16(quint16(c % 2), d);
        if (cell.number) {
            Stream::u16(kXfRight, d);
            Stream::f64(cell.value, d);
            out.record(NUMBER, d);
        } else {
            Stream::u16(kXfLeft, d);
            Stream::u32(quint32(cell.sst), d);
            out.record(LABELSST, d);
        }
        if (progress && c % 1000 == 999) progress(int(c / 2), rows);
    }
    out.record(EOF_, {});
    // Excel reads a workbook stream of at least 4 KiB; readers stop at the last EOF.
    if (out.Size() < 4096) out.bytes.append(QByteArray(4096 - out.Size(), '\0'));
    return out.bytes;
}

QByteArray XlsBytes(const TSeriesSnapshot& s, int decimals, QChar mark, const std::function<void(int, int)>& progress)
{
    static std::once_flag init;
    std::call_once(init, [] { gsf_init(); });
    const QByteArray stream = XlsWorkbookStream(s, decimals, mark, progress);
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(memory);
    GsfOutput* workbook = gsf_outfile_new_child(ole, "Workbook", FALSE);
    bool ok = gsf_output_write(workbook, gsize(stream.size()), reinterpret_cast<const guint8*>(stream.constData()));
    ok = gsf_output_close(workbook) && ok;
    g_object_unref(workbook);
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    QByteArray file;
    if (ok) {
        const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
        file = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(gsf_output_size(memory)));
    }
    // The compound file closes its sink with itself; only an unfinished one is closed here.
    if (!gsf_output_is_closed(memory)) gsf_output_close(memory);
    g_object_unref(memory);
    return file;
}

}  // namespace orvex
