/*
 * Adds fonts to Qt's font database for this process and keeps the ids it hands out, so that the
 * removal takes out exactly those fonts. Each function first checks for a QGuiApplication, because
 * the database works only with one. The id list is plain shared state without a lock.
 */
#include "platform/font_registry.h"

#include <algorithm>

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace torvex {
namespace {

std::vector<int>& AddedFontIds() {
  static std::vector<int> s_ids;
  return s_ids;
}

}  // namespace

int AddProcessFontFromData(const std::vector<std::uint8_t>& bytes) {
  if (QGuiApplication::instance() == nullptr) return -1;
  if (bytes.empty()) return 0;
  const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  const int id = QFontDatabase::addApplicationFontFromData(data);
  if (id < 0) return 0;
  AddedFontIds().push_back(id);
  // An accepted font counts as at least 1, since 0 means refused; a file with two families gives
  // 2.
  return static_cast<int>(std::max<qsizetype>(1, QFontDatabase::applicationFontFamilies(id).size()));
}

bool HasFontFamily(const std::string& family) {
  if (QGuiApplication::instance() == nullptr) return false;
  return QFontDatabase::hasFamily(QString::fromStdString(family));
}

std::vector<std::string> ListFontFamilies() {
  std::vector<std::string> out;
  if (QGuiApplication::instance() == nullptr) return out;
  for (const QString& family : QFontDatabase::families()) out.push_back(family.toStdString());
  return out;
}

void RemoveAllProcessFonts() {
  if (QGuiApplication::instance() != nullptr) {
    for (int id : AddedFontIds()) QFontDatabase::removeApplicationFont(id);
  }
  // Cleared even without an application, so no id is ever removed twice.
  AddedFontIds().clear();
}

}  // namespace torvex
