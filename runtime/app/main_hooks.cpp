// Joins the subsystems to the start-up sequence of the torvex program: the
// pack archive, the settings tool's defaults, the system save, the render
// core's graphics settings, the extras and the script engines. Compiled into the
// program only, so the start-up tests need none of these subsystems.
#include "runtime/app/main_hooks.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/bind/subsystem_module.h"
#include "runtime/app/subsystem_list.h"
#include "runtime/input/scene3d_action_pad.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/host/background_workers.h"
#include "runtime/text/font_families.h"
#include "runtime/text/glyph_text.h"
#include "runtime/text/text_textures.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/screen_fade.h"
#include "runtime/api/host/text_input.h"
#include "runtime/api/message_window_tick.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/notifications.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/api/host/mask_presenter.h"
#include "runtime/api/host/engine_object_binders.h"
#include "runtime/api/host/message_aid_hooks.h"
#include "runtime/api/host/save_variables.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/host/window_menus.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/core/single_instance.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/wipe_text.h"
#include "runtime/effects/battle/battle_fx_object.h"
#include "runtime/effects/battle/shatter_effect.h"
#include "runtime/plugins/engine_emote_host.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/effects/emotes/emote_script_object.h"
#include "runtime/effects/filter_cutin_objects.h"
#include "runtime/effects/fx/fx_text_shapes.h"
#include "runtime/effects/masks/layer_script_objects.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/render/mask_layers.h"
#include "runtime/core/shell/engine_app.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/command_line.h"
#include "runtime/core/config_state.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/patch_pack_args.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/settings_text.h"
#include "runtime/core/work_key.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/render/image/named_images.h"
#include "runtime/dialogs/about_box.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/dialog_image_skin.h"
#include "runtime/dialogs/image_confirm_window.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/dialogs/pellick_bridge.h"
#include "runtime/dialogs/update/update_check.h"
#include "runtime/dialogs/update/update_handover.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/effects/voice_lip_sync.h"
#include "runtime/screens/part_image_loader.h"
#include "runtime/screens/rating_settings.h"
#include "runtime/screens/unlock_objects.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/input/cursor_service.h"
#include "runtime/input/gamepad_watcher.h"
#include "runtime/input/input_service.h"
#include "runtime/input/menu_bar_mouse.h"
#include "runtime/input/test_steps.h"
#include "runtime/media/media_folders.h"
#include "runtime/media/movie/movie_overlay.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/quavena/audio_system.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/input/design_pointer.h"
#include "runtime/render/render_core.h"
#include "runtime/render/texture_registry.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/save/backup/save_backup.h"
#include "runtime/save/read_flags.h"
#include "runtime/save/host/debug_variables.h"
#include "runtime/save/host/screen_visual_host.h"
#include "runtime/save/save_startup.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/visual/filter_cutin_restore.h"
#include "runtime/scenario/preload_ahead.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/text/backlog.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/screens/extras.h"
#include "runtime/screens/screen_capture.h"
#include "runtime/script/game2d_system_hooks.h"
#include "runtime/script/game2d_sound_hooks.h"
#include "runtime/script/author_config_defaults.h"
#include "runtime/core/debug_log.h"
#include "runtime/plugins/debug_tools_bridge.h"
#include "runtime/plugins/genre_host_hooks.h"
#include "runtime/media/audio_channels.h"
#include "runtime/plugins/live2d_bridge.h"
#include "runtime/media/lip_interval.h"
#include "runtime/plugins/model_draw.h"
#include "runtime/plugins/motion_bindings.h"
#include "runtime/plugins/steam_bridge.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/script/script_interpreter.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_startup.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/data_root.h"
#include "runtime/storage/pack_crypto.h"
#include "runtime/storage/script_envelope.h"
#include "runtime/storage/tool_settings_pack.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/message_buttons.h"
#include "runtime/media/sound_settings.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"

