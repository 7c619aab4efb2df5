// The result files byte for byte: CRV and CSV against golden texts, the spreadsheet
// read back by xlrd, the JPEG's size and quantisation, the rules for names and folders.
#include "Export.h"

#include "Ansi.h"

#include "QtPrinters.h"
#include "XlsRead.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// Builds a snapshot in the units the chart stores, kV and µA by default; the unit literals are
// read as UTF-8, so the micro sign reaches the QString intact.
TSeriesSnapshot series(std::vector<double> u, std::vector<double> i, const char* eu = "kV", const char* ei = "µA")
{
    return {std::move(u), std::move(i), QString::fromUtf8(eu), QString::fromUtf8(ei)};
}

}  // namespace

TEST(Export, ScientificNumbers)
{
    // Six decimals in the mantissa; 9.9999999 rounds to 10,000000, which carries into the exponent
    // and gives 1,000000E+1.
    const std::pair<double, const char*> cases[] = {
        {1234.5, "1,234500E+3"}, {0.0000125, "1,250000E-5"}, {0, "0,000000E+0"}, {-2.5, "-2,500000E+0"},
        {9.9999999, "1,000000E+1"}, {2500, "2,500000E+3"}, {1.5e-4, "1,500000E-4"}, {1e-12, "1,000000E-12"},
    };
    for (auto [v, text] : cases) EXPECT_EQ(ScientificText(v, u','), text) << v;
    EXPECT_EQ(ScientificText(1234.5, u'.'), "1.234500E+3");
}

TEST(Export, UnitFactors)
{
    // Prefix matching ignores case, so "KV" scales like "kV".
    for (auto [u, f] : std::initializer_list<std::pair<const char*, double>>{{"kV", 1000}, {"KV", 1000}, {"mV", 0.001}, {"V", 1}})
        EXPECT_EQ(VoltFactor(QString::fromUtf8(u)), f) << u;
    // "µa" is accepted like "µA".
    for (auto [u, f] : std::initializer_list<std::pair<const char*, double>>{{"mA", 0.001}, {"µA", 1e-6}, {"µa", 1e-6}, {"A", 1}})
        EXPECT_EQ(AmpereFactor(QString::fromUtf8(u)), f) << u;
}

TEST(Export, GoldenCrvAndCsv)
{
    // Stored as kV and µA, e.g. 2.5 kV and 150 µA.
    const TSeriesSnapshot s = series({2.5, 1234.5 / 1000, -0.5}, {150, 0, -12.5});
    // CRV converts to volts and amperes: 2.5 kV becomes 2,500000E+3 and 150 µA becomes
    // 1,500000E-4, separated by a tab, with CRLF line ends.
    const QByteArray crv = CrvBytes(s, "Probe 7", QDate(2024, 12, 10), u',');
    EXPECT_EQ(crv, QByteArray("HEADER \r\n\r\nTOPIC  Probe 7\r\nREMARK \r\nDATE   10.12.2024\r\nTEMP   \r\nDEVICE Orvex\r\n"
                              "XVAL   V\r\nYVAL   A\r\nCOUNT  3\r\n\r\nBEGIN\r\n\r\n"
                              "2,500000E+3\t1,500000E-4\r\n1,234500E+3\t0,000000E+0\r\n-5,000000E+2\t-1,250000E-5\r\n"
                              "\r\nEND\r\n"));
    // CSV keeps the stored units and writes eight decimals; ';' separates the fields and ',' is
    // the decimal mark.
    const QByteArray csv = CsvBytes(s, u';', u',');
    EXPECT_EQ(csv, QByteArray("U (kV);I (\xB5" "A)\r\n2,50000000;150,00000000\r\n1,23450000;0,00000000\r\n"
                              "-0,50000000;-12,50000000\r\n"));

    // An empty store: COUNT 0 and no data lines, a header-only CSV.
    const TSeriesSnapshot empty = series({}, {});
    EXPECT_TRUE(CrvBytes(empty, {}, QDate(2024, 1, 2), u',').endsWith("COUNT  0\r\n\r\nBEGIN\r\n\r\n\r\nEND\r\n"));
    EXPECT_EQ(CsvBytes(empty, u';', u','), QByteArray("U (kV);I (\xB5" "A)\r\n"));
}

