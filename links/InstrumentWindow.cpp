#include "InstrumentWindow.h"

#include <QPointer>

namespace orvex {
namespace {
QPointer<TFoMessgeraet> instance;
}

TFoMessgeraet* FoMessgeraet() { return instance; }

TFoMessgeraet::TFoMessgeraet(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FoMessgeraet"));
    setWindowTitle(QStringLiteral("Orvex"));
    instance = this;
}

}  // namespace orvex
