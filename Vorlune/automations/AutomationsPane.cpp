/*
 * Lists the stored automations in a tree, grouped by display and desktop, and edits the selected
 * one beside it. m_automations is a copy of what the store holds and is read again after each
 * accepted change, after which rebuildTree() makes the rows anew. m_selection holds an id rather
 * than a row, so it survives those rebuilds, and showEditor() turns it into an editor or the
 * placeholder. The editor's signals lead back to store(), remove() and the run function given to
 * the constructor.
 */
#include "Vorlune/automations/AutomationsPane.h"

#include "Vorlune/widgets/ClearSquare.h"
#include "Vorlune/automations/AutomationEditor.h"
#include "Vorlune/widgets/DesktopGlyph.h"
#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/WindowActivation.h"
#include "core/automations/AutomationStore.h"
#include "core/catalog/DesktopCatalog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUuid>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

// The kind of a tree row, kept under rowRole. It decides what a click does and how the id under
// idRole is to be read.
enum class Row { section, desktop, automation, add, preset };

constexpr int rowRole = Qt::UserRole + 1;
// Holds a different id for each kind of row: "section:" with a display's uuid, "desktop:" with a
// desktop's key, the automation's own id, or the bare desktop key on the two links that add
// something.
constexpr int idRole = Qt::UserRole + 2;

// Keeps a desktop's heading apart from the links below it, which carry the same key without the
// prefix.
const QString desktopPrefix = QStringLiteral("desktop:");

QIcon glyphIcon(const Desktop &desktop, qreal ratio)
{
    const int side = 16;
    QPixmap pixmap = clearSquare(side, ratio);
    QPainter painter(&pixmap);
    DesktopGlyph::paint(painter, QRectF(0, 0, side, side), desktop, 13);
    return QIcon(pixmap);
}

// Making the item with a parent also appends it, so rows appear in the order of the calls.
QTreeWidgetItem *rowItem(QTreeWidgetItem *parent, Row row, const QString &id, const QString &text)
{
    auto *item = new QTreeWidgetItem(parent, {text});
    item->setData(0, rowRole, int(row));
    item->setData(0, idRole, id);
    return item;
}

void setWarningColour(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::coral());
    label->setPalette(palette);
}

} // namespace

const QString AutomationsPane::placeholderText =
    QStringLiteral("Automations run when you enter or leave a desktop, or when you press play.");

