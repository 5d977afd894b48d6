/*
 * Keeps the list of tiles the Board shows, together with the selection, scope, rename and drag
 * order that act on it. Changes of the catalog, the query and the scope all lead to recompute(),
 * which gathers the scoped desktops, folds linked ones together, ranks them by the query, then
 * repairs the selection and the column count. An open menu holds that rebuild back, and a drag
 * replaces the ranking with the order on screen. A drag rearranges only the list in memory until
 * commitOrder() writes it to the catalog. Fields are stored before their signal goes out, so a
 * slot reads the new value.
 */
#include "Vorlune/board/BoardModel.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/SystemLog.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/DesktopOrder.h"
#include "core/catalog/FuzzyMatcher.h"
#include "core/catalog/NameStore.h"
#include "core/catalog/UnicodeText.h"
#include "core/spaces/LiveSpaceProvider.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace vorlune::app {

namespace {

bool sameDisplay(const DisplayId &a, const DisplayId &b)
{
    return a.matches(b.uuid);
}

QStringList keysOf(const QList<Desktop> &desktops)
{
    QStringList keys;
    keys.reserve(desktops.size());
    for (const Desktop &desktop : desktops)
        keys.append(desktop.key);
    return keys;
}

// Keys in a log line: their last eight characters are enough to tell them apart.
QString shortKeys(const QStringList &keys)
{
    QStringList tails;
    for (const QString &key : keys)
        tails.append(key.right(8));
    return tails.join(QLatin1Char(','));
}

// The drag's order first, then whatever the catalog added meanwhile, in pool order.
QList<Desktop> listedFirst(const QList<Desktop> &pool, const QStringList &keys)
{
    if (keys.isEmpty())
        return pool;
    QHash<QString, Desktop> byKey;
    for (const Desktop &desktop : pool) {
        if (!byKey.contains(desktop.key))
            byKey.insert(desktop.key, desktop);
    }
    QList<Desktop> ordered;
    QSet<QString> placed;
    // Pool A B C D with keys C X A gives C A B D: X has left the pool and is skipped, B and D
    // follow at the end. The desktops come from the pool, not from the old list, so their data is
    // current.
    for (const QString &key : keys) {
        const auto found = byKey.constFind(key);
        if (found == byKey.constEnd() || placed.contains(key))
            continue;
        ordered.append(*found);
        placed.insert(key);
    }
    for (const Desktop &desktop : pool) {
        if (!placed.contains(desktop.key))
            ordered.append(desktop);
    }
    return ordered;
}

// Keeps the length and order of `keys`: each is swapped for its desktop's spaceKey, and one
// without a desktop in the list stays as it is.
QStringList ownKeys(const QStringList &keys, const QList<Desktop> &desktops)
{
    QStringList own;
    for (const QString &key : keys) {
        const auto found = std::find_if(desktops.begin(), desktops.end(),
                                        [&](const Desktop &desktop) { return desktop.key == key; });
        own.append(found != desktops.end() ? found->spaceKey : key);
    }
    return own;
}

} // namespace

Candidate candidateNames(const Desktop &desktop)
{
    return Candidate::fromDesktop(desktop);
}

BoardModel::BoardModel(DesktopCatalog &catalog, AppSettings &settings, LiveSpaceProvider &provider,
                                       NameStore &store, QObject *parent)
    : QObject(parent), m_catalog(catalog), m_settings(settings), m_provider(provider), m_store(store)
{
    // Both arrive on a later turn of the event loop, never inside one of the
    // model's own operations; the settings' announcement comes before the value
    // changes, so the queued call sees the new value.
    connect(&m_catalog, &DesktopCatalog::displaysChanged, this, &BoardModel::catalogChanged,
            Qt::QueuedConnection);
    connect(&m_settings, &AppSettings::objectWillChange, this, &BoardModel::updateGridColumns,
            Qt::QueuedConnection);
    // Queued, so the first list is built after the constructor has returned and its creator has
    // had the chance to connect to the signals.
    QMetaObject::invokeMethod(this, &BoardModel::recompute, Qt::QueuedConnection);
}

