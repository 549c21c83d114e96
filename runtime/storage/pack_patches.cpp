// Patch packs: choosing, opening and checking them, pairing data and movie
// patches, checking their base packs and building the override index.
#include <algorithm>
#include <string>

#include "platform/text.h"
#include "runtime/core/wipe_text.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/pack_format.h"
#include "runtime/storage/pack_naming.h"
#include "runtime/storage/storage_private.h"

namespace torvex {
namespace {

constexpr char kPatchInfoName[] = "torvex_patch.txt";
constexpr char kPartnerDropped[] = "同じ番号のパッチを使わないため";

struct PatchCandidate {
  std::string path;
  std::string canonical;
  int number = 0;
  bool is_movie = false;
  std::unique_ptr<PackFile> file;
  bool opened = false;
};

std::u16string ToWide(const std::string& text) { return Utf8ToWideLenient(text); }

}  // namespace

void PackArchive::State::RefusePatch(const std::string& path, const std::string& reason) {
  const std::string canonical = CanonicalPackPath(path);
  if (std::find(skipped_patch_paths.begin(), skipped_patch_paths.end(), canonical) == skipped_patch_paths.end()) {
    skipped_patch_paths.push_back(canonical);
  }
  PackLog("[PackArchive][Patch] パッチを使いません: %s（%s）", path.c_str(), reason.c_str());
  if (strict_policy) RecordRefusal(path, "パッチ: " + reason);
}

void PackArchive::State::MountPatches(std::u16string_view pass) {
  if (pass_phrase != pass) {
    WipeWideString(&pass_phrase);
    pass_phrase.assign(pass);
  }
  const PatchSettings settings = GetPatchSettings();

  // 2. Mounted patches outside the settings leave.
  patches.erase(std::remove_if(patches.begin(), patches.end(),
                               [&settings](PatchPack& p) {
                                 if (IsPatchPackInUse(p.path, settings, nullptr, nullptr)) return false;
                                 p.file->Close();
                                 return true;
                               }),
                patches.end());

  // 3. Work list.
  std::vector<PatchCandidate> work;
  for (const std::string& path : patch_candidates) {
    int number = 0;
    bool movie = false;
    if (!IsPatchPackInUse(path, settings, &number, &movie)) {
      PackLog("[PackArchive][Patch] 設定（System.setPatchPack）の外なので使いません: %s", path.c_str());
      continue;
    }
    const std::string canonical = CanonicalPackPath(path);
    const bool known =
        std::any_of(patches.begin(), patches.end(),
                    [&](const PatchPack& p) { return p.path == path || CanonicalPackPath(p.path) == canonical; }) ||
        std::find(skipped_patch_paths.begin(), skipped_patch_paths.end(), canonical) != skipped_patch_paths.end() ||
        std::any_of(work.begin(), work.end(), [&](const PatchCandidate& c) { return c.canonical == canonical; });
    if (known) continue;
    const bool same_number =
        std::any_of(patches.begin(), patches.end(),
                    [&](const PatchPack& p) { return p.number == number && p.is_movie == movie; }) ||
        std::any_of(work.begin(), work.end(),
                    [&](const PatchCandidate& c) { return c.number == number && c.is_movie == movie; });
    if (same_number) {
      RefusePatch(path, "同じ番号のパッチがほかの場所にもあります");
      continue;
    }
    PatchCandidate candidate;
    candidate.path = path;
    candidate.canonical = canonical;
    candidate.number = number;
    candidate.is_movie = movie;
    candidate.file = std::make_unique<PackFile>();
    work.push_back(std::move(candidate));
  }

  // 4. Open.
  std::u16string private_pass(pass);
  RunMountJobs(work.size(), work.size() >= 2,
               [&](std::size_t k) { work[k].opened = work[k].file->Open(work[k].path, private_pass); });
  WipeWideString(&private_pass);

  // 5. Accept or refuse.
  for (PatchCandidate& c : work) {
    if (c.opened) {
      if (strict_policy) {
        if (c.is_movie && !IsPackAllowedInStrictBuild(*c.file)) {
          RefusePatch(c.path, "作品の鍵で署名した動画のパックでありません");
          continue;
        }
        const bool protected_data = c.file->version() >= 3 && (c.file->flags() & kPackFlagEncrypted) &&
                                    PackHasHmac(*c.file);
        if (!c.is_movie && !protected_data) {
          RefusePatch(c.path, "作品の鍵で暗号化と HMAC をしたパックでありません");
          continue;
        }
      }
      PatchPack patch;
      patch.file = std::move(c.file);
      patch.path = c.path;
      patch.number = c.number;
      patch.is_movie = c.is_movie;
      patches.push_back(std::move(patch));
    } else if (CanOpenForRead(c.path)) {
      RefusePatch(c.path, "開けません（作品の鍵と合わない・壊れている・書き換えられて HMAC が合わない）");
    } else if (std::find(skipped_patch_paths.begin(), skipped_patch_paths.end(), c.canonical) ==
               skipped_patch_paths.end()) {
      skipped_patch_paths.push_back(c.canonical);
    }
  }

  // 6. Priority: higher number first; data before movie.
  std::stable_sort(patches.begin(), patches.end(), [](const PatchPack& a, const PatchPack& b) {
    if (a.number != b.number) return a.number > b.number;
    return !a.is_movie && b.is_movie;
  });

  std::vector<bool> dropped(patches.size(), false);
  auto drop = [&](std::size_t i, const std::string& reason) {
    RefusePatch(patches[i].path, reason);
    dropped[i] = true;
  };
  auto drop_movies_of = [&](int number) {
    for (std::size_t j = 0; j < patches.size(); ++j) {
      if (patches[j].is_movie && patches[j].number == number && !dropped[j]) drop(j, kPartnerDropped);
    }
  };

  // 7. Patch information.
  for (std::size_t i = 0; i < patches.size(); ++i) {
    PatchPack& p = patches[i];
    p.has_info = false;
    p.info = PatchInfo{};
    if (p.is_movie) continue;
    std::vector<std::uint8_t> bytes;
    const std::u16string info_name = AsciiToWide(kPatchInfoName);
    if (!p.file->Exists(info_name) || !p.file->ReadEntry(info_name, &bytes)) {
      if (strict_policy) drop(i, "パッチの情報（torvex_patch.txt）がありません");
      continue;
    }
    PatchInfo info;
    std::string error;
    if (!ParsePatchInfo(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &info, &error)) {
      if (strict_policy) {
        drop(i, "パッチの情報が読めません: " + error);
      } else {
        PackLog("[PackArchive][Patch] パッチの情報が読めません（開発中なので情報なしで使います）: %s（%s）", p.path.c_str(),
                error.c_str());
      }
      continue;
    }
    if (info.number != p.number) {
      if (strict_policy) {
        drop(i, "パッチの情報の番号がファイルの名前の番号と違います");
        continue;
      }
      PackLog("[PackArchive][Patch] 情報の番号（%d）がファイルの名前と違います: %s", info.number, p.path.c_str());
    }
    p.info = std::move(info);
    p.has_info = true;
  }

  // 8. A movie patch needs the information of its data patch.
  for (std::size_t i = 0; i < patches.size(); ++i) {
    if (!patches[i].is_movie || dropped[i]) continue;
    std::size_t partner = patches.size();
    for (std::size_t j = 0; j < patches.size(); ++j) {
      if (!patches[j].is_movie && patches[j].number == patches[i].number) partner = j;
    }
    const bool paired = partner < patches.size() && !dropped[partner] && patches[partner].has_info &&
                        !patches[partner].info.movie_mark.empty() &&
                        patches[partner].info.movie_mark == PackMarkHex(*patches[i].file);
    if (paired) continue;
    if (strict_policy) {
      drop(i, "同じ番号のパッチの情報と組になっていません（別の版の動画のパッチ）");
    } else {
      PackLog("[PackArchive][Patch] 動画のパッチが同じ番号のパッチの情報と組になっていません（開発中なので使います）: %s",
              patches[i].path.c_str());
    }
  }

  // 9. A data patch needs the movie patch it names.
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const PatchPack& p = patches[i];
    if (p.is_movie || dropped[i] || !p.has_info || p.info.movie_mark.empty()) continue;
    bool found = false;
    for (std::size_t j = 0; j < patches.size(); ++j) {
      if (patches[j].is_movie && patches[j].number == p.number && !dropped[j] &&
          PackMarkHex(*patches[j].file) == p.info.movie_mark) {
        found = true;
      }
    }
    if (found) continue;
    if (strict_policy) {
      drop(i, "組の動画のパッチ（同じ番号の _movie.taf）が無い・使えません");
    } else {
      PackLog("[PackArchive][Patch] 組の動画のパッチ（同じ番号の _movie.taf）が無い・使えません（開発中なので使います）: %s",
              p.path.c_str());
    }
  }

