#pragma once
// The program's one non-modal message window: errors, notices, the standing system
// notice and the program-end message, each shown for a while and written to the log.
#include <QColor>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace orvex {

class TFoMsg : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Error, Notice, System, ProgramEnd };

    explicit TFoMsg(QWidget* parent = nullptr);

    void ShowMessage(Kind kind, const QString& text, int placement, bool stay);
    void ShowSysInfo(const QString& text);
    void ShowProgramEnd();
    void ReleaseMessage();
    void PlaceWindow(int placement);
    void StopTimeout();

    void SetDisplayTime(int ms) { displayTimeMs_ = ms; }
    int DisplayTime() const { return displayTimeMs_; }
    QString Text() const;
    Kind CurrentKind() const { return kind_; }

signals:
    void programEndRequested();
    // The window went away (time out, click), or the system made it the active window
    // although it takes no keys: either way the main window takes the keys again.
    void hidden();
    void activated();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool event(QEvent* e) override;

private:
    friend class TProgramEndHold;
    void present(Kind kind, const QString& text);
    void StartTimeout();
    void TimerEvent();

    QLabel* text_ = nullptr;
    QTimer timer_;
    Kind kind_ = Kind::Notice;
    int displayTimeMs_ = 2000;
    QString standingNotice_;
    int fehlerX_ = 0, fehlerY_ = 0, fehlerX1_ = 0, fehlerX2_ = 0;
};

// Holds the program-end sequence back while it exists: the end notice and what the
// caller shows stay on the screen (the scope set-up's 5-second pause); the sequence
// starts when the last hold ends, if the end was asked for.
class TProgramEndHold {
public:
    TProgramEndHold();
    ~TProgramEndHold();
    TProgramEndHold(const TProgramEndHold&) = delete;
    TProgramEndHold& operator=(const TProgramEndHold&) = delete;
};

// The one instance, created with the windows at start (or on demand).
TFoMsg* FoMsg();
void SetFoMsg(TFoMsg* window);

// Callable from any thread; the window is reached on the main thread.
void ShowError(const QString& text, int placement = 0, bool stay = false);
void ShowInfo(const QString& text, bool stay = false, int placement = 0);
void ShowSysInfo(const QString& text);
void ShowProgramEnd();
void ReleaseMessage();
// Turns "<BR>" (any letter case) into line breaks.
QString BreakLines(const QString& text);

}  // namespace orvex
