/*
 * Turns tour fragments into a paragraph of child widgets: items() flattens the fragments into
 * words and keys, and the constructor gives each one a label or a KeyCap in a FlowLayout, which
 * wraps them.
 */
#include "Vorlune/tour/FragmentFlow.h"

#include "Vorlune/tour/FlowLayout.h"
#include "Vorlune/tour/KeyCap.h"

#include <QLabel>

namespace vorlune::app {

FragmentFlow::FragmentFlow(const QList<TourFragment> &fragments, QWidget *parent) : QWidget(parent)
{
    auto *layout = new FlowLayout(spacing, lineSpacing, this);
    for (const Item &item : items(fragments)) {
        if (item.kind == Item::Kind::key) {
            layout->addWidget(new KeyCap(item.text, this));
        } else {
            auto *word = new QLabel(item.text, this);
            // Plain text keeps a word that looks like markup from being rendered as rich text.
            word->setTextFormat(Qt::PlainText);
            layout->addWidget(word);
        }
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<FragmentFlow::Item> FragmentFlow::items(const QList<TourFragment> &fragments)
{
    QList<Item> result;
    for (const TourFragment &fragment : fragments) {
        if (fragment.kind == TourFragment::Kind::key) {
            result.append({Item::Kind::key, fragment.string});
            continue;
        }
        // A double space or one at an edge yields no empty label, as the layout adds the gaps
        // itself.
        for (const QString &word : fragment.string.split(u' ', Qt::SkipEmptyParts))
            result.append({Item::Kind::word, word});
    }
    return result;
}

} // namespace vorlune::app

#include "moc_FragmentFlow.cpp"
