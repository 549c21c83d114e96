// Requests to the process-wide speech engine from the main thread: a new
// speak request replaces any waiting one, so only the latest text is read.
#pragma once

#include <string>

namespace torvex {

/// Queues the text (UTF-8) to be read; false when speech is unavailable.
/// `rate` is a step 0..4 (2 normal).
bool SpeechSpeak(const std::string& text, const std::string& language, int rate);
/// Drops the waiting requests and cuts the line being read.
void SpeechStop();
/// Starts the speech worker so that the voice is ready for the first line.
void EnsureSpeechWorker();
bool IsSpeechAvailable();
bool IsSpeechSpeaking();

}  // namespace torvex
