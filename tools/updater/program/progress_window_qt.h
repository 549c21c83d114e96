// The apply run's progress window in Qt Widgets: status line, progress bar
// 0..1000 and "キャンセル"; the close box only asks for a cancel.
#pragma once

#include <memory>

#include "tools/updater/updater_program.h"

namespace torvex::update {

std::unique_ptr<ApplyWindow> MakeQtApplyWindow();
/// Message boxes for ShowNotice.
void InstallQtNoticePresenter();

}  // namespace torvex::update
