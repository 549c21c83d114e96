// The message aids: player names, the message face with its link to the
// stands, the background movie request and the SCX1 visual-state chunk.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/api/host/message_aid_hooks.h"
#include "runtime/media/audio_channels.h"
#include "runtime/screens/character_state.h"
#include "runtime/text/bg_movie.h"
#include "runtime/text/message_face.h"
#include "runtime/text/message_window_extras.h"
#include "runtime/text/player_name.h"
#include "runtime/text/vertical_writing.h"

namespace torvex {
namespace {

// T and N keep the argument lists short. Numbers go in as doubles, even where a test means a slot,
// a flag or a size.
BuiltinValue T(const std::string& text) { return BuiltinValue::Text(text); }
BuiltinValue N(double n) { return BuiltinValue::Number(n); }

// object.method(args) through the shared binder, answered as text.
std::string Aid(const std::string& object, const std::string& method, BuiltinArgs args = {}) {
  // Preset to 1, so a method that leaves the result alone is answered with this value as text.
  BuiltinValue result = BuiltinValue::Number(1);
  // An EXPECT and not an ASSERT: gtest's fatal checks need a function returning void. After a
  // refused call the test goes on with whatever the result holds.
  EXPECT_TRUE(CallMessageAidMethod(object, method, args, &result)) << object << "." << method;
  return BuiltinValue::ToString(result);
}

// The aids are reached through global accessors, so their state and callbacks would leak from one
// test into the next. The fixture takes the installed callbacks out, puts counting ones in, and
// restores the old ones afterwards.
class MessageAidsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetPlayerName().ResetForTest();
    MessageFace& face = GetMessageFace();
    // Both callbacks are moved out before the reset, so the saved copies do not depend on what the
    // reset does to them.
    m_saved_change = std::move(face.onChange);
    m_saved_source = std::move(face.standSource);
    face.ResetForTest();
    face.onChange = [this] { ++m_face_changes; };
    // Answers from m_slots by reference, so a test can edit a slot at any time. The face sees the
    // edit when it next asks, for example in Refresh().
    face.standSource = [this](int slot, FaceStandSlot* out) {
      *out = m_slots[static_cast<std::size_t>(slot)];
      return true;
    };
    BgMovie& movie = GetBgMovie();
    m_saved_movie = std::move(movie.onChange);
    // The assignment replaces onChange along with the request, so the old callback is saved before
    // it and the counting one installed after it.
    movie = BgMovie();
    // Counts the change and still runs BgMovieWinHook, because the movie test checks BgMovieLayer
    // as well as the request.
    movie.onChange = [this] {
      ++m_movie_changes;
      BgMovieWinHook();
    };
    BgMovieLayer::Stop();
  }
  // The callbacks installed by SetUp capture this fixture, so they must be replaced before it is
  // destroyed; a later call would reach a dead object.
  void TearDown() override {
    GetPlayerName().ResetForTest();
    MessageFace& face = GetMessageFace();
    face.ResetForTest();
    face.onChange = std::move(m_saved_change);
    face.standSource = std::move(m_saved_source);
    GetBgMovie() = BgMovie();
    // Has to follow the assignment above, which would overwrite a callback restored earlier.
    GetBgMovie().onChange = std::move(m_saved_movie);
    BgMovieLayer::Stop();
  }
  // Fills the slot with a stand that is shown and not fading out. It tells the face nothing: a
  // test calls OnSpeaker(), Refresh() or a link method to see the effect.
  void ShowStand(int slot, const std::string& id, const std::string& path) {
    m_slots[static_cast<std::size_t>(slot)] = FaceStandSlot{true, false, id, path};
  }

  std::array<FaceStandSlot, MessageFace::kStandSlots> m_slots{};
  int m_face_changes = 0;
  int m_movie_changes = 0;
  std::function<void()> m_saved_change, m_saved_movie;
  std::function<bool(int, FaceStandSlot*)> m_saved_source;
};

