// The about box: docs/about.rtf beside the executable in the rich text
// viewer, else a message box of docs/about.md (or the built-in text with
// the configured version) and the build facts of build_info.json. Main
// thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/window.h"

namespace torvex {

/// The build number and commit hash of build_info.json; "N/A" for each one
/// the file does not give.
struct AboutBuildInfo {
  std::string build_number = "N/A";
  std::string commit_hash = "N/A";
};

/// Shows the about box over the owner (may be null). Always true.
bool ShowAboutBox(WindowHandle owner);
/// docs/about.md as stored (UTF-8, a byte-order mark kept), else the
/// built-in text ending in "バージョン: " and the version.
std::string ReadAboutText(std::string_view version);
/// build_info.json beside the executable, read with the JSON reader.
AboutBuildInfo ReadBuildInfo();
/// The member of the JSON object as text: a string as it is, a number,
/// true or false as written; "N/A" when the text is no object, the member
/// is missing, empty, null or a nested value.
std::string ReadJsonStringField(std::string_view json, std::string_view name);
/// The message box text: the about text, then the build and commit lines.
std::string ComposeAboutMessage(std::string_view version, const AboutBuildInfo& build);

}  // namespace torvex
