// A small RPG game for the UI model and screen tests: three actors (one
// whose class is missing), ordinary, key, battle-only and enemy items, a
// dead-ally item, two weapons of which one is for another class, armour
// that raises HP, a magical and a physical skill, a no-magic state, a shop
// and a term spelled like its key.
#pragma once

#include <map>
#include <string>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "genre_test_util.h"

namespace torvex::rpg::testing_game {

inline RpgDatabase UiGameDatabase() {
  return torvex::testing::LoadRpgTables(
      "g", {{"g_param", "id,name,max\nhp,HP,0\nmp,MP,0\natk,ATK,0\n"},
            {"g_class", "id,name,exp_curve,hp_base,mp_base,atk_base,skills\n"
                        "war,Warrior,normal,100,20,10,1:fire;1:cut;1:mend\nsage,Sage,normal,50,40,5,\n"},
            {"g_exp", "lv,normal\n1,0\n2,10\n3,30\n"},
            {"g_actor", "id,name,class,lv\nhero,Hero,war,1\nmage,Mage,war,1\nlost,Lost,nowhere,1\n"},
            {"g_state", "id,name,restrict\nmute,Mute,no_magic\npoison,Poison,none\n"},
            {"g_item", "id,name,price,kind,scope,use_in,formula,desc\n"
                       "potion,Potion,60,normal,one_ally,both,30,Heals 30\n"
                       "tent,Tent,10,normal,all_allies,field,10,\n"
                       "bomb,Bomb,5,normal,one_enemy,both,30,\n"
                       "charm,Charm,0,key,one_ally,both,30,\n"
                       "flare,Flare,1,normal,one_ally,battle,30,\n"
                       "spirit,Spirit,0,normal,dead_ally,both,20,\n"
                       "pebble,Pebble,1,normal,one_ally,both,,\n"
                       "gem,Gem,1073741824,normal,one_ally,both,,\n"},
            {"g_equip", "id,name,slot,price,hp,atk,classes\nsword,Sword,weapon,100,,5,war\n"
                        "rod,Rod,weapon,80,,2,sage\nmail,Mail,armor,50,40,,\n"},
            {"g_skill", "id,name,scope,use_in,kind,mp,formula\nfire,Fire,one_enemy,both,magical,4,10\n"
                        "cut,Cut,one_enemy,both,physical,0,10\nmend,Mend,one_ally,both,heal,30,20\n"},
            {"g_shop", "id,name,goods,buy_rate,sell_rate\nmart,Mart,potion;sword;nothing;pebble;spirit,,\n"
                       "empty,Empty,,,\n"},
            {"g_term", "id,text\nhp,hp\nmenu_item,Stuff\n"}});
}

/// Hero, Mage and Lost in the party, 250 gold, a few of everything.
inline void UiGameState(const RpgDatabase& db, RpgState* state) {
  for (const char* id : {"hero", "mage", "lost"}) JoinParty(db, state, id);
  state->gold = 250;
  for (const char* id : {"potion", "tent", "bomb", "charm", "flare", "spirit", "sword", "rod", "mail"}) {
    state->AddItem(id, 2);
  }
}

}  // namespace torvex::rpg::testing_game