TEST(Export, SpreadsheetReadsBack)
{
    QString error;
    const TSeriesSnapshot s = series({2.5, 0.123456, -1}, {150, 0.00004, 7});
    // readXls gives one string per row: cells joined by '|', each cell tagged "t:" for text or
    // "n:" for a number.
    const QStringList rows = readXls(XlsBytes(s, 4, u','), &error);
    ASSERT_EQ(rows.size(), 4) << error.toStdString();
    EXPECT_EQ(rows[0], QString::fromUtf8("t:U (kV)|t:I (µA)"));  // text, with its micro sign
    EXPECT_EQ(rows[1], "n:2.5|n:150.0");
    // 0.123456 is cut to four decimals, giving 0.1235, and 0.00004 becomes 0.0.
    EXPECT_EQ(rows[2], "n:0.1235|n:0.0");  // four decimals first, then a number
    EXPECT_EQ(rows[3], "n:-1.0|n:7.0");
    // With "." as the decimal mark, too.
    EXPECT_EQ(readXls(XlsBytes(s, 2, u'.'))[2], "n:0.12|n:0.0");
    // Only the title row for an empty store.
    EXPECT_EQ(readXls(XlsBytes(series({}, {}), 4, u',')), QStringList{QString::fromUtf8("t:U (kV)|t:I (µA)")});
    // Strings beyond one record go on in CONTINUE records, in both character widths.
    const QString wide(5000, QChar(0x03A9)), narrow(9000, u'x');
    const QStringList long_ = readXls(XlsBytes(series({1}, {2}, wide.toUtf8().constData(), narrow.toUtf8().constData()), 4, u','), &error);
    ASSERT_EQ(long_.size(), 2) << error.toStdString();
    EXPECT_EQ(long_[0], "t:U (" + wide + ")|t:I (" + narrow + ")");
    const QByteArray big = XlsWorkbookStream(series({1}, {2}, wide.toUtf8().constData(), narrow.toUtf8().constData()), 4, u',');
    int continues = 0;
    // Walks the records: each one starts with a little-endian type and a length, two bytes each,
    // and the next record begins 4 + length bytes later.
    for (qsizetype at = 0; at + 4 <= big.size();) {
        const int type = uchar(big[at]) | uchar(big[at + 1]) << 8, length = uchar(big[at + 2]) | uchar(big[at + 3]) << 8;
        if (type == 0 && length == 0) break;  // the padding after the last record
        EXPECT_LE(length, 8224) << "record " << type;
        continues += type == 0x003C;
        at += 4 + length;
    }
    // At least one continuation is expected for each of the two long strings.
    EXPECT_GE(continues, 2);
    // The workbook stream itself: at least 4 KiB, the records of a BIFF8 workbook.
    const QByteArray stream = XlsWorkbookStream(s, 4, u',');
    EXPECT_GE(stream.size(), 4096);
    EXPECT_TRUE(stream.startsWith(QByteArray("\x09\x08\x10\x00\x00\x06\x05\x00", 8)));
    EXPECT_TRUE(stream.contains(QByteArray("\x42\x00\x02\x00\xB0\x04", 6)));  // CODEPAGE 1200
}

TEST(Export, JpegOfQuality90)
{
    QImage image(1024, 768, QImage::Format_RGB32);
    image.fill(Qt::white);
    // 90 is the JPEG quality.
    const QByteArray jpg = JpegBytes(image, 90);
    ASSERT_FALSE(jpg.isEmpty());
    QImage back;
    // Decoding needs Qt's JPEG image plugin; without it, the check falls back to the
    // start-of-image marker, and the size check below is skipped.
    ASSERT_TRUE(back.loadFromData(jpg, "JPG") || jpg.startsWith("\xFF\xD8"));
    if (!back.isNull()) EXPECT_EQ(back.size(), QSize(1024, 768));
    // The luminance quantisation table: the standard one scaled for quality 90.
    static const int standard[64] = {16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
                                     14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
                                     18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
                                     49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int zigzag[64] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48,
                                   41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22,
                                   15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // After the DQT marker come two length bytes and then the precision/table byte at +4; the 64
    // entries start at +5, in zigzag order.
    const qsizetype dqt = jpg.indexOf("\xFF\xDB");
    ASSERT_GT(dqt, 0);
    ASSERT_EQ(jpg[dqt + 4], 0);  // 8-bit table 0
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(static_cast<unsigned char>(jpg[dqt + 5 + k]), std::clamp((standard[zigzag[k]] * 20 + 50) / 100, 1, 255)) << k;
}

TEST(Export, NamesAndFolders)
{
    // Refuses empty or blank names, dot names, path separators and control characters, so a name
    // part cannot step out of its folder.
    for (const char* bad : {"", "  ", ".", "..", "a/b", "a\\b", "x\ty", "../etc"}) EXPECT_FALSE(SafeNamePart(bad)) << bad;
    for (const char* good : {"Probe", "Probe 7", "20261212", "a.b", "µA-Test"}) EXPECT_TRUE(SafeNamePart(QString::fromUtf8(good))) << good;
    // Repeated slashes are collapsed and a trailing slash is dropped, except for the root itself
    // and the leading double slash of a network path.
    const std::pair<const char*, const char*> folders[] = {
        {"/d/M//", "/d/M"}, {"/d//M", "/d/M"}, {"/", "/"}, {"//server/share//x/", "//server/share/x"}, {"/d/M", "/d/M"},
    };
    for (auto [in, out] : folders) EXPECT_EQ(NormalisedFolder(in), out) << in;
}

int main(int argc, char** argv)
{
    // Must be set before the application object is constructed, because the platform plugin is
    // chosen then; tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