// The default name serves until a name is set, then the set one wins. A well-formed tag with an
// unknown key expands to nothing.
TEST_F(MessageAidsTest, PlayerNameTagsExpand) {
  Aid("PlayerName", "setDefault", {T("hero"), T("Taro")});
  struct Case {
    const char* in;
    const char* out;
  };
  // 33 letters, one past the limit. The string must outlive the table below, which keeps only its
  // c_str() pointer.
  const std::string long_key = "<name=" + std::string(33, 'k') + ">!";
  const Case before_set[] = {{"<name=hero>-san", "Taro-san"}, {"<name=nobody>-san", "-san"}};
  for (const Case& c : before_set) EXPECT_EQ(ExpandPlayerNames(c.in), c.out) << c.in;
  Aid("PlayerName", "set", {T("hero"), T("Hanako")});
  const Case after_set[] = {
      {"<name=hero>-san", "Hanako-san"},
      {"a<name=he ro>b", "ab"},           // a bad key drops the tag
      {"a<name=hero", "a<name=hero"},     // no ">": stays
      {long_key.c_str(), long_key.c_str()},  // a key past 32 bytes: stays
      {"<name=>x", "x"},
      {"<name", "<name"},
  };
  for (const Case& c : after_set) EXPECT_EQ(ExpandPlayerNames(c.in), c.out) << c.in;
  EXPECT_EQ(Aid("PlayerName", "expand", {T("<name=hero>")}), "Hanako");
  // The reverse look-up, from a shown name back to its tag.
  EXPECT_EQ(FindPlayerNameKey("Hanako"), "<name=hero>");
  EXPECT_EQ(FindPlayerNameKey("Taro"), "");  // the default is overruled by the set name
}

TEST_F(MessageAidsTest, PlayerNamesAreCleaned) {
  // The call answers "1" although cleaning leaves nothing of the name; isSet shows that none was
  // stored.
  EXPECT_EQ(Aid("PlayerName", "set", {T("hero"), T(" \xE3\x80\x80 \xE3\x80\x80")}), "1");
  EXPECT_EQ(Aid("PlayerName", "isSet", {T("hero")}), "0");
  Aid("PlayerName", "setDefault", {T("hero"), T("Taro")});
  Aid("PlayerName", "set", {T("hero"), T("  ")});
  EXPECT_EQ(Aid("PlayerName", "isSet", {T("hero")}), "0");
  EXPECT_EQ(Aid("PlayerName", "get", {T("hero")}), "Taro");

  // 70 letters are cut to 64, the same ceiling that setMaxLength is held to below.
  Aid("PlayerName", "set", {T("hero"), T(std::string(70, 'a'))});
  EXPECT_EQ(PlayerName::Get("hero"), std::string(64, 'a'));
  // Characters are removed, not whole tags: the line feed and the angle brackets go, while "b" and
  // "/b" stay. A stored name therefore cannot bring a tag of its own into the text.
  Aid("PlayerName", "set", {T("hero"), T("Ta\nro<b>!</b>")});
  EXPECT_EQ(PlayerName::Get("hero"), "Tarob!/b");
  Aid("PlayerName", "set", {T("bad key"), T("x")});
  // Still just "hero": the refused key added no entry.
  EXPECT_TRUE(GetPlayerName().names.size() == 1);

  // Broken UTF-8: a stray continuation byte and a cut lead byte are dropped;
  // a sequence running past the end stops the walk.
  EXPECT_EQ(CleanPlayerName("\x80" "a\xE3" "b\xE3\x81\x82", 10), "ab\xE3\x81\x82");
  EXPECT_EQ(CleanPlayerName("ab\xE3\x81", 10), "ab");
  // The limit counts characters, not bytes: three characters of three bytes each, cut to 2, leave
  // six bytes.
  EXPECT_EQ(CleanPlayerName("\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", 2), "\xE3\x81\x82\xE3\x81\x84");

  // The length is held to 1..64, so 0 becomes 1 and 100 becomes 64. Without an argument it is 12,
  // and a number given as text is converted.
  const std::pair<BuiltinArgs, int> lengths[] = {{{N(0)}, 1}, {{N(100)}, 64}, {{}, 12}, {{T("20")}, 20}};
  for (const auto& [args, expected] : lengths) {
    Aid("PlayerName", "setMaxLength", args);
    EXPECT_EQ(GetPlayerName().maxLength, expected);
  }
  // A width of 0 and a height of -5 are not taken over; the panel measures 720 by 150.
  Aid("PlayerName", "setPanel", {T("panel"), N(1), N(2), N(0), N(-5)});
  EXPECT_EQ(GetPlayerName().panelWidth, 720);
  EXPECT_EQ(GetPlayerName().panelHeight, 150);
}

