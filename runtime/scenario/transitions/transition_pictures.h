// The pictures of a scene transition: every part becomes an FX image item,
// every built-in rule a registered rule picture.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/effects/transition_pictures_service.h"
#include "runtime/scenario/transitions/scene_trans_definition.h"

namespace torvex {

/// The last drawn built-in pictures (at most 8), by kind, colour, seed and
/// frame. Main thread only; the pictures drawn ahead are drawn on a worker.
class BuiltinImageCache {
 public:
  static BuiltinImageCache& Instance();
  ~BuiltinImageCache();
  /// The picture, drawn on a miss; null for an unknown kind.
  const BgraPicture* Get(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frame);
  bool Contains(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frame);
  /// Frames 0 .. `count` - 1 as Get gives each (null where one cannot be
  /// drawn), all valid together: none of them leaves the cache before the
  /// next call that adds pictures. At most the cache's size.
  std::vector<const BgraPicture*> Frames(const std::string& kind, std::int32_t colour, std::int32_t seed,
                                         std::int32_t count);
  /// Draws the missing pictures of frames 0 .. `frames` - 1 side by side
  /// (one thread each), so that the Gets that follow find them.
  void Prepare(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frames);
  /// As Prepare, on a worker: the calls that follow take the pictures once
  /// drawn, and wait for them only when they ask for that kind, colour and
  /// seed before the worker is done. One drawing ahead at a time.
  void PrepareAhead(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frames);
  /// Draws the caption picture of the params on a worker, one at a time;
  /// nothing when one for the same caption is already drawn or drawing, or
  /// another is still drawing.
  void PrepareCaptionAhead(const SceneTransParams& params);
  /// The caption picture of the params: the one drawn ahead when it shows
  /// the same caption in the same font (waiting for the worker), else drawn
  /// here. A finished picture of another caption is dropped; one still
  /// drawing is left to its worker.
  void TakeCaption(const SceneTransParams& params, BgraPicture& out);
  /// Waits for the workers and drops every picture.
  void Clear();
  std::size_t Size() const { return m_entries.size(); }

 private:
  struct Entry {
    std::string kind;
    std::int32_t colour = 0, seed = 0, frame = 0;
    BgraPicture picture;
    std::uint64_t stamp = 0;
  };
  struct Ahead {
    std::vector<Entry> entries;
    std::vector<char> drawn;
    std::thread worker;
    std::atomic<bool> done{false};
  };
  /// What a caption picture shows, and in which font.
  struct CaptionLook {
    std::string text, position;
    std::int32_t size = 0, colour = 0, outline_colour = 0;
    bool outline = false;
    std::u16string face;
    bool operator==(const CaptionLook&) const = default;
  };
  struct CaptionAhead {
    CaptionLook look;
    SceneTransParams params;
    BgraPicture picture;
    std::thread worker;
    std::atomic<bool> done{false};
  };
  static CaptionLook LookOf(const SceneTransParams& params);
  /// Waits for the caption worker and hands over its job, or null.
  std::unique_ptr<CaptionAhead> JoinCaption();
  const BgraPicture* Insert(Entry entry);
  /// The cached picture, now the newest, or drawn and added; without taking
  /// the pictures drawn ahead. Null for an unknown kind.
  const BgraPicture* Lookup(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frame);
  /// The cached entry, without taking the pictures drawn ahead; null if none.
  Entry* Find(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frame);
  std::vector<Entry> MissingFrames(const std::string& kind, std::int32_t colour, std::int32_t seed,
                                   std::int32_t frames);
  void InsertDrawn(std::vector<Entry>& entries, const std::vector<char>& drawn);
  /// Takes the pictures drawn ahead when the worker is done, or waits for it
  /// when `wait` or when it draws this kind, colour and seed.
  void TakeAhead(bool wait, const std::string& kind = {}, std::int32_t colour = 0, std::int32_t seed = 0);
  std::list<Entry> m_entries;  ///< a picture stays where it is until it leaves
  std::uint64_t m_counter = 0;
  std::unique_ptr<Ahead> m_ahead;
  std::unique_ptr<CaptionAhead> m_caption;
};

bool GenerateBuiltinImage(const std::string& kind, std::int32_t colour, std::int32_t seed, std::int32_t frame,
                          BgraPicture& out);
/// Radiating lines from the centre on a transparent 1280x720 picture.
BgraPicture GenerateLinesFrame(std::int32_t colour, std::int32_t seed, std::int32_t frame);
/// The caption picture of the params' text in `face` (transparent when the
/// text is empty). Any thread.
void RenderCaptionImage(const SceneTransParams& params, const std::u16string& face, BgraPicture& out);

/// Makes the FX items (prefix + part index) and the built-in rule pictures of
/// a definition. Items made before a failure stay in `fx_names`; a missing
/// picture file is reported as `missing_text`, the file and the part.
bool PrepareTransitionPictures(const SceneTransDefinition& definition, const SceneTransParams& params,
                               const std::string& prefix, std::vector<std::string>& fx_names,
                               std::vector<std::string>& rule_names, std::string& error,
                               const std::string& missing_text = "画面遷移の絵が見つかりません: ");
/// Starts drawing, on a worker, the animated built-in pictures and the caption that a
/// scene_trans (mode 0) or scene_trans_in (mode 1) statement with these
/// arguments would make, so that its start finds them drawn.
void DrawSceneTransPicturesAhead(std::int32_t mode, const std::vector<std::string>& arguments);
/// Removes the FX items and rule pictures that a preparation made.
void RemoveTransitionPictures(std::vector<std::string>& fx_names, std::vector<std::string>& rule_names);

}  // namespace torvex
