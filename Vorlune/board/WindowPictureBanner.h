#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vorlune {
class WindowPictureSource;
} // namespace vorlune

namespace vorlune::app {

class AppSettings;

// The one line under the Board's tiles that says why they show no window
// pictures: pictures are turned off (with a button that turns them on), they
// were just turned on (other desktops are pictured as the user visits them), or
// they cannot be had here (with the reason; there is nothing the user can allow).
class WindowPictureBanner : public QWidget {
    Q_OBJECT
public:
    WindowPictureBanner(AppSettings &settings, const WindowPictureSource *pictures, QWidget *parent = nullptr);

    enum class Kind { none, turnOn, turnedOn, unavailable };
    Kind kind() const { return m_kind; }
    QString text() const;
    QPushButton *button() const { return m_button; }

    // Follows the preference and the pictures' state; true when a banner shows.
    bool refresh();

    static inline const QString turnOnText = QStringLiteral("Show what is on each desktop.");
    static inline const QString turnOnButtonText = QStringLiteral("Turn on previews");
    static inline const QString unavailableFallback =
        QStringLiteral("Window pictures are off: they cannot be taken on this display.");
    static inline const QString turnedOnText =
        QStringLiteral("Previews are on. Other desktops get their pictures as you visit them.");

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    AppSettings &m_settings;
    const WindowPictureSource *m_pictures;
    Kind m_kind = Kind::none;
    bool m_justTurnedOn = false; // until the Board is next hidden
    QWidget *m_symbol;
    QLabel *m_text;
    QPushButton *m_button;
};

} // namespace vorlune::app
