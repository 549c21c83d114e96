#include "runtime/dialogs/version/version_report.h"

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/dialogs/licence_viewer.h"
#include "runtime/dialogs/version/version_info_sources.h"
#include "runtime/dialogs/version/version_self_test.h"
#include "runtime/dialogs/version/version_view.h"
#include "runtime/storage/asset_bytes.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

constexpr std::size_t kTabNameLimit = 64;
constexpr std::size_t kHeaderLimit = 512;
constexpr std::size_t kLineLimit = 8192;
constexpr std::size_t kIconByteLimit = 16777216;

std::uint64_t ItemCost(const VersionDialogItem& item) { return item.text.size() + item.value.size() + 8; }

const std::string& CommandArg(const std::vector<std::string>& args, std::size_t i) {
  static const std::string empty;
  return i < args.size() ? args[i] : empty;
}

bool IsRefusedReportPath(std::string_view path) {
  return path.empty() || path.find("..") != std::string_view::npos || path.find(':') != std::string_view::npos ||
         IsAbsoluteReportPath(path);
}

// The name without its extension, unless the last dot belongs to a folder.
std::string IconStem(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_of("/\\", dot) != std::string_view::npos)
    return std::string(name);
  return std::string(name.substr(0, dot));
}

bool AddFileLines(VersionDialogModel& model, const std::vector<std::string>& args) {
  const std::string& path = CommandArg(args, 0);
  std::string text;
  const bool refused = IsRefusedReportPath(path);
  if (refused && !path.empty()) ReportRefusedAssetName("版の情報に載せるファイル", path);
  bool read = !refused && ReadTextAsset(path, ResolveBesideExe(path), &text);
  if (read) {
    model.AddTextLines(text, VersionDialogItemKind::Text);
  } else if (args.size() > 1) {
    model.AddTextLines(args[1], VersionDialogItemKind::Text);
  }
  return read;
}

std::size_t AddList(VersionDialogModel& model, const std::vector<std::string>& args) {
  const std::string& kind = CommandArg(args, 0);
  std::vector<VersionListEntry> entries;
  if (kind == "packs") entries = ListPacksForReport();
  if (kind == "plugins") entries = ListModulesForReport();
  for (const VersionListEntry& entry : entries) model.AddLine(entry.first, entry.second.empty() ? "-" : entry.second);
  if (entries.empty() && args.size() > 1) model.AddTextLines(args[1], VersionDialogItemKind::Text);
  return entries.size();
}

}  // namespace

VersionDialogModel& VersionDialogModel::Instance() {
  static VersionDialogModel* model = new VersionDialogModel();
  return *model;
}

void VersionDialogModel::Reset() { *this = VersionDialogModel(); }

bool VersionDialogModel::AddTab(std::string_view name) {
  if (tabs.size() >= kVersionDialogMaxTabs) return false;
  VersionDialogTab tab;
  tab.name = std::string(CutUtf8(name, kTabNameLimit));
  tabs.push_back(std::move(tab));
  return true;
}

VersionDialogTab& VersionDialogModel::CurrentTab() {
  if (tabs.empty()) AddTab("version");
  return tabs.back();
}

bool VersionDialogModel::ItemFits(const VersionDialogItem& item) {
  return CurrentTab().items.size() < kVersionDialogMaxItems && usedBytes + ItemCost(item) <= kVersionDialogMaxBytes;
}

bool VersionDialogModel::AddItem(VersionDialogItem item) {
  if (!ItemFits(item)) return false;
  usedBytes += ItemCost(item);
  CurrentTab().items.push_back(std::move(item));
  return true;
}

void VersionDialogModel::AddLine(std::string_view key, std::string_view value) {
  AddItem({VersionDialogItemKind::Line, std::string(CutUtf8(key, kHeaderLimit)), SanitizeReportText(value)});
}

void VersionDialogModel::AddTextLines(std::string_view text, VersionDialogItemKind kind) {
  std::size_t pos = 0;
  while (true) {
    std::size_t feed = text.find('\n', pos);
    std::string_view piece = text.substr(pos, feed == std::string_view::npos ? std::string_view::npos : feed - pos);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    VersionDialogItem item;
    item.kind = piece.empty() ? VersionDialogItemKind::Blank : kind;
    if (!piece.empty()) item.text = SanitizeReportText(piece);
    if (!AddItem(std::move(item))) return;
    if (feed == std::string_view::npos) return;
    pos = feed + 1;
    if (pos > text.size()) return;
  }
}

void VersionDialogModel::SetTabHeader(std::string_view title, std::string_view subtitle) {
  VersionDialogTab& tab = CurrentTab();
  tab.hasHeader = true;
  tab.headerTitle = std::string(CutUtf8(title, kHeaderLimit));
  tab.headerSubtitle = std::string(CutUtf8(subtitle, kHeaderLimit));
}

void VersionDialogModel::SetTopHeader(std::string_view title, std::string_view subtitle) {
  hasTopHeader = true;
  topHeaderTitle = std::string(CutUtf8(title, kHeaderLimit));
  topHeaderSubtitle = std::string(CutUtf8(subtitle, kHeaderLimit));
}

