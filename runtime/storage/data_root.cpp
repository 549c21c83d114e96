#include "runtime/storage/data_root.h"

#include <string>

#include "platform/crypto.h"
#include "platform/files.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/work_key.h"
#include "runtime/storage/path_forms.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {

bool MountDataRoot(std::string_view data_root) {
  if (data_root.empty()) {
    StorageResolver::Instance().SetBaseDir({});
    return true;
  }
  if (!IsSafeRelativePath(data_root)) {
    DiagLog::Write("[PackArchive] data root refused: \"" + std::string(data_root) + "\"");
    return false;
  }
  std::string folder = JoinPath(GetExeDirectory(), data_root);
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  folder += '/';
  std::u16string pass = PreparePackPassPhrase();
  PackArchive::Instance().Init(folder, pass, false);
  SecureZero(pass.data(), pass.size() * sizeof(char16_t));
  StorageResolver::Instance().SetBaseDir(folder);
  return true;
}

}  // namespace torvex