namespace torvex {
namespace {

constexpr std::size_t kPackDebugNames = 200;

void WritePackDebugLog(const std::string& folder, int mounted) {
  PackArchive& archive = PackArchive::Instance();
  std::vector<std::u16string> names;
  archive.ListEntryNames(&names, kPackDebugNames);
  std::string text = "folder: " + folder + "\nmounted: " + std::to_string(mounted) +
                     "\nactive: " + (archive.IsActive() ? "yes" : "no") + "\n";
  for (const std::string& pack : archive.GetMountedPackPaths()) text += "pack: " + pack + "\n";
  for (const std::u16string& name : names) text += WideToUtf8(name) + "\n";
  WriteWholeFile(JoinPath(GetExeDirectory(), "pack_debug.log"), text);
}

// A strict build stops when a pack was refused; the player is told which.
bool ReportRefusedPacks(std::string* error) {
  std::vector<PackRefusal> refusals = PackArchive::Instance().GetRefusals();
  if (!PackArchive::Instance().IsStrictPolicy() || refusals.empty()) return true;
  std::string text = "ゲームのデータファイルを確認できなかったため、起動を中止しました。\n"
                     "ゲームを入れ直してください。\n";
  for (const PackRefusal& refusal : refusals) text += "\n" + refusal.path + ": " + refusal.reason;
  DiagLog::Write("[PackArchive] " + std::to_string(refusals.size()) + " pack(s) refused; start-up stops\n" + text);
  // Like every other start-up failure, the reason reaches the terminal too.
  std::fprintf(stderr, "torvex: %zu pack(s) refused; start-up stops\n%s\n", refusals.size(), text.c_str());
  ShowMessageBox(nullptr, "Torvex", text, MessageBoxIcon::kError);
  if (error != nullptr) *error = "refused packs";
  return false;
}

// Patch settings named by the system Config script before any script runs.
void ApplyPrescannedPatchSettings() {
  std::string config;
  if (!ReadSystemConfigText(&config)) return;
  PatchSettings settings;
  bool found = PrescanPatchPackCall(config, &settings);
  SecureZero(config.data(), config.size());
  if (!found) return;
  std::u16string pass = PreparePackPassPhrase();
  PackArchive::Instance().SetPatchSettings(settings, pass);
  WipeWideString(&pass);
}

// The settings tool's Config.txt, its pack tried with the work key's pass
// phrase, then without.
std::optional<std::string> ReadSettingsToolConfig() {
  std::vector<std::u16string> passes(1);
  if (GetPackPassPhrase(&passes.front()) && !passes.front().empty()) passes.emplace_back();
  std::optional<std::string> text = ReadToolSettingsConfig(GetExeDirectory(), passes);
  for (std::u16string& pass : passes) WipeWideString(&pass);
  return text;
}

bool MountPacks(std::string* error) {
  SetWorkKeyListener([](const WorkKeyStore&) { UpdateSharedEnvelopeWorkKey(); });
  SetScriptPasswordListener([] { SetScriptPassPhrase(GetScriptPassword()); });
  SetPackPassPhraseHooks({[](bool strict) { PackArchive::Instance().SetStrictPolicy(strict); },
                          [](std::u16string* out) { return GetPackPassPhrase(out); }});
  AcquireWorkKey();

  const std::string folder = GetExeDirectory();
  std::u16string pass = PreparePackPassPhrase();
  const int mounted = PackArchive::Instance().Init(folder, pass, true);
  WipeWideString(&pass);
  if (DiagLog::IsEnabled()) WritePackDebugLog(folder, mounted);
  if (PackArchive::Instance().IsActive()) {
    DiagLog::Write("[PackArchive] Pack mode active: " + std::to_string(mounted) + " archive(s) mounted");
  } else {
    DiagLog::Write("[PackArchive] No packs mounted (pack mode inactive)");
  }
  for (const PackLoadFailure& failure : PackArchive::Instance().GetPackLoadFailures()) {
    DiagLog::Write("[PackArchive] 読めなかったパック: " + failure.path + "（" + failure.message + "）");
  }
  if (!ReportRefusedPacks(error)) return false;
  ApplyPrescannedPatchSettings();
  const std::string data_root = WideToUtf8(GetDataRootW());
  if (!data_root.empty()) MountDataRoot(data_root);
  return ReportRefusedPacks(error);
}

bool InitRenderCore(std::string* error) {
  MainWindow* window = GetMainWindow();
  // Device and pipelines are made on a worker while the configuration is
  // loaded; finish_render_core (or the first use) waits for them.
  if (window == nullptr || window->platform() == nullptr || !GetRenderCore().InitializeAsync(window->platform())) {
    if (error != nullptr) *error = "RenderCore::Initialize failed";
    return false;
  }
  SetImageTextureSink(&GetRenderCore());
  // Whatever loop draws, the frame after a resize is laid out for it.
  GetRenderCore().SetFrameSizeListener([](int, int) { RelayOutForFrameSize(); });
  GetRenderCore().SetSkipUnchangedFrames(true);  // an unchanging screen costs no GPU work
  RunLoop::SetFpsListener([](int fps) { GetRenderCore().SetTargetFps(fps); });
  MainWindowHooks& window_hooks = window->hooks();
  window_hooks.resize_swap_chain = [] {
    MainWindow* w = GetMainWindow();
    if (w == nullptr || w->platform() == nullptr) return;
    int width = 0, height = 0;
    w->platform()->GetClientSize(&width, &height);
    if (width > 0 && height > 0) {
      GetRenderCore().ResizeSwapChain(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }
  };
  window_hooks.exposed = [] { GetRenderCore().NoteWindowExposed(); };
  // The picture stands still under a modal window, but what a menu or the
  // window itself uncovered is drawn again.
  window_hooks.redraw_under_modal = [] { GetRenderCore().RedrawStillFrame(); };
  window_hooks.request_suspend = [] { MarkSuspendRequested(); };
  window_hooks.confirm_close = [] {
    // A close while the program already ends asks nothing.
    if (IsQuitPending()) return CloseChoice::kClose;
    switch (AskBeforeMainWindowCloses()) {
      case 0: return CloseChoice::kCancel;
      case 2: return CloseChoice::kSuspend;
      default: return CloseChoice::kClose;
    }
  };
  window_hooks.show_about = [] {
    MainWindow* w = GetMainWindow();
    ShowAboutBox(w != nullptr ? w->handle() : nullptr);
  };
  window_hooks.show_system_info = [] {
    MainWindow* w = GetMainWindow();
    ShowPellick(w != nullptr ? w->handle() : nullptr);
  };
  window_hooks.close_fade = [] { closeFade(); };
  window_hooks.pause_media_on_deactivate = [] { OnMainWindowDeactivated(); };
  window_hooks.resume_media_on_activate = [] {
    ResumeMediaOnActive();
    GetImageWindow().Lower();
  };
  // Queued ids died with the old device: they are forgotten, never released.
  GetRenderCore().SetDeviceRecreatedCallback([] {
    DropTextureReleases();
    OnRenderDeviceRestored();
  });
  window_hooks.set_multi_core = [](bool enabled, int count) {
    GetRenderCore().SetMultiCoreOptions({static_cast<std::uint8_t>(enabled ? 1 : 0), count});
  };
  window_hooks.set_scaling_filter = [](int filter, float strength) {
    ScalingFilterSettings settings = GetRenderCore().GetScalingFilter();
    settings.kind = filter;
    settings.cubicStrength = strength;
    GetRenderCore().SetScalingFilter(settings);
  };
  return true;
}

void StopRenderCore() {
  GetRenderCore().SetFrameSizeListener(nullptr);
  StopMessageWindowPrewarm();
  ReleaseMessageWindowImages();
  ShutdownApiHost();
  SetImageTextureSink(nullptr);
  RunLoop::SetFpsListener(nullptr);
  GetRenderCore().Finalize();
}

// The message window renders at the client size into the overlay; the
// typewriter advances on every frame tick and keep-alive frame.
void ConnectMessageWindow() {
  SetMessageWindowClientSizeSource([](int* width, int* height) {
    MainWindow* w = GetMainWindow();
    if (w == nullptr || w->platform() == nullptr) return false;
    w->platform()->GetClientSize(width, height);
    return true;
  });
  SetMessageWindowPresentedFrameSource([] { return GetPresentedFrameCount(); });
  SetMessageSkipProbe([] { return GetSkipMode() || IsSceneSkipActive(); });
  auto tick = [](const FrameTime&) {
    TickMessageWindow();
    RenderMessageWindowImage(true);
  };
  FrameTickCallers::AddStep(FrameStage::kAnimators, "TickMessageWindow", tick, true);
}

// Encodes and writes a test run's captured frames on a thread of its own,
// in the order they were taken. A failed write is logged; the test that
// reads the file reports it.
class CaptureFileWriter final {
 public:
  ~CaptureFileWriter() { Finish(); }

  void Write(std::string path, ImageBgra image) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(Job{std::move(path), std::move(image)});
    if (!m_thread.joinable()) {
      try {
        m_thread = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        // no thread: written here, as before
        Job job = std::move(m_queue.back());
        m_queue.pop_back();
        WriteOne(job);
        return;
      }
    }
    m_wake.notify_one();
  }

  /// Waits until every queued capture is written.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_thread.joinable()) return;
      m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    m_stop = false;
  }

