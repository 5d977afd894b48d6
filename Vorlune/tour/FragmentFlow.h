#pragma once

#include "core/tour/TourFragment.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace vorlune::app {

// A tour instruction as a paragraph that wraps between words, each key name a key cap.
class FragmentFlow : public QWidget {
    Q_OBJECT
public:
    struct Item {
        enum class Kind { word, key };
        Kind kind;
        QString text;
        bool operator==(const Item &) const = default;
    };

    explicit FragmentFlow(const QList<TourFragment> &fragments, QWidget *parent = nullptr);

    // Text split at spaces only, empty pieces dropped; every key one item.
    static QList<Item> items(const QList<TourFragment> &fragments);

    static constexpr int spacing = 4;
    static constexpr int lineSpacing = 5;
};

} // namespace vorlune::app
