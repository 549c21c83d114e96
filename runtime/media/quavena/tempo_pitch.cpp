#include "runtime/media/quavena/tempo_pitch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace torvex::QuavenaAudio {
namespace {

constexpr std::uint32_t kStreamBlockFrames = 4096;
constexpr std::uint32_t kWholeBlockFrames = 8192;


}  // namespace

double ClampTempo(double tempo) {
  if (!(tempo > 0.0)) tempo = 1.0;
  return std::clamp(tempo, 0.25, 4.0);
}

double ClampSemitones(double semitones) {
  if (std::isnan(semitones)) return -24.0;
  return std::clamp(semitones, -24.0, 24.0);
}

void TempoPitchProcessor::Init(std::int32_t rate, std::int32_t channels) {
  m_rate = rate > 0 ? rate : 48000;
  m_channels = channels > 0 ? channels : 1;
  m_n = std::max(64, m_rate * 15 / 1000);
  m_r = std::max(16, m_rate * 8 / 1000);
  constexpr float kPi = 3.1415927f;
  m_ramp.resize(static_cast<std::size_t>(m_n));
  for (std::int32_t i = 0; i < m_n; ++i)
    m_ramp[static_cast<std::size_t>(i)] =
        0.5f - 0.5f * std::cos((static_cast<float>(i) + 0.5f) * kPi / static_cast<float>(m_n));
  m_stretch_in.clear();
  m_stretch_start = 0;
  m_nominal = 0.0;
  m_previous = -1;
  m_stretch_active = false;
  m_resample_in.clear();
  m_resample_start = 0;
  m_read_pos = 0.0;
  m_resample_active = false;
}

void TempoPitchProcessor::SetTempoPitch(double tempo, double semitones) {
  m_tempo = ClampTempo(tempo);
  m_semitones = ClampSemitones(semitones);
  m_pitch_ratio = m_semitones != 0.0 ? std::pow(2.0, m_semitones / 12.0) : 1.0;
}

void TempoPitchProcessor::Process(const float* input, std::int32_t frames, std::vector<float>* out) {
  out->clear();
  if (m_n <= 0) Init(48000, 2);
  const std::size_t ch = static_cast<std::size_t>(m_channels);
  const std::size_t samples = frames > 0 && input != nullptr ? static_cast<std::size_t>(frames) * ch : 0;
  const double ratio = m_tempo / m_pitch_ratio;
  const bool stretch = std::abs(ratio - 1.0) > 1e-9;
  if (stretch != m_stretch_active) {
    if (m_stretch_active) {
      // What the stretch held back goes on unchanged.
      const std::int64_t end = m_stretch_start + static_cast<std::int64_t>(m_stretch_in.size() / ch);
      const std::int64_t from = std::max(m_stretch_start, m_previous >= 0 ? m_previous + m_n : m_stretch_start);
      if (from < end) m_resample_in.insert(m_resample_in.end(), StretchFrame(from), StretchFrame(end));
    }
    m_stretch_in.clear();
    m_stretch_start = 0;
    m_nominal = 0.0;
    m_previous = -1;
    m_stretch_active = stretch;
  }
  if (stretch) {
    m_stretch_in.insert(m_stretch_in.end(), input, input + samples);
    Stretch(ratio, &m_resample_in);
  } else if (samples > 0) {
    m_resample_in.insert(m_resample_in.end(), input, input + samples);
  }
  const bool resample = m_pitch_ratio != 1.0;
  if (resample != m_resample_active) {
    m_resample_active = resample;
    m_read_pos = static_cast<double>(m_resample_start);
  }
  if (resample) {
    Resample(out);
  } else {
    out->swap(m_resample_in);
    m_resample_in.clear();
    m_resample_start += static_cast<std::int64_t>(out->size() / ch);
  }
}

std::size_t TempoPitchProcessor::ProcessInt16(const std::int16_t* input, std::uint32_t frames,
                                              std::vector<std::int16_t>* out) {
  if (m_n <= 0) Init(48000, 2);
  const std::size_t samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(m_channels);
  m_float_in.resize(samples);
  for (std::size_t i = 0; i < samples; ++i) m_float_in[i] = static_cast<float>(input[i]) * (1.0f / 32768.0f);
  Process(m_float_in.data(), static_cast<std::int32_t>(frames), &m_float_out);
  out->resize(m_float_out.size());
  for (std::size_t i = 0; i < m_float_out.size(); ++i) {
    const float v = std::clamp(m_float_out[i] * 32768.0f, -32768.0f, 32767.0f);
    (*out)[i] = static_cast<std::int16_t>(std::nearbyint(v));
  }
  return out->size();
}

