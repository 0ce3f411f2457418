// The writer thread of one connection.
#include "runtime/xldl/ChunkWriter.h"

bool WriteAt(HANDLE file, const void* data, DWORD bytes, int64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    if (!WriteFile(file, p, bytes, &written, &at) || written == 0) return false;
    p += written;
    bytes -= written;
    offset += written;
  }
  return true;
}

ChunkWriter::ChunkWriter() : m_thread(&ChunkWriter::Loop, this) {}

ChunkWriter::~ChunkWriter() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_pending; });
    m_quit = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void ChunkWriter::Submit(HANDLE file, const char* data, DWORD bytes, int64_t offset) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file = file;
    m_data = data;
    m_bytes = bytes;
    m_offset = offset;
    m_pending = true;
  }
  m_wake.notify_all();
}

bool ChunkWriter::Wait() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_wake.wait(lock, [this] { return !m_pending; });
  bool ok = m_ok;
  m_ok = true;
  return ok;
}

void ChunkWriter::Loop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_pending || m_quit; });
    if (m_pending) {
      HANDLE file = m_file;
      const char* data = m_data;
      DWORD bytes = m_bytes;
      int64_t offset = m_offset;
      lock.unlock();
      bool ok = WriteAt(file, data, bytes, offset);
      lock.lock();
      m_ok = ok;
      m_pending = false;
      m_wake.notify_all();
    } else if (m_quit) {
      return;
    }
  }
}
