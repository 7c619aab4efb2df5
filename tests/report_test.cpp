// The test report as poppler reads it: header, settings, figures, every point as a row,
// the page count, the chart as vectors with its points inside the frame, the verdict
// box with and without a reference, and an English report free of German texts.
#include "Report.h"

#include "Ansi.h"
#include "PdfCheck.h"
#include "Translate.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvex;

namespace {

// A varistor, I = 1 mA * (U / 470 V)^30, from 300 V in steps of `step` volt up to the
// 80 % current limit, stored in kV and mA.
TReportInput varistorReport(double step = 1, double scale = 1)
{
    TReportInput in;
    in.points.EinheitU = "kV";
    in.points.EinheitI = "mA";
    for (double u = 300; 1 * std::pow(u / 470, 30) <= 0.8; u += step) {
        in.points.U.push_back(u * scale / 1000);
        in.points.I.push_back(std::pow(u / 470, 30));
    }
    in.program = "Orvex 1.0";
    in.station = "Platz-3";
    in.savedAt = QDateTime(QDate(2026, 12, 13), QTime(6, 30, 5));
    in.testName = "Sample";
    in.number = 7;
    in.stem = "Sample_0007";
    in.titleLines = {"Batch 42 incoming lot"};
    in.scopeName = "HS3";
    in.scopeSerial = "28479";
    in.scopeCalibration = "07.03.2015";
    in.settings = {"1 +", false, false, "1 mA", "1 kV", 1, 1, 80, 100, 0.8, 1, "10 /s", "30 %", 312500, 3438};
    in.figureAmpere = 500e-6;
    in.figures = ComputeFigures(in.points, in.figureAmpere, 1e-6);
    return in;
}

struct Pdf {
    QTemporaryDir dir;
    QString file = dir.filePath("r.pdf");
    explicit Pdf(const QByteArray& bytes)
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QString text() const { return pdfcheck::text(file); }
};

bool havePoppler() { return pdfcheck::available(); }

double number(QString t) { return t.replace(u',', u'.').toDouble(); }

}  // namespace

TEST(Report, HeaderSettingsFiguresAndEveryPoint)
{
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils missing";
    const TReportInput in = varistorReport();
    ASSERT_GT(in.points.Count(), 2 * ReportRowsPerPage());
    const Pdf pdf(ReportPdfBytes(in));
    const QString text = pdf.text();
    // (poppler's layout may join or split blanks: compared without them)
    const QString packed = QString(text).remove(' ');
    for (const char* expected : {"Prüfbericht", "Sample, Nr. 7", "Batch 42 incoming lot", "Platz-3", "13.12.2026",
                                 "Oszilloskop HS3", "Seriennummer 28479", "Kalibrierdatum 07.03.2015",
                                 "Messelement 1 +", "Strombereich 1 mA", "Spannungsbereich 1 kV",
                                 "Stromlimit 80 % (0,800 mA)", "312500 Hz", "3438", "Keine Referenzkennlinie geladen"})
        EXPECT_TRUE(packed.contains(QString::fromUtf8(expected).remove(' '))) << expected;

    // U at 500 µA as the varistor's law has it (470 V * 0.5^(1/30)), alpha near 30.
    const QRegularExpression uk(QString::fromUtf8(R"(U bei 500,000 µA\s+(\d+,\d) V)"));
    const auto m = uk.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.left(3000).toStdString();
    EXPECT_NEAR(number(m.captured(1)), 459.3, 459.3 * 0.01);
    const auto alpha = QRegularExpression(QString::fromUtf8(R"(α\s+(\d+,\d))")).match(text);
    ASSERT_TRUE(alpha.hasMatch());
    EXPECT_NEAR(number(alpha.captured(1)), 30, 1.5);

    // Every point as a row "number U I" in the CSV's format, in order.
    QStringList expected;
    for (int k = 0; k < in.points.Count(); ++k)
        expected << QString::number(k + 1) + ' ' + DecimalText(in.points.U[k], 8, u',') + ' ' +
                        DecimalText(in.points.I[k], 8, u',');
    EXPECT_EQ(pdfcheck::pointRows(text), expected);
    EXPECT_TRUE(text.contains("Seite 4 von 4")) << text.right(500).toStdString();

    // No raster image: the chart is vectors; its blue points lie inside its frame.
    EXPECT_EQ(pdfcheck::rasterImages(pdf.file), 0);
    EXPECT_TRUE(pdfcheck::bluePointsInsideFrame(pdfcheck::firstPage(pdf.file)));
}

TEST(Report, PagesFollowTheRowsPerPage)
{
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils missing";
    const int perPage = ReportRowsPerPage();
    for (int n : {0, 1, perPage, perPage + 1, 10000}) {
        TReportInput in = varistorReport();
        in.points.U.assign(std::size_t(n), 0.4);
        in.points.I.assign(std::size_t(n), 0.1);
        const int pages = 1 + (n + perPage - 1) / perPage;
        EXPECT_EQ(ReportPageCount(n), pages) << n;
        const QString text = Pdf(ReportPdfBytes(in)).text();
        EXPECT_EQ(text.count(u'\f'), pages) << n;
        EXPECT_TRUE(text.contains(QStringLiteral("Seite %1 von %1").arg(pages))) << n;
    }
}

