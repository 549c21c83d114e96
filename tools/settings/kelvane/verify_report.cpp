/*
 * Builds the whole report in one pass: RunIntegrityCheck walks the model's resolved settings from
 * top to bottom, and small lambdas append tagged lines to a single VerifyResult. Errors and
 * warnings are counted as the lines go in, and the verdict is chosen from the two totals at the
 * end. Only an unresolved save folder ends the run early, because the file checks after it build
 * their paths from that folder. The save-ID part first runs the scan and then reads the model's
 * refreshed results, so that order has to stay.
 */
#include "tools/settings/kelvane/verify_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "platform/files.h"
#include "platform/text.h"
#include "tools/settings/kelvane/settings_model.h"
#include "tools/settings/kelvane/systemdata_bridge.h"
#include "tools/settings/saveid_probe.h"
#include "tools/settings/saveid_report.h"

namespace torvex_tools::settings {
namespace {

using torvex::Utf8ToWide;

constexpr char16_t kOk[] = u"[OK]  ";
constexpr char16_t kNg[] = u"[NG]  ";
constexpr char16_t kNote[] = u"[注意]";

std::u16string OrEmptyMark(const std::string& text) { return text.empty() ? u"<空>" : Utf8ToWide(text); }

// Formats through a fixed buffer: output past 159 bytes is cut. Japanese characters take three
// bytes each in UTF-8; the longest format here, the save-ID counts, uses 125 bytes without its
// numbers, which leaves 34 digits for four counts.
std::u16string Printf(const char* format, auto... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return Utf8ToWide(buffer);
}

// Creates a file in the folder that has no name, so it is gone once closed;
// a file system without unnamed files gets a named probe, removed at once.
bool ProbeFolderWrite(const std::string& folder) {
  // With O_TMPFILE the path names the directory, and the open needs a writable access mode, hence
  // O_WRONLY.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // These three codes can mean that the kernel or file system lacks O_TMPFILE, so the named probe
  // gets a try. Any other code, such as EACCES or EROFS, is already the answer.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  const std::string probe = folder + "/.kelvane_verify_probe.tmp";
  // O_NOFOLLOW makes the open fail on a symbolic link of this name, so O_TRUNC cannot empty the
  // file it points to.
  fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::unlink(probe.c_str());
  ::close(fd);
  return true;
}

}  // namespace

VerifyResult RunIntegrityCheck(SettingsModel* model) {
  VerifyResult result;
  // Appends without counting. Only ng and note move the totals that pick the verdict, so a line
  // sent here directly leaves them alone.
  auto line = [&result](const char16_t* tag, const std::u16string& text) {
    result.report += std::u16string(tag) + u" " + text + u"\r\n";
  };
  auto ok = [&](const std::u16string& text) { line(kOk, text); };
  auto ng = [&](const std::u16string& text) {
    line(kNg, text);
    ++result.errors;
  };
  auto note = [&](const std::u16string& text) {
    line(kNote, text);
    ++result.warnings;
  };

  if (model->SaveFolder.empty()) {
    line(kNg, u"セーブフォルダ未確定 (config.ini / systemdata.dat の保存先を確定してください)");
    result.verdict = u"整合性チェック: 致命的エラー";
    return result;
  }
  // Trimmed so that appending "/name" gives one separator: "/home/a/save//" becomes
  // "/home/a/save". The size test keeps a bare "/" intact.
  std::string folder = model->SaveFolder;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const std::u16string shown_folder = Utf8ToWide(folder);
  ok(u"セーブフォルダ: " + shown_folder);

  switch (model->SaveSettingsSource) {
    case 1: ok(u"セーブ設定ソース: スクリプト Config.tsf / Config.txt"); break;
    case 2: ok(u"セーブ設定ソース: <exe>\\config.ini  [SystemSave]"); break;
    case 3: note(u"セーブ設定ソース: 既定値 (config.ini もスクリプトも未検出)"); break;
    default: note(u"セーブ設定ソース: (未解決)"); break;
  }
  if (model->StorageFormat == 3) note(Utf8ToWide(model->SystemDataProblem));
  if (model->StorageFormat == 2) {
    ok(u"systemdata.dat はバイナリ SDAT 形式 (暗号化／圧縮)。 setSaveDataMode \"c\"/\"z\" 指定中。"
       u"エンジンと同じ読み書きで対応しています");
  }
  if (model->RedirectActive) {
    ok(u"Ostrel リダイレクト追跡: 有効");
    ok(u"  デフォルト位置: " + Utf8ToWide(model->DefaultSaveFolder));
    ok(u"  実際の保存先 : " + shown_folder);
  }

  const std::string data_path = folder + "/systemdata.dat";
  const bool data_exists = IsExistingFile(data_path);
  if (!data_exists) {
    note(u"systemdata.dat: 未作成 (初回保存時に生成されます)");
  } else {
    const std::int64_t size = torvex::GetFileSizeOf(data_path);
    // A zero or negative size becomes 0 before the cast; -1 would otherwise show as a number of
    // twenty digits. The 0 then raises the error below.
    const unsigned long long bytes = size > 0 ? static_cast<unsigned long long>(size) : 0ull;
    ok(Printf("systemdata.dat: OK (%llu bytes)", bytes));
    if (bytes == 0) ng(u"systemdata.dat のサイズが 0 です");
    if (model->FontSaved) ok(u"[FontSettings] 保存あり (書体=" + OrEmptyMark(model->Edit.FontFamily) + u")");
    else ok(u"[FontSettings] 保存なし（作品が決めた書体のまま）");
  }

  if (!IsExistingFile(folder + "/fontsettings.ini")) ok(u"旧 fontsettings.ini: なし");
  else note(u"旧 fontsettings.ini が残っています（ゲームが書体を保存したときに消えます）");

  if (ProbeFolderWrite(folder)) ok(u"セーブフォルダ書き込み権限: OK");
  else ng(u"セーブフォルダへの書き込みに失敗しました (権限/ロックを確認)");

  ok(u"作品の識別: BrandName=" + OrEmptyMark(model->Edit.BrandName) + u" / GameName=" +
     OrEmptyMark(model->Edit.GameName));

  if (data_exists) {
    const std::string& mode = model->Edit.ScreenMode;
    // Case is ignored, so "directx12" passes and is shown as written. Any other value, an empty
    // one included, is a warning, not an error.
    if (torvex::EqualsNoCase(mode, "FALSE") || torvex::EqualsNoCase(mode, "DirectX12") ||
        torvex::EqualsNoCase(mode, "Win32")) {
      ok(u"[Display] ScreenMode=" + Utf8ToWide(mode));
    } else {
      note(u"[Display] ScreenMode=" + OrEmptyMark(mode) + u"（ゲームはウィンドウ表示として扱います）");
    }
    // One bad dimension is enough: 1280x0 is reported as unset.
    if (model->Edit.ClientWidth < 1 || model->Edit.ClientHeight < 1) {
      note(u"[Window] ClientWidth/ClientHeight が未設定です（作品の初期値で開きます）");
    } else {
      ok(Printf("[Window] ClientSize=%dx%d", model->Edit.ClientWidth, model->Edit.ClientHeight));
    }
  }

  // The order matters: when the work has switched config.ini off, neither its absence nor its
  // problems are reported. The file name is joined without a separator, so GameFolder() has to end
  // in one.
  if (!model->IniEnabled) ok(u"config.ini: この作品は使いません（System.setIniEnabled(false)）");
  else if (!IsExistingFile(model->GameFolder() + "config.ini")) ok(u"Kelvane フォルダの config.ini: なし（作品の初期値で起動します）");
  else if (!model->ConfigIniProblem.empty()) {
    // Keeps the first line only, since a report entry is one line. Without a line break find gives
    // npos and the whole text is used.
    const std::string& problem = model->ConfigIniProblem;
    note(Utf8ToWide(problem.substr(0, problem.find('\n'))));
  } else ok(u"Kelvane フォルダの config.ini: 発見");

  if (model->SaveSettingsSource == 1) {
    ok(model->ScriptConfigPath.empty() ? std::u16string(u"スクリプト Config: 検出 (system\\Config.tsf / Config.txt)")
                                       : u"スクリプト Config: 検出 (" + Utf8ToWide(model->ScriptConfigPath) + u")");
    if (!model->ScriptBrand.empty()) ok(u"  System.setSaveProduct(brand) = " + Utf8ToWide(model->ScriptBrand));
    if (!model->ScriptGame.empty()) ok(u"  System.setSaveProduct(game)  = " + Utf8ToWide(model->ScriptGame));
    if (!model->ScriptSaveDataId.empty()) {
      ok(u"  System.setSaveDataId         = " + saveid::QuoteForDisplay(model->ScriptSaveDataId, 120) +
         u"（作品の識別子。フォルダ分けには使わず、セーブの中で確認する）");
    }
    if (!model->ScriptSaveRoot.empty()) ok(u"  System.setSaveRoot           = " + Utf8ToWide(model->ScriptSaveRoot));
    if (!model->ScriptSaveDataMode.empty()) {
      ok(u"  System.setSaveDataMode       = \"" + Utf8ToWide(model->ScriptSaveDataMode) + u"\"");
    }
  } else if (!model->PackError.empty()) {
    ng(u"スクリプト Config: パックの中を読めません（保存しません）。" + Utf8ToWide(model->PackError));
  } else {
    ok(u"スクリプト Config: 未検出 (config.ini / 既定値 でセーブ設定を解決)");
  }

  // Must run before the counts and entries below are read, or they would describe an earlier state
  // of the folder.
  ScanSaveIds(model);
  ok(saveid::DescribeWorkDataId(Utf8ToWide(model->DataId)));
  // Without an ID for the work there is nothing to compare files against, so the counts are left
  // out.
  if (!model->DataId.empty()) {
    const auto& counts = model->IdScan.counts;
    const auto count = [&counts](saveid::SaveIdVerdict verdict) {
      // The enum's numeric value is the index, so SaveIdVerdict and the counts array have to
      // change together.
      return static_cast<unsigned long long>(counts[static_cast<int>(verdict)]);
    };
    const unsigned long long others = count(saveid::SaveIdVerdict::OtherId);
    // Goes through `line` so that the tag can change without counting. The note that lists the
    // names adds the one warning, however many files there are.
    line(others > 0 ? kNote : kOk,
         Printf("セーブデータ ID の確認: この作品の ID %llu 件 / 別の ID %llu 件 / ID なし（前の版） %llu 件 / 読めない %llu 件",
                count(saveid::SaveIdVerdict::ThisWork), others, count(saveid::SaveIdVerdict::NoIdOlder),
                count(saveid::SaveIdVerdict::Unreadable)));
    if (others > 0) {
      std::u16string names;
      for (const saveid::SaveIdEntry& entry : model->IdScan.entries) {
        if (entry.verdict != saveid::SaveIdVerdict::OtherId) continue;
        if (!names.empty()) names += u", ";
        names += entry.name;
        // Tested after a name is added, so the list can run past 300 units by part of a name
        // before it is cut.
        if (names.size() > 300) {
          names += u" …";
          break;
        }
      }
      note(u"  別の ID の物（この作品のエンジンは読みません）: " + names);
    }
    if (model->SystemDataOtherId) {
      ng(u"systemdata.dat が別のデータ ID の物です（このツールは読まない・保存しない。ゲームは起動の時に寄せて新しく始めます）");
    }
    if (!ListOlderLayoutSaves(*model).empty()) {
      note(u"前の版のツールがデータ ID のフォルダに置いたセーブがあります（エンジンは読みません。Ostrel の「古い保存先からコピーする」でコピーできます）");
    }
  }

  // The missing file has already counted as a warning above; an active redirect adds an error for
  // it.
  if (model->RedirectActive && !IsExistingFile(data_path)) {
    ng(u"リダイレクト先に systemdata.dat が存在しません (\"" + shown_folder + u"\")。Ostrel で再移動するか、スタブを削除してください");
  }

  if (!model->BrokenRedirectTarget.empty()) {
    // The game passes over a stub whose folder is gone and starts afresh in
    // the default folder.
    std::string target = model->BrokenRedirectTarget;
    while (target.size() > 1 && (target.back() == '/' || target.back() == '\\')) target.pop_back();
    ng(u"リダイレクト先に systemdata.dat が存在しません (\"" + Utf8ToWide(target) +
       u"\")。Ostrel で再移動するか、スタブを削除してください");
  }

  // Errors outrank warnings: one error and two warnings give the problem verdict with both
  // numbers.
  if (result.errors > 0) {
    result.verdict = Printf("整合性チェック: 問題あり (エラー %d / 注意 %d)", result.errors, result.warnings);
  } else if (result.warnings < 1) {
    result.verdict = u"整合性チェック: すべて正常";
  } else {
    result.verdict = Printf("整合性チェック: 注意が %d 件あります", result.warnings);
  }
  return result;
}

}  // namespace torvex_tools::settings
