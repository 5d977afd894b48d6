#pragma once

#include <alsa/asoundlib.h>
#include <pocketsphinx.h>
#include <sphinxbase/ckd_alloc.h>
#include <sphinxbase/fsg_model.h>
#include <sphinxbase/ngram_model.h>

extern "C" {
#include <flite/flite.h>
cst_lexicon *cmu_lex_init(void);
}

namespace vorlune {

// The C libraries behind voice: the recogniser, the lexicon that pronounces new
// words and the audio input. With what they pull in (BLAS, LAPACK, a Fortran
// runtime) they would slow every start, so they come with a small module that is
// loaded the first time voice needs one of them, and are reached through this table.
struct SpeechLibraries {
    decltype(&::ps_args) ps_args;
    decltype(&::cmd_ln_init) cmd_ln_init;
    decltype(&::cmd_ln_free_r) cmd_ln_free_r;
    decltype(&::cmd_ln_float_r) cmd_ln_float_r;
    decltype(&::ps_init) ps_init;
    decltype(&::ps_free) ps_free;
    decltype(&::ps_get_logmath) ps_get_logmath;
    decltype(&::ps_lookup_word) ps_lookup_word;
    decltype(&::ps_add_word) ps_add_word;
    decltype(&::ps_set_fsg) ps_set_fsg;
    decltype(&::ps_set_search) ps_set_search;
    decltype(&::ps_start_utt) ps_start_utt;
    decltype(&::ps_process_raw) ps_process_raw;
    decltype(&::ps_end_utt) ps_end_utt;
    decltype(&::ps_get_hyp) ps_get_hyp;
    decltype(&::ps_get_n_frames) ps_get_n_frames;
    decltype(&::ps_get_in_speech) ps_get_in_speech;
    decltype(&::fsg_model_read) fsg_model_read;
    decltype(&::fsg_model_free) fsg_model_free;
    decltype(&::ckd_free) ckd_free;
    decltype(&::ngram_model_read) ngram_model_read;
    decltype(&::ngram_model_free) ngram_model_free;
    decltype(&::ngram_model_get_counts) ngram_model_get_counts;
    decltype(&::ngram_ng_prob) ngram_ng_prob;
    decltype(&::ngram_word) ngram_word;

    decltype(&::cmu_lex_init) cmu_lex_init;
    decltype(&::lex_lookup) lex_lookup;
    decltype(&::val_car) val_car;
    decltype(&::val_cdr) val_cdr;
    decltype(&::val_string) val_string;
    decltype(&::delete_val) delete_val;

    decltype(&::snd_strerror) snd_strerror;
    decltype(&::snd_pcm_open) snd_pcm_open;
    decltype(&::snd_pcm_open_lconf) snd_pcm_open_lconf;
    decltype(&::snd_pcm_close) snd_pcm_close;
    decltype(&::snd_pcm_set_params) snd_pcm_set_params;
    decltype(&::snd_pcm_start) snd_pcm_start;
    decltype(&::snd_pcm_wait) snd_pcm_wait;
    decltype(&::snd_pcm_readi) snd_pcm_readi;
    decltype(&::snd_pcm_recover) snd_pcm_recover;
    decltype(&::snd_pcm_drop) snd_pcm_drop;
    decltype(&::snd_config_top) snd_config_top;
    decltype(&::snd_config_load) snd_config_load;
    decltype(&::snd_config_delete) snd_config_delete;
    decltype(&::snd_input_buffer_open) snd_input_buffer_open;
    decltype(&::snd_input_close) snd_input_close;
    decltype(&::snd_lib_error_set_handler) snd_lib_error_set_handler;

    // The table, the module loaded at the first call (from any thread); none when
    // the module or one of its libraries cannot be loaded. ALSA's messages go to the
    // program's log (AlsaMessages) from before its first call through the table.
    static const SpeechLibraries *get();
};

} // namespace vorlune