TEST(Report, VerdictBoxAndBand)
{
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils missing";
    // The reference: the varistor itself, as a saved CRV holds it (volt, ampere).
    TReference curve;
    curve.file = "/daten/ref/Gut_0001.crv";
    const TReportInput good = varistorReport(5);
    for (int k = 0; k < good.points.Count(); ++k) {
        curve.U.push_back(good.points.U[k] * 1000);
        curve.I.push_back(good.points.I[k] * 1e-3);
    }
    struct Case {
        const char* what;
        double scale;  // the series' voltages against the reference's
        bool withReference;
        const char* verdict;
        const char* deviation;
    } cases[] = {
        {"no reference", 1, false, "–", nullptr},
        {"a second series inside", 1.02, true, "i.O.", "Größte Abweichung: +2,00 %"},
        {"another object", 1.3, true, "n.i.O.", "Größte Abweichung: +30,00 %"},
    };
    const TReferenceRule rule{10, 1e-3, 1e-6, 3};
    for (const Case& c : cases) {
        TReportInput in = varistorReport(5, c.scale);
        if (c.withReference)
            in.reference = TReportReference{curve, Compare(curve, in.points, rule)};
        const Pdf pdf(ReportPdfBytes(in));
        const QString text = pdf.text();
        const auto box = text.indexOf("Urteil");
        ASSERT_GE(box, 0) << c.what;
        EXPECT_TRUE(QRegularExpression("Urteil\\s+" + QRegularExpression::escape(QString::fromUtf8(c.verdict)) + "\\s")
                        .match(text)
                        .hasMatch())
            << c.what << "\n" << text.mid(box, 400).toStdString();
        if (c.deviation) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.deviation))) << c.what;
            EXPECT_TRUE(text.contains("Gut_0001.crv")) << c.what;
            EXPECT_TRUE(text.contains(QString::fromUtf8("Toleranz: ±10,0 %"))) << c.what;
        }
        // The band: its light grey area in the chart only with a reference.
        const int band = pdfcheck::bandPixels(pdfcheck::firstPage(pdf.file));
        EXPECT_EQ(band > 200, c.withReference) << c.what << " " << band;
    }
}

// English throughout: no German text the program translates appears in the report,
// apart from words spelled alike in both languages; the operator's data is English here.
TEST(Report, EnglishCarriesNoGermanText)
{
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils missing";
    QTemporaryDir languages;
    SetLanguageDirectory(languages.path());
    ApplyLanguage(1033);
    TReportInput in = varistorReport(5, 1.3);
    TReference curve{"ref.crv", {400, 450, 470}, {1e-5, 1e-4, 1e-3}};
    const TReferenceRule rule{10, 1e-3, 1e-6, 3};
    in.reference = TReportReference{curve, Compare(curve, in.points, rule)};
    const QString text = Pdf(ReportPdfBytes(in)).text();
    ApplyLanguage(1031);
    ASSERT_TRUE(text.contains("Test report")) << text.left(2000).toStdString();
    ASSERT_TRUE(text.contains("Page 1 of 2"));

    QFile english(ORVEX_SOURCE_DIR "/frame/languages/1033.lng");
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    QHash<QString, QString> translation;
    for (const QString& line : FromAnsi(english.readAll()).split("\r\n"))
        if (line.contains('=')) translation[line.left(line.indexOf('='))] = line.mid(line.indexOf('=') + 1);
    const QRegularExpression literal(R"re(TranslateText\(\s*QStringLiteral\(\s*"((?:[^"\\]|\\.)*)")re");
    QSet<QString> german;
    for (const char* folder : {"app", "frame", "scope", "links", "station", "windows", "dialogs", "params", "results", "chart"}) {
        QDirIterator it(QString(ORVEX_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            for (auto m = literal.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();) {
                // The words of the text, without mark-up, placeholders and signs.
                QString t = m.next().captured(1);
                t.remove(QRegularExpression("<[^>]*>|%\\d")).replace("\\\"", "\"");
                t = t.simplified().remove(QRegularExpression("^[\\s:.,;!?-]+|[\\s:.,;!?…-]+$"));
                const QString en = translation.value(MakeIdentifier(t)).simplified();
                if (t.size() < 3 || en.compare(t, Qt::CaseInsensitive) == 0 || en.startsWith(t + " ")) continue;
                german << t;
            }
        }
    }
    ASSERT_GT(german.size(), 50);
    for (const QString& t : german)
        EXPECT_FALSE(QRegularExpression("(^|[^\\w])" + QRegularExpression::escape(t) + "($|[^\\w])").match(text).hasMatch())
            << "German \"" << t.toStdString() << "\" in the English report";
}
