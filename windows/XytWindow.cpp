#include "XytWindow.h"

namespace orvex {

TFoXYT::TFoXYT(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FoXYT"));
    setWindowTitle(QStringLiteral("X-Y-T"));
    resize(800, 400);
}

}  // namespace orvex
