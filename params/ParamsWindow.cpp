/*
 * Implements the parameter dialog: a two-level tree whose items carry the node mark-up under a
 * private role, drawn and edited by a delegate that reads that mark-up. The constructor builds the
 * tree from INI lines through the tree module, and Lines() turns the current tree back into INI
 * lines. Values change only through ParamEditDone, Toggle and editDirectory, never through the
 * model's own data, so the mark-up and a catalog's linked entries change together. Adding a node
 * re-sorts by rebuilding the tree, after which the selection is found again by section and key.
 */
#include "ParamsWindow.h"

#include "Config.h"
#include "InputDialog.h"
#include "MessageWindow.h"
#include "ParamEditor.h"
#include "Translate.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orvex::params {
namespace {

// The node's mark-up lives under this role; the display role holds a plain form of it.
constexpr int kTextRole = Qt::UserRole + 1;
// Design name under which the window's texts are translated.
const QString W = QStringLiteral("FoParams");

// Draws a node from its mark-up: a shaded band for a section, "key  : value" with the
// value as a link for an entry; and makes the editor that fits the value.
class TNodeDelegate : public QStyledItemDelegate {
public:
    explicit TNodeDelegate(TFoParams* window) : QStyledItemDelegate(window), window_(window) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(kTextRole).toString();
        // The value starts 3 pixels plus the width of "key  : " in the item font;
        // updateEditorGeometry and the click handler use the same sum, so the editor and the click
        // zone lie over the drawn value.
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->setFont(option.font);
        if (IsSection(text)) {
            QLinearGradient band(r.topLeft(), r.topRight());
            band.setColorAt(0, QColor(0, 255, 255));
            band.setColorAt(1, QColor(0, 0, 255));
            p->fillRect(r, band);
            // A selected section gets only a 2-pixel strip along its top edge, so the band stays
            // visible.
            if (selected) p->fillRect(r.adjusted(0, 0, 0, -r.height() + 2), QColor(255, 255, 202));
            QFont bold = option.font;
            bold.setBold(true);
            p->setFont(bold);
            p->setPen(QColor(0, 64, 128));
            p->drawText(r.adjusted(5, 0, 0, 0), Qt::AlignVCenter, SectionName(text));
        } else {
            if (selected) p->fillRect(r, QColor(255, 255, 202));
            const QString key = NodeKey(text) + QStringLiteral("  : ");
            const QString shown = NodeShown(text);
            p->setPen(selected ? QColor(0, 64, 128) : Qt::black);
            p->drawText(r.adjusted(3, 0, 0, 0), Qt::AlignVCenter, key);
            QFont link = option.font;
            link.setUnderline(true);
            p->setFont(link);
            // An empty value is drawn as kEmpty in grey.
            p->setPen(shown.isEmpty() ? QColor(128, 128, 128) : QColor(0, 0, 160));
            p->drawText(r.adjusted(3 + QFontMetrics(option.font).horizontalAdvance(key), 0, 0, 0), Qt::AlignVCenter,
                        shown.isEmpty() ? kEmpty : shown);
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least 22 pixels high.
        s.setHeight(std::max(s.height(), 18 + 4));
        return s;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const QString text = index.data(kTextRole).toString();
        if (IsSection(text)) return nullptr;
        switch (NodeKind(text)) {
        case TEntryKind::Toggle:
        case TEntryKind::Dir: return nullptr;  // a click toggles; the folder dialog opens
        case TEntryKind::List: {
            auto* box = new QComboBox(parent);
            box->addItems(NodeProps(text));
            const QTreeWidgetItem* item = window_->Tree()->itemFromIndex(index);
            // Only the Port entries of the serial sections take typed text; other lists allow only
            // their items.
            if (item && item->parent() && IsSerialPortKey(SectionName(TFoParams::TextOf(item->parent())), NodeKey(text)))
                box->setEditable(true);
            return box;
        }
        case TEntryKind::Spin: {
            auto* e = new QLineEdit(parent);
            // Whole numbers of any size, never clamped.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]*")), e));
            return e;
        }
        // Edit and Text entries get a plain line edit.
        default: return new QLineEdit(parent);
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString shown = NodeShown(index.data(kTextRole).toString());
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // MatchFixedString matches the whole text without regard to case; when nothing
            // matches, the box keeps its first item.
            const int i = box->findText(shown, Qt::MatchFixedString);
            if (i >= 0) box->setCurrentIndex(i);
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            e->setText(shown);
            // The text is selected so that typing replaces it.
            e->selectAll();
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        QString value;
        // An editable box yields the typed text; a line edit's text is trimmed.
        if (auto* box = qobject_cast<QComboBox*>(editor)) value = box->currentText();
        else if (auto* e = qobject_cast<QLineEdit*>(editor)) value = e->text().trimmed();
        QTreeWidgetItem* item = window_->Tree()->itemFromIndex(index);
        // The value goes through the window rather than the model, so the mark-up is rewritten and
        // linked entries follow.
        if (item) window_->ParamEditDone(item, value);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString key = NodeKey(index.data(kTextRole).toString()) + QStringLiteral("  : ");
        const int x = 3 + QFontMetrics(option.font).horizontalAdvance(key);
        // The editor covers only the value part, leaving the key visible.
        editor->setGeometry(option.rect.adjusted(x, 0, 0, 0));
    }

private:
    TFoParams* window_;
};

// Names of new variables and sections: what the INI file can hold as one line.
QString nameProblem(const QString& name)
{
    if (name.isEmpty()) return TranslateText(QStringLiteral("Der Name ist leer."));
    // A name holding "=", "[", "]" or a line break, or starting with ";", would read back from the
    // file as another kind of line.
    if (name.contains(u'=') || name.contains(u'[') || name.contains(u']') || name.contains(u'\n') ||
        name.contains(u'\r') || name.startsWith(u';'))
        return TranslateText(QStringLiteral("Ein Name enthält kein \"=\", \"[\", \"]\" und keinen Zeilenumbruch und beginnt nicht mit \";\"."));
    return {};
}

}  // namespace

TFoParams::TFoParams(const QString& caption, const QStringList& lines, TCatalog& catalog, QWidget* parent)
    : QDialog(parent), catalog_(catalog)
{
    setObjectName(QStringLiteral("FoParams"));
    setWindowTitle(caption);
    // The design geometry; EditIniFile sets its saved bounds after construction.
    setGeometry(427, 210, 522, 423);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    openbtn = new QToolButton(bar);
    openbtn->setObjectName(QStringLiteral("openbtn"));
    openbtn->setText(TranslateDesign(W, QStringLiteral("Öffnen")));
    openbtn->setToolTip(TranslateDesign(W, QStringLiteral("INI-Datei öffnen")));
    Platzhalter = new QWidget(bar);
    Platzhalter->setObjectName(QStringLiteral("Platzhalter"));
    Platzhalter->setEnabled(false);
    Platzhalter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ESCBtn = new QToolButton(bar);
    ESCBtn->setObjectName(QStringLiteral("ESCBtn"));
    ESCBtn->setText(TranslateDesign(W, QStringLiteral("Abbrechen")));
    ESCBtn->setToolTip(TranslateDesign(W, QStringLiteral("abbrechen")));
    OKBtn = new QToolButton(bar);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setText(QStringLiteral("OK"));
    OKBtn->setToolTip(TranslateDesign(W, QStringLiteral("Daten übernehmen")));
    // The spacer keeps OK and cancel at the right edge, whatever the width.
    bar->addWidget(openbtn);
    bar->addWidget(Platzhalter);
    bar->addWidget(ESCBtn);
    bar->addWidget(OKBtn);
    // The keys belong to the tree: typing finds an entry, Space toggles, Enter edits.
    for (QToolButton* b : {openbtn, ESCBtn, OKBtn}) b->setFocusPolicy(Qt::NoFocus);
    connect(openbtn, &QToolButton::clicked, this, &TFoParams::openbtnClick);
    connect(ESCBtn, &QToolButton::clicked, this, &QDialog::reject);
    connect(OKBtn, &QToolButton::clicked, this, &QDialog::accept);
    layout->addWidget(bar);

    ParamTreeview1 = new QTreeWidget(this);
    ParamTreeview1->setObjectName(QStringLiteral("ParamTreeview1"));
    ParamTreeview1->setHeaderHidden(true);
    ParamTreeview1->setIndentation(19);
    ParamTreeview1->setUniformRowHeights(false);
    // Editing starts on double click, on the platform's edit key, or on a click on the item
    // already selected; Enter is handled in eventFilter.
    ParamTreeview1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::SelectedClicked);
    // The delegate is parented to the window and deleted with it.
    ParamTreeview1->setItemDelegate(new TNodeDelegate(this));
    QFont font(QStringLiteral("Lucida Sans Unicode"));
    font.setPixelSize(13);
    ParamTreeview1->setFont(font);
    QPalette pal = ParamTreeview1->palette();
    pal.setColor(QPalette::Base, QColor(192, 192, 192));
    ParamTreeview1->setPalette(pal);
    ParamTreeview1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees key presses before the tree handles them.
    ParamTreeview1->installEventFilter(this);
    layout->addWidget(ParamTreeview1, 1);

