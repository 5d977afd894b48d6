#pragma once

#include "core/common/HexColor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>

namespace vorlune {

struct Desktop;

// The icon and colour a desktop gets from its name when the user chose none:
// the same name always gets the same ones, on every run and every machine.
namespace DesktopAppearance {

const QStringList &palette();
const QStringList &fallbackSymbols();
// Keyword and symbol, in table order.
const QList<std::pair<QString, QString>> &keywordSymbols();

inline const QString unnamedSymbol = QStringLiteral("square.dashed");
inline const QString fullscreenSymbol = QStringLiteral("macwindow");

// 64-bit FNV-1a over the UTF-8 bytes of the lower-cased text.
quint64 stableHash(QStringView text);
// A palette entry picked by the name's hash; none for a blank name.
std::optional<QString> colorFor(QStringView name);
// The symbol of the longest keyword inside the name, else a fallback picked by
// the name's hash ("macwindow" for a full-screen application's desktop).
QString symbolFor(const std::optional<QString> &name, bool isFullscreen);

// The name the derivation works from: the stored name unless blank, else a
// full-screen desktop's application name.
std::optional<QString> appearanceName(const Desktop &desktop);
// The chosen icon, else the derived one.
QString symbolName(const Desktop &desktop);
// The chosen colour (none at all when it does not parse), else the derived one.
std::optional<RgbColor> color(const Desktop &desktop);

} // namespace DesktopAppearance

} // namespace vorlune
