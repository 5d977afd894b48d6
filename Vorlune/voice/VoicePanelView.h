#pragma once

#include "Vorlune/widgets/CompositorCheck.h"

#include <QStringList>
#include <QWidget>

namespace vorlune::app {

class VoicePanelModel;

// The voice panel: status icon and title (a failure's first sentence; its advice
// goes under it), then the offered desktops, or the
// level bars and the transcript (else a hint). It only draws its model.
class VoicePanelView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 360;
    static constexpr int panelHeight = 150;

    explicit VoicePanelView(VoicePanelModel &model, CompositorCheck compositor = {}, QWidget *parent = nullptr);

    // What the view shows, for tests and for painting.
    QString title() const;
    QString line() const;
    // The title as drawn: broken between words into at most two lines.
    QStringList titleLines() const;
    static constexpr int maxTitleLines = 2;
    // True when the line is the transcript, drawn in the primary colour.
    bool lineIsTranscript() const;
    static double barHeight(float level);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    VoicePanelModel &m_model;
    CompositorCheck m_compositor;
};

} // namespace vorlune::app
