#pragma once

#include "core/catalog/DesktopRecord.h"
#include "core/spaces/DisplayId.h"
#include "core/spaces/Space.h"

#include <QString>
#include <optional>

namespace vorlune {

// One desktop as the user knows it. Both desktops of a live link group carry
// the group's link key as `key`; `spaceKey` is always the desktop's own key.
struct Desktop {
    QString key;
    QString spaceKey;
    Space space;
    DisplayId display;
    std::optional<DesktopRecord> record;
    bool isCurrent = false;
    // The number among the regular desktops of its display, in the user's order.
    std::optional<int> userNumber;
    // The place among the regular desktops of its display in the window manager's
    // order, from 1: what an unnamed desktop is numbered by.
    std::optional<int> position;
    // The window manager's own name of the desktop (never one Vorlune wrote), set
    // while unnamed desktops are called by it.
    std::optional<QString> windowManagerName;

    Desktop() = default;
    // Without a Space key, the desktop's own key is `key`.
    Desktop(QString key, std::optional<QString> spaceKey, Space space, DisplayId display,
            std::optional<DesktopRecord> record, bool isCurrent, std::optional<int> userNumber);

    const QString &id() const { return key; }
    bool isLinked() const;
    std::optional<QString> linkId() const;
    bool hasRecord() const { return record.has_value(); }
    // A stored record with a name that is not blank.
    bool hasName() const { return record && record->hasName(); }
    bool isDimmed() const { return record && record->isDimmed; }
    // The stored name unless blank, else the unnamed label.
    QString displayName() const;
    // What the desktop is called without a name of its own: the full-screen owner,
    // else the unnamed label by its position.
    QString unnamedLabel() const;
    // The one label of an unnamed regular desktop wherever Vorlune shows it (tray,
    // Board, strip, name card, settings, the window manager's names): the window
    // manager's own name when it has one, else "Desktop" and its position.
    static QString unnamedLabel(int position, const std::optional<QString> &windowManagerName = std::nullopt);
    // What an unnamed full-screen desktop is called when its application is not known.
    static QString fullscreenAppLabel();

    bool operator==(const Desktop &) const = default;
};

} // namespace vorlune
