#pragma once
// The language window ("Sprachauswahl"): one row per language file; OK or a double
// click chooses the row's language.
#include <QDialog>

class QTableWidget;
class QPushButton;

namespace orvex {

class TVxTranslator : public QDialog {
    Q_OBJECT
public:
    explicit TVxTranslator(QWidget* parent = nullptr);
    // Shows the window modally on the row of the current language; the chosen LCID, or
    // the current one when the window is cancelled.
    int ChooseLanguage();
    QTableWidget* Grid() const { return Localesview; }

private:
    void retranslate();
    QTableWidget* Localesview = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* ESCBtn = nullptr;
};

// The window, made at start (after the language files are set up) and kept until the
// program ends.
void CreateLanguageWindow();
void DestroyLanguageWindow();
TVxTranslator* LanguageWindow();
int ChooseLanguage();
// The whole dialogue: choose, apply, store PROGRAMM/Language.
void SelectLanguage();

}  // namespace orvex
