// Stand-ins of the game-screen script objects until the screens are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kTitleMethods[] = {
    {"setDecideVoice"}, {"setButtonDecideVoice"}, {"clearButtonDecideVoices"}, {"setHintStyle"},
    {"setDraggable"}, {"setDragFreeMove"}, {"setHitAlpha"}, {"setDragContextVar"}, {"setDragKeepsSource"},
    {"addDragFollower"}, {"addDropTarget"}, {"clearDropTargets"},
    {"setOverlay"}, {"preloadImages"},
    {"setLayout"}, {"clearLayout"}, {"wasClosedExternally"}, {"beginCoverTransition"},
    {"beginCoverTransitionBackgroundOnly"},
};

constexpr ApiStandInMethod kStaffRollMethods[] = {
    {"clear"}, {"setBackground"}, {"setSceneVisible"}, {"addPage"}, {"addPetal"},
    {"setEnding"}, {"setMode"}, {"setCutTiming"}, {"setFadeOut"}, {"run"},
    {"play"},
};

constexpr ApiStandInMethod kGalleryMethods[] = {
    {"cgUnlock"}, {"cgUnlockGroup"}, {"cgUnlockAll"}, {"cgLockAll"}, {"cgIsUnlocked"}, {"cgGetMask"},
    {"cgGetList"}, {"sceneRegister"}, {"sceneUnlock"}, {"sceneIsUnlocked"}, {"save"}, {"load"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Title", "Screens", kTitleMethods},
    {"StaffRoll", "Screens", kStaffRollMethods, "StaffRoll: unknown method "},
    {"Gallery", "Screens", kGalleryMethods},
};

}  // namespace

std::span<const ApiStandInObject> ScreensApiStandIns() { return kObjects; }

}  // namespace torvex
