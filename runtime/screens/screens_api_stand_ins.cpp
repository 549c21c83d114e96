// Stand-ins of the game-screen script objects until the screens are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kMenuMethods[] = {
    {"clear"}, {"register"}, {"addMenu"}, {"addItem"}, {"addSeparator"}, {"begin"}, {"end"}, {"item"},
    {"separator"}, {"setup"}, {"apply"}, {"handle"}, {"addMenuBarShowHideItems"},
};

constexpr ApiStandInMethod kTitleMethods[] = {
    {"setDecideVoice"}, {"setButtonDecideVoice"}, {"clearButtonDecideVoices"}, {"setHintStyle"},
    {"setDraggable"}, {"setDragFreeMove"}, {"setHitAlpha"}, {"setDragContextVar"}, {"setDragKeepsSource"},
    {"addDragFollower"}, {"addDropTarget"}, {"clearDropTargets"},
    {"setOverlay"}, {"preloadImages"},
    {"setLayout"}, {"clearLayout"}, {"wasClosedExternally"}, {"beginCoverTransition"},
    {"beginCoverTransitionBackgroundOnly"},
};

constexpr ApiStandInMethod kWindowMethods[] = {
    {"setAppId"}, {"setMarginWallpaper"}, {"toggleVirtualFullscreen"}, {"isVirtualFullscreen"},
    {"applyScreenMode"}, {"setAspectLock"}, {"setMultiCore"}, {"setScalingFilter"},
    {"setContentAspect"}, {"setSafeVirtualFullscreen"},
    {"setFrameWakeMargin"}, {"setGpuPreference"}, {"clear"},
    {"setCursor"}, {"resetCursor"},
};

constexpr ApiStandInMethod kSystemMenuMethods[] = {
    {"enableMenuBar"}, {"enablePellick"}, {"clear"}, {"addItem"}, {"addSeparator"}, {"remove"}, {"apply"},
    {"register"},
};

constexpr ApiStandInMethod kDisplayMethods[] = {
    {"setScaleMode"}, {"setContentAspect"},
};



constexpr ApiStandInMethod kScreenMethods[] = {
    {"create"}, {"destroy"}, {"clear"}, {"clearButtons"}, {"setBackground"}, {"addButton"},
    {"setButtonEnabled"}, {"addLabel"}, {"setLabelOutline"}, {"setLabelText"}, {"addGauge"}, {"setGaugeValue"},
    {"setScrollArea"}, {"addScrollButton"}, {"addScrollImage"}, {"setScrollContent"}, {"setScroll"},
    {"getScrollX"}, {"getScrollY"}, {"setScrollStep"}, {"setMinimap"}, {"addMapItem"}, {"setKeepOpen"},
    {"setCancelAction"}, {"setPopup"}, {"isVisible"}, {"show"},
};

constexpr ApiStandInMethod kMenuBarMethods[] = {
    {"addButton"}, {"setHotZoneHeight"}, {"setDisplayMode"}, {"setInplaceAlpha"}, {"apply"}, {"register"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Menu", "Screens", kMenuMethods},
    {"Title", "Screens", kTitleMethods},
    {"Window", "Screens", kWindowMethods},
    {"SystemMenu", "Screens", kSystemMenuMethods},
    {"Display", "Screens", kDisplayMethods},
    {"Screen", "Screens", kScreenMethods},
    {"MenuBar", "Screens", kMenuBarMethods},
};

}  // namespace

std::span<const ApiStandInObject> ScreensApiStandIns() { return kObjects; }

}  // namespace torvex