 private:
  struct Job {
    std::string path;
    ImageBgra image;
  };

  static void WriteOne(const Job& job) {
    std::vector<std::uint8_t> png;
    // Read once by the test and thrown away: packed quickly.
    if (!EncodePng(job.image, &png, PngPacking::kFast) || !WriteWholeFile(job.path, png.data(), png.size())) {
      DiagLog::Write("[TestSteps] 取り込んだ画面を書けません: " + job.path);
    }
  }

  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
      if (m_queue.empty()) return;  // stopping, nothing left
      Job job = std::move(m_queue.front());
      m_queue.pop_front();
      lock.unlock();
      WriteOne(job);
      lock.lock();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Job> m_queue;
  std::thread m_thread;
  bool m_stop = false;
};

CaptureFileWriter& CaptureWriter() {
  static CaptureFileWriter writer;
  return writer;
}

// A test run's scripted input (off unless a test asks for it): played one
// drawn frame at a time, with the frames it names captured as PNG files in
// TORVEX_TEST_CAPTURE_DIR (else beside the program).
void StartTestSteps() {
  TestStepServices services;
  services.inject = [](const InputEvent& event) { return InjectInputEvent(event); };
  services.client_size = [](int* width, int* height) {
    MainWindow* w = GetMainWindow();
    if (w != nullptr && w->platform() != nullptr) w->platform()->GetClientSize(width, height);
  };
  // The frame last presented, at the client size (its buffer's size). Read
  // back here; encoded and written by the capture writer, so the frame after
  // a capture is not held up by the PNG.
  services.capture = [](const std::string& name) {
    static const std::string folder = GetDeveloperEnv("TORVEX_TEST_CAPTURE_DIR").value_or(GetExeDirectory());
    ImageBgra image;
    MainWindow* w = GetMainWindow();
    if (w == nullptr || w->platform() == nullptr) return false;
    w->platform()->GetClientSize(&image.width, &image.height);
    RenderCore& core = GetRenderCore();
    if (!core.RequestFrameCapture() || core.ReadCapturedFrameScaled(image.width, image.height, &image.pixels, true) != 1) {
      return false;
    }
    image.stride = image.width * 4;
    // A question in a window of its own over the main window is part of
    // what the player sees, not of the main window's frame.
    ComposeImageDialogWindowOver(image.pixels.data(), image.width, image.height, image.stride);
    CaptureWriter().Write(JoinPath(folder, name + ".png"), std::move(image));
    return true;
  };
  services.quit = [](int code) {
    CaptureWriter().Finish();  // every capture is on disk before the program ends
    PostQuit(code);
  };
  services.close_window = [] {
    MainWindow* w = GetMainWindow();
    if (w != nullptr && w->platform() != nullptr) w->platform()->RequestClose();
  };
  services.resize_window = [](int width, int height) {
    MainWindow* w = GetMainWindow();
    if (w != nullptr && w->platform() != nullptr) w->platform()->SetClientSize(width, height);
  };
  services.log = [](const std::string& line) { DiagLog::Write(line); };
  services.presented_frames = [] { return GetPresentedFrameCount(); };
  services.last_present_ms = [] { return GetLastPresentMs(); };
  services.text_complete = [] { return IsTextComplete(); };
  std::shared_ptr<TestStepRunner> runner = StartTestStepsFromEnvironment(std::move(services));
  if (!runner) return;
  // The debug output is watched for the steps that wait for a line.
  auto previous = std::make_shared<DebugSink>();
  *previous = SetDebugSink([runner, previous](std::string_view text) {
    runner->NoteLogLine(text);
    if (*previous) {
      (*previous)(text);
    } else {
      WriteDebugToTerminal(text);
    }
  });
  auto frame = [runner](const FrameTime&) { runner->OnFrame(); };
  FrameTickCallers::AddStep(FrameStage::kInput, "TestSteps", frame, true);
}

// When the story starts through a scenario file that runs a system script
// with a 3D view, the 3D renderer builds its pipelines on a thread of its
// own, beside that file's frames, so that the view's set-up finds them made.
// Not before: the software driver keeps about 1.3 MB for each pipeline, and
// a story that shows no 3D view before then does not carry them.
void StartScene3DWarmUpAhead() {
  struct WarmUpWatch {
    int id = 0;  ///< the step's own id, 0 once it has removed itself
    bool wanted = false;
    std::vector<std::string> checked;  ///< the system scripts read already
  };
  auto watch = std::make_shared<WarmUpWatch>();
  auto check = [watch](const FrameTime&) {
    // A library loading on a worker holds the loader's lock, which a new
    // thread's start waits for: the frame would stand still until it ends.
    if (watch->id == 0 || !watch->wanted || AnyPluginLoadingAhead()) return;
    GetScene3DView().StartPipelineWarmUp();
    FrameTickCallers::Remove(std::exchange(watch->id, 0));
  };
  watch->id = FrameTickCallers::AddStep(FrameStage::kInput, "Scene3DWarmUp", check, true);
  SetSystemScriptsAheadHook([watch](const std::vector<std::string>& scripts) {
    for (const std::string& script : scripts) {
      if (watch->wanted || watch->id == 0) return;
      if (std::find(watch->checked.begin(), watch->checked.end(), script) != watch->checked.end()) continue;
      watch->checked.push_back(script);
      std::string name = PickSystemScriptName(script);
      std::u16string path;
      std::string text;
      watch->wanted = ReadScriptForCurrentLanguage(script, name, path, text) &&
                      text.find("Scene3D.") != std::string::npos;
    }
  });
}

// The start-up time to the first presented frame that shows the title, once;
// then the heap pages that start-up freed go back to the system.
void LogFirstTitleFrame() {
  static int id = 0;
  static std::uint32_t title_frame = 0;
  auto check = [](const FrameTime&) {
    if (id == 0) return;
    if (title_frame == 0) {
      if (GetTitleState().showing) title_frame = GetPresentedFrameCount() + 1;
      return;
    }
    if (GetPresentedFrameCount() < title_frame) return;
    const std::uint64_t now = NowMs(), shown = GetLastPresentMs();
    const double seconds = ProcessUptimeSeconds() - static_cast<double>(now > shown ? now - shown : 0) / 1000.0;
    DiagLog::Write("[Startup] タイトルの最初の画面まで " + FormatFixed(seconds, 3) + " 秒（プロセス開始から）");
    ReleaseFreeHeapPages();  // start-up's temporary buffers are gone
    FrameTickCallers::Remove(std::exchange(id, 0));
  };
  id = FrameTickCallers::AddStep(FrameStage::kInput, "FirstTitleFrame", check, true);
}

// A test run's look at the frames of start-up (TORVEX_TEST_START_FRAMES=1):
// every frame presented until the first one that shows the title is read
// back and logged with its brightest channel, so that a test sees a black
// frame between the logo and the title however short it was on screen.
void WatchStartFrame() {
  static const bool on = IsTestNoActivate() && GetDeveloperEnv("TORVEX_TEST_START_FRAMES").value_or("") == "1";
  static bool done = false;
  if (!on || done) return;
  // The title's frame: the title shown and the logo's picture gone.
  const bool title = GetTitleState().showing && GetSplashState().textureId <= 0;
  done = title;
  MainWindow* w = GetMainWindow();
  int width = 0, height = 0;
  if (w != nullptr && w->platform() != nullptr) w->platform()->GetClientSize(&width, &height);
  RenderCore& core = GetRenderCore();
  std::vector<std::uint8_t> pixels;
  if (width < 2 || height < 2 || !core.RequestFrameCapture() ||
      core.ReadCapturedFrameScaled(width / 2, height / 2, &pixels, true) != 1) {
    DiagLog::Writef("[起動の画面] 表示 %u 読めない\n", GetPresentedFrameCount() + 1);
    return;
  }
  int brightest = 0;
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    brightest = std::max({brightest, static_cast<int>(pixels[i]), static_cast<int>(pixels[i + 1]),
                          static_cast<int>(pixels[i + 2])});
  }
  DiagLog::Writef("[起動の画面] 表示 %u タイトル=%d 最も明るい %d\n", GetPresentedFrameCount() + 1, title ? 1 : 0,
                  brightest);
}

