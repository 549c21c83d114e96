// Motion and expression entries, from their own files or a model file.
#include "plugin/motion/model/motion_files.h"

#include "plugin/motion/io/json_reader.h"
#include "plugin/motion/model/json_fields.h"

namespace velmotion {
namespace {

// Reads one file into the list: an object gives one entry, an array one entry per element in file
// order. Entries are added after those already there, so several files can feed one list. A
// document of another kind, such as a bare number, adds nothing and still returns true; false
// comes from a Null document alone, with the list untouched.
template <typename Record, typename Reader>
bool AppendEntries(const std::string& path, std::vector<Record>* list, Reader read) {
  const JsonNode document = ParseJsonFile(path);
  if (document.kind == JsonKind::Null) return false;
  if (document.kind == JsonKind::Object) {
    Record record;
    read(document, &record);
    list->push_back(std::move(record));
  } else if (document.kind == JsonKind::Array) {
    for (std::size_t i = 0; i < document.Size(); ++i) {
      // A new record per element, so that no field of one entry carries over into the next.
      Record record;
      read(document.At(i), &record);
      list->push_back(std::move(record));
    }
  }
  return true;
}

// Linear search in load order: of two entries with the same name the earlier one is found. The
// pointer goes into the vector itself, so a later load that makes the vector grow can leave it
// dangling.
template <typename Record>
const Record* FindByName(const std::vector<Record>& list, const std::string& name) {
  for (const Record& record : list) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

}  // namespace

// motion := {name, duration, loop, fadeIn, fadeOut, curves: [{param, keyframes: [...]}]}
void ReadMotionEntry(const JsonNode& entry, Motion* motion) {
  motion->name = Text(entry, "name");
  motion->duration = Float(entry, "duration", 0.0f);
  motion->loop = Bool(entry, "loop", false);
  motion->fadeIn = Float(entry, "fadeIn", 0.0f);
  motion->fadeOut = Float(entry, "fadeOut", 0.0f);
  // Emptied first, so that reading into a record already in use replaces its curves.
  motion->curves.clear();
  const JsonNode& curves = entry.Member("curves");
  for (std::size_t c = 0; c < curves.Size(); ++c) {
    const JsonNode& node = curves.At(c);
    MotionCurve curve;
    curve.param = Text(node, "param");
    const JsonNode& keys = node.Member("keyframes");
    for (std::size_t k = 0; k < keys.Size(); ++k) {
      const JsonNode& key = keys.At(k);
      // The braces fill the keyframe by position: the order here has to follow the order of its
      // fields.
      curve.keyframes.push_back({Float(key, "time", 0.0f), Float(key, "value", 0.0f), Float(key, "inTangent", 0.0f),
                                 Float(key, "outTangent", 0.0f), Bool(key, "stepped", false)});
    }
    motion->curves.push_back(std::move(curve));
  }
}

// expression := {name, fadeIn, fadeOut, params: [{param, value, blend}]}
void ReadExpressionEntry(const JsonNode& entry, Expression* expression) {
  expression->name = Text(entry, "name");
  // An expression that gives no fade gets 200 each way, whereas a motion gets 0.
  expression->fadeIn = Float(entry, "fadeIn", 200.0f);
  expression->fadeOut = Float(entry, "fadeOut", 200.0f);
  expression->params.clear();
  const JsonNode& params = entry.Member("params");
  for (std::size_t i = 0; i < params.Size(); ++i) {
    const JsonNode& node = params.At(i);
    expression->params.push_back({Text(node, "param"), Float(node, "value", 0.0f), Int(node, "blend", 0)});
  }
}

bool MotionModel::LoadMotionFile(const std::string& path) { return AppendEntries(path, &motions, ReadMotionEntry); }

bool MotionModel::LoadExpressionFile(const std::string& path) {
  return AppendEntries(path, &expressions, ReadExpressionEntry);
}

const Motion* MotionModel::FindMotion(const std::string& name) const { return FindByName(motions, name); }

const Expression* MotionModel::FindExpression(const std::string& name) const {
  return FindByName(expressions, name);
}

}  // namespace velmotion
