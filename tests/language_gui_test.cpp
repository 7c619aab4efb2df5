// Choosing a language in the language window turns the open windows' texts, the next
// message and the next dialog into that language at once, and stores it.
#include "AdcWindow.h"
#include "ChartMenu.h"
#include "Config.h"
#include "InputDialog.h"
#include "InstrumentWindow.h"
#include "LanguageWindow.h"
#include "MainWindow.h"
#include "MessageWindow.h"
#include "PanelWindow.h"
#include "SettingsPanel.h"
#include "SettingsModel.h"
#include "TempStation.h"
#include "TopBar.h"
#include "Translate.h"
#include "XyChart.h"
#include "XytWindow.h"
#include "ArchiveWindow.h"
#include "BusyWindow.h"
#include "Catalog.h"
#include "ParamsWindow.h"
#include "ChartEditor.h"
#include "MainWindowFixture.h"
#include "SetupDialog.h"
#include "SourceTexts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace orvex;
using namespace orvex::testing;

namespace {

// Every text a window shows of its own: titles, captions, hints, list items, table
// headers, log lines, menus, the chart's series and axes. Field contents (the
// operator's own data) are left out.
QStringList shownTexts(QWidget* window)
{
    // Gathers every visible string of the window and its child widgets into one flat list, so that
    // later checks can look for a phrase without knowing which widget holds it.
    QStringList out;
    // Rich text is turned into plain text first, so tags never count as words. Every '&' is
    // removed, so "&Yes" is kept as "Yes". Empty or whitespace-only texts are dropped.
    auto add = [&out](QString t) {
        if (Qt::mightBeRichText(t)) {
            QTextDocument d;
            d.setHtml(t);
            t = d.toPlainText();
        }
        t.remove(u'&');
        if (!t.trimmed().isEmpty()) out << t;
    };
    // Held in a std::function so the lambda can call itself, which walks submenus to any depth.
    std::function<void(QAction*)> action = [&](QAction* a) {
        add(a->text());
        add(a->toolTip());
        if (a->menu())
            for (QAction* b : a->menu()->actions()) action(b);
    };
    // findChildren leaves out the window itself; the prepend makes its own title, tooltip and
    // actions count too.
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    for (QWidget* w : all) {
        // Only top-level widgets add a title, because a child's windowTitle is never on screen.
        if (w->isWindow()) add(w->windowTitle());
        add(w->toolTip());
        for (QAction* a : w->actions()) action(a);
        if (auto* l = qobject_cast<QLabel*>(w)) add(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) add(g->title());
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) add(c->itemText(i));
        if (auto* t = qobject_cast<QTableWidget*>(w))
            for (int c = 0; c < t->columnCount(); ++c) add(t->horizontalHeaderItem(c)->text());
        // Log lines bypass add: every line is kept as it is, blank ones and '&' included.
        if (auto* e = qobject_cast<QPlainTextEdit*>(w)) out << e->toPlainText().split(u'\n');
        // The chart draws these texts itself rather than through child widgets, so its series
        // titles, three axis titles and frozen text are read one by one.
        if (auto* c = qobject_cast<TXyChart*>(w)) {
            for (int k = 0; k < c->SeriesCount(); ++k) add(c->Series(k).title);
            for (const TChartAxis* a : {&c->Left(), &c->Bottom(), &c->Right()}) add(a->title);
            add(c->FrozenText);
        }
    }
    return out;
}

// The German texts of the program that English spells otherwise, each once.
QStringList germanOnly()
{
    // A text is kept only if, with tags and '&' removed and trimmed, it has at least 3 characters,
    // differs from its English form ignoring case, and is not listed yet. For example "Aus"
    // against "Off" is kept, while a name spelled the same in both languages is dropped.
    QStringList german;
    auto consider = [&german](const QString& text, const QString& english) {
        QString g = text;
        g.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).remove(u'&');
        g = g.trimmed();
        QString e = english;
        e.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).remove(u'&');
        if (g.size() < 3 || g.compare(e.trimmed(), Qt::CaseInsensitive) == 0 || german.contains(g)) return;
        german << g;
    };
    // Global texts go through TranslateText; the others go through TranslateDesign with the form
    // name "-".
    for (const TSourceText& t : SourceTexts(ORVEX_SOURCE_DIR))
        consider(t.text, t.global ? TranslateText(t.text, false) : TranslateDesign(QStringLiteral("-"), t.text));
    // The shipped configuration's own texts and the verdict.
    for (auto list : {TSettingList::Messraten, TSettingList::MessElemente})
        for (const QString& item : ShippedList(list)) consider(item, TranslateShipped(item, item));
    // One error text for each digit 0..9, the same range a reply's error digit can take.
    for (int d = 0; d < 10; ++d) consider(ShippedErrorText(d), TranslateShipped(ShippedErrorText(d), ShippedErrorText(d)));
    for (const char* v : {"i.O.", "n.i.O."}) consider(QString::fromLatin1(v), TranslateText(QString::fromLatin1(v), false));
    return german;
}

}  // namespace

