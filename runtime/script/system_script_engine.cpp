#include "runtime/script/system_script_engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <mutex>

#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/notifications.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/bind/subsystem_module.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/user_config.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/plugins/genre_plugin_loader.h"
#include "runtime/plugins/genre_script_methods.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/script/read_skip_buttons.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/save/location/save_identity.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/thumbnails.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/script/builtin_object_call.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/game2d_system_hooks.h"
#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_parser.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_startup.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/storage/script_envelope.h"

namespace torvex {
namespace {

SystemScriptEngine* g_engine = nullptr;
std::atomic<std::int32_t> g_quit_requested{0};

// The run's clock: microseconds.
constexpr std::int64_t kCounterFrequency = 1000000;
std::int64_t Counter() { return static_cast<std::int64_t>(NowUs()); }
std::int64_t TicksToMs(std::int64_t ticks, std::int64_t frequency) {
  double f = frequency < 1 ? 1.0 : static_cast<double>(frequency);
  return static_cast<std::int64_t>(static_cast<double>(ticks) * 1000.0 / f);
}

// Parse cache: SHA-256 of the text -> program and text length.
struct CacheEntry {
  std::shared_ptr<const StmtList> program;
  std::size_t text_size = 0;
};
using Digest = std::array<std::uint8_t, 32>;
std::mutex g_cache_mutex;
std::map<Digest, CacheEntry>& Cache() {
  static std::map<Digest, CacheEntry> cache;
  return cache;
}
std::atomic<std::uint64_t> g_parse_count{0};

Digest DigestOf(const std::string& text) {
  Digest digest{};
  Sha256(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), digest.data());
  return digest;
}

constexpr std::size_t kCacheLimit = 512;
constexpr std::size_t kLongText = 4096;

bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Start of the header and keyword scans: after a BOM and white space.
std::size_t ScanStart(std::string_view text) {
  std::size_t i = 0;
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    i = 3;
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  return i;
}

bool EndsWithNoCase(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsNoCase(std::string_view(text).substr(text.size() - suffix.size()),
                                                      suffix);
}

int g_save_load_menu_depth = 0;
bool g_warm_up_started = false;

// A system script's name as the menus' scopes compare it: lower case, with
// forward slashes and without its ".txt" or ".tsf".
std::string MenuScriptKey(const std::string& name) {
  std::string n = AsciiToLower(name);
  for (char& c : n) {
    if (c == '\\') c = '/';
  }
  if (n.size() > 4 && (EndsWithNoCase(n, ".txt") || EndsWithNoCase(n, ".tsf"))) n.resize(n.size() - 4);
  return n;
}

bool IsSaveLoadMenuScript(const std::string& name) {
  const std::string n = MenuScriptKey(name);
  return n == "system/savemenu" || n == "system/loadmenu";
}

bool IsLogoScriptName(const std::string& name) {
  return name.size() >= 13 && AsciiToLower(name).find("logo_enhanced") != std::string::npos;
}

bool IsConfigScriptName(const std::string& name) {
  std::string n = AsciiToLower(name);
  return n == "system/config.txt" || n == "system/config.tsf" || n == "system/config";
}

// Runs `fn` when the scope ends, also by an exception.
template <typename Fn>
class ScopeExit final {
 public:
  explicit ScopeExit(Fn fn) : m_fn(std::move(fn)) {}
  ~ScopeExit() { m_fn(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Fn m_fn;
};

}  // namespace

// ---- engine object ----

SystemScriptEngine::SystemScriptEngine() : m_slot_saves(std::make_unique<SlotSaveBuffers>()) {
  globalScope = std::make_shared<ScriptRuntime::VariableScope>();
  currentScope = globalScope;
  g_engine = this;
  intVars["sys.platform"] = 0;
  intVars["sys.canExit"] = 1;
  // Every save of the settings writes their own names: their room in the
  // GameConfig section is taken first.
  UserConfig::Instance().ExportToVars([this](const std::string& name, std::int32_t) { CountConfigName(name); },
                                      false, 0);
  SetMenuActionHandler([this](const std::string& id) { OnMenuAction(id); });
  SetTitleActionHandler([this](const std::string& id) { OnTitleAction(id); });
  SetSystemMenuActionHandler([this](const std::string& id) { OnSystemMenuAction(id); });
  SetMenuBarActionHandler([this](const std::string& id) { OnMenuBarAction(id); });
  SetMessageWindowActionHandler([this](const std::string& id) { OnMessageWindowAction(id); });
  SetScreenPickHandler([this](const std::string& id) { OnScreenPicked(id); });
  // A changed config.skip may allow or forbid skipping the text now shown.
  GetUserConfigHooks().reapply_read_skip = &SyncReadSkipButtons;
}

SystemScriptEngine::~SystemScriptEngine() {
  // The handlers hold this engine's address; only the published engine's
  // handlers are installed, so only it withdraws them.
  if (g_engine == this) {
    g_engine = nullptr;
    SetMenuActionHandler(nullptr);
    SetTitleActionHandler(nullptr);
    SetSystemMenuActionHandler(nullptr);
    SetMenuBarActionHandler(nullptr);
    SetMessageWindowActionHandler(nullptr);
    SetScreenPickHandler(nullptr);
    GetUserConfigHooks().reapply_read_skip = nullptr;
  }
}

SystemScriptEngine* SystemScriptEngine::Instance() { return g_engine; }

void SystemScriptEngine::SetScenarioEngine(ScenarioScriptEngine* engine) {
  scenarioEngine = engine;
  if (engine == nullptr) return;
  if (m_modules != nullptr) engine->SetModules(m_modules);
  engine->scenarioFileResolver = [](const std::string& name, const std::string& override_folder, std::string& content) {
    return ResolveScenarioFile(name, override_folder, content);
  };
}

void SystemScriptEngine::SetModules(const SubsystemModules* modules) {
  m_modules = modules;
  if (scenarioEngine != nullptr) scenarioEngine->SetModules(modules);
}

int SystemScriptEngine::GetVarInt(const std::string& name) const {
  auto it = intVars.find(name);
  return it == intVars.end() ? 0 : it->second;
}

std::string SystemScriptEngine::GetVarString(const std::string& name) const {
  auto it = stringVars.find(name);
  return it == stringVars.end() ? std::string() : it->second;
}


bool SystemScriptEngine::AdmitIntVar(const std::string& name) {
  const bool held = intVars.count(name) != 0;
  if (held) return true;
  const bool new_config = IsConfigVarName(name) && m_config_names.count(name) == 0;
  if (new_config && !m_config_budget.Admit(m_config_names.size(), true, 0, EscapedVarNameSize(name))) return false;
  if (!m_int_var_budget.AdmitName(intVars.size(), false, name.size())) return false;
  if (new_config) CountConfigName(name);
  return true;
}

void SystemScriptEngine::CountConfigName(const std::string& name) {
  if (m_config_names.insert(name).second) m_config_budget.Change(0, EscapedVarNameSize(name));
}

bool SystemScriptEngine::SetVarString(const std::string& name, std::string value) {
  return PutWithinCap(&stringVars, &m_string_var_budget, name, std::move(value),
                      [](const std::string& text) { return text.size(); });
}

StoreBudget& SystemScriptEngine::HandlerBudget(const HandlerMap* handlers) {
  const HandlerMap* const maps[] = {&menuHandlers, &systemMenuHandlers, &titleHandlers, &messageWindowHandlers,
                                    &menuBarHandlers};
  std::size_t i = 0;
  while (i + 1 < std::size(maps) && maps[i] != handlers) ++i;
  return m_handler_budgets[i];
}

bool SystemScriptEngine::RegisterHandler(HandlerMap* handlers, const std::string& id, std::string code) {
  return PutWithinCap(handlers, &HandlerBudget(handlers), id, std::move(code),
                      [](const std::string& text) { return text.size(); });
}

void SystemScriptEngine::ForgetHandler(HandlerMap* handlers, const std::string& id) {
  const auto it = handlers->find(id);
  if (it == handlers->end()) return;
  HandlerBudget(handlers).Change(id.size() + it->second.size(), 0);
  handlers->erase(it);
}

void SystemScriptEngine::ForgetHandlers(HandlerMap* handlers) {
  handlers->clear();
  HandlerBudget(handlers).Reset();
}

void SystemScriptEngine::ClearVars() {
  intVars.clear();
  stringVars.clear();
  m_int_var_budget.Reset();
  m_string_var_budget.Reset();
}

// The pump's quit latch (a close, SIGTERM) counts as soon as it is raised:
// a wait that it ends must not hand the story a pick or a click before a
// pump has turned it into the request.
bool IsQuitRequested() { return g_quit_requested.load(std::memory_order_acquire) != 0 || IsQuitPending(); }
void RequestQuit() { g_quit_requested.store(1, std::memory_order_release); }

bool SystemScriptEngine::RunSeesQuit() { return IsQuitRequested() && !m_menu_hold.KeepsRunOnUnderQuit(RealNowUs()); }
void ClearQuitRequest() { g_quit_requested.store(0, std::memory_order_release); }

// ---- form decision ----

bool HasScriptHeader(std::string_view text) {
  std::size_t i = ScanStart(text);
  if (text.size() - i < 5 || text[i] != '/' || text[i + 1] != '/') return false;
  i += 2;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string_view rest = text.substr(i);
  return rest.rfind("@torvex", 0) == 0 || rest.rfind("@tjs", 0) == 0;
}

bool HasFunctionKeyword(std::string_view text) {
  constexpr std::string_view kWord = "function";
  const std::size_t start = ScanStart(text);
  const std::size_t limit = std::min(text.size(), start + 4096);
  for (std::size_t i = start; i + kWord.size() <= limit; ++i) {
    if (text.compare(i, kWord.size(), kWord) != 0) continue;
    unsigned char before = i == 0 ? ' ' : static_cast<unsigned char>(text[i - 1]);
    std::size_t end = i + kWord.size();
    unsigned char after = end >= text.size() ? ' ' : static_cast<unsigned char>(text[end]);
    if (!IsWordByte(before) && !IsWordByte(after)) return true;
  }
  return false;
}

std::string FormatCallLineMessage(const SimpleScript::Call& call, std::string_view message) {
  return "[Line " + std::to_string(call.line) + "] " + std::string(message);
}

std::string ScriptCallName(const SimpleScript::Call& call) {
  return call.object.empty() ? call.method : call.object + "." + call.method;
}

void LogFailedScriptCall(std::string_view name, std::string_view answer) {
  std::string line = "[TScript] 実行失敗: ";
  line.append(name);
  if (!answer.empty()) line.append(": ").append(answer);
  line.push_back('\n');
  DebugLog(line);
}

// ---- parse cache ----

std::shared_ptr<const StmtList> FindParsedProgram(const std::string& text) {
  Digest digest = DigestOf(text);
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  auto it = Cache().find(digest);
  return it == Cache().end() ? nullptr : it->second.program;
}

void StoreParsedProgram(const std::string& text, std::shared_ptr<const StmtList> program) {
  Digest digest = DigestOf(text);
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  auto& cache = Cache();
  if (cache.size() >= kCacheLimit) {
    std::erase_if(cache, [](const auto& entry) { return entry.second.text_size < kLongText; });
  }
  if (cache.size() >= kCacheLimit) {
    auto middle = cache.begin();
    std::advance(middle, static_cast<std::ptrdiff_t>(cache.size() / 2));
    cache.erase(cache.begin(), middle);
  }
  cache[digest] = CacheEntry{std::move(program), text.size()};
}

std::size_t ParsedProgramCount() {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  return Cache().size();
}

std::uint64_t ScriptParseCount() { return g_parse_count.load(); }
void NoteScriptParse() { g_parse_count.fetch_add(1); }

void ClearParsedProgramsForTesting() {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  Cache().clear();
}

// ---- running text ----

namespace {

// A full script that does not parse runs none of its lines, and the title
// or menu it was to build never comes; a plain script skips the line. The
// author is told the file and the line in the debug and diagnostic logs and,
// in debug mode, on the debug notice. `error` is the parser's "[Line N]
// Parse error: message"; `outcome` says what did not run, and
// `notice_outcome` what of it the notice says too (empty: nothing).
void ReportScriptSyntaxError(std::string_view file, const std::string& error, std::string_view outcome,
                             std::string_view notice_outcome = {}) {
  std::string where = LogExcerpt(file, 120);
  std::string message = error;
  const std::size_t close = error.find("] ");
  if (error.rfind("[Line ", 0) == 0 && close != std::string::npos) {
    where += " " + error.substr(6, close - 6) + " 行目";
    message = error.substr(close + 2);
  }
  if (message.rfind("Parse error: ", 0) == 0) message.erase(0, std::string_view("Parse error: ").size());
  message = LogExcerpt(message, 200);
  DebugAndDiagLog("[Script] 構文エラー: " + where + ": " + message + "（" + std::string(outcome) + "）");
  if (!IsDebugMode()) return;
  ShowNotify("[Debug] 構文エラー: " + where + ": " + message +
             (notice_outcome.empty() ? std::string() : "（" + std::string(notice_outcome) + "）"));
}

// What a plain script file's parse read as written though an author seldom
// means it: a call whose later bracket stayed open took the following lines
// in (told as a syntax error is), and a `)` that closes nothing (noted in
// debug mode, once a parse).
void ReportScriptParseNotes(std::string_view file, const std::vector<SimpleScript::ParseNote>& notes) {
  const std::string name = LogExcerpt(file, 120);
  for (const SimpleScript::ParseNote& note : notes) {
    const std::string where = name + " " + std::to_string(note.line) + " 行目";
    if (note.kind == SimpleScript::ParseNote::Kind::kOpenBracket) {
      const std::string what =
          "この文は動きますが、" + SimpleScript::OpenBracketOutcome(note.bracket, note.openLine, note.lastLine);
      DebugAndDiagLog("[Script] 構文の注意: " + where + ": " + what);
      if (IsDebugMode()) ShowNotify("[Debug] 構文の注意: " + where + ": " + what);
    } else if (IsDebugMode()) {
      std::string what = "対応する ( のない ) があります（文はそのまま動きます";
      if (note.count > 1) what += "。このファイルにほかに " + std::to_string(note.count - 1) + " か所";
      DebugAndDiagLog("[Script] 構文の注意: " + where + ": " + what + "）");
    }
  }
}

// The one line that tells the author where a quit (a close of the window,
// SIGTERM, System.exit) stopped a run's loop: the innermost loop it ended,
// at the run's place (its file, or a quote of a text that is not one).
void ReportLoopStoppedForQuit(std::string_view place, std::int64_t line) {
  if (line <= 0) return;
  DebugAndDiagLog("[Script] 終わりの求めでループを止めました: " + LogExcerpt(place, 120) + " " + std::to_string(line) +
                  " 行目");
}

void ReportCallStoppedForQuit(std::string_view place, std::int64_t line) {
  DebugAndDiagLog("[Script] 終わりの求めで関数の呼び出しを止めました: " + LogExcerpt(place, 120) +
                  (line > 0 ? " " + std::to_string(line) + " 行目" : std::string()));
}

}  // namespace

class SystemScriptEngine::HeldRun final {
 public:
  explicit HeldRun(SystemScriptEngine* engine) : m_engine(engine) { engine->m_menu_hold.EnterRun(); }
  ~HeldRun() {
    if (!m_engine->m_menu_hold.LeaveRun()) return;
    // Runs in a destructor: what the actions leave (memory that ran out)
    // is told, never let out.
    try {
      m_engine->RunHeldMenuActions();
    } catch (const std::exception& e) {
      TellScriptFault("", 0, std::string("待たせたメニューの操作に失敗しました: ") + e.what(), "残りの操作は動きません");
    }
  }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