BoardModel::~BoardModel() = default;

// ---- published fields ----

void BoardModel::setQuery(const QString &query)
{
    const QString old = m_query;
    m_query = query;
    if (old != query)
        emit queryChanged();
    // Called for an unchanged query too: the list is then rebuilt, but the selection stays as long
    // as it is still listed.
    queryDidChange(old);
}

void BoardModel::setRenameText(const QString &text)
{
    setRenameLine(EditableLine(text));
}

void BoardModel::setResults(const QList<Desktop> &results)
{
    // The lists are not compared, unlike in the setters below, so each call is announced even if
    // nothing differs.
    m_results = results;
    emit resultsChanged();
}

// An equal value is dropped without a signal, so two views that write the same field in answer to
// each other come to rest.
#define VORLUNE_MODEL_SETTER(Name, member, Type, signal)                                                              \
    void BoardModel::Name(Type value)                                                                         \
    {                                                                                                                 \
        if (member == value)                                                                                          \
            return;                                                                                                   \
        member = value;                                                                                               \
        emit signal();                                                                                                \
    }

VORLUNE_MODEL_SETTER(setSelectedKey, m_selectedKey, const std::optional<QString> &, selectedKeyChanged)
VORLUNE_MODEL_SETTER(setRenamingKey, m_renamingKey, const std::optional<QString> &, renamingKeyChanged)
VORLUNE_MODEL_SETTER(setRenameLine, m_renameLine, const EditableLine &, renameTextChanged)
VORLUNE_MODEL_SETTER(setExpandedKey, m_expandedKey, const std::optional<QString> &, expandedKeyChanged)
VORLUNE_MODEL_SETTER(setDropMode, m_dropMode, bool, dropModeChanged)
VORLUNE_MODEL_SETTER(setEditingKey, m_editingKey, const std::optional<QString> &, editingKeyChanged)
VORLUNE_MODEL_SETTER(setSettingsOpen, m_settingsOpen, bool, settingsOpenChanged)
VORLUNE_MODEL_SETTER(setIncomingLink, m_incomingLink, const std::optional<IncomingLink> &, incomingLinkChanged)
VORLUNE_MODEL_SETTER(setHighlightKey, m_highlightKey, const std::optional<QString> &, highlightKeyChanged)
VORLUNE_MODEL_SETTER(setErrorText, m_errorText, const std::optional<QString> &, errorTextChanged)

#undef VORLUNE_MODEL_SETTER

void BoardModel::setTileWindowFrames(const QHash<QString, QRectF> &frames)
{
    // Written out because the macro above cannot make it: the comma in the QHash type would split
    // the macro's argument.
    if (m_tileWindowFrames == frames)
        return;
    m_tileWindowFrames = frames;
    emit tileWindowFramesChanged();
}

void BoardModel::setScope(const std::optional<DisplayId> &scope)
{
    const std::optional<DisplayId> old = m_scope;
    m_scope = scope;
    if (old != scope)
        emit scopeChanged();
    scopeDidChange(old);
}

// ---- opening ----

void BoardModel::prepare(const DisplayId &display, const std::optional<BoardScreen> &screen, bool scopeFixed)
{
    if (m_boardDisplay != display) {
        m_boardDisplay = display;
        emit boardDisplayChanged();
    }
    const std::optional<QString> screenUuid = screen ? screen->uuid : std::nullopt;
    if (m_boardScreenUuid != screenUuid) {
        m_boardScreenUuid = screenUuid;
        emit boardScreenUuidChanged();
    }
    // Zero stands for no screen; updateGridColumns() then starts from six columns instead of
    // measuring.
    m_boardScreenWidth = screen ? screen->width : 0;
    if (m_scopeFixed != scopeFixed) {
        m_scopeFixed = scopeFixed;
        emit scopeFixedChanged();
    }
    // Every opening starts on the Board's own display; that is no choice of the
    // user's, so onScopeChanged stays quiet.
    const std::optional<DisplayId> old = m_scope;
    m_scope = display;
    if (old != m_scope)
        emit scopeChanged();
    scopeDidChange(old);
    // Needed although scopeDidChange() may have recomputed already: with the scope unchanged it
    // does nothing, while the screen's width or the desktops can be new.
    recompute();
}

