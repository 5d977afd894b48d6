#pragma once

#include <QString>
#include <QStringList>

namespace vorlune {

// Where one spoken command stands; the voice panel shows it.
struct VoiceStatus {
    enum class Kind {
        matched,      // name
        ambiguous,    // names
        switching,    // name
        done,         // name
        alreadyThere, // name
        failed,       // message
        idle,
        requestingPermissions,
        listening,
        noMatch,
        cancelled,
    };

    Kind kind = Kind::idle;
    // The name, or the message of failed.
    QString text;
    QStringList names;

    static VoiceStatus matched(QString name) { return {Kind::matched, std::move(name), {}}; }
    static VoiceStatus ambiguous(QStringList names) { return {Kind::ambiguous, {}, std::move(names)}; }
    static VoiceStatus switching(QString name) { return {Kind::switching, std::move(name), {}}; }
    static VoiceStatus done(QString name) { return {Kind::done, std::move(name), {}}; }
    static VoiceStatus alreadyThere(QString name) { return {Kind::alreadyThere, std::move(name), {}}; }
    static VoiceStatus failed(QString message) { return {Kind::failed, std::move(message), {}}; }
    static VoiceStatus idle() { return {}; }
    static VoiceStatus requestingPermissions() { return {Kind::requestingPermissions, {}, {}}; }
    static VoiceStatus listening() { return {Kind::listening, {}, {}}; }
    static VoiceStatus noMatch() { return {Kind::noMatch, {}, {}}; }
    static VoiceStatus cancelled() { return {Kind::cancelled, {}, {}}; }

    // alreadyThere ends an interaction but stays busy, so the next press cancels.
    bool isBusy() const
    {
        return kind != Kind::idle && kind != Kind::noMatch && kind != Kind::cancelled && kind != Kind::done
            && kind != Kind::failed;
    }

    bool operator==(const VoiceStatus &) const = default;
};

} // namespace vorlune
