#pragma once
// The setup dialog: display colours and brightness (applied to the chart at once),
// storage switches, the scope's sample frequencies and record durations, and the
// method of the maximum search. Not modal; closing only hides it.
#include <QComboBox>
#include <QDialog>

#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace orvex {

// A colour pick list: the standard colours, and a stored colour that is not among
// them as an entry of its own, so that it is kept.
class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);
    void SetColor(const QColor& c);
    QColor Color() const;
    void Retranslate();  // the names of the standard colours
};

class TFoOrvexSetup : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> styleChart;       // the main chart with the global values
        std::function<void()> saveChartLayout;
        std::function<void()> applySetup;       // the scope is set up anew, the chart restyled
        std::function<QString()> dataPath;
        std::function<bool()> allePunkte;
        std::function<void(bool)> setAllePunkte;
    };

    explicit TFoOrvexSetup(QWidget* parent = nullptr);
    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    void ShowSetup();        // fills the controls and shows the dialog
    void FormShow();
    void UpdatePreview();
    void Farbenaendern();
    // False with the reason when a frequency text cannot be used: nothing changed,
    // nothing written.
    bool SaveSettings(QString* error = nullptr);
    void CloseBtnClick();
    bool Loading = false;

    // The controls, named as the settings they edit.
    QCheckBox* checkhelligkeit = nullptr;
    QSlider* Edithelligkeit = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QCheckBox* CheckAllepunkte = nullptr;
    TColorBox* EDITFarbeDCansteigend = nullptr;
    TColorBox* EditFarbeDCabfallend = nullptr;
    TColorBox* EditFarbeAC = nullptr;
    TColorBox* EditFarbeKennlinie = nullptr;
    TColorBox* EditFarbeSkalax = nullptr;
    TColorBox* EditfarbeSkalay = nullptr;
    TColorBox* EditFarbePanel = nullptr;
    TColorBox* EditFarbeScope = nullptr;
    TColorBox* editFarbeGrenzwerte = nullptr;
    TColorBox* EditFarbeGrid = nullptr;
    QCheckBox* CheckTiteleingeben = nullptr;
    QCheckBox* checkdateiautomatik = nullptr;
    QCheckBox* CheckSpeichernalsjpg = nullptr;
    QCheckBox* checkSpeichernletztesBild = nullptr;
    QCheckBox* checkspeichernalsxls = nullptr;
    QCheckBox* SpeichernalsCRV = nullptr;
    QCheckBox* checkPDFBericht = nullptr;
    QComboBox* EditSamplefreqDC = nullptr;
    QComboBox* EditSamplefreqAC = nullptr;
    QSpinBox* EdittimeDC = nullptr;
    QSpinBox* EditTimeAC = nullptr;
    QComboBox* EditMaxwerterkennung = nullptr;
    QPushButton* CloseBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void retranslate();
    bool handleKey(int key);
    int brightness() const;  // the slider's value as HelligkeitMaximal, 0 to 255
    Hooks hooks_;
    QGroupBox* darstellung_ = nullptr;
    QGroupBox* datenablage_ = nullptr;
    QGroupBox* samplerate_ = nullptr;
    QList<QLabel*> labels_;
};

}  // namespace orvex
