#!/usr/bin/env python3
"""Finds the members and statics whose value acts nowhere, over the compiler's own view of the sources.

Every translation unit of runtime/, platform/, tools/ and plugin/ that the build's compile_commands.json names is
parsed with libclang (python3-clang-14), in parallel, and every use of a data member or of a variable of static
storage (a global, a static member, a function's static) declared in those folders is sorted as a read, a write or an
initialisation. A use in tests/ counts for nothing. Two kinds of hit, one line each ("file:line: name (a)"):

(a) a member or static that nothing reads, or that only script getters read (runtime/script/engine_queries*.cpp,
    and in runtime/api/dispatch/ a read that goes into the call's answer, an argument of ApiCall's methods, or a
    reference handed on there, which fills it from the call): a script can set it and ask it back, and nothing
    that acts reads it;
(b) a member or static that is read and that nothing assigns after its initialiser: it always holds its default
    (the other half of two copies of one setting, or a flag only tests set).

A use is
- a write: the left side of "=" (or a class type's operator=); an increment, a decrement or a compound assignment
  whose result nothing takes ("++n;", "flags |= f;"; "id = ++next" lets the value out: a read and a write); a
  modifier of a standard container or string whose result nothing takes (push_back, emplace_back, insert, erase,
  clear, assign, resize, reserve and the like), and an element of one that is only assigned ("m[k] = v");
- a read and a write: its address taken (a pointer to it, also a pointer to member), a reference to non-const bound
  to it (an argument, a reference variable, a range-for's loop variable, a returned reference), any other non-const
  member function called on it (swap, extract; std::exchange takes a reference), an argument of a call the compiler
  cannot resolve (a template's dependent call). A read of a save's field to write it and a write of it from a save
  therefore count as a read and a write, like any other;
- an initialisation: its default member initialiser, a constructor's initialiser list, an aggregate's braced
  initialiser. For (b), an aggregate's element and a constructor's initialiser that takes a value (a parameter,
  another member, a call) count as an assignment; one that gives a constant is the default again;
- a read: every other use, "(void)x" and sizeof excepted. A member of a member ("a.b.c") passes its use on to the
  members it is reached through ("a" and "b"), not through a pointer ("p->c" reads p). A pointer to a structure
  turned into a pointer to raw bytes (memcpy, a GPU upload, a file's header) reads every field of the structure, and
  writes them when the bytes are not const; a defaulted comparison reads every field.

A use counts only in code that runs for a player. The check builds the call graph of every unit (a call, an address
taken or a function handed on is an edge from the function it is in; a lambda and a local class belong to the
function around them; a call the compiler cannot resolve, and a template's instance, reach every function of the
name; a call of a virtual function reaches its overrides, and an override of a base a template names by its
parameter is reached with every function of its name) and follows it from the programs' roots: each program's main,
what a shared library exports (visibility "default"; TORVEX_PROGRAM_EXPORTS in CMakeLists.txt), the overrides of
virtual functions declared outside the walked folders (the toolkit's event handlers), __attribute__((constructor))
and ((destructor)) functions, what a static initialiser or a default member initialiser names, every constructor,
destructor and operator, and the methods the language calls by name (begin, end, get, ...). A use in a function it
does not reach does not happen; a read in a function reached only through a script call's answer (anything an
expression query calls, and an accessor called inside the arguments of ApiCall's methods: a const method or a
function named Get..., Is..., Has..., Find...) is a getter's read. A guard (a type of the project's with a
destructor, a smart pointer, a thread, a lock, or a standard container of them) acts by living.

Constants, references and unions are left out of (b); a static whose initialiser computes its value is initialised
with a value. A member that a template reaches by a name the compiler cannot resolve counts as read and written.
The few values that are kept on purpose are listed below (KEPT) with the reason; a hit of either kind that the list
does not hold fails the check.

    check_value_use.py --build build              # the check (exit 1 on a hit, 2 when a unit does not parse)
    check_value_use.py --self-test                # the fixture tests/ci/fixtures/value_use must give its hits
    check_value_use.py --build build --unreached  # also the functions nothing running for a player calls
"""

import argparse
import json
import multiprocessing
import os
import re
import shlex
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDERS = ("runtime/", "platform/", "tools/", "plugin/")
GETTERS = re.compile(r"^(runtime/api/dispatch/|runtime/script/engine_queries[^/]*\.cpp$)")
# The dispatcher's own tables and helpers (its folder, the binding layer's method tables, the expression queries'
# table): what is declared there, the dispatcher reads to answer calls, which is what it does.
GETTER_DECLS = re.compile(r"^(runtime/api/dispatch/|runtime/bind/|runtime/script/engine_queries[^/]*$)")
# The structures of a plugin's binary interface: the other side, built apart, reads and fills them.
ABI = re.compile(r"^(plugin/include/|runtime/plugins/[^/]*_abi\.h$)")
LIBCLANG = "/usr/lib/llvm-14/lib/libclang-14.so.1"

