// The RPG shop: layout, modes, the quantity dialog, trades and drawing.
#include "runtime/genres/rpg/rpg_shop_screen.h"

#include <algorithm>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/genres/rpg/rpg_ui_db_model.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {
namespace {

// Colours are written 0xRRGGBB and packed for the draw context.
constexpr std::uint32_t kShopWhite = 0xFFFFFFFFu;
const std::uint32_t kShopLabel = PackRgbAlpha(0x80D0FFu, 1.0f);
const std::uint32_t kShopGain = PackRgbAlpha(0xFFE080u, 1.0f);
const std::uint32_t kShopLoss = PackRgbAlpha(0x8080FFu, 1.0f);

// An alpha of 128 / 255, about half, marks party members who cannot use the piece.
std::uint32_t ShopGrey() { return PackRgbAlpha(0xB0B0B0u, 128.0f / 255.0f); }

}  // namespace

// Builds a model over the database and the state, keeps it, and opens the shop through it. The
// assignment destroys the previous owned model, so the model pointer must not be used until Open
// has replaced it. After a successful open the caller runs Update and Draw until Update answers
// false.
bool RpgShopScreen::OpenShop(const RpgDatabase* database, RpgState* state, const std::string& shop) {
  ownedModel = std::make_unique<RpgUiDbModel>(database, state, nullptr);
  return Open(ownedModel.get(), shop);
}

bool RpgShopScreen::Open(IRpgUiModel* useModel, const std::string& shop) {
  // A model from outside is not owned and must outlive its use here. The comparison keeps the
  // model OpenShop has just made and drops an older one when another is passed in.
  if (useModel != ownedModel.get()) ownedModel.reset();
  model = useModel;
  shopId = shop;
  trades = 0;
  open = false;
  std::vector<RpgUiEntry> ignored;
  // Only the shop's name is wanted at this point; SetMode fetches the goods when a list is
  // entered. An unknown shop leaves the screen closed, even if it was open before.
  if (model == nullptr || !model->ListShopGoods(shopId, &shopName, &ignored)) {
    mode = RpgShopMode::Closed;
    return false;
  }
  open = true;
  buyCursor = 0;
  sellCursor = 0;
  // Gives the windows a size before the first frame; Update lays them out again when the draw
  // context's size differs.
  if (width <= 0 || height <= 0) Relayout(1280, 720);
  // Update compares the keys buy, sell and exit, so the labels may change freely but the keys may
  // not.
  commandList.SetItems({{ResolveUiTerm(model, "shop_buy"), {}, {}, true, "buy"},
                        {ResolveUiTerm(model, "shop_sell"), {}, {}, true, "sell"},
                        {ResolveUiTerm(model, "shop_exit"), {}, {}, true, "exit"}});
  commandList.SetCursor(0);
  commandWindow.Open();
  goldWindow.Open();
  helpWindow.Open();
  SetMode(RpgShopMode::Commands);
  return true;
}

void RpgShopScreen::SetTextSize(std::int32_t size) {
  // A size of 0 or less falls back to 24. The layout is redone only when a screen size is known;
  // otherwise Open does it.
  textSize = size > 0 ? size : 24;
  if (width > 0 && height > 0) Relayout(width, height);
}

void RpgShopScreen::SetWindowSkin(const std::string& image, std::int32_t edge) {
  for (UiWindow* window : {&commandWindow, &goldWindow, &helpWindow, &listWindow, &infoWindow, &quantityWindow}) {
    window->SetSkin(image, edge);
  }
}

