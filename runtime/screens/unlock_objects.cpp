/*
 * Pairs an exact, case-sensitive object name test with the function that handles calls on that
 * object, three times over. The Tips handler checks the name again itself, so both spellings must
 * agree.
 */
#include "runtime/screens/unlock_objects.h"

#include <string_view>

#include "runtime/screens/achievements.h"
#include "runtime/screens/rating_settings.h"
#include "runtime/screens/tips_glossary.h"
#include "runtime/bind/builtin_value.h"

namespace torvex {

void AddUnlockScriptObjects() {
  AddBuiltinObjectBinder([](std::string_view object) { return object == "Rating"; }, &CallRatingMethod);
  AddBuiltinObjectBinder([](std::string_view object) { return object == "Tips"; }, &CallTipsMethod);
  AddBuiltinObjectBinder([](std::string_view object) { return object == "Achievement"; }, &CallAchievementMethod);
}

}  // namespace torvex
