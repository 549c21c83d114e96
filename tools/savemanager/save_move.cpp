/*
 * Moves save data in steps that can be taken up again after a kill. MoveSaveData fills a MoveSteps
 * with callbacks and lets MoveFolderWithRollback run them: the record is written before the copy,
 * and the redirect changes at the commit. FinishInterruptedMove reads that record at a later
 * start, works out from it and from the stub on disk whether the commit was reached, and then
 * either repeats the move or only empties the source. RecordText and ReadMoveRecord have to change
 * together, as one reads what the other wrote.
 */
#include "tools/savemanager/save_move.h"

#include <cstdint>

#include "platform/files.h"
#include "platform/text.h"
#include "tools/savemanager/file_operations.h"
#include "tools/savemanager/redirect_stub.h"
#include "tools/settings/saveid_probe.h"

namespace torvex_tools::savemanager {
namespace {

// The reader wants a line break right after this text, so a first line "OSTREL-MOVE 10" is not
// accepted.
constexpr std::string_view kRecordMagic = "OSTREL-MOVE 1";
constexpr std::uint64_t kRecordReadLimit = 65536;

struct MoveRecord {
  SaveMovePlan plan;
  bool committed = false;
};

const char* RedirectWord(RedirectStep step) {
  switch (step) {
    case RedirectStep::kWriteStub: return "write";
    case RedirectStep::kRemoveStub: return "remove";
    case RedirectStep::kNone: break;
  }
  // The reader has no case for "none": the line is skipped and the plan keeps its default, kNone.
  return "none";
}

// The approval to overwrite is not recorded; FinishInterruptedMove sets it itself.
std::string RecordText(const SaveMovePlan& plan, bool committed) {
  std::string text = std::string(kRecordMagic) + "\nFrom=" + plan.source + "\nTo=" + plan.target +
                     "\nRedirect=" + RedirectWord(plan.redirect) + "\n";
  for (const std::string& name : plan.keepNames) text += "Keep=" + name + "\n";
  if (committed) text += "State=committed\n";
  return text;
}

// The record of `folder`; false when there is none or it is not one.
bool ReadMoveRecord(const std::string& folder, MoveRecord* record) {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
  // A record over the limit is refused, not read in part, because its Keep= and State= lines come
  // last.
  if (!saveid::ReadFilePrefix(torvex::Utf8ToWide(torvex::MakeLongPath(folder + kMoveRecordName)), kRecordReadLimit,
                              &bytes, &size) ||
      size > kRecordReadLimit) {
    return false;
  }
  const std::string text(bytes.begin(), bytes.end());
  if (!text.starts_with(std::string(kRecordMagic) + "\n")) return false;
  // The default folder is not written in the record; it is the folder the record lies in.
  record->plan.defaultFolder = folder;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a line break is still read.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.starts_with("From=")) record->plan.source = ToFolderForm(line.substr(5));
    else if (line.starts_with("To=")) record->plan.target = ToFolderForm(line.substr(3));
    else if (line == "Redirect=write") record->plan.redirect = RedirectStep::kWriteStub;
    else if (line == "Redirect=remove") record->plan.redirect = RedirectStep::kRemoveStub;
    else if (line.starts_with("Keep=") && line.size() > 5) record->plan.keepNames.push_back(line.substr(5));
    else if (line == "State=committed") record->committed = true;
  }
  // A record cut off before its To= line leaves the target empty and is refused, as is a bare "/",
  // so neither folder can be the file system's root.
  return record->plan.source.size() > 1 && record->plan.target.size() > 1;
}

std::string StubPathOf(const SaveMovePlan& plan) { return plan.defaultFolder + "systemdata.dat"; }

// The folder a stub in the default folder names; empty without a stub.
std::string StubTarget(const SaveMovePlan& plan) {
  std::string named;
  const std::string stub = StubPathOf(plan);
  if (!torvex::FileExists(stub) || !ReadRedirectStub(stub, false, &named)) return {};
  return named;
}

// Names the source keeps besides the player's: the record, and the stub a
// move out of the default folder writes over its systemdata.dat.
std::vector<std::string> KeptInSource(const SaveMovePlan& plan) {
  // Empty unless the source is the default folder. A move from there to a custom folder keeps
  // "ostrel_move.txt" and "systemdata.dat", which is the new stub by the time the source is
  // emptied.
  std::vector<std::string> kept;
  if (!torvex::EqualsNoCase(plan.source, plan.defaultFolder)) return kept;
  kept.push_back(kMoveRecordName);
  if (plan.redirect == RedirectStep::kWriteStub) kept.push_back("systemdata.dat");
  return kept;
}

// Puts back the files a copy of an undone move had replaced.
void RestoreSetAsideFiles(const std::string& folder) {
  for (const std::string& sub : torvex::ListSubdirectories(folder)) RestoreSetAsideFiles(ToFolderForm(sub));
  for (const std::string& path : torvex::ListFiles(folder, "*.ostrel-old")) {
    // Cuts the suffix off, so "save01.dat.ostrel-old" goes back over "save01.dat".
    torvex::ReplaceFileUtf8(path, path.substr(0, path.size() - std::string_view(".ostrel-old").size()));
  }
}

}  // namespace

