// Emote tables in the macro files: the lines between "[emote_table]" and
// "[end_emote_table]" either define an emote (a name and its items, as
// emote_def takes them) or declare the face rectangle of a picture folder
// ("@anchor key x y w h"). Main thread only.
#pragma once

#include <string_view>

#include "runtime/effects/emotes/emote_model.h"

namespace torvex::emote {

/// Reads every table of the text into the store; answers how many rows were
/// accepted. A refused definition row is logged through the registry's host
/// and the reading goes on.
int ReadEmoteTables(EmoteDefStore* store, std::string_view text);

}  // namespace torvex::emote