 private:
  SystemScriptEngine* m_engine;
};

bool SystemScriptEngine::ExecuteString(const std::string& text, std::string& result, std::string_view file) {
  result.clear();
  ++m_execute_string_depth;
  ScopeExit leave([this] {
    if (--m_execute_string_depth <= 0) {
      m_execute_string_depth = 0;
      CloseLeftOpenScreen();  // a keep-open pick no later Screen.show went on from
    }
  });
  if (HasScriptHeader(text) || HasFunctionKeyword(text)) return ExecuteScript(text, result, file);

  const HeldRun held_run(this);
  SimpleScript::ParseResult parsed = SimpleScript::Parse(text);
  bool ok = parsed.errors.empty();
  std::size_t told = 0;
  for (const SimpleScript::ParseError& error : parsed.errors) {
    const std::string text_of = "[Line " + std::to_string(error.line) + "] Parse error: " + error.message;
    // The first 16 lines a file cannot be read at are told with the file,
    // and the lines a bracket left open took in with them.
    if (!file.empty() && told++ < 16) {
      const std::string swallowed = SimpleScript::OpenBracketOutcome(error.bracket, error.openLine, error.lastLine);
      ReportScriptSyntaxError(file, text_of, swallowed.empty() ? "この行は動きません" : "この行は動きません。" + swallowed,
                              swallowed);
    }
    result += text_of + "\n";
  }
  if (!file.empty()) ReportScriptParseNotes(file, parsed.notes);
  for (SimpleScript::Call& call : parsed.calls) {
    call.place = file;
    std::string message;
    try {
      if (DispatchApiCall(*this, call, message)) continue;
    } catch (const std::exception& e) {
      // A call that ran out of memory ends the run at its line; the
      // program goes on.
      TellScriptFault(file, static_cast<std::int64_t>(call.line), e.what(), "スクリプトはここで止まりました");
      result += FormatCallLineMessage(call, std::string("Command failed: ") + e.what()) + "\n";
      ok = false;
      break;
    }
    ok = false;
    if (!message.empty()) {
      result += message + "\n";
    } else {
      result += FormatCallLineMessage(call, "Command failed (no details): " + ScriptCallName(call)) + "\n";
    }
  }
  if (!result.empty() && result.back() == '\n') result.pop_back();
  return ok;
}


namespace {

// A text that is not a file is named by its first line of code (comments
// and blank lines passed over), quoted short.
std::string QuoteOfScriptText(std::string_view text) {
  std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (!line.empty() && line.rfind("//", 0) != 0) return "スクリプト「" + LogExcerpt(line, 40) + "」";
    start = end + 1;
  }
  return "スクリプト";
}

}  // namespace

bool SystemScriptEngine::ExecuteScript(const std::string& text, std::string& result, std::string_view file) {
  result.clear();
  OverlayAuthorDefaults();
  ScopeExit exit_step([this, file] {
    // Runs in a destructor: a failure here (memory that ran out) is told,
    // never let out to end the program.
    try {
      OverlayAuthorDefaults();
      if (configRestored && configDirty) ScheduleConfigSave();
      FlushPersistFlags();
    } catch (const std::exception& e) {
      TellScriptFault(file, 0, std::string("実行の後始末に失敗しました: ") + e.what(), "フラグは次の機会に保存します");
    }
  });
  const HeldRun held_run(this);
  const std::int64_t start = Counter();
  std::shared_ptr<const StmtList> program = FindParsedProgram(text);
  if (!program) {
    std::string error;
    NoteScriptParse();
    if (!ParseScriptText(text, &program, &error)) {
      DebugLog("[TScript] 構文エラー: " + error + "\n");
      if (!file.empty()) {
        // The statements after the failing one are read on for the author:
        // the first five errors of the file are told, not only the first.
        ReportScriptSyntaxError(file, error, "このファイルは 1 行も動きません");
        for (const std::string& further : FurtherParseErrors(text, ParseErrorLine(error), 4)) {
          ReportScriptSyntaxError(file, further, "このファイルは 1 行も動きません");
        }
      }
      result = error;
      return false;
    }
    StoreParsedProgram(text, program);
  }
  DebugLog("[TScript] 解析完了: " + std::to_string(program->size()) + " 文\n");

  ScriptRunProfile profile;
  profile.frequency = kCounterFrequency;
  profile.startCounter = start;
  profile.parseMs = TicksToMs(Counter() - start, kCounterFrequency);
  auto interpreter = std::make_unique<ScriptInterpreter>();
  interpreter->hostCall = [this, &profile](const SimpleScript::Call& call, std::string& message) {
    return RunHostCall(call, message, profile);
  };
  interpreter->quitRequested = [this] { return RunSeesQuit(); };
  // Engine queries first; objects they don't answer go to the registered binders.
  InstallEngineQueries(*interpreter);
  interpreter->engineObjectCall = [queries = interpreter->engineObjectCall, modules = m_modules](
                                      ScriptInterpreter& in, const TScriptValue& receiver, const std::string& method,
                                      const ValueList& args, std::int64_t line, std::string& output,
                                      TScriptValue* result) {
    const AnsweredCallScope answered(in.placeName, line);
    return queries(in, receiver, method, args, line, output, result) ||
           (modules != nullptr && AnswerModuleQuery(*modules, receiver, method, args, result)) ||
           CallBuiltinObject(in, receiver, method, args, line, output, result);
  };
  EnterPredefinedScriptNames(*interpreter, m_modules);
  interpreter->placeName = file.empty() ? QuoteOfScriptText(text) : std::string(file);
  std::exception_ptr failure;
  try {
    interpreter->RunStatements(*program, result);
    if (!result.empty() && result.back() == '\n') result.pop_back();
    ReportLoopStoppedForQuit(interpreter->placeName, interpreter->QuitStopLine());
  } catch (const ScriptQuitUnwind&) {
    // A quit seen at a function's call ends the run as a quit ends a loop.
    if (!result.empty() && result.back() == '\n') result.pop_back();
    ReportCallStoppedForQuit(interpreter->placeName, interpreter->faultLine);
  } catch (...) {
    failure = std::current_exception();
  }
  const std::int64_t fault_line = interpreter->faultLine;
  const std::string place = std::move(interpreter->placeName);
  // The run's values go before the lines are written: a run that ran out of
  // memory leaves little for them.
  interpreter.reset();
  WriteRunProfileReport(profile);
  if (!failure) return true;
  // The place is a line of its own beside the fixed lines.
  constexpr std::string_view kStopped = "スクリプトはここで止まりました";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    DebugLog(std::string("[TScript] 実行例外: ") + e.what() + "\n");
    result = std::string("TORVEX Script 実行時例外: ") + e.what();
    TellScriptFault(place, fault_line, e.what(), kStopped);
  } catch (const ScriptException& e) {
    DebugLog("[TScript] 不明な実行時例外\n");
    result = "TORVEX Script 不明な実行時例外";
    TellScriptFault(place, fault_line, "捕まえられていない throw: " + ValueToDisplayText(e.value), kStopped);
  } catch (...) {
    DebugLog("[TScript] 不明な実行時例外\n");
    result = "TORVEX Script 不明な実行時例外";
    TellScriptFault(place, fault_line, "不明な例外", kStopped);
  }
  return false;
}

