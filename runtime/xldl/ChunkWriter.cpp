// The writer thread of one connection and its ring.
#include "runtime/xldl/ChunkWriter.h"

#include <algorithm>

#include "platform/ThreadStack.h"

// Received bytes pass through a ring: Room gives the reader a free stretch, Fill reports how much
// of it was used, and Loop, on its own thread, puts the filled part on disk through WriteAt.
// m_filled and m_written count a run's bytes and give the place in the ring modulo m_capacity; one
// mutex guards them. A run is Begin, then Room and Fill in turn, then Flush.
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

void ChunkWriter::WaitForRoom(std::unique_lock<std::mutex>& lock, uint64_t bytes) {
  m_readerNeeds = bytes;
  while (!m_failed && m_capacity - (m_filled - m_written) < bytes) {
    m_readerWaits = true;
    m_wake.wait(lock);
    m_readerWaits = false;
  }
}

ChunkWriter::ChunkWriter(DWORD ringBytes)
    : m_capacity(std::max<DWORD>(ringBytes, 1)), m_ring(new char[m_capacity]), m_thread(&ChunkWriter::Loop, this) {}

ChunkWriter::~ChunkWriter() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitForRoom(lock, m_capacity);  // all of the ring free: everything written
    // Loop looks for unwritten bytes before it looks at m_quit; after a failed write it skips them
    // and ends.
    m_quit = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

// Loop writes without the lock and adds to m_written afterwards, so resetting the counts during a
// write would spoil them.
void ChunkWriter::Begin(HANDLE file, int64_t offset) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_file = file;
  m_offset = offset;
  m_filled = 0;
  m_written = 0;
  m_failed = false;
}

char* ChunkWriter::Room(DWORD want, DWORD* room) {
  const uint64_t need = std::clamp<DWORD>(want, 1, m_capacity);
  std::unique_lock<std::mutex> lock(m_mutex);
  WaitForRoom(lock, need);
  if (m_failed) return nullptr;
  // With a ring of 4 MiB, 3.5 MiB filled and 1 MiB wanted, the room ends at the ring's end and is
  // 0.5 MiB; the next call starts at the front.
  const uint64_t at = m_filled % m_capacity;
  *room = static_cast<DWORD>(std::min<uint64_t>(need, m_capacity - at));
  return m_ring.get() + at;
}

void ChunkWriter::Fill(DWORD bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_filled += bytes;
  if (m_writerWaits) m_wake.notify_all();
}

int64_t ChunkWriter::WrittenEnd() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_offset + static_cast<int64_t>(m_written);
}

bool ChunkWriter::Flush() {
  std::unique_lock<std::mutex> lock(m_mutex);
  WaitForRoom(lock, m_capacity);
  // Dropping the unwritten bytes empties the ring; m_failed stays set until Begin.
  if (m_failed) m_filled = m_written;
  return !m_failed;
}

void ChunkWriter::Loop() {
  vandrel::ReleaseUnusedStack();
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    while (!((m_filled > m_written && !m_failed) || m_quit)) {
      m_writerWaits = true;
      m_wake.wait(lock);
      m_writerWaits = false;
    }
    if (m_filled > m_written && !m_failed) {
      // The filled part up to the ring's end at most: the rest follows in the next write.
      const uint64_t at = m_written % m_capacity;
      const DWORD bytes =
          static_cast<DWORD>(std::min<uint64_t>({m_filled - m_written, m_capacity - at, kMaxWriteBytes}));
      HANDLE file = m_file;
      const int64_t offset = m_offset + static_cast<int64_t>(m_written);
      lock.unlock();
      // The reader only fills the free part of the ring: these bytes stay as they are.
      bool ok = WriteAt(file, m_ring.get() + at, bytes, offset);
      lock.lock();
      if (ok) {
        m_written += bytes;
      } else {
        m_failed = true;
      }
      // A failure must wake the reader too, since the room it waits for would not come.
      if (m_readerWaits && (m_failed || m_capacity - (m_filled - m_written) >= m_readerNeeds)) m_wake.notify_all();
    } else if (m_quit) {
      return;
    }
  }
}
