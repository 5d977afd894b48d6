#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace vorlune {

// An opaque sRGB colour with components from 0 to 1. Colours travel through
// Vorlune as "#RRGGBB" texts; the application turns this into a QColor.
struct RgbColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const RgbColor &) const = default;

    // Reads a colour text: six hexadecimal digits, one optional leading "#",
    // white space around it ignored. Anything else gives no colour.
    static std::optional<RgbColor> fromHex(QStringView text);

    // "#" and six upper-case digits, each component rounded half away from zero.
    QString hexString() const;
};

} // namespace vorlune