// Places the windows from the top down, each from the one before. For 1280 x 720 and text size 24,
// row is 36, e 1248 and cw 272: the command window is 968 wide and ends at 984, and the gold
// window starts at 992, after the 8 pixel gap.
void RpgShopScreen::Relayout(std::int32_t screenWidth, std::int32_t screenHeight) {
  width = screenWidth;
  height = screenHeight;
  const auto W = static_cast<float>(screenWidth);
  const auto H = static_cast<float>(screenHeight);
  const float s = static_cast<float>(textSize);
  const float row = static_cast<float>(textSize > 0 ? textSize : 24) * 1.5f;
  const float e = W - 32;
  const float cw = s * 10 + 32;
  commandWindow.SetUiRect(16, 16, e - cw - 8, row + 32);
  goldWindow.SetUiRect(W - 16 - cw, 16, cw, row + 32);
  helpWindow.SetUiRect(16, commandWindow.y + commandWindow.height + 8, e, 2 * row + 32);
  // With the same numbers the help window spans 92 to 196, so the lists start at 204 and the goods
  // list is 500 high.
  const float ly = helpWindow.y + helpWindow.height + 8;
  const float m = 0.55f * e;
  listWindow.SetUiRect(16, ly, m, H - 16 - ly);
  // Ends 2 * s + 8 pixels above the goods list's bottom, 56 at text size 24, which leaves that
  // strip free.
  infoWindow.SetUiRect(m + 24, ly, e - m - 8, H - 16 - ly - 2 * s - 8);
  quantityWindow.SetUiRect((W - 18 * s) / 2, (H - 2 * row) / 2, 18 * s, 2 * row + 32);
  commandList.SetColumns(3);
  // The lists copy their place from the windows, so this must follow the SetUiRect calls.
  commandList.Layout(commandWindow.x, commandWindow.y, commandWindow.width, commandWindow.height, textSize, true);
  goodsList.Layout(listWindow.x, listWindow.y, listWindow.width, listWindow.height, textSize, true);
}

void RpgShopScreen::SetMode(RpgShopMode next) {
  const RpgShopMode previous = mode;
  // Buying and selling share goodsList, so the cursor of the list being left must be saved before
  // RebuildList replaces its rows.
  if (previous == RpgShopMode::Buy) buyCursor = goodsList.Cursor();
  if (previous == RpgShopMode::Sell) sellCursor = goodsList.Cursor();
  mode = next;
  if (next == RpgShopMode::Buy || next == RpgShopMode::Sell || next == RpgShopMode::Quantity) {
    listWindow.Open();
    infoWindow.Open();
    // The dialog lies over the list, which stays open but loses focus. Returning early keeps the
    // rows, the cursor and buying, which UpdateQuantity needs to find the row and the mode to go
    // back to.
    if (next == RpgShopMode::Quantity) {
      quantityWindow.Open();
      commandList.focused = false;
      goodsList.focused = false;
      return;
    }
  } else {
    listWindow.Close();
    infoWindow.Close();
  }
  quantityWindow.Close();
  commandList.focused = next == RpgShopMode::Commands;
  if (next == RpgShopMode::Buy || next == RpgShopMode::Sell) {
    goodsList.focused = true;
    // Set before RebuildList, which picks its source by it.
    buying = next == RpgShopMode::Buy;
    RebuildList();
    // The saved cursor is for arrivals from the commands. After a trade UpdateQuantity puts the
    // cursor back itself.
    if (previous == RpgShopMode::Commands) goodsList.SetCursor(buying ? buyCursor : sellCursor);
  } else {
    goodsList.focused = false;
  }
}

// goods and the menu items are filled in the same order, so the menu's cursor is also an index
// into goods. CurrentRow relies on this.
void RpgShopScreen::RebuildList() {
  if (model == nullptr) return;
  if (buying) {
    std::string ignored;
    model->ListShopGoods(shopId, &ignored, &goods);
  } else {
    model->ListSellable(shopId, &goods);
  }
  std::vector<UiMenuItem> items;
  for (const RpgUiEntry& row : goods) items.push_back({row.name, std::to_string(row.price), row.icon, row.usable, row.id});
  goodsList.SetItems(std::move(items));
}

void RpgShopScreen::Close() {
  if (mode == RpgShopMode::Buy) buyCursor = goodsList.Cursor();
  if (mode == RpgShopMode::Sell) sellCursor = goodsList.Cursor();
  // From here on Update and Draw return at once.
  open = false;
  mode = RpgShopMode::Closed;
  for (UiWindow* window : {&commandWindow, &goldWindow, &helpWindow, &listWindow, &infoWindow, &quantityWindow}) {
    window->Close();
  }
}