# Values that are kept on purpose: stored (and often answered by a getter or saved) and given no effect, or read and
# left at their default by design. Name -> why.
KEPT = {
    "torvex::ChoiceSettings::thirdSound": ("stored only; a third choice sound is given no effect", None),
    "torvex::MenuBarState::hotZoneHeight": (
        "stored only; the zone that slides the bar in follows the bar's background height scaled to the client width",
        "MenuBar.setHotZoneHeight"),
    "torvex::BacklogLayout::labelSize": ("accepted and stored; no visible effect in the view", "Backlog.setFontSize"),
    "torvex::BacklogLayout::labelColor": ("accepted and stored; no visible effect in the view", "Backlog.setLabelColor"),
    "torvex::BacklogLayout::portrait": ("accepted and stored; no visible effect in the view", "Backlog.setPortraitArea"),
    "torvex::BgmFadeState::pending_target": ("a pending-fade field of the fade state; only ever cleared", None),
    "torvex::BgmFadeState::pending_length_ms": ("a pending-fade field of the fade state; only ever cleared", None),
    "torvex::tac::TacticsCursor::fastStep": ("the board cursor's default; nothing changes it", None),
    "torvex::tac::TacticsCursor::edgeMargin": ("the board cursor's default; nothing changes it", None),
    "torvex::tac::TacticsCursor::dragDistance": ("the board cursor's default; nothing changes it", None),
    "torvex::tac::TacticsCursor::longPressTime": ("the board cursor's default; nothing changes it", None),
    "torvex::SystemSaveSmokeHooks::before_step": (
        "fault injection between the smoke test's steps; the program runs them one after another", None),
    # 2D host, genres, plug-ins and binding
    "torvex::ApiStandInMethod::answer": (
        "a stand-in table's field; every owner's table is empty while its objects are built, and the dispatcher answers an entry when one is added", None),
    "torvex::ApiStandInMethod::fails": (
        "a stand-in table's field; every owner's table is empty while its objects are built, and the dispatcher answers an entry when one is added", None),
    "torvex::ApiStandInObject::object": (
        "a stand-in table's field; every owner's table is empty while its objects are built, and the dispatcher answers an entry when one is added", None),
    "torvex::ApiStandInObject::owner": (
        "a stand-in table's field; every owner's table is empty while its objects are built, and the dispatcher answers an entry when one is added", None),
    "torvex::ApiStandInObject::methods": (
        "a stand-in table's field; every owner's table is empty while its objects are built, and the dispatcher answers an entry when one is added", None),
    "torvex::ApiStandInObject::unknown_text": (
        "a stand-in table's field; every owner's table is empty while its objects are built, and the dispatcher answers an entry when one is added", None),
    "torvex::ModuleObject::standIn": (
        "a module object's stand-in table; no built module's object needs one", None),
    "torvex::ModuleQueryRow::high": (
        "the upper bound of a query row's Between guard, the guard the expression queries share; no module row asks for Between yet", None),
    "torvex::Game2DStepInput::pointerExtra": (
        "the snapshot's third real, handed to genre plug-ins in their step input as its binary layout requires; the host's snapshot leaves it 0", None),
    "torvex::Game2DFrameDriverHooks::presentFrame": (
        "a test seam: the program leaves it empty, and the driver then presents through KeepAliveIfStalled and its draw count", None),
    "torvex::Game2DTouch::down": (
        "a finger of the raw input record; the frame driver leaves the fingers empty, and the touch pad, the pointer and the genre step input read them", None),
    "torvex::g2d_pad::kLeftStick": (
        "names a slot of the pad-button record, whose order it keeps; nothing reads the stick presses", None),
    "torvex::g2d_pad::kRightStick": (
        "names a slot of the pad-button record, whose order it keeps; nothing reads the stick presses", None),
    "torvex::PlatformModeHost::m_conditions": (
        "false hit: Holds is const but notes each unreadable condition it reported in a mutable set", None),
    "torvex::FreeWorldRef::world": (
        "the free world a call acts on; every caller names none and follows the host, as the host access functions define", None),
    "torvex::FreeWorldRef::followHost": (
        "the free world a call acts on; every caller names none and follows the host, as the host access functions define", None),
    "torvex::UiInputState::wheel": (
        "the record's wheel steps; the hosts' input builders leave it 0, and the list widgets, the shop and the tactics board scroll by it when it is given", None),
    "torvex::ActionWorld2D::ActorType::layer": (
        "the type's collision group, 2 meaning by its kind; the defining calls and tables give 2, which for an item is its group 4", None),
    "torvex::ActionWorld2D::Event::actorId": (
        "an event carries its actor's id with its word, place and number; the host hands on the word and the place", None),
    "torvex::PlatformEvent::actorId": (
        "an event carries its actor's id with its word, place and number; the host hands on the word and the place", None),
    "torvex::ActorProgramCommand::line": (
        "the source line a parsed command came from, kept with it", None),
    "torvex::MovingPlatform::animTime": (
        "a moving platform's time, raised with every step as the zones' and actors' are; the draw plays a platform's "
        "picture on the world's time, so nothing reads it", None),
    "torvex::PlatformBody::hitCeiling": (
        "one of a move's contact flags, set for each move; the controller reads the move result's own", None),
    "torvex::PlatformMoveResult::leftGround": (
        "one of a move's result flags, set for each move; the callers read the ones they act on", None),
    "torvex::PlatformMoveResult::hitWall": (
        "one of a move's result flags, set for each move; the callers read the ones they act on", None),
    "torvex::rpg::MoveResult::turned": (
        "part of a field update's result, set for each update; the callers read moved, stepped and bumped", None),
    "torvex::rpg::MoveResult::cellX": (
        "part of a field update's result, set for each update; the callers read the actor's own cell", None),
    "torvex::rpg::MoveResult::cellY": (
        "part of a field update's result, set for each update; the callers read the actor's own cell", None),
    "torvex::rpg::FieldEvent::reserved": (
        "a field event's reserved number, always 0 from the field", None),
    "torvex::game2d::Game2DRpgHost::battleScreen": (
        "a test seam: the battle shows on the mode's own drawn screen, which the program keeps; tests put a recording screen in its place", None),
    "torvex::game2d::Game2DRpgHost::lastBattleResult": (
        "how the last battle ended, kept with the host's state; the end of the battle acts on the outcome it is handed", None),
    "torvex::game2d::Game2DRpgHost::battleReturnsToField": (
        "whether the battle was started from the field, kept with the host's state; the nested flag decides the return", None),
    "torvex::game2d::Game2DRpgHost::battleCanEscape": (
        "whether escape is allowed, kept with the host's state; the battle core reads its own copy", None),
    "torvex::game2d::Game2DRpgHost::currentShop": (
        "the shop scene's shop id, kept with the host's state; the shop view holds the shop it trades in", None),
    "torvex::game2d::Game2DRpgHost::transferExtra": (
        "a transfer request's extra text, kept with the pending transfer; nothing plays or shows it", None),
    "torvex::rpg::RpgUnitStats::guarding": (
        "one side's values as the battle core builds them; formulas read guard from the context's own value", None),
    "torvex::rpg::RpgUnitStats::alive": (
        "one side's values as the battle core builds them; no formula name reads it", None),
    "torvex::game2d::TacPendingEvent::units": (
        "a queued rule event's values, not read by the host", None),
    "torvex::game2d::Game2DTacticsHost::Impl::zoom": (
        "the tactics view's zoom, back to 1 on a reset; the board draws at the zoom the 2D host hands in", None),
    "torvex::game2d::Game2DTacticsHost::Impl::targetFromList": (
        "the pending action's from-list mark, kept with it; a refused choice reopens what the call itself names", None),
    "torvex::tac::TacticsJudgement2D::hit": (
        "the attack question's answer in full; the AI chooses by its ok and score", None),
    "torvex::tac::TacticsJudgement2D::damage": (
        "the attack question's answer in full; the AI chooses by its ok and score", None),
    "torvex::tac::TacticsJudgement2D::kill": (
        "the attack question's answer in full; the AI chooses by its ok and score", None),
    "torvex::tac::TacticsJudgement2D::counter": (
        "the attack question's answer in full; the AI chooses by its ok and score", None),
    "torvex::tac::TacticsJudgement2D::counter_damage": (
        "the attack question's answer in full; the AI chooses by its ok and score", None),
    "torvex::tac::TacAiDecision::unit": (
        "the deciding unit's index, kept with the decision; the host acts for the unit it asked about", None),
    "torvex::tac::TacAiDecision::hurried": (
        "whether the decision was made in hurried mode, kept with it", None),
    "torvex::tac::TacticsBattleMenu::save_allowed": (
        "the save item's enabled mark as the menu was opened with it (the host's CanSaveNow); the menu acts on the "
        "item's own enabled flag, set from the same value", None),
    "torvex::tac::BoardEvent::unit": (
        "the index of the unit a board event concerns, kept with its text; the host acts on the text", None),
    "torvex::tac::MoveRules::side": (
        "the mover's side in its movement snapshot; the pass mask already says whose cells it may cross", None),
    "torvex::tac::TacticsPreviewPanel::actor_hp_max": (
        "the acting unit's HP limit in the preview, kept with it; the preview draws the HP itself", None),
    "torvex::tac::TacticsUnitInfo::portrait": (
        "the unit panel shows a portrait when given; the host's description gives its name, side, points and level", None),
    "torvex::tac::TacticsBoardInput::button": (
        "the touch button pressed this frame, kept in the answer beside the decide, cancel, next and menu it gives", None),
    "torvex::tac::TacticsUi::enemy_speed": (
        "the screen's copy of the walk speed, set by the one setter with the host's own, which walks without a screen too", None),
    "torvex::tac::TacticsUi::move_speed": (
        "the screen's copy of the walk speed, set by the one setter with the host's own, which walks without a screen too", None),
    "torvex::GenreObjectRecord::animationPosition": (
        "false hit: a record of a genre plug-in's binary interface outside the *_abi.h names; the plug-in reads it", None),
    "torvex::GenreStoreRecord::exists": (
        "false hit: a record of a genre plug-in's binary interface outside the *_abi.h names; the plug-in reads it", None),
    "torvex::GenreStoreRecord::a": (
        "false hit: a record of a genre plug-in's binary interface outside the *_abi.h names; the plug-in reads it", None),
    "torvex::GenreStoreRecord::b": (
        "false hit: a record of a genre plug-in's binary interface outside the *_abi.h names; the plug-in reads it", None),
    "torvex::GenreStoreRecord::c": (
        "false hit: a record of a genre plug-in's binary interface outside the *_abi.h names; the plug-in reads it", None),
    "torvex::GenreStoreRecord::version": (
        "false hit: a record of a genre plug-in's binary interface outside the *_abi.h names; the plug-in reads it", None),
    "torvex::GenreTweenItem::property": (
        "false hit: a record of a genre plug-in's binary interface outside the *_abi.h names; the plug-in fills it", None),
    "torvex::GenreTweenItem::target": (
        "false hit: a record of a genre plug-in's binary interface outside the *_abi.h names; the plug-in fills it", None),
    "torvex::GenreTweenItem::relative": (
        "false hit: a record of a genre plug-in's binary interface outside the *_abi.h names; the plug-in fills it", None),
    "torvex::AnimeSpriteRecord::rotation": (
        "false hit: the sprite record the character animation library fills and hands to its draw callback", None),
    "torvex::AnimeSpriteRecord::scaleX": (
        "false hit: the sprite record the character animation library fills and hands to its draw callback", None),
    "torvex::AnimeSpriteRecord::scaleY": (
        "false hit: the sprite record the character animation library fills and hands to its draw callback", None),
    "torvex::AnimeSpriteRecord::opacity": (
        "false hit: the sprite record the character animation library fills and hands to its draw callback", None),
    "torvex::AnimeSpriteRecord::reserved": (
        "false hit: the sprite record the character animation library fills and hands to its draw callback", None),
    "torvex::AnimeSpriteRecord::anchorX": (
        "false hit: the sprite record the character animation library fills and hands to its draw callback", None),
    "torvex::AnimeSpriteRecord::anchorY": (
        "false hit: the sprite record the character animation library fills and hands to its draw callback", None),
    "torvex::ReplayLog2D::version": (
        "a replay log's format version, always 1 (a file of another version is refused); the log's hash counts it", None),
    # API host, text, screens, scripts, core, save and tools
    "torvex::HostSurroundings::hasMainWindow": ("a test seam; empty: the shell's main window (HostWindow)", None),
    "torvex::HostSurroundings::voice": ("a test seam; empty: the audio engine's voice state, position unknown", None),
    "torvex::HostSurroundings::choiceWait": ("a test seam; 0 x 0: the choice maps into the main window's client area",
                                             None),
    "torvex::HostSurroundings::screenShow": ("a test seam; 0 x 0: a shown screen maps into the main window's client area",
                                             None),
    "torvex::HostSurroundings::textInput": ("a test seam; 0 x 0: the text input maps into the main window's client area",
                                            None),
    "torvex::ModalWaitSurroundings::idle": ("a test seam; empty: a modal wait's pass only pumps the window messages",
                                            None),
    "torvex::HostSurroundings::textInputDialog": ("a test seam; empty: the system's text-input dialog", None),
    "torvex::HostSurroundings::messageEditDialog": ("a test seam; empty: the message editor dialog of the dialog style",
                                                    None),
    "torvex::HostSurroundings::alphaMapLoader": ("a test seam; empty: the hit mask is read by the image loader", None),
    "torvex::HostSurroundings::shatterSnapshot": ("a test seam; empty: the render core's copy of the composed frame",
                                                  None),
    "torvex::HostSurroundings::staffRollStep": ("a test seam; empty: a staff-roll frame only pumps the window", None),
    "torvex::HostSurroundings::apiWait": ("a test seam; empty: the message-pumping wait", None),
    "torvex::HostSurroundings::localTime": ("a test seam (a clock); empty: the local calendar time", None),
    "torvex::ApiExitServices::ask_exit_suspend": ("a test seam; empty: the engine's three-way exit dialog", None),
    "torvex::ApiExitServices::ask_confirm": ("a test seam; empty: the engine's confirmation dialog of the kind", None),
    "torvex::ApiExitServices::ask_yes_no": ("a test seam; empty: the engine's yes/no dialog", None),
    "torvex::ApiExitServices::save_quick_resume": ("a test seam; empty: the save subsystem writes the resume point",
                                                   None),
    "torvex::ApiExitServices::save_suspend": ("a test seam; empty: the save subsystem writes the suspend point", None),
    "torvex::ApiExitServices::delete_quick_resume": ("a test seam; empty: the save subsystem deletes the resume point",
                                                     None),
    "torvex::ApiExitServices::quick_resume_clear_on_end": (
        "a test seam; empty: the resume point's own clear-on-end setting", None),
    "torvex::ApiExitServices::quit_program": ("a test seam; empty: the main window closes and the quit is posted",
                                              None),
    "torvex::EngineHooks::acquire_single_instance": ("a test seam; empty: a lock file per game folder", None),
    "torvex::MainWindowHooks::is_fullscreen": ("a test seam; empty: the platform window's own full-screen state",
                                               None),
    "torvex::ExecutePolicy::gameFolder": ("a test seam; empty: System.execute looks in the executable's folder", None),
    "torvex::ExecutePolicy::allowAll": ("a test seam; unset: System.execute reads the switch from config.ini", None),
    "torvex::BackgroundMoveTarget::image": (
        "answered with the move's target; ending a move needs only the target position", None),
    "torvex::SplashState::text": ("System.showText's fallback keeps the text and its place; it is drawn nowhere", None),
    "torvex::SplashState::textX": ("System.showText's fallback keeps the text and its place; it is drawn nowhere", None),
    "torvex::SplashState::textY": ("System.showText's fallback keeps the text and its place; it is drawn nowhere", None),
    "torvex::ApiHostState::apiObjectOverrides": (
        "false hit: the dispatcher's own table of overriding handlers, looked up on every call", None),
    "torvex::ApiHostState::loggedStandInCalls": (
        "false hit: the dispatcher's own memory of logged stand-in calls, so each is logged once", None),
    "torvex::ApiHostState::iniAutoCreateNoted": (
        "false hit: the dispatcher's own flag that the removed config.ini creation was told once", None),
    "torvex::DialogKindSettings::startup_dialog": (
        "stored only; the start-up dialog switch is kept, saved and written to config.ini, and no start-up dialog is "
        "shown", "System.setStartupDialog"),
    "torvex::WorkKeySearch::exe_path": ("a test seam; empty: the running executable", None),
    "torvex::WorkKeySearch::exe_directory": ("a test seam; empty: the running executable's folder", None),
    "torvex::SaveBackupServices::messageBox": ("a test seam; empty: the platform's message box", None),
    "torvex::SaveBackupServices::endProcess": ("a test seam; empty: the process ends at once (_exit)", None),
    "torvex::SaveServiceHooks::renderThumbnailOverride": (
        "a test seam; empty: the override picture is read through the image loader and fitted", None),
    "torvex::LastWriteResult::lastResult": ("the result of the last save write, which scripts ask back", None),
    "torvex::LastWriteResult::browserFailText": (
        "stored only; a save here is a file, never the browser case the text is for", None),
    "torvex::LastWriteResult::browserFailTextSet": (
        "stored only; a save here is a file, never the browser case the text is for", None),
    "torvex::ScreenSnapshot::bgm_volume": (
        "a field of the saved screen record, written as 100; a load reads past it", None),
    "torvex::EventCgSnapshot::base_fade_state": (
        "a field of the saved screen record; the event picture has one fade, saved in fade_state", None),
    "torvex::EventCgSnapshot::base_target_opacity": (
        "a field of the saved screen record; the event picture has one fade, saved in fade_state", None),
    "torvex::CharacterSlotState::model_index": (
        "a field of the saved screen record; a character layer shows pictures, so no model is saved", None),
    "torvex::CharacterSlotState::model_spec": (
        "a field of the saved screen record; a character layer shows pictures, so no model is saved", None),
    "torvex::ResumeTextRecord::language_flag": (
        "a field of the resume text record, kept as read; the language and folder beside it act", None),
    "torvex::ScenarioScriptEngine::autosaveScript": (
        "the last auto-save history entry's scenario, kept with its command count", None),
    "torvex::ScenarioScriptEngine::autosaveIndex": (
        "the last auto-save history entry's statement index, kept with its command count", None),
    "torvex::StaffRollLayout::running": ("whether the staff roll runs, which scripts ask (StaffRoll.isRunning)", None),
    "torvex::ScriptExpr::optional": (
        "set by the parser for ?.; a member of null or undefined reads as undefined with . as well", None),
    "torvex::ScriptClass::baseName": (
        "the base class named after extends, stored; no lookup consults it", None),
    "torvex::CompileScriptTree::Pending::node": ("false hit: read through a structured binding", None),
    "torvex::CompileScriptTree::Pending::depth": ("false hit: read through a structured binding", None),
    "torvex::CompileScriptTree::Pending::params": ("false hit: read through a structured binding", None),
    "torvex::update::UpdateManifest::date": (
        "the manifest's date line, read with the file; the updater compares versions, not dates", None),
    "torvex::update::UpdateApplier::pidWaitMs": ("a test seam (a timeout); default 60000 ms for the game to end", None),
    "torvex::update::UpdateApplier::waitPasses": ("a test seam; default 60 passes over the process list", None),
    "torvex::update::UpdateApplier::passSleepMs": ("a test seam; default 1000 ms between the passes", None),
    "torvex::update::UpdateApplier::downloadGraceMs": (
        "a test seam (a timeout); default 60000 ms allowed for each download beyond its size", None),
    "torvex::update::UpdateApplier::downloadFloorBytesPerSecond": (
        "a test seam; default 16384 bytes a second, the slowest rate a download may keep", None),
    "torvex::PendingWindowSettings::icon": (
        "the icon file's name as the script gave it; the pictures read from it at once are what the window shows", None),
    "torvex::SelectItem::read": (
        "the read mark of a choice entry as the scenario hands it over; the window's list marks read entries by label",
        None),
    # render, effects, media and dialogs
    "torvex::battle::BattleFxServices::quakeStyle": (
        "a test stand-in for the engine's effect services; empty, the program's default, calls the engine's own",
        None),
    "torvex::battle::BattleFxServices::quake": (
        "a test stand-in for the engine's effect services; empty, the program's default, calls the engine's own",
        None),
    "torvex::battle::BattleFxServices::flash": (
        "a test stand-in for the engine's effect services; empty, the program's default, calls the engine's own",
        None),
    "torvex::battle::BattleFxServices::clearShatter": (
        "a test stand-in for the engine's effect services; empty, the program's default, calls the engine's own",
        None),
    "torvex::battle::BattleFxServices::clearShapes": (
        "a test stand-in for the engine's effect services; empty, the program's default, calls the engine's own",
        None),
    "torvex::battle::BattleFxServices::particleName": (
        "a test stand-in for the engine's effect services; empty, the program's default, calls the engine's own",
        None),
    "torvex::battle::BattleFxServices::stopParticles": (
        "a test stand-in for the engine's effect services; empty, the program's default, calls the engine's own",
        None),
    "torvex::battle::BattleFxServices::shape": (
        "a test stand-in for the engine's effect services; empty, the program's default, calls the engine's own",
        None),
    "torvex::battle::BattleFxServices::preloadSe": (
        "a test stand-in for the engine's effect services; empty, the program's default, calls the engine's own",
        None),
    "torvex::battle::BattleFxServices::shapeCacheStats": (
        "a test stand-in for the engine's effect services; empty, the program's default, calls the engine's own",
        None),
    "torvex::VoiceLipSyncHooks::is_voice_playing": (
        "a test stand-in; empty, the program's default, reads the voice level and drives the motion host",
        None),
    "torvex::VoiceLipSyncHooks::voice_level": (
        "a test stand-in; empty, the program's default, reads the voice level and drives the motion host",
        None),
    "torvex::VoiceLipSyncHooks::set_value": (
        "a test stand-in; empty, the program's default, reads the voice level and drives the motion host",
        None),
    "torvex::VoiceLipSyncHooks::set_enabled": (
        "a test stand-in; empty, the program's default, reads the voice level and drives the motion host",
        None),
    "torvex::ConfirmAsked::look": (
        "what a question shows, handed to the test stand-in of its window; a window takes its own request",
        None),
    "torvex::ConfirmAsked::key": (
        "what a question shows, handed to the test stand-in of its window; a window takes its own request",
        None),
    "torvex::ConfirmAsked::caption": (
        "what a question shows, handed to the test stand-in of its window; a window takes its own request",
        None),
    "torvex::ConfirmAsked::prompt": (
        "what a question shows, handed to the test stand-in of its window; a window takes its own request",
        None),
    "torvex::ConfirmAsked::showDontAsk": (
        "what a question shows, handed to the test stand-in of its window; a window takes its own request",
        None),
    "torvex::ConfirmAsked::suspendChoice": (
        "what a question shows, handed to the test stand-in of its window; a window takes its own request",
        None),
    "torvex::VersionDialogStyle::mobileScale": ("stored only; the version view reads no mobile scale", None),
    "torvex::VersionViewLayout::tabBar": (
        "a rectangle of the layout record; the view paints and hit-tests the tabs one by one",
        None),
    "torvex::VersionViewLayout::sizeGrip": (
        "a rectangle of the layout record; the frame's sizing border resizes the dialog",
        None),
    "torvex::emote::CharaRect::drawnH": (
        "the drawn height kept beside the drawn width; emote placement scales by the width",
        None),
    "torvex::QuavenaAudio::Engine::Segment::flag": (
        "stored only; a queued piece of music starts with looping off",
        "Sound.pushBgmSegment"),
    "torvex::SceneTransCover::enabled": (
        "a field of the cover record, set up at its defaults; the cover shows the transition's own pictures",
        None),
    "torvex::SceneTransCover::image_id": (
        "a field of the cover record, set up at its defaults; the cover shows the transition's own pictures",
        None),
    "torvex::SceneTransCover::scale": (
        "a field of the cover record, set up at its defaults; the cover shows the transition's own pictures",
        None),
    "torvex::GraphicsManagerDrawRecord::texture_id": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::GraphicsManagerDrawRecord::dst_height": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::GraphicsManagerDrawRecord::dst_width": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::GraphicsManagerDrawRecord::dst_x": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::GraphicsManagerDrawRecord::dst_y": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::GraphicsManagerDrawRecord::src_u0": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::GraphicsManagerDrawRecord::src_u1": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::GraphicsManagerDrawRecord::src_v0": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::GraphicsManagerDrawRecord::src_v1": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::GraphicsManagerDrawRecord::scale_x": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::GraphicsManagerDrawRecord::scale_y": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::GraphicsManagerDrawRecord::opacity": (
        "a field of the sprite record GraphicsManager_DrawSprite takes; that call draws nothing",
        None),
    "torvex::sysgfx::SystemTextStyle::bold": (
        "a style option of the text backend; its one caller, the transition caption, leaves it off",
        None),
    "torvex::sysgfx::SystemTextStyle::shadow": (
        "a style option of the text backend; its one caller, the transition caption, leaves it off",
        None),
    "torvex::sysgfx::SystemTextStyle::shadowColour": (
        "a style option of the text backend; its one caller, the transition caption, leaves it off",
        None),
    "torvex::sysgfx::SystemTextStyle::shadowX": (
        "a style option of the text backend; its one caller, the transition caption, leaves it off",
        None),
    "torvex::sysgfx::SystemTextStyle::shadowY": (
        "a style option of the text backend; its one caller, the transition caption, leaves it off",
        None),
    "torvex::RenderCoreScaler::CallInfo::thread_count": (
        "what the last draw call did, for tests and diagnostics; the frame reads the rest of the record",
        None),
    "torvex::RenderCoreScaler::CallInfo::drawn": (
        "what the last draw call did, for tests and diagnostics; the frame reads the rest of the record",
        None),
    "torvex::RenderCoreScaler::CallInfo::hidden": (
        "what the last draw call did, for tests and diagnostics; the frame reads the rest of the record",
        None),
    "torvex::RenderCoreScaler::CallInfo::stages_applied": (
        "what the last draw call did, for tests and diagnostics; the frame reads the rest of the record",
        None),
    "torvex::RenderCoreScaler::CallInfo::fit_height": (
        "what the last draw call did, for tests and diagnostics; the frame reads the rest of the record",
        None),
    "torvex::RenderCoreScaler::CallInfo::fit_width": (
        "what the last draw call did, for tests and diagnostics; the frame reads the rest of the record",
        None),
    "torvex::ScalingFilterSettings::lanczosLobes": (
        "stored only; the Lanczos filter draws with its own fixed lobes",
        None),
    "torvex::ScalerSprite::allowUpscale": (
        "the fit's enlarging switch; the render core always lets a picture grow (1)",
        None),
    "vk2d::SpriteView2D::rotation": ("the batch view's turn in radians; the 2D hosts' cameras never turn (0)", None),
    # 3D scenes, libraries and platform
    "torvex::EmbeddedSpirv::file": (
        "false hit: the build's generated SPIR-V tables fill it, and the check does not read generated sources", None),
    "torvex::EmbeddedSpirv::entry": (
        "false hit: the build's generated SPIR-V tables fill it, and the check does not read generated sources", None),
    "torvex::EmbeddedSpirv::profile": (
        "false hit: the build's generated SPIR-V tables fill it, and the check does not read generated sources", None),
    "torvex::EmbeddedSpirv::words": (
        "false hit: the build's generated SPIR-V tables fill it, and the check does not read generated sources", None),
    "torvex::EmbeddedSpirv::has_messages": (
        "false hit: the build's generated SPIR-V tables fill it, and the check does not read generated sources", None),
    "torvex::LogLineLimiter::Limits::burst": (
        "a budget of the log's line limiter; the terminal log keeps the default of 2000 lines, the limiter's tests give smaller ones", None),
    "torvex::LogLineLimiter::Limits::perSecond": (
        "a budget of the log's line limiter; the terminal log keeps the default of 200 lines a second, the limiter's tests give smaller ones", None),
    "torvex::LogLineLimiter::Limits::maxSources": (
        "a cap of the log's line limiter; the terminal log keeps the default of 64 sources, the limiter's tests give smaller ones", None),
    "torvex::LogLineLimiter::Limits::burstBytes": (
        "a budget of the log's line limiter; the terminal log keeps the default of 1 MiB, the limiter's tests give smaller ones", None),
    "torvex::LogLineLimiter::Limits::bytesPerSecond": (
        "a budget of the log's line limiter; the terminal log keeps the default of 128 KiB a second, the limiter's tests give smaller ones", None),
    "torvex::InitPump::arg0": (
        "false hit: the fallback program name handed to the toolkit inside a writable argv, which the toolkit may rewrite", None),
    "torvex::WindowCreateInfo::client_width": (
        "a window's first client size; the main window is made at the design size 1280 x 720, the window tests make smaller ones", None),
    "torvex::WindowCreateInfo::client_height": (
        "a window's first client size; the main window is made at the design size 1280 x 720, the window tests make smaller ones", None),
    "torvex::ShownDialogItem::role": (
        "what the dialog-shown test hook is handed of a built information window; the program installs no hook and shows the window", None),
    "torvex::ShownDialogItem::text": (
        "what the dialog-shown test hook is handed of a built information window; the program installs no hook and shows the window", None),
    "torvex::ShownDialogItem::rect": (
        "what the dialog-shown test hook is handed of a built information window; the program installs no hook and shows the window", None),
    "torvex::ShownDialog::caption": (
        "what the dialog-shown test hook is handed of a built information window; the program installs no hook and shows the window", None),
    "torvex::ShownDialog::geometry": (
        "what the dialog-shown test hook is handed of a built information window; the program installs no hook and shows the window", None),
    "velmotion::MotionInstance::windY": (
        "stored only; only the x component of an instance's wind moves the physics", None),
    "velmotion::MotionManager::m_global_wind_y": (
        "stored only; only the x component of the global wind moves the physics", None),
    "velmotion::Drawable::group": ("a model file's field kept as read; no operation reads it", None),
    "velmotion::PhysicsOutput::type": (
        "a model file's field kept as read; a physics output's axis type is not used", None),
    "velmotion::MotionModel::version": ("the model file's format version kept as read; not otherwise used", None),
    "velmotion::MotionModel::originX": (
        "the model canvas's reference point kept from the file; no operation reads it", None),
    "velmotion::MotionModel::originY": (
        "the model canvas's reference point kept from the file; no operation reads it", None),
    "TXMovieHandle::opacity": ("stored only; the movie library does not apply a handle's opacity to frames", None),
    "TXMovieHandle::callback": ("stored only; the movie library never calls a handle's callback", None),
    "TXMovieHandle::callback_user": ("stored only; the movie library never calls a handle's callback", None),
    "txmovie::CheckBytesEntry::subtype": (
        "the check-byte table of the system's media registry; this system has none, so the table stays empty (tests install one)", None),
    "txmovie::CheckBytesEntry::values": (
        "the check-byte table of the system's media registry; this system has none, so the table stays empty (tests install one)", None),
    "txmovie::TheoraCallbackTable::started": (
        "false hit: the table is handed to the Theora library, built apart, which calls its entries", None),
    "txmovie::TheoraCallbackTable::stopped": (
        "false hit: the table is handed to the Theora library, built apart, which calls its entries", None),
    "txmovie::TheoraCallbackTable::presented": (
        "false hit: the table is handed to the Theora library, built apart, which calls its entries", None),
    "txmovie::TheoraCallbackTable::end_of_stream": (
        "false hit: the table is handed to the Theora library, built apart, which calls its entries", None),
    "txmovie::TheoraCallbackTable::error": (
        "false hit: the table is handed to the Theora library, built apart, which calls its entries", None),
    "txmovie::TheoraCallbackTable::user": (
        "false hit: the table is handed to the Theora library, built apart, which passes it to each entry", None),
    "veltheora::MaskRect::left": ("stored mask settings; no picture path applies them", None),
    "veltheora::MaskRect::top": ("stored mask settings; no picture path applies them", None),
    "veltheora::MaskRect::right": ("stored mask settings; no picture path applies them", None),
    "veltheora::MaskRect::bottom": ("stored mask settings; no picture path applies them", None),
    "veltheora::MaskRect::flags": ("stored mask settings; no picture path applies them", None),
    "veltheora::MaskAnimation::from": ("stored mask settings; no picture path applies them", None),
    "veltheora::MaskAnimation::to": ("stored mask settings; no picture path applies them", None),
    "veltheora::MaskAnimation::durationMs": ("stored mask settings; no picture path applies them", None),
    "veltheora::MaskAnimation::elapsedMs": ("stored mask settings; no picture path applies them", None),
    "veltheora::TextureUploader::enabled": (
        "the uploader's switch, on; its owner never turns it off, the presenter's tests do to make each recovery step fail", None),
    "velaudio::WaveFormat::avg_bytes_per_sec": (
        "a field of the wave format record as the device format carries it; the sound output needs only rate, channels and sample kind", None),
    "velaudio::WaveFormat::valid_bits": (
        "a field of the wave format record as the device format carries it; the sound output needs only rate, channels and sample kind", None),
    "velaudio::WaveFormat::channel_mask": (
        "a field of the wave format record as the device format carries it; the sound output needs only rate, channels and sample kind", None),
    "velaudio::OpusPlayer::m_seamless": (
        "stored only; the Opus player records the seamless switch and its playback does not change", None),
    "velaudio::OpusPlayer::m_pool_voice": (
        "stored only; the Opus player keeps the sound-effect pool's mark without using it", None),
    "vk3d::ActorSpec3D::interactRange": (
        "an actor's reach for interaction, 2.2 for every actor the scripts add; the world's tests give other reaches to reach the facing test's edge", None),
    "vk3d::ActionActor3D::previousAiState": ("stored only; an enemy's state before its last change", None),
    "vk3d::ActionActor3D::group": ("stored only; the group of the host's proximity zones an actor belongs to", None),
    "vk3d::ActionEvent3D::actor": ("stored only; the actor an event names, kept in the event queue", None),
    "vk3d::ActionEvent3D::position": ("stored only; where an event happened, kept in the event queue", None),
    "vk3d::ActionWorld3D::shotFired": ("the last shot's record, kept; nothing reads it", None),
    "vk3d::ActionWorld3D::shotHit": ("the last shot's record, kept; nothing reads it", None),
    "vk3d::ActionWorld3D::shotOrigin": ("the last shot's record, kept; nothing reads it", None),
    "vk3d::ActionWorld3D::shotEnd": ("the last shot's record, kept; nothing reads it", None),
    "vk3d::ActionWorld3D::shotNormal": ("the last shot's record, kept; nothing reads it", None),
    "vk3d::ActionWorld3D::shotActor": ("the last shot's record, kept; nothing reads it", None),
    "vk3d::ActionWorld3D::shotCollider": ("the last shot's record, kept; nothing reads it", None),
    "torvex::RagdollBone::length": ("stored only; a ragdoll bone's length at creation", None),
    "torvex::Scene3DActionHost::startThread": (
        "the streaming loader's thread starter; the program starts a plain thread, the streaming tests make the start fail", None),
    "torvex::Scene3DActionHost::lastRunFrames": (
        "what the last run counted, kept for the run's tests; the run's end line in the log says it", None),
    "torvex::Scene3DActionHost::lastInput": ("the input the last frame of a run read, kept for the run's tests", None),
    "torvex::Scene3DActionHost::isForeground": (
        "the run's question whether its window is in front; the program asks the window system (the active window), the run tests answer themselves", None),
    "vk3d::CharacterMover3D::groundNormal": ("stored only; the normal of the ground under the capsule", None),
    "vk3d::CharacterMover3D::contactBodyId": (
        "stored only; the collider of the deepest contact of the last push-out", None),
    "vk3d::CharacterMover3D::contactOwnerId": (
        "stored only; the owner of the deepest contact of the last push-out", None),
    "vk3d::ColliderDesc3D::tag": ("stored only; a collider's name", None),
    "vk3d::OverlapContact3D::userValue": ("stored only; the collider's user value, passed through to contacts", None),
    "vk3d::RayHit3D::triangle": ("stored only; the triangle a ray hit in the collider's mesh", None),
    "vk3d::RayHit3D::userValue": ("stored only; the collider's user value, passed through to hits", None),
    "torvex::GltfTexture::repeatS": (
        "a glTF sampler's wrap mode kept from the file; the material sampler repeats", None),
    "torvex::GltfTexture::repeatT": (
        "a glTF sampler's wrap mode kept from the file; the material sampler repeats", None),
    "torvex::GltfMaterial::baseColorTexCoord": (
        "a glTF material's field kept from the file; every texture reads the first texture coordinate", None),
    "torvex::GltfMaterial::normalScale": (
        "a glTF material's field kept from the file; the normal map is applied at full scale", None),
    "torvex::GltfMaterial::occlusionStrength": (
        "a glTF material's field kept from the file; occlusion is applied at full strength", None),
    "torvex::GltfSkin::skeleton": ("a glTF skin's field read and kept; the model code does not use it", None),
    "vk3d::Camera3D::nearPlane": ("left at its default: no script call sets the camera's near plane (0.05)", None),
    "vk3d::Camera3D::farPlane": (
        "left at its default: no script call sets the camera's far plane (500); a terrain test brings it nearer", None),
    "vk3d::Contact3D::staticCollider": ("stored only; the collider of a contact against the collision scene", None),
    "vk3d::ImpactEvent3D::normal": ("stored only; the contact normal of an impact event", None),
    "vk3d::PhysicsWorld3D::sleepTime": (
        "left at its default: bodies sleep after 0.6 s at rest; a run test shortens it", None),
    "vk3d::FrameSettings3D::clearColorTarget": (
        "left at its default by design: no setter, the colour target is cleared each frame", None),
    "vk3d::FrameSettings3D::shadowDepthBias": (
        "left at its default by design: no setter, the shadow depth bias stays 0.02", None),
    "vk3d::Light3D::enabled": ("every light the scripts add is on; the renderer leaves out a light that is not", None),
    "vk3d::Light3D::castsShadow": (
        "no light the scripts add is the preferred shadow light, so the first directional one casts it; the renderer's tests prefer others", None),
    "torvex::Scene3DView::renderer": (
        "the renderer in use: the view's own, or a stand-in the view's tests put there", None),
    "torvex::Scene3DView::renderCore": (
        "the render core the renderer binds to: null, the process-wide one; the view's tests give their own", None),
    "torvex::PatchListItem::path": (
        "a mounted patch pack's record in the patch list; only the list's length is asked", None),
    "torvex::PatchListItem::number": (
        "a mounted patch pack's record in the patch list; only the list's length is asked", None),
    "torvex::PatchListItem::is_movie": (
        "a mounted patch pack's record in the patch list; only the list's length is asked", None),
    "torvex::PatchListItem::used_count": (
        "a mounted patch pack's record in the patch list; only the list's length is asked", None),
    "torvex::PatchListItem::delete_count": (
        "a mounted patch pack's record in the patch list; only the list's length is asked", None),
    "torvex::kV3SecondCount": (
        "the offset of a field of the version-3 pack header, which pack writers fill; the reader does not need the field", None),
    # input
    "torvex::PointerWindowProbe::clientSize": (
        "a stand-in for the main window that pointer tests give; left empty, as the program leaves it, the pointer"
        " reads the main window's client size", None),
    "torvex::PointerWindowProbe::cursorPos": (
        "a stand-in for the main window that pointer tests give; left empty, as the program leaves it, the pointer"
        " reads the cursor in the main window's client area", None),
    "torvex::PointerWindowProbe::setCursorPos": (
        "a stand-in for the main window that pointer tests give; left empty, as the program leaves it, the cursor"
        " moves in the main window's client area", None),
    "torvex::PointerWindowProbe::inFront": (
        "a stand-in for the main window that pointer tests give; left empty, as the program leaves it, the pointer"
        " asks whether the main window is shown, not minimised and the active window", None),
    "torvex::GestureTextureService::load": (
        "a stand-in for the gesture ring's textures that its tests give; left empty, as the program leaves it, a"
        " picture loads through the image loader into a render core texture", None),
    "torvex::GestureTextureService::release": (
        "a stand-in for the gesture ring's textures that its tests give; left empty, as the program leaves it, a"
        " picture's texture goes back to the render core", None),
    "torvex::GestureTextureService::beginBatch": (
        "a stand-in for the gesture ring's textures that its tests give; left empty, as the program leaves it, a"
        " loading pass is one render core upload batch", None),
    "torvex::GestureTextureService::endBatch": (
        "a stand-in for the gesture ring's textures that its tests give; left empty, as the program leaves it, a"
        " loading pass is one render core upload batch", None),
    "torvex::TouchPoint::prev_x": (
        "stored only; a touch point's position at the previous reading, which the ageing keeps and no query answers",
        None),
    "torvex::TouchPoint::prev_y": (
        "stored only; a touch point's position at the previous reading, which the ageing keeps and no query answers",
        None),
    "torvex::TouchState::gesture_kind": (
        "there is no touch source here: no gesture is ever recognised, so no tap, double tap or swipe is answered",
        None),
    "torvex::TouchState::pinch_scale": (
        "there is no touch source here: no pinch is ever measured, so the pinch scale answers 1.0", None),
    "torvex::MotionSensorState::gyro_x": (
        "there is no motion sensor source here: every player's record stays unavailable, the sensor queries answer"
        " zeros and the fusion step does nothing", None),
    "torvex::MotionSensorState::gyro_y": (
        "there is no motion sensor source here: every player's record stays unavailable, the sensor queries answer"
        " zeros and the fusion step does nothing", None),
    "torvex::MotionSensorState::gyro_z": (
        "there is no motion sensor source here: every player's record stays unavailable, the sensor queries answer"
        " zeros and the fusion step does nothing", None),
    "torvex::MotionSensorState::accel_x": (
        "there is no motion sensor source here: every player's record stays unavailable, the sensor queries answer"
        " zeros and the fusion step does nothing", None),
    "torvex::MotionSensorState::accel_y": (
        "there is no motion sensor source here: every player's record stays unavailable, the sensor queries answer"
        " zeros and the fusion step does nothing", None),
    "torvex::MotionSensorState::accel_z": (
        "there is no motion sensor source here: every player's record stays unavailable, the sensor queries answer"
        " zeros and the fusion step does nothing", None),
    "torvex::MotionSensorState::available": (
        "there is no motion sensor source here: every player's record stays unavailable, the sensor queries answer"
        " zeros and the fusion step does nothing", None),
    # genres
    "torvex::rpg::RpgParamDef::short_name": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgFormulaDef::note": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgClassDef::equip": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgActorDef::face": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgActorDef::battle": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgStateDef::icon": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgStateDef::msg_keep": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgSkillDef::anim": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgSkillDef::se": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgItemDef::anim": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgItemDef::se": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgEnemyDef::boss": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgTroopMember::has_pos": ("a database column the game data holds; given no use", None),
    "torvex::rpg::RpgMapDef::title": ("a database column the game data holds; given no use", None),
    "torvex::tac::TacTerrain::icon": ("a database column the game data holds; given no use", None),
    "torvex::tac::TacUnitType::items": ("a database column the game data holds; given no use", None),
    "torvex::tac::TacUnitType::drops": ("a database column the game data holds; given no use", None),
    "torvex::tac::TacMovetype::line": (
        "the source line of its table row, which every record keeps; no check names a movetype or terrain row", None),
    "torvex::tac::TacTerrain::line": (
        "the source line of its table row, which every record keeps; no check names a movetype or terrain row", None),
    "torvex::TileCodeRange::code": (
        "a tileset's code range as the map text gives it; the reader keeps the ranges and nothing gives them an effect", None),
    "torvex::TweenEntry::commandValue": (
        "the tween keeps the request it was made from; its target is worked out when it starts, and nothing reads the request back", None),
    "torvex::TweenEntry::relative": (
        "the tween keeps the request it was made from; its target is worked out when it starts, and nothing reads the request back", None),
    # title
    "torvex::MenuBarState::scope": (
        "stored only; where the menu bar may appear follows the mode of MenuBar.setActive and the system filter",
        "MenuBar.setScope"),
    "torvex::MenuBarState::systemTag": (
        "the tag acts as it is given (it decides at once whether the bar may appear on the screen open now); the "
        "copy kept of it is not read again", None),
    "torvex::TitleState::lastClickFracX": (
        "where the last click hit its title button, across, kept for the action the click runs to ask "
        "(Title.getLastClickFracX: a button drawn as a slider); the title itself does nothing more with it", None),
    "torvex::TitleState::lastWaitReason": (
        "how the last Title.waitUntilHidden ended (hidden, skipped, timed out), kept for the script that waited to ask "
        "(Title.getLastWaitReason); nothing else acts on it", None),
    "torvex::SystemScriptEngine::OnTitleAction::Done::ticking": (
        "false hit: its default member initialiser calls IsMainLoopTicking() at every construction, so it holds the "
        "loop's state at the handler's start, which the destructor puts back; the check counts such an initialiser "
        "as the constant default", None),
    # uses that only go back into the value, and reads that only tests or a script's answer reach
    "torvex::g_device_start_fails": ("a test seam; false: the audio device opens as the system lets it", None),
    "torvex::g_refuse_loop_before_play": (
        "a test seam; false: a loop that begins before the play start is accepted", None),
    "torvex::DebugCapture::State::Buffer::text": (
        "what a debug capture collected; only tests read it (Text, Contains)", None),
    "torvex::g_fault_hook": ("a test seam; no fault: every file call goes to the system", None),
    "torvex::g_read_observer": ("a test seam; none: a file read is reported to nobody", None),
    "torvex::vulkan_internal::VulkanQueryHeap::pool": ("a GPU query heap's pool; only tests make query heaps", None),
    "torvex::vulkan_internal::VulkanDevice::pipeline_statistics": (
        "the device's query features, read when a query heap is made, which only tests do", None),
    "torvex::vulkan_internal::VulkanDevice::occlusion_precise": (
        "the device's query features, read when a query heap is made, which only tests do", None),
    "torvex::vulkan_internal::VulkanDevice::validation_base": (
        "the validation message count at the device's start; only tests ask the count since", None),
    "torvex::IniDocument::m_path": ("the file an ini document was read from; only tests ask it (path)", None),
    "torvex::LargeBuffer::m_size": ("the buffer's size; only tests ask it (Size)", None),
    "torvex::g_launcher": ("a test seam; null: a program is started through the desktop's launcher", None),
    "torvex::t_last_error": (
        "the last module loading error; only tests ask it (LastModuleError), the loader logs its own", None),
    "torvex::g_painted_driver": ("a test seam; empty: a painted dialog is worked by the player", None),
    "torvex::QtPaintedDriver::m_dialog": (
        "the painted dialog's test driver's own record; only tests install the driver", None),
    "torvex::QtPaintedDriver::m_buttons": (
        "the painted dialog's test driver's own record; only tests install the driver", None),
    "torvex::g_folder_overridden": ("a test seam; unset: the shader cache lies in its normal folder", None),
    "torvex::g_folder_for_test": ("a test seam; unset: the shader cache lies in its normal folder", None),
    "torvex::ShownDialog::items": (
        "what an information window shows, handed to the test hook, which alone reads it; the window shows its "
        "own", None),
    "torvex::g_open_file_hook": (
        "a test seam; none: the system's open-file dialog, where the player picks the file", None),
    "torvex::g_shown_hook": (
        "a test seam; none: each information window is shown on the screen and stays until the player closes "
        "it", None),
    "txmovie::MfFrameStore::m_conversions": ("a count of frame conversions; only tests ask it (Conversions)", None),
    "txmovie::g_table": ("a test seam; empty: a stream's kind is told by the built-in table of check bytes", None),
    "veltheora::OggTheoraDemuxer::stopAtDataEnd_": (
        "a test seam; false: the demuxer reads on past the end of the data", None),
    "veltheora::MaskAnimation::active": (
        "whether the mask animation runs; only tests ask it (maskAnimationActive), the animation runs by its "
        "times", None),
    "velaudio::g_observer": ("a test seam; none: the audio library's debug lines go to its log only", None),
    "velaudio::g_has_observer": ("a test seam; none: the audio library's debug lines go to its log only", None),
    "velaudio::FadeController::m_curve": ("set only by tests; every fade the program starts is linear", None),
    "velaudio::OpusDecoder::m_wrap_count": ("a count of loop wraps; only tests ask it (wrap_count)", None),
    "velaudio::OpusCallbacks::last_event": ("the last event the player fired; only tests ask it (last_event)", None),
    "velaudio::PcmOutput::Notify::m_owner": (
        "the device-change notice's owner; no device-change notice comes on this platform", None),
    "velaudio::VorbisDecoder::m_path": ("the file the decoder read; only tests ask it (path)", None),
    "torvex::ModalWaitSurroundings::clientHeight": (
        "a test seam; 0 x 0: a modal wait maps into the main window's client area", None),
    "torvex::ModalWaitSurroundings::clientWidth": (
        "a test seam; 0 x 0: a modal wait maps into the main window's client area", None),
    "torvex::HostSurroundings::compositionHeight": ("a test seam; 0 x 0: the client size is the main window's", None),
    "torvex::HostSurroundings::compositionWidth": ("a test seam; 0 x 0: the client size is the main window's", None),
    "torvex::HostSurroundings::clock": ("a test seam (a clock); empty: the engine's steady clock", None),
    "torvex::MessageTextCache::m_last": (
        "what the last draw of the text cache did; only tests ask it (LastDrawn)", None),
    "torvex::g_host": ("a test seam; null: the screen objects' own registry host", None),
    "torvex::g_set_by_script": ("whether a script set the start-up dialog switch; only tests ask it", None),
    "torvex::g_store": ("a test seam; null: the engine's own variable store", None),
    "torvex::g_glide_frame_wait": ("a test seam; empty: a glide frame waits for the next frame of the window", None),
    "torvex::g_cost_for_test": ("a test seam; -1: the title rebuild's measured cost", None),
    "torvex::TitlePreloadQueue::decoder": ("a test seam; empty: a picture is decoded by the image loader", None),
    "torvex::TitlePreloadQueue::budgetClock": ("a test seam (a clock); empty: the steady clock", None),
    "torvex::TitlePreloadQueue::movieProbe": ("a test seam; empty: the movie layer says whether a movie plays", None),
    "torvex::g_safe_virtual_fullscreen": (
        "stored only; the flag a script sets is answered back and changes nothing", None),
    "torvex::ConfigState::m_window_defaults_applied": (
        "whether the window defaults were applied; only tests ask it (WindowDefaultsApplied)", None),
    "torvex::LogState::max_bytes": ("a test seam; the normal size bound of torvex_debug.log", None),
    "torvex::LogFile::directory": ("a test seam; empty: torvex_diag.log lies in the program's folder", None),
    "torvex::LogFile::max_bytes": ("a test seam; the normal size bound of torvex_diag.log", None),
    "torvex::EngineRandom::m_pcg_seed": ("the random source's seed; only tests ask it (PcgSeedValue)", None),
    "torvex::g_exe_override": ("a test seam; empty: the program's own folder, where the game's data lies", None),
    "torvex::ImageWindow::offset_x": (
        "the separate image window; nothing in the program opens it (Open), so following and lowering it find "
        "it closed", None),
    "torvex::ImageWindow::offset_y": (
        "the separate image window; nothing in the program opens it (Open), so following and lowering it find "
        "it closed", None),
    "torvex::ImageWindow::m_window": (
        "the separate image window; nothing in the program opens it (Open), so following and lowering it find "
        "it closed", None),
    "torvex::g_long_work_clock": ("a test seam (a clock); real time (steady_clock)", None),
    "torvex::g_engine_clock": ("the engine clock's seconds; only tests ask it (GetEngineClockSeconds)", None),
    "torvex::g_tickers": (
        "the animation timer's tickers; nothing in the program adds one (AddTicker), so its tick runs none", None),
    "torvex::g_next_ticker_id": (
        "the animation timer's tickers; nothing in the program adds one (AddTicker), so its tick runs none", None),
    "torvex::g_folder": ("a test seam; empty: the start-up prefetch list lies in the program's folder", None),
    "torvex::g_previous": ("the prefetch list of the previous start; only tests ask it", None),
    "torvex::g_forced_distribution": ("a test seam; unset: the build kind follows the program's own files", None),
    "torvex::g_hook": ("a test seam; none: the engine's confirmation dialog", None),
    "torvex::g_look_hook": ("a test seam; none: the engine's confirmation dialog of the look asked", None),
    "torvex::g_update_exe_folder_override": ("a test seam; empty: the program's own folder", None),
    "torvex::g_update_clock": ("a test seam (a clock); empty: the steady clock", None),
    "torvex::g_exe_hash_reads": ("a count of the program file's hash reads; only tests ask it", None),
    "torvex::FxShapeCache::m_hits": ("a count of the shape cache's hits; only tests ask it (Hits)", None),
    "torvex::rpg::RpgFormulaSimpleHost::divisionByZeroCount": (
        "a count of divisions by zero in formulas, kept for tests; a formula answers 0 for one", None),
    "torvex::Game2DScriptBinding::Registry::m_order": (
        "the order names were bound in; only tests ask it (Names), calls look names up", None),
    "torvex::Game2DHost::Impl::scriptDefaultBurst": (
        "whether a script defined the default burst; only tests ask it", None),
    "torvex::Game2DHost::Impl::recorder": (
        "a test seam; null: the host steps live input, with no recorder in between", None),
    "torvex::Game2DRecorder::m_lastWritten": ("what the last recorded run wrote; only tests ask it", None),
    "torvex::Game2DRecorder::m_lastGameHash": ("what the last recorded run wrote; only tests ask it", None),
    "torvex::CsvRecordsSink::records": (
        "the sink of SplitCsvRecords, which only tests call; the table reader parses records its own way", None),
    "torvex::CsvRecordsSink::lines": (
        "the sink of SplitCsvRecords, which only tests call; the table reader parses records its own way", None),
    "torvex::DataTableCache::m_maxHeldBytes": (
        "a test seam; 268435456 bytes (256 MiB): the most memory the tables a 2D game read take together", None),
    "torvex::Game2DDebugOverlay::m_drawCount": (
        "a count of the overlay's draws, kept for diagnostics; nothing reads it", None),
    "torvex::Game2DDebugOverlay::m_linesChanged": (
        "a count of the overlay's changed lines, kept for diagnostics; nothing reads it", None),
    "torvex::UiTextCache::m_layoutsTotal": ("a count of text layouts; only tests ask it (LayoutsTotal)", None),
    "torvex::TileMapTileset::codeRanges": (
        "a tileset's code ranges as the map text gives them; the reader keeps them and only tests read them", None),
    "torvex::WorldStepQueue2D::steps": (
        "the count of fixed steps a 2D mode's world took since it was cleared; only tests ask it "
        "(ModeWorldQueue)", None),
    "torvex::GenreModeHostRecord::m_begun": (
        "the genre host's record of its begin, resets and releases; only tests ask it", None),
    "torvex::GenreModeHostRecord::m_begins": (
        "the genre host's record of its begin, resets and releases; only tests ask it", None),
    "torvex::GenreModeHostRecord::m_releases": (
        "the genre host's record of its begin, resets and releases; only tests ask it", None),
    "torvex::GenreModeHostRecord::m_resets": (
        "the genre host's record of its begin, resets and releases; only tests ask it", None),
    "torvex::rpg::FieldWorld2D::npcsUpdated": ("a count of the NPCs the last update moved, kept for tests", None),
    "torvex::game2d::Game2DRpgHost::message": (
        "the message scene's text, kept with the host's state; the popup window shows its own copy", None),
    "torvex::rpg::RpgBattleScreen::eventsShown": ("a count of the battle events shown, kept for tests", None),
    "torvex::tac::TacticsAi::m_clock": ("a test seam (a clock); empty: the steady clock", None),
    "torvex::tac::TacticsAi::m_side": (
        "the side the AI plays; only tests ask it (Side), the host asks for the side it steps", None),
    "torvex::tac::TacticsBattleLog::shown_count": ("a count of the log lines shown, kept for tests", None),
    "torvex::tac::TacticsUnitSprites::m_resolutions": (
        "a count of sprite resolutions; only tests ask it (Resolutions)", None),
    "torvex::CursorState::hoverName": (
        "the hover cursor's name, answered to scripts; the cursor shown is set with it at once", None),
    "torvex::CursorState::nameVersion": ("a count of hover cursor changes; only tests ask it", None),
    "torvex::PointerState::lastDesignX": (
        "the last pointer place in design units, answered to scripts when the window gives none", None),
    "torvex::PointerState::lastDesignY": (
        "the last pointer place in design units, answered to scripts when the window gives none", None),
    "torvex::GetTextBuffer::buffer": ("the buffer the text a script asks for is answered from", None),
    "torvex::g_bg_movie_starts": ("a count of background movie starts; only tests ask it (StartCount)", None),
    "torvex::MovieDllBinding::m_watchdog_ms": ("a test seam (a timing); 5000 ms for a movie start", None),
    "torvex::MovieDllBinding::m_worker_wait_ms": ("a test seam (a timing); 2000 ms for the worker to end", None),
    "torvex::MovieDllBinding::m_host_window": ("a test seam; the main window's handle and size", None),
    "torvex::MovieOverlay::OverlayPumpState::path": (
        "the movie the overlay last copied a frame of; only tests ask it", None),
    "torvex::MoviePlaybackState::seekTarget": (
        "what the movie position answer holds to after a seek; only the position a script asks reads it", None),
    "torvex::MoviePlaybackState::seekDeadline": (
        "what the movie position answer holds to after a seek; only the position a script asks reads it", None),
    "torvex::MoviePlaybackState::lastLoggedDuration": (
        "the duration last logged, so that the duration a script asks is logged once a change", None),
    "torvex::BgmLoopData::m_loader": ("a test seam; null: the loop table is read by the loop data script", None),
    "torvex::g_plugin_picture_changed": (
        "raised when a plug-in's picture changes; only tests take it (TakePluginPictureChanged)", None),
    "torvex::ImageLoaderCache::decodes": ("a count of picture decodes; only tests ask it", None),
    "torvex::g_test_gpu_device": ("a test seam; null: the render core's own device", None),
    "torvex::LoaderState::exe_folder_for_test": (
        "a test seam; empty: plug-ins are looked for in the program's folder", None),
    "torvex::SteamBridgeRecord::pump_count": (
        "a count of callback pumps, kept for diagnostics; nothing reads it", None),
    "torvex::g_test_target": ("a test seam; null: the render core's composed frame", None),
    "torvex::GraphicsManager::m_filter_mode": (
        "the filter mode set; only tests ask it (FilterMode), the render core takes its own", None),
    "torvex::preload::ImagePreloadStore::m_decoding": (
        "whether the preload worker decodes; only tests wait on it (WaitIdle)", None),
    "torvex::RenderCore::m_frame_partial": (
        "whether the last frame was drawn in part; only tests ask it (LastFramePartial)", None),
    "torvex::RenderCore::m_partial_frames": ("a test seam; off: every frame is drawn in full", None),
    "torvex::RenderCore::m_present_override": ("a test seam; empty: a frame is presented on the swap chain", None),
    "torvex::RenderCore::m_last_list": ("the last frame's draw list; only tests ask it", None),
    "torvex::g_base_folder_for_test": ("a test seam; empty: the shader sources lie beside the program", None),
    "torvex::TextureReleaseEntry::deviceGeneration": (
        "nothing in the program queues a texture release (QueueTextureRelease only tests call), so the flush "
        "finds none", None),
    "torvex::SaveBackupState::keptPath": (
        "the kept backup's path, answered to scripts (the save backup's kept path); nothing else reads it", None),
    "torvex::BoundingBox3::min_x": ("a bounding box only ExtendBoundingBox builds, which only tests call", None),
    "torvex::BoundingBox3::min_y": ("a bounding box only ExtendBoundingBox builds, which only tests call", None),
    "torvex::BoundingBox3::min_z": ("a bounding box only ExtendBoundingBox builds, which only tests call", None),
    "torvex::BoundingBox3::max_x": ("a bounding box only ExtendBoundingBox builds, which only tests call", None),
    "torvex::BoundingBox3::max_y": ("a bounding box only ExtendBoundingBox builds, which only tests call", None),
    "torvex::BoundingBox3::max_z": ("a bounding box only ExtendBoundingBox builds, which only tests call", None),
    "torvex::SaveLocationState::program_folder_override": ("a test seam; empty: the program's own folder", None),
    "torvex::g_notice_box": ("a test seam; none: the platform's message box tells the player of the fallback", None),
    "torvex::g_tamper_hook": (
        "fault injection for the save container's tests; none: a written container is left as it is", None),
    "torvex::SectionedText::m_dropped_nul_lines": ("a count of lines dropped for a zero byte; only tests ask it", None),
    "torvex::g_replay_ops": ("a test seam; the services that replay the saved screen into the render core", None),
    "torvex::g_ops": ("a test seam; the table that calls the message window, choice and screen services", None),
    "torvex::g_pass_hook": ("a test seam; none: a wait's pass pumps the window messages only", None),
    "torvex::g_frame_hook": ("a test seam; none: a transition frame pumps the window messages only", None),
    "vk3d::PassTimes3D::ms": ("the last frame's GPU pass times; only tests ask them (LastPassTimes)", None),
    "vk3d::PassTimes3D::fragments": ("the last frame's GPU pass times; only tests ask them (LastPassTimes)", None),
    "vk3d::PassTimes3D::primitives": ("the last frame's GPU pass times; only tests ask them (LastPassTimes)", None),
    "vk3d::PassTimes3D::samples": ("the last frame's GPU pass times; only tests ask them (LastPassTimes)", None),
    "vk3d::Dx12Renderer3D::m_quality_query": (
        "a test seam; empty: the device answers its own multisample quality", None),
    "torvex::g_character_override": (
        "a test seam; null: the character pictures load through the part image loader", None),
    "torvex::StaffRollLayout::strip_heights": (
        "the heights of the staff roll's strips, read to fit the roll's speed a script asks", None),
    "torvex::StaffRollLayout::ending_loaded": (
        "what the staff roll's layout loaded, read to fit the roll's speed a script asks", None),
    "torvex::StaffRollLayout::fade_out_loaded": (
        "what the staff roll's layout loaded, read to fit the roll's speed a script asks", None),
    "torvex::g_services": ("a test seam; the music channel's own position and stop", None),
    "torvex::g_array_cap": ("a test seam; the normal cap of a script array's items", None),
    "torvex::g_member_cap": ("a test seam; the normal cap of an object's members", None),
    "torvex::g_worker_limit": ("a test seam; 0: as many mount workers as the machine has cores, at most 8", None),
    "torvex::g_pack_key_iterations_for_testing": ("a test seam; 0: the pack key's full number of iterations", None),
    "torvex::ScriptEnvelope::m_error_code": (
        "the last error's code; only tests ask it (last_error_code), the caller gets the error text", None),
    "torvex::g_observer": ("a test seam; none: the warm pass reports to nobody", None),
    "torvex::g_exe_override": ("a test seam; empty: the program's own folder, where the game's data lies", None),
    "torvex::g_test_client_h": ("a test seam; 0 x 0: the backlog maps into the main window's client area", None),
    "torvex::g_test_client_w": ("a test seam; 0 x 0: the backlog maps into the main window's client area", None),
    "torvex::g_idle_hook": ("a test seam; none: the backlog's modal loop pumps the window messages only", None),
    "torvex_tools::settings::g_vsync_adapter_lister": (
        "a test seam; none: the GPU adapters the Vulkan loader lists", None),
    "torvex_tools::settings::g_backup_clock": ("a test seam (a clock); empty: the local time names the backup", None),
}
# What the script reference (docs/script-objects.md) says of a method that stores a kept value: it says so.
KEPT_ROW_WORDS = re.compile(r"stored only|changes nothing")


