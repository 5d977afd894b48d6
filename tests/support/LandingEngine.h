#pragma once

#include "core/switching/SpaceSwitching.h"
#include "core/switching/SwitchRuntime.h"
#include "platform/fake/FakeWindowServer.h"

#include <QList>
#include <QStringList>
#include <map>

namespace vorlune::test {

// Lands at once by making the fake window manager show the desktop, as a real engine
// would; a display already showing it answers alreadyThere, one listed in `refuse`
// that failure.
class LandingEngine final : public SpaceSwitching {
public:
    explicit LandingEngine(fake::FakeWindowServer &server) : m_server(server) {}
    EngineKind kind() const override { return EngineKind::helperWindow; }
    void switchTo(const Space &space, const DisplayId &display, const SpaceSnapshot &snapshot, SwitchCompletion done,
                  CancelToken) override
    {
        calls << display.uuid;
        SwitchOutcome outcome = result;
        const auto shown = snapshot.displaySpacesForUuid(display.uuid);
        if (shown && shown->currentId == space.id)
            outcome = std::unexpected(SwitchFailure(SwitchError::Kind::alreadyThere));
        else if (const auto refused = refuse.find(display.uuid); refused != refuse.end())
            outcome = std::unexpected(refused->second);
        else
            m_server.setCurrentSpace(display.uuid, space.id.raw);
        landed << space.id.raw;
        SwitchRuntime::mainThread()([done = std::move(done), outcome] { done(outcome); });
    }

    // What a landing answers.
    SwitchResult result{true, EngineKind::helperWindow, 1, 0.1};
    std::map<QString, SwitchFailure> refuse;
    // The display of every switch asked for, in order.
    QStringList calls;
    // Every desktop asked for, in order, whether or not it landed.
    QList<quint64> landed;

private:
    fake::FakeWindowServer &m_server;
};

} // namespace vorlune::test