// Null for an empty list or a cursor outside it. The pointer leads into goods and is invalid after
// the next RebuildList.
const RpgUiEntry* RpgShopScreen::CurrentRow() const {
  const std::int32_t i = goodsList.Cursor();
  return i >= 0 && static_cast<std::size_t>(i) < goods.size() ? &goods[static_cast<std::size_t>(i)] : nullptr;
}

std::string RpgShopScreen::Currency() {
  std::string name = model->CurrencyName();
  return name.empty() ? ResolveUiTerm(model, "currency") : name;
}

bool RpgShopScreen::Update(const UiInputState& frameInput, float dt, IRpgDrawContext* dc) {
  if (!open || model == nullptr) return false;
  // Done before any input is handled, so pointer tests use the rectangles of the current screen
  // size.
  if (dc->Width() != width || dc->Height() != height) Relayout(dc->Width(), dc->Height());
  for (UiWindow* window : {&commandWindow, &goldWindow, &helpWindow, &listWindow, &infoWindow, &quantityWindow}) {
    window->Animate(dt);
  }
  UiInputState input = frameInput;
  // The corner button and the menu key act as cancel, one step back: from quantity to list, from
  // list to commands, from commands out of the shop. The pointer flags are cleared so that the
  // same click does not also pick what lies beneath.
  if (UiHitsCornerButton(input, dc, textSize) || (input.triggers & kUiNavMenu) != 0) {
    input.triggers |= kUiNavCancel;
    input.pointerPressed = 0;
    input.pointerReleased = 0;
  }
  if (mode == RpgShopMode::Commands) {
    const UiMenuResult r = commandList.Update(input, dc);
    if (r == kUiMenuCancelled) {
      Close();
    } else if (r == kUiMenuDecided) {
      const UiMenuItem* item = commandList.SelectedItem();
      const std::string key = item != nullptr ? item->key : std::string();
      if (key == "exit") {
        Close();
      } else {
        SetMode(key == "buy" ? RpgShopMode::Buy : RpgShopMode::Sell);
      }
    }
  } else if (mode == RpgShopMode::Buy || mode == RpgShopMode::Sell) {
    const UiMenuResult r = goodsList.Update(input, dc);
    if (r == kUiMenuCancelled) {
      SetMode(RpgShopMode::Commands);
    } else if (r == kUiMenuDecided) {
      if (const RpgUiEntry* row = CurrentRow()) {
        std::int32_t limit = 0;
        if (buying) {
          const std::int32_t most = model->MaxItemCount();
          // A price below 1 would divide by zero or give a negative count, so such goods are
          // limited by the bag alone.
          const std::int32_t affordable = row->price < 1 ? most : model->Gold() / row->price;
          // The smaller of what the gold buys and what still fits: 250 gold at 60 each buys 4, but
          // with 97 held of at most 99 only 2 fit, so the limit is 2.
          limit = std::min(affordable, most - model->ItemCount(row->id));
        } else {
          limit = model->ItemCount(row->id);
        }
        // Too little gold, a full bag or nothing left to sell gives 0 or less; the dialog stays
        // shut and the buzzer sounds.
        if (limit > 0) {
          maxQuantity = limit;
          quantity = 1;
          SetMode(RpgShopMode::Quantity);
        } else {
          dc->PlaySound("buzzer");
        }
      }
    }
  } else if (mode == RpgShopMode::Quantity) {
    UpdateQuantity(input, dc);
  }
  return open;
}