def kept_rows_not_saying_so(root):
    """The methods of KEPT whose row in docs/script-objects.md does not say that the value changes nothing."""
    with open(os.path.join(root, "docs", "script-objects.md"), encoding="utf-8") as fh:
        text = fh.read()
    sections = {}
    current = None
    for line in text.split("\n"):
        m = re.match(r"^## `(\w+)`", line)
        if m:
            current = m.group(1)
            continue
        m = re.match(r"^\| `(\w+)` \|", line)
        if m and current is not None:
            sections.setdefault((current, m.group(1)), line.rstrip("|").rsplit("|", 1)[-1].strip())
    wrong = []
    for name, (_, method) in sorted(KEPT.items()):
        if method is None:
            continue
        obj, _, meth = method.partition(".")
        does = sections.get((obj, meth))
        if does is None or not KEPT_ROW_WORDS.search(does):
            wrong.append("%s (%s): %s" % (method, name, does if does is not None else "no row"))
    return wrong


# Cursor kinds by number, so that the walk compares integers (libclang's CXCursorKind).
K_STRUCT, K_UNION, K_CLASS = 2, 3, 4
K_FIELD, K_FUNCTION, K_VAR, K_PARM = 6, 8, 9, 10
K_NAMESPACE, K_METHOD, K_CONSTRUCTOR, K_DESTRUCTOR, K_CONVERSION = 22, 21, 24, 25, 26
K_FUNC_TEMPLATE, K_CLASS_TEMPLATE, K_PARTIAL_SPEC = 30, 31, 32
K_LINKAGE_SPEC = 23
K_MEMBER_REF = 47
K_UNEXPOSED_EXPR, K_DECL_REF, K_MEMBER_REF_EXPR, K_CALL = 100, 101, 102, 103
K_PAREN, K_UNARY, K_ARRAY_SUB, K_BINARY, K_COMPOUND_ASSIGN, K_CONDITIONAL, K_CSTYLE_CAST = 111, 112, 113, 114, 115, \
    116, 117