// ---- host calls ----

namespace {

// Calls that run another script file and answer with its messages.
bool RunsNestedScript(const SimpleScript::Call& call) {
  if (call.object == "Scripts") return call.method == "execStorage";
  return (call.object.empty() || call.object == "Common") && call.method == "Include";
}

}  // namespace

bool SystemScriptEngine::RunHostCall(const SimpleScript::Call& call, std::string& result,
                                     ScriptRunProfile& profile) {
  TitleRebuildStats& title = GetTitleRebuildStats();
  const std::string name = ScriptCallName(call);
  if (IsDebugMode()) {
    std::int64_t t0 = Counter();
    AppendDebugLogFile(("[TScript] 実行: " + name + " (行 " + std::to_string(call.line) + ")\n").c_str(), false);
    if (title.active.load()) title.logTicks += Counter() - t0;
  }
  ++profile.commandCount;
  const std::int64_t before = Counter();
  const bool ok = DispatchApiCall(*this, call, result);
  const std::int64_t ticks = Counter() - before;
  auto& stats = profile.callStats[name];
  stats.first += 1;
  stats.second += ticks;
  if (title.active.load()) {
    title.dispatchTicks += ticks;
    title.callCount += 1;
  }
  if (!ok) {
    LogFailedScriptCall(name, result);
  } else if (!RunsNestedScript(call)) {
    // A success text is not the script's output; a nested script's run
    // answers with what its own calls reported, which the author needs.
    result.clear();
  }
  // A nested script's calls name themselves. The counter counts microseconds.
  if (!RunsNestedScript(call)) NoteFrameWork(name, static_cast<std::uint64_t>(std::max<std::int64_t>(ticks, 0)));

  if (IsInCallBurst()) {
    RefreshCallBurst();
    // Nothing is let in, yet a quit that came (SIGTERM, a quit posted by
    // the call) still stops the loops of the run.
    if (IsQuitPending()) RequestQuit();
    return ok;
  }
  const std::int64_t pump_ticks = PumpScriptMessages();
  profile.pumpTicks += pump_ticks;
  if (title.active.load()) title.pumpTicks += pump_ticks;
  DrawSetUpFrame();
  return ok;
}

