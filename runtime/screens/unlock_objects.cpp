#include "runtime/screens/unlock_objects.h"

#include "runtime/screens/achievements.h"
#include "runtime/screens/rating_settings.h"
#include "runtime/screens/tips_glossary.h"
#include "runtime/bind/builtin_value.h"

namespace torvex {

void AddUnlockScriptObjects() {
  AddBuiltinObjectBinder(&CallRatingMethod);
  AddBuiltinObjectBinder(&CallTipsMethod);
  AddBuiltinObjectBinder(&CallAchievementMethod);
}

}  // namespace torvex
