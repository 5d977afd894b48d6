#pragma once

#include "core/voice/SpeechError.h"
#include "core/voice/SpeechEventStream.h"

#include <QStringList>
#include <expected>
#include <memory>

namespace vorlune {

// One act of listening. Started once on the main thread; stop() asks for a final
// transcript (and may be called again harmlessly), cancel() asks for nothing
// and ends the stream.
class SpeechSession {
public:
    virtual ~SpeechSession() = default;

    virtual std::shared_ptr<SpeechEventStream> events() const = 0;
    // The phrases the recogniser should favour.
    virtual std::expected<void, SpeechError> start(const QStringList &contextualStrings) = 0;
    virtual void stop() = 0;
    virtual void cancel() = 0;
};

} // namespace vorlune
