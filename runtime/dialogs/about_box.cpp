#include "runtime/dialogs/about_box.h"

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/exe_folder.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/dialogs/app_version_export.h"
#include "runtime/core/json_parser.h"

namespace torvex {
namespace {

constexpr const char* kAboutCaption = "バージョン情報";

std::string BesideExecutable(std::string_view relative) { return JoinPath(ScriptExeDirectory(), relative); }

}  // namespace

std::string ReadJsonStringField(std::string_view json, std::string_view name) {
  JsonValue root;
  JsonParser parser{json.data(), json.size()};
  if (!parser.Parse(root) || !root.IsObject()) return "N/A";
  const JsonValue& field = root.Find(name);
  std::string text;
  switch (field.kind) {
    case JsonKind::String: text = field.AsString(); break;
    // A number keeps the form the file wrote only as far as the reader
    // keeps it: integers print without a fraction.
    case JsonKind::Number: text = FormatDouble(field.AsNumber(0.0)); break;
    case JsonKind::Bool: text = field.AsBool() ? "true" : "false"; break;
    default: break;
  }
  return text.empty() ? std::string("N/A") : text;
}

AboutBuildInfo ReadBuildInfo() {
  AboutBuildInfo info;
  std::string json;
  if (!ReadWholeFileText(MakeLongPath(BesideExecutable("build_info.json")), &json)) return info;
  info.build_number = ReadJsonStringField(json, "buildNumber");
  info.commit_hash = ReadJsonStringField(json, "commitHash");
  return info;
}

std::string ReadAboutText(std::string_view version) {
  std::string text;
  if (ReadWholeFileText(MakeLongPath(BesideExecutable("docs/about.md")), &text)) return text;
  return "RAR Urod Uzaror\nバージョン: " + std::string(version);
}

std::string ComposeAboutMessage(std::string_view version, const AboutBuildInfo& build) {
  return ReadAboutText(version) + "\n\nBuild: " + build.build_number + "\nCommit: " + build.commit_hash;
}

bool ShowAboutBox(WindowHandle owner) {
  const char16_t* configured = GetConfiguredAppVersionW();
  const std::string version = configured != nullptr ? WideToUtf8(configured) : std::string("1.0.0");
  const AboutBuildInfo build = ReadBuildInfo();
  const std::string rtf = BesideExecutable("docs/about.rtf");
  if (FileExists(MakeLongPath(rtf)) && ShowRichTextWindow(owner, rtf, kAboutCaption)) return true;
  BlockingSection blocking;
  NestedPump nested;
  ShowMessageBox(owner, kAboutCaption, ComposeAboutMessage(version, build), MessageBoxIcon::kInformation);
  return true;
}

}  // namespace torvex
