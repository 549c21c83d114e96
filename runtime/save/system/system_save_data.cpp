#include "runtime/save/system/system_save_data.h"

#include "platform/text.h"

namespace torvex {

void SystemSaveData::Reset() {
  presenceMask = 0;
  SaveRoot = kSaveRootInstallPath;
  BrandName = u"TORVEX";
  GameName = u"GameEngine";
  SaveDataID.clear();
  TargetMonitorIndex = 0;
  ScreenMode = u"FALSE";
  WindowMode = u"Linear";
  CubicStrength = 0.8f;
  LanczosLobes = 3;
  MultiCore = 1;
  CoreCount = 2;
  StartupDialog = 0;
  FPS = 60;
  TopMost = 0;
  ScaleMode = 0;
  ContentAspectMode = 0;
  ClientWidth = 1280;
  ClientHeight = 720;
  RectValid = RectLeft = RectTop = RectRight = RectBottom = 0;
  MenuBarMode = u"Dynamic";
  SaveRedirectPath.clear();
  FontFamily = u"MS Gothic";
  Quality = 5;
  Bold = 0;
  DropShadow = 1;
  Outline = 0;
  OutlineEmphasis = 0;
  StyleColor = u"#000000";
  VSync = 1;
  GpuPreference = 0;
  GpuAdapter.clear();
}

void CopySystemSaveSection(const SystemSaveData& from, std::uint32_t bit, SystemSaveData* to) {
  switch (bit) {
    case HasSaveRoot: to->SaveRoot = from.SaveRoot; break;
    case HasBrandName: to->BrandName = from.BrandName; break;
    case HasGameName: to->GameName = from.GameName; break;
    case HasSaveDataId: to->SaveDataID = from.SaveDataID; break;
    case HasTargetMonitor: to->TargetMonitorIndex = from.TargetMonitorIndex; break;
    case HasScreenMode: to->ScreenMode = from.ScreenMode; break;
    case HasWindowMode: to->WindowMode = from.WindowMode; break;
    case HasCubicStrength: to->CubicStrength = from.CubicStrength; break;
    case HasLanczosLobes: to->LanczosLobes = from.LanczosLobes; break;
    case HasMultiCore: to->MultiCore = from.MultiCore; break;
    case HasCoreCount: to->CoreCount = from.CoreCount; break;
    case HasStartupDialog: to->StartupDialog = from.StartupDialog; break;
    case HasFps: to->FPS = from.FPS; break;
    case HasTopMost: to->TopMost = from.TopMost; break;
    case HasScaleMode: to->ScaleMode = from.ScaleMode; break;
    case HasContentAspectMode: to->ContentAspectMode = from.ContentAspectMode; break;
    case HasClientSize:
      to->ClientWidth = from.ClientWidth;
      to->ClientHeight = from.ClientHeight;
      break;
    case HasWindowRect:
      to->RectValid = from.RectValid;
      to->RectLeft = from.RectLeft;
      to->RectTop = from.RectTop;
      to->RectRight = from.RectRight;
      to->RectBottom = from.RectBottom;
      break;
    case HasMenuBarMode: to->MenuBarMode = from.MenuBarMode; break;
    case HasSaveRedirect: to->SaveRedirectPath = from.SaveRedirectPath; break;
    case HasFontSettings:
      to->FontFamily = from.FontFamily;
      to->Quality = from.Quality;
      to->Bold = from.Bold;
      to->DropShadow = from.DropShadow;
      to->Outline = from.Outline;
      to->OutlineEmphasis = from.OutlineEmphasis;
      to->StyleColor = from.StyleColor;
      break;
    case HasReadFlags: to->ReadFlags = from.ReadFlags; break;
    case HasBacklog: to->BacklogBlob = from.BacklogBlob; break;
    case HasRenderSize:
      to->RenderWidth = from.RenderWidth;
      to->RenderHeight = from.RenderHeight;
      break;
    case HasGameConfig: to->GameConfigVars = from.GameConfigVars; break;
    case HasPersistFlags: to->PersistFlags = from.PersistFlags; break;
    case HasGallery: to->GalleryBlob = from.GalleryBlob; break;
    case HasGraphics:
      to->VSync = from.VSync;
      to->GpuPreference = from.GpuPreference;
      to->GpuAdapter = from.GpuAdapter;
      break;
    case HasVarSnapGlobal: to->VarSnapBlob = from.VarSnapBlob; break;
    default: return;
  }
  to->presenceMask |= bit;
}

const char16_t* GpuPreferenceName(std::int32_t preference) {
  switch (preference) {
    case 1: return u"HighPerformance";
    case 2: return u"PowerSaving";
    case 3: return u"Adapter";
    default: return u"Auto";
  }
}

std::int32_t ParseGpuPreference(std::u16string_view word) {
  const std::u16string w = AsciiToLowerWide(word);
  if (w == u"highperformance" || w == u"high" || w == u"1") return 1;
  if (w == u"powersaving" || w == u"minimumpower" || w == u"low" || w == u"2") return 2;
  if (w == u"adapter" || w == u"name" || w == u"3") return 3;
  return 0;
}

}  // namespace torvex