K_INIT_LIST = 119
K_STATIC_CAST, K_DYNAMIC_CAST, K_REINTERPRET_CAST, K_CONST_CAST, K_FUNCTIONAL_CAST = 124, 125, 126, 127, 128
K_CXX_UNARY = 136  # sizeof, alignof
K_LAMBDA = 144
K_NEW = 134
K_FOR_RANGE = 225
K_RETURN = 214
K_TRANSLATION_UNIT = 300
CASTS = {K_CSTYLE_CAST, K_STATIC_CAST, K_DYNAMIC_CAST, K_REINTERPRET_CAST, K_CONST_CAST, K_FUNCTIONAL_CAST}
FUNCTIONS = {K_FUNCTION, K_METHOD, K_CONSTRUCTOR, K_DESTRUCTOR, K_CONVERSION, K_FUNC_TEMPLATE}
RECORDS = {K_STRUCT, K_UNION, K_CLASS, K_CLASS_TEMPLATE, K_PARTIAL_SPEC}
SCOPES = {K_NAMESPACE, K_LINKAGE_SPEC}

NONE, READ, WRITE, RW = 0, 1, 2, 3
DISCARD = 4  # an expression statement's value, which nothing uses
CALL = 5  # read to be called: a hook or a function pointer that is run acts wherever it is run
UNUSED = (NONE, DISCARD)
K_OVERLOADED_DECL_REF = 49
K_COMPOUND_STMT, K_LABEL_STMT, K_CASE_STMT, K_DEFAULT_STMT = 202, 201, 203, 204
K_IF_STMT, K_SWITCH_STMT, K_WHILE_STMT, K_DO_STMT, K_FOR_STMT = 205, 206, 207, 208, 209
K_UNEXPOSED_ATTR, K_OVERRIDE_ATTR, K_VISIBILITY_ATTR = 400, 405, 417
COMPOUND_OPS = {"operator+=", "operator-=", "operator*=", "operator/=", "operator%=", "operator&=", "operator|=",
                "operator^=", "operator<<=", "operator>>=", "operator++", "operator--"}
