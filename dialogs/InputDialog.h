#pragma once
// The program's modal questions and its text input, in one dialog window: a prompt
// that renders simple mark-up ("<BR>", bold, colour), and for the input a text field
// that a barcode reader on a serial port can fill. Every dialog is written to the log.
#include <QByteArray>
#include <QDialog>
#include <QSerialPort>
#include <QTimer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvex {

class TFoEingabe : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Input, Question, Warning, Notice };
    static constexpr int kBarcodeLimit = 256;  // characters kept before a line end
    static constexpr int kBarcodeConfirmMs = 500;

    TFoEingabe(Kind kind, const QString& prompt, const QString& value, int left = 0, int top = 0,
               const QString& barcodePort = {}, QWidget* parent = nullptr);
    ~TFoEingabe() override;
    QString Text() const;
    QString PortProblem() const;  // why the barcode reader could not be opened, if so

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int result) override;

private:
    void layoutOnce();
    void barcodeRead();

    Kind kind_;
    int left_, top_;
    QString barcodePort_;
    bool laidOut_ = false;
    bool shown_ = false;
    QLabel* Label1 = nullptr;
    QLabel* Warnschild = nullptr;
    QLineEdit* StrEdit = nullptr;
    QPushButton* ESCBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QLabel* portProblem_ = nullptr;
    QLabel* outputOn_ = nullptr;  // shown while the station's output is on
    friend void ShowHighVoltageOn(bool on);
    QSerialPort BCReader;
    QByteArray BarcodeBuffer;
    bool scanned_ = false;  // a whole line came: later input is ignored
    QTimer confirm_;
};

// A name (file, test, title) inside a prompt: shown as written. Prompts render the
// program's own mark-up ("<BR>", bold), so "A&B<i>x" would otherwise lose characters.
QString AsWritten(const QString& name);

// The dialog open at the moment, if any (the message window keeps it in front).
QDialog* OpenDialog();

// Whether the station's output is on: every question shows it while it is, since S in a
// question is text and does not switch the output off.
void ShowHighVoltageOn(bool on);

// The red "Hochspannung ein" sign with its hint (Esc, then S), for a window where S is
// text; `compact` for a tool bar ("HV ein").
QLabel* NewHighVoltageSign(QWidget* parent, bool compact = false);
// Shows or hides that sign in any window of the program, over a corner clear of `field`.
void ShowHighVoltageSign(QWidget* window, bool shown, const QWidget* field = nullptr);

// True with the field's text in `value` on OK, Enter or a barcode; false (value kept)
// on cancel. `left`/`top` above 0 place the dialog; `barcodePort` names a serial port.
bool EingabeText(const QString& prompt, QString& value, int left = 0, const QString& barcodePort = {}, int top = 0);
bool FrageJaNein(const QString& prompt);     // Enter: yes
bool AchtungJaNein(const QString& prompt);   // Enter: no; only "Ja" says yes
void HinweisWeiter(const QString& prompt);   // "Weiter", Enter or the close box

}  // namespace orvex