TEST_F(MessageAidsTest, FaceNamesResolveThroughBindings) {
  MessageFace& face = GetMessageFace();
  Aid("MessageFace", "bind", {T("Alice"), T("face/alice_"), T("")});
  face.OnSpeaker("Alice");
  // No speaker is given, so the current one counts: Alice's prefix "face/alice_" plus "smile".
  Aid("MessageFace", "show", {T("smile")});
  EXPECT_EQ(Aid("MessageFace", "getFile"), "face/alice_smile");
  EXPECT_EQ(face.manualFaceName, "smile");
  // The named speaker overrules the current one. Bob has no binding, so the plain name goes under
  // "face/".
  Aid("MessageFace", "show", {T("smile"), T("Bob")});
  EXPECT_EQ(face.faceFile, "face/smile");
  // A name that already holds a slash is taken as a path, without Alice's prefix.
  Aid("MessageFace", "show", {T("ev/smile")});
  EXPECT_EQ(face.faceFile, "ev/smile");
  Aid("MessageFace", "hide");
  EXPECT_EQ(Aid("MessageFace", "isVisible"), "0");

  // A binding written for a player-name tag serves the name the player typed.
  Aid("MessageFace", "bind", {T("<name=hero>"), T("face/hero_"), T("")});
  PlayerName::Set("hero", "Kei");
  EXPECT_EQ(face.ResolveFaceFile("joy", "Kei"), "face/hero_joy");

  // A plain face name re-resolves for the next speaker of the line.
  face.OnSpeaker("");
  ShowMessageFace("smile");  // the face command before the line
  EXPECT_EQ(face.faceFile, "face/smile");
  face.OnSpeaker("Alice");
  EXPECT_EQ(face.faceFile, "face/alice_smile");
}

TEST_F(MessageAidsTest, LinkedFaceFollowsTheSpeakersStand) {
  MessageFace& face = GetMessageFace();
  // The four numbers are the crop of the stand picture: x, y, width and height.
  Aid("MessageFace", "bindStand", {T("Alice"), T("alice_base"), N(100), N(40), N(200), N(200)});
  Aid("MessageFace", "setLink", {N(1)});
  // Stand ids match without regard to case. The path holds a slash, so it follows "@stand/"
  // unchanged; a path without one gets the stand's id in front, as with slot 5 below.
  ShowStand(3, "ALICE_BASE", "chara/alice_smile");
  face.OnSpeaker("Alice");
  EXPECT_EQ(face.faceFile, "@stand/chara/alice_smile");
  EXPECT_EQ(GetSpeakerFocus().speaker, "alice_base");
  StandCrop crop;
  ASSERT_TRUE(face.GetStandCrop("alice_smile", &crop));  // through the base "alice"
  EXPECT_EQ(crop.x, 100);
  EXPECT_EQ(crop.height, 200);
  EXPECT_FALSE(face.GetStandCrop("bob_smile", &crop));

  ShowStand(5, "alice_base", "alice_angry");  // the higher slot wins
  face.Refresh();
  EXPECT_EQ(face.faceFile, "@stand/alice_base/alice_angry");
  // A stand that is fading out no longer counts, so the choice falls back to slot 3.
  m_slots[5].fadingOut = true;
  face.Refresh();
  EXPECT_EQ(face.faceFile, "@stand/chara/alice_smile");
  ShowStand(3, "alice_casual", "alice_c");  // only the same base remains
  face.Refresh();
  EXPECT_EQ(face.faceFile, "@stand/alice_casual/alice_c");

  // A face-prefix binding names the part after "+" and its last word.
  Aid("MessageFace", "bind", {T("Alice"), T("face/a_"), T("alice_base")});
  ShowStand(3, "alice_base", "chara/body+alice_smile");
  face.Refresh();
  // "alice_smile" is the part after "+" and "smile" its last word. Each is put behind the prefix
  // "face/a_", and the two candidates are joined by "|", the fuller name first.
  EXPECT_EQ(face.faceFile, "face/a_alice_smile|face/a_smile");
  EXPECT_EQ(SplitFaceCandidates("|a||b|"), (std::vector<std::string>{"a", "b"}));

  // No stand any more: the face goes.
  m_slots[3] = FaceStandSlot{};
  face.Refresh();
  EXPECT_EQ(face.faceFile, "");
}

