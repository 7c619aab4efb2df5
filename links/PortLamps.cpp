#include "PortLamps.h"

#include <QHBoxLayout>
#include <QTimer>

namespace orvex {

TPortLamps::TPortLamps(QWidget* parent) : QWidget(parent)
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 2, 4, 2);
    auto lamp = [&](const QString& caption) {
        auto* dot = new QLabel;
        dot->setFixedSize(12, 12);
        l->addWidget(dot);
        l->addWidget(new QLabel(caption));
        return dot;
    };
    tx_ = lamp(QStringLiteral("Tx"));
    rx_ = lamp(QStringLiteral("Rx"));
    active_ = lamp(QStringLiteral("aktiv"));
    l->addStretch();
    paint(tx_, "#400");
    paint(rx_, "#400");
    paint(active_, "#040");
}

void TPortLamps::paint(QLabel* lamp, const char* color)
{
    lamp->setStyleSheet(QStringLiteral("border-radius: 6px; background: %1;").arg(QLatin1String(color)));
}

void TPortLamps::Sent()
{
    paint(tx_, "red");
    QTimer::singleShot(100, tx_, [this] { paint(tx_, "#400"); });
}

void TPortLamps::Received()
{
    paint(rx_, "red");
    QTimer::singleShot(100, rx_, [this] { paint(rx_, "#400"); });
}

void TPortLamps::SetConnected(bool on) { paint(active_, on ? "lime" : "#040"); }

}  // namespace orvex