AutomationsPane::AutomationsPane(DesktopCatalog &catalog, AutomationStore &store, RunAutomation run, QWidget *parent)
    : QWidget(parent)
    , m_catalog(catalog)
    , m_store(store)
    , m_run(std::move(run))
{
    // showError and presets are function members given their usual behaviour here; they can be
    // replaced after construction, and are looked up at each use.
    showError = [this](const QString &message) {
        QMessageBox::warning(this, QStringLiteral("Could not save"), message);
    };
    presets = [](const QString &spaceKey) {
        return AutomationPresets::forDesktop(spaceKey, DefaultApplications::onThisComputer());
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    m_loadProblem = new QLabel(this);
    m_loadProblem->setWordWrap(true);
    m_loadProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWarningColour(m_loadProblem);
    m_loadProblem->hide();
    layout->addWidget(m_loadProblem);
    m_notice = new QLabel(this);
    m_notice->setWordWrap(true);
    setWarningColour(m_notice);
    m_notice->hide();
    layout->addWidget(m_notice);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    m_tree = new QTreeWidget(split);
    m_tree->setAccessibleName(QStringLiteral("Automations"));
    m_tree->setColumnCount(2);
    m_tree->header()->hide();
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_tree->setMinimumWidth(200);
    m_tree->setMinimumHeight(420);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_detail = new QStackedWidget(split);
    m_detail->setMinimumWidth(240);

    m_placeholder = new QWidget(m_detail);
    auto *placeholderLayout = new QVBoxLayout(m_placeholder);
    placeholderLayout->setContentsMargins(30, 30, 30, 30);
    placeholderLayout->setSpacing(8);
    placeholderLayout->addStretch(1);
    const QColor faint = palette().color(QPalette::PlaceholderText);
    auto *play = new QLabel(m_placeholder);
    const QIcon playSymbol = DesktopIcon::symbolIcon(u"play.circle", faint, 44);
    // Without the symbol, a plain play character takes its place, so the placeholder keeps its
    // picture.
    if (playSymbol.isNull())
        play->setText(QStringLiteral("\u25B6"));
    else
        play->setPixmap(playSymbol.pixmap(QSize(44, 44), devicePixelRatioF()));
    auto *text = new QLabel(placeholderText, m_placeholder);
    text->setWordWrap(true);
    for (QLabel *label : {play, text}) {
        label->setAlignment(Qt::AlignCenter);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, faint);
        label->setPalette(palette);
        placeholderLayout->addWidget(label);
    }
    // Automations are new: the badge says so.
    auto *beta = new QLabel(QStringLiteral("Beta"), m_placeholder);
    beta->setObjectName(QStringLiteral("betaBadge"));
    QFont caption = beta->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    beta->setFont(caption);
    QColor badge = Palette::amber();
    badge.setAlphaF(0.2F);
    // HexArgb writes the alpha first, and an alpha of 0.2 is 51 of 255, so the colour starts with
    // "#33" and the badge is a faint tint of amber.
    beta->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 2px 6px; }")
                            .arg(badge.name(QColor::HexArgb)));
    placeholderLayout->addWidget(beta, 0, Qt::AlignHCenter);
    placeholderLayout->addStretch(1);
    m_detail->addWidget(m_placeholder);
    split->addWidget(m_tree);
    split->addWidget(m_detail);
    // Extra width goes to the detail side; the tree keeps its own when the window grows.
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { itemClicked(item); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { itemClicked(item); });
    // The arrow keys move the current row without a click, so the editor is opened from here as
    // well. When a click follows on the same row, select() sees an unchanged id and does nothing.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item && Row(item->data(0, rowRole).toInt()) == Row::automation)
            select(item->data(0, idRole).toString());
    });

    // Comes last because it fills the tree, the problem label and the detail side, which must all
    // exist by now.
    reload();
}

AutomationsPane::~AutomationsPane() = default;

void AutomationsPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reads the store again whenever the pane is shown, so changes made elsewhere while it was
    // hidden appear.
    reload();
}

// The order matters: the rows and the editor are both made from m_automations, so the list is read
// first. An editor already open for the selected automation is kept with its own copy and is not
// refreshed from the store.
void AutomationsPane::reload()
{
    m_automations = m_store.all();
    updateLoadProblem();
    rebuildTree();
    showEditor();
}

void AutomationsPane::updateLoadProblem()
{
    QStringList lines;
    // Both messages can apply at once; they are then shown on separate lines. With neither, the
    // label is hidden and takes no space.
    if (const auto &kept = m_store.recoveredFromCorruptFile())
        lines << QStringLiteral("automations.json was damaged and could not be read. It was kept at %1, and "
                                "Vorlune started with no automations.")
                     .arg(*kept);
    if (const auto &error = m_store.loadError())
        lines << error->description();
    m_loadProblem->setText(lines.join(u'\n'));
    m_loadProblem->setVisible(!lines.isEmpty());
}