void ConnectFrameDrawing(MainWindow&) {
  FrameDrawHooks draw;
  draw.copy_movie_frame = &MovieOverlay::CopyFrame;
  draw.draw_frame = [] {
    GetRenderCore().FitFrameToWindow();
    GetRenderCore().DrawFrame();
    return true;
  };
  draw.present = [] {
    GetRenderCore().Present();
    const bool presented = GetRenderCore().LastPresentSucceeded();
    if (presented) WatchStartFrame();
    return presented;
  };
  draw.frame_still = [] { return GetRenderCore().LastFrameSkipped(); };
  SetFrameDrawHooks(draw);
  RunLoop::AddWakeSource("RenderCore", [](std::uint64_t) { return GetRenderCore().NextRefreshMs(); });
  // Deferred texture releases wait for presented frames; they are released
  // by the first frame tick after the frames that may draw them.
  SetPresentedFrameSource([] { return GetPresentedFrameCount(); });
  auto releases = [](const FrameTime&) { FlushTextureReleases(); };
  FrameTickCallers::AddStep(FrameStage::kInput, "TextureReleases", releases, true);
  ConnectMessageWindow();
  InstallHostFrameCallers();
  SetParticleHooks({[] { RebuildSystemUiSprites(); }, [] { return GetPresentedFrameCount(); }});
  auto particles = [](const FrameTime& time) { TickParticles(static_cast<float>(time.seconds * 1000.0)); };
  FrameTickCallers::Add(FrameStage::kLayerAnimators, "TickParticles", particles);
  FrameTickCallers::Add(FrameStage::kKeepAliveUpkeep, "TickParticles", particles);
  // Cut-ins move to their next phase when its time is over; while any
  // moves the layer list is composed every frame, and after a load or a
  // change it is composed and stale cut-in images are released.
  auto cutins = [](const FrameTime&) {
    static std::uint32_t seen = 0;
    CutInState& state = GetCutInState();
    const double now = static_cast<double>(NowUs()) / 1000.0;
    AdvanceCutinPhases(state, now);
    if (!RunCutInUpkeep(GetCutinDrawState(), &seen, [] { RebuildSystemUiSprites(); }) && CutinsMoving(state, now)) {
      RebuildSystemUiSprites();
    }
  };
  FrameTickCallers::AddStep(FrameStage::kLayerAnimators, "CutInUpkeep", cutins, true);
  // Finished filter fades free their slots; a changed filter state goes to
  // the render core's copy and the layer list is composed again.
  auto filters = [](const FrameTime&) {
    static std::uint32_t seen = 0;
    FilterSlotState& state = GetFilterState();
    ReleaseFinishedFilterClears(state, static_cast<double>(NowUs()) / 1000.0);
    if (state.changes == seen) return;
    seen = state.changes;
    for (int slot = 1; slot <= 4; ++slot) {
      const FilterState& f = state.slots[static_cast<std::size_t>(slot - 1)];
      GetRenderCore().SetScreenFilterSlot(slot, f, f.bornMs, f.enabled && f.targetKind == 1);
    }
    RebuildSystemUiSprites();
  };
  FrameTickCallers::AddStep(FrameStage::kLayerAnimators, "FilterUpkeep", filters, true);
  // The voice's mouth value reaches the selected motion model before the
  // motion library advances its models.
  auto lip_sync = [](const FrameTime&) { UpdateVoiceLipSync(); };
  FrameTickCallers::AddStep(FrameStage::kLibraries, "UpdateVoiceLipSync", lip_sync, true);
  // The animation libraries advance and draw; a scenario wait keeps them
  // moving with its own clock.
  FrameTickCallers::Add(FrameStage::kLibraries, "StepModelLibraries",
                        [](const FrameTime& time) { StepModelLibraries(time.seconds * 1000.0); });
  FrameTickCallers::Add(FrameStage::kKeepAliveUpkeep, "ModelLibrariesInWait",
                        [](const FrameTime&) { TickModelLibrariesInWait(static_cast<double>(NowUs()) / 1000.0); });
  InstallTitleFrameCallers();
  SetTextInputPopup(&ShowTextInput);
  LogFirstTitleFrame();
  StartScene3DWarmUpAhead();
  StartTestSteps();
}