void RpgShopScreen::UpdateQuantity(const UiInputState& input, IRpgDrawContext* dc) {
  // 64 bits, so a step of 10 near the 32-bit maximum cannot overflow before the clamp.
  std::int64_t next = quantity;
  if ((input.triggers & kUiNavRight) != 0) next += 1;
  if ((input.triggers & kUiNavLeft) != 0) next -= 1;
  if ((input.triggers & kUiNavUp) != 0) next += 10;
  if ((input.triggers & kUiNavDown) != 0) next -= 10;
  if (input.wheel >= 1) next += 1;
  if (input.wheel <= -1) next -= 1;
  bool decide = (input.triggers & kUiNavConfirm) != 0;
  const UiWindow& q = quantityWindow;
  if (input.pointerPressed != 0 && q.width > 0 && input.pointerX >= q.x && input.pointerX < q.x + q.width &&
      input.pointerY >= q.y && input.pointerY < q.y + q.height) {
    // The dialog acts as three buttons: the left third takes one off, the right third adds one,
    // the middle confirms. In a width of 432, a press 100 pixels in is at 0.23 and takes one off.
    const float across = (input.pointerX - q.x) / q.width;
    if (across < 0.33f) {
      next -= 1;
    } else if (across > 0.67f) {
      next += 1;
    } else {
      decide = true;
    }
  }
  // Stops at the ends without wrapping: from 1, a step of -10 gives -9 and stays 1. The inner max
  // keeps the upper bound from falling below the lower one, which clamp does not allow.
  next = std::clamp<std::int64_t>(next, 1, std::max(1, maxQuantity));
  if (next != quantity) {
    quantity = static_cast<std::int32_t>(next);
    dc->PlaySound("cursor");
  }
  const RpgShopMode back = buying ? RpgShopMode::Buy : RpgShopMode::Sell;
  // Tested before decide, so cancel wins when both arrive in one frame.
  if ((input.triggers & kUiNavCancel) != 0) {
    dc->PlaySound("cancel");
    SetMode(back);
    return;
  }
  if (!decide) return;
  // Remembered because SetMode below rebuilds the rows with the counts after the trade.
  const std::int32_t i = goodsList.Cursor();
  if (const RpgUiEntry* row = CurrentRow()) {
    // row points into goods, so the trade must come before SetMode replaces them. The price passed
    // is for one piece.
    if (model->Trade(row->id, quantity, row->price, buying)) {
      ++trades;
      dc->PlaySound("shop");
    } else {
      dc->PlaySound("buzzer");
    }
  }
  SetMode(back);
  goodsList.SetCursor(i);
}

// Windows go on layer L and their text on L + 1, the dialog and its text on L + 2 and L + 3, the
// corner button on L + 4, so the dialog covers the list and the button covers everything.
void RpgShopScreen::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t L) {
  if (!open || model == nullptr) return;
  const float row = static_cast<float>(textSize > 0 ? textSize : 24) * 1.5f;
  // Centres a line of 1.3 times the text size in its row: at 24, (36 - 31.2) / 2 = 2.4 pixels.
  const float g = (row - 1.3f * static_cast<float>(textSize)) / 2;
  commandWindow.Draw(dc, L);
  commandList.Draw(dc, cache, commandWindow, textSize, L + 1);
  goldWindow.Draw(dc, L);
  if (goldWindow.IsFullyOpen()) {
    cache->DrawText(dc, std::to_string(model->Gold()) + " " + Currency(), textSize, goldWindow.x + goldWindow.width - 16,
                    goldWindow.y + 16 + g, kShopWhite, L + 1, UiTextAlign::kRight);
  }
  helpWindow.Draw(dc, L);
  if (helpWindow.IsFullyOpen()) {
    std::string text = shopName;
    const RpgUiEntry* current = CurrentRow();
    // The commands, and a list without a current row, show the shop's name instead.
    if (mode != RpgShopMode::Commands && current != nullptr) text = current->description;
    std::int32_t k = 0;
    for (const std::string& line : SplitUiLines(text)) {
      if (line.empty()) continue;
      cache->DrawText(dc, line, textSize, helpWindow.x + 16, helpWindow.y + 16 + static_cast<float>(k) * row + g,
                      kShopWhite, L + 1, UiTextAlign::kLeft);
      // The help window is two rows high, so further lines are dropped. Empty lines are skipped
      // and do not count.
      if (++k == 2) break;
    }
  }
  listWindow.Draw(dc, L);
  goodsList.Draw(dc, cache, listWindow, textSize, L + 1);
  // A closing window is no longer open but not yet settled, so it is drawn until its animation
  // ends.
  if (infoWindow.IsOpen() || !infoWindow.IsSettled()) DrawInfo(dc, cache, L);
  quantityWindow.Draw(dc, L + 2);
  if (quantityWindow.IsFullyOpen()) {
    const RpgUiEntry* current = CurrentRow();
    const std::string name = current != nullptr ? current->name : std::string();
    // 64 bits for the total below: 99 pieces at 50000000 make 4950000000, too much for 32 bits.
    const std::int64_t price = current != nullptr ? current->price : 0;
    const UiWindow& q = quantityWindow;
    cache->DrawText(dc, name, textSize, q.x + 16, q.y + 16 + g, kShopWhite, L + 3, UiTextAlign::kLeft);
    cache->DrawText(dc, "◀ " + std::to_string(quantity) + " ▶", textSize, q.x + q.width - 16, q.y + 16 + g, kShopWhite,
                    L + 3, UiTextAlign::kRight);
    cache->DrawText(dc, ResolveUiTerm(model, "shop_total") + "  " + std::to_string(price * quantity) + " " + Currency(),
                    textSize, q.x + q.width - 16, q.y + 16 + row + g, kShopLabel, L + 3, UiTextAlign::kRight);
  }
  DrawCornerButton(dc, cache, ResolveUiTerm(model, "back"), textSize, L + 4);
}