// Adds a desktop's heading with its automations in stored order. Without a desktop the group gets
// no glyph and no links, so nothing new can be added to a desktop that is gone.
QTreeWidgetItem *AutomationsPane::addDesktopGroup(QTreeWidgetItem *parent, const QString &key, const QString &title,
                                                  const std::optional<Desktop> &desktop)
{
    QTreeWidgetItem *group = rowItem(parent, Row::desktop, desktopPrefix + key, title);
    // Enabled but not selectable: a click still arrives and folds or unfolds the group, but the
    // heading is not highlighted like an automation.
    group->setFlags(Qt::ItemIsEnabled);
    group->setFirstColumnSpanned(true);
    if (desktop)
        group->setIcon(0, glyphIcon(*desktop, devicePixelRatioF()));
    for (const Automation &automation : m_automations) {
        if (automation.spaceKey != key)
            continue;
        QTreeWidgetItem *item = rowItem(group, Row::automation, automation.id, automation.name);
        item->setIcon(0, DesktopIcon::symbolIcon(automation.icon, palette().color(QPalette::Text), 32));
        item->setText(1, label(automation.trigger));
        item->setForeground(1, palette().brush(QPalette::PlaceholderText));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // A disabled automation is only drawn fainter; its row can still be selected and edited.
        if (!automation.isEnabled)
            item->setForeground(0, palette().brush(QPalette::PlaceholderText));
    }
    if (desktop) {
        for (const auto &[row, text] : {std::pair{Row::add, QStringLiteral("Add automation\u2026")},
                                        std::pair{Row::preset, QStringLiteral("Add ready-made\u2026")}}) {
            // The links carry the bare desktop key, which itemClicked() passes on as the desktop
            // to add to.
            QTreeWidgetItem *item = rowItem(group, row, key, text);
            item->setFlags(Qt::ItemIsEnabled);
            // The links have no trigger: they take the trigger's column too.
            item->setFirstColumnSpanned(true);
            if (row == Row::preset)
                item->setToolTip(0, QStringLiteral("Add a ready-made automation: focused work, meetings or a pomodoro"));
            item->setForeground(0, palette().brush(QPalette::Link));
        }
    }
    return group;
}

// Throws all rows away and makes them again, then restores what was open and which automation was
// current. Pointers to tree items taken before the call are invalid afterwards; ids are what
// carries over.
void AutomationsPane::rebuildTree()
{
    // Gathered before clear(), since the open state lives in the items and goes with them.
    QSet<QString> expanded;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->isExpanded())
            expanded.insert((*it)->data(0, idRole).toString());
    }
    // Quiet until the function returns, so neither clear() nor setCurrentItem() below reaches the
    // currentItemChanged handler and the rebuild cannot change the selection.
    const QSignalBlocker blocker(m_tree);
    m_tree->clear();

    QSet<QString> listed;
    // The desktop keys that have at least one automation, collected once so that the loop below
    // need not search the list for each desktop.
    QSet<QString> withAutomations;
    for (const Automation &automation : m_automations)
        withAutomations.insert(automation.spaceKey);
    QFont bold = m_tree->font();
    bold.setBold(true);
    for (const DisplayDesktops &section : m_catalog.uniqueDisplays()) {
        auto *sectionItem = new QTreeWidgetItem(m_tree, {m_catalog.sectionTitleFor(section)});
        sectionItem->setData(0, rowRole, int(Row::section));
        sectionItem->setData(0, idRole, QStringLiteral("section:") + section.display.uuid);
        sectionItem->setFlags(Qt::ItemIsEnabled);
        sectionItem->setFont(0, bold);
        sectionItem->setExpanded(true);
        for (const Desktop &desktop : section.desktops) {
            // A desktop whose name was removed keeps its automations and runs them: it
            // stays listed where it is, not among the desktops that are gone.
            if ((!desktop.record && !withAutomations.contains(desktop.key)) || listed.contains(desktop.key))
                continue;
            listed.insert(desktop.key);
            addDesktopGroup(sectionItem, desktop.key, desktop.displayName(), desktop);
        }
    }

    // Automations of desktops that are gone. They can still be read, run and deleted.
    QStringList forgottenKeys;
    for (const Automation &automation : m_automations) {
        if (!listed.contains(automation.spaceKey) && !forgottenKeys.contains(automation.spaceKey))
            forgottenKeys << automation.spaceKey;
    }
    if (!forgottenKeys.isEmpty()) {
        auto *sectionItem = new QTreeWidgetItem(m_tree, {QStringLiteral("Forgotten desktops")});
        sectionItem->setData(0, rowRole, int(Row::section));
        sectionItem->setData(0, idRole, QStringLiteral("section:forgotten"));
        sectionItem->setFlags(Qt::ItemIsEnabled);
        sectionItem->setFont(0, bold);
        sectionItem->setExpanded(true);
        for (const QString &key : forgottenKeys) {
            // Used when the catalog no longer has a record under this key; otherwise the orphan's
            // recorded name replaces it.
            QString title = QStringLiteral("Deleted desktop");
            for (const Orphan &orphan : m_catalog.orphans()) {
                if (orphan.key == key)
                    title = orphan.record.name;
            }
            addDesktopGroup(sectionItem, key, title, std::nullopt);
        }
    }

    // A second pass, once all rows are in the tree, matches them by id. Groups start closed and
    // sections open, so only ids that were open before, or that lead to the selection, change
    // anything here.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QString id = (*it)->data(0, idRole).toString();
        if (expanded.contains(id))
            (*it)->setExpanded(true);
        if (m_selection && Row((*it)->data(0, rowRole).toInt()) == Row::automation && id == *m_selection) {
            // Opens the groups above the selected automation, so that a newly added one is visible
            // even if its desktop was folded.
            for (QTreeWidgetItem *parent = (*it)->parent(); parent; parent = parent->parent())
                parent->setExpanded(true);
            m_tree->setCurrentItem(*it);
        }
    }
}

