// System rows of plug-ins (allow list, folders, loading) and the font rows
// that read the family list and record licences.
#include <string>
#include <vector>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/script/api_args.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/text/font_families.h"

namespace torvex {
namespace {

bool SetAllowedPlugins(ApiCall& c) {
  const std::vector<std::string> names = c.Has(0) ? ParseArgList(c.call.args[0]) : std::vector<std::string>();
  SetPluginAllowList(names);
  return c.Ok("System.setAllowedPlugins -> " + std::to_string(names.size()) + " items");
}

bool ClearPluginDirectoriesRow(ApiCall& c) {
  if (c.Count() != 0) return c.Fail("System.clearPluginDirectories takes no arguments");
  ClearPluginDirectories();
  return c.Ok("System.clearPluginDirectories");
}

bool AddPluginDirectoryRow(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.addPluginDirectory requires 1 argument");
  const std::string folder = c.Text(0);
  if (folder.empty()) return c.Fail("System.addPluginDirectory requires non-empty path");
  AddPluginDirectory(folder);  // a refusal is the registry's to report
  return c.Ok("System.addPluginDirectory: " + folder);
}

bool LoadPluginRow(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.loadPlugin requires 1 argument");
  const std::string name = c.Text(0);
  if (name.empty()) return c.Fail("System.loadPlugin requires non-empty plugin name");
  const bool ok = LoadPlugin(name);
  c.Ok("System.loadPlugin(" + name + ") -> " + (ok ? "ok" : "failed"));
  return ok;
}

bool FontSetLicence(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("requires 2 arguments (fontDisplayName, licencePath)");
  const std::string name = c.Text(0);
  SetFontLicence(name, c.Text(1));
  return c.Ok("System.font.setLicence: " + name);
}

bool FontGetFamilyCount(ApiCall& c) { return c.Ok(std::to_string(GetFontFamilyCount())); }

bool FontGetFamilyAt(ApiCall& c) {
  if (c.Count() == 0) return c.Fail("System.font.getFamilyAt requires (index)");
  return c.Ok(GetFontFamilyAt(c.Int(0, 0)));
}

bool FontRefreshFamilies(ApiCall& c) {
  RefreshFontFamilies();
  return c.Ok("System.font.refreshFamilies ok");
}

constexpr ApiMethod kSystemPlugins[] = {
    // args: list: text = none; answer: "System.setAllowedPlugins -> <n> items"; does: the plug-ins that may be loaded,
    //   written [a, b] (any other text is one name)
    {"setAllowedPlugins", &SetAllowedPlugins},
    // args: none; answer: "System.clearPluginDirectories"; does: forgets the folders plug-ins are looked for in
    {"clearPluginDirectories", &ClearPluginDirectoriesRow},
    // args: path: text; answer: "System.addPluginDirectory: <path>"; does: adds a folder that plug-ins are looked for
    //   in
    {"addPluginDirectory", &AddPluginDirectoryRow},
    // args: name: text; answer: "System.loadPlugin(<name>) -> ok" or "... -> failed"; does: loads the plug-in (one the
    //   allow list holds)
    {"loadPlugin", &LoadPluginRow},
    // args: font: text, licencePath: text; answer: "System.font.setLicence: <font>"; does: the licence file shown for
    //   the font
    {"font.setLicence", &FontSetLicence},
    // args: none; answer: "<n>"; does: how many font families the player can choose from
    {"font.getFamilyCount", &FontGetFamilyCount},
    // args: index: int = 0; answer: "<family>"; does: the font family at the index, empty outside the list
    {"font.getFamilyAt", &FontGetFamilyAt},
    // args: none; answer: "System.font.refreshFamilies ok"; does: reads the font families (installed and the game's
    //   own) again
    {"font.refreshFamilies", &FontRefreshFamilies},
};

}  // namespace

std::span<const ApiMethod> SystemPluginMethods() { return kSystemPlugins; }

}  // namespace torvex
