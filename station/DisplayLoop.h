#pragma once
// The display loop on Qt's event loop: the acquisition thread signals each published
// record through an event descriptor; the main thread draws the newest one as soon
// as it is free, skips older ones, and never spins. Frames are spaced at least
// kMinFrameMs apart; a record published in between is drawn when that time is up.
#include <QObject>
#include <QTimer>

#include <functional>

class QSocketNotifier;

namespace orvex {

class TDisplayLoop : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinFrameMs = 15;

    explicit TDisplayLoop(std::function<void(int slot)> draw, QObject* parent = nullptr);
    ~TDisplayLoop() override;

    // Process priority class and affinity from ProgPriority and ProgAffinityf;
    // a refusal by the system is no error.
    static void ApplyProcessPriority(int progPriority, int affinityMask);

    bool AnzeigeLaeuft() const { return running_; }
    void SetAnzeigeLaeuft(bool on);
    void Stop();

private:
    void tryDraw();

    std::function<void(int)> draw_;
    QSocketNotifier* notifier_ = nullptr;
    int fd_ = -1;
    bool running_ = true;
    bool stopped_ = false;
    qint64 lastFrame_ = 0;
    QTimer spacing_;
};

}  // namespace orvex
