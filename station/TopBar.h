#pragma once
// The main window's top bar: the storage fields, the display switches, the readouts
// at the characteristic point, the activity lamp, the station's standing state and
// the buttons. Two rows, so that it fits a 1024-pixel screen.
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace orvex {

// The station's standing states, one slot each; the field shows those that are set,
// in this order.
enum class TStanding { Instrument, Panel, Trip, Count };

class TTopBar : public QWidget {
    Q_OBJECT
public:
    explicit TTopBar(QWidget* parent = nullptr);

    // Sets or (with an empty text) clears one standing state: a line that is down, a
    // trip or fault that stays until the next start.
    void SetState(TStanding slot, const QString& text);
    QString State(TStanding slot) const { return states_[size_t(slot)]; }
    // What the state field shows (empty: hidden).
    QString StateText() const;
    // The comparison with a reference characteristic; empty hides it.
    void SetVerdict(const QString& text, const char* colour);
    void SetLamp(const char* colour);
    // Readout and panel fonts follow the window's width.
    void Scale(int windowWidth);
    // The texts in the current language.
    void Retranslate();

    QLineEdit* Testpfad = nullptr;
    QToolButton* TestpfadButton = nullptr;
    QLineEdit* Testheader = nullptr;
    QSpinBox* LfdNr = nullptr;
    QCheckBox* CursorCheck = nullptr;
    QCheckBox* CheckKennlinieanzeigen = nullptr;
    QLabel* StromMax = nullptr;
    QLabel* SpannungMax = nullptr;
    QLabel* aktivlabel = nullptr;
    QLabel* Zustand = nullptr;
    QLabel* Verdict = nullptr;
    QPushButton* Speichernbtn = nullptr;
    QPushButton* XYTbtn = nullptr;
    QPushButton* Printbtn = nullptr;
    QPushButton* Endebtn = nullptr;

private:
    void showState();
    std::array<QString, size_t(TStanding::Count)> states_;
    QString verdictKey_;
    QLabel* pathLabel_ = nullptr;
    QLabel* indexLabel_ = nullptr;
};

}  // namespace orvex
