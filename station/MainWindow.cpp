#include "MainWindow.h"

#include "MessageWindow.h"
#include "Startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

namespace orvex {
namespace {
QPointer<TFoOrvex> instance;
}

TFoOrvex* FoOrvex() { return instance; }

TFoOrvex::TFoOrvex(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FoOrvex"));
    setWindowTitle(Startup().ProductInfo);
    instance = this;
}

void TFoOrvex::closeEvent(QCloseEvent* e)
{
    if (!ending_) {
        // The close button asks for the end; the end sequence closes the window.
        e->ignore();
        ShowProgramEnd();
        return;
    }
    e->accept();
}

void TFoOrvex::ProgramEndSequence()
{
    if (ending_) return;
    ending_ = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this) w->close();
    close();
    QApplication::quit();
}

}  // namespace orvex
