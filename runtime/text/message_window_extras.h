// The message face and the player names as the scenario commands drive
// them. Not built yet in the message window: faces log their first call and
// change nothing; player names are kept in memory for the run.
#pragma once

#include <string>

namespace torvex {

/// Shows the face named by `spec` in the face area.
void ShowMessageFace(const std::string& spec);
void HideMessageFace();
/// The face now shown; empty when none.
std::string GetMessageFaceName();
/// Binds the face to the speaking character (or unbinds it).
void SetMessageFaceLink(bool on);
bool GetMessageFaceLink();
bool GetMessageFaceLinkDefault();

namespace PlayerName {
void Set(const std::string& key, const std::string& value);
void SetDefault(const std::string& key, const std::string& value);
/// The value of `key`, else its default, else empty.
std::string Get(const std::string& key);
/// The entry popup's title text, panel and default maximum length.
std::string PromptText();
void PanelRect(int* x, int* y, int* width, int* height);
int DefaultMaxLength();
}  // namespace PlayerName

/// 1 to 32 of A-Z, a-z, 0-9 and "_".
bool IsValidPlayerNameKey(const std::string& key);
/// `text` cut to at most `n` UTF-8 characters.
std::string TruncateToChars(const std::string& text, int n);

}  // namespace torvex
