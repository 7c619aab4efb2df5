#pragma once
// The main window's top bar: the storage fields, the display switches, the readouts
// at the characteristic point, the activity lamp, the station's standing state and
// the buttons. Two rows, so that it fits a 1024-pixel screen.
#include "Translate.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace orvex {

class TTopBar : public QWidget {
    Q_OBJECT
public:
    explicit TTopBar(QWidget* parent = nullptr);

    // The state field, in this order: a standing state (the instrument's line, the
    // panel's line; a trip or fault that stays until the next start); "Gespeichert:
    // <name>" for 5 s after a save; otherwise what the station waits for. Each follows
    // the language.
    void SetLinkState(const TShownText& text);
    void SetPanelState(const TShownText& text);
    void SetTripState(const TShownText& text);
    void ShowSaved(const QString& name);
    enum class TWaitFor { Nothing, Element, Start };
    void SetWaitingFor(TWaitFor what);
    static constexpr int kSavedMs = 5000;
    QString StateText() const;   // the standing states, empty when there is none
    QString StateField() const;  // what the field shows
    // The comparison with a reference characteristic; empty hides it.
    void SetVerdict(const QString& text, const char* colour);
    // The figures of the characteristic on screen (empty: none reached) and the series
    // still waiting for the archive.
    void SetFigures(const QString& text);
    void SetArchivePending(int count);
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
    QLabel* Figures = nullptr;
    QPushButton* Speichernbtn = nullptr;
    QPushButton* XYTbtn = nullptr;
    QPushButton* Printbtn = nullptr;
    QPushButton* Endebtn = nullptr;

private:
    void showState();
    void showFigures();
    QString figures_;
    int archivePending_ = 0;
    TShownText link_, panel_, trip_;
    QString saved_, verdictKey_;
    TWaitFor waitFor_ = TWaitFor::Nothing;
    QTimer savedTimer_;
    QLabel* pathLabel_ = nullptr;
    QLabel* indexLabel_ = nullptr;
};

}  // namespace orvex
