#pragma once

#include "Vorlune/state/BoardAppearance.h"
#include "core/catalog/Candidate.h"
#include "core/catalog/Desktop.h"
#include "core/catalog/DisplayDesktops.h"
#include "core/common/EditableLine.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace vorlune {
class DesktopCatalog;
class LiveSpaceProvider;
class NameStore;
} // namespace vorlune

namespace vorlune::app {

class AppSettings;

// The names one desktop answers to on the Board and to the voice commands.
Candidate candidateNames(const Desktop &desktop);

// The screen a Board surface stands on, as the model needs it.
struct BoardScreen {
    std::optional<QString> uuid; // the screen's own display UUID; none when it has none
    double width = 0;            // points

    bool operator==(const BoardScreen &) const = default;
};

// What one Board surface shows and what the user is doing on it: the filter
// text, the tiles, the selection, a rename under way, the desktop shown full
// size, the scope and the state of drags. The Board's views draw from the
// published fields (each has a signal named after it + "Changed"); the key
// commands and the views drive its operations. Main thread only.
class BoardModel : public QObject {
    Q_OBJECT
public:
    // A desktop dragged in from the Board of another display.
    struct IncomingLink {
        Desktop desktop;
        QPointF point;
        std::optional<QString> targetKey;

        bool operator==(const IncomingLink &) const = default;
    };

    BoardModel(DesktopCatalog &catalog, AppSettings &settings, LiveSpaceProvider &provider, NameStore &store,
                       QObject *parent = nullptr);
    ~BoardModel() override;