void VersionDialogModel::Normalize() {
  CurrentTab();
  if (style.minWidth > style.width) style.minWidth = style.width;
  if (style.minHeight > style.height) style.minHeight = style.height;
  if (style.initialTab < 0 || static_cast<std::size_t>(style.initialTab) >= tabs.size()) style.initialTab = 0;
}

std::string SanitizeReportText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == 0x09) {
      out += "    ";
    } else if (byte >= 0x20) {
      out.push_back(c);
    }
  }
  return out.size() <= kLineLimit ? out : std::string(CutUtf8(out, kLineLimit));
}

std::string LoadVersionDialogIconBytes(std::string_view iconImage) {
  if (IsRefusedReportPath(iconImage)) return {};
  const std::string stem = IconStem(iconImage);
  for (const std::string& candidate : {std::string(iconImage), stem + ".vkc", stem + ".png"}) {
    std::string bytes;
    if (ReadAssetBytes(candidate, bytes) && !bytes.empty() && bytes.size() <= kIconByteLimit) return bytes;
  }
  return {};
}

bool RunVersionDialogCommand(const std::string& method, const std::vector<std::string>& args, std::string* answer) {
  VersionDialogModel& model = VersionDialogModel::Instance();
  auto yes_no = [answer](bool ok) { *answer = ok ? "1" : "0"; };
  *answer = "1";
  // args: none; answer: "1"; does: empties the version dialog (its tabs, lines and style)
  if (method == "reset") {
    model.Reset();
    // args: key: text, value: text; answer: "1", or "0" for an unknown key or a value it refuses; does: one setting of
    //   the dialog's look: a colour, size, switch or text key of its style, or mobileScale (0.5 to 3)
  } else if (method == "set") {
    yes_no(ParseVersionDialogStyle(&model.style, CommandArg(args, 0), CommandArg(args, 1)));
    // args: title: text; answer: "1", or "0" when there are too many tabs; does: adds a tab; the later lines go into it
  } else if (method == "addTab") {
    yes_no(model.AddTab(CommandArg(args, 0)));
    // args: left: text, right: text; answer: "1"; does: the header line of the current tab
  } else if (method == "header") {
    model.SetTabHeader(CommandArg(args, 0), CommandArg(args, 1));
    // args: left: text, right: text; answer: "1"; does: the header line above every tab
  } else if (method == "topHeader") {
    model.SetTopHeader(CommandArg(args, 0), CommandArg(args, 1));
    // args: text: text; answer: "1"; does: adds the text's lines to the tab
  } else if (method == "text") {
    model.AddTextLines(CommandArg(args, 0), VersionDialogItemKind::Text);
    // args: text: text; answer: "1"; does: adds a heading to the tab
  } else if (method == "heading") {
    model.AddTextLines(CommandArg(args, 0), VersionDialogItemKind::Heading);
    // args: name: text, value: text; answer: "1"; does: adds a line of a name and its value
  } else if (method == "line") {
    model.AddLine(CommandArg(args, 0), CommandArg(args, 1));
    // args: none; answer: "1"; does: adds an empty line
  } else if (method == "blank") {
    model.AddItem({VersionDialogItemKind::Blank, {}, {}});
    // args: key: text (engine.name, engine.version, engine.copyright, engine.company, work.version, work.id,
    //   work.title, language, platform, exe.name, exe.sha256, exe.size, build.date, os, screen, renderer, gpu,
    //   packs.count, plugins.count); answer: the value, empty for an unknown key; does: a fact about the engine, the
    //   game or the machine
  } else if (method == "info") {
    *answer = GetVersionInfoValue(CommandArg(args, 0));
    // args: path: text; answer: "1", or "0" when it cannot be read; does: adds the lines of a text file (of the game,
    //   or beside the program) as plain text: an RTF shows its codes (the about window reads docs/about.rtf)
  } else if (method == "file") {
    yes_no(AddFileLines(model, args));
    // args: kind: "packs" or "plugins"; answer: "<n>"; does: adds a line for each data pack or plug-in loaded, and says
    //   how many
  } else if (method == "list") {
    *answer = std::to_string(AddList(model, args));
    // args: none; answer: "<failures>"; does: checks the dialog's own workings and writes the report to the debug
    //   output
  } else if (method == "selftest") {
    std::string report;
    *answer = std::to_string(verdlg::SelfTest::Run(&report));
    DebugOutA(report.c_str());
    // args: none; answer: "1", or "0" when it could not be shown; does: shows the version dialog and waits until it is
    //   closed
  } else if (method == "show") {
    model.Normalize();
    const std::string icon = model.style.iconImage.empty() ? std::string()
                                                           : LoadVersionDialogIconBytes(model.style.iconImage);
    yes_no(ShowVersionDialog(model, icon));
  } else {
    answer->clear();
    return false;
  }
  return true;
}

bool VersionDialogCommand(const std::string& method, const std::vector<std::string>& args, std::string* answer) {
  return RunVersionDialogCommand(method, args, answer);
}

}  // namespace torvex