# The standard containers and strings, and the modifiers that only put into them or take out of them.
CONTAINERS = {"vector", "deque", "list", "forward_list", "map", "multimap", "set", "multiset", "unordered_map",
              "unordered_multimap", "unordered_set", "unordered_multiset", "basic_string", "queue", "stack",
              "priority_queue", "optional", "array", "bitset"}
MODIFIERS = {"push_back", "emplace_back", "push_front", "emplace_front", "pop_back", "pop_front", "push", "pop",
             "emplace", "emplace_hint", "insert", "insert_or_assign", "try_emplace", "erase", "clear", "assign",
             "resize", "reserve", "shrink_to_fit", "append", "replace", "reset", "fill", "set", "remove", "remove_if",
             "unique", "sort", "reverse"}
# What a modifier's result is when it is only written through: an element to be assigned.
ELEMENT_ACCESS = {"operator[]", "at", "front", "back"}
# Standard types that act by living, and the ones that hold what they are given.
LIVING = {"unique_ptr", "shared_ptr", "thread", "jthread", "lock_guard", "unique_lock", "scoped_lock", "shared_lock"}
HOLDERS = CONTAINERS | {"pair", "tuple", "variant"}
# Methods the language and the standard library call by their name alone (a range-for, a structured binding).
ACCESSOR = re.compile(r"(Get|Is|Has|Find)[A-Z_]")
PROTOCOL = {"begin", "end", "cbegin", "cend", "rbegin", "rend", "get", "swap", "size", "data"}
# Event kinds a worker sends back.
EV_READ, EV_WRITE, EV_WRITE_READ, EV_SET_INIT, EV_CALL, EV_ANSWER = "r", "w", "rw", "i", "c", "ra"


def relative(root, path):
    path = os.path.realpath(path)
    return path[len(root) + 1:] if path.startswith(root + "/") else None


