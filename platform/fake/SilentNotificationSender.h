#pragma once

#include "core/automations/NotificationSender.h"

namespace vorlune::fake {

// Takes every notification and shows none, so that what a test sends stays off
// the desktop's notification service.
class SilentNotificationSender : public NotificationSender {
public:
    std::expected<quint32, QString> send(const QString &, const QString &, quint32) override { return 1; }
};

} // namespace vorlune::fake
