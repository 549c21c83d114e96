#include "runtime/plugins/genre_script_methods.h"

#include <array>

#include "plugin/include/kasgenre2d.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/plugins/genre_plugin_loader.h"

namespace torvex {
namespace {

// The call entry of each genre table, in table order (Idle, Explore, Rhythm,
// Dungeon, Defense, Puzzle, Cards, Physics2D): the last entry of its minimum
// size.
constexpr std::array<std::size_t, kGenreKinds> kCallEntries = {20, 20, 21, 25, 21, 14, 19, 13};

std::array<bool, kGenreKinds>& MissingNoticeGiven() {
  static std::array<bool, kGenreKinds> given{};
  return given;
}

bool AnswerWithoutPlugin(Genre genre, const std::string& full_name, Game2DScriptBinding::Value& out) {
  bool& given = MissingNoticeGiven()[static_cast<std::size_t>(genre)];
  if (full_name != "Physics2D.isAvailable" && !given) {
    given = true;
    Game2DLog(full_name + ": この版のエンジンでは使えません（kasgenre2d.dll を読めません）");
  }
  return out.SetNumber(0);
}

}  // namespace

namespace {

// The one forwarding handler of each genre namespace.
template <Genre kGenre>
bool GenreNamespaceHandler(const std::string& fullName, const std::vector<Game2DScriptBinding::Value>& args,
                           Game2DScriptBinding::Value& out) {
  return CallGenreMethod(kGenre, fullName, args, out);
}

struct GenreNamespace {
  Genre genre;
  Game2DScriptBinding::Handler handler;
};

constexpr GenreNamespace kGenreNamespaces[] = {
    {Genre::kPuzzle, &GenreNamespaceHandler<Genre::kPuzzle>},
    {Genre::kCards, &GenreNamespaceHandler<Genre::kCards>},
    {Genre::kDefense, &GenreNamespaceHandler<Genre::kDefense>},
    {Genre::kDungeon, &GenreNamespaceHandler<Genre::kDungeon>},
    {Genre::kRhythm, &GenreNamespaceHandler<Genre::kRhythm>},
    {Genre::kExplore, &GenreNamespaceHandler<Genre::kExplore>},
    {Genre::kIdle, &GenreNamespaceHandler<Genre::kIdle>},
    {Genre::kPhysics2D, &GenreNamespaceHandler<Genre::kPhysics2D>},
};

}  // namespace

void AddGenreNamespaceRows(Game2DScriptBinding::Registry& registry) {
  for (const GenreNamespace& space : kGenreNamespaces) {
    const std::string prefix = std::string(GenreObjectName(space.genre)) + ".";
    for (const std::string& name : GenreMethodNames(space.genre)) registry.Insert(prefix + name, space.handler);
  }
}

bool CallGenreMethod(Genre genre, const std::string& full_name, const std::vector<Game2DScriptBinding::Value>& args,
                     Game2DScriptBinding::Value& out) {
  const GenreFunctionTable* table = LoadedGenreTable(genre);
  if (table == nullptr) return AnswerWithoutPlugin(genre, full_name, out);

  const std::string prefix = std::string(GenreObjectName(genre)) + ".";
  const std::string method =
      full_name.compare(0, prefix.size(), prefix) == 0 ? full_name.substr(prefix.size()) : full_name;
  std::vector<GenreValue> values(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    values[i].kind = args[i].isString ? 1 : 0;
    values[i].number = args[i].isString ? 0 : args[i].number;
    values[i].text = args[i].isString ? args[i].text.c_str() : nullptr;
  }
  GenreValue result{};
  const auto call = GenreEntry<GenreCallMethodFn>(table, kCallEntries[static_cast<std::size_t>(genre)]);
  if (call(method.c_str(), values.empty() ? nullptr : values.data(), static_cast<std::uint32_t>(values.size()),
           &result) == 0) {
    return false;
  }
  return result.kind != 0 ? out.SetString(result.text == nullptr ? "" : result.text) : out.SetNumber(result.number);
}

void ResetGenreScriptNoticesForTest() { MissingNoticeGiven().fill(false); }

}  // namespace torvex
