/*
 * Finds out which work's ID a save file carries and judges it against the ID of the current work.
 * ClassifySaveIdFile takes the kind from the file name where the name decides it, and otherwise
 * from the first bytes. System data goes through the reader interface; slot, resume and backup
 * files are loaded by ReadFilePrefix and handed to the probe for their format. The probes walk the
 * bytes with a bounds-checked Cursor and answer with a status, so damaged input ends as a result
 * and not as a crash. Kind, status and ID together then give the verdict.
 */
#include "tools/settings/saveid_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/save/system/save_file_scramble.h"
#include "runtime/save/system/sdat_container.h"
#include "runtime/save/system/system_save_data.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/system/system_save_text.h"
#include "runtime/storage/pack_naming.h"

namespace torvex_tools::saveid {
namespace {

// The header as read below: version at byte 4, payload length at 8, checksum at 12, payload from
// 16.
constexpr std::size_t kHeaderSize = 16;
// This and the next two limits bound numbers that come from the file, so a damaged count or length
// is refused before it drives a loop or a copy.
constexpr std::uint32_t kMaxVariables = 100000;
constexpr std::uint32_t kMaxMetaPairs = 10000;
constexpr std::uint32_t kMaxIdBytes = 1024;
// The most a backup probe can need: 8 bytes of mark, 4 of version, 4 skipped, two 4-byte lengths
// and two texts of up to kMaxIdBytes, so 24 + 2 * 1024 = 2072. Raising kMaxIdBytes means raising
// this too.
constexpr std::size_t kBackupProbeBytes = 2072;
constexpr std::size_t kReadPiece = 1024 * 1024;

std::string ToPath(const std::u16string& path) { return torvex::MakeLongPath(torvex::WideToUtf8(path)); }

bool NameIs(std::u16string_view name, std::u16string_view expected) {
  return torvex::EqualsNoCaseWide(name, expected);
}
bool NameStartsWith(std::u16string_view name, std::u16string_view prefix) {
  return name.size() >= prefix.size() && torvex::EqualsNoCaseWide(name.substr(0, prefix.size()), prefix);
}

// Walks a byte range; every read fails once past the end.
class Cursor final {
 public:
  // Borrows the bytes, so the vector behind them must outlive the cursor and keep its size.
  Cursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  // Cannot wrap below zero, because m_pos moves only after a check against this value.
  std::size_t left() const { return m_size - m_pos; }
  // Little-endian whatever the host: bytes 10 27 00 00 (hex) give 10000. On failure neither the
  // position nor `out` changes.
  bool U32(std::uint32_t* out) {
    if (left() < 4) return false;
    const std::uint8_t* p = m_data + m_pos;
    *out = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    m_pos += 4;
    return true;
  }
  bool Skip(std::size_t count) {
    if (left() < count) return false;
    m_pos += count;
    return true;
  }
  // A u32 length and that many bytes.
  bool Bytes(std::string* out) {
    // The length is compared with what is left, not added to the position, so a huge value cannot
    // wrap around. When the text is too short the four length bytes are already consumed. A null
    // `out` skips the text, and a length of 0 succeeds with an empty one.
    std::uint32_t length = 0;
    if (!U32(&length) || left() < length) return false;
    if (out) out->assign(reinterpret_cast<const char*>(m_data + m_pos), length);
    m_pos += length;
    return true;
  }
  bool Peek(std::string_view expected) const {
    return left() >= expected.size() && std::memcmp(m_data + m_pos, expected.data(), expected.size()) == 0;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// The descrambled payload of a slot or resume file after its header and
// checksum checks; false when the file is malformed.
bool OpenSaveFilePayload(const std::vector<std::uint8_t>& bytes, std::uint16_t* version,
                         std::vector<std::uint8_t>* payload) {
  // Makes the fixed indexes up to 15 valid and keeps the subtraction from bytes.size() below from
  // wrapping. The leading four bytes are not compared here; ClassifySaveIdFile has already picked
  // the probe by them.
  if (bytes.size() < kHeaderSize) return false;
  *version = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
  const std::uint32_t length = static_cast<std::uint32_t>(bytes[8]) | (static_cast<std::uint32_t>(bytes[9]) << 8) |
                               (static_cast<std::uint32_t>(bytes[10]) << 16) |
                               (static_cast<std::uint32_t>(bytes[11]) << 24);
  const std::uint32_t stored = static_cast<std::uint32_t>(bytes[12]) | (static_cast<std::uint32_t>(bytes[13]) << 8) |
                               (static_cast<std::uint32_t>(bytes[14]) << 16) |
                               (static_cast<std::uint32_t>(bytes[15]) << 24);
  // A 100-byte file can claim at most 84 bytes of payload. Bytes beyond the claimed length are
  // ignored.
  if (length > bytes.size() - kHeaderSize) return false;
  // Copied because the descrambling works in place and the caller's bytes are const. The checksum
  // covers the descrambled bytes, so it has to come last.
  payload->assign(bytes.begin() + kHeaderSize, bytes.begin() + kHeaderSize + length);
  torvex::ScrambleSaveBytes(payload->data(), payload->size());
  return torvex::SaveFileChecksum(payload->data(), payload->size()) == stored;
}

// Script path, label, optional position and the variables.
bool SkipPositionAndVariables(Cursor* cursor, bool with_position) {
  std::uint32_t count = 0;
  if (!cursor->Bytes(nullptr) || !cursor->Bytes(nullptr)) return false;
  if (with_position && !cursor->Skip(4)) return false;
  if (!cursor->U32(&count) || count > kMaxVariables) return false;
  // Each variable is a length-prefixed text and four more bytes, at least 8 in all, so a count too
  // large for the data fails as soon as the bytes run out.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!cursor->Bytes(nullptr) || !cursor->Skip(4)) return false;
  }
  return true;
}

// Keeps an ID that is present but empty apart from a missing one.
SaveIdReadStatus StatusForId(const std::string& value, std::string* id) {
  *id = value;
  return value.empty() ? SaveIdReadStatus::IdEmpty : SaveIdReadStatus::IdFound;
}

// lstat does not follow links, so a symbolic link counts as not regular, even when it points to a
// regular file.
std::uint64_t StatSize(const std::u16string& path, bool* ok) {
  struct stat st {};
  *ok = lstat(ToPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  return *ok ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace

const char16_t* SaveIdKindLabel(SaveIdFileKind kind) {
  // There is no default case, so a compiler that warns about switches can point out a new
  // enumerator. NotSave and values outside the enum reach the return at the end.
  switch (kind) {
    case SaveIdFileKind::Slot: return u"スロット";
    case SaveIdFileKind::Resume: return u"前回の続き";
    case SaveIdFileKind::QuickSave: return u"クイックセーブ";
    case SaveIdFileKind::Suspend: return u"中断";
    case SaveIdFileKind::ResumeOtherName: return u"続きの形（名前が違う）";
    case SaveIdFileKind::Backup: return u"バックアップ(.tsb)";
    case SaveIdFileKind::SystemData: return u"systemdata";
    case SaveIdFileKind::MovedSystemData: return u"寄せた systemdata";
    case SaveIdFileKind::SystemDataBackup: return u"systemdata のバックアップ";
    case SaveIdFileKind::RedirectRecord: return u"移動先の記録";
    case SaveIdFileKind::Companion: return u"既読・開放（systemdata の仲間）";
    case SaveIdFileKind::MovedCompanion: return u"寄せた既読・開放";
    case SaveIdFileKind::NotSave: break;
  }
  return u"セーブではない";
}

const char16_t* SaveIdVerdictLabel(SaveIdVerdict verdict) {
  switch (verdict) {
    case SaveIdVerdict::ThisWork: return u"この作品の ID";
    case SaveIdVerdict::OtherId: return u"別の ID";
    case SaveIdVerdict::NoIdOlder: return u"ID なし（前の版）";
    case SaveIdVerdict::NotChecked: return u"確認しない（作品が ID を書いていない）";
    case SaveIdVerdict::Unreadable: return u"読めない（壊れている）";
    case SaveIdVerdict::NotSave: break;
  }
  return u"確認しない";
}

// All outputs are reset first, so an early return reads as "could not be read". redirect_only
// needs the redirect to be the only bit in the mask: a record holding anything else beside it
// still counts as system data.
void SystemDataIdProbe::ReadSystemDataId(const std::u16string& path, bool* ok, bool* redirect_only, bool* has_id,
                                         std::string* id) {
  *ok = false;
  *redirect_only = false;
  *has_id = false;
  id->clear();
  if (path.empty()) return;
  bool regular = false;
  const std::uint64_t size = StatSize(path, &regular);
  // The size is checked before the file is loaded, so an oversized one never reaches memory.
  if (!regular || size > kSaveIdReadLimit) return;
  const std::string file = ToPath(path);
  std::vector<std::uint8_t> bytes;
  if (!torvex::ReadSystemSaveFileBytes(file, &bytes)) return;
  torvex::SystemSaveData record;
  record.Reset();
  // The loaded bytes serve only to choose the format; both parsers are given the path, not this
  // buffer.
  const bool container = bytes.size() >= 4 && std::memcmp(bytes.data(), "SDAT", 4) == 0;
  const bool parsed = container ? torvex::ReadSdatContainer(file, &record) : torvex::ReadSystemDataText(file, &record);
  if (!parsed) return;
  *ok = true;
  *redirect_only = record.presenceMask == torvex::HasSaveRedirect && !record.SaveRedirectPath.empty();
  // An ID that is present but empty is reported as no ID.
  if ((record.presenceMask & torvex::HasSaveDataId) != 0 && !record.SaveDataID.empty()) {
    *has_id = true;
    *id = torvex::WideToUtf8(record.SaveDataID);
  }
}

// True when all the wanted bytes arrived. `size` receives the full file size, not the number of
// bytes read, so a caller can tell that a file is larger than its limit.
bool ReadFilePrefix(const std::u16string& path, std::uint64_t limit, std::vector<std::uint8_t>* bytes,
                    std::uint64_t* size) {
  bytes->clear();
  *size = 0;
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a FIFO with
  // no writer. The fstat then tests the file actually opened, not whatever the path names by then.
  const int fd = open(ToPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    close(fd);
    return false;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  // A file shorter than the limit is no failure: with limit 8, a 3-byte file returns true and 3
  // bytes, so callers must check the length themselves.
  const std::uint64_t wanted = std::min<std::uint64_t>(limit, *size);
  bytes->resize(static_cast<std::size_t>(wanted));
  std::size_t done = 0;
  while (done < bytes->size()) {
    const std::size_t piece = std::min(kReadPiece, bytes->size() - done);
    const ssize_t got = read(fd, bytes->data() + done, piece);
    // End of file or an error stops the loop. The buffer is then cut to what arrived, and the
    // result is false if that is less than wanted.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  bytes->resize(done);
  return done == wanted;
}

SaveIdReadStatus ProbeSlotDataId(const std::vector<std::uint8_t>& bytes, std::string* id) {
  id->clear();
  std::uint16_t version = 0;
  std::vector<std::uint8_t> payload;
  // Up to the end of the variables a failure means Unreadable. Past that point, missing or odd
  // data gives NoId, because the payload has already passed its checksum.
  if (!OpenSaveFilePayload(bytes, &version, &payload) || version != 1) return SaveIdReadStatus::Unreadable;
  Cursor cursor(payload.data(), payload.size());
  if (!SkipPositionAndVariables(&cursor, true)) return SaveIdReadStatus::Unreadable;
  std::uint32_t meta_count = 0;
  if (!cursor.Bytes(nullptr) || !cursor.Bytes(nullptr) || !cursor.U32(&meta_count)) return SaveIdReadStatus::NoId;
  if (meta_count == 0 || meta_count > kMaxMetaPairs) return SaveIdReadStatus::NoId;
  for (std::uint32_t i = 0; i < meta_count; ++i) {
    std::string key;
    std::string value;
    if (!cursor.Bytes(&key) || !cursor.Bytes(&value)) return SaveIdReadStatus::NoId;
    // The first matching key decides; later pairs are not read.
    if (key == "__dataId__") return StatusForId(value, id);
  }
  return SaveIdReadStatus::NoId;
}

SaveIdReadStatus ProbeResumeDataId(const std::vector<std::uint8_t>& bytes, std::string* id) {
  id->clear();
  std::uint16_t version = 0;
  std::vector<std::uint8_t> payload;
  if (!OpenSaveFilePayload(bytes, &version, &payload) || version < 1 || version > 3) {
    return SaveIdReadStatus::Unreadable;
  }
  Cursor cursor(payload.data(), payload.size());
  // Version 1 has no position field, version 2 adds it, and only version 3 can carry an ID behind
  // its two blobs. Reading a version 1 file with the position would shift everything after it by
  // four bytes.
  if (!SkipPositionAndVariables(&cursor, version >= 2)) return SaveIdReadStatus::Unreadable;
  if (version < 3) return SaveIdReadStatus::NoId;
  // The two blobs: one that claims more than is left is stepped over by its
  // length field alone.
  for (int blob = 0; blob < 2; ++blob) {
    std::uint32_t length = 0;
    if (!cursor.U32(&length)) return SaveIdReadStatus::NoId;
    if (length <= cursor.left()) cursor.Skip(length);
  }
  std::uint32_t length = 0;
  // Eight bytes are the tag and the length, so the next Skip and U32 cannot fail and their results
  // are not tested.
  if (cursor.left() < 8 || !cursor.Peek("QRID")) return SaveIdReadStatus::NoId;
  cursor.Skip(4);
  cursor.U32(&length);
  if (length > kMaxIdBytes || length > cursor.left()) return SaveIdReadStatus::NoId;
  // Size minus what is left is the cursor's position: in a payload of 200 bytes with 30 left, the
  // ID starts at 170.
  std::string value(reinterpret_cast<const char*>(payload.data() + (payload.size() - cursor.left())), length);
  return StatusForId(value, id);
}

SaveIdReadStatus ProbeBackupDataId(const std::vector<std::uint8_t>& bytes, std::string* id,
                                   std::string* folder_name) {
  id->clear();
  folder_name->clear();
  // 24 bytes is the smallest backup, with both texts empty. It also covers the unchecked reads
  // that follow.
  if (bytes.size() < 24 || std::memcmp(bytes.data(), "TORSVBK1", 8) != 0) return SaveIdReadStatus::Unreadable;
  Cursor cursor(bytes.data(), bytes.size());
  std::uint32_t version = 0;
  cursor.Skip(8);
  cursor.U32(&version);
  if (version != 1) return SaveIdReadStatus::Unreadable;
  cursor.Skip(4);
  std::string folder;
  std::string value;
  std::uint32_t length = 0;
  if (!cursor.U32(&length) || length > kMaxIdBytes || length > cursor.left()) return SaveIdReadStatus::Unreadable;
  // 20 is the mark (8), version (4), skipped field (4) and this text's length (4).
  folder.assign(reinterpret_cast<const char*>(bytes.data() + 20), length);
  cursor.Skip(length);
  // Must be worked out before `length` is read again for the ID. A folder name of 10 bytes ends at
  // 30, its successor's length fills 30 to 33, and the ID starts at 34.
  const std::size_t id_at = 24 + length;
  if (!cursor.U32(&length) || length > kMaxIdBytes || length > cursor.left()) return SaveIdReadStatus::Unreadable;
  value.assign(reinterpret_cast<const char*>(bytes.data() + id_at), length);
  *folder_name = folder;
  return StatusForId(value, id);
}

SaveIdEntry ClassifySaveIdFile(ISystemDataIdReader* reader, const std::u16string& path, const std::u16string& name,
                               std::uint64_t size, std::string_view work_id) {
  SaveIdEntry entry;
  entry.name = name;
  entry.size = size;
  const bool has_work_id = !work_id.empty();

  // Judged by name alone and never opened, so with a work ID these always come out as having none.
  if (NameIs(name, u"readflags.dat") || NameIs(name, u"gallerydata.dat")) {
    entry.kind = SaveIdFileKind::Companion;
    entry.status = SaveIdReadStatus::NoId;
    entry.verdict = has_work_id ? SaveIdVerdict::NoIdOlder : SaveIdVerdict::NotChecked;
    return entry;
  }
  if (NameStartsWith(name, u"readflags.dat.otherid-") || NameStartsWith(name, u"gallerydata.dat.otherid-")) {
    entry.kind = SaveIdFileKind::MovedCompanion;
    entry.status = SaveIdReadStatus::NoId;
    entry.verdict = has_work_id ? SaveIdVerdict::OtherId : SaveIdVerdict::NotChecked;
    entry.note = u"エンジンが別の ID の systemdata と一緒に寄せた物（どの作品のエンジンも読みません）";
    return entry;
  }

  bool judged = false;
  // Names decide here before any content is looked at. A damaged systemdata file thus stays system
  // data with an Unreadable status instead of falling through to the content test.
  if (NameIs(name, u"systemdata.dat") || NameStartsWith(name, u"systemdata.")) {
    entry.kind = NameIs(name, u"systemdata.dat")                    ? SaveIdFileKind::SystemData
                 : NameStartsWith(name, u"systemdata.dat.otherid-") ? SaveIdFileKind::MovedSystemData
                                                                    : SaveIdFileKind::SystemDataBackup;
    bool ok = false;
    bool redirect_only = false;
    bool has_id = false;
    std::string id;
    // Without a reader, or above the size limit, `ok` stays false and the file counts as
    // unreadable.
    if (size <= kSaveIdReadLimit && reader) reader->ReadSystemDataId(path, &ok, &redirect_only, &has_id, &id);
    if (!ok) {
      entry.status = SaveIdReadStatus::Unreadable;
    } else {
      // Only the file the game itself would use can become a redirect record; moved copies and
      // backups keep their kind.
      if (entry.kind == SaveIdFileKind::SystemData && redirect_only) entry.kind = SaveIdFileKind::RedirectRecord;
      if (has_id) {
        entry.status = SaveIdReadStatus::IdFound;
        entry.fileId = id;
      } else {
        entry.status = SaveIdReadStatus::NoId;
      }
    }
    if (entry.kind == SaveIdFileKind::MovedSystemData) {
      entry.note = u"エンジンが寄せた別の ID の systemdata（どの作品のエンジンも読みません）";
    }
    judged = true;
  }

  if (!judged) {
    std::vector<std::uint8_t> head;
    std::uint64_t file_size = 0;
    // Files that cannot be read, or are too short for a mark, go back with only name and size
    // filled in.
    if (!ReadFilePrefix(path, 8, &head, &file_size) || head.size() < 4) return entry;
    if (std::memcmp(head.data(), "TSAV", 4) == 0) {
      entry.kind = SaveIdFileKind::Slot;
    } else if (std::memcmp(head.data(), "QRSV", 4) == 0) {
      // These kinds share one format, so the file name is what tells them apart.
      entry.kind = NameIs(name, u"quickresume.dat") ? SaveIdFileKind::Resume
                   : NameIs(name, u"quicksave.dat") ? SaveIdFileKind::QuickSave
                   : NameIs(name, u"suspend.dat")   ? SaveIdFileKind::Suspend
                                                    : SaveIdFileKind::ResumeOtherName;
    } else if (head.size() == 8 && std::memcmp(head.data(), "TORSVBK1", 8) == 0) {
      entry.kind = SaveIdFileKind::Backup;
    } else {
      return entry;
    }

    std::string folder_name;
    // Uses the size of the file as opened, not the caller's. Backups are exempt because only their
    // first bytes are read.
    if (entry.kind != SaveIdFileKind::Backup && file_size > kSaveIdReadLimit) {
      entry.status = SaveIdReadStatus::Unreadable;
      entry.note = u"16MB を超えている（エンジンも読みません）";
    } else {
      std::vector<std::uint8_t> bytes;
      // A slot or resume file has to be read whole, since its checksum covers the entire payload.
      const std::uint64_t limit = entry.kind == SaveIdFileKind::Backup ? kBackupProbeBytes : kSaveIdReadLimit;
      if (!ReadFilePrefix(path, limit, &bytes, &file_size)) {
        entry.status = SaveIdReadStatus::Unreadable;
      } else if (entry.kind == SaveIdFileKind::Slot) {
        entry.status = ProbeSlotDataId(bytes, &entry.fileId);
      } else if (entry.kind == SaveIdFileKind::Backup) {
        entry.status = ProbeBackupDataId(bytes, &entry.fileId, &folder_name);
      } else {
        entry.status = ProbeResumeDataId(bytes, &entry.fileId);
      }
    }
    if (entry.kind == SaveIdFileKind::Backup && entry.status != SaveIdReadStatus::Unreadable) {
      entry.note = u"作品のフォルダ名 " + QuoteForDisplay(folder_name, 60);
    }
    // The empty test keeps an earlier size note from being overwritten.
    if (entry.kind == SaveIdFileKind::ResumeOtherName && entry.note.empty()) {
      entry.note = u"エンジンが読む名前ではありません";
    }
  }

  // The order of these branches is the rule: files that hold no save and unreadable ones are
  // settled before any IDs are compared.
  if (entry.kind == SaveIdFileKind::NotSave || entry.kind == SaveIdFileKind::RedirectRecord) {
    entry.verdict = SaveIdVerdict::NotSave;
  } else if (entry.status == SaveIdReadStatus::Unreadable) {
    entry.verdict = SaveIdVerdict::Unreadable;
  } else if (entry.kind == SaveIdFileKind::Backup) {
    // Backups are stricter than other files. With work ID "abc", a backup with an empty ID is
    // OtherId, while a slot with an empty ID is NoIdOlder. If the work has no ID, a backup that
    // carries one is OtherId too.
    if (!has_work_id && entry.fileId.empty()) {
      entry.verdict = SaveIdVerdict::NotChecked;
    } else {
      entry.verdict = entry.fileId == work_id ? SaveIdVerdict::ThisWork : SaveIdVerdict::OtherId;
    }
  } else if (!has_work_id) {
    entry.verdict = SaveIdVerdict::NotChecked;
  } else if (entry.status != SaveIdReadStatus::IdFound || entry.fileId.empty()) {
    entry.verdict = SaveIdVerdict::NoIdOlder;
  } else {
    entry.verdict = entry.fileId == work_id ? SaveIdVerdict::ThisWork : SaveIdVerdict::OtherId;
  }
  // Reached only when the work has an ID; the text is appended so that the folder name noted above
  // stays.
  if (entry.kind == SaveIdFileKind::Backup && entry.verdict == SaveIdVerdict::OtherId && entry.fileId.empty()) {
    entry.note += u"（ID の無いバックアップ。この作品のエンジンは戻しません）";
  }
  return entry;
}

std::u16string QuoteForDisplay(std::string_view text, std::size_t max_units) {
  std::u16string units = torvex::Utf8ToWideLenient(text);
  for (char16_t& c : units) {
    // Control characters, line separators and marks that change text direction become "?", one for
    // one, so text from a file cannot break or reorder a report line.
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
      c = u'?';
    }
  }
  // The limit counts UTF-16 units without the quotes and the ellipsis: at 60, a longer text comes
  // out as 63 units.
  if (units.size() > max_units) {
    units.resize(max_units);
    units.push_back(u'\u2026');
  }
  return u"\"" + units + u"\"";
}

}  // namespace torvex_tools::saveid
