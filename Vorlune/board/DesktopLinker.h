#pragma once

#include "core/catalog/Desktop.h"

#include <QSet>
#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

class AppSettings;
class BoardDesktopOperations;

// Makes and undoes linked pairs: one desktop on each of two displays that share a
// name and switch together. A partner is either a desktop that already exists on
// the other display or one added there first through the desktop overview.
class DesktopLinker {
public:
    // Without `operations` no desktop can be added; a link with a new desktop then
    // reports that the add button was not found.
    DesktopLinker(DesktopCatalog &catalog, AppSettings &settings, BoardDesktopOperations *operations);

    // Switches to linked displays; true when it changed the setting.
    static bool ensureLinkedMode(AppSettings &settings);

    // Announces the link; a refusal is not announced and its sentence is answered.
    std::expected<void, QString> link(const Desktop &desktop, const QString &otherSpaceKey, const DisplayId &display);
    // A same-named unlinked desktop on the target is linked instead of adding one.
    // `done` gets the sentence of a failure (no add, no new desktop found, link
    // refused), or none.
    void linkWithNewDesktop(const Desktop &desktop, const DisplayId &target,
                            std::function<void(const std::optional<QString> &error)> done);
    void finishLinkToNewDesktop(const std::expected<void, QString> &result, const DisplayId &target,
                                const QSet<QString> &keysBefore, const std::optional<QString> &name,
                                const Desktop &desktop, const std::function<void(const std::optional<QString> &)> &done);

    // None: Toast::show.
    std::function<void(const QString &text, double seconds)> showToast;

    static inline const QString notFoundText = QStringLiteral(
        "The window manager added the desktop but Vorlune could not tell which one it is. Link it by hand from Settings, Desktops.");
    static inline const QString goneText = QStringLiteral("That desktop is gone; nothing was linked.");

private:
    void toast(const QString &text, double seconds) const;

    DesktopCatalog &m_catalog;
    AppSettings &m_settings;
    BoardDesktopOperations *m_operations;
    // Completions that arrive after the linker is gone do nothing.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace vorlune::app