    // ---- published fields ----
    const QString &query() const { return m_query; }
    const QList<Desktop> &results() const { return m_results; }
    const std::optional<QString> &selectedKey() const { return m_selectedKey; }
    const std::optional<QString> &renamingKey() const { return m_renamingKey; }
    const QString &renameText() const { return m_renameLine.text(); }
    // The text of the rename under way with its cursor and selection.
    const EditableLine &renameLine() const { return m_renameLine; }
    const std::optional<QString> &expandedKey() const { return m_expandedKey; }
    bool dropMode() const { return m_dropMode; }
    const std::optional<QString> &editingKey() const { return m_editingKey; }
    bool settingsOpen() const { return m_settingsOpen; }
    const QHash<QString, QRectF> &tileWindowFrames() const { return m_tileWindowFrames; }
    const std::optional<IncomingLink> &incomingLink() const { return m_incomingLink; }
    const std::optional<QString> &highlightKey() const { return m_highlightKey; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    bool multipleDisplays() const { return m_multipleDisplays; }
    const std::optional<DisplayId> &boardDisplay() const { return m_boardDisplay; }
    const std::optional<QString> &boardScreenUuid() const { return m_boardScreenUuid; }
    bool scopeFixed() const { return m_scopeFixed; }
    const std::optional<DisplayId> &scope() const { return m_scope; }
    int gridColumns() const { return m_gridColumns; }

    // The query's setter also runs queryDidChange(), the scope's scopeDidChange().
    void setQuery(const QString &query);
    void setResults(const QList<Desktop> &results);
    void setSelectedKey(const std::optional<QString> &key);
    void setRenamingKey(const std::optional<QString> &key);
    // The cursor at the end, nothing selected.
    void setRenameText(const QString &text);
    void setRenameLine(const EditableLine &line);
    void setExpandedKey(const std::optional<QString> &key);
    void setDropMode(bool on);
    void setEditingKey(const std::optional<QString> &key);
    void setSettingsOpen(bool open);
    void setTileWindowFrames(const QHash<QString, QRectF> &frames);
    void setIncomingLink(const std::optional<IncomingLink> &link);
    void setHighlightKey(const std::optional<QString> &key);
    void setErrorText(const std::optional<QString> &text);
    void setScope(const std::optional<DisplayId> &scope);

    // ---- unpublished state ----
    double boardScreenWidth() const { return m_boardScreenWidth; }
    // How the tiles look on this Board's screen: its own appearance, else the
    // global one, each size within what the screen can show. Every part of the
    // Board sizes itself by this.
    BoardAppearance appearance() const;
    bool isReordering = false;
    // Written by the Board controller while one of its menus is open over the Board.
    bool menuTracking = false;
    bool recomputeDeferred = false;
    std::function<void()> onScopeChanged;
    // Whether the Board shows the results: while it does not, a change of the
    // catalog (a switch) waits for recomputeIfStale(). None: always shown.
    std::function<bool()> isShown;
    void recomputeIfStale();

    // ---- opening ----
    void prepare(const DisplayId &display, const std::optional<BoardScreen> &screen, bool scopeFixed);
    void reset();

    // ---- scope ----
    QList<DisplayDesktops> scopedDisplays() const;
    QString scopeTag() const;
    void setScopeTag(const QString &tag);
    // (display UUID, display name) per catalog section.
    QList<std::pair<QString, QString>> scopeChoices() const;
    void nextScope();
    bool showsScopePicker() const;
    void scopeDidChange(const std::optional<DisplayId> &old);

    // ---- what the views show ----
    bool showsLinkHint() const;
    bool showsLinkModeToggle() const;
    bool showsTileDisplayName() const;
    QList<DisplayDesktops> boardDisplaySections() const;
    // User desktops only.
    int desktopCountOnBoardDisplay() const;
    void updateGridColumns();

    // ---- results ----
    void recompute();
    void catalogChanged();
    void queryDidChange(const QString &old);
    static QList<Desktop> collapseLinked(const QList<Desktop> &pool, const std::optional<DisplayId> &preferring);

    // ---- selection, rename and tile edits ----
    std::optional<Desktop> selectedDesktop() const;
    void moveSelection(int columns, int rows);
    std::optional<Desktop> desktopAtDigit(int digit) const;
    void toggleFullSize();
    void beginRename(const QString &key);
    void commitRename();
    void toggleDim();

    // ---- reordering by drag ----
    bool canReorder() const;
    void move(const QString &dragged, const QString &target);
    void commitOrder();

    static inline const QString allScopeTag = QStringLiteral("all");
    static inline const QString otherDisplayDropText = QStringLiteral("A desktop stays on its display");

signals:
    void queryChanged();
    void resultsChanged();
    void selectedKeyChanged();
    void renamingKeyChanged();
    void renameTextChanged();
    void expandedKeyChanged();
    void dropModeChanged();
    void editingKeyChanged();
    void settingsOpenChanged();
    void tileWindowFramesChanged();
    void incomingLinkChanged();
    void highlightKeyChanged();
    void errorTextChanged();
    void multipleDisplaysChanged();
    void boardDisplayChanged();
    void boardScreenUuidChanged();
    void scopeFixedChanged();
    void scopeChanged();
    void gridColumnsChanged();
    // A drag's new order was saved for these displays.
    void orderCommitted(const QList<DisplayId> &displays);

private:
    void selectCurrentOrFirst();
    void selectFirst();

    DesktopCatalog &m_catalog;
    AppSettings &m_settings;
    LiveSpaceProvider &m_provider;
    NameStore &m_store;
    QString m_query;
    QList<Desktop> m_results;
    std::optional<QString> m_selectedKey;
    std::optional<QString> m_renamingKey;
    EditableLine m_renameLine;
    std::optional<QString> m_expandedKey;
    bool m_dropMode = false;
    std::optional<QString> m_editingKey;
    bool m_settingsOpen = false;
    QHash<QString, QRectF> m_tileWindowFrames;
    std::optional<IncomingLink> m_incomingLink;
    std::optional<QString> m_highlightKey;
    std::optional<QString> m_errorText;
    bool m_multipleDisplays = false;
    bool m_stale = false; // the catalog changed while the Board was not shown
    std::optional<DisplayId> m_boardDisplay;
    std::optional<QString> m_boardScreenUuid;
    double m_boardScreenWidth = 0;
    bool m_scopeFixed = false;
    std::optional<DisplayId> m_scope;
    int m_gridColumns = 6;
};

} // namespace vorlune::app