    menu_ = new QMenu(this);
    // Each German caption is translated under the design name W before it becomes an action.
    auto item = [this](const char* german, void (TFoParams::*slot)()) {
        return menu_->addAction(TranslateDesign(W, QString::fromUtf8(german)), this, slot);
    };
    item("Neue Variable", &TFoParams::neueslabel1Click);
    item("Neuer Abschnitt", &TFoParams::NeuerAbschnitt1Click);
    menu_->addSeparator();
    item("Katalog Erstellen/Bearbeiten", &TFoParams::KatalogErstellenBearbeiten1Click);
    menu_->addSeparator();
    item("Bearbeiten als Text", &TFoParams::BearbeitenalsText1Click);
    menu_->addSeparator();
    item("Eintrag löschen", &TFoParams::DelvarClick);
    connect(ParamTreeview1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click first selects the item under it, so the menu's actions work on that item;
        // on empty space the selection stays.
        if (QTreeWidgetItem* i = ParamTreeview1->itemAt(at)) ParamTreeview1->setCurrentItem(i);
        menu_->exec(ParamTreeview1->viewport()->mapToGlobal(at));
    });
    // A click on a yes/no value toggles it; a folder value opens the folder dialog.
    connect(ParamTreeview1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) {
        const QString text = TextOf(i);
        if (IsSection(text)) return;
        // itemClicked gives no position, so the cursor is read and mapped into the viewport. A
        // click left of the value, on the key, only selects.
        const QPoint at = ParamTreeview1->viewport()->mapFromGlobal(QCursor::pos());
        const QRect r = ParamTreeview1->visualItemRect(i);
        const int valueX = r.x() + 3 + QFontMetrics(ParamTreeview1->font()).horizontalAdvance(NodeKey(text) + QStringLiteral("  : "));
        if (at.x() < valueX) return;
        if (NodeKind(text) == TEntryKind::Toggle) Toggle(i);
        else if (NodeKind(text) == TEntryKind::Dir) editDirectory(i);
    });

    // The tree comes sorted from the tree module; the first top-level item is made current so that
    // keys work at once.
    BuildTree(lines);
    ParamTreeview1->setFocus();
    if (ParamTreeview1->topLevelItemCount() > 0) ParamTreeview1->setCurrentItem(ParamTreeview1->topLevelItem(0));
}

