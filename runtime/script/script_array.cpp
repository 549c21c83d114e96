// Array methods: the in-place mutators of a variable and the value path that
// works on a copy, with the two sort orders.
#include <algorithm>

#include "runtime/script/script_builtins.h"
#include "runtime/script/script_interpreter.h"

namespace torvex {

namespace {

// Two numbers compare by value, so 9 comes before 10. In every other pairing a value that is not a
// string is compared as EmptyText(), so null, true and an array tie with each other, and a number
// ties with null.
bool DefaultLess(const TScriptValue& x, const TScriptValue& y) {
  if (x.tag == ValueTag::Number && y.tag == ValueTag::Number) return x.number < y.number;
  const std::string& a = x.tag == ValueTag::String ? x.text() : script_detail::EmptyText();
  const std::string& b = y.tag == ValueTag::String ? y.text() : script_detail::EmptyText();
  return a < b;
}

// The flag is what separates join from toString: with it, [1, true, null] yields the pieces 1,
// true and null. Nested arrays and the other remaining tags fall to the default, so their contents
// are not written out.
std::string JoinText(const TScriptValue& v, bool booleans_and_null) {
  switch (v.tag) {
    case ValueTag::String: return v.text();
    case ValueTag::Number: return NumberToText(v.number);
    case ValueTag::Bool: return booleans_and_null ? (v.boolValue ? "true" : "false") : "";
    case ValueTag::Null: return booleans_and_null ? "null" : "";
    default: return std::string();
  }
}

// Calls the callback with (element, index); false when it is not callable.
bool CallElementCallback(ScriptInterpreter& interpreter, const TScriptValue& callback,
                         const TScriptValue& element, std::size_t index, std::string& output,
                         TScriptValue* result) {
  ValueList args;
  args.reserve(2);
  args.push_back(element);
  args.push_back(MakeNumber(static_cast<double>(index)));
  return interpreter.CallCallback(callback, args, output, result);
}

// The method call a value nested too deep is told at.
struct CallPlace {
  const ScriptInterpreter& interpreter;
  std::int64_t line;
  void TellTooDeep() const { interpreter.TellValueTooDeep(line); }
};

// Undefined (told) when the depth passes the value limit.
TScriptValue ArrayOfDepth(const CallPlace& place, ValueList items, std::uint32_t depth) {
  TScriptValue array = MakeArray();
  // The depth is the caller's word and is not measured from the items, so it must be no smaller
  // than their real nesting. Passing the source array's depth is enough for a subset or a new
  // order of its elements. The floor of 1 counts the array itself, even when it is empty.
  if (!array.SetDepth(std::max<std::uint32_t>(depth, 1))) {
    place.TellTooDeep();
    return TScriptValue();
  }
  if (!items.empty()) array.MutableItems() = std::move(items);
  return array;
}

// Whether an array may take args[first..] as elements; told when not.
bool CanHold(const CallPlace& place, const ValueList& args, std::size_t first) {
  // All new elements are tested before the caller changes anything, so a push of two values with
  // only the second too deep adds neither.
  for (std::size_t i = first; i < args.size(); ++i) {
    if (args[i].Depth() + 1 > kMaxValueDepth) {
      place.TellTooDeep();
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsArrayMutator(const std::string& method) {
  // Each name here needs its own branch in MutateArrayVariable; one without a branch would fall
  // through to the undefined result at its end.
  return method == "push" || method == "pop" || method == "shift" || method == "unshift" ||
         method == "splice" || method == "reverse" || method == "sort";
}

// Returns a sorted copy and leaves items alone. The sort is stable, and with fewer than two
// elements the comparator is never called.
ValueList SortedItems(ScriptInterpreter& interpreter, const ValueList& items,
                      const TScriptValue* comparator, std::string& output) {
  const std::size_t n = items.size();
  // A comparator of any other tag is ignored and the default order applies, as if none had been
  // given.
  const bool custom = comparator && (comparator->tag == ValueTag::Function ||
                                     comparator->tag == ValueTag::String);
  // Held here for the whole sort, so that every call may use it as it is.
  const TScriptValue callback = custom ? *comparator : TScriptValue();
  // Declared after callback, so it is destroyed first and the callback outlives it.
  PreparedCall prepared(&interpreter, callback);
  auto less = [&](const TScriptValue& x, const TScriptValue& y) {
    if (!custom) return DefaultLess(x, y);
    // The merge asks about the later element first, so the comparator receives the pair in that
    // order. For [3, 1] and a comparator returning a - b, the call gets (1, 3), answers -2, and 1
    // moves to the front.
    TScriptValue args[2] = {x, y};
    TScriptValue result;
    if (callback.tag == ValueTag::Function) {
      double number = 0;
      // True means the answer is already in number. Otherwise it is in result and is converted
      // below, as for a comparator given as a string.
      if (prepared.Call(args, 2, output, &number, &result)) return number < 0;
    } else if (!interpreter.CallCallbackArgs(callback, args, 2, output, &result)) {
      // A call that could not be made counts as "not less", which leaves the two elements in their
      // present order.
      return false;
    }
    return (result.tag == ValueTag::Number ? result.number : ValueToNumber(result)) < 0;
  };
  // Bottom-up merge sort of a copy: every access stays inside the array
  // whatever the comparator answers, and the runs are read in order.
  ValueList current(items);
  ValueList merged(n);
  // Each pass merges neighbouring runs of length width. With n = 5 the widths are 1, 2 and 4, and
  // the last pass merges elements 0..3 with element 4.
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t low = 0; low < n; low += 2 * width) {
      // Both bounds are clamped to n. For n = 5, width 1 and low 4, mid and high are both 5, so
      // the right run is empty and the lone element is moved by the first tail loop. It must be
      // moved, because the swap makes merged the current list.
      const std::size_t mid = std::min(low + width, n);
      const std::size_t high = std::min(low + 2 * width, n);
      std::size_t i = low;
      std::size_t j = mid;
      std::size_t k = low;
      while (i < mid && j < high) {
        // Only a right element that is strictly less overtakes the left one; ties take the left,
        // which keeps the sort stable.
        if (less(current[j], current[i])) {
          merged[k++] = std::move(current[j++]);
        } else {
          merged[k++] = std::move(current[i++]);
        }
      }
      while (i < mid) merged[k++] = std::move(current[i++]);
      while (j < high) merged[k++] = std::move(current[j++]);
    }
    current.swap(merged);
  }
  return current;
}

TScriptValue MutateArrayVariable(ScriptInterpreter& interpreter, NameId name, const std::string& method,
                                 const ValueList& args, std::int64_t line, std::string& output) {
  const CallPlace place{interpreter, line};
  // This points at the variable itself, so it holds only while no script runs. Of the branches
  // below only sort calls back into scripts, and it looks the variable up again.
  TScriptValue* array = interpreter.VariableRef(name);
  if (!array || array->tag != ValueTag::Array) return TScriptValue();
  if (method == "push") {
    // Depth and length are both checked before the first write to the array.
    if (!CanHold(place, args, 0)) return TScriptValue();
    CheckArrayLength(array->items().size() + args.size());
    // CanHold has already tested these depths, so the answer is dropped; the call is made to bring
    // the array's recorded depth up to its new elements.
    for (const TScriptValue& arg : args) static_cast<void>(array->NoteChild(arg));
    ValueList& items = array->MutableItems();
    if (args.size() == 1) {
      items.push_back(args[0]);
    } else {
      items.insert(items.end(), args.begin(), args.end());
    }
    return MakeNumber(static_cast<double>(items.size()));
  }
  if (method == "pop" || method == "shift") {
    // Tested before back() and front(), which need at least one element.
    if (array->items().empty()) return TScriptValue();
    ValueList& items = array->MutableItems();
    TScriptValue removed;
    if (method == "pop") {
      removed = std::move(items.back());
      items.pop_back();
    } else {
      removed = std::move(items.front());
      items.erase(items.begin());
    }
    return removed;
  }
  if (method == "unshift") {
    if (!CanHold(place, args, 0)) return TScriptValue();
    CheckArrayLength(array->items().size() + args.size());
    for (const TScriptValue& arg : args) static_cast<void>(array->NoteChild(arg));
    ValueList& items = array->MutableItems();
    // The arguments go in as one block and keep their order: [3] with unshift(1, 2) becomes [1, 2,
    // 3].
    items.insert(items.begin(), args.begin(), args.end());
    return MakeNumber(static_cast<double>(items.size()));
  }
  if (method == "splice") {
    const auto n = static_cast<std::int64_t>(array->items().size());
    std::int64_t start = ArgIntOr0(args, 0);
    std::int64_t count = args.size() < 2 ? n : ArgIntOr0(args, 1);
    // A negative start counts from the end, then start and count are cut to the array. With n = 5,
    // a start of -2 becomes 3, and a missing count begins as 5 and is cut to 2.
    if (start < 0) start = std::max<std::int64_t>(start + n, 0);
    if (start > n) start = n;
    if (count < 0) count = 0;
    if (start + count > n) count = n - start;
    if (!CanHold(place, args, 2)) return TScriptValue();
    // Only insertions can make the array longer. With n = 5, count 2 and two new elements the
    // checked length is 3 + 2 = 5.
    if (args.size() > 2) CheckArrayLength(static_cast<std::size_t>(n - count) + args.size() - 2);
    for (std::size_t i = 2; i < args.size(); ++i) static_cast<void>(array->NoteChild(args[i]));
    // Read before the elements leave, so the depth covers the removed ones. It may be larger than
    // they need.
    const std::uint32_t depth = array->Depth();
    ValueList& items = array->MutableItems();
    const auto first = items.begin() + start;
    ValueList removed(std::make_move_iterator(first), std::make_move_iterator(first + count));
    items.erase(first, first + count);
    // The erase invalidated first, so the insert position is worked out again from start.
    if (args.size() > 2) items.insert(items.begin() + start, args.begin() + 2, args.end());
    return ArrayOfDepth(place, std::move(removed), depth);
  }
  if (method == "reverse") {
    ValueList& items = array->MutableItems();
    std::reverse(items.begin(), items.end());
    return *array;
  }
  if (method == "sort") {
    // The comparator may run scripts that move variables: sort a snapshot,
    // then find the variable again.
    ValueList sorted;
    {
      const TScriptValue snapshot = *array;
      sorted = SortedItems(interpreter, snapshot.items(), args.empty() ? nullptr : &args[0], output);
    }  // the snapshot goes first, so the variable's storage is not copied below
    array = interpreter.VariableRef(name);
    // The comparator may have given the variable a value that is not an array; the sorted list is
    // then dropped.
    if (!array || array->tag != ValueTag::Array) return TScriptValue();
    // The sorted snapshot replaces the whole contents, so elements the comparator itself put into
    // this variable do not survive.
    array->MutableItems() = std::move(sorted);
    return *array;
  }
  return TScriptValue();
}

TScriptValue ArrayCall(ScriptInterpreter& interpreter, const TScriptValue& array, const std::string& method,
                       const ValueList& args, std::int64_t line, std::string& output) {
  const CallPlace place{interpreter, line};
  // This refers into the caller's array, which must therefore stay alive and unchanged while
  // callbacks run below.
  const ValueList& items = array.items();
  const std::size_t n = items.size();
  // The value path reports the length a push would give, but adds nothing; pop and shift likewise
  // only read the element.
  if (method == "push") return MakeNumber(static_cast<double>(n + args.size()));
  if (method == "pop") return n ? items.back() : TScriptValue();
  if (method == "shift") return n ? items.front() : TScriptValue();
  if (method == "indexOf" || method == "lastIndexOf" || method == "includes") {
    if (args.empty()) return method == "includes" ? MakeBool(false) : MakeNumber(-1);
    std::int64_t found = -1;
    if (method == "lastIndexOf") {
      // The index is unsigned, so it is tested before it is decremented: n = 3 visits 2, 1, 0, and
      // n = 0 ends at once.
      for (std::size_t i = n; i-- > 0;) {
        if (ValuesEqual(items[i], args[0])) {
          found = static_cast<std::int64_t>(i);
          break;
        }
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        if (ValuesEqual(items[i], args[0])) {
          found = static_cast<std::int64_t>(i);
          break;
        }
      }
    }
    if (method == "includes") return MakeBool(found >= 0);
    return MakeNumber(static_cast<double>(found));
  }
  if (method == "join" || method == "toString") {
    const bool join = method == "join";
    const std::string separator =
        join && !args.empty() && args[0].tag == ValueTag::String ? args[0].text() : ",";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
      if (i) out += separator;
      out += JoinText(items[i], join);
    }
    return MakeString(std::move(out));
  }
  if (method == "slice") {
    const auto count = static_cast<std::int64_t>(n);
    std::int64_t start = args.size() > 0 ? ArgIntOr0(args, 0) : 0;
    std::int64_t end = args.size() > 1 ? ArgIntOr0(args, 1) : count;
    // Negative bounds count from the end. For five elements, slice(-3, -1) gives start 2 and end
    // 4, which copies elements 2 and 3.
    if (start < 0) start = std::max<std::int64_t>(start + count, 0);
    if (end < 0) end = std::max<std::int64_t>(end + count, 0);
    start = std::min(start, count);
    end = std::min(end, count);
    if (start >= end) return ArrayOfDepth(place, {}, 1);
    return ArrayOfDepth(place, ValueList(items.begin() + start, items.begin() + end), array.Depth());
  }
  if (method == "concat") {
    std::size_t total = n;
    // An array argument is spread by one level and counts with its elements; anything else counts
    // as one.
    for (const TScriptValue& arg : args) total += arg.tag == ValueTag::Array ? arg.items().size() : 1;
    CheckArrayLength(total);
    TScriptValue result = ArrayOfDepth(place, items, array.Depth());
    for (const TScriptValue& arg : args) {
      bool held = true;
      if (arg.tag == ValueTag::Array) {
        // Depths are noted before the elements are added. After the first refusal no further
        // element is noted, and the half-built result is discarded.
        for (const TScriptValue& item : arg.items()) held = held && result.NoteChild(item);
      } else {
        held = result.NoteChild(arg);
      }
      if (!held) {
        place.TellTooDeep();
        return TScriptValue();
      }
      if (arg.tag == ValueTag::Array) {
        ValueList& out = result.MutableItems();
        out.insert(out.end(), arg.items().begin(), arg.items().end());
      } else {
        result.MutableItems().push_back(arg);
      }
    }
    return result;
  }
  if (method == "reverse") {
    ValueList reversed(items.rbegin(), items.rend());
    return ArrayOfDepth(place, std::move(reversed), array.Depth());
  }
  if (method == "find" || method == "filter" || method == "map" || method == "forEach") {
    const TScriptValue callback = args.empty() ? TScriptValue() : args[0];
    ValueList out;
    std::uint32_t depth = 1;
    for (std::size_t i = 0; i < n; ++i) {
      // Made anew for each element, so no earlier answer carries over.
      TScriptValue result;
      const bool called = CallElementCallback(interpreter, callback, items[i], i, output, &result);
      if (method == "find") {
        if (IsTruthy(result)) return items[i];
      } else if (method == "filter") {
        if (IsTruthy(result)) out.push_back(items[i]);
      } else if (method == "map") {
        // An element whose call could not be made gets no entry, so the mapped array can be
        // shorter than the source.
        if (called) {
          // Mapped values bring their own nesting, so the source's depth says nothing here: a
          // result of depth 2 makes the array at least 3 deep.
          depth = std::max(depth, result.Depth() + 1);
          out.push_back(std::move(result));
        }
      }
    }
    if (method == "find" || method == "forEach") return TScriptValue();
    if (method == "filter") return ArrayOfDepth(place, std::move(out), array.Depth());
    return ArrayOfDepth(place, std::move(out), depth);
  }
  if (method == "sort") {
    ValueList sorted = SortedItems(interpreter, items, args.empty() ? nullptr : &args[0], output);
    return ArrayOfDepth(place, std::move(sorted), array.Depth());
  }
  return TScriptValue();
}

}  // namespace torvex