// Each slot builds its own station and windows and ends by choosing 1031 again, so German is the
// current language when the next slot starts.
class LanguageGuiTest : public QObject {
    Q_OBJECT

    // Picks the language window's row of `lcid` and confirms with a double click.
    static void choose(int lcid)
    {
        // The language window is modal and Sprache1Click blocks while it is open, so the pick is
        // queued 100 ms ahead and runs inside its event loop. The row is matched on column 1. If
        // no TVxTranslator is the active modal widget when the timer fires, nothing is picked and
        // the caller's later checks fail.
        QTimer::singleShot(100, [lcid] {
            auto* w = qobject_cast<TVxTranslator*>(QApplication::activeModalWidget());
            if (!w) return;
            QTableWidget* grid = w->Grid();
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 1)->text().toInt() == lcid) {
                    grid->selectRow(r);
                    const QPoint at = grid->visualItemRect(grid->item(r, 0)).center();
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
                }
        });
    }

private slots:
    void englishAndBack()
    {
        TempStation station("[PROGRAMM]\r\nLanguage=1031\r\n");
        SetLanguageDirectory(station.dir.path() + "/Resource");
        // Written after SetLanguageDirectory so the language window lists it along with the
        // station's own files.
        TempStation::write(station.dir.path() + "/Resource/4711.lng", "[Global]\r\n");
        ApplyLanguage(1031);
        CreateLanguageWindow();
        // A file of no known language: its row stays empty, the LCID cell too.
        QTableWidget* grid = LanguageWindow()->Grid();
        // The checks expect English at row 1 and the unknown file at row 2.
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->item(2, 0)->text() + grid->item(2, 1)->text(), QString());
        QCOMPARE(grid->item(1, 1)->text(), QString("1033"));
        // Loaded before any window is built, so each window reads this station's settings.
        Options() = LoadMeasurementSettings();
        TFoOrvex main;
        TFoMessgeraet instrument;
        TFoBedienpanel panel;
        TFoMsg messages;
        // Set back to nullptr before the stack object `messages` goes out of scope.
        SetFoMsg(&messages);
        TFoXYT xyt;
        TFoADC adc;
        main.BindWindows(&instrument, &panel, &adc, &xyt);
        main.show();
        QCOMPARE(main.TopBar()->Speichernbtn->text(), QString("Speichern"));

        // Queued first, because the click below opens the modal window and returns only after the
        // double click has confirmed the pick.
        choose(1033);
        main.Sprache1Click();
        QCOMPARE(CurrentLanguage(), 1033);
        // The choice is written to the station's configuration as well as applied.
        QVERIFY(station.text().contains("Language=1033\r\n"));
        // Captions, menus, the settings panel, the series titles: English at once.
        QCOMPARE(main.TopBar()->Speichernbtn->text(), QString("Save"));
        QCOMPARE(main.TopBar()->Endebtn->toolTip(), QString("[ EXIT ]  End the program "));
        QCOMPARE(main.ChartMenu()->Grafikeinstellen1->text(), QString("Chart settings"));
        QStringList panelTexts;
        for (QGroupBox* g : main.Panel()->findChildren<QGroupBox*>()) panelTexts << g->title();
        for (QLabel* l : main.Panel()->findChildren<QLabel*>()) panelTexts << l->text();
        QVERIFY(panelTexts.contains("A  Current") && panelTexts.contains("Range") && panelTexts.contains("Steps"));
        QCOMPARE(main.Chart()->Series(TXyChart::Kennlinie).title, QString("Characteristic"));
        QCOMPARE(instrument.windowTitle(), QString("Orvex"));
        QCOMPARE(panel.windowTitle(), QString("Operator panel"));
        // The next message and the next dialog.
        main.Control().StartStop();  // no element: the error
        QCOMPARE(messages.Text(), QString("Select a measuring element !"));
        QString caption;
        // The title and the OK button's caption are read while FrageJaNein's dialog is open, and
        // reject() lets the call return. If no dialog appears, caption stays empty and the compare
        // fails.
        QTimer::singleShot(100, [&caption] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                caption = d->windowTitle() + "|" + d->findChild<QPushButton*>("OKBtn")->text();
                d->reject();
            }
        });
        FrageJaNein("?");
        QCOMPARE(caption, QString("Question|&Yes"));

        // German again: texts already shown must switch back too, and the stored language follows.
        choose(1031);
        main.Sprache1Click();
        QCOMPARE(main.TopBar()->Speichernbtn->text(), QString("Speichern"));
        QCOMPARE(main.Chart()->Series(TXyChart::Kennlinie).title, QString("Kennlinie"));
        QVERIFY(station.text().contains("Language=1031\r\n"));
        SetFoMsg(nullptr);
        DestroyLanguageWindow();
    }

    // In English no window shows a German text of the program's own, also none that
    // was on screen before the switch (a standing state, an info line, the verdict,
    // the rate and the element, a frozen display).
    void everyWindowSpeaksEnglish()
    {
        Window w("Language=1031\r\nLetzterVersuchsPfad=\r\nTiteleingeben=nein\r\nReferenzMinStromProzent=0\r\n");
        SetLanguageDirectory(w.station.dir.path() + "/Resource");
        ApplyLanguage(1031);
        CreateLanguageWindow();
        TFoMessgeraet instrument;
        TFoBedienpanel panel;
        TFoXYT xyt;
        TFoADC adc;
        TFoOrvexSetup setup;
        TFoOrvex& main = *w.main;
        main.BindWindows(&instrument, &panel, &adc, &xyt);
        main.BindSetup(&setup);
        // A reference around the stored series, and the series judged against it.
        const QString crv = w.station.dir.path() + "/Ref.crv";
        // A reference curve of five points; the loaded series is then judged against it, which
        // sets the verdict shown in the top bar.
        TempStation::write(crv, "BEGIN\r\n250\t5E-5\r\n500\t1E-4\r\n1000\t2E-4\r\n1500\t3E-4\r\n2000\t4E-4\r\nEND\r\n");
        QVERIFY(main.LoadReference(crv, false));
        TSample record;
        main.DrawRecord(record);
        QCOMPARE(main.TopBar()->Verdict->text(), QString("Referenz: i.O."));
        // These German texts are placed on screen before the switch, so the check after it shows
        // whether the switch rewrites texts already shown.
        main.SetTripState(TShownText(QString::fromUtf8("Grenzwert überschritten"), ": I = 0,81 mA > 0,80 mA"));
        adc.LogLine("Scope initialisiert");
        adc.LogLine(QString::fromUtf8("Grenzwertüberschreitung"), " K=3 X=1,0");
        main.ToggleDisplay();
        // Confirms that the German texts are really on screen, so their absence later comes from
        // the switch and not from never being shown.
        const QStringList before = shownTexts(&main);
        QVERIFY(before.contains(QString::fromUtf8("Grenzwert überschritten: I = 0,81 mA > 0,80 mA")));
        QVERIFY(before.contains("1 aus 1") && before.contains("Aus"));

        choose(1033);
        main.Sprache1Click();
        QCOMPARE(CurrentLanguage(), 1033);
        const QStringList german = germanOnly();
        QVERIFY(german.contains("Kennlinie") && german.contains("1 aus 1") && german.contains("i.O."));
        // These windows are built after the switch, so they show the texts each window sets when
        // it is built in English.
        TChartEditor editor(*main.Chart());
        TFoEingabe question(TFoEingabe::Kind::Question, "?", {});
        TFoEingabe input(TFoEingabe::Kind::Input, "?", {});
        TFoEingabe warning(TFoEingabe::Kind::Warning, "?", {});
        TFoEingabe notice(TFoEingabe::Kind::Notice, "?", {});
        params::TCatalog catalog;
        params::TFoParams parameters("Vendrick.ini", {}, catalog);
        TANIForm busy;
        TFoArchiv archive(w.station.dir.path() + "/archiv.sqlite");
        // The main window, its companions, the setup, language and message windows, the chart menu
        // and editor, the four kinds of dialog, the parameter editor, the busy window and the
        // archive.
        const QList<QWidget*> windows = {&main,    &instrument, &panel,    &w.messages, &xyt,       &adc,
                                         &setup,   LanguageWindow(), main.ChartMenu(), &editor, &question, &input,
                                         &warning, &notice,     &parameters, &busy, &archive};
        QStringList shown;
        for (QWidget* window : windows) shown << shownTexts(window);
        QVERIFY(shown.contains("Reference: Pass"));
        QVERIFY(shown.contains("Limit exceeded: I = 0,81 mA > 0,80 mA"));
        QVERIFY(shown.contains("1 of 1") && shown.contains("Off") && shown.contains("Scope initialised"));
        for (const QString& t : shown)
            for (const QString& g : german) {
                // The lookarounds match a German text only where it is not part of a longer word,
                // so "Aus" found inside "Ausgang" is not reported, while "Aus" standing alone is.
                const QRegularExpression word("(?<!\\w)" + QRegularExpression::escape(g) + "(?!\\w)");
                QVERIFY2(!word.match(t).hasMatch(), qPrintable("German \"" + g + "\" in \"" + t + "\""));
            }
        // Back to German, so the stored language and current language are left as they were found.
        choose(1031);
        main.Sprache1Click();
        DestroyLanguageWindow();
    }
};

// QTEST_MAIN provides the QApplication that every widget here needs; the moc include supplies
// Q_OBJECT's code for a class declared in a .cpp file.
QTEST_MAIN(LanguageGuiTest)
#include "language_gui_test.moc"