// A null item gives an empty text.
QString TFoParams::TextOf(const QTreeWidgetItem* item) { return item ? item->data(0, kTextRole).toString() : QString(); }

void TFoParams::setText(QTreeWidgetItem* item, const QString& text)
{
    item->setData(0, kTextRole, text);
    // The plain text stands for the node in searches and accessibility.
    item->setText(0, IsSection(text) ? SectionName(text) : NodeKey(text) + QStringLiteral("  : ") + NodeShown(text));
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only entries can be edited in place.
    if (!IsSection(text)) f |= Qt::ItemIsEditable;
    item->setFlags(f);
}

QTreeWidgetItem* TFoParams::addNode(QTreeWidgetItem* parent, const QString& text)
{
    // A null parent makes a top-level item.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ParamTreeview1);
    setText(item, text);
    return item;
}

void TFoParams::BuildTree(const QStringList& lines)
{
    ParamTreeview1->clear();
    // params::BuildTree names the free function; the unqualified name would call this method.
    for (const TParamNode& n : params::BuildTree(lines, catalog_)) {
        QTreeWidgetItem* item = addNode(nullptr, n.text);
        for (const TParamNode& c : n.children) addNode(item, c.text);
    }
    ParamTreeview1->expandAll();
}

TParamTree TFoParams::currentTree() const
{
    // Two levels, top-level items and their children, in the order shown.
    TParamTree tree;
    for (int i = 0; i < ParamTreeview1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = ParamTreeview1->topLevelItem(i);
        TParamNode n{TextOf(top), {}};
        for (int k = 0; k < top->childCount(); ++k) n.children.push_back({TextOf(top->child(k)), {}});
        tree.push_back(std::move(n));
    }
    return tree;
}

