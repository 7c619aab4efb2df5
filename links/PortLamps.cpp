/*
 * Draws three lamp dots with captions under a serial window. Transmit and receive flash red for
 * 100 ms on each Sent or Received call, and the connection lamp stays lime while
 * SetConnected(true) holds. Captions keep their German text so that Retranslate can translate them
 * again for any language.
 */
#include "PortLamps.h"

#include "Translate.h"

#include <QHBoxLayout>
#include <QTimer>

namespace orvex {

TPortLamps::TPortLamps(QWidget* parent) : QWidget(parent)
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 2, 4, 2);
    auto lamp = [&](const char* caption) {
        auto* dot = new QLabel;
        dot->setFixedSize(12, 12);
        l->addWidget(dot);
        auto* text = new QLabel(QString::fromUtf8(caption));
        captions_.push_back({text, caption});
        l->addWidget(text);
        return dot;
    };
    tx_ = lamp("Tx");
    rx_ = lamp("Rx");
    active_ = lamp("aktiv");
    l->addStretch();
    paint(tx_, "#400");
    paint(rx_, "#400");
    paint(active_, "#040");
}

void TPortLamps::Retranslate(const QString& window)
{
    for (const auto& [label, german] : captions_) label->setText(TranslateDesign(window, QString::fromUtf8(german)));
}

void TPortLamps::paint(QLabel* lamp, const char* color)
{
    lamp->setStyleSheet(QStringLiteral("border-radius: 6px; background: %1;").arg(QLatin1String(color)));
}

void TPortLamps::Sent()
{
    paint(tx_, "red");
    // The label is the timer's context, so the reset is dropped if the label is gone; a second
    // call within 100 ms schedules another reset.
    QTimer::singleShot(100, tx_, [this] { paint(tx_, "#400"); });
}

void TPortLamps::Received()
{
    paint(rx_, "red");
    QTimer::singleShot(100, rx_, [this] { paint(rx_, "#400"); });
}

void TPortLamps::SetConnected(bool on) { paint(active_, on ? "lime" : "#040"); }

}  // namespace orvex
