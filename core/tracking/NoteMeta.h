#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace vorlune {

// The screen edge a docked note's nub sits on.
enum class NoteEdge { left, right };

QString toString(NoteEdge edge);
std::optional<NoteEdge> noteEdgeFromString(const QString &text);

// A note panel's window frame in screen coordinates.
struct NoteFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const NoteFrame &) const = default;
};

// Where one desktop's note sits and whether it is shown; kept in the note's ".json" record.
struct NoteMeta {
    std::optional<NoteFrame> frame;
    bool isDocked = false;
    NoteEdge edge = NoteEdge::right;
    // Fraction of the screen's visible height from its top down to the nub's centre.
    double edgeOffset = 0.4;
    bool isVisible = false;
    QDateTime updatedAt;

    bool operator==(const NoteMeta &) const = default;

    // The placement of a note without a usable record.
    static NoteMeta defaultPlacement(const QDateTime &now);

    QJsonObject toJson() const;
    // Nothing when a required member is missing or of the wrong kind.
    static std::optional<NoteMeta> fromJson(const QJsonObject &object);
};

} // namespace vorlune
