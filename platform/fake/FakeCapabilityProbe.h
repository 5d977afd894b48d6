/*
 * Answers each capability question from a public field that a test can change between calls; by
 * default everything is available.
 */
#pragma once

#include "core/spaces/CapabilityProbe.h"

namespace vorlune::fake {

class FakeCapabilityProbe : public CapabilityProbe {
public:
    bool inputControl = true;
    bool windowCapture = true;
    // Empty is passed on as it is, a third answer beside true and false.
    std::optional<bool> audioInput = true;
    bool speechModel = true;

    bool hasInputControl() override { return inputControl; }
    bool hasWindowCapture() override { return windowCapture; }
    std::optional<bool> hasAudioInput() override { return audioInput; }
    bool hasSpeechModel() override { return speechModel; }
};

} // namespace vorlune::fake