std::int64_t PumpScriptMessages() {
  const std::int64_t pump_start = Counter();
  int dispatched = 0;
  EnterBlockingSection();
  if (!IsQuitPending() && IsPumpReady()) dispatched = PumpPendingMessages();
  // The quit latch stays raised for the run loop; the script stops here.
  if (IsQuitPending()) RequestQuit();
  LeaveBlockingSection();
  const std::int64_t pump_ticks = Counter() - pump_start;
  const std::int64_t pump_ms = TicksToMs(pump_ticks, kCounterFrequency);
  if (pump_ms >= 200) {
    DiagLog::Writef("[合間] %lldms かかりました（さばいた件数=%d 最後のメッセージ=0x%04X）\n",
                    static_cast<long long>(pump_ms), dispatched, 0u);
  }
  return pump_ticks;
}

void LetScriptMessagesInAtLoop() {
  if (!IsInCallBurst()) {
    PumpScriptMessages();
  } else if (IsQuitPending()) {
    RequestQuit();
  }
}

void WriteRunProfileReport(const ScriptRunProfile& profile) {
  const std::int64_t f = profile.frequency < 1 ? 1 : profile.frequency;
  const std::int64_t total = TicksToMs(Counter() - profile.startCounter, f);
  const std::int64_t pump = TicksToMs(profile.pumpTicks, f);
  DiagLog::Writef("[Script] TScript breakdown: total=%lldms parse=%lldms exec=%lldms cmds=%lld pump=%lldms\n",
                  static_cast<long long>(total), static_cast<long long>(profile.parseMs),
                  static_cast<long long>(total - profile.parseMs), static_cast<long long>(profile.commandCount),
                  static_cast<long long>(pump));
  std::vector<std::pair<std::string, std::pair<std::int64_t, std::int64_t>>> entries(profile.callStats.begin(),
                                                                                    profile.callStats.end());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.second.second > b.second.second; });
  for (std::size_t i = 0; i < entries.size() && i < 5; ++i) {
    const std::int64_t ms = TicksToMs(entries[i].second.second, f);
    if (ms < 5) break;
    DiagLog::Writef("[Script]   top%zu: %s x%lld = %lldms\n", i + 1, entries[i].first.c_str(),
                    static_cast<long long>(entries[i].second.first), static_cast<long long>(ms));
  }
  ForceFlushDebugLog();
}

