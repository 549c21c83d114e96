// Binding stacks checked against a plain model: frames of name -> value,
// searched innermost first, under random binds, copies, removals and pops
// over enough names and depth that the bindings fill many chunks and the
// table of names grows.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/script/script_interpreter.h"

namespace torvex {
namespace {

struct ModelScopes {
  std::vector<std::map<NameId, double>> frames{1};
  std::vector<ScopeName> newNames;

  const double* Find(NameId name) const {
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
      if (auto it = frame->find(name); it != frame->end()) return &it->second;
    }
    return nullptr;
  }
  void Set(NameId name, double value) {
    if (!Find(name)) newNames.push_back(ScopeName{frames.size(), name});
    frames.back()[name] = value;
  }
  double* Ref(NameId name) {
    const double* found = Find(name);
    if (!found) return nullptr;
    const double copy = *found;
    return &frames.back().emplace(name, copy).first->second;
  }
  void DropNewNames(std::size_t mark) {
    for (std::size_t i = newNames.size(); i-- > mark;) {
      if (newNames[i].depth == frames.size()) frames.back().erase(newNames[i].name);
    }
    if (newNames.size() > mark) newNames.resize(mark);
  }
};

void ExpectSame(const ScopeStack& scopes, const ModelScopes& model, const std::vector<NameId>& names,
                int step) {
  ASSERT_EQ(scopes.FrameCount(), model.frames.size()) << "step " << step;
  ASSERT_EQ(scopes.InnermostNameCount(), model.frames.back().size()) << "step " << step;
  ASSERT_EQ(scopes.NewNameCount(), model.newNames.size()) << "step " << step;
  for (const NameId name : names) {
    const TScriptValue* got = scopes.Find(name);
    const double* want = model.Find(name);
    ASSERT_EQ(got != nullptr, want != nullptr) << NameText(name) << " step " << step;
    if (want) {
      ASSERT_EQ(got->number, *want) << NameText(name) << " step " << step;
    }
    ASSERT_EQ(scopes.InnermostHolds(name), model.frames.back().count(name) == 1)
        << NameText(name) << " step " << step;
  }
}

TEST(ScriptScopes, BindingStacksMatchAModelOfFrames) {
  // Names interned here come after every name the library made, so the
  // first binds of the higher ones grow the tables while others are held.
  std::vector<NameId> names;
  for (int i = 0; i < 300; ++i) names.push_back(InternName("scope_model_" + std::to_string(i)));

  ScopeStack scopes;
  ModelScopes model;
  struct Pushed {
    bool call;
    ScopeStack::FrameMark mark;  // of PushFrame
    std::size_t outerStart;      // of PushCallFrame
  };
  std::vector<Pushed> marks;
  std::vector<std::size_t> model_marks;
  std::mt19937 random(12345);
  auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
  // A few names are used far more, so their stacks get deep.
  auto pick_name = [&] { return names[pick(4) == 0 ? pick(names.size()) : pick(6)]; };

  double next_value = 1;
  for (int step = 0; step < 20000; ++step) {
    const std::size_t op = pick(100);
    const NameId name = pick_name();
    if (op < 12 && marks.size() < 60) {
      // Half the frames are calls': their first names pushed as parameters.
      const bool call = pick(2) == 0;
      marks.push_back(Pushed{call, call ? ScopeStack::FrameMark{} : scopes.PushFrame(),
                             call ? scopes.PushCallFrame() : 0});
      model_marks.push_back(model.newNames.size());
      model.frames.emplace_back();
      for (std::size_t i = call ? pick(3) : 0; i > 0; --i) {
        const NameId param = names[pick(names.size())];
        if (model.frames.back().count(param) != 0) continue;
        const TScriptValue* variable = scopes.PushParamNumber(param, next_value);
        ASSERT_EQ(variable, scopes.Find(param)) << "step " << step;
        model.frames.back()[param] = next_value++;
      }
    } else if (op < 22 && !marks.empty()) {
      if (marks.back().call) {
        // A call's frame drops the records of its depth at the end.
        scopes.PopCallFrame(marks.back().outerStart);
        while (!model.newNames.empty() && model.newNames.back().depth == model.frames.size()) {
          model.newNames.pop_back();
        }
      } else {
        scopes.PopFrame(marks.back().mark);
        if (model.newNames.size() > model_marks.back()) model.newNames.resize(model_marks.back());
      }
      marks.pop_back();
      model.frames.pop_back();
      model_marks.pop_back();
    } else if (op < 50) {
      scopes.Set(name, MakeNumber(next_value));
      model.Set(name, next_value++);
    } else if (op < 65) {
      scopes.SetParam(name, MakeNumber(next_value));
      model.frames.back()[name] = next_value++;
    } else if (op < 80) {
      // A reference taken, then other names bound, still writes the variable.
      TScriptValue* held = scopes.Ref(name);
      double* model_held = model.Ref(name);
      ASSERT_EQ(held != nullptr, model_held != nullptr) << "step " << step;
      const NameId other = names[pick(names.size())];
      if (other != name) {
        scopes.Set(other, MakeNumber(next_value));
        model.Set(other, next_value++);
      }
      if (held) {
        held->number = next_value;
        *model_held = next_value++;
      }
    } else if (op < 90) {
      const std::size_t mark = pick(scopes.NewNameCount() + 1);
      ASSERT_EQ(scopes.NewNameCount(), model.newNames.size()) << "step " << step;
      scopes.DropNewNames(mark);
      model.DropNewNames(mark);
    } else if (op < 93) {
      scopes.ClearInnermost();
      model.frames.back().clear();
    } else if (TScriptValue* inner = scopes.InnermostRef(name)) {
      ASSERT_EQ(model.frames.back().count(name), 1u) << "step " << step;
      inner->number = next_value;
      model.frames.back()[name] = next_value++;
    } else {
      ASSERT_EQ(model.frames.back().count(name), 0u) << "step " << step;
    }
    ExpectSame(scopes, model, names, step);
  }
  while (!marks.empty()) {
    if (marks.back().call) {
      scopes.PopCallFrame(marks.back().outerStart);
    } else {
      scopes.PopFrame(marks.back().mark);
    }
    marks.pop_back();
    model.frames.pop_back();
  }
  ExpectSame(scopes, model, names, -1);
}

}  // namespace
}  // namespace torvex