  // 10. A dropped data patch takes its movie patch with it.
  for (std::size_t i = 0; i < patches.size(); ++i) {
    if (!patches[i].is_movie && dropped[i]) drop_movies_of(patches[i].number);
  }

  // 11. Base checks.
  for (std::size_t i = 0; i < patches.size(); ++i) {
    PatchPack& p = patches[i];
    if (p.is_movie || dropped[i] || !p.has_info) continue;
    std::string error;
    if (strict_policy) {
      if (p.info.bases.empty()) {
        error = "パッチの情報に元のパック（base）が書いてありません";
      } else {
        for (const PatchBaseRef& b : p.info.bases) {
          if (b.mark.empty()) {
            error = "元のパック " + WideToUtf8Direct(b.name) + " の印がパッチの情報にありません";
            break;
          }
        }
      }
    }
    for (std::size_t k = 0; error.empty() && k < p.info.bases.size(); ++k) {
      const PatchBaseRef& b = p.info.bases[k];
      const std::string name = WideToUtf8Direct(b.name);
      const PackFile* found = nullptr;
      for (const MountedPack& pack : packs) {
        if (ToWide(PackFileNameLower(pack.path)) == b.name) {
          found = pack.file.get();
          break;
        }
      }
      if (found == nullptr) {
        for (std::size_t j = 0; j < patches.size(); ++j) {
          if (patches[j].number < p.number && !dropped[j] && ToWide(PackFileNameLower(patches[j].path)) == b.name) {
            found = patches[j].file.get();
            break;
          }
        }
      }
      if (found == nullptr) {
        error = "元のパック " + name + " がありません";
      } else if (found->FileSize() != b.size || (!b.mark.empty() && PackMarkHex(*found) != b.mark)) {
        error = "元のパック " + name + " が、パッチを作った時の物と違います";
      }
    }
    if (error.empty()) continue;
    if (strict_policy) {
      drop(i, error);
      drop_movies_of(p.number);
    } else {
      PackLog("[PackArchive][Patch] %s（開発中なので使います）: %s", error.c_str(), p.path.c_str());
    }
  }

