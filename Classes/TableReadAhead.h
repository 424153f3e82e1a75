#pragma once
// TableReadAhead: the table files a start is sure to read, read and deciphered on a background
// thread while the main thread reads the save and builds the first scene.
//
// A file's rows are taken by its path, waiting for them when they are still being read. What was
// read ahead answers every read of that file until the start is over, for as long as the file is
// still the one that was read (same device, inode, size, modification and change times) and it
// is read with the same key: the rows are shared (values copy on write), so a table the start
// reads three times is deciphered once. A file that changed, was never asked for ahead, or could
// not be read on the background thread is read by the caller as usual, which also logs what is
// wrong with it: the background thread logs nothing.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Value.h"

class TableReadAhead {
 public:
  // The one read-ahead of the program, shared by the application and the table store.
  static TableReadAhead& shared();

  TableReadAhead();
  ~TableReadAhead();
  TableReadAhead(const TableReadAhead&) = delete;
  TableReadAhead& operator=(const TableReadAhead&) = delete;

  // Starts reading the files, in this order, deciphered with `key` (a file that does not
  // decipher is read as a plain property list, as the store reads it). Files already read ahead
  // are not read again.
  void start(const std::vector<std::filesystem::path>& files, std::string key);

  // The rows of a file read ahead into *rows (nothing when the file is not a table): true when
  // the read-ahead answers for the file as it is now, false when the caller must read it.
  bool take(const std::filesystem::path& file, std::string_view key, std::optional<fnd::Array>* rows);

  // The start is over: everything read ahead is dropped; a file still being read is dropped as
  // its read ends, which is waited for.
  void finish();

 private:
  struct State;
  std::shared_ptr<State> state_;
};
