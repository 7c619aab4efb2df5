#pragma once
// The parameter editor's window: an INI text as a tree of sections and entries, each
// value edited in place with an editor that fits it (text, folder, number, yes/no,
// pick list from a catalog). The caller hands in lines and takes them back after OK.
#include "ParamTree.h"

#include <QDialog>

#include <functional>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class QWidget;

namespace orvex::params {

class TFoParams : public QDialog {
    Q_OBJECT
public:
    TFoParams(const QString& caption, const QStringList& lines, TCatalog& catalog, QWidget* parent = nullptr);

    // The lines as edited (sorted); valid at any time, read by the callers after OK.
    QStringList Lines() const;

    // Operations of the context menu, on the selected node.
    void neueslabel1Click();
    void NeuerAbschnitt1Click();
    void KatalogErstellenBearbeiten1Click();
    void BearbeitenalsText1Click();
    void DelvarClick();
    // A value set as the in-place editor sets it (linked values of a pick list follow).
    void ParamEditDone(QTreeWidgetItem* item, const QString& shown);
    void Toggle(QTreeWidgetItem* item);

    // For the tests and the catalog command: find and select a node.
    QTreeWidgetItem* Find(const QString& section, const QString& key = {}) const;
    void Select(QTreeWidgetItem* item);
    QTreeWidget* Tree() const { return ParamTreeview1; }
    static QString TextOf(const QTreeWidgetItem* item);
    QString SectionOf(const QTreeWidgetItem* item) const;
    bool Editing() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildTree(const QStringList& lines);
    TParamTree currentTree() const;
    void setText(QTreeWidgetItem* item, const QString& text);
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& text);
    void sortTree();
    bool validName(const QString& name, const QString& what);
    QString askNewName(const QString& prompt, const QString& start, const QString& what, const QString& taken,
                       const std::function<bool(const QString&)>& exists);
    void openbtnClick();
    void editDirectory(QTreeWidgetItem* item);

    TCatalog& catalog_;
    QTreeWidget* ParamTreeview1 = nullptr;
    QToolButton* openbtn = nullptr;
    QWidget* Platzhalter = nullptr;
    QToolButton* ESCBtn = nullptr;
    QToolButton* OKBtn = nullptr;
    QMenu* menu_ = nullptr;
};

}  // namespace orvex::params
