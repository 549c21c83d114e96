// Shared helpers of the veltheora tests: a private temporary folder, files,
// Debian tools run without a shell, and decoding a whole movie's video
// through the demuxer and decoder.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "plugin/theora/ogg/ogg_theora_demuxer.h"
#include "plugin/theora/ogg/theora_decoder.h"
#include "tools/ogg_theora_writer.h"

namespace veltheora::test {

class TempDir final {
 public:
  TempDir() {
    char pattern[] = "/tmp/veltheora_test_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

/// Runs a program with arguments (no shell), stdout to a file when given;
/// the exit status, or -1.
inline int RunTool(const std::vector<std::string>& argv, const std::string& stdoutPath = {}) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!stdoutPath.empty() && std::freopen(stdoutPath.c_str(), "wb", stdout) == nullptr) _exit(126);
    if (std::freopen("/dev/null", "wb", stderr) == nullptr) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveTool(const std::string& name) { return RunTool({"sh", "-c", "command -v " + name}) == 0; }

struct DecodedFrame {
  int number = -1;
  double pts = 0.0;
};

/// A movie opened through the demuxer with its headers parsed and the
/// decoder ready; the packet readers end at the end of the data.
struct OpenedMovie {
  OggTheoraDemuxer demuxer;
  TheoraDecoder decoder;
  ogg_stream_state stream{};
  OpenedMovie() = default;
  OpenedMovie(const OpenedMovie&) = delete;
  OpenedMovie& operator=(const OpenedMovie&) = delete;
  ~OpenedMovie() { ogg_stream_clear(&stream); }
  bool Open(const std::string& path, std::uint64_t start = 0, std::uint64_t length = 0) {
    demuxer.set_stop_at_data_end(true);
    ogg_packet first{};
    return demuxer.Open(torvex::Utf8ToWide(path), start, length) && demuxer.ReadHeaders(&stream, &first, &decoder) &&
           decoder.InitFromHeaders();
  }
  /// Decodes the remaining video packets; frame numbers from the luma plane.
  void DecodeRest(std::vector<DecodedFrame>* frames) {
    ogg_packet packet;
    while (demuxer.ReadVideoPacket(&stream, &packet)) {
      th_ycbcr_buffer buffer;
      double pts = 0.0;
      if (!decoder.DecodePacket(packet, &buffer, &pts)) continue;
      frames->push_back({torvex::testing::ReadFrameNumber(buffer[0].data, buffer[0].stride), pts});
    }
  }
};

/// Opens the file (or range) and decodes every video packet.
inline bool DecodeAllFrames(const std::string& path, std::uint64_t start, std::uint64_t length,
                            std::vector<DecodedFrame>* frames, std::unique_ptr<OpenedMovie>* movie) {
  *movie = std::make_unique<OpenedMovie>();
  if (!(*movie)->Open(path, start, length)) return false;
  (*movie)->DecodeRest(frames);
  return true;
}

/// ffmpeg's frames in the stream's own pixel format, cropped as ffmpeg crops
/// (unaligned crops kept, so the picture offset is honoured exactly).
inline bool DecodeWithFfmpeg(const std::string& movie, const char* pixFmt, const std::string& out,
                             std::vector<std::uint8_t>* raw) {
  if (RunTool({"ffmpeg", "-v", "error", "-y", "-flags", "unaligned", "-i", movie, "-f", "rawvideo", "-pix_fmt", pixFmt,
               out}) != 0)
    return false;
  *raw = ReadBytes(out);
  return true;
}

/// BT.601 limited range, as the player converts by default.
inline void ReferenceBgra(int y, int u, int v, std::uint8_t* px) {
  auto clamp = [](int x) { return static_cast<std::uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
  px[0] = clamp((298 * y + 516 * u - 70688) >> 8);
  px[1] = clamp((298 * y - 100 * u - 208 * v + 34784) >> 8);
  px[2] = clamp((298 * y + 409 * v - 56992) >> 8);
  px[3] = 255;
}

/// One planar frame (Y, then Cb, then Cr with the given chroma shifts) as
/// BGRA through ReferenceBgra.
inline std::vector<std::uint8_t> PlanarFrameToBgra(const std::uint8_t* frame, int width, int height, int shiftX,
                                                   int shiftY) {
  const int cw = (width + (1 << shiftX) - 1) >> shiftX;
  const int ch = (height + (1 << shiftY) - 1) >> shiftY;
  const std::uint8_t* u = frame + static_cast<std::size_t>(width) * height;
  const std::uint8_t* v = u + static_cast<std::size_t>(cw) * ch;
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const int ci = (r >> shiftY) * cw + (c >> shiftX);
      ReferenceBgra(frame[r * width + c], u[ci], v[ci], &bgra[(static_cast<std::size_t>(r) * width + c) * 4]);
    }
  }
  return bgra;
}

}  // namespace veltheora::test
