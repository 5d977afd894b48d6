#pragma once

#include "core/voice/SpeechLibraries.h"
#include "core/voice/SpeechModel.h"

#include <QStringList>
#include <memory>

namespace vorlune {

// One pocketsphinx decoder with its configuration, loaded with a model.
struct SpeechDecoder {
    cmd_ln_t *config = nullptr;
    ps_decoder_t *ps = nullptr;
    // The decoder frees an unfinished utterance only partly.
    bool inUtterance = false;
    // The phrases its grammar was made for: the next recognition of the same ones keeps it.
    QStringList vocabulary;

    SpeechDecoder() = default;
    ~SpeechDecoder();
    SpeechDecoder(const SpeechDecoder &) = delete;
    SpeechDecoder &operator=(const SpeechDecoder &) = delete;

    // None when the speech libraries or the model cannot be loaded.
    static std::unique_ptr<SpeechDecoder> load(const SpeechModel &model);
};

} // namespace vorlune
