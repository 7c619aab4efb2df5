#pragma once
// Where the companion windows (scope info, instrument, panel) open: at their own left
// offset inside the area the main window names (its chart's plotting area), with their
// bottom on the area's bottom, so that neither axis is covered. Without an area: the
// left offset at the bottom of the screen.
#include <QRect>

#include <functional>

namespace orvex {

void SetInfoArea(std::function<QRect()> area);
QRect InfoWindowGeometry(int left, QSize size);

}  // namespace orvex