// Walks the whole tree and returns the first match, or null. The links are passed over because
// their id is a desktop key, not their own.
QTreeWidgetItem *AutomationsPane::itemForId(const QString &id) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, idRole).toString() == id && Row((*it)->data(0, rowRole).toInt()) != Row::add
            && Row((*it)->data(0, rowRole).toInt()) != Row::preset)
            return *it;
    }
    return nullptr;
}

void AutomationsPane::itemClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Taken as a copy before acting: adding an automation rebuilds the tree and deletes this item.
    const QString id = item->data(0, idRole).toString();
    switch (Row(item->data(0, rowRole).toInt())) {
    case Row::add: addAutomation(id); break;
    case Row::preset: {
        QMenu menu(this);
        for (const QString &name : {QStringLiteral("Focus"), QStringLiteral("Meeting"), QStringLiteral("Break")})
            menu.addAction(name, this, [this, id, name] { addPreset(id, name); });
        // Blocks until the menu closes. A choice runs addPreset(), which rebuilds the tree, so the
        // item must not be used after this call.
        menu.exec(m_tree->viewport()->mapToGlobal(m_tree->visualItemRect(item).bottomLeft()));
        break;
    }
    case Row::desktop: item->setExpanded(!item->isExpanded()); break;
    case Row::automation: select(id); break;
    case Row::section: break;
    }
}

// Ignores the id already selected, which lets the click and current-row handlers both call it for
// one user action.
void AutomationsPane::select(const std::optional<QString> &id)
{
    if (m_selection == id)
        return;
    m_selection = id;
    showEditor();
}

