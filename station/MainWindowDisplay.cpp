// The main window's display: the chart's styling and axes, drawing a record, the
// freeze by click and the cursor readout.
#include "MainWindow.h"

#include "Display.h"
#include "Export.h"
#include "DisplayLoop.h"
#include "MeasurementState.h"
#include "ProgramEnd.h"
#include "Records.h"
#include "SettingsPanel.h"
#include "TextFunctions.h"
#include "TopBar.h"
#include "Translate.h"
#include "XyChart.h"

#include <QCheckBox>
#include <QLabel>

namespace orvex {

// Sets up and fills the main XY chart. StyleChart applies the options' colours and turns series on
// or off, and ShowPanel copies a panel view's ranges onto the axes. DrawRecord loads one record as
// the live curve, together with a snapshot of the stored characteristic points, then judges them
// and redraws. The limit lines, the reference series and the characteristic points are rebuilt
// when ranges or units change, so every series stays in the display's units. The cursor readout
// keeps the last mouse position so a new record can refresh it, and a click toggles a freeze that
// the next StyleChart lifts.
void TFoOrvex::ClearCurves(bool limitLinesToo)
{
    xyChart->Series(TXyChart::XY).count = 0;
    xyChart->Series(TXyChart::Kennlinie).count = 0;
    kennU_.clear();
    kennI_.clear();
    // Judged again on the now empty points, so the verdict and point colours match the cleared
    // curve instead of the points just removed.
    judgeCharacteristic();
    showFigures();
    if (limitLinesToo) xyChart->Series(TXyChart::Grenzen).count = 0;
    hideReadout();  // it would name a point of a curve no longer shown
    xyChart->Refresh();
}

QString TFoOrvex::StromMaxText() const { return top_->StromMax->text(); }
QString TFoOrvex::SpannungMaxText() const { return top_->SpannungMax->text(); }

void TFoOrvex::ToggleDisplay()
{
    // The frozen text is chosen after the toggle, so it reads the new state: stopped shows the
    // hint, running clears it.
    display_->SetAnzeigeLaeuft(!display_->AnzeigeLaeuft());
    // A frozen display says so, and how to go on.
    xyChart->FrozenText =
        display_->AnzeigeLaeuft() ? QString() : TranslateText(QStringLiteral("Anzeige angehalten – Klick setzt fort"));
    xyChart->update();
    top_->setFocus();
}

// The limit lines follow the ranges from the moment they are known, not only from the
// first record on.
void TFoOrvex::updateLimitLines()
{
    const TMeasurementState& m = Measurement();
    // The series keeps pointers into the member limits_, so they stay valid until the next call
    // rebuilds it.
    limits_ = MakeLimitLines(m.Wechselspannung, m.SpannungsGrenze, m.StromGrenze);
    TChartSeries& g = xyChart->Series(TXyChart::Grenzen);
    g.x = limits_.X;
    g.y = limits_.Y;
    g.count = limits_.count;
}

void TFoOrvex::StyleChart()
{
    if (ProgramEndRequested) return;
    const TMeasurementOptions& o = Options();
    xyChart->BackWall = o.Farbescope;
    xyChart->PanelColor = o.FarbeScopepanel;
    xyChart->GridColor = o.FarbeGrid;
    xyChart->AxisColor = Qt::white;
    xyChart->TitleColor = Qt::white;
    xyChart->ShowTitle = false;  // the title is seen only in pictures and prints
    xyChart->Left().labelColor = o.FarbeSkalay;
    xyChart->Bottom().labelColor = o.FarbeSkalaX;
    top_->StromMax->setStyleSheet(QStringLiteral("background: black; padding: 2px 6px; color: %1;").arg(o.FarbeSkalay.name()));
    top_->SpannungMax->setStyleSheet(QStringLiteral("background: black; padding: 2px 6px; color: %1;").arg(o.FarbeSkalaX.name()));
    MouseStrom->setStyleSheet(QStringLiteral("background: black; color: %1;").arg(o.FarbeSkalay.name()));
    MouseSpannung->setStyleSheet(QStringLiteral("background: black; color: %1;").arg(o.FarbeSkalaX.name()));
    xyChart->Series(TXyChart::XY).color = o.FarbeDCansteigend;
    xyChart->Series(TXyChart::Grenzen).color = o.FarbeGrenzwerte;
    xyChart->Series(TXyChart::Kennlinie).color = o.FarbeKennlinie;
    xyChart->Series(TXyChart::XY).active = true;
    xyChart->Series(TXyChart::Grenzen).active = true;
    xyChart->Series(TXyChart::Kennlinie).active = o.KennlinieAnzeigen;
    // The reference: a light line and a lighter shade on the screen's grey.
    xyChart->Series(TXyChart::Referenz).color = QColor(210, 210, 210);
    xyChart->Series(TXyChart::Referenz).active = true;
    xyChart->Series(TXyChart::Band).color = QColor(255, 255, 255, 55);
    xyChart->Series(TXyChart::Band).active = true;
    // Per-point colours apply only with a reference and a judged colour list; otherwise the
    // characteristic takes its single colour.
    xyChart->Series(TXyChart::Kennlinie).colors = reference_ && !kennColors_.empty() ? kennColors_.data() : nullptr;
    xyChart->FrozenText.clear();
    xyChart->Refresh();
    // A restyle always resumes a frozen display. display_ may still be null when styling happens
    // before it exists.
    if (display_) display_->SetAnzeigeLaeuft(true);
}

void TFoOrvex::DrawRecord(TSample& R)
{
    if (ProgramEndRequested) return;
    const TMeasurementState& m = Measurement();
    const TMeasurementOptions& o = Options();
    const TPanelView& v = control_.View();
    const int N = R.Samplesize;
    // KIndex is clamped into the record, e.g. KIndex 500 with 200 samples gives K = 199, and a
    // negative index gives 0.
    const int K = std::clamp(R.KIndex, 0, std::max(0, N - 1));
    top_->StromMax->setText(FloatToTextDigits(R.I[K], v.stromNachkomma) + u' ' + QString::fromStdString(m.StromEinheit.get()));
    top_->SpannungMax->setText(FloatToTextDigits(R.U[K], v.spannungsNachkomma) + u' ' +
                               QString::fromStdString(m.SpannungsEinheit.get()));
    const bool ac = m.Wechselspannung;
    TChartSeries& xy = xyChart->Series(TXyChart::XY);
    if (ac) {
        xy.color = o.FarbeAC;
        xy.colors = nullptr;
    } else {
        TColouring c;
        // Masking drops the alpha byte and keeps 0xRRGGBB, the form ColourRecord receives.
        c.rising = o.FarbeDCansteigend.rgb() & 0xFFFFFFu;
        c.falling = o.FarbeDCabfallend.rgb() & 0xFFFFFFu;
        c.brightness = o.Helligkeitverwenden;
        c.brightnessMax = o.HelligkeitMaximal;
        ColourRecord(R, c);
        // The series points into R's vectors, so they must not be resized while the chart still
        // draws them.
        xy.colors = R.Farben.data();
    }
    updateLimitLines();
    xy.x = R.U.data();
    xy.y = R.I.data();
    xy.count = N;
    TChartSeries& k = xyChart->Series(TXyChart::Kennlinie);
    // Emptied before the optional refill, so an AC record or a switched-off option shows no stale
    // points.
    k.count = 0;
    kennU_.clear();
    kennI_.clear();
    if (o.KennlinieAnzeigen && !ac) {
        // A consistent copy of the store, newest point included.
        TKennpunkte::Snapshot snap = Acquisition().StoredPoints();
        kennU_ = std::move(snap.U);
        kennI_ = std::move(snap.I);
        kennEinheitU_ = std::move(snap.EinheitU);
        kennEinheitI_ = std::move(snap.EinheitI);
        // The snapshot carries its own units; they are converted in place to the display's units
        // before the series points at them.
        characteristicInDisplayUnits();
        k.x = kennU_.data();
        k.y = kennI_.data();
        k.count = int(kennU_.size());
    }
    // Judged here, on the window's time, never on the acquisition thread's.
    judgeCharacteristic();
    showFigures();
    xyChart->Refresh();
    // The readout names a point of the curve on screen: of the new one from now on.
    if (MouseStrom->isVisible()) cursorReadout(lastMouse_.x(), lastMouse_.y());
}

void TFoOrvex::hideReadout()
{
    MouseStrom->hide();
    MouseSpannung->hide();
    xyChart->markerVisible = false;
    xyChart->update();
}

void TFoOrvex::cursorReadout(int X, int Y)
{
    lastMouse_ = QPoint(X, Y);
    const bool running = Measurement().MessungAktiv;
    // Hidden when the cursor box is unchecked, or during a running measurement unless the options
    // allow the mouse readout while measuring.
    if (!top_->CursorCheck->isChecked() || (!options_.MausbeimMessen && running)) {
        hideReadout();
        return;
    }
    MouseStrom->adjustSize();
    MouseSpannung->adjustSize();
    // The current label sits 5 px right of and above the cursor, e.g. X=100, Y=200 and height 20
    // give (105, 175); the voltage label follows 5 px to its right.
    MouseStrom->move(X + 5, Y - 5 - MouseStrom->height());
    MouseSpannung->move(MouseStrom->geometry().right() + 5, MouseStrom->y());
    const TChartSeries& xy = xyChart->Series(TXyChart::XY);
    QPoint at;
    // No search happens outside the plot area; -1, from there or from NearestPoint, hides the
    // readout.
    const int i = xyChart->PlotRect().contains(X, Y) ? xyChart->NearestPoint(TXyChart::XY, X, Y, at) : -1;
    if (i < 0) {
        hideReadout();
        return;
    }
    const TPanelView& v = control_.View();
    MouseStrom->setText(FloatToTextDigits(xy.y[i], v.stromNachkomma) + u' ' +
                        QString::fromStdString(Measurement().StromEinheit.get()));
    MouseSpannung->setText(FloatToTextDigits(xy.x[i], v.spannungsNachkomma) + u' ' +
                           QString::fromStdString(Measurement().SpannungsEinheit.get()));
    MouseStrom->show();
    MouseSpannung->show();
    xyChart->markerVisible = true;
    xyChart->markerPoint = at;
    xyChart->markerMouse = QPoint(X, Y);
    xyChart->update();
}

void TFoOrvex::ShowPanel(const TPanelView& view)
{
    panel_->Show(view);
    // The panel is shown even before the chart exists; only the axis work needs it.
    if (!xyChart) return;
    TChartAxis& x = xyChart->Bottom();
    TChartAxis& y = xyChart->Left();
    x.minimum = view.xMin;
    x.maximum = view.xMax;
    x.increment = view.xIncrement;
    x.title = view.xTitle;
    y.minimum = view.yMin;
    y.maximum = view.yMax;
    y.increment = view.yIncrement;
    y.title = view.yTitle;
    updateLimitLines();
    if (reference_) updateReferenceSeries();  // the reference follows the ranges
    characteristicInDisplayUnits();          // and so do the characteristic's points
    xyChart->Refresh();
}

void TFoOrvex::characteristicInDisplayUnits()
{
    const TMeasurementState& m = Measurement();
    std::string u = m.SpannungsEinheit.get(), i = m.StromEinheit.get();
    // When both units already match, nothing happens; after a conversion the new units are stored,
    // so a second call changes nothing.
    if (u == kennEinheitU_ && i == kennEinheitI_) return;
    ConvertUnits(kennU_, kennI_, QString::fromStdString(kennEinheitU_), QString::fromStdString(kennEinheitI_),
                 QString::fromStdString(u), QString::fromStdString(i));
    kennEinheitU_ = std::move(u);
    kennEinheitI_ = std::move(i);
}

void TFoOrvex::hideReference(TXyChart& chart)
{
    chart.Series(TXyChart::Referenz).active = false;
    chart.Series(TXyChart::Band).active = false;
    chart.Series(TXyChart::Kennlinie).colors = nullptr;
    // Every series from index 5 up to SeriesCount is switched off as well.
    for (int k = 5; k < chart.SeriesCount(); ++k) chart.Series(k).active = false;
}

}  // namespace orvex