class Walker:
    """Walks one translation unit; collects declarations and uses keyed by the declaration's place."""

    def __init__(self, ci, root, skip_prefixes):
        self.ci = ci
        self.root = root
        self.skip_prefixes = skip_prefixes
        self.file_rel = {}  # file name -> path relative to the root, or "" outside it
        self.texts = {}
        self.decl_info = {}  # cursor hash key -> (key or None)
        self.decls = {}  # key -> dict(name, file, line, kind, const, ...)
        self.events = set()  # (key, kind, file, line, col)
        self.unresolved = set()
        self.raw_records = {}  # record key -> set of "r"/"w"
        self.walked_tops = set()
        self.errors = []
        self.answering = 0  # inside the arguments of a script call's answer (ApiCall's methods)
        # The call graph: the function whose body is walked ("" outside any: an initialiser), the functions defined,
        # the references from one to another (a call, an address taken, a function handed on), the names a call
        # the compiler cannot resolve gives, and the functions that run with nothing in the walked code calling them.
        self.fn = ""
        self.fn_keys = {}
        self.fn_defs = {}  # key -> (file, line)
        self.edges = set()  # (from, to, "a" acting or "g" into a script call's answer)
        self.name_edges = set()  # (from, name, kind)
        self.roots = set()
        self.exports = set()

    # --- places -------------------------------------------------------------------------------------------------
    def rel(self, f):
        if f is None:
            return ""
        name = f.name
        r = self.file_rel.get(name)
        if r is None:
            r = relative(self.root, name) or ""
            if r and (r.startswith("tests/") or any(r.startswith(p) for p in self.skip_prefixes)):
                r = "-" + r  # inside the root but not walked (tests, build folders)
            self.file_rel[name] = r
        return r

    def text_between(self, fname, start, end):
        data = self.texts.get(fname)
        if data is None:
            try:
                with open(fname, "rb") as fh:
                    data = fh.read()
            except OSError:
                data = b""
            self.texts[fname] = data
        if start < 0 or end > len(data) or start > end:
            return None
        chunk = data[start:end].decode("utf-8", "replace")
        chunk = re.sub(r"/\*.*?\*/|//[^\n]*", " ", chunk, flags=re.S)
        return chunk.strip()

    # --- declarations -------------------------------------------------------------------------------------------
    def qualified(self, c):
        parts = []
        p = c
        while p is not None and p.kind.value != K_TRANSLATION_UNIT:
            if p.spelling:
                parts.append(p.spelling)
            p = p.semantic_parent
        return "::".join(reversed(parts))

    def decl_key(self, d):
        """The key of a member or static declared in the walked folders, else None."""
        d = d.canonical
        try:
            h = d.hash
        except Exception:
            return None
        cached = self.decl_info.get(h)
        if cached is not None:
            return cached or None
        key = ""
        kind = d.kind.value
        if kind in (K_FIELD, K_VAR):
            loc = d.location
            r = self.rel(loc.file)
            if r and not r.startswith("-") and r.startswith(FOLDERS):
                parent = d.semantic_parent
                pk = parent.kind.value if parent is not None else K_TRANSLATION_UNIT
                static_storage = kind == K_FIELD or pk in SCOPES or pk == K_TRANSLATION_UNIT or pk in RECORDS or \
                    d.storage_class == self.ci.StorageClass.STATIC
                if static_storage:
                    key = "%s:%d:%d:%s" % (r, loc.line, loc.column, d.spelling)
                    if key not in self.decls:
                        t = d.type
                        self.decls[key] = {
                            "name": self.qualified(d), "file": r, "line": loc.line,
                            "const": self.constant(t, d.spelling),
                            "union": pk == K_UNION,
                            "record": self.record_key(parent) if kind == K_FIELD else None,
                            "value_init": False,
                            "type": t.spelling,
                            "guard": self.guard_type(t),
                        }
        self.decl_info[h] = key
        return key or None

    def guard_type(self, t, depth=0):
        """A type of the project's with a destructor of its own, or holding one, a smart pointer, a thread, a lock,
        or a standard container of them: it acts by living (a guard)."""
        t = t.get_canonical()
        while t.kind.name in ("CONSTANTARRAY", "INCOMPLETEARRAY"):
            t = t.get_array_element_type().get_canonical()
        rec = t.get_declaration()
        if depth > 3 or rec is None or rec.kind.value not in RECORDS:
            return False
        r = self.rel(rec.location.file)
        if not r:
            if not self.qualified(rec).startswith("std::"):
                return False
            if rec.spelling in LIVING:
                return True
            if rec.spelling in HOLDERS:
                try:
                    n = t.get_num_template_arguments()
                except Exception:
                    return False
                for i in range(max(n, 0)):
                    a = t.get_template_argument_type(i)
                    if a.kind.name != "INVALID" and self.guard_type(a, depth + 1):
                        return True
            return False
        if r.startswith("-"):
            return False
        for ch in rec.get_children():
            k = ch.kind.value
            if k == K_DESTRUCTOR and not ch.is_default_method():
                return True
            if k == K_FIELD and self.guard_type(ch.type, depth + 1):
                return True
        return False

    @staticmethod
    def constant(t, name):
        """Constants, references and the project's kName constants cannot be assigned (or are not meant to be)."""
        while t.kind.name in ("CONSTANTARRAY", "INCOMPLETEARRAY"):
            t = t.get_array_element_type()
        if t.is_const_qualified() or t.kind.name in ("LVALUEREFERENCE", "RVALUEREFERENCE"):
            return True
        return re.match(r"k[A-Z0-9]", name) is not None

    def record_key(self, rec):
        if rec is None:
            return None
        loc = rec.location
        r = self.rel(loc.file)
        return "%s:%d:%d" % (r, loc.line, loc.column) if r else None

    def event(self, decl, ctx, at):
        if ctx in UNUSED:
            return
        key = self.decl_key(decl)
        if key is None:
            return
        loc = at.location
        r = self.rel(loc.file)
        if not r or r.startswith("-"):
            return
        kind = {RW: EV_WRITE_READ, READ: EV_ANSWER if self.answering else EV_READ, CALL: EV_CALL}.get(ctx, EV_WRITE)
        self.events.add((key, kind, r, loc.line, self.fn))

    def init_event(self, field, value_given, at):
        key = self.decl_key(field)
        if key is None or not value_given:
            return
        loc = at.location
        r = self.rel(loc.file)
        if r and not r.startswith("-"):
            self.events.add((key, EV_SET_INIT, r, loc.line, self.fn))

    # --- the call graph ---------------------------------------------------------------------------------------------
    def fn_key(self, d):
        """A function's name with its classes and namespaces; overloads and a template's instances share it."""
        d = d.canonical
        try:
            h = d.hash
        except Exception:
            return None
        key = self.fn_keys.get(h)
        if key is None:
            key = self.qualified(d)
            self.fn_keys[h] = key
        return key

    def reference(self, d, at):
        """A function named in the walked code: called, its address taken or handed on."""
        if d is None or d.kind.value not in FUNCTIONS:
            return
        key = self.fn_key(d)
        if key:
            self.edges.add((self.fn, key, self.edge_kind(at, d)))

    def name_reference(self, name, at):
        """A call the compiler cannot resolve (a template's dependent call): every function of the name."""
        if name:
            self.name_edges.add((self.fn, name, self.edge_kind(at)))

    def edge_kind(self, at, d=None):
        """"g" for a call that only answers: any in an expression query, and in a script call's answer one of an
        accessor (a const method, or a function named Get..., Is..., Has..., Find...); a method that acts and whose
        result is answered acts."""
        r = self.rel(at.location.file)
        if r.startswith("runtime/script/engine_queries"):
            return "g"
        if self.answering and (d is None or d.kind.value in (K_METHOD, K_CONVERSION) and d.is_const_method() or
                               ACCESSOR.match(d.spelling or "")):
            return "g"
        return "a"

    def overridden(self, c):
        """The methods a method overrides (libclang's clang_getOverriddenCursors)."""
        import ctypes
        lib = self.ci.conf.lib
        if not getattr(lib, "_value_use_overridden", False):
            lib.clang_getOverriddenCursors.argtypes = [self.ci.Cursor, ctypes.POINTER(ctypes.POINTER(self.ci.Cursor)),
                                                       ctypes.POINTER(ctypes.c_uint)]
            lib.clang_getOverriddenCursors.restype = None
            lib.clang_disposeOverriddenCursors.argtypes = [ctypes.POINTER(self.ci.Cursor)]
            lib.clang_disposeOverriddenCursors.restype = None
            lib._value_use_overridden = True
        out = ctypes.POINTER(self.ci.Cursor)()
        n = ctypes.c_uint(0)
        lib.clang_getOverriddenCursors(c, ctypes.byref(out), ctypes.byref(n))
        found = []
        for i in range(n.value):
            o = out[i]
            o._tu = c._tu
            found.append((self.fn_key(o), self.rel(o.location.file)))
        if n.value:
            lib.clang_disposeOverriddenCursors(out)
        return found

    def graph_node(self, c, key):
        """Registers a function: its definition's place, and whether it runs without a call in the walked code."""
        kind = c.kind.value
        name = c.spelling
        if c.is_definition():
            loc = c.location
            self.fn_defs.setdefault(key, (self.rel(loc.file), loc.line))
        parent = c.semantic_parent
        top_level = parent is None or parent.kind.value in (K_TRANSLATION_UNIT, K_LINKAGE_SPEC)
        if kind in (K_CONSTRUCTOR, K_DESTRUCTOR, K_CONVERSION) or name.startswith("operator") or \
                (name == "main" and top_level) or name in self.exports or \
                (kind == K_METHOD and name in PROTOCOL):
            self.roots.add(key)
        for ch in c.get_children():
            ak = ch.kind.value
            if ak == K_VISIBILITY_ATTR:
                self.roots.add(key)  # a shared library's export
            elif ak == K_UNEXPOSED_ATTR:
                loc = ch.extent
                text = self.op_text(loc.start, loc.end) if loc.start.file is not None else None
                if text and re.search(r"\b(constructor|destructor)\b", text):
                    self.roots.add(key)
        overrides = any(ch.kind.value == K_OVERRIDE_ATTR for ch in c.get_children())
        if kind == K_METHOD and (c.is_virtual_method() or overrides):
            bases = self.overridden(c)
            for base, where in bases:
                if where and not where.startswith("-") and where.startswith(FOLDERS):
                    self.edges.add((base, key, "a"))  # a call of the base's method may run this one
                else:
                    self.roots.add(key)  # called by the toolkit or the standard library
            if not bases and (overrides or (parent is not None and
                                            parent.kind.value in (K_CLASS_TEMPLATE, K_PARTIAL_SPEC))):
                # An override of a base the template names by its parameter: any method of the name may run it.
                self.name_edges.add(("@" + name, key, "a"))

    # --- walking ------------------------------------------------------------------------------------------------
    def walk_unit(self, tu):
        self.top(tu.cursor)

    def top(self, c):
        for ch in c.get_children():
            kind = ch.kind.value
            r = self.rel(ch.location.file)
            if not r or r.startswith("-"):
                continue
            if kind in SCOPES:
                self.top(ch)
                continue
            loc = ch.location
            mark = (r, loc.offset)
            if mark in self.walked_tops:
                continue
            self.walked_tops.add(mark)
            self.decl(ch, None)

    def decl(self, c, result_type):
        """A declaration: registers members and statics, walks bodies and initialisers."""
        kind = c.kind.value
        if kind in SCOPES:
            for ch in c.get_children():
                self.decl(ch, None)
            return
        if kind in RECORDS:
            self.record(c)
            return
        if kind in FUNCTIONS:
            self.function(c)
            return
        if kind == K_FIELD:
            self.decl_key(c)
            for ch in c.get_children():
                if ch.kind.is_expression():
                    self.expr(ch, READ, None)
            return
        if kind == K_VAR:
            self.var(c, result_type)
            return
        for ch in c.get_children():
            self.stmt(ch, result_type)

    def record(self, c):
        has_default_compare = False
        for ch in c.get_children():
            k = ch.kind.value
            if k == K_METHOD and ch.spelling in ("operator==", "operator<=>") and ch.is_default_method():
                has_default_compare = True
            self.decl(ch, None)
        if has_default_compare:
            rk = self.record_key(c)
            if rk:
                self.raw_records.setdefault(rk, set()).add("r")

    def function(self, c):
        if c.kind.value in (K_METHOD, K_CONSTRUCTOR, K_DESTRUCTOR) and c.is_default_method():
            return  # "= default": a body only the units that use it hold (a defaulted comparison is seen above)
        if self.fn:
            self.function_body(c)  # a local class's method belongs to the function around it, as a lambda does
            return
        key = self.fn_key(c) or ""
        if key:
            self.graph_node(c, key)
        self.fn = key
        try:
            self.function_body(c)
        finally:
            self.fn = ""

    def function_body(self, c):
        result = c.result_type if c.kind.value != K_CONSTRUCTOR else None
        children = list(c.get_children())
        is_ctor = c.kind.value == K_CONSTRUCTOR
        i = 0
        while i < len(children):
            ch = children[i]
            k = ch.kind.value
            if is_ctor and k == K_MEMBER_REF:
                target = ch.referenced
                init = children[i + 1] if i + 1 < len(children) and children[i + 1].kind.is_expression() else None
                if target is not None and target.kind.value == K_FIELD:
                    self.event(target, NONE, ch)
                    self.init_event(target, init is not None and self.takes_value(init), ch)
                if init is not None:
                    self.expr(init, READ, result)
                    i += 1
                i += 1
                continue
            if k == K_PARM:
                for g in ch.get_children():
                    if g.kind.is_expression():
                        self.expr(g, READ, None)
            elif ch.kind.is_expression():
                self.expr(ch, READ, result)
            else:
                self.stmt(ch, result)
            i += 1

    def var(self, c, result_type):
        self.decl_key(c)
        t = c.type
        ctx = RW if self.mutable_reference(t) else READ
        static_value = False
        for ch in c.get_children():
            if ch.kind.is_expression():
                if self.takes_value(ch):
                    static_value = True
                self.expr(ch, ctx, result_type)
        if static_value:
            key = self.decl_key(c)
            if key is not None:
                self.decls[key]["value_init"] = True

    def takes_value(self, c):
        """Whether an initialiser takes its value from outside (a parameter, a member, a variable, a call)."""
        stack = [c]
        while stack:
            e = stack.pop()
            k = e.kind.value
            if k in (K_DECL_REF, K_MEMBER_REF_EXPR):
                d = e.referenced
                if d is None:
                    return True
                dk = d.kind.value
                if dk in (K_PARM, K_FIELD):
                    return True
                if dk == K_VAR and not d.type.is_const_qualified():
                    return True
            elif k == K_CALL:
                d = e.referenced
                if d is None or d.kind.value != K_CONSTRUCTOR:
                    if d is None or not d.spelling.startswith("operator"):
                        return True
            elif k in (K_LAMBDA, K_NEW):
                return True
            stack.extend(e.get_children())
        return False

    @staticmethod
    def mutable_reference(t):
        kind = t.kind.name
        if kind in ("LVALUEREFERENCE", "RVALUEREFERENCE"):
            return not t.get_pointee().is_const_qualified()
        return False

    def stmt(self, c, result_type):
        k = c.kind.value
        if c.kind.is_expression():
            self.expr(c, READ, result_type)
            return
        if k == K_RETURN:
            ctx = RW if result_type is not None and self.mutable_reference(result_type) else READ
            for ch in c.get_children():
                self.expr(ch, ctx, result_type)
            return
        if k == K_FOR_RANGE:
            children = list(c.get_children())
            loop_var = next((ch for ch in children if ch.kind.value == K_VAR), None)
            ctx = RW if loop_var is not None and self.mutable_reference(loop_var.type) else READ
            seen_var = False
            for i, ch in enumerate(children):
                if ch.kind.value == K_VAR and not seen_var:
                    seen_var = True
                    self.decl_key(ch)
                    continue
                if ch.kind.is_expression() and seen_var and ctx == RW:
                    self.expr(ch, RW, result_type)
                    ctx = READ  # the range only; the body comes as a statement
                elif seen_var and i == len(children) - 1 and ch.kind.is_expression():
                    self.expr(ch, DISCARD, result_type)  # a body without braces: its value goes nowhere
                else:
                    self.stmt(ch, result_type)
            return
        if k in (K_VAR,) or k in RECORDS or k in FUNCTIONS:
            self.decl(c, result_type)
            return
        children = list(c.get_children())
        used = self.used_children(c, children)
        for i, ch in enumerate(children):
            if ch.kind.is_expression():
                self.expr(ch, READ if used is None or i in used else DISCARD, result_type)
            else:
                self.stmt(ch, result_type)

    def used_children(self, c, children):
        """The children of a statement whose value is used (a condition, a case's value); None: all of them."""
        k = c.kind.value
        if k in (K_COMPOUND_STMT, K_LABEL_STMT, K_DEFAULT_STMT):
            return set()
        if k in (K_CASE_STMT, K_IF_STMT, K_SWITCH_STMT, K_WHILE_STMT):
            first = next((i for i, ch in enumerate(children) if ch.kind.is_expression()), None)
            return set() if first is None else {first}
        if k == K_DO_STMT:
            return {len(children) - 1}
        if k == K_FOR_STMT and children:
            # for (init; condition; step) body: only the condition's value is used.
            body = children[-1]
            f = c.extent.start.file
            if f is None or body.extent.start.file is None or body.extent.start.file.name != f.name:
                return None
            start = c.extent.start.offset
            text = self.texts.get(f.name)
            if text is None:
                self.text_between(f.name, 0, 0)
                text = self.texts.get(f.name, b"")
            header = text[start:body.extent.start.offset]
            depth, semis = 0, []
            for i, ch in enumerate(header):
                if ch == 0x28:
                    depth += 1
                elif ch == 0x29:
                    depth -= 1
                elif ch == 0x3B and depth == 1:
                    semis.append(start + i)
            if len(semis) != 2:
                return None
            return {i for i, ch in enumerate(children[:-1])
                    if semis[0] < ch.extent.start.offset < semis[1]}
        return None

    def raw_pointer(self, cast, inner):
        """A pointer to a structure turned into a pointer to raw bytes reads (and, when not const, writes) its fields."""
        t = cast.type
        if t.kind.name != "POINTER":
            return
        pointee = t.get_pointee()
        name = pointee.get_canonical().spelling.replace("const ", "").replace("volatile ", "").strip()
        if name not in ("void", "char", "unsigned char", "signed char", "std::byte", "unsigned int"):
            return
        it = inner.type.get_canonical()
        if it.kind.name != "POINTER":
            return
        rec = it.get_pointee().get_declaration()
        if rec is None or rec.kind.value not in RECORDS:
            return
        rk = self.record_key(rec)
        if rk:
            s = self.raw_records.setdefault(rk, set())
            s.add("r")
            if not pointee.is_const_qualified():
                s.add("w")

    def op_text(self, a_end, b_start):
        if a_end.file is None or b_start.file is None or a_end.file.name != b_start.file.name:
            return None
        return self.text_between(a_end.file.name, a_end.offset, b_start.offset)

    def expr(self, c, ctx, result_type):
        k = c.kind.value
        if k == K_MEMBER_REF_EXPR:
            d = c.referenced
            children = list(c.get_children())
            if d is None:
                name = c.spelling
                if not name and children:
                    text = self.op_text(children[0].extent.end, c.extent.end) or ""
                    m = re.search(r"(\w+)\s*$", text)
                    name = m.group(1) if m else ""
                if name:
                    self.unresolved.add(name)
                    self.name_reference(name, c)
                for ch in children:
                    self.expr(ch, RW, result_type)
                return
            dk = d.kind.value
            if dk in (K_FIELD, K_VAR):
                self.event(d, ctx, c)
                for ch in children:
                    base_ctx = ctx
                    if dk == K_VAR or ch.type.get_canonical().kind.name == "POINTER":
                        base_ctx = READ
                    self.expr(ch, base_ctx, result_type)
                return
            self.reference(d, c)
            for ch in children:
                self.expr(ch, READ, result_type)
            return
        if k == K_DECL_REF:
            d = c.referenced
            if d is not None and d.kind.value in (K_FIELD, K_VAR):
                self.event(d, ctx, c)
            elif d is not None and d.kind.value == K_OVERLOADED_DECL_REF:
                self.name_reference(d.spelling, c)  # a template's instance ("QueryRow<Row>")
            elif d is not None:
                self.reference(d, c)
            else:  # a template's dependent name ("L::Read")
                text = (self.op_text(c.extent.start, c.extent.end) or "").split("<")[0]
                words = re.findall(r"[A-Za-z_]\w*", text)
                if words:
                    self.name_reference(words[-1], c)
            for ch in c.get_children():  # a template's arguments ("Action<&M::IsSkipRequested>")
                if ch.kind.is_expression():
                    self.expr(ch, READ, result_type)
            return
        if k == K_OVERLOADED_DECL_REF:
            self.name_reference(c.spelling, c)
            return
        if k == K_CALL:
            self.call(c, ctx, result_type)
            return
        if k == K_BINARY:
            children = list(c.get_children())
            if len(children) == 2:
                op = self.op_text(children[0].extent.end, children[1].extent.start)
                if op == "=":
                    self.expr(children[0], WRITE, result_type)
                elif op in (",",):
                    self.expr(children[0], DISCARD, result_type)
                elif op is None or op in ("", "=="):
                    self.expr(children[0], READ if op == "==" else RW, result_type)
                else:
                    self.expr(children[0], READ, result_type)
                self.expr(children[1], ctx if op == "," else READ, result_type)
                return
        elif k == K_COMPOUND_ASSIGN:
            children = list(c.get_children())
            if children:
                self.expr(children[0], WRITE if ctx in UNUSED else RW, result_type)
                for ch in children[1:]:
                    self.expr(ch, READ, result_type)
                return
        elif k == K_UNARY:
            children = list(c.get_children())
            if len(children) == 1:
                ch = children[0]
                pre = self.op_text(c.extent.start, ch.extent.start)
                post = self.op_text(ch.extent.end, c.extent.end)
                op = pre or post or ""
                if op in ("++", "--"):
                    # Raised or lowered and nothing takes the result: a write ("id = ++next" lets it out).
                    self.expr(ch, WRITE if ctx in UNUSED else RW, result_type)
                elif op == "&":
                    self.expr(ch, RW, result_type)
                elif op in ("*", "!", "-", "+", "~", "__extension__", "co_await"):
                    self.expr(ch, READ, result_type)
                else:
                    self.expr(ch, RW, result_type)  # not told from the text (a macro): both
                return
        elif k == K_CONDITIONAL:
            children = list(c.get_children())
            if len(children) == 3:
                self.expr(children[0], READ, result_type)
                self.expr(children[1], ctx, result_type)
                self.expr(children[2], ctx, result_type)
                return
        elif k == K_ARRAY_SUB:
            children = list(c.get_children())
            if len(children) == 2:
                base = children[0]
                inner = base
                while inner.kind.value in (K_UNEXPOSED_EXPR, K_PAREN):
                    sub = list(inner.get_children())
                    if len(sub) != 1:
                        break
                    inner = sub[0]
                array = inner.type.get_canonical().kind.name in ("CONSTANTARRAY", "INCOMPLETEARRAY")
                self.expr(base, ctx if array else READ, result_type)
                self.expr(children[1], READ, result_type)
                return
        elif k in CASTS:
            t = c.type
            if t.kind.name == "VOID":
                ctx = NONE
            elif self.mutable_reference(t):
                ctx = RW
            for ch in c.get_children():
                if ch.kind.is_expression():
                    self.raw_pointer(c, ch)
                    self.expr(ch, ctx, result_type)
            return
        elif k == K_UNEXPOSED_EXPR:
            children = list(c.get_children())
            if len(children) == 1 and children[0].kind.is_expression():
                self.raw_pointer(c, children[0])
                inner = children[0]
                # An array turned into a pointer to non-const elements may be written through.
                if c.type.kind.name == "POINTER" and inner.type.get_canonical().kind.name == "CONSTANTARRAY" and \
                        not c.type.get_pointee().is_const_qualified():
                    ctx = RW
            for ch in children:
                if ch.kind.value == K_MEMBER_REF:  # designated initialiser outside an aggregate's list
                    continue
                self.expr(ch, ctx, result_type) if ch.kind.is_expression() else self.stmt(ch, result_type)
            return
        elif k == K_PAREN:
            for ch in c.get_children():
                self.expr(ch, ctx, result_type)
            return
        elif k == K_INIT_LIST:
            self.init_list(c, result_type)
            return
        elif k == K_CXX_UNARY:
            return  # sizeof / alignof: nothing is evaluated
        elif k == K_LAMBDA:
            for ch in c.get_children():
                if ch.kind.value == K_PARM:
                    continue
                if ch.kind.is_expression():
                    self.expr(ch, READ, None)
                else:
                    self.stmt(ch, None)
            return
        for ch in c.get_children():
            if ch.kind.is_expression():
                self.expr(ch, READ, result_type)
            else:
                self.stmt(ch, result_type)

    def init_list(self, c, result_type):
        children = list(c.get_children())
        t = c.type.get_canonical()
        rec = t.get_declaration() if t.kind.name == "RECORD" else None
        fields = []
        bases = 0
        if rec is not None and rec.kind.value in RECORDS:
            for f in rec.get_children():
                fk = f.kind.value
                if fk == K_FIELD:
                    fields.append(f)
                elif f.kind.name == "CXX_BASE_SPECIFIER":
                    bases += 1
        for i, ch in enumerate(children):
            if ch.kind.value == K_UNEXPOSED_EXPR:
                sub = list(ch.get_children())
                if sub and sub[0].kind.value == K_MEMBER_REF:  # .name = value
                    target = sub[0].referenced
                    if target is not None:
                        self.event(target, NONE, sub[0])
                        self.init_event(target, True, sub[0])
                    for s in sub[1:]:
                        self.expr(s, READ, result_type)
                    continue
            j = i - bases
            if fields and 0 <= j < len(fields):
                self.init_event(fields[j], True, ch)
            self.expr(ch, READ, result_type)

    def call(self, c, ctx, result_type):
        d = c.referenced
        children = list(c.get_children())
        args = list(c.get_arguments())
        params = []
        if d is not None:
            try:
                params = list(d.get_arguments())
            except Exception:
                params = []
        arg_hashes = {a.hash for a in args}
        spelled = c.spelling or ""
        is_method = d is not None and d.kind.value in (K_METHOD, K_CONVERSION)
        if d is not None:
            self.reference(d, c)
        if spelled.startswith("operator") and is_method and args and len(children) >= 2 and \
                children[0].hash == args[0].hash:
            # obj OP args: the object is argument 0
            obj_ctx = WRITE if spelled == "operator=" else (READ if d.is_const_method() else RW)
            if spelled == "operator()":
                obj_ctx = CALL if obj_ctx == READ else RW
            elif obj_ctx == RW and self.writes_only(d, spelled, ctx):
                obj_ctx = WRITE
            self.expr(args[0], obj_ctx, result_type)
            self.arguments(args[1:], params, d, result_type)
            for ch in children:
                if ch.hash not in arg_hashes:
                    self.expr(ch, READ, result_type)
            return
        if d is not None and d.kind.value == K_CONSTRUCTOR:
            self.arguments(args, params, d, result_type)
            for ch in children:
                if ch.hash not in arg_hashes:
                    self.expr(ch, READ, result_type) if ch.kind.is_expression() else None
            return
        # A method of the script call (its answer, its arguments): what goes into it is the call's answer.
        answer = is_method and d.semantic_parent is not None and d.semantic_parent.spelling == "ApiCall"
        if answer:
            self.answering += 1
        try:
            self.plain_call(children, args, arg_hashes, params, d, is_method, ctx, result_type)
        finally:
            if answer:
                self.answering -= 1

    def writes_only(self, d, name, ctx):
        """Whether a non-const method leaves nothing of the object's value out: an increment or compound assignment
        whose result nothing takes, or a standard container's or string's modifier whose result nothing takes (an
        element only assigned to, too)."""
        if name in COMPOUND_OPS:
            return ctx in UNUSED
        parent = d.semantic_parent
        if parent is None or parent.spelling not in CONTAINERS or not self.qualified(parent).startswith("std::"):
            return False
        if name in MODIFIERS or name in COMPOUND_OPS:
            return ctx in UNUSED
        if name in ELEMENT_ACCESS:
            return ctx == WRITE or ctx in UNUSED
        return False

    def plain_call(self, children, args, arg_hashes, params, d, is_method, ctx, result_type):
        # callee first: obj.method(...) or a function (pointer)
        for ch in children:
            if ch.hash in arg_hashes:
                continue
            if ch.kind.value == K_MEMBER_REF_EXPR and is_method:
                base = list(ch.get_children())
                if base:
                    b = base[0]
                    arrow = b.type.get_canonical().kind.name == "POINTER"
                    obj_ctx = READ if arrow or d.is_const_method() or d.is_static_method() else RW
                    if obj_ctx == RW and self.writes_only(d, d.spelling, ctx):
                        obj_ctx = WRITE
                    self.expr(b, obj_ctx, result_type)
            elif ch.kind.is_expression():
                self.expr(ch, CALL if d is not None else RW, result_type)
        self.arguments(args, params, d, result_type)

    def arguments(self, args, params, d, result_type):
        for i, a in enumerate(args):
            if d is None:
                ctx = RW
            elif i < len(params):
                ctx = RW if self.mutable_reference(params[i].type) else READ
            else:
                ctx = READ
            self.expr(a, ctx, result_type)


