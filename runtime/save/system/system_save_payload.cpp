#include "runtime/save/system/system_save_payload.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace torvex {
namespace {

enum EntryType : std::uint16_t { kTypeInt = 1, kTypeFloat = 2, kTypeText = 3, kTypeBytes = 4 };

constexpr std::uint32_t kMaxReadFlags = 10000000;
constexpr std::uint32_t kMaxVars = 100000;

void AppendU16LE(std::vector<std::uint8_t>* out, std::uint16_t value) {
  out->push_back(static_cast<std::uint8_t>(value));
  out->push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendHeader(std::vector<std::uint8_t>* out, std::uint16_t id, std::uint16_t type, std::uint32_t length) {
  AppendU16LE(out, id);
  AppendU16LE(out, type);
  AppendU32LE(out, length);
}

std::uint16_t PayloadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t PayloadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::vector<std::uint8_t> VarListBytes(const std::vector<SavedVar>& vars) {
  std::vector<std::uint8_t> bytes;
  AppendU32LE(&bytes, static_cast<std::uint32_t>(vars.size()));
  for (const SavedVar& var : vars) {
    const std::size_t length = std::min<std::size_t>(var.name.size(), 0xFFFF);
    AppendU16LE(&bytes, static_cast<std::uint16_t>(length));
    bytes.insert(bytes.end(), var.name.begin(), var.name.begin() + static_cast<std::ptrdiff_t>(length));
    AppendU32LE(&bytes, static_cast<std::uint32_t>(var.value));
  }
  return bytes;
}

std::int32_t* IntField(SystemSaveData* r, std::uint16_t id, std::uint32_t* bit) {
  switch (id) {
    case 1: *bit = HasSaveRoot; return &r->SaveRoot;
    case 10: *bit = HasTargetMonitor; return &r->TargetMonitorIndex;
    case 14: *bit = HasLanczosLobes; return &r->LanczosLobes;
    case 15: *bit = HasMultiCore; return &r->MultiCore;
    case 16: *bit = HasCoreCount; return &r->CoreCount;
    case 17: *bit = HasFps; return &r->FPS;
    case 18: *bit = HasTopMost; return &r->TopMost;
    case 19: *bit = HasScaleMode; return &r->ScaleMode;
    case 20: *bit = HasContentAspectMode; return &r->ContentAspectMode;
    case 21: *bit = HasStartupDialog; return &r->StartupDialog;
    case 30: *bit = HasClientSize; return &r->ClientWidth;
    case 31: *bit = HasClientSize; return &r->ClientHeight;
    case 32: *bit = HasWindowRect; return &r->RectValid;
    case 33: *bit = HasWindowRect; return &r->RectLeft;
    case 34: *bit = HasWindowRect; return &r->RectTop;
    case 35: *bit = HasWindowRect; return &r->RectRight;
    case 36: *bit = HasWindowRect; return &r->RectBottom;
    case 37: *bit = HasRenderSize; return &r->RenderWidth;
    case 38: *bit = HasRenderSize; return &r->RenderHeight;
    case 51: *bit = HasFontSettings; return &r->Quality;
    case 52: *bit = HasFontSettings; return &r->Bold;
    case 53: *bit = HasFontSettings; return &r->DropShadow;
    case 54: *bit = HasFontSettings; return &r->Outline;
    case 55: *bit = HasFontSettings; return &r->OutlineEmphasis;
    case 70: *bit = HasGraphics; return &r->VSync;
    case 71: *bit = HasGraphics; return &r->GpuPreference;
    default: return nullptr;
  }
}

std::u16string* TextField(SystemSaveData* r, std::uint16_t id, std::uint32_t* bit) {
  switch (id) {
    case 2: *bit = HasBrandName; return &r->BrandName;
    case 3: *bit = HasGameName; return &r->GameName;
    case 4: *bit = HasSaveDataId; return &r->SaveDataID;
    case 11: *bit = HasScreenMode; return &r->ScreenMode;
    case 12: *bit = HasWindowMode; return &r->WindowMode;
    case 40: *bit = HasMenuBarMode; return &r->MenuBarMode;
    case 50: *bit = HasFontSettings; return &r->FontFamily;
    case 56: *bit = HasFontSettings; return &r->StyleColor;
    case 72: *bit = HasGraphics; return &r->GpuAdapter;
    default: return nullptr;
  }
}

void ParseVarList(const std::uint8_t* value, std::uint32_t length, std::vector<SavedVar>* list) {
  std::uint32_t count = PayloadU32(value);
  if (count > kMaxVars) count = 0;
  list->clear();
  std::size_t pos = 4;
  for (std::uint32_t i = 0; i < count && pos + 2 <= length; ++i) {
    const std::uint16_t name_length = PayloadU16(value + pos);
    if (pos + 2 + name_length + 4 > length) break;
    SavedVar var;
    var.name.assign(reinterpret_cast<const char*>(value + pos + 2), name_length);
    var.value = static_cast<std::int32_t>(PayloadU32(value + pos + 2 + name_length));
    list->push_back(std::move(var));
    pos += 2 + name_length + 4;
  }
}

}  // namespace

void AppendU32LE(std::vector<std::uint8_t>* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendIntEntry(std::vector<std::uint8_t>* out, std::uint16_t id, std::int32_t value) {
  AppendHeader(out, id, kTypeInt, 4);
  AppendU32LE(out, static_cast<std::uint32_t>(value));
}

void AppendFloatEntry(std::vector<std::uint8_t>* out, std::uint16_t id, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  AppendHeader(out, id, kTypeFloat, 4);
  AppendU32LE(out, bits);
}

void AppendStringEntry(std::vector<std::uint8_t>* out, std::uint16_t id, std::u16string_view text) {
  const std::size_t zero = text.find(u'\0');
  const std::string utf8 = WideToUtf8(text.substr(0, zero));
  AppendHeader(out, id, kTypeText, static_cast<std::uint32_t>(utf8.size()));
  out->insert(out->end(), utf8.begin(), utf8.end());
}

void AppendBlobEntry(std::vector<std::uint8_t>* out, std::uint16_t id, const std::vector<std::uint8_t>& bytes) {
  AppendHeader(out, id, kTypeBytes, static_cast<std::uint32_t>(bytes.size()));
  out->insert(out->end(), bytes.begin(), bytes.end());
}

bool SerializeSystemSavePayload(const SystemSaveData& r, std::uint32_t mask, std::vector<std::uint8_t>* out) {
  out->clear();
  std::uint32_t count = 0;
  for (std::uint32_t bit = 0x1; bit <= 0x8000; bit <<= 1) count += (mask & bit) ? 1 : 0;
  if (mask & HasClientSize) count += 2;
  if (mask & HasWindowRect) count += 5;
  if (mask & HasRenderSize) count += 2;
  if (mask & HasMenuBarMode) count += 1;
  if (mask & HasFontSettings) count += 7;
  if (mask & HasReadFlags) count += 1;
  if (mask & HasGameConfig) count += 1;
  if (mask & HasPersistFlags) count += 1;
  if ((mask & HasBacklog) && !r.BacklogBlob.empty()) count += 1;
  if ((mask & HasGallery) && !r.GalleryBlob.empty()) count += 1;
  if ((mask & HasVarSnapGlobal) && !r.VarSnapBlob.empty()) count += 1;
  if (mask & HasGraphics) count += 3;
  AppendU32LE(out, count);

  if (mask & HasSaveRoot) AppendIntEntry(out, 1, r.SaveRoot);
  if (mask & HasBrandName) AppendStringEntry(out, 2, r.BrandName);
  if (mask & HasGameName) AppendStringEntry(out, 3, r.GameName);
  if (mask & HasSaveDataId) AppendStringEntry(out, 4, r.SaveDataID);
  if (mask & HasTargetMonitor) AppendIntEntry(out, 10, r.TargetMonitorIndex);
  if (mask & HasScreenMode) AppendStringEntry(out, 11, r.ScreenMode);
  if (mask & HasWindowMode) AppendStringEntry(out, 12, r.WindowMode);
  if (mask & HasCubicStrength) AppendFloatEntry(out, 13, r.CubicStrength);
  if (mask & HasLanczosLobes) AppendIntEntry(out, 14, r.LanczosLobes);
  if (mask & HasMultiCore) AppendIntEntry(out, 15, r.MultiCore);
  if (mask & HasCoreCount) AppendIntEntry(out, 16, r.CoreCount);
  if (mask & HasStartupDialog) AppendIntEntry(out, 21, r.StartupDialog);
  if (mask & HasFps) AppendIntEntry(out, 17, r.FPS);
  if (mask & HasTopMost) AppendIntEntry(out, 18, r.TopMost);
  if (mask & HasScaleMode) AppendIntEntry(out, 19, r.ScaleMode);
  if (mask & HasContentAspectMode) AppendIntEntry(out, 20, r.ContentAspectMode);
  if (mask & HasClientSize) {
    AppendIntEntry(out, 30, r.ClientWidth);
    AppendIntEntry(out, 31, r.ClientHeight);
  }
  if (mask & HasRenderSize) {
    AppendIntEntry(out, 37, r.RenderWidth);
    AppendIntEntry(out, 38, r.RenderHeight);
  }
  if (mask & HasWindowRect) {
    AppendIntEntry(out, 32, r.RectValid);
    AppendIntEntry(out, 33, r.RectLeft);
    AppendIntEntry(out, 34, r.RectTop);
    AppendIntEntry(out, 35, r.RectRight);
    AppendIntEntry(out, 36, r.RectBottom);
  }
  if (mask & HasMenuBarMode) AppendStringEntry(out, 40, r.MenuBarMode);
  if (mask & HasFontSettings) {
    AppendStringEntry(out, 50, r.FontFamily);
    AppendIntEntry(out, 51, r.Quality);
    AppendIntEntry(out, 52, r.Bold);
    AppendIntEntry(out, 53, r.DropShadow);
    AppendIntEntry(out, 54, r.Outline);
    AppendIntEntry(out, 55, r.OutlineEmphasis);
    AppendStringEntry(out, 56, r.StyleColor);
  }
  if (mask & HasReadFlags) {
    std::vector<std::uint8_t> bytes;
    AppendU32LE(&bytes, static_cast<std::uint32_t>(r.ReadFlags.size()));
    for (std::uint64_t flag : r.ReadFlags) {
      AppendU32LE(&bytes, static_cast<std::uint32_t>(flag));
      AppendU32LE(&bytes, static_cast<std::uint32_t>(flag >> 32));
    }
    AppendBlobEntry(out, 60, bytes);
  }
  if (mask & HasGameConfig) AppendBlobEntry(out, 62, VarListBytes(r.GameConfigVars));
  if (mask & HasPersistFlags) AppendBlobEntry(out, 63, VarListBytes(r.PersistFlags));
  if ((mask & HasBacklog) && !r.BacklogBlob.empty()) AppendBlobEntry(out, 61, r.BacklogBlob);
  if ((mask & HasGallery) && !r.GalleryBlob.empty()) AppendBlobEntry(out, 64, r.GalleryBlob);
  if ((mask & HasVarSnapGlobal) && !r.VarSnapBlob.empty()) AppendBlobEntry(out, 65, r.VarSnapBlob);
  if (mask & HasGraphics) {
    AppendIntEntry(out, 70, r.VSync);
    AppendIntEntry(out, 71, r.GpuPreference);
    AppendStringEntry(out, 72, r.GpuAdapter);
  }
  return true;
}

bool ParseSystemSavePayload(const std::uint8_t* data, std::size_t size, SystemSaveData* r) {
  if (size < 4) return false;
  const std::uint32_t count = PayloadU32(data);
  std::size_t pos = 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (size - pos < 8) return false;
    const std::uint16_t id = PayloadU16(data + pos);
    const std::uint16_t type = PayloadU16(data + pos + 2);
    const std::uint32_t length = PayloadU32(data + pos + 4);
    pos += 8;
    if (size - pos < length) return false;
    const std::uint8_t* value = data + pos;
    pos += length;
    std::uint32_t bit = 0;
    switch (type) {
      case kTypeInt: {
        std::int32_t* field = IntField(r, id, &bit);
        if (!field || length != 4) break;
        std::int32_t v = static_cast<std::int32_t>(PayloadU32(value));
        if (id == 70) v = v != 0 ? 1 : 0;
        if (id == 71 && static_cast<std::uint32_t>(v) > 3) v = 0;
        *field = v;
        r->presenceMask |= bit;
        break;
      }
      case kTypeFloat:
        if (id == 13 && length == 4) {
          const std::uint32_t bits = PayloadU32(value);
          std::memcpy(&r->CubicStrength, &bits, sizeof(bits));
          r->presenceMask |= HasCubicStrength;
        }
        break;
      case kTypeText: {
        std::u16string* field = TextField(r, id, &bit);
        if (!field) break;
        const auto* text = reinterpret_cast<const char*>(value);
        const std::size_t text_length = std::find(text, text + length, '\0') - text;
        *field = Utf8ToWide(std::string_view(text, text_length));
        r->presenceMask |= bit;
        break;
      }
      case kTypeBytes:
        if (id == 60) {
          if (length < 4) break;
          const std::uint32_t flags = PayloadU32(value);
          if (flags > kMaxReadFlags) {
            r->ReadFlags.clear();
            r->presenceMask |= HasReadFlags;
            break;
          }
          if (length < 4 + 8ull * flags) break;
          r->ReadFlags.clear();
          r->ReadFlags.reserve(flags);
          for (std::uint32_t k = 0; k < flags; ++k) {
            const std::uint8_t* p = value + 4 + 8ull * k;
            r->ReadFlags.push_back(static_cast<std::uint64_t>(PayloadU32(p)) |
                                   (static_cast<std::uint64_t>(PayloadU32(p + 4)) << 32));
          }
          r->presenceMask |= HasReadFlags;
        } else if (id == 61 || id == 64 || id == 65) {
          if (length == 0) break;
          std::vector<std::uint8_t>& blob = id == 61 ? r->BacklogBlob : id == 64 ? r->GalleryBlob : r->VarSnapBlob;
          blob.assign(value, value + length);
          r->presenceMask |= id == 61 ? HasBacklog : id == 64 ? HasGallery : HasVarSnapGlobal;
        } else if (id == 62 || id == 63) {
          if (length < 4) break;
          ParseVarList(value, length, id == 62 ? &r->GameConfigVars : &r->PersistFlags);
          r->presenceMask |= id == 62 ? HasGameConfig : HasPersistFlags;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace torvex