void TempoPitchProcessor::Stretch(double ratio, std::vector<float>* destination) {
  const std::size_t ch = static_cast<std::size_t>(m_channels);
  const std::int64_t n = m_n, r = m_r;
  const std::int64_t begin = m_stretch_start;
  const std::int64_t end = begin + static_cast<std::int64_t>(m_stretch_in.size() / ch);
  for (;;) {
    if (m_previous < 0) {
      if (end < begin + n) break;
      destination->insert(destination->end(), StretchFrame(begin), StretchFrame(begin + n));
      m_nominal = static_cast<double>(begin) + static_cast<double>(n) * ratio;
      m_previous = begin;
      continue;
    }
    const std::int64_t h = static_cast<std::int64_t>(std::round(m_nominal));
    const std::int64_t lo = std::max(begin, h - r);
    const std::int64_t hi = h + r;
    if (end < h + r + n || end < m_previous + 2 * n) break;
    const std::int64_t best = FindBestMatch(m_previous + n, lo, hi);
    const float* natural = StretchFrame(m_previous + n);
    const float* match = StretchFrame(best);
    const std::size_t at = destination->size();
    destination->resize(at + static_cast<std::size_t>(n) * ch);
    float* dst = destination->data() + at;
    for (std::int64_t i = 0; i < n; ++i) {
      const float w = m_ramp[static_cast<std::size_t>(i)];
      for (std::size_t c = 0; c < ch; ++c) {
        const std::size_t k = static_cast<std::size_t>(i) * ch + c;
        dst[k] = (1.0f - w) * natural[k] + w * match[k];
      }
    }
    m_nominal += static_cast<double>(n) * ratio;
    m_previous = best;
  }
  std::int64_t keep = begin;
  if (m_previous >= 0)
    keep = std::min(m_previous + n, static_cast<std::int64_t>(std::round(m_nominal)) - r);
  keep = std::min(keep, end);
  if (keep > begin) {
    m_stretch_in.erase(m_stretch_in.begin(), m_stretch_in.begin() + static_cast<std::ptrdiff_t>((keep - begin) * ch));
    m_stretch_start = keep;
  }
}

std::int64_t TempoPitchProcessor::FindBestMatch(std::int64_t ref, std::int64_t lo, std::int64_t hi) {
  const std::int64_t d = hi - lo;
  if (d < 0) return lo;
  const std::size_t ch = static_cast<std::size_t>(m_channels);
  const std::size_t n = static_cast<std::size_t>(m_n);
  const float scale = 1.0f / static_cast<float>(ch);
  auto mean = [&](std::int64_t frame) {
    const float* p = StretchFrame(frame);
    float sum = 0.0f;
    for (std::size_t c = 0; c < ch; ++c) sum += p[c];
    return sum * scale;
  };
  m_reference.resize(n);
  for (std::size_t i = 0; i < n; ++i) m_reference[i] = mean(ref + static_cast<std::int64_t>(i));
  m_candidates.resize(n + static_cast<std::size_t>(d));
  for (std::size_t j = 0; j < m_candidates.size(); ++j) m_candidates[j] = mean(lo + static_cast<std::int64_t>(j));
  auto score = [this, n](std::int64_t k, std::size_t step) {
    double dot = 0.0, energy = 0.0;
    const float* c = m_candidates.data() + k;
    for (std::size_t i = 0; i < n; i += step) {
      dot += static_cast<double>(c[i]) * m_reference[i];
      energy += static_cast<double>(c[i]) * c[i];
    }
    return dot / std::sqrt(energy + 1e-9);
  };
  double best = -3e38;
  std::int64_t offset = 0;
  for (std::int64_t k = 0; k <= d; k += 2) {
    const double s = score(k, 2);
    if (s > best) {
      best = s;
      offset = k;
    }
  }
  const std::int64_t coarse = offset;
  best = -3e38;
  for (std::int64_t k = coarse - 1; k <= coarse + 1; ++k) {
    if (k < 0 || k > d) continue;
    const double s = score(k, 1);
    if (s > best) {
      best = s;
      offset = k;
    }
  }
  return lo + offset;
}