// What the save backup asks of the script engine, the host and the window.
void ConnectSaveBackupServices() {
  SaveBackupServices backup;
  // A backup holds the state as it is when it is made: the configuration
  // variables and the system, clear and flowchart flags reach the system
  // save first (the flags would otherwise reach it only at exit).
  backup.flushConfigVars = [] {
    if (SystemScriptEngine* engine = SystemScriptEngine::Instance()) {
      engine->FlushConfigVars();
      engine->FlushPersistFlags();
    }
  };
  backup.notify = [](const std::string& text) { ShowNotify(text); };
  backup.debugLog = [](const std::string& line) { DebugLog(line); };
  backup.ownerWindow = [] { return HostWindow::Get(); };
  SetSaveBackupServices(std::move(backup));
}

// The services the slot and resume writers ask for, and the global snapshot
// store's place in the system save.
void ConnectSaveServices() {
  SaveServiceHooks save;
  save.sceneReplayActive = [] { return IsSceneReplayActive(); };
  save.backlogBlob = [] { return Backlog::SerializeToBlob(); };
  save.buildSaveVariables = [](const ResumeVariables& variables) {
    ResumeVariables out;
    BuildSaveVariables(GetVarSnapStore(), &out, variables, [](const std::string& line) { DiagLog::Write(line); });
    return out;
  };
  save.slotCount = [] { return GetMaxSaveSlots(); };
  save.saveBegin = [] { NotifyDungeonSaveBegin(); };
  save.saveEnd = [](bool ok) { NotifyDungeonSaveEnd(ok); };
  save.showNotice = [](const std::string& text) { ShowNotify(text); };
  save.sceneTitle = [] {
    const SystemScriptEngine* engine = SystemScriptEngine::Instance();
    return engine != nullptr ? engine->GetVarString("scene.title") : std::string();
  };
  save.lastBacklogText = [] {
    const std::int32_t count = GetBacklogCount();
    return count > 0 ? GetBacklogText(count - 1) : std::string();
  };
  save.readFrame = [](std::uint32_t rows, const std::function<void(const ShownFramePixels&)>& use) {
    return GetRenderCore().ReadShownFrame(use, rows);
  };
  // Thumbnail pictures compose through the event CG loader.
  save.loadImage = [](const std::string& name, const char* purpose, std::vector<std::uint8_t>* pixels, int* width,
                      int* height, int* stride) {
    std::string folder;
    return GetCgImageLoader().LoadPixels(name, purpose != nullptr ? purpose : "", pixels, width, height, stride,
                                         &folder);
  };
  save.blackFadeOut = [](int ms) { GetRenderCore().FadeInColorLayer(0, 0, 0, ms); };
  save.blackFadeIn = [](int ms, int hold_ms) { GetRenderCore().FadeOutColorLayer(0, 0, 0, ms, hold_ms); };
  save.blackCovers = [] { return GetRenderCore().ColorLayerCoversScreen(); };
  SetSaveServiceHooks(std::move(save));
  SetSystemSaveRefusalNotice([](const std::string& text) { ShowNotify(text); });
  SetDebugToolsCallbacks(MakeDebugToolsCallbacks());
  SetSaveSlotThumbnailReader([](int slot, SaveSlotThumbnail* out) {
    return ReadSaveSlotThumbnail(slot, &out->width, &out->height, &out->pixels);
  });
  SetFrameGrabber([](int* width, int* height, std::vector<std::uint8_t>* pixels) {
    return GetRenderCore().CaptureFrameBgra32(width, height, pixels);
  });
  SetVisualStateHost(&GetScreenVisualStateHost());
  VarSnapshotStore& global = GetVarSnapGlobalStore();
  global.loader = [](std::vector<std::uint8_t>* blob) { return LoadVarSnapBlob(blob); };
  global.saver = [](const std::vector<std::uint8_t>& blob) { return SaveVarSnapBlob(blob); };
  SetGlobalVarSnapFlush([] { return FlushGlobalVarSnapStore(GetVarSnapGlobalStore()); });
  ConnectSaveBackupServices();
}

