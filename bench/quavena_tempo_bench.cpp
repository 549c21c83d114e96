// The music's tempo and pitch processor against sox on the same input: 60 s
// of 44100 Hz 16-bit stereo at tempo 1.25 and +2 semitones. Each side runs
// five times; the medians, ranges and their ratio are printed. The sox time
// includes starting the process and reading and writing the files, which is
// a small part of a 60 s render.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/media/quavena/tempo_pitch.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int kRuns = 5;

void Put32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>* out, std::uint16_t v) {
  out->push_back(static_cast<std::uint8_t>(v));
  out->push_back(static_cast<std::uint8_t>(v >> 8));
}

// Two voices a fifth apart with a slow tremolo: something to match segments on.
std::vector<std::int16_t> Music() {
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(kRate) * kSeconds * 2);
  for (std::size_t f = 0; f < pcm.size() / 2; ++f) {
    const double t = static_cast<double>(f) / kRate;
    const double a = 0.3 * std::sin(2 * M_PI * 220 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.5 * t));
    const double b = 0.3 * std::sin(2 * M_PI * 330 * t);
    pcm[f * 2] = static_cast<std::int16_t>(std::lrint((a + b) * 32767));
    pcm[f * 2 + 1] = static_cast<std::int16_t>(std::lrint((a - b) * 32767));
  }
  return pcm;
}

std::vector<std::uint8_t> Wav(const std::vector<std::int16_t>& pcm) {
  std::vector<std::uint8_t> out;
  const auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  Put32(&out, 36 + bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(&out, 16);
  Put16(&out, 1);
  Put16(&out, 2);
  Put32(&out, kRate);
  Put32(&out, kRate * 4);
  Put16(&out, 4);
  Put16(&out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(&out, bytes);
  const std::size_t at = out.size();
  out.resize(at + bytes);
  std::memcpy(out.data() + at, pcm.data(), bytes);
  return out;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Summary {
  double median, low, high;
};
Summary Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main() {
  using torvex::QuavenaAudio::TempoPitchProcessor;
  const std::vector<std::int16_t> pcm = Music();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "torvex_quavena_tempo_bench";
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "in.wav").string(), out = (dir / "out.wav").string();
  const std::vector<std::uint8_t> wav = Wav(pcm);
  if (!torvex::WriteWholeFile(in, wav.data(), wav.size())) {
    std::fprintf(stderr, "cannot write %s\n", in.c_str());
    return 1;
  }

  std::vector<double> ours, theirs;
  std::size_t frames_out = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto begin = std::chrono::steady_clock::now();
    TempoPitchProcessor p;
    p.Init(kRate, 2);
    p.SetTempoPitch(1.25, 2.0);
    std::vector<std::int16_t> produced;
    std::size_t total = 0;
    for (std::size_t at = 0; at < pcm.size() / 2; at += 4096) {
      const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(4096, pcm.size() / 2 - at));
      total += p.ProcessInt16(pcm.data() + at * 2, n, &produced);
    }
    const std::vector<std::int16_t> silence(kRate / 4 * 2, 0);
    total += p.ProcessInt16(silence.data(), kRate / 4, &produced);
    ours.push_back(Seconds(std::chrono::steady_clock::now() - begin));
    frames_out = total / 2;
  }
  const std::string command = "sox -q '" + in + "' '" + out + "' tempo 1.25 pitch 200";
  for (int run = 0; run < kRuns; ++run) {
    const auto begin = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "sox failed (is it installed?)\n");
      return 1;
    }
    theirs.push_back(Seconds(std::chrono::steady_clock::now() - begin));
  }
  std::filesystem::remove_all(dir);
  const Summary a = Summarise(ours), b = Summarise(theirs);
  std::printf("input: %d s, %d Hz stereo 16-bit; tempo 1.25, +2 semitones; %d runs each\n", kSeconds, kRate, kRuns);
  std::printf("processor: median %.3f s (%.3f..%.3f), %zu frames out\n", a.median, a.low, a.high, frames_out);
  std::printf("sox:       median %.3f s (%.3f..%.3f)\n", b.median, b.low, b.high);
  std::printf("time ratio processor/sox: %.2f\n", a.median / b.median);
  return 0;
}