// Display texts of pick lists are mapped back to stored values through the catalog as it is at
// this moment.
QStringList TFoParams::Lines() const { return BuildLines(currentTree(), catalog_); }

// Sorted as the file will be: entries before any section first, sections and entries by name.
void TFoParams::sortTree()
{
    // The selection is kept by section and key, since clear() deletes every item.
    TParamTree tree = currentTree();
    SortTree(tree);
    const QString selectedSection = SectionOf(ParamTreeview1->currentItem());
    const QString selectedKey = ParamTreeview1->currentItem() && !IsSection(TextOf(ParamTreeview1->currentItem()))
                                    ? NodeKey(TextOf(ParamTreeview1->currentItem()))
                                    : QString();
    const bool selectedIsSection = ParamTreeview1->currentItem() && IsSection(TextOf(ParamTreeview1->currentItem()));
    ParamTreeview1->clear();
    for (const TParamNode& n : tree) {
        QTreeWidgetItem* item = addNode(nullptr, n.text);
        for (const TParamNode& c : n.children) addNode(item, c.text);
    }
    ParamTreeview1->expandAll();
    // With nothing selected, nothing is restored; a top-level entry is found again with an empty
    // section name.
    if (selectedIsSection || !selectedKey.isEmpty()) Select(Find(selectedSection, selectedKey));
}

QString TFoParams::SectionOf(const QTreeWidgetItem* item) const
{
    // A child's section is its parent's; a top-level section is its own; a top-level entry has
    // none.
    if (!item) return {};
    if (item->parent()) return SectionName(TextOf(item->parent()));
    return IsSection(TextOf(item)) ? SectionName(TextOf(item)) : QString();
}

QTreeWidgetItem* TFoParams::Find(const QString& section, const QString& key) const
{
    // Names match without regard to case, as ParseIniLines merges them.
    auto sameText = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    for (int i = 0; i < ParamTreeview1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = ParamTreeview1->topLevelItem(i);
        const QString text = TextOf(top);
        // An empty section looks among the top-level entries; an empty key asks for the section
        // node itself.
        if (section.isEmpty() && !IsSection(text) && sameText(NodeKey(text), key)) return top;
        if (!IsSection(text) || !sameText(SectionName(text), section)) continue;
        if (key.isEmpty()) return top;
        for (int k = 0; k < top->childCount(); ++k)
            if (sameText(NodeKey(TextOf(top->child(k))), key)) return top->child(k);
    }
    return nullptr;
}

void TFoParams::Select(QTreeWidgetItem* item)
{
    if (!item) return;
    ParamTreeview1->setCurrentItem(item);
    ParamTreeview1->scrollToItem(item);
}

// An in-place editor is a child of the tree's viewport with the focus.
bool TFoParams::Editing() const
{
    const QWidget* f = QApplication::focusWidget();
    return f && f != ParamTreeview1 && f != ParamTreeview1->viewport() && ParamTreeview1->isAncestorOf(f);
}

bool TFoParams::validName(const QString& name, const QString& what)
{
    const QString problem = nameProblem(name);
    if (problem.isEmpty()) return true;
    // The message shows the kind of name, the name in quotes and the problem.
    ShowError(what + QStringLiteral(" \"") + name + QStringLiteral("\": ") + problem, 0, true);
    return false;
}

// ---- the context menu ----

