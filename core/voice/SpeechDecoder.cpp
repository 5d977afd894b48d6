#include "core/voice/SpeechDecoder.h"

namespace vorlune {

SpeechDecoder::~SpeechDecoder()
{
    // Only a decoder that was loaded exists, so the libraries are there.
    const SpeechLibraries &speech = *SpeechLibraries::get();
    if (ps && inUtterance)
        speech.ps_end_utt(ps);
    if (ps)
        speech.ps_free(ps);
    if (config)
        speech.cmd_ln_free_r(config);
}

std::unique_ptr<SpeechDecoder> SpeechDecoder::load(const SpeechModel &model)
{
    const SpeechLibraries *speech = SpeechLibraries::get();
    if (!speech)
        return nullptr;
    auto decoder = std::make_unique<SpeechDecoder>();
    const QByteArray acoustic = model.acousticFolder.toLocal8Bit();
    const QByteArray dictionary = model.dictionaryFile.toLocal8Bit();
    // The decoder's voice detector ends speech after 0.15 s of quiet (0.5 s by
    // default), so a spoken name is acted on while the user still waits for it.
    decoder->config = speech->cmd_ln_init(nullptr, speech->ps_args(), TRUE, "-hmm", acoustic.constData(), "-dict",
        dictionary.constData(), "-logfn", "/dev/null", "-vad_postspeech", "15", nullptr);
    if (decoder->config)
        decoder->ps = speech->ps_init(decoder->config);
    if (!decoder->ps)
        return nullptr;
    return decoder;
}

} // namespace vorlune
