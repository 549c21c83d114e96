/*
 * Builds the list of verdicts for one save folder and turns it into Japanese text. The scan
 * classifies each file it accepts through the probe and the given reader, sorts the entries, lets
 * companions take over the result of their systemdata file, and only then counts verdicts, so the
 * counts match the final entries. The formatter works from that finished scan and touches no disk.
 * It should get the same work ID as the scan, because an empty ID selects a different summary.
 */
#include "tools/settings/saveid_report.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/text.h"

namespace torvex_tools::saveid {
namespace {

std::u16string FoldLower(std::u16string_view text) { return torvex::AsciiToLowerWide(text); }

std::u16string Count(std::uint64_t value) { return torvex::AsciiToWide(torvex::FormatInt(static_cast<std::int64_t>(value))); }

// Accepts 8-4-4-4-12 hex digits, bare (36 units) or in a matching pair of braces (38). The dashes
// then stand at indexes 8, 13, 18 and 23. The result only picks the wording in DescribeWorkDataId.
bool IsGuidForm(std::u16string_view id) {
  if (id.size() == 38 && id.front() == u'{' && id.back() == u'}') id = id.substr(1, 36);
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char16_t c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != u'-') return false;
    } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
      return false;
    }
  }
  return true;
}

// Companions hold no ID of their own, so their verdict comes from another entry of the same scan.
// The pointers from find stay valid because entries are changed in place and none is added or
// removed here.
void PairCompanions(SaveIdFolderScan* scan) {
  auto find = [&](std::u16string_view name) -> const SaveIdEntry* {
    for (const SaveIdEntry& entry : scan->entries) {
      if (torvex::EqualsNoCaseWide(entry.name, name)) return &entry;
    }
    return nullptr;
  };
  for (SaveIdEntry& entry : scan->entries) {
    if (entry.kind == SaveIdFileKind::Companion) {
      const SaveIdEntry* system = find(u"systemdata.dat");
      // Only a verdict that was really reached is copied. A missing systemdata.dat, or one that is
      // Unreadable, leads to the branch below.
      if (system && (system->verdict == SaveIdVerdict::ThisWork || system->verdict == SaveIdVerdict::OtherId ||
                     system->verdict == SaveIdVerdict::NoIdOlder)) {
        entry.verdict = system->verdict;
        entry.status = system->status;
        entry.fileId = system->fileId;
        entry.note = u"systemdata.dat に合わせて見分けた（このファイル自体に ID は無い）";
      } else {
        entry.verdict = SaveIdVerdict::NoIdOlder;
        entry.note = u"対の systemdata.dat が無い・読めないので見分けられない";
      }
    } else if (entry.kind == SaveIdFileKind::MovedCompanion) {
      // The suffix ties a moved companion to the systemdata file moved with it: a name ending in
      // ".otherid-2" looks for "systemdata.dat.otherid-2". Without that partner, or with any
      // verdict but ThisWork on it, the companion counts as OtherId.
      const std::size_t at = entry.name.find(u".otherid-");
      const SaveIdEntry* system =
          at == std::u16string::npos ? nullptr : find(u"systemdata.dat" + entry.name.substr(at));
      entry.verdict = system && system->verdict == SaveIdVerdict::ThisWork ? SaveIdVerdict::ThisWork
                                                                           : SaveIdVerdict::OtherId;
      if (system) {
        entry.status = system->status;
        entry.fileId = system->fileId;
      }
    }
  }
}

}  // namespace

