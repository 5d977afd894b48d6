#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace vorlune {

class NameStore;

// Everything Vorlune keeps under a desktop's key: its record and its place in
// the stored order (the name store's), and what other stores keep under the key
// (its shortcut, its note, its automations). Moves and forgets all of them in
// one go, so no store keeps a key the others gave up. Main thread only.
class DesktopBelongings {
public:
    // A store of things kept under desktop keys, told of every move and forget.
    struct Holder {
        // Gives what `from` holds to `to`; what `to` holds already stays.
        std::function<void(const QString &from, const QString &to)> move;
        std::function<void(const QString &key)> forget;
    };

    explicit DesktopBelongings(NameStore &store) : m_store(store) {}

    void addHolder(Holder holder) { m_holders.append(std::move(holder)); }

    // The desktop of `from` is now the one of `to`, on the display `displayUuid`:
    // its record (replacing any record of `to`), its place in that display's order
    // and everything the holders keep.
    void move(const QString &from, const QString &to, const QString &displayUuid);
    // The desktop is gone for good: its record, its link group when it is a link
    // key, its place in every display's order and everything the holders keep.
    void forget(const QString &key);

private:
    NameStore &m_store;
    QList<Holder> m_holders;
};

} // namespace vorlune