// The window-side parts that show the hover cursor: the backlog view while
// open, else a title button, a message-window button or a button of the
// in-game menu bar.
bool IsPointerOverClickablePart() {
  if (BacklogUI::IsOpen()) return BacklogUI::IsPointerOverPart();
  const TitleState& title = GetTitleState();
  if (title.showing && title.hoverIndex >= 0 && static_cast<std::size_t>(title.hoverIndex) < title.buttons.size() &&
      title.buttons[static_cast<std::size_t>(title.hoverIndex)].enabled) {
    return true;
  }
  return IsMessageButtonUnderPointer() || IsMenuBarButtonHovered();
}

// A nested drain of the window messages for a loop that draws its own
// frames (the 3D action run, the 2D game loop). Under the test clock the
// animation timer's frame comes once a pump, not where a busy machine's
// timer tick lands, so that every run draws the same frames.
void PumpTakingOneTimerFrame() {
  NestedPump nested;
  MainWindow* window = IsFrameClock() ? GetMainWindow() : nullptr;
  if (window == nullptr) {
    PumpPendingMessages();
    return;
  }
  window->DrawModalKeepAlive();
  const TimerFramesTaken taken(window);
  PumpPendingMessages();
}

// The 3D action run: the host window, the quit request, a nested drain of
// the window messages, the keep-alive frame and the message window it
// hides while it plays.
void InstallScene3DActionLoopHooks() {
  Scene3DActionLoopHooks hooks;
  hooks.hostWindow = [] { return static_cast<void*>(HostWindow::GetOrActive()); };
  hooks.quitRequested = [] { return IsQuitRequested(); };
  hooks.pumpMessages = &PumpTakingOneTimerFrame;
  hooks.drawFrame = [] {
    const std::uint32_t drawn = GetKeepAliveDrawCount();
    KeepAliveIfStalled();
    return GetKeepAliveDrawCount() != drawn;
  };
  hooks.messageWindowVisible = [] { return GetMessageWindowState().visible != 0; };
  hooks.setMessageWindowVisible = [](bool visible) {
    SetMessageWindowVisible(visible);
    if (visible) FitMessageWindowToMain();
    InvalidateMessageWindow();
    if (visible) RenderMessageWindowImage(false);
  };
  hooks.mouseActivity = &NoteMouseActivity;
  hooks.renderText = [](const HudTextDraw& draw) {
    TextTextureSpec spec;
    spec.text = Utf8ToWide(draw.text);
    // The text renderer takes 0x00BBGGRR.
    spec.colour = ((draw.rgb & 0xFFu) << 16) | (draw.rgb & 0xFF00u) | ((draw.rgb >> 16) & 0xFFu);
    spec.width = draw.width;
    spec.height = draw.height;
    spec.emSize = draw.size;
    spec.style = 1;
    return RenderTextToTexture(&GetRenderCore(), spec);
  };
  hooks.rebuildSprites = &RebuildSystemUiSprites;
  AddScene3DActionInputHooks(&hooks);
  SetScene3DActionLoopHooks(std::move(hooks));
}

// The 3D view shows its target on the API host's image layers.
void InstallScene3DLayerHooks() {
  Scene3DLayerHooks hooks;
  hooks.bindTexture = [](int index, int texture, int width, int height) {
    ImageLayer& layer = GetHostScreen().layers[static_cast<std::size_t>(index)];
    layer.ReleaseTextures();
    layer.shown = true;
    layer.name = "<3d>";
    layer.texture = texture;
    layer.textureBorrowed = true;
    layer.width = width;
    layer.height = height;
    layer.x = layer.y = 0;
    layer.subX = layer.subY = 0;
    layer.opacity = 1.0f;
    layer.transition = 0;
    layer.scrolling = false;
    layer.moving = false;
    RebuildSystemUiSprites();
  };
  hooks.releaseLayer = [](int index) {
    ImageLayer& layer = GetHostScreen().layers[static_cast<std::size_t>(index)];
    layer.ReleaseTextures();
    layer.shown = false;
    RebuildSystemUiSprites();
  };
  hooks.titleShowing = [] { return IsTitleVisible(); };
  hooks.logoBackground = [] { return false; };
  hooks.missingFile = &ShowMissingResourceNotice;
  SetScene3DLayerHooks(std::move(hooks));
}

// The 2D frame driver: the host window, the pointer mapped into the
// design space, the quit request, the cursor's activity and the display
// device's generation; and the image layers the 2D platform shows the
// game's picture on, its message window, screens, UI font and sounds.
void InstallGame2DEngineHooks() {
  InstallGame2DScriptFamilies();
  game2d::Game2DLayerHooks layers;
  layers.show = &ShowGame2DPictureOnLayer;
  layers.hide = &HideGame2DPictureOnLayer;
  layers.refresh = &RefreshGame2DPictureOnLayer;
  game2d::SetGame2DLayerHooks(std::move(layers));
  game2d::Game2DScreenHooks screens;
  screens.messageWindowVisible = [] { return GetMessageWindowState().visible != 0; };
  screens.showMessageWindow = [](bool visible) {
    SetMessageWindowVisible(visible);
    FitMessageWindowToMain();
    MarkMessageWindowDirty();
    InvalidateMessageWindow();
    RenderMessageWindowImage(false);
  };
  screens.recompose = &RebuildSystemUiSprites;
  // The 2D game's pause screen stands over the stopped game.
  screens.showScreen = [](const std::string& name) { ShowScreenOverScene(name); };
  screens.uiFontFamily = [] { return ChooseTextTextureFamily(""); };
  // One refusal can reach the gate more than once (a quick save asks for
  // its slot too): a text already shown or waiting is not queued again.
  screens.showNotice = [](const std::string& text) {
    const NotifyState& notices = GetNotifyState();
    const std::u16string wide = Utf8ToWide(text);
    if ((notices.active && notices.text == wide) ||
        std::find(notices.pending.begin(), notices.pending.end(), wide) != notices.pending.end()) {
      return;
    }
    ShowNotify(text);
  };
  game2d::SetGame2DScreenHooks(std::move(screens));
  InstallGame2DSoundHooks();
  Game2DFrameDriverHooks hooks;
  hooks.windowExists = [] { return HostWindow::GetOrActive() != nullptr; };
  hooks.windowInFront = &IsWindowInFront;
  hooks.quitRequested = [] { return IsQuitRequested(); };
  hooks.clientToDesign = &ClientToDesignPoint;
  hooks.cursorClientPos = &GetCursorClientPos;
  hooks.mouseActivity = &NoteMouseActivity;
  hooks.displayGeneration = [] { return GetRenderCore().GetDeviceGeneration(); };
  hooks.pumpMessages = &PumpTakingOneTimerFrame;
  SetGame2DFrameDriverHooks(std::move(hooks));
}

