// The RPG shop: a buy / sell / exit menu, the goods or the bag with prices,
// the party's gold, a help line, an info window with the owned count and
// what each member would gain or lose from a piece of equipment, and a
// quantity dialog. Prices, limits and the trades come from the UI model;
// the screen decides the flow, the quantity limits, the layout and the
// sounds. Its result is the number of successful trades. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/game2d/ui/rpg_ui_model.h"
#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex::rpg {

class RpgDatabase;
struct RpgState;

enum class RpgShopMode : std::int32_t { Commands = 0, Buy = 1, Sell = 2, Quantity = 3, Closed = 4 };

class RpgShopScreen {
 public:
  /// A new model of the database and state, then Open; false for an
  /// unknown shop.
  bool OpenShop(const RpgDatabase* database, RpgState* state, const std::string& shop);
  bool Open(IRpgUiModel* useModel, const std::string& shop);
  void SetMode(RpgShopMode next);
  void RebuildList();
  void Close();
  void Relayout(std::int32_t screenWidth, std::int32_t screenHeight);
  void SetTextSize(std::int32_t size);
  void SetWindowSkin(const std::string& image, std::int32_t edge);
  /// One frame; false once the player has left.
  bool Update(const UiInputState& input, float dt, IRpgDrawContext* dc);
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t layer);
  void DrawInfo(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t layer);

  std::unique_ptr<IRpgUiModel> ownedModel;
  IRpgUiModel* model = nullptr;
  std::string shopId;
  std::string shopName;
  bool open = false;
  std::int32_t trades = 0;
  RpgShopMode mode = RpgShopMode::Closed;
  bool buying = true;
  std::int32_t textSize = 24;
  std::int32_t width = 0, height = 0;
  std::int32_t quantity = 1;
  std::int32_t maxQuantity = 1;
  std::vector<RpgUiEntry> goods;
  UiWindow commandWindow;
  UiMenuList commandList;
  UiWindow goldWindow, helpWindow, listWindow;
  UiMenuList goodsList;
  UiWindow infoWindow, quantityWindow;
  std::int32_t buyCursor = 0, sellCursor = 0;

 private:
  const RpgUiEntry* CurrentRow() const;
  std::string Currency();
  void UpdateQuantity(const UiInputState& input, IRpgDrawContext* dc);
};

}  // namespace torvex::rpg
