// A small RPG battle for the battle screen tests: Hero and Mage, who hit
// hard and never miss, against two slimes of 10 HP; a sleep state that
// keeps a member from acting.
#pragma once

#include <map>
#include <string>

#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "genre_test_util.h"

namespace torvex::rpg::testing_battle {

inline RpgDatabase ScreenBattleDatabase() {
  return torvex::testing::LoadRpgTables(
      "s", {{"s_param", "id,name,max\nhp,HP,0\nmp,MP,0\natk,ATK,0\ndef,DEF,0\nmat,MAT,0\nmdf,MDF,0\nagi,AGI,0\n"
                        "luk,LUK,0\n"},
            {"s_exp", "lv,normal\n1,0\n2,10\n"},
            {"s_class", "id,name,hp_base,mp_base,atk_base,def_base,mat_base,mdf_base,agi_base,luk_base,skills\n"
                        "war,W,100,20,40,5,10,5,30,0,\n"},
            {"s_actor", "id,name,class,lv\nhero,Hero,war,1\nmage,Mage,war,1\n"},
            {"s_formula", "id,expr\nhit,1\ncrit,0\n"},
            {"s_state", "id,name,restrict\nsleep,Sleep,cannot_act\n"},
            {"s_skill", "id,name,scope,use_in,kind,mp,power,formula\nattack,Attack,one_enemy,battle,physical,0,0,\n"},
            {"s_enemy", "id,name,sprite,hp,mp,atk,def,agi,exp,gold\nslime,Slime,,10,0,1,0,1,3,2\n"},
            {"s_troop", "id,members,can_escape\npair,slime;slime,true\n"}});
}

inline void ScreenBattleParty(const RpgDatabase& db, RpgState* state) {
  for (const char* id : {"hero", "mage"}) EXPECT_TRUE(JoinParty(db, state, id));
}

}  // namespace torvex::rpg::testing_battle
