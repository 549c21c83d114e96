// Stand-ins of the game-screen script objects until the screens are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kMenuMethods[] = {
    {"clear"}, {"register"}, {"addMenu"}, {"addItem"}, {"addSeparator"}, {"begin"}, {"end"}, {"item"},
    {"separator"}, {"setup"}, {"apply"}, {"handle"}, {"setVisible"}, {"forceShow"}, {"debugState"},
    {"addMenuBarShowHideItems"},
};

constexpr ApiStandInMethod kTitleMethods[] = {
    {"setButtonsEnabledExceptPrefixes"},
    {"clearButtons"}, {"clearButtonsWithPrefix"}, {"clearButtonsExceptPrefixes"}, {"register"},
    {"setFrontLayer"}, {"setDecideVoice"},
    {"setButtonDecideVoice"}, {"clearButtonDecideVoices"}, {"setButtonHint"}, {"setHintStyle"}, {"addLabel"},
    {"setLabelText"}, {"setLabelFont"}, {"setLabelOutline"}, {"clearLabels"}, {"setDraggable"},
    {"setDragFreeMove"}, {"setHitAlpha"}, {"setDragContextVar"}, {"setDragKeepsSource"}, {"addDragFollower"},
    {"addDropTarget"}, {"clearDropTargets"}, {"setScrollDrag"}, {"setWheelAction"}, {"setTicker"},
    {"fadeBackground"}, {"setOverlay"}, {"addImage"}, {"addSprite"}, {"setImageMotion"},
    {"removeImage"}, {"clearSprites"}, {"preloadImages"}, 
    {"setCoversScene"}, {"setPluginCanvases"}, {"setLayout"}, {"clearLayout"},
    {"setFade"}, {"beginRebuild"}, {"clear"}, {"skipWait"},
    {"wasClosedExternally"}, {"isVisible"}, {"waitUntilHidden"}, {"beginCoverTransition"},
    {"beginCoverTransitionBackgroundOnly"},
};

constexpr ApiStandInMethod kWindowMethods[] = {
    {"setIcon"}, {"setAppId"}, {"setSize"}, {"setMarginWallpaper"}, {"setResizable"},
    {"setTopMost"}, {"toggleVirtualFullscreen"}, {"setVirtualFullscreen"}, {"isVirtualFullscreen"},
    {"applyScreenMode"}, {"setAspectLock"}, {"setMultiCore"}, {"setScalingFilter"},
    {"setContentAspect"}, {"setSafeVirtualFullscreen"},
    {"setFrameWakeMargin"}, {"setGpuPreference"}, {"clear"},
    {"setCursor"}, {"setHoverCursor"}, {"resetCursor"},
};

constexpr ApiStandInMethod kSystemMenuMethods[] = {
    {"enableMenuBar"}, {"enablePellick"}, {"clear"}, {"addItem"}, {"addSeparator"}, {"remove"}, {"apply"},
    {"register"},
};

constexpr ApiStandInMethod kDisplayMethods[] = {
    {"setScaleMode"}, {"setContentAspect"},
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

constexpr ApiStandInMethod kScreenMethods[] = {
    {"create"}, {"destroy"}, {"clear"}, {"clearButtons"}, {"setBackground"}, {"addButton"},
    {"setButtonEnabled"}, {"addLabel"}, {"setLabelOutline"}, {"setLabelText"}, {"addGauge"}, {"setGaugeValue"},
    {"setScrollArea"}, {"addScrollButton"}, {"addScrollImage"}, {"setScrollContent"}, {"setScroll"},
    {"getScrollX"}, {"getScrollY"}, {"setScrollStep"}, {"setMinimap"}, {"addMapItem"}, {"setKeepOpen"},
    {"setCancelAction"}, {"setPopup"}, {"isVisible"}, {"show"},
};

constexpr ApiStandInMethod kMenuBarMethods[] = {
    {"setBackground"}, {"setLogo"}, {"addButton"}, {"clearButtons"}, {"setHotZoneHeight"},
    {"setDisplayMode"}, {"setInplaceAlpha"}, {"setButtonEnabled"}, {"setActive"}, {"isActive"},
    {"getMode"}, {"apply"}, {"hide"},
    {"register"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Menu", "Screens", kMenuMethods},
    {"Title", "Screens", kTitleMethods},
    {"Window", "Screens", kWindowMethods},
    {"SystemMenu", "Screens", kSystemMenuMethods},
    {"Display", "Screens", kDisplayMethods},
    {"StaffRoll", "Screens", kStaffRollMethods, "StaffRoll: unknown method "},
    {"Gallery", "Screens", kGalleryMethods},
    {"Screen", "Screens", kScreenMethods},
    {"MenuBar", "Screens", kMenuBarMethods},
};

}  // namespace

std::span<const ApiStandInObject> ScreensApiStandIns() { return kObjects; }

}  // namespace torvex
