/*
 * Keeps loaded pictures with their sprite definitions in one numbered list and makes their
 * textures. Loading finds a definition, decodes the picture, parses the definition as JSON or
 * plain text, stores the sheet and then uploads it. Map pictures share the list under a prefixed
 * key and have no frames. Pixels stay with the sheet after an upload, so a filter change or a lost
 * device needs only a new texture and no file read. Texture 0 marks a sheet that is not uploaded,
 * and UploadMissing retries those.
 */
#include "runtime/game2d/sprites/sheet_list.h"

#include <utility>

#include "platform/text.h"
#include "runtime/game2d/data_file_caps.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/game2d/sprites/sheet_json_import.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex {
namespace {

constexpr std::string_view kMapImagePrefix = "img:";

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Slashes are unified first, then a leading "data", digits and slash are cut: "data2\bg\hero.png"
// gives "bg/hero.png". "data/hero.png" stays because no digit follows. The size test makes out[4]
// valid and keeps "data1/" from becoming empty.
std::string NormalizeDataPath(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  if (out.size() > 6 && out.compare(0, 4, "data") == 0 && IsAsciiDigit(out[4])) {
    std::size_t i = 4;
    while (i < out.size() && IsAsciiDigit(out[i])) ++i;
    if (i < out.size() && out[i] == '/') return out.substr(i + 1);
  }
  return out;
}

std::string PathStem(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  // A dot in first place does not start an ending, so ".hidden" stays whole; "a.b.png" gives
  // "a.b".
  if (dot != std::string_view::npos && dot != 0) last = last.substr(0, dot);
  return std::string(last);
}

// The pointers are kept for later loads. Either may be null: the lookups that need it then find
// nothing.
void Game2DSheetList::SetSources(game2d::IGame2DPlatform* platform, game2d::IDataTextSource* texts) {
  m_platform = platform;
  m_texts = texts;
}

// The given definition through the data texts only; else beside the
// picture: its normalised path, the same under game2d/ for a bare name,
// then the path with ".txt" and ".json" through the platform.
bool Game2DSheetList::ReadDefinition(const std::string& image_path, const std::string& definition, std::string* text,
                                     std::string* refused) const {
  text->clear();
  refused->clear();
  // A definition past the cap is refused unread, and none is looked for
  // after it.
  const auto read_data = [this, text, refused](const std::string& name) {
    return m_texts != nullptr &&
           ReadCappedDataText(*m_texts, name, kMaxDataTextBytes, "スプライトシートの定義", text, refused);
  };
  // A named definition has no fallback; the search beside the picture is only for an empty name.
  if (!definition.empty()) return read_data(definition);
  const std::string normal = NormalizeDataPath(image_path);
  if (read_data(normal)) return true;
  if (!refused->empty()) return false;
  if (normal.find('/') == std::string::npos && read_data("game2d/" + normal)) return true;
  if (!refused->empty() || m_platform == nullptr) return false;
  // These two use the path as given, not the normalised one, with the ending added: "hero.png"
  // looks for "hero.png.txt" and then "hero.png.json".
  return m_platform->ReadTextFile(image_path + ".txt", text) || m_platform->ReadTextFile(image_path + ".json", text);
}

bool Game2DSheetList::LoadPicture(LoadedSheet2D* sheet) const {
  if (m_platform == nullptr ||
      !m_platform->LoadImageFile(sheet->imagePath, &sheet->pixels, &sheet->width, &sheet->height)) {
    return false;
  }
  // A load that reports success but gives no pixels or no size counts as failed, so later code can
  // rely on a real picture.
  return !sheet->pixels.empty() && sheet->width > 0 && sheet->height > 0;
}

bool Game2DSheetList::LoadAtlas(const std::string& name, const std::string& image_path, const std::string& definition,
                                vk2d::ISpriteBatch2D* batch, std::string* error) {
  error->clear();
  std::string text, refused;
  const bool found = ReadDefinition(image_path, definition, &text, &refused);
  LoadedSheet2D sheet;
  sheet.name = name;
  sheet.imagePath = image_path;
  // Nothing has been stored yet, so a picture that cannot be read leaves an older sheet of this
  // name in place.
  if (!LoadPicture(&sheet)) {
    *error = "絵を読めません: " + image_path;
    return false;
  }
  std::vector<SheetProblem> problems;
  if (!refused.empty()) {
    // The sheet is then made as for a definition not found.
    Game2DLog(refused + "（絵全体を 1 枚にします）");
  } else if (!found && !definition.empty()) {
    // A named definition is looked for by that name alone (the ".txt" and
    // ".tsf" forms for a name without an ending), under the script folder.
    Game2DLog("スプライトシート " + name + " の定義を読めません（" +
              (m_texts != nullptr ? "台本のフォルダーにありません" : "データを読む口がありません") +
              "。絵全体を 1 枚にします）: " + LogExcerpt(definition));
  }
  if (!found) {
    // The whole picture is one frame named after the file.
    text = "rect " + PathStem(image_path) + " 0 0 " + std::to_string(sheet.width) + " " +
           std::to_string(sheet.height) + "\n";
  }
  // The format is told by the content, not by the ending, so JSON in a ".txt" file is read as
  // JSON.
  const bool json = LooksLikeJsonObject(text);
  if (json) {
    ImportSpriteSheetJson(text, sheet.definition, problems);
  } else {
    ParseSpriteSheetDefinition(sheet.definition, text, problems);
  }
  // Problems are only logged; the sheet is stored with whatever could be read.
  for (const SheetProblem& problem : problems) {
    Game2DLog("スプライトシート " + name + (json ? " の JSON: " : " の定義 " + std::to_string(problem.line) + " 行: ") +
              problem.message);
  }
  // The decoded picture's size replaces the one a definition may have given.
  sheet.definition.SetImageSize(sheet.width, sheet.height);
  sheet.filter = sheet.definition.filter;

  std::int32_t number = -1;
  for (std::size_t i = 0; i < m_sheets.size(); ++i) {
    if (m_sheets[i].name == name) {
      number = static_cast<std::int32_t>(i);
      break;
    }
  }
  // A sheet of the same name is replaced in its slot, so its number stays the same for handles
  // built on it. The limit applies only to new names, so a full list can still reload a sheet.
  if (number >= 0) {
    LoadedSheet2D& old = m_sheets[static_cast<std::size_t>(number)];
    if (old.texture != 0 && batch != nullptr) batch->DestroyTexture(static_cast<int>(old.texture));
    old = std::move(sheet);
  } else {
    if (Count() >= kMaxLoadedSheets) {
      *error = "スプライトシートが多すぎます";
      return false;
    }
    number = Count();
    m_sheets.push_back(std::move(sheet));
  }
  Upload(number, batch);
  const SpriteSheet& loaded = m_sheets[static_cast<std::size_t>(number)].definition;
  Game2DLog("スプライトシート " + name + ": " + std::to_string(loaded.imageWidth) + "x" +
            std::to_string(loaded.imageHeight) + " 絵 " + std::to_string(loaded.FrameCount()) + " 枚・アニメ " +
            std::to_string(loaded.AnimationCount()) + "（定義 " + (found ? "あり" : "なし") + "）");
  return true;
}

std::int32_t Game2DSheetList::LoadMapImage(const std::string& path, bool point_filter, vk2d::ISpriteBatch2D* batch,
                                           std::int32_t* width, std::int32_t* height) {
  *width = *height = 0;
  if (path.empty() || m_platform == nullptr) return -1;
  // The prefix keeps map pictures apart from sheets named by their plain path. FindSheetFrame
  // cannot pick one by its key either, since it cuts a reference at the first colon.
  const std::string key = std::string(kMapImagePrefix) + path;
  for (std::size_t i = 0; i < m_sheets.size(); ++i) {
    if (m_sheets[i].name == key) {
      *width = m_sheets[i].width;
      *height = m_sheets[i].height;
      // A repeated request shares the stored picture, with the filter it was first loaded with.
      return static_cast<std::int32_t>(i);
    }
  }
  if (Count() >= kMaxLoadedSheets) {
    Game2DLog("スプライトシートが多すぎます（マップの絵を読めません）: " + path);
    return -1;
  }
  LoadedSheet2D sheet;
  sheet.name = key;
  sheet.imagePath = path;
  if (!LoadPicture(&sheet)) {
    Game2DLog("マップの絵を読めません（絵なしで続けます）: " + path);
    return -1;
  }
  // No frames are defined; only the size is set.
  sheet.definition.SetImageSize(sheet.width, sheet.height);
  sheet.filter = point_filter ? 1 : 0;
  *width = sheet.width;
  *height = sheet.height;
  m_sheets.push_back(std::move(sheet));
  const std::int32_t number = Count() - 1;
  Upload(number, batch);
  return number;
}

// "hero:run" searches the sheet "hero" alone, while "run" or ":run" goes through the sheets by
// number and takes the first match. Within a sheet an animation wins over a picture of the same
// name. The result 0 means not found.
std::int32_t Game2DSheetList::FindSheetFrame(std::string_view reference) const {
  const std::string trimmed = Trim(reference);
  if (trimmed.empty()) return 0;
  const std::size_t colon = trimmed.find(':');
  const std::string sheet_part = colon == std::string::npos ? std::string() : trimmed.substr(0, colon);
  const std::string sprite = colon == std::string::npos ? trimmed : trimmed.substr(colon + 1);
  for (std::size_t i = 0; i < m_sheets.size(); ++i) {
    const LoadedSheet2D& sheet = m_sheets[i];
    if (!sheet_part.empty() && sheet.name != sheet_part) continue;
    const auto number = static_cast<std::int32_t>(i);
    if (const std::int32_t animation = sheet.definition.FindAnimation(sprite); animation >= 0) {
      return MakeAnimationHandle(number, animation);
    }
    if (const std::int32_t frame = sheet.definition.FindFrame(sprite); frame >= 0) {
      return MakeFrameHandle(number, frame);
    }
    // The named sheet has been searched without a match, so the others are not tried.
    if (!sheet_part.empty()) return 0;
  }
  return 0;
}

// The leading colon gives an empty sheet part, so a name that itself holds a colon, such as "a:b",
// is searched for whole.
std::int32_t Game2DSheetList::FindSpriteByName(const std::string& name) const { return FindSheetFrame(":" + name); }

// The pointer leads into the list, so fetch it again after a load, which may replace or move the
// entry.
const LoadedSheet2D* Game2DSheetList::Sheet(std::int32_t number) const {
  return number >= 0 && number < Count() ? &m_sheets[static_cast<std::size_t>(number)] : nullptr;
}

void Game2DSheetList::Upload(std::int32_t number, vk2d::ISpriteBatch2D* batch) {
  // Without a ready batch the sheet is left as it is; one with texture 0 is picked up later by
  // UploadMissing.
  if (number < 0 || number >= Count() || batch == nullptr || !batch->IsReady()) return;
  LoadedSheet2D& sheet = m_sheets[static_cast<std::size_t>(number)];
  if (sheet.pixels.empty() || sheet.width <= 0 || sheet.height <= 0) return;
  if (sheet.texture != 0) batch->DestroyTexture(static_cast<int>(sheet.texture));
  const int texture = batch->CreateTexture(sheet.pixels.data(), sheet.width, sheet.height, sheet.filter == 1);
  // A result of zero or less is stored as 0, the mark for not uploaded.
  sheet.texture = texture > 0 ? static_cast<std::uint32_t>(texture) : 0;
}

bool Game2DSheetList::SetFilter(const std::string& name, std::int32_t mode, vk2d::ISpriteBatch2D* batch) {
  for (std::int32_t i = 0; i < Count(); ++i) {
    LoadedSheet2D& sheet = m_sheets[static_cast<std::size_t>(i)];
    if (sheet.name != name) continue;
    sheet.filter = mode == 1 ? 1 : 0;
    // The filter is fixed when a texture is created, so a live one is made anew. A sheet without a
    // texture only remembers the mode for its next upload.
    if (sheet.texture != 0) Upload(i, batch);
    return true;
  }
  return false;
}

void Game2DSheetList::UploadMissing(vk2d::ISpriteBatch2D* batch) {
  for (std::int32_t i = 0; i < Count(); ++i) {
    if (m_sheets[static_cast<std::size_t>(i)].texture == 0) Upload(i, batch);
  }
}

void Game2DSheetList::ForgetTextures() {
  // Nothing is destroyed here. The numbers must be dropped before the next upload, because Upload
  // would otherwise pass an old number to the new batch's DestroyTexture.
  for (LoadedSheet2D& sheet : m_sheets) sheet.texture = 0;
}

}  // namespace torvex