void BoardModel::reset()
{
    const QString old = m_query;
    m_query.clear();
    if (!old.isEmpty())
        emit queryChanged();
    queryDidChange(old);
    setRenamingKey(std::nullopt);
    setExpandedKey(std::nullopt);
    setDropMode(false);
    setEditingKey(std::nullopt);
    setSettingsOpen(false);
    setErrorText(std::nullopt);
    // Has to be cleared before the rebuild, which would otherwise keep the order of the abandoned
    // drag.
    isReordering = false;
    recompute();
    // Comes last because it picks from the rebuilt list, and it replaces the first match that
    // clearing the query may have selected.
    selectCurrentOrFirst();
}

void BoardModel::selectCurrentOrFirst()
{
    const auto current = std::find_if(m_results.begin(), m_results.end(),
                                      [](const Desktop &desktop) { return desktop.isCurrent; });
    if (current != m_results.end())
        setSelectedKey(current->key);
    else
        selectFirst();
}

void BoardModel::selectFirst()
{
    // An empty list leaves no selection rather than a key that is not shown.
    setSelectedKey(m_results.isEmpty() ? std::nullopt : std::optional<QString>(m_results.first().key));
}

// ---- scope ----

namespace {

// The sections of `display`; every section when there is none.
QList<DisplayDesktops> sectionsOf(const QList<DisplayDesktops> &all, const std::optional<DisplayId> &display)
{
    if (!display)
        return all;
    // A display that is no longer in the catalog gives an empty list, not every section.
    QList<DisplayDesktops> sections;
    for (const DisplayDesktops &section : all) {
        if (sameDisplay(section.display, *display))
            sections.append(section);
    }
    return sections;
}

} // namespace

QList<DisplayDesktops> BoardModel::scopedDisplays() const
{
    return sectionsOf(m_catalog.displays(), m_scope);
}

QString BoardModel::scopeTag() const
{
    return m_scope ? m_scope->uuid : allScopeTag;
}

void BoardModel::setScopeTag(const QString &tag)
{
    const std::optional<DisplayId> scope =
        tag == allScopeTag ? std::nullopt : std::optional<DisplayId>(DisplayId{tag});
    // onScopeChanged hears only of a choice made through the tag that really changes the scope;
    // setScope() and prepare() do not call it.
    if (scope == m_scope)
        return;
    setScope(scope);
    if (onScopeChanged)
        onScopeChanged();
}

QList<std::pair<QString, QString>> BoardModel::scopeChoices() const
{
    QList<std::pair<QString, QString>> choices;
    for (const DisplayDesktops &section : m_catalog.displays())
        choices.append({section.display.uuid, section.name});
    return choices;
}

void BoardModel::nextScope()
{
    QStringList tags;
    for (const auto &choice : scopeChoices())
        tags.append(choice.first);
    // The tag for all displays closes the ring. With displays A and B, the step from B leads to
    // all, and from there (2 + 1) % 3 = 0 leads back to A.
    tags.append(allScopeTag);
    if (tags.size() < 2)
        return;
    const qsizetype at = tags.indexOf(scopeTag());
    // A scope whose display has gone has no place in the ring, so it stays as it is.
    if (at < 0)
        return;
    setScopeTag(tags[(at + 1) % tags.size()]);
}

bool BoardModel::showsScopePicker() const
{
    const DesktopCatalog &catalog = m_catalog;
    // The Tab key asks this as well, so whatever hides the picker also keeps the key from changing
    // the scope.
    return catalog.displays().size() >= 2 && !m_dropMode && !m_scopeFixed && !catalog.hasActiveLinks();
}

void BoardModel::scopeDidChange(const std::optional<DisplayId> &old)
{
    if (m_scope == old)
        return;
    // A new scope starts over at the current desktop, even when the old selection is still listed.
    recompute();
    selectCurrentOrFirst();
}

// ---- what the views show ----