void TempoPitchProcessor::Resample(std::vector<float>* out) {
  const std::size_t ch = static_cast<std::size_t>(m_channels);
  const std::int64_t count = static_cast<std::int64_t>(m_resample_in.size() / ch);
  const std::int64_t end = m_resample_start + count;
  double p = m_read_pos;
  auto at = [&](std::int64_t frame, std::size_t c) {
    const std::int64_t rel = std::clamp<std::int64_t>(frame - m_resample_start, 0, count - 1);
    return m_resample_in[static_cast<std::size_t>(rel) * ch + c];
  };
  while (count > 0 && static_cast<std::int64_t>(std::floor(p)) + 2 < end) {
    const std::int64_t e = static_cast<std::int64_t>(std::floor(p));
    const float t = static_cast<float>(p - static_cast<double>(e));
    for (std::size_t c = 0; c < ch; ++c) {
      const float y0 = at(e - 1, c), y1 = at(e, c), y2 = at(e + 1, c), y3 = at(e + 2, c);
      out->push_back(y1 + 0.5f * t *
                              ((y2 - y0) + t * (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3 +
                                                t * (3.0f * (y1 - y2) + y3 - y0))));
    }
    p += m_pitch_ratio;
  }
  m_read_pos = p;
  const std::int64_t keep = std::min(end, static_cast<std::int64_t>(std::floor(p)) - 1);
  if (keep > m_resample_start) {
    m_resample_in.erase(m_resample_in.begin(),
                        m_resample_in.begin() + static_cast<std::ptrdiff_t>((keep - m_resample_start) * static_cast<std::int64_t>(ch)));
    m_resample_start = keep;
  }
}

bool RenderWhole(const BgmRenderSettings& settings, std::vector<std::uint8_t>* image, std::uint32_t* sample_bytes) {
  const PcmFormat& f = settings.format;
  const std::vector<std::uint8_t>& src = settings.image;
  if (src.empty() || settings.sample_bytes == 0 || (settings.tempo == 1.0f && settings.pitch == 0.0f) ||
      f.bits % 8 != 0 || f.channels == 0) {
    *image = src;
    *sample_bytes = settings.sample_bytes;
    return true;
  }
  // Never read past the image, whatever the header claimed.
  const std::uint32_t offset = std::min<std::uint32_t>(settings.data_offset, static_cast<std::uint32_t>(src.size()));
  const std::uint32_t bytes = std::min<std::uint32_t>(settings.sample_bytes, static_cast<std::uint32_t>(src.size()) - offset);
  const std::uint32_t frame_bytes = static_cast<std::uint32_t>(f.channels) * (f.bits / 8u);
  const std::uint32_t frames = frame_bytes > 0 ? bytes / frame_bytes : 0;
  if (frames == 0) {
    image->clear();
    *sample_bytes = 0;
    return true;
  }
  const std::uint8_t* data = src.data() + offset;
  image->assign(src.begin(), src.begin() + offset);
  if (f.bits == 16 && f.rate > 0) {
    TempoPitchProcessor processor;
    processor.Init(static_cast<std::int32_t>(f.rate), f.channels);
    processor.SetTempoPitch(settings.tempo, settings.pitch);
    const auto out_frames = static_cast<std::uint32_t>(frames / ClampTempo(settings.tempo));
    const std::size_t ch = f.channels;
    std::vector<std::int16_t> block, produced, collected;
    collected.reserve(static_cast<std::size_t>(out_frames) * ch + ch * 8192);
    for (std::uint32_t at = 0; at < frames; at += kWholeBlockFrames) {
      const std::uint32_t n = std::min(kWholeBlockFrames, frames - at);
      block.resize(n * ch);
      std::memcpy(block.data(), data + static_cast<std::size_t>(at) * frame_bytes, static_cast<std::size_t>(n) * frame_bytes);
      processor.ProcessInt16(block.data(), n, &produced);
      collected.insert(collected.end(), produced.begin(), produced.end());
    }
    block.assign(static_cast<std::size_t>(f.rate / 4) * ch, 0);
    processor.ProcessInt16(block.data(), f.rate / 4, &produced);
    collected.insert(collected.end(), produced.begin(), produced.end());
    collected.resize(static_cast<std::size_t>(out_frames) * ch, 0);
    const std::size_t head = image->size();
    image->resize(head + collected.size() * 2);
    std::memcpy(image->data() + head, collected.data(), collected.size() * 2);
    *sample_bytes = frame_bytes * out_frames;
    return true;
  }
  const double step = settings.tempo > 0.0f ? settings.tempo : 1.0;
  const auto n = static_cast<std::uint32_t>(frames / step);
  if (n == 0) {
    image->clear();
    *sample_bytes = 0;
    return true;
  }
  image->reserve(offset + static_cast<std::size_t>(n) * frame_bytes);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t from = std::min(static_cast<std::uint32_t>(i * step), frames - 1);
    const std::uint8_t* p = data + static_cast<std::size_t>(from) * frame_bytes;
    image->insert(image->end(), p, p + frame_bytes);
  }
  *sample_bytes = frame_bytes * n;
  return true;
}

