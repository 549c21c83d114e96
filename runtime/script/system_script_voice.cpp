#include "runtime/script/system_script_voice.h"

#include "runtime/script/system_script_persist.h"

namespace torvex {

// The voice's heard mark: the system flag "voice." + its file stem that
// Sound.isVoiceHeard and System.isSeen read.
void NotifyVoicePlayed(const std::string& file) {
  if (!file.empty()) MarkVoiceHeard(file.c_str());
}

}  // namespace torvex