void TFoParams::neueslabel1Click()
{
    // The section is the one selected before the question, whatever happens meanwhile.
    QTreeWidgetItem* selected = ParamTreeview1->currentItem();
    // Without a current item nothing happens, so an empty tree takes no new variable this way.
    if (!selected) return;
    QTreeWidgetItem* section = selected->parent() ? selected->parent() : selected;
    // With a top-level entry selected the section name is empty and the new variable goes to the
    // top level.
    const QString sectionName = IsSection(TextOf(section)) ? SectionName(TextOf(section)) : QString();
    const QString name = askNewName(QStringLiteral("Variablenname:"), QStringLiteral("NeueVariable"),
                                    QStringLiteral("Variable"), QStringLiteral("Diese Variable gibt es schon: "),
                                    [&](const QString& n) { return Find(sectionName, n) != nullptr; });
    if (name.isEmpty()) return;
    QTreeWidgetItem* parent = IsSection(TextOf(section)) ? section : nullptr;
    // The new entry starts as plain text with an empty value, drawn as "?".
    Select(addNode(parent, EntryText(name, TEntryKind::Edit, QString())));
    // Sorting rebuilds the tree and selects the new node again by its name.
    sortTree();
}

void TFoParams::NeuerAbschnitt1Click()
{
    const QString name = askNewName(QStringLiteral("Sectionname :"), QStringLiteral("NeueSection"),
                                    QStringLiteral("Abschnitt"), QStringLiteral("Diesen Abschnitt gibt es schon: "),
                                    [this](const QString& n) { return Find(n) != nullptr; });
    if (name.isEmpty()) return;
    Select(addNode(nullptr, SectionText(name)));
    sortTree();
}

// The name of a new variable or section, trimmed; empty when cancelled or refused (told).
QString TFoParams::askNewName(const QString& prompt, const QString& start, const QString& what, const QString& taken,
                              const std::function<bool(const QString&)>& exists)
{
    QString name = start;
    // The question starts with the given name filled in; false means cancelled.
    if (!EingabeText(TranslateText(prompt), name)) return {};
    name = name.trimmed();
    if (!validName(name, TranslateText(what))) return {};
    if (exists(name)) {
        ShowError(TranslateText(taken) + name, 0, true);
        return {};
    }
    return name;
}

void TFoParams::KatalogErstellenBearbeiten1Click()
{
    QTreeWidgetItem* entry = ParamTreeview1->currentItem();
    if (!entry || IsSection(TextOf(entry))) return;
    const QString section = SectionOf(entry);
    const QString key = NodeKey(TextOf(entry));
    const QString name = catalog_.NameFor(section, key);
    // Without a catalog file, or with a blank name, the command does nothing.
    if (name.trimmed().isEmpty() || !catalog_.File()) return;
    // The entry is remembered by name: the tree is rebuilt afterwards.
    const QStringList before = Lines();
    if (!catalog_.Exists(name)) {
        // A new catalog starts with empty Strings and Values.
        catalog_.File()->writeString(CatalogSection(name), QStringLiteral("Strings"), QString());
        catalog_.File()->writeString(CatalogSection(name), QStringLiteral("Values"), QString());
    }
    QStringList text = catalog_.Lines(name);
    // The catalog's lines open in a second dialog of this class, centred on the screen.
    if (EditCatalogText(text, TranslateText(QStringLiteral("Katalog bearbeiten")), this)) {
        QString error;
        if (!catalog_.SetLines(name, text, &error))
            ShowError(TranslateText(QStringLiteral("Datei kann nicht geschrieben werden")) + QStringLiteral(": ") +
                          catalog_.File()->fileName() + QStringLiteral("<BR>") + error, 0, true);
    } else {
        catalog_.File()->save();  // a catalog just made stays, empty
    }
    // Rebuilding from the lines taken before keeps unsaved edits, while each entry's kind, display
    // text and items follow the changed catalog.
    BuildTree(before);
    Select(Find(section, key));
}

void TFoParams::BearbeitenalsText1Click()
{
    QTreeWidgetItem* entry = ParamTreeview1->currentItem();
    if (!entry || IsSection(TextOf(entry))) return;
    // The stored value, not the text a pick list shows for it.
    const QString value = StoredValue(SectionOf(entry), TextOf(entry), catalog_);
    // As Text kind the entry is edited in a plain line edit and written as it stands, with no
    // catalog lookup; list, toggle or folder handling is gone until the tree is rebuilt.
    setText(entry, EntryText(NodeKey(TextOf(entry)), TEntryKind::Text, value));
}

void TFoParams::DelvarClick()
{
    QTreeWidgetItem* selected = ParamTreeview1->currentItem();
    if (!selected) return;
    if (!FrageJaNein(TranslateText(QStringLiteral("Eintrag wirklich löschen?")))) return;
    // Deleting a section item deletes its entries with it.
    delete selected;
}

