#pragma once

#include <QStringView>
#include <span>

namespace vorlune {

// The artwork of the symbol names a desktop's icon is stored as: each name is drawn
// as one glyph of the Material Icons font (Debian's
// fonts-material-design-icons-iconfont). Stored names never change; only this
// table says how they look.
namespace SymbolArtwork {

struct Glyph {
    const char16_t *symbol;
    const char16_t *material;
    char16_t codePoint;
    // The glyph only comes near the symbol's meaning ("cat" is drawn as a paw).
    bool approximate;
};

// Every row, ordered by symbol name.
std::span<const Glyph> table();
// The artwork of a symbol name; none for a name the table does not know.
const Glyph *glyphFor(QStringView symbol);

} // namespace SymbolArtwork

} // namespace vorlune