bool BoardModel::showsLinkHint() const
{
    const DesktopCatalog &catalog = m_catalog;
    if (m_dropMode || m_expandedKey || !m_query.isEmpty())
        return false;
    if (boardDisplaySections().isEmpty())
        return false;
    if (catalog.snapshot() && catalog.snapshot()->isSharedMainDisplay())
        return false;
    if (catalog.activeLinkCount() != 0)
        return false;
    // This hint and showsLinkModeToggle() can never show together: one needs that no links are
    // stored, the other that some are.
    return !catalog.hasStoredLinks();
}

bool BoardModel::showsLinkModeToggle() const
{
    const DesktopCatalog &catalog = m_catalog;
    if (m_dropMode || catalog.displays().size() < 2)
        return false;
    if (catalog.snapshot() && catalog.snapshot()->isSharedMainDisplay())
        return false;
    return catalog.hasStoredLinks();
}

bool BoardModel::showsTileDisplayName() const
{
    // With a scope set, the tiles come from one display and its name would tell them apart no
    // better.
    return !m_scope && m_multipleDisplays && !m_catalog.hasActiveLinks();
}

QList<DisplayDesktops> BoardModel::boardDisplaySections() const
{
    return sectionsOf(m_catalog.displays(), m_boardDisplay);
}

namespace {

// Full-screen and system desktops do not count against the window manager's cap.
int userDesktopCount(const DisplayDesktops &section)
{
    return int(std::count_if(section.desktops.begin(), section.desktops.end(),
                             [](const Desktop &desktop) { return desktop.space.kind == SpaceKind::user; }));
}

} // namespace

int BoardModel::desktopCountOnBoardDisplay() const
{
    const QList<DisplayDesktops> &all = m_catalog.displays();
    if (all.isEmpty())
        return 0;
    // Falls back from the Board's display to the focused one, and to the first section when the
    // wanted display is not in the catalog.
    const std::optional<DisplayId> wanted = m_boardDisplay ? m_boardDisplay : m_provider.focusDisplay();
    if (wanted) {
        for (const DisplayDesktops &section : all) {
            if (sameDisplay(section.display, *wanted))
                return userDesktopCount(section);
        }
    }
    return userDesktopCount(all.first());
}

BoardAppearance BoardModel::appearance() const
{
    return m_settings.boardAppearance(m_boardScreenUuid).drawnOn(m_boardScreenWidth);
}

void BoardModel::updateGridColumns()
{
    const double tileWidth = appearance().tileWidth;
    // 48 points of margin on each side, 20 between tiles.
    qint64 fit = 6;
    if (m_boardScreenWidth > 0) {
        // The last tile of a row has no gap after it, hence the 20 added to the width. On a screen
        // 1920 wide with tiles of 300, (1920 - 96 + 20) / 320 is 5.76, so five fit.
        const double columns = std::floor((m_boardScreenWidth - 96 + 20) / (tileWidth + 20));
        // Checked and clamped before the cast, because converting an infinite, NaN or out-of-range
        // double to an integer is undefined.
        fit = std::isfinite(columns) ? qint64(std::clamp(columns, -1.0, 1000.0)) : 6;
    }
    // With room for five but three tiles listed there are three columns; an empty list still gives
    // one, so the count can serve as a divisor.
    const int columns = int(std::max<qint64>(1, std::min<qint64>({fit, m_results.size(), 6})));
    if (columns == m_gridColumns)
        return;
    m_gridColumns = columns;
    emit gridColumnsChanged();
}

// ---- results ----

void BoardModel::catalogChanged()
{
    // While the Board is hidden a change only leaves a mark, and recomputeIfStale() makes up for
    // any number of them with one rebuild. If isShown is not set, every change rebuilds at once.
    if (isShown && !isShown()) {
        m_stale = true;
        return;
    }
    recompute();
}

void BoardModel::recomputeIfStale()
{
    if (m_stale)
        recompute();
}