# --- the units -------------------------------------------------------------------------------------------------
def unit_arguments(entry):
    args = entry.get("arguments") or shlex.split(entry["command"])
    out = []
    skip = False
    src = entry["file"]
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD", "--") or a == src or a.startswith("-fsanitize") or a.startswith("-fprofile"):
            continue
        if a.startswith("-W") or a.startswith("-g") or a.startswith("-O"):
            continue
        out.append(a)
    return out + ["-Wno-everything", "-O0"]


def unit_sources(entry, root):
    """The walked sources a unit compiles: itself, or the files a unity batch includes."""
    path = os.path.realpath(os.path.join(entry.get("directory", ""), entry["file"]))
    r = relative(root, path)
    if r is not None and r.startswith(FOLDERS):
        return [r]
    if "unity_" in os.path.basename(path):
        try:
            with open(path, encoding="utf-8") as fh:
                names = re.findall(r'#include\s+"([^"]+)"', fh.read())
        except OSError:
            return []
        rels = [relative(root, n) for n in names]
        return [x for x in rels if x is not None and x.startswith(FOLDERS)]
    return []


_WORKER = None


def worker_init(root, skip_prefixes):
    global _WORKER
    import clang.cindex as ci
    if not ci.Config.loaded:
        try:
            ci.Config.set_library_file(LIBCLANG)
        except Exception:
            pass
    walker = Walker(ci, root, skip_prefixes)
    walker.exports = program_exports(root)
    _WORKER = (ci, ci.Index.create(), walker)