  // 12. Remove the dropped patches; positions are final from here on.
  std::vector<PatchPack> kept;
  for (std::size_t i = 0; i < patches.size(); ++i) {
    if (dropped[i]) {
      patches[i].file->Close();
    } else {
      kept.push_back(std::move(patches[i]));
    }
  }
  patches.swap(kept);

  // 13. The override index: whoever inserts a key first wins.
  index.clear();
  for (std::size_t group_start = 0; group_start < patches.size();) {
    std::size_t group_end = group_start;
    while (group_end < patches.size() && patches[group_end].number == patches[group_start].number) ++group_end;
    for (std::size_t i = group_start; i < group_end; ++i) {
      PatchPack& p = patches[i];
      p.used_count = 0;
      p.delete_count = 0;
      for (const PackEntry& entry : p.file->entries()) {
        if (entry.index_flags & kPackIndexFlagHidden) continue;
        if (!p.is_movie && NormalizeEntryName(entry.name) == u"torvex_patch.txt") continue;
        std::u16string key;
        if (!NormalizeDataEntryPath(entry.name, &key)) {
          PackLog("[PackArchive][Patch] dataN から始まらない名前は使いません: %s の %s", p.path.c_str(),
                  WideToUtf8Direct(entry.name).c_str());
          continue;
        }
        if (p.is_movie && !IsMovieFileName(key)) {
          PackLog("[PackArchive][Patch] 動画のパッチの動画でない物は使いません: %s の %s", p.path.c_str(),
                  WideToUtf8Direct(entry.name).c_str());
          continue;
        }
        if (index.emplace(std::move(key), PackIndexValue{static_cast<int>(i), entry.name}).second) ++p.used_count;
      }
    }
    for (std::size_t i = group_start; i < group_end; ++i) {
      PatchPack& p = patches[i];
      if (!p.has_info) continue;
      for (const std::u16string& d : p.info.deletes) {
        if (index.emplace(d, PackIndexValue{-1, {}}).second) ++p.delete_count;
      }
    }
    group_start = group_end;
  }