void BoardModel::recompute()
{
    // A menu open over the Board must not see the tiles change under it.
    if (menuTracking) {
        // The rebuild then waits for the next call made with menuTracking off, so callers that
        // select a tile right after recompute() still choose from the old list.
        recomputeDeferred = true;
        return;
    }
    m_stale = false;
    const DesktopCatalog &catalog = m_catalog;
    QList<Desktop> pool;
    for (const DisplayDesktops &section : scopedDisplays())
        pool.append(section.desktops);

    const bool multiple = catalog.displays().size() >= 2;
    if (multiple != m_multipleDisplays) {
        m_multipleDisplays = multiple;
        emit multipleDisplaysChanged();
    }
    // Linked desktops carry the same key, and selection, rename and drag all find a tile by its
    // key, so two tiles with one key could not be told apart.
    if (catalog.hasActiveLinks())
        pool = collapseLinked(pool, m_boardDisplay);

    QList<Desktop> results;
    if (isReordering) {
        // move() keeps the dragged order nowhere but in m_results, so ranking now would undo the
        // drag as soon as the catalog changes.
        results = listedFirst(pool, keysOf(m_results));
    } else {
        // The ranking hands back candidates, not desktops; this leads from a candidate's key to
        // its place in the pool.
        QHash<QString, qsizetype> byKey;
        QList<Candidate> candidates;
        candidates.reserve(pool.size());
        for (qsizetype i = 0; i < pool.size(); ++i) {
            if (!byKey.contains(pool[i].key))
                byKey.insert(pool[i].key, i);
            candidates.append(candidateNames(pool[i]));
        }
        MatchContext context;
        context.cursorDisplay = m_provider.cursorDisplay();
        context.focusDisplay = m_provider.focusDisplay();
        context.isPartial = false;
        context.mode = MatchContext::Mode::filter;
        for (const ScoredCandidate &ranked : FuzzyMatcher::rank(m_query, candidates, context)) {
            const auto found = byKey.constFind(ranked.candidate.desktopKey);
            if (found != byKey.constEnd())
                results.append(pool[*found]);
        }
    }
    setResults(results);

    const bool selectionListed =
        m_selectedKey && std::any_of(m_results.begin(), m_results.end(),
                                     [&](const Desktop &desktop) { return desktop.key == *m_selectedKey; });
    // A selection that is still listed stays put, so a change in the catalog does not take the
    // user's place away.
    if (!selectionListed)
        selectFirst();
    // Follows setResults(), because the number of tiles limits the columns.
    updateGridColumns();
}

void BoardModel::queryDidChange(const QString &old)
{
    recompute();
    // Typing always selects the best match, even when the old selection is still listed.
    if (m_query != old)
        selectFirst();
}

// Keeps one desktop per key, at the place where the key first came up. With B preferred, a pool of
// x on A, y on A and x on B gives x on B, then y on A: the preferred desktop takes over the place
// of the first. Without a preference the first one stays.
QList<Desktop> BoardModel::collapseLinked(const QList<Desktop> &pool, const std::optional<DisplayId> &preferring)
{
    QStringList order;
    QHash<QString, Desktop> chosen;
    for (const Desktop &desktop : pool) {
        const auto seen = chosen.find(desktop.key);
        if (seen == chosen.end()) {
            order.append(desktop.key);
            chosen.insert(desktop.key, desktop);
            continue;
        }
        if (!preferring || sameDisplay(seen->display, *preferring))
            continue;
        if (sameDisplay(desktop.display, *preferring))
            *seen = desktop;
    }
    QList<Desktop> collapsed;
    collapsed.reserve(order.size());
    for (const QString &key : order)
        collapsed.append(chosen.value(key));
    return collapsed;
}

// ---- selection, rename and tile edits ----

std::optional<Desktop> BoardModel::selectedDesktop() const
{
    const QString key = m_selectedKey.value_or(QString());
    for (const Desktop &desktop : m_results) {
        if (m_selectedKey && desktop.key == key)
            return desktop;
    }
    // A desktop the filter has hidden since it was selected is still the selection.
    return m_catalog.desktopForKey(key);
}

