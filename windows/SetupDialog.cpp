#include "SetupDialog.h"

namespace orvex {

TFoOrvexSetup::TFoOrvexSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FoOrvexSetup"));
    setWindowTitle(QStringLiteral("Einstellungen"));
}

}  // namespace orvex