// ---- editing ----

void TFoParams::ParamEditDone(QTreeWidgetItem* item, const QString& shown)
{
    const QString text = TextOf(item);
    if (IsSection(text)) return;
    // The value is replaced first; for a list, linked entries then follow.
    setText(item, ReplaceNodeValue(text, shown));
    if (NodeKind(text) != TEntryKind::List) return;
    // Linked values: the other entries of the section named in the catalog of the key
    // alone (KAT_Port for COM/Port), where there is one; else in the entry's own.
    const QString section = SectionOf(item);
    const QString key = NodeKey(text);
    const QString name = catalog_.Exists(key) ? key : catalog_.NameFor(section, key);
    QTreeWidgetItem* parent = item->parent();
    for (const QString& linked : catalog_.LinkedKeys(name)) {
        QTreeWidgetItem* other = Find(section, linked);
        // Only an entry of the same section, other than the one edited, takes a linked value.
        if (!other || other == item || other->parent() != parent) continue;
        // Empty when the catalog links nothing for this choice; the other entry then gets an empty
        // value.
        const QString v = catalog_.LinkedValue(name, shown, linked);
        const QString otherName = catalog_.NameFor(section, linked);
        // An entry with a catalog of its own keeps it, so that its value is written, not its text.
        if (catalog_.Exists(otherName))
            setText(other, EntryText(linked, TEntryKind::List, catalog_.Display(otherName, v), catalog_.Items(otherName)));
        else
            setText(other, EntryText(linked, TEntryKind::Text, v));
    }
}

void TFoParams::Toggle(QTreeWidgetItem* item)
{
    const QString text = TextOf(item);
    // Any other kind is left as it is, so Space on a non-toggle changes nothing.
    if (NodeKind(text) == TEntryKind::Toggle) setText(item, ReplaceNodeValue(text, Toggled(NodeShown(text))));
}

void TFoParams::editDirectory(QTreeWidgetItem* item)
{
    const QString chosen = QFileDialog::getExistingDirectory(this, NodeKey(TextOf(item)), NodeShown(TextOf(item)));
    // A cancelled dialog returns an empty path and leaves the value.
    if (!chosen.isEmpty()) setText(item, ReplaceNodeValue(TextOf(item), chosen));
}

void TFoParams::openbtnClick()
{
    const QString file = QFileDialog::getOpenFileName(this, TranslateDesign(W, QStringLiteral("INI-Datei öffnen")),
                                                      Configpath(), QStringLiteral("INI (*.ini *.INI);;* (*)"));
    // The chosen file opens in a nested editor that saves on its own OK; this window's tree is not
    // reloaded.
    if (!file.isEmpty()) EditIniFile(file, this);
}

// ---- keys ----

bool TFoParams::eventFilter(QObject* watched, QEvent* event)
{
    // The tree would take End and Space for itself; with no editor open they are the window's.
    if (watched == ParamTreeview1 && event->type() == QEvent::KeyPress && !Editing()) {
        auto* k = static_cast<QKeyEvent*>(event);
        // End accepts the dialog as the OK button does.
        if (k->key() == Qt::Key_End) {
            OKBtn->click();
            return true;
        }
        QTreeWidgetItem* current = ParamTreeview1->currentItem();
        // Space is taken even when the current item is not a toggle.
        if (k->key() == Qt::Key_Space && current) {
            Toggle(current);
            return true;
        }
        // Enter edits the value as a click on it does.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && current && !IsSection(TextOf(current))) {
            const TEntryKind kind = NodeKind(TextOf(current));
            if (kind == TEntryKind::Toggle) Toggle(current);
            else if (kind == TEntryKind::Dir) editDirectory(current);
            else ParamTreeview1->editItem(current);
            // The key is consumed, so the tree's own handling of Enter does not run.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFoParams::keyPressEvent(QKeyEvent* e)
{
    // These reach the dialog when the tree did not take them; while an editor is open, Escape and
    // End take the usual way.
    if (!Editing() && e->key() == Qt::Key_Escape) {
        ESCBtn->click();
        return;
    }
    if (!Editing() && e->key() == Qt::Key_End) {
        OKBtn->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace orvex::params