// The script engines, the scenario player and the frame tick read the
// modules' rows.
void JoinSubsystemModules() {
  const SubsystemModules& modules = TorvexSubsystemModules();
  SetScriptBundleModules(&modules);
  for (const SubsystemModule* module : modules.modules()) {
    for (const ModuleFrameStep& step : module->frameSteps) {
      FrameTickCallers::AddStep(step.stage, std::string(step.name), step.fn, step.inWaits);
    }
  }
  // A system script starts a 2D game when it begins one.
  Game2DHost::SetScriptStartsGameTest([](const std::string& path) {
    std::string name_with_ext;
    std::u16string resolved;
    std::string text;
    return ReadScriptForCurrentLanguage(path, name_with_ext, resolved, text) && text.size() >= 12 &&
           text.find("Game2D.begin") != std::string::npos;
  });
}

}  // namespace

void InstallSubsystemHooks(ApiHostState& api_host) {
  InstallApiHostState(&api_host);
  JoinSubsystemModules();
  InstallScene3DActionLoopHooks();
  InstallScene3DLayerHooks();
  InstallGame2DEngineHooks();
  SetAssetNameMapper([](std::string_view name) { return ResolveRatingAlternate(name); });
  SetMissingImageReporter(&ShowMissingResourceNotice);
  InstallPreloadPartExpander();
  // A picture too large to show is told at the scenario line that asked for it.
  SetOversizeImageReporter([](const std::string& text) {
    return TellAtRunningScenarioCommand(text, "絵を出さずに次の行へ進みます");
  });
  // Notice mode 1 tells the author on screen, through the notification card.
  SetMissingResourceNotifier([](const std::string& text) { ShowNotify(text); });
  InstallMessageAidHooks();
  AddUnlockScriptObjects();
  ConnectSaveServices();
  InstallWindowSettingHooks();
  emote::AttachEngineEmoteHost();
  // A cleared mask stops the movie layer aimed at it.
  SetMaskClearedHook([](int n) { MovieLayers::Stop(kMovieMask, n); });
  InstallMaskPresenter();
  // The layer objects, BattleFx, Emote and Update answer full-language
  // scripts directly.
  AddEngineObjectBinders();
  // Effect text beyond the stroke font is drawn in the message window's fonts.
  SetFxTextRasterizer(&RasterizeGlyphText);
  // A script's loop that calls nothing lets the window in through the
  // script engine's pump, so a close or SIGTERM ends it.
  SetScriptLoopPump(&LetScriptMessagesInAtLoop);
  // The screen shatter breaks the render core's copy of the composed frame.
  battle::SetScreenShatterHooks(&CaptureShatterScreen, &ClearShatterScreen);
  EngineHooks& hooks = EngineApp::Instance().hooks();
  TrustUpdateTestCaInTestRuns();
  // The dialogs' pictures lie beside the executable until a script moves them.
  hooks.load_dialog_definitions = [] {
    SetDialogImageDirectory("system/dialog");
    DiagLog::Writef("[Startup] ダイアログの絵のフォルダ: %.300s", GetDialogImageDirectory().c_str());
  };
  hooks.recover_interrupted_update = [] { return RecoverInterruptedUpdate(GetUpdateExeFolder()); };
  hooks.notify_update_startup_ready = &NotifyUpdateStartupReady;
  hooks.start_update_apply = &StartUpdateApply;
  hooks.take_script_single_instance = [] {
    // What a script set replaces the configured switch and key.
    bool on = true;
    if (TakePendingSingleInstance(&on)) SetPendingSingleInstance(on);
    std::string key;
    if (TakePendingSingleInstanceKey(&key)) SetPendingSingleInstanceKey(key);
  };
  hooks.stop_background_image_workers = &StopBackgroundImageWorkers;
  hooks.finish_worker_writes = &FinishBackgroundWorkerTasks;
  hooks.unload_embedded_fonts = &UnloadEmbeddedFonts;
  // The Live2D bridge's canvases live on the render core's device: they go
  // first, while the device and the bridge library are still there.
  hooks.unload_plugins = [] {
    Live2DShutdown();
    RunPluginShutdownSteps();
  };
  SetLive2DSoundHooks({[](const std::string& name) { return PlaySe(name); },
                       [](const std::string& name) { return Sound::Voice::Play(name); }, &IsVoicePlaying,
                       &GetVoicePositionMs, &GetVoiceLevel, &GetLipInterval});
  hooks.start_steam_early = [](const std::string& exe_folder) { StartSteamEarly(exe_folder); };
  hooks.flush_early_steam_start = &FlushEarlySteamStart;
  hooks.shutdown_steam_at_exit = &ShutdownSteamAtExit;
  FrameTickCallers::Add(FrameStage::kUpkeep, "PumpSteamCallbacks", [](const FrameTime&) { PumpSteamCallbacks(); });
  // The profiler of the debug tools brackets each frame: first and last stage.
  FrameTickCallers::Add(FrameStage::kDebugTools, "DebugToolsFrameBegin", [](const FrameTime&) { DebugToolsFrameBegin(); });
  FrameTickCallers::Add(FrameStage::kLayerAnimators, "DebugToolsFrameEnd", [](const FrameTime&) { DebugToolsFrameEnd(); });
  hooks.after_primary_window = [](MainWindow& window) {
    window.hooks().is_cursor_auto_hidden = &IsCursorAutoHidden;
    SetClickableProbe(&IsPointerOverClickablePart);
    SetImageDialogRecomposer(&RebuildSystemUiSprites);
    // The title screen is offered the mouse first, then the in-game menu
    // bar, then the rest. The backlog's loop takes every move for the view
    // (the window itself still follows them for its cursor and its menu
    // band): neither the title nor the bar behind it hears one, only the
    // pointer leaving the window.
    window.hooks().pointer_moved = [](int x, int y, bool inside) {
      NoteMouseActivity();
      if (IsImageDialogOpen()) return;  // the question covers the game
      if (!inside || !BacklogUI::IsOpen()) {
        if (TitlePointerMoved(x, y, inside)) return;
        if (MenuBarHandleMainWindowMouse(inside ? MenuBarMouse::kMove : MenuBarMouse::kLeave, x, y) && inside) return;
      }
      MessageWindowPointerMoved(x, y, inside);
    };
    // A press that skips the playing movie goes no further, nor does its
    // release (a left release advances the text).
    window.hooks().mouse_button = [](int x, int y, int button, bool down) {
      static bool skipped_by[3] = {false, false, false};
      if (button == 1 || button == 2) {
        if (down && HandleMovieCancelInput(button == 1 ? MovieInput::kLeftButtonDown : MovieInput::kRightButtonDown, 0)) {
          skipped_by[button] = true;
          return;
        }
        if (!down && std::exchange(skipped_by[button], false)) return;
      }
      if (TitleMouseButton(x, y, button, down)) return;
      if (button == 1 || (button == 2 && down)) {
        MenuBarHandleMainWindowMouse(button == 2 ? MenuBarMouse::kRightDown
                                                 : (down ? MenuBarMouse::kLeftDown : MenuBarMouse::kLeftUp),
                                     x, y);
      }
    };
    window.hooks().mouse_wheel = [](int x, int y, int delta) { TitleMouseWheel(x, y, delta); };
    window.hooks().key_down = [](int key, std::uint32_t) {
      return HandleMovieCancelInput(MovieInput::kKeyDown, key) || TitleKeyDown(key);
    };
    InstallWindowSettingHooks();
    SetWindowIconPath(GetConfigState().GetWindowConfig().icon_path);
    ApplyPendingWindowSettings();
    StartGamepadWatcher();
  };
  hooks.after_window_shown = [](MainWindow&) { ApplyStoredScreenMode(); };
  hooks.smoke_test_systemdata = [](const CommandLineOptions& options) {
    return RunSystemSaveSmokeTestForStartup(options.systemsave_mode);
  };
  hooks.mount_packs = &MountPacks;
  SetAuthorSettingsPackReader(&ReadSettingsToolConfig);
  hooks.set_author_config_defaults = [](const AuthorConfigDefaultList& list) { SetAuthorConfigDefaults(list); };
  hooks.load_system_save = [] {
    const bool existed = LoadSystemSaveForStartup();
    TakeStoredMenuBarModeForStartup();
    LoadReadFlagSet();
    if (LoadFontSettingsFromSave()) ApplyFontSettings();
    return existed;
  };
  hooks.load_graphics_settings = [](GraphicsSettings* settings) { return LoadGraphicsSettings(settings); };
  hooks.apply_graphics_settings = [](const GraphicsSettings& settings) {
    GetRenderCore().SetVsyncEnabled(settings.vsync != 0);
    GetRenderCore().SetGpuPreference(settings.gpu_preference, WideToUtf8(settings.adapter_name));
  };
  hooks.after_config_loaded = [] {
    TidySaveFolderForStartup();
    LoadExtras();
  };
  hooks.show_config_notices = &ShowStartupNotices;
  hooks.save_extras_if_dirty = [] { SaveExtrasIfDirty(); };
  hooks.save_window_state = &SaveWindowStateAtExit;
  hooks.title_hold_off = &TitleHoldOffActive;
  hooks.pack_archive_shutdown = [] { PackArchive::Instance().Shutdown(); };
  hooks.start_render_warm_up = [] { GetRenderCore().StartWarmUp(); };
  hooks.init_render_core = &InitRenderCore;
  static int audio_step = 0;
  static int audio_wake = 0;
  hooks.init_audio = [](std::string*) {
    if (!AudioSystem::Initialize()) return false;
    if (audio_step == 0) {
      audio_step = FrameTickCallers::Add(FrameStage::kAudio, "AudioSystem::Update", [](const FrameTime& time) {
        AudioSystem::Update(static_cast<float>(time.seconds));
      });
      audio_wake = RunLoop::AddWakeSource("AudioSystem::Update", &AudioSystem::NextUpdateDueMs);
    }
    return true;
  };
  hooks.stop_audio = [] {
    FrameTickCallers::Remove(std::exchange(audio_step, 0));
    RunLoop::RemoveWakeSource(std::exchange(audio_wake, 0));
    AudioSystem::Shutdown();
  };
  hooks.finish_render_core = [](std::string* error) {
    if (GetRenderCore().FinishInitialize()) {
      ApplyConfiguredScalingFilter();
      ApplySavedScaleSettings();
      // The new window takes the shape of the content aspect it shows.
      ApplyContentAspectToWindow(-1, -1);
      InitAnimationLibrariesAtStartup();
      return true;
    }
    if (error != nullptr) *error = "RenderCore::Initialize failed";
    return false;
  };
  hooks.stop_render_core = &StopRenderCore;
  hooks.init_graphics = [](std::string*) {
    EnsureImageDecoders();
    return true;
  };
  hooks.connect_frame_drawing = &ConnectFrameDrawing;
  EngineApp::Instance().RegisterService("Input", &StartInputService, &StopInputService, false);
  InstallSystemScriptHooks(hooks);
}

}  // namespace torvex
