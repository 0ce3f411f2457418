// Writes one chunk of a download at a time on a thread of its own, so that a connection reads
// its next chunk from the network while the previous one goes to disk.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class ChunkWriter {
 public:
  ChunkWriter();
  ~ChunkWriter();  // finishes the write in flight
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Starts writing bytes of data at offset; data must stay untouched until Wait returns.
  // Only one write is in flight: call Wait before the next Submit.
  void Submit(HANDLE file, const char* data, DWORD bytes, int64_t offset);
  // Waits for the write in flight; false when it failed (a full disk, for example).
  bool Wait();

 private:
  void Loop();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_pending = false;
  bool m_ok = true;
  bool m_quit = false;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  const char* m_data = nullptr;
  DWORD m_bytes = 0;
  int64_t m_offset = 0;
  std::thread m_thread;  // last: started once the members above exist
};

// Writes all of data at offset with positioned writes; false when the file cannot take it.
bool WriteAt(HANDLE file, const void* data, DWORD bytes, int64_t offset);
