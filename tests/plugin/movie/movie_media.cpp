/*
 * Builds the input files of the movie tests in one temporary folder, with ffmpeg for real movies
 * and with byte edits for damaged ones and packs. Movies and damaged copies are cached by file
 * name, while packs and counting files are written anew on each call. Files are first written
 * under a temporary name holding the process id and then renamed, so a finished name stands for a
 * whole file. A failed ffmpeg run gives an empty path, which the damaged copies pass on, so tests
 * check for an empty path before they play.
 */
#include "movie_media.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace txmovie_test {
namespace {

// The static is set up on first use, so the folder is created once per process.
std::string Folder() {
  static const std::string folder = [] {
    std::string f = TXMOVIE_TEST_TMP;
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

// An empty file counts as missing, so it is made again rather than handed out as a movie.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

}  // namespace

// The cache looks at the name alone. After a change of input or encoder options the old file is
// still returned until the name changes or the folder is cleared.
std::string Movie(const std::string& name, const std::string& input, const std::string& output_args) {
  const std::string path = Folder() + "/" + name;
  if (Exists(path)) return path;
  // Written beside the target and renamed, so parallel test programs never
  // see half a file.
  const std::string temp = Folder() + "/tmp-" + std::to_string(::getpid()) + "-" + name;
  // The temporary name ends in `name`, because ffmpeg picks the container from the extension.
  // `output_args` stays unquoted so that the shell splits it into separate options.
  const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i '" + input + "' " +
                              output_args + " '" + temp + "'";
  if (std::system(command.c_str()) != 0 || !Exists(temp)) return {};
  std::filesystem::rename(temp, path);
  return path;
}

std::string Mp4(double seconds) {
  char name[64];
  // The length is part of the name, so clips of different lengths do not share a cached file: 0.3
  // s becomes clip_300ms.mp4.
  std::snprintf(name, sizeof name, "clip_%dms.mp4", static_cast<int>(seconds * 1000));
  return Movie(name, "testsrc2=size=64x48:rate=30:duration=" + std::to_string(seconds),
               "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 "
               "-color_trc bt709");
}

std::string Avi() { return Movie("clip.avi", "testsrc2=size=64x48:rate=30:duration=1", "-c:v mpeg4 -q:v 5"); }

std::string AudioOnly() { return Movie("audio_only.mp4", "sine=duration=0.5", "-c:a aac"); }

namespace {

// A damaged copy of `source` at `path`, made once: `damage` changes the
// bytes (false when it cannot). Written beside the target and renamed.
std::string DamagedCopy(const std::string& source, const std::string& path,
                        const std::function<bool(std::vector<char>*)>& damage) {
  if (source.empty()) return {};
  if (Exists(path)) return path;
  std::ifstream in(source, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!damage(&bytes)) return {};
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  // The temporary stream is flushed and closed at the end of this statement, before the rename.
  std::ofstream(temp, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::filesystem::rename(temp, path);
  return path;
}

}  // namespace

std::string NoPictureMp4() {
  const std::string source = Movie("no_picture_source.mp4", "testsrc2=size=64x48:rate=30:duration=2",
                                   "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -movflags +faststart");
  return DamagedCopy(source, Folder() + "/no_picture.mp4", [](std::vector<char>* bytes) {
    // The header comes first (faststart) and stays whole; every byte of the
    // media data after its box header is replaced.
    const std::string tag = "mdat";
    const auto at = std::search(bytes->begin(), bytes->end(), tag.begin(), tag.end());
    if (at == bytes->end()) return false;
    // A fixed seed gives the same noise in every build folder.
    std::mt19937 random(4321);
    // Skips the four letters of the tag. They and the size before them must survive for the box to
    // be found.
    for (auto it = at + 4; it != bytes->end(); ++it) *it = static_cast<char>(random());
    return true;
  });
}

std::string BrokenAfterFourPicturesMov() {
  // Motion JPEG codes each picture on its own, so damage from the fifth on leaves the first four
  // decodable.
  const std::string source =
      Movie("four_good_source.mov", "testsrc2=size=64x48:rate=30:duration=0.5", "-c:v mjpeg -q:v 5");
  return DamagedCopy(source, Folder() + "/broken_after_four.mov", [](std::vector<char>* bytes) {
    const std::string tag = "mdat";
    const auto at = std::search(bytes->begin(), bytes->end(), tag.begin(), tag.end());
    if (at == bytes->end() || at - bytes->begin() < 4) return false;
    // The four bytes before the tag are the box size, most significant byte first, and count the
    // 8-byte header too: 00 00 10 08 means 4104 bytes in all.
    const auto* size = reinterpret_cast<const unsigned char*>(&*(at - 4));
    const std::size_t box = (std::size_t{size[0]} << 24) | (std::size_t{size[1]} << 16) |
                            (std::size_t{size[2]} << 8) | size[3];
    // Capped at the end of the file, so a size field that claims more cannot carry the search and
    // fill past the buffer.
    const auto end = at - 4 + static_cast<std::ptrdiff_t>(std::min<std::size_t>(box, bytes->end() - (at - 4)));
    // Each picture begins with the JPEG start marker; the index after the
    // media data stays whole.
    const std::string marker = "\xFF\xD8";
    auto picture = at;
    // Starting one past the last hit finds the next picture. Five rounds end on the fifth marker;
    // with fewer pictures the search reaches `end` and the copy is refused.
    for (int i = 0; i < 5 && picture != end; ++i) picture = std::search(picture + 1, end, marker.begin(), marker.end());
    if (picture == end) return false;
    // Overwritten in place, not cut off: the file keeps its length, so the offsets in the index
    // still point to the right places.
    std::fill(picture, end, '\0');
    return true;
  });
}

// The movie starts at byte `head`, so `offset` and `length` describe exactly the movie's bytes.
// The fixed seed makes a repeated call write the same pack.
Pack MakePack(const std::string& movie, std::size_t head, std::size_t tail) {
  Pack pack;
  pack.path = movie + "." + std::to_string(head) + "-" + std::to_string(tail) + ".pack";  // one per layout
  std::ifstream in(movie, std::ios::binary);
  std::vector<char> body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::mt19937 random(1234);
  std::vector<char> bytes;
  for (std::size_t i = 0; i < head; ++i) bytes.push_back(static_cast<char>(random()));
  bytes.insert(bytes.end(), body.begin(), body.end());
  for (std::size_t i = 0; i < tail; ++i) bytes.push_back(static_cast<char>(random()));
  const std::string temp = pack.path + ".tmp" + std::to_string(::getpid());
  std::ofstream(temp, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::filesystem::rename(temp, pack.path);
  pack.offset = head;
  pack.length = body.size();
  return pack;
}

// The byte at position n is n mod 256, so a reader can check what it got from any offset: position
// 300 holds 44.
std::string CountingFile(const std::string& name, std::size_t size) {
  const std::string path = Folder() + "/" + name;
  std::vector<char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i & 0xFF);
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  std::ofstream(temp, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::filesystem::rename(temp, path);
  return path;
}

std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  for (unsigned char c : utf8) out.push_back(c);  // test paths are ASCII
  return out;
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look, so a condition that came true during the final sleep still counts; with
  // `seconds` 0 this is the single check.
  return done();
}

std::uint64_t Hash(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace txmovie_test