void EnterPredefinedScriptNames(ScriptInterpreter& interpreter, const SubsystemModules* modules) {
  // The names the dispatcher's chain and the 2D game family do not give:
  // the objects built-in binders answer and the language's own objects.
  static constexpr std::string_view kOtherNames[] = {"Common", "Tips", "Achievement", "Rating", "console",
                                                     "Math",   "Array", "JSON",       "RegExp"};
  InstallGame2DHostHooks();
  // The 2D family's lines go to the script debug log from here on.
  SetGame2DLogSink([](const char* line) { DebugLog(line); });
  auto enter = [&interpreter](std::string_view name) {
    if (name.find('.') != std::string_view::npos) return;  // "Sound.BGM" is reached through Sound
    std::string object(name);
    if (object == "Bg") object = "Background";
    if (object == "console") object = "Debug";
    interpreter.SetGlobal(std::string(name), MakeNamedObject(object));
  };
  for (const ApiChainEntry& entry : ApiObjectChain()) enter(entry.name);
  for (std::string_view name : kOtherNames) enter(name);
  if (modules == nullptr) return;
  for (const SubsystemModule* module : modules->modules()) {
    for (const ModuleObject& object : module->objects) enter(object.name);
  }
}

// ---- running files ----

TitleHandlerScopes& GetTitleHandlerScopes() {
  static TitleHandlerScopes scopes;
  return scopes;
}