void RpgShopScreen::DrawInfo(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t L) {
  infoWindow.Draw(dc, L);
  const RpgUiEntry* current = CurrentRow();
  if (!infoWindow.IsFullyOpen() || current == nullptr) return;
  const float x = infoWindow.x, y = infoWindow.y, w = infoWindow.width, h = infoWindow.height;
  cache->DrawText(dc, ResolveUiTerm(model, "shop_have"), textSize, x + 16, y + 16, kShopLabel, L + 1,
                  UiTextAlign::kLeft);
  cache->DrawText(dc, std::to_string(model->ItemCount(current->id)), textSize, x + w - 16, y + 16, kShopWhite, L + 1,
                  UiTextAlign::kRight);
  if (!current->equipment) return;
  std::vector<std::string> names;
  model->ParamNames(&names);
  const float rowH = static_cast<float>(textSize >= 1 ? textSize : 24) * 1.5f;
  float lineY = y + 16 + 1.5f * rowH;
  const std::int32_t party = model->PartySize();
  for (std::int32_t member = 0; member < party; ++member) {
    RpgActorView view;
    if (!model->GetActorView(member, &view)) continue;
    // Stops at the first member whose row would cross the window's bottom. At 444 pixels high and
    // text size 24, rows start 70 pixels down and take 36 each, so ten members fit.
    if (lineY + rowH > y + h) break;
    const bool can = model->CanEquip(member, current->id);
    cache->DrawText(dc, view.name, textSize, x + 16, lineY, can ? kShopWhite : ShopGrey(), L + 1, UiTextAlign::kLeft);
    std::string text;
    std::uint32_t colour = kShopWhite;
    if (can) {
      std::vector<std::int32_t> before, after;
      if (model->PreviewEquip(member, current->slot, current->id, &before, &after)) {
        // Stays when the piece changes nothing. Otherwise the loop shows only the first parameter
        // that differs: 50, 10 becoming 50, 13 shows the second one's name and +3. If the preview
        // fails, the text stays empty and nothing is drawn.
        text = "=";
        for (std::size_t j = 0; j < before.size() && j < after.size(); ++j) {
          if (after[j] == before[j]) continue;
          const std::int32_t change = after[j] - before[j];
          text = j < names.size() ? names[j] + " " : std::string();
          // to_string brings the minus of a loss itself, so only a gain needs its sign added.
          text += (change >= 1 ? "+" : "") + std::to_string(change);
          colour = change >= 1 ? kShopGain : kShopLoss;
          break;
        }
      }
    } else {
      text = ResolveUiTerm(model, "shop_cant_equip");
      colour = ShopGrey();
    }
    if (!text.empty()) cache->DrawText(dc, text, textSize, x + w - 16, lineY, colour, L + 1, UiTextAlign::kRight);
    lineY += rowH;
  }
}

}  // namespace torvex::rpg