SaveIdFolderScan ScanSaveIdFolder(const std::u16string& folder, const std::u16string& work_id,
                                  ISystemDataIdReader* reader) {
  SaveIdFolderScan scan;
  scan.folder = folder;
  if (folder.empty()) return scan;
  std::u16string base = folder;
  // The separator is needed because base is also put directly before each name to form the path
  // given to the probe.
  if (base.back() != u'\\' && base.back() != u'/') base.push_back(u'/');
  const std::string resolved = torvex::MakeLongPath(torvex::WideToUtf8(base));
  struct stat st {};
  if (stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return scan;
  scan.exists = true;
  const std::string id = torvex::WideToUtf8(work_id);

  DIR* dir = opendir(resolved.c_str());
  if (dir) {
    while (const dirent* item = readdir(dir)) {
      const std::string name8 = item->d_name;
      if (name8 == "." || name8 == ".." || name8.find_first_of("\\/:") != std::string::npos) continue;
      struct stat file {};
      // lstat does not follow symbolic links, so links are passed over along with folders and
      // devices, even when they point at a save.
      if (lstat(torvex::JoinPath(resolved, name8).c_str(), &file) != 0 || !S_ISREG(file.st_mode)) continue;
      // Tested only after a further regular file has turned up, so a folder with exactly 4000 of
      // them is not marked truncated. Since readdir gives no fixed order, which files are left out
      // is not predictable.
      if (scan.entries.size() >= kSaveIdScanLimit) {
        scan.truncated = true;
        break;
      }
      const std::u16string name = torvex::Utf8ToWide(name8);
      if (name.empty()) continue;
      scan.entries.push_back(
          ClassifySaveIdFile(reader, base + name, name, static_cast<std::uint64_t>(file.st_size), id));
    }
    closedir(dir);
  }
  // The order readdir gives is replaced so that listings are stable. Folding covers ASCII letters
  // only.
  std::sort(scan.entries.begin(), scan.entries.end(), [](const SaveIdEntry& a, const SaveIdEntry& b) {
    return FoldLower(a.name) < FoldLower(b.name);
  });
  // With no work ID there is nothing to compare against, and companions keep what
  // ClassifySaveIdFile gave them.
  if (!id.empty()) PairCompanions(&scan);
  // Counting must follow the pairing, which changes verdicts. The verdict's value is the index, so
  // a new SaveIdVerdict value needs a larger counts array.
  for (const SaveIdEntry& entry : scan.entries) ++scan.counts[static_cast<std::size_t>(entry.verdict)];
  return scan;
}

std::u16string DescribeWorkDataId(const std::u16string& work_id) {
  if (work_id.empty()) {
    return u"作品のデータ ID: 書いていない（System.setSaveDataId なし）。確認はせず、すべてのセーブをこの作品のものとして扱います";
  }
  const std::string utf8 = torvex::WideToUtf8(work_id);
  std::u16string line = u"作品のデータ ID: " + QuoteForDisplay(utf8, 120) +
                        (IsGuidForm(work_id) ? u"（GUID の形）" : u"（名前の形）") +
                        u"。大文字と小文字を区別して、一字ずつ比べます";
  // The limit is in UTF-8 bytes, not characters: 341 kana of three bytes each make 1023 and pass,
  // 342 make 1026 and bring the warning.
  if (utf8.size() > 1024) {
    line += u"\r\n  注意: ID が 1024 バイトを超えています。エンジンは続き・クイック・中断に書く ID を 1024 "
            u"バイトで切るので、それらを読めません";
  }
  return line;
}

std::u16string FormatSaveIdListing(const SaveIdFolderScan& scan, const std::u16string& work_id,
                                   std::size_t max_lines, bool include_non_saves) {
  if (!scan.exists) return u"（フォルダがありません: " + scan.folder + u"）\r\n";
  auto count = [&](SaveIdVerdict verdict) { return Count(scan.counts[static_cast<std::size_t>(verdict)]); };
  std::u16string text;
  if (!work_id.empty()) {
    text = u"この作品の ID " + count(SaveIdVerdict::ThisWork) + u" 件 / 別の ID " + count(SaveIdVerdict::OtherId) +
           u" 件 / ID なし（前の版） " + count(SaveIdVerdict::NoIdOlder) + u" 件 / 読めない " +
           count(SaveIdVerdict::Unreadable) + u" 件 / セーブではない " + count(SaveIdVerdict::NotSave) + u" 件";
  } else {
    text = u"確認しない " + count(SaveIdVerdict::NotChecked) + u" 件 / 読めない " + count(SaveIdVerdict::Unreadable) +
           u" 件 / セーブではない " + count(SaveIdVerdict::NotSave) + u" 件";
  }
  text += u"\r\n";
  if (scan.truncated) text += u"（ファイルが多いので途中までしか見ていません）\r\n";
  std::size_t shown = 0;
  std::size_t hidden = 0;
  for (const SaveIdEntry& entry : scan.entries) {
    // Skipped before the limit is looked at, so unrequested non-saves neither use up lines nor add
    // to the hidden number. With max_lines 10 and 13 entries to list, the closing line reports 3
    // more.
    if (entry.verdict == SaveIdVerdict::NotSave && !include_non_saves) continue;
    if (shown >= max_lines) {
      ++hidden;
      continue;
    }
    ++shown;
    text += u"  [" + std::u16string(SaveIdVerdictLabel(entry.verdict)) + u"] " + entry.name + u"  (" +
            SaveIdKindLabel(entry.kind) + u")";
    switch (entry.status) {
      case SaveIdReadStatus::IdFound: text += u"  ID " + QuoteForDisplay(entry.fileId, 60); break;
      case SaveIdReadStatus::IdEmpty: text += u"  ID 空"; break;
      case SaveIdReadStatus::NoId:
        // A file that is no save is not expected to carry an ID, so its absence is mentioned for
        // the other verdicts only.
        if (entry.verdict != SaveIdVerdict::NotSave) text += u"  ID なし";
        break;
      case SaveIdReadStatus::Unreadable: break;
    }
    if (!entry.note.empty()) text += u"  " + entry.note;
    text += u"\r\n";
  }
  if (hidden > 0) text += u"  （ほか " + Count(hidden) + u" 件）\r\n";
  if (!work_id.empty() && scan.counts[static_cast<std::size_t>(SaveIdVerdict::OtherId)] > 0) {
    text += u"  ※ 別の ID の物は、この作品のエンジンは読みません（無い物として扱います）。移動・初期位置に戻す・削除では、"
            u"既定で対象から外します\r\n";
  }
  return text;
}

}  // namespace torvex_tools::saveid
