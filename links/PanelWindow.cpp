#include "PanelWindow.h"

#include <QPointer>

namespace orvex {
namespace {
QPointer<TFoBedienpanel> instance;
}

TFoBedienpanel* FoBedienpanel() { return instance; }

TFoBedienpanel::TFoBedienpanel(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FoBedienpanel"));
    setWindowTitle(QStringLiteral("Bedienpanel"));
    instance = this;
}

}  // namespace orvex
