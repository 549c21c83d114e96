// Folder settings of the resource kinds (System.setFolder) and the data root
// (System.setDataRoot).
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// The folder setting of a resource kind (kind compared without case);
/// empty when unset.
std::u16string GetFolderOfKindW(std::string_view kind);
std::string GetFolder(std::string_view kind);
/// Stores a kind's folder (empty removes it).
void SetFolderOfKind(std::string_view kind, std::string_view folder);
/// The data-root folder, relative to the executable folder; empty when unset.
std::u16string GetDataRootW();
void SetDataRoot(std::string_view folder);
/// Forgets every folder setting (tests).
void ResetMediaFolders();

}  // namespace torvex
