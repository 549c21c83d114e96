// Typed wrappers around the genre plug-in's table entries for the save code,
// the 2D host and the free world, and the glue of the genre save chunks.
// Every wrapper finds its genre's table first: resident ones only while the
// plug-in is bound, loading ones after LoadGenrePlugin. Without the plug-in
// they do nothing and answer false. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/plugins/genre_method_names.h"
#include "runtime/plugins/genre_save_chunks.h"

namespace torvex {

class IRpgDrawContext;
struct Game2DStepInput;
struct Game2DWorldEvent;
struct Game2DWorldPad;
struct Game2DWorldPointer;

inline constexpr std::uint32_t kCardsChunkTag = GenreChunkTagOf("CRD1");
inline constexpr std::uint32_t kDefenseChunkTag = GenreChunkTagOf("TDF1");
inline constexpr std::uint32_t kDungeonChunkTag = GenreChunkTagOf("DGN1");
inline constexpr std::uint32_t kPhysics2DChunkTag = GenreChunkTagOf("PHY1");
inline constexpr std::uint32_t kPuzzleChunkTag = GenreChunkTagOf("PZL1");

/// Registers the five genre chunks with their ready predicates and readers
/// (done once while the program starts; again after a test removed one).
void RegisterGenreSaveChunks();

// Ready predicates: the plug-in is bound and has the genre's table.
bool CardsChunkReady();
bool DefenseChunkReady();
bool DungeonChunkReady();
bool Physics2DChunkReady();
bool PuzzleChunkReady();

// Readers of the replay: up to 64 MiB to a bound genre, else nothing.
void ReplayCardsChunk(const std::uint8_t* data, std::uint64_t length);
void ReplayDefenseChunk(const std::uint8_t* data, std::uint64_t length);
void ReplayDungeonChunk(const std::uint8_t* data, std::uint64_t length);
void ReplayPuzzleChunk(const std::uint8_t* data, std::uint64_t length);
/// A refused non-empty chunk is held again with a mark.
void ReplayPhysics2DChunk(const std::uint8_t* data, std::uint64_t length);

/// The restore of a loaded save (resident): the genre of a "CRD1", "DGN1",
/// "PZL1" or "TDF1" chunk receives (data, length), or (null, 0) when there is
/// none, it is empty or longer than 64 MiB. False for another tag.
bool RestoreGenreChunk(std::uint32_t tag, const std::uint8_t* data, std::uint64_t length);
/// Physics2D entry 9: 1 without the plug-in or table, else the sign of its
/// answer (0 = refused).
int RestorePhysics2DChunk(const std::uint8_t* data, std::uint64_t length);
/// The "PHY1" chunk of a loaded save (null when none): refused bytes are
/// held with a mark; over 64 MiB the genre gets an empty state.
void ReadPhy1Block(const std::uint8_t* data, std::uint64_t length);
/// The payload a bound genre writes for one of the five tags; false when
/// the genre is not there or writes nothing.
bool WriteGenreChunk(std::uint32_t tag, std::vector<std::uint8_t>* out);

/// The free-mode draw of Physics2D: entry 14 with dt when the table is at
/// least 120 bytes and has it, else entry 5.
void DrawPhysics2D(float dt);
/// Opens the Dungeon (entry 12) or Defense (entry 11) screen; false with
/// the reason in *error.
bool OpenDungeonScreen(std::string* error);
bool OpenDefenseScreen(std::string* error);

// --- the 2D host's calls; load on demand unless said otherwise -----------

/// The yes/no questions the 2D host asks a genre. A genre without such an
/// entry answers false.
enum class GenreQuery {
  kEndNeeded,        ///< Game2D.end ends the genre also while it is not active
  kHudShown,         ///< Explore: the host's HUD drawing asks it
  kScreenShown,      ///< the draw pass draws the screen, the step steps it
  kHoldsInput,       ///< the lower layers get zero input
  kTakesRealInput,   ///< Explore: its step gets the real input in free mode
  kWithholdsInput,   ///< Rhythm: the genres stepped after it get none
  kNeedsStep,        ///< Rhythm, Dungeon, Defense: the step runs the screen step
  kTakesMenuButton,  ///< Rhythm: the pause screen stays closed
  kScreenMayOpen,    ///< Dungeon, Defense: the menu button in free mode
  kScreenOpen,       ///< Dungeon: not opened twice, input withheld
  kOpeningAllowed,   ///< Dungeon, Defense
  kBlocksSaving,     ///< the mid-conversation save policy
};
bool AskGenre(Genre genre, GenreQuery query);

/// Moments of the 2D host a genre is told about; a genre without the entry
/// is not told.
enum class GenreSignal {
  kRunStart,    ///< Idle, Rhythm: the start of Game2D.run
  kRebuilt,     ///< a mode restored from a save has been rebuilt
  kMenuButton,  ///< Explore: the menu button in free mode
};
void SignalGenre(Genre genre, GenreSignal signal);

/// The reset of the 2D host's genres: Idle, Explore and Rhythm load on
/// demand, the others act only while bound.
void ResetGenre(Genre genre);
/// Game2D.end; the genres that draw a last frame get the draw record over
/// `draw` (null when the host has no context).
void EndGenre(Genre genre, IRpgDrawContext* draw);
/// After a quick load (only while bound).
void NotifyDungeonQuickLoaded();

/// One step of the free world as the genres beside it see it.
struct GenreWorldStep {
  float dt = 0;
  const Game2DWorldPad* pad = nullptr;          ///< null: all zero
  const Game2DWorldPointer* pointer = nullptr;  ///< null: all zero
  bool inputWithheld = false;
  std::vector<Game2DWorldEvent>* events = nullptr;  ///< the world's event list
  double* elapsed = nullptr;  ///< the frame profile; the plug-in may add its time
};
/// The world step of the genre (Idle's event names become events at 0, 0;
/// Puzzle and Cards clear the list first).
void StepGenreWorld(Genre genre, const GenreWorldStep& step);
/// Puzzle and Cards: the events of their first world entry, the list
/// cleared first.
void CollectGenreWorldEvents(Genre genre, float dt, std::vector<Game2DWorldEvent>* events);

/// One step of a genre's screen.
struct GenreScreenStep {
  float dt = 0;
  const Game2DStepInput* input = nullptr;  ///< null: the host withholds input
  IRpgDrawContext* draw = nullptr;
  bool freeMode = false;                       ///< Explore
  std::vector<std::string>* events = nullptr;  ///< event words (Idle, Explore, Dungeon, Defense)
};
/// The screen step of Idle, Explore, Rhythm, Dungeon, Defense or Cards.
/// Rhythm and Cards answer an event text in *text, Rhythm a flag in *flag
/// (each cleared first; either may be null).
void StepGenreScreen(Genre genre, const GenreScreenStep& step, std::string* text = nullptr, bool* flag = nullptr);

}  // namespace torvex