  // 14. Report.
  for (const PatchPack& p : patches) {
    PackLog("[PackArchive][Patch] Mounted: %s（番号 %d%s・使う物 %llu・消す印 %llu）", p.path.c_str(), p.number,
            p.is_movie ? "・動画" : "", static_cast<unsigned long long>(p.used_count),
            static_cast<unsigned long long>(p.delete_count));
  }
}

bool PackArchive::SetPatchSettings(const PatchSettings& settings, std::u16string_view pass_phrase) {
  std::lock_guard lock(m_mutex);
  State& s = *m_state;
  if (settings == GetPatchSettings()) return false;
  StorePatchSettings(settings);

  // Base packs that now carry patch names become candidates.
  for (auto it = s.packs.begin(); it != s.packs.end();) {
    if (ParsePatchPackName(it->path, u"patch", nullptr, nullptr) ||
        ParsePatchPackName(it->path, settings.prefix, nullptr, nullptr)) {
      s.patch_candidates.push_back(it->path);
      it->file->Close();
      it = s.packs.erase(it);
    } else {
      ++it;
    }
  }
  // Candidates that no longer carry patch names become base packs.
  for (auto it = s.patch_candidates.begin(); it != s.patch_candidates.end();) {
    const std::string path = *it;
    if (ParsePatchPackName(path, u"patch", nullptr, nullptr) ||
        ParsePatchPackName(path, settings.prefix, nullptr, nullptr)) {
      ++it;
      continue;
    }
    it = s.patch_candidates.erase(it);
    s.patches.erase(std::remove_if(s.patches.begin(), s.patches.end(),
                                   [&path](PatchPack& p) {
                                     if (p.path != path) return false;
                                     p.file->Close();
                                     return true;
                                   }),
                    s.patches.end());
    auto file = std::make_unique<PackFile>();
    if (!file->Open(path, pass_phrase)) continue;
    if (s.strict_policy && !IsPackAllowedInStrictBuild(*file)) {
      s.RecordRefusal(path, DescribePackForRefusal(*file));
      continue;
    }
    s.packs.push_back({std::move(file), path, PackGroupName(path), CanonicalPackPath(path)});
  }
  s.skipped_patch_paths.clear();
  s.MountPatches(pass_phrase);
  PackLog("[PackArchive][Patch] パッチの設定を変えました: %s・頭 %s・番号 %d〜%d", settings.enabled ? "使う" : "使わない",
          WideToUtf8Direct(settings.prefix).c_str(), settings.first, settings.last);
  return true;
}

}  // namespace torvex
