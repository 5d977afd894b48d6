#pragma once

#include <QtGlobal>

namespace vorlune {

// Modifier keys as one set of flags, the same bits wherever a combination or a
// chord is stored. Option is Alt and Command is Super on Linux; Fn never reaches
// X11, so a combination or chord that needs it cannot fire.
namespace modifier {
inline constexpr quint32 shift = 0x20000;
inline constexpr quint32 control = 0x40000;
inline constexpr quint32 option = 0x80000;
inline constexpr quint32 command = 0x100000;
inline constexpr quint32 function = 0x800000;
// Bits 17 to 31; the low bits (device-specific bits, Caps Lock) never count.
inline constexpr quint32 significant = 0xFFFE0000;
} // namespace modifier

} // namespace vorlune
