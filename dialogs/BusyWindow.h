#pragma once
// The busy window: a small blue window on top that names what is being done in its
// title and plays a little animation (the shell's file-operation animations, drawn by
// the program itself).
#include <QTimer>
#include <QWidget>

namespace orvex {

class TAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TAnimation(QWidget* parent = nullptr);
    void Open(int number);  // 1 find folder … 5 copy file … 8 delete file
    void Play();
    void Stop();            // and back to the first frame
    int Number() const { return number_; }
    int Frame() const { return frame_; }
    bool Playing() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int number_ = 0;
    int frame_ = 0;
    QTimer timer_;
};

class TANIForm : public QWidget {
    Q_OBJECT
public:
    explicit TANIForm(QWidget* parent = nullptr);
    void ShowBusy(const QString& text, int animation);
    void HideBusy();
    TAnimation* Player() const { return Animate1; }

private:
    TAnimation* Animate1 = nullptr;
};

// The one busy window of the program, made on first use.
TANIForm* BusyWindow();
void ShowBusy(const QString& text, int animation);
void HideBusy();

}  // namespace orvex
