#include "AdcWindow.h"

#include "InfoPlacement.h"
#include "LineLog.h"
#include "Translate.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace orvex {
namespace {
QPointer<TFoADC> instance;
}

TFoADC* FoADC() { return instance; }

TFoADC::TFoADC(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FoADC"));
    auto retranslate = [this] { setWindowTitle(TranslateDesign(objectName(), QStringLiteral("Info"))); };
    retranslate();
    connect(&Translator(), &TTranslator::languageChanged, this, retranslate);
    Memo1 = new TLineLog(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    Memo1->setFocusPolicy(Qt::NoFocus);
    instance = this;
}

void TFoADC::LogLine(const QString& text) { Memo1->LogLine(text); }
QStringList TFoADC::Lines() const { return Memo1->Lines(); }

void TFoADC::ShowPlaced()
{
    setGeometry(InfoWindowGeometry(50, QSize(400, 400)));
    show();
}

void TFoADC::keyPressEvent(QKeyEvent* e)
{
    if (e->text().compare(QLatin1String("i"), Qt::CaseInsensitive) == 0) hide();
    e->accept();
}

}  // namespace orvex