TEST_F(MessageAidsTest, HandSetFacesAndTheLinkDefault) {
  MessageFace& face = GetMessageFace();
  Aid("MessageFace", "bindStand", {T("Alice"), T("alice_base")});
  ShowStand(0, "alice_base", "alice_smile");
  face.OnSpeaker("Alice");
  EXPECT_EQ(face.faceFile, "");  // not linked yet

  // The default follows while the link equals it; a link set by hand stays.
  Aid("MessageFace", "setLinkDefault", {N(1)});
  EXPECT_EQ(Aid("MessageFace", "isLinked"), "1");
  EXPECT_EQ(face.faceFile, "@stand/alice_base/alice_smile");
  // Link and default are both 1 here, so the link follows the default down to 0. After setLink(1)
  // they differ, and the next setLinkDefault leaves the link alone.
  Aid("MessageFace", "setLinkDefault", {N(0)});
  EXPECT_EQ(Aid("MessageFace", "isLinked"), "0");
  Aid("MessageFace", "setLink", {N(1)});
  Aid("MessageFace", "setLinkDefault", {N(0)});
  EXPECT_EQ(Aid("MessageFace", "isLinked"), "1");

  // Hidden by hand, then linked on the same line: the linked face returns.
  Aid("MessageFace", "hide");
  EXPECT_EQ(face.faceFile, "");
  // The link is already on, yet setting it again still ends the hand-made hiding.
  Aid("MessageFace", "setLink", {N(1)});
  EXPECT_EQ(face.faceFile, "@stand/alice_base/alice_smile");
  EXPECT_FALSE(face.manualFace);

  // A hand-set face stays for the speaker's next lines while the stand holds.
  Aid("MessageFace", "show", {T("ev/special")});
  face.OnSpeaker("Alice");
  face.OnSpeaker("Alice");
  EXPECT_EQ(face.faceFile, "ev/special");
  // A new picture on the speaker's stand ends the hand-set face, and the linked one takes over.
  ShowStand(0, "alice_base", "alice_angry");
  face.Refresh();
  EXPECT_EQ(face.faceFile, "@stand/alice_base/alice_angry");

  face.Reset();
  EXPECT_EQ(face.faceFile, "");
  EXPECT_FALSE(face.linked);  // back to the default
  EXPECT_FALSE(GetSpeakerFocus().speaker_set);
}

TEST_F(MessageAidsTest, BackgroundMovieRequests) {
  // Later counts are compared with this value, so movies started by earlier tests do not matter.
  const int starts = BgMovieLayer::StartCount();
  // Layers are held to 0..19, so 25 is stored as 19. That is why the next request, for 19, counts
  // as identical.
  Aid("BgMovie", "play", {T("water"), N(25), N(1)});
  EXPECT_EQ(GetBgMovie().layer, 19);
  Aid("BgMovie", "play", {T("water"), N(19), N(1)});  // identical: not restarted
  EXPECT_EQ(BgMovieLayer::StartCount(), starts + 1);
  EXPECT_EQ(m_movie_changes, 1);
  EXPECT_TRUE(BgMovieLayer::State().playing);
  // The changed layer makes this a new start. The loop argument is left out, and the movie still
  // loops, as the check after the stop shows.
  Aid("BgMovie", "play", {T("water"), N(-3)});
  EXPECT_EQ(GetBgMovie().layer, 0);
  EXPECT_EQ(BgMovieLayer::StartCount(), starts + 2);

  Aid("BgMovie", "play", {T(""), N(7), N(0)});  // an empty name stops, keeping layer and loop
  EXPECT_EQ(Aid("BgMovie", "isPlaying"), "0");
  EXPECT_EQ(GetBgMovie().layer, 0);
  EXPECT_TRUE(GetBgMovie().loop);
  EXPECT_FALSE(BgMovieLayer::State().playing);
  const int changes = m_movie_changes;
  Aid("BgMovie", "stop");
  // Stopping what is already stopped does not run the callback.
  EXPECT_EQ(m_movie_changes, changes);
  BuiltinValue unused;
  // Called directly, since Aid() would report the refusal as a failure.
  EXPECT_FALSE(CallMessageAidMethod("BgMovie", "pause", {}, &unused));
  EXPECT_TRUE(IsMessageAidObjectName("Vertical"));
}

