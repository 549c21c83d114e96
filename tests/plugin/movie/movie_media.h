// Test movies made at test time with Debian's ffmpeg (testsrc2), kept short
// and small, in the build's temporary folder; packs that hold a movie between
// random bytes; and frame hashes of a whole decode.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace txmovie_test {

/// The movie `name` (made once per build folder; every caller of one name
/// passes the same arguments). `input` is the lavfi source, `output_args` the
/// encoder options. Empty when ffmpeg fails.
std::string Movie(const std::string& name, const std::string& input, const std::string& output_args);

/// Common movies: 64x48, 30 fps.
std::string Mp4(double seconds = 1.0);   ///< H.264, tagged BT.709
std::string Avi();                       ///< MPEG-4 part 2 in AVI
std::string AudioOnly();                 ///< AAC only, named .mp4
/// H.264 of 2 s whose header is whole but whose samples are random bytes:
/// it opens and reaches its end, and no picture ever comes out of it.
std::string NoPictureMp4();
/// Motion JPEG of 0.5 s (15 pictures) in a .mov whose pictures from the
/// fifth on are zero bytes: four pictures play, then the decoder refuses.
std::string BrokenAfterFourPicturesMov();

/// A pack: `head` random bytes, the movie, `tail` random bytes.
struct Pack {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
Pack MakePack(const std::string& movie, std::size_t head, std::size_t tail);

/// A file of `size` bytes 0, 1, 2, ... (mod 256).
std::string CountingFile(const std::string& name, std::size_t size);

std::u16string Wide(const std::string& utf8);

/// Polls `done` every few milliseconds until it holds or `seconds` pass.
bool WaitFor(const std::function<bool()>& done, int seconds = 30);

/// 64-bit FNV-1a of bytes.
std::uint64_t Hash(const std::vector<std::uint8_t>& bytes);

}  // namespace txmovie_test
