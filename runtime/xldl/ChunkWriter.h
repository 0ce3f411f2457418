// Writes what one connection receives on a thread of its own, through a ring: the connection
// reads into the ring's free part while the writer puts the filled part on disk, so that a
// slow write does not stop the reads (nor a slow read the writes) as long as the ring has
// room. The ring holds four of the connection's reads: with two, reader and writer take turns.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class ChunkWriter {
 public:
  static const DWORD kDefaultRingBytes = 4 * 1024 * 1024;
  // The most one WriteFile is given. Each write has a fixed cost under Wine, and Linux puts a
  // larger write into larger groups of pages that are slower to get: 1 GiB written by the
  // engine in writes of 16 KiB took 6.4 s, of 64 KiB 2.9 s, of 256 KiB 1.9-2.7 s, of 1 MiB
  // 2.7-3.2 s.
  static const DWORD kMaxWriteBytes = 256 * 1024;

  explicit ChunkWriter(DWORD ringBytes = kDefaultRingBytes);
  ~ChunkWriter();  // writes what is still in the ring
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Starts a run of bytes that goes to the file from offset on. The previous run must have
  // been flushed.
  void Begin(HANDLE file, int64_t offset);
  // Room for the next read: up to want contiguous bytes of the ring, at least one. Waits
  // while the ring is full; null when a write failed.
  char* Room(DWORD want, DWORD* room);
  // The reader put bytes into the room; the writer takes them from here.
  void Fill(DWORD bytes);
  // Where the bytes written to the file so far end (the run's offset before any).
  int64_t WrittenEnd();
  // Waits until every filled byte is in the file; false when a write failed (a full disk,
  // for example). The run's bytes after the failure are dropped.
  bool Flush();

 private:
  void Loop();
  // Waits until the ring has bytes free (all of it: everything is written) or a write failed.
  void WaitForRoom(std::unique_lock<std::mutex>& lock, uint64_t bytes);

  const DWORD m_capacity;
  std::unique_ptr<char[]> m_ring;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  int64_t m_offset = 0;    // where in the file the run's first byte goes
  uint64_t m_filled = 0;   // bytes of the run the reader put into the ring
  uint64_t m_written = 0;  // bytes of the run in the file
  bool m_failed = false;
  bool m_quit = false;
  // Who waits for the other: each wake-up costs round trips to the Wine server, even when no
  // one waits, so each side wakes the other only when it waits, and the writer wakes the
  // reader only once the room it waits for is free (not after each of its small writes).
  bool m_readerWaits = false;
  bool m_writerWaits = false;
  uint64_t m_readerNeeds = 0;
  std::thread m_thread;  // last: started once the members above exist
};

// Writes all of data at offset with positioned writes; false when the file cannot take it.
bool WriteAt(HANDLE file, const void* data, DWORD bytes, int64_t offset);