SaveMoveResult MoveSaveData(const SaveMovePlan& plan_in, std::string* message) {
  SaveMovePlan plan = plan_in;
  plan.source = ToFolderForm(plan.source);
  plan.target = ToFolderForm(plan.target);
  plan.defaultFolder = ToFolderForm(plan.defaultFolder);
  const std::string record_path = plan.defaultFolder + kMoveRecordName;
  std::vector<std::string> copy_keep = plan.keepNames;
  // The record lies in the source during such a move and must not be copied. systemdata.dat is not
  // added here, unlike in KeptInSource: the real file has to reach the target before the stub
  // replaces it.
  if (torvex::EqualsNoCase(plan.source, plan.defaultFolder)) copy_keep.push_back(kMoveRecordName);

  MoveSteps steps;
  bool record_written = false;
  steps.beforeCopy = [&](std::string* text) {
    // The default folder may not exist when the data lives elsewhere, yet the record has to lie
    // there. A failure here stops the move before its copy.
    if (!CreateFolderTree(plan.defaultFolder) || !torvex::WriteWholeFile(record_path, RecordText(plan, false))) {
      *text = "移動の記録を書けませんでした: " + record_path;
      return false;
    }
    // Lets the cleanup below remove only a record this call wrote. An older one survives when the
    // move is refused before this step.
    record_written = true;
    return true;
  };
  steps.commit = [&]() {
    if (plan.redirect == RedirectStep::kWriteStub && !WriteRedirectStub(StubPathOf(plan), plan.target)) return false;
    // The copy may already have put a real systemdata.dat over the stub, as in a restore. Only a
    // file that still reads as a stub is removed, so the restored settings stay.
    if (plan.redirect == RedirectStep::kRemoveStub && !StubTarget(plan).empty() &&
        !torvex::RemoveFile(StubPathOf(plan))) {
      return false;
    }
    // Without a redirect to look at, the record alone tells a later start
    // that the source may be emptied.
    torvex::WriteWholeFile(record_path, RecordText(plan, true));
    return true;
  };
  steps.keepInSource = KeptInSource(plan);
  const bool moved = MoveFolderWithRollback(plan.source, plan.target, message, plan.overwriteApproved,
                                            copy_keep.empty() ? nullptr : &copy_keep, &steps);
  // Has to come before the folder removal below, since the record would keep the default folder
  // from being empty.
  if (record_written) torvex::RemoveFile(record_path);
  if (!moved) return steps.commitFailed ? SaveMoveResult::kRedirectFailed : SaveMoveResult::kRefused;
  if (plan.redirect != RedirectStep::kWriteStub) torvex::RemoveEmptyDirectory(plan.defaultFolder);
  // After a successful move, text in the message means that the source could not be emptied. The
  // callers here pass an empty string.
  return message->empty() ? SaveMoveResult::kMoved : SaveMoveResult::kMovedSourceLeft;
}

bool FinishInterruptedMove(std::string_view default_folder, std::string* report) {
  report->clear();
  const std::string folder = ToFolderForm(default_folder);
  const std::string record_path = folder + kMoveRecordName;
  if (default_folder.empty() || !torvex::FileExists(record_path)) return false;
  MoveRecord record;
  if (!ReadMoveRecord(folder, &record)) {
    // Without a readable plan neither folder can be judged, so only the record is removed.
    torvex::RemoveFile(record_path);
    *report = "読めない移動の記録を消しました: " + record_path;
    return true;
  }
  SaveMovePlan& plan = record.plan;
  RemoveMoveLeftovers(plan.source, false);
  RemoveMoveLeftovers(plan.target, false);
  // The stub is checked because a kill can fall between the redirect change and the committed
  // mark. A written stub must name this very target; with kNone the mark alone decides.
  const bool switched = record.committed ||
                        (plan.redirect == RedirectStep::kWriteStub &&
                         torvex::EqualsNoCase(StubTarget(plan), plan.target)) ||
                        (plan.redirect == RedirectStep::kRemoveStub && StubTarget(plan).empty());
  if (!switched) {
    // The source is whole: the move is made again, its copy first.
    plan.overwriteApproved = true;
    std::string message;
    const SaveMoveResult result = MoveSaveData(plan, &message);
    if (result == SaveMoveResult::kMoved || result == SaveMoveResult::kMovedSourceLeft) {
      // Called with true only once the target stands; until then RestoreSetAsideFiles may still
      // need the files set aside there.
      RemoveMoveLeftovers(plan.target, true);
      *report = "前回中断されたセーブデータの移動を終えました: " + plan.target;
    } else {
      RestoreSetAsideFiles(plan.target);
      // MoveSaveData removes only a record it wrote itself, so after an early refusal the old one
      // is still here and would bring the same attempt back at each start.
      torvex::RemoveFile(record_path);
      *report = "前回中断されたセーブデータの移動を取り消しました（元の場所のままです）: " + message;
    }
    return true;
  }
  // The game already reads the target: what is left is the source's removal.
  std::vector<std::string> keep = plan.keepNames;
  const std::vector<std::string> kept = KeptInSource(plan);
  keep.insert(keep.end(), kept.begin(), kept.end());
  // The source may already be gone when the kill came after its removal.
  if (torvex::DirectoryExists(plan.source)) {
    DeleteFolderContents(plan.source, &keep, true, true);
    torvex::RemoveEmptyDirectory(plan.source);
  }
  RemoveMoveLeftovers(plan.target, true);
  // Removed after the source has been emptied, so another kill before this line is again taken up
  // at the next start. The default folder can be empty only after it.
  torvex::RemoveFile(record_path);
  if (plan.redirect != RedirectStep::kWriteStub) torvex::RemoveEmptyDirectory(folder);
  *report = "前回中断されたセーブデータの移動を終えました: " + plan.target;
  return true;
}

}  // namespace torvex_tools::savemanager
