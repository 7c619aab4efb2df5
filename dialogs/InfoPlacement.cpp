/*
 * Keeps one replaceable area source and places companion windows from it. InfoWindowGeometry asks
 * the source on every call, so an area set once by SetInfoArea follows later changes of the main
 * window. The rectangle is clamped to the area first, then to the primary screen's available
 * geometry, so the screen wins.
 */
#include "InfoPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace orvex {
namespace {
std::function<QRect()>& areaSource()
{
    static std::function<QRect()> source;
    return source;
}
}  // namespace

void SetInfoArea(std::function<QRect()> area) { areaSource() = std::move(area); }

QRect InfoWindowGeometry(int left, QSize size)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect area = areaSource() ? areaSource()() : QRect();
    if (!area.isValid()) return QRect(QPoint(left, desk.bottom() + 1 - 401), size);
    // Example: area left 100 and bottom 599, size 300 x 200, left 20: top-left (120, 400).
    QRect r(QPoint(area.left() + left, area.bottom() + 1 - size.height()), size);
    // Within the area where it fits, on the screen in any case.
    if (r.right() > area.right()) r.moveRight(std::max(area.right(), area.left() + size.width() - 1));
    if (r.top() < area.top()) r.moveTop(area.top());
    if (r.right() > desk.right()) r.moveRight(desk.right());
    if (r.left() < desk.left()) r.moveLeft(desk.left());
    if (r.bottom() > desk.bottom()) r.moveBottom(desk.bottom());
    return r;
}

}  // namespace orvex
