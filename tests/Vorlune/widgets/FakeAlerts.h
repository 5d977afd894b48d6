#pragma once

#include "Vorlune/widgets/Alerts.h"

#include <QList>

namespace vorlune::test {

// Records every alert instead of showing it and answers each question with `answer`.
// A posted alert stays up until dismissPosted(), as the user's OK.
class FakeAlerts final : public app::Alerts {
public:
    struct Shown {
        app::Alert alert;
        // Empty for a warning.
        QString confirmLabel;
        QScreen *screen = nullptr;
        bool posted = false;
    };

    void warn(const app::Alert &alert, QScreen *screen = nullptr) override { shown.append({alert, {}, screen}); }

    bool confirm(const app::Alert &alert, const QString &confirmLabel, QScreen *screen = nullptr) override
    {
        shown.append({alert, confirmLabel, screen});
        return answer;
    }

    QPointer<QWidget> post(const app::Alert &alert, QWidget *, QScreen *screen = nullptr,
                           std::function<void()> closed = {}) override
    {
        shown.append({alert, {}, screen, true});
        m_closers.append(std::move(closed));
        return nullptr;
    }

    void dismissPosted()
    {
        const QList<std::function<void()>> closers = std::exchange(m_closers, {});
        for (const auto &closed : closers) {
            if (closed)
                closed();
        }
    }

    QList<Shown> shown;
    bool answer = true;

private:
    QList<std::function<void()>> m_closers;
};

} // namespace vorlune::test
