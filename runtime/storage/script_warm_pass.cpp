// The background pass over encrypted system scripts: version-1 envelopes are
// opened once on detached workers so that their keys are cached before the
// scripts are first read.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/wipe_text.h"
#include "runtime/storage/script_envelope.h"

namespace torvex {
namespace {

std::atomic<WarmPassObserver> g_observer{nullptr};

void WarmEnvelopeKeyCache(std::shared_ptr<const std::vector<std::string>> files,
                          std::shared_ptr<std::atomic<std::size_t>> next, std::u16string pass_phrase) {
  for (;;) {
    const std::size_t k = next->fetch_add(1);
    if (k >= files->size()) break;
    ScriptEnvelope envelope(pass_phrase);
    PrimeEnvelopeFile(&envelope, (*files)[k]);
    envelope.WipeKeyFields();
  }
  WipeWideString(&pass_phrase);
}

}  // namespace

int ScriptWarmPassWorkerCount(unsigned hardware_threads) {
  return static_cast<int>(std::min(hardware_threads == 0 ? 2u : hardware_threads, 6u));
}

void SetWarmPassObserver(WarmPassObserver observer) { g_observer.store(observer); }

bool StartScriptWarmPass(std::string_view folder, std::string* error) {
  if (error) error->clear();
  if (folder.empty()) return true;
  const std::filesystem::path dir(MakeLongPath(folder));
  auto files = std::make_shared<std::vector<std::string>>();
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) {
    std::filesystem::directory_iterator it(dir, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      std::error_code type_ec;
      if (!it->is_regular_file(type_ec)) continue;
      if (AsciiToLower(it->path().extension().string()) == ".tsf") files->push_back(it->path().string());
    }
    if (ec) {
      if (error) *error = "スクリプトのフォルダを読めません: " + ec.message();
      return false;
    }
  }
  if (files->empty()) return true;
  std::u16string pass = GetScriptPassPhrase();
  if (pass.empty()) pass = GetDefaultScriptPassPhrase();
  const int workers = ScriptWarmPassWorkerCount(std::thread::hardware_concurrency());
  if (WarmPassObserver observer = g_observer.load()) observer(workers, files->size());
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  std::shared_ptr<const std::vector<std::string>> list = files;
  for (int i = 0; i < workers; ++i) {
    try {
      std::thread(WarmEnvelopeKeyCache, list, next, pass).detach();
    } catch (const std::system_error& e) {
      WipeWideString(&pass);
      if (error) *error = std::string("スクリプトの下読みを始められません: ") + e.what();
      return false;
    }
  }
  WipeWideString(&pass);
  return true;
}

}  // namespace torvex
