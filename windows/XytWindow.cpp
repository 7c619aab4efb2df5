#include "XytWindow.h"

#include "ProgramEnd.h"
#include "Records.h"
#include "Translate.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvex {

TXytAxes XytAxes(const TSample& R, bool ac, bool negative)
{
    TXytAxes a;
    const QString prefix = negative ? QStringLiteral("-") : QString();
    // AC spans 1.01 times the range on both sides of zero, DC spans zero to the range. Steps are a
    // tenth of the range, with one decimal only up to 10. For example, AC with range 5 gives -5.05
    // to 5.05 in steps of 0.5.
    auto vertical = [&](TChartAxis& axis, double range, const std::string& unit) {
        axis.minimum = ac ? -1.01 * range : 0.0;
        axis.maximum = ac ? 1.01 * range : range;
        axis.increment = range / 10;
        axis.decimals = range > 10 ? 0 : 1;
        axis.prefix = prefix;
        axis.title = QString::fromStdString(unit);
    };
    vertical(a.left, R.BereichI, R.EinheitI);
    vertical(a.right, R.BereichU, R.EinheitU);
    a.bottom.minimum = 0;
    a.bottom.maximum = R.DauerMs;
    // Records longer than 20 ms get 2 ms steps, shorter ones get 1 ms.
    a.bottom.increment = R.DauerMs > 20 ? 2 : 1;
    a.bottom.decimals = 0;
    a.bottom.title = QStringLiteral("ms");
    return a;
}

TFoXYT::TFoXYT(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FoXYT"));
    auto retranslate = [this] { setWindowTitle(TranslateDesign(QStringLiteral("FoXYT"), QStringLiteral("X-Y-T Darstellung"))); };
    retranslate();
    connect(&Translator(), &TTranslator::languageChanged, this, retranslate);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    UrChart = new TXyChart(this);
    UrChart->setObjectName(QStringLiteral("UrChart"));
    UrChart->SetSeriesCount(2);
    UrChart->BackWall = Qt::black;
    UrChart->Right().visible = true;
    UrChart->Left().title = QStringLiteral("I");
    UrChart->Right().title = QStringLiteral("U");
    UrChart->Bottom().title = QStringLiteral("ms");
    for (int k = 0; k < 2; ++k) {
        TChartSeries& s = UrChart->Series(k);
        // Each series is reset to defaults first; only the second is drawn against the right axis.
        s = TChartSeries();
        s.title = QStringLiteral("Series%1").arg(k + 1);
        s.onRight = k == 1;
    }
    layout->addWidget(UrChart);
    resize(800, 400);
}

void TFoXYT::DrawXYT(const TSample& R, bool ac, bool negative, const QColor& currentColour, const QColor& voltageColour)
{
    // Once program end is requested, nothing is drawn.
    if (ProgramEndRequested) return;
    const TXytAxes axes = XytAxes(R, ac, negative);
    UrChart->Left() = axes.left;
    UrChart->Right() = axes.right;
    UrChart->Bottom() = axes.bottom;
    UrChart->Left().labelColor = currentColour;
    UrChart->Right().labelColor = voltageColour;
    TChartSeries& current = UrChart->Series(0);
    TChartSeries& voltage = UrChart->Series(1);
    current.color = currentColour;
    voltage.color = voltageColour;
    current.x = voltage.x = R.T.data();
    current.y = R.I.data();
    voltage.y = R.U.data();
    current.count = voltage.count = R.Samplesize;
    UrChart->Refresh();
}

void TFoXYT::Clear()
{
    UrChart->Series(0).count = 0;
    UrChart->Series(1).count = 0;
    UrChart->Refresh();
}

void TFoXYT::keyPressEvent(QKeyEvent* e)
{
    // Only a bare Escape hides the window; Escape with a modifier goes to the main window like any
    // other key.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    emit keyForMain(e);
}

}  // namespace orvex