void BoardModel::moveSelection(int columns, int rows)
{
    const qsizetype n = m_results.size();
    if (n == 0)
        return;
    // Without a listed selection the count starts at the first tile, so Right then selects the
    // second.
    qsizetype i = 0;
    if (m_selectedKey) {
        for (qsizetype at = 0; at < n; ++at) {
            if (m_results[at].key == *m_selectedKey) {
                i = at;
                break;
            }
        }
    }
    const qsizetype width = std::max(1, m_gridColumns);
    // Rows win when both are given. Left and right walk the list as one line, so Right at the end
    // of a row goes on to the start of the next.
    qsizetype target = rows != 0 ? i + qsizetype(rows) * width : i + columns;
    // With four columns and ten tiles, down from index 7 aims at 11; 7 is in row 1 and the last
    // tile in row 2, so index 9 is selected. From index 8, already in the last row, nothing moves.
    if (rows > 0 && target >= n) {
        // Down from a row above the last lands on the last tile rather than nowhere.
        if (i / width < (n - 1) / width)
            target = n - 1;
        else
            return;
    }
    if (target < 0 || target >= n)
        return;
    setSelectedKey(m_results[target].key);
    // The full-size view goes along with the selection instead of staying on the tile it was
    // opened for.
    if (m_expandedKey)
        setExpandedKey(m_selectedKey);
}

std::optional<Desktop> BoardModel::desktopAtDigit(int digit) const
{
    if (digit < 1 || digit > 9 || digit > m_results.size())
        return std::nullopt;
    return m_results[digit - 1];
}

void BoardModel::toggleFullSize()
{
    if (m_expandedKey) {
        setExpandedKey(std::nullopt);
        return;
    }
    if (const std::optional<Desktop> selected = selectedDesktop())
        setExpandedKey(selected->key);
}

void BoardModel::beginRename(const QString &key)
{
    std::optional<Desktop> desktop;
    for (const Desktop &listed : m_results) {
        if (listed.key == key) {
            desktop = listed;
            break;
        }
    }
    if (!desktop)
        desktop = m_catalog.desktopForKey(key);
    // A key that neither the list nor the catalog knows starts no rename and leaves the selection
    // alone.
    if (!desktop)
        return;
    setSelectedKey(key);
    setRenamingKey(key);
    // The user's own name, never a generated one such as "Desktop 3", selected so
    // that typing replaces it.
    setRenameLine(EditableLine::allSelected(desktop->record ? desktop->record->name : QString()));
}

void BoardModel::commitRename()
{
    if (!m_renamingKey)
        return;
    // Copied, because clearing the renaming key at the end would empty the value it is read from.
    const QString key = *m_renamingKey;
    const QString name = UnicodeText::trimmedOfBlanks(m_renameLine.text());
    // A name of nothing but blanks counts as empty, and the key is then forgotten instead of
    // renamed.
    if (name.isEmpty()) {
        m_catalog.forgetKey(key);
        setErrorText(std::nullopt);
    } else if (const auto renamed = m_catalog.rename(key, name); renamed) {
        setErrorText(std::nullopt);
    } else {
        setErrorText(renamed.error().description());
    }
    // The rename ends even when the catalog refuses the name; only the error text is left to tell
    // of it.
    setRenamingKey(std::nullopt);
}

void BoardModel::toggleDim()
{
    const std::optional<Desktop> selected = selectedDesktop();
    // The dimmed state is read from the desktop's record, so a desktop without one is passed over.
    if (!selected || !selected->record)
        return;
    m_catalog.setDimmed(!selected->record->isDimmed, selected->key);
}

// ---- reordering by drag ----

bool BoardModel::canReorder() const
{
    // A filtered list shows only some desktops, ranked by the query, and so gives no order for a
    // whole display.
    return m_query.isEmpty() && !m_renamingKey;
}