def program_exports(root):
    """The functions the programs export for the plug-ins they load (TORVEX_PROGRAM_EXPORTS in CMakeLists.txt)."""
    try:
        with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as fh:
            text = fh.read()
    except OSError:
        return set()
    m = re.search(r"set\(\s*TORVEX_PROGRAM_EXPORTS\s+([^)]*)\)", text)
    return set(m.group(1).split()) if m else set()


def worker_unit(job):
    ci, index, walker = _WORKER
    entry = job
    path = os.path.join(entry.get("directory", ""), entry["file"])
    before_events = len(walker.events)
    unsaved = None
    if "unity_" in os.path.basename(path):
        # A unity batch may name a generated source the build has not written yet: it is left out.
        with open(path, encoding="utf-8") as fh:
            lines = fh.read().split("\n")
        kept = [line for line in lines
                if not (m := re.match(r'\s*#include\s+"([^"]+)"', line)) or os.path.exists(m.group(1))]
        if len(kept) != len(lines):
            unsaved = [(path, "\n".join(kept))]
    try:
        tu = index.parse(path, args=unit_arguments(entry), unsaved_files=unsaved)
    except ci.TranslationUnitLoadError as e:
        return {"error": "%s: %s" % (entry["file"], e)}
    errors = [str(d) for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    walker.walk_unit(tu)
    del tu
    result = {
        "events": list(walker.events),
        "decls": walker.decls,
        "unresolved": list(walker.unresolved),
        "raw": {k: sorted(v) for k, v in walker.raw_records.items()},
        "errors": errors[:3],
        "file": entry["file"],
        "graph": (walker.fn_defs, list(walker.edges), list(walker.name_edges), list(walker.roots)),
    }
    # What was sent is not sent again.
    walker.fn_defs = {}
    walker.edges = set()
    walker.name_edges = set()
    walker.roots = set()
    walker.fn_keys = {}
    walker.events = set()
    walker.decls = {}
    walker.unresolved = set()
    walker.raw_records = {}
    walker.decl_info = {}
    del before_events
    return result


def load_units(build, root):
    path = os.path.join(build, "compile_commands.json")
    with open(path, encoding="utf-8") as fh:
        entries = json.load(fh)
    units = []
    seen = set()
    for e in entries:
        if not e["file"].endswith((".cpp", ".cc", ".cxx")):
            continue
        srcs = unit_sources(e, root)
        if not srcs:
            continue
        key = os.path.realpath(os.path.join(e.get("directory", ""), e["file"]))
        if key in seen:
            continue
        seen.add(key)
        units.append(e)
    return units


def analyse(root, build, jobs, skip_prefixes, only=None):
    units = load_units(build, root)
    if only:
        units = [u for u in units if re.search(only, u["file"])]
    decls = {}
    events = set()
    unresolved = set()
    raw = {}
    errors = []
    graph = Graph()
    # The largest units first, so that the pool ends together.
    units.sort(key=lambda e: -os.path.getsize(os.path.join(e.get("directory", ""), e["file"])))
    with multiprocessing.Pool(jobs, initializer=worker_init, initargs=(root, skip_prefixes)) as pool:
        for res in pool.imap_unordered(worker_unit, units, chunksize=1):
            if "error" in res:
                errors.append(res["error"])
                continue
            if res["errors"]:
                errors.append("%s: %s" % (res["file"], res["errors"][0]))
            for k, v in res["decls"].items():
                if k in decls:
                    decls[k]["value_init"] = decls[k]["value_init"] or v["value_init"]
                else:
                    decls[k] = v
            events.update(tuple(e) for e in res["events"])
            unresolved.update(res["unresolved"])
            for k, v in res["raw"].items():
                raw.setdefault(k, set()).update(v)
            graph.add(*res["graph"])
    return decls, events, unresolved, raw, errors, len(units), graph


class Graph:
    """The call graph of every walked unit, and what of it runs for a player: reached from the programs' roots (each
    program's main, a shared library's exports, the toolkit's and the standard library's calls of the overrides of
    their virtual functions, constructor-attribute functions, static initialisers, every constructor, destructor and
    operator). A reach that passes through a script call's answer (an expression query, or a call made for the
    answer in the dispatcher) only answers."""

    def __init__(self):
        self.defs = {}
        self.edges = set()
        self.name_edges = set()
        self.roots = set()
        self._reach = None

    def add(self, defs, edges, name_edges, roots):
        for k, v in defs.items():
            self.defs.setdefault(k, tuple(v))
        self.edges.update(tuple(e) for e in edges)
        self.name_edges.update(tuple(e) for e in name_edges)
        self.roots.update(roots)
        self._reach = None

    def reach(self):
        """(acting, any): the functions reached without passing through an answer, and reached at all."""
        if self._reach is not None:
            return self._reach
        by_name = {}
        for k in self.defs:
            by_name.setdefault(k.rsplit("::", 1)[-1], []).append(k)
        out = {}
        for f, t, kind in self.edges:
            out.setdefault(f, []).append((t, kind))
        by_base_name = {}
        for f, name, kind in self.name_edges:
            if f.startswith("@"):
                by_base_name.setdefault(f[1:], []).append((name, kind))
                continue
            for t in by_name.get(name, ()):
                out.setdefault(f, []).append((t, kind))
        # An override of a template's dependent base: reached with every function of its name.
        if by_base_name:
            named = set(self.defs) | set(out) | {t for f, t, kind in self.edges}
            for f in named:
                overriders = by_base_name.get(f.rsplit("::", 1)[-1])
                if overriders:
                    out.setdefault(f, []).extend(o for o in overriders if o[0] != f)

        def walk(start, kinds):
            seen = set(start)
            todo = list(start)
            while todo:
                f = todo.pop()
                for t, kind in out.get(f, ()):
                    if kind in kinds and t not in seen:
                        seen.add(t)
                        todo.append(t)
            return seen

        start = set(self.roots) | {""}
        self._reach = (walk(start, ("a",)), walk(start, ("a", "g")))
        return self._reach

    def unreached(self):
        acting, anywhere = self.reach()
        return sorted((f, line, k, "answers only" if k in anywhere else "unreached")
                      for k, (f, line) in self.defs.items()
                      if k not in acting and f.startswith(FOLDERS))


def word_counts(root):
    """How often each word occurs in the walked folders' sources (tests left out)."""
    counts = {}
    for folder in FOLDERS:
        for dirpath, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if d != "tests"]
            for f in files:
                if not f.endswith((".h", ".hpp", ".cpp", ".cc", ".inc")):
                    continue
                try:
                    with open(os.path.join(dirpath, f), encoding="utf-8", errors="replace") as fh:
                        text = fh.read()
                except OSError:
                    continue
                for w in re.findall(r"[A-Za-z_]\w*", text):
                    counts[w] = counts.get(w, 0) + 1
    return counts


def hits(decls, events, unresolved, raw, root, graph=None):
    reads_acting = {}
    reads_any = set()
    sets = set()
    acting, anywhere = graph.reach() if graph is not None else (None, None)
    for key, kind, f, line, *fn in events:
        fn = fn[0] if fn else ""
        # A use in a function that nothing running for a player calls does not happen; one in a function that only
        # a script call's answer reaches only answers.
        runs = anywhere is None or not fn or fn in anywhere
        acts = acting is None or not fn or fn in acting
        own = GETTER_DECLS.match(decls.get(key, {}).get("file", ""))
        if own:
            acts = runs
        if kind in (EV_READ, EV_ANSWER):
            reads_any.add(key)
            # A getter's read does not act: an expression query's, and in the dispatcher a read that goes into a
            # call's answer. What the dispatcher declares for itself it reads to act.
            getter = GETTERS.match(f) and (kind == EV_ANSWER or not f.startswith("runtime/api/dispatch/"))
            if acts and (not getter or own):
                reads_acting.setdefault(key, (f, line))
        elif kind == EV_CALL:
            reads_any.add(key)
            if runs:
                reads_acting.setdefault(key, (f, line))
        elif kind == EV_WRITE_READ:
            reads_any.add(key)
            if acts and (not GETTERS.match(f) or own):
                reads_acting.setdefault(key, (f, line))
            if runs:
                sets.add(key)
        elif runs:
            sets.add(key)
    out = []
    words = None
    for key, d in decls.items():
        name = d["name"]
        if not name or name.endswith("::") or d["union"] or ABI.match(d["file"]):
            continue
        short = name.rsplit("::", 1)[-1]
        if short in unresolved:
            continue
        rr = raw.get(d["record"] or "", set())
        read = key in reads_acting or "r" in rr
        if not read and d["const"]:
            # A constant is never written: any mention besides its declaration reads it (the compiler's view
            # leaves out some template arguments).
            if words is None:
                words = word_counts(root)
            read = words.get(short, 0) >= 2
        if not read:
            used = key in reads_any or key in sets
            # A guard acts by living; a static that nothing uses but whose initialiser runs code is there for
            # that code (a registration before main).
            if d.get("guard") or (not used and d["value_init"] and d["record"] is None):
                continue
            out.append((d["file"], d["line"], name, "a"))
            continue
        if d["const"] or d["value_init"]:
            continue
        if key not in sets and "w" not in rr:
            out.append((d["file"], d["line"], name, "b"))
    out.sort()
    return out


def run(root, build, jobs, allow=True, skip_prefixes=(), unreached=False):
    t0 = time.time()
    decls, events, unresolved, raw, errors, n, graph = analyse(root, build, jobs, skip_prefixes)
    if unreached:
        for f, line, name, how in graph.unreached():
            print("%s:%d: %s (%s)" % (f, line, name, how))
    found = hits(decls, events, unresolved, raw, root, graph)
    if allow:
        new = [h for h in found if h[2] not in KEPT]
        stale = sorted(set(KEPT) - {h[2] for h in found})
    else:
        new, stale = found, []
    return new, stale, errors, n, time.time() - t0, found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.realpath(os.path.join(HERE, "..", "..")))
    parser.add_argument("--build", help="the build folder that holds compile_commands.json")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--all", action="store_true", help="list every hit, the kept ones too")
    parser.add_argument("--explain", metavar="NAME", help="list the uses found of the members ending in NAME")
    parser.add_argument("--only", metavar="TEXT", help="with --explain: only the units whose path holds TEXT")
    parser.add_argument("--self-test", action="store_true", help="run over the fixture and compare its hits")
    parser.add_argument("--unreached", action="store_true",
                        help="list the functions defined in the walked folders that nothing running for a player "
                             "calls, or that only a script call's answer reaches")
    args = parser.parse_args(argv)
    if args.self_test:
        return self_test(args.jobs)
    root = os.path.realpath(args.root)
    build = os.path.realpath(args.build or os.path.join(root, "build"))
    skip = []
    rb = relative(root, build)
    if rb:
        skip.append(rb + "/")
    if args.explain:
        decls, events, unresolved, raw, errors, n, graph = analyse(root, build, args.jobs, tuple(skip), args.only)
        if os.environ.get("CHECK_VALUE_USE_DUMP"):
            import pickle
            with open(os.environ["CHECK_VALUE_USE_DUMP"], "wb") as fh:
                pickle.dump((decls, events, unresolved, raw, graph), fh)
        for key, d in sorted(decls.items()):
            if d["name"].endswith(args.explain):
                print("%s:%d: %s%s" % (d["file"], d["line"], d["name"], " (const)" if d["const"] else ""))
                acting, anywhere = graph.reach()
                for e in sorted(e for e in events if e[0] == key):
                    fn = e[4]
                    how = "" if not fn or fn in acting else (" (answers only)" if fn in anywhere else " (unreached)")
                    print("    %s %s:%d in %s%s" % (e[1], e[2], e[3], fn or "an initialiser", how))
        return 0
    new, stale, errors, n, secs, found = run(root, build, args.jobs, not args.all, tuple(skip), args.unreached)
    for f, line, name, kind in (found if args.all else new):
        print("%s:%d: %s (%s)" % (f, line, name, kind))
    for name in stale:
        print("check_value_use: the kept value %s is no longer a hit: take it off the list" % name)
    for e in errors:
        print("check_value_use: does not parse: %s" % e, file=sys.stderr)
    print("check_value_use: %d units in %.0f s on %d processes, %d hits (%d kept)" %
          (n, secs, args.jobs, len(found), len(found) - len(new)), file=sys.stderr)
    if errors or n == 0:
        return 2
    return 1 if new or stale else 0


def self_test(jobs):
    """The fixture's sources hold one case of each kind; the check must give exactly the hits it expects."""
    import tempfile
    fixture = os.path.join(HERE, "fixtures", "value_use")
    with open(os.path.join(fixture, "expected.txt"), encoding="utf-8") as fh:
        expected = [line.strip() for line in fh if line.strip() and not line.startswith("#")]
    with tempfile.TemporaryDirectory() as build:
        entries = []
        for dirpath, _, files in os.walk(fixture):
            for f in sorted(files):
                if f.endswith(".cpp"):
                    src = os.path.join(dirpath, f)
                    entries.append({"directory": build, "file": src,
                                    "arguments": ["clang++", "-std=c++20", "-I" + fixture, "-c", src]})
        with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as fh:
            json.dump(entries, fh)
        new, _, errors, n, _, _ = run(os.path.realpath(fixture), build, min(jobs, 4), allow=False)
    got = ["%s:%d: %s (%s)" % h for h in new]
    ok = got == expected and not errors and n > 0
    if not ok:
        print("check_value_use self-test FAILED", file=sys.stderr)
        for e in errors:
            print("  does not parse: %s" % e, file=sys.stderr)
        for line in expected:
            if line not in got:
                print("  missing: %s" % line, file=sys.stderr)
        for line in got:
            if line not in expected:
                print("  unexpected: %s" % line, file=sys.stderr)
        return 1
    print("check_value_use self-test: %d hits as expected" % len(got))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
