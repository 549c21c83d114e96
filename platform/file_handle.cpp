// POSIX bodies of ReadOnlyFile and NewFileWriter.
#include "platform/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/files.h"

namespace torvex {
namespace {

void SyncFolderOf(const std::string& path) {
  const std::string folder = GetParentPath(path);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

ReadOnlyFile::~ReadOnlyFile() { Close(); }

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

bool ReadOnlyFile::Open(std::string_view path) {
  Close();
  if (path.empty()) return false;
  const std::string full = MakeLongPath(path);
  const int fd = OpenRegularFileForRead(full);
  if (fd < 0) return false;
  m_fd = fd;
  return true;
}

void ReadOnlyFile::Close() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
}

std::int64_t ReadOnlyFile::Size() const {
  if (m_fd < 0) return -1;
  struct stat st {};
  if (::fstat(m_fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool ReadOnlyFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
  if (m_fd < 0) return false;
  auto* p = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t got = ::pread(m_fd, p, size, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return false;
    p += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

NewFileWriter::~NewFileWriter() { Discard(); }

bool NewFileWriter::Create(std::string_view path) {
  Discard();
  if (path.empty()) return false;
  m_target = MakeLongPath(path);
  m_temp = m_target + ".tmpXXXXXX";
  const int fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
  if (fd < 0) {
    m_temp.clear();
    m_target.clear();
    return false;
  }
  ::fchmod(fd, 0644);
  m_fd = fd;
  return true;
}

bool NewFileWriter::Write(const void* data, std::size_t size) {
  if (m_fd < 0) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(m_fd, p, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool NewFileWriter::Commit() {
  if (m_fd < 0) return false;
  const bool synced = ::fsync(m_fd) == 0;
  const bool closed = ::close(m_fd) == 0;
  m_fd = -1;
  if (!synced || !closed || ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    ::unlink(m_temp.c_str());
    m_temp.clear();
    return false;
  }
  m_temp.clear();
  SyncFolderOf(m_target);
  InvalidatePathCache();
  return true;
}

void NewFileWriter::Discard() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temp.empty()) {
    ::unlink(m_temp.c_str());
    m_temp.clear();
  }
}

}  // namespace torvex