bool SystemScriptEngine::ExecFile(const std::string& name, std::string& result) {
  result.clear();
  const std::uint64_t start_ms = NowMs();
  TitleHandlerScopes& scopes = GetTitleHandlerScopes();
  const int run_id = ++scopes.lastRunId;
  scopes.activeRuns.push_back(run_id);
  DebugLog("[ExecFile] 読み込み中: " + name + "\n");
  if (!g_warm_up_started) {
    g_warm_up_started = true;
    std::u16string folder = BuildScriptPath("system");
    if (!folder.empty()) StartScriptWarmPass(MakeLongPath(WideToUtf8(folder)));
  }
  // A later run of the Config script file holds its save-location moves back
  // and does them once at its end; the start-up run acts at once.
  const bool config_scope = IsConfigScriptName(name);
  const bool location_batch = config_scope && !IsSaveRedirectActive() && !IsStartupConfigRun();
  if (location_batch) BeginSaveLocationBatch();
  const bool menu_scope = IsSaveLoadMenuScript(name);
  const bool save_menu = menu_scope && MenuScriptKey(name) == "system/savemenu";
  if (save_menu) ++m_save_menu_runs;
  if (menu_scope) {
    ScenarioRunState& run = GetScenarioRunState();
    if (g_save_load_menu_depth == 0 && !run.saveThumbnailTaken && run.scenarioRunDepth > 0) {
      CapturePendingThumbnail(kSaveMenuThumbWidth, kSaveMenuThumbHeight);
    }
    if (g_save_load_menu_depth == 0) run.saveThumbnailTaken = false;
    ++g_save_load_menu_depth;
  }
  ScopeExit close([&] {
    if (save_menu) --m_save_menu_runs;
    if (menu_scope && g_save_load_menu_depth > 0) {
      if (--g_save_load_menu_depth == 0) ClearPendingThumbnail();
    }
    if (location_batch) EndSaveLocationBatch();
    if (config_scope) {
      RestoreConfigVars();
      RestorePersistFlags();
    }
    auto& runs = scopes.activeRuns;
    auto it = std::find(runs.rbegin(), runs.rend(), run_id);
    if (it != runs.rend()) runs.erase(std::prev(it.base()), runs.end());
  });

  std::string chosen = PickSystemScriptName(name);
  if (IsLogoScriptName(name) || IsLogoScriptName(chosen)) {
    // A map test play runs its own script in place of the logo and is the
    // whole life of the process.
    std::string runner;
    if (Game2DHost::Instance().TakePendingRunnerScript(&runner)) {
      const bool ok = ExecuteString(runner, result);
      PostQuit(0);
      return ok;
    }
  }
  if ((IsLogoScriptName(name) || IsLogoScriptName(chosen)) && HasStartPosition() &&
      !GetStartPosition().startScenario.empty()) {
    return ExecuteString("System.loadStartPosition();", result);
  }
  std::u16string path;
  std::string text;
  if (!ReadScriptWithExtFallback(GetOverlayDir(), name, chosen, path, text)) {
    result = "ファイルを開けませんでした: " + chosen;
    DebugLog("[ExecFile] エラー: ファイルを開けません " + chosen + "\n");
    return false;
  }
  DebugLog("[ExecFile] 読み込み完了: " + chosen + " (" + std::to_string(text.size()) + " バイト)\n");
  ScopeExit wipe([&text] { SecureZero(text.data(), text.size()); });
  const bool full = HasScriptHeader(text) || HasFunctionKeyword(text) || EndsWithNoCase(chosen, ".tjs") ||
                    EndsWithNoCase(chosen, ".js");
  DiagLog::Write("[Script] ExecFile 開始: " + chosen + "\n");
  if (full) return ExecuteScript(text, result, chosen);
  bool ok = ExecuteString(text, result, chosen);
  FlushConfigVars();
  DebugPrintf("[StartupTime] %s = %llu ms\n", name.c_str(), static_cast<unsigned long long>(NowMs() - start_ms));
  return ok;
}

}  // namespace torvex