void BgmStreamJob::Render() {
  const std::size_t ch = channels;
  if (ch == 0 || rate == 0) {
    complete.store(1, std::memory_order_release);
    return;
  }
  const std::uint32_t silence_frames = rate / 4;
  const std::vector<std::int16_t> silence(static_cast<std::size_t>(silence_frames) * ch, 0);
  const std::size_t frame_bytes = ch * 2;
  const std::uint8_t* in = source.data() + source_offset;
  std::uint8_t* out = output.data() + output_offset;
  TempoPitchProcessor processor;
  processor.Init(static_cast<std::int32_t>(rate), static_cast<std::int32_t>(ch));
  processor.SetTempoPitch(tempo, pitch);
  std::vector<std::int16_t> block, produced;
  auto read_block = [&](std::uint32_t at) {
    const std::uint32_t n = std::min(kStreamBlockFrames, source_frames - at);
    block.resize(n * ch);
    std::memcpy(block.data(), in + at * frame_bytes, n * frame_bytes);
    return n;
  };

  // The tail: from the start position to the end of the song.
  std::uint32_t o = out_start_frame;
  auto place_tail = [&]() {
    const std::uint32_t got = static_cast<std::uint32_t>(produced.size() / ch);
    const std::uint32_t n = std::min(out_frames - o, got);
    std::memcpy(out + static_cast<std::size_t>(o) * frame_bytes, produced.data(), n * frame_bytes);
    o += n;
  };
  for (std::uint32_t at = in_start_frame; at < source_frames; at += kStreamBlockFrames) {
    if (o >= out_frames) break;
    if (cancel.load(std::memory_order_acquire) != 0) return;
    const std::uint32_t n = read_block(at);
    processor.ProcessInt16(block.data(), n, &produced);
    place_tail();
    frames_rendered.store(o - out_start_frame, std::memory_order_release);
  }
  processor.ProcessInt16(silence.data(), silence_frames, &produced);
  place_tail();
  frames_rendered.store(out_frames - out_start_frame, std::memory_order_release);
  tail_done.store(1, std::memory_order_release);

  // The head: from the song's start up to the start position, and on into
  // the seam that is crossfaded over the start of the tail.
  if (out_start_frame > 0) {
    processor.Init(static_cast<std::int32_t>(rate), static_cast<std::int32_t>(ch));
    processor.SetTempoPitch(tempo, pitch);
    const std::uint32_t seam_frames = std::min(out_frames - out_start_frame, rate / 50);
    const std::uint32_t head_end = out_start_frame + seam_frames;
    seam.clear();
    seam.reserve(static_cast<std::size_t>(seam_frames) * ch);
    std::uint32_t j = 0;
    auto place_head = [&]() {
      const std::uint32_t got = static_cast<std::uint32_t>(produced.size() / ch);
      for (std::uint32_t k = 0; k < got && j < head_end; ++k, ++j) {
        const std::int16_t* frame = produced.data() + static_cast<std::size_t>(k) * ch;
        if (j < out_start_frame) {
          std::memcpy(out + static_cast<std::size_t>(j) * frame_bytes, frame, frame_bytes);
        } else {
          seam.insert(seam.end(), frame, frame + ch);
        }
      }
    };
    for (std::uint32_t at = 0; at < source_frames && j < head_end; at += kStreamBlockFrames) {
      if (cancel.load(std::memory_order_acquire) != 0) return;
      const std::uint32_t n = read_block(at);
      processor.ProcessInt16(block.data(), n, &produced);
      place_head();
    }
    if (j < head_end) {
      processor.ProcessInt16(silence.data(), silence_frames, &produced);
      place_head();
    }
  }
  complete.store(1, std::memory_order_release);
}

}  // namespace torvex::QuavenaAudio
