/*
 * Turns modifier flags into names by walking a fixed table, so the table's order, not the bits'
 * values, sets the order of the result. Flags without a row add nothing, and 0 gives an empty
 * list.
 */
#include "core/common/KeyNames.h"

#include "core/common/ModifierFlags.h"

#include <utility>

namespace vorlune::KeyNames {

QStringList ofModifiers(quint32 modifiers)
{
    static const std::pair<quint32, const char *> names[] = {{modifier::control, "Ctrl"},
                                                              {modifier::option, "Alt"},
                                                              {modifier::shift, "Shift"},
                                                              {modifier::command, "Super"},
                                                              {modifier::function, "Fn"}};
    QStringList result;
    for (const auto &[flag, name] : names) {
        if (modifiers & flag)
            result << QString::fromLatin1(name);
    }
    return result;
}

} // namespace vorlune::KeyNames
