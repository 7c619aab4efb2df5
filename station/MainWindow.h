#pragma once
// The main window of the station.
#include <QMainWindow>

namespace orvex {

class TFoOrvex : public QMainWindow {
    Q_OBJECT
public:
    explicit TFoOrvex(QWidget* parent = nullptr);

    // Runs once after the end of the program was requested: switches the station
    // off, closes the links and the windows, and ends the application.
    void ProgramEndSequence();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool ending_ = false;
};

TFoOrvex* FoOrvex();

}  // namespace orvex
