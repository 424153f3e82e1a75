#pragma once
// Small helpers shared by the services: bounded file reads, atomic writes, folders, the headless
// switch and notification posting.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/Files.h"
#include "foundation/Value.h"

namespace svc::detail {

// The whole file when it exists and is at most `maxBytes` long; nothing otherwise.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, size_t maxBytes);
// Writes through a temporary file in the same folder and renames it over `path`; makes the folder.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         fnd::files::Access access = fnd::files::Access::Shared);
// Appends one line (the folder is made when missing).
bool appendLine(const std::filesystem::path& path, std::string_view line);
// Moves a damaged file out of the way ("<name>.damaged") so that nothing is lost.
void setAside(const std::filesystem::path& path);

// True when the run has no window and no player (MIREL_HEADLESS set and not "0").
bool isHeadless();

std::filesystem::path documentsFolder();
std::filesystem::path cachesFolder();

// Replaces a program-wide instance. The one replaced stays alive (never freed), so a reference
// taken from shared() earlier never dangles. Call with the instance's mutex held.
template <typename T>
void replaceShared(std::shared_ptr<T>& slot, std::shared_ptr<T> next) {
  static std::vector<std::shared_ptr<T>> retired;
  if (slot) retired.push_back(std::move(slot));
  slot = std::move(next);
}

// Posts a notification on the program's notification centre, synchronously on this thread.
void postNotification(std::string_view name, const void* object, fnd::Value userInfo = {});

}  // namespace svc::detail