void BoardModel::move(const QString &dragged, const QString &target)
{
    if (!canReorder() || dragged == target)
        return;
    const auto find = [&](const QString &key) -> const Desktop * {
        for (const Desktop &desktop : m_results) {
            if (desktop.key == key)
                return &desktop;
        }
        return nullptr;
    };
    // These point into m_results and are good only until setResults() below replaces the list.
    const Desktop *from = find(dragged);
    const Desktop *onto = find(target);
    if (!from || !onto)
        return;
    // Orders are saved display by display, so a drop onto another display's tile is refused with a
    // message and the list stays as it was.
    if (!sameDisplay(from->display, onto->display)) {
        setErrorText(otherDisplayDropText);
        return;
    }
    setErrorText(std::nullopt);
    const QStringList order = DesktopOrder::moving(dragged, target, keysOf(m_results));
    QHash<QString, Desktop> byKey;
    for (const Desktop &desktop : m_results) {
        if (!byKey.contains(desktop.key))
            byKey.insert(desktop.key, desktop);
    }
    QList<Desktop> moved;
    moved.reserve(order.size());
    // Relies on moving() to return the same keys rearranged: a key missing from the list would
    // come out as an empty desktop.
    for (const QString &key : order)
        moved.append(byKey.value(key));
    // isReordering is not set here. Unless the caller has set it, the next recompute() ranks the
    // list afresh and the move is lost.
    setResults(moved);
}

void BoardModel::commitOrder()
{
    if (!canReorder()) {
        // Nothing is saved, but the drag still has to end, or recompute() would go on holding the
        // old order.
        isReordering = false;
        setErrorText(std::nullopt);
        return;
    }
    DesktopCatalog &catalog = m_catalog;
    QList<DisplayId> changed;
    const auto isChanged = [&](const DisplayId &display) {
        return std::any_of(changed.begin(), changed.end(),
                           [&](const DisplayId &done) { return sameDisplay(done, display); });
    };

    // Saving rebuilds the catalog, so each section is read from a copy taken first.
    const QList<DisplayDesktops> sections = catalog.displays();
    for (const DisplayDesktops &section : sections) {
        QStringList wanted;
        for (const Desktop &desktop : m_results) {
            if (sameDisplay(desktop.display, section.display))
                wanted.append(desktop.key);
        }
        // A display without a tile in the list, such as one outside the scope, has no new order to
        // save.
        if (wanted.isEmpty())
            continue;
        const QString uuid = section.display.uuid;
        const QStringList live = keysOf(section.desktops);
        // Empty when no order is stored; then only a difference from the live order makes a save
        // necessary.
        const QStringList stored = m_store.orderForDisplay(uuid);
        // The store keeps each desktop's own key, also for a linked desktop whose
        // tile carries the link key; comparing them as they are would save again
        // at every drop.
        const bool save = wanted != live || (!stored.isEmpty() && stored != ownKeys(wanted, section.desktops));
        if (!save)
            continue;
        SystemLog::write(QStringLiteral("Vorlune Board: saving order for display %1: %2 -> %3")
                             .arg(uuid, shortKeys(live), shortKeys(wanted)));
        catalog.saveOrder(wanted, uuid);
        changed.append(section.display);
    }

    if (!changed.isEmpty()) {
        const DisplayId source = changed.first();
        // Read again, since the saves above have changed the catalog. Each display not saved yet
        // is asked whether it has to follow the first one that was; without an answer it is left
        // as it is.
        const QList<DisplayDesktops> after = catalog.displays();
        for (const DisplayDesktops &section : after) {
            if (isChanged(section.display))
                continue;
            const std::optional<QStringList> follow = catalog.alignLinkedOrderFrom(source.uuid, section.display.uuid);
            if (!follow)
                continue;
            SystemLog::write(QStringLiteral("Vorlune Board: display %1 follows %2: %3")
                                 .arg(section.display.uuid, source.uuid, shortKeys(*follow)));
            catalog.saveOrder(*follow, section.display.uuid);
            changed.append(section.display);
        }
    }
    // Goes out once, with the displays that followed included, and before isReordering is cleared,
    // so a recompute started by a slot still keeps the dragged order.
    if (!changed.isEmpty())
        emit orderCommitted(changed);
    isReordering = false;
    setErrorText(std::nullopt);
}

} // namespace vorlune::app

#include "moc_BoardModel.cpp"