void AutomationsPane::showEditor()
{
    // Points into m_automations and is used only within this call; the editor receives its own
    // copy. An id that is no longer in the list leaves this null, and the placeholder is shown.
    const Automation *selected = nullptr;
    if (m_selection) {
        for (const Automation &automation : m_automations) {
            if (automation.id == *m_selection) {
                selected = &automation;
                break;
            }
        }
    }
    if (!selected) {
        dropEditor();
        m_detail->setCurrentWidget(m_placeholder);
        return;
    }
    // The same automation keeps its editor, and with it the edit under way.
    if (m_editor && m_editor->automation().id == selected->id) {
        m_detail->setCurrentWidget(m_editor);
        return;
    }
    dropEditor();
    m_editor = new AutomationEditor(*selected, m_detail);
    connect(m_editor, &AutomationEditor::changed, this, [this](const Automation &automation) { store(automation); });
    connect(m_editor, &AutomationEditor::deleteRequested, this, &AutomationsPane::remove);
    connect(m_editor, &AutomationEditor::runRequested, this, [this](const Automation &automation) {
        // The editor is held locally, so the run stays tied to the one that asked for it even if
        // m_editor changes meanwhile.
        AutomationEditor *editor = m_editor;
        editor->showRunning();
        // The report may arrive after the user has moved to another automation and this editor is
        // deleted. QPointer becomes null then, and the report is dropped instead of reaching a
        // dead widget.
        m_run(automation, editor, [editor = QPointer<AutomationEditor>(editor)](const AutomationRunReport &report) {
            if (editor)
                editor->showRunReport(report);
        });
    });
    m_detail->addWidget(m_editor);
    m_detail->setCurrentWidget(m_editor);
}

void AutomationsPane::dropEditor()
{
    if (!m_editor)
        return;
    // Deleted later: the editor may be inside one of its own clicks, or waiting for the
    // answer to one of its pickers, which is closed first.
    m_detail->removeWidget(m_editor);
    closeQuestionsAndDelete(*m_editor);
    // Cleared at once although the widget may live a little longer, so that showEditor() makes a
    // new editor instead of taking up the old one.
    m_editor = nullptr;
}

// Returns false, with the rows untouched, when the error has to be shown from here. An error for
// which isToldByStore() is true brings no message and continues as after a success. The editor is
// not rebuilt, as the change usually comes from it and it already holds the new values.
bool AutomationsPane::store(const Automation &automation)
{
    const auto stored = m_store.upsert(automation);
    if (!stored && !stored.error().isToldByStore()) {
        showError(stored.error().description());
        return false;
    }
    m_automations = m_store.all();
    rebuildTree();
    return true;
}

void AutomationsPane::remove(const QString &id)
{
    const auto removed = m_store.remove(id);
    if (!removed && !removed.error().isToldByStore()) {
        showError(removed.error().description());
        return;
    }
    m_automations = m_store.all();
    // Reset before the rows and the detail side are brought up to date, so nothing looks for the
    // removed id. showEditor() then drops the editor, which may be the very one whose signal led
    // here; its deletion is deferred for that reason.
    m_selection.reset();
    rebuildTree();
    showEditor();
}

void AutomationsPane::addAutomation(const QString &spaceKey)
{
    Automation automation;
    // Gives 36 characters in upper case with hyphens and no braces. The id is new each time, so
    // the upsert adds an automation rather than replacing one.
    automation.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    automation.spaceKey = spaceKey;
    automation.name = QStringLiteral("New automation");
    automation.icon = QStringLiteral("play.fill");
    automation.trigger = AutomationTrigger::onClick;
    automation.isEnabled = true;
    // The notice belongs to the last preset added and says nothing about this automation.
    m_notice->hide();
    store(automation);
    m_selection = automation.id;
    // store() has already rebuilt the tree, but before the new id was selected. This second pass
    // opens its group and makes its row current.
    rebuildTree();
    showEditor();
}

// Adds the preset whose automation has exactly the name chosen in the menu, so the names listed in
// itemClicked() must match those the presets carry. If none matches, nothing changes, not even the
// notice.
void AutomationsPane::addPreset(const QString &spaceKey, const QString &presetName)
{
    for (const AutomationPresets::Preset &preset : presets(spaceKey)) {
        if (preset.automation.name != presetName)
            continue;
        // The lines of missing go above the tree, one per line; an empty list hides the label, and
        // with it any notice from an earlier preset.
        m_notice->setText(preset.missing.join(u'\n'));
        m_notice->setVisible(!preset.missing.isEmpty());
        store(preset.automation);
        m_selection = preset.automation.id;
        rebuildTree();
        showEditor();
        return;
    }
}

} // namespace vorlune::app

#include "moc_AutomationsPane.cpp"