// Little-endian chunk writer for hand-made chunks.
struct ChunkBytes {
  std::vector<std::uint8_t> b;
  // Low byte first, so 5 becomes the bytes 5 and 0. Returning the object lets a whole chunk be
  // chained in one expression, ending in a copy of b.
  ChunkBytes& U16(unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  // A 16-bit length and then the bytes, with no terminator; strings must stay below 65536 bytes.
  ChunkBytes& Str(const std::string& s) {
    U16(static_cast<unsigned>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
};

TEST_F(MessageAidsTest, ChunkRoundTripsVersionFive) {
  MessageFace& face = GetMessageFace();
  face.linked = true;
  face.speaker = "Alice";
  face.ShowManual("face/alice_smile", "Alice");
  BgMovie::Play("movie/sea", 4, true);
  // Set in the reverse of their written order: the cut at the end of this test loses "zed" and
  // keeps "hero", so names are stored sorted by key.
  PlayerName::Set("zed", "Z");
  PlayerName::Set("hero", "Kei");
  const std::vector<std::uint8_t> chunk = WriteMessageAidChunk();
  ASSERT_EQ(chunk[0], 5);

  // Clears the live state first, so that what is checked after the read can only come from the
  // chunk.
  ResetMessageAids();
  EXPECT_TRUE(GetPlayerName().names.empty());
  EXPECT_EQ(face.faceFile, "");
  ASSERT_TRUE(ReadMessageAidChunk(chunk.data(), chunk.size()));
  EXPECT_EQ(face.faceFile, "face/alice_smile");
  EXPECT_TRUE(face.linked);
  EXPECT_TRUE(face.manualFace);
  EXPECT_FALSE(face.manualThisLine);
  EXPECT_EQ(face.manualSpeaker, "Alice");
  EXPECT_EQ(face.speaker, "Alice");
  EXPECT_EQ(GetBgMovie().movieName, "movie/sea");
  EXPECT_EQ(GetBgMovie().layer, 4);
  EXPECT_EQ(PlayerName::Get("hero"), "Kei");
  EXPECT_EQ(PlayerName::Get("zed"), "Z");

  // Cut inside the name list: the entries before the cut survive.
  const std::vector<std::uint8_t> cut(chunk.begin(), chunk.end() - 2);
  // A read replaces the names and does not merge them, so the "zed" restored above is gone.
  ASSERT_TRUE(ReadMessageAidChunk(cut.data(), cut.size()));
  EXPECT_EQ(PlayerName::Get("hero"), "Kei");
  EXPECT_EQ(PlayerName::Get("zed"), "");
}

TEST_F(MessageAidsTest, OlderAndCorruptChunks) {
  MessageFace& face = GetMessageFace();
  // Set beforehand to show that a chunk without a name list empties the names, and that one
  // without a link field takes the link from the default.
  PlayerName::Set("hero", "Kei");
  face.linkDefault = true;
  // Version 2 holds the face, the movie, the layer (3) and the loop flag (0).
  const std::vector<std::uint8_t> v2 = ChunkBytes().U16(2).Str("face/a").Str("movie/b").U16(3).U16(0).b;
  ASSERT_TRUE(ReadMessageAidChunk(v2.data(), v2.size()));
  EXPECT_EQ(face.faceFile, "face/a");
  EXPECT_TRUE(face.manualFace && face.manualThisLine);
  EXPECT_TRUE(face.linked);  // the default
  EXPECT_EQ(GetBgMovie().movieName, "movie/b");
  EXPECT_FALSE(GetBgMovie().loop);
  EXPECT_FALSE(GetVerticalWriting().on);
  EXPECT_TRUE(GetPlayerName().names.empty());

  // Version 1: the face only, and the movie stops. Version 9 reads as 5.
  const std::vector<std::uint8_t> v1 = ChunkBytes().U16(1).Str("face/c").b;
  ASSERT_TRUE(ReadMessageAidChunk(v1.data(), v1.size()));
  EXPECT_EQ(face.faceFile, "face/c");
  EXPECT_EQ(GetBgMovie().movieName, "");
  // Two empty paths, five zeros beginning with layer and loop, two strings of which the second is
  // the speaker, then a count of 1 and the pair "k", "v".
  const std::vector<std::uint8_t> v9 =
      ChunkBytes().U16(9).Str("").Str("").U16(0).U16(0).U16(0).U16(0).U16(0).Str("").Str("Bob").U16(1).Str("k").Str("v").b;
  ASSERT_TRUE(ReadMessageAidChunk(v9.data(), v9.size()));
  EXPECT_EQ(face.speaker, "Bob");
  EXPECT_EQ(PlayerName::Get("k"), "v");

  // Unsafe paths are dropped, not loaded.
  const std::vector<std::uint8_t> unsafe = ChunkBytes().U16(2).Str("../face/a").Str("/abs/movie").U16(0).U16(1).b;
  // The read still succeeds: a bad path costs its own field, not the whole load.
  ASSERT_TRUE(ReadMessageAidChunk(unsafe.data(), unsafe.size()));
  EXPECT_EQ(face.faceFile, "");
  EXPECT_EQ(GetBgMovie().movieName, "");

  // Refused chunks change nothing.
  face.ShowManual("face/keep", "");
  // No bytes, half a version number, version 0, a face length of 10 with nothing behind it, and no
  // face at all. Damage behind a complete face does not refuse a chunk, as the shortened name list
  // shows.
  const std::vector<std::vector<std::uint8_t>> refused = {
      {}, {5}, ChunkBytes().U16(0).Str("face/x").b, ChunkBytes().U16(5).U16(10).b, ChunkBytes().U16(3).b};
  for (const std::vector<std::uint8_t>& bytes : refused) {
    EXPECT_FALSE(ReadMessageAidChunk(bytes.data(), bytes.size()));
    EXPECT_EQ(face.faceFile, "face/keep");
  }
}

// The background movie a load looks up before the fade: the one the chunk
// would play, for whole, damaged and short chunks alike, and nothing is
// played by the look-up itself.
TEST_F(MessageAidsTest, BackgroundMovieOfAChunkIsTheOneItWouldPlay) {
  BgMovie::Play("movie/sea", 4, true);
  const std::vector<std::uint8_t> written = WriteMessageAidChunk();
  const std::vector<std::uint8_t> v2 = ChunkBytes().U16(2).Str("face/a").Str("movie/b").U16(3).U16(1).b;
  // Announces seven bytes for the movie but supplies three.
  std::vector<std::uint8_t> cut_in_movie = ChunkBytes().U16(2).Str("face/a").U16(7).b;
  cut_in_movie.insert(cut_in_movie.end(), {'m', 'o', 'v'});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> chunk;
    const char* movie;
  };
  // Version 2 ends in layer and loop, two bytes each, so dropping 2 bytes loses the loop and
  // dropping 4 loses both. Either way there is no movie to play, although its name is whole.
  const std::vector<Case> cases = {
      {"written", written, "movie/sea"},
      {"version 2", v2, "movie/b"},
      {"version 2 without its loop", std::vector<std::uint8_t>(v2.begin(), v2.end() - 2), ""},
      {"version 2 without its layer", std::vector<std::uint8_t>(v2.begin(), v2.end() - 4), ""},
      {"cut inside the movie", cut_in_movie, ""},
      {"version 1", ChunkBytes().U16(1).Str("face/c").Str("movie/b").U16(0).U16(0).b, ""},
      {"unsafe movie", ChunkBytes().U16(2).Str("").Str("../movie/b").U16(0).U16(0).b, ""},
      {"face past the end", ChunkBytes().U16(2).U16(50).Str("movie/b").b, ""},
      {"version 0", ChunkBytes().U16(0).Str("").Str("movie/b").U16(0).U16(0).b, ""},
      {"one byte", {2}, ""},
      {"empty", {}, ""},
  };
  for (const Case& c : cases) {
    // A known movie is playing before each case, and the count is taken after it starts, so a
    // look-up that touched the request would show.
    BgMovie::Play("movie/keep", 1, false);
    const int changes = m_movie_changes;
    EXPECT_EQ(BgMovieOfMessageAidChunk(c.chunk.data(), c.chunk.size()), c.movie) << c.name;
    EXPECT_EQ(GetBgMovie().movieName, "movie/keep") << c.name;
    EXPECT_EQ(m_movie_changes, changes) << c.name;
    // The read changes the state, so it comes last. Where it is refused, "movie/keep" stays and
    // there is nothing to compare.
    if (ReadMessageAidChunk(c.chunk.data(), c.chunk.size())) EXPECT_EQ(GetBgMovie().movieName, c.movie) << c.name;
  }
  // A null pointer gives an empty name even with a size that is not zero.
  EXPECT_EQ(BgMovieOfMessageAidChunk(nullptr, 4), "");
}

}  // namespace
}  // namespace torvex
