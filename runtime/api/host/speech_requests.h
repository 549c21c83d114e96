// Requests to the text-to-speech worker: a new speak request replaces any
// queued one, so only the latest text is read. Main thread.
#pragma once

#include <string>

namespace torvex {

/// Queues the text (UTF-8) to be read; false when speech is unavailable.
bool SpeechSpeak(const std::string& text, const std::string& language, int rate);
/// Drops the waiting jobs and abandons the utterance in progress.
void SpeechStop();

}  // namespace torvex
