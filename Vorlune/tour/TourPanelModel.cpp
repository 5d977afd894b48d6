/*
 * Stores what the card shows and emits `changed` after each write, so a listener reads the new
 * value.
 */
#include "Vorlune/tour/TourPanelModel.h"

namespace vorlune::app {

void TourPanelModel::setStep(TourStep step)
{
    m_step = step;
    emit changed();
}

void TourPanelModel::setFragments(const QList<TourFragment> &fragments)
{
    m_fragments = fragments;
    emit changed();
}

void TourPanelModel::setPhase(const Phase &phase)
{
    m_phase = phase;
    emit changed();
}

void TourPanelModel::setCompact(bool compact)
{
    // Setting the same form again emits nothing, sparing the view a rebuild.
    if (m_compact == compact)
        return;
    m_compact = compact;
    emit changed();
}

void TourPanelModel::setPermission(std::optional<PermissionPrompt> permission)
{
    m_permission = std::move(permission);
    emit changed();
}

} // namespace vorlune::app

#include "moc_TourPanelModel.cpp"
