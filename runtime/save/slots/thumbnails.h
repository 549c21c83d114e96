// Save slot thumbnails: the last composed frame scaled down (or the author's
// override image), a pending capture taken before a save menu covers the
// screen, and the writes of thumbnails into slots. BGRA pixels, rows from the
// top. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct ShownFramePixels;
class SlotSaveBuffers;
struct ThumbnailOverride;
struct ScreenSnapshot;

constexpr int kDefaultThumbWidth = 320;
constexpr int kDefaultThumbHeight = 180;
constexpr int kSaveMenuThumbWidth = 304;
constexpr int kSaveMenuThumbHeight = 172;
/// The longest side a thumbnail may have.
constexpr int kMaxThumbSide = 2048;

/// width * height BGRA pixels; false for a side below 1 or above
/// kMaxThumbSide, or no picture.
bool CaptureThumbnail(int width, int height, std::vector<std::uint8_t>* pixels);
/// Sizes of 0 or less mean 320 x 180; the pending picture stays on failure.
bool CapturePendingThumbnail(int width, int height);
void ClearPendingThumbnail();
/// The picture SaveSlotThumbnail stores: a copy of the pending one with its
/// own size, else a new capture (sizes below 1 mean 320 x 180).
bool TakeSlotThumbnail(int width, int height, int* out_width, int* out_height, std::vector<std::uint8_t>* pixels);
/// Stores the pending picture when there is one, else a new capture; with
/// `buffers` the picture, the record and the file are theirs (emptied when
/// it ends).
bool SaveSlotThumbnail(int slot, int width, int height, SlotSaveBuffers* buffers = nullptr);
/// Always captures anew.
bool SaveSlotThumbnailNow(int slot, int width, int height);
/// The fixed image, else the first rule (in rule order, then name order)
/// whose pattern matches a shown name, else empty.
std::string PickThumbnailOverrideImage(const ThumbnailOverride& record, const std::vector<std::string>& shown);
/// Whole-name wildcard match: '*' any run, '?' one UTF-8 character, ASCII
/// case folded, '\' equals '/'.
bool ThumbnailPatternMatches(std::string_view pattern, std::string_view name);
/// Adds `name` and the names it answers to: each "+" piece, without its
/// extension and without its folders. A "<" name adds nothing.
void AddImageNameVariants(std::vector<std::string>* names, std::string_view name);
/// The names of the pictures on screen, with their variants: the event CG and
/// its layers, then the background layers in order, then the base background
/// again; what fades out is left out (but for that last name).
std::vector<std::string> CollectShownImageNames(const ScreenSnapshot& screen);
/// Fits the image into width x height keeping its aspect ratio, centred on
/// opaque black; area averaging composes it over black. False for a bad
/// size or a stride below width x 4.
bool FitThumbnailImage(const std::uint8_t* src, int src_width, int src_height, int src_stride, int width,
                       int height, std::vector<std::uint8_t>* out);
/// The author's override image (fixed, else the first rule matching a shown
/// image) fitted into width x height; false when none applies.
bool SaveThumbnailFromOverride(int width, int height, std::vector<std::uint8_t>* out);
/// Nearest-neighbour scaling of the frame into width x height BGRA pixels
/// with opaque alpha at `out`: row y and column x take the frame's row
/// y * frame height / height and column x * frame width / width.
void ScaleNearestToBgra(const ShownFramePixels& frame, int width, int height, std::uint8_t* out);

}  // namespace torvex
